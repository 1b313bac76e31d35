#include "platform/KThread.h"

#include "platform/QVCheck.h"

#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <process.h>
#endif

// Member by member, the likelier decoration first: Microsoft's compiler
// gives a virtual destructor "U" (public virtual) where a plain one has "Q",
// and a Destroy() declared void "X" where a BOOL one has "H".
const KTHREAD_CANDIDATE g_aKThreadCandidates[] = {
    { "constructor", QV_KTHREAD_CONSTRUCTOR },
    { "destructor",  QV_KTHREAD_DESTRUCTOR },
    { "destructor",  QV_KTHREAD_VIRTUAL_DESTRUCTOR },
    { "Create",      QV_KTHREAD_CREATE },
    { "Destroy",     QV_KTHREAD_DESTROY },
    { "Destroy",     QV_KTHREAD_DESTROY_VOID },
};
const int g_nKThreadCandidateCount = (int)(sizeof(g_aKThreadCandidates) / sizeof(g_aKThreadCandidates[0]));

namespace
{

const char QV_BASE_LIBRARY[] = "Radiva_Vod5.dll";

// What the guard holds until something overruns into it.
const unsigned char QV_GUARD_BYTE = 0xCB;
const size_t        QV_BLOCK_SIZE = KThread::OBJECT_CAPACITY + KThread::GUARD_SIZE;

// The object's block, aligned to a page (natively to the heap's 16 bytes),
// the object's part zeroed and the guard filled. On Windows the page after
// the block is made inaccessible, so that an object larger still faults at
// once instead of writing over what the heap holds.
unsigned char* AllocateBlock()
{
    unsigned char* pbyBlock = NULL;
#ifdef _WIN32
    SYSTEM_INFO Info;
    DWORD       dwOldProtect = 0;

    GetSystemInfo(&Info);
    pbyBlock = (unsigned char*)VirtualAlloc(NULL, QV_BLOCK_SIZE + Info.dwPageSize, MEM_RESERVE | MEM_COMMIT,
                                            PAGE_READWRITE);
    if (pbyBlock && !VirtualProtect(pbyBlock + QV_BLOCK_SIZE, Info.dwPageSize, PAGE_NOACCESS, &dwOldProtect))
    {
        VirtualFree(pbyBlock, 0, MEM_RELEASE);
        pbyBlock = NULL;
    }
#else
    pbyBlock = (unsigned char*)malloc(QV_BLOCK_SIZE);
#endif
    if (pbyBlock)
    {
        memset(pbyBlock, 0, KThread::OBJECT_CAPACITY);
        memset(pbyBlock + KThread::OBJECT_CAPACITY, QV_GUARD_BYTE, KThread::GUARD_SIZE);
    }
    return pbyBlock;
}

void FreeBlock(unsigned char* pbyBlock)
{
#ifdef _WIN32
    if (pbyBlock)
        VirtualFree(pbyBlock, 0, MEM_RELEASE);
#else
    free(pbyBlock);
#endif
}

#ifdef _WIN32
// The first of the member's decorations that hModule exports.
void* FindMember(HMODULE hModule, const char* pcszMember, const char** ppcszMissing)
{
    void* pfnFound = NULL;

    for (int i = 0; i < g_nKThreadCandidateCount && !pfnFound; ++i)
    {
        if (strcmp(g_aKThreadCandidates[i].pcszMember, pcszMember) == 0)
            pfnFound = (void*)GetProcAddress(hModule, g_aKThreadCandidates[i].pcszName);
    }
    if (!pfnFound && !*ppcszMissing)
        *ppcszMissing = pcszMember;
    return pfnFound;
}
#endif

}  // namespace

