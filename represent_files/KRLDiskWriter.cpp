#include "represent_files/KRLDiskWriter.h"

#include "client/QVSystem.h"
#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent_files/KRLFileOps.h"

#include <assert.h>
#include <errno.h>
#include <memory>
#include <stdlib.h>
#include <string.h>
#include <vector>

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

FILE* CreateFileForWriting(const QVFolder* pFolder, const char* pcszPath)
{
    FILE* pFile = pFolder->CreateNew(KRLGetLastName(pcszPath));
    // a link in the way is the store's own refusal, no error of the system
    if (!pFile && errno != ELOOP)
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

int ReplaceFileByFile(const QVFolder* pFolder, const char* pcszFrom, const char* pcszTo)
{
    if (pFolder->Rename(KRLGetLastName(pcszFrom), KRLGetLastName(pcszTo)))
        return 0;
    NoteWriteError(FALSE);
    return -1;
}

int RemoveFile(const QVFolder* pFolder, const char* pcszPath)
{
    if (pFolder->Remove(KRLGetLastName(pcszPath)))
        return 0;
    NoteWriteError(FALSE);
    return -1;
}

const KRL_DISK_WRITER s_DefaultDiskWriter = {
    CreateFileForWriting, WriteFileBytes, FlushFileToDisk, CloseFile, ReplaceFileByFile, RemoveFile,
};

KRL_DISK_WRITER s_DiskWriter = s_DefaultDiskWriter;

// The temporaries open now, each with the folder it was made in: its rename
// or removal happens there, whatever has the folder's name by then.
struct KTEMP_FILE
{
    FILE*                           pFile;
    std::shared_ptr<const QVFolder> pFolder;
};

std::vector<KTEMP_FILE> s_aTempFile;

// Takes the folder of a temporary out of the list; a temporary not made by
// KRLCreateTempFile is our own mistake, and gets its folder walked anew.
std::shared_ptr<const QVFolder> TakeTempFolder(FILE* pFile, const char* pcszTempPath)
{
    std::shared_ptr<const QVFolder> pFolder;
    const char*                     pcszName = NULL;

    for (size_t i = 0; i < s_aTempFile.size(); ++i)
    {
        if (s_aTempFile[i].pFile != pFile)
            continue;
        pFolder = s_aTempFile[i].pFolder;
        s_aTempFile.erase(s_aTempFile.begin() + (std::ptrdiff_t)i);
        return pFolder;
    }
    assert(!"a temporary file KRLCreateTempFile did not make");
    pFolder = KRLOpenStoreFolder(pcszTempPath, 0, &pcszName);
    return pFolder ? pFolder : std::make_shared<const QVFolder>();
}

// The folder that holds pcszPath, for a change there (its last name in
// *ppcszName); NULL when there is none: a link on the way is logged by the
// walk, any other failure here.
std::shared_ptr<const QVFolder> OpenFolderToChange(const char* pcszPath, const char** ppcszName)
{
    std::shared_ptr<const QVFolder> pFolder = KRLOpenStoreFolder(pcszPath, 0, ppcszName);

    if (!pFolder && errno != ELOOP)
    {
        int nError = errno;
        QVLogPrintf(QVLOG_ERR, "Cannot reach the folder of %s: %s.\n", pcszPath, strerror(nError));
        errno = nError;
    }
    return pFolder;
}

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
    const char*                     pcszName = NULL;
    std::shared_ptr<const QVFolder> pFolder  = KRLOpenStoreFolder(pcszPath, KRLSF_QUIET, &pcszName);

    // a link under Wine counts here: the read that follows refuses it
    return pFolder && pFolder->GetQuickKind(pcszName) == QVNK_FILE;
}

BOOL KRLIsPathGone(const char* pcszPath)
{
    const char*                     pcszName = NULL;
    std::shared_ptr<const QVFolder> pFolder  = KRLOpenStoreFolder(pcszPath, 0, &pcszName);
    QV_NAME_KIND                    eKind    = QVNK_ERROR;

    // a folder on the way that is missing, or a file: nothing below it
    if (!pFolder)
        return errno == ENOENT || errno == ENOTDIR;
    eKind = pFolder->GetQuickKind(pcszName);
    if (eKind == QVNK_LINK)
        QVLogPrintf(QVLOG_ERR, "The represent file store refuses %s: %s is a link.\n", pcszPath, pcszPath);
    return eKind == QVNK_NONE;
}

size_t KRLGetOpenFileSize(FILE* pFile)
{
    long lSize = -1;

    if (fseek(pFile, 0, SEEK_END) == 0)
        lSize = ftell(pFile);
    // a failed seek back also makes the size unknown, since the next read would not begin at the
    // first byte
    if (fseek(pFile, 0, SEEK_SET) != 0)
        lSize = -1;
    return lSize < 0 ? (size_t)-1 : (size_t)lSize;
}

FILE* KRLOpenFileForReading(const char* pcszPath)
{
    FILE*                           pResult     = NULL;
    const char*                     pcszName    = NULL;
    const char*                     pcszRefusal = NULL;
    std::shared_ptr<const QVFolder> pFolder     = KRLOpenStoreFolder(pcszPath, 0, &pcszName);
    int                             nError      = 0;

    QV_PROCESS_ERROR(pFolder);

    pResult = pFolder->OpenForReading(pcszName, &pcszRefusal);
    if (!pResult && pcszRefusal)
    {
        nError = errno;
        if (strcmp(pcszRefusal, QV_REFUSAL_LINK) == 0)
            QVLogPrintf(QVLOG_ERR, "The represent file store refuses %s: %s is a link.\n", pcszPath, pcszPath);
        else
            QVLogPrintf(QVLOG_ERR, "The represent file store refuses %s: it is %s.\n", pcszPath, pcszRefusal);
        errno = nError;
    }
Exit0:
    return pResult;
}

