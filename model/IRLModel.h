// IRLModel: the represent model of one scene object: a main mesh with its
// equipment parts, socket models, effects and slot models, and what shows,
// fades, captions, poses and animates it. Results are S_OK or E_FAIL; the
// HasLoaded queries and IsReady return exactly 1 for true. Main thread only.
#pragma once

#include "platform/QVTypes.h"
#include "platform/QV3DEngine.h"
#include "model/KModel.h"

struct KRLScene;

// How a main-mesh effect is loaded.
struct KRL_MDL_SFX_PARAM
{
    const char* szFilePath;                         // the effect file, not empty
    const char* szSocketName;                       // bind point on the main mesh when bound
    DWORD       dwPlayType;                         // play type of its animation
    float       fSpeed;
    float       fScale;
};

class IRLModel
{
public:
    virtual HRESULT   Reset() = 0;                                              //  1: nothing loaded afterwards
    virtual HRESULT   Update() = 0;                                             //  2: no effect
    virtual KRLScene* GetRLScene() = 0;                                         //  3
    virtual HRESULT   SetMDLSelectable(BOOL bSelectable) = 0;                   //  4
    virtual HRESULT   SetMDLVisible(BOOL bVisible) = 0;                         //  5
    virtual HRESULT   SetMDLSFXBinding(int nIndex, BOOL bBindToMDL) = 0;        //  6: used at the next load
    virtual HRESULT   SetBoneLODLevel(int nLevel) = 0;                          //  7
    virtual HRESULT   LoadMDL(const char* szFilePath, float fScale, int nTintTable, int nTint, int nBoneLODLevel,
                              BOOL bCreateFlag) = 0;                            //  8: the same path is not reloaded
    virtual HRESULT   UnloadMDL() = 0;                                          //  9
    virtual HRESULT   LoadModel(int nIndex, const char* szMeshFilePath, const char* szMaterialFilePath, int nTintTable,
                                int nTint, BOOL bCreateFlag) = 0;               // 10: an equipment part
    virtual HRESULT   UnloadModel(int nIndex) = 0;                              // 11
    virtual HRESULT   LoadSocket(int nIndex, const char* szSocketName, const char* szMeshFilePath,
                                 const char* szMaterialFilePath, float fScale, int nTintTable, int nTint,
                                 BOOL bCreateFlag) = 0;                         // 12: the same name and path: no change
    virtual HRESULT   UnloadSocket(int nIndex) = 0;                             // 13
    virtual HRESULT   LoadMDLSFX(int nIndex, const KRL_MDL_SFX_PARAM* pParam) = 0;                  // 14: replaces a loaded one
    virtual HRESULT   UnloadMDLSFX(int nIndex) = 0;                             // 15
    virtual HRESULT   LoadEquipSFX(int nIndex, const char* szFilePath, float fScale) = 0;           // 16
    virtual HRESULT   LoadSocketSFX(int nIndex, const char* szFilePath, float fScale) = 0;          // 17
    virtual HRESULT   UnloadAllModel() = 0;                                     // 18
    virtual HRESULT   UnloadAllSocket() = 0;                                    // 19
    virtual HRESULT   UnloadAllMDLSFX() = 0;                                    // 20
    virtual HRESULT   UnloadAllEquipSFX() = 0;                                  // 21
    virtual HRESULT   UnloadAllSocketSFX() = 0;                                 // 22
    virtual BOOL      HasLoadedMDL() = 0;                                       // 23
    virtual BOOL      HasLoadedModel(int nIndex) = 0;                           // 24
    virtual BOOL      HasLoadedSocket(int nIndex) = 0;                          // 25
    virtual BOOL      HasLoadedMDLSFX(int nIndex) = 0;                          // 26
    virtual BOOL      HasLoadedEquipSFX(int nIndex) = 0;                        // 27
    virtual BOOL      HasLoadedSocketSFX(int nIndex) = 0;                       // 28
    virtual BOOL      IsReady() = 0;                                            // 29: the main mesh is drawable
    virtual BOOL      IsMDLSelectable() = 0;                                    // 30: the flag as it was given
    virtual HRESULT   SetMDLSFXPosition(int nIndex, float x, float y, float z) = 0;                 // 31
    virtual HRESULT   SetMDLSFXDirection(int nIndex, float x, float y, float z) = 0;                // 32
    virtual HRESULT   BindSocket(int nIndex, const char* szSocketName) = 0;     // 33
    virtual HRESULT   UnbindSocket(int nIndex) = 0;                             // 34
    virtual HRESULT   AppendSlot(const char* szSocket, IQV3DModel* p3DModel, double dPriority) = 0; // 35: takes over one reference
    virtual HRESULT   ClearSlots() = 0;                                         // 36
    virtual HRESULT   SetScale(float fScale) = 0;                               // 37
    virtual HRESULT   SetAlpha(float fAlpha) = 0;                               // 38: main mesh, parts, sockets, main-mesh effects
    virtual HRESULT   SetPosition(const QV3DVECTOR* pPosition) = 0;             // 39: kept; applied while visible
    virtual HRESULT   GetPosition(QV3DVECTOR* pPosition) = 0;                   // 40
    virtual HRESULT   SetRotation(const QV3DQUATERNION* pRotation) = 0;         // 41
    virtual HRESULT   GetRotation(QV3DQUATERNION* pRotation) = 0;               // 42
    virtual HRESULT   GetBonePosition(QV3DVECTOR* pPosition, QV3DVECTOR vOffset, const char* szName) = 0; // 43
    virtual HRESULT   GetBBox(QV3DVECTOR* pMin, QV3DVECTOR* pMax) = 0;          // 44
    virtual HRESULT   SetPercentageVisible(BOOL bVisible) = 0;                  // 45
    virtual HRESULT   SetPercentage(DWORD dwColor, float fPercentage) = 0;      // 46: colour as ARGB
    virtual HRESULT   SetCaptionVisible(int nIndex, BOOL bVisible) = 0;         // 47
    virtual HRESULT   SetCaption(int nIndex, const char* szText) = 0;           // 48
    virtual HRESULT   SetCaptionColor(int nIndex, DWORD dwColor) = 0;           // 49: colour as ARGB
    virtual HRESULT   SetCaptionHeight(float fHeight) = 0;                      // 50
    virtual HRESULT   SetAnimationOption(DWORD dwOption) = 0;                   // 51
    virtual HRESULT   PlayMonoAnimation(const KModelPlayParam* pParam) = 0;     // 52
    virtual HRESULT   PlaySplitAnimation(const KModelSplitPlayParam* pParam) = 0;                   // 53
    virtual HRESULT   SeekMonoAnimation(const KModelPlayParam* pParam) = 0;     // 54
    virtual HRESULT   SeekSplitAnimation(const KModelSplitPlayParam* pParam) = 0;                   // 55
    virtual HRESULT   SetMonoAnimationSpeed(float fSpeed) = 0;                  // 56
    virtual HRESULT   SetSplitAnimationSpeed(int nSplitType, float fSpeed) = 0; // 57: split type 0 or 1
    virtual HRESULT   UnloadSFX(IQV3DModel* p3DModel) = 0;                      // 58: whichever effect holds it
    virtual HRESULT   BindTo(IRLModel* pModelTo, const char* szSocketName) = 0; // 59
    virtual HRESULT   UnbindFrom(IRLModel* pModelFrom) = 0;                     // 60
    virtual HRESULT   SetBoneTransform(const char* szBoneName, const QV3DBONE_TRANSFORM* pTransform) = 0;  // 61
    virtual HRESULT   SetBoneOption(DWORD dwOption) = 0;                        // 62
    virtual ~IRLModel() {}                                                      // 63
};