#ifdef _WIN32
BOOL QVBindKThread(HMODULE hModule, KTHREAD_BINDING* pBinding, const char** ppcszMissing)
{
    BOOL        bResult     = FALSE;
    const char* pcszMissing = "the library";

    memset(pBinding, 0, sizeof(*pBinding));
    if (!hModule)
        goto Exit0;
    // Cleared before the lookups, because FindMember() writes only into a null pointer and any
    // name left here counts as failure below.
    pcszMissing = NULL;
    pBinding->pfnConstruct = (PFN_KTHREAD_CONSTRUCT)FindMember(hModule, "constructor", &pcszMissing);
    pBinding->pfnDestruct  = (PFN_KTHREAD_CONSTRUCT)FindMember(hModule, "destructor", &pcszMissing);
    pBinding->pfnCreate    = (PFN_KTHREAD_CREATE)FindMember(hModule, "Create", &pcszMissing);
    // the two Destroy forms differ in what they return: each has its own slot
    pBinding->pfnDestroy     = (PFN_KTHREAD_DESTROY)(void*)GetProcAddress(hModule, QV_KTHREAD_DESTROY);
    // Looked up only when the BOOL form is absent, so at most one slot is set and Destroy() can
    // choose by testing pfnDestroy.
    pBinding->pfnDestroyVoid = pBinding->pfnDestroy ? NULL
                             : (PFN_KTHREAD_DESTROY_VOID)(void*)GetProcAddress(hModule, QV_KTHREAD_DESTROY_VOID);
    if (!pBinding->pfnDestroy && !pBinding->pfnDestroyVoid && !pcszMissing)
        pcszMissing = "Destroy";
    if (pcszMissing)
        goto Exit0;

    bResult = TRUE;
Exit0:
    if (!bResult)
    {
        // A partial set is dropped whole. Construct() relies on this: it tests pfnCreate alone and
        // then calls the others unchecked.
        memset(pBinding, 0, sizeof(*pBinding));
        *ppcszMissing = pcszMissing;
    }
    return bResult;
}
#endif

KTHREAD_BINDING* QVGetKThreadBinding()
{
    // made once, under the language's guard for local statics
    static KTHREAD_BINDING* s_pBinding = []() {
        static KTHREAD_BINDING s_Binding;
#ifdef _WIN32
        const char* pcszMissing = NULL;

        if (QVBindKThread(GetModuleHandleA(QV_BASE_LIBRARY), &s_Binding, &pcszMissing))
            QVLogPrintf(QVLOG_INFO, "KThread: the threads are %s's own\n", QV_BASE_LIBRARY);
        else
            QVLogPrintf(QVLOG_INFO, "KThread: %s exports no KThread %s; the threads are the program's own\n",
                        QV_BASE_LIBRARY, pcszMissing);
#else
        s_Binding.pfnConstruct = QVKThreadConstruct;
        s_Binding.pfnDestruct  = QVKThreadDestruct;
        s_Binding.pfnCreate    = QVKThreadCreate;
        s_Binding.pfnDestroy   = QVKThreadDestroy;
#endif
        return &s_Binding;
    }();
    return s_pBinding;
}

KThread::KThread()
{
    Construct(QVGetKThreadBinding());
}

KThread::KThread(KTHREAD_BINDING* pBinding)
{
    Construct(pBinding);
}

void KThread::Construct(KTHREAD_BINDING* pBinding)
{
    m_pbyObject      = NULL;
    m_pBinding       = NULL;
    m_bOverrun       = FALSE;
    m_pfnOwnFunction = NULL;
    m_pvOwnArg       = NULL;
    m_hOwnThread     = NULL;
    m_dwOwnThreadID  = 0;

    // once an object has overrun its block, no other is given to the library
    if (!pBinding || !pBinding->pfnCreate || __atomic_load_n(&pBinding->nOverrun, __ATOMIC_ACQUIRE))
        return;
    m_pbyObject = AllocateBlock();
    QVLOG_CHECK_ERROR(m_pbyObject);
    if (!m_pbyObject)
        return;
    m_pBinding = pBinding;
    m_pBinding->pfnConstruct(m_pbyObject);
    CheckGuard();
}

