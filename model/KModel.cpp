/*
 * Loads and frees engine models and wraps the engine's playback, transform, caption and bone calls
 * in checked HRESULT helpers. Loading goes from KModelGCMgr::Create, through an optional scene
 * entry, to event handlers on animation tracks 0 and 1 and an entry in ModelMgr; unloading removes
 * these ties before Destroy. A load that fails part-way undoes the steps already done. The helpers
 * keep no record of a model, so unloading must be given the same scene, owner and flags as
 * loading.
 */
#include "model/KModel.h"

#include "model/KModelGCMgr.h"
#include "model/KModelMgr.h"
#include "model/KRLScene.h"
#include "model/KRLSceneObject.h"
#include "platform/QVCheck.h"

#include <float.h>
#include <math.h>
#include <stdint.h>

namespace
{

// the split controllers of each split type, as (first, second) pairs
struct KSPLIT_CONTROLLER
{
    // How many rows of anPair are in use. Rows past nCount are padding that the loop in
    // SetSplitAnimationSpeed does not reach.
    int nCount;
    int anPair[2][2];
};

// Indexed by split type. The second { 0, 0 } of type 0 is padding because its count is 1. In type
// 1 the same values are a real pair because its count is 2.
const KSPLIT_CONTROLLER s_aSplitController[] =
{
    { 1, { { 0, 1 }, { 0, 0 } } },
    { 2, { { 1, 0 }, { 0, 0 } } },
};

// Derived from the table, so adding a row also widens the range check in SetSplitAnimationSpeed.
// It is 2 for the rows above.
const int KSPLIT_TYPE_COUNT = (int)(sizeof(s_aSplitController) / sizeof(s_aSplitController[0]));

// Makes a pointer fit the %.8x of the log lines. Where pointers have 64 bits only the low 32
// survive, so 0x7FF612345678 is logged as 12345678. Use it for logging only, not to identify a
// model.
unsigned PointerWord(const void* pv)
{
    return (unsigned)(uintptr_t)pv;
}

// A null pointer for %s is undefined in printf-style formatting, so names that may be null pass
// through here first.
const char* LogText(const char* psz)
{
    return psz ? psz : "(null)";
}

float PlaySpeed(float fSpeed)
{
    return fabsf(fSpeed) <= FLT_EPSILON ? 1.0f : fSpeed;
}

// undoes one track's registration of the owner; failures are only reported
void RollbackTrack(IQV3DModel* p3DModel, int nTrack, KRLSceneObject* pRLSceneObject)
{
    HRESULT                   hrRetCode   = E_FAIL;
    IQV3DAnimationController* pController = p3DModel->GetAnimationController(nTrack);

    // A track without a controller was skipped when registering, so there is nothing to undo.
    if (pController)
    {
        hrRetCode = pController->UnregisterEventHandler(pRLSceneObject);
        QVLOG_COM_CHECK_ERROR(hrRetCode);
    }
}

}  // namespace

// the rule of the engine's bind points: "S_" and at least one more character
// name a socket, anything else a bone
BOOL KModel::IsSocketName(const char* szName)
{
    // The tests run left to right and stop at the first mismatch, so a null, empty or
    // one-character name is never read past its end.
    return szName && szName[0] == 'S' && szName[1] == '_' && szName[2] != '\0';
}

