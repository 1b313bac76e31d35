// rltool, run in-process on a client folder of the test's own: each
// command's output, exit status and what it leaves on disk.
#include "QVVersion.h"
#include "tools/rltool/KRLTool.h"

#include "client/QVSystem.h"
#include "represent_files/KRLFileOps.h"
#include "tools/democlient/KZipWriter.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdlib.h>
#include <string.h>
#include <stdio.h>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace
{

// The last two columns are represent IDs: row 1 files one NPC under both 33 and 34, so "show 34"
// and "search guard" find the Guard twice over. No row names 35, which makes it the ID without a
// record. Row 5's name holds the byte pair 81 20, and 20 is no GBK trail byte, so ID 404 stands
// for a name that cannot be converted.
const std::string NPC_TABLE = QVNpcTable({
    "1\tGuard\tCaptain\tTown\t2\t1\t30\t3000\t300\t33\t34",
    "2\t\xD5\xC5\xC8\xFD\t\t\t1\t0\t1\t10\t0\t401\t",
    "3\tSmith\t\t\t0\t0\t1\t10\t0\t402\t",
    "4\t\x81\x5C\x81\x7C\tGate\t\t0\t0\t1\t10\t0\t403\t",      // trail bytes '\\' and '|'
    "5\tBad\x81\x20name\t\t\t0\t0\t1\t10\t0\t404\t",         // not GBK text
});
// Row 2 is what turns the Guard's nForceID 2 into "ForceName Shadow" in the output of show.
// Removing this file makes the character table fail to load, which the journal test relies on.
const char* const FORCE_TABLE = "ID\tName\n1\tLight\n2\tShadow\n";

// The folder is the ID rounded down to a multiple of 400, and both parts are padded to eight
// digits: 33 lies under 00000000, 401 and 402 under 00000400. A file with the right name in
// another folder does not belong to that ID.
const char* const PATH_33  = "represent/rl/00000000/00000033.krl";
const char* const PATH_35  = "represent/rl/00000000/00000035.krl";
const char* const PATH_401 = "represent/rl/00000400/00000401.krl";
const char* const PATH_402 = "represent/rl/00000400/00000402.krl";

// Environment variables for a scope (null: unset).
class KEnvironment
{
public:
    explicit KEnvironment(const std::vector<std::pair<const char*, const char*>>& Values)
    {
        for (const auto& Value : Values)
        {
            const char* pcszOld = getenv(Value.first);
            m_aOld.emplace_back(Value.first, pcszOld ? std::optional<std::string>(pcszOld) : std::nullopt);
            Set(Value.first, Value.second);
        }
    }
    ~KEnvironment()
    {
        for (const auto& Old : m_aOld)
            Set(Old.first, Old.second ? Old.second->c_str() : NULL);
    }

private:
    static void Set(const char* pcszName, const char* pcszValue)
    {
#ifdef _WIN32
        // An empty value removes the variable here, so on Windows unset and empty come to the same
        // thing.
        _putenv_s(pcszName, pcszValue ? pcszValue : "");
#else
        if (pcszValue)
            setenv(pcszName, pcszValue, 1);
        else
            unsetenv(pcszName);
#endif
    }

    std::vector<std::pair<const char*, std::optional<std::string>>> m_aOld;
};

// The locale variables for a scope: rltool's default encoding follows them.
class KLocale : public KEnvironment
{
public:
    KLocale(const char* pcszAll, const char* pcszCType, const char* pcszLang)
        : KEnvironment({{"LC_ALL", pcszAll}, {"LC_CTYPE", pcszCType}, {"LANG", pcszLang}})
    {
    }
};

// One finished run, whether made in-process by RunLine or as a separate program by RunProgram. The
// latter leaves nStatus at -1 when the command could not be started or did not exit normally.
struct KRUN
{
    int         nStatus;
    std::string strOut;
    std::string strErr;
};

class RLToolTest : public ::testing::Test
{
protected:
    // Builds a small client anew for each test. The IDs differ on purpose in what they have: 33
    // and 401 have a record and a file, 35 a file but no record, 34 and 402 a record but no file.
    // Each file's text is different, so a test can tell from the bytes alone which ID a copy came
    // from.
    void SetUp() override
    {
        m_pCurrentDirectory.reset(new KCurrentDirectory(QVGetCurrentDirectory()));
        // the table's bytes unless a test asks for another encoding
        m_pLocale.reset(new KLocale("C", NULL, NULL));
        m_Client.WriteFile("settings/NpcTemplate.tab", NPC_TABLE);
        m_Client.WriteFile("settings/RelationForce.tab", FORCE_TABLE);
        m_Client.WriteFile(PATH_33, "thirty-three");
        m_Client.WriteFile(PATH_35, "thirty-five");
        m_Client.WriteFile(PATH_401, "four-oh-one");
    }

    // The usual way to run a command: the client folder is put in front, and the arguments may
    // begin with further options such as --encoding.
    KRUN Run(std::vector<std::string> Args)
    {
        std::vector<std::string> Line = {"rltool", "--client", m_Client.Path()};
        Line.insert(Line.end(), Args.begin(), Args.end());
        return RunLine(Line);
    }

    static KRUN RunLine(std::vector<std::string> Line)
    {
        std::vector<char*> Argv;
        for (std::string& strArg : Line)
            Argv.push_back(&strArg[0]);
        KCaptureFile Out;
        KCaptureFile Err;
        KRUN         Result = {-1, "", ""};
        if (!Out.File() || !Err.File())
            return Result;
        Result.nStatus = RLToolMain((int)Argv.size(), Argv.data(), Out.File(), Err.File());
        Result.strOut  = Out.Read();
        Result.strErr  = Err.Read();
        return Result;
    }

    // A file that cannot be read is reported as a failure with its path, but the test goes on.
    std::string Read(const std::string& strRelative) const
    {
        std::string strBytes;
        EXPECT_TRUE(m_Client.ReadFile(strRelative, &strBytes)) << strRelative;
        return strBytes;
    }

    // The client's journal, each line without its time stamp.
    std::vector<std::string> ReadJournal() const
    {
        std::vector<std::string> Lines;
        if (!m_Client.Exists("logs"))
            return Lines;
        for (const auto& Entry : fs::directory_iterator(m_Client.Join("logs")))
        {
            std::string strLog;
            EXPECT_EQ(0u, Entry.path().filename().string().find("rltool_")) << Entry.path();
            m_Client.ReadFile("logs/" + Entry.path().filename().string(), &strLog);
            for (size_t uStart = 0; uStart < strLog.size();)
            {
                size_t uEnd = strLog.find('\n', uStart);
                // "YYYY-MM-DD hh:mm:ss " before each line
                Lines.push_back(strLog.substr(uStart + 20, uEnd - uStart - 20));
                uStart = uEnd + 1;
            }
        }
        return Lines;
    }

    // Declared first and therefore destroyed last, after the locale and the current directory
    // objects below it have been released.
    KTempFolder                        m_Client;
    std::unique_ptr<KCurrentDirectory> m_pCurrentDirectory;    // rltool enters the client folder
    std::unique_ptr<KLocale>           m_pLocale;
};

TEST_F(RLToolTest, HelpDocumentsEveryCommandAndTheExitStatuses)
{
    KRUN Result = RunLine({"rltool", "--help"});
    EXPECT_EQ(0, Result.nStatus);
    for (const char* pcszWord : {"--client DIR", "path ID", "list", "show ID", "find NAME", "replace [--force] OLD NEW",
                                 "restore [--force] ID", "restore-all", "accept [--force] ID", "status", "check OLD NEW",
                                 "export", "apply [--force] FILE|-", "search TERM...", "--encoding gbk|utf-8",
                                 "Exit status: 0"})
        EXPECT_NE(std::string::npos, Result.strOut.find(pcszWord)) << pcszWord;
}

TEST_F(RLToolTest, VersionIsTheProjects)
{
    KRUN Result = RunLine({"rltool", "--version"});
    EXPECT_EQ(0, Result.nStatus);
    // The expected text is joined at compile time from adjacent literals, so QV_VERSION_TEXT has
    // to be a string literal. The whole output is compared: nothing may follow the newline.
    EXPECT_EQ("rltool " QV_VERSION_TEXT "\n", Result.strOut);
    EXPECT_EQ("", Result.strErr);
}

TEST_F(RLToolTest, BadCommandLinesFailWithOneLine)
{
    // Covers a missing command, an unknown one, missing arguments, a number with a letter behind
    // it, an option without its value, a number too large for 32 bits (99999999999 against
    // 4294967295) and a client folder that does not exist.
    const std::vector<std::vector<std::string>> Lines = {
        {"rltool"}, {"rltool", "frobnicate"}, {"rltool", "path"}, {"rltool", "path", "12x"},
        {"rltool", "replace", "33"}, {"rltool", "--client"}, {"rltool", "path", "99999999999"},
        {"rltool", "--client", "/no/such/folder/anywhere", "list"},
    };
    for (const auto& Line : Lines)
    {
        KRUN Result = RunLine(Line);
        EXPECT_EQ(2, Result.nStatus) << Line.back();
        EXPECT_EQ("", Result.strOut) << Line.back();
        // This must end the test on failure. For an empty string size() - 1 wraps around to npos,
        // which is also what find returns, so the next check would pass without any message at
        // all.
        ASSERT_FALSE(Result.strErr.empty()) << Line.back();
        // The first newline being the last character means exactly one line, properly ended.
        EXPECT_EQ(Result.strErr.size() - 1, Result.strErr.find('\n')) << Result.strErr;
    }
}

TEST_F(RLToolTest, EveryIDArgumentIsADecimalFrom1To29999)
{
    // "@" marks the place of the ID under test, and the other argument is the valid 33. That way
    // both positions of replace and check are tried separately, and an error can only be due to
    // the bad ID.
    const std::vector<std::vector<std::string>> Commands = {
        {"path", "@"}, {"show", "@"}, {"restore", "@"}, {"replace", "@", "33"}, {"replace", "33", "@"},
        {"check", "@", "33"}, {"check", "33", "@"},
    };
    // Each entry would slip through a looser reading: atoi accepts "33abc", strtoul accepts " 33",
    // "+33" and "-5", and "033" is 33 with a leading zero. 0 and 30000 are the nearest values
    // outside the range.
    for (const char* pcszBad : {"-5", "0", "30000", "1e3", "33 ", " 33", "33abc", "+33", "033", "", "99999999999"})
    {
        // Args is a copy on purpose, because the replacement below overwrites the "@" that the
        // next bad value still needs.
        for (std::vector<std::string> Args : Commands)
        {
            std::replace(Args.begin(), Args.end(), std::string("@"), std::string(pcszBad));
            KRUN Result = Run(Args);
            EXPECT_EQ(2, Result.nStatus) << Args[0] << " '" << pcszBad << "'";
            EXPECT_EQ("", Result.strOut) << Args[0] << " '" << pcszBad << "'";
            // The message must quote the argument exactly as given, so blanks stay visible and the
            // empty argument shows as ''.
            EXPECT_NE(std::string::npos, Result.strErr.find("'" + std::string(pcszBad) + "'")) << Result.strErr;
            EXPECT_EQ(Result.strErr.size() - 1, Result.strErr.find('\n')) << Result.strErr;
        }
    }
    EXPECT_EQ("represent/rl/00000000/00000001.krl\n", Run({"path", "1"}).strOut);
    // The upper end of the range also shows the folder rule: 29999 / 400 is 74, and 74 * 400 is
    // 29600.
    EXPECT_EQ("represent/rl/00029600/00029999.krl\n", Run({"path", "29999"}).strOut);
}

TEST_F(RLToolTest, IDsOutsideTheRangeAreNeverPrinted)
{
    // a row filed under -5 (4294967291) and 30000 only, beside a backup of an ID out of range
    m_Client.WriteFile("settings/NpcTemplate.tab", std::string(NPC_TABLE) +
                                                       "4\tGhost\t\t\t0\t0\t1\t10\t0\t-5\t30000\n"
                                                       "5\tend\t\t\t0\t0\t1\t10\t0\t\t\n");
    // 524 bytes is the length of a backup header, so the file cannot be passed over for its size.
    // The name has the usual eight characters as well, and it is the ID -5 that keeps it out of
    // status and export.
    m_Client.WriteFile("represent/rl/00000000/-0000005.krl.bak", std::string(524, '\0'));
    // The row is in the table and its name matches, but with no valid ID to print the answer is
    // the same as for no match: status 1 and empty output.
    KRUN Result = Run({"find", "Ghost"});
    EXPECT_EQ(1, Result.nStatus);
    EXPECT_EQ("", Result.strOut);
    EXPECT_EQ("", Run({"status"}).strOut);
    EXPECT_EQ("", Run({"export"}).strOut);
}

TEST_F(RLToolTest, PathListShowAndFind)
{
    KRUN Result = Run({"path", "401"});
    EXPECT_EQ(0, Result.nStatus);
    EXPECT_EQ("represent/rl/00000400/00000401.krl\n", Result.strOut);

    // 34 and 402 have no represent file; 35 has no NPC
    Result = Run({"list"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    // The listing is in ascending ID order and follows the files, not the table. An ID without a
    // record still gets its line, with nothing after the tab.
    EXPECT_EQ("33\tGuard\n35\t\n401\t\xD5\xC5\xC8\xFD\n", Result.strOut);

    // show answers from the table, so it works for 34 although that ID has no represent file.
    // ForceName comes from the second table, looked up by nForceID 2.
    Result = Run({"show", "34"});
    EXPECT_EQ(0, Result.nStatus);
    EXPECT_EQ("dwRepresentID\t34\nnID\t1\nszName\tGuard\nszTitle\tCaptain\nszMapName\tTown\nnForceID\t2\n"
              "nSpecies\t1\nnLevel\t30\nnMaxLife\t3000\nnMaxMana\t300\nForceName\tShadow\n",
              Result.strOut);
    // The reverse case: 35 has a file but no record. Status 1 means a well-formed request that
    // found nothing, as opposed to 2 for an error.
    Result = Run({"show", "35"});
    EXPECT_EQ(1, Result.nStatus);
    EXPECT_EQ("", Result.strOut);

    Result = Run({"find", "\xD5\xC5\xC8\xFD"});
    EXPECT_EQ(0, Result.nStatus);
    EXPECT_EQ("401\n", Result.strOut);
    Result = Run({"find", "Guard"});
    EXPECT_EQ("33\n", Result.strOut);
    // find wants the whole name in its exact case. The search command, tested further down,
    // ignores case and accepts parts of a name.
    Result = Run({"find", "guard"});
    EXPECT_EQ(1, Result.nStatus);
    EXPECT_EQ("", Result.strOut);
}

TEST_F(RLToolTest, ReplaceStatusRestore)
{
    // the viewer does nothing unless both IDs have a record
    for (const std::vector<std::string>& Args : {std::vector<std::string>{"replace", "35", "33"},
                                                 std::vector<std::string>{"replace", "33", "35"}})
    {
        KRUN Result = Run(Args);
        EXPECT_EQ(1, Result.nStatus);
        EXPECT_NE(std::string::npos, Result.strErr.find("35")) << Result.strErr;
        // A refused replacement must leave no half-done work: the file is untouched and there is
        // not even a backup of it.
        EXPECT_EQ("thirty-three", Read(PATH_33));
        EXPECT_FALSE(m_Client.Exists(std::string(PATH_33) + ".bak"));
    }

    // The first argument is the ID whose file is overwritten, the second the one whose file is
    // copied: afterwards 401 holds the bytes of 33.
    KRUN Result = Run({"replace", "401", "33"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("thirty-three", Read(PATH_401));
    Result = Run({"replace", "402", "33"});          // nowhere before: a package backup removes the copy
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("thirty-three", Read(PATH_402));

    // Four bytes cannot hold a backup header, so 7 is reported as invalid. The file on the next
    // line has the name of 33 but lies in the folder of 400 to 799, so status must not mention it.
    m_Client.WriteFile("represent/rl/00000000/00000007.krl.bak", "junk");
    m_Client.WriteFile("represent/rl/00000400/00000033.krl.bak", "wrong folder");
    Result = Run({"status"});
    EXPECT_EQ(0, Result.nStatus);
    // The second column tells what a restore will do: "loose" puts an earlier file back, "package"
    // removes the copy because there was no loose file before, and "invalid" is refused.
    EXPECT_EQ("7\tinvalid\n401\tloose\n402\tpackage\n", Result.strOut);

    Result = Run({"restore", "401"});
    EXPECT_EQ(0, Result.nStatus);
    EXPECT_EQ("four-oh-one", Read(PATH_401));
    Result = Run({"restore", "7"});
    EXPECT_EQ(2, Result.nStatus);
    EXPECT_NE(std::string::npos, Result.strErr.find("represent/rl/00000000/00000007.krl.bak: not a backup"))
        << Result.strErr;
}

TEST_F(RLToolTest, RestoreAllStopsAtTheFirstFailure)
{
    // Two replacements leave backups for 33 and 401. The bad backup for 34 lies between them, and
    // since restore-all goes in ascending order it shows where the run stopped.
    ASSERT_EQ(0, Run({"replace", "33", "401"}).nStatus);
    ASSERT_EQ(0, Run({"replace", "401", "33"}).nStatus);
    // 34's backup is refused: 33 is restored, 401 after it is not
    m_Client.WriteFile("represent/rl/00000000/00000034.krl.bak", "junk");

    KRUN Result = Run({"restore-all"});
    EXPECT_EQ(2, Result.nStatus);
    EXPECT_NE(std::string::npos, Result.strErr.find("34")) << Result.strErr;
    // 33 came before the failure, so its restore stands and its backup is used up. The backup of
    // 401 is still there and can be restored by a later run.
    EXPECT_EQ("thirty-three", Read(PATH_33));
    EXPECT_FALSE(m_Client.Exists(std::string(PATH_33) + ".bak"));
    EXPECT_TRUE(m_Client.Exists(std::string(PATH_401) + ".bak"));

    // With the obstacle gone, running the same command again finishes the rest. Nothing has to be
    // undone after a partial run.
    fs::remove(m_Client.Join("represent/rl/00000000/00000034.krl.bak"));
    Result = Run({"restore-all"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("four-oh-one", Read(PATH_401));
    EXPECT_EQ("", Run({"status"}).strOut);
}

TEST_F(RLToolTest, StaleTemporariesAreListedAndGoWithRestoreAll)
{
    ASSERT_EQ(0, Run({"replace", "401", "33"}).nStatus);
    // writes cut off by a crash: of a represent file, of a backup, of an ID with no backup
    m_Client.WriteFile(std::string(PATH_401) + ".tmp", "four-");
    // Together with the .tmp file before it, 401 now has two temporaries, yet status prints a
    // single stale line for the ID.
    m_Client.WriteFile(std::string(PATH_401) + ".bak.tmp", "half a backup");
    m_Client.WriteFile(std::string(PATH_35) + ".tmp", "");
    m_Client.WriteFile("represent/rl/00000400/00000035.krl.tmp", "not the store's");

    KRUN Result = Run({"status"});
    EXPECT_EQ(0, Result.nStatus);
    // An ID may have several lines, one for each condition: 401 has a usable backup and a leftover
    // temporary, while 35 has a temporary only.
    EXPECT_EQ("35\tstale\n401\tloose\n401\tstale\n", Result.strOut);

    Result = Run({"restore-all"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("", Run({"status"}).strOut);
    // exactly the official files, and what is not the store's
    std::vector<std::string> aFiles;
    for (const auto& Entry : fs::recursive_directory_iterator(m_Client.Join("represent")))
        if (Entry.is_regular_file())
            aFiles.push_back(fs::relative(Entry.path(), m_Client.Path()).generic_string());
    // A directory iterator gives no particular order, so the paths are sorted before they are
    // compared with the expected list. In that list 00000035.krl.tmp comes before 00000401.krl,
    // both being in the same folder.
    std::sort(aFiles.begin(), aFiles.end());
    EXPECT_EQ((std::vector<std::string>{PATH_33, PATH_35, "represent/rl/00000400/00000035.krl.tmp", PATH_401}), aFiles);
    EXPECT_EQ("four-oh-one", Read(PATH_401));
}

TEST_F(RLToolTest, PackagesOfBothListsAreSeenAndAPackageFileIsMarked)
{
    m_Client.WriteFile("data/a.zip", QVMakeZip({{"represent/rl/00000000/00000034.krl", "packaged 34", true}}).strBytes);
    // The path inside this package is in capitals and must still be recognised as the file of 402.
    // The package also carries an NPC table of its own, which must not take the place of the loose
    // one: the names listed below still come from NPC_TABLE.
    m_Client.WriteFile("b.zip", QVMakeZip({{"REPRESENT/RL/00000400/00000402.KRL", "packaged 402", false},
                                           {"settings/NpcTemplate.tab", "ID\nnot this one\n", false}})
                                    .strBytes);
    m_Client.WriteFile("package.ini", "[NuvClient]\nPackage1=data/a.zip\n");
    m_Client.WriteFile("NewPackageList.txt", "b.zip\n");

    KRUN Result = Run({"list"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("33\tGuard\n34\tGuard\n35\t\n401\t\xD5\xC5\xC8\xFD\n402\tSmith\n", Result.strOut);

    // Both files exist in packages only. The copy is written as a loose file for 402, and the
    // backup is of the package kind, so the restore below deletes that file and leaves 402 to its
    // package again.
    ASSERT_EQ(0, Run({"replace", "402", "34"}).nStatus);
    EXPECT_EQ("packaged 34", Read(PATH_402));
    EXPECT_EQ("402\tpackage\n", Run({"status"}).strOut);
    ASSERT_EQ(0, Run({"restore", "402"}).nStatus);
    EXPECT_FALSE(m_Client.Exists(PATH_402));
    EXPECT_EQ("", Run({"status"}).strOut);
}

TEST_F(RLToolTest, ARefusedPackageMakesAnAnswerFromTheFilesIncomplete)
{
    // one list refuses a package, the other registers its own
    m_Client.WriteFile("b.zip", QVMakeZip({{"represent/rl/00000400/00000402.krl", "packaged 402", false}}).strBytes);
    m_Client.WriteFile("package.ini", "[NuvClient]\nPackage1=missing.zip\nPackage2=b.zip\n");
    // The empty name stands for the first arrangement, with both packages in package.ini. The
    // second pass moves the missing one to NewPackageList.txt and leaves the good one where it can
    // be read.
    for (const char* pcszList : {"", "NewPackageList.txt"})
    {
        if (pcszList[0])
        {
            m_Client.WriteFile("package.ini", "[NuvClient]\nPackage1=b.zip\n");
            m_Client.WriteFile(pcszList, "missing.zip\n");
        }
        KRUN Result = Run({"list"});
        // The listing is printed as far as it is known, including 402 from the good package, but
        // status 1 and a message say that it may lack entries.
        EXPECT_EQ(1, Result.nStatus) << pcszList;
        EXPECT_EQ("33\tGuard\n35\t\n401\t\xD5\xC5\xC8\xFD\n402\tSmith\n", Result.strOut);
        EXPECT_NE(std::string::npos, Result.strErr.find("refused")) << Result.strErr;
        // an answer from the table alone is whole
        EXPECT_EQ(0, Run({"show", "33"}).nStatus);
    }
}

TEST_F(RLToolTest, AFolderWithoutTheNpcTableIsNoClient)
{
    fs::remove(m_Client.Join("settings/NpcTemplate.tab"));
    // The path exists again after this, so a mere test for existence would accept the folder as a
    // client. The table has to be a file.
    fs::create_directories(m_Client.Join("settings/NpcTemplate.tab"));    // a folder of that name is no table
    for (const std::vector<std::string>& Args :
         {std::vector<std::string>{"path", "33"}, {"list"}, {"status"}, {"restore-all"}, {"search", "a"}})
    {
        // Even path, which needs nothing but arithmetic on the ID, is refused with status 2 when
        // the folder is no client.
        KRUN Result = Run(Args);
        EXPECT_EQ(2, Result.nStatus) << Args[0];
        EXPECT_EQ("", Result.strOut) << Args[0];
        EXPECT_NE(std::string::npos, Result.strErr.find("is not a game client: settings/NpcTemplate.tab")) << Result.strErr;
    }
    fs::remove(m_Client.Join("settings/NpcTemplate.tab"));
    KRUN Result = Run({"status"});
    EXPECT_NE(std::string::npos, Result.strErr.find("settings/NpcTemplate.tab: No such file or directory")) << Result.strErr;
    // None of the failed runs may leave a log behind in a folder that is not a game client.
    EXPECT_FALSE(m_Client.Exists("logs"));
}

// The program itself, as a shell runs it: its exit status and its output
// as bytes. On Windows rltool.exe loads BraskRepresent.dll from its own
// folder, the program folder.
std::string NativePath(const std::string& strPath)
{
#ifdef _WIN32
    // Wine maps the Unix root to drive Z:
    std::string strWindows = strPath[0] == '/' ? "Z:" + strPath : strPath;
    // The result is used inside a command line for the Windows shell, where a forward slash can be
    // taken for the start of an option.
    for (char& c : strWindows)
        if (c == '/')
            c = '\\';
    return strWindows;
#else
    return strPath;
#endif
}

// The program run: on Windows the one in the folder of the base library
// this test runs against (rltool.exe loads the library beside it), natively
// the one built (the library found as this test finds it).
std::string RLToolPath()
{
#ifdef _WIN32
    return QVTestBinFolder() + "rltool.exe";
#else
    return QV_RLTOOL_PATH;
#endif
}

// strArgs may end in a redirection of standard input; standard error is
// caught in a file of its own.
KRUN RunProgram(const std::string& strClient, const std::string& strArgs)
{
    KTempFolder ErrFolder;
    std::string strCommand = "\"" + NativePath(RLToolPath()) + "\" --client \"" + NativePath(strClient) + "\" " + strArgs +
                             " 2>\"" + NativePath(ErrFolder.Join("stderr.txt")) + "\"";
    KRUN        Result     = {-1, "", ""};
#ifdef _WIN32
    FILE* pPipe = _popen(("\"" + strCommand + "\"").c_str(), "rb");
#else
    FILE* pPipe = popen(strCommand.c_str(), "r");
#endif
    char   szBuffer[4096];
    size_t uRead = 0;
    if (!pPipe)
        return Result;
    while ((uRead = fread(szBuffer, 1, sizeof(szBuffer), pPipe)) > 0)
        Result.strOut.append(szBuffer, uRead);
#ifdef _WIN32
    Result.nStatus = _pclose(pPipe);
#else
    int nStatus    = pclose(pPipe);
    Result.nStatus = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
#endif
    ErrFolder.ReadFile("stderr.txt", &Result.strErr);
    return Result;
}

// ---------------------------------------------------------------- package lists that are hostile

#ifndef _WIN32
// A FIFO named as a package holds no command, not even one that reads no
// table: each runs, and the list's failure is logged.
TEST_F(RLToolTest, AFifoNamedAsAPackageHoldsNoCommand)
{
    KFifo Fifo(m_Client.Join("pak/fifo.zip"));
    m_Client.WriteFile("NewPackageList.txt", "pak/fifo.zip\n");
    EXPECT_EQ("represent/rl/00000000/00000033.krl\n", Run({"path", "33"}).strOut);
    // the refused package is said: the listing lacks what it would hold
    KRUN Result = Run({"list"});
    EXPECT_EQ(1, Result.nStatus);
    EXPECT_NE(std::string::npos, Result.strErr.find("was refused")) << Result.strErr;
    EXPECT_EQ("33\tGuard\n35\t\n401\t\xD5\xC5\xC8\xFD\n", Result.strOut);
    EXPECT_EQ(0, RunProgram(m_Client.Path(), "status").nStatus);
    EXPECT_FALSE(Fifo.Released()) << "a command waited for a writer of the FIFO";
}
#endif

// One package on 510 lines of the list is one registration: backups,
// the listing and restore-all answer as with one line, in a process of its
// own as a shell runs rltool.
TEST_F(RLToolTest, APackageListedOnManyLinesIsRegisteredOnce)
{
    m_Client.WriteFile("b.zip", QVMakeZip({{"represent/rl/00000400/00000402.krl", "packaged 402", false}}).strBytes);
    std::string strList;
    for (int nLine = 0; nLine < 510; ++nLine)
        strList += "b.zip\n";
    m_Client.WriteFile("NewPackageList.txt", strList);

    // 401 has a loose file and 402 a packaged one, so the two replacements produce both kinds of
    // backup while the package is listed 510 times.
    ASSERT_EQ(0, RunProgram(m_Client.Path(), "replace 401 33").nStatus);
    ASSERT_EQ(0, RunProgram(m_Client.Path(), "replace 402 33").nStatus);
    KRUN Result = RunProgram(m_Client.Path(), "status");
    EXPECT_EQ(0, Result.nStatus);
    EXPECT_EQ("401\tloose\n402\tpackage\n", Result.strOut);
    Result = RunProgram(m_Client.Path(), "list");
    EXPECT_EQ(0, Result.nStatus);
    EXPECT_EQ("33\tGuard\n35\t\n401\t\xD5\xC5\xC8\xFD\n402\tSmith\n", Result.strOut);
    EXPECT_EQ(0, RunProgram(m_Client.Path(), "restore-all").nStatus);
    EXPECT_EQ("four-oh-one", Read(PATH_401));
    // Restoring 402 means removing the loose copy. The packaged file was never touched.
    EXPECT_FALSE(m_Client.Exists(PATH_402));
    EXPECT_EQ("", RunProgram(m_Client.Path(), "status").strOut);
}

// ---------------------------------------------------------------- check

// OLD (33) idles, walks and dies; each NEW below lacks something of it.
const char* const UNIT_33 =
    "[Unit]\nMDLFile = data/guard.obj\nHeight = 150\n"
    "[Animation]\nID = 1\nName = Idle\nState = 1\nFile = data/idle.ani\n"
    "[Animation]\nID = 2\nState = 2\nFile = data/walk.ani\n"
    "[Animation]\nID = 3\nState = 8\nFile = data/die.ani\n";

// the state names in the table's encoding, as the names (GBK: code page
// 936 under Wine, the C locale natively)
#define STATE_LINES "state\t1\t\xC6\xD5\xCD\xA8\xB4\xFD\xBB\xFA\nstate\t8\t\xCB\xC0\xCD\xF6\n"

TEST_F(RLToolTest, CheckReportsWhatTheSwapLoses)
{
    // Creates the files that OLD uses and the sword that NEW adds. The names beginning with "none"
    // in the cases below are left out on purpose, to be reported as missing.
    for (const char* pcszFile : {"data/guard.obj", "data/idle.ani", "data/walk.ani", "data/die.ani", "data/sword.obj"})
        m_Client.WriteFile(pcszFile, "x");
    m_Client.WriteFile(PATH_33, UNIT_33);
    const std::string strBefore = Read(PATH_401);

    struct KCASE
    {
        const char* pcszNewUnit;     // written as 401's file; null: none
        int         nStatus;
        const char* pcszOut;
    };
    // The caption figures are Height plus 30: 150 gives 180.000 and 170 gives 200.000. A moved
    // caption is reported but is no loss, so the status stays 0. The first case also changes the
    // order and IDs of the animations and writes "idle" in small letters, none of which counts. In
    // the second, none-part.obj is used twice and named once, and unused.mtl belongs to a socket
    // without a part and is not named.
    const KCASE aCase[] = {
        // everything kept, the caption moves: nothing lost
        {"[Unit]\nMDLFile = data/guard.obj\nHeight = 170\nSocket = 0, S_RH, data/sword.obj\n"
         "[Animation]\nID = 9\nState = 8\nFile = data/die.ani\n[Animation]\nID = 7\nState = 2\nFile = data/walk.ani\n"
         "[Animation]\nID = 5\nName = idle\nState = 1\nFile = data/idle.ani\n",
         0, "caption-height\t180.000\t200.000\n"},
        // no death, no idle (the first state-1 animation would stand in),
        // files the client lacks, each named once
        {"[Unit]\nMDLFile = data/none.obj\nHeight = 150\nSocket = 0, S_RH, data/sword.obj, data/none.mtl\n"
         "Socket = 1, S_LH, data/none-part.obj\nSocket = 4, S_Hat, , data/unused.mtl\n"
         "[Animation]\nID = 2\nState = 2\nFile = data/none.ani\nSocket = 0, S_RH, data/none-part.obj\n",
         1,
         STATE_LINES
         "idle\tmissing\nfile\tmesh\tdata/none.obj\nfile\tmaterial\tdata/none.mtl\nfile\tpart\tdata/none-part.obj\n"
         "file\tanimation\tdata/none.ani\n"},
        // refused by the library, or not there at all
        {"[Unit]\nHeight = 150\n", 1, "unit\tunreadable\n"},
        {NULL, 1, "unit\tunreadable\n"},
    };
    for (const KCASE& Case : aCase)
    {
        if (Case.pcszNewUnit)
            m_Client.WriteFile(PATH_402, Case.pcszNewUnit);
        else
            fs::remove(m_Client.Join(PATH_402));
        // Run as a separate program, because check needs the represent library that lies beside
        // it.
        KRUN Result = RunProgram(m_Client.Path(), "check 33 402");
        EXPECT_EQ(Case.nStatus, Result.nStatus);
        EXPECT_EQ(Case.pcszOut, Result.strOut);
    }
    // a check writes nothing
    EXPECT_EQ(strBefore, Read(PATH_401));
    EXPECT_FALSE(m_Client.Exists(std::string(PATH_33) + ".bak"));
    EXPECT_EQ("", Run({"status"}).strOut);
}

// ---------------------------------------------------------------- swap lists

// Every file under represent/, backups included, by path.
std::map<std::string, std::string> ReadRepresentFiles(const KTempFolder& Client)
{
    // Keyed by path, so two snapshots compare equal whatever order the folders were read in. A
    // single comparison then covers contents, backups, leftover temporaries and missing files.
    std::map<std::string, std::string> Files;
    for (const auto& Entry : fs::recursive_directory_iterator(Client.Join("represent")))
    {
        if (!Entry.is_regular_file())
            continue;
        std::string strRelative = fs::relative(Entry.path(), Client.Path()).generic_string();
        // Indexing the map creates the entry before the file is read, so an empty file is still
        // present in the snapshot.
        Client.ReadFile(strRelative, &Files[strRelative]);
    }
    return Files;
}

class RLToolSwapListTest : public RLToolTest
{
protected:
    // The base fixture has to run first, since it sets up the client that the package is added to.
    void SetUp() override
    {
        RLToolTest::SetUp();
        // 34 only in a package; 402 nowhere
        m_Client.WriteFile("data/a.zip", QVMakeZip({{"represent/rl/00000000/00000034.krl", "packaged 34", true}}).strBytes);
        m_Client.WriteFile("package.ini", "[NuvClient]\nPackage1=data/a.zip\n");
    }

    // The list is kept at the top of the client folder and not under represent/, so it never shows
    // up in the snapshots of ReadRepresentFiles.
    KRUN Apply(const std::string& strList)
    {
        m_Client.WriteFile("swaps.txt", strList);
        return Run({"apply", m_Client.Join("swaps.txt")});
    }
};

TEST_F(RLToolSwapListTest, ExportNamesTheOfficialFileEachReplacedIDHolds)
{
    // a swap of 401 and 33, then 34 (a package file) takes 401's look and
    // is edited by hand; 402 had no file and keeps a package backup
    ASSERT_EQ(0, Run({"replace", "401", "33"}).nStatus);
    ASSERT_EQ(0, Run({"replace", "33", "34"}).nStatus);
    // A single replace copies the file as it stands now. 401 already looks like 33 at this point,
    // so 34 receives "thirty-three" and the export names 33 for it, not 401. The same goes for 402
    // on the next line.
    ASSERT_EQ(0, Run({"replace", "34", "401"}).nStatus);
    ASSERT_EQ(0, Run({"replace", "402", "401"}).nStatus);

    KRUN Result = Run({"export"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("33\t34\n34\t33\n401\t33\n402\t33\n", Result.strOut);

    m_Client.WriteFile(PATH_401, "edited by hand");
    // The edited bytes match no official file, so no source can be named. The question mark keeps
    // the line in the export visible, and apply refuses such a line until somebody decides on an
    // ID.
    EXPECT_EQ("33\t34\n34\t33\n401\t?\n402\t33\n", Run({"export"}).strOut);
}

TEST_F(RLToolSwapListTest, ExportRestoreAllApplyGivesTheSameBytesAndApplyingTwiceIsOnce)
{
    // a swap: 401 looks like 33 and 33 like 401 (the second line copies
    // 401's official file, not the copy of 33 the first line made)
    KRUN Result = Apply("401\t33\n33\t401\n");
    ASSERT_EQ(0, Result.nStatus) << Result.strErr;
    ASSERT_EQ("thirty-three", Read(PATH_401));
    ASSERT_EQ("four-oh-one", Read(PATH_33));
    ASSERT_EQ(0, Run({"replace", "34", "401"}).nStatus);
    // The state to be reproduced, taken with its backups. The comparison later therefore also
    // proves that the backups are the same as after the original commands.
    const std::map<std::string, std::string> Replaced = ReadRepresentFiles(m_Client);

    KRUN Export = Run({"export"});
    ASSERT_EQ(0, Export.nStatus) << Export.strErr;
    // 34 was replaced by 401 while 401 looked like 33, so it is exported under 33. The lines are
    // sorted by ID and not in the order of the replacements, which works because apply copies
    // official files and so does not depend on earlier lines.
    EXPECT_EQ("33\t401\n34\t33\n401\t33\n", Export.strOut);

    ASSERT_EQ(0, Run({"restore-all"}).nStatus);
    // The list is fed back with a comment and an empty line in front, which apply must skip.
    Result = Apply("# swaps of the guard\n\n" + Export.strOut);
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ(Replaced, ReadRepresentFiles(m_Client));

    // a list cut short is finished by running it again
    Result = Apply(Export.strOut);
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    // Equal backups after the second run show that a replaced file was not saved over the official
    // one. Otherwise a restore would bring back the copy.
    EXPECT_EQ(Replaced, ReadRepresentFiles(m_Client));
}

TEST_F(RLToolSwapListTest, ApplyRefusesAMalformedListAndStopsAtTheFirstFailingLine)
{
    const std::map<std::string, std::string> Before = ReadRepresentFiles(m_Client);
    for (const char* pcszBad : {"401 33", "401\t?", "401\t33\t1", "x\t33", "401\t", "401"})
    {
        KRUN Result = Apply(std::string("# fine\r\n402\t33\r\n\n") + pcszBad + "\n");
        EXPECT_EQ(2, Result.nStatus) << pcszBad;
        EXPECT_NE(std::string::npos, Result.strErr.find("line 4")) << Result.strErr;
        EXPECT_EQ(Before, ReadRepresentFiles(m_Client)) << pcszBad;
    }

    // 35 has no record: the lines before it stand, the lines after it are not run
    KRUN Result = Apply("402\t33\n401\t35\n34\t33\n");
    EXPECT_EQ(2, Result.nStatus);
    EXPECT_NE(std::string::npos, Result.strErr.find("line 2")) << Result.strErr;
    EXPECT_EQ("thirty-three", Read(PATH_402));
    EXPECT_EQ("four-oh-one", Read(PATH_401));
    EXPECT_FALSE(m_Client.Exists("represent/rl/00000000/00000034.krl"));

    Result = Run({"apply", m_Client.Join("no-such-list.txt")});
    EXPECT_EQ(2, Result.nStatus);
    EXPECT_NE(std::string::npos, Result.strErr.find("no-such-list.txt")) << Result.strErr;
}

TEST_F(RLToolSwapListTest, ApplyStopsAtAChangedFileUnlessForced)
{
    ASSERT_EQ(0, Apply("401\t33\n").nStatus);
    m_Client.WriteFile(PATH_401, "patched");

    KRUN Result = Apply("402\t33\n401\t34\n");
    EXPECT_EQ(1, Result.nStatus);
    EXPECT_NE(std::string::npos, Result.strErr.find("line 2: represent ID 401 is not replaced")) << Result.strErr;
    EXPECT_NE(std::string::npos, Result.strErr.find("rltool apply --force")) << Result.strErr;
    EXPECT_EQ("thirty-three", Read(PATH_402));
    EXPECT_EQ("patched", Read(PATH_401));

    Result = Run({"apply", "--force", m_Client.Join("swaps.txt")});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("packaged 34", Read(PATH_401));
    EXPECT_EQ("401\tloose\n402\tpackage\n", Run({"status"}).strOut);
}

}  // namespace

namespace
{

TEST_F(RLToolTest, TheProgramWritesBytesAndReturnsTheStatus)
{
    // The same listing as the in-process test expects, now through the real standard output, where
    // a text mode could alter the line ends.
    KRUN Result = RunProgram(m_Client.Path(), "list");
    EXPECT_EQ(0, Result.nStatus);
    EXPECT_EQ("33\tGuard\n35\t\n401\t\xD5\xC5\xC8\xFD\n", Result.strOut);
}

}  // namespace

// The represent file store as rltool meets it: files changed under it,
// damaged backups, and a second writer.
namespace
{

TEST_F(RLToolTest, AFileChangedAfterItsReplacementIsListedKeptRefusedOrAccepted)
{
    ASSERT_EQ(0, Run({"replace", "401", "33"}).nStatus);
    ASSERT_EQ(0, Run({"replace", "402", "33"}).nStatus);
    m_Client.WriteFile(PATH_401, "patched by the game");

    EXPECT_EQ("401\tloose\n401\tchanged\n402\tpackage\n", Run({"status"}).strOut);

    // kept by restore and restore-all, refused by replace: one line each,
    // naming the ways on
    for (const std::vector<std::string>& Args : {std::vector<std::string>{"restore", "401"},
                                                 std::vector<std::string>{"restore-all"},
                                                 std::vector<std::string>{"replace", "401", "35"},
                                                 std::vector<std::string>{"replace", "401", "402"}})
    {
        KRUN Result = Run(Args);
        EXPECT_EQ(1, Result.nStatus) << Args[0];
        if (Args.back() != "35")
        {
            EXPECT_NE(std::string::npos, Result.strErr.find("represent ID 401 is ")) << Result.strErr;
            EXPECT_NE(std::string::npos, Result.strErr.find("rltool accept 401")) << Result.strErr;
            EXPECT_EQ(Result.strErr.size() - 1, Result.strErr.find('\n')) << Result.strErr;
        }
        EXPECT_EQ("patched by the game", Read(PATH_401)) << Args[0];
        EXPECT_TRUE(m_Client.Exists(std::string(PATH_401) + ".bak")) << Args[0];
    }
    // restore-all still did the others
    EXPECT_FALSE(m_Client.Exists(PATH_402));

    // --force overwrites, and the file is the store's again; then restores
    KRUN Result = Run({"replace", "--force", "401", "33"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("401\tloose\n", Run({"status"}).strOut);
    m_Client.WriteFile(PATH_401, "patched again");
    Result = Run({"restore", "--force", "401"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("four-oh-one", Read(PATH_401));
    EXPECT_EQ("", Run({"status"}).strOut);

    // after a patch, accept takes the newer file as the official one
    ASSERT_EQ(0, Run({"replace", "401", "33"}).nStatus);
    EXPECT_EQ(1, Run({"accept", "401"}).nStatus);               // the store's own file
    EXPECT_EQ(1, Run({"accept", "35"}).nStatus);                // no backup
    m_Client.WriteFile(PATH_401, "the game's newer 401");
    Result = Run({"accept", "401"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("", Run({"status"}).strOut);
    EXPECT_EQ("the game's newer 401", Read(PATH_401));
    EXPECT_EQ(0, Run({"restore-all"}).nStatus);
    EXPECT_EQ("the game's newer 401", Read(PATH_401));
}

// "Changed" is not what the store wrote: what happens to the source of a
// swap never makes its target look changed, and restore and restore-all
// give back the official client, as rltool and as the program.
TEST_F(RLToolTest, TheSourceOfASwapChangingLeavesItsTargetRestorable)
{
    const std::string strTable = Read("settings/NpcTemplate.tab");
    const struct
    {
        const char*           pcszWhat;
        std::function<void()> Change;
        std::function<void()> Undo;
    } aCase[] = {
        {"the source's file patched", [&] { m_Client.WriteFile(PATH_33, "thirty-three, patched"); },
         [&] { m_Client.WriteFile(PATH_33, "thirty-three"); }},
        {"the source's row removed", [&] {
             m_Client.WriteFile("settings/NpcTemplate.tab", QVNpcTable({"2\tSmith\t\t\t0\t0\t1\t10\t0\t401\t",
                                                                        "3\tSmith\t\t\t0\t0\t1\t10\t0\t402\t"}));
         }, [&] { m_Client.WriteFile("settings/NpcTemplate.tab", strTable); }},
        {"the source's package refused", [&] { m_Client.WriteFile("data/a.zip", "not a zip any more"); },
         [&] { fs::remove(m_Client.Join("data/a.zip")); }},
    };
    m_Client.WriteFile("package.ini", "[NuvClient]\nPackage1=data/a.zip\n");
    for (const auto& Case : aCase)
    {
        SCOPED_TRACE(Case.pcszWhat);
        // 34's file only in a package, the others loose
        m_Client.WriteFile("data/a.zip", QVMakeZip({{"represent/rl/00000000/00000034.krl", "packaged 34", true}}).strBytes);
        const std::map<std::string, std::string> Before = ReadRepresentFiles(m_Client);
        ASSERT_EQ(0, Run({"replace", "401", "33"}).nStatus);
        ASSERT_EQ(0, Run({"replace", "402", "34"}).nStatus);
        Case.Change();

        KRUN Result = RunProgram(m_Client.Path(), "status");
        EXPECT_EQ(std::string::npos, Result.strOut.find("changed")) << Result.strOut;
        EXPECT_EQ(0, Run({"restore", "401"}).nStatus);
        EXPECT_EQ("four-oh-one", Read(PATH_401));
        Result = RunProgram(m_Client.Path(), "restore-all");
        EXPECT_EQ(0, Result.nStatus) << Result.strErr;
        EXPECT_EQ("", RunProgram(m_Client.Path(), "status").strOut);
        Case.Undo();
        EXPECT_EQ(Before, ReadRepresentFiles(m_Client));
    }
}

// Gives the four bytes of the value in the machine's own order. The length is passed explicitly
// because most of these values contain zero bytes, which would end a C string.
std::string Word(DWORD dwValue)
{
    return std::string((const char*)&dwValue, 4);
}

TEST_F(RLToolTest, HostileBackupsAreInvalidAndRefusedWithNothingDeleted)
{
    const std::string strHeader = Word(524) + Word(0x524C5055) + std::string(512, '\0') + Word(524);
    struct CASE
    {
        const char* pcszName;
        std::string strBackup;
    } const Cases[] = {
        {"unknown type", Word(524) + Word(0xDEADBEEF) + std::string(512, '\0') + Word(524)},
        {"cut header", strHeader.substr(0, 300)},
        {"size word too long", Word(600) + strHeader.substr(4) + "old"},
        {"data offset too short", strHeader.substr(0, 520) + Word(100) + "old"},
        {"package backup with content", Word(524) + Word(0x524C5050) + std::string(512, '\0') + Word(524) + "old"},
        {"folder", ""},
    };
    const std::string strBackupPath = std::string(PATH_401) + ".bak";
    m_Client.WriteFile(PATH_401, "replaced");
    for (const CASE& Case : Cases)
    {
        fs::remove_all(m_Client.Join(strBackupPath));
        if (std::string(Case.pcszName) == "folder")
            fs::create_directories(m_Client.Join(strBackupPath));
        else
            m_Client.WriteFile(strBackupPath, Case.strBackup);

        EXPECT_EQ("401\tinvalid\n", Run({"status"}).strOut) << Case.pcszName;
        EXPECT_EQ(2, Run({"restore", "401"}).nStatus) << Case.pcszName;
        EXPECT_EQ(2, Run({"restore", "--force", "401"}).nStatus) << Case.pcszName;
        EXPECT_EQ(2, Run({"restore-all"}).nStatus) << Case.pcszName;
        EXPECT_EQ(2, Run({"replace", "401", "33"}).nStatus) << Case.pcszName;
        EXPECT_EQ("replaced", Read(PATH_401)) << Case.pcszName;
        EXPECT_TRUE(fs::exists(m_Client.Join(strBackupPath))) << Case.pcszName;
        if (std::string(Case.pcszName) != "folder")
            EXPECT_EQ(Case.strBackup, Read(strBackupPath)) << Case.pcszName;
    }
}

#ifndef _WIN32
TEST_F(RLToolTest, ASecondWriterWaitsAFewSecondsThenSaysAnotherProgramWrites)
{
    int anPipe[2];
    ASSERT_EQ(0, pipe(anPipe));
    pid_t nPid = fork();
    if (nPid == 0)
    {
        // the first writer: holds the client's lock until killed
        KCurrentDirectory InClient(m_Client.Path());
        KRLStoreLock      Lock;
        char              cReady = Lock.Lock() ? 'y' : 'n';
        if (write(anPipe[1], &cReady, 1) != 1)
            _exit(1);
        pause();
        _exit(0);
    }
    char cReady = 0;
    ASSERT_EQ(1, read(anPipe[0], &cReady, 1));
    ASSERT_EQ('y', cReady);
    // users may delete logs/: the lock is not there
    fs::remove_all(m_Client.Join("logs"));
    EXPECT_TRUE(m_Client.Exists(KRL_STORE_LOCK_FILE));

    auto Start  = std::chrono::steady_clock::now();
    KRUN Result = Run({"replace", "401", "33"});
    auto Waited = std::chrono::steady_clock::now() - Start;
    EXPECT_EQ(2, Result.nStatus);
    EXPECT_NE(std::string::npos, Result.strErr.find("another program is writing")) << Result.strErr;
    EXPECT_GE(Waited, std::chrono::seconds(2));
    EXPECT_EQ("four-oh-one", Read(PATH_401));
    EXPECT_FALSE(m_Client.Exists(std::string(PATH_401) + ".bak"));

    // the lock goes with the process that held it
    kill(nPid, SIGKILL);
    waitpid(nPid, NULL, 0);
    close(anPipe[0]);
    close(anPipe[1]);
    EXPECT_EQ(0, Run({"replace", "401", "33"}).nStatus);
    EXPECT_EQ("thirty-three", Read(PATH_401));
}
#endif

// A lock file that cannot be opened (a folder, a link or a FIFO in its
// place) stops every writer at once, naming the lock file and what is
// there, with nothing changed and nothing reached through a link.
TEST_F(RLToolTest, ALockFileThatCannotBeOpenedStopsEveryWriterAndSaysWhy)
{
    struct KCASE
    {
        const char* pcszName;
        const char* pcszWhat;
    };
    const KCASE aCase[] = {
        {"folder", "it is a folder"},
        {"link", "it is a link"},
        {"fifo", "it is a FIFO"},
    };
    KTempFolder Outside;
    Outside.WriteFile("victim", "outside");
    m_Client.WriteFile("swaps.txt", "401\t33\n");
    for (const KCASE& Case : aCase)
    {
        const std::string strLock = m_Client.Join(KRL_STORE_LOCK_FILE);
        const std::string strName = Case.pcszName;
        QVRemoveLink(strLock);
        if (strName == "folder")
            fs::create_directory(strLock);
        else if (strName == "link" ? !QVPlantLink(Outside.Join("victim"), strLock) : !QVMakeFifo(strLock))
            continue;                                   // none of that kind here

        KRUN Replace = Run({"replace", "401", "33"});
        KRUN Apply   = Run({"apply", m_Client.Join("swaps.txt")});
        EXPECT_EQ(2, Replace.nStatus) << strName;
        EXPECT_NE(std::string::npos, Replace.strErr.find(std::string("cannot be locked: " KRL_STORE_LOCK_FILE ": ") +
                                                          Case.pcszWhat)) << Replace.strErr;
        EXPECT_NE(0, Apply.nStatus) << strName;
        EXPECT_NE(std::string::npos, Apply.strErr.find(std::string("cannot be locked: " KRL_STORE_LOCK_FILE ": ") +
                                                        Case.pcszWhat + "; nothing applied")) << Apply.strErr;
        EXPECT_EQ("four-oh-one", Read(PATH_401)) << strName;
        EXPECT_FALSE(m_Client.Exists(std::string(PATH_401) + ".bak")) << strName;
        std::string strBytes;
        EXPECT_TRUE(Outside.ReadFile("victim", &strBytes) && strBytes == "outside") << strName;

        if (strName == "folder")
            fs::remove(strLock);
        else
            QVRemoveLink(strLock);
    }
    EXPECT_EQ(0, Run({"replace", "401", "33"}).nStatus);
}

// ---------------------------------------------------------------- files around the store

// Today's journal, as rltool names it.
std::string TodaysJournal()
{
    struct tm Now;
    char      szDay[16];
    QVGetLocalTime(time(NULL), &Now);
    strftime(szDay, sizeof(szDay), "%Y%m%d", &Now);
    return std::string("logs/rltool_") + szDay + ".log";
}

// A FIFO in the client for the scope: natively one whose watchdog lets a
// waiting open go after a few seconds (KFifo), so that a wait fails the test
// instead of hanging it; under Wine a Linux one.
class KClientFifo
{
public:
    explicit KClientFifo(const std::string& strPath) : m_strPath(strPath)
    {
        fs::create_directories(fs::path(strPath).parent_path());
#ifdef _WIN32
        m_bMade = QVMakeFifo(strPath);
#else
        m_pFifo.reset(new KFifo(strPath, 5));
        m_bMade = true;
#endif
    }
    ~KClientFifo()
    {
#ifdef _WIN32
        if (m_bMade)
            QVRemoveLink(m_strPath);
#endif
    }
    bool Made() const { return m_bMade; }
    bool Released() const { return m_pFifo && m_pFifo->Released(); }

private:
    std::string m_strPath;
    bool        m_bMade = false;
#ifdef _WIN32
    struct KFifo
    {
        bool Released() const { return false; }
    };
#endif
    std::unique_ptr<KFifo> m_pFifo;
};

// A FIFO where the journal or a table of the client is expected holds no
// command: each is refused at once, said on standard error, and a writer
// leaves the lock free behind it.
TEST_F(RLToolTest, AFifoInPlaceOfTheJournalOrATableIsRefusedAtOnce)
{
    struct KCASE
    {
        std::string              strFifo;
        std::vector<std::string> Args;
        int                      nStatus;
        std::string              strErr;        // part of standard error
    };
    const std::vector<KCASE> aCase = {
        {TodaysJournal(), {"replace", "401", "33"}, 0, "cannot be written: it is a FIFO"},
        {"settings/NpcTemplate.tab", {"path", "33"}, 2, "is not a game client: settings/NpcTemplate.tab: it is a FIFO"},
        {"settings/RelationForce.tab", {"show", "33"}, 2, "cannot be loaded: settings/RelationForce.tab: it is a FIFO"},
    };
    for (const KCASE& Case : aCase)
    {
        std::string strBytes;
        bool        bTable = m_Client.ReadFile(Case.strFifo, &strBytes);
        fs::remove(m_Client.Join(Case.strFifo));
        {
            KClientFifo Fifo(m_Client.Join(Case.strFifo));
            if (!Fifo.Made())
                GTEST_SKIP() << "no FIFOs here";
            auto Start  = std::chrono::steady_clock::now();
            KRUN Result = Run(Case.Args);
            EXPECT_EQ(Case.nStatus, Result.nStatus) << Case.strFifo;
            EXPECT_NE(std::string::npos, Result.strErr.find(Case.strErr)) << Result.strErr;
            EXPECT_FALSE(Fifo.Released()) << Case.strFifo << ": a command waited on the FIFO";
            EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(3)) << Case.strFifo;
        }
        if (bTable)
            m_Client.WriteFile(Case.strFifo, strBytes);
    }
    // the replacement above is done and its lock is free: the next writer does not wait
    EXPECT_EQ("thirty-three", Read(PATH_401));
    auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, Run({"restore", "401"}).nStatus);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(2));
}

// The journal and logs/ are opened as the store opens its files: a link in
// their place is refused, said on standard error, and nothing reaches the
// file or folder it names.
TEST_F(RLToolTest, TheJournalIsNeverWrittenThroughALink)
{
    KTempFolder       Outside;
    const std::string strJournal = TodaysJournal();
    Outside.WriteFile("victim", "outside");

    struct KCASE
    {
        std::string strLink;        // in the client
        std::string strTarget;      // outside
        const char* pcszReason;
    };
    const std::vector<KCASE> aCase = {
        {"logs", Outside.Path(), "logs is a link"},
        {strJournal, Outside.Join("victim"), "it is a link"},
        {strJournal, Outside.Join("made"), "it is a link"},      // dangling: nothing made there either
    };
    for (const KCASE& Case : aCase)
    {
        fs::remove_all(m_Client.Join("logs"));
        fs::create_directories(m_Client.Join("logs"));
        fs::remove(m_Client.Join("logs"));
        if (Case.strLink != "logs")
            fs::create_directories(m_Client.Join("logs"));
        if (!QVPlantLink(Case.strTarget, m_Client.Join(Case.strLink)))
            GTEST_SKIP() << "no symbolic links here";

        // the change and its journal line, and a failure with the check reports behind it
        KRUN Result = Run({"replace", "401", "33"});
        EXPECT_EQ(0, Result.nStatus) << Case.strLink;
        EXPECT_NE(std::string::npos, Result.strErr.find("rltool: the journal ")) << Result.strErr;
        EXPECT_NE(std::string::npos, Result.strErr.find(std::string(" cannot be written: ") + Case.pcszReason))
            << Result.strErr;
        EXPECT_EQ(2, Run({"replace", "401", "34"}).nStatus);     // 34 has no file
        EXPECT_EQ(0, Run({"restore", "401"}).nStatus);
        QVRemoveLink(m_Client.Join(Case.strLink));

        std::vector<std::string> aName;
        for (const auto& Entry : fs::directory_iterator(Outside.Path()))
            aName.push_back(Entry.path().filename().string());
        EXPECT_EQ(std::vector<std::string>{"victim"}, aName) << Case.strLink;
        std::string strBytes;
        EXPECT_TRUE(Outside.ReadFile("victim", &strBytes) && strBytes == "outside") << Case.strLink;
    }
}


// Swaps a folder of the client for a link to a folder outside and back, on
// a thread of its own, as another program might between a check and its
// use, until Stop; the folder is back at the end. A rename refused while the
// store holds the folder (Windows) is tried again; a folder the store made
// in its place meanwhile is moved aside ("<folder>.madeN"), still in the client.
class KFolderSwapper
{
public:
    KFolderSwapper(const std::string& strFolder, const std::string& strOutside)
        : m_strFolder(strFolder), m_strOutside(strOutside), m_bStop(false), m_nSwaps(0)
    {
        m_Thread = std::thread(&KFolderSwapper::Swap, this);
    }
    ~KFolderSwapper() { Stop(); }

    void Stop()
    {
        m_bStop = true;
        if (m_Thread.joinable())
            m_Thread.join();
    }
    int Swaps() const { return m_nSwaps; }

private:
    static bool Rename(const std::string& strFrom, const std::string& strTo)
    {
        std::error_code Error;
        fs::rename(strFrom, strTo, Error);
        return !Error;
    }

    void Pause() { std::this_thread::sleep_for(std::chrono::microseconds(m_Random() % 300)); }

    void Swap()
    {
        const std::string strAside = m_strFolder + ".real";
        int               nMade    = 0;
        while (!m_bStop)
        {
            if (!Rename(m_strFolder, strAside))
            {
                Pause();
                continue;
            }
            if (QVPlantLink(m_strOutside, m_strFolder))
            {
                ++m_nSwaps;
                Pause();
                QVRemoveLink(m_strFolder);
            }
            while (!Rename(strAside, m_strFolder))
            {
                Rename(m_strFolder, m_strFolder + ".made" + std::to_string(++nMade));
                Pause();
            }
            Pause();
        }
    }

    std::string       m_strFolder;
    std::string       m_strOutside;
    std::atomic<bool> m_bStop;
    std::atomic<int>  m_nSwaps;
    std::minstd_rand  m_Random;
    std::thread       m_Thread;
};

// A link swapped in and out for a represent folder or logs/ while
// replacements and restores run never takes a file of the store, a
// temporary, the journal or the lock out of the client, and what stays in
// the client is whole: a replaced file has its backup, restore-all gives
// back the official state.
TEST_F(RLToolTest, ALinkSwappedInBetweenACheckAndItsUseNeverLeadsOutOfTheClient)
{
    struct KCASE
    {
        const char* pcszFolder;
        std::string strPlanted;     // a file of that name waits outside
        int         nPairs;
    };
    const std::vector<KCASE> aCase = {
        {"represent/rl/00000000", "00000033.krl", 100},
        {"logs", fs::path(TodaysJournal()).filename().string(), 40},
    };
    for (const KCASE& Case : aCase)
    {
        KTempFolder Outside;
        Outside.WriteFile(Case.strPlanted, "outside");
        fs::create_directories(m_Client.Join(Case.pcszFolder));
        if (!QVPlantLink(Outside.Path(), m_Client.Join("probe")))
            GTEST_SKIP() << "no symbolic links here";
        QVRemoveLink(m_Client.Join("probe"));

        KFolderSwapper Swapper(m_Client.Join(Case.pcszFolder), Outside.Path());
        for (int nPair = 0; nPair < Case.nPairs; ++nPair)
        {
            Run({"replace", "33", "401"});
            Run({"restore", "33"});
        }
        Swapper.Stop();
        EXPECT_GT(Swapper.Swaps(), 0) << Case.pcszFolder;

        std::vector<std::string> aName;
        for (const auto& Entry : fs::recursive_directory_iterator(Outside.Path()))
            aName.push_back(Entry.path().filename().string());
        EXPECT_EQ(std::vector<std::string>{Case.strPlanted}, aName) << Case.pcszFolder << ": the store wrote outside";
        std::string strBytes;
        EXPECT_TRUE(Outside.ReadFile(Case.strPlanted, &strBytes) && strBytes == "outside") << Case.pcszFolder;

        if (Read(PATH_33) != "thirty-three")
            EXPECT_TRUE(m_Client.Exists(std::string(PATH_33) + ".bak")) << "a replaced file without its backup";
        EXPECT_EQ(0, Run({"restore-all"}).nStatus) << Case.pcszFolder;
        EXPECT_EQ("thirty-three", Read(PATH_33)) << Case.pcszFolder;
        std::vector<std::string> aBucket;
        for (const auto& Entry : fs::directory_iterator(m_Client.Join("represent/rl/00000000")))
            aBucket.push_back(Entry.path().filename().string());
        std::sort(aBucket.begin(), aBucket.end());
        const std::vector<std::string> aOfficial = {"00000033.krl", "00000035.krl"};
        EXPECT_EQ(aOfficial, aBucket) << Case.pcszFolder;
    }
}

#ifndef _WIN32
// A FIFO swapped in for a represent file that status reads holds it no
// longer than the swap: status never waits for a writer of the FIFO.
TEST_F(RLToolTest, AFifoSwappedInForARepresentFileNeverHoldsStatus)
{
    const std::string strFile  = m_Client.Join(PATH_33);
    const std::string strAside = m_Client.Join("aside.krl");
    const std::string strFifo  = m_Client.Join("fifo");
    std::atomic<bool> bStop(false);
    std::atomic<bool> bReleased(false);
    std::atomic<int>  nSwaps(0);

    ASSERT_EQ(0, Run({"replace", "33", "401"}).nStatus);       // status reads the file of a replaced ID
    ASSERT_EQ(0, mkfifo(strFifo.c_str(), 0644));
    std::thread Swapper([&] {
        auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!bStop && std::chrono::steady_clock::now() < Deadline)
        {
            rename(strFile.c_str(), strAside.c_str());
            rename(strFifo.c_str(), strFile.c_str());
            ++nSwaps;
            rename(strFile.c_str(), strFifo.c_str());
            rename(strAside.c_str(), strFile.c_str());
        }
        // past the time a status that waits on the FIFO is given its writer
        while (!bStop)
        {
            int nFile = open(strFifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (nFile >= 0)
            {
                bReleased = true;
                close(nFile);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    for (int nRun = 0; nRun < 200; ++nRun)
        Run({"status"});
    bStop = true;
    Swapper.join();
    EXPECT_GT(nSwaps, 0);
    EXPECT_FALSE(bReleased) << "status waited for a writer of the FIFO";
    EXPECT_EQ("33\tloose\n", Run({"status"}).strOut);
}
#endif

// ---------------------------------------------------------------- encoding

// 张三 and 乗亅 (GBK trail bytes '\' and '|') in UTF-8
const char* const ZHANG_SAN_UTF8 = "\xE5\xBC\xA0\xE4\xB8\x89";
const char* const TRAILS_UTF8    = "\xE4\xB9\x97\xE4\xBA\x85";

// Every case runs against the same table. The tool has to convert in both directions: names from
// the table on their way out, and search words from the command line on their way in.
TEST_F(RLToolTest, TextIsWrittenAndReadInTheUsersEncoding)
{
    struct KCASE
    {
        const char*              pcszLocale;    // LANG; null: the fixture's C locale
        std::vector<std::string> Args;
        int                      nStatus;
        std::string              strOut;
    };
    const std::vector<KCASE> aCase = {
        // --encoding on both builds: gbk keeps the table's bytes exactly
        {NULL, {"--encoding", "utf-8", "list"}, 0, std::string("33\tGuard\n35\t\n401\t") + ZHANG_SAN_UTF8 + "\n"},
        {NULL, {"--encoding", "gbk", "list"}, 0, "33\tGuard\n35\t\n401\t\xD5\xC5\xC8\xFD\n"},
        {NULL, {"--encoding", "utf-8", "show", "403"}, 0, ""},
        {NULL, {"--encoding", "gbk", "find", "\x81\x5C\x81\x7C"}, 0, "403\n"},
        {NULL, {"--encoding", "utf-8", "search", "Gate"}, 0, std::string("403\t") + TRAILS_UTF8 + "\tGate\n"},
        // a name that is no GBK text is named by its bytes, never written as garbage
        {NULL, {"--encoding", "utf-8", "search", "name"}, 1, "404\t\t\n"},
        {NULL, {"--encoding", "latin-1", "list"}, 2, ""},
#ifndef _WIN32
        // natively the locale decides; the command line is read in it too
        {"zh_CN.UTF-8", {"list"}, 0, std::string("33\tGuard\n35\t\n401\t") + ZHANG_SAN_UTF8 + "\n"},
        {"zh_CN.UTF-8", {"find", ZHANG_SAN_UTF8}, 0, "401\n"},
        {"zh_CN.UTF-8", {"find", TRAILS_UTF8}, 0, "403\n"},
        {"zh_CN.UTF-8", {"find", "\xD5\xC5\xC8\xFD"}, 2, ""},           // GBK bytes are no UTF-8 text
        {"zh_CN.UTF-8", {"find", "\xF0\x9F\x98\x80"}, 2, ""},           // no GBK character for it
        {"zh_CN.UTF-8", {"--encoding", "gbk", "find", "\xD5\xC5\xC8\xFD"}, 0, "401\n"},
        {"zh_CN.GBK", {"list"}, 0, "33\tGuard\n35\t\n401\t\xD5\xC5\xC8\xFD\n"},
#endif
    };
    for (const KCASE& Case : aCase)
    {
        // Declared inside the loop, so each case's locale ends with its pass. LC_ALL is unset by
        // it, since the fixture's LC_ALL=C would outrank the LANG under test.
        std::unique_ptr<KLocale> pLocale;
        if (Case.pcszLocale)
            pLocale.reset(new KLocale(NULL, NULL, Case.pcszLocale));
        KRUN Result = Run(Case.Args);
        std::string strCase = Case.Args[Case.Args.size() - 1] + (Case.pcszLocale ? Case.pcszLocale : "");
        EXPECT_EQ(Case.nStatus, Result.nStatus) << strCase << ": " << Result.strErr;
        // The size is tested first because a case such as {"list"} has no element before the last
        // one. show prints many lines, so its output is left out here and looked at after the
        // loop.
        if (Case.Args.size() < 2 || Case.Args[Case.Args.size() - 2] != "show")
        {
            EXPECT_EQ(Case.strOut, Result.strOut) << strCase;
        }
        // Text that cannot be converted is reported by its bytes. The latin-1 case also ends with
        // 2, but for an unknown encoding, and is excluded by its first argument.
        if (Case.nStatus == 2 && Case.Args[0] != "--encoding")
        {
            EXPECT_NE(std::string::npos, Result.strErr.find("bytes ")) << Result.strErr;
        }
    }
    // the bytes of the name that cannot be converted are named
    KRUN Result = Run({"--encoding", "utf-8", "show", "404"});
    EXPECT_EQ(1, Result.nStatus);
    // These are all nine bytes of the name in row 5 of the table, "Bad", 81, a blank and "name",
    // so the message identifies the name without printing broken text.
    EXPECT_NE(std::string::npos, Result.strErr.find("bytes 42 61 64 81 20 6E 61 6D 65")) << Result.strErr;
    EXPECT_NE(std::string::npos, Run({"--encoding", "utf-8", "show", "403"}).strOut.find(std::string("szName\t") + TRAILS_UTF8 + "\n"));
}

// ---------------------------------------------------------------- journal

TEST_F(RLToolTest, ReadOnlyCommandsLeaveNoTrace)
{
    // Several of these end with 0 and others might with 1, so the test asks only that none is an
    // error, which would be logged. "restore 33" belongs here because without a backup it changes
    // nothing.
    for (const std::vector<std::string>& Args :
         {std::vector<std::string>{"path", "33"}, {"list"}, {"show", "33"}, {"find", "Guard"}, {"search", "guard"},
          {"status"}, {"export"}, {"--help"}, {"restore", "33"}})
        EXPECT_NE(2, Run(Args).nStatus) << Args[0];
    EXPECT_FALSE(m_Client.Exists("logs"));
    // check reads through the represent library beside the program
    EXPECT_NE(2, RunProgram(m_Client.Path(), "check 33 401").nStatus);
    EXPECT_FALSE(m_Client.Exists("logs"));
}

TEST_F(RLToolTest, TheJournalHasALinePerChangeAndNamesTheFileOfAFailure)
{
    m_Client.WriteFile("swaps.txt", "# the guard\n402\t33\n33\t401\n");
    ASSERT_EQ(0, Run({"replace", "401", "33"}).nStatus);
    ASSERT_EQ(0, Run({"restore", "401"}).nStatus);
    ASSERT_EQ(0, Run({"restore", "401"}).nStatus);        // nothing to restore: no change
    ASSERT_EQ(0, Run({"apply", m_Client.Join("swaps.txt")}).nStatus);
    // Adds one leftover temporary to the two backups of 402 and 33 that apply has just made. This
    // gives the "2 restored, 1 temporaries removed" of the last journal line.
    m_Client.WriteFile(std::string(PATH_33) + ".tmp", "cut off");
    ASSERT_EQ(0, Run({"restore-all"}).nStatus);
    const std::string strList = m_Client.Join("swaps.txt");
    EXPECT_EQ((std::vector<std::string>{
                  "replace 401 by 33: backup kept (loose)",
                  "restore 401",
                  "apply " + strList + " line 2: replace 402 by 33: backup kept (package)",
                  "apply " + strList + " line 3: replace 33 by 401: backup kept (loose)",
                  "restore-all: 2 restored, 1 temporaries removed",
              }),
              ReadJournal());

    // a failure names its file and the system's reason, here and on standard error
    fs::remove(m_Client.Join("settings/RelationForce.tab"));
    // show writes no journal line when it succeeds, as the test above demonstrates, but a failed
    // run is recorded whatever the command.
    KRUN Result = Run({"show", "33"});
    EXPECT_EQ(2, Result.nStatus);
    EXPECT_EQ("rltool: the character table cannot be loaded: settings/RelationForce.tab: No such file or directory\n",
              Result.strErr);
    // then the check reports of the failed run
    const std::vector<std::string> Journal = ReadJournal();
    auto itFailure = std::find(Journal.begin(), Journal.end(),
                               "show: the character table cannot be loaded: settings/RelationForce.tab: No such file or directory");
    // Must stop the test when the line is missing, because stepping past the end iterator on the
    // next line would be undefined.
    ASSERT_NE(Journal.end(), itFailure);
    EXPECT_NE(Journal.end(), itFailure + 1);
    EXPECT_EQ(0u, Journal.back().find("QVLOG_PROCESS_ERROR(")) << Journal.back();
}

// ---------------------------------------------------------------- search

TEST_F(RLToolTest, SearchFindsEveryRecordHoldingAllTerms)
{
    struct KCASE
    {
        std::vector<std::string> Terms;
        int                      nStatus;
        const char*              pcszOut;
    };
    // The terms may match in different columns: "cap" is in the title and "guard" in the name. The
    // name of 403 is the bytes 81 5C 81 7C, two characters, so a plain byte search would wrongly
    // find "\", "|" and the pair 5C 81 in it. "guard" and "smith" each match a record, but no
    // record holds both.
    const KCASE aCase[] = {
        {{"guard"}, 0, "33\tGuard\tCaptain\n34\tGuard\tCaptain\n"},    // every ID the template files
        {{"GUARD", "cap"}, 0, "33\tGuard\tCaptain\n34\tGuard\tCaptain\n"},
        {{"sMi"}, 0, "402\tSmith\t\n"},
        {{"te"}, 0, "403\t\x81\x5C\x81\x7C\tGate\n"},
        {{"\xC8\xFD"}, 0, "401\t\xD5\xC5\xC8\xFD\t\n"},
        // a trail byte is no character of its own, nor a trail and the next lead byte one
        {{"\\"}, 1, ""},
        {{"|"}, 1, ""},
        {{"\x5C\x81"}, 1, ""},
        {{"guard", "smith"}, 1, ""},
    };
    for (const KCASE& Case : aCase)
    {
        std::vector<std::string> Args = {"search"};
        Args.insert(Args.end(), Case.Terms.begin(), Case.Terms.end());
        KRUN Result = Run(Args);
        EXPECT_EQ(Case.nStatus, Result.nStatus) << Case.Terms[0];
        EXPECT_EQ(Case.pcszOut, Result.strOut) << Case.Terms[0];
    }
    // Without a term the command line is incomplete, which is status 2 and not the 1 of an
    // unsuccessful search.
    EXPECT_EQ(2, Run({"search"}).nStatus);
}

// ---------------------------------------------------------------- swap lists as bytes

TEST_F(RLToolSwapListTest, AListIsReadAsBytesFromAFileAndFromStandardInputAlike)
{
    const std::map<std::string, std::string> Before = ReadRepresentFiles(m_Client);
    struct KCASE
    {
        const char* pcszName;
        std::string strList;
    };
    // Every list contains a good swap, so a tool that ignored the odd bytes would change 402 and
    // be noticed. The explicit lengths 8 and 11 are needed because a string built from a plain
    // literal would stop at its NUL. On Windows a text-mode read would end at Ctrl-Z and never see
    // that anything was wrong.
    const KCASE aCase[] = {
        {"Ctrl-Z", std::string("402\t33\n\x1A\n")},
        {"CR CR LF", std::string("402\t33\r\r\n")},
        {"NUL", std::string("402\t33\0\n", 8)},
        {"NUL in a comment", std::string("# \0\n402\t33\n", 11)},
        {"10 MB line", "402\t33\n" + std::string(10 << 20, '7') + "\n"},
    };
    for (const KCASE& Case : aCase)
    {
        m_Client.WriteFile("swaps.txt", Case.strList);
        // Each list is given once by name and once through standard input, where the stream is
        // opened by the shell and not by rltool.
        for (const std::string& strArgs : {"apply \"" + NativePath(m_Client.Join("swaps.txt")) + "\"",
                                           "apply - < \"" + NativePath(m_Client.Join("swaps.txt")) + "\""})
        {
            KRUN Result = RunProgram(m_Client.Path(), strArgs);
            EXPECT_EQ(2, Result.nStatus) << Case.pcszName << ": " << strArgs;
            EXPECT_NE(std::string::npos, Result.strErr.find("nothing applied")) << Case.pcszName << ": " << Result.strErr;
            // Keeps the message short even for the line of 10485760 digits, which must not be
            // echoed in full.
            EXPECT_LT(Result.strErr.size(), 250u) << Case.pcszName;
            EXPECT_EQ(Before, ReadRepresentFiles(m_Client)) << Case.pcszName;
        }
    }
    // a CR LF list applies from both alike
    m_Client.WriteFile("swaps.txt", "402\t33\r\n");
    EXPECT_EQ(0, RunProgram(m_Client.Path(), "apply - < \"" + NativePath(m_Client.Join("swaps.txt")) + "\"").nStatus);
    EXPECT_EQ("thirty-three", Read(PATH_402));
}

TEST_F(RLToolSwapListTest, ARelativeListIsTakenFromTheStartingFolder)
{
    KTempFolder Elsewhere;
    Elsewhere.WriteFile("guards.swaps", "402\t33\n");
    m_Client.WriteFile("guards.swaps", "401\t33\n");       // not this one
    // Declared after the folder it enters, so it is destroyed first. rltool itself changes to the
    // client folder, so the list's name has to be resolved against the starting folder before
    // that.
    KCurrentDirectory InElsewhere(Elsewhere.Path());

    KRUN Result = Run({"apply", "guards.swaps"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    // The two lists have the same name and different swaps. A changed 402 and an untouched 401
    // show which of them was read.
    EXPECT_EQ("thirty-three", Read(PATH_402));
    EXPECT_EQ("four-oh-one", Read(PATH_401));
    Result = Run({"apply", "no-such.swaps"});
    EXPECT_EQ(2, Result.nStatus);
    EXPECT_NE(std::string::npos, Result.strErr.find("no-such.swaps: No such file or directory")) << Result.strErr;
}

// A reader that goes away before rltool has written (| true) ends it
// without a word: natively whether SIGPIPE ends it or the write fails with
// EPIPE, as rltool.exe whatever error Wine's pipe gives.
TEST_F(RLToolTest, AClosedPipeEndsQuietly)
{
    std::string strTable = "ID\tName\tTitle\tRepresentID1\n";
    for (int nID = 1; nID <= 5000; ++nID)
        strTable += std::to_string(nID) + "\t" + std::string(100, 'g') + "\t\t" + std::to_string(nID) + "\n";
    m_Client.WriteFile("settings/NpcTemplate.tab", strTable + "end\n");
    KTempFolder Err;
    std::string strErr;
#ifdef _WIN32
    SECURITY_ATTRIBUTES Inherit = {sizeof(Inherit), NULL, TRUE};
    HANDLE              hRead   = NULL;
    HANDLE              hWrite  = NULL;
    STARTUPINFOA        Start;
    PROCESS_INFORMATION Process;
    DWORD               dwStatus = 0;
    std::string         strCommand = "\"" + NativePath(RLToolPath()) + "\" --client \"" + NativePath(m_Client.Path()) + "\" search g";
    ASSERT_TRUE(CreatePipe(&hRead, &hWrite, &Inherit, 0));
    SetHandleInformation(hRead, HANDLE_FLAG_INHERIT, 0);     // the reader stays ours, to close
    HANDLE hErr = CreateFileA(NativePath(Err.Join("err")).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &Inherit,
                              CREATE_ALWAYS, 0, NULL);
    memset(&Start, 0, sizeof(Start));
    Start.cb         = sizeof(Start);
    Start.dwFlags    = STARTF_USESTDHANDLES;
    Start.hStdInput  = GetStdHandle(STD_INPUT_HANDLE);
    Start.hStdOutput = hWrite;
    Start.hStdError  = hErr;
    ASSERT_TRUE(CreateProcessA(NULL, &strCommand[0], NULL, NULL, TRUE, 0, NULL, NULL, &Start, &Process));
    // the reader is gone before the first line
    CloseHandle(hWrite);
    CloseHandle(hRead);
    if (WaitForSingleObject(Process.hProcess, 60000) != WAIT_OBJECT_0)
    {
        ADD_FAILURE() << "rltool.exe still writes into a pipe without a reader";
        TerminateProcess(Process.hProcess, 3);
        WaitForSingleObject(Process.hProcess, 5000);
    }
    GetExitCodeProcess(Process.hProcess, &dwStatus);
    CloseHandle(Process.hProcess);
    CloseHandle(Process.hThread);
    CloseHandle(hErr);
    EXPECT_EQ(2u, dwStatus);
    Err.ReadFile("err", &strErr);
    EXPECT_EQ("", strErr);
#else
    for (const char* pcszSignal : {"", "trap '' PIPE; "})
    {
        std::string strCommand = std::string("(") + pcszSignal + "\"" QV_RLTOOL_PATH "\" --client \"" + m_Client.Path() +
                                 "\" search g 2>\"" + Err.Join("err") + "\" | true)";
        EXPECT_EQ(0, system(strCommand.c_str()));
        Err.ReadFile("err", &strErr);
        EXPECT_EQ("", strErr) << pcszSignal;
    }
#endif
}

}  // namespace

// ---------------------------------------------------------------- swap lists as they come, and honest journals

namespace
{

// The journal's raw bytes in a client folder (strClient, relative to Folder).
std::string ReadRawJournal(const KTempFolder& Folder, const std::string& strClient = "")
{
    std::string strLog;
    Folder.ReadFile((strClient.empty() ? "" : strClient + "/") + TodaysJournal(), &strLog);
    return strLog;
}

// A list is read whole, up to a size no client's list reaches, before the
// lock is taken: endless input is refused with one line, and a list that
// is still being typed holds no other writer.
TEST_F(RLToolSwapListTest, AListIsReadWholeBeforeTheLockAndEndlessInputIsRefused)
{
    const std::map<std::string, std::string> Before = ReadRepresentFiles(m_Client);
    const size_t                             uLimit = 4 << 20;
    std::string                              strComments;
    while (strComments.size() < uLimit - 7)
        strComments += "# " + std::string(std::min<size_t>(77, uLimit - 7 - strComments.size() - 3), 'c') + "\n";
    ASSERT_EQ(uLimit - 7, strComments.size());

    KRUN Result = Apply(strComments + "402\t33\n!");
    EXPECT_EQ(2, Result.nStatus);
    EXPECT_NE(std::string::npos, Result.strErr.find("longer than 4194304 bytes")) << Result.strErr;
    EXPECT_EQ(Before, ReadRepresentFiles(m_Client));
    EXPECT_NE(std::string::npos, ReadJournal().back().find("apply: the swap list")) << ReadJournal().back();
    Result = Apply(strComments + "402\t33\n");
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("thirty-three", Read(PATH_402));

#ifndef _WIN32
    for (const char* pcszArgs : {"apply /dev/zero", "apply - < /dev/zero", "apply - < /dev/urandom"})
    {
        Result = RunProgram(m_Client.Path(), pcszArgs);
        EXPECT_EQ(2, Result.nStatus) << pcszArgs;
        EXPECT_EQ(1, std::count(Result.strErr.begin(), Result.strErr.end(), '\n')) << Result.strErr;
        EXPECT_NE(std::string::npos, Result.strErr.find("longer than")) << Result.strErr;
    }
    // a writer goes on while a list is still coming in
    std::string strCommand = "(sleep 3; printf '401\\t33\\n') | \"" + RLToolPath() + "\" --client \"" + m_Client.Path() +
                             "\" apply - 2>&1";
    FILE*       pApply     = popen(strCommand.c_str(), "r");
    ASSERT_TRUE(pApply);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    auto tStart = std::chrono::steady_clock::now();
    Result      = Run({"replace", "35", "33"});
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::milliseconds(1500));
    EXPECT_EQ(1, Result.nStatus) << Result.strErr;     // 35 has no record: refused, not held
    EXPECT_EQ(std::string::npos, Result.strErr.find("another program")) << Result.strErr;
    Result = Run({"restore", "402"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::milliseconds(2000));
    char szOut[512];
    while (fgets(szOut, sizeof(szOut), pApply))
        ADD_FAILURE() << szOut;
    EXPECT_EQ(0, pclose(pApply));
    EXPECT_EQ("thirty-three", Read(PATH_401));
#endif
}

// What Windows PowerShell 5's ">" writes (UTF-16 with a byte-order mark,
// CR LF) and UTF-8 with a mark are the same list as plain bytes.
TEST_F(RLToolSwapListTest, AListWithAByteOrderMarkOrInUTF16IsTheSameText)
{
    struct KCASE
    {
        const char* pcszName;
        std::string strList;
        int         nStatus;
    };
    auto UTF16 = [](const std::string& strText, bool bBig) {
        std::string strBytes = bBig ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : strText)
            strBytes += bBig ? std::string(1, '\0') + c : std::string(1, c) + '\0';
        return strBytes;
    };
    const KCASE aCase[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF" "402\t33\n", 0},
        {"UTF-8 mark, CR LF, comment", "\xEF\xBB\xBF# \xE5\xAE\x88\xE5\x8D\xAB\r\n402\t33\r\n", 0},
        {"UTF-16LE", UTF16("# guards\r\n402\t33\r\n", false), 0},
        {"UTF-16LE, a Chinese comment", std::string("\xFF\xFE#\0 \0\x88\x5B\x6B\x53\r\0\n\0", 14) +
                                            std::string("4\0" "0\0" "2\0\t\0" "3\0" "3\0\r\0\n\0", 16), 0},
        {"UTF-16BE", UTF16("402\t33\n", true), 0},
        {"UTF-16LE cut in a unit", UTF16("402\t33\n", false) + "x", 2},
        {"UTF-16LE, a bad line", UTF16("402\t33\n401 33\n", false), 2},
        {"two UTF-8 marks", "\xEF\xBB\xBF\xEF\xBB\xBF" "402\t33\n", 2},
    };
    for (const KCASE& Case : aCase)
    {
        ASSERT_EQ(0, Run({"restore-all"}).nStatus);
        KRUN Result = Apply(Case.strList);
        EXPECT_EQ(Case.nStatus, Result.nStatus) << Case.pcszName << ": " << Result.strErr;
        EXPECT_EQ(Case.nStatus == 0 ? "402\tpackage\n" : "", Run({"status"}).strOut) << Case.pcszName;
    }
}

// Names from the command line, the client's path and a list's name reach
// standard error and the journal with their control bytes escaped: none
// makes a line of its own or steers a terminal.
TEST_F(RLToolTest, ControlBytesInNamesNeverMakeALineOfTheirOwn)
{
    KRUN Result = Run({"find", "a\x1B[2J\tb\nc"});
    EXPECT_EQ(1, Result.nStatus);
    EXPECT_EQ("rltool: no character named a\\x1B[2J\\x09b\\x0Ac\n", Result.strErr);
    Result = RunLine({"rltool", "fr\nob\x7F"});
    EXPECT_EQ("rltool: unknown command 'fr\\x0Aob\\x7F'; see rltool --help\n", Result.strErr);
#ifndef _WIN32
    // a list named with a line break and a journal line after it
    const std::string strForged = "x\n2027-01-01 00:00:00 restore-all: 9 restored, 0 temporaries removed";
    m_Client.WriteFile(strForged, "x\ty\n");
    Result = Run({"apply", m_Client.Join(strForged)});
    EXPECT_EQ(2, Result.nStatus);
    EXPECT_EQ(1, std::count(Result.strErr.begin(), Result.strErr.end(), '\n')) << Result.strErr;
    std::string strJournal = ReadRawJournal(m_Client);
    EXPECT_EQ(1, std::count(strJournal.begin(), strJournal.end(), '\n')) << strJournal;
    EXPECT_NE(std::string::npos, strJournal.find("x\\x0A2027-01-01 00:00:00 restore-all")) << strJournal;

    // a client folder whose path holds a tab and ESC, named by a failure
    KTempFolder       Parent;
    const std::string strName = "client\t\x1B[2J";
    Parent.WriteFile(strName + "/settings/NpcTemplate.tab", NPC_TABLE);
    Parent.WriteFile(strName + "/settings/RelationForce.tab", FORCE_TABLE);
    Parent.WriteFile(strName + "/" + PATH_33, "thirty-three");
    fs::create_directories(Parent.Join(strName + "/" KRL_STORE_LOCK_FILE));
    Result = RunLine({"rltool", "--client", Parent.Join(strName), "replace", "401", "33"});
    EXPECT_EQ(2, Result.nStatus);
    EXPECT_NE(std::string::npos, Result.strErr.find("client\\x09\\x1B[2J")) << Result.strErr;
    // the failure's line, then the check reports of its command, each a line with its time
    strJournal = ReadRawJournal(Parent, strName);
    EXPECT_EQ(0u, strJournal.find(strJournal.substr(0, 20) + "replace: replacing 401 by 33 failed: the represent files of " +
                                  Parent.Join("client\\x09\\x1B[2J cannot be locked")))
        << strJournal;
    EXPECT_EQ(std::string::npos, strJournal.find('\t')) << strJournal;
    EXPECT_EQ(std::string::npos, strJournal.find('\x1B')) << strJournal;
#endif
}

// Every refusal has its line in the journal, followed only by the check
// reports logged while the command ran: not the start-up's lines on the
// packages it loaded.
TEST_F(RLToolSwapListTest, EveryRefusalIsJournaledWithOnlyItsOwnCheckReports)
{
    KRUN Result = Apply("402\t33\n401 33\n");
    EXPECT_EQ(2, Result.nStatus);
    fs::create_directories(m_Client.Join(KRL_STORE_LOCK_FILE));
    Result = Apply("402\t33\n");
    EXPECT_EQ(2, Result.nStatus);
    fs::remove(m_Client.Join(KRL_STORE_LOCK_FILE));
    EXPECT_EQ(1, Run({"replace", "401", "35"}).nStatus);      // 35 has no record
    EXPECT_EQ(1, Run({"accept", "401"}).nStatus);             // no backup
    fs::remove(m_Client.Join("settings/RelationForce.tab"));
    EXPECT_EQ(2, Run({"show", "33"}).nStatus);

    // each refusal in turn, with the check reports and errors of its command after it
    const std::string              strList  = m_Client.Join("swaps.txt");
    const std::vector<std::string> Journal  = ReadJournal();
    const std::vector<std::string> Refusals = {
        "apply: " + strList + " line 2 is not \"OLD<TAB>NEW\" with two represent IDs: '401 33'; nothing applied",
        "apply: the represent files cannot be locked: " KRL_STORE_LOCK_FILE ": it is a folder; nothing applied",
        "replace: no character record under represent ID 35; nothing changed",
        "accept: represent ID 401 has no backup; nothing changed",
        "show: the character table cannot be loaded: settings/RelationForce.tab: No such file or directory",
    };
    auto itLine = Journal.begin();
    for (const std::string& strRefusal : Refusals)
    {
        itLine = std::find(itLine, Journal.end(), strRefusal);
        ASSERT_NE(Journal.end(), itLine) << strRefusal;
    }
    EXPECT_EQ(0u, (itLine + 1 < Journal.end() ? *(itLine + 1) : "").find("QVLOG_PROCESS_ERROR(")) << Journal.back();
    for (const std::string& strLine : Journal)
        EXPECT_EQ(std::string::npos, strLine.find("Package ")) << strLine;

#ifndef _WIN32
    // output that cannot be written is a failure of its own
    Result = RunProgram(m_Client.Path(), "path 33 > /dev/full");
    EXPECT_EQ(2, Result.nStatus);
    EXPECT_EQ("path: the output could not be written: No space left on device", ReadJournal().back());
#endif
}

}  // namespace

namespace
{

#ifdef _WIN32
// rltool.exe started on the client with standard input a pipe of ours: it
// waits in apply - until the pipe is closed.
struct KWAITING_RLTOOL
{
    HANDLE hProcess = NULL;
    HANDLE hInput   = NULL;
    DWORD  dwPID    = 0;
};

KWAITING_RLTOOL StartWaitingRLTool(const std::string& strClient, const char* pcszArgs)
{
    SECURITY_ATTRIBUTES Inherit = {sizeof(Inherit), NULL, TRUE};
    HANDLE              hRead   = NULL;
    STARTUPINFOA        Start;
    PROCESS_INFORMATION Process;
    KWAITING_RLTOOL     Waiting;
    std::string         strCommand = "\"" + NativePath(RLToolPath()) + "\" --client \"" + NativePath(strClient) + "\" " +
                             pcszArgs;
    if (!CreatePipe(&hRead, &Waiting.hInput, &Inherit, 0))
        return Waiting;
    SetHandleInformation(Waiting.hInput, HANDLE_FLAG_INHERIT, 0);
    memset(&Start, 0, sizeof(Start));
    Start.cb         = sizeof(Start);
    Start.dwFlags    = STARTF_USESTDHANDLES;
    Start.hStdInput  = hRead;
    Start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    Start.hStdError  = GetStdHandle(STD_ERROR_HANDLE);
    if (CreateProcessA(NULL, &strCommand[0], NULL, NULL, TRUE, 0, NULL, NULL, &Start, &Process))
    {
        CloseHandle(Process.hThread);
        Waiting.hProcess = Process.hProcess;
        Waiting.dwPID    = Process.dwProcessId;
    }
    CloseHandle(hRead);
    return Waiting;
}

// Its exit status once its input ends.
DWORD EndWaitingRLTool(KWAITING_RLTOOL* pWaiting)
{
    DWORD dwStatus = 99;
    CloseHandle(pWaiting->hInput);
    if (pWaiting->hProcess && WaitForSingleObject(pWaiting->hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pWaiting->hProcess, &dwStatus);
    if (pWaiting->hProcess)
        CloseHandle(pWaiting->hProcess);
    return dwStatus;
}
#endif

// The private folder for the base library's log of a run killed before it
// removed it goes with the next run, on both builds; the folder of a run
// still going stays.
TEST_F(RLToolTest, TheLogFolderOfAKilledRunGoesWithTheNextRun)
{
    KTempFolder Temporary;
    // the temporary folder rltool takes: natively the user's runtime folder first
    KEnvironment InTemporary({{"XDG_RUNTIME_DIR", Temporary.Path().c_str()},
                              {"TMP", Temporary.Path().c_str()},
                              {"TEMP", Temporary.Path().c_str()}});
    int          nGone = 0;
    int          nLive = 0;
#ifdef _WIN32
    KWAITING_RLTOOL Ended = StartWaitingRLTool(m_Client.Path(), "--version");
    ASSERT_TRUE(Ended.hProcess);
    EXPECT_EQ(0u, EndWaitingRLTool(&Ended));
    nGone                 = (int)Ended.dwPID;
    KWAITING_RLTOOL Going = StartWaitingRLTool(m_Client.Path(), "apply -");
    ASSERT_TRUE(Going.hProcess);
    nLive = (int)Going.dwPID;
#else
    pid_t nChild = fork();
    ASSERT_LE(0, nChild);
    if (nChild == 0)
        _exit(0);
    ASSERT_EQ(nChild, waitpid(nChild, NULL, 0));
    nGone = (int)nChild;
    nLive = (int)getppid();
#endif
    const std::string strGone = "rltool-" + std::to_string(nGone) + "-1";
    const std::string strLive = "rltool-" + std::to_string(nLive) + "-1";
    Temporary.WriteFile(strGone + "/rltool/2027_1_3_22_0_0.log", "killed\n");
    Temporary.WriteFile(strLive + "/rltool/2027_1_3_22_0_0.log", "still going\n");

    KRUN Result = Run({"replace", "401", "33"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_FALSE(Temporary.Exists(strGone));
    EXPECT_TRUE(Temporary.Exists(strLive));
#ifdef _WIN32
    EXPECT_EQ(0u, EndWaitingRLTool(&Going));
#endif
    // the run's own folder went with it
    size_t uLeft = 0;
    for (const auto& Entry : fs::directory_iterator(Temporary.Path()))
        uLeft += Entry.path().filename().string() != strLive;
    EXPECT_EQ(0u, uLeft);
}

// A journal line cut off (by a full disk) is not glued to the next one.
TEST_F(RLToolTest, AJournalLineCutOffIsNotGluedToTheNext)
{
    ASSERT_EQ(0, Run({"replace", "401", "33"}).nStatus);
    std::string strJournal = ReadRawJournal(m_Client);
    ASSERT_FALSE(strJournal.empty());
    m_Client.WriteFile(TodaysJournal(), strJournal + "2027-01-01 00:00:00 replace 33 by");
    ASSERT_EQ(0, Run({"restore", "401"}).nStatus);
    EXPECT_EQ((std::vector<std::string>{"replace 401 by 33: backup kept (loose)", "replace 33 by", "restore 401"}),
              ReadJournal());
}

}  // namespace

namespace
{

// restore-all gives the represent folders back as they were: a bucket
// folder a replacement made goes with the file it held; one with other
// files in it stays. A replace refused for want of a record leaves no lock
// file.
TEST_F(RLToolSwapListTest, RestoreAllRemovesTheBucketFoldersReplacementsMade)
{
    fs::remove_all(m_Client.Join("represent/rl/00000400"));
    EXPECT_EQ(1, Run({"replace", "402", "35"}).nStatus);
    EXPECT_FALSE(m_Client.Exists(KRL_STORE_LOCK_FILE));
    EXPECT_FALSE(m_Client.Exists("represent/rl/00000400"));

    KRUN Result = Apply("402\t33\n34\t33\n");
    ASSERT_EQ(0, Result.nStatus) << Result.strErr;
    ASSERT_TRUE(m_Client.Exists(PATH_402));
    m_Client.WriteFile("represent/rl/00000400/notes.txt", "mine");
    Result = Run({"restore-all"});
    ASSERT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_TRUE(m_Client.Exists("represent/rl/00000400/notes.txt"));
    EXPECT_TRUE(m_Client.Exists(PATH_33));

    fs::remove(m_Client.Join("represent/rl/00000400/notes.txt"));
    ASSERT_EQ(0, Apply("402\t33\n34\t33\n").nStatus);
    Result = Run({"restore-all"});
    ASSERT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_FALSE(m_Client.Exists("represent/rl/00000400"));
    EXPECT_TRUE(m_Client.Exists(PATH_33));
    EXPECT_FALSE(m_Client.Exists("represent/rl/00000000/00000034.krl"));
    EXPECT_EQ("", Run({"status"}).strOut);
    // and the next replacement makes it again
    ASSERT_EQ(0, Apply("402\t33\n").nStatus);
    EXPECT_EQ("thirty-three", Read(PATH_402));
}

}  // namespace

namespace
{

// A replace that fails names the file and the reason that stopped it: NEW
// without a file, a file too large for a represent file; apply names both
// IDs and, for want of a record, which one lacks it.
TEST_F(RLToolSwapListTest, AFailedReplaceNamesTheFileAndTheReasonThatStoppedIt)
{
    const std::string strLarge(65536, 'x');
    struct KCASE
    {
        const char* pcszName;
        const char* pcszOldID;
        const char* pcszNewID;
        const char* pcszLarge;      // a file made 65,536 bytes long first
        std::string strReason;
    };
    const KCASE aCase[] = {
        {"NEW has no file", "401", "402", NULL,
         "represent/rl/00000400/00000402.krl: represent ID 402 has no file, loose or in a package"},
        {"NEW too large", "401", "33", PATH_33,
         std::string(PATH_33) + ": 65536 bytes, more than a represent file holds (65535 at most)"},
        {"OLD too large", "33", "401", PATH_33,
         std::string(PATH_33) + ": 65536 bytes, more than a represent file holds (65535 at most)"},
        {"NEW has no record", "401", "35", NULL, "no character record under represent ID 35"},
        {"OLD has no record", "35", "401", NULL, "no character record under represent ID 35"},
    };
    for (const KCASE& Case : aCase)
    {
        m_Client.WriteFile(PATH_33, Case.pcszLarge ? strLarge : "thirty-three");
        const std::map<std::string, std::string> Before = ReadRepresentFiles(m_Client);
        KRUN Result = Run({"replace", Case.pcszOldID, Case.pcszNewID});
        if (std::string(Case.pcszName).find("record") == std::string::npos)
            EXPECT_EQ(std::string("rltool: replacing ") + Case.pcszOldID + " by " + Case.pcszNewID + " failed: " +
                          Case.strReason + "\n",
                      Result.strErr);
        Result = Apply(std::string(Case.pcszOldID) + "\t" + Case.pcszNewID + "\n");
        EXPECT_EQ(2, Result.nStatus) << Case.pcszName;
        EXPECT_EQ("rltool: " + m_Client.Join("swaps.txt") + " line 1: replacing " + Case.pcszOldID + " by " +
                      Case.pcszNewID + " failed (" + Case.strReason + "); the lines before it are applied\n",
                  Result.strErr);
        EXPECT_EQ(Before, ReadRepresentFiles(m_Client)) << Case.pcszName;
    }
}

// export says on stderr, and by its status, which IDs it could give no
// NEW; apply names such a line as export's.
TEST_F(RLToolSwapListTest, AnExportLineWithoutANewIsSaidByExportAndByApply)
{
    ASSERT_EQ(0, Run({"replace", "401", "33"}).nStatus);
    ASSERT_EQ(0, Run({"replace", "402", "33"}).nStatus);
    m_Client.WriteFile(PATH_401, "patched");
    KRUN Export = Run({"export"});
    EXPECT_EQ(1, Export.nStatus);
    EXPECT_EQ("401\t?\n402\t33\n", Export.strOut);
    EXPECT_NE(std::string::npos, Export.strErr.find("represent ID 401: its file holds no official file's bytes"))
        << Export.strErr;
    KRUN Result = Apply(Export.strOut);
    EXPECT_EQ(2, Result.nStatus);
    EXPECT_NE(std::string::npos, Result.strErr.find("line 1 is \"401<TAB>?\": export found no official file"))
        << Result.strErr;
}

}  // namespace

namespace
{

// On Windows a name differing only in case is the same file: the backup
// "00000033.KRL.BAK" that a restore of 33 opens is listed by status and put
// back by restore-all too. Natively it is another file, which no command
// sees or touches.
TEST_F(RLToolTest, ABackupNamedInOtherCaseIsSeenAsARestoreOfItsIDSeesIt)
{
    ASSERT_EQ(0, Run({"replace", "33", "401"}).nStatus);
    const std::string strUpper = "represent/rl/00000000/00000033.KRL.BAK";
    // made anew under that name: a rename that changes only the case may keep the old name
    const std::string strBackup = Read(std::string(PATH_33) + ".bak");
    fs::remove(m_Client.Join(std::string(PATH_33) + ".bak"));
    m_Client.WriteFile(strUpper, strBackup);
#ifdef _WIN32
    EXPECT_EQ("33\tloose\n", Run({"status"}).strOut);
    KRUN Result = Run({"restore-all"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("thirty-three", Read(PATH_33));
    EXPECT_FALSE(m_Client.Exists(strUpper));
#else
    // the record of 33 is left without a backup
    EXPECT_EQ("33\tstale\n", Run({"status"}).strOut);
    EXPECT_EQ(0, Run({"restore-all"}).nStatus);
    EXPECT_EQ("four-oh-one", Read(PATH_33));
    EXPECT_TRUE(m_Client.Exists(strUpper));
#endif
    EXPECT_EQ("", Run({"status"}).strOut);
}

}  // namespace

namespace
{

// Folders whose path is MAX_PATH bytes or more: natively a client there
// works and a relative swap list is taken from such a starting folder (never
// from the client); rltool.exe, which cannot enter such a folder, says why.
TEST_F(RLToolSwapListTest, AFolderPathOfMaxPathBytesOrMoreIsNamedWhole)
{
    const std::string strLong = std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(100, 'c');
    KTempFolder       Far;
#ifdef _WIN32
    KRUN Result = RunLine({"rltool", "--client", NativePath(Far.Path() + "/" + strLong), "list"});
    EXPECT_EQ(2, Result.nStatus);
    EXPECT_NE(std::string::npos, Result.strErr.find("more than a Windows program can enter")) << Result.strErr;
#else
    Far.WriteFile(strLong + "/client/settings/NpcTemplate.tab", NPC_TABLE);
    Far.WriteFile(strLong + "/client/settings/RelationForce.tab", FORCE_TABLE);
    Far.WriteFile(strLong + "/client/" + PATH_33, "thirty-three");
    KRUN Result = RunLine({"rltool", "--client", Far.Join(strLong + "/client"), "list"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("33\tGuard\n", Result.strOut);

    Far.WriteFile(strLong + "/guards.swaps", "402\t33\n");
    m_Client.WriteFile("guards.swaps", "401\t33\n");       // not this one
    KCurrentDirectory InFar(Far.Join(strLong));
    Result = Run({"apply", "guards.swaps"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("thirty-three", Read(PATH_402));
    EXPECT_EQ("four-oh-one", Read(PATH_401));
#endif
}

}  // namespace

namespace
{

// A name the command line gives is quoted on standard error in the run's
// encoding: natively the command line is in it already; rltool.exe gets
// it in the ANSI code page and converts it.
TEST_F(RLToolTest, AMessageQuotesTheCommandLineInTheRunsEncoding)
{
#ifdef _WIN32
    if (GetACP() != 936)
        GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 936";
    const char* const pcszName = "\xD5\xC5\xC8\xFD\xB7\xE1";            // 张三丰 as the command line gives it
#else
    KLocale           InUTF8("zh_CN.UTF-8", NULL, NULL);
    const char* const pcszName = "\xE5\xBC\xA0\xE4\xB8\x89\xE4\xB8\xB0";    // 张三丰 in the locale's UTF-8
#endif
    KRUN Result = Run({"--encoding", "utf-8", "find", pcszName});
    EXPECT_EQ(1, Result.nStatus);
    EXPECT_EQ("rltool: no character named \xE5\xBC\xA0\xE4\xB8\x89\xE4\xB8\xB0\n", Result.strErr);
    Result = Run({"--encoding", "gbk", "find", "\xD5\xC5\xC8\xFD\xB7\xE1"});
    EXPECT_EQ("rltool: no character named \xD5\xC5\xC8\xFD\xB7\xE1\n", Result.strErr);
}

}  // namespace
