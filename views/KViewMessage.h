// KViewMessage: what the player is told when a command did not do what was
// asked, and how restore-all went. One function per outcome, each a message
// box owned by hOwner (the main window) with the reason the program knows;
// the log lines of the commands stay beside them. The fixed texts are the
// program's own, in Chinese through the wide functions; game text (names,
// typed text) is ANSI and is converted from the system's code page.
//
// Rules for callers: main thread only. Tests put their own function in
// g_pfnViewMessageBox to read the texts instead of showing them.
#pragma once

#include "platform/QVTypes.h"

#include <vector>

#define KVIEW_MESSAGE_CAPTION L"提示"
#define KVIEW_MESSAGE_SIMILAR_COUNT 5               // names that contain the text looked for, at most

typedef int (WINAPI* KVIEW_MESSAGE_BOX)(HWND hOwner, const wchar_t* pcwszText, const wchar_t* pcwszCaption,
                                        UINT uType);
extern KVIEW_MESSAGE_BOX g_pfnViewMessageBox;       // MessageBoxW unless a test put its own

// an NPC of the table, as a message lists it
struct KVIEW_NPC
{
    DWORD       dwRepresentID;
    const char* pcszName;
};

// replace (dialog 109)
void ShowNotAnIDMessage(HWND hOwner, const char* pcszTyped);          // "New:" holds no number
void ShowNoNpcRecordMessage(HWND hOwner, const char* pcszShownID);    // the NPC shown has no NPC record
void ShowNoNpcUsesIDMessage(HWND hOwner, const char* pcszID);         // no NPC of the table uses the ID
void ShowNoRepresentFileMessage(HWND hOwner, const char* pcszID);     // the ID has no represent file

// restore
void ShowNothingToRestoreMessage(HWND hOwner, const char* pcszID);    // no backup: already the official file
void ShowKeptMessage(HWND hOwner, const char* pcszID);                // changed after the swap: kept

// a write of replace or restore failed and nothing changed; uError is
// KRLGetLastWriteError(), 0 when the system gave no reason
void ShowWriteFailedMessage(HWND hOwner, const char* pcszID, unsigned long uError);

// restore-all: how many were restored and kept, which were kept and, when
// it failed (bWhole FALSE), where (dwFailedID, 0 when no restore failed)
// and why
void ShowRestoreAllMessage(HWND hOwner, int nRestored, const std::vector<DWORD>& aKeptID, BOOL bWhole,
                           DWORD dwFailedID, unsigned long uError);

// find (dialog 107)
void ShowNoNpcNamedMessage(HWND hOwner, const char* pcszName,
                           const std::vector<KVIEW_NPC>& aSimilar);   // the first few whose names contain it
void ShowNpcWithoutFileMessage(HWND hOwner, const char* pcszName, DWORD dwRepresentID);  // found, not listed

// The first uMax NPCs of the table, ascending by represent ID, whose names
// contain pcszName (compared as the system's code page reads them, so that
// a byte inside a double-byte character never matches) and are not it.
std::vector<KVIEW_NPC> FindNpcsNamedLike(const char* pcszName, size_t uMax);
