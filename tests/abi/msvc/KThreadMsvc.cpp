// A base library whose KThread is a class of Microsoft's ABI, as the game's
// may be: exported under that compiler's decorations, its members thiscall,
// its object QV_KTHREAD_SIZE bytes of its own (with a vtable pointer first
// when QV_KTHREAD_VIRTUAL), Destroy() BOOL or void (QV_KTHREAD_VOID_DESTROY).
// The thread's entry is called from a stack aligned to 4 only. Every other
// export is forwarded to the stand-in (Radiva_Vod5_Standin.dll, lld-link
// options written by qvabi.py).
//
// Each member checks that the object's bytes are as the class left them
// (nobody else wrote them) and keeps a trace: QVAbiKThreadTrace(), and one
// log line per member through the stand-in's log.
#include "QVAbiRuntime.h"
#include "tests/abi/QVAbiShared.h"

#ifndef QV_KTHREAD_SIZE
#define QV_KTHREAD_SIZE 64
#endif

typedef void (*KThreadFunction)(void* pvArg);

extern "C" __declspec(dllimport) int QVLogPrintf(int nPriority, const char* pszFormat, ...);

namespace
{

QVABI_KTHREAD_TRACE s_Trace = { 0, 0, 0, 0, 0, 0, QV_KTHREAD_SIZE };

}  // namespace

extern "C" __declspec(dllexport) QVABI_KTHREAD_TRACE* QVAbiKThreadTrace()
{
    return &s_Trace;
}

class __declspec(dllexport) KThread
{
public:
    KThread();
#ifdef QV_KTHREAD_VIRTUAL
    virtual ~KThread();
#else
    ~KThread();
#endif
    BOOL Create(KThreadFunction pfnFunction, void* pvArg);
#ifdef QV_KTHREAD_VOID_DESTROY
    void Destroy();
#else
    BOOL Destroy();
#endif

private:
    KThread(const KThread&);
    KThread& operator=(const KThread&);

    static DWORD WINAPI Start(void* pvThread);
    void Seal();                    // the filler as the members leave it
    void Check(const char* pcszMember);
    BOOL Wait();

    HANDLE          m_hThread;
    DWORD           m_dwThreadID;
    KThreadFunction m_pfnFunction;
    void*           m_pvArg;
    unsigned        m_uSum;         // of everything before it
#ifdef QV_KTHREAD_VIRTUAL
    unsigned char   m_abyFiller[QV_KTHREAD_SIZE - 6 * 4];     // after the vtable pointer and five words
#else
    unsigned char   m_abyFiller[QV_KTHREAD_SIZE - 5 * 4];
#endif
};

static_assert(sizeof(KThread) == QV_KTHREAD_SIZE, "the object has the size the library is built for");

namespace
{

unsigned Sum(HANDLE hThread, DWORD dwThreadID, KThreadFunction pfnFunction, void* pvArg)
{
    return (unsigned)(size_t)hThread * 3u + (unsigned)dwThreadID * 5u + (unsigned)(size_t)pfnFunction * 7u +
           (unsigned)(size_t)pvArg * 11u + 0x9E3779B9u;
}

}  // namespace

void KThread::Seal()
{
    for (unsigned i = 0; i < sizeof(m_abyFiller); ++i)
        m_abyFiller[i] = (unsigned char)(0x5A ^ i);
    m_uSum = Sum(m_hThread, m_dwThreadID, m_pfnFunction, m_pvArg);
}

void KThread::Check(const char* pcszMember)
{
    BOOL bIntact = Sum(m_hThread, m_dwThreadID, m_pfnFunction, m_pvArg) == m_uSum;

    for (unsigned i = 0; i < sizeof(m_abyFiller) && bIntact; ++i)
        bIntact = m_abyFiller[i] == (unsigned char)(0x5A ^ i);
    if (!bIntact)
        ++s_Trace.nForeignWrites;
    QVLogPrintf(6, "Microsoft-ABI KThread (%d bytes): %s on an object %s\n", QV_KTHREAD_SIZE, pcszMember,
                bIntact ? "nobody else wrote" : "written by someone else");
}

KThread::KThread()
    : m_hThread(NULL), m_dwThreadID(0), m_pfnFunction(NULL), m_pvArg(NULL)
{
    Seal();
    ++s_Trace.nConstructed;
    Check("constructor");
}

KThread::~KThread()
{
    Check("destructor");
    Wait();
    ++s_Trace.nDestructed;
}

DWORD WINAPI KThread::Start(void* pvThread)
{
    KThread* pThread = (KThread*)pvThread;

    ++s_Trace.nEntries;
    // Microsoft's code keeps the stack aligned to 4 only: the entry is called
    // with the stack pointer at 16n + 4
    QVAbiAlignedCall(pThread->m_pfnFunction, pThread->m_pvArg, 4);
    return 0;
}

BOOL KThread::Create(KThreadFunction pfnFunction, void* pvArg)
{
    Check("Create");
    if (!pfnFunction || m_hThread)
        return FALSE;
    m_pfnFunction = pfnFunction;
    m_pvArg       = pvArg;
    m_hThread     = CreateThread(NULL, 0, Start, this, 0, &m_dwThreadID);
    Seal();
    if (!m_hThread)
        return FALSE;
    ++s_Trace.nCreated;
    return TRUE;
}

BOOL KThread::Wait()
{
    if (!m_hThread)
        return TRUE;
    if (m_dwThreadID == GetCurrentThreadId())
        return FALSE;
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread    = NULL;
    m_dwThreadID = 0;
    Seal();
    return TRUE;
}

#ifdef QV_KTHREAD_VOID_DESTROY
void KThread::Destroy()
{
    Check("Destroy");
    Wait();
    ++s_Trace.nDestroyed;
}
#else
BOOL KThread::Destroy()
{
    Check("Destroy");
    ++s_Trace.nDestroyed;
    return Wait();
}
#endif
