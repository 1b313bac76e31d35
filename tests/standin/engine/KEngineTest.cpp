// The stand-in engine natively: rendering into memory, captions, animation
// notifications, binding, reference counts, file faults and the trace.
#include "platform/QV3DEngine.h"
#include "standin/engine/QV3DEngineStandin.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{

// Stands in for the disk: a path is found only by its exact spelling. It is static and outlives
// each test, so SetUp empties it, and a test may add files of its own at any time before the load.
std::map<std::string, std::string> s_Files;
// The time the engine sees, in the unit of an animation's length. SetUp does not put it back, so
// tests add to it and never rely on its absolute value.
DWORD                               s_dwNow = 1000;

// A missing path gives FALSE and leaves the output alone; the "none.obj" case below relies on this
// to get its "no such file" message.
BOOL ReadFromMemory(const char* pcszPath, std::string* pstrBytes)
{
    auto it = s_Files.find(pcszPath);
    if (it == s_Files.end())
        return FALSE;
    *pstrBytes = it->second;
    return TRUE;
}

// Time moves only when a test changes s_dwNow, so the end of an animation can be checked exactly
// and without sleeping.
DWORD FakeClock() { return s_dwNow; }

// A red box 100 wide and 200 tall standing on the origin, with an arm bone
// that carries a socket at its end.
const char* s_pcszBox =
    "#@bone arm root 0 150 0\n"
    "#@socket S_Hand arm 80 150 0\n"
    "#@color 1 0 0\n"
    "#@tint 1 2 0.5 1 1\n"
    "v -50 0 -50\nv 50 0 -50\nv 50 200 -50\nv -50 200 -50\n"
    "v -50 0 50\nv 50 0 50\nv 50 200 50\nv -50 200 50\n"
    "g body\n"
    "f 1 2 3 4\nf 5 6 7 8\nf 1 2 6 5\nf 4 3 7 8\nf 1 4 8 5\nf 2 3 7 6\n";

// A blue square of 10 by 10 centred on its own origin, so the centre of its bounding box is the
// place where the model stands. The socket test reads positions that way.
const char* s_pcszSmall =
    "#@color 0 0 1\n"
    "v -5 -5 0\nv 5 -5 0\nv 5 5 0\nv -5 5 0\nf 1 2 3 4\n";

// Length 100: started at time t, a single play is still running at t + 60 and over at t + 120.
const char* s_pcszOnce = "qvanim 1\nlength 100\nkey root 0 0 0 0 0 0 0\nkey root 100 0 10 0 0 0 0\n";
// Both keys hold the same 90 degrees, so the pose is the same at every moment and the socket test
// need not touch the clock.
const char* s_pcszArm  = "qvanim 1\nlength 100\nkey arm 0 0 0 0 0 0 90\nkey arm 100 0 0 0 0 0 90\n";

// Keeps the controllers in the order they reported: the count shows how often an end came, the
// entries show from where. The other two notifications are accepted but not recorded.
class KRecordingHandler : public IQV3DAnimationEventHandler
{
public:
    HRESULT OnPlayAnimationFinish(IQV3DAnimationController* pController) override
    {
        m_apFinished.push_back(pController);
        return S_OK;
    }
    HRESULT OnAnimationEvent(DWORD, DWORD, DWORD) override { return S_OK; }
    HRESULT OnMotionNotify(DWORD, DWORD, DWORD) override { return S_OK; }

    std::vector<IQV3DAnimationController*> m_apFinished;
};

// Gives each test a new engine with one scene, a map and a camera. The camera is 600 before the
// origin at height 100, looking along +z, so a box at the origin, 200 tall, has its middle at the
// centre of the picture.
class KEngineTest : public ::testing::Test
{
protected:
    static const int s_nWidth  = 320;
    static const int s_nHeight = 240;

