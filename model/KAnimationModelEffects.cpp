// KAnimationModel's effects: main-mesh effects, and the equipment and socket
// effects that belong to a part or a socket model.
#include "model/KAnimationModel.h"

#include "model/KRLSceneObject.h"
#include "model/KRLScene.h"
#include "platform/QVCheck.h"

#include <assert.h>
#include <string.h>

// ---------------------------------------------------------------- effects

HRESULT KAnimationModel::LoadMDLSFX(int nIndex, const KRL_MDL_SFX_PARAM* pParam)
{
    // Where the effect goes is read from the entry, so SetMDLSFXBinding and SetMDLSFXPosition have
    // to be called before this. The new model stays in the local pointer until the end; a failure
    // after it was loaded unloads it and leaves the entry empty, since the former effect is
    // already gone.
    HRESULT         hrResult  = E_FAIL;
    HRESULT         hrRetCode = E_FAIL;
    IQV3DModel*     p3DModel  = NULL;
    KModelPlayParam PlayParam;

    QV_PROCESS_ERROR(HasLoadedMDL());
    QV_PROCESS_ERROR(pParam && pParam->szFilePath && pParam->szFilePath[0] != '\0');
    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aMDLSFX.size());

    if (m_aMDLSFX[nIndex].p3DModel)
    {
        hrRetCode = UnloadMDLSFX(nIndex);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

    hrRetCode = KModel::LoadMDL(pParam->szFilePath, m_pRLScene, &p3DModel, m_pRLSceneObject, FALSE, FALSE, FALSE);
    QV_PROCESS_ERROR(SUCCEEDED(hrRetCode));

    hrRetCode = KModel::SetScale(p3DModel, pParam->fScale);
    QVLOG_COM_CHECK_ERROR(hrRetCode);

    // A bound effect hangs on the main mesh; an unbound one becomes a render entity of its own and
    // gets its position before it is appended.
    if (m_aMDLSFX[nIndex].bBindToMDL)
    {
        hrRetCode = KModel::Bind(pParam->szSocketName, p3DModel, m_pRLScene, m_MDL.p3DModel);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }
    else
    {
        hrRetCode = KModel::SetTranslation(p3DModel, m_aMDLSFX[nIndex].vPosition);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);

        hrRetCode = KModel::AppendRenderEntity(m_pRLScene->p3DScene, p3DModel, FALSE);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

    // PlayParam has no initialiser and only three of its fields are set here, so it is cleared
    // first. The result of the play call is not looked at: an effect that does not start still
    // counts as loaded.
    memset(&PlayParam, 0, sizeof(PlayParam));
    PlayParam.dwPlayType = pParam->dwPlayType;
    PlayParam.fSpeed     = pParam->fSpeed;
    PlayParam.szFilePath = "";
    KModel::PlayMonoAnimation(p3DModel, PlayParam);

    m_aMDLSFX[nIndex].p3DModel = p3DModel;
    p3DModel                   = NULL;

    hrResult = S_OK;
Exit0:
    if (p3DModel)
        KModel::UnloadMDL(m_pRLScene, &p3DModel, m_pRLSceneObject, FALSE, FALSE);
    return hrResult;
}

