// The scene character on the recording engine and the in-memory loader: what
// a load, a play and the engine's notifications load, unload and show.
#include "tests/represent/KRLTestBed.h"

#include "tables/KCharacterMgr.h"

#include <string.h>

namespace
{

using ::testing::ElementsAre;

// Each test starts with a context whose character already has a scene, and with an empty call
// record. The loader starts without units: a test adds its own before it loads "401".
class KRLCharacterTest : public KRepresentTest
{
protected:
    void SetUp() override
    {
        KRepresentTest::SetUp();
        MakeScene();
        // Attaching the engine and making the scene record calls of their own, such as
        // engine.NewScene. They are dropped here, so that what a test reads comes from its own
        // steps.
        m_Engine.ClearCalls();
    }

    // the sockets that hold a model, by index
    std::vector<int> LoadedSockets()
    {
        // The indices come out in ascending order whatever order the sockets were loaded in, so a
        // test can state them with ElementsAre.
        std::vector<int> anIndex;
        for (int nIndex = 0; nIndex < KRLCHARACTER_SOCKET_COUNT; ++nIndex)
            if (m_pCharacter->m_RenderData.HasLoadedSocket(nIndex))
                anIndex.push_back(nIndex);
        return anIndex;
    }

    // Reads the socket's entry directly and does not ask whether a model is loaded there; nIndex
    // has to be a valid socket index.
    std::string SocketFile(int nIndex) { return m_pCharacter->m_RenderData.m_aSocket[nIndex].szFilePath; }
};

// Builds a record by value for the caption test. Everything but the ID and the two texts is zero,
// and an empty pcszTitle makes a character without a title. Both texts must fit their arrays,
// since strcpy does not check the length.
KCHARACTER_INFO Record(const char* pcszName, const char* pcszTitle)
{
    KCHARACTER_INFO Character;
    memset(&Character, 0, sizeof(Character));
    Character.dwRepresentID = 401;
    strcpy(Character.szName, pcszName);
    strcpy(Character.szTitle, pcszTitle);
    return Character;
}

// The unit fills sockets 4 and 7. Animation 10 brings socket 2, animation 11 brings 1 and 4, so 4
// is claimed by both the unit and animation 11. The mesh left in socket 4 shows which of the two
// was applied last.
TEST_F(KRLCharacterTest, AnimationSocketsFirstThenTheUnitsWhichDecidesASharedSlot)
{
    // AddUnit gives back the new unit and each Add call gives back the same one, so the whole
    // chain describes unit 401.
    m_Loader.AddUnit("401", "npc.mdl")
        .AddSocket(4, "S_Hand", "unit4.mesh")
        .AddSocket(7, "S_Back", "unit7.mesh")
        .AddAnimation(10, "Wave", "wave.ani", 1, { { 2, "S_Head", "anim2.mesh", "" } })
        .AddAnimation(11, "Attack", "attack.ani", 1,
                      { { 1, "S_Foot", "anim1.mesh", "" }, { 4, "S_Hand", "anim4.mesh", "" } });

    ASSERT_TRUE(m_pCharacter->LoadModel("401"));
    // A load alone fills the unit's own sockets; those of an animation come with its play.
    EXPECT_THAT(LoadedSockets(), ElementsAre(4, 7));

    ASSERT_TRUE(m_pCharacter->PlayAnimation(10));
    EXPECT_THAT(LoadedSockets(), ElementsAre(2, 4, 7));

    // socket 2 of the animation before goes; 4 is the unit's mesh
    ASSERT_TRUE(m_pCharacter->PlayAnimation(11));
    EXPECT_THAT(LoadedSockets(), ElementsAre(1, 4, 7));
    EXPECT_EQ("anim1.mesh", SocketFile(1));
    // The index list alone cannot tell who won socket 4, as it is filled either way; the file path
    // can.
    EXPECT_EQ("unit4.mesh", SocketFile(4));
    EXPECT_EQ("unit7.mesh", SocketFile(7));
    EXPECT_EQ(11u, m_pCharacter->m_dwAnimationID);
    // The first argument is the engine's play mode, not the file's: nPlayMode 1 arrives as 2 here,
    // and nPlayMode 0 arrives as 3 in the next test. The 1.5 is the speed AddAnimation gives to
    // all animations.
    EXPECT_THAT(m_Engine.CallsNamed("PlayAnimation"),
                ElementsAre("npc.mdl.PlayAnimation(2,\"wave.ani\",1.5,0,[0,0],0,0)",
                            "npc.mdl.PlayAnimation(2,\"attack.ani\",1.5,0,[0,0],0,0)"));
    EXPECT_TRUE(m_Log.Texts().empty());
}

// The test stands in for the engine: it hands the character a controller with a play mode and a
// model, as the engine would at the end of an animation. Only the play-once one may change the
// current animation, from 2 to 1, the one named Idle.
TEST_F(KRLCharacterTest, APlayOnceAnimationFallsBackToIdleALoopingOneGoesOn)
{
    m_Loader.AddUnit("401", "npc.mdl")
        .AddAnimation(1, "Idle", "idle.ani", 1)
        .AddAnimation(2, "Attack", "attack.ani", 0)
        .AddAnimation(3, "Run", "run.ani", 1);
    ASSERT_TRUE(m_pCharacter->LoadModel("401"));
    IQV3DModel* p3DModel = m_Engine.Find("npc.mdl");

    ASSERT_TRUE(m_pCharacter->PlayAnimation(2));
    EXPECT_EQ(2u, m_pCharacter->m_dwAnimationID);
    KFakePlayController Once(QV3D_PLAY_ONCE, p3DModel);
    EXPECT_EQ(S_OK, m_pCharacter->OnPlayAnimationFinish(&Once));
    EXPECT_EQ(1u, m_pCharacter->m_dwAnimationID);
    EXPECT_THAT(m_Engine.CallsNamed("PlayAnimation"),
                ElementsAre("npc.mdl.PlayAnimation(3,\"attack.ani\",1.5,0,[0,0],0,0)",
                            "npc.mdl.PlayAnimation(2,\"idle.ani\",1.5,0,[0,0],0,0)"));

    // Run is played before the record is cleared, so the empty check at the end covers the three
    // notifications that follow: the looping one, the ignored one and the null one.
    ASSERT_TRUE(m_pCharacter->PlayAnimation(3));
    m_Engine.ClearCalls();
    KFakePlayController Loop(QV3D_PLAY_LOOP, p3DModel);
    EXPECT_EQ(S_OK, m_pCharacter->OnPlayAnimationFinish(&Loop));
    EXPECT_EQ(3u, m_pCharacter->m_dwAnimationID);

    // an object that ignores the engine, and a null controller
    m_pCharacter->m_nObjectState = 2;
    // The same controller that led to idle above is used on purpose: with state 2 it is answered
    // with S_OK but the animation stays 3.
    EXPECT_EQ(S_OK, m_pCharacter->OnPlayAnimationFinish(&Once));
    // Back to 0 before the null controller, so that its E_FAIL is seen on an object that does
    // listen to the engine.
    m_pCharacter->m_nObjectState = 0;
    EXPECT_EQ(E_FAIL, m_pCharacter->OnPlayAnimationFinish(NULL));
    EXPECT_EQ(3u, m_pCharacter->m_dwAnimationID);
    EXPECT_TRUE(m_Engine.CallsNamed("PlayAnimation").empty());
    EXPECT_TRUE(m_Log.Texts().empty());
}

// An effect belongs to its socket and not to the animation: a second play must neither drop nor
// reload it. It goes when the engine reports its end, and the socket's mesh stays.
TEST_F(KRLCharacterTest, ASocketKeepsItsEffectAcrossPlaysAndAFinishedEffectGoes)
{
    m_Loader.AddUnit("401", "npc.mdl").AddSocket(3, "S_Hand", "sword.mesh", "glow.sfx").AddAnimation(1, "Idle", "idle.ani", 1);

    ASSERT_TRUE(m_pCharacter->LoadModel("401"));
    ASSERT_TRUE(m_pCharacter->PlayAnimation());
    ASSERT_TRUE(m_pCharacter->PlayAnimation());
    // Effects have an index of their own: the one given with socket 3 is found under 6 here.
    EXPECT_TRUE(m_pCharacter->m_RenderData.HasLoadedSocketSFX(6));
    // The text includes the first argument, so loads of other files do not count. Two plays after
    // the load and still one load of glow.sfx means the second play kept it.
    EXPECT_EQ(1u, m_Engine.CallsNamed("LoadResourceFromFile(\"glow.sfx\"").size());
    // PlayAnimation without an ID ended up at 1, the animation this unit calls Idle.
    EXPECT_EQ(1u, m_pCharacter->m_dwAnimationID);

    // The controller carries the effect's model instead of the main mesh, and that is how the
    // character can tell which of its models has finished.
    KFakePlayController Effect(QV3D_PLAY_ONCE_SFX, m_Engine.Find("glow.sfx"));
    EXPECT_EQ(S_OK, m_pCharacter->OnPlayAnimationFinish(&Effect));
    EXPECT_FALSE(m_pCharacter->m_RenderData.HasLoadedSocketSFX(6));
    EXPECT_TRUE(m_pCharacter->m_RenderData.HasLoadedSocket(3));
    EXPECT_TRUE(m_Log.Texts().empty());
}

// A failed load does not fall back to the model before it: main mesh, sockets and unit pointer are
// all gone afterwards, so the character is left empty and not half old.
TEST_F(KRLCharacterTest, AUnitTheLoaderDoesNotKnowLeavesNoModel)
{
    m_Loader.AddUnit("401", "npc.mdl").AddSocket(2, "S_Head", "hat.mesh").AddAnimation(1, "Idle", "idle.ani", 1);
    ASSERT_TRUE(m_pCharacter->LoadModel("401"));
    ASSERT_TRUE(m_pCharacter->m_RenderData.HasLoadedMDL());

    m_Log.Clear();
    EXPECT_FALSE(m_pCharacter->LoadModel("999"));
    EXPECT_THAT(Logged(), ElementsAre(KProcessError("m_pUnit", "KRLCharacter::LoadModel")));
    EXPECT_FALSE(m_pCharacter->m_RenderData.HasLoadedMDL());
    EXPECT_TRUE(LoadedSockets().empty());
    EXPECT_EQ(nullptr, m_pCharacter->m_pUnit);

    // nothing to play, and the loader is not asked
    m_Loader.m_aCall.clear();
    // Without a unit a play succeeds and does nothing. The fake loader records questions about an
    // unknown unit too, so a play that passed the null unit on would show up as GetAnimation(?,1).
    EXPECT_TRUE(m_pCharacter->PlayAnimation(1));
    EXPECT_TRUE(m_pCharacter->PlayAnimation());
    EXPECT_TRUE(m_Loader.m_aCall.empty());
}

TEST_F(KRLCharacterTest, SmallCases)
{
    m_Loader.AddUnit("401", "npc.mdl").AddAnimation(1, "Idle", "idle.ani", 1);

    // no ID, no scene: both are refused with their names
    EXPECT_FALSE(m_pCharacter->LoadModel(NULL));
    EXPECT_FALSE(m_pCharacter->AttachScene(NULL));
    EXPECT_THAT(Logged(), ElementsAre(KProcessError("pcszRepresentID", "KRLCharacter::LoadModel"),
                                      KProcessError("prlScene", "KRLCharacter::AttachScene")));

    // ID 0 asks nothing of the loader
    ASSERT_TRUE(m_pCharacter->LoadModel("401"));
    m_Loader.m_aCall.clear();
    // 0 is also what the loader's GetAnimationID gives for a name it does not know, so a play of 0
    // has to be a harmless success.
    EXPECT_TRUE(m_pCharacter->PlayAnimation(0));
    EXPECT_TRUE(m_Loader.m_aCall.empty());

    // an animation the unit does not have
    m_Log.Clear();
    // Unlike 0, an ID such as 77 is a real request: the loader answers NULL and the play fails
    // with a log line.
    EXPECT_FALSE(m_pCharacter->PlayAnimation(77));
    EXPECT_THAT(Logged(), ElementsAre(KProcessError("prlAnimation", "KRLCharacter::PlayAnimation")));

    // SetPosition reaches the main mesh
    m_Engine.ClearCalls();
    EXPECT_TRUE(m_pCharacter->SetPosition(1.0f, 2.0f, 3.0f));
    EXPECT_THAT(m_Engine.CallsNamed("SetTranslation"), ElementsAre("npc.mdl.SetTranslation((1,2,3))"));
}

// Socket indices and play modes come from files and select table entries, so both ends of each
// range are tried: sockets 13 and -1 around a good 5, play modes 2 and -1 around the valid 0 and
// 1.
TEST_F(KRLCharacterTest, ValuesFromRepresentFilesThatIndexNoTableAreRefused)
{
    m_Loader.AddUnit("401", "npc.mdl")
        .AddSocket(13, "S_Bad", "bad13.mesh")
        .AddSocket(5, "S_Back", "cape.mesh")
        .AddSocket(-1, "S_Bad", "badm1.mesh")
        .AddAnimation(1, "Idle", "idle.ani", 1)
        .AddAnimation(2, "Odd", "odd.ani", 2, { { 1, "S_Foot", "boot.mesh", "" } })
        .AddAnimation(3, "Negative", "neg.ani", -1);

    // the two bad entries are left out; the rest of the unit loads
    EXPECT_TRUE(m_pCharacter->LoadModel("401"));
    EXPECT_THAT(LoadedSockets(), ElementsAre(5));
    // One line for each refused socket, 13 and -1, and none for 5.
    EXPECT_EQ(2u, m_Log.Texts().size());
    for (const std::string& strLine : Logged())
        EXPECT_EQ(0u, strLine.find("QVLOG_CHECK_ERROR(pSocket->nIndex >= 0")) << strLine;
    // Both refused meshes have "bad" in their file names, so an empty list means the engine was
    // never asked to load them.
    EXPECT_TRUE(m_Engine.CallsNamed("bad").empty());

    // a play mode that is neither once nor loop changes nothing
    ASSERT_TRUE(m_pCharacter->PlayAnimation());
    m_Engine.ClearCalls();
    m_Log.Clear();
    EXPECT_FALSE(m_pCharacter->PlayAnimation(2));
    EXPECT_FALSE(m_pCharacter->PlayAnimation(3));
    const std::string strRefused = KProcessError(
        "prlAnimation->nPlayMode >= 0 && prlAnimation->nPlayMode < KRLCHARACTER_PLAY_MODE_COUNT",
        "KRLCharacter::PlayAnimation");
    EXPECT_THAT(Logged(), ElementsAre(strRefused, strRefused));
    // The mode is checked before anything is touched. Animation 2 would bring boot.mesh into
    // socket 1, yet no engine call is made, the current animation stays 1 and only socket 5 is
    // filled.
    EXPECT_TRUE(m_Engine.Calls().empty());
    EXPECT_EQ(1u, m_pCharacter->m_dwAnimationID);
    EXPECT_THAT(LoadedSockets(), ElementsAre(5));
}

// Each case sets a record and the two show flags, loads the unit again and compares the caption
// calls in their exact order. A change in the order of the calls fails this test even if the
// result on screen is the same.
TEST_F(KRLCharacterTest, CaptionsWithAndWithoutARecordAndATitle)
{
    // Replaces the 100 that AddUnit gives; the cases below expect a caption height of 150 for this
    // 120.
    m_Loader.AddUnit("401", "npc.mdl").Model.fHeight = 120.0f;
    // 0xFF24DB2B as the engine's r, g, b, a: 0x24, 0xDB, 0x2B and 0xFF over 255
    const std::string strColour = "(0.141176477,0.858823597,0.168627456,1)";

    // the NPC shown at start-up has no record: no caption at all
    ASSERT_TRUE(m_pCharacter->LoadModel("401"));
    EXPECT_TRUE(m_Engine.CallsNamed("Caption").empty());

    KCHARACTER_INFO Guard    = Record("Guard", "Captain");
    KCHARACTER_INFO Untitled = Record("Smith", "");
    struct CASE
    {
        const KCHARACTER_INFO*   pCharacter;
        BOOL                     bShowName;
        BOOL                     bShowTitle;
        // Caption 3 is the name and caption 2 the title, which is put between < and >. An empty
        // title is hidden even when bShowTitle is TRUE, as the Smith case shows.
        std::vector<std::string> aCall;
    } aCase[] = {
        { &Guard, TRUE, TRUE,
          { "npc.mdl.SetCaption(3,\" \")", "npc.mdl.SetPercentageVisible(0)", "npc.mdl.SetCaptionVisible(3,1)",
            "npc.mdl.SetCaption(3,\"Guard\")", "npc.mdl.SetCaptionColor(3," + strColour + ")",
            "npc.mdl.SetCaptionVisible(2,1)", "npc.mdl.SetCaption(2,\"<Captain>\")",
            "npc.mdl.SetCaptionColor(2," + strColour + ")", "npc.mdl.SetCaptionHeight(150)" } },
        { &Untitled, TRUE, TRUE,
          { "npc.mdl.SetCaption(3,\" \")", "npc.mdl.SetPercentageVisible(0)", "npc.mdl.SetCaptionVisible(3,1)",
            "npc.mdl.SetCaption(3,\"Smith\")", "npc.mdl.SetCaptionColor(3," + strColour + ")",
            "npc.mdl.SetCaptionVisible(2,0)", "npc.mdl.SetCaptionHeight(150)" } },
        { &Guard, FALSE, FALSE,
          { "npc.mdl.SetCaption(3,\" \")", "npc.mdl.SetPercentageVisible(0)", "npc.mdl.SetCaptionVisible(3,0)",
            "npc.mdl.SetCaptionVisible(2,0)", "npc.mdl.SetCaptionHeight(150)" } },
    };
    for (const CASE& Case : aCase)
    {
        // The outer m_pCharacter is the scene character, the inner one its record. Only the
        // pointer is stored, so the record must live as long as it is set.
        m_pCharacter->m_pCharacter = Case.pCharacter;
        m_pCharacter->m_bShowName  = Case.bShowName;
        m_pCharacter->m_bShowTitle = Case.bShowTitle;
        m_Engine.ClearCalls();
        EXPECT_TRUE(m_pCharacter->LoadModel("401"));
        // the captions of the load (the unload before it clears the old ones)
        std::vector<std::string> aCall;
        // SetPercentageVisible has no "Caption" in its name and is therefore searched for
        // separately.
        for (const std::string& strCall : m_Engine.Calls())
            if ((strCall.find("Caption") != std::string::npos || strCall.find("Percentage") != std::string::npos) &&
                strCall.find("ClearCaption") == std::string::npos)
                aCall.push_back(strCall);
        EXPECT_EQ(Case.aCall, aCall) << Case.pCharacter->szName << Case.bShowName;
    }
    EXPECT_TRUE(m_Log.Texts().empty());

    // a record without a main mesh cannot get captions
    m_pCharacter->Reset();
    EXPECT_FALSE(m_pCharacter->UpdateCaption());
    EXPECT_THAT(Logged(), ElementsAre(KProcessError("m_RenderData.HasLoadedMDL()", "KRLCharacter::UpdateCaption")));
    // Guard ends with this function but the character lives until TearDown, so the pointer must
    // not stay behind.
    m_pCharacter->m_pCharacter = NULL;
}

}  // namespace