    // The file reader and the clock go in before the engine exists, because loading the map
    // already reads "test.Map" through the reader. A failed ASSERT skips the test body, but
    // TearDown still runs.
    void SetUp() override
    {
        s_Files.clear();
        s_Files["box.obj"]   = s_pcszBox;
        s_Files["small.obj"] = s_pcszSmall;
        s_Files["once.ani"]  = s_pcszOnce;
        s_Files["arm.ani"]   = s_pcszArm;
        s_Files["glow.fx"]   = "qvfx 1\ncolor 1 1 0 1\nshape star 10\nspin 90\nperiod 500\n";
        s_Files["test.Map"]  = "qvmap 1\nground 0 0 0 1000 100 0.2 0.5 0.2 0.2 0.45 0.2\nsky 0 0 1 0 0 1\n";
        QV3DStandinSetFileReader(ReadFromMemory);
        QV3DStandinSetClock(FakeClock);
        ASSERT_EQ(S_OK, Get3DEngineInterface(&m_piEngine));
        ASSERT_EQ(S_OK, m_piEngine->NewScene(1, &m_piScene));
        ASSERT_EQ(S_OK, m_piScene->LoadFromFile("test.Map", 0, 6, &m_Option, nullptr));
        m_piCamera = m_piScene->GetCamera();
        ASSERT_NE(nullptr, m_piCamera);
        m_piCamera->SetPosition(QV3DVECTOR{0, 100, -600}, 0);
        m_piCamera->SetLookAtPosition(QV3DVECTOR{0, 100, 0}, 0);
    }

    // The engine pointer is null when SetUp failed early or when a test has released the engine
    // itself; then there is no scene to remove either. Otherwise the scene goes before the engine.
    void TearDown() override
    {
        if (m_piEngine)
        {
            m_piEngine->RemoveScene(m_piScene);
            m_piEngine->Release();
        }
        // Every test must have released its models by now, so a reference left behind by the test
        // or by the engine fails here.
        EXPECT_EQ(0, QV3DStandinGetLiveModelCount());
        QV3DStandinSetFileReader(nullptr);
        QV3DStandinSetClock(nullptr);
    }

    // The caller owns the one reference the new model starts with and must release it. After a
    // failed load the result is null.
    IQV3DModel* Load(const char* pcszPath)
    {
        IQV3DModel* piModel = nullptr;
        EXPECT_EQ(S_OK, m_piEngine->GetModelManager()->LoadResourceFromFile(pcszPath, 0, 0x438, &piModel));
        return piModel;
    }

    // The scene takes a reference of its own on top of the caller's, so the count is 2 afterwards.
    // RemoveAndRelease undoes both and passes the same 2 and TRUE.
    IQV3DModel* AddBox(QV3DVECTOR vAt)
    {
        IQV3DModel* piModel = Load("box.obj");
        piModel->SetTranslation(&vAt);
        EXPECT_EQ(S_OK, m_piScene->AddRenderEntity(piModel, 2, TRUE, 1));
        return piModel;
    }

    // The scene's reference has to go first: 2 becomes 1 on removal and 0 on Release. The other
    // way round Release would return 1.
    void RemoveAndRelease(IQV3DModel* piModel)
    {
        EXPECT_EQ(S_OK, m_piScene->RemoveRenderEntity(piModel, 2, TRUE));
        EXPECT_EQ(0u, piModel->Release());
    }

    // Draws into memory, with no window and no call to the engine's own Render. The caption list
    // is filled afresh on each call, so one vector can serve several pictures; null means the
    // caller does not want it.
    std::vector<uint32_t> Render(std::vector<KCAPTION_BOX>* paCaption = nullptr)
    {
        std::vector<uint32_t> aPixel;
        EXPECT_TRUE(QV3DStandinRenderScene(m_piScene, s_nWidth, s_nHeight, &aPixel, paCaption));
        return aPixel;
    }

    // Pixels are stored row by row from the top: 120 * 320 + 160 = 38560.
    static uint32_t Centre(const std::vector<uint32_t>& aPixel) { return aPixel[(s_nHeight / 2) * s_nWidth + s_nWidth / 2]; }
    static int      Red(uint32_t u) { return (u >> 16) & 0xFF; }
    static int      Green(uint32_t u) { return (u >> 8) & 0xFF; }
    static int      Blue(uint32_t u) { return u & 0xFF; }

    IQV3DEngineManager* m_piEngine = nullptr;
    IQV3DScene*         m_piScene  = nullptr;
    // Borrowed from the scene and never released here; it is of no use once that scene has been
    // removed.
    IQV3DCamera*        m_piCamera = nullptr;
    QV3DSceneLoadOption m_Option   = {};
};

}  // namespace

