// QVSystem: the few operating-system calls that differ between Windows and
// the native build, in one place, so that the code above them has no
// #ifdef of its own: the current directory, writing a file through to the
// disk, whether a path is absolute or gone, a folder's names, opening by
// name without waiting, folders walked and used without following links,
// lock files, the random source, the process number, the local time, and
// the program's own folder and libraries. Window-free; below every other
// folder but platform/ and the base library.
//
// Rules for callers: paths are ANSI bytes, passed to the system's A (or
// POSIX) functions unchanged. Each call reports failure by its result and
// logs nothing (GetExeFilePath excepted): the caller knows what the failure
// means.
#pragma once

#include "platform/QVBase.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string>
#include <time.h>
#include <vector>

#ifdef _WIN32
#define QV_PATH_SEPARATOR "\\"                      // what the system writes between folders
#else
#define QV_PATH_SEPARATOR "/"
#endif

#define nExePathBufferSize 260                      // the program folder's buffer, in characters

BOOL QVGetCurrentFolder(char* pszFolder, size_t uSize);   // FALSE also when it does not fit
BOOL QVSetCurrentFolder(const char* pcszFolder);
BOOL QVFlushFileToDisk(FILE* pFile);                      // the C library's buffer, then the system's
BOOL QVIsPathGone(const char* pcszPath);                  // nothing has the name, not even a dangling link
BOOL QVIsAbsolutePath(const char* pcszPath);              // starts at a root (or, on Windows, a drive)

// Each name in the folder (not "." or ".."), with TRUE in bRegularFile when
// the listing itself says it is a regular file: a folder, a link, a device
// or a name whose kind the listing leaves open is FALSE (no call is made per
// name to learn more). FALSE when the folder cannot be read.
// QV_NAMES_IGNORE_CASE: the system finds a file under any letter case.
typedef void (*QVFOLDER_CALLBACK)(const char* pcszName, BOOL bRegularFile, void* pvArg);
BOOL QVListFolder(const char* pcszFolder, QVFOLDER_CALLBACK pfnName, void* pvArg);
#ifdef _WIN32
#define QV_NAMES_IGNORE_CASE 1
#else
#define QV_NAMES_IGNORE_CASE 0
#endif

// Opening by name never waits: a FIFO, a device or a socket under the name
// is refused at once (O_NONBLOCK natively; under Wine a FIFO opens at once as
// a pipe), and so is a folder. The refusal's words ("a FIFO", "a folder",
// ...) in *ppcszRefusal, when given, and errno EINVAL; other failures leave
// *ppcszRefusal NULL and the system's errno.
#define QV_REFUSAL_LINK "a link"
FILE* QVOpenFileForReading(const char* pcszPath, const char** ppcszRefusal);   // binary; links followed

enum QV_NAME_KIND
{
    QVNK_ERROR  = -1,                                     // the name cannot be looked at (errno)
    QVNK_NONE   = 0,                                      // nothing has the name
    QVNK_FILE   = 1,                                      // a regular file
    QVNK_FOLDER = 2,
    QVNK_LINK   = 3,                                      // a symbolic link, a reparse point, a name resolving elsewhere
    QVNK_OTHER  = 4,                                      // a FIFO, a device, a socket
};

struct QV_FOLDER_ENTRY
{
    std::string  strName;
    QV_NAME_KIND eKind;
};

typedef intptr_t QVLOCK_FILE;                             // a lock file's handle
#define QV_NO_LOCK_FILE ((QVLOCK_FILE)-1)

// QVFolder: one folder, reached from a base folder through names none of
// which is a link, and the calls on the names in it. Natively each call
// works relative to the folder's own descriptor (openat, renameat, unlinkat,
// never following a link), so what a call looks at and what it changes are
// the same folder whatever is renamed meanwhile. On Windows the folder and
// each one on the way to it stay open without the sharing that would let
// another program rename or remove them, and each file opened is checked to
// lie below the folder (its final path); docs/abi.md says what that leaves.
//
// Names in the folder have no separator. Calls report failure by their
// result with errno set (Windows errors are turned into errno values); a
// name that is a link gives ELOOP and QV_REFUSAL_LINK.
class QVFolder
{
public:
    QVFolder();
    ~QVFolder();
    QVFolder(const QVFolder&)            = delete;
    QVFolder& operator=(const QVFolder&) = delete;

