/*
 * Drives one KAnimationModel through loading, binding, playback and unloading against a recording
 * engine, and compares the text and order of the engine calls and log lines that follow. A test
 * usually loads a visible main mesh, clears the recorded calls, runs one operation and then checks
 * what that operation alone produced. Failures are arranged beforehand by naming the engine call
 * that is to fail; such a failure is spent once it has struck, so later calls of that name succeed
 * again. Parts, sockets, slots and effects hang on the main mesh, and much of what is checked is
 * that they are given back before whatever holds them. The teardown requires a successful Reset,
 * so a test must leave the model in a state that can still be unloaded.
 */
#include "model/KAnimationModel.h"
#include "tests/model/KModelTestFixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{

// The model is a member and so is destroyed after TearDown. It has to be empty by then, because
// its destructor gives nothing back and only logs what is still loaded.
class KAnimationModelTest : public KModelTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the model and torn down after it, since the model
        // works on the base's scene, scene object and engine.
        KModelTest::SetUp();
        m_Model.Init(&m_Object);
        // Init sets the scene pointer to null, so the scene has to be handed over after Init. Set
        // earlier, it would be lost, and operations such as SetMDLSelectable would fail for want
        // of a scene.
        m_Model.m_pRLScene = &m_Scene;
    }

    void TearDown() override
    {
        // Unloading takes render entities out of the scene and event handlers off the controllers,
        // so it must run while the base fixture still stands.
        EXPECT_EQ(S_OK, m_Model.Reset());
        KModelTest::TearDown();
    }

    // a visible main mesh "body.mdl", the calls of its load forgotten
    void LoadBody()
    {
        // The visible flag is set first because LoadMDL reads it: only then does the mesh enter
        // the scene during the load. Tests that expect RemoveRenderEntity later depend on this.
        ASSERT_EQ(S_OK, m_Model.SetMDLVisible(TRUE));
        ASSERT_EQ(S_OK, m_Model.LoadMDL("body.mdl", 1.0f, 0, 0, 0, FALSE));
        m_Engine.ClearCalls();
        m_Log.Clear();
    }

    // The empty material path means that no material is loaded, whereas NULL would make the load
    // fail. A failed assertion in here leaves only the helper; the test that called it carries on
    // with its next line.
    void LoadSocket(int nIndex, const char* pcszName, const char* pcszMesh)
    {
        ASSERT_EQ(S_OK, m_Model.LoadSocket(nIndex, pcszName, pcszMesh, "", 1.0f, 0, 0, FALSE));
    }

    KAnimationModel m_Model;
};

// A second Init changes the scene object and drops the scene but leaves the collections as they
// are. An entry changed between the two calls serves as the marker for that.
TEST_F(KAnimationModelTest, InitSizesTheCollectionsOnce)
{
    // Effects come in pairs: 7 parts give 14 equipment effects and 13 sockets give 26 socket
    // effects. The owner of an effect is its index divided by two, so effects 4 and 5 belong to
    // part or socket 2.
    EXPECT_EQ(7u, m_Model.m_aModel.size());
    EXPECT_EQ(13u, m_Model.m_aSocket.size());
    EXPECT_EQ(81u, m_Model.m_aMDLSFX.size());
    EXPECT_EQ(14u, m_Model.m_aEquipSFX.size());
    EXPECT_EQ(26u, m_Model.m_aSocketSFX.size());
    EXPECT_EQ(&m_Scene, m_Model.GetRLScene());
    // Entry 80 is the last of the 81, so the default of being bound to the main mesh has reached
    // the end of the collection.
    EXPECT_TRUE(m_Model.m_aMDLSFX[80].bBindToMDL);

    // Binding is TRUE by default. If the second Init built the entries anew, this FALSE would be
    // gone.
    m_Model.m_aMDLSFX[3].bBindToMDL = FALSE;
    KTestSceneObject Other;
    EXPECT_EQ(S_OK, m_Model.Init(&Other));
    EXPECT_EQ(&Other, m_Model.m_pRLSceneObject);
    EXPECT_EQ(nullptr, m_Model.m_pRLScene);
    EXPECT_FALSE(m_Model.m_aMDLSFX[3].bBindToMDL);
    EXPECT_EQ(81u, m_Model.m_aMDLSFX.size());
}

TEST_F(KAnimationModelTest, DestructorOnlyReportsWhatIsLoaded)
{
    // These pointers outlive the inner block. Once the model is destroyed they are the only way
    // left to release what it had loaded.
    IQV3DModel* pBody = NULL;
    IQV3DModel* pSocket = NULL;
    {
        KAnimationModel Model;
        Model.Init(&m_Object);
        Model.m_pRLScene = &m_Scene;
        ASSERT_EQ(S_OK, Model.LoadMDL("body.mdl", 1.0f, 0, 0, 0, FALSE));
        ASSERT_EQ(S_OK, Model.LoadSocket(4, "S_x", "hat.mesh", "", 1.0f, 0, 0, FALSE));
        pBody   = Model.m_MDL.p3DModel;
        pSocket = Model.m_aSocket[4].p3DModel;
        // Cleared as the last act inside the block, so that whatever is recorded afterwards comes
        // from the destructor alone.
        m_Engine.ClearCalls();
        m_Log.Clear();
    }
    EXPECT_TRUE(m_Engine.Calls().empty());
    // The destructor checks the sockets before the main mesh, and only the one loaded socket out
    // of 13 adds a line.
    EXPECT_EQ((std::vector<std::string>{ KCheckError("!HasLoadedSocket(nIndex)", "KAnimationModel::~KAnimationModel"),
                                         KCheckError("!HasLoadedMDL()", "KAnimationModel::~KAnimationModel") }),
              KWithoutLines(Logged()));
    // what the destructor left behind is given back by hand
    EXPECT_EQ(S_OK, KModel::UnloadModel(&m_Scene, &pSocket, NULL));
    // The socket's model is released before the body it is bound to, the same order that Reset
    // keeps.
    EXPECT_EQ(S_OK, KModel::UnloadMDL(&m_Scene, &pBody, &m_Object, FALSE, FALSE));
}

