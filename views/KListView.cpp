#include "views/KListView.h"

#include "platform/QVBase.h"
#include "platform/QVCheck.h"

#include <commctrl.h>
#include <string.h>
#include <windows.h>

#define KLISTVIEW_CLASS_NAME "KListView"

namespace
{

// Texts reach the control through a buffer of KLISTVIEW_TEXT_SIZE bytes; a
// longer text is cut to what it holds.
void CopyItemText(char (&szItem)[KLISTVIEW_TEXT_SIZE], const char* pcszText)
{
    strncpy(szItem, pcszText, sizeof(szItem) - 1);
    szItem[sizeof(szItem) - 1] = '\0';
}

}  // namespace

KListView::KListView()
    : m_hInstance(NULL)
    , m_hParent(NULL)
    , m_hMainWindow(NULL)
    , m_hListView(NULL)
    , m_nRowCount(0)
    , m_nColumnCount(0)
    , m_nScrollPos(0)
    , m_nX(50)
    , m_nY(60)
    , m_nWidth(200)
    , m_nHeight(440)
{
    m_szItemText[0] = '\0';
}

KListView::~KListView()
{
}

ATOM RegisterListWindowClass(HINSTANCE hInstance)
{
    WNDCLASSEXA Class;

    memset(&Class, 0, sizeof(Class));
    Class.cbSize        = sizeof(Class);
    Class.style         = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;
    Class.lpfnWndProc   = ListWindowProc;
    Class.hInstance     = hInstance;
    Class.hIcon         = LoadIcon(NULL, IDI_APPLICATION);
    Class.hIconSm       = LoadIcon(NULL, IDI_APPLICATION);
    Class.hCursor       = LoadCursor(NULL, IDC_ARROW);
    Class.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    Class.lpszClassName = KLISTVIEW_CLASS_NAME;
    // the second view's registration fails harmlessly: the first one stays
    return RegisterClassExA(&Class);
}

