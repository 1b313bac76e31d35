#include "app/QVWin32App.h"

#include "platform/QVCheck.h"
#include "resources/resource.h"

#include <stdio.h>
#include <string.h>

namespace
{

const LONGLONG QV_FIRST_TICK_DELAY  = -625000;     // 62.5 ms from now, in 100 ns units (negative: relative)
const int      QV_MAX_WAIT_FAILURES = 10;          // a wait that fails this often in a row ends the loop
const DWORD    QV_WAIT_RETRY_DELAY  = 10;          // ms between failed waits, so that the loop never spins
const UINT     QV_WM_OLD_KEYLAST    = 0x108;       // WM_KEYLAST of the older headers: the keyboard range before WM_UNICHAR

}  // namespace

// A constant initialiser, set before any constructor runs, so it cannot wipe out the pointer a
// global application object stores from another source file.
QVWin32App* QVWin32App::s_pApp = NULL;

QVWin32App::QVWin32App()
{
    m_szClassName[0] = '\0';
    m_szTitle[0]     = '\0';
    m_nHoverTime     = 400;
    m_nIconID        = 0;
    m_hWnd           = NULL;
    m_hMenu          = NULL;
    m_hInstance      = NULL;
    m_hTimer         = NULL;
    // Active from construction on: the messages sent while the window is being created already
    // reach the hooks, before OnInit has run.
    m_bActive        = TRUE;
    m_bRunning       = FALSE;
    m_bSwapButton    = FALSE;

    s_pApp = this;
}

QVWin32App::~QVWin32App()
{
    // An object constructed later has taken the pointer over; destroying the earlier one must not
    // clear it.
    if (s_pApp == this)
        s_pApp = NULL;
}

BOOL QVWin32App::Init(HINSTANCE hInstance)
{
    BOOL bResult     = FALSE;
    int  nRetCode    = FALSE;
    BOOL bRegistered = FALSE;
    BOOL bOnInitRun  = FALSE;

    // Set before RegisterWindowClass, which loads the icon by this number.
    m_nIconID   = IDI_BRASK;
    m_hInstance = hInstance;

    m_szTitle[0] = '\0';
    snprintf(m_szClassName, sizeof(m_szClassName), "%s%s", "", "QVWin32App");

    // without its timer the loop could only wait for messages: start-up fails instead
    m_hTimer = CreateWaitableTimer(NULL, FALSE, NULL);
    QVLOG_PROCESS_ERROR(m_hTimer);

    nRetCode = RegisterWindowClass();
    QVLOG_PROCESS_ERROR(nRetCode);
    bRegistered = TRUE;

    nRetCode = InitWindow();
    QV_PROCESS_ERROR(nRetCode);

    // Read before OnInit, so that the user's own setting is what gets restored if the application
    // changes it.
    m_bSwapButton = GetSystemMetrics(SM_SWAPBUTTON);

    bOnInitRun = TRUE;
    nRetCode   = OnInit();
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    // OnExit is not called on this path: an OnInit that fails must release what it built itself.
    if (!bResult)
    {
        // Before this point m_bSwapButton is still the constructor's FALSE, and restoring it would
        // unswap a left-handed user's mouse. A window that InitWindow failed on is already
        // destroyed there.
        if (bOnInitRun)
        {
            SwapMouseButton(m_bSwapButton);
            if (m_hWnd)
            {
                nRetCode = DestroyWindow(m_hWnd);
                QVLOG_CHECK_ERROR(nRetCode);
                m_hWnd  = NULL;
                m_hMenu = NULL;                     // went with the window
            }
        }
        if (bRegistered && m_hInstance)
            UnregisterClass(m_szClassName, m_hInstance);
        m_szClassName[0] = '\0';
        if (m_hTimer)
        {
            CloseHandle(m_hTimer);
            m_hTimer = NULL;
        }
        m_hInstance  = NULL;
        m_szTitle[0] = '\0';
    }
    return bResult;
}

