// What every form of the base library's KThread must do through the
// binding (tests/platform and the ABI tier's Microsoft-ABI forms).
#pragma once

#include "platform/KThread.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdint.h>
#include <string.h>
#include <string>
#include <thread>

// The thread object between two guards of bytes, as the loading window
// embeds it between its own members.
const size_t QV_GUARD = 32;

inline bool Untouched(const unsigned char* pbyGuard)
{
    for (size_t i = 0; i < QV_GUARD; ++i)
        if (pbyGuard[i] != 0x5A)
            return false;
    return true;
}

struct KWORK
{
    std::atomic<int> nRuns{0};
    std::atomic<int> nOwnDestroy{-1};       // what Destroy() gave on the thread itself
    std::atomic<int> nAlignedLocal{-1};     // a 16-aligned local's address mod 16
    KThread*         pThread = nullptr;
};

// The thread's function, entered from whatever stack the library gives it.
inline void Work(void* pvWork)
{
    KWORK*                          pWork = (KWORK*)pvWork;
    alignas(16) volatile unsigned char abyAligned[16];
    uintptr_t                       uAddress = (uintptr_t)abyAligned;

    abyAligned[0] = 0;
    __asm__("" : "+r"(uAddress));   // not folded to 0 by the compiler's own assumption
    pWork->nAlignedLocal = (int)(uAddress % 16);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (pWork->pThread)
        pWork->nOwnDestroy = pWork->pThread->Destroy();
    ++pWork->nRuns;
}

// Create runs the function once on another thread, refuses a second while it
// runs, Destroy waits for its end, the object is usable again, and nothing
// around the object is written. A library whose Destroy gives nothing back
// cannot say that the thread called it on itself.
inline void ExpectAWorkingThread(KTHREAD_BINDING* pBinding)
{
    alignas(16) unsigned char abyArena[QV_GUARD + sizeof(KThread) + QV_GUARD];
    memset(abyArena, 0x5A, sizeof(abyArena));
    KThread* pThread = new (abyArena + QV_GUARD) KThread(pBinding);
    KWORK    Work1;
    Work1.pThread = pThread;

    EXPECT_TRUE(pThread->Destroy()) << "nothing runs yet";
    ASSERT_TRUE(pThread->Create(Work, &Work1));
    EXPECT_FALSE(pThread->Create(Work, &Work1)) << "one thread at a time";
    EXPECT_TRUE(pThread->Destroy());
    EXPECT_EQ(1, Work1.nRuns.load()) << "Destroy returned before the thread ended";
    if (!pBinding->pfnDestroyVoid || pBinding->nOverrun)
        EXPECT_EQ(FALSE, Work1.nOwnDestroy.load()) << "the thread waited for its own end";
    EXPECT_EQ(0, Work1.nAlignedLocal.load()) << "the thread's function did not realign its stack";

    KWORK Work2;
    ASSERT_TRUE(pThread->Create(Work, &Work2));
    pThread->~KThread();   // the destructor waits too
    EXPECT_EQ(1, Work2.nRuns.load());

    EXPECT_TRUE(Untouched(abyArena));
    EXPECT_TRUE(Untouched(abyArena + QV_GUARD + sizeof(KThread)));
}

// The lines of the log that tell of an object larger than its block.
inline int QVOverrunLinesLogged(const KLogCapture& Log)
{
    int nTold = 0;
    for (const std::string& strText : Log.Texts())
        nTold += strText.find("KThread: Radiva_Vod5.dll's object overran the 4096 bytes kept for it; "
                              "the threads are the program's own") != std::string::npos;
    return nTold;
}

#ifdef _WIN32
// A form of the base library from the tests' folder, bound for the scope's
// life.
struct KBOUND_LIBRARY
{
    HMODULE         hLibrary    = NULL;
    KTHREAD_BINDING Binding     = {};
    BOOL            bBound      = FALSE;
    const char*     pcszMissing = NULL;

    explicit KBOUND_LIBRARY(const char* pcszName)
    {
        hLibrary = LoadLibraryA((QVTestExeFolder() + pcszName).c_str());
        EXPECT_NE((HMODULE)NULL, hLibrary) << pcszName;
        if (hLibrary)
            bBound = QVBindKThread(hLibrary, &Binding, &pcszMissing);
    }
    ~KBOUND_LIBRARY()
    {
        if (hLibrary)
            FreeLibrary(hLibrary);
    }
    KBOUND_LIBRARY(const KBOUND_LIBRARY&)            = delete;
    KBOUND_LIBRARY& operator=(const KBOUND_LIBRARY&) = delete;
};
#endif
