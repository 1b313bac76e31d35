#include "represent_files/KRLFilePath.h"

#include "platform/QVBase.h"
#include "platform/QVCheck.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#endif

namespace
{

const char* const REPRESENT_ROOT   = "represent/rl";
const int         IDS_PER_FOLDER   = 400;

void MakeDirectory(const char* pcszPath)
{
#ifdef _WIN32
    _mkdir(pcszPath);
#else
    mkdir(pcszPath, 0777);
#endif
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
            MakeDirectory(szPath);
        szPath[i] = cSeparator;
    }

    bResult = TRUE;
Exit0:
    return bResult;
}
