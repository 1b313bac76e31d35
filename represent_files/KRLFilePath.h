// Represent paths: represent ID n is the file
// "represent/rl/<bucket>/<n>.krl", formatted with "%s/%08d/%08d.krl", where
// the bucket is n / 400 * 400 (each folder holds 400 IDs). IDs arrive as
// decimal text; paths are relative, with forward slashes, in 260-byte
// buffers.
//
// The same relative path serves two kinds of access: the base library's file
// system (packages and loose files) answers IsRLFileExisted, while loose-file
// work on disk (KRLBackup) uses the path against the current directory.
#pragma once

#include "platform/QVTypes.h"
#include "represent_files/KRLRepresentID.h"

#include <atomic>
#include <vector>

BOOL GetRLFilePath(const char* pcszID, char* pszFilePath);   // pszFilePath: MAX_PATH bytes
BOOL IsRLFileExisted(const char* pcszID);                    // a package or loose copy exists
// Which IDs from 0 to nMaxID have a represent file, exactly as
// IsRLFileExisted answers for each: (*paExisted)[n] is 1 or 0. With the
// stand-in's listing (g_ListGameFiles, standin/base/QVBaseAdditions.h) one
// listing of the represent folders and the package index; with the game's
// library the represent folders below the program folder (KRLSetClientFolder)
// are listed on disk, where each regular file is found, and g_IsFileExist is
// asked once for every other ID.
BOOL GetRLFileSet(int nMaxID, std::vector<char>* paExisted);

// The same set made on a thread of its own (KThread, with SweepRLFiles as
// its function) while another thread takes each ID's answer as soon as it
// is final: aExisted[n] holds it once nDone (one writer: the sweep) is
// above n, read with acquire order. nDone reaches nMaxID + 1 at the end,
// also when the sweep fails; bResult is the sweep's result, read after the
// thread has ended. With the stand-in's listing every answer comes at once.
struct KRL_FILE_SWEEP
{
    explicit KRL_FILE_SWEEP(int nMaxID);

    const int         nMaxID;
    std::vector<char> aExisted;     // nMaxID + 1 answers, 0 until given
    std::atomic<int>  nDone;
    BOOL              bResult;
};
void SweepRLFiles(void* pvSweep);   // a KRL_FILE_SWEEP
BOOL CreatePathDirectory(const char* pcszFilePath);          // every folder along the path; not the file itself
