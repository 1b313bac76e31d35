#include "represent_files/KRLFileStore.h"

#include "client/QVSystem.h"
#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent_files/KRLDiskWriter.h"
#include "represent_files/KRLFilePath.h"
#include "represent_files/KRLOfficialFiles.h"
#include "represent_files/KRLRepresentID.h"
#include "represent_files/KRLStoreFiles.h"

#include <algorithm>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace
{

void LogKeptID(const char* pcszID)
{
    QVLogPrintf(QVLOG_INFO, "Represent ID %s is kept with its backup: its file changed after the replacement.\n",
                pcszID);
}

// A regular file of at most uCapacity bytes, read whole; FALSE for anything
// else, unlogged (the caller knows what that means).
BOOL ReadSmallFile(const char* pcszPath, void* pvBuffer, size_t uCapacity, size_t* puSize)
{
    BOOL   bResult = FALSE;
    FILE*  pFile   = NULL;
    size_t uSize   = 0;

    QV_PROCESS_ERROR(KRLIsFileOnDisk(pcszPath));
    pFile = fopen(pcszPath, "rb");
    QV_PROCESS_ERROR(pFile);
    // the size first: a larger file is not read
    uSize = KRLGetOpenFileSize(pFile);
    QV_PROCESS_ERROR(uSize <= uCapacity);
    QV_PROCESS_ERROR(uSize == 0 || fread(pvBuffer, 1, uSize, pFile) == uSize);

    *puSize = uSize;
    bResult = TRUE;
Exit0:
    if (pFile)
        fclose(pFile);
    return bResult;
}

void LogNotOverwritten(const char* pcszID)
{
    QVLogPrintf(QVLOG_INFO, "Represent ID %s is not replaced: its file changed after the store wrote it.\n", pcszID);
}

}  // namespace

BOOL GetRecordFilePath(const char* pcszFilePath, char* pszRecordPath)
{
    int nRetCode = snprintf(pszRecordPath, MAX_PATH, "%s" KRL_RECORD_SUFFIX, pcszFilePath);
    return nRetCode > 0 && nRetCode < MAX_PATH;
}

KRLFileStore::KRLFileStore() : m_pfnReload(NULL), m_pvReloadOwner(NULL)
{
}

KRLFileStore::~KRLFileStore()
{
}

BOOL KRLFileStore::Init()
{
    return m_Backup.Init();
}

void KRLFileStore::UnInit()
{
    free(m_Backup.m_pvBuffer);
    m_Backup.m_pvBuffer = NULL;
}

void KRLFileStore::SetKnownIDs(const std::vector<DWORD>& aID)
{
    m_aKnownID = aID;
    std::sort(m_aKnownID.begin(), m_aKnownID.end());
}

void KRLFileStore::SetReload(PFN_KRL_RELOAD pfnReload, void* pvOwner)
{
    m_pfnReload     = pfnReload;
    m_pvReloadOwner = pvOwner;
}

BOOL KRLFileStore::IsKnownID(const char* pcszID) const
{
    // "-1" is 4294967295, as the table files it
    return pcszID && std::binary_search(m_aKnownID.begin(), m_aKnownID.end(), (DWORD)RLStringToInteger(pcszID));
}

// ---------------------------------------------------------------- the record

KRLFileStore::KRECORD_STATE KRLFileStore::CheckRecord(const char* pcszFilePath, KRL_RECORD_FILE* pRecord)
{
    KRECORD_STATE eState = RECORD_CHANGED;
    size_t        uSize  = 0;
    BYTE          abyDigest[KRL_DIGEST_SIZE];
    char          szRecordPath[MAX_PATH];

    memset(pRecord, 0, sizeof(*pRecord));
    QVLOG_PROCESS_ERROR(m_Backup.m_pvBuffer);
    QVLOG_PROCESS_ERROR(GetRecordFilePath(pcszFilePath, szRecordPath));
    if (QVIsPathGone(szRecordPath))
    {
        eState = RECORD_NONE;
        goto Exit0;
    }

    // anything but a record the store writes under the name tells of
    // another writer
    QV_PROCESS_ERROR(ReadSmallFile(szRecordPath, pRecord, sizeof(*pRecord), &uSize));
    QV_PROCESS_ERROR(uSize == sizeof(*pRecord));
    QV_PROCESS_ERROR(pRecord->dwMagic == RLRC_MAGIC && pRecord->cbSize == sizeof(*pRecord));
    QV_PROCESS_ERROR(pRecord->uFileSize < MAX_FILE_LENGTH);

    QV_PROCESS_ERROR(IsFileAsRecorded(pcszFilePath, *pRecord));

    eState = RECORD_OURS;
Exit0:
    if (eState == RECORD_CHANGED)
        memset(pRecord, 0, sizeof(*pRecord));
    return eState;
}

