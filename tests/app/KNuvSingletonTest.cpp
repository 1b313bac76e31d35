// The viewer application with real windows and messages under Wine: the
// camera's mouse control through the frame's window procedure, the menu's
// caption switches, the restore-all confirmation, the help and find dialogs
// (driven from a timer inside their modal loops), and the start-up's
// failures, each a run of the real BraskSingleton.exe in a program folder of
// its own with a library missing, planted elsewhere or faked.
#include "app/KNuvSingleton.h"
#include "model/KRLScene.h"
#include "represent/IRLCharacterView.h"
#include "represent/KRepresent.h"
#include "resources/resource.h"
#include "tests/model/KFakeEngine.h"
#include "tests/support/QVTestSupport.h"
#include "tests/views/KViewMessageCapture.h"
#include "tools/democlient/KDemoLoading.h"
#include "tools/democontent/QVDemoContent.h"

#include <gtest/gtest.h>

#include <math.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

class KCountingLoader : public IRLLoader
{
public:
    void                Release() override { ++m_nRelease; }
    const KRLUnit*      GetUnit(const char*) override { return NULL; }
    HRESULT             ReservedSlot2() override { return E_FAIL; }
    HRESULT             ReservedSlot3() override { return E_FAIL; }
    BOOL                Reset() override { ++m_nReset; return TRUE; }
    HRESULT             ReservedSlot5() override { return E_FAIL; }
    const KRLAnimation* GetAnimation(const KRLUnit*, DWORD) override { return NULL; }
    DWORD               GetAnimationID(const KRLUnit*, const char*) override { return 0; }

    int m_nRelease = 0;
    int m_nReset   = 0;
};

class KRecordingView : public IRLCharacterView
{
public:
    void SelectCharacter(DWORD dwRepresentID) override { m_adwSelected.push_back(dwRepresentID); }

    std::vector<DWORD> m_adwSelected;
};

// The viewer's own start-up stages without the loading window, the
// represent library and the list windows: the built engine from
// build/win32/bin, the file system on the demo content in m_strClient (its
// tables with one row each, as a table needs one; a test adds the NPCs it
// looks for), a counting loader in the represent library's place, scene 3
// with the start-up camera. Its shutdown is the viewer's.
class KViewerUnderTest : public KNuvSingleton
{
public:
    BOOL LocateFolders() override
    {
        snprintf(m_szExePath, sizeof(m_szExePath), "%s", QVTestBinFolder().c_str());
        snprintf(m_szClientPath, sizeof(m_szClientPath), "%s\\", m_strClient.c_str());
        return TRUE;
    }

    BOOL OnInit() override
    {
        m_piRLLoader = &m_Loader;
        if (!InitClientFiles() || !Init3DEngine() || !CreateContext())
            return FALSE;
        ShowMainWindow();
        return CreateScene();
    }

    QV3DVECTOR Eye() const
    {
        QV3DVECTOR Eye = {0, 0, 0};
        s_pRepresent->LookupScene()->p3DScene->GetCamera()->GetPosition(&Eye);
        return Eye;
    }
    UINT MenuState(UINT uID) const { return GetMenuState(m_hMenu, uID, MF_BYCOMMAND) & MF_CHECKED; }

    KCountingLoader m_Loader;
    std::string     m_strClient;
};

float Distance(const QV3DVECTOR& a, const QV3DVECTOR& b)
{
    return sqrtf((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class KNuvSingletonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QVWriteDemoContent(m_Client.Path().c_str()));
        m_Client.WriteFile("settings/NpcTemplate.tab", "ID\tName\tRepresentID1\n1\tKeeper\t5\n");
        m_Client.WriteFile("settings/RelationForce.tab", "ID\tName\n1\tCity\n");
        m_pCurrent.reset(new KCurrentDirectory(m_Client.Path()));
        m_App.m_strClient = m_Client.Path();
        ASSERT_TRUE(m_App.Init(GetModuleHandle(NULL)));
        m_Log.Clear();                              // the start line
    }
    void TearDown() override
    {
        s_pRLCharacterView = NULL;
        m_App.Exit();
        EXPECT_EQ(nullptr, s_pRepresent);
        // the WM_QUIT of the destroyed window would end the next test's modal loops
        MSG Msg;
        while (PeekMessage(&Msg, NULL, 0, 0, PM_REMOVE))
        {
        }
        EXPECT_EQ(1, m_App.m_Loader.m_nRelease);
    }

    void Send(UINT uMsg, WPARAM wParam, int x, int y) { SendMessage(m_App.GetHWnd(), uMsg, wParam, MAKELPARAM(x, y)); }
    void Command(UINT uID) { SendMessage(m_App.GetHWnd(), WM_COMMAND, MAKEWPARAM(uID, 0), 0); }

    KLogCapture                        m_Log;
    KFakeEngine                        m_Engine;    // models a test hands the collector outlive the viewer
    KTempFolder                        m_Client;
    std::unique_ptr<KCurrentDirectory> m_pCurrent;
    KViewerUnderTest                   m_App;
    KViewMessageCapture                m_Messages;  // the messages of the commands, read instead of shown
};

