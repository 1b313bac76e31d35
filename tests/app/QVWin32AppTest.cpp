// The window frame with real windows and messages: the window procedure's
// routing, the timer's periods, the caption, start-up failure and the loop.
#include "app/QVWin32App.h"
#include "tests/app/QVFrameSeam.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{

// Drives a real window through the frame class and checks what a recording subclass noted.
// OnPreMessage sees a message first and may consume it; otherwise the frame decides whether
// OnMessage gets it and whether it goes on to DefWindowProc, which the global recorder notes. The
// fixture resets that recorder before a test, and afterwards shuts the frame down and empties the
// thread's queue. Tests that need a window call Start, which discards the start-up's records, and
// then set answers, flags or a loop function before they act.
const UINT WM_QVTEST = WM_APP + 7;

// Records every hook call; OnPreMessage and OnMessage answer from tables.
class KTestApp : public QVWin32App
{
public:
    struct CALL
    {
        std::string strHook;
        UINT        uMsg;
        WPARAM      wParam;
    };

    // The helper window's procedure writes here too, so positions in this one list give the order
    // of events across both windows.
    std::vector<CALL>       aCall;
    std::vector<UINT>       aPreSeen;               // every message OnPreMessage saw
    std::map<UINT, LRESULT> aConsume;               // OnPreMessage consumes these with the result
    std::map<UINT, LRESULT> aAnswer;                // OnMessage's results (0 otherwise)
    BOOL                    bInitResult = TRUE;
    BOOL                    bSwapInOnInit = FALSE;
    HWND                    hInitWindow = NULL;     // the window OnInit saw
    int                     nLoops = 0;
    std::function<BOOL(int)>  fnLoop;               // OnLoop's work, given the call's number

    BOOL OnInit() override
    {
        aCall.push_back({"OnInit", 0, 0});
        // Taken during the call, because a start-up that fails clears m_hWnd before the test can
        // look.
        hInitWindow = m_hWnd;
        // Flips the system-wide mouse button setting, so the test can tell whether a failed
        // start-up puts it back.
        if (bSwapInOnInit)
            SwapMouseButton(!GetSystemMetrics(SM_SWAPBUTTON));
        return bInitResult;
    }
    void OnExit() override { aCall.push_back({"OnExit", 0, 0}); }
    BOOL OnLoop() override
    {
        ++nLoops;
        // Without a function the loop goes on, so a test that calls Run has to end it some other
        // way.
        return fnLoop ? fnLoop(nLoops) : TRUE;
    }
    void OnPaint(BOOL bEmptyClient) override { aCall.push_back({"OnPaint", WM_PAINT, (WPARAM)bEmptyClient}); }
    BOOL OnPreMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        // Noted before the lookup, so consumed messages are counted by Seen as well.
        aPreSeen.push_back(uMsg);
        // find, not the index operator: that would insert an entry for the message and so consume
        // it the next time.
        auto it = aConsume.find(uMsg);
        if (it == aConsume.end())
            return FALSE;
        *pResult = it->second;
        return TRUE;
    }
    LRESULT OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        aCall.push_back({"OnMessage", uMsg, wParam});
        auto it = aAnswer.find(uMsg);
        return it == aAnswer.end() ? 0 : it->second;
    }

    int Count(const char* pcszHook, UINT uMsg) const
    {
        int nCount = 0;
        for (const CALL& Call : aCall)
            nCount += Call.strHook == pcszHook && Call.uMsg == uMsg;
        return nCount;
    }
    int Seen(UINT uMsg) const
    {
        int nCount = 0;
        for (UINT u : aPreSeen)
            nCount += u == uMsg;
        return nCount;
    }
    // Gives the first match, or -1 when there is none. As -1 is less than any real position, an
    // order check on its own would accept a missing first event; the tests therefore check its
    // count as well.
    int Position(const char* pcszHook, UINT uMsg) const
    {
        for (size_t i = 0; i < aCall.size(); ++i)
            if (aCall[i].strHook == pcszHook && aCall[i].uMsg == uMsg)
                return (int)i;
        return -1;
    }
    // Clears only what the routing and timer checks count. The due times, closed handles, wait
    // count, nLoops and the answer tables stay as they are.
    void Forget()
    {
        aCall.clear();
        aPreSeen.clear();
        g_FrameSeam.aDefMessage.clear();
        g_FrameSeam.aPeriod.clear();
    }

    HWND        Window() const { return m_hWnd; }
    HANDLE      Timer() const { return m_hTimer; }
    const char* ClassName() const { return m_szClassName; }
    void        SetActive(BOOL bActive) { m_bActive = bActive; }
    void        SetRunning(BOOL bRunning) { m_bRunning = bRunning; }
    void        SetHoverTime(int nHoverTime) { m_nHoverTime = nHoverTime; }
};