KThread::~KThread()
{
    DestroyOwn();
    if (m_pBinding)
    {
        m_pBinding->pfnDestruct(m_pbyObject);
        CheckGuard();
    }
    FreeBlock(m_pbyObject);
}

BOOL KThread::UsesLibrary() const
{
    return m_pBinding && !m_bOverrun;
}

void KThread::CheckGuard()
{
    const unsigned char* pbyGuard = m_pbyObject + OBJECT_CAPACITY;
    BOOL                 bIntact  = TRUE;

    if (m_bOverrun)
        return;
    for (size_t i = 0; i < GUARD_SIZE && bIntact; ++i)
        bIntact = pbyGuard[i] == QV_GUARD_BYTE;
    if (bIntact)
        return;
    m_bOverrun = TRUE;
    if (__atomic_exchange_n(&m_pBinding->nOverrun, 1, __ATOMIC_ACQ_REL) == 0)
        QVLogPrintf(QVLOG_INFO, "KThread: %s's object overran the %d bytes kept for it; the threads are the program's own\n",
                    QV_BASE_LIBRARY, (int)OBJECT_CAPACITY);
}

BOOL KThread::Create(KThreadFunction pfnFunction, void* pvArg)
{
    BOOL bResult = FALSE;

    if (UsesLibrary())
    {
        bResult = m_pBinding->pfnCreate(m_pbyObject, pfnFunction, pvArg) ? TRUE : FALSE;
        CheckGuard();
        goto Exit0;
    }
    bResult = CreateOwn(pfnFunction, pvArg);
Exit0:
    return bResult;
}

BOOL KThread::Destroy()
{
    BOOL bResult = TRUE;

    // the library's object is asked even after an overrun: a thread it
    // started before is waited for there
    if (m_pBinding && m_pBinding->pfnDestroy)
    {
        bResult = m_pBinding->pfnDestroy(m_pbyObject) ? TRUE : FALSE;
        CheckGuard();
    }
    else if (m_pBinding)
    {
        // the void form says nothing; it has waited, as Destroy() always does
        m_pBinding->pfnDestroyVoid(m_pbyObject);
        CheckGuard();
    }
    if (!DestroyOwn())
        bResult = FALSE;
    return bResult;
}

BOOL KThread::CreateOwn(KThreadFunction pfnFunction, void* pvArg)
{
    BOOL bResult = FALSE;
#ifdef _WIN32
    unsigned uThreadID = 0;

    // one thread at a time, as the library's
    if (!pfnFunction || m_hOwnThread)
        goto Exit0;
    m_pfnOwnFunction = pfnFunction;
    m_pvOwnArg       = pvArg;
    m_hOwnThread     = (HANDLE)_beginthreadex(NULL, 0, OwnThreadEntry, this, 0, &uThreadID);
    QVLOG_PROCESS_ERROR(m_hOwnThread);
    m_dwOwnThreadID = uThreadID;

    bResult = TRUE;
Exit0:
#endif
    return bResult;
}

BOOL KThread::DestroyOwn()
{
    BOOL bResult = TRUE;

#ifdef _WIN32
    // the thread cannot wait for its own end
    if (m_hOwnThread && m_dwOwnThreadID == GetCurrentThreadId())
        bResult = FALSE;
    else if (m_hOwnThread)
    {
        WaitForSingleObject(m_hOwnThread, INFINITE);
        CloseHandle(m_hOwnThread);
        m_hOwnThread    = NULL;
        m_dwOwnThreadID = 0;
    }
#endif
    return bResult;
}

#ifdef _WIN32
unsigned __stdcall KThread::OwnThreadEntry(void* pvThread)
{
    KThread* pThread = (KThread*)pvThread;

    pThread->m_pfnOwnFunction(pThread->m_pvOwnArg);
    return 0;
}
#endif
