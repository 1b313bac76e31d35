// The engine's models and their animation controllers.
#include "standin/engine/KEngine.h"
#include "standin/engine/KEngineMath.h"
#include "standin/engine/KEngineResources.h"
#include "standin/engine/KTrace.h"

#include <algorithm>
#include <math.h>
#include <string.h>

using namespace qv3d;

#ifndef E_NOTIMPL
#define E_NOTIMPL ((HRESULT)0x80004001L)
#endif

namespace
{

// Null counts as not finite, so one call covers both the pointer and its values.
BOOL IsFiniteVector(const QV3DVECTOR* pv) { return pv && isfinite(pv->x) && isfinite(pv->y) && isfinite(pv->z); }

// Reads the id from the model that KFindModel returns, not through the interface pointer. A
// pointer it does not recognise is traced as "M?".
KTraceRaw ModelArg(const IQV3DModel* pModel)
{
    if (!pModel)
        return KTraceRaw{"null"};
    KEngineModel* pEngineModel = KFindModel(pModel);
    return KTraceRaw{pEngineModel ? pEngineModel->TraceID() : std::string("M?")};
}

KTraceRaw HandlerArg(const IQV3DAnimationEventHandler* pHandler)
{
    if (!pHandler)
        return KTraceRaw{"null"};
    std::map<const void*, int>& IDs = KGetEngineState().HandlerID;
    auto it = IDs.find(pHandler);
    // A handler gets its number when first traced: the map's size is read before the insert, so
    // the numbers run 1, 2, 3. Later calls with the same pointer find the same number, which keeps
    // traces free of raw addresses.
    if (it == IDs.end())
        it = IDs.insert(std::make_pair((const void*)pHandler, (int)IDs.size() + 1)).first;
    return KTraceRaw{"H" + std::to_string(it->second)};
}

// Stands in the trace for output parameters, whose contents mean nothing before the call has
// filled them.
const KTraceRaw s_Out = {"out"};

}  // namespace