// On success the caller holds the model through *pp3DModel and gives it back with UnloadMDL. On
// failure *pp3DModel is not written and whatever was created is destroyed again.
HRESULT KModel::LoadMDL(const char* szMDLFilePath, KRLScene* pRLScene, IQV3DModel** pp3DModel,
                        KRLSceneObject* pRLSceneObject, BOOL bVisible, BOOL bSelectable, BOOL bCreateFlag)
{
    HRESULT     hrResult  = E_FAIL;
    HRESULT     hrRetCode = E_FAIL;
    IQV3DModel* p3DModel  = NULL;
    BOOL        bAppended = FALSE;

    QVLOG_PROCESS_ERROR(pRLScene);
    QVLOG_PROCESS_ERROR(pp3DModel);
    // The output must be empty on entry. Otherwise a model still loaded there would be overwritten
    // and could no longer be unloaded.
    QVLOG_PROCESS_ERROR(*pp3DModel == NULL);
    QVLOG_PROCESS_ERROR(szMDLFilePath && szMDLFilePath[0] != '\0');

    p3DModel = KModelGCMgr::Create(szMDLFilePath, bCreateFlag);
    QV_PROCESS_ERROR(p3DModel);

    if (bVisible)
    {
        hrRetCode = AppendRenderEntity(pRLScene->p3DScene, p3DModel, bSelectable);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
        // Remembers that the scene now holds the model, so that the cleanup removes only an entry
        // that was really added.
        bAppended = TRUE;
    }

    // bSelectable also decides whether the model is registered with ModelMgr, which ties a
    // selectable model to its owner's type and ID.
    hrRetCode = RegisterAnimationEventHandler(p3DModel, pRLSceneObject, pRLScene, bSelectable);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    *pp3DModel = p3DModel;
    // Ownership has passed to the caller. Clearing the local pointer is what makes the cleanup
    // below skip a successful load.
    p3DModel   = NULL;

    hrResult = S_OK;
Exit0:
    // Reached with a model only after a failure. The scene entry goes before Destroy so that the
    // scene does not keep a destroyed model. The event handlers need no work here because
    // RegisterAnimationEventHandler rolls back its own steps. pRLScene was checked before the
    // model was created.
    if (p3DModel)
    {
        if (bAppended)
        {
            hrRetCode = RemoveRenderEntity(pRLScene->p3DScene, p3DModel, bSelectable);
            QVLOG_COM_CHECK_ERROR(hrRetCode);
        }
        pRLScene->ModelGCMgr.Destroy(p3DModel);
    }
    return hrResult;
}

