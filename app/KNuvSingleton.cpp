#include "app/KNuvSingleton.h"

#include "app/KLoadingWindow.h"
#include "views/KAnimationView.h"
#include "views/KCharacterView.h"
#include "views/KViewMessage.h"
#include "views/KViewsStart.h"

#include "platform/QVCheck.h"
#include "represent/KRepresent.h"
#include "represent/KRepresentStart.h"
#include "represent_files/KRLDiskWriter.h"
#include "represent_files/KRLRepresentID.h"
#include "resources/resource.h"

#include <assert.h>
#include <stdio.h>
#include <set>
#include <string.h>
#include <vector>

namespace
{

const DWORD       NUV_REPAINT_INTERVAL  = 1000;    // ms between two repaint requests of the main window

// the stages are steps of the start-up: their failures are logged under its name
const char* const NUV_START_FUNCTION = "KNuvSingleton::OnInit";

const DWORD NUV_FIRST_ID = 33;                      // the NPC shown when the viewer starts

// what a start-up failure has to release, the latest first
enum NUV_START_EXIT
{
    NUV_EXIT_BASE      = 1,                         // the loading window
    NUV_EXIT_ENGINE    = 2,                         // and the engine
    NUV_EXIT_REPRESENT = 3,                         // and the represent library
};

}  // namespace

KNuvSingleton::KNuvSingleton()
    : m_piRLLoader(NULL)
    , m_dwRepaintTime(0)
    , m_bSavePlaces(FALSE)
{
    m_szExePath[0]    = '\0';
    m_szClientPath[0] = '\0';
}

KNuvSingleton::~KNuvSingleton()
{
}

// ---------------------------------------------------------------- start-up stages

BOOL KNuvSingleton::LocateFolders()
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    nRetCode = GetExeFilePath(m_szExePath);
    QV_PROCESS_ERROR(nRetCode);                     // logged by GetExeFilePath

    memcpy(m_szClientPath, m_szExePath, sizeof(m_szClientPath));

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KNuvSingleton::InitClientFiles()
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    nRetCode = LocateFolders();
    QVLOG_PROCESS_ERROR_IN(NUV_START_FUNCTION, nRetCode);

    // root and file path reset, the client's folder searched first, packages
    nRetCode = PrepareClientFiles(m_szClientPath);
    QVLOG_PROCESS_ERROR_IN(NUV_START_FUNCTION, nRetCode);

    QVLogPrintf(QVLOG_INFO, "<Brask Singleton Start> %s.\n", m_szExePath);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KNuvSingleton::Init3DEngine()
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;
    HWND hWnd     = GetHWnd();

    QVLOG_PROCESS_ERROR(hWnd);

    // the failing step is logged as this one's by KEngineLibrary::Load, which
    // frees what it loaded
    nRetCode = m_EngineLibrary.Load(m_szExePath, hWnd, "KNuvSingleton::Init3DEngine");
    QV_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KNuvSingleton::InitRepresent()
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    // the failing step is logged as this one's by KRLLibrary::Load, which
    // frees what it loaded
    nRetCode = m_RLLibrary.Load(m_szExePath, "KNuvSingleton::InitRepresent");
    QV_PROCESS_ERROR(nRetCode);

    m_piRLLoader = m_RLLibrary.TakeLoader();

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KNuvSingleton::CreateContext()
{
    assert(m_EngineLibrary.m_pi3DEngine);          // the engine's stage comes first
    return CreateRepresentContext(m_EngineLibrary.m_pi3DEngine, m_EngineLibrary.m_pi3DEngineXLogic, m_piRLLoader,
                                  NUV_START_FUNCTION);
}

BOOL KNuvSingleton::CreateViews()
{
    return CreateListViews(GetHInstance(), m_hWnd, NUV_START_FUNCTION);
}

