/*
 * Turns each recorded engine call into one line of text, appends it to the log in KFakeEngine, and
 * then asks the same engine whether a test has planned a failure for it. Controllers, models, the
 * scene and the model manager all point back to that one engine, so their calls share one log and
 * one set of planned failures. Recording comes before the failure check: a call made to fail is
 * still logged, but leaves handlers and scene entries as they were. Models are made by NewModel,
 * directly or through LoadResourceFromFile, and stay allocated until the engine goes, whatever
 * their reference count.
 */
#include "tests/model/KFakeEngine.h"

#include <stdio.h>

// Six significant digits at most and no trailing zeros, so 1.0f is written "1" and 0.1f is written
// "0.1" although its double value is slightly larger. Expected strings in tests have to use this
// short form.
std::string KFakeFloat(float f)
{
    char szText[32];
    snprintf(szText, sizeof(szText), "%g", (double)f);
    return szText;
}

// The quotes keep a null pointer (null) apart from the string "null" and make an empty string
// visible as "". Quotes inside the text are not escaped.
static std::string Text(const char* psz)
{
    return psz ? std::string("\"") + psz + "\"" : std::string("null");
}

// A vector of 1, 2.5, 0 becomes "(1,2.5,0)".
static std::string Vector(const QV3DVECTOR* pv)
{
    if (pv == NULL)
        return "null";
    return "(" + KFakeFloat(pv->x) + "," + KFakeFloat(pv->y) + "," + KFakeFloat(pv->z) + ")";
}

// The wide parameter lets int, BOOL and DWORD share one helper without losing the sign: int -1 is
// written "-1", while a DWORD with all bits set is written 4294967295.
static std::string Number(long long n)
{
    return std::to_string(n);
}

// ---------------------------------------------------------------- controller

KFakeController::KFakeController(KFakeEngine* pEngine, KFakeModel* pModel, const std::string& strName)
    : m_pEngine(pEngine), m_pModel(pModel), m_strName(strName)
{
}

