// QVSystem: the few operating-system calls that differ between Windows and
// the native build, in one place, so that the code above them has no
// #ifdef of its own: the current directory, folder creation, writing a file
// through to the disk, replacing one file by another, whether a path is a
// file, and the program's own folder and libraries. Window-free; below
// every other folder but platform/ and the base library.
//
// Rules for callers: paths are ANSI bytes, passed to the system's A (or
// POSIX) functions unchanged. Each call reports failure by its result and
// logs nothing (GetExeFilePath excepted): the caller knows what the failure
// means.
#pragma once

#include "platform/QVBase.h"

#include <stddef.h>
#include <stdio.h>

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
