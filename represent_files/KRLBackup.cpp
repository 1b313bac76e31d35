#include "represent_files/KRLBackup.h"

#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent_files/KRLDiskWriter.h"
#include "represent_files/KRLFilePath.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace
{

// stands for the header of a file too short to have one: its cbSize is 0
const KRL_BACKUP_FILE s_NoBackupHeader = {};

BOOL GetBackupFilePath(const char* pcszFilePath, char* pszBackupPath)
{
    int nRetCode = snprintf(pszBackupPath, MAX_PATH, "%s.bak", pcszFilePath);
    return nRetCode > 0 && nRetCode < MAX_PATH;
}

}  // namespace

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
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;
    char szFilePath[MAX_PATH];
    char szBackupPath[MAX_PATH];

    QV_PROCESS_ERROR(pcszID);

    nRetCode = GetRLFilePath(pcszID, szFilePath);
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = GetBackupFilePath(szFilePath, szBackupPath);
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = KRLIsFileOnDisk(szBackupPath);
Exit0:
    return bResult;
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

    pFile = fopen(pcszBackupPath, "rb");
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

BOOL KRLBackup::Backup(const char* pcszID)
{
    BOOL            bResult  = FALSE;
    int             nRetCode = FALSE;
    FILE*           pFile    = NULL;
    size_t          uSize    = 0;
    KRL_BACKUP_FILE rlBKFile;
    char            szFilePath[MAX_PATH];

    memset(&rlBKFile, 0, sizeof(rlBKFile));
    rlBKFile.cbSize = sizeof(KRL_BACKUP_FILE);

    QVLOG_PROCESS_ERROR(pcszID);

    // an ID replaced before goes back to its saved state first, so the new
    // backup still describes the state before the first replacement
    nRetCode = IsBackupFileExist(pcszID);
    if (nRetCode)
    {
        nRetCode = Restore(pcszID);
        QVLOG_PROCESS_ERROR(nRetCode);
    }

    nRetCode = GetRLFilePath(pcszID, szFilePath);
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = CreatePathDirectory(szFilePath);
    QVLOG_PROCESS_ERROR(nRetCode);

    rlBKFile.dwType = RLBK_TYPE_PACKAGE;

    // The loose file is looked for first: the copy overwrites it whether or
    // not the file system (which may look in another folder than the
    // current one) knows it, so its bytes are saved in every case.
    nRetCode = KRLIsFileOnDisk(szFilePath);
    if (!nRetCode)
    {
        // a file that exists nowhere has no state to save
        nRetCode = g_IsFileExist(szFilePath);
        if (!nRetCode)
        {
            bResult = TRUE;
            goto Exit0;
        }
    }
    else
    {
        rlBKFile.dwType = RLBK_TYPE_LOOSE;

        QVLOG_PROCESS_ERROR(m_pvBuffer);

        pFile = fopen(szFilePath, "rb");
        QVLOG_PROCESS_ERROR(pFile);

        uSize = KRLGetOpenFileSize(pFile);
        QVLOG_PROCESS_ERROR(uSize < MAX_FILE_LENGTH);

        m_uBuffer = (unsigned)uSize;

        uSize = fread(m_pvBuffer, 1, m_uBuffer, pFile);
        QVLOG_PROCESS_ERROR(uSize == m_uBuffer);

        fclose(pFile);
        pFile = NULL;
    }

    nRetCode = WriteBackupFile(&rlBKFile, szFilePath);
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    if (pFile)
    {
        fclose(pFile);
        pFile = NULL;
    }
    return bResult;
}

