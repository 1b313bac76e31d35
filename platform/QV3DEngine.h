// QV3DEngine: the game's 3D engine library (QV3DEngine.dll), as the viewer
// calls it. The library is loaded at run time (LoadLibraryA, GetProcAddress);
// everything else is reached through the interfaces below.
//
// Rules for callers:
// - Slot numbers are fixed: every interface lists its operations in vtable
//   order, and slots the viewer does not use hold a placeholder named
//   "Reserved<slot>" that must never be called. Interfaces have no virtual
//   destructor, so GCC and MSVC lay out the same vtables.
// - Operations use the compiler's default member calling convention (thiscall
//   on i686); the two exports have C linkage and the default convention.
// - HRESULT < 0 is failure. Every interface handed out is given back with its
//   own Release (models, the manager) or through its owner (RemoveScene; the
//   camera and the controllers belong to their scene and model).
// - Models start with one reference. A model bound or attached to another
//   follows it; the engine keeps what it needs alive on its own.
// - Everything runs on one thread, the one that calls FrameMove and Render;
//   animation callbacks arrive there, from FrameMove.
// - Coordinates: the engine is left-handed with y up (as Direct3D): x east,
//   y up, z north. Vectors are three floats, rotations quaternions (x, y, z, w),
//   colours four floats r, g, b, a in 0..1.
// - Text (paths, captions) is passed through as bytes of the ANSI code page.
#pragma once

#include "platform/QVTypes.h"
#include <stddef.h>

#if defined(_WIN32) && defined(QV3DENGINE_BUILDING)
#define QV3DENGINE_API __declspec(dllexport)
#else
#define QV3DENGINE_API
#endif

// ---------------------------------------------------------------- records

// Three floats x, y, z (D3DXVECTOR3).
struct QV3DVECTOR
{
    float x;
    float y;
    float z;
};

// A rotation as a unit quaternion x, y, z, w (D3DXQUATERNION).
struct QV3DQUATERNION
{
    float x;
    float y;
    float z;
    float w;
};

// A colour: four floats in 0..1 (D3DCOLORVALUE).
struct QV3DCOLORVALUE
{
    float r;
    float g;
    float b;
    float a;
};

// A 4 x 4 matrix, row-major, for row vectors as Direct3D uses them:
// p' = p * M, the translation in m[3][0..2] (D3DXMATRIX).
struct QV3DMATRIX
{
    float m[4][4];
};

// A bone's extra transform, applied in the bone's own space after its
// animation: scaled, then rotated, then moved.
struct QV3DBONE_TRANSFORM
{
    QV3DQUATERNION qRotation;       // (0, 0, 0, 1): no rotation
    QV3DVECTOR     vTranslation;    // (0, 0, 0): no move
    QV3DVECTOR     vScaling;        // (1, 1, 1): no scaling
};

// The range an animation starts in, in milliseconds from its start. Both ends
// equal: the animation starts at that time.
struct QV3DANIMATION_RANGE
{
    int nStart;
    int nEnd;
};

// The engine's context (44 bytes), set once before the first scene.
struct QV3DEngineContext
{
    int   nTimeOfDay;           //  0: milliseconds since local midnight
    float fTimeScale;           //  4: speed of the engine's clock (1.0)
    float fNearPlane;           //  8: distance of the near clipping plane
    float fRegionWidth;         // 12: size of a terrain region, in cells
    float fRegionHeight;        // 16
    float fMinHeight;           // 20: lowest height the scene holds
    float fMaxHeight;           // 24: highest height the scene holds
    float fLODNearDistance;     // 28: level-of-detail distances, in cells
    float fLODFarDistance;      // 32
    float fCellSize;            // 36: size of a terrain cell
    int   nDefaultRegion;       // 40: -1: none
};

// The options of a scene load (124 bytes).
struct QV3DSceneLoadOption
{
    DWORD      dwFlags;         //   0: 0
    QV3DVECTOR vLowerBound;     //   4: lowest point of the scene (only y is used)
    DWORD      dwReserved[27];  //  16: 0
};

