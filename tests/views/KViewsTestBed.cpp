/*
 * Sets up a small client on disk, starts the engine, the represent library and both views on top
 * of it, and lets tests drive and read the real windows. SetUpTestSuite does this once and keeps
 * the results in static pointers; SetUp then puts the shared views, represent state and loader
 * back to a blank start for each test. List helpers talk to the controls by window messages.
 * Dialogs and menus block their caller, so RunDriven sets a timer whose callback runs inside the
 * modal loop, copies what is shown into a KSHOWN and closes it. File-level variables carry that
 * state, so drives must not be nested.
 */
#include "tests/views/KViewsTestBed.h"

#include "client/QVClientSetup.h"
#include "platform/QVBase.h"
#include "represent/KRepresent.h"
#include "represent/KRepresentStart.h"
#include "represent_files/KRLFilePath.h"
#include "tools/democlient/KZipWriter.h"
#include "tools/democontent/QVDemoContent.h"
#include "views/KAnimationView.h"
#include "views/KCharacterView.h"
#include "views/KViewsStart.h"

#include <commctrl.h>
#include <regex>
#include <stdio.h>
#include <windows.h>

namespace
{

// NPCs: 1 Guard on ID 3 (packed, row 0); 2 Merchant on ID 7 (loose, unknown
// force, species 12); 3 Lady on 401 (loose) and 29000 (no file); 4 Broken on
// 15, whose file the loader refuses. ID 12 is packed without an NPC.
const std::string NPC_TABLE = QVNpcTable({
    "1\tGuard\tCaptain\tTown\t2\t2\t30\t3000\t300\t3\t",
    "2\tMerchant\tTrader\tPort\t77\t12\t5\t500\t50\t7\t",
    "3\tLady\t\tHall\t1\t9\t8\t800\t80\t401\t29000",
    "4\tBroken\t\t\t1\t0\t1\t10\t0\t15\t",
});
// Rows exist for forces 1 and 2 alone, so the 77 in Merchant's row of NPC_TABLE has no match here.
const char* const FORCE_TABLE = "ID\tName\n1\tLight\n2\tShadow\n";

// Animation 11 has a name and a play mode; 12 and 13 leave out both, and 13 also leaves out Track
// and Speed, so a test meets given and omitted keys in one unit.
const char* const UNIT_3 =
    "[Unit]\nDescription = city guard\nMDLFile = data/source/npc/body/guard.obj\nHeight = 185\nTintTable = 1\n"
    "Tint = 2\nMDLScale = 1.25\nSocketScale = 0.5\nAvatarFile = ui/avatar/guard.tga\nMark = 7\nSelectable = 1\n"
    "[Animation]\nID = 11\nName = Idle\nState = 1\nFile = data/source/npc/anim/idle.ani\nPlayMode = 1\n"
    "[Animation]\nID = 12\nState = 7\nFile = data/source/npc/anim/wave.ani\nTrack = 1\nSpeed = 1.5\n"
    "[Animation]\nID = 13\nState = 5\nFile = data/source/npc/anim/attack.ani\n";
const char* const UNIT_7 =
    "[Unit]\nDescription = merchant\nMDLFile = data/source/npc/body/merchant.obj\nHeight = 170\n"
    "UsePlayerModel = 1\nSelectable = 0\n"
    "[Animation]\nID = 21\nName = Idle\nState = 1\nFile = data/source/npc/anim/idle_calm.ani\nPlayMode = 1\n"
    "[Animation]\nID = 22\nState = 2\nFile = data/source/npc/anim/walk.ani\nPlayMode = 1\n";
const char* const UNIT_12 =
    "[Unit]\nDescription = child\nMDLFile = data/source/npc/body/child.obj\nHeight = 120\n"
    "[Animation]\nID = 31\nName = Idle\nState = 1\nFile = data/source/npc/anim/idle.ani\nPlayMode = 1\n";
const char* const UNIT_15 = "[Unit]\nMDLFile = data/source/npc/body/brute.obj\nSocket = 13, S_Head, x.obj\n";
const char* const UNIT_401 =
    "[Unit]\nDescription = lady\nMDLFile = data/source/npc/body/lady.obj\nHeight = 175\n"
    "[Animation]\nID = 41\nName = Idle\nState = 1\nFile = data/source/npc/anim/idle.ani\nPlayMode = 1\n";

// the bed's start-up steps log their failures under this name
const char* const BED_START_FUNCTION = "KViewsTest::SetUpTestSuite";
const wchar_t* const BED_WINDOW_CLASS = L"KViewsTestMain";

// A timer without a window hands its callback no pointer of the caller's, so the target goes
// through this variable. It is set only while RunDriven runs, and the timer callbacks do nothing
// while it is NULL.
KSHOWN*                    s_pShown = NULL;
int                        s_nCloseID = IDOK;
std::function<void(HWND)>  s_Act;

// lParam points to two pointer-sized slots: slot 0 holds the class name wanted, slot 1 receives
// the window. FALSE ends the enumeration, so the first visible match wins.
BOOL CALLBACK FindShownWindow(HWND hWnd, LPARAM lParam)
{
    char szClass[64];
    GetClassNameA(hWnd, szClass, sizeof(szClass));
    if (IsWindowVisible(hWnd) && strcmp(szClass, (const char*)((void**)lParam)[0]) == 0)
    {
        ((HWND*)lParam)[1] = hWnd;
        return FALSE;
    }
    return TRUE;
}

// Looks only at windows of the calling thread, so a dialog of another program is not taken for the
// one under test. Slot 1 starts as NULL, which is the result when nothing matches.
HWND FindShown(const char* pcszClass)
{
    void* apv[2] = {(void*)pcszClass, NULL};
    EnumThreadWindows(GetCurrentThreadId(), FindShownWindow, (LPARAM)apv);
    return (HWND)apv[1];
}

BOOL CALLBACK ReadControl(HWND hControl, LPARAM lParam)
{
    HWND    hDlg = (HWND)lParam;
    wchar_t wszText[512];
    char    szClass[64];
    int     nID = GetDlgCtrlID(hControl);

    // EnumChildWindows also visits children of children, such as parts inside a combo box; only
    // direct children of the dialog are wanted. Controls with an ID of zero or less are passed
    // over, as the ID is the key of the maps.
    if (GetParent(hControl) != hDlg || nID <= 0)
        return TRUE;
    // Text is cut at 511 characters. If two controls share an ID, the later one replaces the
    // earlier.
    GetWindowTextW(hControl, wszText, 512);
    s_pShown->Texts[nID] = wszText;
    GetClassNameA(hControl, szClass, sizeof(szClass));
    // The low four bits of a button's style hold its kind, so they are compared as a number and
    // not tested as flags. Other buttons get a text but no entry in Checks.
    if (_stricmp(szClass, "Button") == 0 && (GetWindowLongA(hControl, GWL_STYLE) & 0x0F) == BS_AUTOCHECKBOX)
        s_pShown->Checks[nID] = (int)SendMessageA(hControl, BM_GETCHECK, 0, 0);
    return TRUE;
}

// "#32770" is the window class of standard dialogs. If none is visible yet, the timer is left
// running and the next tick looks again.
void CALLBACK OnDialogTimer(HWND, UINT, UINT_PTR uTimer, DWORD)
{
    HWND    hDlg = FindShown("#32770");
    wchar_t wszCaption[256];

    if (!hDlg || !s_pShown)
        return;
    // Stopped before anything else, because s_Act may dispatch messages, and another tick would
    // then read the dialog a second time.
    KillTimer(NULL, uTimer);
    s_pShown->bShown = true;
    GetWindowTextW(hDlg, wszCaption, 256);
    s_pShown->strCaption = wszCaption;
    EnumChildWindows(hDlg, ReadControl, (LPARAM)hDlg);
    // Runs after the reading, so *pShown holds the dialog as it opened, without what s_Act types.
    if (s_Act)
        s_Act(hDlg);
    // Posted, not sent: the dialog's own loop handles the click after this callback has returned,
    // so the dialog is not closed underneath it.
    PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(s_nCloseID, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, s_nCloseID));
}

