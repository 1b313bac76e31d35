// KRLFileStore: the represent file store behind one door. Every replace,
// restore, restore-all, accept and status of the viewer and of rltool goes
// through it, and it owns what they share:
// - the backup store (KRLBackup.h) and its transfer buffer;
// - the one-writer lock (KRLFileOps.h), taken here only and held only while
//   files are written: decisions read the disk first, outside it;
// - the record of what the store wrote: for each ID it replaced, an empty
//   file "<represent file>.<size>.<SHA-256 in hex>.rec" beside the backup
//   names the size and the digest of the bytes it last wrote there
//   (docs/krl-format.md): a listing of the folders reads every record
//   without opening a file, and a record is made or removed at once. A
//   loose file is changed (a game patch or another tool wrote it) exactly
//   when its record is there and its bytes are not the ones recorded, or
//   the record is not one this store writes (a name of another shape, two
//   records). The record goes before the store changes the file and comes
//   back after it, so a kill leaves no record rather than a wrong one; a
//   backup without a record (a kill, an earlier version, another tool that
//   follows the backup format) restores as a backup always did;
// - the character table's represent IDs, handed in (this folder knows no
//   tables), and what must follow a write, handed in too: the represent
//   library's loader reads the files again (SetReload).
//
// Rules for callers:
// - Init before the first operation, UnInit at the end (frees the buffer).
// - Failures of a caller's own step are logged under its name
//   (pcszCaller): "nRetCode" when the backup, the copy or the restore of an
//   ID fails, so the caller's texts stay its own; the store's other steps
//   log under their own names.
// - A replace or restore that does not fail (one that finds nothing to do
//   included) and a restore-all that restored anything are followed by the
//   reload; only restore-all's result depends on it.
// - Main thread only; not re-entrant (one transfer buffer).
#pragma once

#include "platform/QVTypes.h"
#include "represent_files/KRLBackup.h"
#include "represent_files/KRLDigest.h"
#include "represent_files/KRLFileOps.h"
#include "represent_files/KRLStoreFiles.h"

#include <map>
#include <stddef.h>
#include <string>
#include <vector>

// What ends the name of a record.
#define KRL_RECORD_SUFFIX ".rec"

// What a record's name holds.
struct KRL_RECORD
{
    DWORD uFileSize;                    // the size of the bytes the store wrote
    BYTE  abyDigest[KRL_DIGEST_SIZE];   // their SHA-256
};

// What an operation did.
enum KRL_STORE_OUTCOME
{
    RLSO_DONE = 0,      // done; a restore of an ID without a backup too
    RLSO_UNKNOWN,       // replace: no NPC shown, or an ID the table does not know; accept: no backup. Nothing written
    RLSO_CHANGED,       // replace, restore: the loose file changed after the store wrote it; kept, nothing written
    RLSO_NOT_CHANGED,   // accept: the loose file is what the store wrote; nothing written
    RLSO_FAILED,        // logged; a replace leaves the disk as it found it
};

// Where a replacement's new bytes come from.
enum KRL_NEW_BYTES
{
    RLNB_GAME_FILE,     // the new ID's file as the file system serves it, also one this store wrote
    RLNB_OFFICIAL,      // the new ID's official bytes: what a restore of it would give back
};

// One ID as the store finds it on disk.
struct KRL_STORE_ENTRY
{
    int   nID;
    BOOL  bBackup;      // something stands at its backup's name
    DWORD dwType;       // the backup's RLBK_TYPE_*; 0 for one a restore refuses
    BOOL  bChanged;     // its loose file changed after the store wrote it
    BOOL  bStale;       // a temporary of its writes, or a record without a backup, is left
};

// What a restore-all did.
struct KRL_RESTORE_ALL
{
    int                nRestored;   // backups put back
    int                nStaleRemoved;   // stale files removed
    DWORD              dwFailedID;  // the ID whose restore stopped the walk; 0 when none did
    std::vector<DWORD> aKeptID;     // changed after the replacement: kept with their backup, ascending
};

// Called after the store wrote represent files; FALSE when the reader failed.
typedef BOOL (*PFN_KRL_RELOAD)(void* pvOwner);

class KRLFileStore
{
public:
    KRLFileStore();
    virtual ~KRLFileStore();

    BOOL Init();                                            // the transfer buffer
    void UnInit();                                          // frees it
    void SetKnownIDs(const std::vector<DWORD>& aID);        // the table's represent IDs
    void SetReload(PFN_KRL_RELOAD pfnReload, void* pvOwner);
    BOOL IsKnownID(const char* pcszID) const;

