// The system calls that differ between the two builds: the ones whose
// Windows behaviour is the trap (rename refuses an existing target, a
// folder is not a file, a Unix link under Wine looks like what it names, the
// current folder seen back as set), and opens by name that must not wait.
#include "client/QVSystem.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <filesystem>
#include <string.h>
#include <string>

TEST(QVSystem, AFolderRenamesOverAnExistingFileAndTellsKindsApart)
{
    KTempFolder Folder;
    QVFolder    Inside;
    std::string strBytes;

    Folder.WriteFile("sub/new.tmp", "new");
    Folder.WriteFile("sub/target.krl", "old");
    ASSERT_TRUE(Inside.Open(Folder.Path().c_str(), "sub", FALSE));
    ASSERT_TRUE(Inside.Rename("new.tmp", "target.krl"));
    ASSERT_TRUE(Folder.ReadFile("sub/target.krl", &strBytes));
    EXPECT_EQ("new", strBytes);
    EXPECT_FALSE(Inside.Rename("new.tmp", "target.krl"));

    ASSERT_TRUE(Inside.Open(Folder.Path().c_str(), NULL, FALSE));
    EXPECT_EQ(QVNK_FOLDER, Inside.GetKind("sub"));
    EXPECT_EQ(QVNK_NONE, Inside.GetKind("missing"));
    ASSERT_TRUE(Inside.Open(Folder.Path().c_str(), "sub", FALSE));
    EXPECT_EQ(QVNK_FILE, Inside.GetKind("target.krl"));

    // a new file never takes a name that is there; a removed one is gone
    EXPECT_EQ(nullptr, Inside.CreateNew("target.krl"));
    FILE* pFile = Inside.CreateNew("fresh");
    ASSERT_NE(nullptr, pFile);
    fclose(pFile);
    EXPECT_TRUE(Inside.Remove("fresh"));
    EXPECT_EQ(QVNK_NONE, Inside.GetKind("fresh"));
    EXPECT_FALSE(Inside.Remove("fresh"));

    std::vector<QV_FOLDER_ENTRY> aEntry;
    ASSERT_TRUE(Inside.Open(Folder.Path().c_str(), NULL, FALSE));
    ASSERT_TRUE(Inside.List(&aEntry));
    ASSERT_EQ(1u, aEntry.size());
    EXPECT_EQ("sub", aEntry[0].strName);
    EXPECT_EQ(QVNK_FOLDER, aEntry[0].eKind);
}

// Every folder below the base is a real one, made when asked: a link on the
// way stops the walk, names the link, and nothing is made beyond it.
TEST(QVSystem, AFolderIsReachedWithoutFollowingALink)
{
    KTempFolder Folder;
    KTempFolder Outside;
    QVFolder    Inside;
    std::string strLink;

    ASSERT_TRUE(Inside.Open(Folder.Path().c_str(), "a\\b/c", TRUE));
    EXPECT_TRUE(Folder.Exists("a/b/c"));
    EXPECT_FALSE(Inside.Open(Folder.Path().c_str(), "a/missing", FALSE));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_FALSE(Inside.Open(Folder.Path().c_str(), "a/../a", FALSE)) << "no way up";

    Outside.WriteFile("victim", "outside");
    if (!QVPlantLink(Outside.Path(), Folder.Join("a/l")))
        GTEST_SKIP() << "no symbolic links here";
    EXPECT_FALSE(Inside.Open(Folder.Path().c_str(), "a/l/made", TRUE, &strLink));
    EXPECT_EQ(ELOOP, errno);
    EXPECT_EQ("a/l", strLink);
    EXPECT_FALSE(Outside.Exists("made"));

    // the link as a name in its folder: seen as one, never opened through
    const char* pcszRefusal = NULL;
    ASSERT_TRUE(Inside.Open(Folder.Path().c_str(), "a", FALSE));
    EXPECT_EQ(QVNK_LINK, Inside.GetKind("l"));
    EXPECT_EQ(nullptr, Inside.OpenForReading("l", &pcszRefusal));
    ASSERT_NE(nullptr, pcszRefusal);
    EXPECT_STREQ(QV_REFUSAL_LINK, pcszRefusal);
    EXPECT_TRUE(QVRemoveLink(Folder.Join("a/l")));

    ASSERT_TRUE(QVPlantLink(Outside.Join("victim"), Folder.Join("a/f")));
    EXPECT_EQ(QVNK_LINK, Inside.GetKind("f"));
    EXPECT_EQ(nullptr, Inside.OpenForAppending("f", &pcszRefusal));
    EXPECT_EQ(nullptr, Inside.CreateNew("f"));
    EXPECT_EQ(QV_NO_LOCK_FILE, Inside.OpenLockFile("f", &pcszRefusal));
    EXPECT_TRUE(QVRemoveLink(Folder.Join("a/f")));
    std::string strBytes;
    EXPECT_TRUE(Outside.ReadFile("victim", &strBytes) && strBytes == "outside");
}

