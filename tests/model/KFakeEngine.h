// A recording stand-in of the engine for the model layer's tests. Every call
// is logged as text ("a.mdl.SetAlpha(0.5,1)", "scene.AddRenderEntity(a.mdl,2,1,1)")
// in order; any call can be made to fail by name; models count their
// references (a render entity holds one, as in the engine) so a test can see
// that nothing is leaked or released twice.
#pragma once

#include "platform/QV3DEngine.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Declared ahead because the classes below hold pointers to the engine, which comes last: it
// contains the manager and the scene by value and needs their full definitions.
class KFakeEngine;
class KFakeModel;

// One animation track of a fake model. It belongs to that model and dies with it, so its two back
// pointers are plain ones and hold no reference.
class KFakeController : public IQV3DAnimationController
{
public:
    KFakeController(KFakeEngine* pEngine, KFakeModel* pModel, const std::string& strName);

    HRESULT SetSpeed(float fSpeed) override;
    HRESULT Seek(DWORD dwSeekMode, int nTime) override;
    HRESULT RegisterEventHandler(IQV3DAnimationEventHandler* pHandler) override;
    HRESULT UnregisterEventHandler(IQV3DAnimationEventHandler* pHandler) override;
    // A constant that leaves no record, so asking for the play type does not disturb an expected
    // call list.
    DWORD   GetPlayType() override { return 0; }
    IQV3DModel* GetModel() override;

// Overrides a numbered placeholder method: KFAKE_RESERVED(4) defines Reserved4. It fails without a
// record. Because of override, a number the interface does not declare stops the build, so each
// class has to list its own numbers.
#define KFAKE_RESERVED(n) HRESULT Reserved##n() override { return E_FAIL; }
    KFAKE_RESERVED(0) KFAKE_RESERVED(1) KFAKE_RESERVED(2) KFAKE_RESERVED(4) KFAKE_RESERVED(6)
    KFAKE_RESERVED(7) KFAKE_RESERVED(8) KFAKE_RESERVED(11) KFAKE_RESERVED(13)

    KFakeEngine*                          m_pEngine;
    KFakeModel*                           m_pModel;
    // The start of each logged line, for example "a.mdl.c0" for track 0 of a.mdl.
    std::string                           m_strName;
    // Handlers now registered; they are not owned. A handler left in here is what
    // RegisteredHandlers reports.
    std::set<IQV3DAnimationEventHandler*> m_Handlers;
};

// Stands for a loaded model. Setters only log their arguments and store nothing, and getters
// answer fixed values, so a test checks the log and not the model's state. Its count is kept for
// checking and does not decide when the object is freed.
class KFakeModel : public IQV3DModel
{
public:
    KFakeModel(KFakeEngine* pEngine, const std::string& strName);

    DWORD   Release() override;
    HRESULT SetCaptionVisible(int nIndex, BOOL bVisible) override;
    HRESULT SetCaption(int nIndex, const char* pcszCaption) override;
    HRESULT ClearCaption() override;
    HRESULT SetCaptionColor(int nIndex, const QV3DCOLORVALUE* pColor) override;
    HRESULT SetPercentage(float fPercentage) override;
    HRESULT SetPercentageColor(const QV3DCOLORVALUE* pColor) override;
    HRESULT SetPercentageVisible(BOOL bVisible) override;
    HRESULT SetCaptionHeight(float fHeight) override;
    HRESULT SetDirection(const QV3DVECTOR* pDirection, const QV3DVECTOR* pFront) override;
    HRESULT PlayAnimation(DWORD dwPlayType, const char* pcszFilePath, float fSpeed, int nOffset,
                          const QV3DANIMATION_RANGE* pRange, DWORD dwReserved, int nTrack) override;
    HRESULT PlaySplitAnimation(const char* pcszFilePath, DWORD dwSplitOption, int nSplitType,
                               DWORD dwPlayType, float fSpeed, int nSeekTime,
                               const QV3DANIMATION_RANGE* pRange, DWORD dwReserved, int nTrack) override;
    HRESULT SetAnimationOption(DWORD dwOption) override;
    HRESULT SeekSplitAnimation(int nSplitType, int nTrack, DWORD dwSeekMode, float fTime) override;
    HRESULT SetBoneTransform(const char* pcszBoneName, const QV3DBONE_TRANSFORM* pTransform) override;
    HRESULT SetBoneOption(DWORD dwOption) override;
    HRESULT SetTranslation(const QV3DVECTOR* pTranslation) override;
    HRESULT SetRotation(const QV3DQUATERNION* pRotation) override;
    HRESULT SetScaling(const QV3DVECTOR* pScaling) override;
    HRESULT GetRotation(QV3DQUATERNION* pRotation) override;
    HRESULT PrepareBind() override;
    HRESULT SetBoneLODLevel(int nLevel) override;
    HRESULT BindToSocket(IQV3DModel* pModelTo, const char* pcszSocketName) override;
    HRESULT BindToBone(IQV3DModel* pModelTo, const char* pcszBoneName) override;
    HRESULT UnBind() override;
    int     FindBone(const char* pcszBoneName, int* pnIndex) override;
    int     FindSocket(const char* pcszSocketName, int* pnIndex) override;
    HRESULT GetBoneMatrix(int nIndex, QV3DMATRIX* pMatrix, const QV3DVECTOR* pOffset) override;
    HRESULT GetSocketMatrix(int nIndex, QV3DMATRIX* pMatrix, const QV3DVECTOR* pOffset) override;
    int     AttachModel(IQV3DModel* pModel) override;
    HRESULT DetachModel(IQV3DModel* pModel) override;
    HRESULT SetAlpha(float fAlpha, BOOL bChildren) override;
    BOOL    IsReady() override;
    HRESULT GetBBox(QV3DVECTOR* pMin, QV3DVECTOR* pMax) override;
    HRESULT LoadMaterialFromFile(const char* pcszFilePath, DWORD dwOption) override;
    IQV3DAnimationController* GetAnimationController(int nTrack) override;
    IQV3DAnimationController* GetSplitAnimationController(int nSplitType, int nTrack) override;
    HRESULT SetFaceMotionMode() override;
    HRESULT SetDetail(int nTintTable, int nTint) override;