// "#32768" is the window class of pop-up menus. The steps follow OnDialogTimer, but no button or
// s_Act is involved.
void CALLBACK OnMenuTimer(HWND, UINT, UINT_PTR uTimer, DWORD)
{
    HWND    hMenuWindow = FindShown("#32768");
    HMENU   hMenu       = NULL;
    wchar_t wszText[256];

    if (!hMenuWindow || !s_pShown)
        return;
    KillTimer(NULL, uTimer);
    s_pShown->bShown = true;
    // The menu window answers this message with the HMENU it displays, so the test needs no handle
    // from the view.
    hMenu = (HMENU)SendMessageW(hMenuWindow, MN_GETHMENU, 0, 0);
    // Both arrays grow together, so aMenuItem[i] and aMenuID[i] belong to the same item. An item
    // that opens a submenu gives the ID (UINT)-1.
    for (int i = 0; hMenu && i < GetMenuItemCount(hMenu); ++i)
    {
        GetMenuStringW(hMenu, i, wszText, 256, MF_BYPOSITION);
        s_pShown->aMenuItem.push_back(wszText);
        s_pShown->aMenuID.push_back(GetMenuItemID(hMenu, i));
    }
    // Ends this thread's active menu with nothing chosen, which lets the blocked call in Open
    // return.
    EndMenu();
}

