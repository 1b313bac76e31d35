// KRL_DISK_WRITER: the few calls through which the represent file store
// changes files on disk. Every file it writes goes to a new temporary
// "<target>.<8 random hex digits>.tmp" in the target's folder, created
// exclusively (KRLFileOps.h), is flushed to disk and only then renamed over
// the target, so a failed or interrupted write leaves the old file whole and
// never a partial one. Tests swap single calls to make a write fail part-way.
//
// Every path is walked from the current directory (the client folder)
// without following a link (QVFolder, client/QVSystem.h): a folder along
// it or its last name that is a link is refused with a log line, and the
// call then works in the folder the walk reached. A temporary keeps the
// folder it was made in until it is committed or discarded, so its rename
// never lands in another folder swapped in under the same name.
//
// Internal to represent_files (and its tests), but for the last write error,
// which the viewer reads to tell the player why a write failed.
#pragma once

#include "platform/QVTypes.h"

#include <stdio.h>

class QVFolder;

// The calls that change the disk. pcszPath, pcszFrom and pcszTo are whole
// relative paths (a test tells its files by them); each call works on their
// last names in pFolder, the folder that holds them.
struct KRL_DISK_WRITER
{
    FILE*  (*pfnCreate)(const QVFolder* pFolder, const char* pcszPath);    // a new file, binary, write-only; NULL when the name exists
    size_t (*pfnWrite)(const void* pvData, size_t uSize, FILE* pFile);     // bytes written
    int    (*pfnFlush)(FILE* pFile);                                       // 0 once the bytes are on disk
    int    (*pfnClose)(FILE* pFile);                                       // 0 on success
    int    (*pfnReplace)(const QVFolder* pFolder, const char* pcszFrom, const char* pcszTo);   // 0: renamed, over an existing target too
    int    (*pfnRemove)(const QVFolder* pFolder, const char* pcszPath);    // 0: removed
};

KRL_DISK_WRITER*       KRLGetDiskWriter();              // the calls in use; a test may change them
const KRL_DISK_WRITER& KRLGetDefaultDiskWriter();       // the real ones, to put back

// The system's error of the last real disk call that failed since the last
// clear, 0 when none did (a refusal of the store's own, such as a link, is
// none): on Windows a system error code, elsewhere an errno value.
unsigned long KRLGetLastWriteError();
void          KRLClearLastWriteError();

BOOL   KRLIsFileOnDisk(const char* pcszPath);            // a regular file, not a link, against the current directory
BOOL   KRLIsPathGone(const char* pcszPath);              // nothing has the name; a link there or on the way is something (logged)
size_t KRLGetOpenFileSize(FILE* pFile);                  // the end position; (size_t)-1 when unknown; back at the start

// A regular file of the store for binary reading, opened without waiting
// and without following a link; NULL (logged) otherwise, errno telling why.
FILE* KRLOpenFileForReading(const char* pcszPath);

// Helpers over the calls in use. KRLCreateTempFile refuses a target on a
// link and opens a new temporary for it; KRLCommitTempFile flushes, closes
// and renames it over the target, and on failure removes it (logging what
// failed); KRLDiscardTempFile closes and removes it. KRLDeleteFile removes a
// file that is not on a link and fails unless it is gone afterwards.
FILE* KRLCreateTempFile(const char* pcszTarget, char* pszTempPath);     // pszTempPath: MAX_PATH bytes
BOOL  KRLCommitTempFile(FILE* pFile, const char* pcszTempPath, const char* pcszTarget);
void  KRLDiscardTempFile(FILE* pFile, const char* pcszTempPath);
BOOL  KRLDeleteFile(const char* pcszPath);
BOOL  KRLCreateEmptyFile(const char* pcszPath);   // a new empty file, made exclusively in the walked folder

// pvData as the whole file pcszTarget, through a temporary renamed over it;
// failures ("pFile", "(size_t)nRetCode == uSize", "nRetCode") are logged as
// pcszCaller's.
BOOL KRLWriteWholeFile(const char* pcszTarget, const void* pvData, size_t uSize, const char* pcszCaller);
