// The character table: which rows and columns are read, which record wins a
// represent ID, the lookups, and the failures with their log lines.
#include "tables/KCharacterMgr.h"

#include "platform/QVBase.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Builds small NPC and force tables as text, writes them under settings/ in a temporary client
// folder, and checks what the manager makes of them. The tables have to be on disk before Init,
// which reads the NPC table first and the force table second. Tests then look into the manager's
// two maps directly, go through its lookups, and search the captured log for the condition and
// function that failed. The later tests run the separate names reader over the same files and hold
// its output against the manager's map.
const int         NPC_REPRESENT_IDS = 10;
const std::string NPC_HEADER        = QVNpcTableHeader(NPC_REPRESENT_IDS);

// One template row; the represent-ID cells fill RepresentID1 onwards.
std::string NpcRow(int nID, const std::string& strName, const std::vector<std::string>& RepresentIDs,
                   const std::string& strTitle = "", int nForceID = 0)
{
    // The numeric cells are derived from nID so that each column holds a value a test can predict:
    // for nID 7 the map is Map7, species 7 % 10 = 7, level 8, life 700 and mana 70. A column read
    // from the wrong place then shows up as a wrong number.
    std::string strRow = std::to_string(nID) + "\t" + strName + "\t" + strTitle + "\tMap" + std::to_string(nID) + "\t" +
                         std::to_string(nForceID) + "\t" + std::to_string(nID % 10) + "\t" + std::to_string(nID + 1) +
                         "\t" + std::to_string(nID * 100) + "\t" + std::to_string(nID * 10);
    // Pads to ten cells whatever the caller passes, so each row has as many columns as the header.
    // The bound must stay equal to NPC_REPRESENT_IDS; IDs beyond the tenth would be dropped
    // silently.
    for (size_t i = 0; i < 10; ++i)
        strRow += "\t" + (i < RepresentIDs.size() ? RepresentIDs[i] : std::string());
    return strRow;
}

// Every line ends with a line break, so the reader's last row is the empty
// piece after the final one.
const char* const FORCE_TABLE = "ID\tName\n1\tLight\n2\tShadow\n\tNobody\n";

// A client folder of the test's own: the current directory and the base
// library's program folder.
class KCharacterMgrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Init takes no path, so the client folder has to be in place, both as current directory
        // and for the base library, before a test body runs.
        m_pCurrentDirectory.reset(new KCurrentDirectory(m_Client.Path()));
        m_FileSystem.emplace(m_Client.Path());
    }

    void TearDown() override
    {
        // The manager is emptied while the client folder is still set up, and only then is the
        // current directory object released. Tests that already called UnInit reach it a second
        // time here, so it must tolerate repeated calls.
        m_CharacterMgr.UnInit();
        m_pCurrentDirectory.reset();
    }

    // A null pcszForceTable writes no force table, but it does not remove one written earlier in
    // the same test.
    void WriteTables(const std::vector<std::string>& NpcRows, const char* pcszForceTable = FORCE_TABLE)
    {
        m_Client.WriteFile("settings/NpcTemplate.tab", QVNpcTable(NpcRows, NPC_REPRESENT_IDS));
        if (pcszForceTable)
            m_Client.WriteFile("settings/RelationForce.tab", pcszForceTable);
    }

    // Matches a log line by its beginning and its end and leaves the line number between them
    // open, so moving code in the manager does not break the tests. For FindCharacter(NULL) the
    // text must start with "QVLOG_PROCESS_ERROR(pcszName) at line " and end with " in
    // KCharacterMgr::FindCharacter".
    bool Logged(const std::string& strCondition, const std::string& strFunction) const
    {
        for (const std::string& strText : m_Log.Texts())
        {
            // The 4 is the length of " in ". The size check has to come before compare, because
            // the unsigned subtraction would wrap on a text shorter than the suffix.
            if (strText.rfind("QVLOG_PROCESS_ERROR(" + strCondition + ") at line ", 0) == 0 &&
                strText.size() >= strFunction.size() + 4 &&
                strText.compare(strText.size() - strFunction.size() - 4, std::string::npos, " in " + strFunction) == 0)
                return true;
        }
        return false;
    }

    // Declared first and therefore destroyed last, after the other members that were given its
    // path.
    KTempFolder                        m_Client;
    std::optional<KClientFileSystem> m_FileSystem;
    KLogCapture                        m_Log;
    std::unique_ptr<KCurrentDirectory> m_pCurrentDirectory;
    KCharacterMgr                      m_CharacterMgr;
};

