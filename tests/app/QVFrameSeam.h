// Forced into the frame's source when it is built for the tests, ahead of
// its own includes: the Windows calls whose effect a test cannot see from
// outside (the timer's period, the default window procedure, failing waits)
// go through recorders that then make the real call. The frame's code stays
// as the program has it.
#pragma once

#include "platform/QVTypes.h"

#include <vector>

struct KFRAME_SEAM
{
    std::vector<LONG>     aPeriod;          // SetWaitableTimer periods, in call order
    std::vector<LONGLONG> aDueTime;
    std::vector<HANDLE>   aClosed;          // CloseHandle arguments
    std::vector<UINT>     aDefMessage;      // messages that reached DefWindowProc
    HANDLE                hTimer;           // the last timer created
    BOOL                  bFailTimer;       // CreateWaitableTimer fails
    BOOL                  bFailWait;        // every wait fails
    int                   nWaitCalls;

    void Reset() { *this = KFRAME_SEAM(); }
    bool ReachedDefault(UINT uMsg) const;
};

extern KFRAME_SEAM g_FrameSeam;

HANDLE  WINAPI QVSeamCreateWaitableTimer(LPSECURITY_ATTRIBUTES pAttributes, BOOL bManualReset, LPCSTR pszName);
BOOL    WINAPI QVSeamSetWaitableTimer(HANDLE hTimer, const LARGE_INTEGER* pDueTime, LONG lPeriod,
                                      PTIMERAPCROUTINE pfnRoutine, LPVOID pvArg, BOOL bResume);
DWORD   WINAPI QVSeamMsgWaitForMultipleObjectsEx(DWORD dwCount, const HANDLE* phHandles, DWORD dwTimeout,
                                                 DWORD dwWakeMask, DWORD dwFlags);
BOOL    WINAPI QVSeamCloseHandle(HANDLE hObject);
LRESULT WINAPI QVSeamDefWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// the recorders themselves make the real calls
#ifndef QVFRAMESEAM_RECORDERS
#define CreateWaitableTimerA        QVSeamCreateWaitableTimer
#define SetWaitableTimer            QVSeamSetWaitableTimer
#define MsgWaitForMultipleObjectsEx QVSeamMsgWaitForMultipleObjectsEx
#define CloseHandle                 QVSeamCloseHandle
#define DefWindowProcA              QVSeamDefWindowProc
#endif
