// KListView: a small top-level tool window, owned by the main window, whose
// whole client area is a report-style list-view control. Both views embed
// one; both windows share the class "KListView" and ListWindowProc, which
// tells them apart by the tag each view stores in its window's user data.
//
// Rules for callers:
// - Init, SetTitle, MoveMainWindow, then the view's column table through
//   AppendColumns (each new column goes in front, so the table is walked
//   from its last column); rows afterwards.
// - The tag is stored last in Init, so ListWindowProc ignores the messages
//   of creation and first showing.
// - GetItemText and SelectItem act only on rows of the list and only while
//   the control exists: a row that is none (-1) gives null, a control that
//   is gone gives null and a log line, never a text read before.
// - The close box is refused (ListWindowProc): the views read their lists
//   for the whole run.
// - Emptying the list goes through DeleteAllRows, which also resets
//   m_nRowCount. A long fill is bracketed by BeginFill/EndFill, so that the
//   control neither redraws nor grows its arrays row by row.
// - The windows are never destroyed by the program; main thread only.
#pragma once

#include "platform/QVTypes.h"

#include <commctrl.h>                               // NMLISTVIEW, the notification the views read

#define LISTVIEW_TAG_CHARACTER  0x4B434C56          // "KCLV": the character view's window
#define LISTVIEW_TAG_ANIMATION  0x4B414C56          // "KALV": the animation view's window
#define KLISTVIEW_CONTROL_ID    1                   // the list-view control in its window
#define KLISTVIEW_TEXT_SIZE     256                 // texts are copied into buffers of this size

// One column of a view's list: its header and its width in pixels. Each view
// keeps its columns in one table, left to right, indexed by its column names.
struct KLISTVIEW_COLUMN
{
    const char* pcszName;
    int         nWidth;
};

class KListView
{
public:
    KListView();
    virtual ~KListView();                           // destroys no window

    BOOL  Init(HINSTANCE hInstance, HWND hParent, DWORD dwTag);   // creates, shows and tags the window
    BOOL  SetTitle(const char* pcszTitle);
    BOOL  MoveMainWindow(int x, int y, int nWidth, int nHeight);  // always TRUE
    BOOL  AppendColumn(const char* pcszName, int nWidth);         // the new column goes in front
    BOOL  AppendColumns(const KLISTVIEW_COLUMN* pColumns, int nCount);  // a table, left to right
    // the new row's index, whatever the control answers; the row comes with
    // the text of its first cell when one is given (empty otherwise)
    int   AppendRow(const char* pcszFirstCell = NULL);
    BOOL  SetItem(int nItem, int nSubItem, const char* pcszItem); // game text, through the A messages
    BOOL  SetItemW(int nItem, int nSubItem, const wchar_t* pcwszItem);  // the program's own texts
    char* GetItemText(int nItem);                   // column 0 into m_szItemText; null for no row
    int   GetFocusedItem();                         // -1 when no row has the focus
    BOOL  HasRow(int nItem) const;                  // nItem is one of the rows appended
    BOOL  SelectItem(int nLine);                    // selects, focuses, scrolls the row to the top
    BOOL  FocusItem(int nLine);                     // selects and focuses the row and the list, scrolled only into view
    void  SetStateImages(HIMAGELIST hImages);       // the rows' state images; the list does not own them
    BOOL  SetItemMark(int nItem, BOOL bMarked);     // the row's state image: the first one, or none
    BOOL  DeleteAllRows();                          // the list is empty, back at the top, m_nRowCount 0
    void  BeginFill(int nRowCount);                 // no redraws until EndFill; room for nRowCount rows
    void  EndFill();                                // the next paint draws the whole control once

    BOOL  CreateMainWindow(HINSTANCE hInstance, HWND hParent);
    BOOL  CreateListView();

public:
    HINSTANCE m_hInstance;
    HWND      m_hParent;
    HWND      m_hMainWindow;
    HWND      m_hListView;
    int       m_nRowCount;                          // rows since the list was last emptied; the next row's index
    int       m_nColumnCount;
    int       m_nScrollPos;                         // pixels: the row last brought to the top times the row height
    int       m_nX;
    int       m_nY;
    int       m_nWidth;
    int       m_nHeight;
    char      m_szItemText[MAX_PATH];

private:
    int   ScrollToTop();                            // back to the first row; the row height in pixels
};

ATOM             RegisterListWindowClass(HINSTANCE hInstance);   // the result is ignored by the callers
LRESULT CALLBACK ListWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