void QVWin32App::Run()
{
    int nRetCode      = FALSE;
    int nWaitFailures = 0;

    m_bRunning = TRUE;

    LARGE_INTEGER DueTime;
    DueTime.QuadPart = QV_FIRST_TICK_DELAY;
    nRetCode = SetWaitableTimer(m_hTimer, &DueTime, 1, NULL, NULL, FALSE);
    QVLOG_CHECK_ERROR(nRetCode);

    while (m_bRunning)
    {
        // the application's own handle, when it has one, beside the timer
        HANDLE ahWait[2] = {m_hTimer, GetWaitHandle()};
        DWORD  dwCount   = ahWait[1] ? 2 : 1;
        DWORD  dwWait    = MsgWaitForMultipleObjectsEx(dwCount, ahWait, INFINITE, QS_ALLEVENTS, 0);
        if (dwWait == WAIT_OBJECT_0)
        {
            nWaitFailures = 0;
            if (m_bActive)
                m_bRunning = OnLoop();
            // a frame that outlasts the timer's period finds the timer signalled
            // again, and the wait reports the timer before the queue: what
            // waits is taken now, or input would starve behind the frames
            if (HIWORD(GetQueueStatus(QS_ALLINPUT)))
                DrainMessages();
        }
        else if (dwCount == 2 && dwWait == WAIT_OBJECT_0 + 1)
        {
            nWaitFailures = 0;
            OnWaitHandle();                         // also without the hooks: a signal left would spin the loop
        }
        else if (dwWait == WAIT_OBJECT_0 + dwCount)
        {
            nWaitFailures = 0;
            DrainMessages();
        }
        else
        {
            // a failed wait returns at once: pause between tries and give up when it persists
            ++nWaitFailures;
            QVLOG_CHECK_ERROR(nWaitFailures < QV_MAX_WAIT_FAILURES);
            if (nWaitFailures >= QV_MAX_WAIT_FAILURES)
                m_bRunning = FALSE;
            else
                Sleep(QV_WAIT_RETRY_DELAY);
        }
    }

    Exit();
}

void QVWin32App::DrainMessages()
{
    MSG Msg;

    // the whole queue in one go; what is queued behind WM_QUIT is still dispatched
    while (PeekMessage(&Msg, NULL, 0, 0, PM_REMOVE))
    {
        if (Msg.message == WM_QUIT)
        {
            // Handed to the hook directly, not dispatched. Run sees the cleared flag once the
            // queue is empty.
            OnMessage(WM_QUIT, 0, 0);
            m_bRunning = FALSE;
            continue;
        }
        // Makes the WM_CHAR family out of key presses; without it those cases in WndProc would get
        // nothing from the keyboard.
        TranslateMessage(&Msg);
        DispatchMessage(&Msg);
    }
}

void QVWin32App::Exit()
{
    int nRetCode = FALSE;

    // Closes the gated hooks before the teardown raises messages of its own. OnPreMessage and the
    // ungated cases of WndProc, such as WM_KILLFOCUS, still get through, even after OnExit.
    if (s_pApp)
        s_pApp->m_bActive = FALSE;

    // Called while m_hWnd is still set, though the window behind it is already gone when the user
    // closed it.
    OnExit();

    // the swap state is known only once Init() has got that far
    if (m_hWnd)
        SwapMouseButton(m_bSwapButton);

    if (m_hWnd)
    {
        // closing the window has already destroyed it: that is no failure
        if (IsWindow(m_hWnd))
        {
            nRetCode = DestroyWindow(m_hWnd);
            QVLOG_CHECK_ERROR(nRetCode);
        }
        m_hWnd  = NULL;
        m_hMenu = NULL;                             // went with the window
    }

    // Comes after the window's end, since a class with a live window cannot be unregistered. It
    // needs both the name and the instance, which is why m_hInstance is cleared last.
    if (m_szClassName[0] && m_hInstance)
    {
        UnregisterClass(m_szClassName, m_hInstance);
        m_szClassName[0] = '\0';
    }

    if (m_hTimer)
    {
        CloseHandle(m_hTimer);
        m_hTimer = NULL;
    }

    m_szTitle[0] = '\0';
    m_hInstance  = NULL;
}

