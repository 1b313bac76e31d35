#include "represent_files/KRLDiskWriter.h"

#include "client/QVSystem.h"
#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent_files/KRLFileOps.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace
{

unsigned long s_uLastWriteError = 0;

// The system's word on the call that just failed: on Windows the system
// error code (the C library keeps its own in _doserrno), elsewhere errno.
void NoteWriteError(BOOL bLibraryCall)
{
#ifdef _WIN32
    unsigned long uError = bLibraryCall ? (unsigned long)_doserrno : 0;
    s_uLastWriteError = uError ? uError : (unsigned long)GetLastError();
#else
    (void)bLibraryCall;
    s_uLastWriteError = (unsigned long)errno;
#endif
}

FILE* CreateFileForWriting(const char* pcszPath)
{
    FILE* pFile = QVCreateNewFile(pcszPath);
    if (!pFile)
        NoteWriteError(FALSE);
    return pFile;
}

size_t WriteFileBytes(const void* pvData, size_t uSize, FILE* pFile)
{
    size_t uWritten = 0;

    if (uSize == 0)
        return 0;
    uWritten = fwrite(pvData, 1, uSize, pFile);
    if (uWritten != uSize)
        NoteWriteError(TRUE);
    return uWritten;
}

int FlushFileToDisk(FILE* pFile)
{
    if (QVFlushFileToDisk(pFile))
        return 0;
    NoteWriteError(TRUE);
    return -1;
}

int CloseFile(FILE* pFile)
{
    int nResult = fclose(pFile);
    if (nResult != 0)
        NoteWriteError(TRUE);
    return nResult;
}

int ReplaceFileByFile(const char* pcszFrom, const char* pcszTo)
{
    if (QVReplaceFile(pcszFrom, pcszTo))
        return 0;
    NoteWriteError(FALSE);
    return -1;
}

int RemoveFile(const char* pcszPath)
{
    int nResult = remove(pcszPath);
    if (nResult != 0)
        NoteWriteError(TRUE);
    return nResult;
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

unsigned long KRLGetLastWriteError()
{
    return s_uLastWriteError;
}

void KRLClearLastWriteError()
{
    s_uLastWriteError = 0;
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
    char  szName[9];

    // the rename would put the file wherever a link points
    nRetCode = KRLCheckNoLink(pcszTarget);
    QV_PROCESS_ERROR(nRetCode);

    // a name taken already (a planted file or link, or a rare repeat) is
    // never written through: another name is drawn
    for (int nTry = 0; nTry < 4 && !pResult; ++nTry)
    {
        nRetCode = KRLGetRandomName(szName);
        QV_PROCESS_ERROR(nRetCode);

        nRetCode = snprintf(pszTempPath, MAX_PATH, "%s.%s.tmp", pcszTarget, szName);
        QVLOG_PROCESS_ERROR(nRetCode > 0 && nRetCode < MAX_PATH);

        pResult = s_DiskWriter.pfnCreate(pszTempPath);
    }
    if (!pResult)
        QVLogPrintf(QVLOG_ERR, "Cannot create a temporary file beside %s.\n", pcszTarget);
Exit0:
    return pResult;
}

BOOL KRLDeleteFile(const char* pcszPath)
{
    BOOL bResult  = FALSE;
    int  nRetCode = 0;

    nRetCode = KRLCheckNoLink(pcszPath);
    QV_PROCESS_ERROR(nRetCode);

    nRetCode = s_DiskWriter.pfnRemove(pcszPath) == 0;
    QVLOG_PROCESS_ERROR(nRetCode);

    // a read-only mount under Wine answers yes and keeps the file
    if (!QVIsPathGone(pcszPath))
    {
        QVLogPrintf(QVLOG_ERR, "The file %s is still there after it was removed.\n", pcszPath);
        goto Exit0;
    }

    bResult = TRUE;
Exit0:
    return bResult;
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

BOOL KRLWriteWholeFile(const char* pcszTarget, const void* pvData, size_t uSize, const char* pcszCaller)
{
    BOOL  bResult  = FALSE;
    int   nRetCode = 0;
    FILE* pFile    = NULL;
    char  szTempPath[MAX_PATH];

    pFile = KRLCreateTempFile(pcszTarget, szTempPath);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, pFile);

    nRetCode = (int)s_DiskWriter.pfnWrite(pvData, uSize, pFile);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, (size_t)nRetCode == uSize);

    nRetCode = KRLCommitTempFile(pFile, szTempPath, pcszTarget);
    pFile = NULL;
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

    bResult = TRUE;
Exit0:
    if (pFile)
        KRLDiscardTempFile(pFile, szTempPath);
    return bResult;
}
