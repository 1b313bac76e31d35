// The engine manager, the model manager, the X-logic object, the two exports
// and what the stand-in offers its own tests (QV3DEngineStandin.h).
#include "standin/engine/KEngine.h"
#include "standin/engine/KEngineResources.h"
#include "standin/engine/KPresenter.h"
#include "standin/engine/KTrace.h"

#include "platform/QVBase.h"

#include <algorithm>
#include <chrono>

#ifndef E_NOTIMPL
#define E_NOTIMPL ((HRESULT)0x80004001L)
#endif

// The auxiliary manager is opaque to the viewer; the stand-in has nothing in it.
class IQV3DAuxiliaryManager
{
public:
    int m_nReserved = 0;
};

namespace
{

// Shared by the exports, the managers, the trace helpers and the test hooks. It outlives the
// manager: a clock or file reader set through the hooks stays in place when the manager is
// released and a new one is made.
KEngineState          s_State;
KEngineXLogic         s_XLogic;
IQV3DAuxiliaryManager s_AuxiliaryManager;

const KTraceRaw s_E  = {"E"};
const KTraceRaw s_MM = {"MM"};
const KTraceRaw s_Out = {"out"};

// Numbers windows in the order they are first seen, so a trace does not depend on handle values.
// The first handle becomes W1 (empty map, 0 + 1), the second W2, and a repeated handle keeps its
// number until a new manager clears the map.
KTraceRaw WindowArg(HWND hWnd)
{
    if (!hWnd)
        return KTraceRaw{"null"};
    std::map<const void*, int>& IDs = s_State.WindowID;
    auto it = IDs.find(hWnd);
    if (it == IDs.end())
        it = IDs.insert(std::make_pair((const void*)hWnd, (int)IDs.size() + 1)).first;
    return KTraceRaw{"W" + std::to_string(it->second)};
}

// The argument is only compared with the live scenes, never dereferenced, so a pointer to a scene
// already removed gives "S?" instead of a read of freed memory.
KTraceRaw SceneArg(const IQV3DScene* pScene)
{
    if (!pScene)
        return KTraceRaw{"null"};
    for (KEngineScene* p : s_State.pManager ? s_State.pManager->m_apScene : std::vector<KEngineScene*>())
        if (p == pScene)
            return KTraceRaw{p->TraceID()};
    return KTraceRaw{"S?"};
}

DWORD SteadyClock()
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days. Callers should use
    // unsigned differences between two readings, not compare the readings themselves.
    return (DWORD)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Defines one stub that traces its call and fails with E_NOTIMPL. With N = 3 on the manager it
// defines KEngineManager::Reserved3, traced as "IQV3DEngineManager::Reserved3".
#define QV3D_RESERVED(Class, Interface, Self, N)                            \
    HRESULT Class::Reserved##N()                                            \
    {                                                                       \
        KTraceCall(#Interface "::Reserved" #N, Self);                       \
        return E_NOTIMPL;                                                   \
    }

KEngineState& KGetEngineState() { return s_State; }

// Looks an address up in the list of live models without dereferencing it, so a stale pointer
// gives null. The comparison is on raw addresses: an IQV3DModel pointer matches only while that
// base sits at the start of KEngineModel.
KEngineModel* KFindModel(const void* pvModel)
{
    if (!pvModel)
        return nullptr;
    for (KEngineModel* pModel : s_State.apModel)
        if (pModel == pvModel)
            return pModel;
    return nullptr;
}

DWORD KEngineNow() { return s_State.pfnClock ? s_State.pfnClock() : SteadyClock(); }

// ---------------------------------------------------------------- X-logic, model manager

HRESULT KEngineXLogic::Reserved0()
{
    KTraceCall("IQV3DEngineXLogic::Reserved0", KTraceRaw{"X"});
    return E_NOTIMPL;
}

QV3D_RESERVED(KEngineModelManager, IQV3DModelManager, s_MM, 0)
QV3D_RESERVED(KEngineModelManager, IQV3DModelManager, s_MM, 1)

HRESULT KEngineModelManager::LoadResourceFromFile(const char* pcszFilePath, DWORD dwFlags, DWORD dwOption,
                                                  IQV3DModel** ppModel)
{
    KTraceCall("IQV3DModelManager::LoadResourceFromFile", s_MM, pcszFilePath, dwFlags, dwOption, s_Out);
    std::shared_ptr<const KMeshData>   pMesh;
    std::shared_ptr<const KEffectData> pEffect;

    // Bad arguments leave *ppModel untouched; a file that fails to load leaves it null.
    if (!ppModel || !pcszFilePath || !pcszFilePath[0])
        return E_FAIL;
    *ppModel = nullptr;
    if (!KLoadModelFile(pcszFilePath, &pMesh, &pEffect))
        return E_FAIL;
    KEngineModel* pModel = new KEngineModel(pcszFilePath, pMesh, pEffect);
    // The call line could only show "out" for the result, so the new model's ID follows on a line
    // of its own.
    if (KTrace::IsOn())
        KTrace::WriteLine("= " + pModel->TraceID());
    *ppModel = pModel;
    return S_OK;
}

// ---------------------------------------------------------------- manager

QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 3)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 5)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 6)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 9)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 10)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 13)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 14)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 15)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 16)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 17)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 18)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 19)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 20)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 21)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 22)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 23)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 24)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 25)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 26)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 27)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 28)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 29)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 30)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 31)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 32)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 33)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 34)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 35)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 36)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 37)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 38)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 39)
QV3D_RESERVED(KEngineManager, IQV3DEngineManager, s_E, 40)