// Runs fnOpen (which opens a modal window) and, from a timer inside its modal
// loop, hands the thread's dialog to fnAct once.
std::function<void(HWND)> s_fnAct;

BOOL CALLBACK FindDialog(HWND hWnd, LPARAM lParam)
{
    char szClass[16] = "";
    GetClassNameA(hWnd, szClass, sizeof(szClass));

    if (strcmp(szClass, "#32770") != 0 || !IsWindowVisible(hWnd))
        return TRUE;
    *(HWND*)lParam = hWnd;
    return FALSE;
}

void CALLBACK ActOnDialog(HWND, UINT, UINT_PTR, DWORD)
{
    HWND hDlg = NULL;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, (LPARAM)&hDlg);
    if (hDlg && s_fnAct)
    {
        std::function<void(HWND)> fnAct = s_fnAct;
        s_fnAct                         = nullptr;
        fnAct(hDlg);
    }
}

void RunModal(std::function<void()> fnOpen, std::function<void(HWND)> fnAct)
{
    s_fnAct         = fnAct;
    UINT_PTR uTimer = SetTimer(NULL, 0, 50, ActOnDialog);
    fnOpen();
    KillTimer(NULL, uTimer);
    EXPECT_FALSE(s_fnAct) << "the modal window never appeared";
    s_fnAct = nullptr;
}

std::wstring ItemText(HWND hDlg, int nID)
{
    wchar_t wszText[512] = L"";
    GetDlgItemTextW(hDlg, nID, wszText, 512);
    return wszText;
}

}  // namespace

// Each tick counts one frame and lets the scene's collector release what was
// given up before it: during the run, not only at exit.
TEST_F(KNuvSingletonTest, EachTickCountsAFrameAndReleasesTheModelsGivenUpBeforeIt)
{
    KFakeEngine& Engine   = m_Engine;
    KRLScene*    prlScene = s_pRepresent->LookupScene();
    ASSERT_NE(nullptr, prlScene);
    const DWORD dwFrame = s_pRepresent->m_dwFrame;

    ASSERT_TRUE(prlScene->ModelGCMgr.Destroy(Engine.NewModel("first.mdl")));
    ASSERT_TRUE(prlScene->ModelGCMgr.Destroy(Engine.NewModel("second.mdl")));
    EXPECT_EQ(2, Engine.LiveReferences());          // queued only
    EXPECT_TRUE(m_App.OnLoop());
    EXPECT_EQ(dwFrame + 1, s_pRepresent->m_dwFrame);
    EXPECT_EQ(0, Engine.LiveReferences());

    ASSERT_TRUE(prlScene->ModelGCMgr.Destroy(Engine.NewModel("third.mdl")));
    EXPECT_TRUE(m_App.OnLoop());
    EXPECT_TRUE(m_App.OnLoop());
    EXPECT_EQ(dwFrame + 3, s_pRepresent->m_dwFrame);
    EXPECT_EQ(0, Engine.LiveReferences());
    EXPECT_EQ(0, Engine.OverReleases());
}

// A drag orbits only with the right button alone; each press re-anchors.
TEST_F(KNuvSingletonTest, RightDragOrbitsFromTheLastAnchorAndOnlyWithTheRightButtonAlone)
{
    QV3DVECTOR Start = m_App.Eye();

    Send(WM_RBUTTONDOWN, MK_RBUTTON, 100, 100);
    Send(WM_MOUSEMOVE, MK_RBUTTON | MK_CONTROL, 160, 100);
    Send(WM_MOUSEMOVE, MK_RBUTTON | MK_SHIFT, 160, 100);
    Send(WM_MOUSEMOVE, MK_RBUTTON | MK_LBUTTON, 160, 100);
    EXPECT_EQ(0.0f, Distance(Start, m_App.Eye())) << "a drag with a key or another button held moved the camera";
    EXPECT_EQ(100, s_pRepresent->m_nLastMouseX) << "and it must not move the anchor";

    // a second press elsewhere: the move orbits by 10 pixels from it, as a
    // 10-pixel drag from the first press does
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 300, 200);
    Send(WM_MOUSEMOVE, MK_RBUTTON, 310, 200);
    QV3DVECTOR Turned = m_App.Eye();
    EXPECT_EQ(310, s_pRepresent->m_nLastMouseX);
    EXPECT_EQ(200, s_pRepresent->m_nLastMouseY);

    ASSERT_EQ(S_OK, s_pRepresent->SetPosition(Start.x, Start.y, Start.z));
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 100, 100);
    Send(WM_MOUSEMOVE, MK_RBUTTON, 110, 100);
    EXPECT_GT(Distance(Start, Turned), 1.0f);
    EXPECT_LT(Distance(Turned, m_App.Eye()), 0.01f);
}

