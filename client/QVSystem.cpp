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
#include <winternl.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

namespace
{

// Where a listing hands each name.
typedef void (*PFN_NAME)(const char* pcszName, QV_NAME_KIND eKind, void* pvArg);

void AddEntry(const char* pcszName, QV_NAME_KIND eKind, void* pvEntries)
{
    ((std::vector<QV_FOLDER_ENTRY>*)pvEntries)->push_back(QV_FOLDER_ENTRY{pcszName, eKind});
}

// QVListFolder's caller, told of regular files only as such.
struct KNAME_SINK
{
    QVFOLDER_CALLBACK pfnName;
    void*             pvArg;
};

void PassName(const char* pcszName, QV_NAME_KIND eKind, void* pvSink)
{
    KNAME_SINK* pSink = (KNAME_SINK*)pvSink;
    pSink->pfnName(pcszName, eKind == QVNK_FILE, pSink->pvArg);
}


// What a kind of file the store cannot use is called in a refusal.
const char* DescribeOtherKind(BOOL bFolder, BOOL bFifo, BOOL bDevice)
{
    if (bFolder)
        return "a folder";
    if (bFifo)
        return "a FIFO";
    if (bDevice)
        return "a device";
    return "not a regular file";
}

#ifdef _WIN32

int GetErrnoOf(DWORD dwError)
{
    switch (dwError)
    {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return EIO;
    }
}

// errno from the thread's last Windows error
void SetErrnoFromLastError()
{
    errno = GetErrnoOf(GetLastError());
}

// The name the system gives an open file or folder, every link resolved
// ("\Device\HarddiskVolume2\..." on Windows, "\??\Z:\..." under Wine),
// asked of the object manager in one call: GetFinalPathNameByHandle asks
// for the same name and then maps its volume to a drive, which costs Wine
// twice as much, on every file the store opens.
BOOL GetHandleName(HANDLE hFile, std::wstring* pwstrName)
{
    typedef NTSTATUS(NTAPI * PFN_NT_QUERY_OBJECT)(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);
    static const PFN_NT_QUERY_OBJECT s_pfnNtQueryObject =
        (PFN_NT_QUERY_OBJECT)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryObject");
    union
    {
        OBJECT_NAME_INFORMATION Info;
        BYTE                    abyBuffer[sizeof(OBJECT_NAME_INFORMATION) + MAX_PATH * 8 * sizeof(WCHAR)];
    } Name;
    ULONG uLength = 0;

    if (!s_pfnNtQueryObject ||
        s_pfnNtQueryObject(hFile, ObjectNameInformation, &Name, sizeof(Name), &uLength) < 0 || !Name.Info.Name.Buffer)
        return FALSE;
    pwstrName->assign(Name.Info.Name.Buffer, Name.Info.Name.Length / sizeof(WCHAR));
    return TRUE;
}

// pcszName below the folder whose name is wstrFolder (a drive's root ends
// with its separator), as the system names it
std::wstring JoinName(const std::wstring& wstrFolder, const char* pcszName)
{
    int          nLength = MultiByteToWideChar(CP_ACP, 0, pcszName, -1, NULL, 0);
    std::wstring wstrName(nLength > 0 ? (size_t)nLength - 1 : 0, L'\0');

    if (nLength > 1)
        MultiByteToWideChar(CP_ACP, 0, pcszName, -1, &wstrName[0], nLength);
    if (!wstrFolder.empty() && wstrFolder.back() == L'\\')
        return wstrFolder + wstrName;
    return wstrFolder + L"\\" + wstrName;
}

// Each name of the folder at strFolder but "." and "..", with what the
// listing itself says it is; FALSE (errno) when it cannot be read to the
// end. No short names are asked for, and the entries come in large blocks.
BOOL ListNames(const std::string& strFolder, PFN_NAME pfnName, void* pvArg)
{
    WIN32_FIND_DATAA Found;
    HANDLE           hFind   = FindFirstFileExA((strFolder + "\\*").c_str(), FindExInfoBasic, &Found,
                                                FindExSearchNameMatch, NULL, FIND_FIRST_EX_LARGE_FETCH);
    DWORD            dwError = ERROR_SUCCESS;

    if (hFind == INVALID_HANDLE_VALUE)
    {
        SetErrnoFromLastError();
        return FALSE;
    }
    do
    {
        QV_NAME_KIND eKind = QVNK_FILE;
        if (strcmp(Found.cFileName, ".") == 0 || strcmp(Found.cFileName, "..") == 0)
            continue;
        if (Found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            eKind = QVNK_LINK;
        else if (Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            eKind = QVNK_FOLDER;
        else if (Found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
            eKind = QVNK_OTHER;
        pfnName(Found.cFileName, eKind, pvArg);
    } while (FindNextFileA(hFind, &Found));
    dwError = GetLastError();
    FindClose(hFind);
    if (dwError != ERROR_NO_MORE_FILES)
    {
        errno = GetErrnoOf(dwError);
        return FALSE;
    }
    return TRUE;
}

// A folder held open: read access, so that its sharing counts, and no
// FILE_SHARE_DELETE, so that no other program renames or removes it
// meanwhile. The name itself is opened, never what a reparse point names.
HANDLE OpenFolderHandle(const char* pcszPath)
{
    return CreateFileA(pcszPath, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
}

// A FILE* over a handle; the handle is closed on failure.
FILE* OpenStream(HANDLE hFile, int nFlags, const char* pcszMode)
{
    FILE* pFile = NULL;
    int   nFile = _open_osfhandle((intptr_t)hFile, nFlags | _O_BINARY);
    if (nFile == -1)
    {
        CloseHandle(hFile);
        errno = EMFILE;
        return NULL;
    }
    pFile = _fdopen(nFile, pcszMode);
    if (!pFile)
        _close(nFile);
    return pFile;
}

// The attributes of an open file; INVALID_FILE_ATTRIBUTES when unknown.
// (GetFileInformationByHandle asks for the volume too, which costs Wine a
// hundred times more.)
DWORD GetHandleAttributes(HANDLE hFile)
{
    FILE_ATTRIBUTE_TAG_INFO Info;
    if (!GetFileInformationByHandleEx(hFile, FileAttributeTagInfo, &Info, sizeof(Info)))
        return INVALID_FILE_ATTRIBUTES;
    return Info.FileAttributes;
}

// A disk file that is no folder and no reparse point; else its refusal.
const char* GetHandleRefusal(HANDLE hFile)
{
    DWORD dwType       = GetFileType(hFile);
    DWORD dwAttributes = INVALID_FILE_ATTRIBUTES;

    // under Wine a FIFO opens at once, as a pipe
    if (dwType != FILE_TYPE_DISK)
        return DescribeOtherKind(FALSE, dwType == FILE_TYPE_PIPE, dwType == FILE_TYPE_CHAR);
    dwAttributes = GetHandleAttributes(hFile);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES)
        return "not a regular file";
    if (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return QV_REFUSAL_LINK;
    if (dwAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return DescribeOtherKind(dwAttributes & FILE_ATTRIBUTE_DIRECTORY, FALSE, TRUE);
    return NULL;
}

// The refusal of what an open by name that failed found there, if any.
const char* GetNameRefusal(const char* pcszPath)
{
    DWORD dwAttributes = GetFileAttributesA(pcszPath);
    // Wine answers ERROR_INVALID_PARAMETER for a FIFO or a device of the Unix side
    if (dwAttributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_INVALID_PARAMETER ? "not a regular file" : NULL;
    if (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return QV_REFUSAL_LINK;
    if (dwAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return DescribeOtherKind(dwAttributes & FILE_ATTRIBUTE_DIRECTORY, FALSE, TRUE);
    return NULL;
}

#else

const char* GetModeRefusal(mode_t uMode)
{
    if (S_ISREG(uMode))
        return NULL;
    if (S_ISLNK(uMode))
        return QV_REFUSAL_LINK;
    return DescribeOtherKind(S_ISDIR(uMode), S_ISFIFO(uMode), S_ISCHR(uMode) || S_ISBLK(uMode));
}

QV_NAME_KIND GetModeKind(mode_t uMode)
{
    if (S_ISREG(uMode))
        return QVNK_FILE;
    if (S_ISDIR(uMode))
        return QVNK_FOLDER;
    if (S_ISLNK(uMode))
        return QVNK_LINK;
    return QVNK_OTHER;
}

// A descriptor that opened without waiting (O_NONBLOCK), checked to be a
// regular file and given back its waiting: refused and closed otherwise.
int CheckRegularFile(int nFile, const char** ppcszRefusal)
{
    struct stat Stat;
    const char* pcszRefusal = NULL;

    if (nFile == -1)
        return -1;
    if (fstat(nFile, &Stat) != 0)
    {
        close(nFile);
        return -1;
    }
    pcszRefusal = GetModeRefusal(Stat.st_mode);
    if (pcszRefusal)
    {
        close(nFile);
        *ppcszRefusal = pcszRefusal;
        errno         = EINVAL;
        return -1;
    }
    fcntl(nFile, F_SETFL, fcntl(nFile, F_GETFL) & ~O_NONBLOCK);
    return nFile;
}

// The refusal of what an open that failed met under the name, if any.
const char* GetFailedOpenRefusal(int nFolder, const char* pcszName, int nError)
{
    struct stat Stat;
    const char* pcszRefusal = NULL;

    if (fstatat(nFolder, pcszName, &Stat, AT_SYMLINK_NOFOLLOW) == 0)
        pcszRefusal = GetModeRefusal(Stat.st_mode);
    errno = pcszRefusal ? (S_ISLNK(Stat.st_mode) ? ELOOP : EINVAL) : nError;
    return pcszRefusal;
}

// What the name is in the folder nFolder, the name itself (not what a link
// names).
QV_NAME_KIND GetKindAt(int nFolder, const char* pcszName)
{
    struct stat Stat;
    if (fstatat(nFolder, pcszName, &Stat, AT_SYMLINK_NOFOLLOW) == 0)
        return GetModeKind(Stat.st_mode);
    return errno == ENOENT ? QVNK_NONE : QVNK_ERROR;
}

// Each name of pDir but "." and "..", with what the listing itself says it
// is; a name it leaves open is looked at in nFolder, or with -1 is left
// QVNK_OTHER. pDir is closed; FALSE (errno) when it cannot be read to the end.
BOOL ListNames(DIR* pDir, int nFolder, PFN_NAME pfnName, void* pvArg)
{
    BOOL           bResult = FALSE;
    struct dirent* pEntry  = NULL;

    for (errno = 0; (pEntry = readdir(pDir)) != NULL; errno = 0)
    {
        QV_NAME_KIND eKind = QVNK_OTHER;
        if (strcmp(pEntry->d_name, ".") == 0 || strcmp(pEntry->d_name, "..") == 0)
            continue;
        switch (pEntry->d_type)
        {
        case DT_REG: eKind = QVNK_FILE; break;
        case DT_DIR: eKind = QVNK_FOLDER; break;
        case DT_LNK: eKind = QVNK_LINK; break;
        case DT_UNKNOWN: eKind = nFolder != -1 ? GetKindAt(nFolder, pEntry->d_name) : QVNK_OTHER; break;
        default: break;
        }
        pfnName(pEntry->d_name, eKind, pvArg);
    }
    bResult = errno == 0;
    closedir(pDir);
    return bResult;
}

FILE* OpenStream(int nFile, const char* pcszMode)
{
    FILE* pFile = nFile == -1 ? NULL : fdopen(nFile, pcszMode);
    if (!pFile && nFile != -1)
        close(nFile);
    return pFile;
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

// The current folder belongs to the whole process, so a change here also changes what relative
// paths mean on other threads.
BOOL QVSetCurrentFolder(const char* pcszFolder)
{
#ifdef _WIN32
    return _chdir(pcszFolder) == 0;
#else
    return chdir(pcszFolder) == 0;
#endif
}

BOOL QVFlushFileToDisk(FILE* pFile)
{
    // The C library's buffer must be emptied first, since the system call below can only write out
    // what has already reached the descriptor.
    if (fflush(pFile) != 0)
        return FALSE;
#ifdef _WIN32
    return _commit(_fileno(pFile)) == 0;
#else
    return fsync(fileno(pFile)) == 0;
#endif
}

BOOL QVIsPathGone(const char* pcszPath)
{
#ifdef _WIN32
    DWORD dwAttributes = GetFileAttributesA(pcszPath);
    DWORD dwError      = dwAttributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
    // Only these two errors prove that the name is absent. Another failure, such as denied access,
    // gives FALSE, so a caller does not mistake an unreadable path for a free one.
    return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND;
#else
    struct stat Stat;
    // ENOTDIR covers a path that runs through a plain file, as in a.txt/b, where nothing can
    // exist.
    return lstat(pcszPath, &Stat) != 0 && (errno == ENOENT || errno == ENOTDIR);
#endif
}

BOOL QVIsAbsolutePath(const char* pcszPath)
{
    BOOL bAbsolute = pcszPath[0] == '/' || pcszPath[0] == '\\';
#ifdef _WIN32
    // The first character is tested before the second, so an empty string is not read past its
    // terminator.
    bAbsolute = bAbsolute || (pcszPath[0] && pcszPath[1] == ':');
#endif
    return bAbsolute;
}

BOOL QVListFolder(const char* pcszFolder, QVFOLDER_CALLBACK pfnName, void* pvArg)
{
    BOOL        bResult = FALSE;
    KNAME_SINK  Sink    = {pfnName, pvArg};

    QV_PROCESS_ERROR(pcszFolder && pfnName);
#ifdef _WIN32
    bResult = ListNames(pcszFolder, PassName, &Sink);
#else
    {
        // what the listing leaves open stays open: no call per name
        DIR* pDir = opendir(pcszFolder);
        QV_PROCESS_ERROR(pDir);
        bResult = ListNames(pDir, -1, PassName, &Sink);
    }
#endif
Exit0:
    return bResult;
}

FILE* QVOpenFileForReading(const char* pcszPath, const char** ppcszRefusal)
{
    const char* pcszRefusal = NULL;
    FILE*       pResult     = NULL;

    if (!ppcszRefusal)
        ppcszRefusal = &pcszRefusal;
    *ppcszRefusal = NULL;
#ifdef _WIN32
    HANDLE hFile = CreateFileA(pcszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        SetErrnoFromLastError();
        if ((*ppcszRefusal = GetNameRefusal(pcszPath)) != NULL)
            errno = EINVAL;
        return NULL;
    }
    if ((*ppcszRefusal = GetHandleRefusal(hFile)) != NULL)
    {
        CloseHandle(hFile);
        errno = EINVAL;
        return NULL;
    }
    pResult = OpenStream(hFile, _O_RDONLY, "rb");
#else
    int nFile = open(pcszPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (nFile == -1)
    {
        int nError = errno;
        *ppcszRefusal = GetFailedOpenRefusal(AT_FDCWD, pcszPath, nError);
        // the name was followed: only what it leads to counts
        if (*ppcszRefusal && strcmp(*ppcszRefusal, QV_REFUSAL_LINK) == 0)
        {
            *ppcszRefusal = NULL;
            errno         = nError;
        }
        return NULL;
    }
    pResult = OpenStream(CheckRegularFile(nFile, ppcszRefusal), "rb");
#endif
    return pResult;
}

// ---------------------------------------------------------------- QVFolder

#ifdef _WIN32

QVFolder::QVFolder()
{
}

QVFolder::~QVFolder()
{
    Close();
}

void QVFolder::Close()
{
    for (void* hFolder : m_ahChain)
        CloseHandle((HANDLE)hFolder);
    m_ahChain.clear();
    m_strPath.clear();
    m_wstrName.clear();
}

BOOL QVFolder::IsOpen() const
{
    return !m_ahChain.empty();
}

std::string QVFolder::PathOf(const char* pcszName) const
{
    return m_strPath + "\\" + pcszName;
}

// Under Wine a Unix link looks like a plain file or folder: a name whose
// final name is not the one below this folder leads elsewhere.
BOOL QVFolder::IsBelow(void* hFile, const char* pcszName) const
{
    std::wstring wstrName;
    std::wstring wstrBelow = JoinName(m_wstrName, pcszName);

    return GetHandleName((HANDLE)hFile, &wstrName) &&
           CompareStringOrdinal(wstrName.c_str(), (int)wstrName.size(), wstrBelow.c_str(), (int)wstrBelow.size(), TRUE) ==
               CSTR_EQUAL;
}

BOOL QVFolder::Open(const char* pcszBase, const char* pcszFolders, BOOL bCreate, std::string* pstrLink, BOOL* pbMade)
{
    BOOL        bResult      = FALSE;
    HANDLE      hFolder      = INVALID_HANDLE_VALUE;
    DWORD       dwAttributes = INVALID_FILE_ATTRIBUTES;
    std::string strWalked;
    std::string strName;

    Close();
    if (pbMade)
        *pbMade = FALSE;
    m_strPath = pcszBase ? pcszBase : ".";
    hFolder   = OpenFolderHandle(m_strPath.c_str());
    if (hFolder == INVALID_HANDLE_VALUE)
        goto Fail;
    m_ahChain.push_back(hFolder);
    if (!GetHandleName(hFolder, &m_wstrName))
        goto Fail;

    for (const char* pcszText = pcszFolders ? pcszFolders : "";; ++pcszText)
    {
        if (*pcszText && *pcszText != '/' && *pcszText != '\\')
        {
            strName += *pcszText;
            continue;
        }
        if (!strName.empty() && strName != ".")
        {
            std::string strPath = PathOf(strName.c_str());
            strWalked += (strWalked.empty() ? "" : "/") + strName;
            if (strName == "..")
            {
                SetLastError(ERROR_INVALID_NAME);
                goto Fail;
            }
            BOOL bMade = FALSE;
            hFolder    = OpenFolderHandle(strPath.c_str());
            if (hFolder == INVALID_HANDLE_VALUE && bCreate && GetLastError() == ERROR_FILE_NOT_FOUND)
            {
                bMade = CreateDirectoryA(strPath.c_str(), NULL);
                if (bMade || GetLastError() == ERROR_ALREADY_EXISTS)
                    hFolder = OpenFolderHandle(strPath.c_str());
            }
            if (pbMade)
                *pbMade = bMade;
            if (hFolder == INVALID_HANDLE_VALUE)
                goto Fail;
            m_ahChain.push_back(hFolder);
            dwAttributes = GetHandleAttributes(hFolder);
            if (dwAttributes == INVALID_FILE_ATTRIBUTES)
                goto Fail;
            if ((dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !IsBelow(hFolder, strName.c_str()))
                goto Link;
            if (!(dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
            {
                SetLastError(ERROR_DIRECTORY);
                goto Fail;
            }
            GetHandleName(hFolder, &m_wstrName);
            m_strPath = strPath;
        }
        strName.clear();
        if (!*pcszText)
            break;
    }

    bResult = TRUE;
    goto Exit0;
Link:
    if (pstrLink)
        *pstrLink = strWalked;
    Close();
    errno = ELOOP;
    goto Exit0;
Fail:
    SetErrnoFromLastError();
    Close();
Exit0:
    return bResult;
}

QV_NAME_KIND QVFolder::GetQuickKind(const char* pcszName) const
{
    DWORD dwAttributes = GetFileAttributesA(PathOf(pcszName).c_str());

    if (dwAttributes == INVALID_FILE_ATTRIBUTES)
    {
        DWORD dwError = GetLastError();
        if (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND)
            return QVNK_NONE;
        if (dwError == ERROR_INVALID_PARAMETER)
            return QVNK_OTHER;
        errno = GetErrnoOf(dwError);
        return QVNK_ERROR;
    }
    if (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return QVNK_LINK;
    if (dwAttributes & FILE_ATTRIBUTE_DEVICE)
        return QVNK_OTHER;
    return (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) ? QVNK_FOLDER : QVNK_FILE;
}

QV_NAME_KIND QVFolder::GetKind(const char* pcszName) const
{
    QV_NAME_KIND eKind  = GetQuickKind(pcszName);
    HANDLE       hFile  = INVALID_HANDLE_VALUE;
    BOOL         bBelow = FALSE;

    if (eKind != QVNK_FILE && eKind != QVNK_FOLDER)
        return eKind;
    hFile = CreateFileA(PathOf(pcszName).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        SetErrnoFromLastError();
        return QVNK_ERROR;
    }
    bBelow = IsBelow(hFile, pcszName);
    CloseHandle(hFile);
    return bBelow ? eKind : QVNK_LINK;
}

intptr_t QVFolder::OpenRegular(const char* pcszName, int nUse, const char** ppcszRefusal) const
{
    // a lock file is never shared for removal: no Windows program removes
    // it while it is open
    static const DWORD s_adwAccess[] = {GENERIC_READ, FILE_APPEND_DATA | SYNCHRONIZE, GENERIC_READ | GENERIC_WRITE};
    static const DWORD s_adwShare[]  = {FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE};
    std::string strPath     = PathOf(pcszName);
    const char* pcszRefusal = NULL;
    HANDLE      hFile       = INVALID_HANDLE_VALUE;

    if (!ppcszRefusal)
        ppcszRefusal = &pcszRefusal;
    *ppcszRefusal = NULL;
    // the file that is there, else (but for reading) a new one made
    // exclusively; a name taken meanwhile is opened again
    for (int nTry = 0; nTry < 4 && hFile == INVALID_HANDLE_VALUE; ++nTry)
    {
        hFile = CreateFileA(strPath.c_str(), s_adwAccess[nUse], s_adwShare[nUse], NULL, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, NULL);
        if (hFile == INVALID_HANDLE_VALUE && nUse != QVFU_READ && GetLastError() == ERROR_FILE_NOT_FOUND)
            hFile = CreateFileA(strPath.c_str(), s_adwAccess[nUse], s_adwShare[nUse], NULL, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, NULL);
        if (hFile == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (hFile == INVALID_HANDLE_VALUE)
    {
        // a name that neither opens nor can be made is a link that leads
        // nowhere (Wine shows a dangling Unix link as no file at all)
        BOOL bDangling = GetLastError() == ERROR_FILE_EXISTS;
        SetErrnoFromLastError();
        if ((*ppcszRefusal = bDangling ? QV_REFUSAL_LINK : GetNameRefusal(strPath.c_str())) != NULL)
            errno = bDangling ? ELOOP : EINVAL;
        return (intptr_t)INVALID_HANDLE_VALUE;
    }
    *ppcszRefusal = GetHandleRefusal(hFile);
    if (!*ppcszRefusal && !IsBelow(hFile, pcszName))
        *ppcszRefusal = QV_REFUSAL_LINK;
    if (*ppcszRefusal)
    {
        CloseHandle(hFile);
        errno = strcmp(*ppcszRefusal, QV_REFUSAL_LINK) == 0 ? ELOOP : EINVAL;
        return (intptr_t)INVALID_HANDLE_VALUE;
    }
    return (intptr_t)hFile;
}

FILE* QVFolder::OpenForReading(const char* pcszName, const char** ppcszRefusal) const
{
    HANDLE hFile = (HANDLE)OpenRegular(pcszName, QVFU_READ, ppcszRefusal);
    return hFile == INVALID_HANDLE_VALUE ? NULL : OpenStream(hFile, _O_RDONLY, "rb");
}

FILE* QVFolder::OpenForAppending(const char* pcszName, const char** ppcszRefusal) const
{
    HANDLE hFile = (HANDLE)OpenRegular(pcszName, QVFU_APPEND, ppcszRefusal);
    return hFile == INVALID_HANDLE_VALUE ? NULL : OpenStream(hFile, _O_WRONLY | _O_APPEND, "ab");
}

FILE* QVFolder::CreateNew(const char* pcszName) const
{
    std::string strPath = PathOf(pcszName);
    // CREATE_NEW fails on any name that exists, a link or a dangling one too
    HANDLE hFile = CreateFileA(strPath.c_str(), GENERIC_WRITE | DELETE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        SetErrnoFromLastError();
        return NULL;
    }
    // made through a folder a program swapped in after the walk: gone again
    if (!IsBelow(hFile, pcszName))
    {
        FILE_DISPOSITION_INFO Disposition;
        Disposition.DeleteFile = TRUE;
        SetFileInformationByHandle(hFile, FileDispositionInfo, &Disposition, sizeof(Disposition));
        CloseHandle(hFile);
        errno = ELOOP;
        return NULL;
    }
    return OpenStream(hFile, _O_WRONLY, "wb");
}

BOOL QVFolder::Rename(const char* pcszFrom, const char* pcszTo) const
{
    // rename() does not replace an existing file on Windows
    if (MoveFileExA(PathOf(pcszFrom).c_str(), PathOf(pcszTo).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return TRUE;
    SetErrnoFromLastError();
    return FALSE;
}

BOOL QVFolder::Remove(const char* pcszName) const
{
    if (DeleteFileA(PathOf(pcszName).c_str()))
        return TRUE;
    SetErrnoFromLastError();
    return FALSE;
}

BOOL QVFolder::RemoveEmptyFolder(const char* pcszName) const
{
    // a folder with anything in it is refused by the system
    if (RemoveDirectoryA(PathOf(pcszName).c_str()))
        return TRUE;
    SetErrnoFromLastError();
    return FALSE;
}

BOOL QVFolder::List(std::vector<QV_FOLDER_ENTRY>* pEntries) const
{
    pEntries->clear();
    return ListNames(m_strPath, AddEntry, pEntries);
}

QVLOCK_FILE QVFolder::OpenLockFile(const char* pcszName, const char** ppcszRefusal) const
{
    HANDLE hFile = (HANDLE)OpenRegular(pcszName, QVFU_LOCK, ppcszRefusal);
    return hFile == INVALID_HANDLE_VALUE ? QV_NO_LOCK_FILE : (QVLOCK_FILE)hFile;
}

BOOL QVFolder::IsLockFileAt(QVLOCK_FILE hLockFile, const char* pcszName) const
{
    BOOL                       bResult = FALSE;
    HANDLE                     hFile   = INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION Held;
    BY_HANDLE_FILE_INFORMATION There;

    hFile = CreateFileA(PathOf(pcszName).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        goto Exit0;
    if (!GetFileInformationByHandle((HANDLE)hLockFile, &Held) || !GetFileInformationByHandle(hFile, &There))
        goto Exit0;
    bResult = Held.dwVolumeSerialNumber == There.dwVolumeSerialNumber && Held.nFileIndexHigh == There.nFileIndexHigh &&
              Held.nFileIndexLow == There.nFileIndexLow;
Exit0:
    if (hFile != INVALID_HANDLE_VALUE)
        CloseHandle(hFile);
    return bResult;
}

BOOL QVTryLockFile(QVLOCK_FILE hLockFile)
{
    OVERLAPPED Overlapped;
    memset(&Overlapped, 0, sizeof(Overlapped));
    return LockFileEx((HANDLE)hLockFile, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &Overlapped) != 0;
}

void QVCloseLockFile(QVLOCK_FILE hLockFile)
{
    OVERLAPPED Overlapped;
    memset(&Overlapped, 0, sizeof(Overlapped));
    UnlockFileEx((HANDLE)hLockFile, 0, 1, 0, &Overlapped);
    CloseHandle((HANDLE)hLockFile);
}

#else

QVFolder::QVFolder() : m_nFolder(-1)
{
}

QVFolder::~QVFolder()
{
    Close();
}

void QVFolder::Close()
{
    if (m_nFolder != -1)
        close(m_nFolder);
    m_nFolder = -1;
}

BOOL QVFolder::IsOpen() const
{
    return m_nFolder != -1;
}

BOOL QVFolder::Open(const char* pcszBase, const char* pcszFolders, BOOL bCreate, std::string* pstrLink, BOOL* pbMade)
{
    std::string strWalked;
    std::string strName;

    Close();
    if (pbMade)
        *pbMade = FALSE;
    m_nFolder = open(pcszBase ? pcszBase : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_nFolder == -1)
        return FALSE;

    for (const char* pcszText = pcszFolders ? pcszFolders : "";; ++pcszText)
    {
        if (*pcszText && *pcszText != '/' && *pcszText != '\\')
        {
            strName += *pcszText;
            continue;
        }
        if (!strName.empty() && strName != ".")
        {
            int  nNext = -1;
            BOOL bMade = FALSE;
            strWalked += (strWalked.empty() ? "" : "/") + strName;
            if (strName == "..")
            {
                Close();
                errno = EINVAL;
                return FALSE;
            }
            nNext = openat(m_nFolder, strName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (nNext == -1 && errno == ENOENT && bCreate)
            {
                bMade = mkdirat(m_nFolder, strName.c_str(), 0777) == 0;
                if (bMade || errno == EEXIST)
                    nNext = openat(m_nFolder, strName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            }
            if (pbMade)
                *pbMade = bMade;
            if (nNext == -1)
            {
                int         nError      = errno;
                const char* pcszRefusal = GetFailedOpenRefusal(m_nFolder, strName.c_str(), nError);
                BOOL        bLink       = pcszRefusal && strcmp(pcszRefusal, QV_REFUSAL_LINK) == 0;
                if (bLink && pstrLink)
                    *pstrLink = strWalked;
                Close();
                errno = bLink ? ELOOP : nError;
                return FALSE;
            }
            close(m_nFolder);
            m_nFolder = nNext;
        }
        strName.clear();
        if (!*pcszText)
            break;
    }
    return TRUE;
}

QV_NAME_KIND QVFolder::GetQuickKind(const char* pcszName) const
{
    return GetKind(pcszName);
}

QV_NAME_KIND QVFolder::GetKind(const char* pcszName) const
{
    return GetKindAt(m_nFolder, pcszName);
}

intptr_t QVFolder::OpenRegular(const char* pcszName, int nUse, const char** ppcszRefusal) const
{
    // O_NONBLOCK: a FIFO opens at once (or, for writing without a reader,
    // fails with ENXIO) instead of waiting for its other end; O_RDWR for a
    // lock: a record lock for writing needs a descriptor that writes
    static const int s_anFlags[] = {O_RDONLY, O_WRONLY | O_APPEND, O_RDWR};
    const char*      pcszRefusal = NULL;
    int              nFile       = -1;

    if (!ppcszRefusal)
        ppcszRefusal = &pcszRefusal;
    *ppcszRefusal = NULL;
    // the file that is there, else (but for reading) a new one made
    // exclusively; a name taken meanwhile is opened again
    for (int nTry = 0; nTry < 4 && nFile == -1; ++nTry)
    {
        nFile = openat(m_nFolder, pcszName, s_anFlags[nUse] | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (nFile == -1 && nUse != QVFU_READ && errno == ENOENT)
            nFile = openat(m_nFolder, pcszName, s_anFlags[nUse] | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (nFile == -1 && errno != EEXIST)
            break;
    }
    if (nFile == -1)
    {
        // what is there says more than the error
        *ppcszRefusal = GetFailedOpenRefusal(m_nFolder, pcszName, errno);
        return -1;
    }
    return CheckRegularFile(nFile, ppcszRefusal);
}

FILE* QVFolder::OpenForReading(const char* pcszName, const char** ppcszRefusal) const
{
    return OpenStream((int)OpenRegular(pcszName, QVFU_READ, ppcszRefusal), "rb");
}

FILE* QVFolder::OpenForAppending(const char* pcszName, const char** ppcszRefusal) const
{
    return OpenStream((int)OpenRegular(pcszName, QVFU_APPEND, ppcszRefusal), "ab");
}

FILE* QVFolder::CreateNew(const char* pcszName) const
{
    return OpenStream(openat(m_nFolder, pcszName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666), "wb");
}

BOOL QVFolder::Rename(const char* pcszFrom, const char* pcszTo) const
{
    return renameat(m_nFolder, pcszFrom, m_nFolder, pcszTo) == 0;
}

BOOL QVFolder::Remove(const char* pcszName) const
{
    return unlinkat(m_nFolder, pcszName, 0) == 0;
}

BOOL QVFolder::RemoveEmptyFolder(const char* pcszName) const
{
    // a folder with anything in it, or a link, is refused by the system
    return unlinkat(m_nFolder, pcszName, AT_REMOVEDIR) == 0;
}

BOOL QVFolder::List(std::vector<QV_FOLDER_ENTRY>* pEntries) const
{
    DIR* pDir    = NULL;
    int  nFolder = -1;

    pEntries->clear();
    // a descriptor of its own: closedir closes it
    nFolder = openat(m_nFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nFolder == -1)
        return FALSE;
    pDir = fdopendir(nFolder);
    if (!pDir)
    {
        close(nFolder);
        return FALSE;
    }
    return ListNames(pDir, m_nFolder, AddEntry, pEntries);
}

QVLOCK_FILE QVFolder::OpenLockFile(const char* pcszName, const char** ppcszRefusal) const
{
    int nFile = (int)OpenRegular(pcszName, QVFU_LOCK, ppcszRefusal);
    return nFile == -1 ? QV_NO_LOCK_FILE : (QVLOCK_FILE)nFile;
}

BOOL QVFolder::IsLockFileAt(QVLOCK_FILE hLockFile, const char* pcszName) const
{
    struct stat Held;
    struct stat There;
    return fstat((int)hLockFile, &Held) == 0 && fstatat(m_nFolder, pcszName, &There, AT_SYMLINK_NOFOLLOW) == 0 &&
           Held.st_dev == There.st_dev && Held.st_ino == There.st_ino;
}

BOOL QVTryLockFile(QVLOCK_FILE hLockFile)
{
    // a lock of the open file itself (OFD): it conflicts with the record
    // locks Wine takes for LockFileEx, it is not dropped when this process
    // closes another descriptor of the file, and two opens in one process
    // exclude each other as two processes do
    struct flock Lock;
    memset(&Lock, 0, sizeof(Lock));
    Lock.l_type   = F_WRLCK;
    Lock.l_whence = SEEK_SET;
    Lock.l_start  = 0;
    Lock.l_len    = 1;
    return fcntl((int)hLockFile, F_OFD_SETLK, &Lock) == 0;
}

void QVCloseLockFile(QVLOCK_FILE hLockFile)
{
    // closing the descriptor drops the lock
    close((int)hLockFile);
}

#endif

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
    // A short read counts as failure, since part of the value would not be random.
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
    // Fills the caller's structure, not the static one that localtime shares between callers.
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
    // readlink writes no terminator, so it is added here, and only when there is room for it.
    if (dwFileNameSize < nExePathBufferSize)
        pszExePath[dwFileNameSize] = '\0';
#endif
    // A size equal to the buffer's means that the path may have been cut, so it is refused.
    QVLOG_PROCESS_ERROR(dwFileNameSize > 0 && dwFileNameSize < nExePathBufferSize);

    pszDelimiter = strrchr(pszExePath, QV_PATH_SEPARATOR[0]);
    QVLOG_PROCESS_ERROR(pszDelimiter);
    QVLOG_PROCESS_ERROR(pszDelimiter + 1 != pszExePath + nExePathBufferSize);

    // Cuts the program's name off but keeps the separator: "/opt/qv/client" becomes "/opt/qv/".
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
    // snprintf returns the length it wanted to write, so a value at or above the buffer's size
    // means a cut path, which is not loaded.
    if (nRetCode > 0 && nRetCode < (int)sizeof(szPath) && strchr(szPath, '\\'))
        hModule = LoadLibraryExA(szPath, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    return hModule;
}
#endif
