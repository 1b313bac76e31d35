// engineview: a small window onto the stand-in engine, for a person to look
// at a model without the represent layer, and the yardstick of the engine's
// cost at rest (bench/rest/measure.sh). Run it in a client folder:
//
//   engineview MESH [ANIMATION] [options]
//     -name TEXT        caption line 3 (default: the mesh's file name)
//     -title TEXT       caption line 2, shown as <TEXT>
//     -height H         caption height above the feet (default 210)
//     -socket S MESH [MATERIAL]   a model on socket S of the mesh (repeatable)
//     -effect S FILE    a looping effect on socket S (repeatable)
//     -material FILE    the mesh's material; -tint T   its tint (table 1)
//     -scale F          the mesh's scale (default 1)
//     -nocaption        no captions (as the viewer shows an NPC without a record)
//     -parteffects      each part's material also plays as an effect on the part, as in the viewer
//     -exit MS          close after MS milliseconds (for screenshots)
//
// The map "data/source/maps/divedo/divedo.Map" is the scene; the camera
// starts where the viewer's does. Right-drag orbits, the wheel zooms, as in
// the viewer; the frame is the viewer's (QVWin32App).
#include "app/QVWin32App.h"
#include "client/QVClientSetup.h"
#include "client/QVSystem.h"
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

IQV3DCamera* s_piCamera   = NULL;
int          s_nLastX     = 0;
int          s_nLastY     = 0;

QV3DVECTOR Add(QV3DVECTOR a, QV3DVECTOR b) { return QV3DVECTOR{a.x + b.x, a.y + b.y, a.z + b.z}; }
QV3DVECTOR Sub(QV3DVECTOR a, QV3DVECTOR b) { return QV3DVECTOR{a.x - b.x, a.y - b.y, a.z - b.z}; }
QV3DVECTOR Mul(QV3DVECTOR a, float f) { return QV3DVECTOR{a.x * f, a.y * f, a.z * f}; }
float      Len(QV3DVECTOR a) { return sqrtf(a.x * a.x + a.y * a.y + a.z * a.z); }

// the viewer's orbit: the eye turns around the look-at point at its distance
void Turn(int x, int y)
{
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
    if (l2 > 0.0f)
        s_piCamera->SetPosition(Sub(L, Mul(D2, d / l2)), 0);
}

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

struct KSOCKET_ARG
{
    std::string strSocket, strMesh, strMaterial;
    BOOL        bEffect;
};


// The viewer's frame (QVWin32App) with the engine's frame in OnLoop: the
// pacing, the wait and the message drain are the viewer's own.
class KEngineView : public QVWin32App
{
public:
    BOOL    OnInit() override;
    void    OnExit() override;
    BOOL    OnLoop() override;
    void    OnPaint(BOOL bEmptyClient) override {}
    BOOL    OnPreMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override { return FALSE; }
    LRESULT OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    void PlayEffect(IQV3DModel* piEffect);

    HMODULE                  m_hEngine    = NULL;
    IQV3DEngineManager*      m_piEngine   = NULL;
    IQV3DScene*              m_piScene    = NULL;
    IQV3DModel*              m_piNpc      = NULL;
    std::vector<IQV3DModel*> m_apAttached;
    int                      m_nOutput    = -1;
    int                      m_nExitAfter = 0;
    DWORD                    m_dwStart    = 0;
};

