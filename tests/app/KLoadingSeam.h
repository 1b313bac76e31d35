// Forced into the loading window's source when it is built for the tests,
// ahead of its own includes: the tick count comes from a clock the test
// sets, so the bar's arithmetic is checked without waiting seconds. Until a
// test stops it, the clock is the base library's own. The window's code
// stays as the program has it.
#pragma once

#include "platform/QVBase.h"

#include <atomic>

struct KLOADING_SEAM
{
    std::atomic<int>   bStopped{0};     // the clock shows dwNow
    std::atomic<DWORD> dwNow{0};
    std::atomic<int>   nReads{0};       // tick counts handed out, in both threads

    void Reset();
    void StopAt(DWORD dwTime);          // also moves a stopped clock
};

extern KLOADING_SEAM g_LoadingSeam;

DWORD QVSeamGetTickCount(void);

// the clock itself reads the real one
#ifndef QVLOADINGSEAM_CLOCK
#define QV_GetTickCount QVSeamGetTickCount
#endif