    // The macro from the controller class still applies, since the preprocessor knows no class
    // scope; it stays defined until the #undef in the model manager.
    KFAKE_RESERVED(0) KFAKE_RESERVED(1) KFAKE_RESERVED(3) KFAKE_RESERVED(4) KFAKE_RESERVED(5)
    KFAKE_RESERVED(6) KFAKE_RESERVED(7) KFAKE_RESERVED(8) KFAKE_RESERVED(9) KFAKE_RESERVED(10)
    KFAKE_RESERVED(11) KFAKE_RESERVED(12) KFAKE_RESERVED(13) KFAKE_RESERVED(14) KFAKE_RESERVED(15)
    KFAKE_RESERVED(16) KFAKE_RESERVED(17) KFAKE_RESERVED(20) KFAKE_RESERVED(28) KFAKE_RESERVED(29)
    KFAKE_RESERVED(30) KFAKE_RESERVED(31) KFAKE_RESERVED(32) KFAKE_RESERVED(39) KFAKE_RESERVED(42)
    KFAKE_RESERVED(44) KFAKE_RESERVED(45) KFAKE_RESERVED(46) KFAKE_RESERVED(48) KFAKE_RESERVED(49)
    KFAKE_RESERVED(50) KFAKE_RESERVED(51) KFAKE_RESERVED(52) KFAKE_RESERVED(54) KFAKE_RESERVED(55)
    KFAKE_RESERVED(56) KFAKE_RESERVED(57) KFAKE_RESERVED(65) KFAKE_RESERVED(69) KFAKE_RESERVED(70)
    KFAKE_RESERVED(71) KFAKE_RESERVED(73) KFAKE_RESERVED(74) KFAKE_RESERVED(75) KFAKE_RESERVED(76)
    KFAKE_RESERVED(82) KFAKE_RESERVED(83) KFAKE_RESERVED(84) KFAKE_RESERVED(85) KFAKE_RESERVED(86)
    KFAKE_RESERVED(87) KFAKE_RESERVED(88) KFAKE_RESERVED(89) KFAKE_RESERVED(90) KFAKE_RESERVED(91)
    KFAKE_RESERVED(92) KFAKE_RESERVED(93) KFAKE_RESERVED(94) KFAKE_RESERVED(96)

    KFakeEngine*                     m_pEngine;
    // Both the start of the logged lines and the key for KFakeEngine::Find. Two models may share
    // it.
    std::string                      m_strName;
    // Starts at 1 for whoever made the model, rises by one for each successful AddRenderEntity,
    // and falls by one with Release or RemoveRenderEntity.
    int                              m_nRef;
    std::unique_ptr<KFakeController> m_apController[2];   // null: no such track
    // Indexed by split type, then track. The constructor fills all four, unlike m_apController.
    std::unique_ptr<KFakeController> m_apSplit[2][2];
    QV3DVECTOR                       m_vBoneOrigin;       // what the bone and socket matrices move the origin to
};

// Only adding and removing render entities is played through here, with a record, a possible
// failure and a change of the model's reference count. The other methods refuse without a record.
class KFakeScene : public IQV3DScene
{
public:
    explicit KFakeScene(KFakeEngine* pEngine) : m_pEngine(pEngine) {}

