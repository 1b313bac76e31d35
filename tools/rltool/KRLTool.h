// rltool: the represent file store on the command line. RLToolMain is the
// whole program (main() only calls it), so tests run it in-process.
//
// It enters the client folder (--client DIR, default the current
// directory), opens the log in "<client>/logs" as the viewer does, prepares
// the base library's file system as the viewer's start-up does (the client
// folder as program folder, "package.ini" and "NewPackageList.txt" when
// present), runs one command and returns the exit status: 0 done, 1 nothing
// to do (no such record, or the viewer would quietly do nothing), 2 failed.
#pragma once

#include <stdio.h>

int RLToolMain(int argc, char** argv, FILE* pOut, FILE* pErr);


