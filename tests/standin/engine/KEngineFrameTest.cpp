// Frame pacing natively, with a presenter of the test's own standing in for a
// window: frames only when something changed, at most at the display's rate
// (while only models move: 10 a second at rest, 30 for an action), partial redraws equal to whole ones,
// resizes followed.
#include "platform/QV3DEngine.h"
#include "standin/engine/KPresenter.h"
#include "standin/engine/KRaster.h"
#include "standin/engine/QV3DEngineStandin.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

std::map<std::string, std::string> s_Files;
DWORD                               s_dwNow = 5000;

BOOL  ReadFromMemory(const char* pcszPath, std::string* pstrBytes)
{
    auto it = s_Files.find(pcszPath);
    if (it == s_Files.end())
        return FALSE;
    *pstrBytes = it->second;
    return TRUE;
}
DWORD FakeClock() { return s_dwNow; }

// The "window": its pixels live as long as the presenter, as a DIB's would.
class KMemoryPresenter : public KPresenter
{
public:
    // AddOutputWindow gives back only an index, so SetUp picks up the presenter here, right after
    // the factory has made it.
    static KMemoryPresenter* s_pLast;

    KMemoryPresenter() { s_pLast = this; }
    ~KMemoryPresenter() override { s_pLast = nullptr; }

    BOOL GetClientSize(int* pnWidth, int* pnHeight) override
    {
        *pnWidth  = m_nWidth;
        *pnHeight = m_nHeight;
        return TRUE;
    }
    uint32_t* PrepareFrame(int nWidth, int nHeight) override
    {
        // The buffer is refilled only when the pixel count changes; otherwise the last picture
        // stays, which a partial redraw relies on. From 320 x 240 to 200 x 100 the count goes from
        // 76800 to 20000 and the pixels start from 0.
        if ((size_t)nWidth * nHeight != m_aPixel.size())
            m_aPixel.assign((size_t)nWidth * nHeight, 0);
        return m_aPixel.data();
    }
    int  MeasureText(const char* pcszText) override { return KFrame::MeasureText(pcszText); }
    int  GetTextHeight() override { return KFrame::s_nTextHeight; }
    void Present(const std::vector<KCAPTION_BOX>& aCaption, int nLeft, int nTop, int nRight, int nBottom) override
    {
        ++m_nFrames;
        // Right and bottom are one past the last pixel: a whole 320 x 240 frame arrives as 0, 0,
        // 320, 240.
        m_LastRect = KRECT{nLeft, nTop, nRight, nBottom};
    }
    void PresentAgain() override { ++m_nAgain; }

    int                   m_nWidth  = 320;
    int                   m_nHeight = 240;
    int                   m_nFrames = 0;
    int                   m_nAgain  = 0;
    KRECT                 m_LastRect = {0, 0, 0, 0};
    std::vector<uint32_t> m_aPixel;
};

KMemoryPresenter* KMemoryPresenter::s_pLast = nullptr;

KPresenter* MakePresenter(HWND) { return new KMemoryPresenter(); }

class KEngineFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A box 100 wide and 200 high, with an arm that reaches out to x = 120, past the box's
        // side at 50, so its movement changes pixels outside the box too.
        s_Files["box.obj"] =
            "#@bone arm root 0 150 0\n#@color 1 0 0\n"
            "v -50 0 -50\nv 50 0 -50\nv 50 200 -50\nv -50 200 -50\nv -50 0 50\nv 50 0 50\nv 50 200 50\nv -50 200 50\n"
            "g body\nf 1 2 3 4\nf 5 6 7 8\nf 1 2 6 5\nf 4 3 7 8\nf 1 4 8 5\nf 2 3 7 6\n"
            "#@color 0 0 1\nv 0 140 -10\nv 120 140 -10\nv 120 160 -10\ng arm\nf 9 10 11\n";
        s_Files["swing.ani"] = "qvanim 1\nlength 1000\nkey arm 0 0 0 0 0 0 -60\nkey arm 500 0 0 0 0 0 90\nkey arm 1000 0 0 0 0 0 -60\n";
        QV3DStandinSetFileReader(ReadFromMemory);
        QV3DStandinSetClock(FakeClock);
        KSetPresenterFactory(MakePresenter);
        ASSERT_EQ(S_OK, Get3DEngineInterface(&m_piEngine));
        ASSERT_EQ(S_OK, m_piEngine->NewScene(1, &m_piScene));
        m_piScene->GetCamera()->SetPosition(QV3DVECTOR{0, 100, -600}, 0);
        m_piScene->GetCamera()->SetLookAtPosition(QV3DVECTOR{0, 100, 0}, 0);
        // MakePresenter ignores the handle; the fixture's own address merely serves as a value
        // that is not null.
        ASSERT_EQ(S_OK, m_piScene->AddOutputWindow("test", (HWND)this, 0, 0, &m_nOutput));
        m_pWindow = KMemoryPresenter::s_pLast;
        ASSERT_NE(nullptr, m_pWindow);
        ASSERT_EQ(S_OK, m_piEngine->GetModelManager()->LoadResourceFromFile("box.obj", 0, 0x438, &m_piBox));
        ASSERT_EQ(S_OK, m_piScene->AddRenderEntity(m_piBox, 2, TRUE, 1));
        m_piBox->SetCaption(3, "Box");
        m_piBox->SetCaptionVisible(3, TRUE);
        m_piBox->SetCaptionHeight(230.0f);
    }

    void TearDown() override
    {
        // Undoes SetUp from the inside out: box, window, scene, engine. The hooks go last so that
        // they are still in place while the engine shuts down.
        m_piScene->RemoveRenderEntity(m_piBox, 2, TRUE);
        m_piBox->Release();
        m_piScene->RemoveOutputWindow(m_nOutput);
        m_piEngine->RemoveScene(m_piScene);
        m_piEngine->Release();
        KSetPresenterFactory(nullptr);
        QV3DStandinSetFileReader(nullptr);
        QV3DStandinSetClock(nullptr);
    }

    void Tick(DWORD dwMilliseconds)
    {
        // The clock moves first, so FrameMove and Render see the same time. One tick is one chance
        // to draw, not one frame; Tick(0) gives that chance without time passing.
        s_dwNow += dwMilliseconds;
        m_piEngine->FrameMove();
        m_piEngine->Render();
    }

    IQV3DEngineManager* m_piEngine = nullptr;
    IQV3DScene*         m_piScene  = nullptr;
    IQV3DModel*         m_piBox    = nullptr;
    KMemoryPresenter*   m_pWindow  = nullptr;
    int                 m_nOutput  = -1;
};

}  // namespace

TEST_F(KEngineFrameTest, DrawsOnlyWhenSomethingChangedAndAtMostAtTheDisplaysRate)
{
    Tick(0);
    EXPECT_EQ(1, m_pWindow->m_nFrames);
    for (int i = 0; i < 100; ++i)
        Tick(1);
    EXPECT_EQ(1, m_pWindow->m_nFrames);     // nothing changed
    EXPECT_EQ(0, m_pWindow->m_nAgain);
    Tick(200);
    EXPECT_EQ(1, m_pWindow->m_nAgain);      // the old picture again, not a new one

    // the camera moves: a whole frame, at most 60 a second
    m_piScene->GetCamera()->SetPosition(QV3DVECTOR{10, 100, -600}, 0);
    Tick(20);
    EXPECT_EQ(2, m_pWindow->m_nFrames);
    EXPECT_EQ(320, m_pWindow->m_LastRect.nRight - m_pWindow->m_LastRect.nLeft);
    m_piScene->GetCamera()->SetPosition(QV3DVECTOR{20, 100, -600}, 0);
    // Only 5 ms after the last frame, less than the 1000 / 60 = 16.7 ms between two. The change is
    // held back, not lost, and appears 12 ms later, at 17 ms.
    Tick(5);
    EXPECT_EQ(2, m_pWindow->m_nFrames);
    Tick(12);
    EXPECT_EQ(3, m_pWindow->m_nFrames);

    // a looping animation playing for a second: 10 frames, each only the box's part
    QV3DANIMATION_RANGE Range = {0, 0};
    ASSERT_EQ(S_OK, m_piBox->PlayAnimation(2, "swing.ani", 1.0f, 0, &Range, 0, 0));
    int nBefore = m_pWindow->m_nFrames;
    for (int i = 0; i < 1000; ++i)
        Tick(1);
    int nFrames = m_pWindow->m_nFrames - nBefore;
    EXPECT_LE(nFrames, 11);
    EXPECT_GE(nFrames, 9);
    const KRECT& Rect = m_pWindow->m_LastRect;
    EXPECT_LT((Rect.nRight - Rect.nLeft) * (Rect.nBottom - Rect.nTop), 320 * 240 / 2);

    // a play-once animation (an action) for half a second: 30 a second, then none
    ASSERT_EQ(S_OK, m_piBox->PlayAnimation(3, "swing.ani", 2.0f, 0, &Range, 0, 0));
    nBefore = m_pWindow->m_nFrames;
    for (int i = 0; i < 500; ++i)
        Tick(1);
    nFrames = m_pWindow->m_nFrames - nBefore;
    EXPECT_LE(nFrames, 16);
    EXPECT_GE(nFrames, 14);
    nBefore = m_pWindow->m_nFrames;
    for (int i = 0; i < 500; ++i)
        Tick(1);
    EXPECT_LE(m_pWindow->m_nFrames - nBefore, 1);   // the last pose, once
}