static_assert(sizeof(QV3DVECTOR) == 12, "a vector is three floats");
static_assert(sizeof(QV3DQUATERNION) == 16, "a quaternion is four floats");
static_assert(sizeof(QV3DCOLORVALUE) == 16, "a colour is four floats");
static_assert(sizeof(QV3DMATRIX) == 64, "a matrix is sixteen floats");
static_assert(sizeof(QV3DBONE_TRANSFORM) == 40, "");
static_assert(sizeof(QV3DANIMATION_RANGE) == 8, "");
// The two records hold no pointers, so they have their layout in both builds.
static_assert(sizeof(QV3DEngineContext) == 44, "the engine context is 44 bytes");
static_assert(offsetof(QV3DEngineContext, fTimeScale) == 4, "");
static_assert(offsetof(QV3DEngineContext, fNearPlane) == 8, "");
static_assert(offsetof(QV3DEngineContext, fRegionWidth) == 12, "");
static_assert(offsetof(QV3DEngineContext, fRegionHeight) == 16, "");
static_assert(offsetof(QV3DEngineContext, fMinHeight) == 20, "");
static_assert(offsetof(QV3DEngineContext, fMaxHeight) == 24, "");
static_assert(offsetof(QV3DEngineContext, fLODNearDistance) == 28, "");
static_assert(offsetof(QV3DEngineContext, fLODFarDistance) == 32, "");
static_assert(offsetof(QV3DEngineContext, fCellSize) == 36, "");
static_assert(offsetof(QV3DEngineContext, nDefaultRegion) == 40, "");
static_assert(sizeof(QV3DSceneLoadOption) == 124, "the scene load option is 124 bytes");
static_assert(offsetof(QV3DSceneLoadOption, vLowerBound) == 4, "");
static_assert(offsetof(QV3DSceneLoadOption, dwReserved) == 16, "");

// Play types of PlayAnimation and of a controller.
enum QV3D_PLAY_TYPE
{
    QV3D_PLAY_NONE      = 0,    // the model's own default: an effect loops its animation
    QV3D_PLAY_HOLD      = 1,    // plays once and holds the last pose, no notification
    QV3D_PLAY_LOOP      = 2,    // loops until another animation starts
    QV3D_PLAY_ONCE      = 3,    // plays once, then notifies and holds the last pose
    QV3D_PLAY_ONCE_SFX  = 4,    // plays once, then notifies (an effect that can go)
};

// Kinds of render entity.
enum QV3D_ENTITY_KIND
{
    QV3D_ENTITY_MODEL = 2,      // a model drawn with the scene
};

class IQV3DModel;
class IQV3DScene;
class IQV3DCamera;
class IQV3DAnimationController;
class IQV3DModelManager;

// The auxiliary manager: handed out by the engine manager and kept by the
// viewer, which calls nothing on it.
class IQV3DAuxiliaryManager;

// ---------------------------------------------------------------- callbacks

// Receives the events of the controllers it is registered on. The engine
// calls these on its own thread, from FrameMove, with the controller's model
// still alive. The destructor's slot is a placeholder: an implementer's
// destructor must stay out of this vtable (declare it non-virtual, or after
// the handler's own operations).
class IQV3DAnimationEventHandler
{
public:
    // 0: never called by the engine. It has the shape of the other compiler's
    // deleting destructor (flags in, the object back), so that a call would
    // still leave the stack as it was; nothing is freed.
    virtual void*   ReservedDestructor(unsigned uFlags) { return this; }
    virtual HRESULT OnPlayAnimationFinish(IQV3DAnimationController* pController) = 0;   // 1: a play-once animation (type 3 or 4) ended
    virtual HRESULT OnAnimationEvent(DWORD dwEvent, DWORD dwParam1, DWORD dwParam2) = 0; // 2: a keyed event (not sent by the stand-in)
    virtual HRESULT OnMotionNotify(DWORD dwMotion, DWORD dwParam1, DWORD dwParam2) = 0;  // 3: a motion event (not sent by the stand-in)

protected:
    ~IQV3DAnimationEventHandler() {}
};

// Implemented by the viewer application; the viewer never hands it to the
// engine. Four operations without arguments.
class IQV3DSoundShellHolder
{
public:
    virtual int  IsSoundShellReady() = 0;        // 0: the viewer answers 1
    virtual void LockSoundShell() = 0;           // 1: the viewer does nothing
    virtual void UnlockSoundShell() = 0;         // 2: the viewer does nothing
    virtual int  GetSoundShell() = 0;            // 3: the viewer answers 0 (no sound)

protected:
    ~IQV3DSoundShellHolder() {}
};

// ---------------------------------------------------------------- interfaces