TEST_F(KEngineTest, ModelInFrontCoversTheCentreAndOneBehindDoesNot)
{
    // Taken while the scene has no models, as the colour to compare with later.
    uint32_t uSky = Centre(Render());
    EXPECT_EQ(0xFFu, Blue(uSky));   // the test map's sky is blue

    // At z -2000 the box is behind the camera at z -600. Without clipping, the perspective
    // division would mirror it back onto the centre of the picture.
    IQV3DModel* piBehind = AddBox(QV3DVECTOR{0, 0, -2000});
    EXPECT_EQ(uSky, Centre(Render()));

    IQV3DModel* piFront = AddBox(QV3DVECTOR{0, 0, 0});
    std::vector<uint32_t> aPixel = Render();
    // The centre lies on the diagonal of the front face, whichever way the face is split into
    // triangles, so the pixels beside it are checked too. Only a lower limit is set for red, which
    // leaves the shading open.
    for (int dx = -5; dx <= 5; dx += 5)
    {
        uint32_t u = aPixel[(s_nHeight / 2) * s_nWidth + s_nWidth / 2 + dx];
        EXPECT_GT(Red(u), 100) << dx;
        EXPECT_EQ(0, Green(u));
        EXPECT_EQ(0, Blue(u));
    }

    // a tint multiplies the colours (table 1, tint 2 halves red); an unknown one changes nothing
    uint32_t uPlain = Centre(aPixel);
    EXPECT_EQ(S_OK, piFront->SetDetail(1, 2));
    // Halving in integers drops the remainder, 201 giving 100, so a difference of 1 is allowed for
    // rounding.
    EXPECT_NEAR(Red(uPlain) / 2, Red(Centre(Render())), 1);
    // The call succeeds and also takes the earlier tint off: the centre must be back at the plain
    // colour, not stay halved.
    EXPECT_EQ(S_OK, piFront->SetDetail(7, 7));
    EXPECT_EQ(uPlain, Centre(Render()));

    RemoveAndRelease(piFront);
    RemoveAndRelease(piBehind);
}

TEST_F(KEngineTest, AlphaZeroHidesAndHalfBlends)
{
    uint32_t    uSky   = Centre(Render());
    IQV3DModel* piBox  = AddBox(QV3DVECTOR{0, 0, 0});
    uint32_t    uSolid = Centre(Render());

    EXPECT_EQ(S_OK, piBox->SetAlpha(0.0f, TRUE));
    EXPECT_EQ(uSky, Centre(Render()));

    EXPECT_EQ(S_OK, piBox->SetAlpha(0.5f, TRUE));
    // Half of each shows: a solid red of 200 over a sky with blue 255 gives about 100 red and 128
    // blue. Hence red lies between nothing and the solid value, and some blue comes through.
    uint32_t uHalf = Centre(Render());
    EXPECT_GT(Red(uHalf), 0);
    EXPECT_LT(Red(uHalf), Red(uSolid));
    EXPECT_GT(Blue(uHalf), 0);

    // An alpha above 1 is refused, not clamped.
    EXPECT_EQ(E_FAIL, piBox->SetAlpha(1.5f, TRUE));
    RemoveAndRelease(piBox);
}

