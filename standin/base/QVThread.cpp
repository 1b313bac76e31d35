// KThread and the tick count. A thread record is kept on the heap behind
// m_pvHandle, so the exported class keeps one pointer as its whole layout.
#include "platform/QVBase.h"

#include <new>

#ifdef _WIN32
#include <process.h>
#else
#include <pthread.h>
#include <time.h>
#endif

namespace
{

struct THREAD_RECORD
{
    KThreadFunction pfnFunction;
    void*           pvArg;
#ifdef _WIN32
    HANDLE    hThread;
    unsigned  uThreadID;
#else
    pthread_t Thread;
#endif
};

#ifdef _WIN32
unsigned __stdcall ThreadEntry(void* pvRecord)
{
    THREAD_RECORD* pRecord = (THREAD_RECORD*)pvRecord;
    pRecord->pfnFunction(pRecord->pvArg);
    return 0;
}
#else
void* ThreadEntry(void* pvRecord)
{
    THREAD_RECORD* pRecord = (THREAD_RECORD*)pvRecord;
    pRecord->pfnFunction(pRecord->pvArg);
    return NULL;
}
#endif

}  // namespace

KThread::KThread() : m_pvHandle(NULL)
{
}

KThread::~KThread()
{
    Destroy();
}

BOOL KThread::Create(KThreadFunction pfnFunction, void* pvArg)
{
    THREAD_RECORD* pRecord = NULL;

    if (!pfnFunction || m_pvHandle)
        return FALSE;
    pRecord = new (std::nothrow) THREAD_RECORD;
    if (!pRecord)
        return FALSE;
    pRecord->pfnFunction = pfnFunction;
    pRecord->pvArg       = pvArg;
#ifdef _WIN32
    pRecord->hThread = (HANDLE)_beginthreadex(NULL, 0, ThreadEntry, pRecord, 0, &pRecord->uThreadID);
    if (!pRecord->hThread)
    {
        delete pRecord;
        return FALSE;
    }
#else
    if (pthread_create(&pRecord->Thread, NULL, ThreadEntry, pRecord) != 0)
    {
        delete pRecord;
        return FALSE;
    }
#endif
    m_pvHandle = pRecord;
    return TRUE;
}

BOOL KThread::Destroy()
{
    THREAD_RECORD* pRecord = (THREAD_RECORD*)m_pvHandle;

    if (!pRecord)
        return TRUE;
    // the thread cannot wait for its own end
#ifdef _WIN32
    if (pRecord->uThreadID == GetCurrentThreadId())
        return FALSE;
    WaitForSingleObject(pRecord->hThread, INFINITE);
    CloseHandle(pRecord->hThread);
#else
    if (pthread_equal(pRecord->Thread, pthread_self()))
        return FALSE;
    pthread_join(pRecord->Thread, NULL);
#endif
    delete pRecord;
    m_pvHandle = NULL;
    return TRUE;
}

extern "C" QVBASE_API DWORD QV_GetTickCount(void)
{
#ifdef _WIN32
    return GetTickCount();
#else
    struct timespec Now;
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return (DWORD)((unsigned long long)Now.tv_sec * 1000u + (unsigned long long)Now.tv_nsec / 1000000u);
#endif
}