TEST_F(KEngineFrameTest, APartialRedrawEqualsAWholeOne)
{
    QV3DANIMATION_RANGE Range = {0, 0};
    ASSERT_EQ(S_OK, m_piBox->PlayAnimation(2, "swing.ani", 1.0f, 0, &Range, 0, 0));
    QV3DCOLORVALUE Yellow = {1, 1, 0, 1};
    // 40 ticks of 35 ms make 1400 ms, more than one full swing, so places that the arm and the
    // longer caption have left must be restored too.
    for (int i = 0; i < 40; ++i)
    {
        Tick(35);
        if (i == 20)
        {
            m_piBox->SetCaption(3, "A longer caption");   // the caption grows, then shrinks back
            m_piBox->SetCaptionColor(3, &Yellow);
        }
        if (i == 30)
            m_piBox->SetCaption(3, "Box");
    }
    // Stops the pose, since the whole frame is drawn later than the partial one and must show the
    // same arm.
    m_piBox->GetAnimationController(0)->SetSpeed(0.0f);
    Tick(150);   // the last change is drawn
    std::vector<uint32_t> aPartial = m_pWindow->m_aPixel;
    m_piScene->GetCamera()->SetPosition(QV3DVECTOR{0, 100, -600}, 0);   // the same place: a whole frame
    Tick(35);
    EXPECT_EQ(320, m_pWindow->m_LastRect.nRight);
    ASSERT_EQ(aPartial.size(), m_pWindow->m_aPixel.size());
    size_t uDiffer = 0;
    for (size_t i = 0; i < aPartial.size(); ++i)
        uDiffer += aPartial[i] != m_pWindow->m_aPixel[i];
    EXPECT_EQ(0u, uDiffer);
}

TEST_F(KEngineFrameTest, AResizedWindowGetsAWholeFrameOfItsNewSize)
{
    Tick(0);
    m_pWindow->m_nWidth  = 200;
    m_pWindow->m_nHeight = 100;
    Tick(20);
    EXPECT_EQ(2, m_pWindow->m_nFrames);
    EXPECT_EQ(200, m_pWindow->m_LastRect.nRight);
    EXPECT_EQ(100, m_pWindow->m_LastRect.nBottom);
    EXPECT_EQ(200u * 100u, m_pWindow->m_aPixel.size());
    EXPECT_NE(0u, m_pWindow->m_aPixel.back());   // drawn to the last pixel
}

TEST_F(KEngineFrameTest, CaptionsThatStayAreLeftOutOfPartialFramesUntilTheyChange)
{
    s_Files["sway.ani"] = "qvanim 1\nlength 1000\nkey arm 0 0 0 0 0 0 -10\nkey arm 500 0 0 0 0 0 10\nkey arm 1000 0 0 0 0 0 -10\n";
    Tick(0);
    std::vector<uint32_t>     aPixel;
    std::vector<KCAPTION_BOX> aCaption;
    // A separate render of the same size gives the caption's box, which Present is handed but does
    // not keep.
    ASSERT_TRUE(QV3DStandinRenderScene(m_piScene, 320, 240, &aPixel, &aCaption));
    ASSERT_EQ(1u, aCaption.size());
    const int nBelowCaption = aCaption[0].nTop + aCaption[0].nHeight;

    QV3DANIMATION_RANGE Range = {0, 0};
    ASSERT_EQ(S_OK, m_piBox->PlayAnimation(2, "sway.ani", 1.0f, 0, &Range, 0, 0));
    int nBefore = m_pWindow->m_nFrames;
    for (int i = 0; i < 300; ++i)
    {
        Tick(1);
        // Until the first partial frame, m_LastRect still holds the whole frame of Tick(0), whose
        // top is 0 and would fail the check.
        if (m_pWindow->m_nFrames > nBefore)
        {
            EXPECT_GE(m_pWindow->m_LastRect.nTop, nBelowCaption) << i;
        }
    }
    // 300 ms at 10 a second; this also proves that the loop had frames to check.
    EXPECT_GE(m_pWindow->m_nFrames - nBefore, 3);

    m_piBox->SetCaption(3, "Box 2");
    Tick(120);   // the next frame at rest
    EXPECT_LE(m_pWindow->m_LastRect.nTop, aCaption[0].nTop);
}
