#include "model/KAnimationModel.h"

#include "model/KModelMgr.h"
#include "model/KRLSceneObject.h"
#include "platform/QVCheck.h"
#include "represent/KRLScene.h"

#include <string.h>

namespace
{

// copies as much of pcszSource as fits, always NUL-terminated; null is empty
template <size_t N>
void CopyText(char (&szTarget)[N], const char* pcszSource)
{
    size_t uLength = pcszSource ? strnlen(pcszSource, N - 1) : 0;
    if (uLength)
        memcpy(szTarget, pcszSource, uLength);
    szTarget[uLength] = '\0';
}

BOOL SameText(const char* pcszLeft, const char* pcszRight)
{
    return strcmp(pcszLeft ? pcszLeft : "", pcszRight ? pcszRight : "") == 0;
}

BOOL IsSocketName(const char* szName)
{
    return szName && szName[0] == 'S' && szName[1] == '_' && szName[2] != '\0';
}

// ARGB as the engine's four floats r, g, b, a
QV3DCOLORVALUE ColorValue(DWORD dwColor)
{
    const float    fScale = 1.0f / 255.0f;
    QV3DCOLORVALUE Color;
    Color.r = (float)((dwColor >> 16) & 0xFF) * fScale;
    Color.g = (float)((dwColor >> 8) & 0xFF) * fScale;
    Color.b = (float)(dwColor & 0xFF) * fScale;
    Color.a = (float)((dwColor >> 24) & 0xFF) * fScale;
    return Color;
}

}  // namespace

KRL_MODEL_INFO::KRL_MODEL_INFO()
    : p3DModel(NULL)
    , bVisible(FALSE)
    , bSelectable(FALSE)
    , bBindToMDL(TRUE)
    , vPosition{ 0.0f, 0.0f, 0.0f }
{
    szSocketName[0] = '\0';
    szFilePath[0]   = '\0';
}

KAnimationModel::KAnimationModel()
    : m_pRLSceneObject(NULL)
    , m_pRLScene(NULL)
{
    memset(m_aSlot, 0, sizeof(m_aSlot));
}

KAnimationModel::~KAnimationModel()
{
    // everything should have gone with Reset; what is left is only reported
    for (int nIndex = 0; nIndex < (int)m_aModel.size(); ++nIndex)
        if (m_aModel[nIndex].p3DModel)
            QVLOG_CHECK_ERROR(!HasLoadedModel(nIndex));
    for (int nIndex = 0; nIndex < (int)m_aSocket.size(); ++nIndex)
        if (m_aSocket[nIndex].p3DModel)
            QVLOG_CHECK_ERROR(!HasLoadedSocket(nIndex));
    for (int nIndex = 0; nIndex < (int)m_aMDLSFX.size(); ++nIndex)
        if (m_aMDLSFX[nIndex].p3DModel)
            QVLOG_CHECK_ERROR(!HasLoadedMDLSFX(nIndex));
    for (int nIndex = 0; nIndex < (int)m_aEquipSFX.size(); ++nIndex)
        if (m_aEquipSFX[nIndex].p3DModel)
            QVLOG_CHECK_ERROR(!HasLoadedEquipSFX(nIndex));
    for (int nIndex = 0; nIndex < (int)m_aSocketSFX.size(); ++nIndex)
        if (m_aSocketSFX[nIndex].p3DModel)
            QVLOG_CHECK_ERROR(!HasLoadedSocketSFX(nIndex));
    QVLOG_CHECK_ERROR(!HasLoadedMDL());
}

HRESULT KAnimationModel::Init(KRLSceneObject* pRLSceneObject)
{
    m_pRLSceneObject = pRLSceneObject;
    m_pRLScene       = NULL;
    // entries that exist already keep what they hold
    m_aModel.resize(KRL_MODEL_COUNT);
    m_aSocket.resize(KRL_SOCKET_COUNT);
    m_aMDLSFX.resize(KRL_MDL_SFX_COUNT);
    m_aEquipSFX.resize(KRL_EQUIP_SFX_COUNT);
    m_aSocketSFX.resize(KRL_SOCKET_SFX_COUNT);
    return S_OK;
}

// ---------------------------------------------------------------- queries

HRESULT KAnimationModel::Update()
{
    return S_OK;
}

KRLScene* KAnimationModel::GetRLScene()
{
    return m_pRLScene;
}

BOOL KAnimationModel::HasLoadedMDL()
{
    return m_MDL.p3DModel != NULL;
}

BOOL KAnimationModel::IsMDLSelectable()
{
    return m_MDL.bSelectable;
}

BOOL KAnimationModel::HasLoadedModel(int nIndex)
{
    BOOL bResult = FALSE;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aModel.size());
    bResult = m_aModel[nIndex].p3DModel != NULL;
Exit0:
    return bResult;
}

BOOL KAnimationModel::HasLoadedSocket(int nIndex)
{
    BOOL bResult = FALSE;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aSocket.size());
    bResult = m_aSocket[nIndex].p3DModel != NULL;