BOOL QVWin32App::InitWindow()
{
    BOOL  bResult  = FALSE;
    int   nRetCode = FALSE;
    HMENU hMenu    = NULL;

    hMenu = LoadMenu(m_hInstance, MAKEINTRESOURCE(IDR_MAIN_MENU));
    QVLOG_PROCESS_ERROR(hMenu);
    // The menu belongs to this object only until a window is created with it; from then on
    // destroying the window destroys the menu.
    m_hMenu = hMenu;

    // Created without WS_VISIBLE, so it stays hidden until the application shows it. Windows calls
    // WndProc before this returns: the hooks then run while GetHWnd() still gives NULL.
    m_hWnd = CreateWindowEx(0, m_szClassName, m_szTitle, WS_OVERLAPPEDWINDOW,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            NULL, m_hMenu, NULL, NULL);
    QVLOG_PROCESS_ERROR(m_hWnd);

    nRetCode = UpdateWindow(m_hWnd);
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    if (!bResult)
    {
        if (m_hWnd)
        {
            DestroyWindow(m_hWnd);                  // takes the menu with it
            m_hWnd = NULL;
        }
        else if (m_hMenu)
        {
            DestroyMenu(m_hMenu);
        }
        m_hMenu = NULL;
    }
    return bResult;
}

BOOL QVWin32App::RegisterWindowClass()
{
    WNDCLASS Class;

    // Without this style a second quick click arrives as another button-down and the double-click
    // messages never come.
    Class.style         = CS_DBLCLKS;
    Class.lpfnWndProc   = WndProc;
    Class.cbClsExtra    = 0;
    Class.cbWndExtra    = 0;
    Class.hInstance     = m_hInstance;
    Class.hIcon         = LoadIcon(m_hInstance, MAKEINTRESOURCE(m_nIconID));
    Class.hCursor       = LoadCursor(NULL, IDC_ARROW);
    Class.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    Class.lpszMenuName  = NULL;
    Class.lpszClassName = m_szClassName;

    return RegisterClass(&Class) != 0;
}

BOOL QVWin32App::SetTitle(const char* pszTitle)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    QVLOG_PROCESS_ERROR(m_hWnd);
    QVLOG_PROCESS_ERROR(pszTitle);

    // The comparison is with the stored caption, which is empty at first and holds at most 127
    // characters; a longer title is cut, never matches and is set again on each call.
    if (strcmp(m_szTitle, pszTitle) == 0)
    {
        bResult = TRUE;
        goto Exit0;
    }

    nRetCode = snprintf(m_szTitle, sizeof(m_szTitle), "%s", pszTitle) >= 0;
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = SetWindowText(m_hWnd, m_szTitle);
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL QVWin32App::SetFrameRate(int nRate)
{
    // The clamp keeps the division valid and the period at 1 ms or more: a rate of 1001 would give
    // period 0, a timer that fires just once.
    if (nRate < 1)
        nRate = 1;
    if (nRate > 1000)
        nRate = 1000;

    LARGE_INTEGER DueTime;
    DueTime.QuadPart = QV_FIRST_TICK_DELAY;
    // The period is in whole milliseconds, rounded down: rate 60 gives 16 ms, 250 gives 4 ms. Each
    // call also starts the 62.5 ms delay afresh.
    return SetWaitableTimer(m_hTimer, &DueTime, 1000 / nRate, NULL, NULL, FALSE);
}

HWND QVWin32App::GetHWnd()
{
    return s_pApp ? s_pApp->m_hWnd : NULL;
}

HINSTANCE QVWin32App::GetHInstance()
{
    return s_pApp ? s_pApp->m_hInstance : NULL;
}