// Both flags may be set with no mesh loaded. They are then only stored, without an engine call,
// and take effect during the load.
TEST_F(KAnimationModelTest, FlagsSetBeforeLoadingAreUsedByLoadMDL)
{
    EXPECT_EQ(S_OK, m_Model.SetMDLVisible(TRUE));
    EXPECT_EQ(S_OK, m_Model.SetMDLSelectable(TRUE));
    EXPECT_TRUE(m_Engine.Calls().empty());

    ASSERT_EQ(S_OK, m_Model.LoadMDL("body.mdl", 2.0f, 3, 4, 1, FALSE));
    // The third value of AddRenderEntity is the selectable flag, 1 here and 0 for a mesh loaded
    // without it. The single scale 2 is spread over all three axes, and 3, 4 and 1 arrive as the
    // two detail values and the bone level.
    EXPECT_EQ((std::vector<std::string>{ "LoadResourceFromFile(\"body.mdl\",0,0x438)", "scene.AddRenderEntity(body.mdl,2,1,1)",
                                         "body.mdl.c0.RegisterEventHandler(obj)", "body.mdl.c1.RegisterEventHandler(obj)",
                                         "body.mdl.SetScaling((2,2,2))", "body.mdl.SetDetail(3,4)", "body.mdl.SetBoneLODLevel(1)" }),
              m_Engine.Calls());
    // A selectable mesh is also entered in the map from model to scene object. The entry has to go
    // when the mesh stops being selectable, which VisibilityAndSelectionFollowTheMesh checks.
    EXPECT_EQ(1u, m_Scene.ModelMgr.m_aModelToSceneObject.count(m_Model.m_MDL.p3DModel));
    EXPECT_TRUE(m_Model.HasLoadedMDL());
    EXPECT_TRUE(m_Model.IsMDLSelectable());
    EXPECT_STREQ("body.mdl", m_Model.m_MDL.szFilePath);

    // the same path again: no reload
    m_Engine.ClearCalls();
    // Loading the same path keeps the model pointer, the scene entry and the event handlers.
    // Scale, detail and bone level are still applied again, so the new values 0.5, 1, 2 and 0 are
    // not lost.
    IQV3DModel* pBody = m_Model.m_MDL.p3DModel;
    ASSERT_EQ(S_OK, m_Model.LoadMDL("body.mdl", 0.5f, 1, 2, 0, FALSE));
    EXPECT_EQ(pBody, m_Model.m_MDL.p3DModel);
    EXPECT_EQ((std::vector<std::string>{ "body.mdl.SetScaling((0.5,0.5,0.5))", "body.mdl.SetDetail(1,2)", "body.mdl.SetBoneLODLevel(0)" }),
              m_Engine.Calls());
}

// The stored path is overwritten before it is tested, so a refused empty path leaves a loaded mesh
// with an empty szFilePath. Whether a mesh is loaded must therefore be asked of HasLoadedMDL, not
// read from the path.
TEST_F(KAnimationModelTest, LoadMDLEmptyPathKeepsTheMesh)
{
    LoadBody();
    EXPECT_EQ(E_FAIL, m_Model.LoadMDL("", 1.0f, 0, 0, 0, FALSE));
    EXPECT_TRUE(m_Model.HasLoadedMDL());
    EXPECT_STREQ("", m_Model.m_MDL.szFilePath);
    EXPECT_EQ(std::vector<std::string>{ KProcessError("szFilePath[0] != '\\0'", "KAnimationModel::LoadMDL") }, KWithoutLines(Logged()));
    EXPECT_TRUE(m_Engine.Calls().empty());
}

TEST_F(KAnimationModelTest, LoadMDLUnloadsAMeshItCannotFinish)
{
    ASSERT_EQ(S_OK, m_Model.SetMDLVisible(TRUE));
    // SetDetail comes after the mesh is in the scene and has its handlers, so the failure strikes
    // when there is already a good deal to undo.
    m_Engine.FailCall("SetDetail");
    EXPECT_EQ(E_FAIL, m_Model.LoadMDL("body.mdl", 1.0f, 0, 0, 0, FALSE));
    EXPECT_FALSE(m_Model.HasLoadedMDL());
    EXPECT_STREQ("", m_Model.m_MDL.szFilePath);
    std::vector<std::string> aCall = m_Engine.Calls();
    // The first five calls are the load, the scene entry, two handler registrations and the
    // scaling; skipping them leaves the failing call and the undoing. The handlers come off in
    // reverse order, c1 before c0, then the mesh leaves the scene.
    EXPECT_EQ((std::vector<std::string>{ "body.mdl.SetDetail(0,0)", "body.mdl.c1.UnregisterEventHandler(obj)",
                                         "body.mdl.c0.UnregisterEventHandler(obj)", "scene.RemoveRenderEntity(body.mdl,2,0)",
                                         "body.mdl.ClearCaption()" }),
              std::vector<std::string>(aCall.begin() + 5, aCall.end()));

    // a reused mesh that cannot be finished is unloaded as well
    m_Engine.ClearCalls();
    // The forced failure is used up, so this load succeeds. It starts from the file again, because
    // the failed attempt kept nothing.
    ASSERT_EQ(S_OK, m_Model.LoadMDL("body.mdl", 1.0f, 0, 0, 0, FALSE));
    // The second load of the same path takes the reuse branch, where the bone level is set last. A
    // failure there does not change the result.
    m_Engine.FailCall("SetBoneLODLevel");
    EXPECT_EQ(S_OK, m_Model.LoadMDL("body.mdl", 1.0f, 0, 0, 0, FALSE)) << "the bone level's result is not tested";
}

TEST_F(KAnimationModelTest, SelectableWithoutSceneStoresTheFlag)
{
    LoadBody();
    m_Model.m_pRLScene = NULL;
    EXPECT_EQ(E_FAIL, m_Model.SetMDLSelectable(FALSE));
    EXPECT_FALSE(m_Model.IsMDLSelectable());
    EXPECT_EQ(std::vector<std::string>{ KProcessError("m_pRLScene", "KAnimationModel::SetMDLSelectable") }, KWithoutLines(Logged()));
    // The scene is put back for the teardown: the body is still visible, and unloading it has to
    // take it out of that scene.
    m_Model.m_pRLScene = &m_Scene;
}

TEST_F(KAnimationModelTest, VisibilityAndSelectionFollowTheMesh)
{
    LoadBody();
    QV3DVECTOR vPosition = { 5, 6, 7 };
    ASSERT_EQ(S_OK, m_Model.SetMDLVisible(FALSE));
    ASSERT_EQ(S_OK, m_Model.SetPosition(&vPosition));   // invisible: only stored
    ASSERT_EQ(S_OK, m_Model.SetMDLVisible(TRUE));
    ASSERT_EQ(S_OK, m_Model.SetMDLSelectable(TRUE));
    ASSERT_EQ(S_OK, m_Model.SetMDLSelectable(FALSE));
    // A visible mesh changes its selectable flag by leaving the scene with the old value and
    // coming back with the new one: out with 0, in with 1, then out with 1, in with 0. The
    // translation is applied once, while the mesh is outside the scene.
    EXPECT_EQ((std::vector<std::string>{ "scene.RemoveRenderEntity(body.mdl,2,0)", "body.mdl.SetTranslation((5,6,7))",
                                         "scene.AddRenderEntity(body.mdl,2,0,1)", "scene.RemoveRenderEntity(body.mdl,2,0)",
                                         "scene.AddRenderEntity(body.mdl,2,1,1)", "scene.RemoveRenderEntity(body.mdl,2,1)",
                                         "scene.AddRenderEntity(body.mdl,2,0,1)" }),
              m_Engine.Calls());
    // The last change made the mesh unselectable, so its entry in the map must be gone although
    // the mesh itself is still in the scene.
    EXPECT_TRUE(m_Scene.ModelMgr.m_aModelToSceneObject.empty());
    QV3DVECTOR vOut = {};
    ASSERT_EQ(S_OK, m_Model.GetPosition(&vOut));
    EXPECT_EQ(7.0f, vOut.z);

    // a removal that fails leaves the flag telling the truth
    m_Engine.FailCall("RemoveRenderEntity");
    // The visible flag may change only after the engine has let the mesh go. If it turned false
    // here, the later unload would leave the mesh behind in the scene.
    EXPECT_EQ(E_FAIL, m_Model.SetMDLVisible(FALSE));
    EXPECT_TRUE(m_Model.m_MDL.bVisible);
}