BOOL KEngineView::OnInit()
{
    std::string strMesh, strAnimation, strName, strTitle, strMaterial;
    float       fHeight = 210.0f;
    float       fScale  = 1.0f;
    BOOL        bCaption = TRUE;
    BOOL        bPartEffects = FALSE;
    int         nTint   = 0;
    std::vector<KSOCKET_ARG> aSocket;
    int         argc = __argc;
    char**      argv = __argv;

    for (int i = 1; i < argc; ++i)
    {
        std::string strArg = argv[i];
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
        else if (strArg == "-scale")
            fScale = (float)atof(Next());
        else if (strArg == "-nocaption")
            bCaption = FALSE;
        else if (strArg == "-parteffects")
            bPartEffects = TRUE;
        else if (strArg == "-exit")
            m_nExitAfter = atoi(Next());
        else if (strArg == "-socket" || strArg == "-effect")
        {
            KSOCKET_ARG Socket;
            Socket.bEffect   = strArg == "-effect";
            Socket.strSocket = Next();
            Socket.strMesh   = Next();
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
                        "                  [-scale F] [-nocaption] [-parteffects] [-socket S MESH [MATERIAL]] [-effect S FILE] [-exit MS]\n");
        return FALSE;
    }
    if (strName.empty())
        strName = strMesh.substr(strMesh.find_last_of("\\/") + 1);

    // the current folder is the client folder
    char szCurrent[MAX_PATH];
    char szExePath[nExePathBufferSize];
    GetCurrentDirectoryA(MAX_PATH, szCurrent);
    PrepareClientFiles((std::string(szCurrent) + "\\").c_str());
    if (!GetExeFilePath(szExePath))
        return FALSE;

    SetTitle("engineview");
    // the viewer's hover time: each hover re-arms the frame's mouse tracking,
    // a few server round trips that the yardstick pays as often as the viewer
    m_nHoverTime = 200;
    ShowWindow(m_hWnd, SW_SHOWNORMAL);

    m_hEngine = LoadLibraryA((std::string(szExePath) + "QV3DEngine.dll").c_str());
    PFN_GET3DENGINEINTERFACE pfnGet = m_hEngine ? (PFN_GET3DENGINEINTERFACE)(void*)GetProcAddress(m_hEngine, "Get3DEngineInterface") : NULL;
    if (!pfnGet || FAILED(pfnGet(&m_piEngine)) || !m_piEngine)
    {
        fprintf(stderr, "engineview: QV3DEngine.dll could not be started\n");
        OnExit();
        return FALSE;
    }
    QV3DEngineContext Context = {};
    Context.fNearPlane = 50.0f;
    QV3DSceneLoadOption Option = {};
    m_piEngine->Init(0, 4, m_hWnd, m_hWnd);
    m_piEngine->SetContext(&Context);
    m_piEngine->NewScene(1, &m_piScene);
    if (FAILED(m_piScene->LoadFromFile("data/source/maps/divedo/divedo.Map", 0, 6, &Option, NULL)))
        fprintf(stderr, "engineview: no map, the default ground is shown\n");
    m_piScene->AddOutputWindow("engineview", m_hWnd, 0, 0, &m_nOutput);
    s_piCamera = m_piScene->GetCamera();
    s_piCamera->SetLookAtPosition(QV3DVECTOR{6853.0f, 650.0f, 5670.0f}, 0);
    s_piCamera->SetPosition(QV3DVECTOR{6810.3f, 692.028f, 5229.05f}, 0);

    IQV3DModelManager* piModels = m_piEngine->GetModelManager();
    if (FAILED(piModels->LoadResourceFromFile(strMesh.c_str(), 0, 0x438, &m_piNpc)))
    {
        fprintf(stderr, "engineview: %s could not be loaded (see logs/)\n", strMesh.c_str());
        m_piNpc = NULL;
        OnExit();
        return FALSE;
    }
    QV3DVECTOR vAt = {6853.0f, 530.0f, 5670.0f};
    QV3DCOLORVALUE Green = {0x24 / 255.0f, 0xDB / 255.0f, 0x2B / 255.0f, 1.0f};
    m_piNpc->SetTranslation(&vAt);
    if (!strMaterial.empty())
        m_piNpc->LoadMaterialFromFile(strMaterial.c_str(), 8);
    if (fScale != 1.0f)
    {
        QV3DVECTOR vScale = {fScale, fScale, fScale};
        m_piNpc->SetScaling(&vScale);
    }
    m_piNpc->SetDetail(1, nTint);                   // the represent layer's tint table
    if (bCaption)
    {
        m_piNpc->SetCaption(3, strName.c_str());
        m_piNpc->SetCaptionVisible(3, TRUE);
        m_piNpc->SetCaptionColor(3, &Green);
    }
    if (bCaption && !strTitle.empty())
    {
        m_piNpc->SetCaption(2, strTitle.c_str());
        m_piNpc->SetCaptionVisible(2, TRUE);
        m_piNpc->SetCaptionColor(2, &Green);
    }
    m_piNpc->SetCaptionHeight(fHeight);
    m_piScene->AddRenderEntity(m_piNpc, 2, TRUE, 1);
    QV3DANIMATION_RANGE Range = {0, 0};
    if (!strAnimation.empty() && FAILED(m_piNpc->PlayAnimation(2, strAnimation.c_str(), 1.0f, 0, &Range, 0, 0)))
        fprintf(stderr, "engineview: %s could not be played (see logs/)\n", strAnimation.c_str());
    for (const KSOCKET_ARG& Socket : aSocket)
    {
        IQV3DModel* piModel = NULL;
        if (FAILED(piModels->LoadResourceFromFile(Socket.strMesh.c_str(), 0, 0x438, &piModel)))
            continue;
        if (!Socket.strMaterial.empty())
            piModel->LoadMaterialFromFile(Socket.strMaterial.c_str(), 8);
        if (FAILED(piModel->BindToSocket(m_piNpc, Socket.strSocket.c_str())))
            fprintf(stderr, "engineview: no socket %s\n", Socket.strSocket.c_str());
        if (Socket.bEffect)
            PlayEffect(piModel);
        else
            piModel->SetDetail(1, nTint);
        m_apAttached.push_back(piModel);
        // as the viewer's model layer does: a part's material also plays as
        // a looping effect bound to the part's root
        IQV3DModel* piEffect = NULL;
        if (bPartEffects && !Socket.bEffect && !Socket.strMaterial.empty() &&
            SUCCEEDED(piModels->LoadResourceFromFile(Socket.strMaterial.c_str(), 0, 0x438, &piEffect)))
        {
            piEffect->BindToBone(piModel, "");
            PlayEffect(piEffect);
            m_apAttached.push_back(piEffect);
        }
    }
    m_dwStart = GetTickCount();
    return TRUE;
}

