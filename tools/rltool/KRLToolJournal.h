// KRLToolJournal: what rltool did to a game client, for the modder to read
// afterwards. One file a day, "logs/rltool_<YYYYMMDD>.log" under the client
// folder, appended a line at a time: "<YYYY-MM-DD hh:mm:ss> <text>", a line
// per change (replace, restore, restore-all) and per failure.
//
// The base library's log (the check reports of the store and the context)
// goes to a private temporary folder meanwhile: a run that fails adds the
// check reports and errors logged since its command began (MarkCommand) to
// the journal after its own line, one that succeeds drops them. The
// folders of killed runs are removed by the next run. Every line has its
// control bytes escaped.
//
// Rules for callers: Open on a folder that is a game client (nothing is
// written before the first line, so a run that changes nothing and fails
// in nothing leaves no trace); Close once, before the process ends or
// another run opens a journal; Write from the main thread.
#pragma once

#include "platform/QVTypes.h"

#include <stdio.h>
#include <string>

class KRLToolJournal
{
public:
    KRLToolJournal();
    ~KRLToolJournal();

    void Open(const char* pcszClientFolder, FILE* pErr);   // remembers the folder, opens the base library's log
    void MarkCommand();                                     // the start-up is done: what the base library logs from now on is the command's
    void Close(BOOL bFailed);                               // bFailed: the command's check reports join the journal
    // a line of the journal; the first makes "logs" and the day's file. A
    // journal that cannot be written is said once on pErr, with the reason.
    void Write(const char* pcszFormat, ...)
#ifdef __GNUC__
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    BOOL IsOpen() const { return !m_strFolder.empty(); }

private:
    std::string m_strFolder;        // the client folder; empty: no journal
    std::string m_strLogFolder;     // the base library's log for the run; empty: none
    FILE*       m_pErr;
    FILE*       m_pLog;             // the base library's log, read back
    BOOL        m_bBroken;          // a write failed and was said
};
