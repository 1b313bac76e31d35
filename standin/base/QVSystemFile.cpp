// Files of the system opened for reading by their own handles, regular files
// only. A FIFO named where a package or a table is expected would otherwise
// hold the program in open() until some writer came; a device would be read
// for ever.
#include "standin/base/QVBasePrivate.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

#ifdef _WIN32

// What GetFileAttributesA says about a path that is not a plain file; NULL
// for a regular file.
const char* GetAttributeRefusal(DWORD dwAttributes)
{
    // The folder bit is tested first, so a path carrying both bits is called a folder. The reasons
    // are string literals, never freed.
    if (dwAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return "it is a folder";
    if (dwAttributes & FILE_ATTRIBUTE_DEVICE)
        return "it is a device";
    return NULL;
}

// Takes the error code as an argument because the caller asks for the path's attributes in
// between, which can overwrite GetLastError.
const char* GetOpenFailure(DWORD dwError)
{
    if (dwError == ERROR_TOO_MANY_OPEN_FILES || dwError == ERROR_NO_SYSTEM_RESOURCES)
        return "too many files are open";
    if (dwError == ERROR_ACCESS_DENIED || dwError == ERROR_SHARING_VIOLATION)
        return "it cannot be opened (access denied)";
    return "it cannot be opened";
}

#else

// The POSIX counterpart of GetAttributeRefusal: NULL lets the file through, and a type none of the
// tests names still gets a reason at the end.
const char* GetModeRefusal(mode_t uMode)
{
    if (S_ISREG(uMode))
        return NULL;
    if (S_ISDIR(uMode))
        return "it is a folder";
    if (S_ISFIFO(uMode))
        return "it is a FIFO";
    if (S_ISCHR(uMode) || S_ISBLK(uMode))
        return "it is a device";
    if (S_ISSOCK(uMode))
        return "it is a socket";
    return "it is not a regular file";
}

const char* GetOpenFailure(int nError)
{
    if (nError == EMFILE || nError == ENFILE)
        return "too many files are open";
    if (nError == EACCES || nError == EPERM)
        return "it cannot be opened (access denied)";
    return "it cannot be opened";
}

#endif

}  // namespace

#ifdef _WIN32
// Looks only at what follows the last '/', '\\' or ':', without regard to case: "C:\data\NUL.txt"
// gives "nul" and TRUE, while "com10" has five characters and gives FALSE.
BOOL QVIsDeviceName(const char* pcszPath)
{
    static const char* const s_aDevice[] = {"con", "prn", "aux", "nul"};
    const char*              pcszName    = pcszPath;
    char                     szName[5]   = {};
    size_t                   uLength     = 0;

    for (const char* p = pcszPath; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':')
            pcszName = p + 1;
    // the device's name may carry an extension and trailing spaces: "nul.txt"
    while (pcszName[uLength] && pcszName[uLength] != '.' && pcszName[uLength] != ' ' && uLength < 5)
        ++uLength;
    if (uLength < 3 || uLength > 4 || (pcszName[uLength] && pcszName[uLength] != '.' && pcszName[uLength] != ' '))
        return FALSE;
    for (size_t i = 0; i < uLength; ++i)
        szName[i] = (char)(pcszName[i] >= 'A' && pcszName[i] <= 'Z' ? pcszName[i] - 'A' + 'a' : pcszName[i]);
    if (uLength == 3)
    {
        for (const char* pcszDevice : s_aDevice)
            if (memcmp(szName, pcszDevice, 3) == 0)
                return TRUE;
        return FALSE;
    }
    // Four characters are left here, so the digit decides: "lpt1" is a device, "lpt0" is not.
    return (memcmp(szName, "com", 3) == 0 || memcmp(szName, "lpt", 3) == 0) && szName[3] >= '1' && szName[3] <= '9';
}
#endif

