// What the represent folders hold beside the represent files: which names
// are backups, records and stale files, and their removal with its log
// lines.
#include "represent_files/KRLStoreFiles.h"

#include "represent_files/KRLDiskWriter.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// ID 33 lives in folder 00000000 and ID 401 in 00000400. A name ending in .tmp counts as stale for
// both, with or without a backup beside it, and so does the half-made backup STALE_BAK_401.
const char* const STALE_33      = "represent/rl/00000000/00000033.krl.tmp";
const char* const BAK_401       = "represent/rl/00000400/00000401.krl.bak";
const char* const STALE_401     = "represent/rl/00000400/00000401.krl.tmp";
const char* const STALE_BAK_401 = "represent/rl/00000400/00000401.krl.bak.tmp";
const char* const REC_401       = "represent/rl/00000400/00000401.krl.11.ab.rec";
const char* const REC_33        = "represent/rl/00000000/00000033.krl.rec";     // without a backup: stale

// names the path rule does not give, or files of other kinds: never touched
const char* const s_apszOther[] = {
    "represent/rl/00000000/00000401.krl.tmp",     // 401 in another ID's folder
    "represent/rl/00000400/401.krl.tmp",          // not the rule's spelling of the ID
    "represent/rl/00000400/+0000402.krl.tmp",
    "represent/rl/00000400/00000402.krl",         // a represent file
    "represent/rl/00000400/00000402.tmp",
    "represent/rl/00000400/notes.tmp",
    "represent/rl/00000400/00000403.krl.bak.old",
    "represent/rl/00000401.krl.tmp",              // beside the folders
    "represent/rl/00000400/00000404.krl.tmp/inside",   // a folder named like a temporary
};

// The one path whose removal is to fail. SetUp clears it, so one test's choice does not reach the
// next.
std::string s_strFailingRemove;

// Stands in for the disk writer's remove call. The path must match the constant exactly, relative
// and with forward slashes; on a match it returns -1 without touching the disk, and other paths go
// to the default remove.
int RemoveButOne(const QVFolder* pFolder, const char* pcszPath)
{
    return s_strFailingRemove == pcszPath ? -1 : KRLGetDefaultDiskWriter().pfnRemove(pFolder, pcszPath);
}

class KRLStoreFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store is given relative paths, so the test's folder has to be the current directory
        // before any store call.
        m_pCurrentDirectory.reset(new KCurrentDirectory(m_Client.Path()));
        s_strFailingRemove.clear();
        KRLGetDiskWriter()->pfnRemove = RemoveButOne;
    }

    // The disk writer is shared by the whole process: without putting the defaults back, later
    // tests would still remove through RemoveButOne.
    void TearDown() override
    {
        *KRLGetDiskWriter() = KRLGetDefaultDiskWriter();
        m_pCurrentDirectory.reset();
    }

    void WriteStoreAndOtherFiles()
    {
        for (const char* pcszPath : {STALE_33, BAK_401, STALE_401, STALE_BAK_401, REC_401, REC_33})
            m_Client.WriteFile(pcszPath, "x");
        for (const char* pcszPath : s_apszOther)
            m_Client.WriteFile(pcszPath, "other");
    }

    // Turns each entry into a line of ID, kind and path, such as "33 stale
    // represent/rl/00000000/00000033.krl.tmp". The lines keep the order KRLListStoreFiles gave, so
    // comparing them checks the order too. bExpected is the result the listing call should return.
    static std::vector<std::string> Listed(BOOL bExpected = TRUE)
    {
        std::vector<KRL_STORE_FILE> Files;
        std::vector<std::string>    Lines;
        EXPECT_EQ(bExpected, KRLListStoreFiles(&Files));
        for (const KRL_STORE_FILE& File : Files)
            Lines.push_back(std::to_string(File.nID) +
                            (File.eKind == RLSF_BACKUP ? " backup " : File.eKind == RLSF_RECORD ? " record " : " stale ") +
                            File.strPath);
        return Lines;
    }

    // Declared first and so destroyed last: the folder outlives the members that work inside it.
    KTempFolder                        m_Client;
    std::unique_ptr<KCurrentDirectory> m_pCurrentDirectory;
    KLogCapture                        m_Log;
};