TEST_F(KAnimationModelTest, FailedSelectionChangeKeepsTheFlagsTrue)
{
    LoadBody();
    // the mesh leaves the scene and cannot come back: it is no longer visible,
    // so that unloading it does not try to take it out of the scene again
    m_Engine.FailCall("AddRenderEntity");
    // The removal succeeds and only the re-entry fails, so the mesh ends up outside the scene, and
    // bVisible has to follow that.
    EXPECT_EQ(E_FAIL, m_Model.SetMDLSelectable(TRUE));
    EXPECT_FALSE(m_Model.m_MDL.bVisible);
    EXPECT_TRUE(m_Engine.m_Scene.m_Entities.empty());

    // a removal that fails leaves the mesh where it was, with its old flag
    ASSERT_EQ(S_OK, m_Model.SetMDLSelectable(FALSE));
    // With bVisible false by now, this call really puts the mesh back into the scene, which the
    // second half needs: only a visible mesh has a removal that can fail.
    ASSERT_EQ(S_OK, m_Model.SetMDLVisible(TRUE));
    m_Engine.FailCall("RemoveRenderEntity");
    EXPECT_EQ(E_FAIL, m_Model.SetMDLSelectable(TRUE));
    EXPECT_FALSE(m_Model.IsMDLSelectable());
    EXPECT_TRUE(m_Model.m_MDL.bVisible);
}

// Socket 2 carries effects 4 and 5, so replacing its mesh has to deal with both of them as well.
TEST_F(KAnimationModelTest, LoadSocketReusesAndReplaces)
{
    LoadBody();
    LoadSocket(2, "S_Hat", "hat.mesh");
    ASSERT_EQ(S_OK, m_Model.LoadSocketSFX(4, "glow.sfx", 1.0f));
    ASSERT_EQ(S_OK, m_Model.LoadSocketSFX(5, "spark.sfx", 1.0f));
    m_Engine.ClearCalls();

    // The same index, name and mesh cause no engine call at all. This differs from LoadMDL, which
    // sets scale and detail again on a reused mesh.
    LoadSocket(2, "S_Hat", "hat.mesh");
    EXPECT_TRUE(m_Engine.Calls().empty());

    LoadSocket(2, "S_Hat", "cap.mesh");
    // The effects go before the mesh they are bound to, and the old mesh goes before the new file
    // is loaded. In the other order an effect would still be bound to a model already given up.
    EXPECT_EQ((std::vector<std::string>{ "glow.sfx.UnBind()", "glow.sfx.c1.UnregisterEventHandler(obj)",
                                         "glow.sfx.c0.UnregisterEventHandler(obj)", "scene.RemoveRenderEntity(glow.sfx,2,0)",
                                         "glow.sfx.ClearCaption()", "spark.sfx.UnBind()", "spark.sfx.c1.UnregisterEventHandler(obj)",
                                         "spark.sfx.c0.UnregisterEventHandler(obj)", "scene.RemoveRenderEntity(spark.sfx,2,0)",
                                         "spark.sfx.ClearCaption()", "hat.mesh.UnBind()", "hat.mesh.SetAlpha(0,0)",
                                         "LoadResourceFromFile(\"cap.mesh\",0,0x438)", "cap.mesh.BindToSocket(body.mdl,\"S_Hat\")",
                                         "cap.mesh.SetScaling((1,1,1))", "cap.mesh.SetDetail(0,0)" }),
              m_Engine.Calls());
    EXPECT_STREQ("cap.mesh", m_Model.m_aSocket[2].szFilePath);
    // The effects are not carried over to the new mesh. A caller who wants them on the cap has to
    // load them again.
    EXPECT_FALSE(m_Model.HasLoadedSocketSFX(4));
}

// A name is taken as a socket only if it starts with a capital "S_" and has at least one more
// character; otherwise it is taken as a bone. Face motion asks for more, an exact match with
// "S_Face".
TEST_F(KAnimationModelTest, OnlyTheExactFaceSocketUsesFaceMotion)
{
    LoadBody();
    struct CASE
    {
        const char* pcszName;
        bool        bFace;
        const char* pcszBind;
    };
    // By that rule "S_x" is a socket, "S_" alone is a bone because nothing follows the prefix, and
    // "s_face" is a bone because of its case. "S_FaceX" is a socket but gets no face motion.
    const CASE aCase[] = {
        { "S_Face", true, "BindToSocket" },
        { "s_face", false, "BindToBone" },
        { "S_FaceX", false, "BindToSocket" },
        { "S_", false, "BindToBone" },
        { "S_x", false, "BindToSocket" },
    };
    // Each case gets a socket index of its own. Sharing one would turn the later loads into
    // replacements and mix unloading calls into the list.
    int nIndex = 0;
    for (const CASE& Case : aCase)
    {
        m_Engine.ClearCalls();
        LoadSocket(nIndex, Case.pcszName, "head.mesh");
        EXPECT_EQ(Case.bFace ? 1u : 0u, m_Engine.CallsNamed("SetFaceMotionMode").size()) << Case.pcszName;
        EXPECT_EQ(1u, m_Engine.CallsNamed(Case.pcszBind).size()) << Case.pcszName;
        ++nIndex;
    }
}

TEST_F(KAnimationModelTest, MaterialPathNullFailsEmptyLoadsNone)
{
    LoadBody();
    // The missing material path is noticed only after the mesh has been loaded, bound and scaled,
    // so the failure has to undo work already done. It is reported through the result alone and
    // logs nothing.
    EXPECT_EQ(E_FAIL, m_Model.LoadSocket(1, "S_x", "a.mesh", NULL, 1.0f, 0, 0, FALSE));
    EXPECT_FALSE(m_Model.HasLoadedSocket(1));
    EXPECT_EQ(E_FAIL, m_Model.LoadModel(1, "b.mesh", NULL, 0, 0, FALSE));
    EXPECT_FALSE(m_Model.HasLoadedModel(1));
    EXPECT_TRUE(Logged().empty());
    // neither new model is kept: the part is detached again, both go to the collector
    EXPECT_EQ((std::vector<std::string>{ "LoadResourceFromFile(\"a.mesh\",0,0x438)", "a.mesh.BindToSocket(body.mdl,\"S_x\")",
                                         "a.mesh.SetScaling((1,1,1))", "a.mesh.SetAlpha(0,0)",
                                         "LoadResourceFromFile(\"b.mesh\",0,0x438)", "body.mdl.AttachModel(b.mesh)",
                                         "body.mdl.DetachModel(b.mesh)", "b.mesh.SetAlpha(0,0)" }),
              m_Engine.Calls());

    m_Engine.ClearCalls();
    // Index 1 loads from the file again, which shows that the failed attempt left nothing there.
    // With an empty path the material call is simply left out, while detail is still set.
    ASSERT_EQ(S_OK, m_Model.LoadModel(1, "b.mesh", "", 2, 3, FALSE));
    ASSERT_EQ(S_OK, m_Model.LoadModel(2, "c.mesh", "c.mtl", 2, 3, FALSE));
    EXPECT_EQ((std::vector<std::string>{ "LoadResourceFromFile(\"b.mesh\",0,0x438)", "body.mdl.AttachModel(b.mesh)", "b.mesh.SetDetail(2,3)",
                                         "LoadResourceFromFile(\"c.mesh\",0,0x438)", "body.mdl.AttachModel(c.mesh)",
                                         "c.mesh.LoadMaterialFromFile(\"c.mtl\",8)", "c.mesh.SetDetail(2,3)" }),
              m_Engine.Calls());
}