HRESULT KEngineManager::Init(DWORD dwFlags, DWORD dwDeviceType, HWND hDeviceWindow, HWND hFocusWindow)
{
    KTraceCall("IQV3DEngineManager::Init", s_E, dwFlags, dwDeviceType, WindowArg(hDeviceWindow), WindowArg(hFocusWindow));
    m_hDeviceWindow = hDeviceWindow;
    return S_OK;
}

DWORD KEngineManager::Release()
{
    KTraceCall("IQV3DEngineManager::Release", s_E);
    // Only the call that brings the count to zero goes on to the teardown below.
    DWORD dwLeft = --m_dwRef;
    if (dwLeft > 0)
        return dwLeft;

    // The list is emptied before any scene is deleted, so code reached from a scene's destructor
    // finds no half-deleted scenes in m_apScene. Scenes go before the model report, which
    // therefore shows the models as they stand with no scene left.
    std::vector<KEngineScene*> apScene;
    apScene.swap(m_apScene);
    for (KEngineScene* pScene : apScene)
        delete pScene;
    // what the viewer still holds is a leak of the viewer's: name each one
    for (KEngineModel* pModel : s_State.apModel)
        QVLogPrintf(QVLOG_ERR, "QV3DEngine: model %s \"%s\" still alive at release (%u references)\n",
                    pModel->TraceID().c_str(), pModel->m_strPath.c_str(), (unsigned)pModel->m_dwRef);
    KClearResourceCache();
    // Cleared before the delete, so the next Get3DEngineInterface builds a new manager instead of
    // adding a reference to this one.
    s_State.pManager = nullptr;
    KTrace::Close();
    // No member may be touched after this, hence the constant return value.
    delete this;
    return 0;
}

IQV3DModelManager* KEngineManager::GetModelManager()
{
    KTraceCall("IQV3DEngineManager::GetModelManager", s_E);
    return &m_ModelManager;
}

IQV3DAuxiliaryManager* KEngineManager::GetAuxiliaryManager()
{
    KTraceCall("IQV3DEngineManager::GetAuxiliaryManager", s_E);
    return &s_AuxiliaryManager;
}

