/*
 * Checks how KModelGCMgr loads models, queues them for release, and takes finished render entities
 * out of the scene. Tests put entries straight into the collector's lists, drive it through
 * Activate, Exit or the finish callback, and compare the exact order of calls in the fake engine's
 * log with the captured error lines. An entity moves from the first or second auto-remove list to
 * the GC list when its animation ends, and leaves the scene at the next purge; models given to
 * Destroy wait in a list of their own until that purge has succeeded.
 */
#include "model/KModelGCMgr.h"
#include "tests/model/KModelTestFixture.h"

#include <gtest/gtest.h>

// reaches the collector's lists, which nothing in the program fills
class KModelGCMgrTestAccess
{
public:
    // These accessors return references, so tests can fill and change the collector's own lists
    // and mark.
    static std::list<IQV3DModel*>& DestroyList(KModelGCMgr& Mgr) { return Mgr.m_DestroyList; }
    static std::list<KAutoRemoveRenderEntity>& First(KModelGCMgr& Mgr) { return Mgr.m_FirstAutoRemoveList; }
    static std::list<KAutoRemoveRenderEntity>& Second(KModelGCMgr& Mgr) { return Mgr.m_SecondAutoRemoveList; }
    static std::list<KAutoRemoveRenderEntity>& GC(KModelGCMgr& Mgr) { return Mgr.m_GCList; }
    static DWORD& LogFrame(KModelGCMgr& Mgr) { return Mgr.m_dwGCLogFrame; }
};

namespace
{

typedef KModelGCMgrTestAccess Access;

class KModelGCMgrTest : public KModelTest
{
protected:
    KModelGCMgr& GC() { return m_Scene.ModelGCMgr; }

