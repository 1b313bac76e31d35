// The represent file store: paths, backups, restores and copies, what is on
// disk after each (also when a write fails part-way), and the log lines.
#include "tests/represent_files/KRLStoreTestBed.h"

#include "platform/QVBase.h"
#include "client/QVSystem.h"
#include "represent_files/KRLDiskWriter.h"
#include "represent_files/KRLFilePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <errno.h>
#include <filesystem>
#include <string.h>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace
{

TEST(KRLFilePathTest, FilesEachIDInAFolderOf400)
{
    struct CASE
    {
        const char* pcszID;
        const char* pcszPath;
    } const Cases[] = {
        {"33", "represent/rl/00000000/00000033.krl"},  {"401", "represent/rl/00000400/00000401.krl"},
        {"400", "represent/rl/00000400/00000400.krl"}, {"399", "represent/rl/00000000/00000399.krl"},
        {"-5", "represent/rl/00000000/-0000005.krl"},  {"-401", "represent/rl/-0000400/-0000401.krl"},
        {" 401x", "represent/rl/00000400/00000401.krl"}, {"abc", "represent/rl/00000000/00000000.krl"},
        {"29999", "represent/rl/00029600/00029999.krl"},  {"0", "represent/rl/00000000/00000000.krl"},
        {"99999999", "represent/rl/99999600/99999999.krl"}, {"100000000", "represent/rl/100000000/100000000.krl"},
        {"99999999999", "represent/rl/2147483600/2147483647.krl"},
    };
    for (const CASE& Case : Cases)
    {
        char szPath[MAX_PATH];
        ASSERT_TRUE(GetRLFilePath(Case.pcszID, szPath));
        EXPECT_STREQ(Case.pcszPath, szPath) << Case.pcszID;
    }
}

TEST_F(KRLBackupTest, CreatePathDirectoryMakesTheFoldersButNotTheFile)
{
    EXPECT_TRUE(CreatePathDirectory(PATH_401));
    EXPECT_TRUE(fs::is_directory(m_Client.Join("represent/rl/00000400")));
    EXPECT_FALSE(m_Client.Exists(PATH_401));

    EXPECT_TRUE(CreatePathDirectory(PATH_401));             // folders that exist already are fine
    EXPECT_TRUE(CreatePathDirectory("a\\b/c.krl"));          // both separators
#ifdef _WIN32
    EXPECT_TRUE(fs::is_directory(m_Client.Join("a/b")));
#else
    EXPECT_TRUE(fs::is_directory(m_Client.Join("a")));      // "a\b" is one name here
#endif
    EXPECT_TRUE(CreatePathDirectory(""));
    EXPECT_FALSE(CreatePathDirectory(NULL));
}

TEST_F(KRLBackupTest, IsRLFileExistedAsksTheFileSystem)
{
    m_Client.WriteFile(PATH_401, "x");
    EXPECT_TRUE(IsRLFileExisted("401"));
    EXPECT_FALSE(IsRLFileExisted("402"));
    EXPECT_FALSE(IsRLFileExisted(NULL));
    EXPECT_TRUE(Logged("pcszID", "IsRLFileExisted"));
}

// The set of IDs with a file, from one listing, against the question per ID
// on generated clients: loose files and packaged ones, the same ID in both
// and in two packages, names in other letter cases or with backslashes,
// files in the wrong folder or of the wrong shape, folders named like
// files, links and FIFOs, and folders or the whole represent tree missing.
// Both ways of making the set pass it: the stand-in's listing, and on the
// game's surface the represent folders listed on disk with the library
// asked for the rest.
TEST_F(KRLBackupTest, TheFileSetAnswersAsTheQuestionPerIDDoes)
{
    const int    MAX_ID = 1300;
    unsigned int uSeed  = 14;
    auto         Random = [&uSeed](unsigned int uRange) {
        uSeed = uSeed * 1103515245u + 12345u;
        return (uSeed >> 8) % uRange;
    };
    auto Path = [](int nID, int nBucket, const char* pcszFormat) {
        char szPath[MAX_PATH];
        snprintf(szPath, sizeof(szPath), pcszFormat, nBucket, nID);
        return std::string(szPath);
    };

    for (int nRound = 0; nRound < 6; ++nRound)
    {
        std::vector<KZIP_ENTRY>   aPackage[2];
        std::vector<char>         aUsed(MAX_ID + 20, 0);   // one shape per ID and round
        std::error_code           Error;
        fs::remove_all(m_Client.Join("represent"), Error);
        g_ClearPackageFiles();

        // round 0 has no represent folder at all; round 1 only packages
        for (int i = 0; nRound > 0 && i < 400; ++i)
        {
            int         nID     = (int)Random(MAX_ID + 20);
            int         nBucket = nID / 400 * 400;
            std::string strPath = Path(nID, nBucket, "represent/rl/%08d/%08d.krl");
            if (aUsed[nID]++)
                continue;
#ifdef _WIN32
            const unsigned SHAPES = 11;
#else
            const unsigned SHAPES = 13;   // links and FIFOs too
#endif
            switch (Random(nRound == 1 ? 2 : SHAPES))
            {
            case 0: aPackage[0].push_back({strPath, "a", false}); break;
            case 1: aPackage[1].push_back({Path(nID, nBucket, "Represent\\RL\\%08d\\%08d.KRL"), "b", true}); break;
            case 2: m_Client.WriteFile(strPath, "loose"); break;
            case 3: m_Client.WriteFile(Path(nID, nBucket, "represent/rl/%08d/%08d.KRL"), "upper"); break;
            case 4: m_Client.WriteFile(Path(nID, nBucket, "represent/RL/%08d/%08d.krl"), "folder"); break;
            case 5: m_Client.WriteFile(Path(nID, nBucket + 400, "represent/rl/%08d/%08d.krl"), "wrong folder"); break;
            case 6: m_Client.WriteFile(Path(nID, nBucket, "represent/rl/%08d/%07d.krl"), "seven digits"); break;
            case 7: m_Client.WriteFile(strPath + ".bak", "backup"); m_Client.WriteFile(strPath + ".tmp", "temporary"); break;
            case 8: fs::create_directories(m_Client.Join(strPath)); break;   // a folder is not a file
            case 9: m_Client.WriteFile(Path(nID, nBucket, "represent/rl/%08d\\%08d.krl"), "one name"); break;
#ifndef _WIN32
            case 11:   // a link to a loose file elsewhere
                m_Client.WriteFile("elsewhere/" + std::to_string(nID), "linked");
                fs::create_directories(fs::path(m_Client.Join(strPath)).parent_path());
                fs::create_symlink(m_Client.Join("elsewhere/" + std::to_string(nID)), m_Client.Join(strPath));
                break;
            case 12:   // a FIFO is no file; a package copy answers for it
                fs::create_directories(fs::path(m_Client.Join(strPath)).parent_path());
                ASSERT_EQ(0, mkfifo(m_Client.Join(strPath).c_str(), 0600));
                if (Random(2))
                    aPackage[0].push_back({strPath, "a", false});
                break;
#endif
            default:   // loose and packaged
                m_Client.WriteFile(strPath, "loose");
                aPackage[0].push_back({strPath, "a", false});
                aPackage[1].push_back({strPath, "b", false});
            }
        }
        if (nRound == 3)
            fs::remove_all(m_Client.Join("represent/rl/00000400"), Error);
        m_Client.WriteFile("pack1.zip", QVMakeZip(aPackage[0]).strBytes);
        m_Client.WriteFile("pack2.zip", QVMakeZip(aPackage[1]).strBytes);
        m_Client.WriteFile("package.ini", "[NuvClient]\nPackage1=pack1.zip\n");
        m_Client.WriteFile("NewPackageList.txt", "pack2.zip\n");
        ASSERT_TRUE(g_LoadPackageFiles("package.ini", "NuvClient"));
        ASSERT_TRUE(QVPack_LoadPackageFiles("NewPackageList.txt", 4, 1));

        std::vector<char> aExisted;
        int               nFound = 0;
        ASSERT_TRUE(GetRLFileSet(MAX_ID, &aExisted));
        ASSERT_EQ((size_t)MAX_ID + 1, aExisted.size());
        for (int nID = 0; nID <= MAX_ID; ++nID)
        {
            char szID[12];
            snprintf(szID, sizeof(szID), "%d", nID);
            EXPECT_EQ(IsRLFileExisted(szID) ? 1 : 0, aExisted[nID]) << "round " << nRound << ", ID " << nID;
            nFound += aExisted[nID];
        }
        EXPECT_EQ(nRound == 0, nFound == 0) << "round " << nRound;
    }
    EXPECT_FALSE(GetRLFileSet(10, NULL));
    EXPECT_TRUE(Logged("paExisted", "GetRLFileSet"));
}

TEST_F(KRLBackupTest, InitTwiceFailsAndKeepsTheFirstBuffer)
{
    void* pvBuffer = m_Backup.m_pvBuffer;
    EXPECT_FALSE(m_Backup.Init());
    EXPECT_EQ(pvBuffer, m_Backup.m_pvBuffer);
    EXPECT_TRUE(Logged("m_pvBuffer == NULL", "KRLBackup::Init"));
}

TEST_F(KRLBackupTest, NullArgumentsFail)
{
    KRL_BACKUP_FILE Header = {};
    EXPECT_FALSE(m_Backup.Backup(NULL));
    EXPECT_TRUE(Logged("pcszID", "KRLBackup::Backup"));
    EXPECT_FALSE(m_Backup.Restore(NULL));
    EXPECT_TRUE(Logged("pcszID", "KRLBackup::Restore"));
    EXPECT_FALSE(m_Backup.CreateNewFile(NULL, "401"));
    EXPECT_TRUE(Logged("pcszNewID", "KRLBackup::CreateNewFile"));
    EXPECT_FALSE(m_Backup.CreateNewFile("401", NULL));
    EXPECT_TRUE(Logged("pcszOldID", "KRLBackup::CreateNewFile"));

    m_Log.Clear();
    EXPECT_FALSE(m_Backup.IsBackupFileExist(NULL));
    EXPECT_FALSE(m_Backup.WriteBackupFile(NULL, PATH_401));
    EXPECT_FALSE(m_Backup.WriteBackupFile(&Header, NULL));
    EXPECT_FALSE(m_Backup.ReadBackupFile(NULL));
    EXPECT_TRUE(m_Log.Texts().empty());

    // a header claiming to be larger than the record is not written
    Header.cbSize = 4096;
    Header.dwType = RLBK_TYPE_PACKAGE;
    EXPECT_FALSE(m_Backup.WriteBackupFile(&Header, PATH_401));
    EXPECT_TRUE(Logged("prlBKFile->cbSize == sizeof(KRL_BACKUP_FILE)", "KRLBackup::WriteBackupFile"));
    EXPECT_TRUE(DiskState().empty());
}

TEST_F(KRLBackupTest, ALooseFileIsSavedByteForByteAndPutBack)
{
    const std::string strOld = Bytes(1000, 'a');
    const std::string strNew = Bytes(700, 'z');
    m_Client.WriteFile(PATH_401, strOld);
    m_Client.WriteFile(PATH_33, strNew);

    ASSERT_TRUE(Replace("401", "33"));
    EXPECT_EQ(BackupFile(RLBK_TYPE_LOOSE, strOld), Read(BAK_401));
    EXPECT_EQ(strNew, Read(PATH_401));
    EXPECT_TRUE(m_Backup.IsBackupFileExist("401"));
    EXPECT_FALSE(m_Backup.IsBackupFileExist("33"));

    // a second replacement keeps the state from before the first
    m_Client.WriteFile("represent/rl/00000000/00000034.krl", "third");
    ASSERT_TRUE(Replace("401", "34"));
    EXPECT_EQ(BackupFile(RLBK_TYPE_LOOSE, strOld), Read(BAK_401));
    EXPECT_EQ("third", Read(PATH_401));

    ASSERT_TRUE(m_Backup.Restore("401"));
    EXPECT_EQ(strOld, Read(PATH_401));
    EXPECT_FALSE(m_Client.Exists(BAK_401));
    EXPECT_FALSE(m_Backup.IsBackupFileExist("401"));
    EXPECT_TRUE(m_Log.Texts().empty());
}

TEST_F(KRLBackupTest, APackageFileIsMarkedAndUsedAgainAfterTheRestore)
{
    // 401 lives only in a package; 402 is copied from one
    AddPackage({{PATH_401, "packaged 401", false}, {"Represent\\RL\\00000400\\00000402.krl", "packaged 402", true}});
    m_Client.WriteFile(PATH_33, "new");

    ASSERT_TRUE(Replace("401", "33"));
    EXPECT_EQ(BackupFile(RLBK_TYPE_PACKAGE, ""), Read(BAK_401));
    EXPECT_EQ("new", ReadGameFile(PATH_401));

    // a second replacement, from a package file this time, keeps the mark
    ASSERT_TRUE(Replace("401", "402"));
    EXPECT_EQ(BackupFile(RLBK_TYPE_PACKAGE, ""), Read(BAK_401));
    EXPECT_EQ("packaged 402", Read(PATH_401));

    ASSERT_TRUE(m_Backup.Restore("401"));
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{PATH_33, "new"}}), DiskState());
    EXPECT_EQ("packaged 401", ReadGameFile(PATH_401));
    EXPECT_TRUE(IsRLFileExisted("401"));
    for (const std::string& strText : m_Log.Texts())
        ADD_FAILURE() << strText;
}