// a second window of the thread that notes the test message
LRESULT CALLBACK HelperProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // GWLP_USERDATA must already hold the list's address when this procedure is installed, since
    // the pointer is used unchecked.
    if (uMsg == WM_QVTEST)
        ((std::vector<KTestApp::CALL>*)GetWindowLongPtr(hWnd, GWLP_USERDATA))->push_back({"Helper", uMsg, 0});
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

// Asks for the class by the name the frame registers, so the tests can see whether shutdown and
// failed start-up unregister it.
BOOL ClassExists()
{
    WNDCLASS Class;
    return GetClassInfo(GetModuleHandle(NULL), "QVWin32App", &Class);
}

class Frame : public ::testing::Test
{
protected:
    void SetUp() override { g_FrameSeam.Reset(); }

    void TearDown() override
    {
        // Skipped when the test has already shut the frame down or the start-up failed, as then
        // neither a window nor a timer is left.
        if (App.Window() || App.Timer())
            App.Exit();
        MSG Msg;
        // The queue belongs to the thread and outlives the window. Destroying the window may have
        // posted a quit, which would otherwise end the loop of the next test. This has to come
        // after Exit for that reason.
        while (PeekMessage(&Msg, NULL, 0, 0, PM_REMOVE))
            ;
    }

    void Start()
    {
        ASSERT_TRUE(App.Init(GetModuleHandle(NULL)));
        ASSERT_TRUE(App.Window() != NULL);
        // Creating the window sends messages of its own; dropping their records lets the tests
        // count from zero.
        App.Forget();
    }

    BOOL QuitQueued()
    {
        MSG Msg;
        // Takes the quit out of the queue, so a second call reports FALSE unless another was
        // posted.
        return PeekMessage(&Msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE);
    }

    KTestApp App;
};

// Which messages reach OnMessage with the hooks enabled and disabled, and
// which go on to DefWindowProc.
TEST_F(Frame, RoutesEachMessageByTheHooksState)
{
    Start();
    HWND hWnd = App.Window();

    // The last flag holds for both states of the hooks. The key menu command is the one row that
    // reaches neither OnMessage nor the default procedure, and the private test message goes to
    // the default without OnMessage.
    struct ROW
    {
        const char* pcszName;
        UINT        uMsg;
        WPARAM      wParam;
        LPARAM      lParam;
        bool        bActiveHook;     // OnMessage reached while active
        bool        bInactiveHook;   // ... and while not active
        bool        bDefault;        // DefWindowProc reached
    } aRows[] = {
        {"WM_MOVE", WM_MOVE, 0, 0, true, true, true},
        {"WM_SIZE", WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200), true, true, true},
        {"WM_COMMAND", WM_COMMAND, 1234, 0, true, true, true},
        {"WM_SETCURSOR", WM_SETCURSOR, (WPARAM)hWnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), true, false, true},
        {"WM_NCHITTEST", WM_NCHITTEST, 0, 0, true, false, true},
        {"WM_KEYDOWN", WM_KEYDOWN, VK_SPACE, 1, true, false, true},
        {"0x108", 0x108, 0, 0, true, false, true},
        {"WM_LBUTTONDOWN", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10), true, false, true},
        {"WM_MOUSEWHEEL", WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0, true, false, true},
        {"WM_MOUSEHOVER", WM_MOUSEHOVER, 0, MAKELPARAM(10, 10), true, false, true},
        {"WM_SYSCOMMAND SC_KEYMENU", WM_SYSCOMMAND, SC_KEYMENU, 0, false, false, false},
        {"another message", WM_QVTEST, 0, 0, false, false, true},
    };

    for (const ROW& Row : aRows)
    {
        for (BOOL bActive : {TRUE, FALSE})
        {
            SCOPED_TRACE(std::string(Row.pcszName) + (bActive ? " active" : " inactive"));
            App.SetActive(bActive);
            // Records are dropped before each send, so a count of 1 belongs to this row and state
            // alone.
            App.Forget();
            // SendMessage returns only after the window procedure has finished, so the records can
            // be read at once.
            SendMessage(hWnd, Row.uMsg, Row.wParam, Row.lParam);
            EXPECT_EQ(bActive ? Row.bActiveHook : Row.bInactiveHook, App.Count("OnMessage", Row.uMsg) == 1);
            EXPECT_EQ(Row.bDefault, g_FrameSeam.ReachedDefault(Row.uMsg));
        }
    }
    App.SetActive(TRUE);
}

