/*
 * Holds one main mesh in m_MDL and hangs equipment parts, socket models and slot models on it,
 * with KModel doing the work on the engine models. Init sizes the collections and clears
 * m_pRLScene, which the owner assigns afterwards and which the loads hand to KModel. Parts and
 * sockets depend on the main mesh, and effects on what they are bound to, so loading goes from the
 * mesh outward and Reset goes the other way. The load methods here build a model in a local
 * pointer, store it in its entry once the steps have succeeded, and clean up at Exit0 otherwise.
 */
#include "model/KAnimationModel.h"

#include "model/KModelMgr.h"
#include "model/KRLScene.h"
#include "model/KRLSceneObject.h"
#include "platform/QVCheck.h"

#include <assert.h>
#include <string.h>

namespace
{

// copies as much of pcszSource as fits, always NUL-terminated; null is empty
template <size_t N>
void CopyText(char (&szTarget)[N], const char* pcszSource)
{
    // At most N - 1 characters are counted, which leaves room for the NUL: with N = 16, a
    // 20-character name keeps its first 15 characters and the NUL goes to szTarget[15].
    size_t uLength = pcszSource ? strnlen(pcszSource, N - 1) : 0;
    // memcpy must not be given a null pointer, not even for zero bytes.
    if (uLength)
        memcpy(szTarget, pcszSource, uLength);
    szTarget[uLength] = '\0';
}

// Case-sensitive; null equals empty, which fits entries where CopyText has stored a null text as
// an empty one.
BOOL SameText(const char* pcszLeft, const char* pcszRight)
{
    return strcmp(pcszLeft ? pcszLeft : "", pcszRight ? pcszRight : "") == 0;
}

}  // namespace

// bBindToMDL starts TRUE, so a main-mesh effect is bound to the mesh unless SetMDLSFXBinding
// clears the flag before the load. Init's resize builds new entries through this constructor.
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
    // A slot is free when its p3DModel is null, so zeroing frees them all. KRL_MODEL_SLOT holds
    // plain data only, which is what permits memset.
    memset(m_aSlot, 0, sizeof(m_aSlot));
}

// Inside each if the entry is known to be loaded, so the check on the negated HasLoaded call fails
// and reports it. The owner has to call Reset before destruction.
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

// Must run before the loads, because the range checks compare against the sizes set here. The
// scene is cleared, so m_pRLScene has to be assigned after this call, not before it.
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

// The assert is gone in builds with NDEBUG, so the range check has to stay in the callers.
BOOL KAnimationModel::HasLoadedEntry(const std::vector<KRL_MODEL_INFO>& aEntry, int nIndex)
{
    assert(nIndex >= 0 && nIndex < (int)aEntry.size());   // the caller has checked it
    return aEntry[nIndex].p3DModel != NULL;
}

// from the last entry down, each loaded one through pfnUnload (the interface
// where it is an operation of it); a failure is noted and the walk goes on
void KAnimationModel::UnloadAllEntry(const char* pcszFunction, std::vector<KRL_MODEL_INFO>& aEntry,
                                     KUNLOAD_ENTRY pfnUnload)
{
    // The result of an unload is logged and then dropped, so the caller is not told when an entry
    // stays loaded. The unloads may empty their entry during the walk, since the vector keeps its
    // size.
    HRESULT hrRetCode = E_FAIL;

    for (int nIndex = (int)aEntry.size() - 1; nIndex >= 0; --nIndex)
    {
        if (aEntry[nIndex].p3DModel)
        {
            hrRetCode = (this->*pfnUnload)(nIndex);
            QVLOG_COM_CHECK_ERROR_IN(pcszFunction, hrRetCode);
        }
    }
}

// An index out of range is logged and answered with FALSE: the failed check jumps to Exit0 while
// bResult still has its first value. The four methods below do the same for their own collections.
BOOL KAnimationModel::HasLoadedModel(int nIndex)
{
    BOOL bResult = FALSE;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aModel.size());
    bResult = HasLoadedEntry(m_aModel, nIndex);
