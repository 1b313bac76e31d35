// Replace, restore and restore-all of the represent context end to end, on a
// client folder of the test's own: real tables, real represent files, the
// real backup store, byte for byte.
#include "tests/represent/KRLTestBed.h"

#include "platform/QVBase.h"
#include "represent_files/KRLBackup.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string.h>

namespace
{

namespace fs = std::filesystem;
using ::testing::ElementsAre;

const std::string NPC_TABLE = QVNpcTable({
    "1\tGuard\tCaptain\tTown\t2\t1\t30\t3000\t300\t33\t34",
    "2\t\xD5\xC5\xC8\xFD\t\t\t1\t0\t1\t10\t0\t401\t",
    "3\tSmith\t\t\t0\t0\t1\t10\t0\t402\t",
});
const char* const FORCE_TABLE = "ID\tName\n1\tLight\n2\tShadow\n";

const char* const PATH_33  = "represent/rl/00000000/00000033.krl";
const char* const PATH_401 = "represent/rl/00000400/00000401.krl";
const char* const PATH_402 = "represent/rl/00000400/00000402.krl";

// represent files as opaque bytes: zeros, line ends and high bytes included
const std::string BYTES_33  = std::string("KRL\0\x01\r\n33\xFF", 10);
const std::string BYTES_401 = std::string("\0\0four\r\n\x80\x81-401\n", 15);
const std::string BYTES_402 = std::string(3000, '\x42') + std::string("\0end", 4);

std::string BackupFile(DWORD dwType, const std::string& strContent)
{
    DWORD dwSize = sizeof(KRL_BACKUP_FILE);
    return std::string((const char*)&dwSize, 4) + std::string((const char*)&dwType, 4) + std::string(512, '\0') +
           std::string((const char*)&dwSize, 4) + strContent;
}

class KRepresentFilesTest : public KRepresentTest
{
protected:
    void SetUp() override
    {
        KRepresentTest::SetUp();
        m_Client.WriteFile("settings/NpcTemplate.tab", NPC_TABLE);
        m_Client.WriteFile("settings/RelationForce.tab", FORCE_TABLE);
        m_Client.WriteFile(PATH_33, BYTES_33);
        m_Client.WriteFile(PATH_401, BYTES_401);
        m_Client.WriteFile(PATH_402, BYTES_402);

        m_pCurrentDirectory.reset(new KCurrentDirectory(m_Client.Path()));
        m_FileSystem.emplace(m_Client.Path());

        ASSERT_TRUE(m_pRepresent->m_CharacterMgr.Init());
        ASSERT_TRUE(m_pRepresent->m_FileStore.Init());
        m_pRepresent->m_FileStore.SetKnownIDs(m_pRepresent->m_CharacterMgr.GetRepresentIDs());
        m_Log.Clear();
    }

    void TearDown() override
    {
        KRepresentTest::TearDown();
        m_pCurrentDirectory.reset();
    }

    std::string Read(const std::string& strRelative) const
    {
        std::string strBytes;
        EXPECT_TRUE(m_Client.ReadFile(strRelative, &strBytes)) << strRelative;
        return strBytes;
    }

    // every file of the client folder's represent tree, by relative path
    std::vector<std::string> RepresentFiles() const
    {
        std::vector<std::string> aFile;
        for (const auto& Entry : fs::recursive_directory_iterator(m_Client.Join("represent")))
            if (Entry.is_regular_file())
                aFile.push_back(fs::relative(Entry.path(), m_Client.Path()).generic_string());
        std::sort(aFile.begin(), aFile.end());
        return aFile;
    }

    void Show(const char* pcszID) { m_pCharacter->m_pCharacter = m_pRepresent->m_CharacterMgr.GetCharacter(pcszID); }