TEST_F(KRLBackupTest, AnEmptyLooseFileGivesAHeaderOnlyBackupAndComesBackEmpty)
{
    m_Client.WriteFile(PATH_401, "");
    m_Client.WriteFile(PATH_33, "new");

    ASSERT_TRUE(Replace("401", "33"));
    EXPECT_EQ(BackupFile(RLBK_TYPE_LOOSE, ""), Read(BAK_401));
    EXPECT_EQ(524u, Read(BAK_401).size());

    ASSERT_TRUE(m_Backup.Restore("401"));
    EXPECT_EQ("", Read(PATH_401));
    EXPECT_FALSE(m_Client.Exists(BAK_401));
}

TEST_F(KRLBackupTest, AFileThatExistsNowhereGetsAPackageBackupThatRemovesTheCopy)
{
    // a package that does not answer now (refused, cut) may answer later:
    // the copy must be undoable whatever the file system says
    m_Client.WriteFile(PATH_33, "new");

    ASSERT_TRUE(m_Backup.Backup("401"));
    EXPECT_EQ(BackupFile(RLBK_TYPE_PACKAGE, ""), Read(BAK_401));

    ASSERT_TRUE(m_Backup.CreateNewFile("33", "401"));
    EXPECT_EQ("new", Read(PATH_401));

    ASSERT_TRUE(m_Backup.Restore("401"));
    EXPECT_FALSE(m_Client.Exists(PATH_401));
    EXPECT_FALSE(m_Client.Exists(BAK_401));
    EXPECT_TRUE(m_Log.Texts().empty());
}

