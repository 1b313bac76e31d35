/*
 * Runs the viewer's single represent context, which ties together the engine, one scene with its
 * camera, the shown character and the store of represent files. Init creates the context and
 * Attach3DEngine gives it the engine interfaces that InitContext and NewScene need;
 * AddSceneOutputWindow in turn needs the scene that NewScene registers. Window and camera
 * operations reach the engine through LookupSceneChain, which checks each link from scene ID to
 * scene and camera. Replacing and restoring characters goes through the file store, which calls
 * back into this context to reset the loader. A failed step leaves through Exit0, while Exit1
 * marks calls that succeed with nothing to do.
 */
#include "represent/KRepresent.h"

#include "model/KRLScene.h"
#include "platform/QVCheck.h"
#include "represent/IRLCharacterView.h"
#include "represent_files/KRLRepresentID.h"

#include <algorithm>
#include <math.h>
#include <new>
#include <string>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// Set by Init and cleared by UnInit together with s_pRepresentCore; the two pointers refer to the
// same object and must change together.
KRepresent*       s_pRepresent       = NULL;
IRLCharacterView* s_pRLCharacterView = NULL;

namespace
{

const char* const MAP_FILE_PATH      = "data/source/maps/divedo/divedo.Map";
const char* const OUTPUT_WINDOW_NAME = "NuvSingleton";
const float       TURN_RATE          = 0.005f;  // sideways step per pixel, in units of the distance
// World distance of one Zoom call, the same near and far, whereas the sideways step of Turn scales
// with the distance.
const float       ZOOM_STEP          = 40.0f;

// as D3DXVec3Normalize: the vector divided by its length; a zero vector
// gives the zero vector
QV3DVECTOR* RLVec3Normalize(QV3DVECTOR* pOut, const QV3DVECTOR* pV)
{
    // The length is taken before pOut is written, so pOut and pV may be the same vector.
    float fLength = sqrtf(pV->x * pV->x + pV->y * pV->y + pV->z * pV->z);
    // Turn and Zoom get here when the eye sits exactly on the look-at point; without the test they
    // would divide by zero and hand the camera NaN coordinates.
    if (fLength == 0.0f)
    {
        pOut->x = 0.0f;
        pOut->y = 0.0f;
        pOut->z = 0.0f;
    }
    else
    {
        pOut->x = pV->x / fLength;
        pOut->y = pV->y / fLength;
        pOut->z = pV->z / fLength;
    }
    return pOut;
}

// what follows every write of the file store: the represent library's
// loader drops its cached records and reads the files again
BOOL ReloadRepresentFiles(void* pvRepresent)
{
    KRepresent* pRepresent = (KRepresent*)pvRepresent;

    // A context without a loader has no cached records to drop, so that counts as success and does
    // not fail the store's write.
    return pRepresent->m_piLoader ? pRepresent->m_piLoader->Reset() : TRUE;
}

}  // namespace

// m_dwScene stays 0 until NewScene succeeds; the destructor and the camera operations take 0 to
// mean that there is no scene.
KRepresent::KRepresent()
    : m_pi3DEngine(NULL)
    , m_piAuxiliaryManager(NULL)
    , m_pi3DEngineXLogic(NULL)
    , m_dwScene(0)
    , m_piLoader(NULL)
    , m_bShowName(TRUE)
    , m_bShowTitle(TRUE)
    , m_nLastMouseX(0)
    , m_nLastMouseY(0)
{
    m_FileStore.SetReload(ReloadRepresentFiles, this);
}

KRepresent::~KRepresent()
{
    // The order matters: the character gives up its models while the scene and its collector still
    // exist, and before the loader that owns its unit record is released.
    m_Character.Reset();
    // a character whose models could not be unloaded must not keep the
    // scene record that goes below
    m_Character.m_RenderData.m_pRLScene = NULL;

    // a context that never made a scene (rltool's, a start-up that failed
    // before it) has nothing to take out of a window or the engine
    if (m_dwScene != 0)
    {
        // DeleteScene removes the window again, but after a success here it finds the window ID at
        // -1 and passes straight on.
        RemoveSceneOutputWindow(m_dwScene);
        DeleteScene(m_dwScene);
    }

    // scenes still registered give back the models they collected
    m_SceneMgr.Exit();

    if (m_piLoader)
    {
        m_piLoader->Release();
        m_piLoader = NULL;
    }
}

