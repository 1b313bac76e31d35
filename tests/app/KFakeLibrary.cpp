// Stand-ins of the game's libraries for the viewer's start-up failures, one
// source built four times. Each logs into the viewer's own log when it is
// loaded and freed, so that a test sees which file ran and in what order
// things were given back.
// - QV_FAKE_REPRESENT: a represent library without "CreateRLLoader".
// - QV_FAKE_ENGINE: the real engine (copied beside it as QV3DEngineReal.dll)
//   whose manager refuses SetContext; with QV_FAKE_CLOSE_SPLASH set in the
//   environment it also closes the program's loading window, as a person
//   would, right after it hands out the engine.
// - QV_FAKE_CLOSING_REPRESENT: the real represent library (copied beside it
//   as BraskRepresentReal.dll) that closes the loading window right after
//   it hands out the loader.
// - QV_FAKE_CLOSING_BASE: built into the base library itself, whose
//   KThread::Create decoration names the function here: it starts the
//   thread as the library does and, when that is the loading window's,
//   closes the window before it returns, so before the viewer loads the
//   engine.
#include "platform/BraskRepresent.h"
#include "platform/QV3DEngine.h"
#include "platform/QVBase.h"

#include <string.h>
#include <string>

#if defined(QV_FAKE_REPRESENT)
#define QV_FAKE_NAME "fake represent"
#elif defined(QV_FAKE_ENGINE)
#define QV_FAKE_NAME "fake engine"
#elif defined(QV_FAKE_CLOSING_BASE)
#define QV_FAKE_NAME "closing base"
#else
#define QV_FAKE_NAME "closing represent"
#endif

#ifndef QV_FAKE_REPRESENT

namespace
{

#ifndef QV_FAKE_CLOSING_BASE
// an export of the real library copied beside this one as pcszLibrary
FARPROC RealExport(const char* pcszLibrary, const char* pcszName)
{
    static HMODULE s_hReal = NULL;

    if (!s_hReal)
    {
        char    szPath[MAX_PATH];
        HMODULE hSelf = NULL;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           (LPCSTR)(void*)&RealExport, &hSelf);
        GetModuleFileNameA(hSelf, szPath, MAX_PATH);
        std::string strPath = szPath;
        strPath             = strPath.substr(0, strPath.find_last_of('\\') + 1) + pcszLibrary;
        s_hReal             = LoadLibraryA(strPath.c_str());
    }
    return s_hReal ? GetProcAddress(s_hReal, pcszName) : NULL;
}
#endif

// the loading window of this process, once its thread has made it
HWND FindSplash()
{
    HWND  hWnd      = NULL;
    DWORD dwProcess = 0;

    for (int i = 0; i < 500; ++i)
    {
        while ((hWnd = FindWindowExA(NULL, hWnd, "BraskSingleton_LoadingClass", NULL)) != NULL)
        {
            // the window knows its owner only once its thread has stored it:
            // a close before that would not reach the owner
            GetWindowThreadProcessId(hWnd, &dwProcess);
            if (dwProcess == GetCurrentProcessId() && GetWindowLongPtrA(hWnd, GWLP_USERDATA))
                return hWnd;
        }
        Sleep(10);
    }
    return NULL;
}

void CloseSplash()
{
    HWND hSplash = FindSplash();

    if (!hSplash)
    {
        QVLogPrintf(QVLOG_INFO, QV_FAKE_NAME ": no loading window to close\n");
        return;
    }
    // returns once the window's thread has handled it: the abort is asked for
    SendMessageA(hSplash, WM_CLOSE, 0, 0);
    QVLogPrintf(QVLOG_INFO, QV_FAKE_NAME ": loading window closed\n");
}

}  // namespace

#endif

#ifdef QV_FAKE_REPRESENT

namespace
{

class KFakeNuvRepresent : public INuvRepresent
{
public:
    HRESULT ReservedSlot0() override { return E_FAIL; }
    void    Release() override { QVLogPrintf(QVLOG_INFO, "fake represent: released\n"); }
};

KFakeNuvRepresent s_Represent;

}  // namespace

extern "C" __declspec(dllexport) INuvRepresent* CreateNuvRepresent(void)
{
    return &s_Represent;
}