Exit0:
    return bResult;
}

BOOL KAnimationModel::HasLoadedMDLSFX(int nIndex)
{
    BOOL bResult = FALSE;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aMDLSFX.size());
    bResult = m_aMDLSFX[nIndex].p3DModel != NULL;
Exit0:
    return bResult;
}

BOOL KAnimationModel::HasLoadedEquipSFX(int nIndex)
{
    BOOL bResult = FALSE;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aEquipSFX.size());
    bResult = m_aEquipSFX[nIndex].p3DModel != NULL;
Exit0:
    return bResult;
}

BOOL KAnimationModel::HasLoadedSocketSFX(int nIndex)
{
    BOOL bResult = FALSE;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aSocketSFX.size());
    bResult = m_aSocketSFX[nIndex].p3DModel != NULL;
Exit0:
    return bResult;
}

// ---------------------------------------------------------------- main mesh

HRESULT KAnimationModel::SetMDLVisible(BOOL bVisible)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;
    BOOL    bOld      = m_MDL.bVisible;

    // without a mesh the flag takes effect at the next LoadMDL
    m_MDL.bVisible = bVisible;
    if (m_MDL.p3DModel == NULL)
        goto Exit1;

    QVLOG_PROCESS_ERROR(m_pRLScene);

    if (!bOld == !bVisible)
        goto Exit1;

    if (bOld)
    {
        hrRetCode = KModel::RemoveRenderEntity(m_pRLScene->p3DScene, m_MDL.p3DModel, m_MDL.bSelectable);
    }
    else
    {
        hrRetCode = KModel::SetTranslation(m_MDL.p3DModel, m_MDL.vPosition);
        if (SUCCEEDED(hrRetCode))
            hrRetCode = KModel::AppendRenderEntity(m_pRLScene->p3DScene, m_MDL.p3DModel, m_MDL.bSelectable);
    }
    // the flag keeps telling whether the mesh is a render entity, so that
    // unloading it takes it out of the scene exactly when it is in
    if (FAILED(hrRetCode))
        m_MDL.bVisible = bOld;
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

