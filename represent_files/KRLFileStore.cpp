#include "represent_files/KRLFileStore.h"

#include "client/QVSystem.h"
#include "platform/KThread.h"
#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent_files/KRLDiskWriter.h"
#include "represent_files/KRLFileOps.h"
#include "represent_files/KRLFilePath.h"
#include "represent_files/KRLOfficialFiles.h"
#include "represent_files/KRLRepresentID.h"
#include "represent_files/KRLStoreFiles.h"

#include <algorithm>
#include <memory>
#include <set>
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
// else, unlogged (the caller knows what that means) but for a link the open
// refuses.
BOOL ReadSmallFile(const char* pcszPath, void* pvBuffer, size_t uCapacity, size_t* puSize)
{
    BOOL   bResult = FALSE;
    FILE*  pFile   = NULL;
    size_t uSize   = 0;

    QV_PROCESS_ERROR(KRLIsFileOnDisk(pcszPath));
    pFile = KRLOpenFileForReading(pcszPath);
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

BOOL GetRecordFilePath(const char* pcszFilePath, const KRL_RECORD& rRecord, char* pszRecordPath)
{
    char szDigest[2 * KRL_DIGEST_SIZE + 1];

    for (int i = 0; i < KRL_DIGEST_SIZE; ++i)
        snprintf(szDigest + 2 * i, 3, "%02x", rRecord.abyDigest[i]);
    int nRetCode = snprintf(pszRecordPath, MAX_PATH, "%s.%u.%s" KRL_RECORD_SUFFIX, pcszFilePath,
                            (unsigned)rRecord.uFileSize, szDigest);
    return nRetCode > 0 && nRetCode < MAX_PATH;
}

BOOL ParseRecordFilePath(const char* pcszFilePath, const std::string& strRecordPath, KRL_RECORD* pRecord)
{
    BOOL        bResult = FALSE;
    KRL_RECORD  Record;
    char        szExpected[MAX_PATH];
    size_t      uStart  = strlen(pcszFilePath) + 1;
    size_t      uDot    = 0;
    std::string strSize;

    // "<file>.<size>.<64 lower-case hex digits>.rec", the size in decimal
    // without a leading zero: the one spelling GetRecordFilePath writes
    QV_PROCESS_ERROR(strRecordPath.size() > uStart && strRecordPath.compare(0, uStart - 1, pcszFilePath) == 0);
    uDot = strRecordPath.find('.', uStart);
    QV_PROCESS_ERROR(uDot != std::string::npos && uDot > uStart && uDot - uStart <= 5);
    strSize = strRecordPath.substr(uStart, uDot - uStart);
    QV_PROCESS_ERROR(strSize.find_first_not_of("0123456789") == std::string::npos);
    Record.uFileSize = (DWORD)atoi(strSize.c_str());
    QV_PROCESS_ERROR(Record.uFileSize < MAX_FILE_LENGTH);
    QV_PROCESS_ERROR(strRecordPath.size() == uDot + 1 + 2 * KRL_DIGEST_SIZE + strlen(KRL_RECORD_SUFFIX));
    for (int i = 0; i < KRL_DIGEST_SIZE; ++i)
    {
        unsigned uByte = 0;
        QV_PROCESS_ERROR(sscanf(strRecordPath.c_str() + uDot + 1 + 2 * i, "%2x", &uByte) == 1);
        Record.abyDigest[i] = (BYTE)uByte;
    }
    QV_PROCESS_ERROR(GetRecordFilePath(pcszFilePath, Record, szExpected) && strRecordPath == szExpected);

    *pRecord = Record;
    bResult  = TRUE;
Exit0:
    return bResult;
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

KRLFileStore::KRECORD_STATE KRLFileStore::CheckRecord(KRLBackup* pReader, const char* pcszFilePath,
                                                      const std::vector<KRL_STORE_FILE>& aFile, KRL_RECORD* pRecord,
                                                      std::vector<std::string>* paRecordPath)
{
    KRECORD_STATE eState = RECORD_CHANGED;

    memset(pRecord, 0, sizeof(*pRecord));
    paRecordPath->clear();
    for (const KRL_STORE_FILE& File : aFile)
        if (File.eKind == RLSF_RECORD)
            paRecordPath->push_back(File.strPath);
    if (paRecordPath->empty())
    {
        eState = RECORD_NONE;
        goto Exit0;
    }

    // two records, or a name the store does not write, tell of another writer
    QV_PROCESS_ERROR(paRecordPath->size() == 1);
    QV_PROCESS_ERROR(ParseRecordFilePath(pcszFilePath, paRecordPath->front(), pRecord));
    QV_PROCESS_ERROR(IsFileAsRecorded(pReader, pcszFilePath, *pRecord));

    eState = RECORD_OURS;
Exit0:
    if (eState == RECORD_CHANGED)
        memset(pRecord, 0, sizeof(*pRecord));
    return eState;
}

KRLFileStore::KRECORD_STATE KRLFileStore::CheckRecordOf(const char* pcszID, const char* pcszFilePath,
                                                        KRL_RECORD* pRecord, std::vector<std::string>* paRecordPath)
{
    std::vector<KRL_STORE_FILE> aFile;

    // a folder that cannot be read hides nothing the store wrote: it fails
    // the write that follows
    KRLListStoreFilesOf(pcszID, &aFile);
    return CheckRecord(&m_Backup, pcszFilePath, aFile, pRecord, paRecordPath);
}

BOOL KRLFileStore::IsFileAsRecorded(KRLBackup* pReader, const char* pcszFilePath, const KRL_RECORD& rRecord)
{
    BOOL   bResult = FALSE;
    size_t uSize   = 0;
    BYTE   abyDigest[KRL_DIGEST_SIZE];

    QVLOG_PROCESS_ERROR(pReader->m_pvBuffer);
    // a file that is gone holds nothing a restore could lose
    if (!ReadSmallFile(pcszFilePath, pReader->m_pvBuffer, rRecord.uFileSize, &uSize))
    {
        bResult = KRLIsPathGone(pcszFilePath);
        goto Exit0;
    }
    QV_PROCESS_ERROR(uSize == rRecord.uFileSize);
    KRLDigestBytes(pReader->m_pvBuffer, uSize, abyDigest);
    QV_PROCESS_ERROR(memcmp(abyDigest, rRecord.abyDigest, sizeof(abyDigest)) == 0);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLFileStore::DropRecords(const std::vector<std::string>& aRecordPath)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    for (const std::string& strRecordPath : aRecordPath)
    {
        nRetCode = KRLDeleteFile(strRecordPath.c_str());
        QVLOG_PROCESS_ERROR(nRetCode);
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLFileStore::WriteRecord(const char* pcszFilePath, const KRL_RECORD& rRecord)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;
    char szRecordPath[MAX_PATH];

    nRetCode = GetRecordFilePath(pcszFilePath, rRecord, szRecordPath);
    QVLOG_PROCESS_ERROR(nRetCode);

    // the name is the record: made at once, empty, never over anything, in
    // the folder of the file it describes
    nRetCode = KRLCreateEmptyFile(szRecordPath);
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

void KRLFileStore::KeepRecord(const char* pcszID, const char* pcszFilePath, KRECORD_STATE eState,
                              const KRL_RECORD& rRecord)
{
    KRL_RECORD               Now;
    std::vector<std::string> aRecordPath;

    // only the store's record, of the bytes still there: a record is never
    // written of other bytes than the file's
    if (eState != RECORD_OURS)
        return;
    if (CheckRecordOf(pcszID, pcszFilePath, &Now, &aRecordPath) != RECORD_NONE ||
        !IsFileAsRecorded(&m_Backup, pcszFilePath, rRecord))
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
    KRL_STORE_OUTCOME        eOutcome = RLSO_FAILED;
    int                      nRetCode = FALSE;
    BOOL                     bFresh   = FALSE;
    BOOL                     bDropped = FALSE;
    BOOL                     bWritten = FALSE;
    KRECORD_STATE            eState   = RECORD_NONE;
    KRLStoreLock             StoreLock;
    KRL_RECORD               Record;
    std::vector<std::string> aRecordPath;
    char                     szFilePath[MAX_PATH];
    char                     szBackupPath[MAX_PATH];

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

    eState = CheckRecordOf(pcszOldID, szFilePath, &Record, &aRecordPath);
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
    nRetCode = DropRecords(aRecordPath);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);
    bDropped = !aRecordPath.empty();

    nRetCode = m_Backup.WriteNewFile(pcszOldID);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);
    bWritten = TRUE;

    // the replacement stands without its record (it restores as any
    // backup does); only a later change would go unseen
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
            KeepRecord(pcszOldID, szFilePath, eState, Record);
    }
    return eOutcome;
}

BOOL KRLFileStore::RestoreID(const char* pcszID, const char* pcszFilePath, KRECORD_STATE eState,
                             const KRL_RECORD& rRecord, const std::vector<std::string>& aRecordPath)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    // the record goes first: a kill leaves the backup without one, which
    // restores as any backup does
    nRetCode = DropRecords(aRecordPath);
    QV_PROCESS_ERROR(nRetCode);

    nRetCode = m_Backup.Restore(pcszID);
    if (!nRetCode)
    {
        if (!aRecordPath.empty())
            KeepRecord(pcszID, pcszFilePath, eState, rRecord);
        goto Exit0;
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

KRL_STORE_OUTCOME KRLFileStore::Restore(const char* pcszID, BOOL bForce, const char* pcszCaller, BOOL* pbRestored)
{
    KRL_STORE_OUTCOME        eOutcome = RLSO_FAILED;
    int                      nRetCode = FALSE;
    KRECORD_STATE            eState   = RECORD_NONE;
    KRLStoreLock             StoreLock;
    KRL_RECORD               Record;
    std::vector<std::string> aRecordPath;
    char                     szFilePath[MAX_PATH];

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
    eState = CheckRecordOf(pcszID, szFilePath, &Record, &aRecordPath);
    if (eState == RECORD_CHANGED && !bForce && m_Backup.IsBackupFileExist(pcszID))
    {
        LogKeptID(pcszID);
        eOutcome = RLSO_CHANGED;
        goto Exit1;
    }

    nRetCode = RestoreID(pcszID, szFilePath, eState, Record, aRecordPath);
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

namespace
{

// The files of one ID in a listing sorted by ID: [*puFirst, *puEnd).
void FindIDFiles(const std::vector<KRL_STORE_FILE>& aFile, size_t uFirst, size_t* puEnd)
{
    *puEnd = uFirst;
    while (*puEnd < aFile.size() && aFile[*puEnd].nID == aFile[uFirst].nID)
        ++*puEnd;
}

}  // namespace

BOOL KRLFileStore::RestoreAll(KRL_RESTORE_ALL* pResult, const char* pcszCaller)
{
    struct KDECISION
    {
        KRECORD_STATE            eState;
        KRL_RECORD               Record;
        std::vector<std::string> aRecordPath;
    };
    BOOL                        bResult   = FALSE;
    int                         nRetCode  = FALSE;
    BOOL                        bListed   = FALSE;
    BOOL                        bReloaded = FALSE;
    size_t                      uEnd      = 0;
    KRLStoreLock                StoreLock;
    std::vector<KRL_STORE_FILE> aFile;
    std::vector<KRL_STORE_FILE> aIDFile;
    std::map<int, KDECISION>    Seen;              // by ID, what the files said before the lock
    std::set<std::string>       RestoredFolders;   // the bucket folders of the IDs restored, with their separator
    char                        szID[12];
    char                        szFilePath[MAX_PATH];

    pResult->nRestored     = 0;
    pResult->nStaleRemoved = 0;
    pResult->dwFailedID    = 0;
    pResult->aKeptID.clear();

    // The backups on disk, not the table's IDs: a game patch may have
    // removed the row of a replaced NPC; what can be listed is restored even
    // when a folder cannot be read. The files are read before the lock is
    // taken; under it the folders are listed again, and an ID whose records
    // another writer changed meanwhile is looked at again.
    KRLListStoreFiles(&aFile);
    for (size_t i = 0; i < aFile.size(); i = uEnd)
    {
        FindIDFiles(aFile, i, &uEnd);
        RLFormatRepresentID((DWORD)aFile[i].nID, szID);
        if (aFile[i].eKind != RLSF_BACKUP || !GetRLFilePath(szID, szFilePath))
            continue;
        KDECISION& Decision = Seen[aFile[i].nID];
        aIDFile.assign(aFile.begin() + i, aFile.begin() + uEnd);
        Decision.eState = CheckRecord(&m_Backup, szFilePath, aIDFile, &Decision.Record, &Decision.aRecordPath);
    }

    nRetCode = LockForWriting(&StoreLock);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

    bListed = KRLListStoreFiles(&aFile);
    for (size_t i = 0; i < aFile.size(); i = uEnd)
    {
        KDECISION Decision;
        FindIDFiles(aFile, i, &uEnd);
        RLFormatRepresentID((DWORD)aFile[i].nID, szID);
        if (aFile[i].eKind != RLSF_BACKUP)
            continue;
        pResult->dwFailedID = (DWORD)aFile[i].nID;
        nRetCode            = GetRLFilePath(szID, szFilePath);
        QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);

        aIDFile.assign(aFile.begin() + i, aFile.begin() + uEnd);
        auto itSeen = Seen.find(aFile[i].nID);
        if (itSeen != Seen.end() && itSeen->second.eState != RECORD_CHANGED)
            Decision = itSeen->second;
        // what changed since, or looked changed from outside the lock
        Decision.aRecordPath.clear();
        for (const KRL_STORE_FILE& File : aIDFile)
            if (File.eKind == RLSF_RECORD)
                Decision.aRecordPath.push_back(File.strPath);
        if (itSeen == Seen.end() || itSeen->second.eState == RECORD_CHANGED ||
            itSeen->second.aRecordPath != Decision.aRecordPath)
            Decision.eState = CheckRecord(&m_Backup, szFilePath, aIDFile, &Decision.Record, &Decision.aRecordPath);

        if (Decision.eState == RECORD_CHANGED && m_Backup.IsBackupFileExist(szID))
        {
            LogKeptID(szID);
            pResult->aKeptID.push_back((DWORD)aFile[i].nID);
            continue;
        }
        // the first failure stops the walk
        nRetCode = RestoreID(szID, szFilePath, Decision.eState, Decision.Record, Decision.aRecordPath);
        QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);
        ++pResult->nRestored;
        RestoredFolders.insert(std::string(szFilePath, (size_t)(KRLGetLastName(szFilePath) - szFilePath)));
    }
    pResult->dwFailedID = 0;
    QVLOG_PROCESS_ERROR_IN(pcszCaller, bListed);

    // with every backup back, the temporaries of writes cut off by a crash
    // and records left without a backup are all that keeps the folders from
    // the official state
    nRetCode = KRLRemoveStaleFiles(&pResult->nStaleRemoved);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);
    // a bucket folder the restores left empty held only what the store
    // wrote there (a replacement made it): it goes too; one with any file
    // in it stays
    for (const std::string& strFolder : RestoredFolders)
        KRLRemoveEmptyFolderOf(strFolder.c_str());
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
    KRL_STORE_OUTCOME        eOutcome = RLSO_FAILED;
    int                      nRetCode = FALSE;
    KRECORD_STATE            eState   = RECORD_NONE;
    KRLStoreLock             StoreLock;
    KRL_RECORD               Record;
    std::vector<std::string> aRecordPath;
    char                     szFilePath[MAX_PATH];
    char                     szBackupPath[MAX_PATH];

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

    eState = CheckRecordOf(pcszID, szFilePath, &Record, &aRecordPath);
    if (eState != RECORD_CHANGED && !bForce)
    {
        eOutcome = RLSO_NOT_CHANGED;
        goto Exit0;
    }

    // the backup first: a kill then leaves a record without a backup, which
    // restore-all removes, never a backup that would overwrite the file
    nRetCode = KRLDeleteFile(szBackupPath);
    QVLOG_PROCESS_ERROR_IN(pcszCaller, nRetCode);
    nRetCode = DropRecords(aRecordPath);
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

namespace
{

// A status reads each ID's backup and loose file. Under Wine each file
// opened waits on the server four times, one request after the other; the
// IDs are read in shares, each share's whole entries (open, read, digest,
// close) on a thread of its own with a transfer buffer of its own, so that
// the shares' waits overlap. Each entry has its own slot; nothing else is
// handed over. A listing of few IDs is one share.
const int    STATUS_SHARES        = 4;
const size_t STATUS_IDS_PER_SHARE = 64;

}  // namespace

struct KSTATUS_SHARE
{
    KRLFileStore*                      pStore;
    KRLBackup*                         pReader;
    const std::vector<KRL_STORE_FILE>* paFile;      // the listing, ascending by ID
    const std::vector<size_t>*         paStart;     // each ID's first file in it, then its end
    size_t                             uFirst;      // the share's IDs, as indices into *paStart
    size_t                             uEnd;
    std::vector<KRL_STORE_ENTRY>*      paEntry;     // one slot for each ID
};

void KRLFileStore::FillEntry(KRLBackup* pReader, int nID, const std::vector<KRL_STORE_FILE>& aFile,
                             KRL_STORE_ENTRY* pEntry)
{
    char                     szID[12];
    char                     szFilePath[MAX_PATH];
    char                     szBackupPath[MAX_PATH];
    KRL_RECORD               Record;
    std::vector<std::string> aRecordPath;

    pEntry->nID      = nID;
    pEntry->bBackup  = !aFile.empty() && aFile.front().eKind == RLSF_BACKUP;
    pEntry->dwType   = 0;
    pEntry->bChanged = FALSE;
    pEntry->bStale   = FALSE;
    for (const KRL_STORE_FILE& File : aFile)
        pEntry->bStale = pEntry->bStale || File.eKind == RLSF_STALE;
    RLFormatRepresentID((DWORD)nID, szID);
    if (!pEntry->bBackup || !GetRLFilePath(szID, szFilePath) || !GetBackupFilePath(szFilePath, szBackupPath))
        return;
    if (!pReader->ReadBackupFile(szBackupPath) || !pReader->CheckBackupFile(&pEntry->dwType, "KRLFileStore::GetStatus"))
        pEntry->dwType = 0;
    // a restore keeps these; one that refuses the backup is reported as such
    pEntry->bChanged = pEntry->dwType != 0 &&
                       CheckRecord(pReader, szFilePath, aFile, &Record, &aRecordPath) == RECORD_CHANGED;
}

void KRLFileStore::FillEntries(void* pvShare)
{
    KSTATUS_SHARE*              pShare = (KSTATUS_SHARE*)pvShare;
    std::vector<KRL_STORE_FILE> aIDFile;

    for (size_t i = pShare->uFirst; i < pShare->uEnd; ++i)
    {
        size_t uStart = (*pShare->paStart)[i];
        aIDFile.assign(pShare->paFile->begin() + (std::ptrdiff_t)uStart,
                       pShare->paFile->begin() + (std::ptrdiff_t)(*pShare->paStart)[i + 1]);
        pShare->pStore->FillEntry(pShare->pReader, (*pShare->paFile)[uStart].nID, aIDFile, &(*pShare->paEntry)[i]);
    }
}

BOOL KRLFileStore::GetStatus(std::vector<KRL_STORE_ENTRY>* paEntry)
{
    BOOL                        bResult = FALSE;
    size_t                      uIDs    = 0;
    int                         nShares = 1;
    std::vector<KRL_STORE_FILE> aFile;
    std::vector<size_t>         aStart;
    KRLBackup                   aReader[STATUS_SHARES - 1];
    std::unique_ptr<KThread>    apThread[STATUS_SHARES - 1];  // made for the shares there are
    BOOL                        abThread[STATUS_SHARES - 1] = {};
    KSTATUS_SHARE               aShare[STATUS_SHARES];
    // each folder walked once, by every share: an ID's backup and its loose
    // file are read in one folder
    KRLStoreFolderScope StoreFolders;

    paEntry->clear();
    bResult = KRLListStoreFiles(&aFile);
    // the listing is ascending by ID, the backup first
    for (size_t i = 0; i < aFile.size(); ++i)
        if (i == 0 || aFile[i].nID != aFile[i - 1].nID)
            aStart.push_back(i);
    uIDs = aStart.size();
    aStart.push_back(aFile.size());
    paEntry->resize(uIDs);

    nShares = (int)std::min(std::max(uIDs / STATUS_IDS_PER_SHARE, (size_t)1), (size_t)STATUS_SHARES);
    for (int i = 0; i < nShares; ++i)
        aShare[i] = KSTATUS_SHARE{this, i == 0 ? &m_Backup : &aReader[i - 1], &aFile, &aStart,
                                  uIDs * (size_t)i / (size_t)nShares, uIDs * (size_t)(i + 1) / (size_t)nShares, paEntry};
    for (int i = 1; i < nShares; ++i)
    {
        apThread[i - 1].reset(new KThread);
        abThread[i - 1] = aReader[i - 1].Init() && apThread[i - 1]->Create(FillEntries, &aShare[i]);
    }
    FillEntries(&aShare[0]);
    // a share whose thread did not start is read here, after the first
    for (int i = 1; i < nShares; ++i)
    {
        if (abThread[i - 1])
            apThread[i - 1]->Destroy();
        else
        {
            aShare[i].pReader = &m_Backup;
            FillEntries(&aShare[i]);
        }
        free(aReader[i - 1].m_pvBuffer);
        aReader[i - 1].m_pvBuffer = NULL;
    }
    return bResult;
}

BOOL KRLFileStore::ListBackedUpIDs(std::vector<int>* paID)
{
    BOOL                        bResult = FALSE;
    std::vector<KRL_STORE_FILE> aFile;

    paID->clear();
    bResult = KRLListStoreFiles(&aFile);
    for (const KRL_STORE_FILE& File : aFile)
        if (File.eKind == RLSF_BACKUP)
            paID->push_back(File.nID);
    return bResult;
}

BOOL KRLFileStore::GetEntry(const char* pcszID, KRL_STORE_ENTRY* pEntry)
{
    BOOL                        bResult = FALSE;
    std::vector<KRL_STORE_FILE> aFile;

    QVLOG_PROCESS_ERROR(pcszID);
    KRLListStoreFilesOf(pcszID, &aFile);
    FillEntry(&m_Backup, RLStringToInteger(pcszID), aFile, pEntry);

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