Exit0:
    return bResult;
}

BOOL KAnimationModel::HasLoadedSocket(int nIndex)
{
    BOOL bResult = FALSE;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aSocket.size());
    bResult = HasLoadedEntry(m_aSocket, nIndex);
Exit0:
    return bResult;
}

BOOL KAnimationModel::HasLoadedMDLSFX(int nIndex)
{
    BOOL bResult = FALSE;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aMDLSFX.size());
    bResult = HasLoadedEntry(m_aMDLSFX, nIndex);
Exit0:
    return bResult;
}

BOOL KAnimationModel::HasLoadedEquipSFX(int nIndex)
{
    BOOL bResult = FALSE;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aEquipSFX.size());
    bResult = HasLoadedEntry(m_aEquipSFX, nIndex);
Exit0:
    return bResult;
}

BOOL KAnimationModel::HasLoadedSocketSFX(int nIndex)
{
    BOOL bResult = FALSE;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aSocketSFX.size());
    bResult = HasLoadedEntry(m_aSocketSFX, nIndex);
Exit0:
    return bResult;
}

// ---------------------------------------------------------------- main mesh

HRESULT KAnimationModel::SetMDLVisible(BOOL bVisible)
{
    // Locals are declared ahead of the first check because C++ does not let a goto jump over an
    // initialisation. bOld decides below whether the mesh enters or leaves the scene, and is put
    // back when that fails.
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;
    BOOL    bOld      = m_MDL.bVisible;

    // without a mesh the flag takes effect at the next LoadMDL
    m_MDL.bVisible = bVisible;
    if (m_MDL.p3DModel == NULL)
        goto Exit1;

    QVLOG_PROCESS_ERROR(m_pRLScene);

    // BOOL is an integer, so both sides are reduced to true or false first. Otherwise going from 1
    // to 2 would count as a change and take a visible mesh out of the scene.
    if (!bOld == !bVisible)
        goto Exit1;

    if (bOld)
    {
        hrRetCode = KModel::RemoveRenderEntity(m_pRLScene->p3DScene, m_MDL.p3DModel, m_MDL.bSelectable);
    }
    else
    {
        // The stored position is applied before the mesh is appended; if that fails, the mesh is
        // not appended at all.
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

// Keeps the registry in ModelMgr and the render entity in step with the flag. For a visible mesh
// going from FALSE to TRUE the steps are RemoveRenderEntity with FALSE, the value it was appended
// with, then AppendRenderEntity with TRUE, then RegisterModel. A hidden mesh skips the first two
// but is still registered. Without a mesh only the flag is stored, and LoadMDL passes it on.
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

// Loads the main mesh or reuses the present one. With a.mdl loaded, asking for a.mdl again skips
// KModel::LoadMDL, while asking for b.mdl runs UnloadMDL first, and a failure there ends the call
// before anything is loaded. A null path counts as empty, and an empty path is refused.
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
        // Only the local pointer holds the mesh while the settings are applied, so a failure below
        // sends a reused mesh through the same cleanup as a new one.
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
        // With the path forgotten, a mesh that is still held compares as a different file at the
        // next LoadMDL and is unloaded instead of reused.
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

// Without a mesh this succeeds at once, so Reset may be repeated. Parts and sockets are not
// touched here, and their unloads refuse to run without a main mesh, so they have to go first, as
// in Reset.
HRESULT KAnimationModel::UnloadMDL()
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    if (m_MDL.p3DModel == NULL)
        goto Exit1;

    // The effects go while the mesh is still there, because UnloadMDLSFX requires it. A failure
    // among them is logged and does not keep the mesh loaded.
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
    // The part is stored in its entry only after load, attach, material and detail have succeeded.
    // bAttached remembers how far this got, so that the cleanup detaches only what was attached. A
    // part that was there before is gone even if the new one then fails.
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

    // A null material path fails the load, while an empty one just skips LoadMaterial.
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

// Works inward: the effects, then unbind, detach and unload of the part. When unbind or detach
// fails, the entry keeps its model and still counts as loaded.
HRESULT KAnimationModel::UnloadModel(int nIndex)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(HasLoadedMDL());
    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aModel.size());
    QVLOG_PROCESS_ERROR(HasLoadedModel(nIndex));

    // Part n owns the effects 2n and 2n + 1: part 3 has 6 and 7, and the last part, 6, has 12 and
    // 13 of the 14 entries. They go first because UnloadEquipSFX refuses to run once the part is
    // gone. A failure is logged and the part is unloaded all the same.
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
    QV_FUNCTION_NAME_DECLARE(s_Function);

    UnloadAllEntry(s_Function.sz, m_aModel, &KAnimationModel::UnloadModel);
    return S_OK;
}

