// The recorders behind QVFrameSeam.h.
#define QVFRAMESEAM_RECORDERS
#include "tests/app/QVFrameSeam.h"

#include <algorithm>

// Wrappers around five Windows calls that share one global record: they note an argument or a
// count there, then normally make the real call. Two flags turn timer creation and waiting into
// failures that never reach Windows. The record grows until it is reset or a list is cleared, so a
// test that counts has to start from an empty one.
KFRAME_SEAM g_FrameSeam;

bool KFRAME_SEAM::ReachedDefault(UINT uMsg) const
{
    return std::find(aDefMessage.begin(), aDefMessage.end(), uMsg) != aDefMessage.end();
}

HANDLE WINAPI QVSeamCreateWaitableTimer(LPSECURITY_ATTRIBUTES pAttributes, BOOL bManualReset, LPCSTR pszName)
{
    if (g_FrameSeam.bFailTimer)
        return NULL;
    g_FrameSeam.hTimer = CreateWaitableTimerA(pAttributes, bManualReset, pszName);
    return g_FrameSeam.hTimer;
}

BOOL WINAPI QVSeamSetWaitableTimer(HANDLE hTimer, const LARGE_INTEGER* pDueTime, LONG lPeriod,
                                   PTIMERAPCROUTINE pfnRoutine, LPVOID pvArg, BOOL bResume)
{
    g_FrameSeam.aPeriod.push_back(lPeriod);
    // A null due time is noted as 0, which keeps aDueTime in step with aPeriod.
    g_FrameSeam.aDueTime.push_back(pDueTime ? pDueTime->QuadPart : 0);
    return SetWaitableTimer(hTimer, pDueTime, lPeriod, pfnRoutine, pvArg, bResume);
}

DWORD WINAPI QVSeamMsgWaitForMultipleObjectsEx(DWORD dwCount, const HANDLE* phHandles, DWORD dwTimeout,
                                               DWORD dwWakeMask, DWORD dwFlags)
{
    // Counted before the failure is chosen, so refused waits count too.
    ++g_FrameSeam.nWaitCalls;
    if (g_FrameSeam.bFailWait)
        return WAIT_FAILED;
    return MsgWaitForMultipleObjectsEx(dwCount, phHandles, dwTimeout, dwWakeMask, dwFlags);
}

BOOL WINAPI QVSeamCloseHandle(HANDLE hObject)
{
    g_FrameSeam.aClosed.push_back(hObject);
    return CloseHandle(hObject);
}

LRESULT WINAPI QVSeamDefWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    g_FrameSeam.aDefMessage.push_back(uMsg);
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}