    // The folder pcszBase (NULL: the current folder; the caller's own, links
    // in it followed), then each folder named by pcszFolders below it ("a/b",
    // either separator; empty: the base itself), made when missing with
    // bCreate (*pbMade, if given: the last one was made by this call). FALSE
    // when one cannot be opened; when one is a link, its path from the base
    // in *pstrLink (if given) and errno ELOOP.
    BOOL Open(const char* pcszBase, const char* pcszFolders, BOOL bCreate, std::string* pstrLink = NULL,
              BOOL* pbMade = NULL);
    void Close();
    BOOL IsOpen() const;

    QV_NAME_KIND GetKind(const char* pcszName) const;
    // What the name is without opening it: the same natively; on Windows a
    // Unix link under Wine shows as what it names. For a check whose use
    // opens the name and so checks it again.
    QV_NAME_KIND GetQuickKind(const char* pcszName) const;
    FILE* OpenForReading(const char* pcszName, const char** ppcszRefusal) const;   // a regular file, never waiting
    FILE* OpenForAppending(const char* pcszName, const char** ppcszRefusal) const; // a regular file, else made exclusively
    FILE* CreateNew(const char* pcszName) const;          // for binary writing; fails when anything, a link too, has the name
    BOOL  Rename(const char* pcszFrom, const char* pcszTo) const;   // over an existing pcszTo too
    BOOL  Remove(const char* pcszName) const;             // a file, or a link itself
    BOOL  RemoveEmptyFolder(const char* pcszName) const;  // a folder that holds nothing (else FALSE, and it stays)
    BOOL  List(std::vector<QV_FOLDER_ENTRY>* pEntries) const;       // every name but "." and "..", in no order

    // The lock file pcszName, made when missing: QV_NO_LOCK_FILE on failure.
    QVLOCK_FILE OpenLockFile(const char* pcszName, const char** ppcszRefusal) const;
    // TRUE when the file of hLockFile is the one that has the name now (not
    // removed, not replaced by another).
    BOOL IsLockFileAt(QVLOCK_FILE hLockFile, const char* pcszName) const;

private:
    enum
    {
        QVFU_READ   = 0,
        QVFU_APPEND = 1,
        QVFU_LOCK   = 2,
    };
    // the system's handle of a regular file of the folder, opened for one
    // of the uses above without waiting: -1 (INVALID_HANDLE_VALUE) otherwise
    intptr_t OpenRegular(const char* pcszName, int nUse, const char** ppcszRefusal) const;

#ifdef _WIN32
    std::string PathOf(const char* pcszName) const;
    BOOL        IsBelow(void* hFile, const char* pcszName) const;

    std::vector<void*> m_ahChain;                         // the folders from the base down, held
    std::string        m_strPath;                         // the path the calls name files by
    std::wstring       m_wstrName;                        // the folder's name as the system gives it, every link resolved
#else
    int m_nFolder;
#endif
};

// The record lock natively (fcntl, on the first byte; the lock Wine gives
// a Windows program's LockFileEx), LockFileEx on Windows: the two builds
// exclude each other. Exclusive, without waiting; the system drops it with
// the process.
BOOL QVTryLockFile(QVLOCK_FILE hLockFile);
void QVCloseLockFile(QVLOCK_FILE hLockFile);              // drops the lock and the handle

BOOL QVGetRandomNumber(unsigned* puValue);                // from the system's random source, which nobody can guess
int  QVGetProcessNumber();                                // this process's number
BOOL QVGetLocalTime(time_t tTime, struct tm* pTime);      // tTime in the local time zone

// The folder of the program file, with its trailing separator, into a
// buffer of nExePathBufferSize characters; logs what fails.
BOOL GetExeFilePath(char* pszExePath);

#ifdef _WIN32
// The library pcszName from the program's folder pcszExePath (with its
// backslash), by full path, never through the search path: a bare name
// would let the DLL search order pick a file planted in the current
// directory or on the path. Its own imports are looked for beside it first.
// NULL when it cannot be loaded.
HMODULE LoadProgramLibrary(const char* pcszExePath, const char* pcszName);
#endif
