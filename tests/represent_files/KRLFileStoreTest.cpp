// The represent file store behind one door: its record of what it wrote
// decides what "changed" means, so that a change to the source of a swap
// never looks like one to its target, a file someone else changed is never
// lost unless asked, a backup without a record restores as always, a
// replacement that fails leaves the disk as it found it, and the loader
// reads the files again after each write.
#include "tests/represent_files/KRLStoreTestBed.h"

#include "represent_files/KRLDigest.h"
#include "represent_files/KRLFileStore.h"
#include "represent_files/KRLOfficialFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace
{

const char* const PATH_36  = "represent/rl/00000000/00000036.krl";
const char* const PATH_402 = "represent/rl/00000400/00000402.krl";

int  s_nReloads      = 0;
BOOL s_bReloadResult = TRUE;

BOOL CountReload(void*)
{
    ++s_nReloads;
    return s_bReloadResult;
}

// The path of 401's record of the bytes the store wrote, as the store names
// it: the size and the digest in hex.
std::string Record401(const std::string& strWritten)
{
    KRL_RECORD Record;
    char       szPath[MAX_PATH];
    Record.uFileSize = (DWORD)strWritten.size();
    KRLDigestBytes(strWritten.data(), strWritten.size(), Record.abyDigest);
    EXPECT_TRUE(GetRecordFilePath(PATH_401, Record, szPath));
    return szPath;
}

// 401 and 33 loose, 36 and 402 only in a package; the table knows all four
// and 34, which has no file anywhere.
class KRLFileStoreTest : public KRLBackupTest
{
protected:
    void SetUp() override
    {
        KRLBackupTest::SetUp();
        m_Client.WriteFile(PATH_401, "four-oh-one");
        m_Client.WriteFile(PATH_33, "thirty-three");
        AddPackage({{PATH_36, "packaged 36", true}, {PATH_402, "packaged 402", false}});
        m_Original = DiskState();
        ASSERT_TRUE(m_Store.Init());
        m_Store.SetKnownIDs({402, 36, 34, 33, 401});
        m_Store.SetReload(CountReload, NULL);
        s_nReloads      = 0;
        s_bReloadResult = TRUE;
    }

    void TearDown() override
    {
        m_Store.UnInit();
        KRLBackupTest::TearDown();
    }

    KRL_STORE_OUTCOME Replace(const char* pcszOldID, const char* pcszNewID, BOOL bForce = FALSE)
    {
        return m_Store.Replace(pcszOldID, pcszNewID, RLNB_GAME_FILE, bForce, "Caller");
    }

    KRL_STORE_OUTCOME Restore(const char* pcszID, BOOL bForce = FALSE)
    {
        return m_Store.Restore(pcszID, bForce, "Caller");
    }

    bool IsChanged(const char* pcszID)
    {
        KRL_STORE_ENTRY Entry;
        EXPECT_TRUE(m_Store.GetEntry(pcszID, &Entry));
        return Entry.bChanged != FALSE;
    }

    std::vector<std::pair<std::string, std::string>> m_Original;
    KRLFileStore                                     m_Store;
};

TEST_F(KRLFileStoreTest, TheRecordHoldsWhatTheStoreWroteAndGoesWithTheRestore)
{
    ASSERT_EQ(RLSO_DONE, Replace("401", "36"));
    EXPECT_EQ("packaged 36", Read(PATH_401));
    EXPECT_EQ("represent/rl/00000400/00000401.krl.11."
              "d3f9de2934c87d0b21c1a9ab8f64947a79fc6fc68044e6ad3e8a3f49b7c12b6e.rec",
              Record401("packaged 36"));
    EXPECT_EQ("", Read(Record401("packaged 36")));
    // a second replacement records its own bytes, the backup stays the first one's
    ASSERT_EQ(RLSO_DONE, Replace("401", "33"));
    EXPECT_FALSE(m_Client.Exists(Record401("packaged 36")));
    EXPECT_TRUE(m_Client.Exists(Record401("thirty-three")));
    EXPECT_EQ(BackupFile(RLBK_TYPE_LOOSE, "four-oh-one"), Read(BAK_401));

    std::vector<KRL_STORE_ENTRY> aEntry;
    ASSERT_TRUE(m_Store.GetStatus(&aEntry));
    ASSERT_EQ(1u, aEntry.size());
    EXPECT_EQ(401, aEntry[0].nID);
    EXPECT_EQ((DWORD)RLBK_TYPE_LOOSE, aEntry[0].dwType);
    EXPECT_FALSE(aEntry[0].bChanged);
    EXPECT_FALSE(aEntry[0].bStale);

    EXPECT_EQ(RLSO_DONE, Restore("401"));
    EXPECT_EQ(m_Original, DiskState());
    EXPECT_TRUE(m_Log.Texts().empty());
}

// What happens to the source of a swap never makes its target look
// changed: the target holds exactly what the store wrote.
TEST_F(KRLFileStoreTest, AChangeToTheSourceOfASwapIsNoChangeToItsTarget)
{
    const struct
    {
        const char*           pcszWhat;
        std::function<void()> Change;
    } aCase[] = {
        {"the source's file patched", [&] { m_Client.WriteFile(PATH_36, "packaged 36, patched"); }},
        {"the source's row removed", [&] { m_Store.SetKnownIDs({402, 34, 33, 401}); }},
        {"the source's package refused", [&] { fs::remove(m_Client.Join("pack1.zip")); m_FileSystem.emplace(m_Client.Path()); }},
    };
    for (const auto& Case : aCase)
    {
        SCOPED_TRACE(Case.pcszWhat);
        ASSERT_EQ(RLSO_DONE, Replace("401", "36"));
        ASSERT_EQ(RLSO_DONE, Replace("402", "36"));
        Case.Change();

        EXPECT_FALSE(IsChanged("401"));
        EXPECT_FALSE(IsChanged("402"));
        EXPECT_EQ(RLSO_DONE, Restore("401"));
        EXPECT_EQ("four-oh-one", Read(PATH_401));
        KRL_RESTORE_ALL Result;
        EXPECT_TRUE(m_Store.RestoreAll(&Result, "Caller"));
        EXPECT_TRUE(Result.aKeptID.empty());
        fs::remove(m_Client.Join(PATH_36));
        EXPECT_EQ(m_Original, DiskState());

        m_Store.SetKnownIDs({402, 36, 34, 33, 401});
        AddPackage({{PATH_36, "packaged 36", true}, {PATH_402, "packaged 402", false}});
    }
}

TEST_F(KRLFileStoreTest, ATargetChangedAfterTheSwapIsKeptRefusedOrAcceptedAsAsked)
{
    ASSERT_EQ(RLSO_DONE, Replace("401", "36"));
    m_Client.WriteFile(PATH_401, "packaged 36 and a patch");       // same size or not, it is not ours
    EXPECT_TRUE(IsChanged("401"));
    const auto Changed = DiskState();

    m_Log.Clear();
    EXPECT_EQ(RLSO_CHANGED, Replace("401", "33"));
    EXPECT_EQ(RLSO_CHANGED, Restore("401"));
    // a write cut off before left a temporary: it goes, the record stays
    m_Client.WriteFile(std::string(PATH_401) + ".0000ABCD.tmp", "cut off");
    KRL_RESTORE_ALL Result;
    EXPECT_TRUE(m_Store.RestoreAll(&Result, "Caller"));
    EXPECT_EQ(std::vector<DWORD>{401}, Result.aKeptID);
    EXPECT_EQ(1, Result.nStaleRemoved);
    EXPECT_EQ(Changed, DiskState());
    EXPECT_EQ((std::vector<std::string>{
                  "Represent ID 401 is not replaced: its file changed after the store wrote it.",
                  "Represent ID 401 is kept with its backup: its file changed after the replacement.",
                  "Represent ID 401 is kept with its backup: its file changed after the replacement.",
                  "Removed the stale temporary file represent/rl/00000400/00000401.krl.0000ABCD.tmp.",
              }),
              m_Log.Texts());

    // forced: overwritten, and the file is the store's again
    EXPECT_EQ(RLSO_DONE, Replace("401", "33", TRUE));
    EXPECT_EQ("thirty-three", Read(PATH_401));
    EXPECT_FALSE(IsChanged("401"));
    m_Client.WriteFile(PATH_401, "another patch");
    EXPECT_EQ(RLSO_DONE, Restore("401", TRUE));
    EXPECT_EQ(m_Original, DiskState());

    // accepted: the file stays, its backup and record go; one the store
    // wrote stays replaced unless forced; without a backup nothing is done
    ASSERT_EQ(RLSO_DONE, Replace("401", "36"));
    EXPECT_EQ(RLSO_NOT_CHANGED, m_Store.Accept("401", FALSE, "Caller"));
    m_Client.WriteFile(PATH_401, "the game's newer file");
    EXPECT_EQ(RLSO_DONE, m_Store.Accept("401", FALSE, "Caller"));
    EXPECT_EQ("the game's newer file", Read(PATH_401));
    EXPECT_FALSE(m_Client.Exists(BAK_401));
    EXPECT_FALSE(m_Client.Exists(Record401("packaged 36")));
    EXPECT_EQ(RLSO_UNKNOWN, m_Store.Accept("401", FALSE, "Caller"));
    std::vector<KRL_STORE_ENTRY> aEntry;
    EXPECT_TRUE(m_Store.GetStatus(&aEntry));
    EXPECT_TRUE(aEntry.empty());
    ASSERT_EQ(RLSO_DONE, Replace("402", "36"));
    EXPECT_EQ(RLSO_DONE, m_Store.Accept("402", TRUE, "Caller"));
    EXPECT_EQ("packaged 36", Read(PATH_402));
}

TEST_F(KRLFileStoreTest, ABackupWithoutARecordRestoresAsBefore)
{
    // written by an earlier version or another tool, or left by a kill
    // between the backup and the record
    m_Client.WriteFile(BAK_401, BackupFile(RLBK_TYPE_LOOSE, "four-oh-one"));
    m_Client.WriteFile(PATH_401, "whatever is there");
    EXPECT_FALSE(IsChanged("401"));
    EXPECT_EQ(RLSO_DONE, Replace("401", "33"));
    EXPECT_TRUE(m_Client.Exists(Record401("thirty-three")));
    fs::remove(m_Client.Join(Record401("thirty-three")));
    m_Client.WriteFile(PATH_401, "changed by anyone");
    EXPECT_EQ(RLSO_DONE, Restore("401"));
    EXPECT_EQ(m_Original, DiskState());
}

// A record of another shape than the store writes, or two, tell of another
// writer: the file is kept as a changed one.
TEST_F(KRLFileStoreTest, ARecordTheStoreDidNotWriteCountsAsAChange)
{
    const std::string strGood = Record401("packaged 36");
    const std::string strStem = std::string(PATH_401) + ".";
    const struct
    {
        const char*              pcszWhat;
        std::vector<std::string> aRecord;
    } aCase[] = {
        {"no fields", {strStem + "rec"}},
        {"a size with a leading zero", {strStem + "011" + strGood.substr(strStem.size() + 2)}},
        {"a digest in capitals", {strGood.substr(0, strStem.size() + 3) +
                                  "D3F9DE2934C87D0B21C1A9AB8F64947A79FC6FC68044E6AD3E8A3F49B7C12B6E.rec"}},
        {"a digest cut short", {strGood.substr(0, strGood.size() - 6) + ".rec"}},
        {"a second record", {strGood, Record401("thirty-three")}},
    };
    for (const auto& Case : aCase)
    {
        SCOPED_TRACE(Case.pcszWhat);
        ASSERT_EQ(RLSO_DONE, Replace("401", "36"));
        fs::remove(m_Client.Join(strGood));
        for (const std::string& strRecord : Case.aRecord)
            m_Client.WriteFile(strRecord, "");
        EXPECT_TRUE(IsChanged("401"));
        EXPECT_EQ(RLSO_CHANGED, Restore("401"));
        EXPECT_EQ(RLSO_DONE, Restore("401", TRUE));
        EXPECT_EQ(m_Original, DiskState());
    }
}

// A status of many IDs reads them in shares, each on a thread of its own:
// every ID gets what a look at it alone gives, in ascending order, and a
// damaged backup, a changed file, a link or a FIFO in a loose file's place
// and a stale temporary are told in whichever share they fall. The listing
// of the backed-up IDs alone names every one of them.
TEST_F(KRLFileStoreTest, AStatusOfManyIDsGivesEachWhatItAloneGives)
{
    const int    FIRST = 1000;
    const int    COUNT = 300;       // four shares
    KTempFolder  Outside;
    auto         PathOf = [](int nID) {
        char szPath[MAX_PATH];
        snprintf(szPath, sizeof(szPath), "represent/rl/%08d/%08d.krl", nID / 400 * 400, nID);
        return std::string(szPath);
    };
    for (int nID = FIRST; nID < FIRST + COUNT; ++nID)
    {
        const std::string strFile = "file " + std::to_string(nID);
        KRL_RECORD        Record;
        char              szRecord[MAX_PATH];
        Record.uFileSize = (DWORD)strFile.size();
        KRLDigestBytes(strFile.data(), strFile.size(), Record.abyDigest);
        ASSERT_TRUE(GetRecordFilePath(PathOf(nID).c_str(), Record, szRecord));
        m_Client.WriteFile(PathOf(nID), strFile);
        m_Client.WriteFile(PathOf(nID) + ".bak", BackupFile(RLBK_TYPE_LOOSE, "old " + std::to_string(nID)));
        m_Client.WriteFile(szRecord, "");
    }
    m_Client.WriteFile(PathOf(1010) + ".bak", "bad");
    m_Client.WriteFile(PathOf(1100), "patched");
    m_Client.WriteFile(PathOf(1250) + ".0000ABCD.tmp", "cut off");
    std::vector<int> aChanged = {1100};
    // the recorded bytes, but reached through a link
    Outside.WriteFile("1180.krl", "file 1180");
    fs::remove(m_Client.Join(PathOf(1180)));
    if (QVPlantLink(Outside.Join("1180.krl"), m_Client.Join(PathOf(1180))))
        aChanged.push_back(1180);
    else
        m_Client.WriteFile(PathOf(1180), "file 1180");
#ifndef _WIN32
    fs::remove(m_Client.Join(PathOf(1290)));
    ASSERT_EQ(0, mkfifo(m_Client.Join(PathOf(1290)).c_str(), 0600));
    aChanged.push_back(1290);
#endif

    std::vector<KRL_STORE_ENTRY> aEntry;
    std::vector<int>             aBackedUpID;
    ASSERT_TRUE(m_Store.GetStatus(&aEntry));
    ASSERT_EQ((size_t)COUNT, aEntry.size());
    // the marks' listing gives the same IDs, a damaged backup's too
    ASSERT_TRUE(m_Store.ListBackedUpIDs(&aBackedUpID));
    ASSERT_EQ((size_t)COUNT, aBackedUpID.size());
    EXPECT_EQ(FIRST, aBackedUpID.front());
    EXPECT_EQ(FIRST + COUNT - 1, aBackedUpID.back());
    for (int i = 0; i < COUNT; ++i)
    {
        const KRL_STORE_ENTRY& Entry = aEntry[(size_t)i];
        const int              nID   = FIRST + i;
        KRL_STORE_ENTRY        Alone;
        SCOPED_TRACE(nID);
        ASSERT_EQ(nID, Entry.nID);
        ASSERT_TRUE(m_Store.GetEntry(std::to_string(nID).c_str(), &Alone));
        EXPECT_TRUE(Entry.bBackup);
        EXPECT_EQ(nID == 1010 ? 0u : (DWORD)RLBK_TYPE_LOOSE, Entry.dwType);
        EXPECT_EQ(std::count(aChanged.begin(), aChanged.end(), nID) != 0, Entry.bChanged != FALSE);
        EXPECT_EQ(nID == 1250, Entry.bStale != FALSE);
        EXPECT_EQ(Alone.dwType, Entry.dwType);
        EXPECT_EQ(Alone.bChanged, Entry.bChanged);
        EXPECT_EQ(Alone.bStale, Entry.bStale);
    }
}

// A bucket folder that is a link is refused by every operation of the
// store: what it points to (a replaced file there, its backup and its
// record) is neither listed, read, written nor removed.
TEST_F(KRLFileStoreTest, ABucketThatIsALinkIsNeverListedWrittenOrEmptied)
{
    KTempFolder Outside;
    const std::string strRecord = Record401("packaged 36").substr(std::string("represent/rl/00000400/").size());
    Outside.WriteFile("bucket/00000401.krl", "packaged 36");
    Outside.WriteFile("bucket/00000401.krl.bak", BackupFile(RLBK_TYPE_LOOSE, "outside 401"));
    Outside.WriteFile("bucket/" + strRecord, "");
    auto OutsideState = [&] {
        std::vector<std::pair<std::string, std::string>> State;
        for (const auto& Entry : fs::directory_iterator(Outside.Join("bucket")))
        {
            std::string strBytes;
            Outside.ReadFile("bucket/" + Entry.path().filename().string(), &strBytes);
            State.emplace_back(Entry.path().filename().string(), strBytes);
        }
        std::sort(State.begin(), State.end());
        return State;
    };
    const auto Before = OutsideState();
    fs::remove_all(m_Client.Join("represent/rl/00000400"));
    if (!QVPlantLink(Outside.Join("bucket"), m_Client.Join("represent/rl/00000400")))
        GTEST_SKIP() << "no symbolic links here";
    m_Log.Clear();

    std::vector<KRL_STORE_ENTRY> aEntry;
    EXPECT_FALSE(m_Store.GetStatus(&aEntry));
    EXPECT_TRUE(aEntry.empty());
    EXPECT_FALSE(IsChanged("401"));
    EXPECT_EQ(RLSO_FAILED, Replace("401", "33"));
    EXPECT_EQ(RLSO_FAILED, Replace("401", "33", TRUE));
    EXPECT_EQ(RLSO_FAILED, Restore("401", TRUE));
    EXPECT_EQ(RLSO_FAILED, m_Store.Accept("401", TRUE, "Caller"));
    KRL_RESTORE_ALL Result;
    EXPECT_FALSE(m_Store.RestoreAll(&Result, "Caller"));
    EXPECT_EQ(0, Result.nRestored);

    EXPECT_EQ(Before, OutsideState());
    bool bRefused = false;
    for (const std::string& strText : m_Log.Texts())
        bRefused = bRefused || strText.find("represent/rl/00000400 is a link") != std::string::npos;
    EXPECT_TRUE(bRefused);
    QVRemoveLink(m_Client.Join("represent/rl/00000400"));
}

TEST_F(KRLFileStoreTest, AReplacementThatFailsLeavesTheDiskAsItFoundIt)
{
    // with no backup yet: the fresh one goes again
    for (FAULT eFault : {FAULT_SHORT_WRITE, FAULT_FLUSH, FAULT_REPLACE})
    {
        s_eFault  = eFault;
        s_nWrites = eFault == FAULT_SHORT_WRITE ? -2 : 0;     // the backup's own two writes come first
        EXPECT_EQ(RLSO_FAILED, Replace("401", "33")) << eFault;
        EXPECT_EQ(m_Original, DiskState()) << eFault;
    }

    // with a backup and a record: both stay as they were, and so does the
    // file (the record, dropped before the file's write, comes back)
    s_eFault = FAULT_NONE;
    ASSERT_EQ(RLSO_DONE, Replace("401", "36"));
    const auto Replaced = DiskState();
    s_eFault  = FAULT_SHORT_WRITE;
    s_nWrites = 0;
    EXPECT_EQ(RLSO_FAILED, Replace("401", "33"));
    s_eFault = FAULT_NONE;
    EXPECT_EQ(Replaced, DiskState());
    EXPECT_FALSE(IsChanged("401"));

    // the new ID's file is missing or too large (its size is checked before
    // it is read): the copy's texts under its name, then the caller's step
    m_Client.WriteFile(PATH_33, std::string(65536, 'x'));
    const struct
    {
        const char* pcszNewID;
        const char* pcszCondition;
    } aCase[] = {{"34", "piFile"}, {"33", "uSize < MAX_FILE_LENGTH"}};
    for (const auto& Case : aCase)
    {
        fs::remove_all(m_Client.Join("represent/rl/00000400"));
        m_Client.WriteFile(PATH_401, "four-oh-one");
        const auto Before = DiskState();
        m_Log.Clear();
        EXPECT_EQ(RLSO_FAILED, Replace("401", Case.pcszNewID));
        EXPECT_TRUE(Logged(Case.pcszCondition, "KRLBackup::CreateNewFile")) << Case.pcszCondition;
        EXPECT_TRUE(Logged("nRetCode", "Caller")) << Case.pcszCondition;
        EXPECT_EQ(Before, DiskState()) << Case.pcszCondition;
    }

    // the old ID's file too large to back up: the backup's text
    m_Client.WriteFile(PATH_401, std::string(65536, 'x'));
    m_Log.Clear();
    EXPECT_EQ(RLSO_FAILED, Replace("401", "36"));
    EXPECT_TRUE(Logged("uSize < MAX_FILE_LENGTH", "KRLBackup::Backup"));
    EXPECT_TRUE(Logged("nRetCode", "Caller"));
    EXPECT_FALSE(m_Client.Exists(BAK_401));
}

TEST_F(KRLFileStoreTest, TheLoaderReadsAgainAfterEachWriteAndAfterAnyRestoreThatCameBack)
{
    // a replace that changes nothing is followed too, a failed one is not
    EXPECT_EQ(RLSO_UNKNOWN, Replace(NULL, "33"));
    EXPECT_EQ(RLSO_UNKNOWN, Replace("401", "35"));
    EXPECT_EQ(2, s_nReloads);
    EXPECT_EQ(RLSO_FAILED, Replace("401", "34"));
    EXPECT_EQ(2, s_nReloads);
    ASSERT_EQ(RLSO_DONE, Replace("401", "33"));
    ASSERT_EQ(RLSO_DONE, Replace("33", "36"));
    EXPECT_EQ(4, s_nReloads);

    // 33 comes back, then 34's damaged backup stops the walk before 401
    m_Client.WriteFile("represent/rl/00000000/00000034.krl.bak", "junk");
    KRL_RESTORE_ALL Result;
    EXPECT_FALSE(m_Store.RestoreAll(&Result, "Caller"));
    EXPECT_EQ(1, Result.nRestored);
    EXPECT_EQ(34u, Result.dwFailedID);
    EXPECT_EQ(5, s_nReloads);
    EXPECT_TRUE(Logged("nRetCode", "Caller"));

    // a whole walk takes the loader's verdict
    fs::remove(m_Client.Join("represent/rl/00000000/00000034.krl.bak"));
    s_bReloadResult = FALSE;
    m_Log.Clear();
    EXPECT_FALSE(m_Store.RestoreAll(&Result, "Caller"));
    EXPECT_EQ(1, Result.nRestored);
    EXPECT_EQ(0u, Result.dwFailedID);
    EXPECT_EQ(6, s_nReloads);
    EXPECT_TRUE(Logged("nRetCode", "Caller"));
    EXPECT_EQ(m_Original, DiskState());
}

// The official bytes of an ID with a package backup are the package copy
// under its loose file: the base library guarantees no way to read it, so
// the store sends the loose lookups to a folder that holds nothing and
// counts on the library then serving its packages alone (docs/abi.md, R9).
// This fails when the stand-in stops behaving so.
TEST_F(KRLFileStoreTest, APackageCopyUnderALooseFileIsReadWithTheLooseLookupsSentElsewhere)
{
    KRLSetClientFolder((m_Client.Path() + "/").c_str());
    m_Client.WriteFile(PATH_36, "loose 36");
    BYTE     abyBytes[MAX_FILE_LENGTH];
    unsigned uSize = 0;

    ASSERT_TRUE(KRLReadGameFile(PATH_36, TRUE, abyBytes, &uSize, "Caller"));
    EXPECT_EQ("packaged 36", std::string((const char*)abyBytes, uSize));
    EXPECT_FALSE(KRLReadGameFile(PATH_401, TRUE, abyBytes, &uSize, NULL)) << "a loose file alone is not served";
    // the file system looks at the client again afterwards
    ASSERT_TRUE(KRLReadGameFile(PATH_36, FALSE, abyBytes, &uSize, "Caller"));
    EXPECT_EQ("loose 36", std::string((const char*)abyBytes, uSize));

    // through the store: apply's official bytes of a replaced package file
    ASSERT_EQ(RLSO_DONE, Replace("402", "33"));
    ASSERT_EQ(RLSO_DONE, m_Store.Replace("401", "402", RLNB_OFFICIAL, FALSE, "Caller"));
    EXPECT_EQ("packaged 402", Read(PATH_401));

    // a folder planted under the name would hold loose files after all
    m_Client.WriteFile("represent/rl/.rltool-no-loose-files/" + std::string(PATH_36), "planted");
    m_Log.Clear();
    EXPECT_FALSE(KRLReadGameFile(PATH_36, TRUE, abyBytes, &uSize, "Caller"));
    EXPECT_TRUE(Logged("QVIsPathGone(NO_LOOSE_FILES_FOLDER)", "Caller"));
    KRLSetClientFolder(NULL);
}

}  // namespace
