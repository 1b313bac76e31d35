/*
 * Runs the static KModel helpers against the fake engine and compares the return code, the exact
 * order of engine calls and the log lines. FailCall makes one later engine call fail, which opens
 * up the rollback paths. Recorded calls and log lines pile up until cleared, so a test clears them
 * before the phase it wants to look at. References count too: a model from NewModel is released by
 * the test itself, one that was loaded goes through the scene's collector, and the fixture's
 * TearDown expects none to be left.
 */
#include "model/KModel.h"
#include "tests/model/KModelTestFixture.h"

#include <functional>
#include <math.h>
#include <gtest/gtest.h>

namespace
{

class KModelHelperTest : public KModelTest
{
protected:
    // a model loaded as a visible, selectable main mesh
    IQV3DModel* LoadMesh(const char* szPath = "a.mdl", BOOL bVisible = TRUE, BOOL bSelectable = TRUE)
    {
        // Has to start as NULL, because LoadMDL refuses a slot that already holds a model.
        IQV3DModel* p3DModel = NULL;
        // An EXPECT, since the fatal ASSERT macros work only in functions that return void. After
        // a failed load the caller gets NULL and has to check for it.
        EXPECT_EQ(S_OK, KModel::LoadMDL(szPath, &m_Scene, &p3DModel, &m_Object, bVisible, bSelectable, FALSE));
        return p3DModel;
    }