    // a model standing in the scene and filed in one of the collector's lists
    KFakeModel* AddEntity(std::list<KAutoRemoveRenderEntity>& List, const std::string& strName, BOOL bSelectable)
    {
        // The model ends up with two references, one from NewModel and one from the scene.
        // Collecting it has to give back both, which is why the expected logs pair
        // RemoveRenderEntity with Release.
        KFakeModel* pModel = m_Engine.NewModel(strName);
        m_Engine.m_Scene.AddRenderEntity(pModel, 2, bSelectable, 1);
        List.push_back(KAutoRemoveRenderEntity{ &m_Scene, pModel, bSelectable });
        return pModel;
    }
};

TEST_F(KModelGCMgrTest, CreateChoosesTheLoadOption)
{
    IQV3DModel* p3DModel = KModelGCMgr::Create("a.mdl", FALSE);
    ASSERT_NE(nullptr, p3DModel);
    p3DModel->Release();
    p3DModel = KModelGCMgr::Create("b.mdl", TRUE);
    ASSERT_NE(nullptr, p3DModel);
    p3DModel->Release();
    // The flag changes a single bit of the option: 0x438 for FALSE and 0x428 for TRUE differ by
    // 0x10.
    EXPECT_EQ((std::vector<std::string>{ "LoadResourceFromFile(\"a.mdl\",0,0x438)", "a.mdl.Release()",
                                         "LoadResourceFromFile(\"b.mdl\",0,0x428)", "b.mdl.Release()" }),
              m_Engine.Calls());

    m_Engine.ClearCalls();
    // An empty path is refused before the engine is asked, so the log below holds only the c.mdl
    // call. The failed load of c.mdl returns null but adds no error line; the one line expected is
    // from the empty path.
    EXPECT_EQ(nullptr, KModelGCMgr::Create("", FALSE));
    m_Engine.FailCall("LoadResourceFromFile");
    EXPECT_EQ(nullptr, KModelGCMgr::Create("c.mdl", FALSE));
    EXPECT_EQ(std::vector<std::string>{ "LoadResourceFromFile(\"c.mdl\",0,0x438)" }, m_Engine.Calls());
    EXPECT_EQ(std::vector<std::string>{ KProcessError("szFilePath[0] != '\\0'", "KModelGCMgr::Create") },
              KWithoutLines(Logged()));

    m_Log.Clear();
    m_Core.m_pi3DModelManager = NULL;
    EXPECT_EQ(nullptr, KModelGCMgr::Create("d.mdl", FALSE));
    EXPECT_EQ(std::vector<std::string>{ KProcessError("p3DModelManager", "KModelGCMgr::Create") }, KWithoutLines(Logged()));
}

TEST_F(KModelGCMgrTest, DestroyedModelsGoAtTheNextActivateInQueueOrder)
{
    // Null is refused at once and must not reach the queue, where the next Activate would release
    // it.
    EXPECT_FALSE(GC().Destroy(NULL));
    EXPECT_TRUE(Access::DestroyList(GC()).empty());

    EXPECT_TRUE(GC().Activate());   // nothing queued: no engine call
    EXPECT_TRUE(m_Engine.Calls().empty());

    ASSERT_TRUE(GC().Destroy(m_Engine.NewModel("a")));
    ASSERT_TRUE(GC().Destroy(m_Engine.NewModel("b")));
    // Destroy only queues. No call may reach the engine before Activate, which then releases in
    // the order of queueing.
    EXPECT_TRUE(m_Engine.Calls().empty());
    EXPECT_TRUE(GC().Activate());
    EXPECT_EQ((std::vector<std::string>{ "a.Release()", "b.Release()" }), m_Engine.Calls());
    EXPECT_TRUE(Access::DestroyList(GC()).empty());
}

TEST_F(KModelGCMgrTest, FinishedEntityIsFadedAndCollected)
{
    KFakeModel* pOther = m_Engine.NewModel("other");
    KFakeModel* pModel = AddEntity(Access::First(GC()), "fx", TRUE);
    // Registered by hand because AddEntity does not do it; the fake controller refuses to
    // unregister a handler it does not know.
    pModel->m_apController[0]->RegisterEventHandler(&GC());
    m_Engine.ClearCalls();

    // Neither a null controller nor one whose model is in no list counts as an error: both give
    // S_OK and leave "fx" where it is.
    EXPECT_EQ(S_OK, GC().OnPlayAnimationFinish(NULL));
    EXPECT_EQ(S_OK, GC().OnPlayAnimationFinish(pOther->m_apController[0].get()));
    EXPECT_EQ(1u, Access::First(GC()).size());
    EXPECT_TRUE(m_Engine.Calls().empty());

    EXPECT_EQ(S_OK, GC().OnPlayAnimationFinish(pModel->m_apController[0].get()));
    EXPECT_TRUE(Access::First(GC()).empty());
    ASSERT_EQ(1u, Access::GC(GC()).size());
    // The callback only hides the model, with alpha 0, and unregisters the collector. Removal from
    // the scene waits for the next Activate.
    EXPECT_EQ((std::vector<std::string>{ "fx.SetAlpha(0,0)", "fx.c0.UnregisterEventHandler(gc)" }), m_Engine.Calls());

    m_Engine.ClearCalls();
    EXPECT_TRUE(GC().Activate());
    EXPECT_EQ((std::vector<std::string>{ "scene.RemoveRenderEntity(fx,2,1)", "fx.Release()" }), m_Engine.Calls());
    pOther->Release();
}

TEST_F(KModelGCMgrTest, FailedFadeStillCollectsTheEntity)
{
    KFakeModel* pModel = AddEntity(Access::Second(GC()), "fx", FALSE);
    // With no second argument the very next SetAlpha fails. The entity must still move to the GC
    // list, or it would stay in the scene for good.
    m_Engine.FailCall("SetAlpha");
    EXPECT_EQ(E_FAIL, GC().OnPlayAnimationFinish(pModel->m_apController[0].get()));
    EXPECT_TRUE(Access::Second(GC()).empty());
    EXPECT_EQ(1u, Access::GC(GC()).size());
    // 0x80004005 is the value of E_FAIL.
    EXPECT_EQ(std::vector<std::string>{ KComProcessError(0x80004005, "KModelGCMgr::OnPlayAnimationFinish") }, KWithoutLines(Logged()));
}

TEST_F(KModelGCMgrTest, WarningIsThrottledByTheFrameCounter)
{
    // Each row sets the list size, the stored mark and the current frame, and gives the expected
    // log line and new mark.
    struct CASE
    {
        int   nEntries;
        DWORD dwMark;
        DWORD dwFrame;
        bool  bLogged;
        DWORD dwNewMark;
    };
    // A frame 32 or more past the mark moves the mark to frame + 32: frame 100 with mark 0 gives
    // 132, and frame 32 gives 64. At 18 frames (150 - 132) or 31 frames past it, the mark stays
    // and nothing is logged. The 256 row shows that the mark also moves when the count is too low
    // for a warning; 257 is the first size tested that gives one.
    const CASE aCase[] = {
        { 257, 0, 100, true, 132 },
        { 257, 132, 150, false, 132 },
        { 256, 0, 100, false, 132 },
        { 257, 0, 31, false, 0 },
        { 257, 0, 32, true, 64 },
    };
    for (const CASE& Case : aCase)
    {
        m_Log.Clear();
        for (int i = 0; i < Case.nEntries; ++i)
            AddEntity(Access::GC(GC()), "e" + std::to_string(i), FALSE);
        // Mark and frame are set by hand in each round, so no row depends on the one before it.
        Access::LogFrame(GC()) = Case.dwMark;
        m_Core.m_dwFrame = Case.dwFrame;

        EXPECT_TRUE(GC().PurgeAutoRemoveRenderEntityGC());
        EXPECT_TRUE(Access::GC(GC()).empty());
        EXPECT_EQ(Case.dwNewMark, Access::LogFrame(GC()));
        std::vector<KLogCapture::LINE> aLine = m_Log.Lines();
        if (Case.bLogged)
        {
            ASSERT_EQ(1u, aLine.size());
            EXPECT_EQ("[RL] model gc count 257", aLine[0].strText);
            EXPECT_EQ(6, aLine[0].nPriority);
        }
        else
        {
            EXPECT_TRUE(aLine.empty()) << Case.nEntries << " at " << Case.dwFrame;
        }
    }
}

TEST_F(KModelGCMgrTest, FailedRemovalKeepsTheRestForTheNextPurge)
{
    AddEntity(Access::GC(GC()), "a", FALSE);
    AddEntity(Access::GC(GC()), "b", TRUE);
    AddEntity(Access::GC(GC()), "c", FALSE);
    ASSERT_TRUE(GC().Destroy(m_Engine.NewModel("d")));
    m_Engine.ClearCalls();

    // One removal succeeds and the second fails, so the purge stops at "b".
    m_Engine.FailCall("RemoveRenderEntity", 1);
    EXPECT_FALSE(GC().Activate());
    EXPECT_EQ((std::vector<std::string>{ "scene.RemoveRenderEntity(a,2,0)", "a.Release()", "scene.RemoveRenderEntity(b,2,1)" }),
              m_Engine.Calls());
    // "b" is still in the scene, so it stays listed along with "c" and is not released yet.
    EXPECT_EQ(2u, Access::GC(GC()).size());
    EXPECT_EQ(1u, Access::DestroyList(GC()).size());   // the deferred releases wait
    // The same failure is reported on each level it passes through, from the innermost call
    // outwards.
    EXPECT_EQ((std::vector<std::string>{ KComProcessError(0x80004005, "KModel::RemoveRenderEntity"),
                                         KComProcessError(0x80004005, "KModelGCMgr::PurgeAutoRemoveRenderEntityGC"),
                                         KProcessError("nRetCode", "KModelGCMgr::Activate") }),
              KWithoutLines(Logged()));

    // the next frame goes on where the last one stopped; "a" is not released again
    m_Engine.ClearCalls();
    // The planned failure was used up by the first Activate, so the removal of "b" now succeeds,
    // and "d" follows once the list is empty.
    EXPECT_TRUE(GC().Activate());
    EXPECT_EQ((std::vector<std::string>{ "scene.RemoveRenderEntity(b,2,1)", "b.Release()", "scene.RemoveRenderEntity(c,2,0)",
                                         "c.Release()", "d.Release()" }),
              m_Engine.Calls());
}

TEST_F(KModelGCMgrTest, ExitPurgesAutoRemoveListsSecondFirst)
{
    KFakeModel* pFirst  = AddEntity(Access::First(GC()), "first", FALSE);
    KFakeModel* pSecond = AddEntity(Access::Second(GC()), "second", TRUE);
    pFirst->m_apController[0]->RegisterEventHandler(&GC());
    pSecond->m_apController[0]->RegisterEventHandler(&GC());
    // Destroys the controller together with its registered handler, so there is nothing left to
    // unregister for "first".
    pFirst->m_apController[0].reset();   // a model without a track-0 controller
    ASSERT_TRUE(GC().Destroy(m_Engine.NewModel("d")));
    m_Engine.ClearCalls();

    GC().Exit();
    // The second list goes before the first, and the deferred release of "d" comes last. "first"
    // has no unregister line but is still removed and released.
    EXPECT_EQ((std::vector<std::string>{ "second.c0.UnregisterEventHandler(gc)", "scene.RemoveRenderEntity(second,2,1)",
                                         "second.Release()", "scene.RemoveRenderEntity(first,2,0)", "first.Release()",
                                         "d.Release()" }),
              m_Engine.Calls());
    // The missing controller is reported, yet it does not stop the purge.
    EXPECT_EQ(std::vector<std::string>{ KCheckError("pController", "KModelGCMgr::PurgeAutoRemoveRenderEntity") }, KWithoutLines(Logged()));
}

TEST_F(KModelGCMgrTest, ExitStopsAtAFailedStep)
{
    AddEntity(Access::First(GC()), "first", FALSE);
    ASSERT_TRUE(GC().Destroy(m_Engine.NewModel("d")));
    m_Engine.ClearCalls();

    // The failure strikes in the purge of the auto-remove lists, which Exit runs before the
    // deferred releases; so both "first" and "d" stay queued.
    m_Engine.FailCall("RemoveRenderEntity");
    GC().Exit();
    EXPECT_EQ(1u, Access::DestroyList(GC()).size());
    EXPECT_EQ(1u, Access::First(GC()).size());
    EXPECT_EQ((std::vector<std::string>{ KComProcessError(0x80004005, "KModel::RemoveRenderEntity"),
                                         KComProcessError(0x80004005, "KModelGCMgr::PurgeAutoRemoveRenderEntity"),
                                         KProcessError("nRetCode", "KModelGCMgr::Exit") }),
              KWithoutLines(Logged()));
}

TEST_F(KModelGCMgrTest, PurgeNeedsTheContext)
{
    AddEntity(Access::GC(GC()), "a", FALSE);
    // Takes the global context away for this one call. It is put back straight afterwards, so that
    // code running later finds the core again.
    s_pRepresentCore = NULL;
    EXPECT_FALSE(GC().PurgeAutoRemoveRenderEntityGC());
    s_pRepresentCore = &m_Core;
    EXPECT_EQ(std::vector<std::string>{ KProcessError("pRepresent", "KModelGCMgr::PurgeAutoRemoveRenderEntityGC") },
              KWithoutLines(Logged()));
}

}  // namespace