TEST_F(KEngineTest, CaptionAppearsAboveTheModelInItsColourAndGoesWhenHidden)
{
    IQV3DModel*    piBox   = AddBox(QV3DVECTOR{0, 0, 0});
    QV3DCOLORVALUE Lime    = {0.0f, 1.0f, 0.0f, 1.0f};
    std::vector<KCAPTION_BOX> aCaption;

    // where the box's top edge is on the screen: the highest row of red
    std::vector<uint32_t> aPixel = Render();
    // Stays -1 if no row matches, which the ASSERT rejects along with 0, where no room would be
    // left for a caption. Sky and ground do not match: the map's ground has a red of at most 0.2,
    // about 51 of 255.
    int nTop = -1;
    for (int y = 0; y < s_nHeight && nTop < 0; ++y)
        if (Red(aPixel[y * s_nWidth + s_nWidth / 2]) > 100 && Green(aPixel[y * s_nWidth + s_nWidth / 2]) == 0)
            nTop = y;
    ASSERT_GT(nTop, 0);

    EXPECT_EQ(S_OK, piBox->SetCaption(3, "Name\xD5\xC5"));   // GBK text passes as bytes
    EXPECT_EQ(S_OK, piBox->SetCaptionColor(3, &Lime));
    // The box ends at 200, so the caption starts 30 above its top.
    EXPECT_EQ(S_OK, piBox->SetCaptionHeight(230.0f));
    Render(&aCaption);
    EXPECT_TRUE(aCaption.empty());                             // lines start hidden

    EXPECT_EQ(S_OK, piBox->SetCaptionVisible(3, TRUE));
    aPixel = Render(&aCaption);
    ASSERT_EQ(1u, aCaption.size());
    // Refers into aCaption, so it may be used only until the next Render fills that vector again.
    const KCAPTION_BOX& Box = aCaption[0];
    EXPECT_EQ("Name\xD5\xC5", Box.strText);
    EXPECT_EQ(0x00FF00u, Box.uColor);
    EXPECT_LT(Box.nTop + Box.nHeight, nTop);                   // above the model
    // Centred over the model to within 2 pixels; halving the width in integers can already cost
    // one.
    EXPECT_LT(abs(Box.nLeft + Box.nWidth / 2 - s_nWidth / 2), 3);
    // The reported box alone does not prove that text was drawn, so the pixels in exactly the
    // caption's colour are counted inside it.
    int nGreen = 0;
    for (int y = Box.nTop; y < Box.nTop + Box.nHeight; ++y)
        for (int x = Box.nLeft; x < Box.nLeft + Box.nWidth; ++x)
            nGreen += aPixel[y * s_nWidth + x] == 0x00FF00u;
    EXPECT_GT(nGreen, 20);

    // a second line goes above the first
    EXPECT_EQ(S_OK, piBox->SetCaption(2, "<Title>"));
    EXPECT_EQ(S_OK, piBox->SetCaptionVisible(2, TRUE));
    Render(&aCaption);
    ASSERT_EQ(2u, aCaption.size());
    // The list follows the caption numbers, not the order of the calls: caption 2, set last, comes
    // first and stands lower, with caption 3 above it.
    EXPECT_EQ("<Title>", aCaption[0].strText);
    EXPECT_LT(aCaption[1].nTop, aCaption[0].nTop);

    EXPECT_EQ(S_OK, piBox->SetCaptionVisible(3, FALSE));
    EXPECT_EQ(S_OK, piBox->SetCaptionVisible(2, FALSE));
    aPixel = Render(&aCaption);
    EXPECT_TRUE(aCaption.empty());
    EXPECT_EQ(0, (int)std::count(aPixel.begin(), aPixel.end(), 0x00FF00u));

    // Caption number 8 is out of range, and a null text is refused even for a valid number.
    EXPECT_EQ(E_FAIL, piBox->SetCaption(8, "x"));
    EXPECT_EQ(E_FAIL, piBox->SetCaption(0, nullptr));
    RemoveAndRelease(piBox);
}

