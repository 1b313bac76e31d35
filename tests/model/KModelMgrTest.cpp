/*
 * Checks the registry that files each model under its owner, reading its two maps directly after
 * each step: model to owner record, and owner key to a list of models. The models are bare
 * addresses in a byte buffer where no object is ever built, so the tests hold only while the
 * registry uses a pointer as a key and never looks behind it.
 */
#include "model/KModelMgr.h"
#include "tests/model/KModelTestFixture.h"

#include <gtest/gtest.h>

namespace
{

class KModelMgrTest : public ::testing::Test
{
protected:
    // Gives distinct addresses 8 bytes apart, for n from 0 to 31; Model(20) lies at offset 160.
    IQV3DModel* Model(int n) { return reinterpret_cast<IQV3DModel*>(&m_abModel[n * 8]); }

    KLogCapture m_Log;
    KModelMgr   m_Mgr;
    alignas(8) char m_abModel[8 * 32];
};

TEST_F(KModelMgrTest, FreshRegistryUnregistersNothing)
{
    EXPECT_EQ(E_FAIL, m_Mgr.UnregisterModel(Model(0)));
    // The failed lookup must not insert an empty entry in either map.
    EXPECT_TRUE(m_Mgr.m_aModelToSceneObject.empty());
    EXPECT_TRUE(m_Mgr.m_aSceneObjectToModel.empty());
    EXPECT_EQ(std::vector<std::string>{ KProcessError("it != m_aModelToSceneObject.end()", "KModelMgr::UnregisterModel") },
              KWithoutLines(m_Log.Texts()));
}

TEST_F(KModelMgrTest, RegisterListsTheModelUnderItsOwnerAndUnregistersCleanly)
{
    ASSERT_EQ(S_OK, m_Mgr.RegisterModel(Model(0), 7, 42));
    ASSERT_EQ(S_OK, m_Mgr.RegisterModel(Model(1), 7, 42));

    const KMODEL_OWNER& Owner = m_Mgr.m_aModelToSceneObject.at(Model(0));
    EXPECT_EQ(7u, Owner.dwObjectType);
    EXPECT_EQ(42u, Owner.dwObjectID);
    // The key stored in the owner record leads to the second map; at() throws if the two maps
    // disagree.
    const KSCENE_OBJECT_MODELS& Models = m_Mgr.m_aSceneObjectToModel.at(Owner.dwSceneObjectKey);
    EXPECT_EQ(2u, Models.uCount);
    EXPECT_EQ(Model(0), Models.ap3DModel[0]);
    EXPECT_EQ(Model(1), Models.ap3DModel[1]);

    // registering again fails and leaves the entry as it was
    EXPECT_EQ(E_FAIL, m_Mgr.RegisterModel(Model(0), 1, 2));
    // The refused call named owner 1, 2, so 42 shows that nothing was overwritten.
    EXPECT_EQ(42u, m_Mgr.m_aModelToSceneObject.at(Model(0)).dwObjectID);
    EXPECT_EQ(2u, m_Mgr.m_aSceneObjectToModel.begin()->second.uCount);
    EXPECT_EQ(std::vector<std::string>{ KProcessError("nRetCode", "KModelMgr::RegisterModel") }, KWithoutLines(m_Log.Texts()));

    EXPECT_EQ(S_OK, m_Mgr.UnregisterModel(Model(0)));
    EXPECT_EQ(1u, m_Mgr.m_aSceneObjectToModel.begin()->second.uCount);
    EXPECT_EQ(S_OK, m_Mgr.UnregisterModel(Model(1)));
    EXPECT_TRUE(m_Mgr.m_aModelToSceneObject.empty());
    EXPECT_TRUE(m_Mgr.m_aSceneObjectToModel.empty());
}

TEST_F(KModelMgrTest, AnOwnerListsAtMostTwentyModels)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(S_OK, m_Mgr.RegisterModel(Model(i), 0, 0xFFFFFFFF));
    EXPECT_EQ(E_FAIL, m_Mgr.RegisterModel(Model(20), 0, 0xFFFFFFFF));
    // A refusal for a full list must leave no half entry in the first map either.
    EXPECT_EQ(0u, m_Mgr.m_aModelToSceneObject.count(Model(20)));
    EXPECT_EQ(20u, m_Mgr.m_aModelToSceneObject.size());

