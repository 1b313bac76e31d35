/*
 * Loads the represent library and holds the two objects made from it, as one unit that is either
 * complete or empty. Load runs its steps in order and leaves through a single exit, where any
 * failure hands the partial state to Free. Free undoes the steps in reverse and is also what the
 * destructor runs, so a half-finished Load needs no cleanup of its own.
 */
#include "client/KRLLibrary.h"

#include "client/QVSystem.h"
#include "platform/QVCheck.h"

#include <string.h>

const char* const RL_REPRESENT_LIBRARY = "BraskRepresent.dll";

KRLLibrary::KRLLibrary()
    : m_piRLLoader(NULL)
    , m_nFailure(RL_LIBRARY_NO_FAILURE)
    , m_piRepresent(NULL)
#ifdef _WIN32
    , m_hRepresent(NULL)
#endif
{
}

KRLLibrary::~KRLLibrary()
{
    Free();
}

BOOL KRLLibrary::Load(const char* pcszExePath, const char* pcszCaller)
{
    BOOL                     bResult               = FALSE;
#ifdef _WIN32
    PFN_CREATE_NUV_REPRESENT pfnCreateNuvRepresent = NULL;
    PFN_CREATE_RL_LOADER     pfnCreateRLLoader     = NULL;
#else
    // natively the stand-in is linked in
    PFN_CREATE_NUV_REPRESENT pfnCreateNuvRepresent = CreateNuvRepresent;
    PFN_CREATE_RL_LOADER     pfnCreateRLLoader     = CreateRLLoader;
#endif
    KRL_LOADER_PARAM         LoaderParam;

    memset(&LoaderParam, 0, sizeof(LoaderParam));
    LoaderParam.dwSize = sizeof(LoaderParam);

    // The code is set before the step it describes, so a jump to Exit0 leaves it naming that step;
    // a null path therefore also reports RL_LIBRARY_NOT_LOADED.
    m_nFailure = RL_LIBRARY_NOT_LOADED;
    QVLOG_PROCESS_ERROR_IN(pcszCaller, pcszExePath);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, m_piRepresent == NULL);

#ifdef _WIN32
    m_hRepresent = LoadProgramLibrary(pcszExePath, RL_REPRESENT_LIBRARY);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, m_hRepresent);

    m_nFailure            = RL_LIBRARY_NO_EXPORT;
    pfnCreateNuvRepresent = (PFN_CREATE_NUV_REPRESENT)(void*)GetProcAddress(m_hRepresent, "CreateNuvRepresent");
    QVLOG_PROCESS_ERROR_IN(pcszCaller, pfnCreateNuvRepresent);
#endif
    m_nFailure    = RL_LIBRARY_NO_OBJECT;
    m_piRepresent = pfnCreateNuvRepresent();
    QVLOG_PROCESS_ERROR_IN(pcszCaller, m_piRepresent);

    // the object is made before the loader's export is looked up: a library
    // without "CreateRLLoader" has its object released before it is freed
#ifdef _WIN32
    m_nFailure        = RL_LIBRARY_NO_EXPORT;
    pfnCreateRLLoader = (PFN_CREATE_RL_LOADER)(void*)GetProcAddress(m_hRepresent, "CreateRLLoader");
    QVLOG_PROCESS_ERROR_IN(pcszCaller, pfnCreateRLLoader);
#endif
    m_nFailure = RL_LIBRARY_NO_OBJECT;
    m_piRLLoader = pfnCreateRLLoader(&LoaderParam);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, m_piRLLoader);

    m_nFailure = RL_LIBRARY_NO_FAILURE;
    bResult    = TRUE;
Exit0:
    // Free leaves m_nFailure alone, so the caller can still read the failing step afterwards.
    if (!bResult)
        Free();
    return bResult;
}

IRLLoader* KRLLibrary::TakeLoader()
{
    IRLLoader* piRLLoader = m_piRLLoader;

    // Clearing the member keeps Free from releasing the loader a second time. The library stays
    // owned here, so the new owner must release the loader before Free or the destructor unloads
    // its code.
    m_piRLLoader = NULL;
    return piRLLoader;
}

void KRLLibrary::Free()
{
    if (m_piRLLoader)
    {
        m_piRLLoader->Release();
        m_piRLLoader = NULL;
    }
    if (m_piRepresent)
    {
        m_piRepresent->Release();
        m_piRepresent = NULL;
    }
#ifdef _WIN32
    if (m_hRepresent)
    {
        FreeLibrary(m_hRepresent);
        m_hRepresent = NULL;
    }
#endif
}