TEST_F(Frame, OnMessageResultsDecideWhatFollows)
{
    Start();
    HWND hWnd = App.Window();

    App.aAnswer[WM_SETCURSOR] = 7;
    // A nonzero answer to WM_SETCURSOR is handed to the sender as it stands, 7 here. For
    // WM_NCPAINT and WM_CLOSE below it only holds back the default, and the sender gets 0.
    EXPECT_EQ(7, SendMessage(hWnd, WM_SETCURSOR, (WPARAM)hWnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_FALSE(g_FrameSeam.ReachedDefault(WM_SETCURSOR));

    App.aAnswer[WM_NCPAINT] = 1;
    EXPECT_EQ(0, SendMessage(hWnd, WM_NCPAINT, 1, 0));
    EXPECT_FALSE(g_FrameSeam.ReachedDefault(WM_NCPAINT));

    // a refused close leaves the window open
    App.aAnswer[WM_CLOSE] = 1;
    EXPECT_EQ(0, SendMessage(hWnd, WM_CLOSE, 0, 0));
    EXPECT_FALSE(g_FrameSeam.ReachedDefault(WM_CLOSE));
    EXPECT_TRUE(IsWindow(hWnd));
    EXPECT_FALSE(QuitQueued());

    // an accepted one destroys it, and its WM_DESTROY posts the quit
    App.aAnswer[WM_CLOSE] = 0;
    SendMessage(hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(g_FrameSeam.ReachedDefault(WM_CLOSE));
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_TRUE(QuitQueued());

    // the shutdown after a close finds the window gone and reports nothing
    KLogCapture Log;
    App.Exit();
    EXPECT_EQ(0u, Log.Lines().size());
}

// A consumed message goes no further, not even WM_DESTROY.
TEST_F(Frame, ConsumedPreMessageNeverReachesTheDefault)
{
    Start();
    HWND hWnd = App.Window();

    App.aConsume[WM_QVTEST]   = 42;
    App.aConsume[WM_COMMAND]  = 5;
    App.aConsume[WM_SYSCOMMAND] = 6;
    // A result of 0 still consumes: what counts is OnPreMessage's return value, not the result it
    // stores.
    App.aConsume[WM_DESTROY]  = 0;
    EXPECT_EQ(42, SendMessage(hWnd, WM_QVTEST, 0, 0));
    EXPECT_EQ(5, SendMessage(hWnd, WM_COMMAND, 1234, 0));
    EXPECT_EQ(6, SendMessage(hWnd, WM_SYSCOMMAND, SC_KEYMENU, 0));
    DestroyWindow(hWnd);

    EXPECT_EQ(0, App.Count("OnMessage", WM_COMMAND));
    for (UINT uMsg : {WM_QVTEST, (UINT)WM_COMMAND, (UINT)WM_SYSCOMMAND, (UINT)WM_DESTROY})
        EXPECT_FALSE(g_FrameSeam.ReachedDefault(uMsg)) << uMsg;
    // The quit is posted while the frame handles WM_DESTROY, so consuming that message means no
    // quit is queued.
    EXPECT_FALSE(QuitQueued());
}

TEST_F(Frame, BackgroundIsErasedOnlyBeforeTheLoopRuns)
{
    Start();
    HWND hWnd = App.Window();
    HDC  hDC  = GetDC(hWnd);

    // No loop runs in this test, so the state is set by hand.
    App.SetRunning(FALSE);
    SendMessage(hWnd, WM_ERASEBKGND, (WPARAM)hDC, 0);
    EXPECT_TRUE(g_FrameSeam.ReachedDefault(WM_ERASEBKGND));

    App.Forget();
    App.SetRunning(TRUE);
    // The 1 tells Windows that the background has been dealt with, although nothing was drawn.
    EXPECT_EQ(1, SendMessage(hWnd, WM_ERASEBKGND, (WPARAM)hDC, 0));
    EXPECT_FALSE(g_FrameSeam.ReachedDefault(WM_ERASEBKGND));
    App.SetRunning(FALSE);

    ReleaseDC(hWnd, hDC);
}

TEST_F(Frame, PaintTellsWhetherTheClientAreaIsEmpty)
{
    Start();
    HWND hWnd = App.Window();
    RECT Client;

    ShowWindow(hWnd, SW_SHOWNORMAL);
    SetWindowPos(hWnd, NULL, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOMOVE);
    // Showing and resizing can paint already; without this the count below could exceed 1.
    App.Forget();
    SendMessage(hWnd, WM_PAINT, 0, 0);
    ASSERT_EQ(1, App.Count("OnPaint", WM_PAINT));
    // The recorder keeps bEmptyClient in wParam. Position is a usable index here because the count
    // was asserted first.
    EXPECT_EQ((WPARAM)FALSE, App.aCall[App.Position("OnPaint", WM_PAINT)].wParam);

    ShowWindow(hWnd, SW_MINIMIZE);
    GetClientRect(hWnd, &Client);
    ASSERT_TRUE(Client.right <= Client.left || Client.bottom <= Client.top) << "a minimised window has no client area";
    App.Forget();
    SendMessage(hWnd, WM_PAINT, 0, 0);
    ASSERT_EQ(1, App.Count("OnPaint", WM_PAINT));
    EXPECT_EQ((WPARAM)TRUE, App.aCall[App.Position("OnPaint", WM_PAINT)].wParam);

    // with the hooks disabled the default procedure paints
    App.SetActive(FALSE);
    App.Forget();
    SendMessage(hWnd, WM_PAINT, 0, 0);
    EXPECT_EQ(0, App.Count("OnPaint", WM_PAINT));
    EXPECT_TRUE(g_FrameSeam.ReachedDefault(WM_PAINT));
    App.SetActive(TRUE);
}

TEST_F(Frame, MouseMoveRearmsHoverTracking)
{
    Start();
    HWND hWnd = App.Window();
    ShowWindow(hWnd, SW_SHOWNORMAL);
    SetWindowPos(hWnd, HWND_TOP, 0, 0, 400, 300, SWP_NOMOVE);
    POINT Center = {200, 100};
    ClientToScreen(hWnd, &Center);
    // Windows tracks hovering only while the cursor is over the window, so the real cursor is
    // moved there; the coordinates in the message alone would not do.
    SetCursorPos(Center.x, Center.y);

    // A query fills the structure with the current tracking request. The result is the hover time
    // when this window has one armed, and -1 otherwise.
    auto HoverArmed = [hWnd]() {
        TRACKMOUSEEVENT Query = {};
        Query.cbSize  = sizeof(Query);
        Query.dwFlags = TME_QUERY;
        TrackMouseEvent(&Query);
        return (Query.dwFlags & TME_HOVER) && Query.hwndTrack == hWnd ? (int)Query.dwHoverTime : -1;
    };
    auto Cancel = [hWnd]() {
        TRACKMOUSEEVENT Track = {sizeof(Track), TME_HOVER | TME_CANCEL, hWnd, 0};
        TrackMouseEvent(&Track);
    };

    App.SetHoverTime(123);
    // Cancelled first, so that a request found afterwards can only come from the message sent
    // here.
    Cancel();
    SendMessage(hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(200, 100));
    EXPECT_EQ(123, HoverArmed());
    EXPECT_EQ(1, App.Count("OnMessage", WM_MOUSEMOVE));

    Cancel();
    App.SetActive(FALSE);
    SendMessage(hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(200, 100));
    EXPECT_EQ(-1, HoverArmed());
    App.SetActive(TRUE);
}

TEST_F(Frame, FrameRateSetsTheTimerPeriod)
{
    Start();
    struct
    {
        int  nRate;
        // The expected period is 1000 divided by the rate in whole milliseconds, with the rate
        // held between 1 and 1000. So 3 gives 333 and 250 gives 4, 5000 counts as 1000 and gives
        // 1, and 0 or -5 count as 1 and give 1000.
        LONG lPeriod;
    } aCases[] = {{0, 1000}, {-5, 1000}, {5000, 1}, {3, 333}, {1000, 1}, {250, 4}};

    for (const auto& Case : aCases)
    {
        SCOPED_TRACE(Case.nRate);
        g_FrameSeam.aPeriod.clear();
        g_FrameSeam.aDueTime.clear();
        EXPECT_TRUE(App.SetFrameRate(Case.nRate));
        ASSERT_EQ(1u, g_FrameSeam.aPeriod.size());
        EXPECT_EQ(Case.lPeriod, g_FrameSeam.aPeriod[0]);
        // A negative due time is relative and in units of 100 ns, so the first tick comes 62.5 ms
        // after the call, whatever the rate.
        EXPECT_EQ(-625000, g_FrameSeam.aDueTime[0]);
    }

    // the application's activation picks the rate, while the hooks are enabled
    HWND hWnd = App.Window();
    App.Forget();
    SendMessage(hWnd, WM_ACTIVATEAPP, TRUE, 0);
    SendMessage(hWnd, WM_ACTIVATEAPP, FALSE, 0);
    // Gaining activation sets a period of 1 ms and losing it 4 ms, in the order sent.
    EXPECT_EQ((std::vector<LONG>{1, 4}), g_FrameSeam.aPeriod);
    EXPECT_EQ(2, App.Count("OnMessage", WM_ACTIVATEAPP));

    App.Forget();
    App.SetActive(FALSE);
    SendMessage(hWnd, WM_ACTIVATEAPP, TRUE, 0);
    // With the hooks disabled the activation changes neither the timer nor reaches OnMessage.
    EXPECT_TRUE(g_FrameSeam.aPeriod.empty());
    EXPECT_EQ(0, App.Count("OnMessage", WM_ACTIVATEAPP));
    App.SetActive(TRUE);
}

TEST_F(Frame, TheSameTitleTwiceSetsTheCaptionOnce)
{
    KLogCapture Log;
    Start();
    char szText[64] = "";

    EXPECT_TRUE(App.SetTitle("BraskSingleton"));
    EXPECT_TRUE(App.SetTitle("BraskSingleton"));
    // Changing a caption sends WM_SETTEXT to the window procedure, so the messages seen by
    // OnPreMessage count the real changes. The second call succeeds without sending one.
    EXPECT_EQ(1, App.Seen(WM_SETTEXT));
    GetWindowText(App.Window(), szText, sizeof(szText));
    EXPECT_STREQ("BraskSingleton", szText);

    EXPECT_TRUE(App.SetTitle("Brask"));
    EXPECT_EQ(2, App.Seen(WM_SETTEXT));

    App.Exit();
    // After Exit there is no window, so the call fails and logs the condition even though the
    // title differs from the last one set.
    EXPECT_FALSE(App.SetTitle("BraskSingleton"));
    EXPECT_TRUE(Log.Contains("QVLOG_PROCESS_ERROR(m_hWnd)"));
    EXPECT_TRUE(Log.Contains("in QVWin32App::SetTitle"));
}

TEST_F(Frame, FailingOnInitUndoesTheStartUp)
{
    KLogCapture Log;
    // Read before Init, since OnInit flips the setting and it has to be back at this value
    // afterwards.
    int nSwapped = GetSystemMetrics(SM_SWAPBUTTON);
    App.bInitResult   = FALSE;
    App.bSwapInOnInit = TRUE;

    EXPECT_FALSE(App.Init(GetModuleHandle(NULL)));

    ASSERT_EQ(1, App.Count("OnInit", 0));
    EXPECT_EQ(nSwapped, GetSystemMetrics(SM_SWAPBUTTON));
    EXPECT_FALSE(IsWindow(App.hInitWindow));
    EXPECT_TRUE(App.Window() == NULL);
    EXPECT_FALSE(ClassExists());
    EXPECT_STREQ("", App.ClassName());
    EXPECT_TRUE(App.Timer() == NULL);
    ASSERT_TRUE(g_FrameSeam.hTimer != NULL);
    // Comparing the whole list shows that the timer's handle was closed exactly once and that no
    // other handle went through the recorder.
    EXPECT_EQ((std::vector<HANDLE>{g_FrameSeam.hTimer}), g_FrameSeam.aClosed);
    EXPECT_TRUE(QVWin32App::GetHInstance() == NULL);
    EXPECT_TRUE(Log.Contains("QVLOG_PROCESS_ERROR(nRetCode)"));
    EXPECT_TRUE(Log.Contains("in QVWin32App::Init"));
}

TEST_F(Frame, ATimerThatCannotBeMadeFailsTheStartUp)
{
    KLogCapture Log;
    g_FrameSeam.bFailTimer = TRUE;

    EXPECT_FALSE(App.Init(GetModuleHandle(NULL)));

    // The timer is needed before OnInit is called: without it the hook never runs, and no window
    // or class remains.
    EXPECT_EQ(0, App.Count("OnInit", 0));
    EXPECT_FALSE(ClassExists());
    EXPECT_TRUE(App.Window() == NULL);
    EXPECT_TRUE(Log.Contains("QVLOG_PROCESS_ERROR(m_hTimer) at line"));
}

// WM_QUIT reaches OnMessage, what is queued behind it is still dispatched
// (here to a second window of the thread), then the frame exits.
TEST_F(Frame, LoopDispatchesWhatIsQueuedBehindTheQuit)
{
    KLogCapture Log;
    HWND hHelper = CreateWindowEx(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
    ASSERT_TRUE(hHelper != NULL);
    // This is the address of the vector itself, not of its elements, so it stays valid when Start
    // clears the list or the list grows.
    SetWindowLongPtr(hHelper, GWLP_USERDATA, (LONG_PTR)&App.aCall);
    SetWindowLongPtr(hHelper, GWLP_WNDPROC, (LONG_PTR)HelperProc);

    Start();
    HWND hWnd = App.Window();
    App.fnLoop = [hWnd, hHelper](int nLoop) {
        if (nLoop == 1)
        {
            // Posted as an ordinary message, so it keeps its place ahead of the helper's message.
            // A quit from PostQuitMessage would surface only once the queue held no other posted
            // messages.
            PostMessage(hWnd, WM_QUIT, 0, 0);
            PostMessage(hHelper, WM_QVTEST, 0, 0);
        }
        return TRUE;
    };
    App.aAnswer[WM_QUIT] = 0;

    App.Run();

    EXPECT_GE(App.nLoops, 1);
    ASSERT_FALSE(g_FrameSeam.aPeriod.empty());
    EXPECT_EQ(1, g_FrameSeam.aPeriod[0]);                 // Run arms 1 ms ticks
    EXPECT_EQ(-625000, g_FrameSeam.aDueTime[0]);
    EXPECT_EQ(1, App.Count("OnMessage", WM_QUIT));
    EXPECT_LT(App.Position("OnMessage", WM_QUIT), App.Position("OnExit", 0));
    EXPECT_EQ(1, App.Count("Helper", WM_QVTEST));
    EXPECT_LT(App.Position("OnMessage", WM_QUIT), App.Position("Helper", WM_QVTEST));
    EXPECT_LT(App.Position("Helper", WM_QVTEST), App.Position("OnExit", 0));

    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_FALSE(ClassExists());
    EXPECT_TRUE(App.Timer() == NULL);
    // The helper belongs to the test, so the frame's shutdown leaves it alone.
    DestroyWindow(hHelper);
}

// Frames longer than the timer's period keep the timer signalled; the queue
// must still be served between them.
TEST_F(Frame, SlowFramesDoNotStarveTheQueue)
{
    HWND hHelper = CreateWindowEx(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
    ASSERT_TRUE(hHelper != NULL);
    SetWindowLongPtr(hHelper, GWLP_USERDATA, (LONG_PTR)&App.aCall);
    SetWindowLongPtr(hHelper, GWLP_WNDPROC, (LONG_PTR)HelperProc);

    Start();
    int nSeenAt = 0;
    App.fnLoop = [&](int nLoop) {
        if (nLoop == 1)
            PostMessage(hHelper, WM_QVTEST, 0, 0);
        // Keeps the number of the first frame that finds the message dispatched. It is posted
        // during frame 1, so 2 is the earliest possible value, and 3 allows one more frame in
        // between.
        if (!nSeenAt && App.Count("Helper", WM_QVTEST))
            nSeenAt = nLoop;
        DWORD dwStart = GetTickCount();
        // The unsigned difference stays right even when the tick counter wraps to 0 during the
        // wait.
        while (GetTickCount() - dwStart < 3)        // a 3 ms frame against 1 ms ticks
            ;
        // Ends as soon as the message is seen. The limit of 100 frames makes a starved queue fail
        // the checks below, with nSeenAt still 0, rather than hang.
        return nLoop < 100 && !nSeenAt;
    };
    App.Run();

    EXPECT_GE(nSeenAt, 2);
    EXPECT_LE(nSeenAt, 3);
    DestroyWindow(hHelper);
}

TEST_F(Frame, OnLoopsFalseEndsTheLoop)
{
    Start();
    // Frames 1 and 2 return TRUE and frame 3 FALSE, so the third is the last, and OnExit still
    // runs once.
    App.fnLoop = [](int nLoop) { return nLoop < 3; };
    App.Run();
    EXPECT_EQ(3, App.nLoops);
    EXPECT_EQ(1, App.Count("OnExit", 0));
}

TEST_F(Frame, AWaitThatKeepsFailingEndsTheLoopWithoutSpinning)
{
    KLogCapture Log;
    Start();
    // Set after Start, so it is the waits in Run that fail. SetUp clears it for the next test.
    g_FrameSeam.bFailWait = TRUE;

    DWORD dwStart = GetTickCount();
    App.Run();
    DWORD dwElapsed = GetTickCount() - dwStart;

    EXPECT_EQ(10, g_FrameSeam.nWaitCalls);
    // Ten failed waits have to take at least 80 ms together, which they do only if the loop pauses
    // between them.
    EXPECT_GE(dwElapsed, 80u);
    // A failed wait does not count as a tick, so no frame runs, yet the shutdown still happens.
    EXPECT_EQ(0, App.nLoops);
    EXPECT_EQ(1, App.Count("OnExit", 0));
    EXPECT_TRUE(Log.Contains("QVLOG_CHECK_ERROR(nWaitFailures < QV_MAX_WAIT_FAILURES)"));
}

}  // namespace
