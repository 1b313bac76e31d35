// engineview: a small window onto the stand-in engine, for a person to look
// at a model before the viewer exists. Run it in a client folder:
//
//   engineview MESH [ANIMATION] [options]
//     -name TEXT        caption line 3 (default: the mesh's file name)
//     -title TEXT       caption line 2, shown as <TEXT>
//     -height H         caption height above the feet (default 210)
//     -socket S MESH [MATERIAL]   a model on socket S of the mesh (repeatable)
//     -effect S FILE    a looping effect on socket S (repeatable)
//     -material FILE    the mesh's material; -tint T   its tint (table 1)
//     -exit MS          close after MS milliseconds (for screenshots)
//
// The map "data/source/maps/divedo/divedo.Map" is the scene; the camera
// starts where the viewer's does. Right-drag orbits, the wheel zooms.
#include "platform/QV3DEngine.h"
#include "platform/QVBase.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include <windows.h>

namespace
{

// Shared by main and the window procedure. It stays NULL until main has a scene to take the camera
// from, but CreateWindowA already sends messages before that, so the mouse handlers test it first.
IQV3DCamera* s_piCamera   = NULL;
// The mouse position in client coordinates at the last drag step; Turn works on the difference
// from it, not on the distance from where the drag began.
int          s_nLastX     = 0;
int          s_nLastY     = 0;
BOOL         s_bDragging  = FALSE;

QV3DVECTOR Add(QV3DVECTOR a, QV3DVECTOR b) { return QV3DVECTOR{a.x + b.x, a.y + b.y, a.z + b.z}; }
QV3DVECTOR Sub(QV3DVECTOR a, QV3DVECTOR b) { return QV3DVECTOR{a.x - b.x, a.y - b.y, a.z - b.z}; }
QV3DVECTOR Mul(QV3DVECTOR a, float f) { return QV3DVECTOR{a.x * f, a.y * f, a.z * f}; }
float      Len(QV3DVECTOR a) { return sqrtf(a.x * a.x + a.y * a.y + a.z * a.z); }

// the viewer's orbit: the eye turns around the look-at point at its distance
void Turn(int x, int y)
{
    // The eye-to-target vector D is pushed sideways in proportion to its length d, then scaled
    // back to d, so the distance is kept and a pixel turns the same angle at any zoom. With unit
    // direction vectors, d = 445 and dx = 10 push it by 0.005 * 445 * 10 = 22.25 units, about 0.05
    // radians.
    QV3DVECTOR U, L, R, P;
    s_piCamera->GetUpDirection(&U);
    s_piCamera->GetLookAtPosition(&L);
    s_piCamera->GetRightDirection(&R);
    s_piCamera->GetPosition(&P);
    float      dx = (float)(x - s_nLastX), dy = (float)(y - s_nLastY);
    QV3DVECTOR D  = Sub(L, P);
    float      d  = Len(D);
    QV3DVECTOR D2 = Add(D, Mul(Sub(Mul(R, dx), Mul(U, dy)), 0.005f * d));
    float      l2 = Len(D2);
    // With the eye on the look-at point there is no direction to turn, and the division would be
    // by zero; the camera then stays where it is.
    if (l2 > 0.0f)
        s_piCamera->SetPosition(Sub(L, Mul(D2, d / l2)), 0);
}

// Moves the eye 40 units along its line to the look-at point for each wheel message, however large
// the wheel delta is. From the starting distance of about 445, one step in gives 405.
void Zoom(BOOL bAway)
{
    QV3DVECTOR P, L;
    s_piCamera->GetPosition(&P);
    s_piCamera->GetLookAtPosition(&L);
    QV3DVECTOR V = Sub(P, L);
    float      l = Len(V);
    if (l > 0.0f)
        s_piCamera->SetPosition(bAway ? Add(P, Mul(V, 40.0f / l)) : Sub(P, Mul(V, 40.0f / l)), 0);
}

LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_RBUTTONDOWN:
        s_bDragging = TRUE;
        // The cast to short keeps the sign: under capture the mouse can be left of or above the
        // client area, where LOWORD alone would turn -1 into 65535.
        s_nLastX    = (short)LOWORD(lParam);
        s_nLastY    = (short)HIWORD(lParam);
        // Capture keeps the moves and the button's release coming here when the pointer leaves the
        // window; otherwise a release outside would leave s_bDragging set.
        SetCapture(hWnd);
        return 0;
    case WM_RBUTTONUP:
        s_bDragging = FALSE;
        ReleaseCapture();
        return 0;
    case WM_MOUSEMOVE:
        if (s_bDragging && s_piCamera)
        {
            Turn((short)LOWORD(lParam), (short)HIWORD(lParam));
            // Each move becomes the origin of the next one, as Turn has already applied the
            // difference to the camera.
            s_nLastX = (short)LOWORD(lParam);
            s_nLastY = (short)HIWORD(lParam);
        }
        return 0;
    case WM_MOUSEWHEEL:
        // The high word is the signed wheel delta; negative means the wheel was rolled toward the
        // user, which moves the eye away.
        if (s_piCamera)
            Zoom((short)HIWORD(wParam) < 0);
        return 0;
    case WM_PAINT:
    {
        // Nothing is drawn here, since main's loop renders. The pair only validates the window:
        // without it WM_PAINT would be delivered again and again, and main's drain loop would not
        // run empty.
        PAINTSTRUCT Paint;
        BeginPaint(hWnd, &Paint);
        EndPaint(hWnd, &Paint);
        return 0;
    }
    case WM_DESTROY:
        // Both ways of closing, by the user and by -exit, come through here; the WM_QUIT it posts
        // is what ends main's loop.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// One -socket or -effect option, kept until the main model is loaded and can be bound to.
// strMaterial stays empty for an effect.
struct KSOCKET_ARG
{
    std::string strSocket, strMesh, strMaterial;
    BOOL        bEffect;
};

// The folder of the exe with its trailing separator, so a file name can be appended directly. The
// current directory will not do for the engine DLL, because that is the client folder.
std::string ProgramFolder()
{
    char szPath[MAX_PATH];
    DWORD dwSize = GetModuleFileNameA(NULL, szPath, MAX_PATH);
    std::string strPath(szPath, dwSize);
    return strPath.substr(0, strPath.find_last_of("\\/") + 1);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string strMesh, strAnimation, strName, strTitle, strMaterial;
    float       fHeight = 210.0f;
    int         nTint = 0, nExitAfter = 0;
    std::vector<KSOCKET_ARG> aSocket;

    for (int i = 1; i < argc; ++i)
    {
        std::string strArg = argv[i];
        // Takes the following word and moves i past it. At the end of the line it yields "", which
        // atof and atoi read as 0.
        auto Next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (strArg == "-name")
            strName = Next();
        else if (strArg == "-title")
            strTitle = std::string("<") + Next() + ">";
        else if (strArg == "-height")
            fHeight = (float)atof(Next());
        else if (strArg == "-material")
            strMaterial = Next();
        else if (strArg == "-tint")
            nTint = atoi(Next());
        else if (strArg == "-exit")
            nExitAfter = atoi(Next());
        else if (strArg == "-socket" || strArg == "-effect")
        {
            KSOCKET_ARG Socket;
            Socket.bEffect   = strArg == "-effect";
            Socket.strSocket = Next();
            Socket.strMesh   = Next();
            // Any next word without a leading '-' is taken as the material, so the main mesh must
            // come before a -socket that has none, or after another option.
            if (!Socket.bEffect && i + 1 < argc && argv[i + 1][0] != '-')
                Socket.strMaterial = Next();
            aSocket.push_back(Socket);
        }
        else if (strMesh.empty())
            strMesh = strArg;
        else if (strAnimation.empty())
            strAnimation = strArg;
    }
    if (strMesh.empty())
    {
        fprintf(stderr, "usage: engineview MESH [ANIMATION] [-name T] [-title T] [-height H] [-material F] [-tint N]\n"
                        "                  [-socket S MESH [MATERIAL]] [-effect S FILE] [-exit MS]\n");
        return 2;
    }
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // used.
    if (strName.empty())
        strName = strMesh.substr(strMesh.find_last_of("\\/") + 1);

    QVLOG_PARAM LogParam = {};
    snprintf(LogParam.szPath, sizeof(LogParam.szPath), "logs");
    snprintf(LogParam.szIdent, sizeof(LogParam.szIdent), "engineview");
    QVLogInit(&LogParam, NULL);
    g_SetRootPath(NULL);
    g_SetFilePath("");
    char szCurrent[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, szCurrent);
    g_SetPriorRootPath((std::string(szCurrent) + "\\").c_str());

    WNDCLASSA Class = {};
    Class.lpfnWndProc   = WindowProc;
    Class.hInstance     = GetModuleHandleA(NULL);
    Class.hCursor       = LoadCursor(NULL, IDC_ARROW);
    Class.lpszClassName = "QVEngineView";
    RegisterClassA(&Class);
    HWND hWnd = CreateWindowA("QVEngineView", "engineview", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1024, 720, NULL, NULL,
                              Class.hInstance, NULL);

    HMODULE hEngine = LoadLibraryA((ProgramFolder() + "QV3DEngine.dll").c_str());
    // A missing DLL leaves pfnGet NULL as well, so the one test below covers both failures.
    PFN_GET3DENGINEINTERFACE pfnGet = hEngine ? (PFN_GET3DENGINEINTERFACE)(void*)GetProcAddress(hEngine, "Get3DEngineInterface") : NULL;
    IQV3DEngineManager* piEngine = NULL;
    IQV3DScene*         piScene  = NULL;
    IQV3DModel*         piNpc    = NULL;
    std::vector<IQV3DModel*> apAttached;
    int nOutput = -1;
    if (!hWnd || !pfnGet || FAILED(pfnGet(&piEngine)) || !piEngine)
    {
        fprintf(stderr, "engineview: QV3DEngine.dll could not be started\n");
        return 1;
    }
    QV3DEngineContext Context = {};
    Context.fNearPlane = 50.0f;
    QV3DSceneLoadOption Option = {};
    piEngine->Init(0, 4, hWnd, hWnd);
    piEngine->SetContext(&Context);
    piEngine->NewScene(1, &piScene);
    if (FAILED(piScene->LoadFromFile("data/source/maps/divedo/divedo.Map", 0, 6, &Option, NULL)))
        fprintf(stderr, "engineview: no map, the default ground is shown\n");
    piScene->AddOutputWindow("engineview", hWnd, 0, 0, &nOutput);
    s_piCamera = piScene->GetCamera();
    // The start has the eye about 445 units from this point and 42 above it.
    s_piCamera->SetLookAtPosition(QV3DVECTOR{6853.0f, 650.0f, 5670.0f}, 0);
    s_piCamera->SetPosition(QV3DVECTOR{6810.3f, 692.028f, 5229.05f}, 0);

    IQV3DModelManager* piModels = piEngine->GetModelManager();
    if (FAILED(piModels->LoadResourceFromFile(strMesh.c_str(), 0, 0x438, &piNpc)))
    {
        fprintf(stderr, "engineview: %s could not be loaded (see logs/)\n", strMesh.c_str());
        return 1;
    }
    // Directly below the look-at point, 650 - 530 = 120 units lower, so the orbit turns around the
    // model's body and not its feet.
    QV3DVECTOR vAt = {6853.0f, 530.0f, 5670.0f};
    QV3DCOLORVALUE Green = {0x24 / 255.0f, 0xDB / 255.0f, 0x2B / 255.0f, 1.0f};
    piNpc->SetTranslation(&vAt);
    if (!strMaterial.empty())
        piNpc->LoadMaterialFromFile(strMaterial.c_str(), 8);
    // Without -tint, or with a value that atoi reads as 0, both table and tint are 0.
    piNpc->SetDetail(nTint ? 1 : 0, nTint);
    piNpc->SetCaption(3, strName.c_str());
    piNpc->SetCaptionVisible(3, TRUE);
    piNpc->SetCaptionColor(3, &Green);
    if (!strTitle.empty())
    {
        piNpc->SetCaption(2, strTitle.c_str());
        piNpc->SetCaptionVisible(2, TRUE);
        piNpc->SetCaptionColor(2, &Green);
    }
    piNpc->SetCaptionHeight(fHeight);
    piScene->AddRenderEntity(piNpc, 2, TRUE, 1);
    QV3DANIMATION_RANGE Range = {0, 0};
    if (!strAnimation.empty() && FAILED(piNpc->PlayAnimation(2, strAnimation.c_str(), 1.0f, 0, &Range, 0, 0)))
        fprintf(stderr, "engineview: %s could not be played (see logs/)\n", strAnimation.c_str());
    // Extras are optional: one that fails to load is skipped, and the rest are still tried.
    for (const KSOCKET_ARG& Socket : aSocket)
    {
        IQV3DModel* piModel = NULL;
        if (FAILED(piModels->LoadResourceFromFile(Socket.strMesh.c_str(), 0, 0x438, &piModel)))
            continue;
        if (!Socket.strMaterial.empty())
            piModel->LoadMaterialFromFile(Socket.strMaterial.c_str(), 8);
        if (FAILED(piModel->BindToSocket(piNpc, Socket.strSocket.c_str())))
            fprintf(stderr, "engineview: no socket %s\n", Socket.strSocket.c_str());
        if (Socket.bEffect)
            piModel->PlayAnimation(0, "", 1.0f, 0, &Range, 0, 0);
        // Kept even when the binding failed, because the loaded model must still be released at
        // shutdown.
        apAttached.push_back(piModel);
    }

    // the viewer's pacing (app/QVWin32App.cpp): a 1 ms waitable timer, and
    // FrameMove + Render on each of its ticks
    HANDLE hTimer = CreateWaitableTimer(NULL, FALSE, NULL);
    if (!hTimer)
    {
        fprintf(stderr, "engineview: no timer\n");
        return 1;
    }
    LARGE_INTEGER DueTime;
    // Negative means relative to now, in units of 100 ns: 625,000 * 100 ns = 62.5 ms. The period
    // passed below is in milliseconds instead.
    DueTime.QuadPart = -625000;   // the first tick in 62.5 ms, then one each millisecond
    SetWaitableTimer(hTimer, &DueTime, 1, NULL, NULL, FALSE);
    // Taken after all loading, so -exit does not count the load time.
    DWORD dwStart  = GetTickCount();
    BOOL  bRunning = TRUE;
    while (bRunning)
    {
        // WAIT_OBJECT_0 is the timer, and one above it means messages. The timer resets itself
        // when a wait takes it, so ticks missed during a long frame merge into one.
        DWORD dwWait = MsgWaitForMultipleObjectsEx(1, &hTimer, INFINITE, QS_ALLEVENTS, 0);
        BOOL  bDrain = dwWait == WAIT_OBJECT_0 + 1;
        if (dwWait == WAIT_OBJECT_0)
        {
            piEngine->FrameMove();
            piEngine->Render();
            // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to
            // 0x100 it is 512 ms.
            if (nExitAfter > 0 && GetTickCount() - dwStart >= (DWORD)nExitAfter)
            {
                // Cleared so that a further frame before WM_QUIT is read does not destroy the
                // window a second time.
                nExitAfter = 0;
                DestroyWindow(hWnd);
            }
            // a frame that outlasts the period finds the timer signalled again
            bDrain = HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0;
        }
        else if (!bDrain)
            Sleep(10);   // a failed wait returns at once
        MSG Msg;
        // The queue has to be emptied completely: the wait above wakes only for input that is new
        // since the queue was last looked at, so a message left behind could sit there until
        // another arrives.
        while (bDrain && PeekMessageA(&Msg, NULL, 0, 0, PM_REMOVE))
        {
            if (Msg.message == WM_QUIT)
            {
                bRunning = FALSE;
                continue;
            }
            TranslateMessage(&Msg);
            DispatchMessageA(&Msg);
        }
    }
    CloseHandle(hTimer);
    // The attached models go first, while the model they are bound to still exists.
    for (IQV3DModel* piModel : apAttached)
    {
        piModel->UnBind();
        piModel->Release();
    }
    piScene->RemoveRenderEntity(piNpc, 2, TRUE);
    piNpc->Release();
    piScene->RemoveOutputWindow(nOutput);
    piEngine->RemoveScene(piScene);
    piEngine->Release();
    // Only after the last Release, since the code behind the engine's interfaces lives in this
    // DLL.
    FreeLibrary(hEngine);
    QVLogUnInit(NULL);
    return 0;
}
