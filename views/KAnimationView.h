// KAnimationView: the list of the shown NPC's animations (ID, kind, file).
// A click plays the row's animation on the scene character; a double click
// shows dialog 111 with the details of the animation played last.
//
// Rules for callers:
// - Create (deleting an earlier view), then Init; the list stays empty until
//   the character view shows an NPC and calls LoadData.
// - LoadData replaces the rows; when the unit is not found the rows stay.
// - A click on no row plays nothing; a double click there opens nothing.
// - The dialog is owned by the list's owner (the main window).
// - The fixed names (states, tracks, play modes) are the program's own texts
//   and are set through the wide functions; the file column is game text.
// - Main thread only; the view lives until the process ends.
#pragma once

#include "views/KListView.h"

struct KRLAnimation;

#define KANIMATION_VIEW_TITLE "Animation View"

// The animation list's columns, left to right (KAnimationView::s_aColumn).
enum KANIMATION_VIEW_COLUMN
{
    KANIMATION_COLUMN_ID,                           // the animation ID
    KANIMATION_COLUMN_KIND,                         // its state's name
    KANIMATION_COLUMN_FILE,                         // its animation file
    KANIMATION_COLUMN_COUNT,
};

class KAnimationView
{
public:
    KAnimationView();
    virtual ~KAnimationView();

    static KAnimationView* Create();                // also stored in s_AnimationView; null on failure
    BOOL Init(HINSTANCE hInstance, HWND hParent);
    BOOL LoadData(const char* pcszID);              // the unit's animations, in the unit's order
    void OnItemClick(const NMLISTVIEW* pNotify);    // plays the row's animation
    void OnItemDblClick(const NMLISTVIEW* pNotify); // dialog 111

    static const KLISTVIEW_COLUMN s_aColumn[KANIMATION_COLUMN_COUNT];

public:
    KListView m_ListView;
};

extern KAnimationView* s_AnimationView;

// The fixed names (the state names: client/KRLAnimationState.h); empty texts where the value has no name (the track falls
// back to the auxiliary track's name, as the game does).
const wchar_t* GetAnimationTrackName(int nTrack);
const wchar_t* GetAnimationPlayModeName(int nPlayMode);

INT_PTR CALLBACK AnimationDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
void             OnAnimationDlgInit(HWND hDlg);