void KNuvSingleton::ShowMainWindow()
{
    ShowWindow(m_hWnd, (GetWindowLong(m_hWnd, GWL_STYLE) & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    SetForegroundWindow(m_hWnd);
    SetFocus(m_hWnd);
}

BOOL KNuvSingleton::CreateScene()
{
    return CreateRepresentScene(m_hWnd, NUV_START_FUNCTION);
}

BOOL KNuvSingleton::ShowFirstCharacter()
{
    BOOL            bResult        = FALSE;
    int             nRetCode       = FALSE;
    KRLCharacter*   pCharacter     = NULL;
    KCharacterView* pCharacterView = s_CharacterView;
    char            szID[12];

    assert(s_pRepresent);                           // the scene's stage comes first
    pCharacter = &s_pRepresent->m_Character;
    RLFormatRepresentID(NUV_FIRST_ID, szID);

    // the first screen is the one a click on its row gives
    if (pCharacterView && pCharacterView->m_RowMap.count(NUV_FIRST_ID))
    {
        nRetCode = pCharacterView->ShowCharacter(NUV_FIRST_ID);
        QVLOG_PROCESS_ERROR_IN(NUV_START_FUNCTION, nRetCode);
        goto Exit1;
    }

    nRetCode = pCharacter->LoadModel(szID);
    QVLOG_PROCESS_ERROR_IN(NUV_START_FUNCTION, nRetCode);
    nRetCode = pCharacter->SetPosition(6853.0f, 530.0f, 5670.0f);
    QVLOG_PROCESS_ERROR_IN(NUV_START_FUNCTION, nRetCode);
    nRetCode = pCharacter->PlayAnimation();
    QVLOG_PROCESS_ERROR_IN(NUV_START_FUNCTION, nRetCode);

Exit1:
    bResult = TRUE;
Exit0:
    return bResult;
}

namespace
{

std::string GetPlacesPath(const char* pcszExePath)
{
    return std::string(pcszExePath) + KVIEWER_PLACES_FILE;
}

void PlaceListWindow(KListView* pListView, const KWINDOW_PLACE& Place)
{
    if (IsPlaceOnScreen(Place))
        pListView->MoveMainWindow(Place.x, Place.y, Place.nWidth, Place.nHeight);
}

}  // namespace

void KNuvSingleton::PlaceListWindows()
{
    KVIEWER_PLACES Places;

    if (!LoadViewerPlaces(GetPlacesPath(m_szExePath).c_str(), &Places))
        return;                                     // no file or a damaged one: the first places stay
    if (s_CharacterView)
        PlaceListWindow(&s_CharacterView->m_ListView, Places.Character);
    if (s_AnimationView)
        PlaceListWindow(&s_AnimationView->m_ListView, Places.Animation);
}

void KNuvSingleton::SavePlaces()
{
    KVIEWER_PLACES Places;
    KVIEWER_PLACES Saved;
    std::string    strPath = GetPlacesPath(m_szExePath);

    // only the viewer's own run keeps them: not a harness on its stages
    if (!m_bSavePlaces)
        return;
    // a window that cannot tell its place (minimised, gone) keeps the one saved
    if (!LoadViewerPlaces(strPath.c_str(), &Saved))
        memset(&Saved, 0, sizeof(Saved));
    memset(&Places, 0, sizeof(Places));
    if (s_CharacterView)
        Places.Character = GetWindowPlace(s_CharacterView->m_ListView.m_hMainWindow);
    if (s_AnimationView)
        Places.Animation = GetWindowPlace(s_AnimationView->m_ListView.m_hMainWindow);
    if (!Places.Character.bSet)
        Places.Character = Saved.Character;
    if (!Places.Animation.bSet)
        Places.Animation = Saved.Animation;
    if (!Places.Character.bSet && !Places.Animation.bSet)
        return;
    if (FormatViewerPlaces(Places) == FormatViewerPlaces(Saved))
        return;                                     // nothing moved: nothing written
    SaveViewerPlaces(strPath.c_str(), Places);
}

void KNuvSingleton::StartWatch()
{
    char szFolder[MAX_PATH];

    // the store reads and writes the represent folders against the current directory
    if (!QVGetCurrentFolder(szFolder, sizeof(szFolder)))
    {
        QVLogPrintf(QVLOG_INFO, "The represent folders are not watched: no current directory.\n");
        return;
    }
    if (!m_Watch.Start(szFolder))
    {
        QVLogPrintf(QVLOG_INFO, "The represent folders are not watched: changes by other programs are not seen.\n");
        return;
    }
    s_pRepresentWatch = &m_Watch;
}

HANDLE KNuvSingleton::GetWaitHandle()
{
    return m_Watch.GetHandle();
}

void KNuvSingleton::OnWaitHandle()
{
    m_Watch.OnSignalled(GetTickCount());
}

void KNuvSingleton::OnOutsideChange()
{
    int         nRetCode   = FALSE;
    KRepresent* pRepresent = s_pRepresent;

    QV_PROCESS_ERROR(pRepresent);
    QVLogPrintf(QVLOG_INFO, "Represent files changed by another program: the NPC shown and the list read again.\n");
    if (pRepresent->m_piLoader)
        pRepresent->m_piLoader->Reset();
    nRetCode = ShowChangedData();
    QVLOG_PROCESS_ERROR(nRetCode);
Exit0:
    if (s_CharacterView)
        s_CharacterView->UpdateMarks();
    return;
}

void KNuvSingleton::FreeRepresent()
{
    m_RLLibrary.Free();
}

void KNuvSingleton::Free3DEngine()
{
    m_EngineLibrary.Free();
}

// ---------------------------------------------------------------- start-up

// The stages behind the loading window. Each SetProgress is followed by the
// check for abort (the splash closed), which leaves through the exit of what
// is loaded by then (nExit).
BOOL KNuvSingleton::OnInit()
{
    BOOL           bResult        = FALSE;
    int            nRetCode       = FALSE;
    int            nExit          = NUV_EXIT_BASE;
    HWND           hLoadingWindow = NULL;
    KLoadingWindow LoadingWindow;

    memset(&LoadingWindow.m_Param, 0, sizeof(LoadingWindow.m_Param));
    LoadingWindow.m_Param.dwSize = sizeof(LoadingWindow.m_Param);

    nRetCode = InitClientFiles();
    QV_PROCESS_ERROR(nRetCode);

    snprintf(LoadingWindow.m_Param.szIniFile, sizeof(LoadingWindow.m_Param.szIniFile), "%s/ui/loading/loading.ini",
             m_szExePath);

    nRetCode = SetTitle("BraskSingleton");
    QVLOG_PROCESS_ERROR(nRetCode);

    LoadingWindow.Init(m_nIconID, GetHInstance());
    LoadingWindow.Start();
    LoadingWindow.SetProgress(0.0f, 0.0004f);
    QV_PROCESS_ERROR(!LoadingWindow.m_bAbort);

    m_nHoverTime = 200;
    LoadingWindow.SetProgress(0.0004f, 0.2f);
    QV_PROCESS_ERROR(!LoadingWindow.m_bAbort);

    nRetCode = Init3DEngine();
    QVLOG_PROCESS_ERROR(nRetCode);
    nExit = NUV_EXIT_ENGINE;
    LoadingWindow.SetProgress(0.2f, 0.6f);
    QV_PROCESS_ERROR(!LoadingWindow.m_bAbort);

    nRetCode = InitRepresent();
    QVLOG_PROCESS_ERROR(nRetCode);
    nExit = NUV_EXIT_REPRESENT;
    LoadingWindow.SetProgress(0.6f, 0.8f);
    QV_PROCESS_ERROR(!LoadingWindow.m_bAbort);

    nRetCode = CreateContext();
    QV_PROCESS_ERROR(nRetCode);
    LoadingWindow.SetProgress(0.8f, 0.9f);
    QV_PROCESS_ERROR(!LoadingWindow.m_bAbort);

    nRetCode = CreateViews();
    QV_PROCESS_ERROR(nRetCode);
    PlaceListWindows();
    LoadingWindow.SetProgress(0.9f, 1.0f);
    QV_PROCESS_ERROR(!LoadingWindow.m_bAbort);
    // the bar, not the work, sets the pace: the main window comes when it is full
    while (!LoadingWindow.m_bFinished)
    {
        Sleep(10);
        QV_PROCESS_ERROR(!LoadingWindow.m_bAbort);
    }

    hLoadingWindow = LoadingWindow.m_hWnd;
    if (hLoadingWindow)
        ShowWindow(hLoadingWindow, SW_HIDE);
    ShowMainWindow();
    LoadingWindow.Stop();

    nRetCode = CreateScene();
    QV_PROCESS_ERROR(nRetCode);
    nRetCode = ShowFirstCharacter();
    QV_PROCESS_ERROR(nRetCode);
    StartWatch();
    m_bSavePlaces = TRUE;

    bResult = TRUE;
Exit0:
    // the represent context, the list windows and the loader stay on
    // failure: the process ends right after
    if (!bResult && nExit >= NUV_EXIT_REPRESENT)
        FreeRepresent();
    if (!bResult && nExit >= NUV_EXIT_ENGINE)
        Free3DEngine();
    if (!bResult)
    {
        QVLogPrintf(QVLOG_ERR, "Brask Singleton Start Failed!\n");
        LoadingWindow.Stop();
    }
    // the loading window goes with this routine
    return bResult;
}

// ---------------------------------------------------------------- per frame and shutdown

BOOL KNuvSingleton::OnLoop()
{
    KRepresent* pRepresent = s_pRepresent;
    DWORD       dwNow      = 0;

    assert(m_EngineLibrary.m_pi3DEngine);          // the frame runs the loop only after a start-up that worked
    m_EngineLibrary.m_pi3DEngine->FrameMove();
    m_EngineLibrary.m_pi3DEngine->Render();

    // The engine presents its own frames (and shows its last one again every
    // 250 ms); the repaint request only keeps the window's paint cycle going.
    // Under Wine a request and its WM_PAINT cost a dozen server round trips
    // and more in the window system: a third of a core at one a tick, still
    // half a percent at four a second, so it is made once a second. The
    // WM_PAINT is sent before RedrawWindow returns: one left to the queue
    // leaves Wine's queue reporting a paint that no PeekMessage finds, and
    // every later tick then pays for an empty drain.
    dwNow = GetTickCount();
    if (dwNow - m_dwRepaintTime >= NUV_REPAINT_INTERVAL)
    {
        m_dwRepaintTime = dwNow;
        RedrawWindow(m_hWnd, NULL, NULL, RDW_INTERNALPAINT | RDW_NOERASE | RDW_UPDATENOW);
    }

    if (pRepresent)
    {
        ++pRepresent->m_dwFrame;
        pRepresent->m_SceneMgr.Activate();
    }

    // another program's write, once the folders are quiet again
    if (m_Watch.TakeChange(dwNow))
        OnOutsideChange();
    return TRUE;
}

void KNuvSingleton::OnExit()
{
    // the list windows still stand: their places are kept for the next start
    SavePlaces();
    if (s_pRepresentWatch == &m_Watch)
        s_pRepresentWatch = NULL;
    m_Watch.Stop();

    // the context still uses the engine's scene and the loader: it goes first
    KRepresent::UnInit();
    m_piRLLoader = NULL;                            // released with the context

    ClearClientPackages();

    FreeRepresent();
    Free3DEngine();
}

void KNuvSingleton::OnPaint(BOOL bEmptyClient)
{
}

BOOL KNuvSingleton::OnPreMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return FALSE;
}

int KNuvSingleton::IsSoundShellReady()
{
    return 1;
}

void KNuvSingleton::LockSoundShell()
{
}

void KNuvSingleton::UnlockSoundShell()
{
}

int KNuvSingleton::GetSoundShell()
{
    return 0;
}

// ---------------------------------------------------------------- commands and input

LRESULT KNuvSingleton::OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    KRepresent* pRepresent = s_pRepresent;

    switch (uMsg)
    {
    case WM_COMMAND:
        // a menu command, not a control's notification
        if (LOWORD(wParam) != 0 && HIWORD(wParam) == 0)
            OnCommand(LOWORD(wParam));
        break;

    case WM_MOUSEMOVE:
        // the right button alone: with a modifier key or another button held
        // the camera stays and so does the anchor
        if (wParam == MK_RBUTTON && pRepresent)
        {
            pRepresent->Turn(LOWORD(lParam), HIWORD(lParam));
            pRepresent->m_nLastMouseX = LOWORD(lParam);
            pRepresent->m_nLastMouseY = HIWORD(lParam);
        }
        break;

    case WM_RBUTTONDOWN:
        if (pRepresent)
        {
            pRepresent->m_nLastMouseX = LOWORD(lParam);
            pRepresent->m_nLastMouseY = HIWORD(lParam);
        }
        break;

    case WM_MOUSEWHEEL:
        // one notch of any size is one step
        if (pRepresent)
            pRepresent->Zoom((short)HIWORD(wParam) > 0);
        break;

    default:
        break;
    }
    return 0;
}