// An equipment effect needs its part to be loaded and its own entry to be free. Unloading the part
// takes its effects along first.
TEST_F(KAnimationModelTest, UnloadModelTakesItsEffectsFirst)
{
    LoadBody();
    ASSERT_EQ(S_OK, m_Model.LoadModel(2, "arm.mesh", "", 0, 0, FALSE));
    // Effect 7 belongs to part 7 / 2 = 3, while only part 2 is loaded.
    EXPECT_EQ(E_FAIL, m_Model.LoadEquipSFX(7, "fx", 1.0f));   // part 3 is not loaded
    EXPECT_EQ(std::vector<std::string>{ KProcessError("HasLoadedModel(nEquipID)", "KAnimationModel::LoadEquipSFX") }, KWithoutLines(Logged()));
    ASSERT_EQ(S_OK, m_Model.LoadEquipSFX(4, "a.sfx", 1.0f));
    ASSERT_EQ(S_OK, m_Model.LoadEquipSFX(5, "b.sfx", 2.0f));
    // An occupied entry is refused rather than replaced, unlike a socket or a main mesh loaded
    // with a different path. The effect has to be unloaded first.
    EXPECT_EQ(E_FAIL, m_Model.LoadEquipSFX(5, "c.sfx", 2.0f));
    m_Engine.ClearCalls();

    ASSERT_EQ(S_OK, m_Model.UnloadModel(2));
    EXPECT_EQ((std::vector<std::string>{ "a.sfx.UnBind()", "a.sfx.c1.UnregisterEventHandler(obj)", "a.sfx.c0.UnregisterEventHandler(obj)",
                                         "scene.RemoveRenderEntity(a.sfx,2,0)", "a.sfx.ClearCaption()", "b.sfx.UnBind()",
                                         "b.sfx.c1.UnregisterEventHandler(obj)", "b.sfx.c0.UnregisterEventHandler(obj)",
                                         "scene.RemoveRenderEntity(b.sfx,2,0)", "b.sfx.ClearCaption()", "arm.mesh.UnBind()",
                                         "body.mdl.DetachModel(arm.mesh)", "arm.mesh.SetAlpha(0,0)" }),
              m_Engine.Calls());
    EXPECT_FALSE(m_Model.HasLoadedModel(2));
}

// With all slots taken, the one with the smallest priority is given up, whatever the priority of
// the newcomer.
TEST_F(KAnimationModelTest, AppendSlotChoosesFreeThenSmallestPriority)
{
    LoadBody();
    struct CASE
    {
        std::vector<double> adPriority;   // the first four fill the slots; the last is appended
        int                 nSlot;        // the slot the last one takes
    };
    // In the first case 3 is the smallest of 5, 3, 4, 6, so the newcomer takes slot 1. In the
    // third, 1 stands in slots 2 and 3 and the lower index wins, although the newcomer's own
    // priority of 0 is smaller still. In the last, slot 0 is taken and slot 1 is free, so nothing
    // is given up.
    const CASE aCase[] = {
        { { 5, 3, 4, 6, 9 }, 1 },
        { { 2, 2, 3, 2, 9 }, 0 },   // ties keep the lower index
        { { 4, 3, 1, 1, 0 }, 2 },
        { { 1, 2 }, 1 },            // a free slot first
    };
    for (const CASE& Case : aCase)
    {
        std::vector<KFakeModel*> apModel;
        for (size_t i = 0; i < Case.adPriority.size(); ++i)
        {
            // AppendSlot takes over the reference made here, so the test does not release these
            // models itself. A model pushed out of its slot has to be released by AppendSlot.
            apModel.push_back(m_Engine.NewModel("slot" + std::to_string(i)));
            ASSERT_EQ(S_OK, m_Model.AppendSlot("S_Back", apModel.back(), Case.adPriority[i]));
        }
        EXPECT_EQ(apModel.back(), m_Model.m_aSlot[Case.nSlot].p3DModel);
        EXPECT_EQ(Case.adPriority.back(), m_Model.m_aSlot[Case.nSlot].dPriority);
        EXPECT_STREQ("S_Back", m_Model.m_aSlot[Case.nSlot].szSocket);
        ASSERT_EQ(S_OK, m_Model.ClearSlots());
        for (int i = 0; i < KRL_SLOT_COUNT; ++i)
            EXPECT_EQ(nullptr, m_Model.m_aSlot[i].p3DModel);
        // Two references are expected, the body and its render entity. One more would mean that a
        // model pushed out or cleared from a slot was never released.
        EXPECT_EQ(0, m_Engine.LiveReferences() - 1 - 1) << "only the main mesh and its render entity are left";
    }
}

TEST_F(KAnimationModelTest, AppendSlotFailures)
{
    LoadBody();
    // The whole slot array is compared byte by byte, so the refusal of a null model must come
    // before anything is written to a slot.
    KRL_MODEL_SLOT aBefore[KRL_SLOT_COUNT];
    memcpy(aBefore, m_Model.m_aSlot, sizeof(aBefore));
    EXPECT_EQ(E_FAIL, m_Model.AppendSlot("S_x", NULL, 1.0));
    EXPECT_EQ(0, memcmp(aBefore, m_Model.m_aSlot, sizeof(aBefore)));
    EXPECT_EQ(std::vector<std::string>{ KProcessError("p3DModel", "KAnimationModel::AppendSlot") }, KWithoutLines(Logged()));

    // This name has 15 characters and takes 16 bytes with its terminator, which still fits. The
    // one tried below is a single character longer and is refused instead of being cut.
    ASSERT_EQ(S_OK, m_Model.AppendSlot("S_123456789abcd", m_Engine.NewModel("fits"), 1.0));
    KFakeModel* pLong = m_Engine.NewModel("long");
    m_Log.Clear();
    EXPECT_EQ(E_FAIL, m_Model.AppendSlot("S_123456789abcde", pLong, 1.0));
    EXPECT_EQ(std::vector<std::string>{ KProcessError("nRetCode", "KAnimationModel::AppendSlot") }, KWithoutLines(Logged()));
    // The model belongs to AppendSlot even when the call fails, so the caller must not release it
    // again. Slot 0 holds the first model; slot 1, meant for this one, must be left empty in both
    // pointer and name.
    EXPECT_EQ(0, pLong->m_nRef);
    EXPECT_EQ(nullptr, m_Model.m_aSlot[1].p3DModel);
    EXPECT_EQ('\0', m_Model.m_aSlot[1].szSocket[0]);

    // nothing to bind to without a main mesh: the model is given back
    ASSERT_EQ(S_OK, m_Model.ClearSlots());
    ASSERT_EQ(S_OK, m_Model.UnloadMDL());
    KFakeModel* pLoose = m_Engine.NewModel("loose");
    EXPECT_EQ(E_FAIL, m_Model.AppendSlot("S_x", pLoose, 1.0));
    EXPECT_EQ(0, pLoose->m_nRef);
}