    // OLD's represent file becomes NEW's bytes, after OLD's state is backed
    // up (kept from before its first replacement): both must be known
    // (pcszOldID null: no NPC shown); a changed OLD file is kept unless
    // bForce. An ID copied onto itself gets its official bytes.
    KRL_STORE_OUTCOME Replace(const char* pcszOldID, const char* pcszNewID, KRL_NEW_BYTES eBytes, BOOL bForce,
                              const char* pcszCaller);
    // ID's backed-up state back and its backup gone; a changed file is kept
    // with its backup unless bForce. *pbRestored: a backup was put back.
    KRL_STORE_OUTCOME Restore(const char* pcszID, BOOL bForce, const char* pcszCaller, BOOL* pbRestored = NULL);
    // Every backup on disk, ascending by ID (whether or not the table knows
    // the ID), changed files kept; the first failure stops the walk. With
    // every backup back, stale temporaries and records without a backup go
    // too. FALSE when anything failed.
    BOOL RestoreAll(KRL_RESTORE_ALL* pResult, const char* pcszCaller);
    // A changed file taken as the official one: ID's backup and record go,
    // the file stays. One the store wrote is kept replaced unless bForce.
    KRL_STORE_OUTCOME Accept(const char* pcszID, BOOL bForce, const char* pcszCaller);

    // Every ID with a backup, a record or a stale temporary on disk,
    // ascending; FALSE (logged) when a folder cannot be read, with what the
    // others hold. Reads no official file.
    BOOL GetStatus(std::vector<KRL_STORE_ENTRY>* paEntry);
    BOOL GetEntry(const char* pcszID, KRL_STORE_ENTRY* pEntry);    // one ID, from its folder alone
    // Every ID with something at its backup's name (bBackup of its entry),
    // ascending, from the listing of the folders alone: no file is opened.
    BOOL ListBackedUpIDs(std::vector<int>* paID);

    // Several writes under one hold of the lock (a swap list); FALSE, logged,
    // when another program writes.
    BOOL BeginWrites();
    void EndWrites();

    // export's search: for each ID of aOldID with a loose file (in
    // *paLooseID), the smallest known ID up to dwMaxID whose official bytes
    // are that file's (in *pMatched).
    void MatchOfficialBytes(const std::vector<int>& aOldID, DWORD dwMaxID, std::vector<int>* paLooseID,
                            std::map<int, int>* pMatched);

private:
    enum KRECORD_STATE
    {
        RECORD_NONE,        // no record: nothing to compare with
        RECORD_OURS,        // the loose file is what the store wrote (or gone)
        RECORD_CHANGED,     // it is not, or the record is none of the store's
    };

    // what the records among an ID's files (aFile, a listing) say of its
    // loose file, read into pReader's buffer; their paths in *paRecordPath
    KRECORD_STATE CheckRecord(KRLBackup* pReader, const char* pcszFilePath, const std::vector<KRL_STORE_FILE>& aFile,
                              KRL_RECORD* pRecord, std::vector<std::string>* paRecordPath);
    // the same, from a listing of the ID's folder
    KRECORD_STATE CheckRecordOf(const char* pcszID, const char* pcszFilePath, KRL_RECORD* pRecord,
                                std::vector<std::string>* paRecordPath);
    // also when it is gone; read into pReader's buffer
    BOOL IsFileAsRecorded(KRLBackup* pReader, const char* pcszFilePath, const KRL_RECORD& rRecord);
    BOOL DropRecords(const std::vector<std::string>& aRecordPath);
    BOOL WriteRecord(const char* pcszFilePath, const KRL_RECORD& rRecord);
    // after a failed write: the store's record dropped comes back when the
    // file still holds what it records
    void KeepRecord(const char* pcszID, const char* pcszFilePath, KRECORD_STATE eState, const KRL_RECORD& rRecord);
    BOOL RestoreID(const char* pcszID, const char* pcszFilePath, KRECORD_STATE eState, const KRL_RECORD& rRecord,
                   const std::vector<std::string>& aRecordPath);
    BOOL LockForWriting(KRLStoreLock* pLock);
    BOOL Reload();
    // one ID's entry from its files (aFile, a listing), its files read into
    // pReader's buffer: any thread, each with a reader of its own
    void FillEntry(KRLBackup* pReader, int nID, const std::vector<KRL_STORE_FILE>& aFile, KRL_STORE_ENTRY* pEntry);
    static void FillEntries(void* pvShare);                 // a KSTATUS_SHARE's entries, on its thread

    KRLBackup          m_Backup;
    KRLStoreLock       m_BatchLock;
    std::vector<DWORD> m_aKnownID;                          // ascending
    PFN_KRL_RELOAD     m_pfnReload;
    void*              m_pvReloadOwner;
};

// The record's path, "<pcszFilePath>.<size>.<digest>.rec", into
// pszRecordPath (MAX_PATH bytes); and what a record's path holds, FALSE for
// a name the store does not write.
BOOL GetRecordFilePath(const char* pcszFilePath, const KRL_RECORD& rRecord, char* pszRecordPath);
BOOL ParseRecordFilePath(const char* pcszFilePath, const std::string& strRecordPath, KRL_RECORD* pRecord);
