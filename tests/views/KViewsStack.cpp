/*
 * Builds the file system, engine, represent context and the two views over one shared record,
 * g_ViewsStack, and takes them down again. KViewsStartStack goes first: it sets the file roots,
 * loads the libraries, then prepares s_pRepresent with its scene. KViewsCreateViews follows, since
 * the views are filled through that context. Each start step stores what it got before the next
 * one runs, so after a failure KViewsStopStack can release whatever exists. While both the engine
 * and s_pRepresent are there, the application's loop hook draws frames. Views are deleted before
 * the stack is stopped.
 */
#include "tests/views/KViewsStack.h"

#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent/KRepresent.h"
#include "views/KAnimationView.h"
#include "views/KCharacterView.h"

#include <stdio.h>
#include <string.h>
#include <windows.h>

KVIEWS_STACK g_ViewsStack;

// Answers TRUE even while the stack is not up, so the message loop also runs before a start and
// after KViewsStopStack has cleared both pointers.
BOOL KViewsApp::OnLoop()
{
    if (g_ViewsStack.pi3DEngine && s_pRepresent)
    {
        g_ViewsStack.pi3DEngine->FrameMove();
        g_ViewsStack.pi3DEngine->Render();
        // The FALSE leaves the background unerased, so the repaint does not wipe the frame just
        // rendered.
        InvalidateRect(m_hWnd, NULL, FALSE);
        ++s_pRepresent->m_dwFrame;
        s_pRepresent->m_SceneMgr.Activate();
    }
    return TRUE;
}

LRESULT KViewsApp::OnMessage(UINT uMsg, WPARAM, LPARAM)
{
    if (uMsg == WM_CLOSE)
        PostQuitMessage(0);
    return 0;
}

namespace
{

// Runs after the roots are set, because both list names are relative. A missing list is skipped,
// and a failure of the second one is logged without stopping the start: the function returns
// nothing to its caller.
void LoadPackageLists()
{
    int nRetCode = FALSE;

    g_SetFindFileMode(0);
    if (g_IsFileExist("package.ini"))
        g_LoadPackageFiles("package.ini", "NuvClient");
    if (g_IsFileExist("NewPackageList.txt"))
    {
        g_SetPackageVersion(1);
        nRetCode = QVPack_LoadPackageFiles("NewPackageList.txt", 4, 1);
        QVLOG_CHECK_ERROR(nRetCode);
    }
}

// Fills g_ViewsStack as it goes and cleans up nothing itself. If, say, the second export is
// missing, the library handle and the engine pointer are already recorded for KViewsStopStack.
BOOL Load3DEngine(const char* pcszDllFolder, HWND hWnd)
{
    BOOL                           bResult   = FALSE;
    HRESULT                        hrRetCode = E_FAIL;
    char                           szPath[MAX_PATH * 2];
    PFN_GET3DENGINEINTERFACE       pfnGet    = NULL;
    PFN_GET3DENGINEXLOGICINTERFACE pfnXLogic = NULL;

    snprintf(szPath, sizeof(szPath), "%sQV3DEngine.dll", pcszDllFolder);
    g_ViewsStack.h3DEngine = LoadLibraryA(szPath);
    QVLOG_PROCESS_ERROR(g_ViewsStack.h3DEngine);
    // The step through void* keeps compilers from warning about a cast between unlike function
    // pointer types.
    pfnGet = (PFN_GET3DENGINEINTERFACE)(void*)GetProcAddress(g_ViewsStack.h3DEngine, "Get3DEngineInterface");
    QVLOG_PROCESS_ERROR(pfnGet);
    hrRetCode = pfnGet(&g_ViewsStack.pi3DEngine);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);
    QVLOG_PROCESS_ERROR(g_ViewsStack.pi3DEngine);
    pfnXLogic = (PFN_GET3DENGINEXLOGICINTERFACE)(void*)GetProcAddress(g_ViewsStack.h3DEngine,
                                                                     "Get3DEngineXLogicInterface");
    QVLOG_PROCESS_ERROR(pfnXLogic);
    hrRetCode = pfnXLogic(&g_ViewsStack.pi3DEngineXLogic);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);
    hrRetCode = g_ViewsStack.pi3DEngine->Init(0, 4, hWnd, hWnd);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

// The represent object is kept in g_ViewsStack, but the loader goes out through ppiLoader and
// belongs to the caller, who must release it or hand it on.
BOOL LoadRepresent(const char* pcszDllFolder, IRLLoader** ppiLoader)
{
    BOOL                     bResult = FALSE;
    char                     szPath[MAX_PATH * 2];
    KRL_LOADER_PARAM         Param;
    PFN_CREATE_NUV_REPRESENT pfnCreateRepresent = NULL;
    PFN_CREATE_RL_LOADER     pfnCreateLoader    = NULL;

    memset(&Param, 0, sizeof(Param));
    Param.dwSize = sizeof(Param);
    snprintf(szPath, sizeof(szPath), "%sBraskRepresent.dll", pcszDllFolder);
    g_ViewsStack.hRepresent = LoadLibraryA(szPath);
    QVLOG_PROCESS_ERROR(g_ViewsStack.hRepresent);
    pfnCreateRepresent = (PFN_CREATE_NUV_REPRESENT)(void*)GetProcAddress(g_ViewsStack.hRepresent, "CreateNuvRepresent");
    QVLOG_PROCESS_ERROR(pfnCreateRepresent);
    g_ViewsStack.piRepresent = pfnCreateRepresent();
    QVLOG_PROCESS_ERROR(g_ViewsStack.piRepresent);
    pfnCreateLoader = (PFN_CREATE_RL_LOADER)(void*)GetProcAddress(g_ViewsStack.hRepresent, "CreateRLLoader");
    QVLOG_PROCESS_ERROR(pfnCreateLoader);
    *ppiLoader = pfnCreateLoader(&Param);
    QVLOG_PROCESS_ERROR(*ppiLoader);

    bResult = TRUE;
Exit0:
    return bResult;
}

}  // namespace