TEST_F(KAnimationModelTest, ResetUnloadsInOrder)
{
    // With nothing loaded, Reset, ClearSlots and UnloadMDL succeed without touching the engine, so
    // they may be called again at any time.
    m_Engine.ClearCalls();
    EXPECT_EQ(S_OK, m_Model.Reset());
    EXPECT_EQ(S_OK, m_Model.ClearSlots());
    EXPECT_EQ(S_OK, m_Model.UnloadMDL());
    EXPECT_TRUE(m_Engine.Calls().empty());

    LoadBody();
    ASSERT_EQ(S_OK, m_Model.AppendSlot("S_Back", m_Engine.NewModel("slot"), 1.0));
    ASSERT_EQ(S_OK, m_Model.LoadModel(0, "part", "", 0, 0, FALSE));
    LoadSocket(0, "S_x", "sock");
    ASSERT_EQ(S_OK, m_Model.LoadSocketSFX(0, "ssfx", 1.0f));
    ASSERT_EQ(S_OK, m_Model.LoadEquipSFX(0, "esfx", 1.0f));
    // After the file and the bone come the play type, the speed and the scale, as the calls in
    // MainMeshEffects show.
    KRL_MDL_SFX_PARAM Param = { "mfx", "Bip01", 2, 1.0f, 1.0f };
    ASSERT_EQ(S_OK, m_Model.LoadMDLSFX(0, &Param));
    m_Engine.ClearCalls();

    ASSERT_EQ(S_OK, m_Model.Reset());
    std::vector<std::string> aOrder;
    // One call stands for each thing unloaded. The body is not bound to anything and has no UnBind
    // in the list, so its ClearCaption marks the moment it goes.
    for (const std::string& strCall : m_Engine.Calls())
        if (strCall.find("UnBind()") != std::string::npos || strCall.find("body.mdl.ClearCaption") != std::string::npos)
            aOrder.push_back(strCall);
    // Whatever hangs on something else goes first: slots, then the three kinds of effects, then
    // sockets and parts, and the main mesh last. Unloading the body earlier would leave the others
    // bound to a model already given back.
    EXPECT_EQ((std::vector<std::string>{ "slot.UnBind()", "ssfx.UnBind()", "esfx.UnBind()", "mfx.UnBind()", "sock.UnBind()",
                                         "part.UnBind()", "body.mdl.ClearCaption()" }),
              aOrder);
    EXPECT_FALSE(m_Model.HasLoadedMDL());
}

TEST_F(KAnimationModelTest, ResetStopsAtTheFirstFailingStep)
{
    LoadBody();
    ASSERT_EQ(S_OK, m_Model.AppendSlot("S_Back", m_Engine.NewModel("slot"), 1.0));
    // The slots are cleared first, so a failing UnBind stops Reset at its very first step and the
    // main mesh stays loaded. The failure strikes once, and the teardown's Reset then finishes the
    // job.
    m_Engine.FailCall("UnBind");
    EXPECT_EQ(E_FAIL, m_Model.Reset());
    EXPECT_TRUE(m_Model.HasLoadedMDL());
    // The innermost function logs first and each caller adds its own line, so the list reads from
    // the cause outwards.
    EXPECT_EQ((std::vector<std::string>{ KComProcessError(0x80004005, "KModel::Unbind"),
                                         KComProcessError(0x80004005, "KAnimationModel::ClearSlots"),
                                         KComProcessError(0x80004005, "KAnimationModel::Reset") }),
              KWithoutLines(Logged()));
}

// Without a main mesh the operations fall into three groups: some fail and log, some fail
// silently, and some succeed without doing anything. Callers can rely on which is which, so moving
// an operation from one group to another changes its contract.
TEST_F(KAnimationModelTest, WithoutAMainMesh)
{
    KModelPlayParam      Param     = {};
    KModelSplitPlayParam Split     = {};
    QV3DQUATERNION       qRotation = {};
    // The nines are marks: GetBBox reports success without a mesh but must leave the caller's
    // values as they were.
    QV3DVECTOR           vMin      = { 9, 9, 9 };
    QV3DVECTOR           vMax      = { 9, 9, 9 };
    QV3DVECTOR           vOut      = {};
    KAnimationModel      Other;
    Param.szFilePath = "a.ani";
    Split.szFilePath = "a.ani";

    struct CASE
    {
        const char*              pcszName;
        HRESULT                  hrResult;
        std::string              strLog;   // empty: none
        std::function<HRESULT()> Call;
    };
    const std::string strMDL = "HasLoadedMDL()";
    // The calls are stored as lambdas that refer to the locals above and run only in the loop, so
    // "anchor" may be created after the table but before the loop.
    const CASE aCase[] = {
        { "SetScale", E_FAIL, KComProcessError(0x80004005, "KAnimationModel::SetScale"), [&] { return m_Model.SetScale(2.0f); } },
        { "SetAlpha", E_FAIL, KProcessError("p3DModel", "KModel::SetAlpha"), [&] { return m_Model.SetAlpha(0.5f); } },
        { "SetRotation", E_FAIL, KProcessError("p3DModel", "KModel::SetRotation"), [&] { return m_Model.SetRotation(&qRotation); } },
        { "GetRotation", E_FAIL, KProcessError("p3DModel", "KModel::GetRotation"), [&] { return m_Model.GetRotation(&qRotation); } },
        { "GetBonePosition", E_FAIL, "", [&] { return m_Model.GetBonePosition(&vOut, QV3DVECTOR{}, "Bip01"); } },
        { "GetBBox", S_OK, "", [&] { return m_Model.GetBBox(&vMin, &vMax); } },
        { "SetPercentageVisible", S_OK, "", [&] { return m_Model.SetPercentageVisible(TRUE); } },
        { "SetPercentage", S_OK, "", [&] { return m_Model.SetPercentage(0xFFFFFFFF, 0.5f); } },
        { "SetCaptionVisible", S_OK, "", [&] { return m_Model.SetCaptionVisible(0, TRUE); } },
        { "SetCaption", S_OK, "", [&] { return m_Model.SetCaption(0, "x"); } },
        { "SetCaptionColor", S_OK, "", [&] { return m_Model.SetCaptionColor(0, 0xFFFFFFFF); } },
        { "SetCaptionHeight", S_OK, "", [&] { return m_Model.SetCaptionHeight(2.0f); } },
        { "PlayMonoAnimation", S_OK, "", [&] { return m_Model.PlayMonoAnimation(&Param); } },
        { "PlaySplitAnimation", S_OK, "", [&] { return m_Model.PlaySplitAnimation(&Split); } },
        { "SeekMonoAnimation", E_FAIL, KProcessError(strMDL, "KAnimationModel::SeekMonoAnimation"), [&] { return m_Model.SeekMonoAnimation(&Param); } },
        { "SeekSplitAnimation", E_FAIL, KProcessError(strMDL, "KAnimationModel::SeekSplitAnimation"), [&] { return m_Model.SeekSplitAnimation(&Split); } },
        { "SetMonoAnimationSpeed", E_FAIL, KProcessError(strMDL, "KAnimationModel::SetMonoAnimationSpeed"), [&] { return m_Model.SetMonoAnimationSpeed(1.0f); } },
        { "SetSplitAnimationSpeed", E_FAIL, KProcessError(strMDL, "KAnimationModel::SetSplitAnimationSpeed"), [&] { return m_Model.SetSplitAnimationSpeed(0, 1.0f); } },
        { "UnbindFrom", S_OK, "", [&] { return m_Model.UnbindFrom(static_cast<IQV3DModel*>(m_Engine.Find("anchor"))); } },
        { "BindTo", S_OK, "", [&] { return m_Model.BindTo(static_cast<IQV3DModel*>(m_Engine.Find("anchor")), "S_x"); } },
        { "SetBoneTransform", S_OK, "", [&] { return m_Model.SetBoneTransform("Bip01", NULL); } },
        { "SetBoneLODLevel", S_OK, "", [&] { return m_Model.SetBoneLODLevel(1); } },
        { "SetAnimationOption", S_OK, "", [&] { return m_Model.SetAnimationOption(1); } },
        { "SetBoneOption", S_OK, "", [&] { return m_Model.SetBoneOption(1); } },
        { "IsReady", FALSE, "", [&] { return (HRESULT)m_Model.IsReady(); } },
        { "LoadModel", E_FAIL, KProcessError(strMDL, "KAnimationModel::LoadModel"), [&] { return m_Model.LoadModel(0, "a", "", 0, 0, 0); } },
        { "UnloadModel", E_FAIL, KProcessError(strMDL, "KAnimationModel::UnloadModel"), [&] { return m_Model.UnloadModel(0); } },
        { "LoadSocket", E_FAIL, KProcessError(strMDL, "KAnimationModel::LoadSocket"), [&] { return m_Model.LoadSocket(0, "S_x", "a", "", 1, 0, 0, 0); } },
        { "UnloadSocket", E_FAIL, KProcessError(strMDL, "KAnimationModel::UnloadSocket"), [&] { return m_Model.UnloadSocket(0); } },
        { "BindSocket", E_FAIL, KProcessError("nRetCode", "KAnimationModel::BindSocket"), [&] { return m_Model.BindSocket(0, "S_x"); } },
        { "UnbindSocket", E_FAIL, KProcessError(strMDL, "KAnimationModel::UnbindSocket"), [&] { return m_Model.UnbindSocket(0); } },
        { "UnloadMDLSFX", E_FAIL, KProcessError(strMDL, "KAnimationModel::UnloadMDLSFX"), [&] { return m_Model.UnloadMDLSFX(0); } },
        { "LoadMDLSFX", E_FAIL, "", [&] { KRL_MDL_SFX_PARAM P = { "fx", "", 0, 1, 1 }; return m_Model.LoadMDLSFX(0, &P); } },
        { "UnloadMDL", S_OK, "", [&] { return m_Model.UnloadMDL(); } },
    };
    m_Engine.NewModel("anchor");
    for (const CASE& Case : aCase)
    {
        m_Log.Clear();
        m_Engine.ClearCalls();
        EXPECT_EQ(Case.hrResult, Case.Call()) << Case.pcszName;
        EXPECT_TRUE(m_Engine.Calls().empty()) << Case.pcszName;
        std::vector<std::string> aLine = KWithoutLines(Logged());
        if (Case.strLog.empty())
        {
            EXPECT_TRUE(aLine.empty()) << Case.pcszName;
        }
        else
        {
            ASSERT_FALSE(aLine.empty()) << Case.pcszName;
            // Only the first line is compared. It names the function where the failure began,
            // while callers further out may add lines of their own, as SetAlpha does when
            // KModel::SetAlpha fails.
            EXPECT_EQ(Case.strLog, aLine[0]) << Case.pcszName;
        }
    }
    EXPECT_EQ(9.0f, vMin.x);
    // The test made the anchor and still owns it; binding to it and unbinding from it did nothing
    // without a main mesh.
    m_Engine.Find("anchor")->Release();
}

