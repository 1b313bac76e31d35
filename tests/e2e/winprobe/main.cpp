// winprobe: what an end-to-end driver needs to see of another process's
// windows: their rectangles on the screen, the rows of a list-view with
// their screen rectangles and cell texts, the controls of a dialog with
// their texts and check states, and the items of a window's menu or of the
// open pop-up menu with their check states. Reads cross-process: list-view
// records go through memory allocated in the target (VirtualAllocEx).
//
//   winprobe window  TITLE|-class CLASS      one "window" line per top-level window that matches
//   winprobe rows    TITLE|-class CLASS [-visible]
//                                            the first list-view in that window: one "row" line per row
//                                            (with -visible only the rows in view, which is quicker)
//   winprobe marks   TITLE|-class CLASS      the first list-view in that window: one "mark" line per
//                                            row with a state image
//   winprobe dialog  TITLE|-class CLASS      one "control" line per child window
//   winprobe menu    TITLE|-class CLASS      the window's menu bar: "item" lines, sub-menus indented by path
//   winprobe popup                           the open pop-up menu: "item" lines
//
// Output, UTF-8, one record a line, fields separated by one tab; rectangles
// are screen pixels left top right bottom; the text is the last field:
//   window  HWND  L T R B  CLASS  TITLE
//   row     INDEX L T R B  SELECTED(0/1)  FOCUSED(0/1)  CELL0  CELL1 ...
//   mark    INDEX  STATE-IMAGE(1, 2, ...)  CELL0
//   control ID    L T R B  CLASS  CHECKED(0/1/2, -1 not a check box)  ENABLED(0/1)  TEXT
//   item    PATH  ID  CHECKED(0/1)  GRAYED(0/1)  TEXT          (PATH: 0, 1, 1.2, ...)
// Exit status 0 when something was found, 1 when nothing matched, 2 on bad use.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <stdio.h>
#include <string>
#include <vector>

namespace
{

std::string Utf8(const std::wstring& strWide)
{
    if (strWide.empty())
        return std::string();
    int nSize = WideCharToMultiByte(CP_UTF8, 0, strWide.c_str(), (int)strWide.size(), NULL, 0, NULL, NULL);
    std::string strResult((size_t)nSize, '\0');
    WideCharToMultiByte(CP_UTF8, 0, strWide.c_str(), (int)strWide.size(), &strResult[0], nSize, NULL, NULL);
    return strResult;
}

std::wstring WindowText(HWND hWnd)
{
    wchar_t wszText[1024] = L"";
    // WM_GETTEXT crosses processes for every window class
    SendMessageTimeoutW(hWnd, WM_GETTEXT, 1024, (LPARAM)wszText, SMTO_ABORTIFHUNG, 2000, NULL);
    return wszText;
}

std::wstring ClassName(HWND hWnd)
{
    wchar_t wszClass[256] = L"";
    GetClassNameW(hWnd, wszClass, 256);
    return wszClass;
}

struct KMATCH
{
    bool              bClass;
    std::wstring      strName;
    std::vector<HWND> aWindow;
};

BOOL CALLBACK MatchWindow(HWND hWnd, LPARAM lParam)
{
    KMATCH* pMatch = (KMATCH*)lParam;
    if (!IsWindowVisible(hWnd))
        return TRUE;
    if ((pMatch->bClass ? ClassName(hWnd) : WindowText(hWnd)) == pMatch->strName)
        pMatch->aWindow.push_back(hWnd);
    return TRUE;
}

std::vector<HWND> FindWindows(int nArgc, wchar_t** ppwszArgv, int nFirst)
{
    KMATCH Match;
    Match.bClass = nFirst + 1 < nArgc && wcscmp(ppwszArgv[nFirst], L"-class") == 0;
    Match.strName = ppwszArgv[Match.bClass ? nFirst + 1 : nFirst];
    EnumWindows(MatchWindow, (LPARAM)&Match);
    return Match.aWindow;
}

void PrintRect(const RECT& Rect)
{
    printf("\t%ld\t%ld\t%ld\t%ld", Rect.left, Rect.top, Rect.right, Rect.bottom);
}

// memory in the list-view's process for one record and its text
class KRemote
{
public:
    KRemote(HWND hWnd, size_t uSize) : m_hProcess(NULL), m_pvMemory(NULL)
    {
        DWORD dwProcess = 0;
        GetWindowThreadProcessId(hWnd, &dwProcess);
        m_hProcess = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwProcess);
        if (m_hProcess)
            m_pvMemory = VirtualAllocEx(m_hProcess, NULL, uSize, MEM_COMMIT, PAGE_READWRITE);
    }
    ~KRemote()
    {
        if (m_pvMemory)
            VirtualFreeEx(m_hProcess, m_pvMemory, 0, MEM_RELEASE);
        if (m_hProcess)
            CloseHandle(m_hProcess);
    }
    bool  IsReady() const { return m_pvMemory != NULL; }
    BYTE* At(size_t uOffset) const { return (BYTE*)m_pvMemory + uOffset; }
    bool  Write(size_t uOffset, const void* pvData, size_t uSize) const
    {
        return WriteProcessMemory(m_hProcess, At(uOffset), pvData, uSize, NULL) != 0;
    }
    bool Read(size_t uOffset, void* pvData, size_t uSize) const
    {
        return ReadProcessMemory(m_hProcess, At(uOffset), pvData, uSize, NULL) != 0;
    }

private:
    HANDLE m_hProcess;
    void*  m_pvMemory;
};

