// rltool: the represent file store on the command line. RLToolMain is the
// whole program (main() only calls it), so tests run it in-process.
//
// It enters the client folder (--client DIR, default the current
// directory; a folder without "settings/NpcTemplate.tab" is no client),
// prepares the base library's file system as the viewer's start-up does (the
// client folder as program folder, "package.ini" and "NewPackageList.txt"
// when present), runs one command and returns the exit status: 0 done, 1
// nothing to do or an incomplete answer (no such record, the viewer would
// quietly do nothing, a package was refused, a text could not be
// converted), 2 failed. Changes and failures go to the client's journal
// (KRLToolJournal.h); text is converted at the edges (KRLToolText.h).
#pragma once

#include <stdio.h>

int RLToolMain(int argc, char** argv, FILE* pOut, FILE* pErr);