// An open by name never waits on a FIFO and takes regular files only, for
// reading, appending and as a lock file alike.
TEST(QVSystem, OpensByNameNeverWaitAndTakeRegularFilesOnly)
{
    KTempFolder Folder;
    QVFolder    Inside;
    Folder.WriteFile("file", "bytes");
    std::filesystem::create_directories(Folder.Join("folder"));
#ifdef _WIN32
    if (!QVMakeFifo(Folder.Join("fifo")))
        GTEST_SKIP() << "no FIFOs here";
#else
    KFifo Fifo(Folder.Join("fifo"));
#endif
    ASSERT_TRUE(Inside.Open(Folder.Path().c_str(), NULL, FALSE));

    struct CASE
    {
        const char* pcszName;
        const char* pcszRefusal;        // null: opens (or is missing)
        bool        bOpens;
    } const Cases[] = {
        {"file", NULL, true},
        {"missing", NULL, false},
        {"folder", "a folder", false},
        {"fifo", "a FIFO", false},
    };
    for (const CASE& Case : Cases)
    {
        std::string strPath = Folder.Join(Case.pcszName);
        for (int nOpen = 0; nOpen < 4; ++nOpen)
        {
            const char* pcszRefusal = "unset";
            bool        bOpened     = false;
            switch (nOpen)
            {
            case 0:
                if (FILE* pFile = QVOpenFileForReading(strPath.c_str(), &pcszRefusal))
                    bOpened = fclose(pFile) == 0;
                break;
            case 1:
                if (FILE* pFile = Inside.OpenForReading(Case.pcszName, &pcszRefusal))
                    bOpened = fclose(pFile) == 0;
                break;
            case 2:
                if (strcmp(Case.pcszName, "missing") == 0)
                    continue;       // appending makes it
                if (FILE* pFile = Inside.OpenForAppending(Case.pcszName, &pcszRefusal))
                    bOpened = fclose(pFile) == 0;
                break;
            case 3:
                if (strcmp(Case.pcszName, "missing") == 0)
                    continue;
                QVLOCK_FILE hLock = Inside.OpenLockFile(Case.pcszName, &pcszRefusal);
                bOpened           = hLock != QV_NO_LOCK_FILE;
                if (bOpened)
                    QVCloseLockFile(hLock);
                break;
            }
            EXPECT_EQ(Case.bOpens, bOpened) << Case.pcszName << " by open " << nOpen;
            if (Case.pcszRefusal)
                EXPECT_STREQ(Case.pcszRefusal, pcszRefusal) << Case.pcszName << " by open " << nOpen;
            else
                EXPECT_EQ(nullptr, pcszRefusal) << Case.pcszName << " by open " << nOpen;
        }
    }
#ifdef _WIN32
    // the C library's removal of the folder would wait on it
    QVRemoveLink(Folder.Join("fifo"));
#else
    EXPECT_FALSE(Fifo.Released()) << "an open waited for the FIFO's other end";
#endif
    std::string strBytes;
    EXPECT_TRUE(Folder.ReadFile("file", &strBytes) && strBytes == "bytes");
}

// The lock excludes a second open of the file in this process as it does
// another process, and knows whether its file is still the one at the name.
TEST(QVSystem, ALockFileExcludesASecondHolderAndKnowsItsName)
{
    KTempFolder Folder;
    QVFolder    Inside;
    ASSERT_TRUE(Inside.Open(Folder.Path().c_str(), NULL, FALSE));

    QVLOCK_FILE hFirst = Inside.OpenLockFile("x.lock", NULL);
    QVLOCK_FILE hSecond = Inside.OpenLockFile("x.lock", NULL);
    ASSERT_NE(QV_NO_LOCK_FILE, hFirst);
    ASSERT_NE(QV_NO_LOCK_FILE, hSecond);
    EXPECT_TRUE(QVTryLockFile(hFirst));
    EXPECT_FALSE(QVTryLockFile(hSecond));
    EXPECT_TRUE(Inside.IsLockFileAt(hFirst, "x.lock"));
    QVCloseLockFile(hFirst);
    EXPECT_TRUE(QVTryLockFile(hSecond));

    // removed (a Windows program cannot while it is open) or replaced: no longer the file at the name
    std::error_code Error;
    std::filesystem::remove(Folder.Join("x.lock"), Error);
    if (!Error)
    {
        EXPECT_FALSE(Inside.IsLockFileAt(hSecond, "x.lock"));
        Folder.WriteFile("x.lock", "");
        EXPECT_FALSE(Inside.IsLockFileAt(hSecond, "x.lock"));
    }
    QVCloseLockFile(hSecond);
}

TEST(QVSystem, SetsAndReadsTheCurrentFolderAndFindsTheProgramFolder)
{
    KTempFolder       Folder;
    KCurrentDirectory Back(QVGetCurrentDirectory());
    char              szFolder[MAX_PATH];
    char              szExePath[nExePathBufferSize];

    ASSERT_TRUE(QVSetCurrentFolder(Folder.Path().c_str()));
    ASSERT_TRUE(QVGetCurrentFolder(szFolder, sizeof(szFolder)));
    EXPECT_TRUE(std::filesystem::equivalent(Folder.Path(), szFolder)) << szFolder;
    EXPECT_FALSE(QVGetCurrentFolder(szFolder, 2)) << "a folder longer than the buffer";
    EXPECT_FALSE(QVSetCurrentFolder(Folder.Join("missing").c_str()));

    ASSERT_TRUE(GetExeFilePath(szExePath));
    size_t uLength = strlen(szExePath);
    ASSERT_GT(uLength, 1u);
    EXPECT_EQ(QV_PATH_SEPARATOR[0], szExePath[uLength - 1]);
}

// A source that gives the same number twice would let a temporary's name be
// guessed; the store's tests pass with any source that does not fail.
TEST(QVSystem, TheRandomSourceGivesNumbersNobodyCanRepeat)
{
    unsigned uFirst  = 0;
    unsigned uSecond = 0;

    ASSERT_TRUE(QVGetRandomNumber(&uFirst));
    ASSERT_TRUE(QVGetRandomNumber(&uSecond));
    EXPECT_NE(uFirst, uSecond);
}