TEST_F(KAnimationModelTest, CaptionsColoursAndAlpha)
{
    LoadBody();
    // An empty caption reaches the engine as a single space.
    ASSERT_EQ(S_OK, m_Model.SetCaption(3, ""));
    ASSERT_EQ(S_OK, m_Model.SetCaptionColor(1, 0xFF24DB2B));
    char szExpected[96];
    // The colour is packed with red, green and blue in its lower three bytes: 0x24 is 36 and gives
    // about 0.141, 0xDB is 219 and gives about 0.859. The expected text uses the same float
    // multiplication, because dividing by 255 could differ in the last of the nine digits.
    snprintf(szExpected, sizeof(szExpected), "body.mdl.SetCaptionColor(1,(%.9g,%.9g,%.9g,1))", (double)(0x24 * (1.0f / 255.0f)),
             (double)(0xDB * (1.0f / 255.0f)), (double)(0x2B * (1.0f / 255.0f)));
    EXPECT_EQ((std::vector<std::string>{ "body.mdl.SetCaption(3,\" \")", szExpected }), m_Engine.Calls());

    // The gaps are deliberate: empty entries are passed over, and the order is the main mesh, the
    // parts and then the sockets.
    ASSERT_EQ(S_OK, m_Model.LoadModel(1, "p1", "", 0, 0, FALSE));
    ASSERT_EQ(S_OK, m_Model.LoadModel(4, "p4", "", 0, 0, FALSE));
    LoadSocket(6, "S_x", "s6");
    m_Engine.ClearCalls();
    ASSERT_EQ(S_OK, m_Model.SetAlpha(0.5f));
    EXPECT_EQ((std::vector<std::string>{ "body.mdl.SetAlpha(0.5,1)", "p1.SetAlpha(0.5,1)", "p4.SetAlpha(0.5,1)", "s6.SetAlpha(0.5,1)" }),
              m_Engine.Calls());

    m_Engine.ClearCalls();
    // The value is tested before the first engine call, so an alpha above 1 changes none of the
    // models.
    EXPECT_EQ(E_FAIL, m_Model.SetAlpha(1.5f));
    EXPECT_TRUE(m_Engine.Calls().empty());

    m_Log.Clear();
    // The second SetAlpha call is the one for p1. The body has already been given 0.25 by then,
    // and socket 6 is not reached, because the first failure ends the operation.
    m_Engine.FailCall("SetAlpha", 2);
    EXPECT_EQ(E_FAIL, m_Model.SetAlpha(0.25f));
    EXPECT_EQ((std::vector<std::string>{ KComProcessError(0x80004005, "KModel::SetAlpha"),
                                         KComProcessError(0x80004005, "KAnimationModel::SetModelAlpha"),
                                         KComProcessError(0x80004005, "KAnimationModel::SetAlpha") }),
              KWithoutLines(Logged()));
    EXPECT_TRUE(m_Engine.CallsNamed("s6.SetAlpha").empty());
}

TEST_F(KAnimationModelTest, BonePositionLooksUpSocketOrBone)
{
    LoadBody();
    QV3DVECTOR vOut = { 9, 9, 9 };
    // "S_" alone is looked up as a bone and "S_Hand" as a socket, by the same naming rule as in
    // LoadSocket. The index found, 7 or 5, is then passed on together with the offset.
    ASSERT_EQ(S_OK, m_Model.GetBonePosition(&vOut, QV3DVECTOR{ 0, 1, 0 }, "S_"));
    EXPECT_EQ(3.0f, vOut.z);
    ASSERT_EQ(S_OK, m_Model.GetBonePosition(&vOut, QV3DVECTOR{ 0, 1, 0 }, "S_Hand"));
    EXPECT_EQ((std::vector<std::string>{ "body.mdl.FindBone(\"S_\")", "body.mdl.GetBoneMatrix(7,(0,1,0))",
                                         "body.mdl.FindSocket(\"S_Hand\")", "body.mdl.GetSocketMatrix(5,(0,1,0))" }),
              m_Engine.Calls());

    m_Engine.FailCall("FindBone");
    // A failed lookup sets the result to zero instead of leaving the previous position in it, and
    // it is not logged.
    EXPECT_EQ(E_FAIL, m_Model.GetBonePosition(&vOut, QV3DVECTOR{}, "Bip01"));
    EXPECT_EQ(0.0f, vOut.x);
    EXPECT_EQ(0.0f, vOut.z);
    EXPECT_TRUE(Logged().empty());
}