Exit1:
    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::SetMDLSelectable(BOOL bSelectable)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;
    BOOL    bOld      = m_MDL.bSelectable;

    m_MDL.bSelectable = bSelectable;
    if (m_MDL.p3DModel == NULL)
        goto Exit1;

    QVLOG_PROCESS_ERROR(m_pRLScene);
    QVLOG_PROCESS_ERROR(m_pRLSceneObject);

    if (!bOld == !bSelectable)
        goto Exit1;

    if (bOld)
    {
        hrRetCode = m_pRLScene->ModelMgr.UnregisterModel(m_MDL.p3DModel);
        QVLOG_COM_CHECK_ERROR(hrRetCode);
    }

    if (m_MDL.bVisible)
    {
        hrRetCode = KModel::RemoveRenderEntity(m_pRLScene->p3DScene, m_MDL.p3DModel, bOld);
        if (FAILED(hrRetCode))
            m_MDL.bSelectable = bOld;   // still in the scene as it was added
        QVLOG_COM_PROCESS_ERROR(hrRetCode);

        hrRetCode = KModel::AppendRenderEntity(m_pRLScene->p3DScene, m_MDL.p3DModel, bSelectable);
        if (FAILED(hrRetCode))
            m_MDL.bVisible = FALSE;     // out of the scene now
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

    if (bSelectable)
    {
        hrRetCode = m_pRLScene->ModelMgr.RegisterModel(m_MDL.p3DModel, m_pRLSceneObject->m_dwObjectType,
                                                       m_pRLSceneObject->m_dwObjectID);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

Exit1:
    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::LoadMDL(const char* szFilePath, float fScale, int nTintTable, int nTint, int nBoneLODLevel,
                                 BOOL bCreateFlag)
{
    HRESULT     hrResult  = E_FAIL;
    HRESULT     hrRetCode = E_FAIL;
    IQV3DModel* p3DModel  = NULL;

    if (szFilePath == NULL)
        szFilePath = "";
    QVLOG_PROCESS_ERROR(szFilePath[0] != '\0');

    if (m_MDL.p3DModel && strcmp(m_MDL.szFilePath, szFilePath) != 0)
    {
        hrRetCode = UnloadMDL();
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

    if (m_MDL.p3DModel)
    {
        // the same file: reused as it is, only scale, tint and bone level are applied again
        p3DModel       = m_MDL.p3DModel;
        m_MDL.p3DModel = NULL;
    }
    else
    {
        hrRetCode = KModel::LoadMDL(szFilePath, m_pRLScene, &p3DModel, m_pRLSceneObject, m_MDL.bVisible,
                                    m_MDL.bSelectable, bCreateFlag);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
        CopyText(m_MDL.szFilePath, szFilePath);
    }

    hrRetCode = KModel::SetScale(p3DModel, fScale);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = KModel::SetDetail(p3DModel, nTintTable, nTint);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = KModel::SetBoneLODLevel(p3DModel, nBoneLODLevel);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    m_MDL.p3DModel = p3DModel;
    p3DModel       = NULL;

    hrResult = S_OK;
Exit0:
    if (FAILED(hrResult))
    {
        m_MDL.szFilePath[0] = '\0';
        if (p3DModel)
        {
            hrRetCode = KModel::UnloadMDL(m_pRLScene, &p3DModel, m_pRLSceneObject, m_MDL.bVisible, m_MDL.bSelectable);
            QVLOG_COM_CHECK_ERROR(hrRetCode);
            // a mesh that could not be unloaded stays the main mesh, so that it is not lost
            if (p3DModel)
                m_MDL.p3DModel = p3DModel;
        }
    }
    return hrResult;
}

HRESULT KAnimationModel::UnloadMDL()
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    if (m_MDL.p3DModel == NULL)
        goto Exit1;

    hrRetCode = UnloadAllMDLSFX();
    QVLOG_COM_CHECK_ERROR(hrRetCode);

    hrRetCode = KModel::UnloadMDL(m_pRLScene, &m_MDL.p3DModel, m_pRLSceneObject, m_MDL.bVisible, m_MDL.bSelectable);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

Exit1:
    hrResult = S_OK;
Exit0:
    return hrResult;
}

// ---------------------------------------------------------------- equipment parts

HRESULT KAnimationModel::LoadModel(int nIndex, const char* szMeshFilePath, const char* szMaterialFilePath,
                                   int nTintTable, int nTint, BOOL bCreateFlag)
{
    HRESULT     hrResult  = E_FAIL;
    HRESULT     hrRetCode = E_FAIL;
    IQV3DModel* p3DModel  = NULL;
    BOOL        bAttached = FALSE;

    QVLOG_PROCESS_ERROR(HasLoadedMDL());
    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aModel.size());

    // a part already there is taken off first, so that it is not left attached and lost
    if (m_aModel[nIndex].p3DModel)
    {
        hrRetCode = UnloadModel(nIndex);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

    hrRetCode = KModel::LoadModel(szMeshFilePath, NULL, m_pRLScene, &p3DModel, bCreateFlag);
    QV_PROCESS_ERROR(SUCCEEDED(hrRetCode));

    hrRetCode = KModel::AttachModel(m_MDL.p3DModel, p3DModel);
    QV_PROCESS_ERROR(SUCCEEDED(hrRetCode));
    bAttached = TRUE;

    QV_PROCESS_ERROR(szMaterialFilePath);
    if (szMaterialFilePath[0] != '\0')
    {
        hrRetCode = KModel::LoadMaterial(p3DModel, szMaterialFilePath);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

    hrRetCode = KModel::SetDetail(p3DModel, nTintTable, nTint);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    m_aModel[nIndex].p3DModel = p3DModel;
    p3DModel                  = NULL;

    hrResult = S_OK;
Exit0:
    if (p3DModel)
    {
        if (bAttached)
        {
            hrRetCode = KModel::DetachModel(m_MDL.p3DModel, p3DModel);
            QVLOG_COM_CHECK_ERROR(hrRetCode);
        }
        hrRetCode = KModel::UnloadModel(m_pRLScene, &p3DModel, NULL);
        QVLOG_COM_CHECK_ERROR(hrRetCode);
    }
    return hrResult;
}

HRESULT KAnimationModel::UnloadModel(int nIndex)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(HasLoadedMDL());
    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aModel.size());
    QVLOG_PROCESS_ERROR(HasLoadedModel(nIndex));

    for (int nSFX = nIndex * 2; nSFX <= nIndex * 2 + 1 && nSFX < (int)m_aEquipSFX.size(); ++nSFX)
    {
        if (m_aEquipSFX[nSFX].p3DModel)
        {
            hrRetCode = UnloadEquipSFX(nSFX);
            QVLOG_COM_CHECK_ERROR(hrRetCode);
        }
    }

    hrRetCode = KModel::Unbind(m_aModel[nIndex].p3DModel, m_pRLScene, m_MDL.p3DModel);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = KModel::DetachModel(m_MDL.p3DModel, m_aModel[nIndex].p3DModel);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = KModel::UnloadModel(m_pRLScene, &m_aModel[nIndex].p3DModel, NULL);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::UnloadAllModel()
{
    HRESULT hrRetCode = E_FAIL;

    for (int nIndex = (int)m_aModel.size() - 1; nIndex >= 0; --nIndex)
    {
        if (HasLoadedModel(nIndex))
        {
            hrRetCode = UnloadModel(nIndex);
            QVLOG_COM_CHECK_ERROR(hrRetCode);
        }
    }
    return S_OK;
}

// ---------------------------------------------------------------- socket models

HRESULT KAnimationModel::LoadSocket(int nIndex, const char* szSocketName, const char* szMeshFilePath,
                                    const char* szMaterialFilePath, float fScale, int nTintTable, int nTint,
                                    BOOL bCreateFlag)
{
    HRESULT     hrResult  = E_FAIL;
    HRESULT     hrRetCode = E_FAIL;
    IQV3DModel* p3DModel  = NULL;

    QVLOG_PROCESS_ERROR(HasLoadedMDL());
    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aSocket.size());

    if (m_aSocket[nIndex].p3DModel)
    {
        if (SameText(m_aSocket[nIndex].szSocketName, szSocketName) && SameText(m_aSocket[nIndex].szFilePath, szMeshFilePath))
            goto Exit1;

        hrRetCode = UnloadSocket(nIndex);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

    hrRetCode = KModel::LoadModel(szMeshFilePath, NULL, m_pRLScene, &p3DModel, bCreateFlag);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = KModel::Bind(szSocketName, p3DModel, m_pRLScene, m_MDL.p3DModel);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = KModel::SetScale(p3DModel, fScale);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    if (szSocketName && strcmp(szSocketName, "S_Face") == 0)
    {
        hrRetCode = KModel::SetFaceMotionMode(p3DModel);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

    QV_PROCESS_ERROR(szMaterialFilePath);
    if (szMaterialFilePath[0] != '\0')
    {
        hrRetCode = KModel::LoadMaterial(p3DModel, szMaterialFilePath);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

    hrRetCode = KModel::SetDetail(p3DModel, nTintTable, nTint);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    m_aSocket[nIndex].p3DModel = p3DModel;
    p3DModel                   = NULL;
    CopyText(m_aSocket[nIndex].szSocketName, szSocketName);
    CopyText(m_aSocket[nIndex].szFilePath, szMeshFilePath);

Exit1:
    hrResult = S_OK;
Exit0:
    if (p3DModel)
    {
        hrRetCode = KModel::UnloadModel(m_pRLScene, &p3DModel, NULL);
        QVLOG_COM_CHECK_ERROR(hrRetCode);
    }
    return hrResult;
}

HRESULT KAnimationModel::UnloadSocket(int nIndex)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(HasLoadedMDL());
    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aSocket.size());
    QVLOG_PROCESS_ERROR(HasLoadedSocket(nIndex));

    for (int nSFX = nIndex * 2; nSFX <= nIndex * 2 + 1 && nSFX < (int)m_aSocketSFX.size(); ++nSFX)
    {
        if (m_aSocketSFX[nSFX].p3DModel)
        {
            hrRetCode = UnloadSocketSFX(nSFX);
            QVLOG_COM_PROCESS_ERROR(hrRetCode);
        }
    }

    hrRetCode = KModel::Unbind(m_aSocket[nIndex].p3DModel, m_pRLScene, m_MDL.p3DModel);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = KModel::UnloadModel(m_pRLScene, &m_aSocket[nIndex].p3DModel, NULL);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    m_aSocket[nIndex].szSocketName[0] = '\0';
    m_aSocket[nIndex].szFilePath[0]   = '\0';

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::UnloadAllSocket()
{
    HRESULT hrRetCode = E_FAIL;

    for (int nIndex = (int)m_aSocket.size() - 1; nIndex >= 0; --nIndex)
    {
        if (HasLoadedSocket(nIndex))
        {
            hrRetCode = UnloadSocket(nIndex);
            QVLOG_COM_CHECK_ERROR(hrRetCode);
        }
    }
    return S_OK;
}

HRESULT KAnimationModel::BindSocket(int nIndex, const char* szSocketName)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;
    BOOL    nRetCode  = FALSE;

    nRetCode = HasLoadedMDL();
    QVLOG_PROCESS_ERROR(nRetCode);
    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aSocket.size());
    nRetCode = HasLoadedSocket(nIndex);
    QVLOG_PROCESS_ERROR(nRetCode);

    hrRetCode = KModel::Bind(szSocketName, m_aSocket[nIndex].p3DModel, m_pRLScene, m_MDL.p3DModel);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::UnbindSocket(int nIndex)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(HasLoadedMDL());
    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aSocket.size());
    QVLOG_PROCESS_ERROR(HasLoadedSocket(nIndex));

    hrRetCode = KModel::Unbind(m_aSocket[nIndex].p3DModel, m_pRLScene, m_MDL.p3DModel);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// ---------------------------------------------------------------- slots

HRESULT KAnimationModel::AppendSlot(const char* szSocket, IQV3DModel* p3DModel, double dPriority)
{
    HRESULT         hrResult  = E_FAIL;
    HRESULT         hrRetCode = E_FAIL;
    KRL_MODEL_SLOT* pSlot     = NULL;
    size_t          uLength   = 0;

    QVLOG_PROCESS_ERROR(p3DModel);

    for (int i = 0; i < KRL_SLOT_COUNT && pSlot == NULL; ++i)
    {
        if (m_aSlot[i].p3DModel == NULL)
            pSlot = &m_aSlot[i];
    }
    if (pSlot == NULL)
    {
        // ties keep the lower index
        pSlot = &m_aSlot[0];
        for (int i = 1; i < KRL_SLOT_COUNT; ++i)
        {
            if (m_aSlot[i].dPriority < pSlot->dPriority)
                pSlot = &m_aSlot[i];
        }
        // the model taken over is given back, so that no slot reference is lost
        hrRetCode = KModel::Unbind(pSlot->p3DModel, m_pRLScene, m_MDL.p3DModel);
        QVLOG_COM_CHECK_ERROR(hrRetCode);
        pSlot->p3DModel->Release();
        memset(pSlot, 0, sizeof(*pSlot));
    }

    uLength = szSocket ? strlen(szSocket) : 0;
    QVLOG_PROCESS_ERROR(uLength < sizeof(pSlot->szSocket));
    CopyText(pSlot->szSocket, szSocket);

    pSlot->p3DModel  = p3DModel;
    pSlot->dPriority = dPriority;

    hrRetCode = KModel::Bind(pSlot->szSocket, p3DModel, m_pRLScene, m_MDL.p3DModel);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    if (FAILED(hrResult) && p3DModel)
    {
        if (pSlot)
            memset(pSlot, 0, sizeof(*pSlot));
        p3DModel->Release();
    }
    return hrResult;
}

HRESULT KAnimationModel::ClearSlots()
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    for (int i = 0; i < KRL_SLOT_COUNT; ++i)
    {
        if (m_aSlot[i].p3DModel == NULL)
            continue;

        hrRetCode = KModel::Unbind(m_aSlot[i].p3DModel, m_pRLScene, m_MDL.p3DModel);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);

        m_aSlot[i].p3DModel->Release();
        memset(&m_aSlot[i], 0, sizeof(m_aSlot[i]));
    }

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::Reset()
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    hrRetCode = ClearSlots();
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = UnloadAllSocketSFX();
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = UnloadAllEquipSFX();
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = UnloadAllMDLSFX();
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = UnloadAllSocket();
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = UnloadAllModel();
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = UnloadMDL();
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// ---------------------------------------------------------------- effects