    // Takes the address of the caller's pointer because a successful unload sets it to NULL.
    void Unload(IQV3DModel** pp3DModel, BOOL bVisible = TRUE, BOOL bSelectable = TRUE)
    {
        EXPECT_EQ(S_OK, KModel::UnloadMDL(&m_Scene, pp3DModel, &m_Object, bVisible, bSelectable));
    }
};

TEST_F(KModelHelperTest, NullArgumentsAreRefusedBeforeAnyEngineCall)
{
    KFakeModel*     pModel   = m_Engine.NewModel("m");
    // The two states a model slot can be in. All rows share them, so the loop can check after each
    // refused call that neither was written to.
    IQV3DModel*     pEmpty   = NULL;
    IQV3DModel*     pFull    = pModel;
    KModelPlayParam Param    = {};
    KModelSplitPlayParam Split = {};
    QV3DCOLORVALUE  Colour   = {};
    QV3DQUATERNION  qRotation = {};
    QV3DVECTOR      vMin, vMax;

    struct CASE
    {
        const char*                 pcszFunction;
        // The text of the failed check as the log shows it, or NULL for a helper that fails
        // without logging.
        const char*                 pcszExpression;
        // The lambdas capture the locals above by reference, so they may only run while this test
        // body is active.
        std::function<HRESULT()>    Call;
    };
    // Where a helper checks several arguments, its rows spoil them one at a time, and the logged
    // expression tells which check stopped the call. For the split type, -1 and 2 lie just outside
    // the valid 0 and 1. NAN has its own row because every comparison with it is false: the check
    // refuses it only as long as it asks for a value inside the range, not for one outside.
    const CASE aCase[] = {
        { "KModel::LoadMDL", "pRLScene", [&] { return KModel::LoadMDL("a", NULL, &pEmpty, &m_Object, 1, 1, 0); } },
        { "KModel::LoadMDL", "pp3DModel", [&] { return KModel::LoadMDL("a", &m_Scene, NULL, &m_Object, 1, 1, 0); } },
        { "KModel::LoadMDL", "*pp3DModel == NULL", [&] { return KModel::LoadMDL("a", &m_Scene, &pFull, &m_Object, 1, 1, 0); } },
        { "KModel::LoadMDL", "szMDLFilePath && szMDLFilePath[0] != '\\0'", [&] { return KModel::LoadMDL(NULL, &m_Scene, &pEmpty, &m_Object, 1, 1, 0); } },
        { "KModel::LoadMDL", "szMDLFilePath && szMDLFilePath[0] != '\\0'", [&] { return KModel::LoadMDL("", &m_Scene, &pEmpty, &m_Object, 1, 1, 0); } },
        { "KModel::UnloadMDL", "pRLScene", [&] { return KModel::UnloadMDL(NULL, &pFull, &m_Object, 1, 1); } },
        { "KModel::UnloadMDL", "pp3DModel", [&] { return KModel::UnloadMDL(&m_Scene, NULL, &m_Object, 1, 1); } },
        { "KModel::UnloadMDL", "p3DModel", [&] { return KModel::UnloadMDL(&m_Scene, &pEmpty, &m_Object, 1, 1); } },
        { "KModel::LoadModel", "pRLScene", [&] { return KModel::LoadModel("a", NULL, NULL, &pEmpty, 0); } },
        { "KModel::LoadModel", "pp3DModel", [&] { return KModel::LoadModel("a", NULL, &m_Scene, NULL, 0); } },
        { "KModel::LoadModel", "*pp3DModel == NULL", [&] { return KModel::LoadModel("a", NULL, &m_Scene, &pFull, 0); } },
        { "KModel::LoadModel", "szModelFilePath && szModelFilePath[0] != '\\0'", [&] { return KModel::LoadModel("", NULL, &m_Scene, &pEmpty, 0); } },
        { "KModel::UnloadModel", "pRLScene", [&] { return KModel::UnloadModel(NULL, &pFull, NULL); } },
        { "KModel::UnloadModel", "pp3DModel", [&] { return KModel::UnloadModel(&m_Scene, NULL, NULL); } },
        { "KModel::UnloadModel", "*pp3DModel", [&] { return KModel::UnloadModel(&m_Scene, &pEmpty, NULL); } },
        { "KModel::RegisterAnimationEventHandler", "pRLScene", [&] { return KModel::RegisterAnimationEventHandler(pModel, &m_Object, NULL, 1); } },
        { "KModel::RegisterAnimationEventHandler", "p3DModel", [&] { return KModel::RegisterAnimationEventHandler(NULL, &m_Object, &m_Scene, 1); } },
        { "KModel::UnregisterAnimationEventHandler", "pRLScene", [&] { return KModel::UnregisterAnimationEventHandler(NULL, pModel, &m_Object, 1); } },
        { "KModel::UnregisterAnimationEventHandler", "p3DModel", [&] { return KModel::UnregisterAnimationEventHandler(&m_Scene, NULL, &m_Object, 1); } },
        { "KModel::AppendRenderEntity", "p3DScene", [&] { return KModel::AppendRenderEntity(NULL, pModel, 1); } },
        { "KModel::RemoveRenderEntity", "p3DScene", [&] { return KModel::RemoveRenderEntity(NULL, pModel, 1); } },
        { "KModel::LoadMaterial", "p3DModel", [&] { return KModel::LoadMaterial(NULL, "m.mtl"); } },
        { "KModel::LoadMaterial", "szFilePath && szFilePath[0] != '\\0'", [&] { return KModel::LoadMaterial(pModel, ""); } },
        { "KModel::AttachModel", "p3DModelTo", [&] { return KModel::AttachModel(NULL, pModel); } },
        { "KModel::AttachModel", "p3DModel", [&] { return KModel::AttachModel(pModel, NULL); } },
        { "KModel::DetachModel", "p3DModelTo", [&] { return KModel::DetachModel(NULL, pModel); } },
        { "KModel::DetachModel", "p3DModel", [&] { return KModel::DetachModel(pModel, NULL); } },
        { "KModel::SetFaceMotionMode", "p3DModel", [&] { return KModel::SetFaceMotionMode(NULL); } },
        { "KModel::Bind", "pRLScene", [&] { return KModel::Bind("S_x", pModel, NULL, pModel); } },
        { "KModel::Bind", "p3DModelTo", [&] { return KModel::Bind("S_x", pModel, &m_Scene, NULL); } },
        { "KModel::Bind", "p3DModel", [&] { return KModel::Bind("S_x", NULL, &m_Scene, pModel); } },
        { "KModel::Unbind", "pRLScene", [&] { return KModel::Unbind(pModel, NULL, pModel); } },
        { "KModel::Unbind", "p3DModelFrom", [&] { return KModel::Unbind(pModel, &m_Scene, NULL); } },
        { "KModel::Unbind", "p3DModel", [&] { return KModel::Unbind(NULL, &m_Scene, pModel); } },
        { "KModel::PlayMonoAnimation", "p3DModel", [&] { return KModel::PlayMonoAnimation(NULL, Param); } },
        { "KModel::SeekMonoAnimation", "p3DModel", [&] { return KModel::SeekMonoAnimation(NULL, &Param); } },
        { "KModel::PlaySplitAnimation", "p3DModel", [&] { return KModel::PlaySplitAnimation(NULL, Split); } },
        { "KModel::PlaySplitAnimation", "Param.szFilePath", [&] { return KModel::PlaySplitAnimation(pModel, Split); } },
        { "KModel::SeekSplitAnimation", "p3DModel", [&] { return KModel::SeekSplitAnimation(NULL, &Split); } },
        { "KModel::SetMonoAnimationSpeed", "p3DModel", [&] { return KModel::SetMonoAnimationSpeed(NULL, 1.0f); } },
        { "KModel::SetSplitAnimationSpeed", "p3DModel", [&] { return KModel::SetSplitAnimationSpeed(NULL, 0, 1.0f); } },
        { "KModel::SetSplitAnimationSpeed", "nSplitType >= 0 && nSplitType < KSPLIT_TYPE_COUNT", [&] { return KModel::SetSplitAnimationSpeed(pModel, 2, 1.0f); } },
        { "KModel::SetSplitAnimationSpeed", "nSplitType >= 0 && nSplitType < KSPLIT_TYPE_COUNT", [&] { return KModel::SetSplitAnimationSpeed(pModel, -1, 1.0f); } },
        { "KModel::SetAlpha", "p3DModel", [&] { return KModel::SetAlpha(NULL, 0.5f); } },
        { "KModel::SetAlpha", "fScale >= 0.0f && fScale <= 1.0f", [&] { return KModel::SetAlpha(pModel, 1.5f); } },
        { "KModel::SetAlpha", "fScale >= 0.0f && fScale <= 1.0f", [&] { return KModel::SetAlpha(pModel, -0.1f); } },
        { "KModel::SetAlpha", "fScale >= 0.0f && fScale <= 1.0f", [&] { return KModel::SetAlpha(pModel, NAN); } },
        { "KModel::SetRotation", "p3DModel", [&] { return KModel::SetRotation(NULL, qRotation); } },
        { "KModel::GetRotation", "p3DModel", [&] { return KModel::GetRotation(NULL, &qRotation); } },
        { "KModel::GetBBox", "p3DModel", [&] { return KModel::GetBBox(NULL, &vMin, &vMax); } },
        { "KModel::SetCaptionVisible", "p3DModel", [&] { return KModel::SetCaptionVisible(NULL, 0, 1); } },
        { "KModel::SetCaption", "p3DModel", [&] { return KModel::SetCaption(NULL, 0, "x"); } },
        { "KModel::SetCaptionColor", "p3DModel", [&] { return KModel::SetCaptionColor(NULL, 0, &Colour); } },
        { "KModel::SetPercentage", "p3DModel", [&] { return KModel::SetPercentage(NULL, 0.5f); } },
        { "KModel::SetPercentageColor", "p3DModel", [&] { return KModel::SetPercentageColor(NULL, &Colour); } },
        { "KModel::SetPercentageVisible", "p3DModel", [&] { return KModel::SetPercentageVisible(NULL, 1); } },
        { "KModel::SetDetail", "p3DModel", [&] { return KModel::SetDetail(NULL, 1, 2); } },
        { "KModel::SetBoneTransform", "p3DModel", [&] { return KModel::SetBoneTransform(NULL, "b", NULL); } },
        { "KModel::SetBoneLODLevel", "p3DModel", [&] { return KModel::SetBoneLODLevel(NULL, 1); } },
        { "KModel::SetScale", NULL, [&] { return KModel::SetScale(NULL, 2.0f); } },
        { "KModel::SetTranslation", NULL, [&] { return KModel::SetTranslation(NULL, QV3DVECTOR{}); } },
    };
    for (const CASE& Case : aCase)
    {
        // Cleared for each row, so that the first log line and the call list belong to this call
        // alone.
        m_Log.Clear();
        m_Engine.ClearCalls();
        EXPECT_EQ(E_FAIL, Case.Call()) << Case.pcszFunction << " " << (Case.pcszExpression ? Case.pcszExpression : "");
        EXPECT_TRUE(m_Engine.Calls().empty()) << Case.pcszFunction;
        EXPECT_EQ(nullptr, pEmpty);
        EXPECT_EQ(pModel, pFull);
        std::vector<std::string> aLine = KWithoutLines(Logged());
        // Only SetScale and SetTranslation have such rows: they return E_FAIL and must stay
        // silent.
        if (Case.pcszExpression == NULL)
        {
            EXPECT_TRUE(aLine.empty()) << Case.pcszFunction;
            continue;
        }
        // Fatal, because the next line reads aLine[0].
        ASSERT_FALSE(aLine.empty()) << Case.pcszFunction;
        EXPECT_EQ(KProcessError(Case.pcszExpression, Case.pcszFunction), aLine[0]);
        // three helpers add a diagnostic line to every failure
        size_t uLines = 1;
        if (std::string(Case.pcszFunction) == "KModel::Bind")
        {
            ASSERT_EQ(2u, aLine.size());
            // The rest of this line holds model addresses, which change from run to run, so only
            // its start is compared.
            EXPECT_EQ(0u, aLine[1].find("RL KModel::Bind("));
            uLines = 2;
        }
        else if (std::string(Case.pcszFunction) == "KModel::AttachModel")
        {
            ASSERT_EQ(2u, aLine.size());
            // The arguments were refused before any attach, so the index printed is still -1.
            EXPECT_EQ("KModel::AttachModel -1 ", aLine[1]);
            uLines = 2;
        }
        else if (std::string(Case.pcszFunction) == "KModel::SetBoneTransform")
        {
            ASSERT_EQ(2u, aLine.size());
            // A null model prints as eight zeros, which makes the whole line predictable here.
            EXPECT_EQ("KModel::SetBoneTransform(0x00000000, b)", aLine[1]);
            uLines = 2;
        }
        // Catches extra lines, for instance from a helper that logs a failed check and then runs
        // on into the next one.
        EXPECT_EQ(uLines, aLine.size()) << Case.pcszFunction;
    }
    // Gives back the reference NewModel handed out; TearDown counts it otherwise.
    pModel->Release();
}

TEST_F(KModelHelperTest, LoadAndUnloadMainMeshInOrder)
{
    IQV3DModel* p3DModel = LoadMesh();
    ASSERT_NE(nullptr, p3DModel);
    // The render entity comes first, then the handlers of tracks 0 and 1. The registry entry
    // follows last, which the test with a full owner list shows. Unloading and the rollbacks
    // depend on this order.
    EXPECT_EQ((std::vector<std::string>{ "LoadResourceFromFile(\"a.mdl\",0,0x438)", "scene.AddRenderEntity(a.mdl,2,1,1)",
                                         "a.mdl.c0.RegisterEventHandler(obj)", "a.mdl.c1.RegisterEventHandler(obj)" }),
              m_Engine.Calls());
    EXPECT_EQ(1u, m_Scene.ModelMgr.m_aModelToSceneObject.count(p3DModel));

    m_Engine.ClearCalls();
    Unload(&p3DModel);
    EXPECT_EQ(nullptr, p3DModel);
    // The handlers go in reverse order, track 1 before track 0, then the render entity. No Release
    // appears in the list: the slot is already NULL, but the collector still holds the model.
    EXPECT_EQ((std::vector<std::string>{ "a.mdl.c1.UnregisterEventHandler(obj)", "a.mdl.c0.UnregisterEventHandler(obj)",
                                         "scene.RemoveRenderEntity(a.mdl,2,1)", "a.mdl.ClearCaption()" }),
              m_Engine.Calls());
    EXPECT_TRUE(m_Scene.ModelMgr.m_aModelToSceneObject.empty());

    // released by the collector, one frame later
    m_Engine.ClearCalls();
    EndFrame();
    EXPECT_EQ(std::vector<std::string>{ "a.mdl.Release()" }, m_Engine.Calls());
}

TEST_F(KModelHelperTest, LoadMDLRollsBackWhatItDid)
{
    struct CASE
    {
        BOOL                     bVisible;
        const char*              pcszFail;
        // How many calls of pcszFail succeed before one fails: 0 fails the first, 1 the second.
        // With RegisterEventHandler that is the number of the track that fails.
        int                      nAfter;
        std::vector<std::string> aCall;   // after the load
    };
    const CASE aCase[] = {
        // the render entity fails: nothing to remove
        { TRUE, "AddRenderEntity", 0, { "scene.AddRenderEntity(a,2,1,1)" } },
        // track 0 fails: the render entity goes again with the same flag
        { TRUE, "RegisterEventHandler", 0,
          { "scene.AddRenderEntity(a,2,1,1)", "a.c0.RegisterEventHandler(obj)", "scene.RemoveRenderEntity(a,2,1)" } },
        // track 1 fails: track 0 is rolled back, then the render entity
        { TRUE, "RegisterEventHandler", 1,
          { "scene.AddRenderEntity(a,2,1,1)", "a.c0.RegisterEventHandler(obj)", "a.c1.RegisterEventHandler(obj)",
            "a.c0.UnregisterEventHandler(obj)", "scene.RemoveRenderEntity(a,2,1)" } },
        // not visible: the scene is never touched
        { FALSE, "RegisterEventHandler", 0, { "a.c0.RegisterEventHandler(obj)" } },
    };
    // The rows share one scene and one engine, so each load has to leave nothing behind or the
    // next row would see it.
    for (const CASE& Case : aCase)
    {
        IQV3DModel* p3DModel = NULL;
        m_Engine.ClearCalls();
        // The failing call is recorded as well, so it is the last entry before the rollback calls.
        // With nAfter 1, c0 registers, c1 is tried and fails, and only c0 is unregistered, because
        // c1 never took hold.
        m_Engine.FailCall(Case.pcszFail, Case.nAfter);
        EXPECT_EQ(E_FAIL, KModel::LoadMDL("a", &m_Scene, &p3DModel, &m_Object, Case.bVisible, TRUE, FALSE));
        EXPECT_EQ(nullptr, p3DModel);
        std::vector<std::string> aCall = m_Engine.Calls();
        // The load line is the same for each row. The list cannot be empty here, since the load is
        // recorded before anything can fail.
        aCall.erase(aCall.begin());   // the load
        EXPECT_EQ(Case.aCall, aCall) << Case.pcszFail << " " << Case.nAfter;
        EXPECT_TRUE(m_Scene.ModelMgr.m_aModelToSceneObject.empty());
        EXPECT_TRUE(m_Engine.m_Scene.m_Entities.empty());
        EXPECT_EQ(0, m_Engine.RegisteredHandlers());

        // the model goes to the collector, never released directly
        EXPECT_EQ(1, m_Engine.LiveReferences());
        EndFrame();
        EXPECT_EQ(0, m_Engine.LiveReferences());
    }
}

TEST_F(KModelHelperTest, LoadMDLWhoseRegistryEntryFailsRollsBackBothTracks)
{
    IQV3DModel* p3DModel = NULL;
    // Twenty distinct addresses and nothing more; no model is built in them, so they may only
    // serve as registry keys.
    alignas(8) static char s_abOther[20][8];
    // the owner already lists twenty models: the registry refuses the new one
    for (int i = 0; i < 20; ++i)
        m_Scene.ModelMgr.RegisterModel(reinterpret_cast<IQV3DModel*>(s_abOther[i]), 0, 0xFFFFFFFF);
    m_Engine.ClearCalls();
    EXPECT_EQ(E_FAIL, KModel::LoadMDL("a", &m_Scene, &p3DModel, &m_Object, TRUE, TRUE, FALSE));
    std::vector<std::string> aCall = m_Engine.Calls();
    // Both handlers were in place when the registry refused, so the rollback is the full reverse:
    // c1, c0, then the render entity. In the failures above, by contrast, track 1 never had to be
    // undone.
    EXPECT_EQ((std::vector<std::string>{ "LoadResourceFromFile(\"a\",0,0x438)", "scene.AddRenderEntity(a,2,1,1)",
                                         "a.c0.RegisterEventHandler(obj)", "a.c1.RegisterEventHandler(obj)",
                                         "a.c1.UnregisterEventHandler(obj)", "a.c0.UnregisterEventHandler(obj)",
                                         "scene.RemoveRenderEntity(a,2,1)" }),
              aCall);
    // The twenty addresses belong to no loaded model, so no unload would take them out. The
    // refused model itself is released by the collector's Exit in TearDown.
    m_Scene.ModelMgr.m_aModelToSceneObject.clear();
    m_Scene.ModelMgr.m_aSceneObjectToModel.clear();
}

TEST_F(KModelHelperTest, UnloadMDLStopsAtAFailedRemoval)
{
    IQV3DModel* p3DModel = LoadMesh();
    m_Engine.ClearCalls();
    // Fails one call only, so the second unload below gets through.
    m_Engine.FailCall("RemoveRenderEntity");
    EXPECT_EQ(E_FAIL, KModel::UnloadMDL(&m_Scene, &p3DModel, &m_Object, TRUE, TRUE));
    // The removal comes after the handlers and the registry entry are gone. The failure therefore
    // leaves a half unloaded model, and the slot keeps the pointer so that the caller can try
    // again.
    EXPECT_NE(nullptr, p3DModel);
    EXPECT_EQ(0, m_Engine.RegisteredHandlers());
    EXPECT_TRUE(m_Scene.ModelMgr.m_aModelToSceneObject.empty());

    // the model stays in the slot; unloading it again finishes the job
    m_Log.Clear();
    // The handlers are gone already, so both attempts to unregister them fail. They are logged as
    // checks, which do not stop the unload, and the model still leaves the scene and the slot. The
    // registry entry is gone too; with bSelectable FALSE this time, no registry failure shows up
    // in the log.
    EXPECT_EQ(S_OK, KModel::UnloadMDL(&m_Scene, &p3DModel, &m_Object, TRUE, FALSE));
    EXPECT_EQ((std::vector<std::string>{ KComCheckError(0x80004005, "KModel::UnregisterAnimationEventHandler"),
                                         KComCheckError(0x80004005, "KModel::UnregisterAnimationEventHandler") }),
              KWithoutLines(Logged()));
}

TEST_F(KModelHelperTest, RegisterWithoutObjectOrControllers)
{
    KFakeModel* pModel = m_Engine.NewModel("m");
    m_Engine.ClearCalls();
    // Without an object there is nobody to receive events: the call succeeds, does nothing and
    // makes no registry entry, even with the last flag set.
    EXPECT_EQ(S_OK, KModel::RegisterAnimationEventHandler(pModel, NULL, &m_Scene, TRUE));
    EXPECT_TRUE(m_Engine.Calls().empty());
    EXPECT_TRUE(m_Scene.ModelMgr.m_aModelToSceneObject.empty());

    pModel->m_apController[0].reset();
    pModel->m_apController[1].reset();
    // A missing controller is skipped, not treated as an error, and the registry entry is made all
    // the same. Unregistering accepts the same gap, so the pair stays balanced.
    EXPECT_EQ(S_OK, KModel::RegisterAnimationEventHandler(pModel, &m_Object, &m_Scene, TRUE));
    EXPECT_TRUE(m_Engine.Calls().empty());
    EXPECT_EQ(1u, m_Scene.ModelMgr.m_aModelToSceneObject.count(pModel));
    EXPECT_EQ(S_OK, KModel::UnregisterAnimationEventHandler(&m_Scene, pModel, &m_Object, TRUE));
    EXPECT_TRUE(m_Scene.ModelMgr.m_aModelToSceneObject.empty());
    pModel->Release();
}

TEST_F(KModelHelperTest, LoadModelRollsBackTrackZero)
{
    IQV3DModel* p3DModel = NULL;
    // Lets track 0 register and fails track 1.
    m_Engine.FailCall("RegisterEventHandler", 1);
    EXPECT_EQ(E_FAIL, KModel::LoadModel("p", &m_Object, &m_Scene, &p3DModel, FALSE));
    // LoadModel makes no scene call, so undoing track 0 is all the rollback the engine sees.
    EXPECT_EQ((std::vector<std::string>{ "LoadResourceFromFile(\"p\",0,0x438)", "p.c0.RegisterEventHandler(obj)",
                                         "p.c1.RegisterEventHandler(obj)", "p.c0.UnregisterEventHandler(obj)" }),
              m_Engine.Calls());
    EXPECT_EQ(nullptr, p3DModel);

    // without an owner only the model is made; unloading fades it and hands it over
    m_Engine.ClearCalls();
    // The failed load left the slot NULL, so it can be used again. The last argument shows in the
    // load options: TRUE gives 0x428 here, FALSE gave 0x438 above.
    ASSERT_EQ(S_OK, KModel::LoadModel("q", NULL, &m_Scene, &p3DModel, TRUE));
    ASSERT_EQ(S_OK, KModel::UnloadModel(&m_Scene, &p3DModel, NULL));
    EXPECT_EQ(nullptr, p3DModel);
    // No owner was given, so no handler is touched. Release is absent because the collector has
    // not run yet.
    EXPECT_EQ((std::vector<std::string>{ "LoadResourceFromFile(\"q\",0,0x428)", "q.SetAlpha(0,0)" }), m_Engine.Calls());
}

TEST_F(KModelHelperTest, UnloadModelWithOwnerOnlyReportsFailures)
{
    IQV3DModel* p3DModel = NULL;
    ASSERT_EQ(S_OK, KModel::LoadModel("p", &m_Object, &m_Scene, &p3DModel, FALSE));
    m_Engine.ClearCalls();
    m_Engine.FailCall("SetAlpha");
    // A failed fade does not stop this unload: it still returns S_OK, empties the slot and leaves
    // one check line in the log. UnloadMDL differs, since a failed scene removal there keeps the
    // model in the slot.
    EXPECT_EQ(S_OK, KModel::UnloadModel(&m_Scene, &p3DModel, &m_Object));
    EXPECT_EQ(nullptr, p3DModel);
    EXPECT_EQ((std::vector<std::string>{ "p.c1.UnregisterEventHandler(obj)", "p.c0.UnregisterEventHandler(obj)", "p.SetAlpha(0,0)" }),
              m_Engine.Calls());
    EXPECT_EQ(std::vector<std::string>{ KComCheckError(0x80004005, "KModel::UnloadModel") }, KWithoutLines(Logged()));
}

TEST_F(KModelHelperTest, BindChoosesSocketOrBone)
{
    KFakeModel* pTo    = m_Engine.NewModel("to");
    KFakeModel* pModel = m_Engine.NewModel("m");
    struct CASE
    {
        const char* pcszName;
        const char* pcszCall;
    };
    // A name goes to a socket only if it starts with "S_" and has at least one more character.
    // "S_x" qualifies; "S_" alone has nothing after the prefix and goes to a bone, like "Bip01".
    // An empty or NULL name is no error either and is handed to the bone call as it is.
    const CASE aCase[] = {
        { "S_Face", "m.BindToSocket(to,\"S_Face\")" },
        { "S_x", "m.BindToSocket(to,\"S_x\")" },
        { "S_", "m.BindToBone(to,\"S_\")" },
        { "Bip01", "m.BindToBone(to,\"Bip01\")" },
        { "", "m.BindToBone(to,\"\")" },
        { NULL, "m.BindToBone(to,null)" },
    };
    for (const CASE& Case : aCase)
    {
        m_Engine.ClearCalls();
        EXPECT_EQ(S_OK, KModel::Bind(Case.pcszName, pModel, &m_Scene, pTo));
        EXPECT_EQ(std::vector<std::string>{ Case.pcszCall }, m_Engine.Calls());
    }

    m_Engine.FailCall("BindToSocket");
    EXPECT_EQ(E_FAIL, KModel::Bind("S_x", pModel, &m_Scene, pTo));
    std::vector<KLogCapture::LINE> aLine = m_Log.Lines();
    ASSERT_EQ(2u, aLine.size());
    EXPECT_EQ(KComProcessError(0x80004005, "KModel::Bind"), KWithoutLines({ aLine[0].strText })[0]);
    char szDiagnostic[80];
    // The target comes first in the log line although Bind takes it last. The casts keep the low
    // 32 bits of each address, so on a 64-bit build the text is a shortened pointer and has to be
    // shortened here in the same way.
    snprintf(szDiagnostic, sizeof(szDiagnostic), "RL KModel::Bind(%.8x, %.8x, S_x)", (unsigned)(uintptr_t)pTo,
             (unsigned)(uintptr_t)pModel);
    EXPECT_EQ(szDiagnostic, aLine[1].strText);
    EXPECT_EQ(3, aLine[1].nPriority);
    pTo->Release();
    pModel->Release();
}

TEST_F(KModelHelperTest, AttachModelFailureLogsTheIndex)
{
    KFakeModel* pTo    = m_Engine.NewModel("to");
    KFakeModel* pModel = m_Engine.NewModel("m");
    EXPECT_EQ(S_OK, KModel::AttachModel(pTo, pModel));
    m_Engine.FailCall("AttachModel");
    // The first attach logged nothing, so both lines below come from this call.
    EXPECT_EQ(E_FAIL, KModel::AttachModel(pTo, pModel));
    std::vector<KLogCapture::LINE> aLine = m_Log.Lines();
    ASSERT_EQ(2u, aLine.size());
    // A failed attach is told by the index -1, not by an error code, so the log shows the
    // expression that was checked.
    EXPECT_EQ(KProcessError("nIndex != -1", "KModel::AttachModel"), KWithoutLines({ aLine[0].strText })[0]);
    EXPECT_EQ("KModel::AttachModel -1 ", aLine[1].strText);
    EXPECT_EQ(3, aLine[1].nPriority);
    pTo->Release();
    pModel->Release();
}

TEST_F(KModelHelperTest, PlayMonoAnimationSpeedAndSeek)
{
    KFakeModel*     pModel = m_Engine.NewModel("m");
    KModelPlayParam Param  = {};
    Param.dwPlayType = 3;
    Param.nTrack     = 1;
    Param.szFilePath = "run.ani";
    Param.fSpeed     = 0.0f;
    Param.nSeekTime  = 500;
    // A speed of 0 reaches the engine as 1, so a zeroed parameter block still plays. The nonzero
    // seek time adds a second call, made after the start and on the controller of the chosen
    // track, here c1.
    ASSERT_EQ(S_OK, KModel::PlayMonoAnimation(pModel, Param));
    EXPECT_EQ((std::vector<std::string>{ "m.PlayAnimation(3,\"run.ani\",1,0,[0,0],0,1)", "m.c1.Seek(1,500)" }), m_Engine.Calls());

    m_Engine.ClearCalls();
    Param.nSeekTime  = 0;
    Param.nStartTime = 200;
    Param.fSpeed     = 2.5f;
    ASSERT_EQ(S_OK, KModel::PlayMonoAnimation(pModel, Param));
    // The start time fills both ends of the range, giving [200,200]. A nonzero speed passes
    // unchanged, and with a seek time of 0 there is no Seek call at all.
    EXPECT_EQ((std::vector<std::string>{ "m.PlayAnimation(3,\"run.ani\",2.5,0,[200,200],0,1)" }), m_Engine.Calls());

    // a failed start has no log line of its own
    m_Engine.FailCall("PlayAnimation");
    EXPECT_EQ(E_FAIL, KModel::PlayMonoAnimation(pModel, Param));
    // Callers have only the return code to go by.
    EXPECT_TRUE(Logged().empty());
    pModel->Release();
}

TEST_F(KModelHelperTest, SplitAnimationControllers)
{
    KFakeModel* pModel = m_Engine.NewModel("m");
    ASSERT_EQ(S_OK, KModel::SetSplitAnimationSpeed(pModel, 0, 2.0f));
    EXPECT_EQ(std::vector<std::string>{ "m.s01.SetSpeed(2)" }, m_Engine.Calls());
    m_Engine.ClearCalls();
    ASSERT_EQ(S_OK, KModel::SetSplitAnimationSpeed(pModel, 1, 0.5f));
    // Type 0 reaches the single controller s01, while type 1 sets two, s10 before s00.
    EXPECT_EQ((std::vector<std::string>{ "m.s10.SetSpeed(0.5)", "m.s00.SetSpeed(0.5)" }), m_Engine.Calls());

    m_Engine.ClearCalls();
    KModelSplitPlayParam Split = {};
    Split.szFilePath    = "up.ani";
    Split.dwPlayType    = 2;
    Split.dwSplitOption = 9;
    Split.nSplitType    = 1;
    Split.nSeekTime     = 40;
    ASSERT_EQ(S_OK, KModel::PlaySplitAnimation(pModel, Split));
    ASSERT_EQ(S_OK, KModel::SeekSplitAnimation(pModel, &Split));
    // The seek time 40 travels inside the start call, unlike the mono case, where a separate Seek
    // follows. The second entry comes only from the explicit SeekSplitAnimation.
    EXPECT_EQ((std::vector<std::string>{ "m.PlaySplitAnimation(\"up.ani\",9,1,2,1,40,[0,0],0,0)",
                                         "m.SeekSplitAnimation(1,0,1,40)" }),
              m_Engine.Calls());
    pModel->Release();
}

TEST_F(KModelHelperTest, ControllerMissingOnTrackZero)
{
    KFakeModel* pModel = m_Engine.NewModel("m");
    // Only track 0 is emptied, which both calls below use: the speed helper takes no track, and
    // the zeroed Param names track 0. Registering handlers skips a missing controller, but here it
    // is an error.
    pModel->m_apController[0].reset();
    EXPECT_EQ(E_FAIL, KModel::SetMonoAnimationSpeed(pModel, 1.0f));
    KModelPlayParam Param = {};
    EXPECT_EQ(E_FAIL, KModel::SeekMonoAnimation(pModel, &Param));
    EXPECT_EQ((std::vector<std::string>{ KProcessError("pController", "KModel::SetMonoAnimationSpeed"),
                                         KProcessError("pAnimationController", "KModel::SeekMonoAnimation") }),
              KWithoutLines(Logged()));
    pModel->Release();
}

TEST_F(KModelHelperTest, PassThroughsAndAlphaLimits)
{
    KFakeModel*    pModel = m_Engine.NewModel("m");
    QV3DCOLORVALUE Colour = { 1.0f, 0.5f, 0.25f, 1.0f };
    // Both ends of the range, 0 and 1, are accepted.
    EXPECT_EQ(S_OK, KModel::SetAlpha(pModel, 0.0f));
    EXPECT_EQ(S_OK, KModel::SetAlpha(pModel, 1.0f));
    EXPECT_EQ(S_OK, KModel::SetScale(pModel, 2.0f));
    EXPECT_EQ(S_OK, KModel::SetTranslation(pModel, QV3DVECTOR{ 1, 2, 3 }));
    EXPECT_EQ(S_OK, KModel::SetCaption(pModel, 2, "name"));
    EXPECT_EQ(S_OK, KModel::SetCaptionColor(pModel, 1, &Colour));
    EXPECT_EQ(S_OK, KModel::SetDetail(pModel, 4, 5));
    EXPECT_EQ(S_OK, KModel::LoadMaterial(pModel, "m.mtl"));
    // SetScale spreads its one factor over three axes, so 2 becomes (2,2,2). SetAlpha and
    // LoadMaterial each add a fixed last argument of their own, 1 and 8.
    EXPECT_EQ((std::vector<std::string>{ "m.SetAlpha(0,1)", "m.SetAlpha(1,1)", "m.SetScaling((2,2,2))", "m.SetTranslation((1,2,3))",
                                         "m.SetCaption(2,\"name\")", "m.SetCaptionColor(1,(1,0.5,0.25,1))", "m.SetDetail(4,5)",
                                         "m.LoadMaterialFromFile(\"m.mtl\",8)" }),
              m_Engine.Calls());

    m_Engine.FailCall("SetBoneTransform");
    EXPECT_EQ(E_FAIL, KModel::SetBoneTransform(pModel, "Bip01", NULL));
    std::vector<std::string> aLine = KWithoutLines(Logged());
    ASSERT_EQ(2u, aLine.size());
    EXPECT_EQ(KComProcessError(0x80004005, "KModel::SetBoneTransform"), aLine[0]);
    char szDiagnostic[80];
    // Here too the address is cut to its low 32 bits to match the logged text.
    snprintf(szDiagnostic, sizeof(szDiagnostic), "KModel::SetBoneTransform(0x%.8x, Bip01)", (unsigned)(uintptr_t)pModel);
    EXPECT_EQ(szDiagnostic, aLine[1]);

    // Logged() returns all lines since the last clear, so the bone failure would otherwise spoil
    // the check for silence below.
    m_Log.Clear();
    m_Engine.FailCall("LoadMaterialFromFile");
    EXPECT_EQ(E_FAIL, KModel::LoadMaterial(pModel, "m.mtl"));
    EXPECT_TRUE(Logged().empty());
    pModel->Release();
}

// both tested builds, the Windows one too, run the layer's own assertions:
// a build type that defines NDEBUG would turn them off unseen
TEST(KModelBuild, AssertionsAreOn)
{
#ifdef NDEBUG
    // Decided when this file is compiled, so it speaks for the flags of this file; without NDEBUG
    // the body is empty and the test passes.
    ADD_FAILURE() << "built with NDEBUG: the model layer's assertions do not run";
#endif
}

}  // namespace
