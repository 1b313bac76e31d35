// npcview: one NPC of the client shown the way the viewer's start-up shows
// it, through the same stack (base library file system and packages, the
// engine and represent libraries loaded from the program's folder, the
// represent context with its character table and backup store, scene 3, the
// start-up camera), until the viewer itself exists. Run it in a client
// folder beside the program files:
//
//   npcview [ID] [-play ANIMATION_ID] [-exit MS]
//     ID                 the represent ID to show (default 33)
//     -play ANIMATION_ID once the NPC stands, play that animation of its unit
//     -exit MS           close after MS milliseconds
//
// Right-drag orbits, the wheel zooms, the space bar plays the unit's next
// play-once animation (the idle loop comes back when it ends). Logs go to
// logs/ of the current folder. Any failure is logged and ends the program
// with status 1.
#include "app/QVLogParam.h"
#include "platform/BraskRepresent.h"
#include "platform/QV3DEngine.h"
#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent/KRepresent.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

namespace
{

#define NPCVIEW_TITLE "npcview"

struct KNPCVIEW
{
    char                szExePath[MAX_PATH];   // the program's folder, with its backslash
    HWND                hWnd;
    HMODULE             h3DEngine;
    HMODULE             hRepresent;
    IQV3DEngineManager* pi3DEngine;
    IQV3DEngineXLogic*  pi3DEngineXLogic;
    INuvRepresent*      piRepresent;
    IRLLoader*          piRLLoader;            // handed to the context, which releases it
    BOOL                bDragging;
    BOOL                bQuit;
    int                 nNextAnimation;        // the space bar's walk through the unit's animations
};

KNPCVIEW s_View;

BOOL GetExeFilePath(char* pszExePath)
{
    BOOL  bResult        = FALSE;
    DWORD dwFileNameSize = 0;
    char* pszDelimiter   = NULL;

    QVLOG_PROCESS_ERROR(pszExePath);
    dwFileNameSize = GetModuleFileNameA(NULL, pszExePath, MAX_PATH);
    QVLOG_PROCESS_ERROR(dwFileNameSize > 0 && dwFileNameSize < MAX_PATH);
    pszDelimiter = strrchr(pszExePath, '\\');
    QVLOG_PROCESS_ERROR(pszDelimiter);
    pszDelimiter[1] = '\0';

    bResult = TRUE;
Exit0:
    return bResult;
}

void InitPackageFiles()
{
    int nRetCode = FALSE;

    g_SetFindFileMode(0);
    if (g_IsFileExist("package.ini"))
        g_LoadPackageFiles("package.ini", "NuvClient");
    if (g_IsFileExist("NewPackageList.txt"))
    {
        g_SetPackageVersion(1);
        nRetCode = QVPack_LoadPackageFiles("NewPackageList.txt", 4, 1);
        if (!nRetCode)
            QVLogPrintf(3, "Load PackageList Failed!\n");
    }
}

BOOL Init3DEngine()
{
    BOOL                           bResult  = FALSE;
    HRESULT                        hrRetCode = E_FAIL;
    char                           szPath[MAX_PATH * 2];
    PFN_GET3DENGINEINTERFACE       pfnGet3DEngineInterface       = NULL;
    PFN_GET3DENGINEXLOGICINTERFACE pfnGet3DEngineXLogicInterface = NULL;

    snprintf(szPath, sizeof(szPath), "%sQV3DEngine.dll", s_View.szExePath);
    s_View.h3DEngine = LoadLibraryA(szPath);
    QVLOG_PROCESS_ERROR(s_View.h3DEngine);

    pfnGet3DEngineInterface = (PFN_GET3DENGINEINTERFACE)(void*)GetProcAddress(s_View.h3DEngine, "Get3DEngineInterface");
    QVLOG_PROCESS_ERROR(pfnGet3DEngineInterface);
    hrRetCode = pfnGet3DEngineInterface(&s_View.pi3DEngine);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);
    QVLOG_PROCESS_ERROR(s_View.pi3DEngine);

    pfnGet3DEngineXLogicInterface =
        (PFN_GET3DENGINEXLOGICINTERFACE)(void*)GetProcAddress(s_View.h3DEngine, "Get3DEngineXLogicInterface");
    QVLOG_PROCESS_ERROR(pfnGet3DEngineXLogicInterface);
    hrRetCode = pfnGet3DEngineXLogicInterface(&s_View.pi3DEngineXLogic);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);
    QVLOG_PROCESS_ERROR(s_View.pi3DEngineXLogic);

    hrRetCode = s_View.pi3DEngine->Init(0, 4, s_View.hWnd, s_View.hWnd);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    bResult = TRUE;