HRESULT KAnimationModel::LoadMDLSFX(int nIndex, const KRL_MDL_SFX_PARAM* pParam)
{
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

HRESULT KAnimationModel::SetMDLSFXBinding(int nIndex, BOOL bBindToMDL)
{
    HRESULT hrResult = E_FAIL;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aMDLSFX.size());
    m_aMDLSFX[nIndex].bBindToMDL = bBindToMDL;

    hrResult = S_OK;
Exit0:
    return hrResult;
}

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

HRESULT KAnimationModel::LoadEquipSFX(int nIndex, const char* szFilePath, float fScale)
{
    HRESULT         hrResult  = E_FAIL;
    HRESULT         hrRetCode = E_FAIL;
    int             nEquipID  = nIndex / 2;
    KModelPlayParam PlayParam;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aEquipSFX.size());
    QVLOG_PROCESS_ERROR(HasLoadedModel(nEquipID));
    QVLOG_PROCESS_ERROR(!HasLoadedEquipSFX(nIndex));
    QV_PROCESS_ERROR(szFilePath && szFilePath[0] != '\0');

    hrRetCode = KModel::LoadMDL(szFilePath, m_pRLScene, &m_aEquipSFX[nIndex].p3DModel, m_pRLSceneObject, TRUE, FALSE, FALSE);
    QV_PROCESS_ERROR(SUCCEEDED(hrRetCode));

    // a failed bind leaves the effect loaded: the matching unload takes it away
    hrRetCode = KModel::Bind("", m_aEquipSFX[nIndex].p3DModel, m_pRLScene, m_aModel[nEquipID].p3DModel);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = KModel::SetScale(m_aEquipSFX[nIndex].p3DModel, fScale);
    QVLOG_COM_CHECK_ERROR(hrRetCode);

    memset(&PlayParam, 0, sizeof(PlayParam));
    PlayParam.fSpeed     = 1.0f;
    PlayParam.szFilePath = "";
    hrRetCode = KModel::PlayMonoAnimation(m_aEquipSFX[nIndex].p3DModel, PlayParam);
    QVLOG_COM_CHECK_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::LoadSocketSFX(int nIndex, const char* szFilePath, float fScale)
{
    HRESULT         hrResult  = E_FAIL;
    HRESULT         hrRetCode = E_FAIL;
    int             nSocketID = nIndex / 2;
    KModelPlayParam PlayParam;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aSocketSFX.size());
    QVLOG_PROCESS_ERROR(HasLoadedSocket(nSocketID));
    QVLOG_PROCESS_ERROR(!HasLoadedSocketSFX(nIndex));
    QV_PROCESS_ERROR(szFilePath && szFilePath[0] != '\0');

    hrRetCode = KModel::LoadMDL(szFilePath, m_pRLScene, &m_aSocketSFX[nIndex].p3DModel, m_pRLSceneObject, TRUE, FALSE, FALSE);
    QV_PROCESS_ERROR(SUCCEEDED(hrRetCode));

    hrRetCode = KModel::Bind("", m_aSocketSFX[nIndex].p3DModel, m_pRLScene, m_aSocket[nSocketID].p3DModel);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = KModel::SetScale(m_aSocketSFX[nIndex].p3DModel, fScale);
    QVLOG_COM_CHECK_ERROR(hrRetCode);

    memset(&PlayParam, 0, sizeof(PlayParam));
    PlayParam.fSpeed     = 1.0f;
    PlayParam.szFilePath = "";
    hrRetCode = KModel::PlayMonoAnimation(m_aSocketSFX[nIndex].p3DModel, PlayParam);
    QVLOG_COM_CHECK_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::UnloadEquipSFX(int nIndex)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;
    int     nEquipID  = nIndex / 2;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aEquipSFX.size());
    QVLOG_PROCESS_ERROR(HasLoadedModel(nEquipID));
    QVLOG_PROCESS_ERROR(HasLoadedEquipSFX(nIndex));

    hrRetCode = KModel::Unbind(m_aEquipSFX[nIndex].p3DModel, m_pRLScene, m_aModel[nEquipID].p3DModel);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = KModel::UnloadMDL(m_pRLScene, &m_aEquipSFX[nIndex].p3DModel, m_pRLSceneObject, TRUE, FALSE);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::UnloadSocketSFX(int nIndex)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;
    int     nSocketID = nIndex / 2;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aSocketSFX.size());
    QVLOG_PROCESS_ERROR(HasLoadedSocket(nSocketID));
    QVLOG_PROCESS_ERROR(HasLoadedSocketSFX(nIndex));

    hrRetCode = KModel::Unbind(m_aSocketSFX[nIndex].p3DModel, m_pRLScene, m_aSocket[nSocketID].p3DModel);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = KModel::UnloadMDL(m_pRLScene, &m_aSocketSFX[nIndex].p3DModel, m_pRLSceneObject, TRUE, FALSE);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::UnloadAllMDLSFX()
{
    HRESULT hrRetCode = E_FAIL;

    for (int nIndex = (int)m_aMDLSFX.size() - 1; nIndex >= 0; --nIndex)
    {
        if (m_aMDLSFX[nIndex].p3DModel)
        {
            hrRetCode = UnloadMDLSFX(nIndex);
            QVLOG_COM_CHECK_ERROR(hrRetCode);
        }
    }
    return S_OK;
}