BOOL KListView::Init(HINSTANCE hInstance, HWND hParent, DWORD dwTag)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    nRetCode = CreateMainWindow(hInstance, hParent);
    QVLOG_PROCESS_ERROR(nRetCode);
    m_hInstance = hInstance;
    m_hParent   = hParent;
    nRetCode = CreateListView();
    QVLOG_PROCESS_ERROR(nRetCode);

    ShowWindow(m_hMainWindow, SW_SHOWNORMAL);
    UpdateWindow(m_hMainWindow);
    SendMessageA(m_hListView, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // the close box is refused: grayed, so that it does not look like it works
    EnableMenuItem(GetSystemMenu(m_hMainWindow, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    // last: until the tag is there, ListWindowProc leaves the window alone
    SetWindowLongPtrA(m_hMainWindow, GWLP_USERDATA, (LONG_PTR)dwTag);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KListView::CreateMainWindow(HINSTANCE hInstance, HWND hParent)
{
    BOOL bResult = FALSE;

    RegisterListWindowClass(hInstance);
    m_hMainWindow = CreateWindowExA(WS_EX_TOOLWINDOW, KLISTVIEW_CLASS_NAME, "", WS_OVERLAPPEDWINDOW, m_nX, m_nY,
                                    m_nWidth, m_nHeight, hParent, NULL, hInstance, NULL);
    QVLOG_PROCESS_ERROR(m_hMainWindow);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KListView::CreateListView()
{
    BOOL                 bResult  = FALSE;
    BOOL                 bRetCode = FALSE;
    INITCOMMONCONTROLSEX Controls = { sizeof(Controls), ICC_LISTVIEW_CLASSES };

    // the list view's class comes from the common controls' own registration;
    // the manifest's class redirection alone does not make it on every comctl32
    bRetCode = InitCommonControlsEx(&Controls);
    QVLOG_PROCESS_ERROR(bRetCode);

    // the selection stays in sight while the scene has the focus: it is the NPC shown
    m_hListView = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_TRANSPARENT, WC_LISTVIEWA, "",
                                  WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 0,
                                  m_nWidth, m_nHeight, m_hMainWindow, (HMENU)(INT_PTR)KLISTVIEW_CONTROL_ID, m_hInstance, NULL);
    QVLOG_PROCESS_ERROR(m_hListView);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KListView::SetTitle(const char* pcszTitle)
{
    BOOL bResult = FALSE;

    QVLOG_PROCESS_ERROR(pcszTitle);
    QVLOG_PROCESS_ERROR(m_hMainWindow);
    SetWindowTextA(m_hMainWindow, pcszTitle);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KListView::MoveMainWindow(int x, int y, int nWidth, int nHeight)
{
    // the list follows through WM_SIZE
    MoveWindow(m_hMainWindow, x, y, nWidth, nHeight, TRUE);
    m_nX      = x;
    m_nY      = y;
    m_nWidth  = nWidth;
    m_nHeight = nHeight;
    return TRUE;
}

BOOL KListView::AppendColumn(const char* pcszName, int nWidth)
{
    BOOL      bResult = FALSE;
    char      szName[KLISTVIEW_TEXT_SIZE];
    LVCOLUMNA Column;

    QVLOG_PROCESS_ERROR(pcszName);
    QVLOG_PROCESS_ERROR(m_hListView);
    CopyItemText(szName, pcszName);

    memset(&Column, 0, sizeof(Column));
    Column.mask    = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    Column.fmt     = LVCFMT_CENTER;
    Column.cx      = nWidth;
    Column.pszText = szName;
    SendMessageA(m_hListView, LVM_INSERTCOLUMNA, 0, (LPARAM)&Column);
    ++m_nColumnCount;

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KListView::AppendColumns(const KLISTVIEW_COLUMN* pColumns, int nCount)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    QVLOG_PROCESS_ERROR(pColumns);
    // each column goes in front of the ones before it: the rightmost first
    for (int i = nCount - 1; i >= 0; --i)
    {
        nRetCode = AppendColumn(pColumns[i].pcszName, pColumns[i].nWidth);
        QVLOG_PROCESS_ERROR(nRetCode);
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

int KListView::AppendRow(const char* pcszFirstCell)
{
    int     nResult = 0;
    char    szItem[KLISTVIEW_TEXT_SIZE];
    LVITEMA Item;

    QVLOG_PROCESS_ERROR(m_hListView);
    szItem[0] = '\0';
    if (pcszFirstCell)
    {
        CopyItemText(szItem, pcszFirstCell);
    }
    memset(&Item, 0, sizeof(Item));
    Item.mask    = LVIF_TEXT;
    Item.iItem   = m_nRowCount;
    Item.pszText = szItem;
    SendMessageA(m_hListView, LVM_INSERTITEMA, 0, (LPARAM)&Item);

    nResult = m_nRowCount++;
Exit0:
    return nResult;
}

BOOL KListView::SetItem(int nItem, int nSubItem, const char* pcszItem)
{
    BOOL    bResult = FALSE;
    char    szItem[KLISTVIEW_TEXT_SIZE];
    LVITEMA Item;

    QVLOG_PROCESS_ERROR(pcszItem);
    QVLOG_PROCESS_ERROR(m_hListView);
    CopyItemText(szItem, pcszItem);

    memset(&Item, 0, sizeof(Item));
    Item.iSubItem = nSubItem;
    Item.pszText  = szItem;
    SendMessageA(m_hListView, LVM_SETITEMTEXTA, (WPARAM)nItem, (LPARAM)&Item);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KListView::SetItemW(int nItem, int nSubItem, const wchar_t* pcwszItem)
{
    BOOL    bResult = FALSE;
    wchar_t wszItem[KLISTVIEW_TEXT_SIZE];
    LVITEMW Item;

    QVLOG_PROCESS_ERROR(pcwszItem);
    QVLOG_PROCESS_ERROR(m_hListView);
    wcsncpy(wszItem, pcwszItem, KLISTVIEW_TEXT_SIZE - 1);
    wszItem[KLISTVIEW_TEXT_SIZE - 1] = L'\0';

    memset(&Item, 0, sizeof(Item));
    Item.iSubItem = nSubItem;
    Item.pszText  = wszItem;
    SendMessageW(m_hListView, LVM_SETITEMTEXTW, (WPARAM)nItem, (LPARAM)&Item);

    bResult = TRUE;
Exit0:
    return bResult;
}

char* KListView::GetItemText(int nItem)
{
    char*   pszResult = NULL;
    LVITEMA Item;

    // the control fills nothing for a row that is none, nor once it is gone:
    // the buffer would still hold the text read before, a row not asked for
    QVLOG_PROCESS_ERROR(IsWindow(m_hListView));
    QV_PROCESS_ERROR(HasRow(nItem));                // a click below the rows: nothing

    m_szItemText[0] = '\0';
    memset(&Item, 0, sizeof(Item));
    Item.iSubItem   = 0;
    Item.pszText    = m_szItemText;
    Item.cchTextMax = sizeof(m_szItemText);
    SendMessageA(m_hListView, LVM_GETITEMTEXTA, (WPARAM)nItem, (LPARAM)&Item);

    pszResult = m_szItemText;
Exit0:
    return pszResult;
}

BOOL KListView::HasRow(int nItem) const
{
    return nItem >= 0 && nItem < m_nRowCount;
}

int KListView::GetFocusedItem()
{
    return (int)SendMessageA(m_hListView, LVM_GETNEXTITEM, (WPARAM)-1, MAKELPARAM(LVNI_FOCUSED, 0));
}

BOOL KListView::SelectItem(int nLine)
{
    BOOL    bResult    = FALSE;
    int     nRowHeight = 0;
    LVITEMA Item;

    // row 0 is a row like any other: the NPC listed first must be selectable
    QVLOG_PROCESS_ERROR(nLine >= 0 && nLine < m_nRowCount);
    QVLOG_PROCESS_ERROR(IsWindow(m_hListView));

    memset(&Item, 0, sizeof(Item));
    Item.stateMask = LVIS_SELECTED;
    Item.state     = LVIS_SELECTED;
    SendMessageA(m_hListView, LVM_SETITEMSTATE, (WPARAM)nLine, (LPARAM)&Item);
    SetFocus(m_hListView);

    // back to the top, then down to the row
    nRowHeight = ScrollToTop();
    SendMessageA(m_hListView, LVM_SCROLL, 0, (LPARAM)(nLine * nRowHeight));
    m_nScrollPos = nLine * nRowHeight;

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KListView::FocusItem(int nLine)
{
    BOOL    bResult = FALSE;
    LVITEMA Item;

    QVLOG_PROCESS_ERROR(nLine >= 0 && nLine < m_nRowCount);
    QVLOG_PROCESS_ERROR(IsWindow(m_hListView));

    memset(&Item, 0, sizeof(Item));
    Item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    Item.state     = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(m_hListView, LVM_SETITEMSTATE, (WPARAM)nLine, (LPARAM)&Item);
    SendMessageA(m_hListView, LVM_ENSUREVISIBLE, (WPARAM)nLine, FALSE);
    SetFocus(m_hListView);

    bResult = TRUE;
Exit0:
    return bResult;
}

void KListView::SetStateImages(HIMAGELIST hImages)
{
    if (m_hListView)
        SendMessageA(m_hListView, LVM_SETIMAGELIST, LVSIL_STATE, (LPARAM)hImages);
}

BOOL KListView::SetItemMark(int nItem, BOOL bMarked)
{
    BOOL    bResult = FALSE;
    LVITEMA Item;

    QVLOG_PROCESS_ERROR(m_hListView);
    QV_PROCESS_ERROR(HasRow(nItem));

    memset(&Item, 0, sizeof(Item));
    Item.stateMask = LVIS_STATEIMAGEMASK;
    Item.state     = INDEXTOSTATEIMAGEMASK(bMarked ? 1 : 0);
    SendMessageA(m_hListView, LVM_SETITEMSTATE, (WPARAM)nItem, (LPARAM)&Item);

    bResult = TRUE;
Exit0:
    return bResult;
}

int KListView::ScrollToTop()
{
    RECT Bounds;
    int  nRowHeight = 0;

    memset(&Bounds, 0, sizeof(Bounds));
    Bounds.left = LVIR_BOUNDS;
    SendMessageA(m_hListView, LVM_GETITEMRECT, 0, (LPARAM)&Bounds);
    nRowHeight = Bounds.bottom - Bounds.top;
    SendMessageA(m_hListView, LVM_SCROLL, 0, (LPARAM)(-nRowHeight * m_nRowCount));
    return nRowHeight;
}

BOOL KListView::DeleteAllRows()
{
    BOOL bResult = FALSE;

    QVLOG_PROCESS_ERROR(m_hListView);
    // the control puts an emptied list back at the top only when it redraws
    // its scroll bars; inside a fill the next rows must start at the top too
    if (m_nRowCount > 0)
        ScrollToTop();
    SendMessageA(m_hListView, LVM_DELETEALLITEMS, 0, 0);
    m_nRowCount = 0;

    bResult = TRUE;
Exit0:
    return bResult;
}

// The list view's own redraw flag keeps it from updating its scroll bars row
// by row; the window's flag (the default procedure's WM_SETREDRAW clears
// WS_VISIBLE) keeps the one update at the end from drawing them on the spot:
// Wine's list view draws both scroll bars twice there, some 12 ms a fill.
// The next WM_NCPAINT and WM_PAINT draw the control once instead.
void KListView::BeginFill(int nRowCount)
{
    if (!m_hListView)
        return;
    SendMessageA(m_hListView, WM_SETREDRAW, FALSE, 0);
    DefWindowProcA(m_hListView, WM_SETREDRAW, FALSE, 0);
    if (nRowCount > 0)
        SendMessageA(m_hListView, LVM_SETITEMCOUNT, (WPARAM)nRowCount, LVSICF_NOINVALIDATEALL);
}

void KListView::EndFill()
{
    if (!m_hListView)
        return;
    SendMessageA(m_hListView, WM_SETREDRAW, TRUE, 0);
    DefWindowProcA(m_hListView, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(m_hListView, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}