// Open must block in a loop that dispatches messages, or the timer cannot fire. If a dialog
// becomes visible after 120 ms, the ticks near 50 and 100 ms find nothing and the one near 150 ms
// reads and closes it. If Open returns without showing a window, bShown keeps its value, so pass a
// fresh KSHOWN.
void RunDriven(const std::function<void()>& Open, KSHOWN* pShown, TIMERPROC pfnTimer)
{
    s_pShown      = pShown;
    UINT_PTR uTimer = SetTimer(NULL, 0, 50, pfnTimer);
    Open();
    KillTimer(NULL, uTimer);    // when nothing opened
    s_pShown = NULL;
    // Drops whatever the test's function captured, so that a later drive cannot run it again.
    s_Act    = nullptr;
}

}  // namespace

std::string KViewsFilePath(int nID)
{
    char szPath[MAX_PATH];
    // A failed lookup gives an empty path.
    if (!GetRLFilePath(std::to_string(nID).c_str(), szPath))
        szPath[0] = '\0';
    return szPath;
}

std::string KViewsReadFile(const std::string& strPath)
{
    std::string strBytes;
    // Binary mode keeps line ends and control bytes as they are on disk. An empty file gives "",
    // which differs from the "<missing>" of a file that cannot be opened.
    FILE* pFile = fopen(strPath.c_str(), "rb");
    if (!pFile)
        return "<missing>";
    char abyBuffer[4096];
    size_t uRead = 0;
    while ((uRead = fread(abyBuffer, 1, sizeof(abyBuffer), pFile)) > 0)
        strBytes.append(abyBuffer, uRead);
    fclose(pFile);
    return strBytes;
}

// ---------------------------------------------------------------- the loader

void KViewsLoader::Release()
{
    // The pointer is cleared after the release, so a second call does nothing. The wrapper does
    // not delete itself; TearDownTestSuite does that.
    if (m_piLoader)
        m_piLoader->Release();
    m_piLoader = NULL;
}

const KRLUnit* KViewsLoader::GetUnit(const char* pcszRepresentID)
{
    // Counts every request, patched or forwarded. The ID must not be NULL, since the lookup makes
    // a std::string of it, and it is matched as text: "07" does not find "7".
    ++m_nGetUnit;
    auto it = m_Patched.find(pcszRepresentID);
    // A map does not move its entries, so this address stays good while other units are added. It
    // ends when SetUp clears m_Patched.
    if (it != m_Patched.end())
        return &it->second.Unit;
    return m_piLoader->GetUnit(pcszRepresentID);
}

BOOL KViewsLoader::Reset()
{
    // Only the library's loader is reset; patched units stay in place.
    ++m_nReset;
    return m_piLoader->Reset();
}

const KRLAnimation* KViewsLoader::GetAnimation(const KRLUnit* pUnit, DWORD dwAnimationID)
{
    // A patched unit is known by its address, not its ID, so the caller must pass the very pointer
    // GetUnit gave it.
    for (auto& Patched : m_Patched)
    {
        if (&Patched.second.Unit != pUnit)
            continue;
        for (const KRLAnimation& Animation : Patched.second.aAnimation)
            if (Animation.dwAnimationID == dwAnimationID)
                return &Animation;
        // The search stops here even without a match, because the library's loader never handed
        // out this unit. With duplicate animation IDs the first one is returned.
        return NULL;
    }
    return m_piLoader->GetAnimation(pUnit, dwAnimationID);
}

DWORD KViewsLoader::GetAnimationID(const KRLUnit* pUnit, const char* pcszName)
{
    // Names are not looked up for patched units: each name gives 0, and the library's loader is
    // not asked about a unit it did not make.
    for (auto& Patched : m_Patched)
        if (&Patched.second.Unit == pUnit)
            return 0;
    return m_piLoader->GetAnimationID(pUnit, pcszName);
}