HRESULT KAnimationModel::UnloadAllEquipSFX()
{
    HRESULT hrRetCode = E_FAIL;

    for (int nIndex = (int)m_aEquipSFX.size() - 1; nIndex >= 0; --nIndex)
    {
        if (m_aEquipSFX[nIndex].p3DModel)
        {
            hrRetCode = UnloadEquipSFX(nIndex);
            QVLOG_COM_CHECK_ERROR(hrRetCode);
        }
    }
    return S_OK;
}

HRESULT KAnimationModel::UnloadAllSocketSFX()
{
    HRESULT hrRetCode = E_FAIL;

    for (int nIndex = (int)m_aSocketSFX.size() - 1; nIndex >= 0; --nIndex)
    {
        if (m_aSocketSFX[nIndex].p3DModel)
        {
            hrRetCode = UnloadSocketSFX(nIndex);
            QVLOG_COM_CHECK_ERROR(hrRetCode);
        }
    }
    return S_OK;
}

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

// ---------------------------------------------------------------- transform and transparency

HRESULT KAnimationModel::SetScale(float fScale)
{
    HRESULT    hrResult = E_FAIL;
    QV3DVECTOR vScale   = { fScale, fScale, fScale };

    QVLOG_COM_PROCESS_ERROR(m_MDL.p3DModel ? S_OK : E_FAIL);

    m_MDL.p3DModel->SetScaling(&vScale);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::SetModelAlpha(int nIndex, float fAlpha)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aModel.size());
    if (m_aModel[nIndex].p3DModel)
    {
        hrRetCode = KModel::SetAlpha(m_aModel[nIndex].p3DModel, fAlpha);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::SetSocketAlpha(int nIndex, float fAlpha)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aSocket.size());
    if (m_aSocket[nIndex].p3DModel)
    {
        hrRetCode = KModel::SetAlpha(m_aSocket[nIndex].p3DModel, fAlpha);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::SetMDLSFXAlpha(int nIndex, float fAlpha)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aMDLSFX.size());
    if (m_aMDLSFX[nIndex].p3DModel)
    {
        hrRetCode = KModel::SetAlpha(m_aMDLSFX[nIndex].p3DModel, fAlpha);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::SetAlpha(float fAlpha)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    hrRetCode = KModel::SetAlpha(m_MDL.p3DModel, fAlpha);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    for (int nIndex = 0; nIndex < (int)m_aModel.size(); ++nIndex)
    {
        hrRetCode = SetModelAlpha(nIndex, fAlpha);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }
    for (int nIndex = 0; nIndex < (int)m_aSocket.size(); ++nIndex)
    {
        hrRetCode = SetSocketAlpha(nIndex, fAlpha);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }
    for (int nIndex = 0; nIndex < (int)m_aMDLSFX.size(); ++nIndex)
    {
        hrRetCode = SetMDLSFXAlpha(nIndex, fAlpha);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::SetPosition(const QV3DVECTOR* pPosition)
{
    HRESULT hrResult = E_FAIL;

    QVLOG_PROCESS_ERROR(pPosition);

    // an invisible mesh gets the position when it is added to the scene
    m_MDL.vPosition = *pPosition;
    if (m_MDL.p3DModel && m_MDL.bVisible)
        m_MDL.p3DModel->SetTranslation(&m_MDL.vPosition);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::GetPosition(QV3DVECTOR* pPosition)
{
    HRESULT hrResult = E_FAIL;

    QVLOG_PROCESS_ERROR(pPosition);
    *pPosition = m_MDL.vPosition;

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::SetRotation(const QV3DQUATERNION* pRotation)
{
    HRESULT hrResult = E_FAIL;

    QVLOG_PROCESS_ERROR(pRotation);
    hrResult = KModel::SetRotation(m_MDL.p3DModel, *pRotation);
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::GetRotation(QV3DQUATERNION* pRotation)
{
    return KModel::GetRotation(m_MDL.p3DModel, pRotation);
}

HRESULT KAnimationModel::GetBonePosition(QV3DVECTOR* pPosition, QV3DVECTOR vOffset, const char* szName)
{
    HRESULT    hrResult  = E_FAIL;
    HRESULT    hrRetCode = E_FAIL;
    int        nFound    = -1;
    int        nIndex    = -1;
    float      fW        = 1.0f;
    QV3DMATRIX Matrix;

    QV_PROCESS_ERROR(szName && pPosition && m_MDL.p3DModel);

    pPosition->x = 0.0f;
    pPosition->y = 0.0f;
    pPosition->z = 0.0f;

    if (IsSocketName(szName))
    {
        nFound = m_MDL.p3DModel->FindSocket(szName, &nIndex);
        QV_PROCESS_ERROR(nFound != -1);
        hrRetCode = m_MDL.p3DModel->GetSocketMatrix(nFound, &Matrix, &vOffset);
    }
    else
    {
        nFound = m_MDL.p3DModel->FindBone(szName, &nIndex);
        QV_PROCESS_ERROR(nFound != -1);
        hrRetCode = m_MDL.p3DModel->GetBoneMatrix(nFound, &Matrix, &vOffset);
    }
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    // the origin through the matrix, with the projective divide of a row vector
    fW = Matrix.m[3][3];
    if (fW != 0.0f)
    {
        pPosition->x = Matrix.m[3][0] / fW;
        pPosition->y = Matrix.m[3][1] / fW;
        pPosition->z = Matrix.m[3][2] / fW;
    }

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::GetBBox(QV3DVECTOR* pMin, QV3DVECTOR* pMax)
{
    if (m_MDL.p3DModel)
        m_MDL.p3DModel->GetBBox(pMin, pMax);
    return S_OK;
}

BOOL KAnimationModel::IsReady()
{
    return m_MDL.p3DModel && m_MDL.p3DModel->IsReady() ? TRUE : FALSE;
}

// ---------------------------------------------------------------- captions and the percentage bar

HRESULT KAnimationModel::SetPercentageVisible(BOOL bVisible)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    if (m_MDL.p3DModel == NULL)
        goto Exit1;

    hrRetCode = KModel::SetPercentageVisible(m_MDL.p3DModel, bVisible);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

Exit1:
    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::SetPercentage(DWORD dwColor, float fPercentage)
{
    HRESULT        hrResult  = E_FAIL;
    HRESULT        hrRetCode = E_FAIL;
    QV3DCOLORVALUE Color     = ColorValue(dwColor);

    if (m_MDL.p3DModel == NULL)
        goto Exit1;

    hrRetCode = KModel::SetPercentage(m_MDL.p3DModel, fPercentage);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = KModel::SetPercentageColor(m_MDL.p3DModel, &Color);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

Exit1:
    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::SetCaptionVisible(int nIndex, BOOL bVisible)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    if (m_MDL.p3DModel == NULL)
        goto Exit1;

    hrRetCode = KModel::SetCaptionVisible(m_MDL.p3DModel, nIndex, bVisible);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

Exit1:
    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::SetCaption(int nIndex, const char* szText)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    if (m_MDL.p3DModel == NULL)
        goto Exit1;

    // the engine is never given an empty caption
    if (szText == NULL || szText[0] == '\0')
        szText = " ";
    hrRetCode = KModel::SetCaption(m_MDL.p3DModel, nIndex, szText);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

Exit1:
    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::SetCaptionColor(int nIndex, DWORD dwColor)
{
    HRESULT        hrResult  = E_FAIL;
    HRESULT        hrRetCode = E_FAIL;
    QV3DCOLORVALUE Color     = ColorValue(dwColor);

    if (m_MDL.p3DModel == NULL)
        goto Exit1;

    hrRetCode = KModel::SetCaptionColor(m_MDL.p3DModel, nIndex, &Color);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

Exit1:
    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::SetCaptionHeight(float fHeight)
{
    if (m_MDL.p3DModel)
        m_MDL.p3DModel->SetCaptionHeight(fHeight);
    return S_OK;
}

// ---------------------------------------------------------------- animation

HRESULT KAnimationModel::SetAnimationOption(DWORD dwOption)
{
    if (m_MDL.p3DModel)
        m_MDL.p3DModel->SetAnimationOption(dwOption);
    return S_OK;
}

HRESULT KAnimationModel::PlayMonoAnimation(const KModelPlayParam* pParam)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    if (m_MDL.p3DModel == NULL)
        goto Exit1;

    QVLOG_PROCESS_ERROR(pParam);
    hrRetCode = KModel::PlayMonoAnimation(m_MDL.p3DModel, *pParam);
    QV_PROCESS_ERROR(SUCCEEDED(hrRetCode));

Exit1:
    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::PlaySplitAnimation(const KModelSplitPlayParam* pParam)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    if (m_MDL.p3DModel == NULL)
        goto Exit1;

    QVLOG_PROCESS_ERROR(pParam);
    hrRetCode = KModel::PlaySplitAnimation(m_MDL.p3DModel, *pParam);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

Exit1:
    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::SeekMonoAnimation(const KModelPlayParam* pParam)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(HasLoadedMDL());
    QV_PROCESS_ERROR(pParam && pParam->szFilePath && pParam->szFilePath[0] != '\0');

    hrRetCode = KModel::SeekMonoAnimation(m_MDL.p3DModel, pParam);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::SeekSplitAnimation(const KModelSplitPlayParam* pParam)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(HasLoadedMDL());
    QV_PROCESS_ERROR(pParam && pParam->szFilePath && pParam->szFilePath[0] != '\0');

    hrRetCode = KModel::SeekSplitAnimation(m_MDL.p3DModel, pParam);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::SetMonoAnimationSpeed(float fSpeed)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(HasLoadedMDL());

    hrRetCode = KModel::SetMonoAnimationSpeed(m_MDL.p3DModel, fSpeed);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::SetSplitAnimationSpeed(int nSplitType, float fSpeed)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(HasLoadedMDL());

    hrRetCode = KModel::SetSplitAnimationSpeed(m_MDL.p3DModel, nSplitType, fSpeed);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// ---------------------------------------------------------------- binding to another model

HRESULT KAnimationModel::BindTo(IRLModel* pModelTo, const char* szSocketName)
{
    HRESULT     hrResult   = E_FAIL;
    HRESULT     hrRetCode  = E_FAIL;
    IQV3DModel* p3DModelTo = NULL;

    QV_PROCESS_ERROR(pModelTo);

    // KAnimationModel is the only represent model
    p3DModelTo = static_cast<KAnimationModel*>(pModelTo)->m_MDL.p3DModel;
    QVLOG_PROCESS_ERROR(p3DModelTo);

    hrRetCode = BindTo(p3DModelTo, szSocketName);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::BindTo(IQV3DModel* p3DModelTo, const char* szSocketName)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    if (m_MDL.p3DModel == NULL)
        goto Exit1;

    QVLOG_PROCESS_ERROR(m_pRLScene);

    m_MDL.p3DModel->PrepareBind();
    hrRetCode = KModel::Bind(szSocketName, m_MDL.p3DModel, m_pRLScene, p3DModelTo);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

Exit1:
    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::UnbindFrom(IRLModel* pModelFrom)
{
    HRESULT     hrResult     = E_FAIL;
    HRESULT     hrRetCode    = E_FAIL;
    IQV3DModel* p3DModelFrom = NULL;

    QV_PROCESS_ERROR(pModelFrom);

    p3DModelFrom = static_cast<KAnimationModel*>(pModelFrom)->m_MDL.p3DModel;
    QVLOG_PROCESS_ERROR(p3DModelFrom);

    hrRetCode = UnbindFrom(p3DModelFrom);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::UnbindFrom(IQV3DModel* p3DModelFrom)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    if (m_MDL.p3DModel == NULL)
        goto Exit1;

    QVLOG_PROCESS_ERROR(m_pRLScene);

    hrRetCode = KModel::Unbind(m_MDL.p3DModel, m_pRLScene, p3DModelFrom);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

Exit1:
    hrResult = S_OK;
Exit0:
    return hrResult;
}

// ---------------------------------------------------------------- bones

HRESULT KAnimationModel::SetBoneTransform(const char* szBoneName, const QV3DBONE_TRANSFORM* pTransform)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    if (m_MDL.p3DModel == NULL)
        goto Exit1;

    hrRetCode = KModel::SetBoneTransform(m_MDL.p3DModel, szBoneName, pTransform);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

Exit1:
    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::SetBoneLODLevel(int nLevel)
{
    if (m_MDL.p3DModel)
        m_MDL.p3DModel->SetBoneLODLevel(nLevel);
    return S_OK;
}

HRESULT KAnimationModel::SetBoneOption(DWORD dwOption)
{
    if (m_MDL.p3DModel)
        m_MDL.p3DModel->SetBoneOption(dwOption);
    return S_OK;
}