#endif

#ifdef QV_FAKE_CLOSING_REPRESENT

extern "C" __declspec(dllexport) INuvRepresent* CreateNuvRepresent(void)
{
    PFN_CREATE_NUV_REPRESENT pfnReal =
        (PFN_CREATE_NUV_REPRESENT)(void*)RealExport("BraskRepresentReal.dll", "CreateNuvRepresent");
    return pfnReal ? pfnReal() : NULL;
}

extern "C" __declspec(dllexport) IRLLoader* CreateRLLoader(const KRL_LOADER_PARAM* pParam)
{
    PFN_CREATE_RL_LOADER pfnReal =
        (PFN_CREATE_RL_LOADER)(void*)RealExport("BraskRepresentReal.dll", "CreateRLLoader");
    IRLLoader* piLoader = pfnReal ? pfnReal(pParam) : NULL;

    CloseSplash();
    return piLoader;
}

#endif

#ifdef QV_FAKE_CLOSING_BASE

extern "C" BOOL QV_THISCALL QVKThreadCreate(void* pvThis, KThreadFunction pfnFunction, void* pvArg);

// The viewer starts no other thread before the engine: the one started here
// draws the loading window.
extern "C" BOOL QV_THISCALL QVClosingKThreadCreate(void* pvThis, KThreadFunction pfnFunction, void* pvArg)
{
    BOOL bResult = QVKThreadCreate(pvThis, pfnFunction, pvArg);

    if (bResult)
        CloseSplash();
    return bResult;
}

#endif

#ifdef QV_FAKE_ENGINE

namespace
{

const int QV_MANAGER_SLOTS    = 42;
const int QV_SET_CONTEXT_SLOT = 41;

void* s_apvManagerSlot[QV_MANAGER_SLOTS];

HRESULT __attribute__((thiscall)) RefuseSetContext(void* pvManager, const QV3DEngineContext* pContext)
{
    QVLogPrintf(QVLOG_INFO, "fake engine: SetContext refused\n");
    return E_FAIL;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT Get3DEngineInterface(IQV3DEngineManager** ppEngineManager)
{
    char                     szValue[8];
    PFN_GET3DENGINEINTERFACE pfnReal =
        (PFN_GET3DENGINEINTERFACE)(void*)RealExport("QV3DEngineReal.dll", "Get3DEngineInterface");
    HRESULT hr = pfnReal ? pfnReal(ppEngineManager) : E_FAIL;

    if (SUCCEEDED(hr) && *ppEngineManager)
    {
        // the manager's own slots, with SetContext swapped for a refusal
        void** ppvSlots = *(void***)*ppEngineManager;
        memcpy(s_apvManagerSlot, ppvSlots, sizeof(s_apvManagerSlot));
        s_apvManagerSlot[QV_SET_CONTEXT_SLOT] = (void*)&RefuseSetContext;
        *(void***)*ppEngineManager            = s_apvManagerSlot;
    }
    if (GetEnvironmentVariableA("QV_FAKE_CLOSE_SPLASH", szValue, sizeof(szValue)))
        CloseSplash();
    return hr;
}

extern "C" __declspec(dllexport) HRESULT Get3DEngineXLogicInterface(IQV3DEngineXLogic** ppEngineXLogic)
{
    PFN_GET3DENGINEXLOGICINTERFACE pfnReal =
        (PFN_GET3DENGINEXLOGICINTERFACE)(void*)RealExport("QV3DEngineReal.dll", "Get3DEngineXLogicInterface");
    return pfnReal ? pfnReal(ppEngineXLogic) : E_FAIL;
}

#endif

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pvReserved)
{
    if (dwReason == DLL_PROCESS_ATTACH)
        QVLogPrintf(QVLOG_INFO, QV_FAKE_NAME ": loaded\n");
    else if (dwReason == DLL_PROCESS_DETACH && !pvReserved)
        QVLogPrintf(QVLOG_INFO, QV_FAKE_NAME ": freed, the engine %s\n",
                    GetModuleHandleA("QV3DEngine.dll") ? "still loaded" : "gone");
    return TRUE;
}