// ---------------------------------------------------------------- the bed

void KViewsTest::WriteClient(const KTempFolder& Client)
{
    ASSERT_TRUE(QVWriteDemoContent(Client.Path().c_str()));
    Client.WriteFile("settings/NpcTemplate.tab", NPC_TABLE);
    Client.WriteFile("settings/RelationForce.tab", FORCE_TABLE);
    // The names in the package come from the same KViewsFilePath as the loose files below, so a
    // unit's ID leads to the same path in either place.
    KZIP_IMAGE Zip = QVMakeZip({{KViewsFilePath(3), UNIT_3, true}, {KViewsFilePath(12), UNIT_12, false}});
    Client.WriteFile("pak/represent1.zip", Zip.strBytes);
    Client.WriteFile("package.ini", "[NuvClient]\r\nPackage1=pak/represent1.zip\r\n");
    Client.WriteFile(KViewsFilePath(7), UNIT_7);
    Client.WriteFile(KViewsFilePath(15), UNIT_15);
    Client.WriteFile(KViewsFilePath(401), UNIT_401);
}

// These must be set before a test object is built: its members m_Log and m_Client are references
// bound to *s_pLog and *s_pClient at that moment.
KLogCapture*               KViewsTest::s_pLog    = NULL;
KTempFolder*               KViewsTest::s_pClient = NULL;
KCurrentDirectory*         KViewsTest::s_pDirectory = NULL;
HWND                       KViewsTest::s_hMainWindow = NULL;
KEngineLibrary*            KViewsTest::s_pEngine     = NULL;
KRLLibrary*                KViewsTest::s_pRLLibrary  = NULL;
KViewsLoader*              KViewsTest::s_pLoader = NULL;

// Once for all the tests: destroying shown windows costs Wine seconds
// without a window manager, and the program never destroys them either.
// The steps are the viewer's, in its order; the main window is a plain one,
// shown in front with the focus as the viewer's is before its scene.
void KViewsTest::SetUpTestSuite()
{
    const std::string strBin    = QVTestBinFolder();
    HINSTANCE         hInstance = GetModuleHandleA(NULL);
    WNDCLASSW         Class     = {};

    s_pLog    = new KLogCapture;
    s_pClient = new KTempFolder;
    // The folder is filled before PrepareClientFiles gets its path, so package.ini and the package
    // it names are already there.
    WriteClient(*s_pClient);
    s_pDirectory = new KCurrentDirectory(s_pClient->Path());
    ASSERT_TRUE(PrepareClientFiles((s_pClient->Path() + "\\").c_str()));

    Class.lpfnWndProc   = DefWindowProcW;
    Class.hInstance     = hInstance;
    Class.lpszClassName = BED_WINDOW_CLASS;
    ASSERT_TRUE(RegisterClassW(&Class));
    s_hMainWindow = CreateWindowExW(0, BED_WINDOW_CLASS, L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL, hInstance, NULL);
    ASSERT_TRUE(s_hMainWindow);

    s_pEngine = new KEngineLibrary;
    ASSERT_TRUE(s_pEngine->Load(strBin.c_str(), s_hMainWindow, "KViewsTest::SetUpTestSuite"));
    s_pRLLibrary = new KRLLibrary;
    ASSERT_TRUE(s_pRLLibrary->Load(strBin.c_str(), "KViewsTest::SetUpTestSuite"));
    s_pLoader             = new KViewsLoader;
    // The context is given the wrapper and not the library's loader, so its requests for units
    // pass through the counters and patches.
    s_pLoader->m_piLoader = s_pRLLibrary->TakeLoader();
    ASSERT_TRUE(CreateRepresentContext(s_pEngine->m_pi3DEngine, s_pEngine->m_pi3DEngineXLogic, s_pLoader,
                                       BED_START_FUNCTION));
    ASSERT_TRUE(CreateListViews(hInstance, s_hMainWindow, BED_START_FUNCTION));

    ShowWindow(s_hMainWindow, SW_SHOWNORMAL);
    SetForegroundWindow(s_hMainWindow);
    SetFocus(s_hMainWindow);
    ASSERT_TRUE(CreateRepresentScene(s_hMainWindow, BED_START_FUNCTION));
    // Handles the messages that creating and showing the windows left in the queue, so the first
    // test does not meet them.
    Pump();
}