BOOL KRLBackup::Restore(const char* pcszID)
{
    BOOL                   bResult   = FALSE;
    int                    nRetCode  = FALSE;
    FILE*                  pFile     = NULL;
    size_t                 uSize     = 0;
    const KRL_BACKUP_FILE* prlBKFile = NULL;
    char                   szFilePath[MAX_PATH];
    char                   szBackupPath[MAX_PATH];
    char                   szTempPath[MAX_PATH];

    QVLOG_PROCESS_ERROR(pcszID);

    nRetCode = GetRLFilePath(pcszID, szFilePath);
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = GetBackupFilePath(szFilePath, szBackupPath);
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = KRLIsFileOnDisk(szBackupPath);
    if (!nRetCode)
    {
        bResult = TRUE;
        goto Exit0;
    }

    // the whole backup is in memory before anything on disk changes
    nRetCode = ReadBackupFile(szBackupPath);
    QVLOG_PROCESS_ERROR(nRetCode);

    prlBKFile = (const KRL_BACKUP_FILE*)m_pvBuffer;
    if (m_uBuffer < sizeof(KRL_BACKUP_FILE))
        prlBKFile = &s_NoBackupHeader;
    QVLOG_PROCESS_ERROR(prlBKFile->cbSize == sizeof(KRL_BACKUP_FILE));

    if (prlBKFile->dwType == RLBK_TYPE_LOOSE)
    {
        // renamed over the replaced file: until then the loose file is whole
        pFile = KRLCreateTempFile(szFilePath, szTempPath);
        QVLOG_PROCESS_ERROR(pFile);

        uSize    = m_uBuffer - prlBKFile->cbSize;
        nRetCode = (int)KRLGetDiskWriter()->pfnWrite((const BYTE*)m_pvBuffer + prlBKFile->cbSize, uSize, pFile);
        QVLOG_PROCESS_ERROR((size_t)nRetCode == uSize);

        nRetCode = KRLCommitTempFile(pFile, szTempPath, szFilePath);
        pFile = NULL;
        QVLOG_PROCESS_ERROR(nRetCode);
    }
    else
    {
        // without the loose file the package copy is used again
        nRetCode = KRLIsFileOnDisk(szFilePath);
        if (nRetCode)
        {
            nRetCode = KRLGetDiskWriter()->pfnRemove(szFilePath) == 0;
            QVLOG_PROCESS_ERROR(nRetCode);
        }
    }

    // only now that the saved state is back may the backup go
    nRetCode = KRLGetDiskWriter()->pfnRemove(szBackupPath) == 0;
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    if (pFile)
        KRLDiscardTempFile(pFile, szTempPath);
    return bResult;
}

BOOL KRLBackup::CreateNewFile(const char* pcszNewID, const char* pcszOldID)
{
    BOOL         bResult  = FALSE;
    int          nRetCode = FALSE;
    IQVDataFile* piFile   = NULL;
    FILE*        pFile    = NULL;
    size_t       uSize    = 0;
    char         szNewPath[MAX_PATH];
    char         szOldPath[MAX_PATH];
    char         szTempPath[MAX_PATH];

    QVLOG_PROCESS_ERROR(pcszNewID);
    QVLOG_PROCESS_ERROR(pcszOldID);

    nRetCode = GetRLFilePath(pcszNewID, szNewPath);
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = CreatePathDirectory(szNewPath);
    QVLOG_PROCESS_ERROR(nRetCode);

    QVLOG_PROCESS_ERROR(m_pvBuffer);

    // from a package or loose, also a file an earlier replacement wrote
    piFile = g_OpenFile(szNewPath, 0, 0);
    QVLOG_PROCESS_ERROR(piFile);

    uSize = piFile->GetSize();
    QVLOG_PROCESS_ERROR(uSize < MAX_FILE_LENGTH);

    nRetCode = (int)piFile->Read(m_pvBuffer, (DWORD)uSize);
    QVLOG_PROCESS_ERROR((size_t)nRetCode == uSize);

    m_uBuffer = (unsigned)uSize;

    nRetCode = GetRLFilePath(pcszOldID, szOldPath);
    QVLOG_PROCESS_ERROR(nRetCode);

    // renamed over the old ID's file: a failure leaves it as it was
    pFile = KRLCreateTempFile(szOldPath, szTempPath);
    QVLOG_PROCESS_ERROR(pFile);

    nRetCode = (int)KRLGetDiskWriter()->pfnWrite(m_pvBuffer, uSize, pFile);
    QVLOG_PROCESS_ERROR((size_t)nRetCode == uSize);

    nRetCode = KRLCommitTempFile(pFile, szTempPath, szOldPath);
    pFile = NULL;
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    if (pFile)
        KRLDiscardTempFile(pFile, szTempPath);
    if (piFile)
    {
        piFile->Release();
        piFile = NULL;
    }
    return bResult;
}