void KNuvSingleton::OnCommand(UINT uCommandID)
{
    switch (uCommandID)
    {
    case ID_FILE_EXIT:
        PostQuitMessage(0);
        break;
    case ID_FILE_FIND:
        ShowFindDialog();
        break;
    case ID_HELP_OPERATION:
        ShowHelpDialog();
        break;
    case ID_VIEW_NAME:
        OnViewNameChecked();
        break;
    case ID_VIEW_TITLE:
        OnViewTitleChecked();
        break;
    case ID_FILE_RESTORE_ALL:
        OnRestoreAllCommand();
        break;
    default:
        break;                                      // the version, the contacts and the grayed items
    }
}

void KNuvSingleton::OnViewNameChecked()
{
    int         nRetCode   = FALSE;
    BOOL        bShowName  = FALSE;
    KRepresent* pRepresent = s_pRepresent;

    QVLOG_PROCESS_ERROR(pRepresent);

    bShowName = !pRepresent->m_bShowName;

    // the check mark follows only an option that took effect
    nRetCode = pRepresent->SetOption(bShowName, pRepresent->m_bShowTitle);
    QVLOG_PROCESS_ERROR(nRetCode);

    CheckMenuItem(m_hMenu, ID_VIEW_NAME, MF_BYCOMMAND | (bShowName ? MF_CHECKED : MF_UNCHECKED));
Exit0:
    return;
}