TEST_F(KCharacterMgrTest, ReadsEveryFieldOfTheDataRowsButNotTheLastRow)
{
    // H = 5 (no line break after the last line): rows 2, 3 and 4 are read,
    // row 5 is not
    std::string strTable = QVNpcTable({NpcRow(7, "Guard", {"10"}, "Captain", 2), NpcRow(8, "Smith", {"20"}),
                                       NpcRow(9, "Monk", {"30"}), NpcRow(10, "Last", {"40"})},
                                      NPC_REPRESENT_IDS);
    // Takes off just the final line break, which makes the row with ID 10 the last piece. Five
    // pieces less the header and the last one leave the three rows expected below.
    strTable.pop_back();
    m_Client.WriteFile("settings/NpcTemplate.tab", strTable);
    m_Client.WriteFile("settings/RelationForce.tab", FORCE_TABLE);

    ASSERT_TRUE(m_CharacterMgr.Init());
    EXPECT_EQ(3, m_CharacterMgr.m_nCounts);
    ASSERT_EQ(3u, m_CharacterMgr.m_CharacterMap.size());
    EXPECT_EQ(nullptr, m_CharacterMgr.GetCharacter("40"));

    const KCHARACTER_INFO* pInfo = m_CharacterMgr.GetCharacter("10");
    ASSERT_NE(nullptr, pInfo);
    EXPECT_EQ(10u, pInfo->dwRepresentID);
    EXPECT_EQ(7, pInfo->nID);
    EXPECT_STREQ("Guard", pInfo->szName);
    EXPECT_STREQ("Captain", pInfo->szTitle);
    EXPECT_STREQ("Map7", pInfo->szMapName);
    EXPECT_EQ(2, pInfo->nForceID);
    EXPECT_EQ(7, pInfo->nSpecies);
    EXPECT_EQ(8, pInfo->nLevel);
    EXPECT_EQ(700, pInfo->nMaxLife);
    EXPECT_EQ(70, pInfo->nMaxMana);
    EXPECT_TRUE(m_Log.Texts().empty());
}

// Row 1 files three entries (5, 33 and 4000), rows 2 and 3 none, and rows 4, 5 and 6 one each,
// which gives the six keys checked below.
TEST_F(KCharacterMgrTest, FilesATemplateUnderEachDistinctRepresentIDAndTheFirstRowWins)
{
    WriteTables({
        NpcRow(1, "Twin", {"", "5", "33", "", "33", "", "", "", "", "4000"}),  // 33 twice: one entry
        NpcRow(2, "Late", {"33", "5"}),                                         // every ID taken: not findable
        NpcRow(3, "Nobody", {"0", "", "0"}),                                    // no represent ID: not filed
        NpcRow(4, "Last column", {"", "", "", "", "", "", "", "", "", "77"}),
        NpcRow(5, "Wrapped", {"-1"}),                                           // filed under 4294967295
        NpcRow(6, "Far", {"-1", "40000", "5", "-1"}),                           // only 40000 is new
    });

    ASSERT_TRUE(m_CharacterMgr.Init());
    EXPECT_EQ(6, m_CharacterMgr.m_nCounts);

    std::vector<DWORD> Keys;
    for (const auto& Entry : m_CharacterMgr.m_CharacterMap)
    {
        Keys.push_back(Entry.first);
        EXPECT_EQ(Entry.first, Entry.second.dwRepresentID);
    }
    // The expected list is ascending, so the map must iterate by unsigned ID: the -1 of row 5
    // comes last as 4294967295, not first.
    EXPECT_EQ((std::vector<DWORD>{5, 33, 77, 4000, 40000, 4294967295u}), Keys);

    // the copies differ only in the represent ID
    KCHARACTER_INFO Copy = *m_CharacterMgr.GetCharacter("5");
    EXPECT_STREQ("Twin", Copy.szName);
    // Once the ID is patched, memcmp compares the whole record, including the bytes behind the
    // terminators in the text fields, so the entries of one row have to be identical byte for
    // byte.
    Copy.dwRepresentID = 33;
    EXPECT_EQ(0, memcmp(&Copy, m_CharacterMgr.GetCharacter("33"), sizeof(Copy)));

    EXPECT_EQ(nullptr, m_CharacterMgr.FindCharacter("Late"));
    EXPECT_EQ(nullptr, m_CharacterMgr.FindCharacter("Nobody"));
    EXPECT_STREQ("Wrapped", m_CharacterMgr.GetCharacter("-1")->szName);
    EXPECT_STREQ("Far", m_CharacterMgr.GetCharacter("40000")->szName);
}

