// The viewer's loop at rest, as the frame runs it for two seconds on the built
// engine: the main window's repaint request comes at the engine's rate at
// rest, not once a tick, and it never leaves the queue reporting a paint
// that no message brings (each tick would then drain an empty queue).
#include "app/KNuvSingleton.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const DWORD NUV_TEST_RUN_TIME = 2000;              // ms of the loop that are counted

std::string BinFolder()
{
    char szPath[MAX_PATH];
    GetModuleFileNameA(NULL, szPath, MAX_PATH);
    std::string strPath = szPath;
    strPath             = strPath.substr(0, strPath.find_last_of('\\'));   // build/win32/tests
    return strPath.substr(0, strPath.find_last_of('\\') + 1) + "bin\\";
}

// The viewer with only its engine: nothing in the scene is needed for the
// loop's own messages. Its loop ends after NUV_TEST_RUN_TIME.
class KPaintCountingViewer : public KNuvSingleton
{
public:
    BOOL OnInit() override
    {
        snprintf(m_szExePath, sizeof(m_szExePath), "%s", BinFolder().c_str());
        if (!Init3DEngine())
            return FALSE;
        ShowWindow(m_hWnd, SW_SHOWNORMAL);
        return TRUE;
    }

    BOOL OnLoop() override
    {
        MSG Msg;

        if (!m_dwStart)
        {
            m_dwStart = GetTickCount();
            m_nPaint  = 0;                          // the paint of the window being shown is not the loop's
        }
        // a paint the queue reports must be one a message brings
        if (HIWORD(GetQueueStatus(QS_PAINT)) && !PeekMessage(&Msg, NULL, WM_PAINT, WM_PAINT, PM_NOREMOVE))
            ++m_nPhantomPaint;
        ++m_nTick;
        KNuvSingleton::OnLoop();
        return GetTickCount() - m_dwStart < NUV_TEST_RUN_TIME;
    }

    void OnPaint(BOOL bEmptyClient) override { ++m_nPaint; }

    DWORD m_dwStart       = 0;
    int   m_nTick         = 0;
    int   m_nPaint        = 0;
    int   m_nPhantomPaint = 0;
};

}  // namespace

TEST(KNuvSingletonPaintTest, RepaintsComeAtTheRestRateAndLeaveNoPhantomPaint)
{
    KLogCapture          Log;
    KPaintCountingViewer App;

    ASSERT_TRUE(App.Init(GetModuleHandle(NULL)));
    App.Run();                                      // ends with the frame's Exit

    EXPECT_GT(App.m_nTick, 100) << "the loop hardly ran: the counts below mean nothing";
    // a request a second: at the first tick, after one second, and maybe
    // one more just as the loop ends
    EXPECT_GE(App.m_nPaint, 2);
    EXPECT_LE(App.m_nPaint, 3) << "the main window is asked to repaint more often than at rest";
    EXPECT_EQ(0, App.m_nPhantomPaint) << "ticks on which the queue reported a paint that no message brought";
}
