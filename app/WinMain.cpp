// The process entry: opens the log, runs the application object's frame and
// closes the log. Ends with 0 in every case, also when nothing could start.
// Every program on the frame (the viewer, bareloop, engineview)
// links this entry beside its one application object.
#include "app/QVWin32App.h"
#include "client/QVClientSetup.h"

#include "platform/QVCheck.h"

BOOL InitLog()
{
    return OpenClientLog("BraskSingleton");
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int)
{
    int         nRetCode = FALSE;
    QVWin32App* pApp     = QVWin32App::s_pApp;

    nRetCode = InitLog();
    QV_PROCESS_ERROR(nRetCode);

    QV_PROCESS_ERROR(pApp);
    nRetCode = pApp->Init(hInstance);
    QV_PROCESS_ERROR(nRetCode);

    pApp->Run();

Exit0:
    CloseClientLog();
    return 0;
}
