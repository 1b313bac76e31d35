// KCharacterView: the list of every NPC appearance (represent IDs 1..29999
// that have a represent file, with the name of the NPC using each) and the
// place where the user acts on them: a click shows the NPC and lists its
// animations, the pop-up menu (resource 106) replaces, restores or shows the
// details (dialogs 109 and 108), a double click shows the details.
//
// Rules for callers:
// - Create (deleting an earlier view), Init, LoadData, in this order, after
//   the character table and the backup store are ready. Create also makes
//   the view the represent context's s_pRLCharacterView; the view's
//   destructor clears both pointers.
// - After LoadData the rows do not change; only the Description cells are
//   filled as rows are shown (and refilled by ShowChangedData), and the
//   marks of the swapped NPCs (those with a backup on disk) follow the disk
//   through UpdateMarks.
// - A selection moved by the keyboard shows the row as a click does; one
//   moved by the mouse waits for the click, one moved by the view itself
//   shows nothing of its own.
// - What did not happen is told in a message box (KViewMessage.h).
// - UpdateDisplayData is the one way the views show an NPC.
// - A click or a pop-up command on no row does nothing.
// - Dialogs are owned by the list's owner (the main window) and come from
//   the instance the list was made with.
// - Main thread only; the view lives until the process ends.
#pragma once

#include "represent/IRLCharacterView.h"
#include "views/KListView.h"

#include <map>
#include <set>

#define KCHARACTER_VIEW_TITLE    "Character View"
#define KCHARACTER_VIEW_FIRST_ID 1
#define KCHARACTER_VIEW_LAST_ID  29999

// The character list's columns, left to right (KCharacterView::s_aColumn).
enum KCHARACTER_VIEW_COLUMN
{
    KCHARACTER_COLUMN_ID,                           // the represent ID
    KCHARACTER_COLUMN_NAME,                         // the NPC using it; empty without one
    KCHARACTER_COLUMN_DESCRIPTION,                  // the unit's description, once the row is shown
    KCHARACTER_COLUMN_COUNT,
};

class KCharacterView : public IRLCharacterView
{
public:
    KCharacterView();
    virtual ~KCharacterView();

    static KCharacterView* Create();                // also stored in s_CharacterView; null on failure
    BOOL Init(HINSTANCE hInstance, HWND hParent);
    BOOL LoadData();                                // a row per represent ID with a file, ascending
    BOOL UpdateDisplayData(const char* pcszID);     // the NPC is shown and its animations listed
    BOOL HasShownCharacter() const;                 // UpdateDisplayData has been asked for an NPC
    // after represent files changed on disk (restore-all, another program)
    // and the loader was reset: each filled Description cell is filled from
    // the unit now read (cleared without one), then the NPC shown is shown again
    BOOL ShowChangedData();
    // the row of dwRepresentID selected, focused and in view, its NPC shown
    // and its Description filled, as after a click; FALSE when not listed
    BOOL ShowCharacter(DWORD dwRepresentID);
    void UpdateMarks();                             // each row marked exactly when its ID has a backup on disk
    BOOL IsMarked(DWORD dwRepresentID) const;

    void OnItemClick(const NMLISTVIEW* pNotify);
    void OnItemDblClick(const NMLISTVIEW* pNotify); // dialog 108
    void OnItemRClick(const NMLISTVIEW* pNotify, HWND hWnd);   // pop-up menu 106, owned by hWnd
    void OnReplaceCommand(const NMLISTVIEW* pNotify);          // dialog 109, then the replacement
    void OnRestoreCommand(const NMLISTVIEW* pNotify);
    void OnItemChanged(const NMLISTVIEW* pNotify);  // a row newly selected by the keyboard is shown
    void SelectCharacter(DWORD dwRepresentID) override;        // the find dialog's way in; no Description

    static const KLISTVIEW_COLUMN s_aColumn[KCHARACTER_COLUMN_COUNT];

public:
    KListView             m_ListView;
    std::map<DWORD, int>  m_RowMap;                 // represent ID -> row

private:
    BOOL ShowRow(int nRow);                         // the row's NPC shown, its Description filled; not logged
    void FillDescription(int nRow);                 // the shown unit's description into the row
    BOOL CreateMarkImage();                         // the state image of a swapped NPC's row
    void ShowReplaceFailedMessage(const char* pcszNewID, const char* pcszOldID);

    std::set<int>         m_aDescribedRow;          // rows whose Description cell holds a unit's text
    std::set<DWORD>       m_aMarkedID;              // listed IDs whose rows carry the mark
    char                  m_szShownID[12];          // the ID UpdateDisplayData was given last; empty before
    BOOL                  m_bSelecting;             // the view itself moves the selection
    HIMAGELIST            m_hMarkImages;
};

// What dialog 109 was closed with, for the messages of the replace command.
struct KREPLACE_TYPED
{
    BOOL bAccepted;                                 // closed with OK
    char szText[12];                                // the "New:" field as read
};

extern KCharacterView* s_CharacterView;

// The IDs with a backup on disk: the NPCs the store reads as swapped (a
// folder that cannot be read is logged, and the rest counts).
std::set<DWORD> ListSwappedIDs();

// The species names; empty outside 0..9.
const wchar_t* GetSpeciesName(int nSpecies);

INT_PTR CALLBACK PropertyDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
void             OnPropertyDlgInit(HWND hDlg);
INT_PTR CALLBACK ReplaceDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
void             OnReplaceDlgInit(HWND hDlg);