// One animation track of a model. Owned by the model; valid while it lives.
class IQV3DAnimationController
{
public:
    virtual HRESULT Reserved0() = 0;
    virtual HRESULT Reserved1() = 0;
    virtual HRESULT Reserved2() = 0;
    virtual HRESULT SetSpeed(float fSpeed) = 0;                                         //  3: 1.0 is the file's own speed
    virtual HRESULT Reserved4() = 0;
    virtual HRESULT Seek(DWORD dwSeekMode, int nTime) = 0;                              //  5: mode 1: to nTime ms from the start
    virtual HRESULT Reserved6() = 0;
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT Reserved8() = 0;
    virtual HRESULT RegisterEventHandler(IQV3DAnimationEventHandler* pHandler) = 0;     //  9: once per handler; again is a success
    virtual HRESULT UnregisterEventHandler(IQV3DAnimationEventHandler* pHandler) = 0;   // 10: fails for a handler not registered
    virtual HRESULT Reserved11() = 0;
    virtual DWORD   GetPlayType() = 0;                                                  // 12: QV3D_PLAY_TYPE of the animation playing
    virtual HRESULT Reserved13() = 0;
    virtual IQV3DModel* GetModel() = 0;                                                 // 14: the model the track belongs to

protected:
    ~IQV3DAnimationController() {}
};