void KNuvSingleton::OnViewTitleChecked()
{
    int         nRetCode   = FALSE;
    BOOL        bShowTitle = FALSE;
    KRepresent* pRepresent = s_pRepresent;

    QVLOG_PROCESS_ERROR(pRepresent);

    bShowTitle = !pRepresent->m_bShowTitle;

    nRetCode = pRepresent->SetOption(pRepresent->m_bShowName, bShowTitle);
    QVLOG_PROCESS_ERROR(nRetCode);

    CheckMenuItem(m_hMenu, ID_VIEW_TITLE, MF_BYCOMMAND | (bShowTitle ? MF_CHECKED : MF_UNCHECKED));
Exit0:
    return;
}

void KNuvSingleton::OnRestoreAllCommand()
{
    int             nRetCode   = FALSE;
    BOOL            bRestored  = FALSE;
    KRepresent*     pRepresent = NULL;
    unsigned long   uError     = 0;
    KRL_RESTORE_ALL Result;

    // the fixed texts are UTF-16: right under any ANSI code page
    nRetCode = MessageBoxW(GetHWnd(), L"确定要放弃所有修改还原成官方版本，此操作不可逆！", L"Warning", MB_OKCANCEL);
    if (nRetCode != IDOK)
        goto Exit0;

    pRepresent = s_pRepresent;
    QVLOG_PROCESS_ERROR(pRepresent);

    KRLClearLastWriteError();
    bRestored = pRepresent->RestoreAllCharacter(&Result);
    uError    = KRLGetLastWriteError();
    NoteOwnWrite();
    if (s_CharacterView)
        s_CharacterView->UpdateMarks();

    // files that came back are official again (and the loader reads them
    // anew), whatever failed after them: what the screen shows must not
    // stay the replaced appearance
    if (bRestored || Result.nRestored > 0)
    {
        nRetCode = ShowChangedData();
        if (!nRetCode)
            ShowRestoreAllMessage(GetHWnd(), Result.nRestored, Result.aKeptID, bRestored, Result.dwFailedID, uError);
        QVLOG_PROCESS_ERROR(nRetCode);
    }
    // how many came back and were kept, and what failed
    ShowRestoreAllMessage(GetHWnd(), Result.nRestored, Result.aKeptID, bRestored, Result.dwFailedID, uError);
    nRetCode = bRestored;
    QVLOG_PROCESS_ERROR(nRetCode);
Exit0:
    return;
}

