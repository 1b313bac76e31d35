// The process entry: opens the log, runs the application object's frame and
// closes the log. Ends with 0 in every case, also when nothing could start.
#include "app/QVLogParam.h"
#include "app/QVWin32App.h"

#include "platform/QVCheck.h"

#include <string.h>

namespace
{

BOOL s_bLogInit = FALSE;                            // the log is open

}  // namespace

BOOL InitLog()
{
    BOOL        bResult  = FALSE;
    int         nRetCode = FALSE;
    DWORD       dwLength = 0;
    char        szCurrentDirectory[MAX_PATH];
    QVLOG_PARAM LogParam;

    memset(&LogParam, 0, sizeof(LogParam));

    // a directory longer than the buffer is a failure too, not a cut path
    dwLength = GetCurrentDirectory(sizeof(szCurrentDirectory), szCurrentDirectory);
    QV_PROCESS_ERROR(dwLength > 0 && dwLength < sizeof(szCurrentDirectory));

    nRetCode = FillLogParam(szCurrentDirectory, &LogParam);
    QV_PROCESS_ERROR(nRetCode);

    if (s_bLogInit)
    {
        QVLogUnInit(NULL);
        s_bLogInit = FALSE;
    }

    nRetCode = QVLogInit(&LogParam, NULL);
    QV_PROCESS_ERROR(nRetCode);
    s_bLogInit = TRUE;

    bResult = TRUE;
Exit0:
    if (!bResult && s_bLogInit)
    {
        QVLogUnInit(NULL);
        s_bLogInit = FALSE;
    }
    return bResult;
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
    QVLogUnInit(NULL);
    return 0;
}
