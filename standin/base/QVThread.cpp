// KThread and the tick count. KThread's members are thiscall functions of C
// linkage, exported (Radiva_Vod5.def) under the decorations Microsoft's
// compiler gives the class, as the game's library has them. A thread record
// is kept on the heap behind the object's first word; the object is one
// pointer, or QV_KTHREAD_OBJECT_SIZE bytes in the test builds.
#include "platform/QVBase.h"

#include <new>
#include <string.h>

#ifndef QV_KTHREAD_OBJECT_SIZE
#define QV_KTHREAD_OBJECT_SIZE 4
#endif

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

// The object: the record's pointer, then (in the test builds that give the
// object a larger size) filler that every member writes again, as a library
// with a larger object would.
struct THREAD_OBJECT
{
    THREAD_RECORD* pRecord;
#if QV_KTHREAD_OBJECT_SIZE > 4
    unsigned char  abyFiller[QV_KTHREAD_OBJECT_SIZE - sizeof(THREAD_RECORD*)];
#endif
};

void FillObject(THREAD_OBJECT* pObject)
{
#if QV_KTHREAD_OBJECT_SIZE > 4
    memset(pObject->abyFiller, 0xA5, sizeof(pObject->abyFiller));
#endif
}

}  // namespace

extern "C" void QV_THISCALL QVKThreadConstruct(void* pvThis)
{
    THREAD_OBJECT* pObject = (THREAD_OBJECT*)pvThis;

    pObject->pRecord = NULL;
    FillObject(pObject);
}

extern "C" BOOL QV_THISCALL QVKThreadDestroy(void* pvThis)
{
    THREAD_OBJECT* pObject = (THREAD_OBJECT*)pvThis;
    THREAD_RECORD* pRecord = pObject->pRecord;

    FillObject(pObject);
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
    pObject->pRecord = NULL;
    return TRUE;
}

extern "C" void QV_THISCALL QVKThreadDestruct(void* pvThis)
{
    QVKThreadDestroy(pvThis);
}

extern "C" BOOL QV_THISCALL QVKThreadCreate(void* pvThis, KThreadFunction pfnFunction, void* pvArg)
{
    THREAD_OBJECT* pObject = (THREAD_OBJECT*)pvThis;
    THREAD_RECORD* pRecord = NULL;

    FillObject(pObject);
#ifdef QV_KTHREAD_CREATE_FAILS
    return FALSE;
#endif
    if (!pfnFunction || pObject->pRecord)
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
    pObject->pRecord = pRecord;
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
