// QVSystem: the few operating-system calls that differ between Windows and
// the native build, in one place, so that the code above them has no
// #ifdef of its own: the current directory, folder creation, writing a file
// through to the disk, replacing one file by another, whether a path is a
// file, absolute or gone, a folder's names, links along a path, exclusive new files, lock
// files, the random source, the process number, the local time, and the
// program's own folder and libraries. Window-free; below every other folder
// but platform/ and the base library.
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
#include <time.h>

#ifdef _WIN32
#define QV_PATH_SEPARATOR "\\"                      // what the system writes between folders
#else
#define QV_PATH_SEPARATOR "/"
#endif

#define nExePathBufferSize 260                      // the program folder's buffer, in characters

BOOL QVGetCurrentFolder(char* pszFolder, size_t uSize);   // FALSE also when it does not fit
BOOL QVSetCurrentFolder(const char* pcszFolder);
BOOL QVCreateFolder(const char* pcszPath);                // one folder; FALSE also when it exists
BOOL QVFlushFileToDisk(FILE* pFile);                      // the C library's buffer, then the system's
BOOL QVReplaceFile(const char* pcszFrom, const char* pcszTo);  // also over an existing pcszTo
BOOL QVIsFile(const char* pcszPath);                      // exists and is not a folder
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
FILE* QVCreateNewFile(const char* pcszPath);              // for binary writing; NULL when anything, a link too, has the name

// TRUE in *pbFound when a folder along pcszPath, or its last name, is a link
// (a symbolic link; on Windows a reparse point, or under Wine a name that
// resolves elsewhere than below its folder), that prefix then in pszLink.
// Names that do not exist are no links; FALSE when the walk cannot start.
BOOL QVFindLinkInPath(const char* pcszPath, char* pszLink, size_t uSize, BOOL* pbFound);

typedef intptr_t QVLOCK_FILE;                             // a lock file's handle
#define QV_NO_LOCK_FILE ((QVLOCK_FILE)-1)

QVLOCK_FILE QVOpenLockFile(const char* pcszPath);         // made when missing, never through a link; QV_NO_LOCK_FILE on failure
BOOL QVTryLockFile(QVLOCK_FILE hLockFile);                // the exclusive lock without waiting; the system drops it with the process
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