BOOL KViewsStartStack(const char* pcszClientFolder, const char* pcszDllFolder, HWND hWnd)
{
    BOOL       bResult   = FALSE;
    int        nRetCode  = FALSE;
    HRESULT    hrRetCode = E_FAIL;
    IRLLoader* piLoader  = NULL;

    // Cleared before anything can fail, so that KViewsStopStack finds NULL for every stage that
    // was not reached.
    memset(&g_ViewsStack, 0, sizeof(g_ViewsStack));
    g_SetRootPath(NULL);
    g_SetFilePath("");
    g_SetPriorRootPath(pcszClientFolder);
    LoadPackageLists();

    nRetCode = Load3DEngine(pcszDllFolder, hWnd);
    QVLOG_PROCESS_ERROR(nRetCode);
    nRetCode = LoadRepresent(pcszDllFolder, &piLoader);
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = KRepresent::Init();
    QVLOG_PROCESS_ERROR(nRetCode);
    // The context takes over the loader here. The local pointer is cleared at once, or a later
    // failure would release the loader a second time at Exit0.
    s_pRepresent->m_piLoader = piLoader;
    piLoader = NULL;
    nRetCode = s_pRepresent->Attach3DEngine(g_ViewsStack.pi3DEngine, g_ViewsStack.pi3DEngine->GetModelManager(),
                                            g_ViewsStack.pi3DEngine->GetAuxiliaryManager(),
                                            g_ViewsStack.pi3DEngineXLogic);
    QVLOG_PROCESS_ERROR(nRetCode);
    nRetCode = s_pRepresent->m_CharacterMgr.Init();
    QVLOG_PROCESS_ERROR(nRetCode);
    nRetCode = s_pRepresent->m_Backup.Init();
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = s_pRepresent->InitContext();
    QVLOG_PROCESS_ERROR(nRetCode);
    hrRetCode = s_pRepresent->NewScene();
    QVLOG_COM_PROCESS_ERROR(hrRetCode);
    hrRetCode = s_pRepresent->AddSceneOutputWindow(hWnd);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);
    // The camera stands 42.7, 42.028 and 440.95 units from the point it looks at along the three
    // axes, about 445 units in a straight line.
    hrRetCode = s_pRepresent->SetLookAtPosition(6853.0f, 650.0f, 5670.0f);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);
    hrRetCode = s_pRepresent->SetPosition(6810.3f, 692.028f, 5229.05f);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);
    nRetCode = s_pRepresent->m_Character.AttachScene(s_pRepresent->LookupScene());
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    // Still set only when the start failed between the loader's creation and its handover to
    // s_pRepresent.
    if (piLoader)
        piLoader->Release();
    return bResult;
}

void KViewsStopStack()
{
    // The context goes before the libraries, as it works with objects that come from them. Its
    // pointer is set to NULL, so a second call skips this block.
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
    // An object must be released before its library is freed, because the code of its Release
    // lives in that library. The engine below follows the same order.
    if (g_ViewsStack.piRepresent)
        g_ViewsStack.piRepresent->Release();
    if (g_ViewsStack.hRepresent)
        FreeLibrary(g_ViewsStack.hRepresent);
    if (g_ViewsStack.pi3DEngine)
        g_ViewsStack.pi3DEngine->Release();
    if (g_ViewsStack.h3DEngine)
        FreeLibrary(g_ViewsStack.h3DEngine);
    memset(&g_ViewsStack, 0, sizeof(g_ViewsStack));
}

// On failure it leaves what was made in place; KViewsDeleteViews copes with one view, both or
// none, and with a view that has no window.
BOOL KViewsCreateViews(HINSTANCE hInstance, HWND hParent)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    QVLOG_PROCESS_ERROR(KCharacterView::Create());
    nRetCode = s_CharacterView->Init(hInstance, hParent);
    QVLOG_PROCESS_ERROR(nRetCode);
    QVLOG_PROCESS_ERROR(KAnimationView::Create());
    nRetCode = s_AnimationView->Init(hInstance, hParent);
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

void KViewsDeleteViews()
{
    // the program never destroys them; the tests make new ones each time
    if (s_CharacterView)
    {
        // Destroying the main window also destroys the list control inside it, as Windows takes
        // child windows down with their parent.
        if (s_CharacterView->m_ListView.m_hMainWindow)
            DestroyWindow(s_CharacterView->m_ListView.m_hMainWindow);
        delete s_CharacterView;
    }
    if (s_AnimationView)
    {
        if (s_AnimationView->m_ListView.m_hMainWindow)
            DestroyWindow(s_AnimationView->m_ListView.m_hMainWindow);
        delete s_AnimationView;
    }
}

std::string KViewsExeFolder()
{
    char szPath[MAX_PATH];
    DWORD dwLength = GetModuleFileNameA(NULL, szPath, MAX_PATH);
    // A length of MAX_PATH means the path was cut off, and 0 means the call failed; both give an
    // empty path. The search below then finds nothing, npos + 1 wraps to 0, and the result is an
    // empty string.
    std::string strPath(szPath, dwLength < MAX_PATH ? dwLength : 0);
    return strPath.substr(0, strPath.find_last_of("\\/") + 1);
}

std::string KViewsBinFolderOfTests()
{
    std::string strTests = KViewsExeFolder();
    strTests.resize(strTests.size() - 1);
    return strTests.substr(0, strTests.find_last_of("\\/") + 1) + "bin\\";
}
