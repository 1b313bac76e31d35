// The loader's way into the game's file system: the base library's
// g_OpenFile, which serves loose files first, then package entries.
#include "standin/represent/KRLLoader.h"

#include "platform/QVBase.h"
#include "platform/QVCheck.h"

BOOL KRLReadGameFile(const char* pcszPath, std::vector<char>* pBuffer, BOOL* pbMissing)
{
    BOOL         bResult = FALSE;
    IQVDataFile* piFile  = NULL;
    DWORD        dwSize  = 0;

    *pbMissing = FALSE;
    piFile     = g_OpenFile(pcszPath, 0, 0);
    if (!piFile)
    {
        // a file that exists but cannot be read (a package entry that lies) is no missing file
        *pbMissing = !g_IsFileExist(pcszPath);
        goto Exit0;
    }
    dwSize = piFile->GetSize();
    QV_PROCESS_ERROR(dwSize <= KRL_MAX_FILE_SIZE);
    pBuffer->resize(dwSize);
    QV_PROCESS_ERROR(dwSize == 0 || piFile->Read(pBuffer->data(), dwSize) == dwSize);
    bResult = TRUE;
Exit0:
    if (piFile)
        piFile->Release();
    return bResult;
}
