// KRLFileOps: the store's rules over the system's file calls (QVSystem.h),
// which keep the represent file store inside the client folder and make it
// the only writer there.
//
// - Temporaries are created exclusively (QVCreateNewFile) under a random
//   name: a file or a link planted under the name makes the create fail
//   instead of being written through.
// - A target, a backup or any folder along their paths that is a link
//   (a symbolic link, or a reparse point on Windows) is refused with a log
//   line, so no write, read or delete of the store leaves the client.
// - One writer per client: every write holds the store lock, an exclusive
//   lock on the lock file KRL_STORE_LOCK_FILE (flock natively, LockFileEx on
//   Windows). The empty lock file stays beside the logs, out of the
//   represent folders, so a client restored to its official state holds
//   nothing but official files there. The lock counts nested holds in this process; the system
//   drops it when a process dies, so a killed writer never blocks the next.
// - A delete counts only once the file is gone (QVIsPathGone): some file
//   systems report a removal that did not happen.
//
// Paths are relative to the current directory (the client folder).
// Internal to represent_files (and its tests).
#pragma once

#include "platform/QVTypes.h"

#define KRL_STORE_LOCK_FILE "logs/represent.lock"

enum
{
    KRL_STORE_LOCK_WAIT_MS = 3000,      // how long a second writer waits for the first
};

// Eight hex digits from the system's random source, for names nobody can
// guess; FALSE when the source fails.
BOOL KRLGetRandomName(char szName[9]);

// TRUE when no folder along pcszPath and not the last component either is a
// link; otherwise logs which one is and returns FALSE. Names that do not
// exist are no links.
BOOL KRLCheckNoLink(const char* pcszPath);

// Holds the store lock from Lock until Unlock or the end of the object;
// nested holds in one process share the system lock.
class KRLStoreLock
{
public:
    KRLStoreLock();
    virtual ~KRLStoreLock();

    BOOL Lock();            // waits up to KRL_STORE_LOCK_WAIT_MS; FALSE (logged) when another program writes
    void Unlock();

    BOOL m_bHeld;
};

// TRUE when the last failed Lock in this process failed because another
// program held the lock (not for lack of a lock file).
BOOL KRLIsStoreBusy();
