// QVClientSetup: the start-up work every program on a game client shares,
// the viewer as well as rltool: the log opened as the viewer opens it, and
// the base library's file system prepared on the client folder with the
// client's package lists. Window-free; builds in both presets.
//
// Rules for callers:
// - OpenClientLog before anything logs; CloseClientLog at the very end.
// - PrepareClientFiles once, before the first game file is read; at the end
//   ClearClientPackages gives the packages back.
// - ResetClientFiles / ReleaseClientFiles around each client when one
//   process works on several in turn (tests, benchmarks, fuzz targets).
// - Main thread only.
#pragma once

#include "platform/QVBase.h"

#define nExePathBufferSize 260                      // the program folder's buffer, in characters

// Clears the record and fills it: the folder "<pcszCurrentDirectory>\logs"
// ('/' off Windows; cut to the field's size), the identity, the option word 1
// and the value 131072. FALSE when an argument is missing or a field cannot
// be written.
BOOL FillLogParam(const char* pcszCurrentDirectory, const char* pcszIdent, QVLOG_PARAM* pParam);

// Opens the log in "logs" under the current directory under the identity
// pcszIdent; a log opened before is closed first.
BOOL OpenClientLog(const char* pcszIdent);
void CloseClientLog();

#ifdef _WIN32
// The folder of the program file, with its trailing backslash, into a buffer
// of nExePathBufferSize characters.
BOOL GetExeFilePath(char* pszExePath);

// The library pcszName from the program's folder pcszExePath (with its
// backslash), by full path, never through the search path: a bare name
// would let the DLL search order pick a file planted in the current
// directory or on the path. Its own imports are looked for beside it first.
// NULL when it cannot be loaded.
HMODULE LoadProgramLibrary(const char* pcszExePath, const char* pcszName);
#endif

// Registers "package.ini" and "NewPackageList.txt" when they exist; a package
// list that fails to load is only logged. Always TRUE.
BOOL InitPackageFiles();

// The client folder as the file system's root: relative game paths are
// found in pcszClientFolder (which ends with its separator) and in the
// registered packages from then on.
BOOL PrepareClientFiles(const char* pcszClientFolder);

// The file system on pcszClientFolder (which ends with its separator) and
// nothing else: every package given back, no root path or file path, the
// folder as the program folder, find-file mode 0. No package list is read.
BOOL ResetClientFiles(const char* pcszClientFolder);

// Gives every package back and empties the program folder.
void ReleaseClientFiles();

// What the end of a run gives back: the package registrations of both
// package lists (QVPack_ClearPackageFiles, then g_ClearPackageFiles).
void ClearClientPackages();