// Any notch is 40 units: away for a positive delta, closer for a negative one.
TEST_F(KNuvSingletonTest, EachWheelNotchMovesTheEyeFortyUnitsWhateverItsSize)
{
    const QV3DVECTOR LookAt = {6853.0f, 650.0f, 5670.0f};
    const struct
    {
        short nDelta;
        float fChange;
    } aCase[] = {{120, 40.0f}, {30, 40.0f}, {-120, -40.0f}};

    for (const auto& Case : aCase)
    {
        float fBefore = Distance(m_App.Eye(), LookAt);
        Send(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)Case.nDelta), 200, 200);
        EXPECT_NEAR(Case.fChange, Distance(m_App.Eye(), LookAt) - fBefore, 0.01f) << "delta " << Case.nDelta;
    }
}

// The option changes first, the check mark after; twice is back to the start.
// A caption that cannot be rebuilt leaves both as they were.
TEST_F(KNuvSingletonTest, CaptionSwitchesToggleTheOptionThenTheCheckMark)
{
    const struct
    {
        UINT  uID;
        BOOL* pbOption;
    } aCase[] = {{ID_VIEW_NAME, &s_pRepresent->m_bShowName}, {ID_VIEW_TITLE, &s_pRepresent->m_bShowTitle}};

    for (const auto& Case : aCase)
    {
        SCOPED_TRACE(Case.uID);
        EXPECT_TRUE(*Case.pbOption);
        EXPECT_EQ((UINT)MF_CHECKED, m_App.MenuState(Case.uID));
        Command(Case.uID);
        EXPECT_FALSE(*Case.pbOption);
        EXPECT_EQ(0u, m_App.MenuState(Case.uID));
        Command(Case.uID);
        EXPECT_TRUE(*Case.pbOption);
        EXPECT_EQ((UINT)MF_CHECKED, m_App.MenuState(Case.uID));
    }

    // a record shown without a model: the caption cannot be rebuilt
    KCHARACTER_INFO Character = {};
    s_pRepresent->m_Character.m_pCharacter = &Character;
    Command(ID_VIEW_NAME);
    s_pRepresent->m_Character.m_pCharacter = NULL;
    EXPECT_TRUE(s_pRepresent->m_bShowName);
    EXPECT_EQ((UINT)MF_CHECKED, m_App.MenuState(ID_VIEW_NAME));
    EXPECT_TRUE(m_Log.Contains("QVLOG_PROCESS_ERROR(nRetCode)"));
    EXPECT_TRUE(m_Log.Contains("in KNuvSingleton::OnViewNameChecked"));
}

// Only OK restores (the loader is told to re-read); the box's texts are exact.
TEST_F(KNuvSingletonTest, RestoreAllAsksFirstAndRestoresOnlyOnOK)
{
    const struct
    {
        int nButton;
        int nResets;
    } aCase[] = {{IDCANCEL, 0}, {IDOK, 1}};

    for (const auto& Case : aCase)
    {
        std::wstring strText, strCaption;
        m_App.m_Loader.m_nReset = 0;
        RunModal([&] { Command(ID_FILE_RESTORE_ALL); },
                 [&](HWND hBox) {
                     wchar_t wszCaption[64] = L"";
                     GetWindowTextW(hBox, wszCaption, 64);
                     strCaption = wszCaption;
                     strText    = ItemText(hBox, 0xFFFF);
                     PostMessage(hBox, WM_COMMAND, Case.nButton, 0);
                 });
        EXPECT_EQ(L"确定要放弃所有修改还原成官方版本，此操作不可逆！", strText);
        EXPECT_EQ(L"Warning", strCaption);
        EXPECT_EQ(Case.nResets, m_App.m_Loader.m_nReset) << "button " << Case.nButton;
        // OK is answered with what was done; Cancel asked nothing
        std::vector<std::wstring> aMessage = m_Messages.Take();
        if (Case.nButton == IDOK)
            EXPECT_EQ(std::vector<std::wstring>{L"已还原 0 个，保留 0 个。"}, aMessage);
        else
            EXPECT_TRUE(aMessage.empty());
    }
}