TEST_F(KAnimationModelTest, BindToAnotherModel)
{
    KAnimationModel Other;
    Other.Init(&m_Object);
    Other.m_pRLScene = &m_Scene;

    // The cast picks the overload, since BindTo takes either kind of model pointer. This call and
    // the next one both fail, yet together they leave a single log line.
    EXPECT_EQ(E_FAIL, m_Model.BindTo(static_cast<IRLModel*>(NULL), "S_x"));
    EXPECT_EQ(E_FAIL, m_Model.BindTo(&Other, "S_x"));
    EXPECT_EQ(std::vector<std::string>{ KProcessError("p3DModelTo", "KAnimationModel::BindTo") }, KWithoutLines(Logged()));

    ASSERT_EQ(S_OK, Other.LoadMDL("horse.mdl", 1.0f, 0, 0, 0, FALSE));
    m_Engine.ClearCalls();
    EXPECT_EQ(S_OK, m_Model.BindTo(&Other, "S_Saddle"));   // no main mesh of its own: nothing to bind
    EXPECT_TRUE(m_Engine.Calls().empty());

    LoadBody();
    EXPECT_EQ(S_OK, m_Model.BindTo(&Other, "S_Saddle"));
    EXPECT_EQ(S_OK, m_Model.UnbindFrom(&Other));
    // PrepareBind comes before the actual bind, and the target is the main mesh held by the other
    // model.
    EXPECT_EQ((std::vector<std::string>{ "body.mdl.PrepareBind()", "body.mdl.BindToSocket(horse.mdl,\"S_Saddle\")", "body.mdl.UnBind()" }),
              m_Engine.Calls());
    // Other is a local with a mesh of its own, and its destructor would only report that mesh. It
    // has to be reset before the test ends.
    EXPECT_EQ(S_OK, Other.Reset());
}

TEST_F(KAnimationModelTest, PlaybackPassesTheRecordOn)
{
    LoadBody();
    KModelPlayParam Param = {};
    Param.dwPlayType = 2;
    Param.szFilePath = "";
    // Seeking with an empty path fails without a log line, unlike seeking without a main mesh,
    // which is logged.
    EXPECT_EQ(E_FAIL, m_Model.SeekMonoAnimation(&Param));
    EXPECT_TRUE(Logged().empty());

    Param.szFilePath = "idle.ani";
    Param.fSpeed     = 1.5f;
    ASSERT_EQ(S_OK, m_Model.PlayMonoAnimation(&Param));
    ASSERT_EQ(S_OK, m_Model.SetMonoAnimationSpeed(0.5f));
    // The refused split speed makes no engine call, so the list below holds only the animation and
    // the speed set on controller c0.
    EXPECT_EQ(E_FAIL, m_Model.SetSplitAnimationSpeed(2, 0.5f));
    EXPECT_EQ((std::vector<std::string>{ "body.mdl.PlayAnimation(2,\"idle.ani\",1.5,0,[0,0],0,0)", "body.mdl.c0.SetSpeed(0.5)" }),
              m_Engine.Calls());

    m_Engine.FailCall("PlayAnimation");
    m_Log.Clear();
    EXPECT_EQ(E_FAIL, m_Model.PlayMonoAnimation(&Param));
    // A failure of the engine to play is passed back to the caller but leaves no log line.
    EXPECT_TRUE(Logged().empty());
}

TEST_F(KAnimationModelTest, MainMeshEffects)
{
    LoadBody();
    EXPECT_EQ(E_FAIL, m_Model.SetMDLSFXPosition(81, 1, 2, 3));
    EXPECT_TRUE(Logged().empty());
    // Position and binding can be set on an empty entry and are used when its effect is loaded.
    // Here entry 10 becomes an effect that stands freely at (1,2,3).
    ASSERT_EQ(S_OK, m_Model.SetMDLSFXPosition(10, 1, 2, 3));   // empty: only stored
    ASSERT_EQ(S_OK, m_Model.SetMDLSFXBinding(10, FALSE));
    EXPECT_TRUE(m_Engine.Calls().empty());

    KRL_MDL_SFX_PARAM Param = { "fire.sfx", "S_Hand", 4, 2.0f, 0.5f };
    ASSERT_EQ(S_OK, m_Model.LoadMDLSFX(10, &Param));
    ASSERT_EQ(S_OK, m_Model.LoadMDLSFX(11, &Param));
    std::vector<std::string> aCall = m_Engine.Calls();
    // Entry 10 is unbound, so it gets its translation and enters the scene by itself before it
    // starts to play. The values 4, 2 and 0.5 come from the record as play type, speed and scale.
    EXPECT_EQ((std::vector<std::string>{ "LoadResourceFromFile(\"fire.sfx\",0,0x438)", "fire.sfx.c0.RegisterEventHandler(obj)",
                                         "fire.sfx.c1.RegisterEventHandler(obj)", "fire.sfx.SetScaling((0.5,0.5,0.5))",
                                         "fire.sfx.SetTranslation((1,2,3))", "scene.AddRenderEntity(fire.sfx,2,0,1)",
                                         "fire.sfx.PlayAnimation(4,\"\",2,0,[0,0],0,0)" }),
              std::vector<std::string>(aCall.begin(), aCall.begin() + 7));
    // Both loads use the same record, yet just one binds: entry 11, which kept the default
    // binding.
    EXPECT_EQ(1u, m_Engine.CallsNamed("BindToSocket(body.mdl,\"S_Hand\")").size());

    IQV3DModel* pFree = m_Model.m_aMDLSFX[10].p3DModel;
    m_Engine.ClearCalls();
    KFakeModel* pStray = m_Engine.NewModel("stray");
    EXPECT_EQ(S_OK, m_Model.UnloadSFX(pStray));   // held by no entry: nothing happens
    EXPECT_EQ(S_OK, m_Model.UnloadSFX(NULL));
    EXPECT_TRUE(m_Engine.Calls().empty());
    pStray->Release();
    m_Engine.ClearCalls();
    // The entry is found by its model pointer. The first call is the removal from the scene and
    // not an UnBind, since this effect was never bound.
    ASSERT_EQ(S_OK, m_Model.UnloadSFX(pFree));
    EXPECT_EQ("scene.RemoveRenderEntity(fire.sfx,2,0)", m_Engine.Calls()[0]);
    EXPECT_FALSE(m_Model.HasLoadedMDLSFX(10));

    // a failed placement unloads the effect again
    m_Engine.FailCall("BindToSocket");
    // Entry 12 is bound by default, so the failing bind strikes it. The effect is unloaded at once
    // and the entry can be used again.
    EXPECT_EQ(E_FAIL, m_Model.LoadMDLSFX(12, &Param));
    EXPECT_FALSE(m_Model.HasLoadedMDLSFX(12));
}