TEST_F(KRLBackupTest, ALooseFileIsSavedAlsoWhenTheFileSystemLooksElsewhere)
{
    // the program's folder is not the current directory: the file system
    // does not see the loose file the copy is about to overwrite
    KTempFolder ProgramFolder;
    g_SetPriorRootPath((ProgramFolder.Path() + "/").c_str());
    ProgramFolder.WriteFile(PATH_33, "new");
    m_Client.WriteFile(PATH_401, "mine");

    ASSERT_TRUE(Replace("401", "33"));
    EXPECT_EQ(BackupFile(RLBK_TYPE_LOOSE, "mine"), Read(BAK_401));
    EXPECT_EQ("new", Read(PATH_401));
    ASSERT_TRUE(m_Backup.Restore("401"));
    EXPECT_EQ("mine", Read(PATH_401));
}

TEST_F(KRLBackupTest, RestoreWithoutABackupTouchesNothing)
{
    m_Client.WriteFile(PATH_401, "mine");
    EXPECT_TRUE(m_Backup.Restore("401"));
    EXPECT_TRUE(m_Backup.Restore("402"));
    EXPECT_EQ("mine", Read(PATH_401));
    EXPECT_TRUE(m_Log.Texts().empty());
}

TEST_F(KRLBackupTest, LooseFilesUpTo65535BytesAreBackedUpAndRestorable)
{
    // the backup of the largest file is 524 bytes over MAX_FILE_LENGTH and
    // must still read back
    for (size_t uSize : {(size_t)65535, (size_t)65012, (size_t)65011})
    {
        const std::string strOld = Bytes(uSize, 'q');
        m_Client.WriteFile(PATH_401, strOld);
        m_Client.WriteFile(PATH_33, "new");

        ASSERT_TRUE(Replace("401", "33")) << uSize;
        EXPECT_EQ(uSize + 524, Read(BAK_401).size());
        ASSERT_TRUE(m_Backup.Restore("401")) << uSize;
        EXPECT_EQ(strOld, Read(PATH_401));
        EXPECT_FALSE(m_Client.Exists(BAK_401));
    }
    EXPECT_TRUE(m_Log.Texts().empty());
}

