// The game's file system: where loose files are looked up, which copy wins,
// the package lists, and packages that lie.
#include "platform/QVBase.h"
#include "standin/base/QVBaseAdditions.h"
#include "standin/base/QVBasePrivate.h"
#include "tools/democlient/KZipWriter.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdio.h>
#include <string>
#include <thread>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace
{

namespace fs = std::filesystem;

#ifndef _WIN32
// Each entry of /proc/self/fd is one open descriptor and adds one to the count. The descriptor
// that lists the folder is itself among them, so the figure is one too high each time; tests
// compare two counts or add a wide margin, where this cancels out or does not matter.
size_t CountOpenFiles()
{
    size_t uCount = 0;
    for (const auto& Entry : fs::directory_iterator("/proc/self/fd"))
        uCount += !Entry.path().empty();
    return uCount;
}
#endif

// Gives each test a fresh client folder with a file system rooted in it, and a log capture to
// search. The helpers write packages and lists into that folder and read game files back by name.
class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_FileSystem.emplace(m_Client.Path());
    }

    void TearDown() override
    {
        // Ends the file system while the folder and the log capture both still exist. Left to
        // member destruction, which runs in reverse order, the log capture would go first.
        m_FileSystem.reset();
    }

    // the file's bytes through the file system, or "<none>"
    static std::string Read(const char* pcszName)
    {
        IQVDataFile* piFile = g_OpenFile(pcszName, 0, 0);
        if (!piFile)
            return "<none>";
        std::string strBytes(piFile->GetSize(), '\0');
        // One call must deliver the whole file; a short read fails the test here even when the
        // caller looks only at the length. For an empty file the string's terminator is the
        // address passed, with a length of 0.
        DWORD       uRead = piFile->Read(&strBytes[0], (DWORD)strBytes.size());
        EXPECT_EQ(strBytes.size(), (size_t)uRead);
        piFile->Release();
        return strBytes;
    }

    void WritePackage(const std::string& strPath, const std::vector<KZIP_ENTRY>& aEntry)
    {
        m_Client.WriteFile(strPath, QVMakeZip(aEntry).strBytes);
    }

    // Rewrites the same list file on each call but clears no packages, so what an earlier call
    // registered stays. Tests that need a clean start call g_ClearPackageFiles first. The default
    // priority 4 lies above the 0 that packages from package.ini get.
    BOOL LoadList(const std::string& strText, int nPriority = 4)
    {
        m_Client.WriteFile("NewPackageList.txt", strText);
        return QVPack_LoadPackageFiles("NewPackageList.txt", nPriority, 1);
    }

    KTempFolder m_Client;
    std::optional<KClientFileSystem> m_FileSystem;
    KLogCapture m_Log;
};

TEST_F(FileSystemTest, LooseFilesAreFoundUnderThePriorRootWithEitherSeparator)
{
    m_Client.WriteFile("settings/a.txt", "hello world");

    // All four spellings must lead to the one file: either separator, doubled separators and a
    // leading "./" make no difference.
    for (const char* pcszName : {"settings/a.txt", "settings\\a.txt", "./settings//a.txt", ".\\settings\\\\a.txt"})
    {
        EXPECT_TRUE(g_IsFileExist(pcszName)) << pcszName;
        EXPECT_EQ("hello world", Read(pcszName)) << pcszName;
    }
    EXPECT_FALSE(g_IsFileExist("settings/b.txt"));
    EXPECT_FALSE(g_IsFileExist("settings"));   // a folder is no file
    EXPECT_FALSE(g_IsFileExist(""));
    EXPECT_FALSE(g_IsFileExist(NULL));
    EXPECT_EQ(NULL, g_OpenFile("settings/b.txt", 0, 0));
    EXPECT_EQ(NULL, g_OpenFile("settings", 0, 0));
    EXPECT_EQ(NULL, g_OpenFile(NULL, 0, 0));

    // an absolute path is taken as it is
    EXPECT_TRUE(g_IsFileExist(m_Client.Join("settings/a.txt").c_str()));
}

TEST_F(FileSystemTest, ReadCopiesFromTheCurrentPosition)
{
    // The length 8 is given because the literal holds a zero byte: without it the string would end
    // after "ab", and the test could not show that reads are binary.
    m_Client.WriteFile("x.bin", std::string("ab\0cdefg", 8));
    IQVDataFile* piFile = g_OpenFile("x.bin", 0, 0);
    ASSERT_TRUE(piFile);
    char szBuffer[16] = {};
    EXPECT_EQ(8u, piFile->GetSize());
    // The first read takes bytes 0 to 2, zero byte included. The next asks for 16 but only 8 - 3 =
    // 5 are left, so it returns 5, and one more at the end returns 0 rather than an error.
    EXPECT_EQ(3u, piFile->Read(szBuffer, 3));
    EXPECT_EQ(std::string("ab\0", 3), std::string(szBuffer, 3));
    EXPECT_EQ(5u, piFile->Read(szBuffer, 16));
    EXPECT_EQ("cdefg", std::string(szBuffer, 5));
    EXPECT_EQ(0u, piFile->Read(szBuffer, 16));
    piFile->Release();
}

