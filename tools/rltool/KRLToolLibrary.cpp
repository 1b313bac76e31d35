/*
 * Loads the represent library from the executable's folder and keeps a pointer to its loader,
 * turning a failure into a message for the user.
 */
#include "tools/rltool/KRLToolLibrary.h"

#include "client/QVSystem.h"
#include "platform/QVCheck.h"

KRLToolLibrary::KRLToolLibrary()
    : m_piLoader(NULL)
{
}

KRLToolLibrary::~KRLToolLibrary()
{
    Free();
}

BOOL KRLToolLibrary::Load(std::string* pstrError)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;
    char szExePath[nExePathBufferSize];

    QVLOG_PROCESS_ERROR(pstrError);
    // A second Load without a Free in between stops here, with *pstrError untouched.
    QVLOG_PROCESS_ERROR(m_piLoader == NULL);

    *pstrError = std::string("the represent library ") + RL_REPRESENT_LIBRARY + " cannot be loaded";
    // If this fails, the general message just set is what the user gets.
    nRetCode = GetExeFilePath(szExePath);
    QV_PROCESS_ERROR(nRetCode);                         // logged by GetExeFilePath

    nRetCode = m_Library.Load(szExePath, "KRLToolLibrary::Load");
    // The message is picked before nRetCode is tested, so a successful load sets one too, and the
    // clear() near the end removes it.
    switch (m_Library.m_nFailure)
    {
    case RL_LIBRARY_NOT_LOADED:
        *pstrError = std::string("the represent library ") + szExePath + RL_REPRESENT_LIBRARY +
                     " is missing or cannot be loaded; put rltool.exe in the folder of the game's " +
                     RL_REPRESENT_LIBRARY;
        break;
    case RL_LIBRARY_NO_EXPORT:
        *pstrError = std::string("the represent library ") + szExePath + RL_REPRESENT_LIBRARY +
                     " lacks CreateNuvRepresent or CreateRLLoader";
        break;
    default:
        *pstrError = "the represent library made no represent object or loader; see the log";
        break;
    }
    QV_PROCESS_ERROR(nRetCode);                         // logged by KRLLibrary::Load

    m_piLoader = m_Library.m_piRLLoader;

    pstrError->clear();
    bResult = TRUE;
Exit0:
    return bResult;
}

void KRLToolLibrary::Free()
{
    // Borrowed from m_Library, so dropped before the library goes; NULL also lets Load run again.
    m_piLoader = NULL;
    m_Library.Free();
}
