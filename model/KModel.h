// KModel: the checked helpers over the engine's models, scenes and animation
// controllers. Each helper checks its pointers before any engine call, makes
// the calls of one step in a fixed order and undoes them when a later call
// fails. Models are created through the scene's collector and never released
// here: a model given up goes to the collector of its scene, which releases
// it on the next frame.
#pragma once

#include "platform/QVTypes.h"
#include "platform/QV3DEngine.h"

struct KRLScene;
class KRLSceneObject;

// How to play an animation of a model; all fields are 32 bits.
struct KModelPlayParam
{
    DWORD       dwPlayType;                         // the engine's play type (2 loop, 3 once)
    int         nTrack;                             // 0 main, 1 auxiliary
    int         nSeekTime;                          // > 0: start at 0 and seek here after the start
    int         nStartTime;                         // both ends of the start range otherwise
    const char* szFilePath;                         // empty for effect models
    float       fSpeed;                             // about 0 plays at 1.0
    DWORD       dwReserved;                         // passed through, 0 everywhere
    DWORD       dwReserved1;
    DWORD       dwReserved2;
    DWORD       dwReserved3;
};

struct KModelSplitPlayParam : KModelPlayParam
{
    DWORD dwSplitOption;                            // passed through
    int   nSplitType;                               // 0 or 1: which split controllers
};

class KModel
{
public:
    static HRESULT LoadMDL(const char* szMDLFilePath, KRLScene* pRLScene, IQV3DModel** pp3DModel,
                           KRLSceneObject* pRLSceneObject, BOOL bVisible, BOOL bSelectable, BOOL bCreateFlag);
    static HRESULT UnloadMDL(KRLScene* pRLScene, IQV3DModel** pp3DModel, KRLSceneObject* pRLSceneObject,
                             BOOL bVisible, BOOL bSelectable);
    static HRESULT LoadModel(const char* szModelFilePath, KRLSceneObject* pRLSceneObject, KRLScene* pRLScene,
                             IQV3DModel** pp3DModel, BOOL bCreateFlag);
    static HRESULT UnloadModel(KRLScene* pRLScene, IQV3DModel** pp3DModel, KRLSceneObject* pRLSceneObject);

    static HRESULT RegisterAnimationEventHandler(IQV3DModel* p3DModel, KRLSceneObject* pRLSceneObject,
                                                 KRLScene* pRLScene, BOOL bRegisterModel);
    static HRESULT UnregisterAnimationEventHandler(KRLScene* pRLScene, IQV3DModel* p3DModel,
                                                   KRLSceneObject* pRLSceneObject, BOOL bUnregisterModel);

    static HRESULT AppendRenderEntity(IQV3DScene* p3DScene, IQV3DModel* p3DModel, BOOL bSelectable);
    static HRESULT RemoveRenderEntity(IQV3DScene* p3DScene, IQV3DModel* p3DModel, BOOL bSelectable);

    static HRESULT LoadMaterial(IQV3DModel* p3DModel, const char* szFilePath);
    static HRESULT AttachModel(IQV3DModel* p3DModelTo, IQV3DModel* p3DModel);
    static HRESULT DetachModel(IQV3DModel* p3DModelTo, IQV3DModel* p3DModel);
    static HRESULT SetFaceMotionMode(IQV3DModel* p3DModel);
    static HRESULT Bind(const char* szName, IQV3DModel* p3DModel, KRLScene* pRLScene, IQV3DModel* p3DModelTo);
    static HRESULT Unbind(IQV3DModel* p3DModel, KRLScene* pRLScene, IQV3DModel* p3DModelFrom);
    static BOOL    IsSocketName(const char* szName);   // names a socket (Bind binds to it), not a bone

    static HRESULT PlayMonoAnimation(IQV3DModel* p3DModel, KModelPlayParam Param);
    static HRESULT SeekMonoAnimation(IQV3DModel* p3DModel, const KModelPlayParam* pParam);
    static HRESULT PlaySplitAnimation(IQV3DModel* p3DModel, KModelSplitPlayParam Param);
    static HRESULT SeekSplitAnimation(IQV3DModel* p3DModel, const KModelSplitPlayParam* pParam);
    static HRESULT SetMonoAnimationSpeed(IQV3DModel* p3DModel, float fSpeed);
    static HRESULT SetSplitAnimationSpeed(IQV3DModel* p3DModel, int nSplitType, float fSpeed);

    static HRESULT SetAlpha(IQV3DModel* p3DModel, float fScale);
    static HRESULT SetScale(IQV3DModel* p3DModel, float fScale);
    static HRESULT SetTranslation(IQV3DModel* p3DModel, QV3DVECTOR vPosition);
    static HRESULT SetRotation(IQV3DModel* p3DModel, QV3DQUATERNION qRotation);
    static HRESULT GetRotation(IQV3DModel* p3DModel, QV3DQUATERNION* pRotation);
    static HRESULT GetBBox(IQV3DModel* p3DModel, QV3DVECTOR* pMin, QV3DVECTOR* pMax);

    static HRESULT SetCaptionVisible(IQV3DModel* p3DModel, int nIndex, BOOL bVisible);
    static HRESULT SetCaption(IQV3DModel* p3DModel, int nIndex, const char* szCaption);
    static HRESULT SetCaptionColor(IQV3DModel* p3DModel, int nIndex, const QV3DCOLORVALUE* pColor);
    static HRESULT SetPercentage(IQV3DModel* p3DModel, float fPercentage);
    static HRESULT SetPercentageColor(IQV3DModel* p3DModel, const QV3DCOLORVALUE* pColor);
    static HRESULT SetPercentageVisible(IQV3DModel* p3DModel, BOOL bVisible);
    static HRESULT SetDetail(IQV3DModel* p3DModel, int nTintTable, int nTint);
    static HRESULT SetBoneTransform(IQV3DModel* p3DModel, const char* szBoneName, const QV3DBONE_TRANSFORM* pTransform);
    static HRESULT SetBoneLODLevel(IQV3DModel* p3DModel, int nLevel);
};