LRESULT CALLBACK QVWin32App::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    QVWin32App* pApp    = s_pApp;
    LRESULT     lResult = 0;

    if (!pApp)
        return DefWindowProc(hWnd, uMsg, wParam, lParam);

    // Sees every message first, whether or not the application is active; TRUE skips the switch
    // and the default handling alike.
    if (pApp->OnPreMessage(uMsg, wParam, lParam, &lResult))
        return lResult;

    BOOL bActive = pApp->m_bActive;

    // A case that breaks goes on to DefWindowProc, and the hook's result is dropped; only the
    // cases that return replace the default handling.
    switch (uMsg)
    {
    case WM_DESTROY:
        PostMessage(hWnd, WM_QUIT, 0, 0);
        break;

    case WM_MOVE:
    case WM_SIZE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_QUIT:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_COMMAND:
    case WM_SIZING:
    case WM_MOVING:
        pApp->OnMessage(uMsg, wParam, lParam);
        break;

    case WM_CLOSE:
        // On 0 the default handling destroys the window, which brings WM_DESTROY.
        if (pApp->OnMessage(uMsg, wParam, lParam))
            return 0;                               // the application refuses to close
        break;

    case WM_PAINT:
        if (bActive)
        {
            // BeginPaint marks the window as painted, so DefWindowProc afterwards finds nothing
            // left to draw. The hook gets TRUE for a client area without width or height.
            PAINTSTRUCT Paint;
            RECT        Client;
            BeginPaint(hWnd, &Paint);
            GetClientRect(hWnd, &Client);
            pApp->OnPaint(Client.right <= Client.left || Client.bottom <= Client.top);
            EndPaint(hWnd, &Paint);
        }
        break;

    case WM_ERASEBKGND:
        // the black class brush must not overdraw the frames between two ticks
        if (pApp->m_bRunning)
            return 1;
        break;

    case WM_ACTIVATEAPP:
        if (bActive)
        {
            pApp->OnMessage(uMsg, wParam, lParam);
            // wParam is nonzero when the program comes to the front: ticks every 1 ms there, every
            // 4 ms in the background. m_bActive is not changed.
            pApp->SetFrameRate(wParam ? 1000 : 250);
        }
        break;

    case WM_SETCURSOR:
        if (bActive)
        {
            // Nonzero says the hook has set the cursor; on 0 the default handling shows the class
            // arrow.
            lResult = pApp->OnMessage(uMsg, wParam, lParam);
            if (lResult)
                return lResult;
        }
        break;

    case WM_NCCALCSIZE:
    case WM_NCPAINT:
        // A nonzero result suppresses the standard frame calculation or drawing.
        if (bActive && pApp->OnMessage(uMsg, wParam, lParam))
            return 0;
        break;

    // The system uses the low four bits of wParam itself, hence the mask. Alt+Space arrives as
    // SC_KEYMENU too and is swallowed with the rest.
    case WM_SYSCOMMAND:
        // the menu bar is not entered with Alt or F10, only with the mouse
        if ((wParam & 0xFFF0) == SC_KEYMENU)
            return 0;
        if (bActive)
            pApp->OnMessage(uMsg, wParam, lParam);
        break;

    case WM_COPYDATA:
    case WM_NCHITTEST:
    case WM_NCACTIVATE:
        if (bActive)
            pApp->OnMessage(uMsg, wParam, lParam);
        break;

    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_SYSDEADCHAR:
    case QV_WM_OLD_KEYLAST:
        // The default handling still follows, which is what turns Alt+F4 into a close.
        if (bActive)
            pApp->OnMessage(uMsg, wParam, lParam);
        break;

    case WM_MOUSEMOVE:
    case WM_MOUSEHOVER:
        if (bActive)
        {
            // hover tracking ends with each WM_MOUSEHOVER: arm it again
            TRACKMOUSEEVENT Track;
            Track.cbSize      = sizeof(Track);
            Track.dwFlags     = TME_HOVER;
            Track.hwndTrack   = hWnd;
            // Read afresh each time, so a change to m_nHoverTime counts from the next move. A
            // resting pointer brings a hover message about every 400 ms by default.
            Track.dwHoverTime = (DWORD)pApp->m_nHoverTime;
            TrackMouseEvent(&Track);
            pApp->OnMessage(uMsg, wParam, lParam);
        }
        break;

    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
        if (bActive)
            pApp->OnMessage(uMsg, wParam, lParam);
        break;

    default:
        break;
    }

    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}