TEST_F(KRLBackupTest, ALooseFileOf65536BytesIsRefused)
{
    const std::string strOld = Bytes(65536, 'q');
    m_Client.WriteFile(PATH_401, strOld);

    EXPECT_FALSE(m_Backup.Backup("401"));
    EXPECT_TRUE(Logged("uSize < MAX_FILE_LENGTH", "KRLBackup::Backup"));
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{PATH_401, strOld}}), DiskState());

    // nor is it copied onto another ID
    m_Log.Clear();
    EXPECT_FALSE(m_Backup.CreateNewFile("401", "33"));
    EXPECT_TRUE(Logged("uSize < MAX_FILE_LENGTH", "KRLBackup::CreateNewFile"));
    EXPECT_FALSE(m_Client.Exists(PATH_33));
}

TEST_F(KRLBackupTest, BackupFilesAreCheckedBeforeAnythingChanges)
{
    struct CASE
    {
        const char*  pcszName;
        std::string  strBackup;
        bool         bRestored;
        const char*  pcszCondition;          // logged by KRLBackup::ReadBackupFile or KRLBackup::Restore
        const char*  pcszFunction;
    } const Cases[] = {
        {"empty file", "", false, "prlBKFile->cbSize == sizeof(KRL_BACKUP_FILE)", "KRLBackup::Restore"},
        {"523 bytes", BackupFile(RLBK_TYPE_PACKAGE, "").substr(0, 523), false,
         "prlBKFile->cbSize == sizeof(KRL_BACKUP_FILE)", "KRLBackup::Restore"},
        {"short file claiming a header", Word(524) + Word(RLBK_TYPE_LOOSE), false,
         "prlBKFile->cbSize == sizeof(KRL_BACKUP_FILE)", "KRLBackup::Restore"},
        {"first word 523", BackupFile(RLBK_TYPE_LOOSE, "x", 523), false,
         "prlBKFile->cbSize == sizeof(KRL_BACKUP_FILE)", "KRLBackup::Restore"},
        {"header plus 65536 bytes", BackupFile(RLBK_TYPE_LOOSE, Bytes(65536, 'c')), false, "uSize < MAX_FILE_LENGTH",
         "KRLBackup::ReadBackupFile"},
        {"unknown type", BackupFile(0xDEADBEEF, ""), false,
         "prlBKFile->dwType == RLBK_TYPE_LOOSE || prlBKFile->dwType == RLBK_TYPE_PACKAGE", "KRLBackup::Restore"},
        {"data offset other than the size", BackupFile(RLBK_TYPE_LOOSE, "x").replace(520, 4, Word(600)), false,
         "prlBKFile->uDataOffset == prlBKFile->cbSize", "KRLBackup::Restore"},
        {"reserved byte set", BackupFile(RLBK_TYPE_PACKAGE, "").replace(300, 1, "\x01"), false,
         "prlBKFile->byReserved[i] == 0", "KRLBackup::Restore"},
        {"package backup longer than its header", BackupFile(RLBK_TYPE_PACKAGE, "tail"), false,
         "prlBKFile->dwType == RLBK_TYPE_LOOSE || m_uBuffer == prlBKFile->cbSize", "KRLBackup::Restore"},
        {"524 bytes", BackupFile(RLBK_TYPE_PACKAGE, ""), true, nullptr, nullptr},
        {"65536 bytes", BackupFile(RLBK_TYPE_LOOSE, Bytes(65536 - 524, 'b')), true, nullptr, nullptr},
        {"header plus 65535 bytes", BackupFile(RLBK_TYPE_LOOSE, Bytes(65535, 'd')), true, nullptr, nullptr},
    };
    for (const CASE& Case : Cases)
    {
        m_Client.WriteFile(PATH_401, "replaced");
        m_Client.WriteFile(BAK_401, Case.strBackup);
        m_Log.Clear();

        if (!Case.bRestored)
        {
            EXPECT_FALSE(m_Backup.Restore("401")) << Case.pcszName;
            EXPECT_TRUE(Logged(Case.pcszCondition, Case.pcszFunction)) << Case.pcszName;
            EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{PATH_401, "replaced"}, {BAK_401, Case.strBackup}}),
                      DiskState())
                << Case.pcszName;
            continue;
        }
        EXPECT_TRUE(m_Backup.Restore("401")) << Case.pcszName;
        EXPECT_FALSE(m_Client.Exists(BAK_401)) << Case.pcszName;
        if (Case.strBackup.size() == 524)
            EXPECT_FALSE(m_Client.Exists(PATH_401)) << Case.pcszName;
        else
            EXPECT_EQ(Case.strBackup.substr(524), Read(PATH_401)) << Case.pcszName;
        EXPECT_TRUE(m_Log.Texts().empty()) << Case.pcszName;
    }
}