// bBindToMDL selects the counterpart of what LoadMDLSFX did. If the unbind or the removal fails,
// the jump to Exit0 still hands the model over, yet the call returns E_FAIL with the entry empty.
HRESULT KAnimationModel::UnloadMDLSFX(int nIndex)
{
    HRESULT     hrResult  = E_FAIL;
    HRESULT     hrRetCode = E_FAIL;
    IQV3DModel* p3DModel  = NULL;

    QVLOG_PROCESS_ERROR(HasLoadedMDL());
    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aMDLSFX.size());
    QVLOG_PROCESS_ERROR(HasLoadedMDLSFX(nIndex));

    // the entry is empty from here on, whatever happens next
    p3DModel                   = m_aMDLSFX[nIndex].p3DModel;
    m_aMDLSFX[nIndex].p3DModel = NULL;

    if (m_aMDLSFX[nIndex].bBindToMDL)
        hrRetCode = KModel::Unbind(p3DModel, m_pRLScene, m_MDL.p3DModel);
    else
        hrRetCode = KModel::RemoveRenderEntity(m_pRLScene ? m_pRLScene->p3DScene : NULL, p3DModel, FALSE);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = KModel::UnloadMDL(m_pRLScene, &p3DModel, m_pRLSceneObject, FALSE, FALSE);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    // an effect taken out of its entry still goes to the collector, so that
    // its reference is not lost
    if (p3DModel)
    {
        hrRetCode = KModel::UnloadMDL(m_pRLScene, &p3DModel, m_pRLSceneObject, FALSE, FALSE);
        QVLOG_COM_CHECK_ERROR(hrRetCode);
    }
    return hrResult;
}

// Only stores the flag; a loaded effect is not moved. UnloadMDLSFX reads the same flag to choose
// between Unbind and RemoveRenderEntity, so change it only while the entry is empty.
HRESULT KAnimationModel::SetMDLSFXBinding(int nIndex, BOOL bBindToMDL)
{
    HRESULT hrResult = E_FAIL;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aMDLSFX.size());
    m_aMDLSFX[nIndex].bBindToMDL = bBindToMDL;

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// The position is kept even for an empty entry, where a later unbound LoadMDLSFX picks it up; a
// loaded effect is moved at once.
HRESULT KAnimationModel::SetMDLSFXPosition(int nIndex, float x, float y, float z)
{
    KRL_MODEL_INFO* pInfo = NULL;

    if (nIndex < 0 || nIndex >= (int)m_aMDLSFX.size())
        return E_FAIL;

    pInfo              = &m_aMDLSFX[nIndex];
    pInfo->vPosition.x = x;
    pInfo->vPosition.y = y;
    pInfo->vPosition.z = z;
    if (pInfo->p3DModel)
        pInfo->p3DModel->SetTranslation(&pInfo->vPosition);
    return S_OK;
}

// Unlike the position, the direction is not stored: for an empty entry it is dropped and the call
// still returns S_OK.
HRESULT KAnimationModel::SetMDLSFXDirection(int nIndex, float x, float y, float z)
{
    QV3DVECTOR vDirection = { x, y, z };
    QV3DVECTOR vFront     = { 1.0f, 0.0f, 0.0f };

    if (nIndex < 0 || nIndex >= (int)m_aMDLSFX.size())
        return E_FAIL;

    if (m_aMDLSFX[nIndex].p3DModel)
        m_aMDLSFX[nIndex].p3DModel->SetDirection(&vDirection, &vFront);
    return S_OK;
}

// Effects come in pairs, so halving the index finds the owner: 6 and 7 give part 3, 13 gives part
// 6. An occupied entry is refused, not replaced as in LoadMDLSFX, so UnloadEquipSFX has to come
// first.
HRESULT KAnimationModel::LoadEquipSFX(int nIndex, const char* szFilePath, float fScale)
{
    HRESULT hrResult = E_FAIL;
    int     nEquipID = nIndex / 2;
    QV_FUNCTION_NAME_DECLARE(s_Function);

    // The range check must precede any use of nEquipID, because -1 / 2 is 0 in C++ and would pass
    // for a valid part.
    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aEquipSFX.size());
    QVLOG_PROCESS_ERROR(HasLoadedModel(nEquipID));
    QVLOG_PROCESS_ERROR(!HasLoadedEquipSFX(nIndex));

    hrResult = LoadOwnedSFX(s_Function.sz, &m_aEquipSFX[nIndex], m_aModel[nEquipID].p3DModel, szFilePath, fScale);
Exit0:
    return hrResult;
}

