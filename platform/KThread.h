// KThread: the base library's thread object, as the viewer and rltool use
// it. The library exports the class under Microsoft's decorated names and
// the object's size is its own, so nothing here is imported by name: the
// members are found at run time in the Radiva_Vod5.dll the program already
// has loaded, among the decorations the class may carry (QVBase.h), and
// called with thiscall on a block of our own, allocated once per object:
// OBJECT_CAPACITY bytes for the library's object, then GUARD_SIZE guard
// bytes nothing of ours ever writes (on Windows followed by a page no one
// may touch). The guard is checked after each member call: an object that
// wrote into it is larger than the capacity; one log line says so and from
// then on every KThread runs its function on a thread of our own (the
// object itself stays whole inside the block and is still destroyed by the
// library). When the library exports no usable KThread, one log line says
// so and every KThread runs its function on a thread of our own.
//
// Rules for callers:
// - One thread at a time per object; Destroy() (and the destructor) wait
//   for its end and must not be called from the thread itself.
// - The binding is made once per process, on the first construction.
#pragma once

#include "platform/QVBase.h"

// The library's members as bound; all null: threads of our own.
struct KTHREAD_BINDING
{
    PFN_KTHREAD_CONSTRUCT    pfnConstruct;
    PFN_KTHREAD_CONSTRUCT    pfnDestruct;
    PFN_KTHREAD_CREATE       pfnCreate;
    PFN_KTHREAD_DESTROY      pfnDestroy;        // one of the two Destroy forms is set
    PFN_KTHREAD_DESTROY_VOID pfnDestroyVoid;
    int                      nOverrun;          // set (atomically) once an object overran its block
};

// The decorations tried, in order, for each member; pcszMember names it in
// the log. Listed for the check of the names against the other compiler.
struct KTHREAD_CANDIDATE
{
    const char* pcszMember;
    const char* pcszName;
};
extern const KTHREAD_CANDIDATE g_aKThreadCandidates[];
extern const int               g_nKThreadCandidateCount;

#ifdef _WIN32
// The members of the library hModule, TRUE when all were found; otherwise
// *pBinding is emptied and *ppcszMissing names the first member missing.
BOOL QVBindKThread(HMODULE hModule, KTHREAD_BINDING* pBinding, const char** ppcszMissing);
#endif

// The process's binding: made on the first call (with its one log line).
KTHREAD_BINDING* QVGetKThreadBinding();

class KThread
{
public:
    KThread();                                      // on the process's binding
    explicit KThread(KTHREAD_BINDING* pBinding);
    ~KThread();

    BOOL Create(KThreadFunction pfnFunction, void* pvArg);  // FALSE when one runs or none can be made
    BOOL Destroy();                                 // waits for the thread; TRUE when none runs

    enum
    {
        OBJECT_CAPACITY = 4096,                     // bytes kept for the library's object
        GUARD_SIZE      = 4096,                     // bytes after it that only an overrun writes
    };

private:
    KThread(const KThread&);
    KThread& operator=(const KThread&);

    void Construct(KTHREAD_BINDING* pBinding);
    BOOL UsesLibrary() const;                       // Create goes to the library
    void CheckGuard();                              // after each member call
    BOOL CreateOwn(KThreadFunction pfnFunction, void* pvArg);
    BOOL DestroyOwn();
#ifdef _WIN32
    static unsigned __stdcall OwnThreadEntry(void* pvThread);
#endif

    unsigned char*   m_pbyObject;                   // the library's object, then the guard; null: none
    KTHREAD_BINDING* m_pBinding;                    // null: threads of our own only
    BOOL             m_bOverrun;                    // this object wrote into its guard
    KThreadFunction  m_pfnOwnFunction;
    void*            m_pvOwnArg;
    HANDLE           m_hOwnThread;
    DWORD            m_dwOwnThreadID;
};
