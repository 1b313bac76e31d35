#include "client/QVSystem.h"

#include "platform/QVCheck.h"

#include <string.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#else
#include <unistd.h>
#endif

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
