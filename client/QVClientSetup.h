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

// Clears the record and fills it: the folder "<pcszCurrentDirectory>\logs"
// ('/' off Windows; cut to the field's size), the identity, the option word 1
// and the value 131072. FALSE when an argument is missing or a field cannot
// be written.
BOOL FillLogParam(const char* pcszCurrentDirectory, const char* pcszIdent, QVLOG_PARAM* pParam);

// Opens the log in "logs" under the current directory under the identity
// pcszIdent; a log opened before is closed first. "logs" is made here, never
// through a link: a link or anything but a folder there fails the log, said
// on stderr ("<ident>: the log folder ... cannot be used: ..."). The folder
// stays open until CloseClientLog.
BOOL OpenClientLog(const char* pcszIdent);
void CloseClientLog();

// Registers "package.ini" and "NewPackageList.txt" when they exist; a package
// list that fails to load is only logged (and *pbRefused set, when given:
// a package that either list names was refused). Always TRUE.
BOOL InitPackageFiles(BOOL* pbRefused = NULL);

// The client folder as the file system's root: relative game paths are
// found in pcszClientFolder (which ends with its separator) and in the
// registered packages from then on. pbRefused: as for InitPackageFiles.
BOOL PrepareClientFiles(const char* pcszClientFolder, BOOL* pbRefused = NULL);

// The file system on pcszClientFolder (which ends with its separator) and
// nothing else: every package given back, no root path or file path, the
// folder as the program folder, find-file mode 0. No package list is read.
BOOL ResetClientFiles(const char* pcszClientFolder);

// Gives every package back and empties the program folder.
void ReleaseClientFiles();

// What the end of a run gives back: the package registrations of both
// package lists (QVPack_ClearPackageFiles, then g_ClearPackageFiles).
void ClearClientPackages();
