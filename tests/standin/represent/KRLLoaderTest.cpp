// The loader over an in-memory file system: the path rule, the cache, Reset
// and the lifetime of records, lookups and the log lines of bad files.
#include "standin/represent/KRLLoader.h"

#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

// The whole file system of these tests: path to contents. A path that is not in the map is a
// missing file.
std::map<std::string, std::string> s_Files;
std::map<std::string, int>         s_Reads;

// The reader handed to the loader. FALSE with *pbMissing set means there is no such file. It is a
// plain function with no object of its own, which is why its state sits in the two maps above.
BOOL ReadFakeFile(const char* pcszPath, std::vector<char>* pBuffer, BOOL* pbMissing)
{
    // Counted before the lookup, so attempts on missing files count too; a test below relies on
    // that.
    ++s_Reads[pcszPath];
    auto it    = s_Files.find(pcszPath);
    *pbMissing = it == s_Files.end();
    if (*pbMissing)
        return FALSE;
    pBuffer->assign(it->second.begin(), it->second.end());
    return TRUE;
}

// Builds a unit whose mesh name tells the versions of a file apart. Animation 7 has no name, and
// animation 9 is called "idle" in small letters, which the lookup tests need.
std::string UnitText(const char* pcszMesh)
{
    return std::string("[Unit]\nMDLFile = ") + pcszMesh +
           "\nSocket = 3, S_Hat, hat.obj\n"
           "[Animation]\nID = 7\nState = 4\nFile = fight.ani\nSocket = 5, S_RH, sword.obj\n"
           "[Animation]\nID = 9\nName = idle\nState = 1\nFile = idle.ani\n";
}

class KRLLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The maps outlive a single test, so each test has to start by emptying them.
        s_Files.clear();
        s_Reads.clear();
        // A new loader for each test begins with an empty cache, so the read counts start from
        // nothing.
        m_piLoader = new KRLLoader(ReadFakeFile);
    }
    void TearDown() override { m_piLoader->Release(); }

    KRLLoader* m_piLoader = nullptr;
};

TEST_F(KRLLoaderTest, FindsTheFileByThePathRuleAndReadsItOnce)
{
    // The text is read as a number, skipping leading blanks and stopping at the first other
    // character. The folder is that number rounded toward zero to a multiple of 400, so 401 gives
    // 400 and -5 gives 0. Both parts are padded to eight characters, the minus sign included.
    const struct
    {
        const char* pcszID;
        const char* pcszPath;
    } aCase[] = {
        {"33", "represent/rl/00000000/00000033.krl"},
        {"401", "represent/rl/00000400/00000401.krl"},
        {"-5", "represent/rl/00000000/-0000005.krl"},
        {"  1200x", "represent/rl/00001200/00001200.krl"},
    };
    for (const auto& Case : aCase)
    {
        // The path doubles as the mesh name, so the unit itself shows which file it was read from.
        s_Files[Case.pcszPath] = UnitText(Case.pcszPath);
        const KRLUnit* pUnit = m_piLoader->GetUnit(Case.pcszID);
        ASSERT_NE(pUnit, nullptr) << Case.pcszID;
        EXPECT_STREQ(pUnit->pModel->szMDLFile, Case.pcszPath);
        // The second call has to return the same pointer without another read.
        EXPECT_EQ(m_piLoader->GetUnit(Case.pcszID), pUnit);
        EXPECT_EQ(s_Reads[Case.pcszPath], 1);
    }
    // another text of the same number is the same unit
    EXPECT_EQ(m_piLoader->GetUnit("33 knights"), m_piLoader->GetUnit("+33"));
    EXPECT_EQ(s_Reads["represent/rl/00000000/00000033.krl"], 1);
}

TEST_F(KRLLoaderTest, AMissingOrMalformedFileGivesNullAndOneLogLine)
{
    KLogCapture Log;
    // Slot 13 is one past the last slot, which makes the parser refuse the file.
    s_Files["represent/rl/00000000/00000034.krl"] = "[Unit]\nMDLFile = a.obj\nSocket = 13, S, m.obj\n";

    EXPECT_EQ(m_piLoader->GetUnit("33"), nullptr);
    // Failures are remembered as well: the second call for 33 neither reads nor logs again.
    EXPECT_EQ(m_piLoader->GetUnit("33"), nullptr);
    EXPECT_EQ(m_piLoader->GetUnit("34"), nullptr);
    EXPECT_EQ(m_piLoader->GetUnit("34"), nullptr);
    EXPECT_EQ(m_piLoader->GetUnit(nullptr), nullptr);

    std::vector<std::string> aLine = Log.Texts();
    // Five calls give three lines: one each for 33, 34 and the null ID.
    ASSERT_EQ(aLine.size(), 3u);
    EXPECT_EQ(aLine[0], "BraskRepresent: no represent file represent/rl/00000000/00000033.krl for ID 33");
    EXPECT_EQ(aLine[1], "BraskRepresent: represent file represent/rl/00000000/00000034.krl refused, "
                        "line 3: socket slot \"13\" is not a number from 0 to 12");
    EXPECT_NE(aLine[2].find("QVLOG_PROCESS_ERROR(pcszRepresentID)"), std::string::npos);
    // Asked for twice but looked for once.
    EXPECT_EQ(s_Reads["represent/rl/00000000/00000033.krl"], 1);

    // the file appears; Reset lets the loader see it
    s_Files["represent/rl/00000000/00000033.krl"] = UnitText("new.obj");
    // The file is there now, yet the remembered miss still answers until Reset forgets it.
    EXPECT_EQ(m_piLoader->GetUnit("33"), nullptr);
    EXPECT_TRUE(m_piLoader->Reset());
    ASSERT_NE(m_piLoader->GetUnit("33"), nullptr);
}

