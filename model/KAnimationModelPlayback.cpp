// KAnimationModel's appearance and playback: transform, transparency,
// captions, animation, binding to another model and bones, all on the main mesh.
#include "model/KAnimationModel.h"

#include "model/KRLScene.h"
#include "platform/QVCheck.h"

#include <assert.h>

namespace
{

// ARGB as the engine's four floats r, g, b, a
QV3DCOLORVALUE ColorValue(DWORD dwColor)
{
    // Each 8-bit channel maps linearly from 0..255 to 0.0..1.0. 0x80FF4000, for example, gives a =
    // 128/255 (about 0.502), r = 1.0, g = 64/255 (about 0.251) and b = 0.0.
    const float    fScale = 1.0f / 255.0f;
    QV3DCOLORVALUE Color;
    Color.r = (float)((dwColor >> 16) & 0xFF) * fScale;
    Color.g = (float)((dwColor >> 8) & 0xFF) * fScale;
    Color.b = (float)(dwColor & 0xFF) * fScale;
    Color.a = (float)((dwColor >> 24) & 0xFF) * fScale;
    return Color;
}

}  // namespace

// ---------------------------------------------------------------- transform and transparency

HRESULT KAnimationModel::SetScale(float fScale)
{
    HRESULT    hrResult = E_FAIL;
    QV3DVECTOR vScale   = { fScale, fScale, fScale };

    // A missing mesh is a failure here, unlike in the caption, option and bone setters below,
    // which do nothing and return S_OK.
    QVLOG_COM_PROCESS_ERROR(m_MDL.p3DModel ? S_OK : E_FAIL);

    // Only the engine mesh receives the factor. Nothing is stored in m_MDL, so a scale is not
    // remembered here the way SetPosition remembers a position.
    m_MDL.p3DModel->SetScaling(&vScale);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// an empty entry has nothing to fade
HRESULT KAnimationModel::SetEntryAlpha(const KRL_MODEL_INFO& Entry, float fAlpha)
{
    // KModel::SetAlpha fails on a null mesh, so without this test a single empty slot would stop
    // the loops in SetAlpha.
    return Entry.p3DModel ? KModel::SetAlpha(Entry.p3DModel, fAlpha) : S_OK;
}

// Fades one entry of m_aModel. With three entries, indexes 0 to 2 pass, while 3 or -1 fails before
// the vector is indexed. A valid index to an empty slot succeeds.
HRESULT KAnimationModel::SetModelAlpha(int nIndex, float fAlpha)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aModel.size());
    hrRetCode = SetEntryAlpha(m_aModel[nIndex], fAlpha);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KAnimationModel::SetSocketAlpha(int nIndex, float fAlpha)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aSocket.size());
    hrRetCode = SetEntryAlpha(m_aSocket[nIndex], fAlpha);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// The index is checked against m_aMDLSFX itself, because the three lists have their own sizes and
// an index valid in one may be out of range in another.
HRESULT KAnimationModel::SetMDLSFXAlpha(int nIndex, float fAlpha)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    QVLOG_PROCESS_ERROR(nIndex >= 0 && nIndex < (int)m_aMDLSFX.size());
    hrRetCode = SetEntryAlpha(m_aMDLSFX[nIndex], fAlpha);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// Gives the main mesh and the entries of all three lists the same alpha. It stops at the first
// failure and undoes nothing, so meshes handled before that point keep the new value and the rest
// keep the old one.
HRESULT KAnimationModel::SetAlpha(float fAlpha)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    // The main mesh goes first, so a missing mesh or a value outside 0.0 to 1.0 is refused before
    // any list entry has changed.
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

// The stored copy is updated whether or not a mesh exists, so a position set before loading is not
// lost and GetPosition reports the latest request.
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

// Reads the stored copy rather than asking the engine, so it also works with no mesh loaded.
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
    // The null test for the mesh sits in KModel::SetRotation, whose result is handed on unchanged.
    // The rotation is not stored, so one set before the mesh exists has to be set again.
    hrResult = KModel::SetRotation(m_MDL.p3DModel, *pRotation);
Exit0:
    return hrResult;
}

// Asks the engine, since no copy is kept here. With no mesh it fails and leaves *pRotation
// untouched.
HRESULT KAnimationModel::GetRotation(QV3DQUATERNION* pRotation)
{
    return KModel::GetRotation(m_MDL.p3DModel, pRotation);
}