    HRESULT LoadFromFile(const char*, DWORD, DWORD, const QV3DSceneLoadOption*, void*) override { return E_FAIL; }
    HRESULT AddOutputWindow(const char*, HWND, DWORD, DWORD, int*) override { return E_FAIL; }
    HRESULT RemoveOutputWindow(int) override { return E_FAIL; }
    HRESULT AddRenderEntity(IQV3DModel* pModel, DWORD dwKind, BOOL bSelectable, DWORD dwOption) override;
    HRESULT RemoveRenderEntity(IQV3DModel* pModel, DWORD dwKind, BOOL bSelectable) override;
    // Callers have to cope with a scene that has no camera.
    IQV3DCamera* GetCamera() override { return NULL; }

    KFAKE_RESERVED(0) KFAKE_RESERVED(1) KFAKE_RESERVED(2) KFAKE_RESERVED(3) KFAKE_RESERVED(4)
    KFAKE_RESERVED(5) KFAKE_RESERVED(6) KFAKE_RESERVED(7) KFAKE_RESERVED(8) KFAKE_RESERVED(9)
    KFAKE_RESERVED(10) KFAKE_RESERVED(11) KFAKE_RESERVED(12) KFAKE_RESERVED(13) KFAKE_RESERVED(15)
    KFAKE_RESERVED(16) KFAKE_RESERVED(17) KFAKE_RESERVED(18) KFAKE_RESERVED(21) KFAKE_RESERVED(22)
    KFAKE_RESERVED(25)

    KFakeEngine*                   m_pEngine;
    // One entry for each successful add, so the same model can be in twice, each time with a
    // reference of its own.
    std::multiset<IQV3DModel*>     m_Entities;
};

// Makes loading a file the same as asking the engine for a new model named after the path.
class KFakeModelManager : public IQV3DModelManager
{
public:
    explicit KFakeModelManager(KFakeEngine* pEngine) : m_pEngine(pEngine) {}

    HRESULT LoadResourceFromFile(const char* pcszFilePath, DWORD dwFlags, DWORD dwOption, IQV3DModel** ppModel) override;
    KFAKE_RESERVED(0) KFAKE_RESERVED(1)
#undef KFAKE_RESERVED

    KFakeEngine* m_pEngine;
};

// The centre the other classes report to, and the object a test talks to: it plans failures, runs
// the code under test, then compares the log and the counts. It cannot be copied, as m_apModel
// holds unique pointers, which also keeps the back pointers in m_ModelManager and m_Scene valid.
class KFakeEngine
{
public:
    KFakeEngine();
    ~KFakeEngine();

    // the next call named strCall fails after nAfter successful ones, once
    void FailCall(const std::string& strCall, int nAfter = 0);
    // every call named strCall fails
    void FailAlways(const std::string& strCall);
    // Not a plain query: it counts a pending failure down, so an extra call from a test would
    // shift the moment of failure.
    bool ShouldFail(const std::string& strCall);

    void Record(const std::string& strCall);
    // Lookup goes by address alone. For a handler with several base classes, pass the pointer of
    // its handler interface, since another base may lie at a different address and would be logged
    // as "?".
    void Name(const void* pv, const std::string& strName);   // how a handler is written in the record
    std::string NameOf(const void* pv) const;

    KFakeModel* NewModel(const std::string& strName);         // a model the test holds (one reference)
    KFakeModel* Find(const std::string& strName) const;       // the last model of that name

    int  LiveReferences() const;                               // of every model made
    int  OverReleases() const { return m_nOverRelease; }
    int  RegisteredHandlers() const;                           // handlers still on any controller
    // Returns a copy, which stays as it is when ClearCalls or further calls change the log.
    std::vector<std::string> Calls() const { return m_aCall; }
    std::vector<std::string> CallsNamed(const std::string& strPart) const;   // calls containing strPart
    // Clears the log only; planned failures, names, reference counts and registered handlers stay.
    void ClearCalls() { m_aCall.clear(); }

    // tracks a new model gets: 0 none, 1 only track 0, 2 both
    int m_nNewModelTracks;

    KFakeModelManager        m_ModelManager;
    KFakeScene               m_Scene;
    std::vector<std::string> m_aCall;
    // Raised by KFakeModel::Release when the count is already 0. It is kept apart from the counts,
    // so one release too many does not cancel a leak elsewhere in LiveReferences.
    int                      m_nOverRelease;

private:
    // Method name to the number of calls that still succeed. The entry is removed when the failure
    // happens; no entry means none is pending.
    std::map<std::string, int>             m_FailAfter;
    std::set<std::string>                  m_FailAlways;
    // Keyed by raw address, and entries are not removed, so naming a new object at an old address
    // replaces the old name.
    std::map<const void*, std::string>     m_Names;
    // Owns the models in the order they were made, which Find relies on when it searches
    // backwards. Nothing is taken out before the engine goes.
    std::vector<std::unique_ptr<KFakeModel>> m_apModel;
};

// Public so that a test can write a float into its expected string just as the log does.
std::string KFakeFloat(float f);
