// KThread as the game's library declares it, in the forms it may take,
// compiled for Microsoft's ABI (clang --target=i686-pc-windows-msvc) to read
// the decorations back. QV_FORM 1: BOOL Destroy(), a plain destructor;
// QV_FORM 2: void Destroy(), a virtual destructor. No headers: the target
// has none here.
typedef int BOOL;
typedef void (*KThreadFunction)(void* pvArg);

class __declspec(dllexport) KThread
{
public:
    KThread();
#if QV_FORM == 1
    ~KThread();
    BOOL Destroy();
#else
    virtual ~KThread();
    void Destroy();
#endif
    BOOL Create(KThreadFunction pfnFunction, void* pvArg);

private:
    KThread(const KThread&);               // not copied: not emitted either
    KThread& operator=(const KThread&);

    void* m_pvHandle;
};

KThread::KThread() : m_pvHandle(0) {}
KThread::~KThread() {}
#if QV_FORM == 1
BOOL KThread::Destroy() { return 1; }
#else
void KThread::Destroy() {}
#endif
BOOL KThread::Create(KThreadFunction, void*) { return 0; }