TEST_F(KRLBackupTest, AFolderUnderTheBackupsNameIsRefusedAndNothingIsDeleted)
{
    m_Client.WriteFile(PATH_401, "replaced");
    fs::create_directories(m_Client.Join(BAK_401));

    EXPECT_FALSE(m_Backup.Restore("401"));
    EXPECT_TRUE(Logged("nRetCode", "KRLBackup::ReadBackupFile"));
    EXPECT_FALSE(m_Backup.Backup("401"));
    EXPECT_EQ("replaced", Read(PATH_401));
    EXPECT_TRUE(fs::is_directory(m_Client.Join(BAK_401)));
}

TEST_F(KRLBackupTest, ARemovalTheFileSystemOnlyReportsFails)
{
    // a read-only mount under Wine answers yes and keeps the file
    KRLGetDiskWriter()->pfnRemove = [](const QVFolder*, const char*) { return 0; };
    m_Client.WriteFile(PATH_401, "replaced");
    m_Client.WriteFile(BAK_401, BackupFile(RLBK_TYPE_PACKAGE, ""));

    EXPECT_FALSE(m_Backup.Restore("401"));
    const std::vector<std::string> aText = m_Log.Texts();
    ASSERT_FALSE(aText.empty());
    EXPECT_EQ(std::string("The file ") + PATH_401 + " is still there after it was removed.", aText.front());
    EXPECT_TRUE(m_Client.Exists(BAK_401));
}