TEST_F(KEngineTest, PlayOnceReportsItsEndOnceOnFrameMoveToRegisteredHandlersOnly)
{
    IQV3DModel*               piBox = AddBox(QV3DVECTOR{0, 0, 0});
    IQV3DAnimationController* piController = piBox->GetAnimationController(0);
    KRecordingHandler         First, Second, Gone, OtherTrack;
    // An empty range does not cut the play short; the checks below see the file still running at
    // 60 and finished by 120.
    QV3DANIMATION_RANGE       Range = {0, 0};

    ASSERT_NE(nullptr, piController);
    EXPECT_EQ(nullptr, piBox->GetAnimationController(2));
    EXPECT_EQ(S_OK, piController->RegisterEventHandler(&First));
    EXPECT_EQ(S_OK, piController->RegisterEventHandler(&Second));
    // Registering again succeeds but adds nothing: Second is told once, not twice, further down.
    EXPECT_EQ(S_OK, piController->RegisterEventHandler(&Second));   // once per handler
    EXPECT_EQ(S_OK, piController->RegisterEventHandler(&Gone));
    EXPECT_EQ(S_OK, piController->UnregisterEventHandler(&Gone));
    EXPECT_EQ(E_FAIL, piController->UnregisterEventHandler(&Gone));
    // Registered on track 1 while the plays below run on track 0, the last argument, so it must
    // hear nothing.
    EXPECT_EQ(S_OK, piBox->GetAnimationController(1)->RegisterEventHandler(&OtherTrack));

    EXPECT_EQ(S_OK, piBox->PlayAnimation(3, "once.ani", 1.0f, 0, &Range, 0, 0));
    EXPECT_EQ(3u, piController->GetPlayType());
    EXPECT_EQ(piBox, piController->GetModel());

    m_piEngine->FrameMove();
    // 60 of 100 have passed, so neither call may report an end yet.
    s_dwNow += 60;
    m_piEngine->FrameMove();
    m_piEngine->Render();
    EXPECT_TRUE(First.m_apFinished.empty());

    // Now 120 have passed. The handlers are called from inside FrameMove, so their lists can be
    // checked as soon as it returns.
    s_dwNow += 60;
    m_piEngine->FrameMove();
    ASSERT_EQ(1u, First.m_apFinished.size());
    EXPECT_EQ(piController, First.m_apFinished[0]);
    EXPECT_EQ(1u, Second.m_apFinished.size());
    EXPECT_TRUE(Gone.m_apFinished.empty());
    EXPECT_TRUE(OtherTrack.m_apFinished.empty());

    // The end has been reported already and must not come again on later frames.
    s_dwNow += 500;
    m_piEngine->FrameMove();
    EXPECT_EQ(1u, First.m_apFinished.size());

    // a loop never ends; a missing file does not play
    EXPECT_EQ(S_OK, piBox->PlayAnimation(2, "once.ani", 1.0f, 0, &Range, 0, 0));
    // Ten times the length of the file, yet play type 2 reports no end.
    s_dwNow += 1000;
    m_piEngine->FrameMove();
    EXPECT_EQ(1u, First.m_apFinished.size());
    EXPECT_EQ(E_FAIL, piBox->PlayAnimation(3, "missing.ani", 1.0f, 0, &Range, 0, 0));
    // The file exists, but there is no track 2, just as GetAnimationController(2) gave null.
    EXPECT_EQ(E_FAIL, piBox->PlayAnimation(3, "once.ani", 1.0f, 0, &Range, 0, 2));

    // an effect playing once (type 4) ends after its own period
    IQV3DModel* piGlow = Load("glow.fx");
    // First now listens to two controllers and already holds one entry, so the effect's end is its
    // second. The effect is in no scene, which shows that FrameMove drives every loaded model; 600
    // is past its period of 500.
    EXPECT_EQ(S_OK, piGlow->GetAnimationController(0)->RegisterEventHandler(&First));
    EXPECT_EQ(S_OK, piGlow->PlayAnimation(4, "", 1.0f, 0, &Range, 0, 0));
    s_dwNow += 600;
    m_piEngine->FrameMove();
    ASSERT_EQ(2u, First.m_apFinished.size());
    EXPECT_EQ(4u, First.m_apFinished[1]->GetPlayType());
    EXPECT_EQ(0u, piGlow->Release());

    RemoveAndRelease(piBox);
}