FILE* KRLCreateTempFile(const char* pcszTarget, char* pszTempPath)
{
    FILE*                           pResult  = NULL;
    int                             nRetCode = 0;
    const char*                     pcszName = NULL;
    std::shared_ptr<const QVFolder> pFolder  = KRLOpenStoreFolder(pcszTarget, 0, &pcszName);
    char                            szName[9];

    if (!pFolder)
    {
        if (errno != ELOOP)
            QVLogPrintf(QVLOG_ERR, "Cannot create a temporary file beside %s.\n", pcszTarget);
        goto Exit0;
    }
    // the rename would put the file where a link is, and Windows where it points
    if (pFolder->GetKind(pcszName) == QVNK_LINK)
    {
        QVLogPrintf(QVLOG_ERR, "The represent file store refuses %s: %s is a link.\n", pcszTarget, pcszTarget);
        goto Exit0;
    }

    // a name taken already (a planted file or link, or a rare repeat) is
    // never written through: another name is drawn
    for (int nTry = 0; nTry < 4 && !pResult; ++nTry)
    {
        nRetCode = KRLGetRandomName(szName);
        QV_PROCESS_ERROR(nRetCode);

        nRetCode = snprintf(pszTempPath, MAX_PATH, "%s.%s.tmp", pcszTarget, szName);
        QVLOG_PROCESS_ERROR(nRetCode > 0 && nRetCode < MAX_PATH);

        pResult = s_DiskWriter.pfnCreate(pFolder.get(), pszTempPath);
    }
    if (!pResult)
    {
        QVLogPrintf(QVLOG_ERR, "Cannot create a temporary file beside %s.\n", pcszTarget);
        goto Exit0;
    }
    s_aTempFile.push_back(KTEMP_FILE{pResult, pFolder});
Exit0:
    return pResult;
}

BOOL KRLDeleteFile(const char* pcszPath)
{
    BOOL                            bResult  = FALSE;
    int                             nRetCode = 0;
    const char*                     pcszName = NULL;
    std::shared_ptr<const QVFolder> pFolder  = OpenFolderToChange(pcszPath, &pcszName);

    QV_PROCESS_ERROR(pFolder);

    // a link is never removed in the file's place
    if (pFolder->GetKind(pcszName) == QVNK_LINK)
    {
        QVLogPrintf(QVLOG_ERR, "The represent file store refuses %s: %s is a link.\n", pcszPath, pcszPath);
        goto Exit0;
    }

    nRetCode = s_DiskWriter.pfnRemove(pFolder.get(), pcszPath) == 0;
    QVLOG_PROCESS_ERROR(nRetCode);

    // a read-only mount under Wine answers yes and keeps the file
    if (pFolder->GetQuickKind(pcszName) != QVNK_NONE)
    {
        QVLogPrintf(QVLOG_ERR, "The file %s is still there after it was removed.\n", pcszPath);
        goto Exit0;
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLCreateEmptyFile(const char* pcszPath)
{
    BOOL                            bResult  = FALSE;
    int                             nRetCode = 0;
    FILE*                           pFile    = NULL;
    const char*                     pcszName = NULL;
    std::shared_ptr<const QVFolder> pFolder  = OpenFolderToChange(pcszPath, &pcszName);

    QV_PROCESS_ERROR(pFolder);

    // made exclusively: a name taken, a link too, is never written through
    pFile = s_DiskWriter.pfnCreate(pFolder.get(), pcszPath);
    QVLOG_PROCESS_ERROR(pFile);

    // an empty file is whole once made: one whose close fails stays as it is
    nRetCode = s_DiskWriter.pfnClose(pFile) == 0;
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLCommitTempFile(FILE* pFile, const char* pcszTempPath, const char* pcszTarget)
{
    BOOL                      bResult   = FALSE;
    int                       nFlushed  = -1;
    int                       nClosed   = -1;
    int                       nReplaced = -1;
    std::shared_ptr<const QVFolder> pFolder = TakeTempFolder(pFile, pcszTempPath);

    nFlushed = s_DiskWriter.pfnFlush(pFile);
    nClosed  = s_DiskWriter.pfnClose(pFile);
    pFile    = NULL;
    QVLOG_PROCESS_ERROR(nFlushed == 0);
    QVLOG_PROCESS_ERROR(nClosed == 0);

    // the target is either the old file or the complete new one
    nReplaced = s_DiskWriter.pfnReplace(pFolder.get(), pcszTempPath, pcszTarget);
    QVLOG_PROCESS_ERROR(nReplaced == 0);

    bResult = TRUE;
Exit0:
    if (!bResult)
        s_DiskWriter.pfnRemove(pFolder.get(), pcszTempPath);
    return bResult;
}

void KRLDiscardTempFile(FILE* pFile, const char* pcszTempPath)
{
    std::shared_ptr<const QVFolder> pFolder = TakeTempFolder(pFile, pcszTempPath);

    if (pFile)
        s_DiskWriter.pfnClose(pFile);
    s_DiskWriter.pfnRemove(pFolder.get(), pcszTempPath);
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