TEST_F(KRLBackupTest, LinksAreNeverWrittenThroughNorFollowedOutOfTheClient)
{
    KTempFolder Outside;
    Outside.WriteFile("victim", "outside");
    Outside.WriteFile("bucket/00000401.krl", "outside 401");
    const std::string strVictim = Outside.Join("victim");
    std::error_code   Error;
    std::vector<std::string> aName;
    // the file copied, as the file system serves it from the program folder
    m_Client.WriteFile(PATH_33, "thirty-three");

    struct CASE
    {
        const char* pcszLink;           // in the client
        std::string strTarget;          // outside
        bool        bRefused;           // the store refuses the path (else it writes around the link)
    } const Cases[] = {
        {"represent/rl/00000400/00000401.krl.tmp", strVictim, false},        // the fixed names of old
        {"represent/rl/00000400/00000401.krl.bak.tmp", strVictim, false},
        {PATH_401, strVictim, true},
        {BAK_401, strVictim, true},
        {"represent/rl/00000400", Outside.Join("bucket"), true},
    };
    for (const CASE& Case : Cases)
    {
        // a client of its own for each case: Wine does not remove every link
        KTempFolder       Client;
        KCurrentDirectory InClient(Client.Path());
        Client.WriteFile(PATH_33, "thirty-three");
        fs::create_directories(Client.Join("represent/rl"));
        if (std::string(Case.pcszLink) != "represent/rl/00000400")
            Client.WriteFile(PATH_401, "four-oh-one");
        fs::remove(Client.Join(Case.pcszLink), Error);
        if (!QVPlantLink(Case.strTarget, Case.pcszLink))
            GTEST_SKIP() << "no symbolic links here: " << Case.pcszLink;
        m_Log.Clear();

        // a replacement, then a restore with a backup planted behind the link
        EXPECT_EQ(!Case.bRefused, Replace("401", "33") != FALSE) << Case.pcszLink;
        if (Case.bRefused)
        {
            const std::vector<std::string> aText = m_Log.Texts();
            EXPECT_TRUE(std::any_of(aText.begin(), aText.end(), [](const std::string& strText) {
                return strText.find(" is a link.") != std::string::npos;
            })) << Case.pcszLink;
            // a package backup would remove the file behind the link
            if (std::string(Case.pcszLink) == PATH_401)
                Client.WriteFile(BAK_401, BackupFile(RLBK_TYPE_PACKAGE, ""));
            EXPECT_FALSE(m_Backup.Restore("401")) << Case.pcszLink;
        }
        std::string strBytes;
        EXPECT_TRUE(Outside.ReadFile("victim", &strBytes) && strBytes == "outside") << Case.pcszLink;
        EXPECT_TRUE(Outside.ReadFile("bucket/00000401.krl", &strBytes) && strBytes == "outside 401") << Case.pcszLink;
        QVRemoveLink(Case.pcszLink);

        // nothing moved in or out either
        aName.clear();
        for (const auto& Entry : fs::recursive_directory_iterator(Outside.Path()))
            aName.push_back(fs::relative(Entry.path(), Outside.Path()).generic_string());
        std::sort(aName.begin(), aName.end());
        EXPECT_EQ((std::vector<std::string>{"bucket", "bucket/00000401.krl", "victim"}), aName) << Case.pcszLink;
    }
}