// QV_OPEN_DONE fills *pFile, and the caller then owns the handle. QV_OPEN_NO_FILE means that
// nothing was found at the path (reason NULL) or that it is no regular file (reason set).
// QV_OPEN_FAILED means that something is there but could not be opened or measured.
int QVOpenRegularFile(const char* pcszPath, BOOL bCheckFirst, QV_OPEN_FILE* pFile, const char** ppcszReason)
{
    int         nResult    = QV_OPEN_FAILED;
    const char* pcszReason = NULL;

    // Set before anything can fail, so after a failure the caller holds a value QVCloseSystemFile
    // ignores. The other fields are written only on success.
    pFile->hFile = QV_NO_SYSTEM_FILE;
#ifdef _WIN32
    // Declared ahead of the first goto, as C++ lets no jump to Exit0 pass an initialised
    // declaration in the same scope.
    HANDLE                     hFile = INVALID_HANDLE_VALUE;
    DWORD                      dwAttributes = 0;
    BY_HANDLE_FILE_INFORMATION Info;

    if (bCheckFirst && QVIsDeviceName(pcszPath))
    {
        nResult    = QV_OPEN_NO_FILE;
        pcszReason = "it is a device";
        goto Exit0;
    }
    if (bCheckFirst)
    {
        dwAttributes = GetFileAttributesA(pcszPath);
        // Wine answers ERROR_INVALID_PARAMETER for a FIFO or a device of the Unix side
        if (dwAttributes == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_INVALID_PARAMETER)
        {
            nResult    = QV_OPEN_NO_FILE;
            pcszReason = "it is not a regular file";
            goto Exit0;
        }
        // INVALID_FILE_ATTRIBUTES has all bits set and would pass for a folder, so it is excluded
        // first; the open below then decides.
        if (dwAttributes != INVALID_FILE_ATTRIBUTES && (pcszReason = GetAttributeRefusal(dwAttributes)) != NULL)
        {
            nResult = QV_OPEN_NO_FILE;
            goto Exit0;
        }
    }
    // Sharing everything lets other programs write, rename or delete the file while it is held
    // open.
    hFile = CreateFileA(pcszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        // Saved before GetFileAttributesA can replace it.
        DWORD dwError = GetLastError();
        dwAttributes  = GetFileAttributesA(pcszPath);
        if (dwAttributes == INVALID_FILE_ATTRIBUTES)
            nResult = QV_OPEN_NO_FILE;
        else if ((pcszReason = GetAttributeRefusal(dwAttributes)) != NULL)
            nResult = QV_OPEN_NO_FILE;
        else
            pcszReason = GetOpenFailure(dwError);
        goto Exit0;
    }
    // a pipe, a console or NUL opens like a file: only a disk file is one
    if (GetFileType(hFile) != FILE_TYPE_DISK)
    {
        nResult    = QV_OPEN_NO_FILE;
        pcszReason = GetFileType(hFile) == FILE_TYPE_PIPE ? "it is a pipe" : "it is a device";
        goto Exit0;
    }
    if (!GetFileInformationByHandle(hFile, &Info))
    {
        pcszReason = "its size cannot be read";
        goto Exit0;
    }
    // Asked again of the handle: the path may name something else since the first check, or that
    // check was not wanted.
    if ((pcszReason = GetAttributeRefusal(Info.dwFileAttributes)) != NULL)
    {
        nResult = QV_OPEN_NO_FILE;
        goto Exit0;
    }
    pFile->hFile   = hFile;
    // The two halves make one 64-bit size: high 1 and low 5 give 4294967301.
    pFile->uSize   = ((uint64_t)Info.nFileSizeHigh << 32) | Info.nFileSizeLow;
    pFile->uVolume = Info.dwVolumeSerialNumber;
    pFile->uIndex  = ((uint64_t)Info.nFileIndexHigh << 32) | Info.nFileIndexLow;
    // The handle now belongs to pFile; without this the cleanup at Exit0 would close it.
    hFile          = INVALID_HANDLE_VALUE;
    nResult        = QV_OPEN_DONE;
Exit0:
    if (hFile != INVALID_HANDLE_VALUE)
        CloseHandle(hFile);
#else
    int         nFile = -1;
    struct stat Stat;

    // stat follows symbolic links, so a link is judged by its target. If stat fails, open is still
    // tried.
    if (bCheckFirst && stat(pcszPath, &Stat) == 0 && (pcszReason = GetModeRefusal(Stat.st_mode)) != NULL)
    {
        nResult = QV_OPEN_NO_FILE;
        goto Exit0;
    }
    // O_NONBLOCK: opening a FIFO does not wait for a writer (and a regular
    // file reads the same with it); O_NOCTTY: a terminal does not become ours
    nFile = open(pcszPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (nFile < 0)
    {
        // Saved because the stat below may change errno.
        int nError = errno;
        if (stat(pcszPath, &Stat) != 0)
            nResult = QV_OPEN_NO_FILE;
        else if ((pcszReason = GetModeRefusal(Stat.st_mode)) != NULL)
            nResult = QV_OPEN_NO_FILE;
        else
            pcszReason = GetOpenFailure(nError);
        goto Exit0;
    }
    if (fstat(nFile, &Stat) != 0)
    {
        pcszReason = "its size cannot be read";
        goto Exit0;
    }
    // Needed even after a successful open: a folder or a FIFO can be opened read-only with these
    // flags.
    if ((pcszReason = GetModeRefusal(Stat.st_mode)) != NULL)
    {
        nResult = QV_OPEN_NO_FILE;
        goto Exit0;
    }
    pFile->hFile   = nFile;
    pFile->uSize   = (uint64_t)Stat.st_size;
    pFile->uVolume = (uint64_t)Stat.st_dev;
    pFile->uIndex  = (uint64_t)Stat.st_ino;
    nFile          = -1;
    nResult        = QV_OPEN_DONE;
Exit0:
    if (nFile >= 0)
        close(nFile);
#endif
    *ppcszReason = pcszReason;
    return nResult;
}

// All uSize bytes or FALSE, when the buffer may be partly filled. Each read names its own offset,
// so none depends on where an earlier one stopped.
BOOL QVReadSystemFile(QV_SYSTEM_FILE hFile, uint64_t uOffset, void* pvBuffer, size_t uSize)
{
    char* pcBuffer = (char*)pvBuffer;

    while (uSize > 0)
    {
#ifdef _WIN32
        OVERLAPPED Position = {};
        DWORD      dwRead   = 0;
        // ReadFile counts in a DWORD, so large reads go in pieces: 0x50000000 bytes take
        // 0x40000000, then 0x10000000.
        DWORD      dwAsk    = uSize > 0x40000000u ? 0x40000000u : (DWORD)uSize;
        Position.Offset     = (DWORD)uOffset;
        Position.OffsetHigh = (DWORD)(uOffset >> 32);
        // Zero bytes read means the end of the file; going on would loop for ever.
        if (!ReadFile((HANDLE)hFile, pcBuffer, dwAsk, &dwRead, &Position) || dwRead == 0)
            return FALSE;
        size_t uRead = dwRead;
#else
        ssize_t nRead = pread(hFile, pcBuffer, uSize, (off_t)uOffset);
        // A signal came before any byte was read: the same piece is asked for again.
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0)
            return FALSE;
        size_t uRead = (size_t)nRead;
#endif
        // A short read is continued: 60 of 100 bytes at offset 40 leave 40 to read at offset 100.
        pcBuffer += uRead;
        uOffset += uRead;
        uSize -= uRead;
    }
    return TRUE;
}

void QVCloseSystemFile(QV_SYSTEM_FILE hFile)
{
    if (hFile == QV_NO_SYSTEM_FILE)
        return;
#ifdef _WIN32
    CloseHandle((HANDLE)hFile);
#else
    close(hFile);
#endif
}