// The same rules as LoadEquipSFX with a socket model as owner: effects 24 and 25 belong to socket
// 12.
HRESULT KAnimationModel::LoadSocketSFX(int nIndex, const char* szFilePath, float fScale)
{
    HRESULT hrResult  = E_FAIL;
    int     nSocketID = nIndex / 2;
    QV_FUNCTION_NAME_DECLARE(s_Function);

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aSocketSFX.size());
    QVLOG_PROCESS_ERROR(HasLoadedSocket(nSocketID));
    QVLOG_PROCESS_ERROR(!HasLoadedSocketSFX(nIndex));

    hrResult = LoadOwnedSFX(s_Function.sz, &m_aSocketSFX[nIndex], m_aSocket[nSocketID].p3DModel, szFilePath, fScale);
Exit0:
    return hrResult;
}

// the empty entry pSFX gets the effect, bound to p3DOwner and playing
HRESULT KAnimationModel::LoadOwnedSFX(const char* pcszFunction, KRL_MODEL_INFO* pSFX, IQV3DModel* p3DOwner,
                                      const char* szFilePath, float fScale)
{
    HRESULT         hrResult  = E_FAIL;
    HRESULT         hrRetCode = E_FAIL;
    KModelPlayParam PlayParam;

    assert(pSFX->p3DModel == NULL && p3DOwner);   // the caller has checked entry and owner
    QV_PROCESS_ERROR(szFilePath && szFilePath[0] != '\0');

    // Loaded straight into the entry, not through a local pointer. After a failed bind the call
    // returns E_FAIL but the entry counts as loaded, and it has to be unloaded before another load
    // is accepted.
    hrRetCode = KModel::LoadMDL(szFilePath, m_pRLScene, &pSFX->p3DModel, m_pRLSceneObject, TRUE, FALSE, FALSE);
    QV_PROCESS_ERROR(SUCCEEDED(hrRetCode));

    // a failed bind leaves the effect loaded: the matching unload takes it away
    hrRetCode = KModel::Bind("", pSFX->p3DModel, m_pRLScene, p3DOwner);
    QVLOG_COM_PROCESS_ERROR_IN(pcszFunction, hrRetCode);

    hrRetCode = KModel::SetScale(pSFX->p3DModel, fScale);
    QVLOG_COM_CHECK_ERROR_IN(pcszFunction, hrRetCode);

    // Clearing leaves dwPlayType at 0. A failure to scale or to play is only logged, and the load
    // still succeeds.
    memset(&PlayParam, 0, sizeof(PlayParam));
    PlayParam.fSpeed     = 1.0f;
    PlayParam.szFilePath = "";
    hrRetCode = KModel::PlayMonoAnimation(pSFX->p3DModel, PlayParam);
    QVLOG_COM_CHECK_ERROR_IN(pcszFunction, hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// The part must still be loaded, because the effect is unbound from its model; this is why
// UnloadModel removes the effects before the part.
HRESULT KAnimationModel::UnloadEquipSFX(int nIndex)
{
    HRESULT hrResult = E_FAIL;
    int     nEquipID = nIndex / 2;
    QV_FUNCTION_NAME_DECLARE(s_Function);

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aEquipSFX.size());
    QVLOG_PROCESS_ERROR(HasLoadedModel(nEquipID));
    QVLOG_PROCESS_ERROR(HasLoadedEquipSFX(nIndex));

    hrResult = UnloadOwnedSFX(s_Function.sz, &m_aEquipSFX[nIndex], m_aModel[nEquipID].p3DModel);
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::UnloadSocketSFX(int nIndex)
{
    HRESULT hrResult  = E_FAIL;
    int     nSocketID = nIndex / 2;
    QV_FUNCTION_NAME_DECLARE(s_Function);

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aSocketSFX.size());
    QVLOG_PROCESS_ERROR(HasLoadedSocket(nSocketID));
    QVLOG_PROCESS_ERROR(HasLoadedSocketSFX(nIndex));

    hrResult = UnloadOwnedSFX(s_Function.sz, &m_aSocketSFX[nIndex], m_aSocket[nSocketID].p3DModel);
Exit0:
    return hrResult;
}

// the loaded effect in pSFX unbound from p3DOwner and handed to the collector
HRESULT KAnimationModel::UnloadOwnedSFX(const char* pcszFunction, KRL_MODEL_INFO* pSFX, IQV3DModel* p3DOwner)
{
    // The unbind comes first, while the entry still holds the model; if it fails, the entry stays
    // loaded, unlike in UnloadMDLSFX. TRUE and FALSE below repeat the visible and selectable
    // values LoadOwnedSFX loaded with.
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    assert(pSFX->p3DModel && p3DOwner);   // the caller has checked entry and owner
    hrRetCode = KModel::Unbind(pSFX->p3DModel, m_pRLScene, p3DOwner);
    QVLOG_COM_PROCESS_ERROR_IN(pcszFunction, hrRetCode);

    hrRetCode = KModel::UnloadMDL(m_pRLScene, &pSFX->p3DModel, m_pRLSceneObject, TRUE, FALSE);
    QVLOG_COM_PROCESS_ERROR_IN(pcszFunction, hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// Returns S_OK whatever happens to single entries. Reset calls this and then UnloadMDL, which
// calls it again and finds the entries already empty.
HRESULT KAnimationModel::UnloadAllMDLSFX()
{
    QV_FUNCTION_NAME_DECLARE(s_Function);

    UnloadAllEntry(s_Function.sz, m_aMDLSFX, &KAnimationModel::UnloadMDLSFX);
    return S_OK;
}

// Has to run while the parts are loaded, so Reset calls it ahead of UnloadAllModel; otherwise
// UnloadEquipSFX would refuse each loaded entry.
HRESULT KAnimationModel::UnloadAllEquipSFX()
{
    QV_FUNCTION_NAME_DECLARE(s_Function);

    UnloadAllEntry(s_Function.sz, m_aEquipSFX, &KAnimationModel::UnloadEquipSFX);
    return S_OK;
}

HRESULT KAnimationModel::UnloadAllSocketSFX()
{
    QV_FUNCTION_NAME_DECLARE(s_Function);

    UnloadAllEntry(s_Function.sz, m_aSocketSFX, &KAnimationModel::UnloadSocketSFX);
    return S_OK;
}

// Looks the pointer up in the three effect collections and uses the unload that belongs to the one
// it is found in, so the owner checks there still apply. A pointer found in none of them, such as
// the main mesh, gives S_OK and changes nothing; a failed unload gives E_FAIL.
HRESULT KAnimationModel::UnloadSFX(IQV3DModel* p3DModel)
{
    HRESULT hrRetCode = S_OK;

    // an empty entry is never the model asked for
    if (p3DModel == NULL)
        return S_OK;

    for (int nIndex = 0; nIndex < (int)m_aMDLSFX.size(); ++nIndex)
    {
        if (m_aMDLSFX[nIndex].p3DModel == p3DModel)
        {
            hrRetCode = UnloadMDLSFX(nIndex);
            goto Exit0;
        }
    }
    for (int nIndex = 0; nIndex < (int)m_aSocketSFX.size(); ++nIndex)
    {
        if (m_aSocketSFX[nIndex].p3DModel == p3DModel)
        {
            hrRetCode = UnloadSocketSFX(nIndex);
            goto Exit0;
        }
    }
    for (int nIndex = 0; nIndex < (int)m_aEquipSFX.size(); ++nIndex)
    {
        if (m_aEquipSFX[nIndex].p3DModel == p3DModel)
        {
            hrRetCode = UnloadEquipSFX(nIndex);
            goto Exit0;
        }
    }
Exit0:
    return FAILED(hrRetCode) ? E_FAIL : S_OK;
}

