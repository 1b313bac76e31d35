#include "app/KNuvSingleton.h"

#include "platform/QVCheck.h"
#include "resources/resource.h"

// the one application object, built before WinMain runs
static KNuvSingleton s_NuvSingleton;

KNuvSingleton::KNuvSingleton()
{
}

KNuvSingleton::~KNuvSingleton()
{
}

BOOL KNuvSingleton::OnInit()
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    nRetCode = SetTitle("BraskSingleton");
    QVLOG_PROCESS_ERROR(nRetCode);

    ShowWindow(m_hWnd, SW_SHOWNORMAL);

    bResult = TRUE;
Exit0:
    return bResult;
}

void KNuvSingleton::OnExit()
{
}

BOOL KNuvSingleton::OnLoop()
{
    return TRUE;
}

void KNuvSingleton::OnPaint(BOOL bEmptyClient)
{
}

BOOL KNuvSingleton::OnPreMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return FALSE;
}

LRESULT KNuvSingleton::OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_COMMAND && LOWORD(wParam) == ID_FILE_EXIT && HIWORD(wParam) == 0)
        PostQuitMessage(0);
    return 0;
}
