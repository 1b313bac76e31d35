/*
 * Checks the registry of scenes, which finds a scene record by its number. Append writes the
 * number into the record and refuses a number already taken; the records stay the caller's.
 * Activate and Exit go through the registered scenes in order and run their model collectors,
 * which shows as Release calls in the recording engine.
 */
#include "represent/KRLSceneMgr.h"
#include "tests/model/KModelTestFixture.h"

#include <gtest/gtest.h>

namespace
{

typedef KModelTest KRLSceneMgrTest;

TEST_F(KRLSceneMgrTest, AppendLookupRemoveKeepOrder)
{
    KRLSceneMgr Mgr;
    KRLScene    aScene[3];

    // A null record is refused silently, unlike the taken number below, which is logged.
    EXPECT_EQ(E_FAIL, Mgr.Append(1, NULL));
    EXPECT_TRUE(Logged().empty());

    for (DWORD i = 0; i < 3; ++i)
        ASSERT_EQ(S_OK, Mgr.Append(i + 1, &aScene[i]));
    EXPECT_EQ(2u, aScene[1].dwScene);

    // Number 2 is taken, so m_Scene is turned down and the first record keeps its place.
    EXPECT_EQ(E_FAIL, Mgr.Append(2, &m_Scene));
    EXPECT_EQ(&aScene[1], Mgr.Lookup(2));
    EXPECT_EQ(std::vector<std::string>{ KProcessError("Lookup(dwScene) == NULL", "KRLSceneMgr::Append") }, KWithoutLines(Logged()));

    ASSERT_EQ(S_OK, Mgr.Remove(2));
    EXPECT_EQ(nullptr, Mgr.Lookup(2));
    EXPECT_EQ(&aScene[2], Mgr.Lookup(3));
    EXPECT_EQ((std::vector<KRLScene*>{ &aScene[0], &aScene[2] }), Mgr.m_apScene);
    EXPECT_EQ(2u, aScene[1].dwScene);   // the record is left to its owner

    m_Log.Clear();
    EXPECT_EQ(E_FAIL, Mgr.Remove(2));
    EXPECT_EQ(std::vector<std::string>{ KProcessError("Lookup(dwScene) != NULL", "KRLSceneMgr::Remove") }, KWithoutLines(Logged()));
    EXPECT_EQ(2u, Mgr.m_apScene.size());
}

TEST_F(KRLSceneMgrTest, ActivateAndExitRunEveryCollector)
{
    KRLSceneMgr Mgr;
    KRLScene    Other;
    Other.p3DScene = &m_Engine.m_Scene;

    EXPECT_TRUE(Mgr.Activate());   // an empty registry does nothing
    EXPECT_TRUE(m_Engine.Calls().empty());

    ASSERT_EQ(S_OK, Mgr.Append(3, &m_Scene));
    ASSERT_EQ(S_OK, Mgr.Append(4, &Other));
    m_Scene.ModelGCMgr.Destroy(m_Engine.NewModel("a"));
    Other.ModelGCMgr.Destroy(m_Engine.NewModel("b"));
    EXPECT_TRUE(Mgr.Activate());
    EXPECT_EQ((std::vector<std::string>{ "a.Release()", "b.Release()" }), m_Engine.Calls());

    // Otherwise a and b would stand before c and d in the record.
    m_Engine.ClearCalls();
    m_Scene.ModelGCMgr.Destroy(m_Engine.NewModel("c"));
    Other.ModelGCMgr.Destroy(m_Engine.NewModel("d"));
    Mgr.Exit();
    EXPECT_EQ((std::vector<std::string>{ "c.Release()", "d.Release()" }), m_Engine.Calls());
}

}  // namespace
