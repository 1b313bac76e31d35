#include "client/QVClientSetup.h"

#include "client/QVSystem.h"
#include "platform/QVCheck.h"
#include "represent_files/KRLOfficialFiles.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <string>

namespace
{

BOOL     s_bLogInit = FALSE;                        // the log is open
QVFolder s_LogFolder;                               // "logs", held while the log is open

// relative game paths are looked up in the client folder first
void SetClientRoot(const char* pcszClientFolder)
{
    g_SetRootPath(NULL);
    g_SetFilePath("");
    g_SetPriorRootPath(pcszClientFolder);
    KRLSetClientFolder(pcszClientFolder);
}

}  // namespace

BOOL FillLogParam(const char* pcszCurrentDirectory, const char* pcszIdent, QVLOG_PARAM* pParam)
{
    BOOL bResult  = FALSE;
    int  nRetCode = 0;

    QVLOG_PROCESS_ERROR(pcszCurrentDirectory);
    QVLOG_PROCESS_ERROR(pcszIdent);
    QVLOG_PROCESS_ERROR(pParam);

    memset(pParam, 0, sizeof(*pParam));

    // a longer directory is cut: snprintf always terminates the field
    nRetCode = snprintf(pParam->szPath, sizeof(pParam->szPath), "%s" QV_PATH_SEPARATOR "%s", pcszCurrentDirectory, "logs");
    QVLOG_PROCESS_ERROR(nRetCode > 0);

    nRetCode = snprintf(pParam->szIdent, sizeof(pParam->szIdent), "%s", pcszIdent);
    // snprintf returns the length it wanted to write, so a result equal to the field's size
    // already means a cut ident. Such an ident is refused, as is an empty one, whereas the
    // directory above may be cut.
    QVLOG_PROCESS_ERROR(nRetCode > 0 && nRetCode < (int)sizeof(pParam->szIdent));

    pParam->dwOptions     = 1;
    pParam->dwMaxFileSize = 131072;

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL OpenClientLog(const char* pcszIdent)
{
    BOOL        bResult  = FALSE;
    int         nRetCode = FALSE;
    std::string strLink;
    char        szCurrentDirectory[MAX_PATH];
    QVLOG_PARAM LogParam;

    memset(&LogParam, 0, sizeof(LogParam));

    // a directory longer than the buffer is a failure too, not a cut path
    QV_PROCESS_ERROR(QVGetCurrentFolder(szCurrentDirectory, sizeof(szCurrentDirectory)));

    nRetCode = FillLogParam(szCurrentDirectory, pcszIdent, &LogParam);
    QV_PROCESS_ERROR(nRetCode);

    CloseClientLog();

    // The base library opens its own file in the folder; what the program
    // can do is make "logs" itself, refuse a link there, and hold it open
    // (on Windows no other program renames it meanwhile) while the log is.
    nRetCode = s_LogFolder.Open(szCurrentDirectory, "logs", TRUE, &strLink);
    if (!nRetCode)
    {
        fprintf(stderr, "%s: the log folder %s cannot be used: %s\n", pcszIdent, LogParam.szPath,
                strLink.empty() ? strerror(errno) : "it is a link");
        goto Exit0;
    }

    nRetCode = QVLogInit(&LogParam, NULL);
    QV_PROCESS_ERROR(nRetCode);
    s_bLogInit = TRUE;

    bResult = TRUE;
Exit0:
    if (!bResult)
        CloseClientLog();
    return bResult;
}

void CloseClientLog()
{
    if (s_bLogInit)
    {
        QVLogUnInit(NULL);
        s_bLogInit = FALSE;
    }
    s_LogFolder.Close();
}

// Returns TRUE even when a list is refused; only pbRefused, which may be NULL, tells the caller. A
// list that does not exist is not a refusal, and a refused package.ini does not keep
// NewPackageList.txt from being loaded.
BOOL InitPackageFiles(BOOL* pbRefused)
{
    int  nRetCode = FALSE;
    BOOL bRefused = FALSE;

    g_SetFindFileMode(0);

    if (g_IsFileExist("package.ini"))
        bRefused = !g_LoadPackageFiles("package.ini", "NuvClient");

    if (g_IsFileExist("NewPackageList.txt"))
    {
        g_SetPackageVersion(1);
        nRetCode = QVPack_LoadPackageFiles("NewPackageList.txt", 4, 1);
        if (!nRetCode)
            QVLogPrintf(QVLOG_ERR, "Load PackageList Failed!\n");
        bRefused = bRefused || !nRetCode;
    }

    if (pbRefused)
        *pbRefused = bRefused;
    return TRUE;
}

BOOL PrepareClientFiles(const char* pcszClientFolder, BOOL* pbRefused)
{
    BOOL bResult = FALSE;

    // With no folder given, the call returns FALSE before InitPackageFiles, so *pbRefused keeps
    // whatever the caller put there.
    QVLOG_PROCESS_ERROR(pcszClientFolder);

    SetClientRoot(pcszClientFolder);

    bResult = InitPackageFiles(pbRefused);
Exit0:
    return bResult;
}

BOOL ResetClientFiles(const char* pcszClientFolder)
{
    BOOL bResult = FALSE;

    QVLOG_PROCESS_ERROR(pcszClientFolder);

    g_ClearPackageFiles();
    SetClientRoot(pcszClientFolder);
    g_SetFindFileMode(0);

    bResult = TRUE;
Exit0:
    return bResult;
}

void ClearClientPackages()
{
    QVPack_ClearPackageFiles();
    g_ClearPackageFiles();
}

void ReleaseClientFiles()
{
    ClearClientPackages();
    g_SetPriorRootPath("");
}