BOOL KRepresent::Init()
{
    BOOL bResult = FALSE;

    // a second context must never exist: an existing one is kept as it is
    if (s_pRepresent == NULL)
    {
        // The nothrow form returns null when memory runs out, so the failure reaches the log and
        // the FALSE result instead of leaving as an exception.
        s_pRepresent = new (std::nothrow) KRepresent;
        QVLOG_PROCESS_ERROR(s_pRepresent);
        s_pRepresentCore = s_pRepresent;
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

void KRepresent::UnInit()
{
    // Makes UnInit harmless when Init was not called or failed, and when it is called twice.
    if (s_pRepresent == NULL)
        return;

    // The store holds a pointer to this context for its reload callback, so it is shut down while
    // the context and its loader are still whole.
    s_pRepresent->m_FileStore.UnInit();
    s_pRepresent->m_CharacterMgr.UnInit();

    // the destruction still hands models to the collectors, which read the core
    delete s_pRepresent;
    // Cleared only after the delete, because the destructor still needs the core; once both are
    // null, Init can create a new context.
    s_pRepresent     = NULL;
    s_pRepresentCore = NULL;
}

BOOL KRepresent::Attach3DEngine(IQV3DEngineManager* pi3DEngine, IQV3DModelManager* pi3DModelManager,
                                IQV3DAuxiliaryManager* piAuxiliaryManager, IQV3DEngineXLogic* pi3DEngineXLogic)
{
    BOOL bResult = FALSE;

    QV_PROCESS_ERROR(s_pRepresent);
    // All four interfaces or none: the members are written only after every check has passed, so a
    // refused call leaves the context as it was.
    QV_PROCESS_ERROR(pi3DEngine && pi3DModelManager && piAuxiliaryManager && pi3DEngineXLogic);
    // A second attach is refused even with the same pointers; nothing in the shown code detaches
    // an engine again.
    QV_PROCESS_ERROR(m_pi3DEngine == NULL && m_pi3DModelManager == NULL);
    QV_PROCESS_ERROR(m_piAuxiliaryManager == NULL && m_pi3DEngineXLogic == NULL);

    m_pi3DEngine         = pi3DEngine;
    m_pi3DModelManager   = pi3DModelManager;
    m_piAuxiliaryManager = piAuxiliaryManager;
    m_pi3DEngineXLogic   = pi3DEngineXLogic;

    bResult = TRUE;
Exit0:
    return bResult;
}

// ---------------------------------------------------------------- engine and scene

BOOL KRepresent::InitContext()
{
    // The locals are set up at the top because C++ does not let the jumps to Exit0 cross an
    // initialisation.
    BOOL              bResult   = FALSE;
    HRESULT           hrRetCode = E_FAIL;
    time_t            tNow      = time(NULL);
    struct tm*        tmWorld   = localtime(&tNow);
    QV3DEngineContext Context;

    QVLOG_PROCESS_ERROR(tmWorld);
    QVLOG_PROCESS_ERROR(m_pi3DEngine);

    // the engine owns the meaning of every value after the time of day
    memset(&Context, 0, sizeof(Context));
    // Milliseconds since local midnight: 13:30:15 gives (13 * 60 + 30) * 60 + 15 = 48615 seconds,
    // so 48615000. A whole day is 86400000, well within an int.
    Context.nTimeOfDay       = ((tmWorld->tm_hour * 60 + tmWorld->tm_min) * 60 + tmWorld->tm_sec) * 1000;
    Context.fTimeScale       = 1.0f;
    Context.fNearPlane       = 50.0f;
    Context.fRegionWidth     = 64.0f;
    Context.fRegionHeight    = 64.0f;
    Context.fMinHeight       = -204800.0f;
    Context.fMaxHeight       = 204800.0f;
    Context.fLODNearDistance = 32.0f;
    Context.fLODFarDistance  = 64.0f;
    Context.fCellSize        = 12.5f;
    Context.nDefaultRegion   = -1;

    hrRetCode = m_pi3DEngine->SetContext(&Context);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

HRESULT KRepresent::NewScene()
{
    HRESULT             hrResult    = E_FAIL;
    HRESULT             hrRetCode   = E_FAIL;
    // Remembers whether the ID was in use before this call. The cleanup at Exit0 needs it to tell
    // a refused second scene, whose record must stay registered, from a failure of this call's own
    // scene.
    BOOL                bSceneTaken = FALSE;
    IQV3DScene*         p3DScene    = NULL;
    KRLScene*           pRLScene    = NULL;
    QV3DSceneLoadOption LoadOption;

    memset(&LoadOption, 0, sizeof(LoadOption));

    QV_PROCESS_ERROR(m_pi3DEngine);

    pRLScene    = m_SceneMgr.Lookup(KREPRESENT_SCENE_ID);
    bSceneTaken = pRLScene != NULL;
    QVLOG_PROCESS_ERROR(pRLScene == NULL);

    hrRetCode = m_pi3DEngine->NewScene(1, &p3DScene);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    memset(&LoadOption, 0, sizeof(LoadOption));
    LoadOption.vLowerBound.x = 0.0f;
    LoadOption.vLowerBound.y = -204800.0f;
    LoadOption.vLowerBound.z = 0.0f;

    // The map is loaded before the record is made, so a scene that fails to load is never
    // registered and only the engine's scene has to be removed.
    hrRetCode = p3DScene->LoadFromFile(MAP_FILE_PATH, 0, 6, &LoadOption, NULL);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    pRLScene = new (std::nothrow) KRLScene;
    QVLOG_PROCESS_ERROR(pRLScene);

    pRLScene->p3DScene = p3DScene;
    hrRetCode = m_SceneMgr.Append(KREPRESENT_SCENE_ID, pRLScene);
    if (FAILED(hrRetCode))
    {
        // The manager refused the record, so it is still ours to free. The engine's scene is not
        // lost with it: p3DScene still holds it for the cleanup at Exit0.
        delete pRLScene;
        pRLScene = NULL;
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

    // Set last, so that a non-zero m_dwScene means a scene that is loaded and registered.
    m_dwScene = KREPRESENT_SCENE_ID;

    hrResult = S_OK;
Exit0:
    if (FAILED(hrResult))
    {
        // the scene registered before this call stays as it is
        if (!bSceneTaken)
            m_SceneMgr.Remove(KREPRESENT_SCENE_ID);
        if (p3DScene && m_pi3DEngine)
        {
            // The result goes into hrRetCode, not hrResult, so a successful cleanup cannot turn
            // the failed call into a success.
            hrRetCode = m_pi3DEngine->RemoveScene(p3DScene);
            QVLOG_COM_CHECK_ERROR(hrRetCode);
        }
    }
    return hrResult;
}

// Takes the scene apart from the outside in: output window, collected models, the engine's scene,
// then the record. A failing step skips the engine steps after it, but the record goes in any
// case.
HRESULT KRepresent::DeleteScene(DWORD dwScene)
{
    HRESULT   hrResult  = E_FAIL;
    HRESULT   hrRetCode = E_FAIL;
    KRLScene* pRLScene  = NULL;

    QV_PROCESS_ERROR(m_pi3DEngine);

    pRLScene = m_SceneMgr.Lookup(dwScene);
    QVLOG_PROCESS_ERROR(pRLScene);

    hrRetCode = RemoveSceneOutputWindow(dwScene);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    // The collector gives back its models while the engine's scene still exists, so this has to
    // come before RemoveScene.
    pRLScene->ModelGCMgr.Exit();

    QVLOG_PROCESS_ERROR(pRLScene->p3DScene);

    hrRetCode = m_pi3DEngine->RemoveScene(pRLScene->p3DScene);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);
    pRLScene->p3DScene = NULL;

    hrResult = S_OK;
Exit0:
    // Reached on success and failure alike. The manager stores bare pointers, so the record is
    // taken out before it is deleted; otherwise a later Lookup would return freed memory. Deleting
    // a null record does nothing.
    m_SceneMgr.Remove(dwScene);
    m_dwScene = 0;
    delete pRLScene;
    return hrResult;
}

KRLScene* KRepresent::LookupScene()
{
    // Looks under the fixed ID and not m_dwScene, so the result depends only on what is
    // registered; callers must expect null, which is logged here.
    KRLScene* prlScene = m_SceneMgr.Lookup(KREPRESENT_SCENE_ID);

    QVLOG_PROCESS_ERROR(prlScene);
Exit0:
    return prlScene;
}

// a link of the chain that is missing: logged under the operation's name,
// or not at all for the quiet ones
#define KREPRESENT_CHAIN_ERROR(Condition)                     \
    do                                                        \
    {                                                         \
        if (pcszFunction)                                     \
            QVLOG_PROCESS_ERROR_IN(pcszFunction, Condition);  \
        QV_PROCESS_ERROR(Condition);                          \
    } while (0)

// Walks from the scene ID to the record, the engine's scene and, if asked, the camera. A null
// pcszFunction makes a missing link quiet. The outputs are written only once every requested link
// is found, so on FALSE they keep the caller's values.
BOOL KRepresent::LookupSceneChain(const char* pcszFunction, DWORD dwScene, KRLScene** ppRLScene,
                                  IQV3DCamera** ppiCamera)
{
    BOOL         bResult  = FALSE;
    KRLScene*    pRLScene = NULL;
    IQV3DScene*  p3DScene = NULL;
    IQV3DCamera* piCamera = NULL;

    pRLScene = m_SceneMgr.Lookup(dwScene);
    KREPRESENT_CHAIN_ERROR(pRLScene);

    p3DScene = pRLScene->p3DScene;
    KREPRESENT_CHAIN_ERROR(p3DScene);

    // The camera is required only when the caller asks for it, so the window operations also work
    // on a scene that has none.
    if (ppiCamera)
    {
        piCamera = p3DScene->GetCamera();
        KREPRESENT_CHAIN_ERROR(piCamera);
        *ppiCamera = piCamera;
    }
    if (ppRLScene)
        *ppRLScene = pRLScene;

    bResult = TRUE;
Exit0:
    return bResult;
}

#undef KREPRESENT_CHAIN_ERROR

HRESULT KRepresent::AddSceneOutputWindow(HWND hWnd)
{
    HRESULT     hrResult  = E_FAIL;
    HRESULT     hrRetCode = E_FAIL;
    int         nRetCode  = FALSE;
    KRLScene*   pRLScene  = NULL;
    IQV3DScene* p3DScene  = NULL;
    QV_FUNCTION_NAME_DECLARE(s_Function);

    QVLOG_PROCESS_ERROR(hWnd);

    nRetCode = LookupSceneChain(s_Function.sz, KREPRESENT_SCENE_ID, &pRLScene, NULL);
    // The chain has already logged the missing link under this function's name, so the quiet macro
    // avoids a second entry.
    QV_PROCESS_ERROR(nRetCode);
    p3DScene = pRLScene->p3DScene;

    // The engine writes the window's ID straight into the scene record, where
    // RemoveSceneOutputWindow finds it later.
    hrRetCode = p3DScene->AddOutputWindow(OUTPUT_WINDOW_NAME, hWnd, 0, 0, &pRLScene->nOutputWindowID);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KRepresent::RemoveSceneOutputWindow(DWORD dwScene)
{
    HRESULT     hrResult  = E_FAIL;
    HRESULT     hrRetCode = E_FAIL;
    int         nRetCode  = FALSE;
    KRLScene*   pRLScene  = NULL;
    IQV3DScene* p3DScene  = NULL;
    QV_FUNCTION_NAME_DECLARE(s_Function);

    nRetCode = LookupSceneChain(s_Function.sz, dwScene, &pRLScene, NULL);
    QV_PROCESS_ERROR(nRetCode);
    p3DScene = pRLScene->p3DScene;

    // An ID of -1 means the scene has no output window; that is a success, which lets the
    // destructor and DeleteScene both call this.
    if (pRLScene->nOutputWindowID == -1)
        goto Exit1;

    hrRetCode = p3DScene->RemoveOutputWindow(pRLScene->nOutputWindowID);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    // Reset only after the engine has removed the window, so after a failure the ID is still there
    // for another attempt.
    pRLScene->nOutputWindowID = -1;

Exit1:
    hrResult = S_OK;
Exit0:
    return hrResult;
}

// ---------------------------------------------------------------- camera

HRESULT KRepresent::PlaceCamera(const char* pcszFunction, KCAMERA_PLACE pfnPlace, float x, float y, float z)
{
    HRESULT      hrResult  = E_FAIL;
    HRESULT      hrRetCode = E_FAIL;
    int          nRetCode  = FALSE;
    IQV3DCamera* piCamera  = NULL;
    QV3DVECTOR   vPoint    = { x, y, z };

    // without an engine nothing is placed, silently
    QV_PROCESS_ERROR(m_pi3DEngine);

    // Uses m_dwScene, so before NewScene has succeeded the lookup is for ID 0 and the missing
    // scene is logged under the public operation's name.
    nRetCode = LookupSceneChain(pcszFunction, m_dwScene, NULL, &piCamera);
    QV_PROCESS_ERROR(nRetCode);

    // pfnPlace selects the camera method, so SetLookAtPosition and SetPosition share one set of
    // checks and differ only in this call.
    hrRetCode = (piCamera->*pfnPlace)(vPoint, 0);
    QVLOG_COM_PROCESS_ERROR_IN(pcszFunction, hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KRepresent::SetLookAtPosition(float x, float y, float z)
{
    QV_FUNCTION_NAME_DECLARE(s_Function);

    return PlaceCamera(s_Function.sz, &IQV3DCamera::SetLookAtPosition, x, y, z);
}

HRESULT KRepresent::SetPosition(float x, float y, float z)
{
    QV_FUNCTION_NAME_DECLARE(s_Function);

    return PlaceCamera(s_Function.sz, &IQV3DCamera::SetPosition, x, y, z);
}

// Orbits the eye around the look-at point at a constant distance. The look-at point shifted
// sideways gives a new view direction, and the eye is then set back along that direction from the
// real look-at point.
HRESULT KRepresent::Turn(int x, int y)
{
    HRESULT      hrResult  = E_FAIL;
    HRESULT      hrRetCode = E_FAIL;
    int          nRetCode  = FALSE;
    IQV3DCamera* piCamera  = NULL;
    QV3DVECTOR   vUp       = { 0.0f, 0.0f, 0.0f };
    QV3DVECTOR   vLookAt   = { 0.0f, 0.0f, 0.0f };
    QV3DVECTOR   vRight    = { 0.0f, 0.0f, 0.0f };
    QV3DVECTOR   vPosition = { 0.0f, 0.0f, 0.0f };
    QV3DVECTOR   vDirection;
    QV3DVECTOR   vUnit;
    float        fDX       = 0.0f;
    float        fDY       = 0.0f;
    float        fDistance = 0.0f;
    float        fStep     = 0.0f;

    // without an engine the mouse moves nothing
    if (m_pi3DEngine == NULL)
        goto Exit1;

    // quiet: the mouse moves nothing without a scene or a camera
    nRetCode = LookupSceneChain(NULL, m_dwScene, NULL, &piCamera);
    // Quiet but still a failure: a missing scene or camera returns E_FAIL, while a missing engine
    // returns S_OK.
    QV_PROCESS_ERROR(nRetCode);

    piCamera->GetUpDirection(&vUp);
    piCamera->GetLookAtPosition(&vLookAt);
    piCamera->GetRightDirection(&vRight);
    piCamera->GetPosition(&vPosition);

    // The last mouse position is only read here. The caller has to store the new one after each
    // call, or the same movement is counted again.
    fDX = (float)(x - m_nLastMouseX);
    fDY = (float)(y - m_nLastMouseY);

    vDirection.x = vLookAt.x - vPosition.x;
    vDirection.y = vLookAt.y - vPosition.y;
    vDirection.z = vLookAt.z - vPosition.z;
    fDistance    = sqrtf(vDirection.x * vDirection.x + vDirection.y * vDirection.y + vDirection.z * vDirection.z);

    // the sideways step grows with the distance, so the turn angle does not
    // depend on it: n pixels turn the view line by atan(0.005 n)
    fStep         = TURN_RATE * fDistance;
    // With a distance of 400, fStep is 2, so 20 pixels to the right shift the aim by 40 along the
    // right vector, about 5.7 degrees; at 800 the shift is 80 and the angle the same. fDY is
    // subtracted, so a growing y shifts the aim against the up vector.
    vDirection.x += fStep * (fDX * vRight.x - fDY * vUp.x);
    vDirection.y += fStep * (fDX * vRight.y - fDY * vUp.y);
    vDirection.z += fStep * (fDX * vRight.z - fDY * vUp.z);

    // The shifted direction is longer than fDistance. Reducing it to unit length and scaling by
    // fDistance below keeps the radius, so repeated turns do not drift away from the look-at
    // point.
    RLVec3Normalize(&vUnit, &vDirection);
    vPosition.x = vLookAt.x - fDistance * vUnit.x;
    vPosition.y = vLookAt.y - fDistance * vUnit.y;
    vPosition.z = vLookAt.z - fDistance * vUnit.z;

    hrRetCode = piCamera->SetPosition(vPosition, 0);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

Exit1:
    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KRepresent::Zoom(BOOL bAway)
{
    HRESULT      hrResult  = E_FAIL;
    int          nRetCode  = FALSE;
    IQV3DCamera* piCamera  = NULL;
    QV3DVECTOR   vPosition = { 0.0f, 0.0f, 0.0f };
    QV3DVECTOR   vLookAt   = { 0.0f, 0.0f, 0.0f };
    QV3DVECTOR   vOffset;
    QV3DVECTOR   vStep;

    if (m_pi3DEngine == NULL)
        goto Exit1;

    // quiet: the mouse moves nothing without a scene or a camera
    nRetCode = LookupSceneChain(NULL, m_dwScene, NULL, &piCamera);
    QV_PROCESS_ERROR(nRetCode);

    piCamera->GetPosition(&vPosition);
    piCamera->GetLookAtPosition(&vLookAt);

    vOffset.x = vPosition.x - vLookAt.x;
    vOffset.y = vPosition.y - vLookAt.y;
    vOffset.z = vPosition.z - vLookAt.z;
    // The unit vector points from the look-at point to the eye, so adding the step moves away and
    // subtracting it moves closer: from 100 away, one step in leaves 60. An eye on the look-at
    // point gets a zero step and stays put.
    RLVec3Normalize(&vStep, &vOffset);
    vStep.x *= ZOOM_STEP;
    vStep.y *= ZOOM_STEP;
    vStep.z *= ZOOM_STEP;

    // no limit: closer than one step puts the eye beyond the look-at point
    if (bAway)
    {
        vPosition.x += vStep.x;
        vPosition.y += vStep.y;
        vPosition.z += vStep.z;
    }
    else
    {
        vPosition.x -= vStep.x;
        vPosition.y -= vStep.y;
        vPosition.z -= vStep.z;
    }

    // The engine's result is not examined, so Zoom returns S_OK even when the camera refuses the
    // position; Turn reports that case as a failure.
    piCamera->SetPosition(vPosition, 0);

Exit1:
    hrResult = S_OK;
Exit0:
    return hrResult;
}

// ---------------------------------------------------------------- characters

BOOL KRepresent::SelectCharacterFromName(const char* pcszName)
{
    BOOL              bResult        = FALSE;
    KCHARACTER_INFO*  pCharacter     = NULL;
    IRLCharacterView* pCharacterView = NULL;

    QVLOG_PROCESS_ERROR(pcszName);

    // a name no NPC holds changes nothing
    pCharacter = m_CharacterMgr.FindCharacter(pcszName);
    // Returns TRUE as well, so callers cannot tell an unknown name from a selected NPC by the
    // result.
    if (pCharacter == NULL)
        goto Exit1;

    pCharacterView = s_pRLCharacterView;
    // Checked only after a name matched: without a view, an unknown name still succeeds but a
    // known one fails and is logged.
    QVLOG_PROCESS_ERROR(pCharacterView);

    pCharacterView->SelectCharacter(pCharacter->dwRepresentID);

Exit1:
    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRepresent::ReplaceCharacter(const char* pcszNewID, BOOL bForce, KRL_STORE_OUTCOME* peOutcome)
{
    BOOL              bResult  = FALSE;
    KRL_STORE_OUTCOME eOutcome = RLSO_FAILED;
    char              szOldID[12];

    QVLOG_PROCESS_ERROR(pcszNewID);

    // the shown NPC's record, null before an NPC with one is shown
    if (m_Character.m_pCharacter)
        RLFormatRepresentID(m_Character.m_pCharacter->dwRepresentID, szOldID);

    // The condition is the same as the one that fills szOldID, so the buffer is not read unfilled;
    // with no NPC shown the store gets NULL as the old ID.
    eOutcome = m_FileStore.Replace(m_Character.m_pCharacter ? szOldID : NULL, pcszNewID, RLNB_GAME_FILE, bForce,
                                   "KRepresent::ReplaceCharacter");
    // RLSO_FAILED is the only outcome that returns FALSE. Any other returns TRUE, so callers that
    // need to know what happened must read peOutcome.
    QV_PROCESS_ERROR(eOutcome != RLSO_FAILED);      // logged as this operation's step

    bResult = TRUE;
Exit0:
    // Written on every path; with a null ID the store is not called and the caller receives the
    // initial RLSO_FAILED.
    if (peOutcome)
        *peOutcome = eOutcome;
    return bResult;
}

BOOL KRepresent::RestoreCharacter(const char* pcszID, BOOL bForce, BOOL* pbKept)
{
    BOOL              bResult  = FALSE;
    KRL_STORE_OUTCOME eOutcome = RLSO_FAILED;

    // Cleared before the first check, so the caller's flag is defined even when the call fails.
    if (pbKept)
        *pbKept = FALSE;
    QVLOG_PROCESS_ERROR(pcszID);

    eOutcome = m_FileStore.Restore(pcszID, bForce, "KRepresent::RestoreCharacter");
    QV_PROCESS_ERROR(eOutcome != RLSO_FAILED);      // logged as this operation's step
    // TRUE only for RLSO_CHANGED; the call itself also succeeds with other outcomes, which leave
    // the flag FALSE.
    if (pbKept)
        *pbKept = eOutcome == RLSO_CHANGED;

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRepresent::RestoreAllCharacter(KRL_RESTORE_ALL* pResult)
{
    // Takes the result when the caller passes null, so the store is always given a record to fill.
    KRL_RESTORE_ALL Result;

    // its failing step is logged as this operation's
    return m_FileStore.RestoreAll(pResult ? pResult : &Result, "KRepresent::RestoreAllCharacter");
}

BOOL KRepresent::SetOption(BOOL bShowName, BOOL bShowTitle)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    // The character's flags must be set before UpdateCaption, which builds the captions from them.
    m_Character.m_bShowName  = bShowName;
    m_Character.m_bShowTitle = bShowTitle;

    nRetCode = m_Character.UpdateCaption();
    QVLOG_PROCESS_ERROR(nRetCode);

    // The context's own copies follow only after the captions were updated, so they hold the last
    // options that were applied successfully.
    m_bShowName  = bShowName;
    m_bShowTitle = bShowTitle;

    bResult = TRUE;
Exit0:
    return bResult;
}
