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

#include <vector>

BOOL GetRLFilePath(const char* pcszID, char* pszFilePath);   // pszFilePath: MAX_PATH bytes
BOOL IsRLFileExisted(const char* pcszID);                    // a package or loose copy exists
// Which IDs from 0 to nMaxID have a represent file, exactly as
// IsRLFileExisted answers for each: (*paExisted)[n] is 1 or 0. One listing of
// the represent folders and the package index (g_ListGameFiles) instead of
// a question per ID; a base library without that listing is asked per ID.
BOOL GetRLFileSet(int nMaxID, std::vector<char>* paExisted);
BOOL CreatePathDirectory(const char* pcszFilePath);          // every folder along the path; not the file itself
