// KRLBackup: replaces represent files and makes each replacement undoable.
//
// Rules for callers:
// - A replacement is Backup(old ID), then CreateNewFile(new ID, old ID); do
//   not copy when the backup fails. The represent file store
//   (KRLFileStore.h) runs the copy's two halves, ReadNewFile and
//   WriteNewFile, around its record of what it wrote.
// - The first replacement of an ID saves the state of its represent file in
//   "<represent path>.bak": a 524-byte KRL_BACKUP_FILE header, followed, for
//   a loose file, by its bytes. A backup file marks the ID as replaced and
//   persists across runs. A backup on disk already describes the state
//   before the first replacement, so a later Backup keeps it as it is (a
//   restore and a new backup would write the same file) once a restore
//   would accept it.
// - Restore puts the saved state back and only then removes the backup, so
//   a failure never loses the saved state.
// - Every file is written to a temporary file, flushed and renamed over its
//   target (KRLDiskWriter.h): a failure leaves the old file or the new one,
//   never a partial one. Paths through a link are refused, and a removed
//   file must be gone (KRLFileOps.h).
// - A backup is a package backup whenever no loose file is on disk, so every
//   replacement can be undone. A backup whose header a writer cannot have
//   written (CheckBackupFile) is refused by a restore, and nothing is deleted.
// - Loose files are read and written against the current directory; the
//   base library's file system answers whether a represent file exists
//   anywhere and supplies the file copied, whose size is checked before it
//   is read.
// - All bytes pass through one buffer allocated by Init; not re-entrant,
//   main thread only.
#pragma once

#include "platform/QVTypes.h"

#include <stddef.h>

// What follows a represent path in its backup's path: the one place the
// backup's name is formed (GetBackupFilePath).
#define KRL_BACKUP_SUFFIX ".bak"

enum
{
    RLBK_TYPE_PACKAGE = 0x524C5050,     // only a package held the file: a restore removes the loose file
    RLBK_TYPE_LOOSE   = 0x524C5055,     // a loose file was on disk: its bytes follow the header
};

// Every file moved through the buffer as a represent file is smaller than this.
enum
{
    MAX_FILE_LENGTH = 65536,
};

// The backup file's header, little-endian, as it lies on disk.
struct KRL_BACKUP_FILE
{
    DWORD cbSize;                       // 524, the header's size
    DWORD dwType;                       // RLBK_TYPE_PACKAGE or RLBK_TYPE_LOOSE
    BYTE  byReserved[512];              // zero
    DWORD uDataOffset;                  // a copy of cbSize; readers ignore it
};

static_assert(sizeof(KRL_BACKUP_FILE) == 524, "backup header is 524 bytes on disk");
static_assert(offsetof(KRL_BACKUP_FILE, dwType) == 4, "");
static_assert(offsetof(KRL_BACKUP_FILE, uDataOffset) == 520, "");

// The buffer holds the largest backup file Backup can write: the header and
// a represent file of MAX_FILE_LENGTH - 1 bytes.
enum
{
    KRL_BACKUP_BUFFER_SIZE = sizeof(KRL_BACKUP_FILE) + MAX_FILE_LENGTH - 1,
};

// "<pcszFilePath>.bak" into pszBackupPath (MAX_PATH bytes); FALSE when it
// does not fit.
BOOL GetBackupFilePath(const char* pcszFilePath, char* pszBackupPath);

class KRLBackup
{
public:
    KRLBackup();
    virtual ~KRLBackup();                                   // releases nothing: the owner frees m_pvBuffer

    BOOL Init();                                            // allocates the transfer buffer
    // saves the state before the first replacement; *pbWritten (when asked
    // for): a backup file was written by this call, not kept
    BOOL Backup(const char* pcszID, BOOL* pbWritten = NULL);
    BOOL Restore(const char* pcszID);                       // TRUE also when there is nothing to restore
    BOOL CreateNewFile(const char* pcszNewID, const char* pcszOldID);  // old ID's loose file = new ID's file
    // The two halves of CreateNewFile, logged under its name: the new ID's
    // file through the base library into the buffer (m_uBuffer its size),
    // then the buffer's m_uBuffer bytes as the old ID's loose file.
    BOOL ReadNewFile(const char* pcszNewID);
    BOOL WriteNewFile(const char* pcszOldID);
    BOOL IsBackupFileExist(const char* pcszID);             // the backup file is on disk
    BOOL IsBackupPathTaken(const char* pcszID);             // anything stands at the backup path (a folder too)
    // The buffer (after ReadBackupFile) holds a backup a restore accepts:
    // size word, type, reserved bytes, data offset and, for a package
    // backup, the file's length; its type in *pdwType. Logs the failed check
    // under the caller's name, as the caller's own.
    BOOL CheckBackupFile(DWORD* pdwType, const char* pcszCaller);

    BOOL WriteBackupFile(KRL_BACKUP_FILE* prlBKFile, const char* pcszFilePath);  // "<path>.bak"
    BOOL ReadBackupFile(const char* pcszBackupPath);        // whole file into the buffer; m_uBuffer its size
    BOOL SaveState(const char* pcszFilePath, const char* pcszCaller);  // the state as "<path>.bak"; logs as the caller

    void*    m_pvBuffer;                                    // KRL_BACKUP_BUFFER_SIZE bytes, from Init
    unsigned m_uBuffer;                                     // valid bytes, from the last read
};