TEST_F(FileSystemTest, WithoutPriorRootTheRootAndFilePathAreUsed)
{
    m_Client.WriteFile("data/sub/x.txt", "x");
    // With the prior root empty, a name is looked up under the root and then the file path: data +
    // sub + x.txt.
    g_SetPriorRootPath("");
    g_SetRootPath(m_Client.Join("data").c_str());
    g_SetFilePath("sub");
    EXPECT_EQ("x", Read("x.txt"));

    // The NULL root below stands for the current directory, so that has to be the data folder for
    // the same file to be found again.
    KCurrentDirectory Here(m_Client.Join("data"));
    g_SetRootPath(NULL);   // the current directory
    EXPECT_EQ("x", Read("x.txt"));
    g_SetFilePath("");
    EXPECT_EQ("x", Read("sub/x.txt"));
}

// Each name tests one rule: x.txt is in all three packages and for a while loose, w.txt only in
// the two of equal priority, z.txt in B and in the later but lower A, and y.txt in A alone.
TEST_F(FileSystemTest, LooseWinsThenHigherPriorityThenLaterRegistered)
{
    // registered in this order: B (4), C (4), then A (0) from package.ini
    WritePackage("pak/b.zip", {{"x.txt", "B", false}, {"z.txt", "B", true}, {"w.txt", "B", false}});
    WritePackage("pak/c.zip", {{"x.txt", "C", true}, {"w.txt", "C", false}});
    WritePackage("a.zip", {{"x.txt", "A", false}, {"y.txt", "A", false}, {"z.txt", "A", false}});
    ASSERT_TRUE(LoadList("pak/b.zip\npak/c.zip\n"));
    m_Client.WriteFile("package.ini", "[NuvClient]\nPackage1=a.zip\n");
    ASSERT_TRUE(g_LoadPackageFiles("package.ini", "NuvClient"));

    // Written after the packages are registered, so it wins only if loose files are looked for at
    // the time of the read. Removing it must bring the package copies back without loading
    // anything again.
    m_Client.WriteFile("x.txt", "loose");
    EXPECT_EQ("loose", Read("x.txt"));
    ASSERT_EQ(0, remove(m_Client.Join("x.txt").c_str()));
    EXPECT_EQ("C", Read("x.txt"));    // equal priority: the later-registered
    EXPECT_EQ("C", Read("w.txt"));
    EXPECT_EQ("B", Read("z.txt"));    // higher priority beats the later-registered A
    EXPECT_EQ("A", Read("y.txt"));
    EXPECT_TRUE(g_IsFileExist("y.txt"));
}

TEST_F(FileSystemTest, PackageEntriesIgnoreCaseAndSeparator)
{
    // The names differ in case and separator from those asked for below, so both sides of the
    // comparison have to be normalised. The third entry is a bare folder, which must not count as
    // a file.
    WritePackage("p.zip", {{"Represent/RL/00000000/00000033.KRL", std::string(5000, 'k'), true},
                           {"settings\\NpcTemplate.tab", "ID\n", false},
                           {"represent/", "", false}});
    ASSERT_TRUE(LoadList("p.zip"));

    for (const char* pcszName : {"represent/rl/00000000/00000033.krl", "REPRESENT\\rl\\00000000\\00000033.krl",
                                 "./represent//RL/00000000/00000033.Krl"})
    {
        EXPECT_TRUE(g_IsFileExist(pcszName)) << pcszName;
        EXPECT_EQ(std::string(5000, 'k'), Read(pcszName)) << pcszName;
    }
    EXPECT_EQ("ID\n", Read("Settings/npctemplate.TAB"));
    EXPECT_FALSE(g_IsFileExist("represent"));   // folder entries are not files
    EXPECT_FALSE(g_IsFileExist("represent/rl/00000000/00000034.krl"));
}

// Guards against remembered answers: neither "absent" nor "present" may outlive a change on disk,
// since files can be written and removed while the client runs.
TEST_F(FileSystemTest, ExistenceIsExactAfterFilesAreWrittenAndRemoved)
{
    const char* pcszName = "represent/rl/00000400/00000401.krl";
    // The package holds a neighbour in the same folder, so the folder is known to the file system
    // while the file asked for is not.
    WritePackage("p.zip", {{"represent/rl/00000400/00000402.krl", "package", false}});
    ASSERT_TRUE(LoadList("p.zip"));

    // A single round would miss an answer kept from the removal before: from the second round on,
    // the first check follows a file that did exist.
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        EXPECT_FALSE(g_IsFileExist(pcszName));
        m_Client.WriteFile(pcszName, "new");
        EXPECT_TRUE(g_IsFileExist(pcszName));
        EXPECT_EQ("new", Read(pcszName));
        ASSERT_EQ(0, remove(m_Client.Join(pcszName).c_str()));
    }

    // a loose file over a package copy; the package copy is used again once it is gone
    m_Client.WriteFile("represent/rl/00000400/00000402.krl", "loose");
    EXPECT_EQ("loose", Read("represent/rl/00000400/00000402.krl"));
    ASSERT_EQ(0, remove(m_Client.Join("represent/rl/00000400/00000402.krl").c_str()));
    EXPECT_TRUE(g_IsFileExist("represent/rl/00000400/00000402.krl"));
    EXPECT_EQ("package", Read("represent/rl/00000400/00000402.krl"));
}