TEST_F(KNuvSingletonTest, HelpDialogShowsItsTwoTextsExactly)
{
    std::wstring strGlobal, strCharacter;
    RunModal([&] { Command(ID_HELP_OPERATION); }, [&](HWND hDlg) {
        strGlobal    = ItemText(hDlg, IDC_HELP_GLOBAL);
        strCharacter = ItemText(hDlg, IDC_HELP_CHARACTER);
        PostMessage(hDlg, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(L"编辑完后可在客户端聊天框中输入\r\n/ rlcmd(\"ResetRL\")\r\n无须重启客户端即可查看效果。", strGlobal);
    EXPECT_EQ(L"左键单击查看模型并刷新动作列表\r\n双击查看详细信息\r\n右键弹出功能菜单", strCharacter);
}

// An exact name selects its NPC in the character view, the dialog open with
// the focus in its field; the same name again moves on to the next NPC of
// that name and round again. An empty field changes nothing in silence; a
// name nobody has is told (with the names that contain it), without a
// change and without a log line.
TEST_F(KNuvSingletonTest, FindDialogSelectsOnlyAnExactNameAndFindsItAgain)
{
    KRecordingView View;
    s_pRLCharacterView = &View;
    for (DWORD dwID : {412u, 90u, 600u})
    {
        KCHARACTER_INFO& Guard = s_pRepresent->m_CharacterMgr.m_CharacterMap[dwID];
        Guard.dwRepresentID    = dwID;
        snprintf(Guard.szName, sizeof(Guard.szName), "%s", "Guard");
    }
    KCHARACTER_INFO& Captain = s_pRepresent->m_CharacterMgr.m_CharacterMap[700];
    Captain.dwRepresentID    = 700;
    snprintf(Captain.szName, sizeof(Captain.szName), "%s", "Guard captain");

    const struct
    {
        const char*    pcszName;
        DWORD          dwSelected;                  // 0: none
        const wchar_t* pcwszMessage;                // null: none
    } aCase[] = {
        {"", 0, NULL},
        {"Guar", 0, L"没有名为“Guar”的NPC。\r\n\r\n名字中含有“Guar”的NPC：\r\n90  Guard\r\n412  Guard\r\n600  Guard"
                    L"\r\n700  Guard captain"},
        {"Nobody", 0, L"没有名为“Nobody”的NPC。"},
        {"Guard", 90, NULL},                        // the smallest ID first
        {"Guard", 412, NULL},                       // then on, ascending
        {"Guard", 600, NULL},
        {"Guard", 90, NULL},                        // and round again
        {"Keeper", 5, NULL},
        {"Guard", 90, NULL},                        // another name between: the first again
    };

    for (const auto& Case : aCase)
    {
        SCOPED_TRACE(Case.pcszName);
        View.m_adwSelected.clear();
        m_Log.Clear();
        HWND hFocus = NULL;
        RunModal([&] { Command(ID_FILE_FIND); }, [&](HWND hDlg) {
            // the keyboard focus is only there while the dialog is the active window,
            // which a display shared with other tests may deny it
            hFocus = GetActiveWindow() != hDlg || GetFocus() == GetDlgItem(hDlg, IDC_FIND_NAME) ? hDlg : NULL;
            SetDlgItemTextA(hDlg, IDC_FIND_NAME, Case.pcszName);
            PostMessage(hDlg, WM_COMMAND, IDOK, 0);
        });
        EXPECT_NE(nullptr, hFocus) << "the find dialog opens with the focus elsewhere than in its field";
        if (Case.dwSelected)
            EXPECT_EQ(std::vector<DWORD>{Case.dwSelected}, View.m_adwSelected);
        else
            EXPECT_TRUE(View.m_adwSelected.empty());
        std::vector<std::wstring> aMessage = m_Messages.Take();
        if (Case.pcwszMessage)
        {
            EXPECT_EQ(std::vector<std::wstring>{Case.pcwszMessage}, aMessage);
            EXPECT_EQ(m_App.GetHWnd(), KViewMessageCapture::Owner());
        }
        else
        {
            EXPECT_TRUE(aMessage.empty());
        }
        EXPECT_TRUE(m_Log.Texts().empty());
    }
}

TEST_F(KNuvSingletonTest, InactiveMenuItemsDoNothing)
{
    for (UINT uID : {ID_HELP_VERSION, ID_FILE_PACK, ID_FILE_UNPACK, ID_HELP_CONTACT_ISSUES, ID_HELP_CONTACT_SOURCE})
        Command(uID);
    MSG Msg;
    EXPECT_FALSE(PeekMessage(&Msg, NULL, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    EXPECT_TRUE(IsWindowVisible(m_App.GetHWnd()));
    EXPECT_TRUE(m_Log.Texts().empty());
}

// ---------------------------------------------------------------- start-up failures of the real program

namespace
{

struct KSTART_RUN
{
    DWORD       dwExitCode = 1;
    bool        bLoadingWindowSeen = false;   // visible at some moment of the run
    std::string strLog;
    std::string strTrace;
};

// The real program in a folder of its own with the named files, run from
// another current directory that holds the planted ones.
class KStartRun
{
public:
    void Program(const std::string& strFrom, const std::string& strAs = "")
    {
        Copy(strFrom, m_Program.Path() + "\\" + (strAs.empty() ? Name(strFrom) : strAs));
    }
    void Plant(const std::string& strFrom, const std::string& strAs) { Copy(strFrom, m_Current.Path() + "\\" + strAs); }
    // the loading window's pictures at their default names, where the
    // program looks for them: under the current directory
    void LoadingPictures()
    {
        m_Current.WriteFile("UI/Loading/background.bmp", QVMakeLoadingBackground());
        m_Current.WriteFile("UI/Loading/progress.bmp", QVMakeLoadingProgress());
        m_Current.WriteFile("UI/Loading/sprite.bmp", QVMakeLoadingSprite());
    }
    void Tables()
    {
        m_Program.WriteFile("settings/NpcTemplate.tab", "ID\tName\tRepresentID1\n1\tGuard\t33\n");
        m_Program.WriteFile("settings/RelationForce.tab", "ID\tName\n1\tCity\n");
    }

    KSTART_RUN Run()
    {
        KSTART_RUN          Result;
        STARTUPINFOA        Startup = {};
        PROCESS_INFORMATION Process = {};
        std::string         strExe   = m_Program.Path() + "\\BraskSingleton.exe";
        std::string         strTrace = m_Current.Path() + "\\trace.txt";
        std::vector<char>   aCommand(strExe.begin(), strExe.end());

        aCommand.push_back('\0');
        Startup.cb = sizeof(Startup);
        BOOL bStarted = FALSE;
        {
            // runs may start from several threads: the variables are the process's
            static std::mutex s_Environment;
            std::lock_guard<std::mutex> Lock(s_Environment);
            SetEnvironmentVariableA("QV3D_TRACE", strTrace.c_str());
            for (const auto& Variable : m_Environment)
                SetEnvironmentVariableA(Variable.first.c_str(), Variable.second.c_str());
            bStarted = CreateProcessA(strExe.c_str(), aCommand.data(), NULL, NULL, FALSE, 0, NULL,
                                      m_Current.Path().c_str(), &Startup, &Process);
            SetEnvironmentVariableA("QV3D_TRACE", NULL);
            for (const auto& Variable : m_Environment)
                SetEnvironmentVariableA(Variable.first.c_str(), NULL);
        }
        EXPECT_TRUE(bStarted);
        if (!bStarted)
            return Result;
        DWORD dwWait = WAIT_TIMEOUT;
        for (int i = 0; i < 1200 && dwWait == WAIT_TIMEOUT; ++i)
        {
            dwWait = WaitForSingleObject(Process.hProcess, 50);
            if (IsLoadingWindowShown(Process.dwProcessId))
                Result.bLoadingWindowSeen = true;
        }
        EXPECT_EQ(WAIT_OBJECT_0, dwWait);
        if (dwWait != WAIT_OBJECT_0)
            TerminateProcess(Process.hProcess, 1);
        GetExitCodeProcess(Process.hProcess, &Result.dwExitCode);
        CloseHandle(Process.hThread);
        CloseHandle(Process.hProcess);

        WIN32_FIND_DATAA Found;
        HANDLE hFind = FindFirstFileA((m_Current.Path() + "\\logs\\BraskSingleton_*.log").c_str(), &Found);
        if (hFind != INVALID_HANDLE_VALUE)
        {
            m_Current.ReadFile(std::string("logs/") + Found.cFileName, &Result.strLog);
            FindClose(hFind);
        }
        m_Current.ReadFile("trace.txt", &Result.strTrace);
        return Result;
    }

private:
    // a visible window of the loading window's class in the process
    struct KSEARCH
    {
        DWORD dwProcessID;
        bool  bShown;
    };
    static BOOL CALLBACK FindLoadingWindow(HWND hWnd, LPARAM lParam)
    {
        KSEARCH* pSearch = (KSEARCH*)lParam;
        DWORD    dwOwner = 0;
        char     szClass[64];
        GetWindowThreadProcessId(hWnd, &dwOwner);
        if (dwOwner == pSearch->dwProcessID && IsWindowVisible(hWnd) &&
            GetClassNameA(hWnd, szClass, sizeof(szClass)) && strcmp(szClass, "BraskSingleton_LoadingClass") == 0)
            pSearch->bShown = true;
        return TRUE;
    }
    static bool IsLoadingWindowShown(DWORD dwProcessID)
    {
        KSEARCH Search = { dwProcessID, false };
        EnumWindows(FindLoadingWindow, (LPARAM)&Search);
        return Search.bShown;
    }
    static std::string Name(const std::string& strPath) { return strPath.substr(strPath.find_last_of('\\') + 1); }
    static void        Copy(const std::string& strFrom, const std::string& strTo)
    {
        EXPECT_TRUE(CopyFileA(strFrom.c_str(), strTo.c_str(), FALSE)) << strFrom << " -> " << strTo;
    }

    KTempFolder m_Program;
    KTempFolder m_Current;

public:
    std::map<std::string, std::string> m_Environment;   // set for the program only
};

size_t Where(const std::string& strLog, const std::string& strText)
{
    return strLog.find(strText);
}

// the line that logs the failed check under that start-up step's name
bool LoggedIn(const std::string& strLog, const std::string& strCheck, const std::string& strFunction)
{
    size_t uLine = strLog.find(strCheck + " at line ");
    return uLine != std::string::npos &&
           strLog.substr(uLine, strLog.find('\n', uLine) - uLine).find(" in " + strFunction) != std::string::npos;
}

}  // namespace

TEST(KNuvSingletonStart, FailuresEndTheProgramQuietlyWithWhatWasLoadedGivenBack)
{
    const std::string strBin        = QVTestBinFolder();
    const std::string strFakeEngine = QVTestExeFolder() + "FakeEngine.dll";
    const std::string strFakeRL     = QVTestExeFolder() + "FakeRepresent.dll";
    const std::string strFailed     = "Brask Singleton Start Failed!";

    // no engine in the program's folder, one planted in the current
    // directory: neither it nor the represent library is ever loaded
    {
        SCOPED_TRACE("engine missing");
        KStartRun Run;
        Run.Program(strBin + "BraskSingleton.exe");
        Run.Program(strBin + "Radiva_Vod5.dll");
        Run.Program(strFakeRL, "BraskRepresent.dll");
        Run.Plant(strFakeEngine, "QV3DEngine.dll");
        KSTART_RUN Result = Run.Run();
        EXPECT_EQ(0u, Result.dwExitCode);
        EXPECT_TRUE(LoggedIn(Result.strLog, "QVLOG_PROCESS_ERROR(m_h3DEngine)", "KNuvSingleton::Init3DEngine"));
        EXPECT_NE(std::string::npos, Where(Result.strLog, strFailed));
        EXPECT_EQ(std::string::npos, Where(Result.strLog, "fake engine: loaded")) << "the planted engine ran";
        EXPECT_EQ(std::string::npos, Where(Result.strLog, "fake represent: loaded"));
    }

    // no represent library in the program's folder, one planted: not loaded;
    // the engine is released and freed
    {
        SCOPED_TRACE("represent library missing");
        KStartRun Run;
        Run.Program(strBin + "BraskSingleton.exe");
        Run.Program(strBin + "Radiva_Vod5.dll");
        Run.Program(strBin + "QV3DEngine.dll");
        Run.Plant(strFakeRL, "BraskRepresent.dll");
        KSTART_RUN Result = Run.Run();
        EXPECT_EQ(0u, Result.dwExitCode);
        EXPECT_NE(std::string::npos, Where(Result.strLog, "QVLOG_PROCESS_ERROR(m_hRepresent)"));
        EXPECT_NE(std::string::npos, Where(Result.strLog, strFailed));
        EXPECT_EQ(std::string::npos, Where(Result.strLog, "fake represent: loaded")) << "the planted library ran";
        EXPECT_NE(std::string::npos, Where(Result.strTrace, "IQV3DEngineManager::Release(E)"));
    }

    // "CreateRLLoader" missing: the represent object is released, its
    // library freed while the engine is still there, then the engine goes
    {
        SCOPED_TRACE("CreateRLLoader missing");
        KStartRun Run;
        Run.Program(strBin + "BraskSingleton.exe");
        Run.Program(strBin + "Radiva_Vod5.dll");
        Run.Program(strBin + "QV3DEngine.dll");
        Run.Program(strFakeRL, "BraskRepresent.dll");
        KSTART_RUN Result = Run.Run();
        EXPECT_EQ(0u, Result.dwExitCode);
        EXPECT_TRUE(LoggedIn(Result.strLog, "QVLOG_PROCESS_ERROR(pfnCreateRLLoader)", "KNuvSingleton::InitRepresent"));
        size_t uMissing  = Where(Result.strLog, "QVLOG_PROCESS_ERROR(pfnCreateRLLoader)");
        size_t uReleased = Where(Result.strLog, "fake represent: released");
        size_t uFreed    = Where(Result.strLog, "fake represent: freed, the engine still loaded");
        size_t uFailed   = Where(Result.strLog, strFailed);
        ASSERT_NE(std::string::npos, uMissing);
        ASSERT_NE(std::string::npos, uReleased);
        ASSERT_NE(std::string::npos, uFreed);
        ASSERT_NE(std::string::npos, uFailed);
        EXPECT_LT(uMissing, uReleased);
        EXPECT_LT(uReleased, uFreed);
        EXPECT_LT(uFreed, uFailed);
        EXPECT_NE(std::string::npos, Where(Result.strTrace, "IQV3DEngineManager::Release(E)"));
    }

    // the engine refuses its context: the third exit, both libraries given back
    {
        SCOPED_TRACE("InitContext failing");
        KStartRun Run;
        Run.Program(strBin + "BraskSingleton.exe");
        Run.Program(strBin + "Radiva_Vod5.dll");
        Run.Program(strBin + "BraskRepresent.dll");
        Run.Program(strBin + "QV3DEngine.dll", "QV3DEngineReal.dll");
        Run.Program(strFakeEngine, "QV3DEngine.dll");
        Run.Tables();
        KSTART_RUN Result = Run.Run();
        EXPECT_EQ(0u, Result.dwExitCode);
        size_t uRefused = Where(Result.strLog, "fake engine: SetContext refused");
        size_t uExit    = Where(Result.strLog, "QVLOG_PROCESS_ERROR(nRetCode) at line");
        size_t uFailed  = Where(Result.strLog, strFailed);
        ASSERT_NE(std::string::npos, uRefused) << Result.strLog;
        ASSERT_NE(std::string::npos, uFailed);
        EXPECT_LT(uRefused, uFailed);
        EXPECT_NE(std::string::npos, Where(Result.strLog.substr(uRefused), "in KNuvSingleton::OnInit"));
        EXPECT_NE(std::string::npos, Where(Result.strTrace, "IQV3DEngineManager::Release(E)"));
        EXPECT_NE(std::string::npos, uExit);
    }
}

// Start-up beside each form the base library's KThread may take: the
// loading window comes (or, when no thread can be made, start-up goes on
// without it and never waits for it), the log says whose thread draws it,
// and start-up runs on to the engine's context (refused by the fake engine,
// so the run ends by itself) with nothing around the thread object broken.
TEST(KNuvSingletonStart, TheLoadingWindowWorksBesideEachFormOfTheBaseLibrary)
{
    const std::string strBin = QVTestBinFolder();
    const std::string strTests = QVTestExeFolder();
    const std::string strOwn   = "KThread: the threads are Radiva_Vod5.dll's own";
    struct KCASE
    {
        std::string strLibrary;
        const char* pcszThreads;
        bool        bLoadingWindow;
    } aCases[] = {
        { strBin + "Radiva_Vod5.dll", strOwn.c_str(), true },
        { strTests + "Radiva_Vod5_NoKThread.dll",
          "KThread: Radiva_Vod5.dll exports no KThread constructor; the threads are the program's own", true },
        { strTests + "Radiva_Vod5_Wide.dll", strOwn.c_str(), true },
        { strTests + "Radiva_Vod5_Overrun.dll",
          "KThread: Radiva_Vod5.dll's object overran the 4096 bytes kept for it; the threads are the program's own", true },
        { strTests + "Radiva_Vod5_NoCreate.dll", strOwn.c_str(), false },
    };

    // each run waits for the whole loading bar: the four run at once
    std::vector<std::thread> aThreads;
    for (const KCASE& Case : aCases)
        aThreads.emplace_back([&Case, &strBin, &strTests] {
            SCOPED_TRACE(Case.strLibrary);
            KStartRun Run;
            Run.Program(strBin + "BraskSingleton.exe");
            Run.Program(Case.strLibrary, "Radiva_Vod5.dll");
            Run.Program(strBin + "BraskRepresent.dll");
            Run.Program(strBin + "QV3DEngine.dll", "QV3DEngineReal.dll");
            Run.Program(strTests + "FakeEngine.dll", "QV3DEngine.dll");
            Run.Tables();
            Run.LoadingPictures();
            KSTART_RUN Result = Run.Run();
            EXPECT_EQ(0u, Result.dwExitCode);
            EXPECT_EQ(Case.bLoadingWindow, Result.bLoadingWindowSeen);
            EXPECT_NE(std::string::npos, Where(Result.strLog, Case.pcszThreads)) << Result.strLog;
            EXPECT_EQ(std::string::npos, Where(Result.strLog, "m_hBg")) << "the pictures were not found";
            size_t uStart   = Where(Result.strLog, "QVLOG_PROCESS_ERROR(nRetCode) at line");
            size_t uRefused = Where(Result.strLog, "fake engine: SetContext refused");
            EXPECT_NE(std::string::npos, uRefused) << "start-up did not go on past the loading window";
            if (!Case.bLoadingWindow)
            {
                ASSERT_NE(std::string::npos, uStart);
                EXPECT_NE(std::string::npos, Where(Result.strLog.substr(uStart), "in KLoadingWindow::Start"));
                EXPECT_LT(uStart, uRefused);
            }
        });
    for (std::thread& Thread : aThreads)
        Thread.join();
}

// The loading window closed before the engine is loaded (while the base
// library starts its thread), right after the engine, or right after the
// represent library: start-up ends at the check that follows and gives back
// what it loaded by then, the later library first; nothing is built on them.
TEST(KNuvSingletonStart, ClosingTheSplashEndsStartUpAtTheNextCheck)
{
    const std::string strBin    = QVTestBinFolder();
    const std::string strTests  = QVTestExeFolder();
    const std::string strFailed = "Brask Singleton Start Failed!";
    const struct
    {
        const char* pcszWhat;
        std::string strBase;                        // the file put in as Radiva_Vod5.dll
        const char* pcszRepresent;                  // the file put in as BraskRepresent.dll
        const char* pcszCloser;                     // who closes the window
        const char* pcszAbsent;                     // never logged
        const char* pcszGone;                       // logged after the close, before the failure
        bool        bEngine;                        // the engine was started, so released
    } aCase[] = {
        {"before the engine", strTests + "Radiva_Vod5_Closing.dll", "FakeRepresent.dll", "closing base",
         "fake engine: loaded", NULL, false},
        {"after the engine", strBin + "Radiva_Vod5.dll", "FakeRepresent.dll", "fake engine", "fake represent: loaded",
         NULL, true},
        {"after the represent library", strBin + "Radiva_Vod5.dll", "ClosingRepresent.dll", "closing represent", NULL,
         "closing represent: freed, the engine still loaded", true},
    };
    for (const auto& Case : aCase)
    {
        SCOPED_TRACE(Case.pcszWhat);
        KStartRun Run;
        Run.Program(strBin + "BraskSingleton.exe");
        Run.Program(Case.strBase, "Radiva_Vod5.dll");
        Run.Program(strBin + "BraskRepresent.dll", "BraskRepresentReal.dll");
        Run.Program(strTests + Case.pcszRepresent, "BraskRepresent.dll");
        Run.Program(strBin + "QV3DEngine.dll", "QV3DEngineReal.dll");
        Run.Program(strTests + "FakeEngine.dll", "QV3DEngine.dll");
        Run.Tables();
        Run.LoadingPictures();
        if (strcmp(Case.pcszCloser, "fake engine") == 0)
            Run.m_Environment["QV_FAKE_CLOSE_SPLASH"] = "1";
        KSTART_RUN Result = Run.Run();

        EXPECT_EQ(0u, Result.dwExitCode);
        size_t uClosed = Where(Result.strLog, std::string(Case.pcszCloser) + ": loading window closed");
        size_t uFailed = Where(Result.strLog, strFailed);
        ASSERT_NE(std::string::npos, uClosed) << Result.strLog;
        ASSERT_NE(std::string::npos, uFailed) << Result.strLog;
        EXPECT_LT(uClosed, uFailed);
        EXPECT_EQ(std::string::npos, Where(Result.strLog.substr(uClosed, uFailed - uClosed), "QVLOG_"))
            << "an abort is no failed step: " << Result.strLog;
        if (Case.pcszAbsent)
            EXPECT_EQ(std::string::npos, Where(Result.strLog, Case.pcszAbsent)) << Result.strLog;
        if (Case.pcszGone)
        {
            size_t uGone = Where(Result.strLog, Case.pcszGone);
            EXPECT_LT(uClosed, uGone) << Result.strLog;
            EXPECT_LT(uGone, uFailed) << Result.strLog;
        }
        if (Case.bEngine)
            EXPECT_NE(std::string::npos, Where(Result.strTrace, "IQV3DEngineManager::Release(E)"));
        else
            EXPECT_EQ("", Result.strTrace) << "the engine was asked for";
        EXPECT_EQ(std::string::npos, Where(Result.strTrace, "IQV3DEngineManager::GetModelManager"))
            << "the context was made";
    }
}
