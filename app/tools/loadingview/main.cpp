// loadingview: the loading window over the client in the current directory
// (ui/loading/loading.ini and its pictures), for a look at it or a picture.
//   loadingview          the start-up's progress ranges, then it ends
//   loadingview 0.6      the bar runs to 0.6 and stays until the window is closed
#include "app/KLoadingWindow.h"

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    KLoadingWindow Window;
    char           szDirectory[MAX_PATH];

    GetCurrentDirectoryA(sizeof(szDirectory), szDirectory);
    memset(&Window.m_Param, 0, sizeof(Window.m_Param));
    Window.m_Param.dwSize = sizeof(KLOADING_PARAM);
    snprintf(Window.m_Param.szIniFile, sizeof(Window.m_Param.szIniFile), "%s/ui/loading/loading.ini", szDirectory);
    Window.Init(0, GetModuleHandleA(NULL));
    Window.Start();

    if (argc > 1)
    {
        float fHold = (float)atof(argv[1]);
        Window.SetProgress(fHold, fHold);
        while (!Window.m_bAbort && !Window.m_bFinished)
            Sleep(10);
    }
    else
    {
        // the viewer's ranges, each step's work a short pause
        const float aRange[][2] = {{0.0f, 0.0004f}, {0.0004f, 0.2f}, {0.2f, 0.6f},
                                   {0.6f, 0.8f}, {0.8f, 0.9f}, {0.9f, 1.0f}};
        for (const auto& Range : aRange)
        {
            Window.SetProgress(Range[0], Range[1]);
            Sleep(300);
        }
        while (!Window.m_bAbort && !Window.m_bFinished)
            Sleep(10);
    }
    Window.Stop();
    return Window.m_bAbort ? 1 : 0;
}