TEST_F(KRLBackupTest, CopyingAFileTheFileSystemCannotSupplyFails)
{
    m_Client.WriteFile(PATH_401, "mine");
    EXPECT_FALSE(m_Backup.CreateNewFile("33", "401"));
    EXPECT_TRUE(Logged("piFile", "KRLBackup::CreateNewFile"));
    EXPECT_EQ("mine", Read(PATH_401));
}

// A failing disk during each step: afterwards the files are either as they
// were or as they would be after the step, never a mix, and the log says
// which call failed.
TEST_F(KRLBackupTest, AFailingDiskLeavesTheOldStateOrTheNewOne)
{
    const std::string strOld = Bytes(3000, 'o');
    const std::string strNew = Bytes(2000, 'n');

    struct CASE
    {
        const char* pcszStep;      // "backup", "copy" or "restore"
        FAULT       eFault;
        const char* pcszCondition;
        const char* pcszFunction;
    } const Cases[] = {
        {"backup", FAULT_SHORT_WRITE, "(size_t)nRetCode == prlBKFile->cbSize", "KRLBackup::WriteBackupFile"},
        {"backup", FAULT_SHORT_CONTENT, "(size_t)nRetCode == m_uBuffer", "KRLBackup::WriteBackupFile"},
        {"backup", FAULT_FLUSH, "nFlushed == 0", "KRLCommitTempFile"},
        {"backup", FAULT_REPLACE, "nReplaced == 0", "KRLCommitTempFile"},
        {"copy", FAULT_SHORT_WRITE, "(size_t)nRetCode == uSize", "KRLBackup::CreateNewFile"},
        {"copy", FAULT_FLUSH, "nFlushed == 0", "KRLCommitTempFile"},
        {"copy", FAULT_REPLACE, "nReplaced == 0", "KRLCommitTempFile"},
        {"restore", FAULT_SHORT_WRITE, "(size_t)nRetCode == uSize", "KRLBackup::Restore"},
        {"restore", FAULT_FLUSH, "nFlushed == 0", "KRLCommitTempFile"},
        {"restore", FAULT_REPLACE, "nReplaced == 0", "KRLCommitTempFile"},
        {"restore", FAULT_REMOVE, "nRetCode", "KRLBackup::Restore"},
    };
    for (const CASE& Case : Cases)
    {
        const std::string strStep = Case.pcszStep;
        fs::remove_all(m_Client.Join("represent"));
        m_Client.WriteFile(PATH_401, strOld);
        m_Client.WriteFile(PATH_33, strNew);
        if (strStep != "backup")
        {
            ASSERT_TRUE(m_Backup.Backup("401"));
        }
        if (strStep == "restore")
        {
            ASSERT_TRUE(m_Backup.CreateNewFile("33", "401"));
        }
        const auto Before = DiskState();

        m_Log.Clear();
        s_eFault  = Case.eFault;
        s_nWrites = 0;
        BOOL bResult = strStep == "backup" ? m_Backup.Backup("401")
                     : strStep == "copy"   ? m_Backup.CreateNewFile("33", "401")
                                           : m_Backup.Restore("401");
        s_eFault = FAULT_NONE;

        const std::string strWhat = strStep + " " + Case.pcszCondition;
        EXPECT_FALSE(bResult) << strWhat;
        EXPECT_TRUE(Logged(Case.pcszCondition, Case.pcszFunction)) << strWhat;
        if (Case.eFault == FAULT_REMOVE)
        {
            // the saved state is back and its backup still on disk: a
            // second restore finishes the job
            EXPECT_EQ(strOld, Read(PATH_401));
            EXPECT_TRUE(m_Client.Exists(BAK_401));
            EXPECT_TRUE(m_Backup.Restore("401"));
            EXPECT_FALSE(m_Client.Exists(BAK_401));
        }
        else
        {
            EXPECT_EQ(Before, DiskState()) << strWhat;
        }
        if (strStep == "backup")
        {
            EXPECT_TRUE(Logged("nRetCode", "KRLBackup::Backup")) << strWhat;
        }
    }
}