// A model: a mesh, a material/effect model or a map's model, loaded through
// the model manager with one reference.
class IQV3DModel
{
public:
    virtual HRESULT Reserved0() = 0;
    virtual HRESULT Reserved1() = 0;
    virtual DWORD   Release() = 0;                                                      //  2: references left; 0 frees the model
    virtual HRESULT Reserved3() = 0;
    virtual HRESULT Reserved4() = 0;
    virtual HRESULT Reserved5() = 0;
    virtual HRESULT Reserved6() = 0;
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT Reserved8() = 0;
    virtual HRESULT Reserved9() = 0;
    virtual HRESULT Reserved10() = 0;
    virtual HRESULT Reserved11() = 0;
    virtual HRESULT Reserved12() = 0;
    virtual HRESULT Reserved13() = 0;
    virtual HRESULT Reserved14() = 0;
    virtual HRESULT Reserved15() = 0;
    virtual HRESULT Reserved16() = 0;
    virtual HRESULT Reserved17() = 0;
    virtual HRESULT SetCaptionVisible(int nIndex, BOOL bVisible) = 0;                   // 18: caption lines 0..7, hidden at first
    virtual HRESULT SetCaption(int nIndex, const char* pcszCaption) = 0;                // 19: copied; line n is drawn above line n - 1
    virtual HRESULT Reserved20() = 0;
    virtual HRESULT ClearCaption() = 0;                                                 // 21: every line empty and hidden
    virtual HRESULT SetCaptionColor(int nIndex, const QV3DCOLORVALUE* pColor) = 0;      // 22: white at first
    virtual HRESULT SetPercentage(float fPercentage) = 0;                               // 23: bar fill, 0..1 (clamped)
    virtual HRESULT SetPercentageColor(const QV3DCOLORVALUE* pColor) = 0;               // 24: colour of the filled part
    virtual HRESULT SetPercentageVisible(BOOL bVisible) = 0;                            // 25: the bar sits under the captions
    virtual HRESULT SetCaptionHeight(float fHeight) = 0;                                // 26: world units above the model's origin
    virtual HRESULT SetDirection(const QV3DVECTOR* pDirection, const QV3DVECTOR* pFront) = 0; // 27: turns pFront (model space) to pDirection (world)
    virtual HRESULT Reserved28() = 0;
    virtual HRESULT Reserved29() = 0;
    virtual HRESULT Reserved30() = 0;
    virtual HRESULT Reserved31() = 0;
    virtual HRESULT Reserved32() = 0;
    virtual HRESULT PlayAnimation(DWORD dwPlayType, const char* pcszFilePath, float fSpeed, int nOffset,
                                  const QV3DANIMATION_RANGE* pRange, DWORD dwReserved, int nTrack) = 0; // 33: "" plays the model's own animation
    virtual HRESULT PlaySplitAnimation(const char* pcszFilePath, DWORD dwSplitOption, int nSplitType,
                                       DWORD dwPlayType, float fSpeed, int nSeekTime,
                                       const QV3DANIMATION_RANGE* pRange, DWORD dwReserved, int nTrack) = 0; // 34: on split part nSplitType's track
    virtual HRESULT SetAnimationOption(DWORD dwOption) = 0;                             // 35: kept, no effect
    virtual HRESULT SeekSplitAnimation(int nSplitType, int nTrack, DWORD dwSeekMode, float fTime) = 0; // 36: time in ms
    virtual HRESULT SetBoneTransform(const char* pcszBoneName, const QV3DBONE_TRANSFORM* pTransform) = 0; // 37: null transform: none
    virtual HRESULT SetBoneOption(DWORD dwOption) = 0;                                  // 38: kept, no effect
    virtual HRESULT Reserved39() = 0;
    virtual HRESULT SetTranslation(const QV3DVECTOR* pTranslation) = 0;                 // 40: position (world, or parent's space when attached)
    virtual HRESULT SetRotation(const QV3DQUATERNION* pRotation) = 0;                   // 41
    virtual HRESULT Reserved42() = 0;
    virtual HRESULT SetScaling(const QV3DVECTOR* pScaling) = 0;                         // 43: the stand-in uses x for all three axes
    virtual HRESULT Reserved44() = 0;
    virtual HRESULT Reserved45() = 0;
    virtual HRESULT Reserved46() = 0;
    virtual HRESULT GetRotation(QV3DQUATERNION* pRotation) = 0;                         // 47
    virtual HRESULT Reserved48() = 0;
    virtual HRESULT Reserved49() = 0;
    virtual HRESULT Reserved50() = 0;
    virtual HRESULT Reserved51() = 0;
    virtual HRESULT Reserved52() = 0;
    virtual HRESULT PrepareBind() = 0;                                                  // 53: before binding a model's main mesh
    virtual HRESULT Reserved54() = 0;
    virtual HRESULT Reserved55() = 0;
    virtual HRESULT Reserved56() = 0;
    virtual HRESULT Reserved57() = 0;
    virtual HRESULT SetBoneLODLevel(int nLevel) = 0;                                    // 58: kept, no effect
    virtual HRESULT BindToSocket(IQV3DModel* pModelTo, const char* pcszSocketName) = 0; // 59: follows pModelTo's socket
    virtual HRESULT BindToBone(IQV3DModel* pModelTo, const char* pcszBoneName) = 0;     // 60: follows a bone; null or "" is the root
    virtual HRESULT UnBind() = 0;                                                       // 61: stands free again
    virtual int     FindBone(const char* pcszBoneName, int* pnIndex) = 0;               // 62: index (also in *pnIndex), -1 none
    virtual int     FindSocket(const char* pcszSocketName, int* pnIndex) = 0;           // 63: index (also in *pnIndex), -1 none
    virtual HRESULT GetBoneMatrix(int nIndex, QV3DMATRIX* pMatrix, const QV3DVECTOR* pOffset) = 0; // 64: world matrix, pOffset in bone space
    virtual HRESULT Reserved65() = 0;
    virtual HRESULT GetSocketMatrix(int nIndex, QV3DMATRIX* pMatrix, const QV3DVECTOR* pOffset) = 0; // 66: world matrix, pOffset in socket space
    virtual int     AttachModel(IQV3DModel* pModel) = 0;                                // 67: attachment index, -1 failure
    virtual HRESULT DetachModel(IQV3DModel* pModel) = 0;                                // 68
    virtual HRESULT Reserved69() = 0;
    virtual HRESULT Reserved70() = 0;
    virtual HRESULT Reserved71() = 0;
    virtual HRESULT SetAlpha(float fAlpha, BOOL bChildren) = 0;                         // 72: 0 hides; bChildren: bound/attached models get it too
    virtual HRESULT Reserved73() = 0;
    virtual HRESULT Reserved74() = 0;
    virtual HRESULT Reserved75() = 0;
    virtual HRESULT Reserved76() = 0;
    virtual BOOL    IsReady() = 0;                                                      // 77: loaded and drawable
    virtual HRESULT GetBBox(QV3DVECTOR* pMin, QV3DVECTOR* pMax) = 0;                    // 78: axis-aligned, world space, as placed now
    virtual HRESULT LoadMaterialFromFile(const char* pcszFilePath, DWORD dwOption) = 0; // 79: dwOption 8; replaces the mesh's material
    virtual IQV3DAnimationController* GetAnimationController(int nTrack) = 0;           // 80: track 0 or 1, else null
    virtual IQV3DAnimationController* GetSplitAnimationController(int nSplitType, int nTrack) = 0; // 81: split part 0 or 1, track 0 or 1
    virtual HRESULT Reserved82() = 0;
    virtual HRESULT Reserved83() = 0;
    virtual HRESULT Reserved84() = 0;
    virtual HRESULT Reserved85() = 0;
    virtual HRESULT Reserved86() = 0;
    virtual HRESULT Reserved87() = 0;
    virtual HRESULT Reserved88() = 0;
    virtual HRESULT Reserved89() = 0;
    virtual HRESULT Reserved90() = 0;
    virtual HRESULT Reserved91() = 0;
    virtual HRESULT Reserved92() = 0;
    virtual HRESULT Reserved93() = 0;
    virtual HRESULT Reserved94() = 0;
    virtual HRESULT SetFaceMotionMode() = 0;                                            // 95: a face model (kept, no effect)
    virtual HRESULT Reserved96() = 0;
    virtual HRESULT SetDetail(int nTintTable, int nTint) = 0;                           // 97: colour variant of the material

protected:
    ~IQV3DModel() {}
};

