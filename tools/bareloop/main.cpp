// bareloop: the viewer's frame loop with nothing in its frames, the yardstick
// of what an engine costs at rest. A window of the viewer's size, a 1 ms
// waitable timer and MsgWaitForMultipleObjectsEx, as app/QVWin32App.cpp
// waits; each tick does nothing, each message is drained and dispatched.
//
//   bareloop [-exit MS]
#include <stdlib.h>
#include <string.h>
#include <windows.h>

namespace
{

LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_PAINT:
    {
        PAINTSTRUCT Paint;
        BeginPaint(hWnd, &Paint);
        EndPaint(hWnd, &Paint);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv)
{
    int nExitAfter = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (strcmp(argv[i], "-exit") == 0)
            nExitAfter = atoi(argv[++i]);

    WNDCLASSA Class = {};
    Class.lpfnWndProc   = WindowProc;
    Class.hInstance     = GetModuleHandleA(NULL);
    Class.hCursor       = LoadCursor(NULL, IDC_ARROW);
    Class.lpszClassName = "QVBareLoop";
    RegisterClassA(&Class);
    HWND   hWnd   = CreateWindowA("QVBareLoop", "bareloop", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1024, 720, NULL, NULL,
                                  Class.hInstance, NULL);
    HANDLE hTimer = CreateWaitableTimer(NULL, FALSE, NULL);
    if (!hWnd || !hTimer)
        return 1;
    LARGE_INTEGER DueTime;
    DueTime.QuadPart = -625000;   // the first tick in 62.5 ms, then one each millisecond
    SetWaitableTimer(hTimer, &DueTime, 1, NULL, NULL, FALSE);

    DWORD dwStart  = GetTickCount();
    BOOL  bRunning = TRUE;
    while (bRunning)
    {
        DWORD dwWait = MsgWaitForMultipleObjectsEx(1, &hTimer, INFINITE, QS_ALLEVENTS, 0);
        BOOL  bDrain = dwWait == WAIT_OBJECT_0 + 1;
        if (dwWait == WAIT_OBJECT_0)
        {
            // the frame: nothing but the closing time
            if (nExitAfter > 0 && GetTickCount() - dwStart >= (DWORD)nExitAfter)
            {
                nExitAfter = 0;
                DestroyWindow(hWnd);
            }
            bDrain = HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0;
        }
        else if (!bDrain)
            Sleep(10);   // a failed wait returns at once
        MSG Msg;
        while (bDrain && PeekMessageA(&Msg, NULL, 0, 0, PM_REMOVE))
        {
            if (Msg.message == WM_QUIT)
            {
                bRunning = FALSE;
                continue;
            }
            TranslateMessage(&Msg);
            DispatchMessageA(&Msg);
        }
    }
    CloseHandle(hTimer);
    return 0;
}
