// The system calls that differ between the two builds: the ones whose
// Windows behaviour is the trap (rename refuses an existing target, a
// folder is not a file, the current folder seen back as set).
#include "client/QVSystem.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string.h>
#include <string>

TEST(QVSystem, ReplacesAnExistingFileAndTellsFilesFromFolders)
{
    KTempFolder Folder;
    std::string strBytes;

    Folder.WriteFile("new.tmp", "new");
    Folder.WriteFile("target.krl", "old");
    ASSERT_TRUE(QVReplaceFile(Folder.Join("new.tmp").c_str(), Folder.Join("target.krl").c_str()));
    ASSERT_TRUE(Folder.ReadFile("target.krl", &strBytes));
    EXPECT_EQ("new", strBytes);
    EXPECT_FALSE(Folder.Exists("new.tmp"));
    EXPECT_FALSE(QVReplaceFile(Folder.Join("new.tmp").c_str(), Folder.Join("target.krl").c_str()));

    EXPECT_TRUE(QVCreateFolder(Folder.Join("sub").c_str()));
    EXPECT_FALSE(QVCreateFolder(Folder.Join("sub").c_str())) << "it exists";
    EXPECT_FALSE(QVIsFile(Folder.Join("sub").c_str()));
    EXPECT_FALSE(QVIsFile(Folder.Join("missing").c_str()));
    EXPECT_TRUE(QVIsFile(Folder.Join("target.krl").c_str()));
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