// An effect as the viewer's model layer has it: a render entity that cannot
// be picked (drawn with the model it is bound to), looping its own animation.
void KEngineView::PlayEffect(IQV3DModel* piEffect)
{
    QV3DANIMATION_RANGE Range = {0, 0};
    m_piScene->AddRenderEntity(piEffect, 2, FALSE, 1);
    piEffect->PlayAnimation(0, "", 1.0f, 0, &Range, 0, 0);
}

BOOL KEngineView::OnLoop()
{
    m_piEngine->FrameMove();
    m_piEngine->Render();
    return m_nExitAfter <= 0 || GetTickCount() - m_dwStart < (DWORD)m_nExitAfter;
}

void KEngineView::OnExit()
{
    for (IQV3DModel* piModel : m_apAttached)
    {
        piModel->UnBind();
        piModel->Release();
    }
    m_apAttached.clear();
    if (m_piNpc)
    {
        m_piScene->RemoveRenderEntity(m_piNpc, 2, TRUE);
        m_piNpc->Release();
        m_piNpc = NULL;
    }
    if (m_piScene)
    {
        m_piScene->RemoveOutputWindow(m_nOutput);
        m_piEngine->RemoveScene(m_piScene);
        m_piScene = NULL;
    }
    s_piCamera = NULL;
    if (m_piEngine)
    {
        m_piEngine->Release();
        m_piEngine = NULL;
    }
    if (m_hEngine)
    {
        FreeLibrary(m_hEngine);
        m_hEngine = NULL;
    }
    ClearClientPackages();
}

LRESULT KEngineView::OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_RBUTTONDOWN:
        s_nLastX = LOWORD(lParam);
        s_nLastY = HIWORD(lParam);
        break;
    case WM_MOUSEMOVE:
        if (wParam == MK_RBUTTON && s_piCamera)
        {
            Turn(LOWORD(lParam), HIWORD(lParam));
            s_nLastX = LOWORD(lParam);
            s_nLastY = HIWORD(lParam);
        }
        break;
    case WM_MOUSEWHEEL:
        if (s_piCamera)
            Zoom((short)HIWORD(wParam) > 0);
        break;
    }
    return 0;
}

KEngineView s_EngineView;

}  // namespace
