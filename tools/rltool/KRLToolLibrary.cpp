#include "tools/rltool/KRLToolLibrary.h"

#include "client/QVClientSetup.h"
#include "platform/QVCheck.h"

#include <string.h>

const char* const RLTOOL_REPRESENT_LIBRARY = "BraskRepresent.dll";

KRLToolLibrary::KRLToolLibrary()
    : m_piLoader(NULL)
    , m_piRepresent(NULL)
#ifdef _WIN32
    , m_hModule(NULL)
#endif
{
}

KRLToolLibrary::~KRLToolLibrary()
{
    Free();
}

BOOL KRLToolLibrary::Load(std::string* pstrError)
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

    QVLOG_PROCESS_ERROR(pstrError);
    QVLOG_PROCESS_ERROR(m_piLoader == NULL);

#ifdef _WIN32
    {
        char szExePath[nExePathBufferSize];

        *pstrError = std::string("the represent library ") + RLTOOL_REPRESENT_LIBRARY + " cannot be loaded";
        QVLOG_PROCESS_ERROR(GetExeFilePath(szExePath));
        *pstrError = std::string("the represent library ") + szExePath + RLTOOL_REPRESENT_LIBRARY +
                     " is missing or cannot be loaded; put rltool.exe in the folder of the game's " +
                     RLTOOL_REPRESENT_LIBRARY;
        m_hModule = LoadProgramLibrary(szExePath, RLTOOL_REPRESENT_LIBRARY);
        QVLOG_PROCESS_ERROR(m_hModule);

        *pstrError = std::string("the represent library ") + szExePath + RLTOOL_REPRESENT_LIBRARY +
                     " lacks CreateNuvRepresent or CreateRLLoader";
        pfnCreateNuvRepresent = (PFN_CREATE_NUV_REPRESENT)(void*)GetProcAddress(m_hModule, "CreateNuvRepresent");
        QVLOG_PROCESS_ERROR(pfnCreateNuvRepresent);
        pfnCreateRLLoader = (PFN_CREATE_RL_LOADER)(void*)GetProcAddress(m_hModule, "CreateRLLoader");
        QVLOG_PROCESS_ERROR(pfnCreateRLLoader);
    }
#endif

    *pstrError    = "the represent library made no represent object or loader; see the log";
    m_piRepresent = pfnCreateNuvRepresent();
    QVLOG_PROCESS_ERROR(m_piRepresent);
    m_piLoader = pfnCreateRLLoader(&LoaderParam);
    QVLOG_PROCESS_ERROR(m_piLoader);

    pstrError->clear();
    bResult = TRUE;
Exit0:
    if (!bResult)
        Free();
    return bResult;
}

void KRLToolLibrary::Free()
{
    if (m_piLoader)
    {
        m_piLoader->Release();
        m_piLoader = NULL;
    }
    if (m_piRepresent)
    {
        m_piRepresent->Release();
        m_piRepresent = NULL;
    }
#ifdef _WIN32
    if (m_hModule)
    {
        FreeLibrary(m_hModule);
        m_hModule = NULL;
    }
#endif
}