TEST_F(KEngineTest, BoundModelFollowsItsParentsSocket)
{
    IQV3DModel* piBox  = AddBox(QV3DVECTOR{0, 0, 0});
    IQV3DModel* piHand = Load("small.obj");
    QV3DVECTOR  vMin, vMax;
    QV3DMATRIX  Socket;
    // Neither an index nor the -1 of a failed search, so the check for 0 proves that the call
    // wrote it.
    int         nIndex = -2;

    EXPECT_EQ(0, piBox->FindSocket("S_Hand", &nIndex));
    EXPECT_EQ(0, nIndex);
    EXPECT_EQ(-1, piBox->FindSocket("S_Foot", &nIndex));
    EXPECT_EQ(E_FAIL, piHand->BindToSocket(piBox, "S_Foot"));
    EXPECT_EQ(S_OK, piHand->BindToSocket(piBox, "S_Hand"));
    EXPECT_EQ(E_FAIL, piBox->BindToSocket(piHand, "S_Hand"));   // no cycles

    // the socket is at (80, 150, 0) in the file, z mirrored into the engine's space
    EXPECT_EQ(S_OK, piHand->GetBBox(&vMin, &vMax));
    EXPECT_NEAR(80.0f, (vMin.x + vMax.x) / 2, 1e-3f);
    EXPECT_NEAR(150.0f, (vMin.y + vMax.y) / 2, 1e-3f);

    // Only the parent is moved: 80 + 300 = 380 in x and 0 + 40 = 40 in z. The hand follows without
    // a FrameMove.
    QV3DVECTOR vMoved = {300, 0, 40};
    EXPECT_EQ(S_OK, piBox->SetTranslation(&vMoved));
    EXPECT_EQ(S_OK, piHand->GetBBox(&vMin, &vMax));
    EXPECT_NEAR(380.0f, (vMin.x + vMax.x) / 2, 1e-3f);
    EXPECT_NEAR(40.0f, (vMin.z + vMax.z) / 2, 1e-3f);

    // the arm turns 90 degrees about z: the hand swings up over the arm's pivot
    QV3DANIMATION_RANGE Range = {0, 0};
    EXPECT_EQ(S_OK, piBox->PlayAnimation(2, "arm.ani", 1.0f, 0, &Range, 0, 0));
    // The socket is 80 beside the arm's pivot at (0, 150). Turned by 90 degrees it is 80 above it,
    // at (0, 230), and the box's shift of 300 makes that (300, 230). Row 3 of the matrix holds the
    // position, and the pose counts as soon as PlayAnimation returns.
    EXPECT_EQ(S_OK, piBox->GetSocketMatrix(0, &Socket, nullptr));
    EXPECT_EQ(S_OK, piHand->GetBBox(&vMin, &vMax));
    EXPECT_NEAR(Socket.m[3][0], (vMin.x + vMax.x) / 2, 1e-2f);
    EXPECT_NEAR(Socket.m[3][1], (vMin.y + vMax.y) / 2, 1e-2f);
    EXPECT_NEAR(300.0f, Socket.m[3][0], 1e-2f);
    EXPECT_NEAR(230.0f, Socket.m[3][1], 1e-2f);

    EXPECT_EQ(S_OK, piHand->UnBind());
    EXPECT_EQ(S_OK, piHand->UnBind());   // unbinding a free model is no fault
    // The bond leaves no reference behind, so the Release that follows is the last.
    EXPECT_EQ(1u, QV3DStandinGetRefCount(piHand));
    EXPECT_EQ(0u, piHand->Release());
    RemoveAndRelease(piBox);
}

TEST_F(KEngineTest, ReferenceCountsReachZero)
{
    IQV3DModel* piBox  = Load("box.obj");
    IQV3DModel* piPart = Load("small.obj");
    EXPECT_EQ(1u, QV3DStandinGetRefCount(piBox));

    EXPECT_EQ(S_OK, m_piScene->AddRenderEntity(piBox, 2, FALSE, 1));
    // Adding the same model twice fails and takes no second reference; the count stays at 2.
    EXPECT_EQ(E_FAIL, m_piScene->AddRenderEntity(piBox, 2, FALSE, 1));
    EXPECT_EQ(2u, QV3DStandinGetRefCount(piBox));
    // Returns the index of the attached part, 0 for the first, and takes a reference to it. The
    // reverse attachment below would close a circle and gives -1.
    EXPECT_EQ(0, piBox->AttachModel(piPart));
    EXPECT_EQ(2u, QV3DStandinGetRefCount(piPart));
    EXPECT_EQ(-1, piPart->AttachModel(piBox));

    // the part goes first: the box keeps it alive until it goes itself
    EXPECT_EQ(1u, piPart->Release());
    EXPECT_EQ(S_OK, m_piScene->RemoveRenderEntity(piBox, 2, FALSE));
    EXPECT_EQ(E_FAIL, m_piScene->RemoveRenderEntity(piBox, 2, FALSE));
    EXPECT_EQ(2, QV3DStandinGetLiveModelCount());
    // The last reference to the box goes, and with it the box's reference to the part, so one
    // Release brings the live count from 2 to 0.
    EXPECT_EQ(0u, piBox->Release());
    EXPECT_EQ(0, QV3DStandinGetLiveModelCount());

    // removing the scene gives back what it held
    IQV3DScene* piOther = nullptr;
    ASSERT_EQ(S_OK, m_piEngine->NewScene(1, &piOther));
    IQV3DModel* piKept = Load("box.obj");
    EXPECT_EQ(S_OK, piOther->AddRenderEntity(piKept, 2, TRUE, 1));
    EXPECT_EQ(S_OK, m_piEngine->RemoveScene(piOther));
    EXPECT_EQ(E_FAIL, m_piEngine->RemoveScene(piOther));
    // The scene's reference is gone with the scene, and the caller's own is left.
    EXPECT_EQ(1u, QV3DStandinGetRefCount(piKept));
    EXPECT_EQ(0u, piKept->Release());
}

