#include "represent_files/KRLBackup.h"

#include "client/QVSystem.h"
#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent_files/KRLDiskWriter.h"
#include "represent_files/KRLFileOps.h"
#include "represent_files/KRLFilePath.h"
#include "represent_files/KRLOfficialFiles.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace
{

// stands for the header of a file too short to have one: its cbSize is 0
const KRL_BACKUP_FILE s_NoBackupHeader = {};

// The backup path of an ID (FALSE for a null ID, unlogged); a path that
// cannot be formatted is logged as the caller's.
BOOL GetIDBackupPath(const char* pcszID, char* pszBackupPath, const char* pcszCaller)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;
    char szFilePath[MAX_PATH];

    QV_PROCESS_ERROR(pcszID);

    nRetCode = GetRLFilePath(pcszID, szFilePath);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

    nRetCode = GetBackupFilePath(szFilePath, pszBackupPath);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

// The represent path of an ID and its backup's, refused (logged as the
// caller's) when a folder along them or the backup is a link.
BOOL GetStorePaths(const char* pcszID, char* pszFilePath, char* pszBackupPath, const char* pcszCaller)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    nRetCode = GetRLFilePath(pcszID, pszFilePath);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

    nRetCode = GetBackupFilePath(pszFilePath, pszBackupPath);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

    nRetCode = KRLCheckNoLink(pszBackupPath);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

}  // namespace

BOOL GetBackupFilePath(const char* pcszFilePath, char* pszBackupPath)
{
    int nRetCode = snprintf(pszBackupPath, MAX_PATH, "%s" KRL_BACKUP_SUFFIX, pcszFilePath);
    return nRetCode > 0 && nRetCode < MAX_PATH;
}

KRLBackup::KRLBackup() : m_pvBuffer(NULL), m_uBuffer(0)
{
}

KRLBackup::~KRLBackup()
{
}