HRESULT KEngineManager::FrameMove()
{
    KTraceCall("IQV3DEngineManager::FrameMove", s_E);
    DWORD dwNow = KEngineNow();
    // The first call has no earlier time and counts as 0 ms. Later the unsigned difference stays
    // right across a clock wrap: from 0xFFFFFFF0 to 0x00000010 is 32 ms.
    float fElapsed = m_bFrameMoved ? (float)(DWORD)(dwNow - m_dwLastFrameMove) : 0.0f;
    m_bFrameMoved     = TRUE;
    m_dwLastFrameMove = dwNow;

    // the models held across the callbacks, so a handler may release its own
    std::vector<KEngineController*> apFinished;
    BOOL bMoving = FALSE, bActing = FALSE;
    for (KEngineModel* pModel : s_State.apModel)
    {
        for (KEngineController& Controller : pModel->m_aController)
        {
            // Read before Advance, so a controller that stops during this step still counts as
            // moving and acting for this frame.
            BOOL bWasPlaying = Controller.m_bPlaying;
            if (Controller.Advance(fElapsed))
            {
                // One reference per finished controller, so a model with two of them is held
                // twice; the last loop gives back the same number.
                pModel->AddRef();
                apFinished.push_back(&Controller);
            }
            bMoving = bMoving || (bWasPlaying && fElapsed > 0.0f);
            // Acting means playing with a type other than loop or none. Unlike bMoving it does not
            // need time to have passed.
            bActing = bActing || (bWasPlaying && Controller.m_dwPlayType != QV3D_PLAY_LOOP && Controller.m_dwPlayType != QV3D_PLAY_NONE);
        }
    }
    s_State.bActing = bActing;
    if (bMoving)
        KMarkChanged();
    // Handlers run only after the walk over apModel has ended, because one that loads or releases
    // a model may change that list.
    for (KEngineController* pController : apFinished)
    {
        // A copy, so handlers may register or unregister while it is walked. One added during the
        // walk is not called for this finish.
        std::vector<IQV3DAnimationEventHandler*> apHandler(pController->m_apHandler);
        for (IQV3DAnimationEventHandler* pHandler : apHandler)
            if (pController->IsRegistered(pHandler))   // a handler unregistered by an earlier one is not called
                pHandler->OnPlayAnimationFinish(pController);
    }
    for (KEngineController* pController : apFinished)
        pController->m_pModel->ReleaseInternal();
    return S_OK;
}

HRESULT KEngineManager::Render()
{
    KTraceCall("IQV3DEngineManager::Render", s_E);
    DWORD dwNow      = KEngineNow();
    // Whole milliseconds per display refresh: 60 Hz gives 16. The lower bound of 1 keeps a rate of
    // zero from dividing by zero and gives 1000 ms instead.
    DWORD dwInterval = (DWORD)(1000 / std::max(KGetDisplayRate(), 1));
    for (KEngineScene* pScene : m_apScene)
        pScene->RenderWindows(dwNow, dwInterval);
    return S_OK;
}

HRESULT KEngineManager::NewScene(DWORD dwSceneType, IQV3DScene** ppScene)
{
    KTraceCall("IQV3DEngineManager::NewScene", s_E, dwSceneType, s_Out);
    if (!ppScene)
        return E_FAIL;
    KEngineScene* pScene = new KEngineScene();
    // IDs count up and are not reused after RemoveScene, so within one manager's life a trace ID
    // means one scene. The camera carries the same number.
    pScene->m_nID            = s_State.nNextSceneID++;
    pScene->m_Camera.m_nSceneID = pScene->m_nID;
    KDefaultMap(&pScene->m_Map);
    m_apScene.push_back(pScene);
    if (KTrace::IsOn())
        KTrace::WriteLine("= " + pScene->TraceID());
    *ppScene = pScene;
    KMarkFullChange();
    return S_OK;
}

HRESULT KEngineManager::RemoveScene(IQV3DScene* pScene)
{
    // Traced before the scene leaves the list, since SceneArg can name only listed scenes.
    KTraceCall("IQV3DEngineManager::RemoveScene", s_E, SceneArg(pScene));
    auto it = std::find(m_apScene.begin(), m_apScene.end(), pScene);
    if (!pScene || it == m_apScene.end())
        return E_FAIL;
    KEngineScene* pEngineScene = *it;
    // Taken off the list before the delete, so m_apScene holds no dangling pointer at any moment.
    m_apScene.erase(it);
    delete pEngineScene;
    return S_OK;
}