// The expected order is by ID, but not plain path order within one: "krl.11.ab.rec" would sort
// before "krl.bak", yet 401's record comes last, after its backup and the temporaries.
TEST_F(KRLStoreFilesTest, OnlyTheNamesOfTheStoreCountAndOnlyStaleOnesAreRemoved)
{
    WriteStoreAndOtherFiles();
    // 401's record stands beside its backup, stale temporaries between them
    EXPECT_EQ((std::vector<std::string>{
                  std::string("33 stale ") + REC_33,
                  std::string("33 stale ") + STALE_33,
                  std::string("401 backup ") + BAK_401,
                  std::string("401 stale ") + STALE_BAK_401,
                  std::string("401 stale ") + STALE_401,
                  std::string("401 record ") + REC_401,
              }),
              Listed());

    // The whole log is compared below, so lines from before the removal must go.
    m_Log.Clear();
    int nRemoved = 0;
    EXPECT_TRUE(KRLRemoveStaleFiles(&nRemoved));
    // Of the six store files written, BAK_401 and REC_401 stay; the two files of 33 and the two
    // temporaries of 401 go.
    EXPECT_EQ(4, nRemoved);
    EXPECT_EQ((std::vector<std::string>{
                  std::string("Removed the stale record file ") + REC_33 + ".",
                  std::string("Removed the stale temporary file ") + STALE_33 + ".",
                  std::string("Removed the stale temporary file ") + STALE_BAK_401 + ".",
                  std::string("Removed the stale temporary file ") + STALE_401 + ".",
              }),
              m_Log.Texts());
    for (const char* pcszPath : {STALE_33, STALE_401, STALE_BAK_401, REC_33})
        EXPECT_FALSE(m_Client.Exists(pcszPath)) << pcszPath;
    EXPECT_TRUE(m_Client.Exists(BAK_401));
    for (const char* pcszPath : s_apszOther)
        EXPECT_TRUE(m_Client.Exists(pcszPath)) << pcszPath;
    // With its backup still there, 401's record is still listed as a record, not as stale.
    EXPECT_EQ((std::vector<std::string>{std::string("401 backup ") + BAK_401, std::string("401 record ") + REC_401}),
              Listed());
}

// A missing represent folder is an empty store, not an error: both calls succeed and neither logs
// anything.
TEST_F(KRLStoreFilesTest, AClientWithoutRepresentFoldersHoldsNothing)
{
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(KRLRemoveStaleFiles());
    EXPECT_TRUE(m_Log.Texts().empty());
}

TEST_F(KRLStoreFilesTest, ATemporaryThatCannotBeRemovedFailsAfterTheOthersAreGone)
{
    WriteStoreAndOtherFiles();
    // Last of the stale files in the order the first test expects, so the others have been dealt
    // with when this one fails.
    s_strFailingRemove = STALE_401;
    m_Log.Clear();

    EXPECT_FALSE(KRLRemoveStaleFiles());
    // A failure leaves two traces: a line naming the file, and the error macro's line with the
    // failed condition and the function.
    EXPECT_TRUE(m_Log.Contains(std::string("Cannot remove the stale temporary file ") + STALE_401 + "."));
    EXPECT_TRUE(m_Log.Contains("QVLOG_PROCESS_ERROR(bRemoved)"));
    EXPECT_TRUE(m_Log.Contains("KRLRemoveStaleFiles"));
    EXPECT_TRUE(m_Client.Exists(STALE_401));
    EXPECT_FALSE(m_Client.Exists(STALE_33));
    EXPECT_FALSE(m_Client.Exists(STALE_BAK_401));
}

}  // namespace