TEST_F(KAnimationModelTest, SocketEffectsNeedTheirSocket)
{
    LoadBody();
    // Effect 6 needs socket 6 / 2 = 3, which is not loaded.
    EXPECT_EQ(E_FAIL, m_Model.LoadSocketSFX(6, "fx", 1.0f));
    EXPECT_EQ(std::vector<std::string>{ KProcessError("HasLoadedSocket(nSocketID)", "KAnimationModel::LoadSocketSFX") },
              KWithoutLines(Logged()));

    LoadSocket(0, "S_x", "a");
    LoadSocket(12, "S_y", "b");
    ASSERT_EQ(S_OK, m_Model.LoadSocketSFX(0, "fx0", 1.0f));
    // Effect 25 belongs to socket 25 / 2 = 12, so effects 0 and 25 cover both ends of the
    // collection.
    ASSERT_EQ(S_OK, m_Model.LoadSocketSFX(25, "fx25", 1.0f));
    m_Engine.ClearCalls();
    ASSERT_EQ(S_OK, m_Model.UnloadAllSocketSFX());
    std::vector<std::string> aUnbind = m_Engine.CallsNamed("UnBind");
    // The effects are unloaded from the highest index down, the opposite of the order in which
    // UnloadModel takes a part's two effects.
    EXPECT_EQ((std::vector<std::string>{ "fx25.UnBind()", "fx0.UnBind()" }), aUnbind);

    // a failed bind keeps the effect loaded for its unload
    m_Engine.FailCall("BindToBone");
    // Unlike LoadMDLSFX, this load fails and still leaves its entry occupied. The caller has to
    // unload the effect before trying the same index again.
    EXPECT_EQ(E_FAIL, m_Model.LoadSocketSFX(1, "fx1", 1.0f));
    EXPECT_TRUE(m_Model.HasLoadedSocketSFX(1));
}

// equipment and socket effects share their engine steps; each failure is
// still logged under the operation that ran it
TEST_F(KAnimationModelTest, EffectStepsLogUnderTheirOperation)
{
    LoadBody();
    ASSERT_EQ(S_OK, m_Model.LoadModel(1, "arm", "", 0, 0, FALSE));
    LoadSocket(1, "S_x", "a");
    struct CASE
    {
        std::string              strLoad;
        std::string              strUnload;
        std::string              strUnloadAll;
        std::function<HRESULT()> Load;
        std::function<HRESULT()> UnloadAll;
    };
    // Effect 3 belongs to part 1 in the first case and to socket 1 in the second, which is why
    // both are loaded above.
    const CASE aCase[] = {
        { "KAnimationModel::LoadEquipSFX", "KAnimationModel::UnloadEquipSFX", "KAnimationModel::UnloadAllEquipSFX",
          [&] { return m_Model.LoadEquipSFX(3, "fx", 1.0f); },
          [&] { return m_Model.UnloadAllEquipSFX(); } },
        { "KAnimationModel::LoadSocketSFX", "KAnimationModel::UnloadSocketSFX", "KAnimationModel::UnloadAllSocketSFX",
          [&] { return m_Model.LoadSocketSFX(3, "fx", 1.0f); },
          [&] { return m_Model.UnloadAllSocketSFX(); } },
    };
    for (const CASE& Case : aCase)
    {
        m_Engine.FailCall("PlayAnimation");
        m_Log.Clear();
        // An effect that does not start playing still counts as loaded. The failure is logged as a
        // check, which lets the operation go on, not as a process error, which ends it.
        ASSERT_EQ(S_OK, Case.Load());
        std::vector<std::string> aLine = KWithoutLines(Logged());
        ASSERT_FALSE(aLine.empty());
        EXPECT_EQ(KComCheckError(0x80004005, Case.strLoad), aLine.back());

        m_Engine.FailCall("UnBind");
        m_Log.Clear();
        EXPECT_EQ(S_OK, Case.UnloadAll());
        aLine = KWithoutLines(Logged());
        ASSERT_LE(2u, aLine.size());
        // The single unload stops with a process error, while the unload of all only notes it and
        // still returns S_OK. The last two lines must therefore come in this order, with nothing
        // after them.
        EXPECT_EQ(KComProcessError(0x80004005, Case.strUnload), aLine[aLine.size() - 2]);
        EXPECT_EQ(KComCheckError(0x80004005, Case.strUnloadAll), aLine.back());
        // The failure is spent, so this pass empties the entry. The load below needs it free: an
        // occupied entry would be refused before the bind is reached.
        ASSERT_EQ(S_OK, Case.UnloadAll());

        m_Engine.FailCall("BindToBone");
        m_Log.Clear();
        EXPECT_EQ(E_FAIL, Case.Load());
        aLine = KWithoutLines(Logged());
        ASSERT_FALSE(aLine.empty());
        EXPECT_EQ(KComProcessError(0x80004005, Case.strLoad), aLine.back());
    }
}

TEST_F(KAnimationModelTest, IndexesBeyondACollectionAreRefused)
{
    LoadBody();
    struct CASE
    {
        const char*              pcszName;
        std::function<HRESULT()> Call;
    };
    // The upper values are the first ones past the end: 7 parts, 13 sockets, 81 main mesh effects,
    // 14 equipment effects and 26 socket effects. The two negative ones test the lower bound.
    const CASE aCase[] = {
        { "LoadModel", [&] { return m_Model.LoadModel(7, "a", "", 0, 0, 0); } },
        { "UnloadModel", [&] { return m_Model.UnloadModel(-1); } },
        { "LoadSocket", [&] { return m_Model.LoadSocket(13, "S_x", "a", "", 1, 0, 0, 0); } },
        { "UnloadSocket", [&] { return m_Model.UnloadSocket(13); } },
        { "BindSocket", [&] { return m_Model.BindSocket(13, "S_x"); } },
        { "UnbindSocket", [&] { return m_Model.UnbindSocket(100); } },
        { "LoadMDLSFX", [&] { KRL_MDL_SFX_PARAM P = { "fx", "", 0, 1, 1 }; return m_Model.LoadMDLSFX(81, &P); } },
        { "UnloadMDLSFX", [&] { return m_Model.UnloadMDLSFX(81); } },
        { "SetMDLSFXBinding", [&] { return m_Model.SetMDLSFXBinding(81, FALSE); } },
        { "LoadEquipSFX", [&] { return m_Model.LoadEquipSFX(14, "fx", 1); } },
        { "LoadSocketSFX", [&] { return m_Model.LoadSocketSFX(26, "fx", 1); } },
        { "UnloadEquipSFX", [&] { return m_Model.UnloadEquipSFX(-2); } },
        { "UnloadSocketSFX", [&] { return m_Model.UnloadSocketSFX(26); } },
        { "HasLoadedModel", [&] { return (HRESULT)m_Model.HasLoadedModel(7); } },
        { "HasLoadedSocketSFX", [&] { return (HRESULT)m_Model.HasLoadedSocketSFX(26); } },
    };
    for (const CASE& Case : aCase)
    {
        m_Log.Clear();
        HRESULT hrResult = Case.Call();
        // The two questions about what is loaded answer FALSE where the other operations return
        // E_FAIL. The log line checked below is common to both kinds.
        EXPECT_TRUE(hrResult == E_FAIL || hrResult == FALSE) << Case.pcszName;
        EXPECT_TRUE(m_Engine.Calls().empty()) << Case.pcszName;
        std::vector<std::string> aLine = KWithoutLines(Logged());
        ASSERT_EQ(1u, aLine.size()) << Case.pcszName;
        // The text is compared only up to "m_a", where the name of the collection begins, so one
        // prefix serves for all five collections. The single line shows that a bad index ends the
        // operation at once.
        EXPECT_EQ(0u, aLine[0].find("QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_a")) << aLine[0];
    }
}

}  // namespace