void KViewsTest::TearDownTestSuite()
{
    // the program never destroys the views; the tests' process goes on
    if (s_CharacterView)
    {
        // DestroyWindow sends its closing messages before it returns, so the view has to outlive
        // the window.
        DestroyWindow(s_CharacterView->m_ListView.m_hMainWindow);
        delete s_CharacterView;
    }
    if (s_AnimationView)
    {
        DestroyWindow(s_AnimationView->m_ListView.m_hMainWindow);
        delete s_AnimationView;
    }
    // An EXPECT, not an ASSERT, so that a failure here is reported and the rest of the teardown
    // still runs.
    EXPECT_EQ(nullptr, s_pRLCharacterView);
    // the viewer's order: the context (with the loader) before the packages
    // and the libraries, each interface before its library
    KRepresent::UnInit();
    ClearClientPackages();
    delete s_pRLLibrary;
    s_pRLLibrary = NULL;
    delete s_pEngine;
    s_pEngine = NULL;
    if (s_hMainWindow)
        DestroyWindow(s_hMainWindow);
    s_hMainWindow = NULL;
    // Windows refuses to unregister a class that still has a window, so this follows
    // DestroyWindow.
    UnregisterClassW(BED_WINDOW_CLASS, GetModuleHandleA(NULL));
    // The context has only called Release on the wrapper, which leaves the object itself to be
    // deleted here.
    delete s_pLoader;
    s_pLoader = NULL;
    // Goes before the client folder, since Windows does not remove a folder that is a process's
    // current directory.
    delete s_pDirectory;
    s_pDirectory = NULL;
    delete s_pClient;
    s_pClient = NULL;
    delete s_pLog;
    s_pLog = NULL;
}

// each test starts with nothing shown, nothing selected and nothing typed
void KViewsTest::SetUp()
{
    // Ends the test at once if the start-up did not get as far as the views; the lines below use
    // all three pointers.
    ASSERT_TRUE(s_pRepresent && s_CharacterView && s_AnimationView);
    m_pLoader = s_pLoader;
    // Destroys the units an earlier test patched in, so no pointer to one may be kept across
    // tests.
    m_pLoader->m_Patched.clear();
    m_pLoader->m_nReset = 0;
    m_pLoader->m_nGetUnit = 0;
    s_pRepresent->m_Character.m_pCharacter    = NULL;
    s_pRepresent->m_Character.m_dwAnimationID = 0;
    s_AnimationView->m_ListView.DeleteAllRows();
    KListView& Characters = s_CharacterView->m_ListView;
    // The character rows are loaded once for the suite, so only their descriptions are blanked,
    // while the animation rows are removed altogether.
    for (int i = 0; i < Characters.m_nRowCount; ++i)
        Characters.SetItem(i, KCHARACTER_COLUMN_DESCRIPTION, "");
    LVITEMW Item = {};
    Item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Row -1 means all rows. The mask names both states and the state value is 0, so selection and
    // focus are cleared everywhere.
    SendMessageW(Characters.m_hListView, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&Item);
    Characters.m_szItemText[0] = '\0';
    Characters.MoveMainWindow(50, 60, 280, 440);
    s_CharacterView->UpdateMarks();                 // the backups an earlier test left
    Pump();
    // Emptied last, after Pump, so that log lines and message boxes caused by this reset do not
    // count for the test.
    m_Log.Clear();
    m_Messages.Take();
}

void KViewsTest::TearDown()
{
}

int KViewsTest::RowCount(HWND hList)
{
    return (int)SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0);
}

std::wstring KViewsTest::Cell(HWND hList, int nRow, int nColumn)
{
    wchar_t wszText[512] = L"";
    LVITEMW Item = {};
    Item.iSubItem   = nColumn;
    Item.pszText    = wszText;
    Item.cchTextMax = 512;
    // The row travels in wParam, so iItem stays unset. A row that does not exist leaves the buffer
    // as it began and gives "". Text is cut at 511 characters.
    SendMessageW(hList, LVM_GETITEMTEXTW, (WPARAM)nRow, (LPARAM)&Item);
    return wszText;
}