TEST_F(FileSystemTest, PackageListSyntax)
{
    WritePackage("pak/one.zip", {{"one.txt", "1", false}});
    WritePackage("pak/two.zip", {{"two.txt", "2", false}});
    WritePackage("three.zip", {{"three.txt", "3", false}});
    // One text covers the syntax: a UTF-8 byte order mark before the first comment, CRLF line
    // ends, an empty line, blanks around a path, a backslash, comments by # and by ;, and a last
    // line without a line end. three.zip exists, so only the ; keeps it out.
    EXPECT_TRUE(LoadList("\xEF\xBB\xBF# patches\r\n\r\n  pak\\one.zip  \r\n; not this one\r\n;three.zip\r\npak/two.zip"));
    EXPECT_EQ("1", Read("one.txt"));
    EXPECT_EQ("2", Read("two.txt"));
    EXPECT_FALSE(g_IsFileExist("three.txt"));

    // a package that cannot be opened is refused; the others still load
    g_ClearPackageFiles();
    // Emptied so that the refusal found below can come only from this load.
    m_Log.Clear();
    // FALSE means that at least one package was refused, not that nothing was loaded: the ones
    // before and after missing.zip are both registered and readable.
    EXPECT_FALSE(LoadList("pak/one.zip\nmissing.zip\nthree.zip\n"));
    EXPECT_TRUE(m_Log.Contains("missing.zip\" refused: the file cannot be opened"));
    EXPECT_EQ("1", Read("one.txt"));
    EXPECT_EQ("3", Read("three.txt"));

    EXPECT_FALSE(QVPack_LoadPackageFiles("NoSuchList.txt", 4, 1));
    EXPECT_TRUE(m_Log.Contains("NoSuchList.txt\" cannot be read"));
}

TEST_F(FileSystemTest, PackageIniListsNumberedPackagesOfItsSection)
{
    WritePackage("pak/1.zip", {{"a.txt", "1", false}});
    WritePackage("pak/2.zip", {{"b.txt", "2", false}});
    WritePackage("pak/4.zip", {{"d.txt", "4", false}});
    WritePackage("pak/other.zip", {{"e.txt", "5", false}});
    // The other section comes first and has a Package1 too, so a search that ignored sections
    // would take the wrong one. Package3 is left out, which ends the reading before Package4.
    m_Client.WriteFile("package.ini",
                       "[Other]\nPackage1=pak/other.zip\n[NuvClient]\nPackage1 = pak\\1.zip\nPackage2=pak/2.zip\nPackage4=pak/4.zip\n");
    EXPECT_TRUE(g_LoadPackageFiles("package.ini", "NuvClient"));
    EXPECT_TRUE(g_IsFileExist("a.txt"));
    EXPECT_TRUE(g_IsFileExist("b.txt"));
    EXPECT_FALSE(g_IsFileExist("d.txt"));   // reading stops at the first missing number
    EXPECT_FALSE(g_IsFileExist("e.txt"));
    EXPECT_FALSE(g_LoadPackageFiles("nothere.ini", "NuvClient"));

    // an empty entry is refused with a line; the others still load
    g_ClearPackageFiles();
    // A key with an empty value is not the same as a missing key: it makes the result FALSE, but
    // the numbering goes on and Package2 is still loaded.
    m_Client.WriteFile("package.ini", "[NuvClient]\nPackage1=\nPackage2=pak/2.zip\n");
    EXPECT_FALSE(g_LoadPackageFiles("package.ini", "NuvClient"));
    EXPECT_TRUE(m_Log.Contains("Package1 names no package"));
    EXPECT_TRUE(g_IsFileExist("b.txt"));
}

TEST_F(FileSystemTest, ClearingDropsTheListPackagesOrAll)
{
    WritePackage("list.zip", {{"list.txt", "l", false}});
    WritePackage("ini.zip", {{"ini.txt", "i", false}});
    m_Client.WriteFile("package.ini", "[NuvClient]\nPackage1=ini.zip\n");
    ASSERT_TRUE(g_LoadPackageFiles("package.ini", "NuvClient"));
    ASSERT_TRUE(LoadList("list.zip"));

    // Drops only what came from a package list; packages from the ini file stay until
    // g_ClearPackageFiles drops them all.
    QVPack_ClearPackageFiles();
    EXPECT_FALSE(g_IsFileExist("list.txt"));
    EXPECT_TRUE(g_IsFileExist("ini.txt"));
    g_ClearPackageFiles();
    EXPECT_FALSE(g_IsFileExist("ini.txt"));
}

TEST_F(FileSystemTest, TwoThreadsReadAtOnce)
{
    // the loading window's thread reads its ini file while the main thread reads tables
    WritePackage("p.zip", {{"t.tab", std::string(20000, 't'), true}, {"u.ini", "[a]\nb=1\n", false}});
    m_Client.WriteFile("loose.txt", "loose");
    ASSERT_TRUE(LoadList("p.zip"));
    auto Reader = [](const char* pcszName, size_t uSize, int* pnBad) {
        for (int i = 0; i < 300; ++i)
            *pnBad += Read(pcszName).size() != uSize;
    };
    // One counter for each reader, so they need no lock; they are added up only after both threads
    // have been joined.
    int         nBadA = 0, nBadB = 0, nBadC = 0;
    // The two threads read different entries of the same package, so a read position shared
    // between them would show up as short or damaged data. The main thread reads a loose file
    // meanwhile.
    std::thread A(Reader, "t.tab", 20000, &nBadA);
    std::thread B(Reader, "u.ini", 8, &nBadB);
    Reader("loose.txt", 5, &nBadC);
    A.join();
    B.join();
    EXPECT_EQ(0, nBadA + nBadB + nBadC);
}