BOOL KRLBackup::Init()
{
    BOOL bResult = FALSE;

    QVLOG_PROCESS_ERROR(m_pvBuffer == NULL);

    // freed with free() by the owner at shutdown
    m_pvBuffer = malloc(KRL_BACKUP_BUFFER_SIZE);
    QVLOG_PROCESS_ERROR(m_pvBuffer);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLBackup::IsBackupFileExist(const char* pcszID)
{
    char szBackupPath[MAX_PATH];

    return GetIDBackupPath(pcszID, szBackupPath, "KRLBackup::IsBackupFileExist") && KRLIsFileOnDisk(szBackupPath);
}

BOOL KRLBackup::IsBackupPathTaken(const char* pcszID)
{
    char szBackupPath[MAX_PATH];

    return GetIDBackupPath(pcszID, szBackupPath, "KRLBackup::IsBackupPathTaken") && !KRLIsPathGone(szBackupPath);
}

BOOL KRLBackup::WriteBackupFile(KRL_BACKUP_FILE* prlBKFile, const char* pcszFilePath)
{
    BOOL   bResult  = FALSE;
    int    nRetCode = 0;
    int    nFile    = -1;
    FILE*  pFile    = NULL;
    char   szBackupPath[MAX_PATH];
    char   szTempPath[MAX_PATH];

    QV_PROCESS_ERROR(prlBKFile && pcszFilePath);

    // cbSize bytes of the record are written: never more than it has
    QVLOG_PROCESS_ERROR(prlBKFile->cbSize == sizeof(KRL_BACKUP_FILE));

    prlBKFile->uDataOffset = prlBKFile->cbSize;

    nRetCode = GetBackupFilePath(pcszFilePath, szBackupPath);
    QVLOG_PROCESS_ERROR(nRetCode);

    // written beside the backup file and renamed into place, so a restore
    // never trusts a partial backup
    pFile = KRLCreateTempFile(szBackupPath, szTempPath);
    nFile = pFile ? fileno(pFile) : -1;
    QVLOG_PROCESS_ERROR(nFile != -1);

    nRetCode = (int)KRLGetDiskWriter()->pfnWrite(prlBKFile, prlBKFile->cbSize, pFile);
    QVLOG_PROCESS_ERROR((size_t)nRetCode == prlBKFile->cbSize);

    if (prlBKFile->dwType == RLBK_TYPE_LOOSE)
    {
        QVLOG_PROCESS_ERROR(m_pvBuffer);
        nRetCode = (int)KRLGetDiskWriter()->pfnWrite(m_pvBuffer, m_uBuffer, pFile);
        QVLOG_PROCESS_ERROR((size_t)nRetCode == m_uBuffer);
    }

    nRetCode = KRLCommitTempFile(pFile, szTempPath, szBackupPath);
    pFile = NULL;
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    if (pFile)
        KRLDiscardTempFile(pFile, szTempPath);
    return bResult;
}

BOOL KRLBackup::ReadBackupFile(const char* pcszBackupPath)
{
    BOOL   bResult   = FALSE;
    int    nRetCode  = 0;
    FILE*  pFile     = NULL;
    size_t uFileSize = 0;
    size_t uSize     = 0;

    QV_PROCESS_ERROR(pcszBackupPath);
    QVLOG_PROCESS_ERROR(m_pvBuffer);

    // a folder or a device under a backup's name is a damaged backup
    nRetCode = KRLIsFileOnDisk(pcszBackupPath);
    QVLOG_PROCESS_ERROR(nRetCode);

    pFile = KRLOpenFileForReading(pcszBackupPath);
    QVLOG_PROCESS_ERROR(pFile);

    // the limit is on what follows the header: every backup Backup writes
    // holds a represent file below MAX_FILE_LENGTH and must read back
    uFileSize = KRLGetOpenFileSize(pFile);
    uSize     = uFileSize > sizeof(KRL_BACKUP_FILE) ? uFileSize - sizeof(KRL_BACKUP_FILE) : 0;
    QVLOG_PROCESS_ERROR(uSize < MAX_FILE_LENGTH);

    uSize    = uFileSize;
    nRetCode = (int)fread(m_pvBuffer, 1, uSize, pFile);
    QVLOG_PROCESS_ERROR((size_t)nRetCode == uSize);

    m_uBuffer = (unsigned)uSize;

    bResult = TRUE;
Exit0:
    if (pFile)
    {
        fclose(pFile);
        pFile = NULL;
    }
    return bResult;
}

BOOL KRLBackup::CheckBackupFile(DWORD* pdwType, const char* pcszCaller)
{
    BOOL                   bResult   = FALSE;
    const KRL_BACKUP_FILE* prlBKFile = &s_NoBackupHeader;

    QVLOG_PROCESS_ERROR_IN(pcszCaller, m_pvBuffer);
    if (m_uBuffer >= sizeof(KRL_BACKUP_FILE))
        prlBKFile = (const KRL_BACKUP_FILE*)m_pvBuffer;
    QVLOG_PROCESS_ERROR_IN(pcszCaller, prlBKFile->cbSize == sizeof(KRL_BACKUP_FILE));

    // every field the writer fills can tell a damaged file: a type neither
    // kind, a copy of the size that differs, reserved bytes not zero, and a
    // package backup with content after its header
    QVLOG_PROCESS_ERROR_IN(pcszCaller, prlBKFile->dwType == RLBK_TYPE_LOOSE || prlBKFile->dwType == RLBK_TYPE_PACKAGE);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, prlBKFile->uDataOffset == prlBKFile->cbSize);
    for (size_t i = 0; i < sizeof(prlBKFile->byReserved); ++i)
        QVLOG_PROCESS_ERROR_IN(pcszCaller, prlBKFile->byReserved[i] == 0);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, prlBKFile->dwType == RLBK_TYPE_LOOSE || m_uBuffer == prlBKFile->cbSize);

    if (pdwType)
        *pdwType = prlBKFile->dwType;
    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLBackup::SaveState(const char* pcszFilePath, const char* pcszCaller)
{
    BOOL            bResult  = FALSE;
    int             nRetCode = FALSE;
    FILE*           pFile    = NULL;
    size_t          uSize    = 0;
    KRL_BACKUP_FILE rlBKFile;

    memset(&rlBKFile, 0, sizeof(rlBKFile));
    rlBKFile.cbSize = sizeof(KRL_BACKUP_FILE);

    // Without a loose file the restore only has to remove the one the copy
    // writes: a package backup, whether or not a package answers now (a
    // refused package is repaired later, and the copy must stay undoable).
    rlBKFile.dwType = RLBK_TYPE_PACKAGE;

    nRetCode = KRLIsFileOnDisk(pcszFilePath);
    if (nRetCode)
    {
        rlBKFile.dwType = RLBK_TYPE_LOOSE;

        QVLOG_PROCESS_ERROR_IN(pcszCaller, m_pvBuffer);

        pFile = KRLOpenFileForReading(pcszFilePath);
        QVLOG_PROCESS_ERROR_IN(pcszCaller, pFile);

        uSize = KRLGetOpenFileSize(pFile);
        QVLOG_PROCESS_ERROR_IN(pcszCaller, uSize < MAX_FILE_LENGTH);

        m_uBuffer = (unsigned)uSize;

        uSize = fread(m_pvBuffer, 1, m_uBuffer, pFile);
        QVLOG_PROCESS_ERROR_IN(pcszCaller, uSize == m_uBuffer);

        fclose(pFile);
        pFile = NULL;
    }
    else
    {
        // a folder or a device under the represent file's name is no state
        // a backup can describe
        nRetCode = KRLIsPathGone(pcszFilePath);
        QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);
    }

    nRetCode = WriteBackupFile(&rlBKFile, pcszFilePath);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

    bResult = TRUE;
Exit0:
    if (pFile)
    {
        fclose(pFile);
        pFile = NULL;
    }
    return bResult;
}