Exit0:
    if (!bResult && s_View.h3DEngine)
    {
        if (s_View.pi3DEngine)
            s_View.pi3DEngine->Release();
        s_View.pi3DEngine = NULL;
        FreeLibrary(s_View.h3DEngine);
        s_View.h3DEngine = NULL;
    }
    return bResult;
}

BOOL InitRepresent()
{
    BOOL                     bResult = FALSE;
    char                     szPath[MAX_PATH * 2];
    KRL_LOADER_PARAM         Param;
    PFN_CREATE_NUV_REPRESENT pfnCreateNuvRepresent = NULL;
    PFN_CREATE_RL_LOADER     pfnCreateRLLoader     = NULL;

    memset(&Param, 0, sizeof(Param));
    Param.dwSize = sizeof(Param);

    snprintf(szPath, sizeof(szPath), "%sBraskRepresent.dll", s_View.szExePath);
    s_View.hRepresent = LoadLibraryA(szPath);
    QVLOG_PROCESS_ERROR(s_View.hRepresent);

    pfnCreateNuvRepresent = (PFN_CREATE_NUV_REPRESENT)(void*)GetProcAddress(s_View.hRepresent, "CreateNuvRepresent");
    QVLOG_PROCESS_ERROR(pfnCreateNuvRepresent);
    s_View.piRepresent = pfnCreateNuvRepresent();
    QVLOG_PROCESS_ERROR(s_View.piRepresent);

    pfnCreateRLLoader = (PFN_CREATE_RL_LOADER)(void*)GetProcAddress(s_View.hRepresent, "CreateRLLoader");
    QVLOG_PROCESS_ERROR(pfnCreateRLLoader);
    s_View.piRLLoader = pfnCreateRLLoader(&Param);
    QVLOG_PROCESS_ERROR(s_View.piRLLoader);

    bResult = TRUE;
Exit0:
    if (!bResult && s_View.hRepresent)
    {
        if (s_View.piRepresent)
            s_View.piRepresent->Release();
        s_View.piRepresent = NULL;
        FreeLibrary(s_View.hRepresent);
        s_View.hRepresent = NULL;
    }
    return bResult;
}

// The viewer's start-up from the file system on, without the loading window
// and the list windows; the character view's part (the caption texts of the
// NPC filed under the ID) is done here.
BOOL Start(const char* pcszRepresentID)
{
    BOOL                   bResult  = FALSE;
    int                    nRetCode = FALSE;
    HRESULT                hrRetCode = E_FAIL;
    IQV3DAuxiliaryManager* piAuxiliaryManager = NULL;
    IQV3DModelManager*     piModelManager     = NULL;
    KRLScene*              prlScene           = NULL;

    g_SetRootPath(NULL);
    g_SetFilePath("");
    nRetCode = GetExeFilePath(s_View.szExePath);
    QVLOG_PROCESS_ERROR(nRetCode);
    g_SetPriorRootPath(s_View.szExePath);
    InitPackageFiles();
    QVLogPrintf(6, "<npcview Start> %s.\n", s_View.szExePath);

    nRetCode = Init3DEngine();
    QVLOG_PROCESS_ERROR(nRetCode);
    nRetCode = InitRepresent();
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = KRepresent::Init();
    QVLOG_PROCESS_ERROR(nRetCode);
    QVLOG_PROCESS_ERROR(s_pRepresent);
    piAuxiliaryManager = s_View.pi3DEngine->GetAuxiliaryManager();
    piModelManager     = s_View.pi3DEngine->GetModelManager();
    nRetCode = s_pRepresent->Attach3DEngine(s_View.pi3DEngine, piModelManager, piAuxiliaryManager,
                                            s_View.pi3DEngineXLogic);
    QVLOG_PROCESS_ERROR(nRetCode);
    s_pRepresent->m_piLoader = s_View.piRLLoader;
    s_View.piRLLoader        = NULL;
    nRetCode = s_pRepresent->m_CharacterMgr.Init();
    QVLOG_PROCESS_ERROR(nRetCode);
    nRetCode = s_pRepresent->m_Backup.Init();
    QVLOG_PROCESS_ERROR(nRetCode);

    ShowWindow(s_View.hWnd, SW_SHOWNORMAL);
    SetForegroundWindow(s_View.hWnd);
    SetFocus(s_View.hWnd);

    nRetCode = s_pRepresent->InitContext();
    QVLOG_PROCESS_ERROR(nRetCode);
    hrRetCode = s_pRepresent->NewScene();
    QVLOG_COM_PROCESS_ERROR(hrRetCode);
    hrRetCode = s_pRepresent->AddSceneOutputWindow(s_View.hWnd);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);
    hrRetCode = s_pRepresent->SetLookAtPosition(6853.0f, 650.0f, 5670.0f);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);
    hrRetCode = s_pRepresent->SetPosition(6810.3f, 692.028f, 5229.05f);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    prlScene = s_pRepresent->LookupScene();
    nRetCode = s_pRepresent->m_Character.AttachScene(prlScene);
    QVLOG_PROCESS_ERROR(nRetCode);
    // what the character view does before a load: the captions' texts
    s_pRepresent->m_Character.m_pCharacter = s_pRepresent->m_CharacterMgr.GetCharacter(pcszRepresentID);
    s_pRepresent->m_Character.m_bShowName  = s_pRepresent->m_bShowName;
    s_pRepresent->m_Character.m_bShowTitle = s_pRepresent->m_bShowTitle;
    if (!s_pRepresent->m_Character.m_pCharacter)
        QVLogPrintf(4, "npcview: no NPC of the table uses represent ID %s; it is shown without captions\n",
                    pcszRepresentID);
    nRetCode = s_pRepresent->m_Character.LoadModel(pcszRepresentID);
    QVLOG_PROCESS_ERROR(nRetCode);
    nRetCode = s_pRepresent->m_Character.SetPosition(6853.0f, 530.0f, 5670.0f);
    QVLOG_PROCESS_ERROR(nRetCode);
    nRetCode = s_pRepresent->m_Character.PlayAnimation();
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