    KTempFolder                        m_Client;
    std::optional<KClientFileSystem> m_FileSystem;
    std::unique_ptr<KCurrentDirectory> m_pCurrentDirectory;
};

TEST_F(KRepresentFilesTest, ReplaceReplaceAgainAndRestore)
{
    const std::vector<std::string> aOriginal = { PATH_33, PATH_401, PATH_402 };

    // before an NPC was shown, and with a new ID no record uses: nothing is written
    EXPECT_TRUE(m_pRepresent->ReplaceCharacter("33"));
    Show("401");
    EXPECT_TRUE(m_pRepresent->ReplaceCharacter("35"));
    EXPECT_EQ(aOriginal, RepresentFiles());
    EXPECT_EQ(BYTES_401, Read(PATH_401));

    // the first replacement keeps the file from before it
    EXPECT_TRUE(m_pRepresent->ReplaceCharacter("33"));
    EXPECT_EQ(BYTES_33, Read(PATH_401));
    EXPECT_EQ(BackupFile(RLBK_TYPE_LOOSE, BYTES_401), Read(std::string(PATH_401) + ".bak"));

    // so does a second one
    EXPECT_TRUE(m_pRepresent->ReplaceCharacter("402"));
    EXPECT_EQ(BYTES_402, Read(PATH_401));
    EXPECT_EQ(BackupFile(RLBK_TYPE_LOOSE, BYTES_401), Read(std::string(PATH_401) + ".bak"));
    EXPECT_EQ(BYTES_33, Read(PATH_33));
    EXPECT_EQ(BYTES_402, Read(PATH_402));

    EXPECT_TRUE(m_pRepresent->RestoreCharacter("401"));
    EXPECT_EQ(BYTES_401, Read(PATH_401));
    EXPECT_EQ(aOriginal, RepresentFiles());
    // nothing to restore is no failure
    EXPECT_TRUE(m_pRepresent->RestoreCharacter("401"));
    EXPECT_FALSE(m_pRepresent->RestoreCharacter(NULL));
    EXPECT_THAT(Logged(), ElementsAre(KProcessError("pcszID", "KRepresent::RestoreCharacter")));
    // the loader reads the files again after every replace and restore that
    // did not fail, also one that changed nothing
    EXPECT_EQ(6, m_Loader.m_nReset);
}

TEST_F(KRepresentFilesTest, RestoreAllPutsEveryFileBackAndResetsTheLoaderOnce)
{
    // no backup anywhere: nothing changes, the loader is reset and decides
    EXPECT_TRUE(m_pRepresent->RestoreAllCharacter());
    EXPECT_EQ(1, m_Loader.m_nReset);
    m_Loader.m_bResetResult = FALSE;
    EXPECT_FALSE(m_pRepresent->RestoreAllCharacter());
    EXPECT_EQ(2, m_Loader.m_nReset);
    EXPECT_THAT(Logged(), ElementsAre(KProcessError("nRetCode", "KRepresent::RestoreAllCharacter")));
    m_Loader.m_bResetResult = TRUE;
    m_Loader.m_nReset       = 0;

    Show("33");
    ASSERT_TRUE(m_pRepresent->ReplaceCharacter("401"));
    Show("401");
    ASSERT_TRUE(m_pRepresent->ReplaceCharacter("402"));
    Show("402");
    ASSERT_TRUE(m_pRepresent->ReplaceCharacter("33"));
    EXPECT_EQ(BYTES_401, Read(PATH_33));
    EXPECT_EQ(BYTES_402, Read(PATH_401));
    EXPECT_EQ(BYTES_401, Read(PATH_402));      // 33's file at the time: 401's bytes

    // 34's backup is refused: 33 before it is restored, 401 and 402 after it are not
    m_Client.WriteFile("represent/rl/00000000/00000034.krl.bak", "junk");
    m_Log.Clear();
    m_Loader.m_nReset = 0;
    KRL_RESTORE_ALL Result;
    EXPECT_FALSE(m_pRepresent->RestoreAllCharacter(&Result));
    EXPECT_EQ(34u, Result.dwFailedID);
    // 33 came back: the loader reads it again, though the walk failed
    EXPECT_EQ(1, m_Loader.m_nReset);
    ASSERT_FALSE(Logged().empty());
    EXPECT_EQ(KProcessError("nRetCode", "KRepresent::RestoreAllCharacter"), Logged().back());
    EXPECT_EQ(BYTES_33, Read(PATH_33));
    EXPECT_FALSE(m_Client.Exists(std::string(PATH_33) + ".bak"));
    EXPECT_EQ(BYTES_402, Read(PATH_401));
    EXPECT_TRUE(m_Client.Exists(std::string(PATH_401) + ".bak"));

    fs::remove(m_Client.Join("represent/rl/00000000/00000034.krl.bak"));
    EXPECT_TRUE(m_pRepresent->RestoreAllCharacter(&Result));
    EXPECT_EQ(2, m_Loader.m_nReset);
    EXPECT_EQ(BYTES_33, Read(PATH_33));
    EXPECT_EQ(BYTES_401, Read(PATH_401));
    EXPECT_EQ(BYTES_402, Read(PATH_402));
    EXPECT_EQ((std::vector<std::string>{ PATH_33, PATH_401, PATH_402 }), RepresentFiles());
}

TEST_F(KRepresentFilesTest, RestoreAllRemovesStaleTemporariesOnlyAfterTheWalkSucceeds)
{
    Show("401");
    ASSERT_TRUE(m_pRepresent->ReplaceCharacter("33"));
    // a write the restore walk does not redo: a backup of 402 cut off
    const std::string strStale = std::string(PATH_402) + ".bak.tmp";
    m_Client.WriteFile(strStale, "cut off");
    m_Client.WriteFile("represent/rl/00000000/00000034.krl.bak", "junk");

    EXPECT_FALSE(m_pRepresent->RestoreAllCharacter());
    EXPECT_TRUE(m_Client.Exists(strStale));

    fs::remove(m_Client.Join("represent/rl/00000000/00000034.krl.bak"));
    m_Log.Clear();
    EXPECT_TRUE(m_pRepresent->RestoreAllCharacter());
    EXPECT_EQ((std::vector<std::string>{"Removed the stale temporary file " + strStale + "."}), m_Log.Texts());
    EXPECT_EQ((std::vector<std::string>{PATH_33, PATH_401, PATH_402}), RepresentFiles());
    EXPECT_EQ(BYTES_401, Read(PATH_401));
}

TEST_F(KRepresentFilesTest, AContextWithoutALoaderStillRestoresAll)
{
    Show("401");
    ASSERT_TRUE(m_pRepresent->ReplaceCharacter("33"));
    m_pRepresent->m_piLoader = NULL;
    EXPECT_TRUE(m_pRepresent->RestoreAllCharacter());
    EXPECT_EQ(BYTES_401, Read(PATH_401));
    EXPECT_TRUE(m_Log.Texts().empty());
    m_pRepresent->m_piLoader = &m_Loader;
}

// Every file of the represent tree with its bytes.
std::map<std::string, std::string> DiskState(const KTempFolder& rClient)
{
    std::map<std::string, std::string> State;
    for (const auto& Entry : fs::recursive_directory_iterator(rClient.Join("represent")))
    {
        std::string strRelative = fs::relative(Entry.path(), rClient.Path()).generic_string();
        std::string strBytes    = "<folder>";
        if (Entry.is_regular_file())
            rClient.ReadFile(strRelative, &strBytes);
        State[strRelative] = strBytes;
    }
    return State;
}

TEST_F(KRepresentFilesTest, AReplacementOfAFileFoundNowhereStillLeavesAWayBack)
{
    // 402's package refused (cut, unreadable): the file system has no copy
    fs::remove(m_Client.Join(PATH_402));
    Show("402");
    ASSERT_TRUE(m_pRepresent->ReplaceCharacter("33"));
    EXPECT_EQ(BackupFile(RLBK_TYPE_PACKAGE, ""), Read(std::string(PATH_402) + ".bak"));

    // once the package answers again, restore-all gives it back to the game
    ASSERT_TRUE(m_pRepresent->RestoreAllCharacter());
    EXPECT_EQ((std::vector<std::string>{PATH_33, PATH_401}), RepresentFiles());
}

TEST_F(KRepresentFilesTest, AFailedReplacementLeavesTheDiskAsItFoundIt)
{
    Show("401");
    ASSERT_TRUE(m_pRepresent->ReplaceCharacter("33"));
    const std::map<std::string, std::string> Replaced = DiskState(m_Client);

    // 34 has a record but no file: the earlier replacement stays
    EXPECT_FALSE(m_pRepresent->ReplaceCharacter("34"));
    EXPECT_EQ(Replaced, DiskState(m_Client));

    // the new file cannot be written (a folder is in the way): no fresh
    // backup tells of a replacement that never happened
    fs::remove(m_Client.Join(PATH_402));
    fs::create_directories(m_Client.Join(PATH_402));
    const std::map<std::string, std::string> Blocked = DiskState(m_Client);
    Show("402");
    EXPECT_FALSE(m_pRepresent->ReplaceCharacter("33"));
    EXPECT_EQ(Blocked, DiskState(m_Client));
}

TEST_F(KRepresentFilesTest, RestoreAllRestoresBackupsOfIDsTheTableNoLongerHasInAscendingOrder)
{
    // a game patch removed the rows of 7 and 29000, both replaced before
    m_Client.WriteFile("represent/rl/00028800/00029000.krl", BYTES_33);
    m_Client.WriteFile("represent/rl/00028800/00029000.krl.bak", BackupFile(RLBK_TYPE_LOOSE, "old 29000"));
    m_Client.WriteFile("represent/rl/00000000/00000007.krl", BYTES_33);
    m_Client.WriteFile("represent/rl/00000000/00000007.krl.bak", BackupFile(RLBK_TYPE_PACKAGE, ""));
    // and a backup that stops the walk comes after 7, before 29000
    m_Client.WriteFile("represent/rl/00002000/00002000.krl.bak", "junk");

    KRL_RESTORE_ALL Result;
    EXPECT_FALSE(m_pRepresent->RestoreAllCharacter(&Result));
    EXPECT_EQ(2000u, Result.dwFailedID);
    EXPECT_FALSE(m_Client.Exists("represent/rl/00000000/00000007.krl"));
    EXPECT_TRUE(m_Client.Exists("represent/rl/00028800/00029000.krl.bak"));

    fs::remove(m_Client.Join("represent/rl/00002000/00002000.krl.bak"));
    ASSERT_TRUE(m_pRepresent->RestoreAllCharacter(&Result));
    EXPECT_EQ("old 29000", Read("represent/rl/00028800/00029000.krl"));
    EXPECT_EQ((std::vector<std::string>{PATH_33, PATH_401, PATH_402, "represent/rl/00028800/00029000.krl"}),
              RepresentFiles());
}

TEST_F(KRepresentFilesTest, AFileChangedAfterItsReplacementIsKeptUnlessForced)
{
    Show("401");
    ASSERT_TRUE(m_pRepresent->ReplaceCharacter("33"));
    Show("402");
    ASSERT_TRUE(m_pRepresent->ReplaceCharacter("33"));
    // a game patch rewrites 401 after the replacement; 402 still holds 33's bytes
    m_Client.WriteFile(PATH_401, "patched 401");

    BOOL bKept = FALSE;
    m_Log.Clear();
    EXPECT_TRUE(m_pRepresent->RestoreCharacter("401", FALSE, &bKept));
    EXPECT_TRUE(bKept);
    EXPECT_EQ("patched 401", Read(PATH_401));
    EXPECT_TRUE(m_Client.Exists(std::string(PATH_401) + ".bak"));

    KRL_RESTORE_ALL Result;
    m_Log.Clear();
    EXPECT_TRUE(m_pRepresent->RestoreAllCharacter(&Result));
    EXPECT_EQ(std::vector<DWORD>{401}, Result.aKeptID);
    EXPECT_EQ((std::vector<std::string>{"Represent ID 401 is kept with its backup: its file changed after the replacement."}),
              m_Log.Texts());
    EXPECT_EQ("patched 401", Read(PATH_401));
    EXPECT_EQ(BYTES_402, Read(PATH_402));
    EXPECT_FALSE(m_Client.Exists(std::string(PATH_402) + ".bak"));

    EXPECT_TRUE(m_pRepresent->RestoreCharacter("401", TRUE, &bKept));
    EXPECT_FALSE(bKept);
    EXPECT_EQ(BYTES_401, Read(PATH_401));
    EXPECT_EQ((std::vector<std::string>{PATH_33, PATH_401, PATH_402}), RepresentFiles());
}

}  // namespace
