// The demo content: every file it writes loads, and the start-up camera
// frames an NPC standing at its place with its captions above it.
#include "platform/QV3DEngine.h"
#include "platform/QVBase.h"
#include "standin/engine/KEngineFormats.h"
#include "standin/engine/QV3DEngineStandin.h"
#include "tests/support/QVTestSupport.h"
#include "tools/democontent/QVDemoContent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


TEST(KDemoContent, EveryFileLoadsAndTheStartUpCameraFramesTheNpc)
{
    KTempFolder Folder;
    ASSERT_TRUE(QVWriteDemoContent(Folder.Path().c_str()));
    // the engine reads through the base library's file system, as in the viewer
    KClientFileSystem FileSystem(Folder.Path());

    IQV3DEngineManager* piEngine = nullptr;
    IQV3DScene*         piScene  = nullptr;
    QV3DSceneLoadOption Option   = {};
    ASSERT_EQ(S_OK, Get3DEngineInterface(&piEngine));
    ASSERT_EQ(S_OK, piEngine->NewScene(1, &piScene));
    ASSERT_EQ(S_OK, piScene->LoadFromFile("data/source/maps/divedo/divedo.Map", 0, 6, &Option, nullptr));
    // The eye ends up about 445 units from a point 120 above the NPC's place (650 against 530).
    // The picture limits further down hold for this view, so they change with it.
    piScene->GetCamera()->SetLookAtPosition(QV3DVECTOR{6853.0f, 650.0f, 5670.0f}, 0);
    piScene->GetCamera()->SetPosition(QV3DVECTOR{6810.3f, 692.028f, 5229.05f}, 0);

    const char* apcszModel[] = {
        "data/source/npc/parts/hat_cone.obj", "data/source/npc/parts/hat_flat.obj", "data/source/npc/parts/sword.obj",
        "data/source/npc/parts/staff.obj",    "data/source/npc/parts/mask.obj",     "data/source/npc/fx/aura_blue.fx",
        "data/source/npc/fx/spark_red.fx",    "data/source/npc/fx/orb_green.fx",    "data/source/npc/fx/gold.fx",
    };
    const char* apcszAnimation[] = {"idle", "idle_calm", "walk", "wave", "attack", "die"};
    IQV3DModelManager* piModels = piEngine->GetModelManager();
    for (const char* pcszPath : apcszModel)
    {
        IQV3DModel* piModel = nullptr;
        // EXPECT rather than ASSERT, so one file that fails to load does not hide the results of
        // the rest; the pointer is then checked before it is released.
        EXPECT_EQ(S_OK, piModels->LoadResourceFromFile(pcszPath, 0, 0x438, &piModel)) << pcszPath;
        if (piModel)
            piModel->Release();
    }

    for (int nBody = 0; nBody < g_nDemoBodyCount; ++nBody)
    {
        IQV3DModel* piNpc = nullptr;
        ASSERT_EQ(S_OK, piModels->LoadResourceFromFile(g_aDemoBody[nBody].pcszMesh, 0, 0x438, &piNpc));
        QV3DVECTOR vAt = {6853.0f, 530.0f, 5670.0f};
        piNpc->SetTranslation(&vAt);
        EXPECT_EQ(S_OK, piNpc->LoadMaterialFromFile("data/source/npc/fx/cloth.fx", 8));
        for (const char* pcszName : {"S_Head", "S_Face", "S_RHand", "S_LHand", "S_Back"})
            EXPECT_GE(piNpc->FindSocket(pcszName, nullptr), 0) << pcszName;
        for (const char* pcszAnimation : apcszAnimation)
        {
            std::string strPath = std::string("data/source/npc/anim/") + pcszAnimation + ".ani";
            EXPECT_EQ(S_OK, piNpc->PlayAnimation(2, strPath.c_str(), 1.0f, 0, nullptr, 0, 0)) << strPath;
        }
        // The loop above leaves die as the last animation played; going back to idle makes the
        // pictures show a standing body.
        EXPECT_EQ(S_OK, piNpc->PlayAnimation(2, "data/source/npc/anim/idle.ani", 1.0f, 0, nullptr, 0, 0));
        piNpc->SetCaption(3, "Npc");
        piNpc->SetCaptionVisible(3, TRUE);
        piNpc->SetCaptionHeight(g_aDemoBody[nBody].fHeight + 30.0f);
        ASSERT_EQ(S_OK, piScene->AddRenderEntity(piNpc, 2, TRUE, 1));

        // the NPC stands in the middle third of the picture and wholly inside it
        const int nWidth = 400, nHeight = 300;
        std::vector<uint32_t>     aNpc, aEmpty;
        std::vector<KCAPTION_BOX> aCaption;
        ASSERT_TRUE(QV3DStandinRenderScene(piScene, nWidth, nHeight, &aNpc, &aCaption));
        // faces turned away from the eye are skipped on the closed parts of the body
        std::vector<uint32_t> aEveryFace;
        // The switch is not tied to a scene, so it has to be on again before the next body's first
        // picture, which is expected to be culled.
        QV3DStandinSetBackFaceCulling(FALSE);
        ASSERT_TRUE(QV3DStandinRenderScene(piScene, nWidth, nHeight, &aEveryFace, nullptr));
        QV3DStandinSetBackFaceCulling(TRUE);
        piScene->RemoveRenderEntity(piNpc, 2, TRUE);
        ASSERT_TRUE(QV3DStandinRenderScene(piScene, nWidth, nHeight, &aEmpty, nullptr));
        // the NPC covers the same pixels either way, most of them alike: only
        // where a face and one turned away meet on the outline may the other win
        size_t uCovered = 0, uCulledCovered = 0, uDiffer = 0;
        for (size_t i = 0; i < aNpc.size(); ++i)
        {
            uCovered += aEveryFace[i] != aEmpty[i];
            uCulledCovered += aNpc[i] != aEmpty[i];
            uDiffer += aNpc[i] != aEveryFace[i];
        }
        EXPECT_NEAR((double)uCovered, (double)uCulledCovered, 2.0) << g_aDemoBody[nBody].pcszName;
        // Also fails on a picture without the NPC: the division is in whole numbers, so even with
        // no differing pixel at least 4 covered ones are needed.
        EXPECT_LT(uDiffer, uCovered / 4) << g_aDemoBody[nBody].pcszName;
        // The bounds start inside out, so the first pixel found sets all four. With none found,
        // the height is -1 - 300 = -301 and the check on it fails.
        int nTop = nHeight, nBottom = -1, nLeft = nWidth, nRight = -1;
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x)
                if (aNpc[y * nWidth + x] != aEmpty[y * nWidth + x] && (aCaption.empty() || y > aCaption[0].nTop + aCaption[0].nHeight))
                {
                    nTop = std::min(nTop, y), nBottom = std::max(nBottom, y);
                    nLeft = std::min(nLeft, x), nRight = std::max(nRight, x);
                }
        SCOPED_TRACE(g_aDemoBody[nBody].pcszName);
        EXPECT_GT(nTop, 10);
        EXPECT_LT(nBottom, nHeight - 10);
        EXPECT_GT(nBottom - nTop, nHeight / 4);
        // With a width of 400 the limits are 133 and 266, so the outermost columns must lie within
        // 134 to 265.
        EXPECT_GT(nLeft, nWidth / 3);
        EXPECT_LT(nRight, 2 * nWidth / 3);
        ASSERT_EQ(1u, aCaption.size());
        EXPECT_LT(aCaption[0].nTop, nTop);
        // Zero shows that the scene kept no reference after RemoveRenderEntity and that this was
        // the last one.
        EXPECT_EQ(0u, piNpc->Release());
    }

    EXPECT_EQ(S_OK, piEngine->RemoveScene(piScene));
    EXPECT_EQ(0u, piEngine->Release());
    EXPECT_EQ(0, QV3DStandinGetLiveModelCount());
}

TEST(KDemoContent, TheBenchmarkBodyHasTenThousandTriangles)
{
    KMeshData   Mesh;
    std::string strError;
    std::string strText = QVBuildDemoBodyMesh(0, 5);
    ASSERT_TRUE(KParseMesh(strText.data(), strText.size(), &Mesh, &strError)) << strError;
    // The mesh is bounded on both sides: 10000 triangles pass, 16000 fail.
    EXPECT_GE(Mesh.aTriangle.size(), 10000u);
    EXPECT_LT(Mesh.aTriangle.size(), 16000u) << Mesh.aTriangle.size();
}