HWND FindListView(HWND hWnd)
{
    return FindWindowExW(hWnd, NULL, WC_LISTVIEWW, NULL);
}

// the text of a cell, through Remote: its record at 0, the text at uTextOffset
std::string ReadCell(KRemote& Remote, HWND hList, int nRow, int nColumn, size_t uTextOffset, int nTextChars)
{
    LVITEMW              Item = {};
    std::vector<wchar_t> aText((size_t)nTextChars, L'\0');
    Item.iSubItem   = nColumn;
    Item.pszText    = (LPWSTR)Remote.At(uTextOffset);
    Item.cchTextMax = nTextChars;
    Remote.Write(uTextOffset, aText.data(), sizeof(wchar_t));
    Remote.Write(0, &Item, sizeof(Item));
    SendMessageW(hList, LVM_GETITEMTEXTW, (WPARAM)nRow, (LPARAM)Remote.At(0));
    Remote.Read(uTextOffset, aText.data(), aText.size() * sizeof(wchar_t));
    aText.back() = L'\0';
    return Utf8(aText.data());
}

int PrintRows(HWND hWindow, bool bVisibleOnly)
{
    const size_t TEXT_OFFSET = 256;
    const int    TEXT_CHARS  = 1024;
    HWND         hList       = FindListView(hWindow);
    HWND         hHeader     = NULL;
    int          nColumns    = 0;
    int          nRows       = 0;

    if (!hList)
        return 1;
    KRemote Remote(hList, TEXT_OFFSET + TEXT_CHARS * sizeof(wchar_t));
    if (!Remote.IsReady())
    {
        fprintf(stderr, "winprobe: no memory in the list-view's process\n");
        return 1;
    }
    hHeader  = (HWND)SendMessageW(hList, LVM_GETHEADER, 0, 0);
    nColumns = hHeader ? (int)SendMessageW(hHeader, HDM_GETITEMCOUNT, 0, 0) : 1;
    nRows    = (int)SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0);
    int nFirst = 0;
    if (bVisibleOnly)
    {
        // the top row and one more than fit whole: the last may show in part
        nFirst = (int)SendMessageW(hList, LVM_GETTOPINDEX, 0, 0);
        int nPage = (int)SendMessageW(hList, LVM_GETCOUNTPERPAGE, 0, 0);
        if (nFirst + nPage + 1 < nRows)
            nRows = nFirst + nPage + 1;
    }
    for (int nRow = nFirst; nRow < nRows; ++nRow)
    {
        RECT Rect = {LVIR_BOUNDS, 0, 0, 0};
        Remote.Write(0, &Rect, sizeof(Rect));
        SendMessageW(hList, LVM_GETITEMRECT, (WPARAM)nRow, (LPARAM)Remote.At(0));
        Remote.Read(0, &Rect, sizeof(Rect));
        MapWindowPoints(hList, NULL, (POINT*)&Rect, 2);
        UINT uState = (UINT)SendMessageW(hList, LVM_GETITEMSTATE, (WPARAM)nRow, LVIS_SELECTED | LVIS_FOCUSED);
        printf("row\t%d", nRow);
        PrintRect(Rect);
        printf("\t%d\t%d", (uState & LVIS_SELECTED) ? 1 : 0, (uState & LVIS_FOCUSED) ? 1 : 0);
        for (int nColumn = 0; nColumn < nColumns; ++nColumn)
            printf("\t%s", ReadCell(Remote, hList, nRow, nColumn, TEXT_OFFSET, TEXT_CHARS).c_str());
        printf("\n");
    }
    return 0;
}

// the state is the message's answer; only the first cells of the marked
// rows are read through memory in the target
int PrintMarks(HWND hWindow)
{
    const size_t TEXT_OFFSET = 256;
    const int    TEXT_CHARS  = 256;
    HWND         hList       = FindListView(hWindow);
    int          nRows       = hList ? (int)SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0) : 0;

    if (!hList)
        return 1;
    KRemote Remote(hList, TEXT_OFFSET + TEXT_CHARS * sizeof(wchar_t));
    if (!Remote.IsReady())
    {
        fprintf(stderr, "winprobe: no memory in the list-view's process\n");
        return 1;
    }
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        UINT uImage = ((UINT)SendMessageW(hList, LVM_GETITEMSTATE, (WPARAM)nRow, LVIS_STATEIMAGEMASK) &
                       LVIS_STATEIMAGEMASK) >> 12;
        if (uImage)
            printf("mark\t%d\t%u\t%s\n", nRow, uImage, ReadCell(Remote, hList, nRow, 0, TEXT_OFFSET, TEXT_CHARS).c_str());
    }
    return 0;
}

