#ifdef _WIN32
#define _CRT_RAND_S     // rand_s: the system's random source
#endif

#include "represent_files/KRLFileOps.h"

#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent_files/KRLFilePath.h"

#include <chrono>
#include <string>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

int  s_nLockDepth = 0;
BOOL s_bStoreBusy = FALSE;
#ifdef _WIN32
HANDLE s_hLockFile = INVALID_HANDLE_VALUE;
#else
int s_nLockFile = -1;
#endif

#ifdef _WIN32
// The path the system opens for pcszPath, every link resolved; FALSE when
// nothing has that name.
BOOL GetFinalPath(const char* pcszPath, std::string* pstrFinal)
{
    BOOL   bResult = FALSE;
    HANDLE hFile   = INVALID_HANDLE_VALUE;
    char   szFinal[MAX_PATH * 4];
    DWORD  dwLength = 0;

    hFile = CreateFileA(pcszPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    QV_PROCESS_ERROR(hFile != INVALID_HANDLE_VALUE);
    dwLength = GetFinalPathNameByHandleA(hFile, szFinal, sizeof(szFinal), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    QV_PROCESS_ERROR(dwLength > 0 && dwLength < sizeof(szFinal));
    *pstrFinal = szFinal;

    bResult = TRUE;
Exit0:
    if (hFile != INVALID_HANDLE_VALUE)
        CloseHandle(hFile);
    return bResult;
}

// A reparse point (a link or a junction), or a name the system resolves to
// somewhere else than below its folder: Wine shows a Unix link to a file as
// a plain file, and opens the file it points to.
BOOL IsLink(const char* pcszPath, const std::string& strFolderFinal, const char* pcszName, std::string* pstrFinal)
{
    DWORD dwAttributes = GetFileAttributesA(pcszPath);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    if (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return TRUE;
    if (!GetFinalPath(pcszPath, pstrFinal))
        return FALSE;
    if (strcmp(pcszName, ".") == 0)
        return _stricmp(pstrFinal->c_str(), strFolderFinal.c_str()) != 0;
    // a drive's root ends with its separator
    if (!strFolderFinal.empty() && strFolderFinal.back() == '\\')
        return _stricmp(pstrFinal->c_str(), (strFolderFinal + pcszName).c_str()) != 0;
    return _stricmp(pstrFinal->c_str(), (strFolderFinal + "\\" + pcszName).c_str()) != 0;
}
#else
BOOL IsLink(const char* pcszPath)
{
    struct stat Stat;
    return lstat(pcszPath, &Stat) == 0 && S_ISLNK(Stat.st_mode);
}
#endif

// Opens (creating) the lock file and tries the lock once; -1: no lock file.
int TryLockFile()
{
#ifdef _WIN32
    OVERLAPPED Overlapped;

    if (s_hLockFile == INVALID_HANDLE_VALUE)
    {
        s_hLockFile = CreateFileA(KRL_STORE_LOCK_FILE, GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
        if (s_hLockFile == INVALID_HANDLE_VALUE)
            return -1;
    }
    memset(&Overlapped, 0, sizeof(Overlapped));
    return LockFileEx(s_hLockFile, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &Overlapped) ? 1 : 0;
#else
    if (s_nLockFile == -1)
    {
        s_nLockFile = open(KRL_STORE_LOCK_FILE, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (s_nLockFile == -1)
            return -1;
    }
    return flock(s_nLockFile, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
#endif
}

void CloseLockFile()
{
#ifdef _WIN32
    if (s_hLockFile != INVALID_HANDLE_VALUE)
    {
        OVERLAPPED Overlapped;
        memset(&Overlapped, 0, sizeof(Overlapped));
        UnlockFileEx(s_hLockFile, 0, 1, 0, &Overlapped);
        CloseHandle(s_hLockFile);
        s_hLockFile = INVALID_HANDLE_VALUE;
    }
#else
    if (s_nLockFile != -1)
    {
        // closing the descriptor drops the lock
        close(s_nLockFile);
        s_nLockFile = -1;
    }
#endif
}

}  // namespace

FILE* KRLCreateExclusiveFile(const char* pcszPath)
{
    FILE* pResult = NULL;
    int   nFile   = -1;

    QV_PROCESS_ERROR(pcszPath);
#ifdef _WIN32
    {
        // CREATE_NEW fails on any name that exists, a link or a dangling one too
        HANDLE hFile = CreateFileA(pcszPath, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        QV_PROCESS_ERROR(hFile != INVALID_HANDLE_VALUE);
        nFile = _open_osfhandle((intptr_t)hFile, _O_BINARY | _O_WRONLY);
        if (nFile == -1)
        {
            CloseHandle(hFile);
            goto Exit0;
        }
        pResult = _fdopen(nFile, "wb");
    }
#else
    nFile = open(pcszPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    QV_PROCESS_ERROR(nFile != -1);
    pResult = fdopen(nFile, "wb");
#endif
    if (!pResult)
        close(nFile);
Exit0:
    return pResult;
}

BOOL KRLGetRandomName(char szName[9])
{
    BOOL     bResult = FALSE;
    unsigned uValue  = 0;

#ifdef _WIN32
    QVLOG_PROCESS_ERROR(rand_s(&uValue) == 0);
#else
    {
        int nRandom = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        QVLOG_PROCESS_ERROR(nRandom != -1);
        ssize_t nRead = read(nRandom, &uValue, sizeof(uValue));
        close(nRandom);
        QVLOG_PROCESS_ERROR(nRead == (ssize_t)sizeof(uValue));
    }
#endif
    snprintf(szName, 9, "%08X", uValue);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLCheckNoLink(const char* pcszPath)
{
    BOOL   bResult = FALSE;
    size_t uStart  = 0;
    char   szPath[MAX_PATH];
#ifdef _WIN32
    // each name resolves below the folder before it, from the current one
    std::string strFolderFinal;
    std::string strFinal;
    QV_PROCESS_ERROR(GetFinalPath(".", &strFolderFinal));
#endif

    QV_PROCESS_ERROR(pcszPath);
    snprintf(szPath, sizeof(szPath), "%s", pcszPath);

    // every prefix ending before a separator, then the whole path
    for (size_t i = 0;; ++i)
    {
        char cSeparator = szPath[i];
        if (cSeparator != '/' && cSeparator != '\\' && cSeparator != '\0')
            continue;
        if (i > uStart)
        {
            szPath[i] = '\0';
#ifdef _WIN32
            std::string strName(szPath + uStart, i - uStart);
            BOOL        bLink = IsLink(szPath, strFolderFinal, strName.c_str(), &strFinal);
            strFolderFinal    = strFinal;
#else
            BOOL bLink = IsLink(szPath);
#endif
            if (bLink)
            {
                QVLogPrintf(QVLOG_ERR, "The represent file store refuses %s: %s is a link.\n", pcszPath, szPath);
                goto Exit0;
            }
            szPath[i] = cSeparator;
        }
        uStart = i + 1;
        if (cSeparator == '\0')
            break;
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLIsPathGone(const char* pcszPath)
{
#ifdef _WIN32
    DWORD dwAttributes = GetFileAttributesA(pcszPath);
    DWORD dwError      = dwAttributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
    return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND;
#else
    struct stat Stat;
    return lstat(pcszPath, &Stat) != 0 && (errno == ENOENT || errno == ENOTDIR);
#endif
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

    s_bStoreBusy = FALSE;
    nRetCode = CreatePathDirectory(KRL_STORE_LOCK_FILE);
    QVLOG_PROCESS_ERROR(nRetCode);
    nRetCode = KRLCheckNoLink(KRL_STORE_LOCK_FILE);
    QVLOG_PROCESS_ERROR(nRetCode);

    {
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
