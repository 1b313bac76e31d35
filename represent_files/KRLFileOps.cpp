#include "represent_files/KRLFileOps.h"

#include "client/QVSystem.h"
#include "platform/QVBase.h"
#include "platform/QVCheck.h"

#include <chrono>
#include <errno.h>
#include <map>
#include <mutex>
#include <stdio.h>
#include <string.h>
#include <string>
#include <thread>

namespace
{

int         s_nLockDepth     = 0;
BOOL        s_bStoreBusy     = FALSE;
int         s_nLockFileError = 0;       // why the last lock file could not be opened: errno,
const char* s_pcszLockRefusal = NULL;   // and the open's refusal, if it refused what is there
QVLOCK_FILE s_hLockFile      = QV_NO_LOCK_FILE;

// the folders walked while a hold of the lock or a scope lasts, by their
// path; null: found missing. Scopes begin and end on the main thread; the
// threads that read the store's files meanwhile (its status) share the
// folders under the mutex.
int                                              s_nFolderScopes = 0;
std::map<std::string, std::shared_ptr<QVFolder>> s_Folders;
std::mutex                                       s_FoldersMutex;

void EnterFolderScope()
{
    ++s_nFolderScopes;
}

void LeaveFolderScope()
{
    if (--s_nFolderScopes == 0)
        s_Folders.clear();
}

enum LOCK_TRY
{
    LOCK_NO_FILE = -1,      // the lock file cannot be opened (errno)
    LOCK_BUSY    = 0,       // another program holds it
    LOCK_TAKEN   = 1,
};

void CloseLockFile()
{
    if (s_hLockFile != QV_NO_LOCK_FILE)
    {
        QVCloseLockFile(s_hLockFile);
        s_hLockFile = QV_NO_LOCK_FILE;
    }
}

// Opens (making it) the lock file and tries the lock once. A lock taken
// counts only when its file is still the one at the path: one removed
// between the open and the lock is opened again.
LOCK_TRY TryLockFile()
{
    QVFolder    Client;
    const char* pcszRefusal = NULL;

    if (!Client.Open(NULL, NULL, FALSE))
        return LOCK_NO_FILE;
    for (int nTry = 0; nTry < 4; ++nTry)
    {
        if (s_hLockFile == QV_NO_LOCK_FILE)
        {
            s_hLockFile = Client.OpenLockFile(KRL_STORE_LOCK_FILE, &pcszRefusal);
            if (s_hLockFile == QV_NO_LOCK_FILE)
            {
                int nError = errno;
                s_pcszLockRefusal = pcszRefusal;
                if (pcszRefusal)
                    QVLogPrintf(QVLOG_ERR, "The represent file store refuses its lock file %s: it is %s.\n",
                                KRL_STORE_LOCK_FILE, pcszRefusal);
                errno = nError;
                return LOCK_NO_FILE;
            }
        }
        if (!QVTryLockFile(s_hLockFile))
            return LOCK_BUSY;
        if (Client.IsLockFileAt(s_hLockFile, KRL_STORE_LOCK_FILE))
            return LOCK_TAKEN;
        CloseLockFile();
    }
    errno = EAGAIN;
    return LOCK_NO_FILE;
}

// Why a writer gets no lock, in the log.
void LogLockFailure(LOCK_TRY eTry)
{
    if (eTry == LOCK_NO_FILE)
    {
        s_nLockFileError = errno ? errno : EIO;
        QVLogPrintf(QVLOG_ERR, "Cannot open the lock file %s of the represent files.\n", KRL_STORE_LOCK_FILE);
        errno = s_nLockFileError;
        return;
    }
    QVLogPrintf(QVLOG_ERR, "Another program is writing the represent files of this client (%s is locked).\n",
                KRL_STORE_LOCK_FILE);
    s_bStoreBusy = TRUE;
}

// The lock of this process is still the lock file's: one removed or
// replaced since (a second writer may have made its own) is taken again, or
// the writer stops.
BOOL CheckLockStillHeld()
{
    BOOL     bResult = FALSE;
    QVFolder Client;
    LOCK_TRY eTry    = LOCK_NO_FILE;

    // after a failure here the process holds no lock file any more
    if (s_hLockFile != QV_NO_LOCK_FILE)
    {
        if (Client.Open(NULL, NULL, FALSE) && Client.IsLockFileAt(s_hLockFile, KRL_STORE_LOCK_FILE))
        {
            bResult = TRUE;
            goto Exit0;
        }
        QVLogPrintf(QVLOG_ERR, "The lock file %s was removed or replaced while it was held.\n", KRL_STORE_LOCK_FILE);
        CloseLockFile();
    }
    s_bStoreBusy      = FALSE;
    s_nLockFileError  = 0;
    s_pcszLockRefusal = NULL;
    eTry              = TryLockFile();
    if (eTry != LOCK_TAKEN)
    {
        LogLockFailure(eTry);
        CloseLockFile();
        goto Exit0;
    }

    bResult = TRUE;
Exit0:
    return bResult;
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

const char* KRLGetLastName(const char* pcszPath)
{
    const char* pcszName = pcszPath;
    for (const char* p = pcszPath; *p; ++p)
        if (*p == '/' || *p == '\\')
            pcszName = p + 1;
    return pcszName;
}

std::shared_ptr<const QVFolder> KRLOpenStoreFolder(const char* pcszPath, DWORD dwFlags, const char** ppcszName)
{
    std::shared_ptr<QVFolder> pFolder;
    std::string               strFolders;
    std::string               strLink;
    BOOL                      bAbsent = FALSE;
    BOOL                      bMade   = FALSE;

    if (!pcszPath || !ppcszName)
    {
        errno = EINVAL;
        return pFolder;
    }
    *ppcszName = KRLGetLastName(pcszPath);
    strFolders.assign(pcszPath, (size_t)(*ppcszName - pcszPath));
    // outside a scope every call walks its own folder
    std::unique_lock<std::mutex> FoldersHold(s_FoldersMutex, std::defer_lock);
    if (s_nFolderScopes > 0)
        FoldersHold.lock();

    // a folder found missing during the hold stays missing for it, but for
    // one made anew: one that appears meanwhile is not what the earlier
    // answers saw
    if (s_nFolderScopes > 0)
    {
        auto itFolder = s_Folders.find(strFolders);
        if (itFolder != s_Folders.end() && itFolder->second)
            return itFolder->second;
        bAbsent = itFolder != s_Folders.end();
        if (bAbsent && !(dwFlags & KRLSF_CREATE))
        {
            errno = ENOENT;
            return pFolder;
        }
    }
    pFolder.reset(new QVFolder);
    if (!pFolder->Open(NULL, strFolders.c_str(), (dwFlags & KRLSF_CREATE) != 0, &strLink, &bMade))
    {
        int nError = errno;
        if (nError == ELOOP && !(dwFlags & KRLSF_QUIET))
            QVLogPrintf(QVLOG_ERR, "The represent file store refuses %s: %s is a link.\n", pcszPath, strLink.c_str());
        if (s_nFolderScopes > 0 && (nError == ENOENT || nError == ENOTDIR))
            s_Folders[strFolders] = NULL;
        pFolder.reset();
        errno = nError;
        return pFolder;
    }
    if (bAbsent && !bMade)
    {
        QVLogPrintf(QVLOG_ERR, "The represent folder %s appeared while the store worked on it.\n", strFolders.c_str());
        pFolder.reset();
        errno = ENOENT;
        return pFolder;
    }
    if (s_nFolderScopes > 0)
        s_Folders[strFolders] = pFolder;
    return pFolder;
}

BOOL KRLRemoveEmptyFolderOf(const char* pcszFilePath)
{
    BOOL                            bResult    = FALSE;
    std::shared_ptr<const QVFolder> pParent;
    const char*                     pcszFolder = NULL;
    std::string                     strFolders;
    std::string                     strFolder;

    QV_PROCESS_ERROR(pcszFilePath);
    strFolders.assign(pcszFilePath, (size_t)(KRLGetLastName(pcszFilePath) - pcszFilePath));
    QV_PROCESS_ERROR(strFolders.size() > 1);
    strFolder.assign(strFolders, 0, strFolders.size() - 1);

    s_Folders.erase(strFolders);
    pParent = KRLOpenStoreFolder(strFolder.c_str(), KRLSF_QUIET, &pcszFolder);
    QV_PROCESS_ERROR(pParent);
    QV_PROCESS_ERROR(pParent->GetKind(pcszFolder) == QVNK_FOLDER);
    QV_PROCESS_ERROR(pParent->RemoveEmptyFolder(pcszFolder));
    if (s_nFolderScopes > 0)
        s_Folders[strFolders] = NULL;

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLCheckNoLink(const char* pcszPath)
{
    BOOL                            bResult  = FALSE;
    std::shared_ptr<const QVFolder> pFolder;
    const char*                     pcszName = NULL;

    QV_PROCESS_ERROR(pcszPath);
    pFolder = KRLOpenStoreFolder(pcszPath, 0, &pcszName);
    if (!pFolder)
    {
        // a folder that is not there holds no link
        bResult = errno != ELOOP;
        goto Exit0;
    }
    if (*pcszName && pFolder->GetKind(pcszName) == QVNK_LINK)
    {
        QVLogPrintf(QVLOG_ERR, "The represent file store refuses %s: %s is a link.\n", pcszPath, pcszPath);
        goto Exit0;
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

KRLStoreFolderScope::KRLStoreFolderScope()
{
    EnterFolderScope();
}

KRLStoreFolderScope::~KRLStoreFolderScope()
{
    LeaveFolderScope();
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
    BOOL     bResult  = FALSE;
    int      nRetCode = 0;
    LOCK_TRY eTry     = LOCK_NO_FILE;

    // nested holds share the lock taken first
    if (m_bHeld)
    {
        bResult = TRUE;
        goto Exit0;
    }
    if (s_nLockDepth > 0)
    {
        nRetCode = CheckLockStillHeld();
        QV_PROCESS_ERROR(nRetCode);
        goto Exit1;
    }

    s_bStoreBusy      = FALSE;
    s_nLockFileError  = 0;
    s_pcszLockRefusal = NULL;
    {
        auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(KRL_STORE_LOCK_WAIT_MS);
        while ((eTry = TryLockFile()) == LOCK_BUSY && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (eTry != LOCK_TAKEN)
    {
        LogLockFailure(eTry);
        CloseLockFile();
        goto Exit0;
    }

Exit1:
    if (++s_nLockDepth == 1)
        EnterFolderScope();
    m_bHeld = TRUE;
    bResult = TRUE;
Exit0:
    return bResult;
}

void KRLStoreLock::Unlock()
{
    if (!m_bHeld)
        return;
    m_bHeld = FALSE;
    if (--s_nLockDepth == 0)
    {
        LeaveFolderScope();
        CloseLockFile();
    }
}

BOOL KRLIsStoreBusy()
{
    return s_bStoreBusy;
}

BOOL KRLGetLockFileFailure(int* pnError, const char** ppcszRefusal)
{
    *pnError      = s_nLockFileError;
    *ppcszRefusal = s_pcszLockRefusal;
    return s_nLockFileError != 0;
}
