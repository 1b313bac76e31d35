// KRLFileOps: the store's rules over the system's file calls (QVSystem.h),
// which keep the represent file store inside the client folder and make it
// the only writer there.
//
// - Every path of the store is walked from the client folder without
//   following a link (QVFolder): a target, a backup or any folder along
//   their paths that is a link (a symbolic link, or a reparse point on
//   Windows) is refused with a log line, so no write, read or delete of the
//   store leaves the client, also when a link is swapped in between a check
//   and its use.
// - Temporaries are created exclusively under a random name: a file or a
//   link planted under the name makes the create fail instead of being
//   written through.
// - One writer per client: every write holds the store lock, an exclusive
//   record lock on the lock file KRL_STORE_LOCK_FILE in the client folder
//   (fcntl natively, LockFileEx on Windows: Wine maps the one to the other,
//   so the two builds exclude each other). The empty lock file stays in the
//   client folder, out of the represent folders (a client restored to its
//   official state holds nothing but official files there) and out of
//   logs/, which users may delete. A lock counts only while its file is the
//   one at the path: it is taken again when the file was removed or
//   replaced. The lock counts nested holds in this process; the system drops
//   it when a process dies, so a killed writer never blocks the next. While
//   it is held, each folder of the store is walked once (KRLOpenStoreFolder).
// - A delete counts only once the file is gone: some file systems report a
//   removal that did not happen.
//
// Paths are relative to the current directory (the client folder).
// Internal to represent_files (and its tests).
#pragma once

#include "platform/QVTypes.h"

#include <memory>

class QVFolder;

#define KRL_STORE_LOCK_FILE "BraskSingleton.lock"

enum
{
    KRL_STORE_LOCK_WAIT_MS = 3000,      // how long a second writer waits for the first
};

// Eight hex digits from the system's random source, for names nobody can
// guess; FALSE when the source fails.
BOOL KRLGetRandomName(char szName[9]);

enum
{
    KRLSF_CREATE = 1,                   // missing folders are made
    KRLSF_QUIET  = 2,                   // a link on the way is not logged (a check, not a use)
};

// The last name of a path: what follows its last separator.
const char* KRLGetLastName(const char* pcszPath);

// The folder that holds the last name of pcszPath, walked from the current
// directory without following a link (dwFlags: KRLSF_*); that last name in
// *ppcszName. A link on the way fails with errno ELOOP and is logged as the
// store's refusal of pcszPath; other failures are left to the caller (errno).
// While this process holds the store lock (or a KRLStoreFolderScope) each
// folder is walked once: later calls get the same folder, so the files of
// one replacement or restore (and of a whole apply) land in one folder
// whatever is renamed meanwhile. A folder found missing stays missing for the
// hold, unless a call with KRLSF_CREATE makes it anew (one that appeared
// meanwhile is refused, logged).
std::shared_ptr<const QVFolder> KRLOpenStoreFolder(const char* pcszPath, DWORD dwFlags, const char** ppcszName);

// Removes the folder holding pcszFilePath's last name (a represent file's
// bucket; a path that ends in a separator names the folder itself) when it
// is a folder that holds nothing, walked as KRLOpenStoreFolder walks;
// FALSE, and it stays, otherwise. The store's own handle on it is let go
// first (Windows removes no folder a handle holds), and it counts as
// missing for the rest of the hold.
BOOL KRLRemoveEmptyFolderOf(const char* pcszFilePath);

// TRUE when no folder along pcszPath and not the last component either is a
// link; otherwise logs which one is and returns FALSE. Names that do not
// exist are no links.
BOOL KRLCheckNoLink(const char* pcszPath);

// Keeps the folders the store walks from construction to destruction, as a
// hold of the lock does: a command that reads many files (status, export)
// walks each folder once and sees one folder throughout. Scopes and holds
// nest and share the one set of folders.
class KRLStoreFolderScope
{
public:
    KRLStoreFolderScope();
    ~KRLStoreFolderScope();
};

// Holds the store lock from Lock until Unlock or the end of the object;
// nested holds in one process share the system lock.
class KRLStoreLock
{
public:
    KRLStoreLock();
    virtual ~KRLStoreLock();

    // Waits up to KRL_STORE_LOCK_WAIT_MS; FALSE (logged) when another
    // program writes. A nested Lock checks that the lock's file is still the
    // one at the path, and takes the lock again (without waiting) otherwise.
    BOOL Lock();
    void Unlock();

    BOOL m_bHeld;
};

// TRUE when the last failed Lock in this process failed because another
// program held the lock (not for lack of a lock file).
BOOL KRLIsStoreBusy();
// TRUE when the last failed Lock in this process failed because the lock
// file could not be opened: errno in *pnError, and in *ppcszRefusal what the
// open refused in its place ("a link", "a FIFO", "a folder"; NULL when it
// refused nothing, as in a read-only client).
BOOL KRLGetLockFileFailure(int* pnError, const char** ppcszRefusal);
