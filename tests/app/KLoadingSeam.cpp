// The clock behind KLoadingSeam.h.
#define QVLOADINGSEAM_CLOCK
#include "tests/app/KLoadingSeam.h"

// Counts each tick read, then answers from the stopped or real clock.
KLOADING_SEAM g_LoadingSeam;

void KLOADING_SEAM::Reset()
{
    bStopped = 0;
    dwNow    = 0;
    nReads   = 0;
}

void KLOADING_SEAM::StopAt(DWORD dwTime)
{
    // Stored before the flag, so a thread seeing the clock newly stopped gets this time.
    dwNow    = dwTime;
    bStopped = 1;
}

DWORD QVSeamGetTickCount(void)
{
    ++g_LoadingSeam.nReads;
    return g_LoadingSeam.bStopped ? g_LoadingSeam.dwNow.load() : QV_GetTickCount();
}
