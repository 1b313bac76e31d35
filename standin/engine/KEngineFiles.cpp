// Game files come through the base library's file system: loose files in the
// client folder first, then the registered packages.
#include "standin/engine/KEngineResources.h"

#include "platform/QVBase.h"

BOOL KReadGameFile(const char* pcszPath, std::string* pstrBytes)
{
    BOOL         bResult = FALSE;
    IQVDataFile* piFile  = NULL;
    DWORD        dwSize  = 0;

    pstrBytes->clear();
    piFile = g_OpenFile(pcszPath, 0, 0);
    if (!piFile)
        goto Exit0;
    dwSize = piFile->GetSize();
    if (dwSize > 256u * 1024u * 1024u)
        goto Exit0;
    pstrBytes->resize(dwSize);
    if (dwSize > 0 && piFile->Read(&(*pstrBytes)[0], dwSize) != dwSize)
        goto Exit0;
    bResult = TRUE;
Exit0:
    if (piFile)
        piFile->Release();
    if (!bResult)
        pstrBytes->clear();
    return bResult;
}