// The text is read as a signed decimal number and then used as an unsigned ID. That is why "-1"
// finds the record filed under 4294967295 while the text "4294967295" does not: it is clamped to
// 2147483647, where nothing is filed.
TEST_F(KCharacterMgrTest, GetCharacterConvertsTheTextTheStandardDecimalWay)
{
    WriteTables({NpcRow(1, "Guard", {"33"}), NpcRow(2, "Wrapped", {"-1"})});
    ASSERT_TRUE(m_CharacterMgr.Init());

    struct CASE
    {
        const char* pcszText;
        const char* pcszName;       // null: no record
    } const Cases[] = {
        {"33", "Guard"},    {"33abc", "Guard"}, {"  33", "Guard"},    {"+33", "Guard"},
        {"0033", "Guard"},  {"-1", "Wrapped"},  {"", nullptr},        {"0", nullptr},
        {"abc", nullptr},   {"34", nullptr},    {"4294967295", nullptr},  // clamped to 2147483647
    };
    for (const CASE& Case : Cases)
    {
        const KCHARACTER_INFO* pInfo = m_CharacterMgr.GetCharacter(Case.pcszText);
        if (Case.pcszName)
        {
            ASSERT_NE(nullptr, pInfo) << Case.pcszText;
            EXPECT_STREQ(Case.pcszName, pInfo->szName) << Case.pcszText;
        }
        else
        {
            EXPECT_EQ(nullptr, pInfo) << Case.pcszText;
        }
    }
    // An ID that is not found is an ordinary answer and leaves no log line; only the null pointer
    // below is logged as an error.
    EXPECT_TRUE(m_Log.Texts().empty());

    EXPECT_EQ(nullptr, m_CharacterMgr.GetCharacter(NULL));
    EXPECT_TRUE(Logged("pcszRepresentID", "KCharacterMgr::GetCharacter"));
}

TEST_F(KCharacterMgrTest, FindCharacterMatchesTheWholeNameByteForByte)
{
    const std::string strGbkName = "\xD5\xC5\xC8\xFD";   // GBK bytes, stored unchanged
    WriteTables({NpcRow(1, "Guard", {"50"}), NpcRow(2, "Guard", {"20"}), NpcRow(3, strGbkName, {"60"}),
                 NpcRow(4, "guard", {"70"})});
    ASSERT_TRUE(m_CharacterMgr.Init());

    // the smallest represent ID wins, whatever the row order
    ASSERT_NE(nullptr, m_CharacterMgr.FindCharacter("Guard"));
    EXPECT_EQ(20u, m_CharacterMgr.FindCharacter("Guard")->dwRepresentID);
    EXPECT_EQ(70u, m_CharacterMgr.FindCharacter("guard")->dwRepresentID);
    ASSERT_NE(nullptr, m_CharacterMgr.FindCharacter(strGbkName.c_str()));
    EXPECT_EQ(60u, m_CharacterMgr.FindCharacter(strGbkName.c_str())->dwRepresentID);

    // Covers other case, a shorter and a longer text, the empty name, and the first two bytes of
    // the GBK name, so neither a prefix nor a case-blind match would pass.
    for (const char* pcszName : {"GUARD", "Guar", "Guards", "", "\xD5\xC5"})
        EXPECT_EQ(nullptr, m_CharacterMgr.FindCharacter(pcszName)) << pcszName;
    EXPECT_TRUE(m_Log.Texts().empty());

    EXPECT_EQ(nullptr, m_CharacterMgr.FindCharacter(NULL));
    EXPECT_TRUE(Logged("pcszName", "KCharacterMgr::FindCharacter"));
}

