/*
 * Starts one thread per object and waits for its end, through a table of function pointers or,
 * when a Windows build has no usable table, through _beginthreadex. The table is filled once per
 * process: from the exports of an already loaded library on Windows, from linked functions
 * elsewhere. Construct() settles which way an object goes, and Create(), Destroy() and the
 * destructor then branch on m_pBinding alone.
 */
#include "platform/KThread.h"

#include "platform/QVCheck.h"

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
    // Only the first gap is kept: with destructor and Create both absent, the caller reads
    // "destructor". The caller's pointer must therefore start out null.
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

const KTHREAD_BINDING* QVGetKThreadBinding()
{
    // made once, under the language's guard for local statics
    static const KTHREAD_BINDING* s_pBinding = []() {
        // Static, so the pointer kept by each KThread stays valid, and zeroed before use. A failed
        // bind still yields a non-null pointer, to an empty table.
        static KTHREAD_BINDING s_Binding;
#ifdef _WIN32
        const char* pcszMissing = NULL;

        // GetModuleHandleA neither loads the library nor adds a reference, so it must stay loaded
        // while bound objects exist. A library loaded after this first call goes unnoticed.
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
        return (const KTHREAD_BINDING*)&s_Binding;
    }();
    return s_pBinding;
}

KThread::KThread()
{
    Construct(QVGetKThreadBinding());
}

KThread::KThread(const KTHREAD_BINDING* pBinding)
{
    Construct(pBinding);
}

void KThread::Construct(const KTHREAD_BINDING* pBinding)
{
    memset(m_abyObject, 0, sizeof(m_abyObject));
    // An empty table is treated like a null one. A table passed in by a caller needs its
    // constructor, destructor and one Destroy form set whenever pfnCreate is.
    m_pBinding       = (pBinding && pBinding->pfnCreate) ? pBinding : NULL;
    m_pfnOwnFunction = NULL;
    m_pvOwnArg       = NULL;
    m_hOwnThread     = NULL;
    m_dwOwnThreadID  = 0;
    if (m_pBinding)
        m_pBinding->pfnConstruct(m_abyObject);
}

KThread::~KThread()
{
    if (m_pBinding)
        m_pBinding->pfnDestruct(m_abyObject);
    else
        Destroy();
}

BOOL KThread::Create(KThreadFunction pfnFunction, void* pvArg)
{
    BOOL bResult = FALSE;
#ifdef _WIN32
    // Declared ahead of the branches because C++ allows no goto past an initialised local.
    unsigned uThreadID = 0;
#endif

    if (m_pBinding)
    {
        bResult = m_pBinding->pfnCreate(m_abyObject, pfnFunction, pvArg) ? TRUE : FALSE;
        goto Exit0;
    }
#ifdef _WIN32
    // one thread at a time, as the library's
    if (!pfnFunction || m_hOwnThread)
        goto Exit0;
    // Stored before the start, since the new thread may read both before _beginthreadex returns.
    m_pfnOwnFunction = pfnFunction;
    m_pvOwnArg       = pvArg;
    // Returns 0 on failure, which leaves m_hOwnThread null and the object free for another
    // Create().
    m_hOwnThread     = (HANDLE)_beginthreadex(NULL, 0, OwnThreadEntry, this, 0, &uThreadID);
    QVLOG_PROCESS_ERROR(m_hOwnThread);
    m_dwOwnThreadID = uThreadID;

    bResult = TRUE;
#endif
Exit0:
    return bResult;
}

BOOL KThread::Destroy()
{
    BOOL bResult = FALSE;

    if (m_pBinding && m_pBinding->pfnDestroy)
    {
        bResult = m_pBinding->pfnDestroy(m_abyObject) ? TRUE : FALSE;
        goto Exit0;
    }
    if (m_pBinding)
    {
        // the void form says nothing; it has waited, as Destroy() always does
        m_pBinding->pfnDestroyVoid(m_abyObject);
        bResult = TRUE;
        goto Exit0;
    }
#ifdef _WIN32
    if (m_hOwnThread)
    {
        // the thread cannot wait for its own end
        if (m_dwOwnThreadID == GetCurrentThreadId())
            goto Exit0;
        WaitForSingleObject(m_hOwnThread, INFINITE);
        CloseHandle(m_hOwnThread);
        // Until this reset Create() refuses, even if the function has long returned. Afterwards
        // the object can be used again, and a second Destroy() simply returns TRUE.
        m_hOwnThread    = NULL;
        m_dwOwnThreadID = 0;
    }
#endif
    bResult = TRUE;
Exit0:
    return bResult;
}

#ifdef _WIN32
// Has the signature _beginthreadex requires. pvThread is the KThread itself, which must outlive
// this call's reads; the destructor's wait ensures that.
unsigned __stdcall KThread::OwnThreadEntry(void* pvThread)
{
    KThread* pThread = (KThread*)pvThread;

    pThread->m_pfnOwnFunction(pThread->m_pvOwnArg);
    return 0;
}
#endif
