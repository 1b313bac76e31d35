#ifdef _WIN32
#define _CRT_RAND_S     // rand_s: the system's random source
#endif

#include "client/QVSystem.h"

#include "platform/QVCheck.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <dirent.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace
{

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

}  // namespace

BOOL QVGetCurrentFolder(char* pszFolder, size_t uSize)
{
#ifdef _WIN32
    return _getcwd(pszFolder, (int)uSize) != NULL;
#else
    return getcwd(pszFolder, uSize) != NULL;
#endif
}

BOOL QVSetCurrentFolder(const char* pcszFolder)
{
#ifdef _WIN32
    return _chdir(pcszFolder) == 0;
#else
    return chdir(pcszFolder) == 0;
#endif
}

BOOL QVCreateFolder(const char* pcszPath)
{
#ifdef _WIN32
    return _mkdir(pcszPath) == 0;
#else
    return mkdir(pcszPath, 0777) == 0;
#endif
}

BOOL QVFlushFileToDisk(FILE* pFile)
{
    if (fflush(pFile) != 0)
        return FALSE;
#ifdef _WIN32
    return _commit(_fileno(pFile)) == 0;
#else
    return fsync(fileno(pFile)) == 0;
#endif
}

BOOL QVReplaceFile(const char* pcszFrom, const char* pcszTo)
{
#ifdef _WIN32
    // rename() does not replace an existing file on Windows
    return MoveFileExA(pcszFrom, pcszTo, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return rename(pcszFrom, pcszTo) == 0;
#endif
}

BOOL QVIsFile(const char* pcszPath)
{
#ifdef _WIN32
    // the attributes, not stat(): a 32-bit stat fails on a file over 2 GiB,
    // and a loose file taken for absent would be deleted by a restore
    DWORD dwAttributes = GetFileAttributesA(pcszPath);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
#else
    struct stat Stat;
    return stat(pcszPath, &Stat) == 0 && S_ISREG(Stat.st_mode);
#endif
}

BOOL QVIsPathGone(const char* pcszPath)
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

BOOL QVIsAbsolutePath(const char* pcszPath)
{
    BOOL bAbsolute = pcszPath[0] == '/' || pcszPath[0] == '\\';
#ifdef _WIN32
    bAbsolute = bAbsolute || (pcszPath[0] && pcszPath[1] == ':');
#endif
    return bAbsolute;
}

BOOL QVListFolder(const char* pcszFolder, QVFOLDER_CALLBACK pfnName, void* pvArg)
{
    BOOL bResult = FALSE;

    QV_PROCESS_ERROR(pcszFolder && pfnName);
#ifdef _WIN32
    {
        WIN32_FIND_DATAA Found;
        std::string      strPattern = std::string(pcszFolder) + "\\*";
        // no short names wanted, the entries fetched in large blocks
        HANDLE           hFind      = FindFirstFileExA(strPattern.c_str(), FindExInfoBasic, &Found, FindExSearchNameMatch,
                                                       NULL, FIND_FIRST_EX_LARGE_FETCH);
        const DWORD      dwNotFile  = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
        QV_PROCESS_ERROR(hFind != INVALID_HANDLE_VALUE);
        do
        {
            if (strcmp(Found.cFileName, ".") != 0 && strcmp(Found.cFileName, "..") != 0)
                pfnName(Found.cFileName, !(Found.dwFileAttributes & dwNotFile), pvArg);
        } while (FindNextFileA(hFind, &Found));
        FindClose(hFind);
    }
#else
    {
        DIR* pDir = opendir(pcszFolder);
        QV_PROCESS_ERROR(pDir);
        for (struct dirent* pEntry = readdir(pDir); pEntry; pEntry = readdir(pDir))
        {
            if (strcmp(pEntry->d_name, ".") != 0 && strcmp(pEntry->d_name, "..") != 0)
                pfnName(pEntry->d_name, pEntry->d_type == DT_REG, pvArg);
        }
        closedir(pDir);
    }
#endif
    bResult = TRUE;
Exit0:
    return bResult;
}

FILE* QVCreateNewFile(const char* pcszPath)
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

BOOL QVFindLinkInPath(const char* pcszPath, char* pszLink, size_t uSize, BOOL* pbFound)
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

    QV_PROCESS_ERROR(pcszPath && pszLink && pbFound);
    *pbFound = FALSE;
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
                snprintf(pszLink, uSize, "%s", szPath);
                *pbFound = TRUE;
                goto Exit1;
            }
            szPath[i] = cSeparator;
        }
        uStart = i + 1;
        if (cSeparator == '\0')
            break;
    }