TEST_F(KRLBackupTest, ABlockedBackupOrRepresentFolderFailsCleanly)
{
    // a folder where the backup file should go: a damaged backup, kept
    m_Client.WriteFile(PATH_401, "mine");
    fs::create_directories(m_Client.Join(BAK_401));
    EXPECT_FALSE(m_Backup.Backup("401"));
    EXPECT_TRUE(Logged("nRetCode", "KRLBackup::ReadBackupFile"));
    EXPECT_TRUE(Logged("nRetCode", "KRLBackup::Backup"));
    EXPECT_TRUE(fs::is_directory(m_Client.Join(BAK_401)));
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{PATH_401, "mine"}}), DiskState());

    // a file where the represent folder should be (the folder vanished)
    fs::remove_all(m_Client.Join("represent"));
    m_Client.WriteFile(PATH_33, "new");
    m_Client.WriteFile("represent/rl/00000400", "in the way");
    m_Log.Clear();
    EXPECT_FALSE(m_Backup.Backup("401"));
    EXPECT_FALSE(m_Backup.CreateNewFile("33", "401"));
    EXPECT_TRUE(Logged("pFile", "KRLBackup::CreateNewFile"));
    EXPECT_EQ("in the way", Read("represent/rl/00000400"));
}

TEST_F(KRLBackupTest, AReadOnlyRepresentFolderFailsCleanly)
{
#ifdef _WIN32
    GTEST_SKIP() << "a read-only attribute does not stop files being made in a folder";
#else
    // permission bits do not stop root
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root";
#endif
    m_Client.WriteFile(PATH_401, "mine");
    m_Client.WriteFile(PATH_33, "new");
    fs::permissions(m_Client.Join("represent/rl/00000400"), fs::perms::owner_read | fs::perms::owner_exec);

    EXPECT_FALSE(Replace("401", "33"));
    EXPECT_TRUE(Logged("nFile != -1", "KRLBackup::WriteBackupFile"));
    fs::permissions(m_Client.Join("represent/rl/00000400"), fs::perms::owner_all);
    EXPECT_EQ("mine", Read(PATH_401));
    EXPECT_FALSE(m_Client.Exists(BAK_401));
}

}  // namespace

// The store's real disk calls keep the system's word on the last one that
// failed, for the message that tells the player why; a clear forgets it.
TEST_F(KRLBackupTest, TheLastFailedDiskCallKeepsTheSystemsError)
{
    const KRL_DISK_WRITER& Real = KRLGetDefaultDiskWriter();
    QVFolder               Client;

    ASSERT_TRUE(Client.Open(NULL, NULL, FALSE));
    KRLClearLastWriteError();
    EXPECT_EQ(0u, KRLGetLastWriteError());
    EXPECT_NE(0, Real.pfnReplace(&Client, "no such file", "target"));
#ifdef _WIN32
    EXPECT_EQ((unsigned long)ERROR_FILE_NOT_FOUND, KRLGetLastWriteError());
#else
    EXPECT_EQ((unsigned long)ENOENT, KRLGetLastWriteError());
#endif
    KRLClearLastWriteError();
    EXPECT_NE(0, Real.pfnRemove(&Client, "no such file"));
    EXPECT_NE(0u, KRLGetLastWriteError());
    KRLClearLastWriteError();
    EXPECT_EQ(0u, KRLGetLastWriteError());
}
