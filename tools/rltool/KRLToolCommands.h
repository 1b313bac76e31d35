// The commands of rltool: each is one row of the command table in
// KRLTool.cpp, run by a handler of one shape. Internal to rltool.
#pragma once

#include "platform/QVTypes.h"
#include "represent_files/KRLFileStore.h"
#include "tables/KCharacterMgr.h"
#include "tools/rltool/KRLToolJournal.h"
#include "tools/rltool/KRLToolText.h"

#include <stdio.h>
#include <string>
#include <utility>
#include <vector>

const int RLTOOL_MAX_ID = 29999;           // the highest represent ID rltool takes or prints

enum RLTOOL_RESULT
{
    RLTOOL_OK      = 0,     // done
    RLTOOL_NOTHING = 1,     // nothing to do (the viewer would quietly do nothing), or an incomplete answer
    RLTOOL_FAILED  = 2,     // failed; standard error and the journal say why
};

// What every command is handed: the run's file store, character table and
// streams. The table is loaded and the store's buffer allocated as the
// command's needs say; the store knows the table's IDs once it is loaded.
struct KRLTOOL_RUN
{
    KRLFileStore*   pStore;
    KCharacterMgr*  pCharacterMgr;
    const char*     pcszCommand;            // the command's name, for the journal
    int             nArgs;                  // the arguments after the command's name
    const char*     pcszClient;             // the client folder, as the current directory names it
    const char*     pcszPriorRoot;          // the client folder as the file system's prior root (with its separator)
    const char*     pcszStartFolder;        // where rltool was started: relative paths are taken from there
    KRLToolJournal* pJournal;               // open in a game client
    KRLToolText*    pText;                  // the user's encoding
    BOOL            bTextRefused;           // a text was left out of the output: it could not be converted
    BOOL            bPackagesRefused;       // a listed package was refused: the file system lacks its files
    BOOL            bForce;                 // --force: a changed file is restored, overwritten or accepted too
    FILE*           pOut;
    FILE*           pErr;
};

// The handler of a command: its arguments as the command line gives them,
// already checked against the command's argument kinds; returns the exit
// status (RLTOOL_RESULT).
typedef int (*PFN_RLTOOL_COMMAND)(KRLTOOL_RUN* pRun, char** ppszArgs);

// A line on standard error: "rltool: TEXT", with TEXT's control bytes
// escaped (RLEscapeBytes): a name from the command line or the client
// cannot add a line of its own or steer the terminal.
void RLToolSay(FILE* pErr, const char* pcszFormat, ...)
#ifdef __GNUC__
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// A failure: "rltool: TEXT" on standard error and TEXT in the journal.
void RLToolFail(KRLTOOL_RUN* pRun, const char* pcszFormat, ...)
#ifdef __GNUC__
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Appends table text to an output line in the user's encoding. A text that
// cannot be converted is left out, named on standard error with its ID and
// bytes, and the run exits 1 (its answer is incomplete).
void RLToolAppendText(KRLTOOL_RUN* pRun, const char* pcszTable, DWORD dwRepresentID, std::string* pstrLine);

// A name or term from the command line as table bytes; FALSE after a
// message naming its bytes when it has no table equivalent.
BOOL RLToolGetTableText(KRLTOOL_RUN* pRun, const char* pcszText, std::string* pstrTable);

// The system's words for the last failed call (errno), for messages that
// name a file and why it failed.
std::string RLToolSystemReason();

// A path given on the command line as a file opens it: relative to the
// folder rltool was started in; empty for a relative path when that folder
// could not be named.
std::string RLToolStartPath(const KRLTOOL_RUN* pRun, const char* pcszPath);

// The journal's line for a replacement just done: "[PREFIX: ]replace OLD by
// NEW: backup kept (package|loose)", or "...: no backup (OLD had no file)".
void RLToolJournalReplace(KRLTOOL_RUN* pRun, const char* pcszPrefix, const char* pcszOldID, const char* pcszNewID);

// What a backup holds, by the store's entry: "package", "loose", or
// "invalid" for one a restore would refuse.
const char* RLToolGetBackupKind(const KRL_STORE_ENTRY& rEntry);

// "BraskSingleton.lock: REASON" when the last lock failed because its file
// could not be opened ("it is a folder", or the system's reason); empty
// otherwise.
std::string RLToolDescribeLockFailure();

// Why the store failed on an ID, naming its file: another writer, a lock
// file that cannot be opened, a backup that a restore refuses, else the
// system's reason for the last call that failed.
std::string RLToolDescribeStoreFailure(KRLTOOL_RUN* pRun, const char* pcszID);

// Why a replace of OLD by NEW failed: OLD's or NEW's file that the file
// system does not have or that is too large for a represent file, named;
// else as RLToolDescribeStoreFailure for OLD. bOfficial: NEW's official
// bytes were asked for (apply).
std::string RLToolDescribeReplaceFailure(KRLTOOL_RUN* pRun, const char* pcszOldID, const char* pcszNewID,
                                         BOOL bOfficial);

// Which of OLD and NEW has no character record, for a replace the store
// refused as unknown.
const char* RLToolGetUnknownID(KRLTOOL_RUN* pRun, const char* pcszOldID, const char* pcszNewID);

// The failure line for an ID whose file changed after the store wrote it,
// naming the ways on: "[PREFIX]represent ID N is WHAT: its file changed
// ... (FORCED, rltool accept N keeps the file)[SUFFIX]".
void RLToolReportChanged(KRLTOOL_RUN* pRun, const char* pcszPrefix, const char* pcszID, const char* pcszWhat,
                         const char* pcszForced, const char* pcszSuffix);

// A represent ID as the command line and swap lists give it: decimal
// digits without a sign or a leading zero, from 1 to RLTOOL_MAX_ID.
BOOL IsRepresentID(const char* pcszText);

// The IDs from 1 to RLTOOL_MAX_ID with a backup on disk (every folder of
// represent/rl), ascending.
std::vector<int> ListBackupIDs(KRLTOOL_RUN* pRun);

// check OLD NEW: what replacing OLD's appearance by NEW's would lose, one
// finding a line; read through the represent library.
int CheckCommand(KRLTOOL_RUN* pRun, char** ppszArgs);

// export: "OLD<TAB>NEW" for every ID with a backup.
int ExportCommand(KRLTOOL_RUN* pRun, char** ppszArgs);

// apply FILE|-: replaces along a swap list, in order.
int ApplyCommand(KRLTOOL_RUN* pRun, char** ppszArgs);