HRESULT KEngineManager::SetContext(const QV3DEngineContext* pContext)
{
    KTraceCall("IQV3DEngineManager::SetContext", s_E, pContext);
    if (!pContext)
        return E_FAIL;
    s_State.Context = *pContext;
    KMarkFullChange();
    return S_OK;
}

// ---------------------------------------------------------------- exports

extern "C" QV3DENGINE_API HRESULT Get3DEngineInterface(IQV3DEngineManager** ppEngineManager)
{
    if (!ppEngineManager)
        return E_FAIL;
    if (s_State.pManager)
    {
        // There is one manager at a time; later callers share it, and each owes a Release of its
        // own.
        ++s_State.pManager->m_dwRef;
    }
    else
    {
        // Opened before the trace call below, so the call that creates the manager is itself
        // recorded. The numbering restarts too, so each manager's trace begins again with scene 1
        // and window W1.
        KTrace::Open();
        s_State.pManager     = new KEngineManager();
        s_State.nNextSceneID = 1;
        s_State.HandlerID.clear();
        s_State.WindowID.clear();
    }
    KTraceCall("Get3DEngineInterface", s_Out);
    *ppEngineManager = s_State.pManager;
    return S_OK;
}

extern "C" QV3DENGINE_API HRESULT Get3DEngineXLogicInterface(IQV3DEngineXLogic** ppEngineXLogic)
{
    // The object is static and not counted: it needs no manager and the pointer stays valid after
    // the manager is released.
    KTraceCall("Get3DEngineXLogicInterface", s_Out);
    if (!ppEngineXLogic)
        return E_FAIL;
    *ppEngineXLogic = &s_XLogic;
    return S_OK;
}

// ---------------------------------------------------------------- for the stand-in's own tests and tools

void QV3DStandinSetFileReader(KQV3DFILEREADER pfnReader)
{
    s_State.pfnReader = pfnReader;
    // Otherwise files cached through the previous reader would still be served.
    KClearResourceCache();
}

void QV3DStandinSetClock(KQV3DCLOCK pfnClock) { s_State.pfnClock = pfnClock; }

BOOL QV3DStandinRenderScene(IQV3DScene* piScene, int nWidth, int nHeight, std::vector<uint32_t>* paPixel,
                            std::vector<KCAPTION_BOX>* paCaption)
{
    // The size limit bounds the buffer at 8192 x 8192 pixels, which is 256 MiB at four bytes each.
    if (!s_State.pManager || !paPixel || nWidth <= 0 || nHeight <= 0 || nWidth > 8192 || nHeight > 8192)
        return FALSE;
    auto it = std::find(s_State.pManager->m_apScene.begin(), s_State.pManager->m_apScene.end(), piScene);
    if (it == s_State.pManager->m_apScene.end())
        return FALSE;
    // Must come before Frame.Resize, which is given the address of this storage; a later resize
    // could move it. The cast makes the multiplication size_t.
    paPixel->resize((size_t)nWidth * nHeight);
    KFrame& Frame = (*it)->m_Frame;
    Frame.Resize(nWidth, nHeight, paPixel->data());
    if (paCaption)
        paCaption->clear();
    Frame.DropBackground();   // these frames do not go to a window
    KSCENE_LAYOUT Layout;
    // If the layout fails, nothing is drawn and the caption list stays empty, but the result is
    // still TRUE.
    if ((*it)->LayOut(Frame, nullptr, nullptr, 0, &Layout))
    {
        (*it)->Draw(&Frame, Layout, KBACKGROUND_DRAW, TRUE);
        if (paCaption)
            paCaption->swap(Layout.aCaption);
    }
    return TRUE;
}

DWORD QV3DStandinGetRefCount(IQV3DModel* piModel)
{
    // Goes through the live list, so a model already gone reports 0 instead of being read.
    KEngineModel* pModel = KFindModel(piModel);
    return pModel ? pModel->m_dwRef : 0;
}

int QV3DStandinGetLiveModelCount() { return (int)s_State.apModel.size(); }
int QV3DStandinGetRenderCount() { return s_State.nRenderCount; }

void QV3DStandinSetBackFaceCulling(BOOL bCull) { s_State.bCullBackFaces = bCull ? TRUE : FALSE; }
