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
//   filled as rows are shown.
// - UpdateDisplayData is the one way the views show an NPC.
// - Main thread only; the view lives until the process ends.
#pragma once

#include "represent/IRLCharacterView.h"
#include "views/KListView.h"

#include <map>

#define KCHARACTER_VIEW_TITLE    "Character View"
#define KCHARACTER_VIEW_FIRST_ID 1
#define KCHARACTER_VIEW_LAST_ID  29999

class KCharacterView : public IRLCharacterView
{
public:
    KCharacterView();
    virtual ~KCharacterView();

    static KCharacterView* Create();                // also stored in s_CharacterView; null on failure
    BOOL Init(HINSTANCE hInstance, HWND hParent);
    BOOL LoadData();                                // a row per represent ID with a file, ascending
    BOOL UpdateDisplayData(const char* pcszID);     // the NPC is shown and its animations listed

    void OnItemClick(const NMLISTVIEW* pNotify);
    void OnItemDblClick(const NMLISTVIEW* pNotify); // dialog 108
    void OnItemRClick(const NMLISTVIEW* pNotify, HWND hWnd);   // pop-up menu 106, owned by hWnd
    void OnReplaceCommand(const NMLISTVIEW* pNotify);          // dialog 109, then the replacement
    void OnRestoreCommand(const NMLISTVIEW* pNotify);
    void SelectCharacter(DWORD dwRepresentID) override;        // the find dialog's way in; no Description

public:
    KListView             m_ListView;
    std::map<DWORD, int>  m_RowMap;                 // represent ID -> row

private:
    void FillDescription(int nRow);                 // the shown unit's description into the row
};

extern KCharacterView* s_CharacterView;

// The species names; empty outside 0..9.
const wchar_t* GetSpeciesName(int nSpecies);

INT_PTR CALLBACK PropertyDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
void             OnPropertyDlgInit(HWND hDlg);
INT_PTR CALLBACK ReplaceDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
void             OnReplaceDlgInit(HWND hDlg);