// The camera of a scene. Owned by the scene.
class IQV3DCamera
{
public:
    virtual HRESULT Reserved0() = 0;
    virtual HRESULT Reserved1() = 0;
    virtual HRESULT Reserved2() = 0;
    virtual HRESULT GetPosition(QV3DVECTOR* pPosition) = 0;                             //  3: the eye
    virtual HRESULT SetPosition(QV3DVECTOR vPosition, DWORD dwFlags) = 0;               //  4: dwFlags 0
    virtual HRESULT SetLookAtPosition(QV3DVECTOR vLookAt, DWORD dwFlags) = 0;           //  5: dwFlags 0
    virtual HRESULT GetLookAtPosition(QV3DVECTOR* pLookAt) = 0;                         //  6
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT Reserved8() = 0;
    virtual HRESULT Reserved9() = 0;
    virtual HRESULT Reserved10() = 0;
    virtual HRESULT Reserved11() = 0;
    virtual HRESULT Reserved12() = 0;
    virtual HRESULT Reserved13() = 0;
    virtual HRESULT Reserved14() = 0;
    virtual HRESULT Reserved15() = 0;
    virtual HRESULT GetUpDirection(QV3DVECTOR* pUp) = 0;                                // 16: unit length, perpendicular to the view line
    virtual HRESULT Reserved17() = 0;
    virtual HRESULT Reserved18() = 0;
    virtual HRESULT GetRightDirection(QV3DVECTOR* pRight) = 0;                          // 19: unit length, to the right on screen

protected:
    ~IQV3DCamera() {}
};

// A scene: the map, the render entities, one camera, the output windows.
// Created and destroyed by the engine manager.
class IQV3DScene
{
public:
    virtual HRESULT Reserved0() = 0;
    virtual HRESULT Reserved1() = 0;
    virtual HRESULT Reserved2() = 0;
    virtual HRESULT Reserved3() = 0;
    virtual HRESULT Reserved4() = 0;
    virtual HRESULT Reserved5() = 0;
    virtual HRESULT Reserved6() = 0;
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT Reserved8() = 0;
    virtual HRESULT Reserved9() = 0;
    virtual HRESULT Reserved10() = 0;
    virtual HRESULT Reserved11() = 0;
    virtual HRESULT Reserved12() = 0;
    virtual HRESULT Reserved13() = 0;
    virtual HRESULT LoadFromFile(const char* pcszFilePath, DWORD dwFlags, DWORD dwOption,
                                 const QV3DSceneLoadOption* pOption, void* pvReserved) = 0; // 14: the map; dwOption 6
    virtual HRESULT Reserved15() = 0;
    virtual HRESULT Reserved16() = 0;
    virtual HRESULT Reserved17() = 0;
    virtual HRESULT Reserved18() = 0;
    virtual HRESULT AddOutputWindow(const char* pcszName, HWND hWnd, DWORD dwFlags, DWORD dwOption,
                                    int* pnID) = 0;                                     // 19: the scene draws into hWnd; ID out
    virtual HRESULT RemoveOutputWindow(int nID) = 0;                                    // 20
    virtual HRESULT Reserved21() = 0;
    virtual HRESULT Reserved22() = 0;
    virtual HRESULT AddRenderEntity(IQV3DModel* pModel, DWORD dwKind, BOOL bSelectable, DWORD dwOption) = 0; // 23: kind 2, option 1; holds a reference
    virtual HRESULT RemoveRenderEntity(IQV3DModel* pModel, DWORD dwKind, BOOL bSelectable) = 0; // 24: fails for a model not in the scene
    virtual HRESULT Reserved25() = 0;
    virtual IQV3DCamera* GetCamera() = 0;                                               // 26: the scene's one camera

protected:
    ~IQV3DScene() {}
};