Exit1:
    bResult = TRUE;
Exit0:
    return bResult;
}

QVLOCK_FILE QVOpenLockFile(const char* pcszPath)
{
#ifdef _WIN32
    HANDLE hFile = CreateFileA(pcszPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    return hFile == INVALID_HANDLE_VALUE ? QV_NO_LOCK_FILE : (QVLOCK_FILE)hFile;
#else
    int nFile = open(pcszPath, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    return nFile == -1 ? QV_NO_LOCK_FILE : (QVLOCK_FILE)nFile;
#endif
}

BOOL QVTryLockFile(QVLOCK_FILE hLockFile)
{
#ifdef _WIN32
    OVERLAPPED Overlapped;
    memset(&Overlapped, 0, sizeof(Overlapped));
    return LockFileEx((HANDLE)hLockFile, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &Overlapped) != 0;
#else
    return flock((int)hLockFile, LOCK_EX | LOCK_NB) == 0;
#endif
}

void QVCloseLockFile(QVLOCK_FILE hLockFile)
{
#ifdef _WIN32
    OVERLAPPED Overlapped;
    memset(&Overlapped, 0, sizeof(Overlapped));
    UnlockFileEx((HANDLE)hLockFile, 0, 1, 0, &Overlapped);
    CloseHandle((HANDLE)hLockFile);
#else
    // closing the descriptor drops the lock
    close((int)hLockFile);
#endif
}

BOOL QVGetRandomNumber(unsigned* puValue)
{
#ifdef _WIN32
    return rand_s(puValue) == 0;
#else
    int     nRandom = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    ssize_t nRead   = 0;
    if (nRandom == -1)
        return FALSE;
    nRead = read(nRandom, puValue, sizeof(*puValue));
    close(nRandom);
    return nRead == (ssize_t)sizeof(*puValue);
#endif
}

int QVGetProcessNumber()
{
#ifdef _WIN32
    return _getpid();
#else
    return (int)getpid();
#endif
}

BOOL QVGetLocalTime(time_t tTime, struct tm* pTime)
{
#ifdef _WIN32
    return localtime_s(pTime, &tTime) == 0;
#else
    return localtime_r(&tTime, pTime) != NULL;
#endif
}

BOOL GetExeFilePath(char* pszExePath)
{
    BOOL  bResult        = FALSE;
    DWORD dwFileNameSize = 0;
    char* pszDelimiter   = NULL;

    QVLOG_PROCESS_ERROR(pszExePath);

#ifdef _WIN32
    dwFileNameSize = GetModuleFileNameA(NULL, pszExePath, nExePathBufferSize);
#else
    // -1 on failure becomes a size the check below refuses
    dwFileNameSize = (DWORD)readlink("/proc/self/exe", pszExePath, nExePathBufferSize);
    if (dwFileNameSize < nExePathBufferSize)
        pszExePath[dwFileNameSize] = '\0';
#endif
    QVLOG_PROCESS_ERROR(dwFileNameSize > 0 && dwFileNameSize < nExePathBufferSize);

    pszDelimiter = strrchr(pszExePath, QV_PATH_SEPARATOR[0]);
    QVLOG_PROCESS_ERROR(pszDelimiter);
    QVLOG_PROCESS_ERROR(pszDelimiter + 1 != pszExePath + nExePathBufferSize);

    pszDelimiter[1] = '\0';

    bResult = TRUE;
Exit0:
    return bResult;
}

#ifdef _WIN32
HMODULE LoadProgramLibrary(const char* pcszExePath, const char* pcszName)
{
    HMODULE hModule  = NULL;
    int     nRetCode = 0;
    char    szPath[nExePathBufferSize * 2];

    nRetCode = snprintf(szPath, sizeof(szPath), "%s%s", pcszExePath, pcszName);
    if (nRetCode > 0 && nRetCode < (int)sizeof(szPath) && strchr(szPath, '\\'))
        hModule = LoadLibraryExA(szPath, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    return hModule;
}
#endif