TEST_F(KRLLoaderTest, RecordsHandedOutBeforeResetStayReadable)
{
    s_Files["represent/rl/00000000/00000033.krl"] = UnitText("old.obj");
    const KRLUnit* pOld = m_piLoader->GetUnit("33");
    ASSERT_NE(pOld, nullptr);
    // Points into the old unit, so it has to survive Reset together with that unit.
    const KRLAnimation* pOldAnimation = m_piLoader->GetAnimation(pOld, 7);
    ASSERT_NE(pOldAnimation, nullptr);

    s_Files["represent/rl/00000000/00000033.krl"] = UnitText("new.obj");
    EXPECT_TRUE(m_piLoader->Reset());
    EXPECT_TRUE(m_piLoader->Reset());     // twice: nothing is retired twice
    // The first Reset retired the one cached unit, and the second found the cache empty.
    EXPECT_EQ(m_piLoader->GetRetiredCount(), 1u);

    const KRLUnit* pNew = m_piLoader->GetUnit("33");
    ASSERT_NE(pNew, nullptr);
    // The old unit is still alive, so the new one cannot have its address.
    EXPECT_NE(pNew, pOld);
    EXPECT_STREQ(pNew->pModel->szMDLFile, "new.obj");
    EXPECT_EQ(s_Reads["represent/rl/00000000/00000033.krl"], 2);

    // the old records are whole (the sanitizers would see a freed one) and still served
    EXPECT_STREQ(pOld->pModel->szMDLFile, "old.obj");
    EXPECT_STREQ(pOld->pModel->pSockets[0].szMeshFile, "hat.obj");
    EXPECT_STREQ(pOldAnimation->pSockets[0].szSocketName, "S_RH");
    // Lookups have to accept a retired unit as well as a current one.
    EXPECT_EQ(m_piLoader->GetAnimation(pOld, 7), pOldAnimation);
    EXPECT_EQ(m_piLoader->GetAnimationID(pOld, "Idle"), 9u);
}

TEST_F(KRLLoaderTest, LooksUpAnimationsByIDAndByName)
{
    s_Files["represent/rl/00000000/00000033.krl"] = UnitText("a.obj");
    // Neither animation has a name, so "Idle" can be found by the state alone: ID 4 is in state 1,
    // while ID 3 is in state 2.
    s_Files["represent/rl/00000000/00000035.krl"] =
        "[Unit]\nMDLFile = b.obj\n[Animation]\nID = 3\nState = 2\nFile = walk.ani\n"
        "[Animation]\nID = 4\nState = 1\nFile = stand.ani\n";
    // With neither a name nor a state, this animation must not be taken for the idle one.
    s_Files["represent/rl/00000000/00000036.krl"] = "[Unit]\nMDLFile = c.obj\n[Animation]\nID = 3\nFile = walk.ani\n";
    const KRLUnit* pNamed    = m_piLoader->GetUnit("33");
    const KRLUnit* pUnnamed  = m_piLoader->GetUnit("35");
    const KRLUnit* pNoIdle   = m_piLoader->GetUnit("36");
    ASSERT_TRUE(pNamed && pUnnamed && pNoIdle);

    // Gives the record inside the unit itself, not a copy; ID 9 is the second animation.
    EXPECT_EQ(m_piLoader->GetAnimation(pNamed, 9), &pNamed->pAnimations[1]);
    EXPECT_EQ(m_piLoader->GetAnimation(pNamed, 8), nullptr);
    EXPECT_EQ(m_piLoader->GetAnimationID(pNamed, "Idle"), 9u);       // names ignore letter case
    EXPECT_EQ(m_piLoader->GetAnimationID(pNamed, "Run"), 0u);
    EXPECT_EQ(m_piLoader->GetAnimationID(pUnnamed, "Idle"), 4u);     // the first one in state 1
    EXPECT_EQ(m_piLoader->GetAnimationID(pNoIdle, "Idle"), 0u);

    // a pointer the loader never handed out is refused, not read
    KLogCapture Log;
    // The copy has the same contents at another address, so being refused shows that units are
    // recognised by address.
    KRLUnit     Foreign = *pNamed;
    EXPECT_EQ(m_piLoader->GetAnimation(&Foreign, 9), nullptr);
    EXPECT_EQ(m_piLoader->GetAnimationID(&Foreign, "Idle"), 0u);
    EXPECT_EQ(m_piLoader->GetAnimation(nullptr, 9), nullptr);
    EXPECT_EQ(m_piLoader->GetAnimationID(pNamed, nullptr), 0u);
    // One line for each of the four refused calls.
    EXPECT_EQ(Log.Texts().size(), 4u);
}

}  // namespace