BOOL KRLFileStore::IsFileAsRecorded(const char* pcszFilePath, const KRL_RECORD_FILE& rRecord)
{
    BOOL   bResult = FALSE;
    size_t uSize   = 0;
    BYTE   abyDigest[KRL_DIGEST_SIZE];

    // a file that is gone holds nothing a restore could lose
    if (QVIsPathGone(pcszFilePath))
    {
        bResult = TRUE;
        goto Exit0;
    }
    QV_PROCESS_ERROR(ReadSmallFile(pcszFilePath, m_Backup.m_pvBuffer, rRecord.uFileSize, &uSize));
    QV_PROCESS_ERROR(uSize == rRecord.uFileSize);
    KRLDigestBytes(m_Backup.m_pvBuffer, uSize, abyDigest);
    QV_PROCESS_ERROR(memcmp(abyDigest, rRecord.abyDigest, sizeof(abyDigest)) == 0);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLFileStore::DropRecord(const char* pcszFilePath)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;
    char szRecordPath[MAX_PATH];

    nRetCode = GetRecordFilePath(pcszFilePath, szRecordPath);
    QVLOG_PROCESS_ERROR(nRetCode);
    if (!QVIsPathGone(szRecordPath))
    {
        nRetCode = KRLDeleteFile(szRecordPath);
        QVLOG_PROCESS_ERROR(nRetCode);
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLFileStore::WriteRecord(const char* pcszFilePath, const KRL_RECORD_FILE& rRecord)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;
    char szRecordPath[MAX_PATH];

    nRetCode = GetRecordFilePath(pcszFilePath, szRecordPath);
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = KRLWriteWholeFile(szRecordPath, &rRecord, sizeof(rRecord), "KRLFileStore::WriteRecord");
    QV_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

void KRLFileStore::KeepRecord(const char* pcszFilePath, KRECORD_STATE eState, const KRL_RECORD_FILE& rRecord)
{
    KRL_RECORD_FILE Now;

    // only the store's record, of the bytes still there: a record is never
    // written of other bytes than the file's
    if (eState != RECORD_OURS || rRecord.dwMagic != RLRC_MAGIC)
        return;
    if (CheckRecord(pcszFilePath, &Now) != RECORD_NONE || !IsFileAsRecorded(pcszFilePath, rRecord))
        return;
    QVLOG_CHECK_ERROR(WriteRecord(pcszFilePath, rRecord));
}

// ---------------------------------------------------------------- writes

BOOL KRLFileStore::LockForWriting(KRLStoreLock* pLock)
{
    // the one place the store's lock is taken
    return pLock->Lock();
}

BOOL KRLFileStore::Reload()
{
    return m_pfnReload ? m_pfnReload(m_pvReloadOwner) : TRUE;
}

KRL_STORE_OUTCOME KRLFileStore::Replace(const char* pcszOldID, const char* pcszNewID, KRL_NEW_BYTES eBytes,
                                        BOOL bForce, const char* pcszCaller)
{
    KRL_STORE_OUTCOME eOutcome = RLSO_FAILED;
    int               nRetCode = FALSE;
    BOOL              bFresh   = FALSE;
    BOOL              bDropped = FALSE;
    BOOL              bWritten = FALSE;
    KRECORD_STATE     eState   = RECORD_NONE;
    KRLStoreLock      StoreLock;
    KRL_RECORD_FILE   Record;
    char              szFilePath[MAX_PATH];
    char              szBackupPath[MAX_PATH];

    memset(&Record, 0, sizeof(Record));
    QVLOG_PROCESS_ERROR_IN(pcszCaller, pcszNewID);

    // nothing is replaced before an NPC with a record is shown, nor by an
    // NPC the table does not know
    if (!pcszOldID || !IsKnownID(pcszOldID) || !IsKnownID(pcszNewID))
    {
        eOutcome = RLSO_UNKNOWN;
        goto Exit1;
    }
    // an NPC copied onto itself gets its official file back, as the
    // restore before its backup would give
    if (RLStringToInteger(pcszOldID) == RLStringToInteger(pcszNewID))
        eBytes = RLNB_OFFICIAL;

    nRetCode = GetRLFilePath(pcszOldID, szFilePath);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

    // the decision what to back up reads the disk: no other writer between
    nRetCode = LockForWriting(&StoreLock);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

    eState = CheckRecord(szFilePath, &Record);
    if (eState == RECORD_CHANGED && !bForce)
    {
        LogNotOverwritten(pcszOldID);
        eOutcome = RLSO_CHANGED;
        goto Exit1;
    }

    // the backup always comes first: the old state is saved before the copy
    nRetCode = m_Backup.Backup(pcszOldID, &bFresh);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

    // the new bytes are read whole before the old file changes
    if (eBytes == RLNB_OFFICIAL)
        nRetCode = KRLReadOfficialBytes(m_Backup, pcszNewID, "KRLBackup::CreateNewFile");
    else
        nRetCode = m_Backup.ReadNewFile(pcszNewID);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

    // a kill from here on leaves no record, never one of other bytes
    nRetCode = DropRecord(szFilePath);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);
    bDropped = eState != RECORD_NONE;

    nRetCode = m_Backup.WriteNewFile(pcszOldID);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);
    bWritten = TRUE;

    // the replacement stands without its record (it restores as any
    // backup does); only a later change would go unseen
    Record.dwMagic   = RLRC_MAGIC;
    Record.cbSize    = sizeof(Record);
    Record.uFileSize = m_Backup.m_uBuffer;
    KRLDigestBytes(m_Backup.m_pvBuffer, m_Backup.m_uBuffer, Record.abyDigest);
    QVLOG_CHECK_ERROR(WriteRecord(szFilePath, Record));

    eOutcome = RLSO_DONE;
Exit1:
    StoreLock.Unlock();
    // the represent library reads the files again, also when nothing changed
    Reload();
Exit0:
    if (eOutcome == RLSO_FAILED && !bWritten)
    {
        // a replacement that did not happen leaves no backup of its own,
        // and the record of the file it did not change
        if (bFresh)
            QVLOG_CHECK_ERROR(GetBackupFilePath(szFilePath, szBackupPath) && KRLDeleteFile(szBackupPath));
        if (bDropped)
            KeepRecord(szFilePath, eState, Record);
    }
    return eOutcome;
}