TEST_F(KEngineTest, ReleaseOfTheEngineLogsEveryModelStillAlive)
{
    // Has to exist before the engine is released, since that is when the messages are written.
    KLogCapture Log;
    IQV3DModel* piLeaked = Load("small.obj");
    m_piEngine->RemoveScene(m_piScene);
    EXPECT_EQ(0u, m_piEngine->Release());
    // Tells TearDown that engine and scene are gone already.
    m_piEngine = nullptr;
    EXPECT_TRUE(Log.Contains("model M")) << ::testing::PrintToString(Log.Texts());
    EXPECT_TRUE(Log.Contains("\"small.obj\" still alive"));
    // A model may outlive its engine and can still be released; TearDown's count of live models
    // needs this.
    EXPECT_EQ(0u, piLeaked->Release());
}

TEST_F(KEngineTest, BadFilesFailTheLoadWithOneLogLine)
{
    struct CASE
    {
        const char* pcszPath;
        const char* pcszBytes;     // null: no such file
        // A piece of the expected message. Where it names a line, lines count from 1; an empty
        // file or a socket with an unknown bone is checked without one.
        const char* pcszLogged;
    };
    // The face indices cover both ends: 3 with two vertices, -3 counting back past the first of
    // two, and the lowest 64-bit number, whose sign cannot be turned without overflow.
    const CASE aCase[] = {
        {"none.obj", nullptr, "no such file"},
        {"empty.obj", "", "no faces"},
        {"index.obj", "v 0 0 0\nv 1 0 0\nf 1 2 3\n", "line 3: a face names a vertex"},
        {"nan.obj", "v 0 nan 0\n", "line 1: a vertex needs three finite"},
        {"lowest.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -9223372036854775808 1 2\n", "line 4: a face names a vertex"},
        {"back.obj", "v 0 0 0\nv 1 0 0\nf -1 -2 -3\n", "line 3: a face names a vertex"},
        {"bone.obj", "#@bone a nobody 0 0 0\n", "line 1: a bone's parent"},
        {"socket.obj", "#@socket S_X nobone 0 0 0\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "unknown bone"},
        {"junk.obj", "v 0 0 0\nbanana\n", "line 2: unknown statement"},
        {"fx.fx", "qvfx 1\nshape cube 3\n", "line 2: shape"},
        {"version.fx", "qvfx 2\n", "line 1: an effect file starts"},
    };
    for (const CASE& Case : aCase)
    {
        if (Case.pcszBytes)
            s_Files[Case.pcszPath] = Case.pcszBytes;
        // A new capture for each case, so that the count of one message belongs to this file
        // alone.
        KLogCapture Log;
        IQV3DModel* piModel = nullptr;
        EXPECT_EQ(E_FAIL, m_piEngine->GetModelManager()->LoadResourceFromFile(Case.pcszPath, 0, 0x438, &piModel));
        EXPECT_EQ(nullptr, piModel);
        std::vector<std::string> aText = Log.Texts();
        // Has to stop the test on failure, because the checks below read the first entry.
        ASSERT_EQ(1u, aText.size()) << Case.pcszPath;
        EXPECT_NE(std::string::npos, aText[0].find(Case.pcszLogged)) << aText[0];
        EXPECT_NE(std::string::npos, aText[0].find(Case.pcszPath)) << aText[0];
    }

    IQV3DModel* piBox = Load("box.obj");
    KLogCapture Log;
    s_Files["bad.ani"] = "qvanim 1\nkey root x 0 0 0 0 0 0\n";
    s_Files["bad.Map"] = "qvmap 1\nground 0 0 0 -5 1 0 0 0 0 0 0\n";
    EXPECT_EQ(E_FAIL, piBox->PlayAnimation(2, "bad.ani", 1.0f, 0, nullptr, 0, 0));
    EXPECT_EQ(E_FAIL, piBox->LoadMaterialFromFile("box.obj", 8));   // a mesh is no material
    EXPECT_EQ(E_FAIL, m_piScene->LoadFromFile("bad.Map", 0, 6, &m_Option, nullptr));
    // One message for each of the three failed calls; the box was loaded before the capture began.
    EXPECT_EQ(3u, Log.Texts().size());
    EXPECT_EQ(0u, piBox->Release());
}

TEST_F(KEngineTest, TraceWritesOneLinePerCall)
{
    KTempFolder Folder;
    std::string strTrace = Folder.Join("trace.txt");
    // The trace is chosen when an engine is created, so the one from SetUp must go first. The
    // variable is removed again right after creation to keep later tests untraced.
    m_piEngine->RemoveScene(m_piScene);
    m_piEngine->Release();
    setenv("QV3D_TRACE", strTrace.c_str(), 1);
    ASSERT_EQ(S_OK, Get3DEngineInterface(&m_piEngine));
    unsetenv("QV3D_TRACE");
    ASSERT_EQ(S_OK, m_piEngine->NewScene(1, &m_piScene));

    IQV3DModel* piBox = Load("box.obj");
    // The camera is asked for anew because m_piCamera belonged to the removed scene. Floats are
    // written with up to nine significant digits, so 6810.3f appears as 6810.2998.
    m_piScene->GetCamera()->SetPosition(QV3DVECTOR{6810.3f, 692.028f, 5229.05f}, 0);
    piBox->SetAlpha(0.5f, TRUE);
    piBox->SetCaption(3, "a \"b\"");
    piBox->Reserved5();
    piBox->Release();

    // Read while the engine is still alive, so each call must have reached the file by the time it
    // returns.
    std::ifstream File(strTrace);
    std::vector<std::string> aLine;
    for (std::string strLine; std::getline(File, strLine);)
        aLine.push_back(strLine);
    // A returned object gets an entry of its own, "= S1", and later calls use that name. Numbers
    // are decimal, so 0x438 reads 1080. The "M?" only holds the place of a model number this test
    // does not fix.
    const std::vector<std::string> aExpected = {
        "Get3DEngineInterface(out)",
        "IQV3DEngineManager::NewScene(E, 1, out)",
        "= S1",
        "IQV3DEngineManager::GetModelManager(E)",
        "IQV3DModelManager::LoadResourceFromFile(MM, \"box.obj\", 0, 1080, out)",
        "= M?",
        "IQV3DScene::GetCamera(S1)",
        "IQV3DCamera::SetPosition(S1.C, (6810.2998, 692.028015, 5229.0498), 0)",
    };
    // 8 + 4 = 12 entries, since the checks below read up to index 11.
    ASSERT_GE(aLine.size(), aExpected.size() + 4);
    for (size_t i = 0; i < aExpected.size(); ++i)
    {
        if (i != 5)
        {
            EXPECT_EQ(aExpected[i], aLine[i]);
        }
    }
    EXPECT_EQ(0u, aLine[5].find("= M"));
    // Cuts off "= ", so "= M7" would give "M7", the name expected in the remaining calls.
    std::string strModel = aLine[5].substr(2);
    EXPECT_EQ("IQV3DModel::SetAlpha(" + strModel + ", 0.5, 1)", aLine[8]);
    EXPECT_EQ("IQV3DModel::SetCaption(" + strModel + ", 3, \"a \\\"b\\\"\")", aLine[9]);
    EXPECT_EQ("IQV3DModel::Reserved5(" + strModel + ")", aLine[10]);
    EXPECT_EQ("IQV3DModel::Release(" + strModel + ")", aLine[11]);
}