BOOL KNuvSingleton::ShowChangedData()
{
    BOOL            bResult        = FALSE;
    int             nRetCode       = FALSE;
    KCharacterView* pCharacterView = s_CharacterView;

    assert(s_pRepresent);                           // the change was read on it

    // each logs its failing step; the command logs the failure
    if (pCharacterView && pCharacterView->HasShownCharacter())
    {
        nRetCode = pCharacterView->ShowChangedData();
        QV_PROCESS_ERROR(nRetCode);
    }
    else if (s_pRepresent->m_Character.m_pUnit)
    {
        // no row shown yet: the start-up's NPC is the one on screen
        nRetCode = ShowFirstCharacter();
        QV_PROCESS_ERROR(nRetCode);
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

// ---------------------------------------------------------------- dialogs

void ShowFindDialog()
{
    char szName[256];

    // the dialog is gone before the find: a message about the name stands alone over the main window
    szName[0] = '\0';
    if (DialogBoxParamA(QVWin32App::GetHInstance(), MAKEINTRESOURCEA(IDD_FIND), QVWin32App::GetHWnd(), FindDialogProc,
                        (LPARAM)szName) == IDOK)
        FindCharacterByName(szName);
}

void ShowHelpDialog()
{
    DialogBoxParamA(QVWin32App::GetHInstance(), MAKEINTRESOURCEA(IDD_HELP), QVWin32App::GetHWnd(), HelpDialogProc, 0);
}

namespace
{

// the name found last and the NPC it went to: the same name again moves on
char  s_szFoundName[256] = "";
DWORD s_dwFoundID        = 0;

}  // namespace

void FindCharacterByName(const char* pcszName)
{
    KRepresent*            pRepresent = s_pRepresent;
    const KCHARACTER_INFO* pFound     = NULL;
    BOOL                   bAgain     = FALSE;

    if (!pRepresent || !pcszName || !pcszName[0])
        return;                                     // nothing typed: nothing asked

    bAgain = s_dwFoundID && strcmp(s_szFoundName, pcszName) == 0;
    pFound = bAgain ? pRepresent->m_CharacterMgr.FindNextCharacter(pcszName, s_dwFoundID)
                    : pRepresent->m_CharacterMgr.FindCharacter(pcszName);
    if (!pFound)
    {
        s_szFoundName[0] = '\0';
        s_dwFoundID      = 0;
        ShowNoNpcNamedMessage(QVWin32App::GetHWnd(), pcszName,
                              FindNpcsNamedLike(pcszName, KVIEW_MESSAGE_SIMILAR_COUNT));
        return;
    }
    snprintf(s_szFoundName, sizeof(s_szFoundName), "%s", pcszName);
    s_dwFoundID = pFound->dwRepresentID;

    // an NPC whose represent ID has no file has no row to select
    if (s_CharacterView && !s_CharacterView->m_RowMap.count(pFound->dwRepresentID))
        ShowNpcWithoutFileMessage(QVWin32App::GetHWnd(), pcszName, pFound->dwRepresentID);
    else if (!bAgain)
        pRepresent->SelectCharacterFromName(pcszName);     // the first find: the NPC of the smallest ID
    else if (s_pRLCharacterView)
        s_pRLCharacterView->SelectCharacter(pFound->dwRepresentID);
}

// The dialog's parameter is the 256-byte buffer that OK fills with the name.
INT_PTR CALLBACK FindDialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    char* pszName = (char*)GetWindowLongPtrA(hDlg, DWLP_USER);

    switch (uMsg)
    {
    case WM_INITDIALOG:
        SetWindowLongPtrA(hDlg, DWLP_USER, (LONG_PTR)lParam);
        // the name is typed at once; Enter is OK, Esc is Cancel
        SetFocus(GetDlgItem(hDlg, IDC_FIND_NAME));
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam))
        {
        case IDOK:
            // the name as the table has it: ANSI bytes of the system's code page
            if (pszName)
            {
                pszName[0] = '\0';
                GetDlgItemTextA(hDlg, IDC_FIND_NAME, pszName, 256);
            }
            EndDialog(hDlg, IDOK);
            break;
        case IDCANCEL:
            EndDialog(hDlg, IDCANCEL);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK HelpDialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_INITDIALOG:
        SetDlgItemTextW(hDlg, IDC_HELP_GLOBAL,
                        L"编辑完后可在客户端聊天框中输入\r\n/ rlcmd(\"ResetRL\")\r\n无须重启客户端即可查看效果。");
        SetDlgItemTextW(hDlg, IDC_HELP_CHARACTER, L"左键单击查看模型并刷新动作列表\r\n双击查看详细信息\r\n右键弹出功能菜单");
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(hDlg, 0);
        break;
    default:
        break;
    }
    return FALSE;
}