// Finding again walks the NPCs of one name in represent-ID order and wraps.
TEST_F(KCharacterMgrTest, FindNextCharacterWalksOneNameAscendingAndWraps)
{
    WriteTables({NpcRow(1, "Guard", {"50"}), NpcRow(2, "Guard", {"20"}), NpcRow(3, "Lady", {"30"}),
                 NpcRow(4, "Guard", {"90"})});
    ASSERT_TRUE(m_CharacterMgr.Init());

    struct CASE
    {
        const char* pcszName;
        DWORD       dwAfter;
        DWORD       dwFound;                        // 0: none
    } aCase[] = {
        {"Guard", 20, 50}, {"Guard", 50, 90}, {"Guard", 90, 20},   // on, on, round
        {"Guard", 30, 50}, {"Guard", 0, 20}, {"Guard", 1000, 20},  // after an ID of another name, or none
        {"Lady", 30, 30},                                           // the only one finds itself again
        {"Nobody", 20, 0},
    };
    for (const CASE& Case : aCase)
    {
        const KCHARACTER_INFO* pInfo = m_CharacterMgr.FindNextCharacter(Case.pcszName, Case.dwAfter);
        // Zero can stand for "none" because no record is filed under represent ID 0.
        EXPECT_EQ(Case.dwFound, pInfo ? pInfo->dwRepresentID : 0u) << Case.pcszName << " after " << Case.dwAfter;
    }
    EXPECT_TRUE(m_Log.Texts().empty());
}

TEST_F(KCharacterMgrTest, ForceTableFilesEveryRowAndAnEmptyIDUnderZero)
{
    WriteTables({NpcRow(1, "Guard", {"33"}, "", 2)},
                "ID\tName\n1\tLight\n2\tShadow\n\tNobody\n1\tSecond light\n");
    ASSERT_TRUE(m_CharacterMgr.Init());

    // Four rows give three entries: the second row with ID 1 does not replace "Light", and the row
    // with an empty ID goes under 0.
    EXPECT_EQ(3u, m_CharacterMgr.m_ForceMap.size());
    EXPECT_STREQ("Light", m_CharacterMgr.GetForceName(1));
    // Follows the link between the tables: the character's nForceID of 2 is the key into the force
    // map.
    EXPECT_STREQ("Shadow", m_CharacterMgr.GetForceName((DWORD)m_CharacterMgr.GetCharacter("33")->nForceID));
    EXPECT_STREQ("Nobody", m_CharacterMgr.GetForceName(0));
    EXPECT_EQ(0u, m_CharacterMgr.m_ForceMap[0].dwID);
    EXPECT_EQ(nullptr, m_CharacterMgr.GetForceName(3));
}

TEST_F(KCharacterMgrTest, TablesWithoutDataRowsFail)
{
    struct CASE
    {
        const char* pcszNpcTable;
        const char* pcszForceTable;
        const char* pcszCondition;
        const char* pcszFunction;
    };
    // The cases below keep only c_str() pointers, so these strings need names and must outlive the
    // loop.
    const std::string strRowUnended = NPC_HEADER + "\n" + NpcRow(1, "Guard", {"33"});                // H = 2
    const std::string strHeaderOnly = NPC_HEADER + "\n";                                          // H = 2
    const std::string strGood       = QVNpcTable({NpcRow(1, "Guard", {"33"})}, NPC_REPRESENT_IDS);   // H = 3
    const CASE Cases[] = {
        {strRowUnended.c_str(), FORCE_TABLE, "m_nCounts > 0", "KCharacterMgr::LoadNpcTemplate"},
        {strHeaderOnly.c_str(), FORCE_TABLE, "m_nCounts > 0", "KCharacterMgr::LoadNpcTemplate"},
        {NPC_HEADER.c_str(), FORCE_TABLE, "m_nCounts > 0", "KCharacterMgr::LoadNpcTemplate"},                 // H = 1
        {"", FORCE_TABLE, "m_nCounts > 0", "KCharacterMgr::LoadNpcTemplate"},                         // H = 0
        {strGood.c_str(), "ID\tName\n1\tLight", "nCounts > 0", "KCharacterMgr::LoadForceRelation"},
        {strGood.c_str(), "ID\tName\n", "nCounts > 0", "KCharacterMgr::LoadForceRelation"},
        {strGood.c_str(), "ID\tName", "nCounts > 0", "KCharacterMgr::LoadForceRelation"},
        {strGood.c_str(), "", "nCounts > 0", "KCharacterMgr::LoadForceRelation"},
    };
    for (const CASE& Case : Cases)
    {
        m_Client.WriteFile("settings/NpcTemplate.tab", Case.pcszNpcTable);
        m_Client.WriteFile("settings/RelationForce.tab", Case.pcszForceTable);
        // Both resets are needed in each round: an old log line could satisfy Logged, and
        // characters left by a round that failed only at the force table would still be in the
        // map.
        m_Log.Clear();
        m_CharacterMgr.UnInit();

        EXPECT_FALSE(m_CharacterMgr.Init()) << Case.pcszCondition;
        EXPECT_TRUE(Logged(Case.pcszCondition, Case.pcszFunction)) << Case.pcszCondition;
        // A failure is logged twice, by the loader with its own condition and by Init with
        // nRetCode.
        EXPECT_TRUE(Logged("nRetCode", "KCharacterMgr::Init"));
        EXPECT_TRUE(m_CharacterMgr.m_ForceMap.empty());
        // Only these cases leave the character side empty. When the force table fails, the NPC
        // table has already been loaded and stays.
        if (std::string(Case.pcszFunction) == "KCharacterMgr::LoadNpcTemplate")
        {
            EXPECT_TRUE(m_CharacterMgr.m_CharacterMap.empty());
            EXPECT_EQ(0, m_CharacterMgr.m_nCounts);
        }
    }
}