// A damaged package: refused where it can be seen (registration or open),
// with a log line naming it and the reason; the good package keeps working.
struct BAD_PACKAGE_CASE
{
    const char*                      pcszWhat;
    // Changes the bytes of a sound package in place, finding the records by the offsets the image
    // carries.
    std::function<void(KZIP_IMAGE*)> fnDamage;
    // False means that the list loads without complaint and the refusal comes only when the
    // damaged entry is opened.
    bool                             bRefusedAtRegistration;
    // Must stand in the same log line as the package's name; the two in separate lines do not
    // count.
    const char*                      pcszReason;
};

// ZIP fields are little-endian whatever the machine, so the low byte goes first: 900 is 0x0384 and
// is stored as 84 03. Both bytes must lie inside the string, as nothing is checked here.
void SetWord(std::string* pstr, size_t uOffset, uint16_t w)
{
    (*pstr)[uOffset]     = (char)(w & 0xFF);
    (*pstr)[uOffset + 1] = (char)(w >> 8);
}

// Low word first, so the four bytes are little-endian as well: 0x00100000 is stored as 00 00 10
// 00.
void SetDword(std::string* pstr, size_t uOffset, uint32_t u)
{
    SetWord(pstr, uOffset, (uint16_t)(u & 0xFFFF));
    SetWord(pstr, uOffset + 2, (uint16_t)(u >> 16));
}

