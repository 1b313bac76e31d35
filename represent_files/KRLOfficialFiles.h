// KRLOfficialFiles: the official bytes of represent IDs, the bytes a restore
// would give back: its backup's when it has one (the package copy for a
// package backup), else the file the base library's file system serves.
//
// A loose file of a replaced ID that holds the official bytes of no ID of a
// set was not written by a replacement: a game patch or another tool changed
// it afterwards. KRLMatchOfficialBytes is the one search for such bytes.
//
// Rules for callers: KRLSetClientFolder names the file system's prior root
// (the client folder, with its separator) before the first package copy is
// read under a loose file; the client folder is the current directory. The
// backup store's buffer is used for the backups read. Main thread only.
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

// The copy the file system gives for a game path; with bPackageOnly the
// package copy under a loose file. With pSizes, a file of a size not in it
// is not read (FALSE): a search for given bytes skips it.
BOOL KRLReadGameFile(const char* pcszPath, BOOL bPackageOnly, std::string* pstrBytes,
                     const std::set<size_t>* pSizes = NULL);

// The official bytes of an ID; FALSE when it has none (no file anywhere, or
// a backup a restore would refuse), or, with pSizes, none of those sizes.
BOOL KRLReadOfficialBytes(KRLBackup& rBackup, const char* pcszID, std::string* pstrBytes,
                          const std::set<size_t>* pSizes = NULL);

// For each ID of aOldID that has a loose file (listed in *paLooseID, in
// aOldID's order): (*pMatched)[ID] is the first ID of aUnitID whose official
// bytes are exactly that file's; IDs without a match are not in *pMatched.
void KRLMatchOfficialBytes(KRLBackup& rBackup, const std::vector<int>& aOldID, const std::vector<int>& aUnitID,
                           std::vector<int>* paLooseID, std::map<int, int>* pMatched);

// The IDs of aBackupID (IDs with a backup) whose loose file holds bytes no
// ID of aUnitID has officially: a restore would overwrite a newer file.
std::vector<int> KRLFindChangedIDs(KRLBackup& rBackup, const std::vector<int>& aBackupID,
                                   const std::vector<int>& aUnitID);
