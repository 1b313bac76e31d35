/*
 * Loads the 3D engine library, gets its two interfaces through exported functions and starts the
 * engine on the caller's window. Load either completes every step or hands back what it took
 * through Free, which the destructor also uses.
 */
#include "client/KEngineLibrary.h"

#include "client/QVSystem.h"
#include "platform/QVCheck.h"

const char* const QV3D_ENGINE_LIBRARY = "QV3DEngine.dll";

KEngineLibrary::KEngineLibrary()
    : m_pi3DEngine(NULL)
    , m_pi3DEngineXLogic(NULL)
    , m_h3DEngine(NULL)
{
}

KEngineLibrary::~KEngineLibrary()
{
    Free();
}

BOOL KEngineLibrary::Load(const char* pcszExePath, HWND hWnd, const char* pcszCaller)
{
    // Declared before the first check, since a jump to Exit0 may not cross an initialisation.
    BOOL                           bResult                       = FALSE;
    HRESULT                        hrRetCode                     = E_FAIL;
    PFN_GET3DENGINEINTERFACE       pfnGet3DEngineInterface       = NULL;
    PFN_GET3DENGINEXLOGICINTERFACE pfnGet3DEngineXLogicInterface = NULL;

    QVLOG_PROCESS_ERROR_IN(pcszCaller, pcszExePath);

    m_h3DEngine = LoadProgramLibrary(pcszExePath, QV3D_ENGINE_LIBRARY);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, m_h3DEngine);

    pfnGet3DEngineInterface = (PFN_GET3DENGINEINTERFACE)(void*)GetProcAddress(m_h3DEngine, "Get3DEngineInterface");
    QVLOG_PROCESS_ERROR_IN(pcszCaller, pfnGet3DEngineInterface);
    hrRetCode = pfnGet3DEngineInterface(&m_pi3DEngine);
    QVLOG_COM_PROCESS_ERROR_IN(pcszCaller, hrRetCode);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, m_pi3DEngine);

    pfnGet3DEngineXLogicInterface =
        (PFN_GET3DENGINEXLOGICINTERFACE)(void*)GetProcAddress(m_h3DEngine, "Get3DEngineXLogicInterface");
    QVLOG_PROCESS_ERROR_IN(pcszCaller, pfnGet3DEngineXLogicInterface);
    hrRetCode = pfnGet3DEngineXLogicInterface(&m_pi3DEngineXLogic);
    QVLOG_COM_PROCESS_ERROR_IN(pcszCaller, hrRetCode);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, m_pi3DEngineXLogic);

    hrRetCode = m_pi3DEngine->Init(0, 4, hWnd, hWnd);
    QVLOG_COM_PROCESS_ERROR_IN(pcszCaller, hrRetCode);

    bResult = TRUE;
Exit0:
    // A failure can leave the members partly filled; if the second export is missing, Free still
    // releases the engine and unloads the library.
    if (!bResult)
        Free();
    return bResult;
}

void KEngineLibrary::Free()
{
    // The interface goes before the library, because Release runs code inside it.
    if (m_pi3DEngine)
    {
        m_pi3DEngine->Release();
        m_pi3DEngine = NULL;
    }
    // Cleared without a Release, so that no pointer into the unloaded library remains.
    m_pi3DEngineXLogic = NULL;
    if (m_h3DEngine)
    {
        FreeLibrary(m_h3DEngine);
        // With the members NULL again, the destructor's Free after a failed Load does nothing.
        m_h3DEngine = NULL;
    }
}