BOOL KRLFileStore::RestoreID(const char* pcszID, const char* pcszFilePath, KRECORD_STATE eState,
                             const KRL_RECORD_FILE& rRecord)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    // the record goes first: a kill leaves the backup without one, which
    // restores as any backup does
    nRetCode = DropRecord(pcszFilePath);
    QV_PROCESS_ERROR(nRetCode);

    nRetCode = m_Backup.Restore(pcszID);
    if (!nRetCode)
    {
        KeepRecord(pcszFilePath, eState, rRecord);
        goto Exit0;
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

KRL_STORE_OUTCOME KRLFileStore::Restore(const char* pcszID, BOOL bForce, const char* pcszCaller, BOOL* pbRestored)
{
    KRL_STORE_OUTCOME eOutcome = RLSO_FAILED;
    int               nRetCode = FALSE;
    KRECORD_STATE     eState   = RECORD_NONE;
    KRLStoreLock      StoreLock;
    KRL_RECORD_FILE   Record;
    char              szFilePath[MAX_PATH];

    if (pbRestored)
        *pbRestored = FALSE;
    QVLOG_PROCESS_ERROR_IN(pcszCaller, pcszID);

    // nothing to restore writes nothing, so it takes no lock either
    if (!m_Backup.IsBackupPathTaken(pcszID))
    {
        eOutcome = RLSO_DONE;
        goto Exit1;
    }

    nRetCode = GetRLFilePath(pcszID, szFilePath);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

    nRetCode = LockForWriting(&StoreLock);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

    // a file changed after the replacement is newer than its backup: a
    // restore would lose it
    eState = CheckRecord(szFilePath, &Record);
    if (eState == RECORD_CHANGED && !bForce && m_Backup.IsBackupFileExist(pcszID))
    {
        LogKeptID(pcszID);
        eOutcome = RLSO_CHANGED;
        goto Exit1;
    }

    nRetCode = RestoreID(pcszID, szFilePath, eState, Record);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);
    if (pbRestored)
        *pbRestored = TRUE;

    eOutcome = RLSO_DONE;
Exit1:
    StoreLock.Unlock();
    Reload();
Exit0:
    return eOutcome;
}

