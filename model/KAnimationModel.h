// KAnimationModel: the one implementation of IRLModel. All engine work goes
// through the KModel helpers: the models it owns go to the scene's collector
// when they are unloaded. Slot models are the exception: each slot holds one
// reference of its own, given back with Release by ClearSlots. Destruction
// unloads nothing; it only reports what Reset should have unloaded.
// An index beyond its collection is refused and changes nothing.
#pragma once

#include "model/IRLModel.h"

#include <vector>

class KRLSceneObject;

#define KRL_MODEL_COUNT       7
#define KRL_SOCKET_COUNT      13
#define KRL_MDL_SFX_COUNT     81
#define KRL_EQUIP_SFX_COUNT   14   // two per part
#define KRL_SOCKET_SFX_COUNT  26   // two per socket
#define KRL_SLOT_COUNT        4

struct KRL_MODEL_INFO
{
    KRL_MODEL_INFO();

    IQV3DModel* p3DModel;                           // loaded exactly when not null
    BOOL        bVisible;                           // main mesh: a render entity of the scene
    BOOL        bSelectable;                        // main mesh: selectable and in the model registry
    BOOL        bBindToMDL;                         // main-mesh effect: bound, or standing at vPosition
    QV3DVECTOR  vPosition;
    char        szSocketName[16];                   // socket models: the socket they were loaded for
    char        szFilePath[260];                    // main mesh and socket models
};

struct KRL_MODEL_SLOT
{
    char        szSocket[16];                       // the main-mesh socket the model is bound to
    IQV3DModel* p3DModel;                           // one reference; null: free
    double      dPriority;                          // all slots taken: the smallest one is taken over
};

class KAnimationModel : public IRLModel
{
public:
    KAnimationModel();
    virtual ~KAnimationModel();

    HRESULT Init(KRLSceneObject* pRLSceneObject);   // the owner, no scene, the collections sized

    HRESULT   Reset() override;
    HRESULT   Update() override;
    KRLScene* GetRLScene() override;
    HRESULT   SetMDLSelectable(BOOL bSelectable) override;
    HRESULT   SetMDLVisible(BOOL bVisible) override;
    HRESULT   SetMDLSFXBinding(int nIndex, BOOL bBindToMDL) override;
    HRESULT   SetBoneLODLevel(int nLevel) override;
    HRESULT   LoadMDL(const char* szFilePath, float fScale, int nTintTable, int nTint, int nBoneLODLevel,
                      BOOL bCreateFlag) override;
    HRESULT   UnloadMDL() override;
    HRESULT   LoadModel(int nIndex, const char* szMeshFilePath, const char* szMaterialFilePath, int nTintTable,
                        int nTint, BOOL bCreateFlag) override;
    HRESULT   UnloadModel(int nIndex) override;
    HRESULT   LoadSocket(int nIndex, const char* szSocketName, const char* szMeshFilePath,
                         const char* szMaterialFilePath, float fScale, int nTintTable, int nTint,
                         BOOL bCreateFlag) override;
    HRESULT   UnloadSocket(int nIndex) override;
    HRESULT   LoadMDLSFX(int nIndex, const KRL_MDL_SFX_PARAM* pParam) override;
    HRESULT   UnloadMDLSFX(int nIndex) override;
    HRESULT   LoadEquipSFX(int nIndex, const char* szFilePath, float fScale) override;
    HRESULT   LoadSocketSFX(int nIndex, const char* szFilePath, float fScale) override;
    HRESULT   UnloadAllModel() override;
    HRESULT   UnloadAllSocket() override;
    HRESULT   UnloadAllMDLSFX() override;
    HRESULT   UnloadAllEquipSFX() override;
    HRESULT   UnloadAllSocketSFX() override;
    BOOL      HasLoadedMDL() override;
    BOOL      HasLoadedModel(int nIndex) override;
    BOOL      HasLoadedSocket(int nIndex) override;
    BOOL      HasLoadedMDLSFX(int nIndex) override;
    BOOL      HasLoadedEquipSFX(int nIndex) override;
    BOOL      HasLoadedSocketSFX(int nIndex) override;
    BOOL      IsReady() override;
    BOOL      IsMDLSelectable() override;
    HRESULT   SetMDLSFXPosition(int nIndex, float x, float y, float z) override;
    HRESULT   SetMDLSFXDirection(int nIndex, float x, float y, float z) override;
    HRESULT   BindSocket(int nIndex, const char* szSocketName) override;
    HRESULT   UnbindSocket(int nIndex) override;
    HRESULT   AppendSlot(const char* szSocket, IQV3DModel* p3DModel, double dPriority) override;
    HRESULT   ClearSlots() override;
    HRESULT   SetScale(float fScale) override;
    HRESULT   SetAlpha(float fAlpha) override;
    HRESULT   SetPosition(const QV3DVECTOR* pPosition) override;
    HRESULT   GetPosition(QV3DVECTOR* pPosition) override;
    HRESULT   SetRotation(const QV3DQUATERNION* pRotation) override;
    HRESULT   GetRotation(QV3DQUATERNION* pRotation) override;
    HRESULT   GetBonePosition(QV3DVECTOR* pPosition, QV3DVECTOR vOffset, const char* szName) override;
    HRESULT   GetBBox(QV3DVECTOR* pMin, QV3DVECTOR* pMax) override;
    HRESULT   SetPercentageVisible(BOOL bVisible) override;
    HRESULT   SetPercentage(DWORD dwColor, float fPercentage) override;
    HRESULT   SetCaptionVisible(int nIndex, BOOL bVisible) override;
    HRESULT   SetCaption(int nIndex, const char* szText) override;
    HRESULT   SetCaptionColor(int nIndex, DWORD dwColor) override;
    HRESULT   SetCaptionHeight(float fHeight) override;
    HRESULT   SetAnimationOption(DWORD dwOption) override;
    HRESULT   PlayMonoAnimation(const KModelPlayParam* pParam) override;
    HRESULT   PlaySplitAnimation(const KModelSplitPlayParam* pParam) override;
    HRESULT   SeekMonoAnimation(const KModelPlayParam* pParam) override;
    HRESULT   SeekSplitAnimation(const KModelSplitPlayParam* pParam) override;
    HRESULT   SetMonoAnimationSpeed(float fSpeed) override;
    HRESULT   SetSplitAnimationSpeed(int nSplitType, float fSpeed) override;
    HRESULT   UnloadSFX(IQV3DModel* p3DModel) override;
    HRESULT   BindTo(IRLModel* pModelTo, const char* szSocketName) override;
    HRESULT   UnbindFrom(IRLModel* pModelFrom) override;
    HRESULT   SetBoneTransform(const char* szBoneName, const QV3DBONE_TRANSFORM* pTransform) override;
    HRESULT   SetBoneOption(DWORD dwOption) override;