// ---------------------------------------------------------------- socket models

HRESULT KAnimationModel::LoadSocket(int nIndex, const char* szSocketName, const char* szMeshFilePath,
                                    const char* szMaterialFilePath, float fScale, int nTintTable, int nTint,
                                    BOOL bCreateFlag)
{
    // An entry that already holds the same file for the same socket name is left as it is and the
    // call succeeds, so a new scale, tint or material is not applied then; LoadMDL, in contrast,
    // applies its settings again. With another name or file the old model is unloaded first.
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

    // Only this exact name switches the model to face motion mode; the first test keeps a null
    // name away from strcmp.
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

    // The same pairing as for parts: socket 12 has the effects 24 and 25 of 26. Here a failed
    // effect ends the call and the socket model stays loaded, whereas UnloadModel goes on.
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
    QV_FUNCTION_NAME_DECLARE(s_Function);

    UnloadAllEntry(s_Function.sz, m_aSocket, &KAnimationModel::UnloadSocket);
    return S_OK;
}

// Binds a loaded socket model again without reloading it. The name stored in the entry is left
// alone, so LoadSocket goes on comparing with the name the model was loaded for.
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

// The model stays loaded in its entry, so BindSocket can put it back on the mesh.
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
    // Takes over the caller's reference to p3DModel whatever the outcome: a slot keeps it, or the
    // failure path releases it. The caller must therefore not release it after a failed call. A
    // null model is refused before a slot is looked for.
    HRESULT         hrResult  = E_FAIL;
    HRESULT         hrRetCode = E_FAIL;
    BOOL            nRetCode  = FALSE;
    KRL_MODEL_SLOT* pSlot     = NULL;

    QVLOG_PROCESS_ERROR(p3DModel);

    for (int i = 0; i < KRL_SLOT_COUNT && pSlot == NULL; ++i)
    {
        if (m_aSlot[i].p3DModel == NULL)
            pSlot = &m_aSlot[i];
    }
    // With all slots taken, the lowest priority gives way: priorities 3, 1, 1, 2 choose index 1.
    // The new priority is not compared, so a newcomer with priority 0 also replaces that model.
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

    // a name that does not fit with its NUL is refused, not cut
    nRetCode = (szSocket ? strlen(szSocket) : 0) < sizeof(pSlot->szSocket);
    // szSocket has 16 bytes, so 15 characters pass and 16 are refused. If a slot was taken over
    // above, its former model is already released and the slot is left free.
    QVLOG_PROCESS_ERROR(nRetCode);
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

// Stops at the first slot that cannot be unbound. The slots before it are free by then; that one
// and the later ones keep their models and references, and another call takes them up again.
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

// The order follows the dependencies: unloading an effect needs its part, socket or mesh, and
// unloading a part or socket needs the main mesh, so the mesh goes last. Only ClearSlots and
// UnloadMDL can end this early, as the UnloadAll methods return S_OK even when single entries
// fail.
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