// Loads models.
class IQV3DModelManager
{
public:
    virtual HRESULT Reserved0() = 0;
    virtual HRESULT Reserved1() = 0;
    virtual HRESULT LoadResourceFromFile(const char* pcszFilePath, DWORD dwFlags, DWORD dwOption,
                                         IQV3DModel** ppModel) = 0;                     // 2: option 0x438 or 0x428; one reference

protected:
    ~IQV3DModelManager() {}
};

// The engine's game-logic side: handed out by its own export and only kept
// by the viewer.
class IQV3DEngineXLogic
{
public:
    virtual HRESULT Reserved0() = 0;

protected:
    ~IQV3DEngineXLogic() {}
};

// The engine itself.
class IQV3DEngineManager
{
public:
    virtual HRESULT Init(DWORD dwFlags, DWORD dwDeviceType, HWND hDeviceWindow, HWND hFocusWindow) = 0; //  0: (0, 4, main window twice)
    virtual DWORD   Release() = 0;                                                      //  1: frees the engine; logs models still alive
    virtual IQV3DModelManager* GetModelManager() = 0;                                   //  2: never null
    virtual HRESULT Reserved3() = 0;
    virtual IQV3DAuxiliaryManager* GetAuxiliaryManager() = 0;                           //  4: never null
    virtual HRESULT Reserved5() = 0;
    virtual HRESULT Reserved6() = 0;
    virtual HRESULT FrameMove() = 0;                                                    //  7: advances by the real time elapsed
    virtual HRESULT Render() = 0;                                                       //  8: draws what changed, at most at the display's rate
    virtual HRESULT Reserved9() = 0;
    virtual HRESULT Reserved10() = 0;
    virtual HRESULT NewScene(DWORD dwSceneType, IQV3DScene** ppScene) = 0;              // 11: type 1
    virtual HRESULT RemoveScene(IQV3DScene* pScene) = 0;                                // 12: destroys the scene
    virtual HRESULT Reserved13() = 0;
    virtual HRESULT Reserved14() = 0;
    virtual HRESULT Reserved15() = 0;
    virtual HRESULT Reserved16() = 0;
    virtual HRESULT Reserved17() = 0;
    virtual HRESULT Reserved18() = 0;
    virtual HRESULT Reserved19() = 0;
    virtual HRESULT Reserved20() = 0;
    virtual HRESULT Reserved21() = 0;
    virtual HRESULT Reserved22() = 0;
    virtual HRESULT Reserved23() = 0;
    virtual HRESULT Reserved24() = 0;
    virtual HRESULT Reserved25() = 0;
    virtual HRESULT Reserved26() = 0;
    virtual HRESULT Reserved27() = 0;
    virtual HRESULT Reserved28() = 0;
    virtual HRESULT Reserved29() = 0;
    virtual HRESULT Reserved30() = 0;
    virtual HRESULT Reserved31() = 0;
    virtual HRESULT Reserved32() = 0;
    virtual HRESULT Reserved33() = 0;
    virtual HRESULT Reserved34() = 0;
    virtual HRESULT Reserved35() = 0;
    virtual HRESULT Reserved36() = 0;
    virtual HRESULT Reserved37() = 0;
    virtual HRESULT Reserved38() = 0;
    virtual HRESULT Reserved39() = 0;
    virtual HRESULT Reserved40() = 0;
    virtual HRESULT SetContext(const QV3DEngineContext* pContext) = 0;                  // 41: copied

protected:
    ~IQV3DEngineManager() {}
};

// ---------------------------------------------------------------- exports

extern "C" {

QV3DENGINE_API HRESULT Get3DEngineInterface(IQV3DEngineManager** ppEngineManager);         // "Get3DEngineInterface"
QV3DENGINE_API HRESULT Get3DEngineXLogicInterface(IQV3DEngineXLogic** ppEngineXLogic);     // "Get3DEngineXLogicInterface"

}

typedef HRESULT (*PFN_GET3DENGINEINTERFACE)(IQV3DEngineManager** ppEngineManager);
typedef HRESULT (*PFN_GET3DENGINEXLOGICINTERFACE)(IQV3DEngineXLogic** ppEngineXLogic);