    HRESULT BindTo(IQV3DModel* p3DModelTo, const char* szSocketName);
    HRESULT UnbindFrom(IQV3DModel* p3DModelFrom);
    HRESULT UnloadEquipSFX(int nIndex);
    HRESULT UnloadSocketSFX(int nIndex);
    HRESULT SetModelAlpha(int nIndex, float fAlpha);
    HRESULT SetSocketAlpha(int nIndex, float fAlpha);
    HRESULT SetMDLSFXAlpha(int nIndex, float fAlpha);

public:
    KRLSceneObject*             m_pRLSceneObject;   // the owner, not owned
    KRLScene*                   m_pRLScene;         // assigned by the owner, not owned
    KRL_MODEL_INFO              m_MDL;
    std::vector<KRL_MODEL_INFO> m_aModel;
    std::vector<KRL_MODEL_INFO> m_aSocket;
    std::vector<KRL_MODEL_INFO> m_aMDLSFX;
    std::vector<KRL_MODEL_INFO> m_aEquipSFX;
    std::vector<KRL_MODEL_INFO> m_aSocketSFX;
    KRL_MODEL_SLOT              m_aSlot[KRL_SLOT_COUNT];

private:
    // One step written once for each family of operations over the
    // collections. The operations keep their own checks; a helper that logs
    // does so under the name of the operation that called it (pcszFunction).
    typedef HRESULT (KAnimationModel::*KUNLOAD_ENTRY)(int nIndex);

    static BOOL    HasLoadedEntry(const std::vector<KRL_MODEL_INFO>& aEntry, int nIndex);
    static HRESULT SetEntryAlpha(const KRL_MODEL_INFO& Entry, float fAlpha);
    void           UnloadAllEntry(const char* pcszFunction, std::vector<KRL_MODEL_INFO>& aEntry, KUNLOAD_ENTRY pfnUnload);
    HRESULT        LoadOwnedSFX(const char* pcszFunction, KRL_MODEL_INFO* pSFX, IQV3DModel* p3DOwner,
                                const char* szFilePath, float fScale);
    HRESULT        UnloadOwnedSFX(const char* pcszFunction, KRL_MODEL_INFO* pSFX, IQV3DModel* p3DOwner);
};