std::string KViewsTest::CellA(HWND hList, int nRow, int nColumn)
{
    char    szText[512] = "";
    LVITEMA Item = {};
    Item.iSubItem   = nColumn;
    Item.pszText    = szText;
    Item.cchTextMax = 512;
    // Asks by the ANSI message, so the text comes back in the system code page, unlike the wide
    // text of Cell.
    SendMessageA(hList, LVM_GETITEMTEXTA, (WPARAM)nRow, (LPARAM)&Item);
    return szText;
}

std::vector<std::wstring> KViewsTest::Column(HWND hList, int nColumn)
{
    std::vector<std::wstring> aCell;
    for (int i = 0; i < RowCount(hList); ++i)
        aCell.push_back(Cell(hList, i, nColumn));
    return aCell;
}

std::wstring KViewsTest::Header(HWND hList, int nColumn)
{
    wchar_t   wszText[256] = L"";
    LVCOLUMNW Column = {};
    Column.mask       = LVCF_TEXT;
    Column.pszText    = wszText;
    Column.cchTextMax = 256;
    if (!SendMessageW(hList, LVM_GETCOLUMNW, (WPARAM)nColumn, (LPARAM)&Column))
        return L"<none>";
    return wszText;
}

bool KViewsTest::IsSelected(HWND hList, int nRow)
{
    return (SendMessageW(hList, LVM_GETITEMSTATE, (WPARAM)nRow, LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

void KViewsTest::Focus(HWND hList, int nRow)
{
    LVITEMW Item = {};
    // The mask names the focus alone, so the row's selection is left as it was.
    Item.stateMask = LVIS_FOCUSED;
    Item.state     = LVIS_FOCUSED;
    SendMessageW(hList, LVM_SETITEMSTATE, (WPARAM)nRow, (LPARAM)&Item);
}

// Only the window is told; the control itself does not change. hwndFrom is the list with ID 1
// whatever uControlID says, so a test can send a notification under another ID. SendMessageW
// returns after the window has handled it.
void KViewsTest::Notify(HWND hWindow, UINT uCode, int nRow, UINT uControlID)
{
    NMLISTVIEW Notify = {};
    Notify.hdr.hwndFrom = GetDlgItem(hWindow, 1);
    Notify.hdr.idFrom   = uControlID;
    Notify.hdr.code     = uCode;
    Notify.iItem        = nRow;
    Notify.iSubItem     = 0;
    SendMessageW(hWindow, WM_NOTIFY, (WPARAM)uControlID, (LPARAM)&Notify);
}

void KViewsTest::Command(HWND hWindow, UINT uID)
{
    // A zero high word and a zero lParam are the form in which a menu choice arrives.
    SendMessageW(hWindow, WM_COMMAND, MAKEWPARAM(uID, 0), 0);
}

void KViewsTest::Pump()
{
    MSG Msg;
    // PeekMessageW does not wait, so this returns as soon as the queue is empty. Messages posted
    // while others are handled are dispatched too.
    while (PeekMessageW(&Msg, NULL, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&Msg);
        DispatchMessageW(&Msg);
    }
}

void KViewsTest::WithDialog(const std::function<void()>& Open, KSHOWN* pShown, int nCloseID,
                            const std::function<void(HWND)>& Act)
{
    // Both are set before RunDriven starts the timer, as OnDialogTimer reads them. s_nCloseID
    // should name a button whose command closes the dialog, or Open does not return.
    s_nCloseID = nCloseID;
    s_Act      = Act;
    RunDriven(Open, pShown, OnDialogTimer);
}

void KViewsTest::WithMenu(const std::function<void()>& Open, KSHOWN* pShown)
{
    RunDriven(Open, pShown, OnMenuTimer);
    // Dispatches what the closed menu left in the queue, so the test sees the state after it.
    Pump();
}

HWND KViewsTest::MainWindow() const { return s_hMainWindow; }
HWND KViewsTest::CharacterWindow() const { return s_CharacterView->m_ListView.m_hMainWindow; }
HWND KViewsTest::CharacterList() const { return GetDlgItem(CharacterWindow(), 1); }
HWND KViewsTest::AnimationWindow() const { return s_AnimationView->m_ListView.m_hMainWindow; }
HWND KViewsTest::AnimationList() const { return GetDlgItem(AnimationWindow(), 1); }

std::vector<std::string> KViewsTest::Logged() const
{
    static const std::regex s_Line(" at line [0-9]+");
    std::vector<std::string> aResult;
    for (const std::string& strLine : m_Log.Texts())
        aResult.push_back(std::regex_replace(strLine, s_Line, ""));
    return aResult;
}