// Resolves the name to an index, fetches the matrix of that socket or bone and reads the position
// from its last row. vOffset is a by-value copy, so its address can go to the engine without
// exposing the caller's vector.
HRESULT KAnimationModel::GetBonePosition(QV3DVECTOR* pPosition, QV3DVECTOR vOffset, const char* szName)
{
    HRESULT    hrResult  = E_FAIL;
    HRESULT    hrRetCode = E_FAIL;
    int        nFound    = -1;
    int        nIndex    = -1;
    float      fW        = 1.0f;
    QV3DMATRIX Matrix;

    QV_PROCESS_ERROR(szName && pPosition && m_MDL.p3DModel);

    // Cleared before the lookup, so an unknown name returns a failure with a zero position instead
    // of a stale one. A null argument or missing mesh fails earlier and leaves the output alone.
    pPosition->x = 0.0f;
    pPosition->y = 0.0f;
    pPosition->z = 0.0f;

    // KModel::Bind uses the same test, so a name means the same thing here as when binding.
    // "S_Hand" is looked up as a socket, "Hand" and a bare "S_" as bones.
    if (KModel::IsSocketName(szName))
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
    // A last row of (20, 40, 60, 2) gives (10, 20, 30), and with w = 1 the division changes
    // nothing. If w is 0 the division is skipped, and the zeros set above are returned with S_OK.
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

// S_OK does not prove that a box was written: with no mesh both outputs keep what the caller put
// in them.
HRESULT KAnimationModel::GetBBox(QV3DVECTOR* pMin, QV3DVECTOR* pMax)
{
    if (m_MDL.p3DModel)
        m_MDL.p3DModel->GetBBox(pMin, pMax);
    return S_OK;
}

// A missing mesh counts as not ready, and the engine's answer is folded to exactly TRUE or FALSE.
BOOL KAnimationModel::IsReady()
{
    return m_MDL.p3DModel && m_MDL.p3DModel->IsReady() ? TRUE : FALSE;
}

// ---------------------------------------------------------------- captions and the percentage bar

HRESULT KAnimationModel::SetPercentageVisible(BOOL bVisible)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    // KModel's helpers fail on a null mesh, so the test comes first. Exit1 sets S_OK and falls
    // through to Exit0, which lets callers use this setter before the mesh is loaded. The other
    // setters with an Exit1 label work the same way.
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
    // Converted up here because C++ does not allow a goto to jump forward over an initialised
    // variable, and both exits lie below.
    QV3DCOLORVALUE Color     = ColorValue(dwColor);

    if (m_MDL.p3DModel == NULL)
        goto Exit1;

    // The value is set before the colour. If the colour call then fails, the new value stays in
    // place although the method returns a failure.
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
    // The top byte counts as well: 0x00FF0000 is red with a = 0.0, 0xFFFF0000 is red with a = 1.0.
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

// The mesh is tested before pParam, so with no mesh even a null pParam returns S_OK. Once a mesh
// is loaded, pParam is required.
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

// Seeking is stricter than playing: a missing mesh is a failure. A file path is required too,
// although KModel::SeekMonoAnimation uses only the track and the time.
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
    // KModel::SeekSplitAnimation reads pParam without a test of its own, so the pointer has to be
    // checked before the call.
    QV_PROCESS_ERROR(pParam && pParam->szFilePath && pParam->szFilePath[0] != '\0');

    hrRetCode = KModel::SeekSplitAnimation(m_MDL.p3DModel, pParam);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// The speed is passed on as given. A speed of 0 stays 0 here, whereas the play methods turn it
// into 1.0.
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

// nSplitType must be a row of KModel's split controller table, currently 0 or 1. Another value
// fails there.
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
    assert(dynamic_cast<KAnimationModel*>(pModelTo) != NULL);
    // The static_cast relies on the assert above, which disappears when NDEBUG is defined. A
    // second class derived from IRLModel would need a different way to reach the mesh, here and in
    // UnbindFrom.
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

    // The overload taking an IRLModel also ends up here. With no mesh of its own the model binds
    // nothing and returns S_OK, while a target without a mesh is a failure.
    if (m_MDL.p3DModel == NULL)
        goto Exit1;

    QVLOG_PROCESS_ERROR(m_pRLScene);

    // Called on the mesh about to be bound, not on the target, and kept ahead of the bind itself.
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

    assert(dynamic_cast<KAnimationModel*>(pModelFrom) != NULL);
    p3DModelFrom = static_cast<KAnimationModel*>(pModelFrom)->m_MDL.p3DModel;
    QVLOG_PROCESS_ERROR(p3DModelFrom);

    hrRetCode = UnbindFrom(p3DModelFrom);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// Needs the scene as BindTo does, and likewise returns S_OK when this model has no mesh to
// release.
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

// The level goes to the current mesh only and is not stored, so it must be set again for a mesh
// loaded later. SetBoneOption behaves the same way.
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