BOOL KRLBackup::Backup(const char* pcszID, BOOL* pbWritten)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;
    char szFilePath[MAX_PATH];
    char szBackupPath[MAX_PATH];

    if (pbWritten)
        *pbWritten = FALSE;
    QVLOG_PROCESS_ERROR(pcszID);

    nRetCode = GetStorePaths(pcszID, szFilePath, szBackupPath, "KRLBackup::Backup");
    QV_PROCESS_ERROR(nRetCode);

    // the state is read from the file: never from where a link points
    nRetCode = KRLCheckNoLink(szFilePath);
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = CreatePathDirectory(szFilePath);
    QVLOG_PROCESS_ERROR(nRetCode);

    // A backup on disk already describes the state before the first
    // replacement (a restore and a new backup would write the same file), so
    // it stays as it is; one a restore would refuse stops the replacement.
    nRetCode = KRLIsPathGone(szBackupPath);
    if (!nRetCode)
    {
        nRetCode = ReadBackupFile(szBackupPath);
        QVLOG_PROCESS_ERROR(nRetCode);

        nRetCode = CheckBackupFile(NULL, "KRLBackup::Backup");
        QVLOG_PROCESS_ERROR(nRetCode);
        goto Exit1;
    }

    nRetCode = SaveState(szFilePath, "KRLBackup::Backup");
    QVLOG_PROCESS_ERROR(nRetCode);
    if (pbWritten)
        *pbWritten = TRUE;

Exit1:
    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLBackup::Restore(const char* pcszID)
{
    BOOL                   bResult   = FALSE;
    int                    nRetCode  = FALSE;
    DWORD                  dwType    = 0;
    char                   szFilePath[MAX_PATH];
    char                   szBackupPath[MAX_PATH];

    QVLOG_PROCESS_ERROR(pcszID);

    nRetCode = GetStorePaths(pcszID, szFilePath, szBackupPath, "KRLBackup::Restore");
    QV_PROCESS_ERROR(nRetCode);

    nRetCode = KRLIsPathGone(szBackupPath);
    if (nRetCode)
    {
        bResult = TRUE;
        goto Exit0;
    }

    // the whole backup is in memory and checked before anything on disk changes
    nRetCode = ReadBackupFile(szBackupPath);
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = CheckBackupFile(&dwType, "KRLBackup::Restore");
    QVLOG_PROCESS_ERROR(nRetCode);

    if (dwType == RLBK_TYPE_LOOSE)
    {
        // renamed over the replaced file: until then the loose file is whole
        nRetCode = KRLWriteWholeFile(szFilePath, (const BYTE*)m_pvBuffer + sizeof(KRL_BACKUP_FILE),
                                  m_uBuffer - sizeof(KRL_BACKUP_FILE), "KRLBackup::Restore");
        QV_PROCESS_ERROR(nRetCode);
    }
    else
    {
        // without the loose file the package copy is used again
        nRetCode = KRLIsPathGone(szFilePath);
        if (!nRetCode)
        {
            nRetCode = KRLDeleteFile(szFilePath);
            QVLOG_PROCESS_ERROR(nRetCode);
        }
    }

    // only now that the saved state is back may the backup go
    nRetCode = KRLDeleteFile(szBackupPath);
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLBackup::ReadNewFile(const char* pcszNewID)
{
    BOOL     bResult  = FALSE;
    int      nRetCode = FALSE;
    unsigned uSize    = 0;
    char     szNewPath[MAX_PATH];

    QVLOG_PROCESS_ERROR_IN("KRLBackup::CreateNewFile", pcszNewID);

    nRetCode = GetRLFilePath(pcszNewID, szNewPath);
    QVLOG_PROCESS_ERROR_IN("KRLBackup::CreateNewFile", nRetCode);

    nRetCode = CreatePathDirectory(szNewPath);
    QVLOG_PROCESS_ERROR_IN("KRLBackup::CreateNewFile", nRetCode);

    QVLOG_PROCESS_ERROR_IN("KRLBackup::CreateNewFile", m_pvBuffer);

    // from a package or loose, also a file an earlier replacement wrote; a
    // file too large for the buffer is refused before it is read
    nRetCode = KRLReadGameFile(szNewPath, FALSE, m_pvBuffer, &uSize, "KRLBackup::CreateNewFile");
    QV_PROCESS_ERROR(nRetCode);

    m_uBuffer = uSize;

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLBackup::WriteNewFile(const char* pcszOldID)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;
    char szOldPath[MAX_PATH];

    QVLOG_PROCESS_ERROR_IN("KRLBackup::CreateNewFile", pcszOldID);
    QVLOG_PROCESS_ERROR_IN("KRLBackup::CreateNewFile", m_pvBuffer);

    nRetCode = GetRLFilePath(pcszOldID, szOldPath);
    QVLOG_PROCESS_ERROR_IN("KRLBackup::CreateNewFile", nRetCode);

    // renamed over the old ID's file: a failure leaves it as it was
    nRetCode = KRLWriteWholeFile(szOldPath, m_pvBuffer, m_uBuffer, "KRLBackup::CreateNewFile");
    QV_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLBackup::CreateNewFile(const char* pcszNewID, const char* pcszOldID)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    QVLOG_PROCESS_ERROR(pcszNewID);
    QVLOG_PROCESS_ERROR(pcszOldID);

    nRetCode = ReadNewFile(pcszNewID);
    QV_PROCESS_ERROR(nRetCode);

    nRetCode = WriteNewFile(pcszOldID);
    QV_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}