#ifndef _WIN32   // the library's inside is reached only in the native build's static library
// The name rule, sixteen bytes at a time where it can, against the rule
// taken byte by byte: names made of the bytes it treats apart, cut short by
// the N form's length.
TEST(NameRule, ManyBytesAtOnceAsOneByOne)
{
    // The rule in its plainest form, as the measure for QVNormaliseNameTo. Separators become a
    // single '/', leading ones and "./" at the start of a folder's name vanish, and A to Z are
    // lowered on request: ".\\Settings\\\\a.txt" gives "settings/a.txt". "../x" stays as it is,
    // because its first dot is not followed by a separator.
    auto Rule = [](const std::string& strName, bool bLower) {
        std::string strOut;
        bool        bStart = true;   // where a folder's name starts
        // A zero byte ends the name even when the given length goes further.
        for (size_t i = 0; i < strName.size() && strName[i];)
        {
            unsigned char c = (unsigned char)strName[i];
            bool          bNextIsSeparator = i + 1 < strName.size() && (strName[i + 1] == '/' || strName[i + 1] == '\\');
            // A byte from 0x81 to 0xFE takes the next byte with it as one character, unless that
            // is a zero byte or the name ends there. Both are copied untouched, so a second byte
            // that looks like '\\' is no separator and one that looks like a capital is not
            // lowered.
            if (c >= 0x81 && c <= 0xFE && i + 1 < strName.size() && strName[i + 1])
            {
                strOut += strName.substr(i, 2);
                // A pair whose second byte is '/' leaves the output ending in '/', so a separator
                // right after it is dropped as a repeat would be. A second byte of '\\' has no
                // such effect.
                bStart = strName[i + 1] == '/';
                i += 2;
            }
            else if (c == '/' || c == '\\')
            {
                // Nothing is written at the start of a folder's name, which removes both leading
                // separators and repeats: "//a\\\\b" becomes "a/b".
                if (!bStart)
                    strOut += '/';
                bStart = true;
                ++i;
            }
            else if (c == '.' && bStart && bNextIsSeparator)
                i += 2;
            else
            {
                strOut += (char)(bLower && c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
                bStart = false;
                ++i;
            }
        }
        return strOut;
    };
    // Holds the edges of each range along with the special bytes: 0x80 lies just below the lead
    // bytes, 0x81 and 0xFE are their ends, and '@' and '[' stand on either side of A to Z. A byte
    // listed twice is drawn twice as often.
    const char   acByte[] = {'a', 'Z', 'q', '0', '/', '/', '\\', '.', '.', '\0', '\x81', '\xB5', '\xFE', '\x80', '@', '[', '\x7F'};
    // separators on both sides of where sixteen bytes end
    std::vector<std::string> Names;
    // With 15 letters the '/' is the sixteenth byte and what follows it opens the next block, so a
    // repeat, a "./" or a pair has to be recognised across the boundary. The counts around 15 move
    // the same pattern to either side.
    for (size_t uBefore = 13; uBefore <= 17; ++uBefore)
        for (const char* pcszAfter : {"/", "./", "\\", ".", "A", "\xB5\xB6"})
            Names.push_back(std::string(uBefore, 'a') + "/" + pcszAfter + std::string(20, 'B') + "/x");
    // The fixed seed gives the same names on each run, so a failure can be repeated.
    std::mt19937 Random(7);
    // The first 30 rounds use the boundary names (5 lengths with 6 continuations) in place of the
    // random one; the 20000 after them are random.
    for (size_t nName = 0; nName < Names.size() + 20000; ++nName)
    {
        std::string strName;
        size_t      uLength = Random() % 70;
        int         nPlain  = (int)(Random() % 4);   // most names are mostly plain
        for (size_t i = 0; i < uLength; ++i)
            strName += (int)(Random() % 8) < nPlain ? (char)('a' + Random() % 26) : acByte[Random() % sizeof(acByte)];
        if (nName < Names.size())
            strName = Names[nName];
        // About one name in three is cut at a random point, 0 and the full length included. The
        // bytes after the cut are still in memory, so a function that looks past its length, say
        // for the second half of a pair, gives a different result from the rule, which sees only
        // the cut name.
        size_t uCut = Random() % 3 ? strName.size() : Random() % (strName.size() + 1);
        for (bool bLower : {true, false})
        {
            // The output is never longer than the input, so its size plus one for the terminator
            // is enough. The '#' filling makes sure that the zero byte checked below was really
            // written.
            std::string strOut(strName.size() + 1, '#');
            size_t      uOut = QVNormaliseNameTo(strName.data(), uCut, bLower, &strOut[0]);
            ASSERT_EQ(Rule(strName.substr(0, uCut), bLower), strOut.substr(0, uOut)) << '"' << strName << "\" " << uCut;
            ASSERT_EQ('\0', strOut[uOut]);
        }
    }
}
#endif

// The end record is the last one whose comment reaches the end of the file,
// whatever the comment's length; a comment that claims more bytes than follow
// hides it.
TEST_F(FileSystemTest, APackageCommentIsSkippedToTheEndRecord)
{
    // The comment with a signature inside is the hard case for a search from the end. It meets the
    // false record first, but that one states an empty comment while 22 of the 44 bytes still
    // follow it, so it does not reach the end of the file and must be passed over.
    struct COMMENT_CASE
    {
        const char* pcszWhat;
        std::string strComment;
        int         nMissing;   // bytes the comment claims beyond the file's end
    } const aCase[] = {
        {"none", "", 0},
        {"short", "made by hand", 0},
        {"the longest", std::string(65535, 'c'), 0},
        {"an end record's signature inside", std::string("PK\x05\x06", 4) + std::string(40, '\0'), 0},
        {"longer than the file", "cut", 10},
    };
    for (const COMMENT_CASE& Case : aCase)
    {
        SCOPED_TRACE(Case.pcszWhat);
        g_ClearPackageFiles();
        KZIP_IMAGE Zip = QVMakeZip({{"a.txt", "alpha", true}});
        // Offset 20 of the end record is its 16-bit comment length, which is why 65535 is the
        // longest comment tried. In the last case it says 3 + 10 = 13 while only 3 bytes follow,
        // so no record fits and the package is refused.
        SetWord(&Zip.strBytes, Zip.uEndOffset + 20, (uint16_t)(Case.strComment.size() + Case.nMissing));
        Zip.strBytes += Case.strComment;
        m_Client.WriteFile("c.zip", Zip.strBytes);
        EXPECT_EQ(Case.nMissing == 0, (bool)LoadList("c.zip\n"));
        EXPECT_EQ(Case.nMissing == 0 ? "alpha" : "<none>", Read("a.txt"));
    }
}

// A directory is read a window at a time: records that straddle two windows
// and one longer than a window read as the others do.
TEST_F(FileSystemTest, ALargeDirectoryReadsWhole)
{
    std::vector<KZIP_ENTRY> aEntry;
    // The name has 5 + 65500 + 4 = 65509 bytes, still within the 16-bit name length. With the 46
    // fixed bytes before it, its directory record comes to 65555 bytes.
    const std::string       strLongName = "long/" + std::string(65500, 'n') + ".txt";
    for (int i = 0; i < 3000; ++i)
    {
        aEntry.push_back({"f/" + std::to_string(i) + ".txt", std::to_string(i), false});
        if (i == 1500)
            aEntry.push_back({strLongName, "long", false});
    }
    WritePackage("big.zip", aEntry);
    ASSERT_TRUE(LoadList("big.zip\n"));
    // Takes the first and last entries and those around the long record, which stands between 1500
    // and 1501: losing the place there would spoil what follows. Each file holds its own number,
    // so the expected text is the name without "f/" and ".txt".
    for (const char* pcszName : {"f/0.txt", "f/1499.txt", "f/1500.txt", "f/1501.txt", "f/2999.txt"})
        EXPECT_EQ(std::string(pcszName).substr(2, strlen(pcszName) - 6), Read(pcszName)) << pcszName;
    EXPECT_EQ("long", Read(strLongName.c_str()));
}

// Where a size or the CRC is falsified for a check at open, the directory and the local header are
// changed alike. If only one were, the entry would be refused because the two disagree, and the
// intended check would not be reached.
TEST_F(FileSystemTest, DamagedPackagesAreRefusedWithALogLine)
{
    // The length matters to the size cases: a stated 100 is passed while inflating, and 3001 is
    // missed by one byte.
    const std::string strVictim(3000, 'v');
    // Index 1 is victim.txt, which the log calls entry 2. In its directory record the cases change
    // flags (8), method (10), CRC (16), packed size (20), full size (24) and local header offset
    // (42). The same fields sit elsewhere in the local header: method at 8, CRC at 14, full size
    // at 22. The deflate stream starts after 30 fixed bytes and the 10 of the name.
    const BAD_PACKAGE_CASE aCase[] = {
        {"empty", [](KZIP_IMAGE* p) { p->strBytes.clear(); }, true, "too small"},
        {"truncated", [](KZIP_IMAGE* p) { p->strBytes.resize(p->strBytes.size() / 2); }, true, "no end of central directory"},
        {"garbage", [](KZIP_IMAGE* p) { for (size_t i = 0; i < p->strBytes.size(); ++i) p->strBytes[i] = (char)(i * 7 + 3); }, true, "no end of central directory"},
        {"directory outside the file", [](KZIP_IMAGE* p) { SetDword(&p->strBytes, p->uEndOffset + 16, 0x7FFFFFF0); }, true, "central directory lies outside"},
        {"entry count too large", [](KZIP_IMAGE* p) { SetWord(&p->strBytes, p->uEndOffset + 8, 900); SetWord(&p->strBytes, p->uEndOffset + 10, 900); }, true, "shorter than its entry count"},
        {"ZIP64", [](KZIP_IMAGE* p) { SetWord(&p->strBytes, p->uEndOffset + 8, 0xFFFF); SetWord(&p->strBytes, p->uEndOffset + 10, 0xFFFF); }, true, "ZIP64"},
        {"entry larger than the file", [](KZIP_IMAGE* p) { SetDword(&p->strBytes, p->aCentralOffset[1] + 20, 0x00100000); }, true, "claims more bytes than the file holds"},
        {"entry past the file", [](KZIP_IMAGE* p) { SetDword(&p->strBytes, p->aCentralOffset[1] + 42, 0x00100000); }, true, "claims more bytes than the file holds"},
        {"encrypted", [](KZIP_IMAGE* p) { SetWord(&p->strBytes, p->aCentralOffset[1] + 8, 1); }, true, "encrypted"},
        {"unknown method", [](KZIP_IMAGE* p) { SetWord(&p->strBytes, p->aCentralOffset[1] + 10, 12); }, true, "compression method 12"},
        {"directory entry damaged", [](KZIP_IMAGE* p) { p->strBytes[p->aCentralOffset[1]] = 'X'; }, true, "central directory entry 2 is damaged"},
        {"local header missing", [](KZIP_IMAGE* p) { p->strBytes[p->aLocalOffset[1]] = 'X'; }, false, "local header is missing"},
        {"local header disagrees", [](KZIP_IMAGE* p) { SetWord(&p->strBytes, p->aLocalOffset[1] + 8, 0); }, false, "disagrees with the central directory"},
        {"inflates past its size", [](KZIP_IMAGE* p) { SetDword(&p->strBytes, p->aCentralOffset[1] + 24, 100); SetDword(&p->strBytes, p->aLocalOffset[1] + 22, 100); }, false, "inflates past its stated size"},
        {"inflates short", [](KZIP_IMAGE* p) { SetDword(&p->strBytes, p->aCentralOffset[1] + 24, 3001); SetDword(&p->strBytes, p->aLocalOffset[1] + 22, 3001); }, false, "fewer bytes than stated"},
        {"claims 80 MiB", [](KZIP_IMAGE* p) { SetDword(&p->strBytes, p->aCentralOffset[1] + 24, 80u << 20); SetDword(&p->strBytes, p->aLocalOffset[1] + 22, 80u << 20); }, false, "larger than the 64 MiB"},
        {"CRC wrong", [](KZIP_IMAGE* p) { SetDword(&p->strBytes, p->aCentralOffset[1] + 16, 1); SetDword(&p->strBytes, p->aLocalOffset[1] + 14, 1); }, false, "CRC does not match"},
        {"deflate stream damaged", [](KZIP_IMAGE* p) { for (size_t i = 0; i < 8; ++i) p->strBytes[p->aLocalOffset[1] + 30 + 10 + i] = (char)0xFF; }, false, "damaged or truncated"},
    };

    WritePackage("good.zip", {{"good.txt", "good", true}});
    for (const BAD_PACKAGE_CASE& Case : aCase)
    {
        SCOPED_TRACE(Case.pcszWhat);
        // Drops the last round's packages before bad.zip is written anew; otherwise the old
        // registration would still stand for that path, and good.zip would count as registered
        // already.
        g_ClearPackageFiles();
        m_Log.Clear();
        KZIP_IMAGE Zip = QVMakeZip({{"first.txt", "first", false}, {"victim.txt", strVictim, true}});
        Case.fnDamage(&Zip);
        m_Client.WriteFile("bad.zip", Zip.strBytes);

        // The bad package is listed first, so good.txt can be read only if loading goes on after a
        // refusal.
        EXPECT_EQ(!Case.bRefusedAtRegistration, (bool)LoadList("bad.zip\ngood.zip\n"));
        // This read has to come before the log is searched: for damage found at open, it is what
        // causes the line.
        EXPECT_EQ("<none>", Read("victim.txt"));
        EXPECT_EQ("good", Read("good.txt"));
        bool bLogged = false;
        for (const std::string& strLine : m_Log.Texts())
            bLogged = bLogged || (strLine.find("bad.zip") != std::string::npos && strLine.find(Case.pcszReason) != std::string::npos);
        EXPECT_TRUE(bLogged) << "no line with \"" << Case.pcszReason << "\"";
        if (!Case.bRefusedAtRegistration)
        {
            EXPECT_EQ("first", Read("first.txt"));   // the package's sound entries are still served
        }
    }
}

// What is no regular file is never opened as one: no read or registration
// waits on a FIFO, reads a device or takes a folder. Each is logged, and the
// package copy of a game file still answers.
TEST_F(FileSystemTest, OnlyRegularFilesAreOpened)
{
    struct NOT_A_FILE_CASE
    {
        const char* pcszWhat;
        const char* pcszReason;
        // Empty for the FIFO, which the test makes itself to keep its object for later, and for
        // the Windows device, which exists without being made.
        std::function<void(const std::string&)> fnMake;   // makes it at the full path
    };
    const NOT_A_FILE_CASE aCase[] = {
        {"folder", "it is a folder", [](const std::string& strPath) { fs::create_directories(strPath); }},
#ifdef _WIN32
        // the name of a device wherever it stands
        {"device", "it is a device", NULL},
#else
        {"device", "it is a device", [](const std::string& strPath) {
             fs::create_directories(fs::path(strPath).parent_path());
             fs::create_symlink("/dev/zero", strPath);
         }},
        {"FIFO", "it is a FIFO", NULL},
#endif
    };
    for (const NOT_A_FILE_CASE& Case : aCase)
    {
        SCOPED_TRACE(Case.pcszWhat);
        // A folder and file system of its own for each case, as the same two names are a different
        // kind of thing each time. The folder is declared first so that it outlives the file
        // system.
        KTempFolder                    Client;
        KClientFileSystem              FileSystem(Client.Path());
#ifdef _WIN32
        const std::string              strName = Case.fnMake ? "x/t.txt" : "NUL";
        const std::string              strPackage = Case.fnMake ? "p.zip" : "NUL";
#else
        const std::string              strName = "x/t.txt";
        const std::string              strPackage = "p.zip";
        // Both stay empty except in the FIFO case, which is why the checks at the end test the
        // pointer first.
        std::unique_ptr<KFifo>         pFifo, pFifoPackage;
#endif
        if (Case.fnMake)
        {
            Case.fnMake(Client.Join(strName));
            Case.fnMake(Client.Join(strPackage));
        }
#ifndef _WIN32
        else
        {
            pFifo.reset(new KFifo(Client.Join(strName)));
            pFifoPackage.reset(new KFifo(Client.Join(strPackage)));
        }
#endif
        // Written now but registered only by the list below, so the reads before that have no
        // package copy to fall back on and must come back empty.
        Client.WriteFile("good.zip", QVMakeZip({{"x/t.txt", "package copy", false}}).strBytes);
        m_Log.Clear();

        EXPECT_FALSE(g_IsFileExist(strName.c_str()));
        EXPECT_EQ("<none>", Read(strName.c_str()));
        EXPECT_TRUE(m_Log.Contains(strName + "\" refused: " + Case.pcszReason)) << "loose file";
        EXPECT_EQ(NULL, g_OpenIniFile(strName.c_str(), 0, 0));
        EXPECT_EQ(NULL, g_OpenTabFile(strName.c_str(), 0, 0));

        // as a package: refused with its reason, the good one of the list still loads
        Client.WriteFile("NewPackageList.txt", strPackage + "\ngood.zip\n");
        // FALSE on account of the first line, yet good.zip is registered, and the read of the
        // package copy further down depends on it.
        EXPECT_FALSE(QVPack_LoadPackageFiles("NewPackageList.txt", 4, 1));
        EXPECT_TRUE(m_Log.Contains(strPackage + "\" refused: " + Case.pcszReason)) << "package";
        Client.WriteFile("package.ini", "[NuvClient]\nPackage1=" + strPackage + "\n");
        EXPECT_FALSE(g_LoadPackageFiles("package.ini", "NuvClient"));
        if (strName == "x/t.txt")
            EXPECT_EQ("package copy", Read(strName.c_str()));   // the loose thing is no file: the package answers
        // and as the list itself
        EXPECT_FALSE(QVPack_LoadPackageFiles(strName.c_str(), 4, 1));
#ifndef _WIN32
        EXPECT_FALSE(pFifo && pFifo->Released()) << "a read waited for a writer";
        EXPECT_FALSE(pFifoPackage && pFifoPackage->Released()) << "a registration waited for a writer";
#endif
    }
}

// Each package file is registered once however often and by whatever
// spelling of its path the lists name it: the first registration stands and
// holds one handle.
TEST_F(FileSystemTest, APackageListedAgainIsRegisteredOnce)
{
    WritePackage("pak/a.zip", {{"a.txt", "A", false}});
    WritePackage("pak/b.zip", {{"a.txt", "B", false}, {"b.txt", "B", false}});
    const char* const aSpelling[] = {"pak/a.zip", "pak\\a.zip", "./pak//a.zip", "pak/./a.zip",
#ifdef _WIN32
                                     "PAK\\A.ZIP",
#endif
    };
    std::string strIni = "[NuvClient]\n";
    for (int nIndex = 1; nIndex <= 20000; ++nIndex)
    {
        // The spellings take turns, and the last entry uses the absolute path, so recognising a
        // repeat by comparing the text of the path would not do.
        std::string strPath = nIndex == 20000 ? m_Client.Join("pak/a.zip") : aSpelling[nIndex % (sizeof(aSpelling) / sizeof(aSpelling[0]))];
        strIni += "Package" + std::to_string(nIndex) + "=" + strPath + "\n";
    }
    m_Client.WriteFile("package.ini", strIni);
#ifndef _WIN32
    fs::create_symlink(m_Client.Join("pak/b.zip"), m_Client.Join("b-link.zip"));
    // Taken before the first registration, so the difference later is just what the packages hold
    // open.
    const size_t uFilesBefore = CountOpenFiles();
#endif

    // TRUE although 19999 of the 20000 entries are repeats: naming a package again is not a
    // failure.
    EXPECT_TRUE(g_LoadPackageFiles("package.ini", "NuvClient"));
    std::string strList;
    // Even lines name a.zip, which the ini file has registered already, and odd ones b.zip, which
    // is new at its first line and a repeat after that.
    for (int nLine = 0; nLine < 510; ++nLine)
        strList += nLine % 2 ? "pak/b.zip\n" : "pak/a.zip\n";
#ifndef _WIN32
    strList += "b-link.zip\n";   // the same file by another name
#endif
    EXPECT_TRUE(LoadList(strList));

    int nLoaded = 0, nAgain = 0;
    for (const std::string& strLine : m_Log.Texts())
    {
        nLoaded += strLine.find("\" loaded: ") != std::string::npos;
        nAgain += strLine.find("registered already") != std::string::npos;
    }
    EXPECT_EQ(2, nLoaded);
    // Repeats by the thousand must not flood the log, so each package gets one such line however
    // many follow.
    EXPECT_EQ(2, nAgain) << "each package's first repeat is logged";
#ifndef _WIN32
    EXPECT_EQ(uFilesBefore + 2, CountOpenFiles());
#endif
    EXPECT_EQ("B", Read("a.txt"));    // b.zip's priority 4 wins over a.zip's 0
    EXPECT_EQ("B", Read("b.txt"));
    g_ClearPackageFiles();
    EXPECT_FALSE(g_IsFileExist("a.txt"));
#ifndef _WIN32
    EXPECT_EQ(uFilesBefore, CountOpenFiles());
#endif
}

// Packages are held by handles of the system, not by the C runtime's few
// hundred streams: a client with more packages than those still reads its
// loose files and every package.
TEST_F(FileSystemTest, MorePackagesThanTheRuntimeHasStreams)
{
    // More than the 512 streams the Windows C runtime allows by default, so holding each package
    // by a FILE would fail before the list ends.
    const int   nPackages = 600;
    std::string strList;
    for (int nIndex = 0; nIndex < nPackages; ++nIndex)
    {
        std::string strName = "pak/" + std::to_string(nIndex) + ".zip";
        WritePackage(strName, {{std::to_string(nIndex) + ".txt", std::to_string(nIndex), false}});
        strList += strName + "\n";
    }
    m_Client.WriteFile("loose.txt", "loose");
    EXPECT_TRUE(LoadList(strList));
    for (int nIndex : {0, 300, nPackages - 1})
        EXPECT_EQ(std::to_string(nIndex), Read((std::to_string(nIndex) + ".txt").c_str()));
    EXPECT_EQ("loose", Read("loose.txt"));
    // Opens through the C runtime itself, which shows directly that the 600 packages have left it
    // streams to give.
    FILE* pFile = fopen(m_Client.Join("loose.txt").c_str(), "rb");
    EXPECT_TRUE(pFile != NULL) << "the runtime's streams ran out";
    if (pFile)
        fclose(pFile);
}

#ifndef _WIN32
// Out of descriptors: the package that would take the last ones is refused
// with a line, and tables and represent files can still be read.
TEST_F(FileSystemTest, PackagesLeaveDescriptorsForOtherFiles)
{
    struct rlimit Old;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &Old));
    std::string strList;
    for (int nIndex = 0; nIndex < 200; ++nIndex)
    {
        std::string strName = "pak/" + std::to_string(nIndex) + ".zip";
        WritePackage(strName, {{std::to_string(nIndex) + ".txt", std::to_string(nIndex), false}});
        strList += strName + "\n";
    }
    // List, packages and loose file are all written before the limit is lowered, so that only the
    // loading and reading have to manage with few descriptors.
    m_Client.WriteFile("NewPackageList.txt", strList);
    m_Client.WriteFile("loose.txt", "loose");

    struct rlimit Low = Old;
    // Only the soft limit is lowered, so it can be raised again afterwards. Each package holds one
    // handle, so 200 of them cannot fit into about 150 spare descriptors, and some at the end of
    // the list must be refused.
    Low.rlim_cur      = CountOpenFiles() + 150;
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &Low));
    // Results are only collected while the limit is low and are checked once it is restored. It
    // applies to the whole process, so a check that ended the test in between would leave later
    // tests short of descriptors.
    BOOL        bLoaded  = QVPack_LoadPackageFiles("NewPackageList.txt", 4, 1);
    std::string strLoose = Read("loose.txt");
    std::string strFirst = Read("0.txt");
    std::string strLast  = Read("199.txt");
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &Old));

    EXPECT_FALSE(bLoaded);
    EXPECT_TRUE(m_Log.Contains("refused: too many files are open"));
    EXPECT_EQ("loose", strLoose);
    EXPECT_EQ("0", strFirst);
    // The list is loaded in order, so the first package is in and the last is among those refused.
    EXPECT_EQ("<none>", strLast);
}
#endif

// ./dev test runs every tier twice: against the stand-in, then with the
// library built without its additions in its place, which it says with
// QV_BASE_SURFACE=game. Each pass is what it says, or the second would
// test the first again.
TEST(BaseSurface, TheAdditionsAreThereExactlyWhenThePassSaysSo)
{
    const char* pcszSurface = getenv("QV_BASE_SURFACE");
    const bool  bGame       = pcszSurface && strcmp(pcszSurface, "game") == 0;
    EXPECT_EQ(!bGame, QV_FIND_BASE_ADDITION(QVLISTGAMEFILES, g_ListGameFiles) != NULL);
    EXPECT_EQ(!bGame, QV_FIND_BASE_ADDITION(QVREADTABINTCOLUMNS, g_ReadTabIntColumns) != NULL);
}

}  // namespace