// Defines an interface slot that only traces itself and fails with E_NOTIMPL. The # operators and
// adjacent literals build the traced name, so number 0 of the controller logs
// "IQV3DAnimationController::Reserved0".
#define QV3D_RESERVED(Class, Interface, N)                                  \
    HRESULT Class::Reserved##N()                                            \
    {                                                                       \
        KTraceCall(#Interface "::Reserved" #N, KTraceRaw{TraceID()});       \
        return E_NOTIMPL;                                                   \
    }

// ---------------------------------------------------------------- controller

QV3D_RESERVED(KEngineController, IQV3DAnimationController, 0)
QV3D_RESERVED(KEngineController, IQV3DAnimationController, 1)
QV3D_RESERVED(KEngineController, IQV3DAnimationController, 2)
QV3D_RESERVED(KEngineController, IQV3DAnimationController, 4)
QV3D_RESERVED(KEngineController, IQV3DAnimationController, 6)
QV3D_RESERVED(KEngineController, IQV3DAnimationController, 7)
QV3D_RESERVED(KEngineController, IQV3DAnimationController, 8)
QV3D_RESERVED(KEngineController, IQV3DAnimationController, 11)
QV3D_RESERVED(KEngineController, IQV3DAnimationController, 13)

std::string KEngineController::TraceID() const
{
    // Gives for example "M3.T1" for track 1 of model 3, so a trace line can be tied back to its
    // model.
    return (m_pModel ? m_pModel->TraceID() : std::string("M?")) + ".T" + std::to_string(m_nTrack);
}

// The track's own animation decides. A track started with an empty path has none and falls back to
// the period of the model's effect, and with neither the length is 0, which Advance has to handle.
float KEngineController::Length() const
{
    if (m_pAnim)
        return (float)m_pAnim->nLength;
    if (m_pModel && m_pModel->m_pEffect)
        return (float)m_pModel->m_pEffect->nPeriod;
    return 0.0f;
}

HRESULT KEngineController::SetSpeed(float fSpeed)
{
    KTraceCall("IQV3DAnimationController::SetSpeed", KTraceRaw{TraceID()}, fSpeed);
    // Zero is allowed: the track then counts as playing but its time stands still. NaN and
    // infinity are refused because they would spoil m_fTime for good.
    if (!(isfinite(fSpeed) && fSpeed >= 0.0f))
        return E_FAIL;
    m_fSpeed = fSpeed;
    KMarkChanged();
    return S_OK;
}

HRESULT KEngineController::Seek(DWORD dwSeekMode, int nTime)
{
    KTraceCall("IQV3DAnimationController::Seek", KTraceRaw{TraceID()}, dwSeekMode, nTime);
    // Only Play sets m_bActive in this code, so a track that was never started cannot be sought.
    if (!m_bActive)
        return E_FAIL;
    float fLength = Length();
    // The time is clamped to the track: with a length of 1000, -5 becomes 0 and 1500 becomes 1000.
    // dwSeekMode is traced but has no effect on the result.
    m_fTime = std::min(std::max((float)nTime, 0.0f), fLength);
    // a play-once animation seeked before its end runs (and ends) again
    if (m_fTime < fLength)
        m_bPlaying = TRUE;
    KMarkChanged();
    return S_OK;
}

HRESULT KEngineController::RegisterEventHandler(IQV3DAnimationEventHandler* pHandler)
{
    KTraceCall("IQV3DAnimationController::RegisterEventHandler", KTraceRaw{TraceID()}, HandlerArg(pHandler));
    if (!pHandler)
        return E_FAIL;
    // A second registration succeeds without a second entry, so a single UnregisterEventHandler is
    // enough to remove the handler.
    if (!IsRegistered(pHandler))
        m_apHandler.push_back(pHandler);
    return S_OK;
}

HRESULT KEngineController::UnregisterEventHandler(IQV3DAnimationEventHandler* pHandler)
{
    KTraceCall("IQV3DAnimationController::UnregisterEventHandler", KTraceRaw{TraceID()}, HandlerArg(pHandler));
    auto it = std::find(m_apHandler.begin(), m_apHandler.end(), pHandler);
    if (!pHandler || it == m_apHandler.end())
        return E_FAIL;
    m_apHandler.erase(it);
    return S_OK;
}

DWORD KEngineController::GetPlayType()
{
    KTraceCall("IQV3DAnimationController::GetPlayType", KTraceRaw{TraceID()});
    return m_dwPlayType;
}

IQV3DModel* KEngineController::GetModel()
{
    KTraceCall("IQV3DAnimationController::GetModel", KTraceRaw{TraceID()});
    // No reference is added for the caller, who must take one to keep the model beyond its present
    // owners.
    return m_pModel;
}

BOOL KEngineController::IsRegistered(IQV3DAnimationEventHandler* pHandler) const
{
    return std::find(m_apHandler.begin(), m_apHandler.end(), pHandler) != m_apHandler.end();
}

// Moves the track on by the elapsed time scaled by m_fSpeed. TRUE is returned only in the step in
// which a play-once track reaches its end. After that m_bPlaying is off, so the end is reported
// once per run. A hold track stops the same way but returns FALSE.
BOOL KEngineController::Advance(float fMilliseconds)
{
    if (!m_bPlaying)
        return FALSE;
    float fLength = Length();
    m_fTime += fMilliseconds * m_fSpeed;
    switch (m_dwPlayType)
    {
    case QV3D_PLAY_HOLD:
    case QV3D_PLAY_ONCE:
    case QV3D_PLAY_ONCE_SFX:
        if (m_fTime >= fLength)
        {
            // The time is parked exactly on the end, so the last frame stays in the pose. With a
            // length of 1000, a time of 990 and a step of 33, the sum 1023 is cut back to 1000.
            m_fTime    = fLength;
            m_bPlaying = FALSE;
            return m_dwPlayType != QV3D_PLAY_HOLD;
        }
        break;
    default:    // loop, and the effect's own default
        // fmodf keeps the overshoot, so a loop stays in step: 1023 in a length of 1000 goes on at
        // 23. A length of zero is handled apart because fmodf by zero yields NaN.
        if (fLength > 0.0f)
            m_fTime = fmodf(m_fTime, fLength);
        else
            m_fTime = 0.0f;
        break;
    }
    return FALSE;
}

// ---------------------------------------------------------------- model

KEngineModel::KEngineModel(const std::string& strPath, std::shared_ptr<const KMeshData> pMesh,
                           std::shared_ptr<const KEffectData> pEffect)
    : m_strPath(strPath), m_pMesh(std::move(pMesh)), m_pEffect(std::move(pEffect))
{
    KEngineState& State = KGetEngineState();
    // Ids are handed out in order of creation, and TraceID prints them.
    m_nID          = State.nNextModelID++;
    m_vTranslation = Vec(0, 0, 0);
    m_qRotation    = QuatIdentity();
    m_vScaling     = Vec(1, 1, 1);
    for (KCAPTION_LINE& Line : m_aCaption)
    {
        Line.Color    = QV3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
        Line.bVisible = FALSE;
    }
    m_PercentageColor = QV3DCOLORVALUE{0.9f, 0.1f, 0.1f, 1.0f};
    for (int i = 0; i < 2; ++i)
    {
        // The controllers are members of the model, so their back pointer needs no reference. It
        // also means that a controller pointer given out by the model dies with the model.
        m_aController[i].m_pModel = this;
        m_aController[i].m_nTrack = i;
    }
    // The engine's list holds plain pointers to the models. The destructor must take this entry
    // out again, or the list would point at freed memory.
    State.apModel.push_back(this);
    KMarkChanged();
}

KEngineModel::~KEngineModel()
{
    KEngineState& State = KGetEngineState();
    // Each child carries one reference owned by this model, given back here. The link is cleared
    // first, because the release may delete the child, or else leave it alive with a pointer to a
    // dead parent. Unlink is not used, since it erases from m_apChild while this loop walks it.
    for (KEngineModel* pChild : m_apChild)
    {
        pChild->m_pParent   = nullptr;
        pChild->m_nBindKind = KBIND_NONE;
        pChild->ReleaseInternal();
    }
    m_apChild.clear();
    State.apModel.erase(std::remove(State.apModel.begin(), State.apModel.end(), this), State.apModel.end());
    KMarkChanged();
}

std::string KEngineModel::TraceID() const { return "M" + std::to_string(m_nID); }

QV3D_RESERVED(KEngineModel, IQV3DModel, 0)
QV3D_RESERVED(KEngineModel, IQV3DModel, 1)
QV3D_RESERVED(KEngineModel, IQV3DModel, 3)
QV3D_RESERVED(KEngineModel, IQV3DModel, 4)
QV3D_RESERVED(KEngineModel, IQV3DModel, 5)
QV3D_RESERVED(KEngineModel, IQV3DModel, 6)
QV3D_RESERVED(KEngineModel, IQV3DModel, 7)
QV3D_RESERVED(KEngineModel, IQV3DModel, 8)
QV3D_RESERVED(KEngineModel, IQV3DModel, 9)
QV3D_RESERVED(KEngineModel, IQV3DModel, 10)
QV3D_RESERVED(KEngineModel, IQV3DModel, 11)
QV3D_RESERVED(KEngineModel, IQV3DModel, 12)
QV3D_RESERVED(KEngineModel, IQV3DModel, 13)
QV3D_RESERVED(KEngineModel, IQV3DModel, 14)
QV3D_RESERVED(KEngineModel, IQV3DModel, 15)
QV3D_RESERVED(KEngineModel, IQV3DModel, 16)
QV3D_RESERVED(KEngineModel, IQV3DModel, 17)
QV3D_RESERVED(KEngineModel, IQV3DModel, 20)
QV3D_RESERVED(KEngineModel, IQV3DModel, 28)
QV3D_RESERVED(KEngineModel, IQV3DModel, 29)
QV3D_RESERVED(KEngineModel, IQV3DModel, 30)
QV3D_RESERVED(KEngineModel, IQV3DModel, 31)
QV3D_RESERVED(KEngineModel, IQV3DModel, 32)
QV3D_RESERVED(KEngineModel, IQV3DModel, 39)
QV3D_RESERVED(KEngineModel, IQV3DModel, 42)
QV3D_RESERVED(KEngineModel, IQV3DModel, 44)
QV3D_RESERVED(KEngineModel, IQV3DModel, 45)
QV3D_RESERVED(KEngineModel, IQV3DModel, 46)
QV3D_RESERVED(KEngineModel, IQV3DModel, 48)
QV3D_RESERVED(KEngineModel, IQV3DModel, 49)
QV3D_RESERVED(KEngineModel, IQV3DModel, 50)
QV3D_RESERVED(KEngineModel, IQV3DModel, 51)
QV3D_RESERVED(KEngineModel, IQV3DModel, 52)
QV3D_RESERVED(KEngineModel, IQV3DModel, 54)
QV3D_RESERVED(KEngineModel, IQV3DModel, 55)
QV3D_RESERVED(KEngineModel, IQV3DModel, 56)
QV3D_RESERVED(KEngineModel, IQV3DModel, 57)
QV3D_RESERVED(KEngineModel, IQV3DModel, 65)
QV3D_RESERVED(KEngineModel, IQV3DModel, 69)
QV3D_RESERVED(KEngineModel, IQV3DModel, 70)
QV3D_RESERVED(KEngineModel, IQV3DModel, 71)
QV3D_RESERVED(KEngineModel, IQV3DModel, 73)
QV3D_RESERVED(KEngineModel, IQV3DModel, 74)
QV3D_RESERVED(KEngineModel, IQV3DModel, 75)
QV3D_RESERVED(KEngineModel, IQV3DModel, 76)
QV3D_RESERVED(KEngineModel, IQV3DModel, 82)
QV3D_RESERVED(KEngineModel, IQV3DModel, 83)
QV3D_RESERVED(KEngineModel, IQV3DModel, 84)
QV3D_RESERVED(KEngineModel, IQV3DModel, 85)
QV3D_RESERVED(KEngineModel, IQV3DModel, 86)
QV3D_RESERVED(KEngineModel, IQV3DModel, 87)
QV3D_RESERVED(KEngineModel, IQV3DModel, 88)
QV3D_RESERVED(KEngineModel, IQV3DModel, 89)
QV3D_RESERVED(KEngineModel, IQV3DModel, 90)
QV3D_RESERVED(KEngineModel, IQV3DModel, 91)
QV3D_RESERVED(KEngineModel, IQV3DModel, 92)
QV3D_RESERVED(KEngineModel, IQV3DModel, 93)
QV3D_RESERVED(KEngineModel, IQV3DModel, 94)
QV3D_RESERVED(KEngineModel, IQV3DModel, 96)

DWORD KEngineModel::Release()
{
    KTraceCall("IQV3DModel::Release", KTraceRaw{TraceID()});
    // The counting sits in ReleaseInternal so that the engine's own releases, from Unlink and the
    // destructor, do not show up in the trace as calls of the interface.
    return ReleaseInternal();
}

HRESULT KEngineModel::SetCaptionVisible(int nIndex, BOOL bVisible)
{
    KTraceCall("IQV3DModel::SetCaptionVisible", KTraceRaw{TraceID()}, nIndex, bVisible);
    if (nIndex < 0 || nIndex >= s_nCaptionLines)
        return E_FAIL;
    m_aCaption[nIndex].bVisible = bVisible ? TRUE : FALSE;
    KMarkChanged();
    return S_OK;
}

HRESULT KEngineModel::SetCaption(int nIndex, const char* pcszCaption)
{
    KTraceCall("IQV3DModel::SetCaption", KTraceRaw{TraceID()}, nIndex, pcszCaption);
    if (nIndex < 0 || nIndex >= s_nCaptionLines || !pcszCaption)
        return E_FAIL;
    // Longer text is cut to 255 bytes, not refused. strnlen stops looking there too, so it reads
    // no further than that for the terminator.
    m_aCaption[nIndex].strText.assign(pcszCaption, strnlen(pcszCaption, 255));
    KMarkChanged();
    return S_OK;
}

// Text and visibility are reset, but the colours set by SetCaptionColor stay and apply to the next
// caption.
HRESULT KEngineModel::ClearCaption()
{
    KTraceCall("IQV3DModel::ClearCaption", KTraceRaw{TraceID()});
    for (KCAPTION_LINE& Line : m_aCaption)
    {
        Line.strText.clear();
        Line.bVisible = FALSE;
    }
    KMarkChanged();
    return S_OK;
}

HRESULT KEngineModel::SetCaptionColor(int nIndex, const QV3DCOLORVALUE* pColor)
{
    KTraceCall("IQV3DModel::SetCaptionColor", KTraceRaw{TraceID()}, nIndex, pColor);
    if (nIndex < 0 || nIndex >= s_nCaptionLines || !pColor)
        return E_FAIL;
    m_aCaption[nIndex].Color = *pColor;
    KMarkChanged();
    return S_OK;
}

HRESULT KEngineModel::SetPercentage(float fPercentage)
{
    KTraceCall("IQV3DModel::SetPercentage", KTraceRaw{TraceID()}, fPercentage);
    if (!isfinite(fPercentage))
        return E_FAIL;
    // The value is a fraction, not a number out of a hundred: 0.25 is a quarter, and 25 would be
    // clamped to 1. NaN has to be refused above because clamping does not reliably remove it.
    m_fPercentage = std::min(std::max(fPercentage, 0.0f), 1.0f);
    KMarkChanged();
    return S_OK;
}

HRESULT KEngineModel::SetPercentageColor(const QV3DCOLORVALUE* pColor)
{
    KTraceCall("IQV3DModel::SetPercentageColor", KTraceRaw{TraceID()}, pColor);
    if (!pColor)
        return E_FAIL;
    m_PercentageColor = *pColor;
    KMarkChanged();
    return S_OK;
}

HRESULT KEngineModel::SetPercentageVisible(BOOL bVisible)
{
    KTraceCall("IQV3DModel::SetPercentageVisible", KTraceRaw{TraceID()}, bVisible);
    m_bPercentageVisible = bVisible ? TRUE : FALSE;
    KMarkChanged();
    return S_OK;
}

HRESULT KEngineModel::SetCaptionHeight(float fHeight)
{
    KTraceCall("IQV3DModel::SetCaptionHeight", KTraceRaw{TraceID()}, fHeight);
    if (!isfinite(fHeight))
        return E_FAIL;
    m_fCaptionHeight = fHeight;
    KMarkChanged();
    return S_OK;
}

HRESULT KEngineModel::SetDirection(const QV3DVECTOR* pDirection, const QV3DVECTOR* pFront)
{
    KTraceCall("IQV3DModel::SetDirection", KTraceRaw{TraceID()}, pDirection, pFront);
    // A vector with almost no length has no direction to turn to, so the call fails and the old
    // rotation stays.
    if (!IsFiniteVector(pDirection) || !IsFiniteVector(pFront) || Length(*pDirection) < 1e-6f || Length(*pFront) < 1e-6f)
        return E_FAIL;
    // Writes the same field as SetRotation, so whichever of the two is called last wins. pFront
    // says which way the model faces unrotated: front (0,0,1) and direction (1,0,0) give a quarter
    // turn about y.
    m_qRotation = QuatBetween(*pFront, *pDirection);
    KMarkChanged();
    return S_OK;
}

HRESULT KEngineModel::PlayAnimation(DWORD dwPlayType, const char* pcszFilePath, float fSpeed, int nOffset,
                                    const QV3DANIMATION_RANGE* pRange, DWORD dwReserved, int nTrack)
{
    KTraceCall("IQV3DModel::PlayAnimation", KTraceRaw{TraceID()}, dwPlayType, pcszFilePath, fSpeed, nOffset, pRange,
               dwReserved, nTrack);
    // Play does the work for PlaySplitAnimation as well, without tracing, so each interface call
    // leaves one trace line of its own. nOffset and dwReserved are traced but not passed on.
    return Play(dwPlayType, pcszFilePath, fSpeed, pRange, nTrack);
}

HRESULT KEngineModel::Play(DWORD dwPlayType, const char* pcszFilePath, float fSpeed, const QV3DANIMATION_RANGE* pRange,
                           int nTrack)
{
    // These are declared ahead of the first goto because C++ does not allow a jump past an
    // initialized variable into its scope.
    HRESULT                          hrResult = E_FAIL;
    std::shared_ptr<const KAnimData> pAnim;
    KEngineController*               pController = NULL;

    if (nTrack < 0 || nTrack > 1 || !pcszFilePath || !(isfinite(fSpeed) && fSpeed >= 0.0f) || dwPlayType > QV3D_PLAY_ONCE_SFX)
        goto Exit0;
    // An empty path is valid and starts the track without an animation file. An effect model then
    // runs on its own period through Length.
    if (pcszFilePath[0])
    {
        // The file is loaded before the controller is touched, so a failed load leaves the track
        // playing what it played before.
        pAnim = KLoadAnimation(pcszFilePath);
        if (!pAnim)
            goto Exit0;
    }
    pController = &m_aController[nTrack];
    pController->m_pAnim = pAnim;
    // m_anBone runs parallel to the animation's tracks and holds the bone index in this model's
    // mesh for each. The names are looked up once here and not in every pose. A negative index
    // marks a track that has no bone in this mesh, and ComputePose skips it.
    pController->m_anBone.clear();
    if (pAnim)
        for (const KANIM_TRACK& Track : pAnim->aTrack)
            pController->m_anBone.push_back(m_pMesh->FindBone(Track.strBone.c_str()));
    pController->m_dwPlayType = dwPlayType;
    pController->m_fSpeed     = fSpeed;
    // Length depends on m_pAnim, so the new animation must already be in place. Only nStart of the
    // range is used: a start of 500 in a length of 400 begins at 400.
    pController->m_fTime      = pRange ? std::min(std::max((float)pRange->nStart, 0.0f), pController->Length()) : 0.0f;
    pController->m_bActive    = TRUE;
    pController->m_bPlaying   = TRUE;
    KMarkChanged();
    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KEngineModel::PlaySplitAnimation(const char* pcszFilePath, DWORD dwSplitOption, int nSplitType, DWORD dwPlayType,
                                         float fSpeed, int nSeekTime, const QV3DANIMATION_RANGE* pRange,
                                         DWORD dwReserved, int nTrack)
{
    KTraceCall("IQV3DModel::PlaySplitAnimation", KTraceRaw{TraceID()}, pcszFilePath, dwSplitOption, nSplitType,
               dwPlayType, fSpeed, nSeekTime, pRange, dwReserved, nTrack);
    // one skeleton: a split animation plays on the track like any other
    if (nSplitType < 0 || nSplitType > 1)
        return E_FAIL;
    HRESULT hr = Play(dwPlayType, pcszFilePath, fSpeed, pRange, nTrack);
    // A positive seek time replaces the start that Play took from pRange, while zero or less keeps
    // it. Testing hr first matters for the index as well: Play succeeds only for track 0 or 1.
    if (SUCCEEDED(hr) && nSeekTime > 0)
        m_aController[nTrack].m_fTime = std::min((float)nSeekTime, m_aController[nTrack].Length());
    return hr;
}

HRESULT KEngineModel::SetAnimationOption(DWORD dwOption)
{
    KTraceCall("IQV3DModel::SetAnimationOption", KTraceRaw{TraceID()}, dwOption);
    m_dwAnimationOption = dwOption;
    return S_OK;
}

HRESULT KEngineModel::SeekSplitAnimation(int nSplitType, int nTrack, DWORD dwSeekMode, float fTime)
{
    KTraceCall("IQV3DModel::SeekSplitAnimation", KTraceRaw{TraceID()}, nSplitType, nTrack, dwSeekMode, fTime);
    if (nSplitType < 0 || nSplitType > 1 || nTrack < 0 || nTrack > 1 || !isfinite(fTime) || !m_aController[nTrack].m_bActive)
        return E_FAIL;
    KEngineController& Controller = m_aController[nTrack];
    // Follows the same rule as KEngineController::Seek: the time is clamped, and a place before
    // the end sets a stopped track running again. nSplitType is checked but does not choose the
    // controller, as both split types share the track.
    Controller.m_fTime = std::min(std::max(fTime, 0.0f), Controller.Length());
    if (Controller.m_fTime < Controller.Length())
        Controller.m_bPlaying = TRUE;
    KMarkChanged();
    return S_OK;
}

HRESULT KEngineModel::SetBoneTransform(const char* pcszBoneName, const QV3DBONE_TRANSFORM* pTransform)
{
    KTraceCall("IQV3DModel::SetBoneTransform", KTraceRaw{TraceID()}, pcszBoneName, pTransform);
    int nBone = m_pMesh->FindBone(pcszBoneName);
    if (!pcszBoneName || nBone < 0)
        return E_FAIL;
    if (pTransform)
    {
        if (!IsFiniteVector(&pTransform->vTranslation) || !IsFiniteVector(&pTransform->vScaling))
            return E_FAIL;
        // Works on a copy because the caller's transform is const. The rotation must have unit
        // length, since MatRotation would otherwise add a scale or skew to the bone.
        QV3DBONE_TRANSFORM Transform = *pTransform;
        Transform.qRotation = QuatNormalize(Transform.qRotation);
        m_BoneTransform[nBone] = Transform;
    }
    else
    {
        // A null transform removes the override and gives the bone back to its animation. Removing
        // one that was never set also succeeds.
        m_BoneTransform.erase(nBone);
    }
    KMarkChanged();
    return S_OK;
}

HRESULT KEngineModel::SetBoneOption(DWORD dwOption)
{
    KTraceCall("IQV3DModel::SetBoneOption", KTraceRaw{TraceID()}, dwOption);
    m_dwBoneOption = dwOption;
    return S_OK;
}

HRESULT KEngineModel::SetTranslation(const QV3DVECTOR* pTranslation)
{
    KTraceCall("IQV3DModel::SetTranslation", KTraceRaw{TraceID()}, pTranslation);
    if (!IsFiniteVector(pTranslation))
        return E_FAIL;
    // For a bound or attached model this is an offset within the parent's frame, not a place in
    // the world. See the end of ComputePose.
    m_vTranslation = *pTranslation;
    KMarkChanged();
    return S_OK;
}

HRESULT KEngineModel::SetRotation(const QV3DQUATERNION* pRotation)
{
    KTraceCall("IQV3DModel::SetRotation", KTraceRaw{TraceID()}, pRotation);
    if (!pRotation || !isfinite(pRotation->x) || !isfinite(pRotation->y) || !isfinite(pRotation->z) || !isfinite(pRotation->w))
        return E_FAIL;
    // Rotations are stored at unit length, and a zero quaternion becomes the identity, so
    // GetRotation may return other numbers than were passed in.
    m_qRotation = QuatNormalize(*pRotation);
    KMarkChanged();
    return S_OK;
}

HRESULT KEngineModel::SetScaling(const QV3DVECTOR* pScaling)
{
    KTraceCall("IQV3DModel::SetScaling", KTraceRaw{TraceID()}, pScaling);
    if (!IsFiniteVector(pScaling))
        return E_FAIL;
    // Only finiteness is checked: zero flattens the model and a negative factor mirrors it.
    m_vScaling = *pScaling;
    KMarkChanged();
    return S_OK;
}

HRESULT KEngineModel::GetRotation(QV3DQUATERNION* pRotation)
{
    KTraceCall("IQV3DModel::GetRotation", KTraceRaw{TraceID()}, s_Out);
    // Hands back the model's own rotation, whether it came from SetRotation or SetDirection. The
    // parent's turn and an effect's spin are not included.
    if (!pRotation)
        return E_FAIL;
    *pRotation = m_qRotation;
    return S_OK;
}

HRESULT KEngineModel::PrepareBind()
{
    KTraceCall("IQV3DModel::PrepareBind", KTraceRaw{TraceID()});
    // BindTo looks up all it needs by itself, so there is nothing to prepare and the call just
    // succeeds.
    return S_OK;
}

HRESULT KEngineModel::SetBoneLODLevel(int nLevel)
{
    KTraceCall("IQV3DModel::SetBoneLODLevel", KTraceRaw{TraceID()}, nLevel);
    m_nBoneLODLevel = nLevel;
    return S_OK;
}

// Tells whether this model is pModel or stands above it, by climbing from pModel to its root.
// BindTo and AttachModel use it to keep the links a tree. Null gives FALSE.
BOOL KEngineModel::IsAncestorOrSelf(const KEngineModel* pModel) const
{
    for (const KEngineModel* p = pModel; p; p = p->m_pParent)
        if (p == this)
            return TRUE;
    return FALSE;
}

void KEngineModel::Unlink(KEngineModel* pChild)
{
    // The child leaves the list before its reference is given back, so no freed pointer can remain
    // in m_apChild. A caller that wants to keep using the child must hold a reference of its own
    // before calling.
    m_apChild.erase(std::remove(m_apChild.begin(), m_apChild.end(), pChild), m_apChild.end());
    pChild->m_pParent   = nullptr;
    pChild->m_nBindKind = KBIND_NONE;
    KMarkChanged();
    pChild->ReleaseInternal();   // may free pChild: nothing touches it afterwards
}

DWORD KEngineModel::ReleaseInternal()
{
    // The count is copied because m_dwRef no longer exists once the object has deleted itself.
    DWORD dwLeft = --m_dwRef;
    if (dwLeft == 0)
        delete this;
    return dwLeft;
}

HRESULT KEngineModel::BindTo(IQV3DModel* pModelTo, int nKind, const char* pcszName)
{
    KEngineModel* pParent = KFindModel(pModelTo);
    int           nIndex  = -1;

    // Binding a model to itself or to something below it would close a ring, and the climb in
    // ComputePoseFromRoot would never end.
    if (!pParent || IsAncestorOrSelf(pParent))
        return E_FAIL;
    // The name is resolved in the parent's mesh before any link changes, so an unknown name leaves
    // the present binding as it was.
    nIndex = nKind == KBIND_SOCKET ? pParent->m_pMesh->FindSocket(pcszName) : pParent->m_pMesh->FindBone(pcszName);
    if (nIndex < 0)
        return E_FAIL;
    AddRef();   // the new parent's reference, taken before the old one goes
    // A model held only by its old parent has a count of 1: AddRef made it 2, and Unlink brings it
    // back to 1. The other way round it would reach 0 and delete itself in the middle of this
    // method.
    if (m_pParent)
        m_pParent->Unlink(this);
    m_pParent    = pParent;
    m_nBindKind  = nKind;
    // Holds a socket or a bone index depending on m_nBindKind, so the two fields must change
    // together. It refers to the parent's mesh, not to this one.
    m_nBindIndex = nIndex;
    pParent->m_apChild.push_back(this);
    KMarkChanged();
    return S_OK;
}

HRESULT KEngineModel::BindToSocket(IQV3DModel* pModelTo, const char* pcszSocketName)
{
    KTraceCall("IQV3DModel::BindToSocket", KTraceRaw{TraceID()}, ModelArg(pModelTo), pcszSocketName);
    if (!pcszSocketName)
        return E_FAIL;
    return BindTo(pModelTo, KBIND_SOCKET, pcszSocketName);
}

HRESULT KEngineModel::BindToBone(IQV3DModel* pModelTo, const char* pcszBoneName)
{
    KTraceCall("IQV3DModel::BindToBone", KTraceRaw{TraceID()}, ModelArg(pModelTo), pcszBoneName);
    return BindTo(pModelTo, KBIND_BONE, pcszBoneName);
}

HRESULT KEngineModel::UnBind()
{
    KTraceCall("IQV3DModel::UnBind", KTraceRaw{TraceID()});
    // an attached model stays attached: DetachModel takes it off
    if (m_pParent && (m_nBindKind == KBIND_SOCKET || m_nBindKind == KBIND_BONE))
        m_pParent->Unlink(this);
    // Succeeds even when nothing was bound. If the parent held the last reference, Unlink has
    // deleted this model by now, so no member may be used here.
    return S_OK;
}

int KEngineModel::FindBone(const char* pcszBoneName, int* pnIndex)
{
    KTraceCall("IQV3DModel::FindBone", KTraceRaw{TraceID()}, pcszBoneName, s_Out);
    // A null name counts as not found. The result, -1 included, goes both to the return value and,
    // if wanted, to pnIndex.
    int nIndex = pcszBoneName ? m_pMesh->FindBone(pcszBoneName) : -1;
    if (pnIndex)
        *pnIndex = nIndex;
    return nIndex;
}

int KEngineModel::FindSocket(const char* pcszSocketName, int* pnIndex)
{
    KTraceCall("IQV3DModel::FindSocket", KTraceRaw{TraceID()}, pcszSocketName, s_Out);
    int nIndex = m_pMesh->FindSocket(pcszSocketName);
    if (pnIndex)
        *pnIndex = nIndex;
    return nIndex;
}

HRESULT KEngineModel::GetBoneMatrix(int nIndex, QV3DMATRIX* pMatrix, const QV3DVECTOR* pOffset)
{
    KTraceCall("IQV3DModel::GetBoneMatrix", KTraceRaw{TraceID()}, nIndex, s_Out, pOffset);
    if (!pMatrix || nIndex < 0 || nIndex >= (int)m_pMesh->aBone.size() || (pOffset && !IsFiniteVector(pOffset)))
        return E_FAIL;
    KPOSE Pose;
    // The pose is worked out afresh from the topmost parent on each call, so it reflects the
    // current animation times, but the cost grows with the depth of the chain.
    ComputePoseFromRoot(&Pose);
    // Bone matrices move points of the unposed mesh, so the bone's own place has to be supplied as
    // its pivot. With a pivot of (0,1,0), an unmoved bone and the model at (5,0,0), the matrix
    // ends up at (5,1,0). The offset turns and scales with the bone.
    QV3DVECTOR vOrigin = m_pMesh->aBone[nIndex].vPivot + (pOffset ? *pOffset : Vec(0, 0, 0));
    *pMatrix = MatMul(MatMul(MatTranslation(vOrigin), Pose.aBone[nIndex]), Pose.World);
    return S_OK;
}

HRESULT KEngineModel::GetSocketMatrix(int nIndex, QV3DMATRIX* pMatrix, const QV3DVECTOR* pOffset)
{
    KTraceCall("IQV3DModel::GetSocketMatrix", KTraceRaw{TraceID()}, nIndex, s_Out, pOffset);
    if (!pMatrix || nIndex < 0 || nIndex >= (int)m_pMesh->aSocket.size() || (pOffset && !IsFiniteVector(pOffset)))
        return E_FAIL;
    KPOSE Pose;
    ComputePoseFromRoot(&Pose);
    const KMESH_SOCKET& Socket = m_pMesh->aSocket[nIndex];
    // The socket's position is given in the unposed mesh, like a pivot, and is carried along by
    // the bone the socket belongs to.
    QV3DVECTOR vOrigin = Socket.vPosition + (pOffset ? *pOffset : Vec(0, 0, 0));
    *pMatrix = MatMul(MatMul(MatTranslation(vOrigin), Pose.aBone[Socket.nBone]), Pose.World);
    return S_OK;
}

int KEngineModel::AttachModel(IQV3DModel* pModel)
{
    KTraceCall("IQV3DModel::AttachModel", KTraceRaw{TraceID()}, ModelArg(pModel));
    KEngineModel* pChild = KFindModel(pModel);
    // Asked from the child's side: it must not be this model or one of its ancestors, for the same
    // reason as in BindTo.
    if (!pChild || pChild->IsAncestorOrSelf(this))
        return -1;
    pChild->AddRef();   // this model's reference, taken before the old parent's goes
    if (pChild->m_pParent)
        pChild->m_pParent->Unlink(pChild);
    pChild->m_pParent   = this;
    pChild->m_nBindKind = KBIND_ATTACH;
    m_apChild.push_back(pChild);
    KMarkChanged();
    int nIndex = 0;
    // The result counts the other attached children and leaves out those bound to sockets or
    // bones: with two attached and one on a socket, the new model gets 2. It is not stored, so a
    // later detach does not renumber what callers hold.
    for (KEngineModel* p : m_apChild)
        if (p->m_nBindKind == KBIND_ATTACH && p != pChild)
            ++nIndex;
    return nIndex;
}

HRESULT KEngineModel::DetachModel(IQV3DModel* pModel)
{
    KTraceCall("IQV3DModel::DetachModel", KTraceRaw{TraceID()}, ModelArg(pModel));
    KEngineModel* pChild = KFindModel(pModel);
    // Only a direct child that came through AttachModel qualifies. One bound to a socket or bone
    // is taken off with its own UnBind.
    if (!pChild || pChild->m_pParent != this || pChild->m_nBindKind != KBIND_ATTACH)
        return E_FAIL;
    // Gives back the reference taken in AttachModel, so the child is deleted here if nobody else
    // holds one.
    Unlink(pChild);
    return S_OK;
}

HRESULT KEngineModel::SetAlpha(float fAlpha, BOOL bChildren)
{
    KTraceCall("IQV3DModel::SetAlpha", KTraceRaw{TraceID()}, fAlpha, bChildren);
    // NaN fails both comparisons and is therefore refused along with values outside 0 to 1.
    if (!(fAlpha >= 0.0f && fAlpha <= 1.0f))
        return E_FAIL;
    m_fAlpha = fAlpha;
    if (bChildren)
    {
        // A work list reaches the whole subtree without recursion. It starts as a copy, so popping
        // from it leaves m_apChild alone, and it runs empty because the links form a tree. The
        // value is written once: a model attached later keeps its own alpha.
        std::vector<KEngineModel*> apWork(m_apChild);
        while (!apWork.empty())
        {
            KEngineModel* p = apWork.back();
            apWork.pop_back();
            p->m_fAlpha = fAlpha;
            apWork.insert(apWork.end(), p->m_apChild.begin(), p->m_apChild.end());
        }
    }
    KMarkChanged();
    return S_OK;
}

BOOL KEngineModel::IsReady()
{
    KTraceCall("IQV3DModel::IsReady", KTraceRaw{TraceID()});
    return TRUE;   // loads finish inside LoadResourceFromFile
}

HRESULT KEngineModel::GetBBox(QV3DVECTOR* pMin, QV3DVECTOR* pMax)
{
    KTraceCall("IQV3DModel::GetBBox", KTraceRaw{TraceID()}, s_Out, s_Out);
    if (!pMin || !pMax)
        return E_FAIL;
    KPOSE Pose;
    ComputePoseFromRoot(&Pose);
    const QV3DVECTOR& a = m_pMesh->vMin;
    const QV3DVECTOR& b = m_pMesh->vMax;
    for (int i = 0; i < 8; ++i)
    {
        // The three low bits of i pick a corner of the mesh's bounds: i = 5, binary 101, takes
        // b.x, a.y and b.z. All eight are needed because a rotation can make any corner the
        // outermost. Only World is applied, so bone movement does not change the box.
        QV3DVECTOR v = TransformCoord(Vec(i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z), Pose.World);
        // The first corner fills both outputs, so the caller need not initialize them and no
        // artificial limits enter the result.
        if (i == 0)
        {
            *pMin = *pMax = v;
            continue;
        }
        *pMin = Vec(std::min(pMin->x, v.x), std::min(pMin->y, v.y), std::min(pMin->z, v.z));
        *pMax = Vec(std::max(pMax->x, v.x), std::max(pMax->y, v.y), std::max(pMax->z, v.z));
    }
    return S_OK;
}

HRESULT KEngineModel::LoadMaterialFromFile(const char* pcszFilePath, DWORD dwOption)
{
    KTraceCall("IQV3DModel::LoadMaterialFromFile", KTraceRaw{TraceID()}, pcszFilePath, dwOption);
    if (!pcszFilePath || !pcszFilePath[0])
        return E_FAIL;
    // Materials use the same loader and data type as effects. The old material is replaced only
    // after the new one has loaded.
    std::shared_ptr<const KEffectData> pMaterial = KLoadEffect(pcszFilePath);
    if (!pMaterial)
        return E_FAIL;
    m_pMaterial = pMaterial;
    KMarkChanged();
    return S_OK;
}

IQV3DAnimationController* KEngineModel::GetAnimationController(int nTrack)
{
    KTraceCall("IQV3DModel::GetAnimationController", KTraceRaw{TraceID()}, nTrack);
    if (nTrack < 0 || nTrack > 1)
        return nullptr;
    // The controller exists even if the track was never played, but Seek on it fails until then.
    // The caller gets no reference and must not use the pointer after the model is gone.
    return &m_aController[nTrack];
}

IQV3DAnimationController* KEngineModel::GetSplitAnimationController(int nSplitType, int nTrack)
{
    KTraceCall("IQV3DModel::GetSplitAnimationController", KTraceRaw{TraceID()}, nSplitType, nTrack);
    if (nSplitType < 0 || nSplitType > 1 || nTrack < 0 || nTrack > 1)
        return nullptr;
    return &m_aController[nTrack];
}

HRESULT KEngineModel::SetFaceMotionMode()
{
    KTraceCall("IQV3DModel::SetFaceMotionMode", KTraceRaw{TraceID()});
    m_bFaceMotion = TRUE;
    return S_OK;
}

HRESULT KEngineModel::SetDetail(int nTintTable, int nTint)
{
    KTraceCall("IQV3DModel::SetDetail", KTraceRaw{TraceID()}, nTintTable, nTint);
    // The pair is stored without checking that such a tint exists. GetColorScale looks it up and
    // applies no tint if nothing matches.
    m_nTintTable = nTintTable;
    m_nTint      = nTint;
    KMarkChanged();
    return S_OK;
}

void KEngineModel::GetColorScale(float* pfScale) const
{
    pfScale[0] = pfScale[1] = pfScale[2] = pfScale[3] = 1.0f;
    // The order sets the priority: the material's tints are searched first, and the mesh's only if
    // the material has no match.
    const std::vector<KTINT>* apTints[2] = {m_pMaterial ? &m_pMaterial->aTint : nullptr, &m_pMesh->aTint};
    if (m_pMaterial)
        for (int i = 0; i < 4; ++i)
            pfScale[i] = m_pMaterial->afColor[i];
    if (m_pEffect && !m_pMaterial)
        pfScale[3] = 1.0f;
    for (const std::vector<KTINT>* paTint : apTints)
    {
        if (!paTint)
            continue;
        for (const KTINT& Tint : *paTint)
        {
            if (Tint.nTable == m_nTintTable && Tint.nTint == m_nTint)
            {
                // The tint multiplies red, green and blue on top of the material's colour and
                // leaves alpha alone: a material red of 0.5 and a tint of 0.8 give 0.4. The return
                // keeps a second match from being multiplied in as well.
                for (int i = 0; i < 3; ++i)
                    pfScale[i] *= Tint.afColor[i];
                return;
            }
        }
    }
}

// Fills pPose with one matrix per bone, still in mesh space, and with World, which places the
// mesh. pParentPose must be the finished pose of m_pParent. If it is null, the model is posed as
// if it had no parent.
void KEngineModel::ComputePose(const KPOSE* pParentPose, KPOSE* pPose) const
{
    const KMeshData& Mesh = *m_pMesh;
    size_t           uBones = Mesh.aBone.size();
    pPose->aBone.resize(uBones);

    // the bones' animated transforms: track 1 overrides the bones it keys
    std::vector<KANIM_KEY> aKey(uBones);
    std::vector<char>      abKeyed(uBones, 0);
    for (const KEngineController& Controller : m_aController)
    {
        // m_bPlaying is deliberately not part of the test: a track that has stopped at its end
        // goes on holding its last frame.
        if (!Controller.m_bActive || !Controller.m_pAnim)
            continue;
        for (size_t t = 0; t < Controller.m_pAnim->aTrack.size() && t < Controller.m_anBone.size(); ++t)
        {
            int nBone = Controller.m_anBone[t];
            if (nBone < 0 || (size_t)nBone >= uBones)
                continue;
            KSampleTrack(Controller.m_pAnim->aTrack[t], Controller.m_fTime, &aKey[nBone]);
            abKeyed[nBone] = 1;
        }
    }

    const KEngineModel* pParent = m_pParent;
    for (size_t b = 0; b < uBones; ++b)
    {
        const KMESH_BONE& Bone = Mesh.aBone[b];
        // an attached model moves with the parent's bone of the same name
        if (m_nBindKind == KBIND_ATTACH && pParent && pParentPose)
        {
            int nParentBone = pParent->m_pMesh->FindBone(Bone.strName.c_str());
            if (nParentBone >= 0 && (size_t)nParentBone < pParentPose->aBone.size())
            {
                // The parent's matrix is taken as it is, so for this bone the model's own keys and
                // SetBoneTransform have no effect. Bones the parent lacks go on below with their
                // own motion, and can still hang from a bone copied here.
                pPose->aBone[b] = pParentPose->aBone[nParentBone];
                continue;
            }
        }
        QV3DMATRIX Local = MatIdentity();
        if (abKeyed[b])
        {
            const KANIM_KEY& Key = aKey[b];
            // Shifts the pivot to the origin, scales and rotates there, and shifts back with the
            // key's translation added, so the bone turns about its joint. With a pivot of (0,2,0)
            // and a translation of (0,0,1), the pivot lands on (0,2,1) whatever the rotation.
            Local = MatMul(MatMul(MatTranslation(Bone.vPivot * -1.0f), MatSRT(Vec(Key.fScale, Key.fScale, Key.fScale), Key.qRotation, Vec(0, 0, 0))),
                           MatTranslation(Bone.vPivot + Key.vTranslation));
        }
        auto it = m_BoneTransform.find((int)b);
        if (it != m_BoneTransform.end())
        {
            const QV3DBONE_TRANSFORM& T = it->second;
            QV3DMATRIX Extra = MatMul(MatMul(MatTranslation(Bone.vPivot * -1.0f), MatSRT(T.vScaling, T.qRotation, Vec(0, 0, 0))),
                                      MatTranslation(Bone.vPivot + T.vTranslation));
            // The override acts first and the animation then carries the result, so it adds to the
            // animated motion and does not replace it. For a bone without keys Local is still the
            // identity and the override stands alone.
            Local = MatMul(Extra, Local);
        }
        // Bones must be listed with parents before children, as the parent's matrix has to be
        // finished by now. A bone whose parent index is negative or not smaller than its own is
        // treated as a root.
        pPose->aBone[b] = Bone.nParent >= 0 && (size_t)Bone.nParent < b ? MatMul(Local, pPose->aBone[Bone.nParent]) : Local;
    }

    // the model's own place: an effect spins and pulses with its own animation
    QV3DMATRIX Local = MatSRT(m_vScaling, m_qRotation, m_vTranslation);
    if (m_pEffect)
    {
        float fTime  = m_aController[0].m_bActive ? m_aController[0].m_fTime : 0.0f;
        // fSpin is in degrees per second and the time in milliseconds: a spin of 90 after 2000
        // gives 180 degrees, or 3.14159 radians.
        float fAngle = m_pEffect->fSpin * fTime / 1000.0f * 3.14159265f / 180.0f;
        // One full swing per nPeriod: with fPulse 0.2 the size is 1.2 after a quarter of the
        // period and 0.8 after three quarters. At time 0, as on a track never started, the factor
        // is 1.
        float fPulse = 1.0f + m_pEffect->fPulse * sinf(2.0f * 3.14159265f * fTime / (float)m_pEffect->nPeriod);
        // Placed before Local, so the effect spins about its own y axis and pulses about its own
        // origin, wherever the model stands.
        Local = MatMul(MatSRT(Vec(fPulse, fPulse, fPulse), QuatAxisAngle(Vec(0, 1, 0), fAngle), Vec(0, 0, 0)), Local);
    }
    if (!pParent || !pParentPose)
    {
        pPose->World = Local;
        return;
    }
    // This is the frame for attached models, and the one kept if the stored index does not fit the
    // parent's mesh.
    QV3DMATRIX Frame = pParentPose->World;
    const KMeshData& ParentMesh = *pParent->m_pMesh;
    if (m_nBindKind == KBIND_SOCKET && (size_t)m_nBindIndex < ParentMesh.aSocket.size())
    {
        const KMESH_SOCKET& Socket = ParentMesh.aSocket[m_nBindIndex];
        // Builds the same matrix as GetSocketMatrix without an offset, so a bound model's origin
        // sits where that method reports the socket.
        Frame = MatMul(MatMul(MatTranslation(Socket.vPosition), pParentPose->aBone[Socket.nBone]), pParentPose->World);
    }
    else if (m_nBindKind == KBIND_BONE && (size_t)m_nBindIndex < ParentMesh.aBone.size())
    {
        Frame = MatMul(MatMul(MatTranslation(ParentMesh.aBone[m_nBindIndex].vPivot), pParentPose->aBone[m_nBindIndex]),
                       pParentPose->World);
    }
    // The model's own scale, rotation and translation apply first, inside the parent's frame, so
    // it inherits the parent's movement, turn and scale.
    pPose->World = MatMul(Local, Frame);
}

void KEngineModel::ComputePoseFromRoot(KPOSE* pPose) const
{
    std::vector<const KEngineModel*> apChain;
    // Collects the chain from this model up to the root. It ends because BindTo and AttachModel
    // refuse links that would form a ring.
    for (const KEngineModel* p = this; p; p = p->m_pParent)
        apChain.push_back(p);
    KPOSE Parent;
    BOOL  bHasParent = FALSE;
    // Walks the chain backwards so that each parent's pose is ready before its child needs it:
    // three models are visited as 2, 1, 0. Testing before the decrement lets the unsigned index
    // stop at zero without wrapping round.
    for (size_t i = apChain.size(); i-- > 0;)
    {
        KPOSE Pose;
        apChain[i]->ComputePose(bHasParent ? &Parent : nullptr, &Pose);
        // Parent may be replaced only now, since ComputePose was still reading it while filling
        // Pose. After the last round it holds the pose of this model itself.
        Parent     = std::move(Pose);
        bHasParent = TRUE;
    }
    *pPose = std::move(Parent);
}