TEST_F(KCharacterMgrTest, MissingTablesFailAndAMissingForceTableKeepsTheCharacters)
{
    EXPECT_FALSE(m_CharacterMgr.Init());
    EXPECT_TRUE(Logged("piTabFile", "KCharacterMgr::LoadNpcTemplate"));
    EXPECT_TRUE(Logged("nRetCode", "KCharacterMgr::Init"));
    EXPECT_EQ(0, m_CharacterMgr.m_nCounts);

    // The second Init finds the NPC table and stops at the force table, so the one character
    // remains findable although Init returned false.
    WriteTables({NpcRow(1, "Guard", {"33"})}, nullptr);
    m_Log.Clear();
    EXPECT_FALSE(m_CharacterMgr.Init());
    EXPECT_TRUE(Logged("piTabFile", "KCharacterMgr::LoadForceRelation"));
    EXPECT_TRUE(Logged("nRetCode", "KCharacterMgr::Init"));
    EXPECT_EQ(1, m_CharacterMgr.m_nCounts);
    EXPECT_NE(nullptr, m_CharacterMgr.GetCharacter("33"));
    EXPECT_TRUE(m_CharacterMgr.m_ForceMap.empty());
}

TEST_F(KCharacterMgrTest, UnInitEmptiesBothTablesAndLookupsThenFindNothing)
{
    WriteTables({NpcRow(1, "Guard", {"33"})});
    ASSERT_TRUE(m_CharacterMgr.Init());

    m_CharacterMgr.UnInit();
    EXPECT_TRUE(m_CharacterMgr.m_CharacterMap.empty());
    EXPECT_TRUE(m_CharacterMgr.m_ForceMap.empty());
    EXPECT_EQ(0, m_CharacterMgr.m_nCounts);
    EXPECT_EQ(nullptr, m_CharacterMgr.GetCharacter("33"));
    EXPECT_EQ(nullptr, m_CharacterMgr.FindCharacter("Guard"));
    EXPECT_EQ(nullptr, m_CharacterMgr.GetForceName(1));
    EXPECT_TRUE(m_Log.Texts().empty());
}

TEST_F(KCharacterMgrTest, TextLongerThanTheRecordIsCutAndTerminated)
{
    const std::string strLong(300, 'N');
    WriteTables({NpcRow(1, strLong, {"33"}, strLong)},
                ("ID\tName\n1\t" + strLong + "\n").c_str());
    ASSERT_TRUE(m_CharacterMgr.Init());

    // Names and titles keep 127 bytes and force names 255, each followed by the terminator.
    EXPECT_EQ(std::string(127, 'N'), m_CharacterMgr.GetCharacter("33")->szName);
    EXPECT_EQ(std::string(127, 'N'), m_CharacterMgr.GetCharacter("33")->szTitle);
    EXPECT_EQ(std::string(255, 'N'), m_CharacterMgr.GetForceName(1));
}