    // a freed entry is used again
    ASSERT_EQ(S_OK, m_Mgr.UnregisterModel(Model(3)));
    ASSERT_EQ(S_OK, m_Mgr.RegisterModel(Model(20), 0, 0xFFFFFFFF));
    // Model(3) was the fourth registered and sat in slot 3, so the gap it left is where Model(20)
    // goes.
    EXPECT_EQ(Model(20), m_Mgr.m_aSceneObjectToModel.begin()->second.ap3DModel[3]);
    for (int i = 0; i <= 20; ++i)
    {
        if (i != 3)
        {
            EXPECT_EQ(S_OK, m_Mgr.UnregisterModel(Model(i)));
        }
    }
    EXPECT_TRUE(m_Mgr.m_aSceneObjectToModel.empty());
}

TEST_F(KModelMgrTest, SceneObjectWalkClearsEveryCopyAndStopsAtZero)
{
    // Written straight into the map, since RegisterModel refuses a model it already knows and
    // could not list one twice.
    KSCENE_OBJECT_MODELS Models = {};
    Models.ap3DModel[2] = Model(0);
    Models.ap3DModel[5] = Model(0);
    Models.ap3DModel[9] = Model(1);
    Models.uCount       = 3;
    m_Mgr.m_aSceneObjectToModel[9] = Models;

    // a model it does not list: success, nothing changes
    EXPECT_EQ(S_OK, m_Mgr.UnregisterSceneObject(9, Model(4)));
    EXPECT_EQ(3u, m_Mgr.m_aSceneObjectToModel.at(9).uCount);

    EXPECT_EQ(S_OK, m_Mgr.UnregisterSceneObject(9, Model(0)));
    // Two copies go, so the count falls from 3 to 1 and Model(1) keeps the entry alive.
    EXPECT_EQ(1u, m_Mgr.m_aSceneObjectToModel.at(9).uCount);
    EXPECT_EQ(nullptr, m_Mgr.m_aSceneObjectToModel.at(9).ap3DModel[2]);
    EXPECT_EQ(nullptr, m_Mgr.m_aSceneObjectToModel.at(9).ap3DModel[5]);

    // the count reaches 0 at entry 0: the entry goes, later ones are not looked at
    Models = {};
    Models.ap3DModel[0]  = Model(2);
    Models.ap3DModel[10] = Model(2);
    // Two slots are filled but the count is 1, so a walk that went on past slot 0 would lower a
    // count already at 0.
    Models.uCount        = 1;
    m_Mgr.m_aSceneObjectToModel[10] = Models;
    EXPECT_EQ(S_OK, m_Mgr.UnregisterSceneObject(10, Model(2)));
    EXPECT_EQ(0u, m_Mgr.m_aSceneObjectToModel.count(10));

    EXPECT_EQ(E_FAIL, m_Mgr.UnregisterSceneObject(11, Model(2)));
    EXPECT_EQ(std::vector<std::string>{ KProcessError("it != m_aSceneObjectToModel.end()", "KModelMgr::UnregisterSceneObject") },
              KWithoutLines(m_Log.Texts()));
}

TEST_F(KModelMgrTest, MissingOwnerListFailsAfterErasingTheModel)
{
    ASSERT_EQ(S_OK, m_Mgr.RegisterModel(Model(0), 0, 5));
    // With only the second map emptied, the model is found and erased first, then the owner lookup
    // fails. Both levels log, the inner one first.
    m_Mgr.m_aSceneObjectToModel.clear();
    EXPECT_EQ(E_FAIL, m_Mgr.UnregisterModel(Model(0)));
    EXPECT_TRUE(m_Mgr.m_aModelToSceneObject.empty());
    EXPECT_EQ((std::vector<std::string>{ KProcessError("it != m_aSceneObjectToModel.end()", "KModelMgr::UnregisterSceneObject"),
                                         KComProcessError(0x80004005, "KModelMgr::UnregisterModel") }),
              KWithoutLines(m_Log.Texts()));
}

}  // namespace