// Used once, as the first statement of a method, because it declares strCall and may return. Name
// gives both the logged text and the key that FailCall and FailAlways match, so the key has no
// model name in it: "SetAlpha" covers all models. Args is pasted into a chain of +, so a ?: inside
// it needs its own parentheses, and "" stands for no arguments. The last return has no semicolon;
// the caller's one closes it.
#define KFAKE_CALL(Name, Args)                                     \
    std::string strCall = m_strName + "." #Name "(" + Args + ")";  \
    m_pEngine->Record(strCall);                                    \
    if (m_pEngine->ShouldFail(#Name))                              \
        return E_FAIL

HRESULT KFakeController::SetSpeed(float fSpeed)
{
    KFAKE_CALL(SetSpeed, KFakeFloat(fSpeed));
    return S_OK;
}

HRESULT KFakeController::Seek(DWORD dwSeekMode, int nTime)
{
    KFAKE_CALL(Seek, Number(dwSeekMode) + "," + Number(nTime));
    return S_OK;
}

HRESULT KFakeController::RegisterEventHandler(IQV3DAnimationEventHandler* pHandler)
{
    KFAKE_CALL(RegisterEventHandler, m_pEngine->NameOf(pHandler));
    // A set, so registering the same handler twice leaves one entry and a single unregister
    // removes it.
    m_Handlers.insert(pHandler);
    return S_OK;
}

HRESULT KFakeController::UnregisterEventHandler(IQV3DAnimationEventHandler* pHandler)
{
    KFAKE_CALL(UnregisterEventHandler, m_pEngine->NameOf(pHandler));
    // erase gives 0 for a handler that is not registered here, so a second unregister is logged
    // but returns E_FAIL.
    if (m_Handlers.erase(pHandler) == 0)
        return E_FAIL;
    return S_OK;
}

// Leaves no record and adds no reference; the caller must not release what it gets here.
IQV3DModel* KFakeController::GetModel()
{
    return m_pModel;
}

// ---------------------------------------------------------------- model

KFakeModel::KFakeModel(KFakeEngine* pEngine, const std::string& strName)
    : m_pEngine(pEngine), m_strName(strName), m_nRef(1), m_vBoneOrigin{ 1.0f, 2.0f, 3.0f }
{
    // Tracks that are not made stay null, which is how a model without a controller is tested.
    // With m_nNewModelTracks at 1, "a.mdl" gets only "a.mdl.c0"; the second limit keeps a larger
    // setting inside the array.
    for (int i = 0; i < pEngine->m_nNewModelTracks && i < 2; ++i)
        m_apController[i].reset(new KFakeController(pEngine, this, strName + ".c" + Number(i)));
    // Split controllers do not depend on m_nNewModelTracks. The two digits are split type, then
    // track: "a.mdl.s01" is split type 0, track 1.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            m_apSplit[i][j].reset(new KFakeController(pEngine, this, strName + ".s" + Number(i) + Number(j)));
}

// Lowers the count but frees nothing, so a test can still look at a model after its last release.
DWORD KFakeModel::Release()
{
    m_pEngine->Record(m_strName + ".Release()");
    // A new model has count 1: the first Release returns 0, and a second one finds 0 here, adds
    // one to m_nOverRelease and leaves the count at 0.
    if (m_nRef <= 0)
    {
        ++m_pEngine->m_nOverRelease;
        return 0;
    }
    return (DWORD)--m_nRef;
}

HRESULT KFakeModel::SetCaptionVisible(int nIndex, BOOL bVisible)
{
    KFAKE_CALL(SetCaptionVisible, Number(nIndex) + "," + Number(bVisible));
    return S_OK;
}

HRESULT KFakeModel::SetCaption(int nIndex, const char* pcszCaption)
{
    KFAKE_CALL(SetCaption, Number(nIndex) + "," + Text(pcszCaption));
    return S_OK;
}

HRESULT KFakeModel::ClearCaption()
{
    KFAKE_CALL(ClearCaption, "");
    return S_OK;
}

// Nine significant digits are enough to tell any two floats apart, so a colour that is off by one
// rounding step shows up. 0.1f is written 0.100000001 here but 0.1 by KFakeFloat. Four such
// numbers of at most 15 characters each fit well into the buffer.
static std::string Colour(const QV3DCOLORVALUE* pColor)
{
    char szText[96];
    if (pColor == NULL)
        return "null";
    snprintf(szText, sizeof(szText), "(%.9g,%.9g,%.9g,%.9g)", (double)pColor->r, (double)pColor->g,
             (double)pColor->b, (double)pColor->a);
    return szText;
}

HRESULT KFakeModel::SetCaptionColor(int nIndex, const QV3DCOLORVALUE* pColor)
{
    KFAKE_CALL(SetCaptionColor, Number(nIndex) + "," + Colour(pColor));
    return S_OK;
}

HRESULT KFakeModel::SetPercentage(float fPercentage)
{
    KFAKE_CALL(SetPercentage, KFakeFloat(fPercentage));
    return S_OK;
}

HRESULT KFakeModel::SetPercentageColor(const QV3DCOLORVALUE* pColor)
{
    KFAKE_CALL(SetPercentageColor, Colour(pColor));
    return S_OK;
}

HRESULT KFakeModel::SetPercentageVisible(BOOL bVisible)
{
    KFAKE_CALL(SetPercentageVisible, Number(bVisible));
    return S_OK;
}

HRESULT KFakeModel::SetCaptionHeight(float fHeight)
{
    KFAKE_CALL(SetCaptionHeight, KFakeFloat(fHeight));
    return S_OK;
}

HRESULT KFakeModel::SetDirection(const QV3DVECTOR* pDirection, const QV3DVECTOR* pFront)
{
    KFAKE_CALL(SetDirection, Vector(pDirection) + "," + Vector(pFront));
    return S_OK;
}

// Start 0 and end 100 give "[0,100]"; a null range is written as null, so a call without a range
// can be told from one with zeros.
static std::string Range(const QV3DANIMATION_RANGE* pRange)
{
    return pRange ? "[" + Number(pRange->nStart) + "," + Number(pRange->nEnd) + "]" : std::string("null");
}

HRESULT KFakeModel::PlayAnimation(DWORD dwPlayType, const char* pcszFilePath, float fSpeed, int nOffset,
                                  const QV3DANIMATION_RANGE* pRange, DWORD dwReserved, int nTrack)
{
    // The values stand in the order of the parameters, with the track last. Changing that order
    // breaks each expected string that spells out this call.
    KFAKE_CALL(PlayAnimation, Number(dwPlayType) + "," + Text(pcszFilePath) + "," + KFakeFloat(fSpeed) + "," +
                              Number(nOffset) + "," + Range(pRange) + "," + Number(dwReserved) + "," + Number(nTrack));
    return S_OK;
}

HRESULT KFakeModel::PlaySplitAnimation(const char* pcszFilePath, DWORD dwSplitOption, int nSplitType,
                                       DWORD dwPlayType, float fSpeed, int nSeekTime,
                                       const QV3DANIMATION_RANGE* pRange, DWORD dwReserved, int nTrack)
{
    KFAKE_CALL(PlaySplitAnimation, Text(pcszFilePath) + "," + Number(dwSplitOption) + "," + Number(nSplitType) + "," +
                                   Number(dwPlayType) + "," + KFakeFloat(fSpeed) + "," + Number(nSeekTime) + "," +
                                   Range(pRange) + "," + Number(dwReserved) + "," + Number(nTrack));
    return S_OK;
}

HRESULT KFakeModel::SetAnimationOption(DWORD dwOption)
{
    KFAKE_CALL(SetAnimationOption, Number(dwOption));
    return S_OK;
}

HRESULT KFakeModel::SeekSplitAnimation(int nSplitType, int nTrack, DWORD dwSeekMode, float fTime)
{
    KFAKE_CALL(SeekSplitAnimation, Number(nSplitType) + "," + Number(nTrack) + "," + Number(dwSeekMode) + "," +
                                   KFakeFloat(fTime));
    return S_OK;
}

// Only the presence of a transform is logged, as "t" or null; its values are not compared.
HRESULT KFakeModel::SetBoneTransform(const char* pcszBoneName, const QV3DBONE_TRANSFORM* pTransform)
{
    KFAKE_CALL(SetBoneTransform, Text(pcszBoneName) + "," + (pTransform ? "t" : "null"));
    return S_OK;
}

HRESULT KFakeModel::SetBoneOption(DWORD dwOption)
{
    KFAKE_CALL(SetBoneOption, Number(dwOption));
    return S_OK;
}

HRESULT KFakeModel::SetTranslation(const QV3DVECTOR* pTranslation)
{
    KFAKE_CALL(SetTranslation, Vector(pTranslation));
    return S_OK;
}

// pRotation must not be null: its fields are read while the text is built, before the failure
// check.
HRESULT KFakeModel::SetRotation(const QV3DQUATERNION* pRotation)
{
    KFAKE_CALL(SetRotation, "(" + KFakeFloat(pRotation->x) + "," + KFakeFloat(pRotation->y) + "," +
                            KFakeFloat(pRotation->z) + "," + KFakeFloat(pRotation->w) + ")");
    return S_OK;
}

HRESULT KFakeModel::SetScaling(const QV3DVECTOR* pScaling)
{
    KFAKE_CALL(SetScaling, Vector(pScaling));
    return S_OK;
}

// Answers the identity quaternion whatever SetRotation was given, since setters store nothing. On
// a planned failure *pRotation is left untouched.
HRESULT KFakeModel::GetRotation(QV3DQUATERNION* pRotation)
{
    KFAKE_CALL(GetRotation, "");
    *pRotation = QV3DQUATERNION{ 0.0f, 0.0f, 0.0f, 1.0f };
    return S_OK;
}

HRESULT KFakeModel::PrepareBind()
{
    KFAKE_CALL(PrepareBind, "");
    return S_OK;
}

HRESULT KFakeModel::SetBoneLODLevel(int nLevel)
{
    KFAKE_CALL(SetBoneLODLevel, Number(nLevel));
    return S_OK;
}

HRESULT KFakeModel::BindToSocket(IQV3DModel* pModelTo, const char* pcszSocketName)
{
    KFAKE_CALL(BindToSocket, m_pEngine->NameOf(pModelTo) + "," + Text(pcszSocketName));
    return S_OK;
}

HRESULT KFakeModel::BindToBone(IQV3DModel* pModelTo, const char* pcszBoneName)
{
    KFAKE_CALL(BindToBone, m_pEngine->NameOf(pModelTo) + "," + Text(pcszBoneName));
    return S_OK;
}

HRESULT KFakeModel::UnBind()
{
    KFAKE_CALL(UnBind, "");
    return S_OK;
}

// Returns an index and not an HRESULT, so the macro cannot be used and the steps are written out.
// Any name is found at index 7; a planned failure gives -1, both through pnIndex and as the
// result. pnIndex must not be null.
int KFakeModel::FindBone(const char* pcszBoneName, int* pnIndex)
{
    m_pEngine->Record(m_strName + ".FindBone(" + Text(pcszBoneName) + ")");
    *pnIndex = m_pEngine->ShouldFail("FindBone") ? -1 : 7;
    return *pnIndex;
}

// Works like FindBone but answers 5, so a bone index passed where a socket index belongs is
// visible in the log.
int KFakeModel::FindSocket(const char* pcszSocketName, int* pnIndex)
{
    m_pEngine->Record(m_strName + ".FindSocket(" + Text(pcszSocketName) + ")");
    *pnIndex = m_pEngine->ShouldFail("FindSocket") ? -1 : 5;
    return *pnIndex;
}

// Builds an identity matrix and then puts the vector into the fourth row, the layout for row
// vectors multiplied from the left. With 1, 2, 3 that row becomes 1, 2, 3, 1.
static void Translation(QV3DMATRIX* pMatrix, const QV3DVECTOR& v)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            pMatrix->m[i][j] = i == j ? 1.0f : 0.0f;
    pMatrix->m[3][0] = v.x;
    pMatrix->m[3][1] = v.y;
    pMatrix->m[3][2] = v.z;
}

HRESULT KFakeModel::GetBoneMatrix(int nIndex, QV3DMATRIX* pMatrix, const QV3DVECTOR* pOffset)
{
    KFAKE_CALL(GetBoneMatrix, Number(nIndex) + "," + Vector(pOffset));
    // The index and pOffset are only logged. The matrix comes from m_vBoneOrigin alone, so a test
    // moves the bone by changing that field.
    Translation(pMatrix, m_vBoneOrigin);
    return S_OK;
}

HRESULT KFakeModel::GetSocketMatrix(int nIndex, QV3DMATRIX* pMatrix, const QV3DVECTOR* pOffset)
{
    KFAKE_CALL(GetSocketMatrix, Number(nIndex) + "," + Vector(pOffset));
    Translation(pMatrix, m_vBoneOrigin);
    return S_OK;
}

// The result is 0 or -1, not an HRESULT. The attached model gains no reference and the link itself
// is not kept.
int KFakeModel::AttachModel(IQV3DModel* pModel)
{
    m_pEngine->Record(m_strName + ".AttachModel(" + m_pEngine->NameOf(pModel) + ")");
    return m_pEngine->ShouldFail("AttachModel") ? -1 : 0;
}

HRESULT KFakeModel::DetachModel(IQV3DModel* pModel)
{
    KFAKE_CALL(DetachModel, m_pEngine->NameOf(pModel));
    return S_OK;
}

HRESULT KFakeModel::SetAlpha(float fAlpha, BOOL bChildren)
{
    KFAKE_CALL(SetAlpha, KFakeFloat(fAlpha) + "," + Number(bChildren));
    return S_OK;
}

// FailCall("IsReady", 2) makes the model ready twice, then not ready once, then ready again.
BOOL KFakeModel::IsReady()
{
    m_pEngine->Record(m_strName + ".IsReady()");
    return m_pEngine->ShouldFail("IsReady") ? FALSE : TRUE;
}

// A fixed box, 2 units along each axis, with its bottom at y 0 and centred on x and z.
HRESULT KFakeModel::GetBBox(QV3DVECTOR* pMin, QV3DVECTOR* pMax)
{
    KFAKE_CALL(GetBBox, "");
    *pMin = QV3DVECTOR{ -1.0f, 0.0f, -1.0f };
    *pMax = QV3DVECTOR{ 1.0f, 2.0f, 1.0f };
    return S_OK;
}

HRESULT KFakeModel::LoadMaterialFromFile(const char* pcszFilePath, DWORD dwOption)
{
    KFAKE_CALL(LoadMaterialFromFile, Text(pcszFilePath) + "," + Number(dwOption));
    return S_OK;
}

IQV3DAnimationController* KFakeModel::GetAnimationController(int nTrack)
{
    // Null has two meanings for the caller: a track outside 0 to 1, or a valid track this model
    // was made without. Neither leaves a record.
    if (nTrack < 0 || nTrack > 1)
        return NULL;
    return m_apController[nTrack].get();
}

IQV3DAnimationController* KFakeModel::GetSplitAnimationController(int nSplitType, int nTrack)
{
    if (nSplitType < 0 || nSplitType > 1 || nTrack < 0 || nTrack > 1)
        return NULL;
    // The model keeps ownership; the pointer is good only as long as the model is.
    return m_apSplit[nSplitType][nTrack].get();
}

HRESULT KFakeModel::SetFaceMotionMode()
{
    KFAKE_CALL(SetFaceMotionMode, "");
    return S_OK;
}

HRESULT KFakeModel::SetDetail(int nTintTable, int nTint)
{
    KFAKE_CALL(SetDetail, Number(nTintTable) + "," + Number(nTint));
    return S_OK;
}

#undef KFAKE_CALL

// ---------------------------------------------------------------- scene, manager

HRESULT KFakeScene::AddRenderEntity(IQV3DModel* pModel, DWORD dwKind, BOOL bSelectable, DWORD dwOption)
{
    m_pEngine->Record("scene.AddRenderEntity(" + m_pEngine->NameOf(pModel) + "," + Number(dwKind) + "," +
                      Number(bSelectable) + "," + Number(dwOption) + ")");
    if (m_pEngine->ShouldFail("AddRenderEntity"))
        return E_FAIL;
    m_Entities.insert(pModel);
    // The scene takes a reference of its own: a model from NewModel goes from 1 to 2, and the
    // maker still has to release its own. The cast relies on pModel being a KFakeModel.
    ++static_cast<KFakeModel*>(pModel)->m_nRef;
    return S_OK;
}

HRESULT KFakeScene::RemoveRenderEntity(IQV3DModel* pModel, DWORD dwKind, BOOL bSelectable)
{
    m_pEngine->Record("scene.RemoveRenderEntity(" + m_pEngine->NameOf(pModel) + "," + Number(dwKind) + "," +
                      Number(bSelectable) + ")");
    if (m_pEngine->ShouldFail("RemoveRenderEntity"))
        return E_FAIL;
    // Erasing through the iterator takes out one entry only; erasing by value would drop all
    // entries of a model that was added more than once, while the count fell by one.
    auto it = m_Entities.find(pModel);
    if (it == m_Entities.end())
        return E_FAIL;
    m_Entities.erase(it);
    // Lowered directly and not through Release, so the log shows no ".Release()" that the tested
    // code did not make itself.
    --static_cast<KFakeModel*>(pModel)->m_nRef;
    return S_OK;
}

HRESULT KFakeModelManager::LoadResourceFromFile(const char* pcszFilePath, DWORD dwFlags, DWORD dwOption,
                                                IQV3DModel** ppModel)
{
    char szOption[16];
    // Options are logged in hexadecimal, so that single flags can be read: 1080 appears as 0x438.
    snprintf(szOption, sizeof(szOption), "0x%X", (unsigned)dwOption);
    m_pEngine->Record("LoadResourceFromFile(" + Text(pcszFilePath) + "," + Number(dwFlags) + "," + szOption + ")");
    // On a planned failure *ppModel is not written. Otherwise no file is opened: the path becomes
    // the model's name, and the caller owns its one reference.
    if (m_pEngine->ShouldFail("LoadResourceFromFile"))
        return E_FAIL;
    *ppModel = m_pEngine->NewModel(pcszFilePath);
    return S_OK;
}

// ---------------------------------------------------------------- engine

KFakeEngine::KFakeEngine()
    : m_nNewModelTracks(2), m_ModelManager(this), m_Scene(this), m_nOverRelease(0)
{
}

KFakeEngine::~KFakeEngine()
{
}

// strCall is a bare method name such as "SetAlpha". A second plan for the same name replaces the
// first.
void KFakeEngine::FailCall(const std::string& strCall, int nAfter)
{
    m_FailAfter[strCall] = nAfter;
}

void KFakeEngine::FailAlways(const std::string& strCall)
{
    m_FailAlways.insert(strCall);
}

// Asking uses up a planned failure, so this must run once for each call. With nAfter 1 the first
// call finds 1, lowers it to 0 and passes; the second finds 0, removes the entry and fails; the
// third finds no entry and passes. Names in m_FailAlways are tested first and leave the counter
// alone.
bool KFakeEngine::ShouldFail(const std::string& strCall)
{
    if (m_FailAlways.count(strCall))
        return true;
    auto it = m_FailAfter.find(strCall);
    if (it == m_FailAfter.end())
        return false;
    if (it->second-- > 0)
        return false;
    m_FailAfter.erase(it);
    return true;
}

void KFakeEngine::Record(const std::string& strCall)
{
    m_aCall.push_back(strCall);
}

void KFakeEngine::Name(const void* pv, const std::string& strName)
{
    m_Names[pv] = strName;
}

// A pointer nobody has named is written "?", so a forgotten Name call shows up in the log as a
// mismatch, not as a changing address.
std::string KFakeEngine::NameOf(const void* pv) const
{
    if (pv == NULL)
        return "null";
    auto it = m_Names.find(pv);
    return it == m_Names.end() ? std::string("?") : it->second;
}

// The vector holds pointers, so models keep their address when it grows. Naming the model here is
// what lets NameOf write it when it is passed as an argument.
KFakeModel* KFakeEngine::NewModel(const std::string& strName)
{
    m_apModel.emplace_back(new KFakeModel(this, strName));
    Name(m_apModel.back().get(), strName);
    return m_apModel.back().get();
}

KFakeModel* KFakeEngine::Find(const std::string& strName) const
{
    // Searches from the newest back, so when a path is loaded twice the later model is found.
    for (auto it = m_apModel.rbegin(); it != m_apModel.rend(); ++it)
        if ((*it)->m_strName == strName)
            return it->get();
    return NULL;
}

// A model that was made and added to the scene once counts 2; the sum is 0 when all references
// have been given back.
int KFakeEngine::LiveReferences() const
{
    int nCount = 0;
    for (const auto& pModel : m_apModel)
        nCount += pModel->m_nRef;
    return nCount;
}

int KFakeEngine::RegisteredHandlers() const
{
    int nCount = 0;
    for (const auto& pModel : m_apModel)
        for (const auto& pController : pModel->m_apController)
            if (pController)
                nCount += (int)pController->m_Handlers.size();
    return nCount;
}

// Matches anywhere in the line, arguments included: "SetCaption" also finds SetCaptionVisible,
// while "SetCaption(" does not. The order of the calls is kept.
std::vector<std::string> KFakeEngine::CallsNamed(const std::string& strPart) const
{
    std::vector<std::string> aResult;
    for (const std::string& strCall : m_aCall)
        if (strCall.find(strPart) != std::string::npos)
            aResult.push_back(strCall);
    return aResult;
}