// The viewer's shutdown: the context first, then the packages, the represent
// library and the engine, each interface released before its library goes.
void Stop()
{
    if (s_pRepresent)
    {
        free(s_pRepresent->m_Backup.m_pvBuffer);
        s_pRepresent->m_Backup.m_pvBuffer = NULL;
        s_pRepresent->m_CharacterMgr.UnInit();
        delete s_pRepresent;
        s_pRepresent = NULL;
    }
    QVPack_ClearPackageFiles();
    g_ClearPackageFiles();
    if (s_View.piRLLoader)                  // not yet handed to a context
    {
        s_View.piRLLoader->Release();
        s_View.piRLLoader = NULL;
    }
    if (s_View.piRepresent)
    {
        s_View.piRepresent->Release();
        s_View.piRepresent = NULL;
    }
    if (s_View.hRepresent)
    {
        FreeLibrary(s_View.hRepresent);
        s_View.hRepresent = NULL;
    }
    if (s_View.pi3DEngine)
    {
        s_View.pi3DEngine->Release();
        s_View.pi3DEngine = NULL;
    }
    if (s_View.h3DEngine)
    {
        FreeLibrary(s_View.h3DEngine);
        s_View.h3DEngine = NULL;
    }
}

// The space bar: the unit's next play-once animation, so that its end and
// the idle loop's return can be seen.
void PlayNextAnimation()
{
    const KRLUnit* pUnit = s_pRepresent ? s_pRepresent->m_Character.m_pUnit : NULL;
    if (!pUnit || pUnit->nAnimationCount <= 0)
        return;
    for (int i = 0; i < pUnit->nAnimationCount; ++i)
    {
        const KRLAnimation* pAnimation = &pUnit->pAnimations[(s_View.nNextAnimation + i) % pUnit->nAnimationCount];
        if (pAnimation->nPlayMode == 0)
        {
            s_View.nNextAnimation = (s_View.nNextAnimation + i + 1) % pUnit->nAnimationCount;
            QVLogPrintf(6, "npcview: playing animation %lu\n", (unsigned long)pAnimation->dwAnimationID);
            s_pRepresent->m_Character.PlayAnimation(pAnimation->dwAnimationID);
            return;
        }
    }
}

LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_RBUTTONDOWN:
        s_View.bDragging = TRUE;
        if (s_pRepresent)
        {
            s_pRepresent->m_nLastMouseX = (short)LOWORD(lParam);
            s_pRepresent->m_nLastMouseY = (short)HIWORD(lParam);
        }
        SetCapture(hWnd);
        return 0;
    case WM_RBUTTONUP:
        s_View.bDragging = FALSE;
        ReleaseCapture();
        return 0;
    case WM_MOUSEMOVE:
        if (s_View.bDragging && s_pRepresent)
        {
            s_pRepresent->Turn((short)LOWORD(lParam), (short)HIWORD(lParam));
            s_pRepresent->m_nLastMouseX = (short)LOWORD(lParam);
            s_pRepresent->m_nLastMouseY = (short)HIWORD(lParam);
        }
        return 0;
    case WM_MOUSEWHEEL:
        if (s_pRepresent)
            s_pRepresent->Zoom((short)HIWORD(wParam) < 0);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE)
            PlayNextAnimation();
        return 0;
    case WM_PAINT:
    {
        PAINTSTRUCT Paint;
        BeginPaint(hWnd, &Paint);
        EndPaint(hWnd, &Paint);
        return 0;
    }
    case WM_CLOSE:
        // the window stays until the stack is down, as the viewer's does
        s_View.bQuit = TRUE;
        return 0;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

BOOL OpenLog()
{
    char        szCurrentDirectory[MAX_PATH];
    DWORD       dwLength = GetCurrentDirectoryA(sizeof(szCurrentDirectory), szCurrentDirectory);
    QVLOG_PARAM LogParam;

    memset(&LogParam, 0, sizeof(LogParam));
    if (dwLength == 0 || dwLength >= sizeof(szCurrentDirectory))
        return FALSE;
    if (!FillLogParam(szCurrentDirectory, &LogParam))
        return FALSE;
    snprintf(LogParam.szIdent, sizeof(LogParam.szIdent), "npcview");
    return QVLogInit(&LogParam, NULL);
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int)
{
    int         nExitCode     = 1;
    int         nRetCode      = FALSE;
    const char* pcszID        = "33";
    DWORD       dwPlayID      = 0;
    DWORD       dwExitAfter   = 0;
    DWORD       dwStart       = 0;
    BOOL        bLogInit      = FALSE;
    WNDCLASSA   Class;
    MSG         Msg;

    for (int i = 1; i < __argc; ++i)
    {
        if (strcmp(__argv[i], "-play") == 0 && i + 1 < __argc)
            dwPlayID = (DWORD)strtoul(__argv[++i], NULL, 10);
        else if (strcmp(__argv[i], "-exit") == 0 && i + 1 < __argc)
            dwExitAfter = (DWORD)strtoul(__argv[++i], NULL, 10);
        else
            pcszID = __argv[i];
    }

    bLogInit = OpenLog();
    QV_PROCESS_ERROR(bLogInit);

    memset(&Class, 0, sizeof(Class));
    Class.lpfnWndProc   = WindowProc;
    Class.hInstance     = hInstance;
    Class.hCursor       = LoadCursor(NULL, IDC_ARROW);
    Class.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    Class.lpszClassName = "QVNpcView";
    nRetCode = RegisterClassA(&Class);
    QVLOG_PROCESS_ERROR(nRetCode);
    s_View.hWnd = CreateWindowA("QVNpcView", NPCVIEW_TITLE, WS_OVERLAPPEDWINDOW, 0, 0, 1024, 720, NULL, NULL,
                                hInstance, NULL);
    QVLOG_PROCESS_ERROR(s_View.hWnd);

    nRetCode = Start(pcszID);
    if (!nRetCode)
    {
        QVLogPrintf(3, "npcview: start failed\n");
        goto Exit0;
    }
    if (dwPlayID)
    {
        nRetCode = s_pRepresent->m_Character.PlayAnimation(dwPlayID);
        QVLOG_PROCESS_ERROR(nRetCode);
    }

    // the viewer's frame: one tick a millisecond, each a frame move, a render
    // and the collectors' turn
    dwStart = GetTickCount();
    while (!s_View.bQuit)
    {
        while (PeekMessageA(&Msg, NULL, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&Msg);
            DispatchMessageA(&Msg);
        }
        if (s_View.bQuit)
            break;
        s_View.pi3DEngine->FrameMove();
        s_View.pi3DEngine->Render();
        ++s_pRepresent->m_dwFrame;
        s_pRepresent->m_SceneMgr.Activate();
        if (dwExitAfter && GetTickCount() - dwStart >= dwExitAfter)
            s_View.bQuit = TRUE;
        MsgWaitForMultipleObjectsEx(0, NULL, 1, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    QVLogPrintf(6, "<npcview Exit>\n");
    nExitCode = 0;
Exit0:
    Stop();
    if (s_View.hWnd)
        DestroyWindow(s_View.hWnd);
    if (bLogInit)
        QVLogUnInit(NULL);
    return nExitCode;
}