BOOL KRLFileStore::RestoreAll(KRL_RESTORE_ALL* pResult, const char* pcszCaller)
{
    struct KRESTORE
    {
        int             nID;
        KRECORD_STATE   eState;
        KRL_RECORD_FILE Record;
    };
    BOOL                        bResult   = FALSE;
    int                         nRetCode  = FALSE;
    BOOL                        bListed   = FALSE;
    BOOL                        bReloaded = FALSE;
    KRLStoreLock                StoreLock;
    std::vector<KRL_STORE_FILE> Files;
    std::vector<KRESTORE>       aRestore;
    KRESTORE                    Restore;
    char                        szID[12];
    char                        szFilePath[MAX_PATH];

    pResult->nRestored     = 0;
    pResult->nStaleRemoved = 0;
    pResult->dwFailedID    = 0;
    pResult->aKeptID.clear();

    // The backups on disk, not the table's IDs: a game patch may have
    // removed the row of a replaced NPC; what can be listed is restored even
    // when a folder cannot be read. Which files changed is read before the
    // lock is taken: another store writer only ever leaves files that are
    // its own, and one seen changed is looked at again under the lock (a
    // replacement under way can look so from outside).
    bListed = KRLListStoreFiles(&Files);
    for (const KRL_STORE_FILE& File : Files)
    {
        if (File.eKind != RLSF_BACKUP)
            continue;
        RLFormatRepresentID((DWORD)File.nID, szID);
        Restore.nID    = File.nID;
        Restore.eState = RECORD_NONE;
        memset(&Restore.Record, 0, sizeof(Restore.Record));
        if (GetRLFilePath(szID, szFilePath))
            Restore.eState = CheckRecord(szFilePath, &Restore.Record);
        aRestore.push_back(Restore);
    }

    nRetCode = LockForWriting(&StoreLock);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

    for (KRESTORE& Next : aRestore)
    {
        RLFormatRepresentID((DWORD)Next.nID, szID);
        pResult->dwFailedID = (DWORD)Next.nID;
        nRetCode            = GetRLFilePath(szID, szFilePath);
        if (nRetCode && Next.eState == RECORD_CHANGED)
            Next.eState = CheckRecord(szFilePath, &Next.Record);
        if (nRetCode && Next.eState == RECORD_CHANGED && m_Backup.IsBackupFileExist(szID))
        {
            LogKeptID(szID);
            pResult->aKeptID.push_back((DWORD)Next.nID);
            continue;
        }
        nRetCode = nRetCode && RestoreID(szID, szFilePath, Next.eState, Next.Record);
        // the first failure stops the walk
        QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);
        ++pResult->nRestored;
    }
    pResult->dwFailedID = 0;
    QVLOG_PROCESS_ERROR_IN(pcszCaller, bListed);

    // with every backup back, the temporaries of writes cut off by a crash
    // and records left without a backup are all that keeps the folders from
    // the official state
    nRetCode = KRLRemoveStaleFiles(&pResult->nStaleRemoved);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);
    StoreLock.Unlock();

    // after the whole walk the represent library's verdict is the walk's
    bReloaded = TRUE;
    nRetCode  = Reload();
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

    bResult = TRUE;
Exit0:
    StoreLock.Unlock();
    // files came back: the represent library reads them again, whatever
    // failed after them
    if (!bReloaded && pResult->nRestored > 0)
        Reload();
    return bResult;
}

