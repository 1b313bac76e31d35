// KRLOfficialFiles: the bytes the base library's file system serves for a
// game path, and the official bytes of represent IDs, the bytes a restore
// would give back: its backup's when it has one (the package copy for a
// package backup), else the file the base library's file system serves.
//
// A package copy under a loose file is read with the file system's loose
// lookups sent to a folder that holds nothing (the prior root set there for
// the one call): the base library guarantees no such reading, so this leans
// on a library that then serves its packages alone (docs/abi.md, R9).
//
// Rules for callers: KRLSetClientFolder names the file system's prior root
// (the client folder, with its separator) before the first package copy is
// read under a loose file; the client folder is the current directory. The
// backup store's buffer is used for the bytes read. Main thread only.
#pragma once

#include "platform/QVTypes.h"
#include "represent_files/KRLBackup.h"

#include <map>
#include <set>
#include <string>
#include <vector>

void KRLSetClientFolder(const char* pcszClientFolder);
const std::string& KRLGetClientFolder();   // as set last; "" before

// The loose file as it lies on disk; FALSE when there is none or it cannot
// be read whole.
BOOL KRLReadLooseFile(const char* pcszPath, std::string* pstrBytes);

// The copy the file system serves for a game path, whole into pvBuffer
// (MAX_FILE_LENGTH bytes), its size in *puSize; with bPackageOnly the package
// copy under a loose file. A file of MAX_FILE_LENGTH bytes or more is
// refused before it is read, and with pSizes a file of a size not in it is
// not read. Failures are logged as pcszCaller's ("piFile",
// "uSize < MAX_FILE_LENGTH", "(size_t)nRetCode == uSize"); without one they
// are not logged (a search that expects misses).
BOOL KRLReadGameFile(const char* pcszPath, BOOL bPackageOnly, void* pvBuffer, unsigned* puSize,
                     const char* pcszCaller, const std::set<size_t>* pSizes = NULL);

// The official bytes of an ID at the start of the backup store's buffer
// (rBackup.m_uBuffer their size); FALSE when it has none (no file anywhere,
// a backup a restore would refuse, a file too large), or, with pSizes, none
// of those sizes. Failures are logged as pcszCaller's, or not at all.
BOOL KRLReadOfficialBytes(KRLBackup& rBackup, const char* pcszID, const char* pcszCaller,
                          const std::set<size_t>* pSizes = NULL);

// For each ID of aOldID that has a loose file (listed in *paLooseID, in
// aOldID's order): (*pMatched)[ID] is the first ID of aUnitID whose official
// bytes are exactly that file's; IDs without a match are not in *pMatched.
void KRLMatchOfficialBytes(KRLBackup& rBackup, const std::vector<int>& aOldID, const std::vector<int>& aUnitID,
                           std::vector<int>* paLooseID, std::map<int, int>* pMatched);
