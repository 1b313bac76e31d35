/*
 * Draws random names, refuses paths that run through a link, and keeps other programs from writing
 * the store at the same time. The first KRLStoreLock to lock opens the lock file and polls it
 * until a deadline; further objects in the process only raise a count, and the last Unlock closes
 * the file. The shared state is in plain statics without synchronisation, so the lock objects
 * belong on one thread.
 */
#include "represent_files/KRLFileOps.h"

#include "client/QVSystem.h"
#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent_files/KRLFilePath.h"

#include <chrono>
#include <stdio.h>
#include <thread>

namespace
{

// the number of KRLStoreLock objects with m_bHeld set; between calls the lock file is open exactly
// while this is above 0
int         s_nLockDepth = 0;
BOOL        s_bStoreBusy = FALSE;
QVLOCK_FILE s_hLockFile  = QV_NO_LOCK_FILE;

// Opens (creating) the lock file and tries the lock once; -1: no lock file.
int TryLockFile()
{
    if (s_hLockFile == QV_NO_LOCK_FILE)
    {
        s_hLockFile = QVOpenLockFile(KRL_STORE_LOCK_FILE);
        if (s_hLockFile == QV_NO_LOCK_FILE)
            return -1;
    }
    return QVTryLockFile(s_hLockFile) ? 1 : 0;
}

void CloseLockFile()
{
    if (s_hLockFile != QV_NO_LOCK_FILE)
    {
        QVCloseLockFile(s_hLockFile);
        s_hLockFile = QV_NO_LOCK_FILE;
    }
}

}  // namespace

BOOL KRLGetRandomName(char szName[9])
{
    BOOL     bResult  = FALSE;
    int      nRetCode = 0;
    unsigned uValue   = 0;

    nRetCode = QVGetRandomNumber(&uValue);
    QVLOG_PROCESS_ERROR(nRetCode);
    snprintf(szName, 9, "%08X", uValue);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLCheckNoLink(const char* pcszPath)
{
    BOOL bResult  = FALSE;
    int  nRetCode = 0;
    BOOL bLink    = FALSE;
    char szLink[MAX_PATH];

    QV_PROCESS_ERROR(pcszPath);
    nRetCode = QVFindLinkInPath(pcszPath, szLink, sizeof(szLink), &bLink);
    // a path that could not be examined is refused like one with a link
    QV_PROCESS_ERROR(nRetCode);
    if (bLink)
    {
        QVLogPrintf(QVLOG_ERR, "The represent file store refuses %s: %s is a link.\n", pcszPath, szLink);
        goto Exit0;
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

KRLStoreLock::KRLStoreLock() : m_bHeld(FALSE)
{
}

KRLStoreLock::~KRLStoreLock()
{
    Unlock();
}

BOOL KRLStoreLock::Lock()
{
    BOOL bResult  = FALSE;
    int  nRetCode = 0;

    // nested holds share the lock taken first
    if (m_bHeld)
    {
        bResult = TRUE;
        goto Exit0;
    }
    if (s_nLockDepth > 0)
        goto Exit1;

    // cleared first, so that a failure over the folder or a link is not taken for the busy store
    // of an earlier attempt
    s_bStoreBusy = FALSE;
    nRetCode = CreatePathDirectory(KRL_STORE_LOCK_FILE);
    QVLOG_PROCESS_ERROR(nRetCode);
    nRetCode = KRLCheckNoLink(KRL_STORE_LOCK_FILE);
    QVLOG_PROCESS_ERROR(nRetCode);

    {
        // the first try comes before the clock is read, and 1 or -1 ends the loop at once. The
        // braces keep Deadline out of the scope of the labels below, as a goto may not jump past
        // its initialisation.
        auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(KRL_STORE_LOCK_WAIT_MS);
        while ((nRetCode = TryLockFile()) == 0 && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (nRetCode == -1)
    {
        QVLogPrintf(QVLOG_ERR, "Cannot open the lock file %s of the represent files.\n", KRL_STORE_LOCK_FILE);
        goto Exit0;
    }
    if (nRetCode == 0)
    {
        QVLogPrintf(QVLOG_ERR, "Another program is writing the represent files of this client (%s is locked).\n",
                    KRL_STORE_LOCK_FILE);
        s_bStoreBusy = TRUE;
        CloseLockFile();
        goto Exit0;
    }

Exit1:
    ++s_nLockDepth;
    m_bHeld = TRUE;
    bResult = TRUE;
Exit0:
    return bResult;
}

void KRLStoreLock::Unlock()
{
    // a second Unlock, or the destructor after an Unlock, must not lower the count again, or it
    // would release a lock another object still holds
    if (!m_bHeld)
        return;
    m_bHeld = FALSE;
    if (--s_nLockDepth == 0)
        CloseLockFile();
}

BOOL KRLIsStoreBusy()
{
    return s_bStoreBusy;
}
