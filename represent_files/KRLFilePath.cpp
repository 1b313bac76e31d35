#include "represent_files/KRLFilePath.h"

#include "client/QVSystem.h"
#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "standin/base/QVBaseAdditions.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace
{

const char* const REPRESENT_ROOT   = "represent/rl";
const int         IDS_PER_FOLDER   = 400;

// A listed name that is the represent file of some ID n in 0..nMaxID:
// "BBBBBBBB/NNNNNNNN.krl", the path GetRLFilePath gives n below REPRESENT_ROOT.
struct KRL_FILE_SET
{
    int                nMaxID;
    std::vector<char>* paExisted;
};

BOOL ParseEightDigits(const char* pcszText, int* pnValue)
{
    int nValue = 0;
    for (int i = 0; i < 8; ++i)
    {
        if (pcszText[i] < '0' || pcszText[i] > '9')
            return FALSE;
        nValue = nValue * 10 + (pcszText[i] - '0');
    }
    *pnValue = nValue;
    return TRUE;
}

void AddListedFile(const char* pszName, unsigned uLength, void* pvArg)
{
    KRL_FILE_SET* pSet    = (KRL_FILE_SET*)pvArg;
    int           nBucket = 0;
    int           nID     = 0;

    // IDs up to 99,999,999 have eight digits; larger ones are never listed
    if (uLength != 21 || pszName[8] != '/' || memcmp(pszName + 17, ".krl", 4) != 0)
        return;
    if (!ParseEightDigits(pszName, &nBucket) || !ParseEightDigits(pszName + 9, &nID))
        return;
    if (nID > pSet->nMaxID || nBucket != nID / IDS_PER_FOLDER * IDS_PER_FOLDER)
        return;
    (*pSet->paExisted)[nID] = 1;
}

// The base library's listing, or null when it has none (the game's own
// library).
QVLISTGAMEFILES FindListGameFiles()
{
    return QV_FIND_BASE_ADDITION(QVLISTGAMEFILES, g_ListGameFiles);
}

}  // namespace

BOOL GetRLFilePath(const char* pcszID, char* pszFilePath)
{
    BOOL bResult  = FALSE;
    int  nRetCode = 0;
    int  nID      = 0;

    QV_PROCESS_ERROR(pcszID && pszFilePath);

    nID = RLStringToInteger(pcszID);
    pszFilePath[0] = '\0';

    // the bucket division truncates toward zero: -5 is in folder 00000000
    nRetCode = snprintf(pszFilePath, MAX_PATH, "%s/%08d/%08d.krl", REPRESENT_ROOT, nID / IDS_PER_FOLDER * IDS_PER_FOLDER, nID);
    QVLOG_PROCESS_ERROR(nRetCode != -1);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL IsRLFileExisted(const char* pcszID)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;
    char szFilePath[MAX_PATH];

    QVLOG_PROCESS_ERROR(pcszID);

    nRetCode = GetRLFilePath(pcszID, szFilePath);
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = g_IsFileExist(szFilePath) != 0;
Exit0:
    return bResult;
}

BOOL GetRLFileSet(int nMaxID, std::vector<char>* paExisted)
{
    BOOL            bResult         = FALSE;
    int             nRetCode        = FALSE;
    QVLISTGAMEFILES pfnListGameFiles = FindListGameFiles();
    KRL_FILE_SET    Set;

    QVLOG_PROCESS_ERROR(paExisted);
    QVLOG_PROCESS_ERROR(nMaxID >= 0 && nMaxID <= 99999999);

    paExisted->assign((size_t)nMaxID + 1, 0);
    if (pfnListGameFiles)
    {
        Set.nMaxID    = nMaxID;
        Set.paExisted = paExisted;
        nRetCode = pfnListGameFiles(REPRESENT_ROOT, AddListedFile, &Set);
        QVLOG_PROCESS_ERROR(nRetCode);
    }
    else
    {
        char szID[12];
        for (int nID = 0; nID <= nMaxID; ++nID)
        {
            snprintf(szID, sizeof(szID), "%d", nID);
            (*paExisted)[nID] = IsRLFileExisted(szID) ? 1 : 0;
        }
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL CreatePathDirectory(const char* pcszFilePath)
{
    BOOL bResult = FALSE;
    char szPath[MAX_PATH];

    QV_PROCESS_ERROR(pcszFilePath);

    snprintf(szPath, sizeof(szPath), "%s", pcszFilePath);

    for (size_t i = 0; szPath[i] != '\0'; ++i)
    {
        char cSeparator = szPath[i];
        if (cSeparator != '\\' && cSeparator != '/')
            continue;
        // a folder that exists already (or cannot be made) is not an error
        // here: the write that needs it reports the failure
        szPath[i] = '\0';
        if (i > 0)
            QVCreateFolder(szPath);
        szPath[i] = cSeparator;
    }

    bResult = TRUE;
Exit0:
    return bResult;
}
