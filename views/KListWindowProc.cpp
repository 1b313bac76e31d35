// ListWindowProc: the one window procedure of both list windows. The tag in
// the window's user data names the view; a window without a known tag (one
// still inside KListView::Init) gets the default handling only. Every
// message, handled or not, goes on to the default procedure, except the
// close of a tagged window: the views read their lists for the whole run,
// and a list destroyed under them would leave them nothing true to show.
#include "views/KListView.h"

#include "resources/resource.h"
#include "views/KAnimationView.h"
#include "views/KCharacterView.h"

#include <commctrl.h>
#include <string.h>
#include <windows.h>

namespace
{

// the view's list window for a tag, when that view exists
KListView* GetTaggedListView(DWORD dwTag)
{
    if (dwTag == LISTVIEW_TAG_CHARACTER && s_CharacterView)
        return &s_CharacterView->m_ListView;
    if (dwTag == LISTVIEW_TAG_ANIMATION && s_AnimationView)
        return &s_AnimationView->m_ListView;
    return NULL;
}

void OnListSize(DWORD dwTag, LPARAM lParam)
{
    KListView* pListView = GetTaggedListView(dwTag);

    if (pListView && pListView->m_hListView)
        MoveWindow(pListView->m_hListView, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
}

void OnListNotify(HWND hWnd, DWORD dwTag, WPARAM wParam, LPARAM lParam)
{
    const NMLISTVIEW* pNotify = (const NMLISTVIEW*)lParam;

    if (LOWORD(wParam) != KLISTVIEW_CONTROL_ID || !pNotify)
        return;
    switch (pNotify->hdr.code)
    {
    case NM_CLICK:
        if (dwTag == LISTVIEW_TAG_CHARACTER && s_CharacterView)
            s_CharacterView->OnItemClick(pNotify);
        else if (dwTag == LISTVIEW_TAG_ANIMATION && s_AnimationView)
            s_AnimationView->OnItemClick(pNotify);
        break;
    case NM_DBLCLK:
        if (dwTag == LISTVIEW_TAG_CHARACTER && s_CharacterView)
            s_CharacterView->OnItemDblClick(pNotify);
        else if (dwTag == LISTVIEW_TAG_ANIMATION && s_AnimationView)
            s_AnimationView->OnItemDblClick(pNotify);
        break;
    case NM_RCLICK:
        // the clicked row is shown before its menu opens
        if (dwTag == LISTVIEW_TAG_CHARACTER && s_CharacterView)
        {
            s_CharacterView->OnItemClick(pNotify);
            s_CharacterView->OnItemRClick(pNotify, hWnd);
        }
        break;
    case LVN_ITEMCHANGED:
        // the arrow keys, Home, End, Page Up and Down move the selection
        if (dwTag == LISTVIEW_TAG_CHARACTER && s_CharacterView)
            s_CharacterView->OnItemChanged(pNotify);
        break;
    case LVN_BEGINDRAG:
    case LVN_BEGINRDRAG:
        // a press that moved the selection and became a drag brings no click
        if (dwTag == LISTVIEW_TAG_CHARACTER && s_CharacterView)
            s_CharacterView->OnItemClick(pNotify);
        break;
    }
}

// The pop-up menu's commands act on the character list's focused row,
// whichever list window they arrive at.
void OnListCommand(WPARAM wParam)
{
    NMLISTVIEW Notify;

    if (HIWORD(wParam) != 0 || !s_CharacterView)
        return;
    memset(&Notify, 0, sizeof(Notify));
    switch (LOWORD(wParam))
    {
    case ID_CHARACTER_REPLACE:
        Notify.iItem = s_CharacterView->m_ListView.GetFocusedItem();
        s_CharacterView->OnItemClick(&Notify);
        s_CharacterView->OnReplaceCommand(&Notify);
        break;
    case ID_CHARACTER_PROPERTY:
        Notify.iItem = s_CharacterView->m_ListView.GetFocusedItem();
        s_CharacterView->OnItemDblClick(&Notify);
        break;
    case ID_CHARACTER_RESTORE:
        Notify.iItem = s_CharacterView->m_ListView.GetFocusedItem();
        s_CharacterView->OnItemClick(&Notify);
        s_CharacterView->OnRestoreCommand(&Notify);
        break;
    }
}

}  // namespace

LRESULT CALLBACK ListWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    DWORD dwTag = (DWORD)GetWindowLongPtrA(hWnd, GWLP_USERDATA);

    if (dwTag == LISTVIEW_TAG_CHARACTER || dwTag == LISTVIEW_TAG_ANIMATION)
    {
        switch (uMsg)
        {
        case WM_SIZE:
            OnListSize(dwTag, lParam);
            break;
        case WM_NOTIFY:
            OnListNotify(hWnd, dwTag, wParam, lParam);
            break;
        case WM_COMMAND:
            OnListCommand(wParam);
            break;
        case WM_CLOSE:
            return 0;
        }
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}
