// KRepresentWatch: sees another program change the represent folders while
// the viewer runs. A change notification of the system on the "represent"
// folder tree (on the folder that should hold it, while there is none)
// signals a handle the frame waits on beside its timer; nothing is polled.
// A change counts once the folders have been quiet for a moment (a writer
// puts a temporary, renames it and writes a backup), and only when what the
// folders hold (names, sizes, times) differs from what the viewer's own
// writes left: the viewer notes each of its writes, so that they never
// bring a second reload.
//
// Rules for callers: Start with the folder the represent files are found in
// (the current directory, as the store works), wait on GetHandle, call
// OnSignalled when it is signalled and TakeChange on each frame; NoteOwnWrite
// after each write of the viewer's own. Main thread only.
#pragma once

#include "platform/QVTypes.h"

#include <string>
#include <vector>

#define KREPRESENT_WATCH_QUIET   150                // ms without a signal before a change counts
#define KREPRESENT_WATCH_LONGEST 500                // ms after the first signal at most

class KRepresentWatch
{
public:
    KRepresentWatch();
    virtual ~KRepresentWatch();                     // stops

    BOOL   Start(const char* pcszFolder);           // the folder holding "represent"; FALSE (logged) without a watch
    void   Stop();
    HANDLE GetHandle() const;                       // null without a watch
    void   OnSignalled(DWORD dwNow);                // the handle was signalled: re-armed, the change's time noted
    BOOL   TakeChange(DWORD dwNow);                 // TRUE once for a settled change that is not the viewer's own
    void   NoteOwnWrite();                          // the folders as they are now are the viewer's doing

private:
    BOOL Arm();                                     // the notification on the tree, or on its parent while it is missing
    void ReadState(std::vector<std::string>* pState) const;

    std::string              m_strFolder;           // with its trailing separator
    HANDLE                   m_hChange;
    BOOL                     m_bOnTree;             // the handle watches "represent", not its parent
    BOOL                     m_bPending;
    DWORD                    m_dwFirstSignal;
    DWORD                    m_dwLastSignal;
    std::vector<std::string> m_aState;              // what the folders held after the last change taken or own write
};

// The viewer's watch while it runs; null otherwise (tests, tools).
extern KRepresentWatch* s_pRepresentWatch;

// after a write of the viewer's own: nothing when there is no watch
void NoteOwnWrite();