HRESULT KModel::UnloadMDL(KRLScene* pRLScene, IQV3DModel** pp3DModel, KRLSceneObject* pRLSceneObject,
                          BOOL bVisible, BOOL bSelectable)
{
    HRESULT     hrResult  = E_FAIL;
    HRESULT     hrRetCode = E_FAIL;
    IQV3DModel* p3DModel  = NULL;

    QVLOG_PROCESS_ERROR(pRLScene);
    QVLOG_PROCESS_ERROR(pp3DModel);
    p3DModel = *pp3DModel;
    QVLOG_PROCESS_ERROR(p3DModel);

    // The owner stops listening before the model is taken apart. Engine failures inside this call
    // are only reported, so with valid pointers the unload carries on.
    hrRetCode = UnregisterAnimationEventHandler(pRLScene, p3DModel, pRLSceneObject, bSelectable);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    if (bVisible)
    {
        hrRetCode = RemoveRenderEntity(pRLScene->p3DScene, p3DModel, bSelectable);
        // A failed removal returns before Destroy: the scene may still hold the model, so it is
        // left alive and *pp3DModel keeps pointing to it.
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

    p3DModel->ClearCaption();
    pRLScene->ModelGCMgr.Destroy(p3DModel);
    *pp3DModel = NULL;

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// Lighter than LoadMDL: no scene entry and no ModelMgr registration, only the two event handlers.
// A null pRLSceneObject loads the model without handlers. The counterpart is UnloadModel.
HRESULT KModel::LoadModel(const char* szModelFilePath, KRLSceneObject* pRLSceneObject, KRLScene* pRLScene,
                          IQV3DModel** pp3DModel, BOOL bCreateFlag)
{
    HRESULT                   hrResult    = E_FAIL;
    HRESULT                   hrRetCode   = E_FAIL;
    IQV3DModel*               p3DModel    = NULL;
    IQV3DAnimationController* pController = NULL;
    BOOL                      bTrack0     = FALSE;

    QVLOG_PROCESS_ERROR(pRLScene);
    QVLOG_PROCESS_ERROR(pp3DModel);
    QVLOG_PROCESS_ERROR(*pp3DModel == NULL);
    QVLOG_PROCESS_ERROR(szModelFilePath && szModelFilePath[0] != '\0');

    p3DModel = KModelGCMgr::Create(szModelFilePath, bCreateFlag);
    QV_PROCESS_ERROR(p3DModel);

    if (pRLSceneObject)
    {
        pController = p3DModel->GetAnimationController(0);
        if (pController)
        {
            hrRetCode = pController->RegisterEventHandler(pRLSceneObject);
            QVLOG_COM_PROCESS_ERROR(hrRetCode);
            // Only track 0 needs a flag. Track 1 is the last step that can fail, and when it does,
            // it has registered nothing itself.
            bTrack0 = TRUE;
        }

        pController = p3DModel->GetAnimationController(1);
        if (pController)
        {
            hrRetCode = pController->RegisterEventHandler(pRLSceneObject);
            QVLOG_COM_PROCESS_ERROR(hrRetCode);
        }
    }

    *pp3DModel = p3DModel;
    p3DModel   = NULL;

    hrResult = S_OK;
Exit0:
    if (p3DModel)
    {
        if (bTrack0)
            RollbackTrack(p3DModel, 0, pRLSceneObject);
        pRLScene->ModelGCMgr.Destroy(p3DModel);
    }
    return hrResult;
}

HRESULT KModel::UnloadModel(KRLScene* pRLScene, IQV3DModel** pp3DModel, KRLSceneObject* pRLSceneObject)
{
    HRESULT                   hrResult    = E_FAIL;
    HRESULT                   hrRetCode   = E_FAIL;
    IQV3DAnimationController* pController = NULL;

    QVLOG_PROCESS_ERROR(pRLScene);
    QVLOG_PROCESS_ERROR(pp3DModel);
    QVLOG_PROCESS_ERROR(*pp3DModel);

    // Handlers come off in the reverse order of LoadModel. A failure here is reported without
    // leaving the method, so the model is still destroyed and the caller's pointer cleared.
    if (pRLSceneObject)
    {
        pController = (*pp3DModel)->GetAnimationController(1);
        if (pController)
        {
            hrRetCode = pController->UnregisterEventHandler(pRLSceneObject);
            QVLOG_COM_CHECK_ERROR(hrRetCode);
        }

        pController = (*pp3DModel)->GetAnimationController(0);
        if (pController)
        {
            hrRetCode = pController->UnregisterEventHandler(pRLSceneObject);
            QVLOG_COM_CHECK_ERROR(hrRetCode);
        }
    }

    // Calls the engine directly with FALSE as second argument, where KModel::SetAlpha passes TRUE.
    // A failure does not prevent the Destroy below.
    hrRetCode = (*pp3DModel)->SetAlpha(0.0f, FALSE);
    QVLOG_COM_CHECK_ERROR(hrRetCode);

    pRLScene->ModelGCMgr.Destroy(*pp3DModel);
    *pp3DModel = NULL;

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// All or nothing: either each available track and, if asked for, ModelMgr know the model, or the
// tracks already registered are undone and a failure is returned. A track without a controller is
// skipped and is not an error.
HRESULT KModel::RegisterAnimationEventHandler(IQV3DModel* p3DModel, KRLSceneObject* pRLSceneObject,
                                              KRLScene* pRLScene, BOOL bRegisterModel)
{
    HRESULT                   hrResult    = E_FAIL;
    HRESULT                   hrRetCode   = E_FAIL;
    IQV3DAnimationController* pController = NULL;
    BOOL                      bTrack0     = FALSE;
    BOOL                      bTrack1     = FALSE;

    QVLOG_PROCESS_ERROR(pRLScene);
    QVLOG_PROCESS_ERROR(p3DModel);

    // Without an owner there is nobody to notify and no type or ID to register, so this succeeds
    // without doing anything, even when bRegisterModel is set.
    if (pRLSceneObject == NULL)
        goto Exit1;

    pController = p3DModel->GetAnimationController(0);
    if (pController)
    {
        hrRetCode = pController->RegisterEventHandler(pRLSceneObject);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
        bTrack0 = TRUE;
    }

    pController = p3DModel->GetAnimationController(1);
    if (pController)
    {
        hrRetCode = pController->RegisterEventHandler(pRLSceneObject);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
        bTrack1 = TRUE;
    }

    // The last step that can fail, so it needs no flag of its own. If it fails, both tracks are
    // rolled back.
    if (bRegisterModel)
    {
        hrRetCode = pRLScene->ModelMgr.RegisterModel(p3DModel, pRLSceneObject->m_dwObjectType,
                                                     pRLSceneObject->m_dwObjectID);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

Exit1:
    hrResult = S_OK;
Exit0:
    // The argument checks jump here too, so p3DModel may still be null. The flags are set only
    // after a registration succeeded, which also means the owner is not null when they are used.
    if (FAILED(hrResult) && p3DModel)
    {
        if (bTrack1)
            RollbackTrack(p3DModel, 1, pRLSceneObject);
        if (bTrack0)
            RollbackTrack(p3DModel, 0, pRLSceneObject);
    }
    return hrResult;
}

// Takes the steps of RegisterAnimationEventHandler back in reverse order: ModelMgr, track 1, track
// 0. One failed step does not stop the others, and only a null scene or model makes the method
// fail.
HRESULT KModel::UnregisterAnimationEventHandler(KRLScene* pRLScene, IQV3DModel* p3DModel,
                                                KRLSceneObject* pRLSceneObject, BOOL bUnregisterModel)
{
    HRESULT                   hrResult    = E_FAIL;
    HRESULT                   hrRetCode   = E_FAIL;
    IQV3DAnimationController* pController = NULL;

    QVLOG_PROCESS_ERROR(pRLScene);
    QVLOG_PROCESS_ERROR(p3DModel);

    if (pRLSceneObject == NULL)
        goto Exit1;

    if (bUnregisterModel)
    {
        hrRetCode = pRLScene->ModelMgr.UnregisterModel(p3DModel);
        QVLOG_COM_CHECK_ERROR(hrRetCode);
    }

    pController = p3DModel->GetAnimationController(1);
    if (pController)
    {
        hrRetCode = pController->UnregisterEventHandler(pRLSceneObject);
        QVLOG_COM_CHECK_ERROR(hrRetCode);
    }

    pController = p3DModel->GetAnimationController(0);
    if (pController)
    {
        hrRetCode = pController->UnregisterEventHandler(pRLSceneObject);
        QVLOG_COM_CHECK_ERROR(hrRetCode);
    }

Exit1:
    hrResult = S_OK;
Exit0:
    return hrResult;
}

// RemoveRenderEntity passes bSelectable to the engine as well, so a model has to be removed with
// the value it was added with.
HRESULT KModel::AppendRenderEntity(IQV3DScene* p3DScene, IQV3DModel* p3DModel, BOOL bSelectable)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(p3DScene);

    hrRetCode = p3DScene->AddRenderEntity(p3DModel, QV3D_ENTITY_MODEL, bSelectable, 1);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KModel::RemoveRenderEntity(IQV3DScene* p3DScene, IQV3DModel* p3DModel, BOOL bSelectable)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(p3DScene);

    hrRetCode = p3DScene->RemoveRenderEntity(p3DModel, QV3D_ENTITY_MODEL, bSelectable);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KModel::LoadMaterial(IQV3DModel* p3DModel, const char* szFilePath)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(p3DModel);
    QVLOG_PROCESS_ERROR(szFilePath && szFilePath[0] != '\0');

    // the caller reports a failed load
    hrRetCode = p3DModel->LoadMaterialFromFile(szFilePath, 8);
    QV_PROCESS_ERROR(SUCCEEDED(hrRetCode));

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KModel::AttachModel(IQV3DModel* p3DModelTo, IQV3DModel* p3DModel)
{
    HRESULT hrResult = E_FAIL;
    int     nIndex   = -1;

    QVLOG_PROCESS_ERROR(p3DModelTo);
    QVLOG_PROCESS_ERROR(p3DModel);

    nIndex = p3DModelTo->AttachModel(p3DModel);
    // The engine answers with an index, and -1 means that nothing was attached. The index is not
    // kept, because DetachModel works with the model pointer.
    QVLOG_PROCESS_ERROR(nIndex != -1);

    hrResult = S_OK;
Exit0:
    if (FAILED(hrResult))
        QVLogPrintf(QVLOG_ERR, "KModel::AttachModel %d \n", -1);
    return hrResult;
}

HRESULT KModel::DetachModel(IQV3DModel* p3DModelTo, IQV3DModel* p3DModel)
{
    HRESULT hrResult = E_FAIL;

    QVLOG_PROCESS_ERROR(p3DModelTo);
    QVLOG_PROCESS_ERROR(p3DModel);

    // This call gives no result, so S_OK only means that both pointers were set.
    p3DModelTo->DetachModel(p3DModel);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KModel::SetFaceMotionMode(IQV3DModel* p3DModel)
{
    HRESULT hrResult = E_FAIL;

    QVLOG_PROCESS_ERROR(p3DModel);

    p3DModel->SetFaceMotionMode();

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// p3DModel is the model being hung and p3DModelTo the one that carries it; mind the argument
// order, as both have the same type. The scene is only tested for null.
HRESULT KModel::Bind(const char* szName, IQV3DModel* p3DModel, KRLScene* pRLScene, IQV3DModel* p3DModelTo)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(pRLScene);
    QVLOG_PROCESS_ERROR(p3DModelTo);
    QVLOG_PROCESS_ERROR(p3DModel);

    // A null name is not a socket name, so it takes the bone branch.
    if (IsSocketName(szName))
        hrRetCode = p3DModel->BindToSocket(p3DModelTo, szName);
    else
        hrRetCode = p3DModel->BindToBone(p3DModelTo, szName);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    if (FAILED(hrResult))
        QVLogPrintf(QVLOG_ERR, "RL KModel::Bind(%.8x, %.8x, %s)\n", PointerWord(p3DModelTo), PointerWord(p3DModel),
                    LogText(szName));
    return hrResult;
}

HRESULT KModel::Unbind(IQV3DModel* p3DModel, KRLScene* pRLScene, IQV3DModel* p3DModelFrom)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(pRLScene);
    QVLOG_PROCESS_ERROR(p3DModelFrom);
    QVLOG_PROCESS_ERROR(p3DModel);

    // The engine call takes no parent, so the model is released from whatever it is bound to.
    // p3DModelFrom only has to be non-null.
    hrRetCode = p3DModel->UnBind();
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KModel::PlayMonoAnimation(IQV3DModel* p3DModel, KModelPlayParam Param)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;
    float   fSpeed    = PlaySpeed(Param.fSpeed);
    // A seek time above zero overrides the start time. With nSeekTime 500 and nStartTime 200 the
    // range is { 0, 0 } and the seek below moves to 500. With nSeekTime 0 or less the range is {
    // 200, 200 } and no seek follows.
    int     nStart    = Param.nSeekTime > 0 ? 0 : Param.nStartTime;
    QV3DANIMATION_RANGE Range = { nStart, nStart };

    QVLOG_PROCESS_ERROR(p3DModel);

    // the caller reports a failed start
    hrRetCode = p3DModel->PlayAnimation(Param.dwPlayType, Param.szFilePath, fSpeed, 0, &Range,
                                        Param.dwReserved, Param.nTrack);
    QV_PROCESS_ERROR(SUCCEEDED(hrRetCode));

    // The seek comes after the start because it is meant for the animation just started. If it
    // fails, that is only reported: the animation is already playing, so the method still
    // succeeds.
    if (Param.nSeekTime > 0)
    {
        hrRetCode = SeekMonoAnimation(p3DModel, &Param);
        QVLOG_COM_CHECK_ERROR(hrRetCode);
    }

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// Works on the track named in pParam, which must not be null. A track without a controller is a
// failure.
HRESULT KModel::SeekMonoAnimation(IQV3DModel* p3DModel, const KModelPlayParam* pParam)
{
    HRESULT                   hrResult             = E_FAIL;
    IQV3DAnimationController* pAnimationController = NULL;

    QVLOG_PROCESS_ERROR(p3DModel);

    pAnimationController = p3DModel->GetAnimationController(pParam->nTrack);
    QVLOG_PROCESS_ERROR(pAnimationController);

    pAnimationController->Seek(1, pParam->nSeekTime);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KModel::PlaySplitAnimation(IQV3DModel* p3DModel, KModelSplitPlayParam Param)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;
    float   fSpeed    = PlaySpeed(Param.fSpeed);
    int     nStart    = Param.nSeekTime > 0 ? 0 : Param.nStartTime;
    QV3DANIMATION_RANGE Range = { nStart, nStart };

    QVLOG_PROCESS_ERROR(p3DModel);
    QVLOG_PROCESS_ERROR(Param.szFilePath);

    // The seek time is part of this call, so no separate seek follows as in PlayMonoAnimation. The
    // range still starts at 0 when a seek time is given.
    hrRetCode = p3DModel->PlaySplitAnimation(Param.szFilePath, Param.dwSplitOption, Param.nSplitType,
                                             Param.dwPlayType, fSpeed, Param.nSeekTime, &Range,
                                             Param.dwReserved, Param.nTrack);
    QV_PROCESS_ERROR(SUCCEEDED(hrRetCode));

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// The split type and track together select what is moved, and the integer time is converted
// because the engine is given a float here. pParam must not be null.
HRESULT KModel::SeekSplitAnimation(IQV3DModel* p3DModel, const KModelSplitPlayParam* pParam)
{
    HRESULT hrResult = E_FAIL;

    QVLOG_PROCESS_ERROR(p3DModel);

    p3DModel->SeekSplitAnimation(pParam->nSplitType, pParam->nTrack, 1, (float)pParam->nSeekTime);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KModel::SetMonoAnimationSpeed(IQV3DModel* p3DModel, float fSpeed)
{
    HRESULT                   hrResult    = E_FAIL;
    IQV3DAnimationController* pController = NULL;

    QVLOG_PROCESS_ERROR(p3DModel);

    // Only track 0 is changed; an animation played on another track keeps its speed. A missing
    // controller is a failure here, while SetSplitAnimationSpeed skips it.
    pController = p3DModel->GetAnimationController(0);
    QVLOG_PROCESS_ERROR(pController);

    pController->SetSpeed(fSpeed);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KModel::SetSplitAnimationSpeed(IQV3DModel* p3DModel, int nSplitType, float fSpeed)
{
    HRESULT                   hrResult    = E_FAIL;
    IQV3DAnimationController* pController = NULL;

    QVLOG_PROCESS_ERROR(p3DModel);
    // Guards the table lookups below: 0 and 1 pass, -1 and 2 fail.
    QVLOG_PROCESS_ERROR(nSplitType >= 0 && nSplitType < KSPLIT_TYPE_COUNT);

    // Type 0 sets the speed of controller (0, 1) alone, type 1 that of (1, 0) and then (0, 0). A
    // pair without a controller is passed over, so S_OK does not prove that a speed was changed.
    for (int i = 0; i < s_aSplitController[nSplitType].nCount; ++i)
    {
        const int* pnPair = s_aSplitController[nSplitType].anPair[i];

        pController = p3DModel->GetSplitAnimationController(pnPair[0], pnPair[1]);
        if (pController)
            pController->SetSpeed(fSpeed);
    }

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KModel::SetAlpha(IQV3DModel* p3DModel, float fScale)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(p3DModel);
    // Both ends are allowed and nothing is clamped: 1.5 or -0.1 fails and leaves the mesh as it
    // was. A NaN fails both comparisons and is refused too.
    QVLOG_PROCESS_ERROR(fScale >= 0.0f && fScale <= 1.0f);

    hrRetCode = p3DModel->SetAlpha(fScale, TRUE);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KModel::SetScale(IQV3DModel* p3DModel, float fScale)
{
    QV3DVECTOR vScale;

    if (p3DModel == NULL)
        return E_FAIL;

    vScale.x = fScale;
    vScale.y = fScale;
    vScale.z = fScale;
    p3DModel->SetScaling(&vScale);
    return S_OK;
}

// Moves the engine mesh only. For a mesh owned by a KAnimationModel use its SetPosition instead,
// or the position stored there no longer matches the mesh.
HRESULT KModel::SetTranslation(IQV3DModel* p3DModel, QV3DVECTOR vPosition)
{
    if (p3DModel == NULL)
        return E_FAIL;

    p3DModel->SetTranslation(&vPosition);
    return S_OK;
}

HRESULT KModel::SetRotation(IQV3DModel* p3DModel, QV3DQUATERNION qRotation)
{
    HRESULT hrResult = E_FAIL;

    QVLOG_PROCESS_ERROR(p3DModel);

    p3DModel->SetRotation(&qRotation);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// On failure *pRotation is not written, so the result must be checked before the value is used.
HRESULT KModel::GetRotation(IQV3DModel* p3DModel, QV3DQUATERNION* pRotation)
{
    HRESULT hrResult = E_FAIL;

    QVLOG_PROCESS_ERROR(p3DModel);

    p3DModel->GetRotation(pRotation);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// A null model is a failure here, whereas KAnimationModel::GetBBox returns S_OK for a missing
// mesh.
HRESULT KModel::GetBBox(IQV3DModel* p3DModel, QV3DVECTOR* pMin, QV3DVECTOR* pMax)
{
    HRESULT hrResult = E_FAIL;

    QVLOG_PROCESS_ERROR(p3DModel);

    p3DModel->GetBBox(pMin, pMax);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KModel::SetCaptionVisible(IQV3DModel* p3DModel, int nIndex, BOOL bVisible)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(p3DModel);

    hrRetCode = p3DModel->SetCaptionVisible(nIndex, bVisible);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// The text goes to the engine as given. Replacing a null or empty caption by a space is done in
// KAnimationModel::SetCaption, so a direct caller has to do it itself.
HRESULT KModel::SetCaption(IQV3DModel* p3DModel, int nIndex, const char* szCaption)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(p3DModel);

    hrRetCode = p3DModel->SetCaption(nIndex, szCaption);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KModel::SetCaptionColor(IQV3DModel* p3DModel, int nIndex, const QV3DCOLORVALUE* pColor)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(p3DModel);

    hrRetCode = p3DModel->SetCaptionColor(nIndex, pColor);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// The value is passed on without a range check, unlike the alpha in SetAlpha.
HRESULT KModel::SetPercentage(IQV3DModel* p3DModel, float fPercentage)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(p3DModel);

    hrRetCode = p3DModel->SetPercentage(fPercentage);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KModel::SetPercentageColor(IQV3DModel* p3DModel, const QV3DCOLORVALUE* pColor)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(p3DModel);

    hrRetCode = p3DModel->SetPercentageColor(pColor);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KModel::SetPercentageVisible(IQV3DModel* p3DModel, BOOL bVisible)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(p3DModel);

    hrRetCode = p3DModel->SetPercentageVisible(bVisible);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KModel::SetDetail(IQV3DModel* p3DModel, int nTintTable, int nTint)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(p3DModel);

    hrRetCode = p3DModel->SetDetail(nTintTable, nTint);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KModel::SetBoneTransform(IQV3DModel* p3DModel, const char* szBoneName, const QV3DBONE_TRANSFORM* pTransform)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(p3DModel);

    hrRetCode = p3DModel->SetBoneTransform(szBoneName, pTransform);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    // Covers a null model as well as a refused transform, so the line may show 0x00000000 or
    // (null). It names the bone, which the caller's own check does not.
    if (FAILED(hrResult))
        QVLogPrintf(QVLOG_ERR, "KModel::SetBoneTransform(0x%.8x, %s)\n", PointerWord(p3DModel), LogText(szBoneName));
    return hrResult;
}

// The engine call gives no result, so a null model is the only failure this can report.
HRESULT KModel::SetBoneLODLevel(IQV3DModel* p3DModel, int nLevel)
{
    HRESULT hrResult = E_FAIL;

    QVLOG_PROCESS_ERROR(p3DModel);

    p3DModel->SetBoneLODLevel(nLevel);

    hrResult = S_OK;
Exit0:
    return hrResult;
}
