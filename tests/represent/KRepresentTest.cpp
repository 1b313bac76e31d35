// The represent context on the recording engine: the engine context, the
// scene's life with its rollback, the output window, the camera figures, the
// find command and the caption options.
#include "tests/represent/KRLTestBed.h"

#include <algorithm>
#include <math.h>
#include <string.h>
#include <time.h>

namespace
{

using ::testing::ElementsAre;

float Length(const QV3DVECTOR& v)
{
    return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
}

QV3DVECTOR Minus(const QV3DVECTOR& a, const QV3DVECTOR& b)
{
    return QV3DVECTOR{ a.x - b.x, a.y - b.y, a.z - b.z };
}

// The angle in radians between two vectors, neither of them zero, as their lengths divide.
// Rounding can lift the cosine of parallel vectors just above 1, where acosf gives NaN, hence the
// upper clamp.
float Angle(const QV3DVECTOR& a, const QV3DVECTOR& b)
{
    float fCos = (a.x * b.x + a.y * b.y + a.z * b.z) / (Length(a) * Length(b));
    return acosf(fCos > 1.0f ? 1.0f : fCos);
}

TEST_F(KRepresentTest, InitContextHandsTheEngineTheTimeOfDayAndTheFixedValues)
{
    // The two readings bracket the moment at which InitContext takes the time, so the test needs
    // no fixed clock.
    time_t     tBefore = time(NULL);
    ASSERT_TRUE(m_pRepresent->InitContext());
    time_t     tAfter  = time(NULL);

    const QV3DEngineContext& Context = m_Manager.m_Context;
    // Milliseconds since local midnight, in whole seconds: 01:02:03 gives ((1 * 60 + 2) * 60 + 3)
    // * 1000 = 3723000.
    auto MsOfDay = [](time_t t) {
        struct tm* ptm = localtime(&t);
        return ((ptm->tm_hour * 60 + ptm->tm_min) * 60 + ptm->tm_sec) * 1000;
    };
    // the clock may pass midnight between the two readings only in theory
    EXPECT_GE(Context.nTimeOfDay, MsOfDay(tBefore));
    EXPECT_LE(Context.nTimeOfDay, MsOfDay(tAfter));
    EXPECT_EQ(0, Context.nTimeOfDay % 1000);
    // The two arrays are compared by index, so their orders must match. Exact comparison works
    // because each value, 12.5 included, has an exact float form.
    const float afExpected[] = { 1.0f, 50.0f, 64.0f, 64.0f, -204800.0f, 204800.0f, 32.0f, 64.0f, 12.5f };
    const float afGot[]      = { Context.fTimeScale,   Context.fNearPlane,       Context.fRegionWidth,
                                 Context.fRegionHeight, Context.fMinHeight,      Context.fMaxHeight,
                                 Context.fLODNearDistance, Context.fLODFarDistance, Context.fCellSize };
    for (size_t i = 0; i < sizeof(afExpected) / sizeof(afExpected[0]); ++i)
        EXPECT_EQ(afExpected[i], afGot[i]) << i;
    EXPECT_EQ(-1, Context.nDefaultRegion);

    m_Engine.FailCall("SetContext");
    EXPECT_FALSE(m_pRepresent->InitContext());
    EXPECT_THAT(Logged(), ElementsAre(KComProcessError(0x80004005u, "KRepresent::InitContext")));
}

TEST_F(KRepresentTest, NewSceneLoadsTheMapIntoSceneThreeAndDeleteSceneTakesItAllDown)
{
    const HWND hWnd = reinterpret_cast<HWND>(0x1234);

    ASSERT_EQ(S_OK, m_pRepresent->NewScene());
    EXPECT_EQ(3u, m_pRepresent->m_dwScene);
    KRLScene* pRLScene = m_pRepresent->LookupScene();
    ASSERT_NE(nullptr, pRLScene);
    EXPECT_EQ(&m_Manager.m_Scene, pRLScene->p3DScene);
    EXPECT_THAT(m_Engine.Calls(),
                ElementsAre("engine.NewScene(1)",
                            "scene.LoadFromFile(\"data/source/maps/divedo/divedo.Map\",0,6,(0,-204800,0),null)"));
    // every byte of the option record but the lower bound is zero
    QV3DSceneLoadOption Expected;
    // memcmp also compares padding, so the expected record is cleared as raw bytes before its one
    // value is set.
    memset(&Expected, 0, sizeof(Expected));
    Expected.vLowerBound.y = -204800.0f;
    EXPECT_EQ(0, memcmp(&Expected, &m_Manager.m_Scene.m_LoadOption, sizeof(Expected)));

    // the output window, removed once only
    m_Engine.ClearCalls();
    ASSERT_EQ(S_OK, m_pRepresent->AddSceneOutputWindow(hWnd));
    // 5 is the ID the fake scene hands out; -1 in the record stands for no window. The second
    // removal finds -1 and succeeds without an engine call, so the list below holds a single
    // RemoveOutputWindow.
    EXPECT_EQ(5, pRLScene->nOutputWindowID);
    EXPECT_EQ(S_OK, m_pRepresent->RemoveSceneOutputWindow(3));
    EXPECT_EQ(-1, pRLScene->nOutputWindowID);
    EXPECT_EQ(S_OK, m_pRepresent->RemoveSceneOutputWindow(3));
    char szWindow[32];
    // The text form of %p is up to the C library, so the expected window is printed here instead
    // of written out.
    snprintf(szWindow, sizeof(szWindow), "%p", (void*)hWnd);
    EXPECT_THAT(m_Engine.Calls(), ElementsAre(std::string("scene.AddOutputWindow(\"NuvSingleton\",") + szWindow + ",0,0)",
                                              "scene.RemoveOutputWindow(5)"));

    // The window is left in place this time, so DeleteScene has to remove it, and before the
    // engine scene it belongs to.
    ASSERT_EQ(S_OK, m_pRepresent->AddSceneOutputWindow(hWnd));
    m_Engine.ClearCalls();
    EXPECT_EQ(S_OK, m_pRepresent->DeleteScene(3));
    EXPECT_THAT(m_Engine.Calls(), ElementsAre("scene.RemoveOutputWindow(5)", "engine.RemoveScene(scene)"));
    EXPECT_EQ(0u, m_pRepresent->m_dwScene);
    EXPECT_EQ(0, m_Manager.m_nLiveScenes);
    // Checked before the next lookup, because LookupScene logs a line when it finds no scene.
    EXPECT_TRUE(m_Log.Texts().empty());
    EXPECT_EQ(nullptr, m_pRepresent->LookupScene());
    EXPECT_THAT(Logged(), ElementsAre(KProcessError("prlScene", "KRepresent::LookupScene")));
}

TEST_F(KRepresentTest, AFailedNewSceneLeavesNoSceneAndGivesTheEngineSceneBack)
{
    // The rollback also asks the scene manager to remove the scene. A failed scene was never
    // registered there, even when only the load failed, so Remove adds this line to the log in
    // both cases.
    const std::string strNotRegistered = KProcessError("Lookup(dwScene) != NULL", "KRLSceneMgr::Remove");
    struct CASE
    {
        // The engine call to fail, then the engine calls and log lines expected. When NewScene
        // itself fails there is no engine scene to give back; when LoadFromFile fails, RemoveScene
        // must follow.
        const char*              pcszFail;
        std::vector<std::string> aCall;
        std::vector<std::string> aLog;
    } aCase[] = {
        { "NewScene", { "engine.NewScene(1)" },
          { KComProcessError(0x80004005u, "KRepresent::NewScene"), strNotRegistered } },
        { "LoadFromFile",
          { "engine.NewScene(1)", "scene.LoadFromFile(\"data/source/maps/divedo/divedo.Map\",0,6,(0,-204800,0),null)",
            "engine.RemoveScene(scene)" },
          { KComProcessError(0x80004005u, "KRepresent::NewScene"), strNotRegistered } },
    };
    for (const CASE& Case : aCase)
    {
        m_Engine.ClearCalls();
        m_Log.Clear();
        // FailCall spends itself on one call: the second case gets past NewScene, and the plain
        // NewScene after the loop succeeds.
        m_Engine.FailCall(Case.pcszFail);
        EXPECT_EQ(E_FAIL, m_pRepresent->NewScene());
        EXPECT_EQ(Case.aCall, m_Engine.Calls()) << Case.pcszFail;
        EXPECT_EQ(Case.aLog, Logged()) << Case.pcszFail;
        EXPECT_EQ(0u, m_pRepresent->m_dwScene);
        EXPECT_TRUE(m_pRepresent->m_SceneMgr.m_apScene.empty());
        EXPECT_EQ(0, m_Manager.m_nLiveScenes);
    }

    // a scene that exists already is kept as it is
    ASSERT_EQ(S_OK, m_pRepresent->NewScene());
    KRLScene* pRLScene = m_pRepresent->LookupScene();
    m_Engine.ClearCalls();
    m_Log.Clear();
    // Refused before the engine is asked, so no second engine scene is made that would need giving
    // back.
    EXPECT_EQ(E_FAIL, m_pRepresent->NewScene());
    EXPECT_THAT(Logged(), ElementsAre(KProcessError("pRLScene == NULL", "KRepresent::NewScene")));
    EXPECT_TRUE(m_Engine.Calls().empty());
    EXPECT_EQ(pRLScene, m_pRepresent->LookupScene());
    EXPECT_EQ(3u, m_pRepresent->m_dwScene);
}

TEST_F(KRepresentTest, SceneOperationsWithoutTheirSceneFailWithTheirNames)
{
    // The window is checked before the scene: this call lacks both and logs hWnd, the next lacks
    // only the scene and logs pRLScene.
    EXPECT_EQ(E_FAIL, m_pRepresent->AddSceneOutputWindow(NULL));
    EXPECT_EQ(E_FAIL, m_pRepresent->AddSceneOutputWindow(reinterpret_cast<HWND>(0x1234)));
    EXPECT_EQ(E_FAIL, m_pRepresent->RemoveSceneOutputWindow(3));
    EXPECT_EQ(E_FAIL, m_pRepresent->SetLookAtPosition(0.0f, 0.0f, 0.0f));
    EXPECT_THAT(Logged(), ElementsAre(KProcessError("hWnd", "KRepresent::AddSceneOutputWindow"),
                                      KProcessError("pRLScene", "KRepresent::AddSceneOutputWindow"),
                                      KProcessError("pRLScene", "KRepresent::RemoveSceneOutputWindow"),
                                      KProcessError("pRLScene", "KRepresent::SetLookAtPosition")));

    // the camera: silent without its scene or its camera
    m_Log.Clear();
    EXPECT_EQ(E_FAIL, m_pRepresent->Turn(10, 10));
    EXPECT_EQ(E_FAIL, m_pRepresent->Zoom(TRUE));
    MakeScene();
    // The scene is there but has no camera to give. Turn and Zoom stay silent about that, while
    // SetPosition logs it.
    m_Manager.m_Scene.m_bNoCamera = TRUE;
    EXPECT_EQ(E_FAIL, m_pRepresent->Turn(10, 10));
    EXPECT_EQ(E_FAIL, m_pRepresent->Zoom(FALSE));
    EXPECT_TRUE(m_Log.Texts().empty());
    EXPECT_EQ(E_FAIL, m_pRepresent->SetPosition(0.0f, 0.0f, 0.0f));
    EXPECT_THAT(Logged(), ElementsAre(KProcessError("piCamera", "KRepresent::SetPosition")));
    m_Manager.m_Scene.m_bNoCamera = FALSE;

    // a camera that refuses a placement: reported under the placement's name
    m_Log.Clear();
    m_Engine.FailCall("SetLookAtPosition");
    m_Engine.FailCall("SetPosition");
    EXPECT_EQ(E_FAIL, m_pRepresent->SetLookAtPosition(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(E_FAIL, m_pRepresent->SetPosition(0.0f, 0.0f, 0.0f));
    EXPECT_THAT(Logged(), ElementsAre(KComProcessError(0x80004005u, "KRepresent::SetLookAtPosition"),
                                      KComProcessError(0x80004005u, "KRepresent::SetPosition")));

    // without an engine: Turn and Zoom succeed, the placements fail, all silently
    m_Log.Clear();
    m_Engine.ClearCalls();
    // The pointer is put back below because the context's shutdown needs the engine to remove the
    // scene.
    IQV3DEngineManager* pi3DEngine = m_pRepresent->m_pi3DEngine;
    m_pRepresent->m_pi3DEngine     = NULL;
    EXPECT_EQ(S_OK, m_pRepresent->Turn(10, 10));
    EXPECT_EQ(S_OK, m_pRepresent->Zoom(TRUE));
    EXPECT_EQ(E_FAIL, m_pRepresent->SetLookAtPosition(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(E_FAIL, m_pRepresent->SetPosition(0.0f, 0.0f, 0.0f));
    m_pRepresent->m_pi3DEngine = pi3DEngine;
    EXPECT_TRUE(m_Log.Texts().empty());
    EXPECT_TRUE(m_Engine.Calls().empty());
}

TEST_F(KRepresentTest, ZoomMovesTheEyeFortyUnitsWithoutALimit)
{
    MakeScene();
    KFakeCamera& Camera = m_Manager.m_Scene.m_Camera;
    ASSERT_EQ(S_OK, m_pRepresent->SetLookAtPosition(10.0f, 20.0f, 30.0f));
    EXPECT_EQ(30.0f, Camera.m_vLookAt.z);

    struct CASE
    {
        // Zoom moves the eye 40 units along its line from the look-at point: 100 + 40 = 140, 100 -
        // 40 = 60, and 30 - 40 = -10, which puts the eye on the other side of the point.
        float fFrom;
        BOOL  bAway;
        float fTo;          // signed: negative is beyond the look-at point
    } aCase[] = { { 100.0f, TRUE, 140.0f }, { 100.0f, FALSE, 60.0f }, { 30.0f, FALSE, -10.0f } };
    for (const CASE& Case : aCase)
    {
        // the eye on a slanted line from the look-at point
        const QV3DVECTOR vLine = { 0.6f, 0.0f, -0.8f };
        // vLine has length 1 (0.36 + 0.64), so fFrom is the true distance. For 100 the eye is at
        // (70, 20, -50), and zooming away must give the offset 140 * vLine = (84, 0, -112).
        ASSERT_EQ(S_OK, m_pRepresent->SetPosition(10.0f + Case.fFrom * vLine.x, 20.0f, 30.0f + Case.fFrom * vLine.z));
        m_Engine.ClearCalls();
        EXPECT_EQ(S_OK, m_pRepresent->Zoom(Case.bAway));
        EXPECT_THAT(m_Engine.CallsNamed("Get"), ElementsAre("camera.GetPosition()", "camera.GetLookAtPosition()"));
        QV3DVECTOR vOffset = Minus(Camera.m_vPosition, Camera.m_vLookAt);
        EXPECT_NEAR(Case.fTo * vLine.x, vOffset.x, 1e-3f) << Case.fFrom << Case.bAway;
        EXPECT_NEAR(0.0f, vOffset.y, 1e-3f);
        EXPECT_NEAR(Case.fTo * vLine.z, vOffset.z, 1e-3f) << Case.fFrom << Case.bAway;
    }

    // an eye on the look-at point stays there: the zero vector normalises to zero
    ASSERT_EQ(S_OK, m_pRepresent->SetPosition(10.0f, 20.0f, 30.0f));
    // With a zero direction the 40 units come to nothing. A plain division by the length would
    // give NaN here, which the comparison would catch.
    EXPECT_EQ(S_OK, m_pRepresent->Zoom(TRUE));
    EXPECT_EQ(0.0f, Length(Minus(Camera.m_vPosition, Camera.m_vLookAt)));
    EXPECT_TRUE(m_Log.Texts().empty());
}

TEST_F(KRepresentTest, TurnOrbitsTheEyeAtAConstantDistance)
{
    MakeScene();
    KFakeCamera& Camera = m_Manager.m_Scene.m_Camera;
    Camera.m_vLookAt   = QV3DVECTOR{ 5.0f, 1.0f, 2.0f };
    Camera.m_vPosition = QV3DVECTOR{ 5.0f, 1.0f, -248.0f };     // 250 units south
    Camera.m_vRight    = QV3DVECTOR{ 1.0f, 0.0f, 0.0f };
    Camera.m_vUp       = QV3DVECTOR{ 0.0f, 1.0f, 0.0f };
    // Turn works on the movement from this last position, so each case below is measured from
    // (300, 200).
    m_pRepresent->m_nLastMouseX = 300;
    m_pRepresent->m_nLastMouseY = 200;

    // no movement: the eye is set where it is
    m_Engine.ClearCalls();
    // Turn has no early way out for an unmoved mouse: it still reads the camera and places the
    // eye. Rounding must not shift the eye either, as the logged position is compared as text.
    EXPECT_EQ(S_OK, m_pRepresent->Turn(300, 200));
    EXPECT_THAT(m_Engine.Calls(), ElementsAre("camera.GetUpDirection()", "camera.GetLookAtPosition()",
                                              "camera.GetRightDirection()", "camera.GetPosition()",
                                              "camera.SetPosition((5,1,-248),0)"));

    struct CASE
    {
        int nX, nY;
    } aCase[] = { { 400, 200 }, { 300, 100 }, { 200, 300 } };
    for (const CASE& Case : aCase)
    {
        // Turn moves the eye, so each case starts again from the same place.
        Camera.m_vPosition      = QV3DVECTOR{ 5.0f, 1.0f, -248.0f };
        QV3DVECTOR vLineBefore  = Minus(Camera.m_vLookAt, Camera.m_vPosition);
        EXPECT_EQ(S_OK, m_pRepresent->Turn(Case.nX, Case.nY));
        QV3DVECTOR vLineAfter   = Minus(Camera.m_vLookAt, Camera.m_vPosition);
        float      fPixels      = hypotf((float)(Case.nX - 300), (float)(Case.nY - 200));
        // The tangent of the angle is 0.005 per pixel moved, whatever the direction. 100 pixels
        // along one axis give atan(0.5), about 0.464 radians; the movement (-100, 100) is 141.4
        // pixels long and gives atan(0.707), about 0.615.
        EXPECT_NEAR(atanf(0.005f * fPixels), Angle(vLineBefore, vLineAfter), 1e-4f) << Case.nX << "," << Case.nY;
        EXPECT_NEAR(250.0f, Length(vLineAfter), 1e-3f);
        EXPECT_EQ(2.0f, Camera.m_vLookAt.z);
    }
    // 100 pixels to the right: atan(0.5), the eye swings to the left (west)
    Camera.m_vPosition = QV3DVECTOR{ 5.0f, 1.0f, -248.0f };
    EXPECT_EQ(S_OK, m_pRepresent->Turn(400, 200));
    // sin(atan(0.5)) is 0.447, so the eye moves 111.8 units sideways and ends near x = -106.8. The
    // sign tells the direction, which the angle check above cannot.
    EXPECT_NEAR(5.0f - 250.0f * sinf(atanf(0.5f)), Camera.m_vPosition.x, 1e-3f);
    EXPECT_NEAR(0.4636476f, atanf(0.5f), 1e-6f);
    // Turn leaves the last position to its caller
    EXPECT_EQ(300, m_pRepresent->m_nLastMouseX);

    m_Engine.FailCall("SetPosition");
    EXPECT_EQ(E_FAIL, m_pRepresent->Turn(310, 200));
    EXPECT_THAT(Logged(), ElementsAre(KComProcessError(0x80004005u, "KRepresent::Turn")));
}

TEST_F(KRepresentTest, SelectCharacterFromNameReachesTheCharacterView)
{
    KCHARACTER_INFO Guard;
    memset(&Guard, 0, sizeof(Guard));
    Guard.dwRepresentID = 33;
    strcpy(Guard.szName, "Guard");
    // Put straight into the map under its represent ID, so the test needs no NPC table on disk.
    m_pRepresent->m_CharacterMgr.m_CharacterMap[33] = Guard;

    // no name; a name nobody has: nothing happens, without a word
    EXPECT_FALSE(m_pRepresent->SelectCharacterFromName(NULL));
    EXPECT_THAT(Logged(), ElementsAre(KProcessError("pcszName", "KRepresent::SelectCharacterFromName")));
    m_Log.Clear();
    // An unknown name succeeds even though no view exists yet: the name is looked up before the
    // view is asked for, so only a found name can fail for lack of a view.
    EXPECT_TRUE(m_pRepresent->SelectCharacterFromName("Nobody"));
    EXPECT_TRUE(m_pRepresent->SelectCharacterFromName(""));
    EXPECT_TRUE(m_Log.Texts().empty());

    // before the view exists
    EXPECT_FALSE(m_pRepresent->SelectCharacterFromName("Guard"));
    EXPECT_THAT(Logged(), ElementsAre(KProcessError("pCharacterView", "KRepresent::SelectCharacterFromName")));

    KFakeCharacterView View;
    s_pRLCharacterView = &View;
    EXPECT_TRUE(m_pRepresent->SelectCharacterFromName("Guard"));
    EXPECT_TRUE(m_pRepresent->SelectCharacterFromName("Nobody"));
    EXPECT_THAT(View.m_adwSelected, ElementsAre(33u));
}

TEST_F(KRepresentTest, SetOptionKeepsTheOptionsWhenTheCaptionsCannotFollow)
{
    MakeScene();
    m_Loader.AddUnit("33", "npc.mdl");
    KCHARACTER_INFO Guard;
    memset(&Guard, 0, sizeof(Guard));
    strcpy(Guard.szName, "Guard");
    strcpy(Guard.szTitle, "Captain");
    m_pCharacter->m_pCharacter = &Guard;
    ASSERT_TRUE(m_pCharacter->LoadModel("33"));

    ASSERT_TRUE(m_pRepresent->SetOption(FALSE, TRUE));
    EXPECT_FALSE(m_pRepresent->m_bShowName);
    EXPECT_TRUE(m_pRepresent->m_bShowTitle);
    EXPECT_FALSE(m_pCharacter->m_bShowName);

    // the engine refuses a caption: the context keeps its options, the
    // character has the new ones
    m_Engine.FailCall("SetCaptionVisible");
    m_Log.Clear();
    // SetOption hands the values to the character first and stores them in the context only on
    // success. After this failure the context still has (FALSE, TRUE) from the call above, the
    // character (TRUE, FALSE).
    EXPECT_FALSE(m_pRepresent->SetOption(TRUE, FALSE));
    EXPECT_FALSE(m_pRepresent->m_bShowName);
    EXPECT_TRUE(m_pRepresent->m_bShowTitle);
    EXPECT_TRUE(m_pCharacter->m_bShowName);
    EXPECT_FALSE(m_pCharacter->m_bShowTitle);
    std::vector<std::string> aLog = Logged();
    ASSERT_FALSE(aLog.empty());
    EXPECT_EQ(KProcessError("nRetCode", "KRepresent::SetOption"), aLog.back());

    // without a record there is nothing to rebuild
    m_pCharacter->m_pCharacter = NULL;
    EXPECT_TRUE(m_pRepresent->SetOption(TRUE, TRUE));
    EXPECT_TRUE(m_pRepresent->m_bShowName);
}

TEST_F(KRepresentTest, DestructionResetsTheCharacterAndTakesTheSceneDown)
{
    const HWND hWnd = reinterpret_cast<HWND>(0x1234);
    MakeScene();
    m_Loader.AddUnit("33", "npc.mdl").AddSocket(1, "S_Hand", "sword.mesh", "glow.sfx");
    ASSERT_TRUE(m_pCharacter->LoadModel("33"));
    ASSERT_EQ(S_OK, m_pRepresent->AddSceneOutputWindow(hWnd));
    m_Engine.ClearCalls();
    m_Log.Clear();

    DeleteContext();
    // the models leave the scene first, the window goes before the scene, and
    // the collected models are released before the engine scene is removed
    std::vector<std::string> aCall = m_Engine.Calls();
    // Index of the first such call, or the size of the list when there is none. The chain below
    // therefore proves presence as well as order: the first index is below the size, each is below
    // the next, and RemoveScene is the last entry.
    auto Position = [&aCall](const std::string& strCall) {
        return std::find(aCall.begin(), aCall.end(), strCall) - aCall.begin();
    };
    ASSERT_LT(Position("scene.RemoveRenderEntity(npc.mdl,2,1)"), (long)aCall.size());
    EXPECT_LT(Position("scene.RemoveRenderEntity(npc.mdl,2,1)"), Position("scene.RemoveOutputWindow(5)"));
    EXPECT_LT(Position("scene.RemoveOutputWindow(5)"), Position("npc.mdl.Release()"));
    EXPECT_LT(Position("npc.mdl.Release()"), Position("engine.RemoveScene(scene)"));
    EXPECT_EQ((long)aCall.size() - 1, Position("engine.RemoveScene(scene)"));
    // Position sees only the first occurrence, so a second removal of the window has to be ruled
    // out by a count.
    EXPECT_EQ(1u, m_Engine.CallsNamed("RemoveOutputWindow").size());
    EXPECT_TRUE(m_Log.Texts().empty());
    // TearDown checks that every model, the scene and the loader went back
}

TEST_F(KRepresentTest, ACharacterThatCannotBeUnloadedDoesNotOutliveTheScene)
{
    MakeScene();
    m_Loader.AddUnit("33", "npc.mdl");
    ASSERT_TRUE(m_pCharacter->LoadModel("33"));
    // FailAlways, not FailCall: the unload is tried again in the character's destructor and must
    // fail there too.
    m_Engine.FailAlways("RemoveRenderEntity");
    // A model stays with the engine on purpose here, so TearDown must not demand it back.
    m_bModelsLeft = true;
    m_Log.Clear();

    // the scene record goes while the character still holds its model: the
    // second unload, in the character's destructor, must not reach the record
    DeleteContext();
    // The three lines come from different stages: Reset fails, UnloadModel reports the engine's
    // code, and the model object is destroyed while still loaded. They are searched for one by
    // one, so further lines and their order do not matter.
    std::vector<std::string> aLog = Logged();
    EXPECT_NE(aLog.end(), std::find(aLog.begin(), aLog.end(), KProcessError("nRetCode", "KRLCharacter::Reset")));
    EXPECT_NE(aLog.end(), std::find(aLog.begin(), aLog.end(), KComProcessError(0x80004005u, "KRLCharacter::UnloadModel")));
    EXPECT_NE(aLog.end(), std::find(aLog.begin(), aLog.end(), KCheckError("!HasLoadedMDL()", "KAnimationModel::~KAnimationModel")));
}

TEST_F(KRepresentTest, AContextThatNeverMadeASceneEndsQuietly)
{
    DeleteContext();
    EXPECT_TRUE(m_Log.Texts().empty());
    EXPECT_TRUE(m_Engine.Calls().empty());
}

}  // namespace