// The light names reader gives, for every ID, the name of the record the
// character table files under it: generated tables with shared IDs, empty
// names, IDs that are not numbers, negative and zero IDs, names cut inside a
// double-byte character, and a last line without a line break.
TEST_F(KCharacterMgrTest, LoadCharacterNamesGivesTheNameOfEveryRecordTheTableFiles)
{
    const char* const aszID[] = {"", "0", "7", "33", "x9", " 12", "-1", "4000", "33abc", "+5", "99999999999", "29999"};
    // The fourth name is 126 + 2 = 128 bytes, so the cut at 127 keeps the first half of the
    // double-byte character and drops the second. Both readers must cut at the same byte.
    const std::string astrName[] = {"", "Guard", "\xB5\xB6\xBF\xCD", std::string(126, 'N') + "\xB5\xB6", std::string(200, 'L')};

    for (unsigned uSeed = 1; uSeed <= 6; ++uSeed)
    {
        SCOPED_TRACE("seed " + std::to_string(uSeed));
        unsigned                 uState = uSeed;
        // A small linear congruential generator, so a failing seed can be run again with the same
        // rows. It takes the upper bits because the low bits of such a generator repeat after
        // short periods.
        auto                     Next   = [&uState](unsigned uRange) {
            uState = uState * 1103515245u + 12345u;
            return (uState >> 16) % uRange;
        };
        std::vector<std::string> Rows;
        for (int nRow = 0; nRow < 40; ++nRow)
        {
            std::vector<std::string> IDs;
            // Draws 0 to 10 IDs, which never exceeds the cells NpcRow writes; a row that draws
            // none is not filed.
            for (unsigned n = Next(11); n > 0; --n)
                IDs.push_back(aszID[Next(sizeof(aszID) / sizeof(aszID[0]))]);
            Rows.push_back(NpcRow(nRow, astrName[Next(5)] + (Next(2) ? std::to_string(nRow) : ""), IDs,
                                  astrName[Next(5)]));
        }
        std::string strTable = QVNpcTable(Rows, NPC_REPRESENT_IDS);
        // Odd seeds end without a line break, so the 40th row is the last piece and goes unread;
        // even seeds have all 40 rows read.
        if (uSeed % 2)
            strTable.pop_back();   // the last line is not read either way
        m_Client.WriteFile("settings/NpcTemplate.tab", strTable);
        m_Client.WriteFile("settings/RelationForce.tab", FORCE_TABLE);

        KCHARACTER_NAMES Names;
        KCHARACTER_NAMES Titled;   // with the titles
        ASSERT_TRUE(LoadCharacterNames(&Names));
        ASSERT_TRUE(LoadCharacterNames(&Titled, TRUE));
        ASSERT_TRUE(m_CharacterMgr.Init());
        // These must be ASSERTs: the loop below indexes aEntry by the map's position and would run
        // past the end if the sizes differed.
        ASSERT_EQ(m_CharacterMgr.m_CharacterMap.size(), Names.aEntry.size());
        ASSERT_EQ(m_CharacterMgr.m_CharacterMap.size(), Titled.aEntry.size());
        size_t uEntry = 0;
        // Walks the map and both lists in step, which also requires the names reader to return its
        // entries in ascending represent-ID order.
        for (const auto& Entry : m_CharacterMgr.m_CharacterMap)
        {
            EXPECT_EQ(Entry.first, Names.aEntry[uEntry].dwRepresentID);
            EXPECT_STREQ(Entry.second.szName, Names.GetName(uEntry));
            EXPECT_STREQ("", Names.GetTitle(uEntry));
            EXPECT_EQ(Entry.first, Titled.aEntry[uEntry].dwRepresentID);
            EXPECT_STREQ(Entry.second.szName, Titled.GetName(uEntry));
            EXPECT_STREQ(Entry.second.szTitle, Titled.GetTitle(uEntry));
            ++uEntry;
        }
        // Empties the manager before the next seed, whose tables share IDs with this one.
        m_CharacterMgr.UnInit();
    }
    EXPECT_TRUE(m_Log.Texts().empty());
}

TEST_F(KCharacterMgrTest, LoadCharacterNamesFailsWithoutDataRowsAndNeedsNoForceTable)
{
    KCHARACTER_NAMES Names;
    // Puts in an old entry first, so the check after the failed call shows that the list is
    // emptied even when no table can be opened.
    Names.aEntry.push_back(KCHARACTER_NAMES::ENTRY{1, 0});
    Names.strText.assign("old", 4);

    EXPECT_FALSE(LoadCharacterNames(&Names));   // no table at all
    EXPECT_TRUE(Names.aEntry.empty());
    EXPECT_TRUE(Logged("piTabFile", "LoadCharacterNames"));

    m_Client.WriteFile("settings/NpcTemplate.tab", NPC_HEADER + "\n");
    EXPECT_FALSE(LoadCharacterNames(&Names));
    EXPECT_TRUE(Logged("nCounts > 0", "LoadCharacterNames"));

    // No force table has been written in this test, so success here shows that the names reader
    // works from the NPC table alone.
    WriteTables({NpcRow(1, "Guard", {"33"})}, NULL);
    ASSERT_TRUE(LoadCharacterNames(&Names));
    ASSERT_EQ(1u, Names.aEntry.size());
    EXPECT_STREQ("Guard", Names.GetName(0));
}

}  // namespace
