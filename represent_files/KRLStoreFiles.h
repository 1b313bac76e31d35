// KRLStoreFiles: what the represent folders hold beside the represent files.
//
// Every folder of "represent/rl" (against the current directory) is listed,
// walked as the store's files are, without following a link (a link in a
// bucket's place is refused and logged); a name counts only when the path
// rule of its ID gives exactly that file, so nothing else in those folders
// is ever reported or touched:
// - "<represent file>.bak" is the ID's backup (KRLBackup.h);
// - "<represent file>.<fields>.rec" is the record of what the store wrote
//   there (KRLFileStore.h), an empty file whose name holds the record; one
//   without the ID's backup is stale;
// - "<represent file>[.bak].XXXXXXXX.tmp" (and "<represent file>[.bak].tmp",
//   the fixed names of earlier versions) are temporaries of the store's
//   writes (KRLDiskWriter.h). A write that ends, well or
//   badly, renames or removes its temporary, so one found on disk is stale:
//   the trace of a write cut off by a crash or a power cut, whose target is
//   whole. Main thread only, and never while a write is under way.
#pragma once

#include "platform/QVTypes.h"

#include <string>
#include <vector>

enum KRL_STORE_FILE_KIND
{
    RLSF_BACKUP = 0,                    // "<represent file>.bak"
    RLSF_STALE  = 1,                    // a temporary of the store's writes, or a record without a backup
    RLSF_RECORD = 2,                    // "<represent file>.<fields>.rec" beside the ID's backup
};

struct KRL_STORE_FILE
{
    int                 nID;
    KRL_STORE_FILE_KIND eKind;
    std::string         strPath;        // relative, as GetRLFilePath builds it
};

// Ascending by ID, then kind (the backup first), then path. A backup that
// is not a regular file (a folder, a device) is listed too: it is damaged.
// Temporaries are listed only as regular files. A missing
// "represent/rl" holds nothing; FALSE (logged) when a folder that is there
// cannot be read, with what the readable ones hold in *pFiles.
BOOL KRLListStoreFiles(std::vector<KRL_STORE_FILE>* pFiles);
// The same for one ID, from its folder alone.
BOOL KRLListStoreFilesOf(const char* pcszID, std::vector<KRL_STORE_FILE>* pFiles);

// Removes every stale file, logging each file removed and each that stays;
// TRUE when none is left. *pnRemoved (when asked for): how many went.
BOOL KRLRemoveStaleFiles(int* pnRemoved = NULL);