BOOL CALLBACK PrintControl(HWND hControl, LPARAM lParam)
{
    RECT         Rect;
    int          nChecked = -1;
    std::wstring strClass = ClassName(hControl);
    LONG         lStyle   = GetWindowLongW(hControl, GWL_STYLE);

    if (GetParent(hControl) != (HWND)lParam)
        return TRUE;
    GetWindowRect(hControl, &Rect);
    if (_wcsicmp(strClass.c_str(), L"Button") == 0)
    {
        LONG lKind = lStyle & BS_TYPEMASK;
        if (lKind == BS_CHECKBOX || lKind == BS_AUTOCHECKBOX || lKind == BS_3STATE || lKind == BS_AUTO3STATE ||
            lKind == BS_RADIOBUTTON || lKind == BS_AUTORADIOBUTTON)
            nChecked = (int)SendMessageW(hControl, BM_GETCHECK, 0, 0);
    }
    printf("control\t%d", GetDlgCtrlID(hControl));
    PrintRect(Rect);
    printf("\t%s\t%d\t%d\t%s\n", Utf8(strClass).c_str(), nChecked, IsWindowEnabled(hControl) ? 1 : 0,
           Utf8(WindowText(hControl)).c_str());
    return TRUE;
}

void PrintMenu(HMENU hMenu, const std::string& strPath)
{
    int nCount = GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; ++i)
    {
        wchar_t         wszText[256] = L"";
        MENUITEMINFOW   Info = {};
        Info.cbSize     = sizeof(Info);
        Info.fMask      = MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
        Info.dwTypeData = wszText;
        Info.cch        = 256;
        if (!GetMenuItemInfoW(hMenu, (UINT)i, TRUE, &Info))
            continue;
        std::string strItem = strPath.empty() ? std::to_string(i) : strPath + "." + std::to_string(i);
        printf("item\t%s\t%u\t%d\t%d\t%s\n", strItem.c_str(), Info.wID, (Info.fState & MFS_CHECKED) ? 1 : 0,
               (Info.fState & MFS_GRAYED) ? 1 : 0, Utf8(wszText).c_str());
        if (Info.hSubMenu)
            PrintMenu(Info.hSubMenu, strItem);
    }
}

}  // namespace

int main()
{
    int       nArgc      = 0;
    wchar_t** ppwszArgv  = CommandLineToArgvW(GetCommandLineW(), &nArgc);
    int       nResult    = 1;

    if (!ppwszArgv || nArgc < 2)
    {
        fprintf(stderr, "usage: winprobe window|rows|marks|dialog|menu TITLE|-class CLASS; winprobe popup\n");
        return 2;
    }
    std::wstring strCommand   = ppwszArgv[1];
    bool         bVisibleOnly = nArgc > 3 && wcscmp(ppwszArgv[nArgc - 1], L"-visible") == 0;
    if (bVisibleOnly)
        --nArgc;
    if (strCommand == L"popup")
    {
        HWND hPopup = FindWindowW(L"#32768", NULL);
        HMENU hMenu = hPopup ? (HMENU)SendMessageW(hPopup, MN_GETHMENU, 0, 0) : NULL;
        if (hMenu)
        {
            PrintMenu(hMenu, "");
            nResult = 0;
        }
        return nResult;
    }
    if (nArgc < 3)
    {
        fprintf(stderr, "winprobe: %s needs a window title or -class CLASS\n", Utf8(strCommand).c_str());
        return 2;
    }
    for (HWND hWnd : FindWindows(nArgc, ppwszArgv, 2))
    {
        if (strCommand == L"window")
        {
            RECT Rect;
            GetWindowRect(hWnd, &Rect);
            printf("window\t%p", (void*)hWnd);
            PrintRect(Rect);
            printf("\t%s\t%s\n", Utf8(ClassName(hWnd)).c_str(), Utf8(WindowText(hWnd)).c_str());
            nResult = 0;
        }
        else if (strCommand == L"rows")
        {
            nResult = PrintRows(hWnd, bVisibleOnly);
            break;
        }
        else if (strCommand == L"marks")
        {
            nResult = PrintMarks(hWnd);
            break;
        }
        else if (strCommand == L"dialog")
        {
            EnumChildWindows(hWnd, PrintControl, (LPARAM)hWnd);
            nResult = 0;
            break;
        }
        else if (strCommand == L"menu")
        {
            HMENU hMenu = GetMenu(hWnd);
            if (hMenu)
            {
                PrintMenu(hMenu, "");
                nResult = 0;
            }
            break;
        }
    }
    fflush(stdout);
    return nResult;
}