KRL_STORE_OUTCOME KRLFileStore::Accept(const char* pcszID, BOOL bForce, const char* pcszCaller)
{
    KRL_STORE_OUTCOME eOutcome = RLSO_FAILED;
    int               nRetCode = FALSE;
    KRECORD_STATE     eState   = RECORD_NONE;
    KRLStoreLock      StoreLock;
    KRL_RECORD_FILE   Record;
    char              szFilePath[MAX_PATH];
    char              szBackupPath[MAX_PATH];

    QVLOG_PROCESS_ERROR_IN(pcszCaller, pcszID);
    if (!m_Backup.IsBackupPathTaken(pcszID))
    {
        eOutcome = RLSO_UNKNOWN;
        goto Exit0;
    }

    nRetCode = GetRLFilePath(pcszID, szFilePath) && GetBackupFilePath(szFilePath, szBackupPath);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

    nRetCode = LockForWriting(&StoreLock);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

    eState = CheckRecord(szFilePath, &Record);
    if (eState != RECORD_CHANGED && !bForce)
    {
        eOutcome = RLSO_NOT_CHANGED;
        goto Exit0;
    }

    // the backup first: a kill then leaves a record without a backup, which
    // restore-all removes, never a backup that would overwrite the file
    nRetCode = KRLDeleteFile(szBackupPath);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);
    nRetCode = DropRecord(szFilePath);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

    eOutcome = RLSO_DONE;
Exit0:
    return eOutcome;
}

BOOL KRLFileStore::BeginWrites()
{
    return LockForWriting(&m_BatchLock);
}

void KRLFileStore::EndWrites()
{
    m_BatchLock.Unlock();
}

// ---------------------------------------------------------------- reading

void KRLFileStore::FillEntry(int nID, BOOL bBackup, KRL_STORE_ENTRY* pEntry)
{
    char            szID[12];
    char            szFilePath[MAX_PATH];
    char            szBackupPath[MAX_PATH];
    KRL_RECORD_FILE Record;

    pEntry->nID      = nID;
    pEntry->bBackup  = bBackup;
    pEntry->dwType   = 0;
    pEntry->bChanged = FALSE;
    pEntry->bStale   = FALSE;
    RLFormatRepresentID((DWORD)nID, szID);
    if (!bBackup || !GetRLFilePath(szID, szFilePath) || !GetBackupFilePath(szFilePath, szBackupPath))
        return;
    if (!m_Backup.ReadBackupFile(szBackupPath) || !m_Backup.CheckBackupFile(&pEntry->dwType, "KRLFileStore::GetStatus"))
        pEntry->dwType = 0;
    // a restore keeps these; one that refuses the backup is reported as such
    pEntry->bChanged = pEntry->dwType != 0 && CheckRecord(szFilePath, &Record) == RECORD_CHANGED;
}

BOOL KRLFileStore::GetStatus(std::vector<KRL_STORE_ENTRY>* paEntry)
{
    BOOL                        bResult = FALSE;
    std::vector<KRL_STORE_FILE> Files;
    KRL_STORE_ENTRY             Entry;

    paEntry->clear();
    bResult = KRLListStoreFiles(&Files);
    // the listing is ascending by ID, the backup first
    for (const KRL_STORE_FILE& File : Files)
    {
        if (paEntry->empty() || paEntry->back().nID != File.nID)
        {
            FillEntry(File.nID, File.eKind == RLSF_BACKUP, &Entry);
            paEntry->push_back(Entry);
        }
        if (File.eKind == RLSF_STALE)
            paEntry->back().bStale = TRUE;
    }
    return bResult;
}

BOOL KRLFileStore::GetEntry(const char* pcszID, KRL_STORE_ENTRY* pEntry)
{
    BOOL bResult = FALSE;

    QVLOG_PROCESS_ERROR(pcszID);
    FillEntry(RLStringToInteger(pcszID), m_Backup.IsBackupPathTaken(pcszID), pEntry);

    bResult = TRUE;
Exit0:
    return bResult;
}

void KRLFileStore::MatchOfficialBytes(const std::vector<int>& aOldID, DWORD dwMaxID, std::vector<int>* paLooseID,
                                      std::map<int, int>* pMatched)
{
    std::vector<int> aUnitID;

    // ascending: the smallest match wins
    for (DWORD dwID : m_aKnownID)
    {
        if (dwID > dwMaxID)
            break;
        aUnitID.push_back((int)dwID);
    }
    KRLMatchOfficialBytes(m_Backup, aOldID, aUnitID, paLooseID, pMatched);
}
