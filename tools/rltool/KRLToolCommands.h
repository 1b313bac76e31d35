// The commands of rltool that live in files of their own, and the few
// helpers they share with KRLTool.cpp. Internal to rltool.
#pragma once

#include "platform/QVTypes.h"
#include "tools/rltool/KRLToolContext.h"

#include <stdio.h>
#include <string>
#include <utility>
#include <vector>

// A represent ID as the command line and swap lists give it: an optional
// minus sign and up to ten digits within the 32-bit range.
BOOL IsRepresentID(const char* pcszText);

// Every backup file on disk (every folder of represent/rl) whose name the
// path rule of its ID gives exactly: (ID, backup path), ascending.
std::vector<std::pair<int, std::string>> ListBackupFiles();

// check OLD NEW: what replacing OLD's appearance by NEW's would lose, one
// finding a line; read through the represent library.
int CheckCommand(const char* pcszOldID, const char* pcszNewID, FILE* pOut, FILE* pErr);

// export: "OLD<TAB>NEW" for every ID with a backup. pcszPriorRoot is the
// client folder as the file system's prior root (with its separator).
int ExportCommand(KRLToolContext* pContext, const char* pcszPriorRoot, FILE* pOut, FILE* pErr);

// apply FILE|-: replaces along a swap list, in order.
int ApplyCommand(KRLToolContext* pContext, const char* pcszPriorRoot, const char* pcszListFile, FILE* pErr);
