#include "represent_files/KRLDiskWriter.h"

#include "client/QVSystem.h"
#include "platform/QVBase.h"
#include "platform/QVCheck.h"

#include <string.h>

namespace
{

FILE* CreateFileForWriting(const char* pcszPath)
{
    return fopen(pcszPath, "wb");
}

size_t WriteFileBytes(const void* pvData, size_t uSize, FILE* pFile)
{
    if (uSize == 0)
        return 0;
    return fwrite(pvData, 1, uSize, pFile);
}

int FlushFileToDisk(FILE* pFile)
{
    return QVFlushFileToDisk(pFile) ? 0 : -1;
}

int CloseFile(FILE* pFile)
{
    return fclose(pFile);
}

int ReplaceFileByFile(const char* pcszFrom, const char* pcszTo)
{
    return QVReplaceFile(pcszFrom, pcszTo) ? 0 : -1;
}

int RemoveFile(const char* pcszPath)
{
    return remove(pcszPath);
}

const KRL_DISK_WRITER s_DefaultDiskWriter = {
    CreateFileForWriting, WriteFileBytes, FlushFileToDisk, CloseFile, ReplaceFileByFile, RemoveFile,
};

KRL_DISK_WRITER s_DiskWriter = s_DefaultDiskWriter;

}  // namespace

KRL_DISK_WRITER* KRLGetDiskWriter()
{
    return &s_DiskWriter;
}

const KRL_DISK_WRITER& KRLGetDefaultDiskWriter()
{
    return s_DefaultDiskWriter;
}

BOOL KRLIsFileOnDisk(const char* pcszPath)
{
    BOOL bResult = FALSE;

    QV_PROCESS_ERROR(pcszPath);

    bResult = QVIsFile(pcszPath);
Exit0:
    return bResult;
}

size_t KRLGetOpenFileSize(FILE* pFile)
{
    long lSize = -1;

    if (fseek(pFile, 0, SEEK_END) == 0)
        lSize = ftell(pFile);
    if (fseek(pFile, 0, SEEK_SET) != 0)
        lSize = -1;
    return lSize < 0 ? (size_t)-1 : (size_t)lSize;
}

FILE* KRLCreateTempFile(const char* pcszTarget, char* pszTempPath)
{
    FILE* pResult  = NULL;
    int   nRetCode = 0;

    nRetCode = snprintf(pszTempPath, MAX_PATH, "%s.tmp", pcszTarget);
    QVLOG_PROCESS_ERROR(nRetCode > 0 && nRetCode < MAX_PATH);

    pResult = s_DiskWriter.pfnCreate(pszTempPath);
Exit0:
    return pResult;
}

BOOL KRLCommitTempFile(FILE* pFile, const char* pcszTempPath, const char* pcszTarget)
{
    BOOL bResult    = FALSE;
    int  nFlushed   = -1;
    int  nClosed    = -1;
    int  nReplaced  = -1;

    nFlushed = s_DiskWriter.pfnFlush(pFile);
    nClosed  = s_DiskWriter.pfnClose(pFile);
    pFile    = NULL;
    QVLOG_PROCESS_ERROR(nFlushed == 0);
    QVLOG_PROCESS_ERROR(nClosed == 0);

    // the target is either the old file or the complete new one
    nReplaced = s_DiskWriter.pfnReplace(pcszTempPath, pcszTarget);
    QVLOG_PROCESS_ERROR(nReplaced == 0);

    bResult = TRUE;
Exit0:
    if (!bResult)
        s_DiskWriter.pfnRemove(pcszTempPath);
    return bResult;
}

void KRLDiscardTempFile(FILE* pFile, const char* pcszTempPath)
{
    if (pFile)
        s_DiskWriter.pfnClose(pFile);
    s_DiskWriter.pfnRemove(pcszTempPath);
}
