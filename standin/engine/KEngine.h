// KEngine: the stand-in engine's objects behind the interfaces of
// platform/QV3DEngine.h. One engine manager at a time; models, scenes and
// resources are kept in one engine state. Everything runs on the caller's
// thread; nothing here takes a lock.
#pragma once

#include "platform/QV3DEngine.h"
#include "standin/engine/KEngineFormats.h"
#include "standin/engine/KRaster.h"
#include "standin/engine/QV3DEngineStandin.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class KPresenter;
class KEngineModel;

// One animation track of a model. KEngineModel stores its controllers by value, so a pointer to
// one is good only while the model lives; there is no reference count here that could hold it.
class KEngineController final : public IQV3DAnimationController
{
public:
    HRESULT Reserved0() override;
    HRESULT Reserved1() override;
    HRESULT Reserved2() override;
    HRESULT SetSpeed(float fSpeed) override;
    HRESULT Reserved4() override;
    HRESULT Seek(DWORD dwSeekMode, int nTime) override;
    HRESULT Reserved6() override;
    HRESULT Reserved7() override;
    HRESULT Reserved8() override;
    HRESULT RegisterEventHandler(IQV3DAnimationEventHandler* pHandler) override;
    HRESULT UnregisterEventHandler(IQV3DAnimationEventHandler* pHandler) override;
    HRESULT Reserved11() override;
    DWORD   GetPlayType() override;
    HRESULT Reserved13() override;
    IQV3DModel* GetModel() override;

    std::string TraceID() const;
    BOOL        IsRegistered(IQV3DAnimationEventHandler* pHandler) const;
    // advances by fMilliseconds; TRUE when a play-once animation ended now
    BOOL        Advance(float fMilliseconds);
    // m_pAnim may be null, so callers must not read the length from it directly.
    float       Length() const;

    KEngineModel*                              m_pModel = nullptr;
    int                                        m_nTrack = 0;
    // The data is const and can be shared with AnimCache and other controllers, so the playing
    // state belongs in the fields below and not in it.
    std::shared_ptr<const KAnimData>           m_pAnim;           // null: no file (the model's own)
    // Runs parallel to the tracks of m_pAnim, which name their bones only by string. It fits one
    // animation on one mesh, so it must be rebuilt whenever m_pAnim is replaced. Test an entry for
    // -1 before using it as an index.
    std::vector<int>                           m_anBone;          // per animation track: bone of the model, -1 none
    DWORD                                      m_dwPlayType = 0;
    float                                      m_fSpeed = 1.0f;
    // In milliseconds, the unit of Advance and of the key times that KSampleTrack compares with.
    float                                      m_fTime = 0.0f;
    // Kept apart from m_bPlaying because something may have been played whose time no longer runs.
    BOOL                                       m_bActive = FALSE;  // something was played
    BOOL                                       m_bPlaying = FALSE; // time runs
    // Plain pointers without references: a handler has to be unregistered before it is destroyed.
    // Adding or removing an entry can move the others, so a loop that calls handlers must allow
    // for the list changing under it.
    std::vector<IQV3DAnimationEventHandler*>   m_apHandler;
};

// Colour and visibility have no initialisers, so they must be set before a line is first read.
struct KCAPTION_LINE
{
    std::string    strText;
    QV3DCOLORVALUE Color;
    BOOL           bVisible;
};

// m_nBindKind holds one of these as an int, and m_nBindIndex can only be understood together with
// it. A new model starts at KBIND_NONE.
enum KBIND_KIND
{
    KBIND_NONE,
    KBIND_SOCKET,
    KBIND_BONE,
    KBIND_ATTACH,
};

// A model's placement for one frame: its world matrix and its bones (model
// space, rest pose to animated pose).
struct KPOSE
{
    QV3DMATRIX              World = {};
    // Because a matrix leads from the rest pose to the animated one, a bone at rest has the
    // identity here. A vertex goes through its bone's matrix first and through World after that.
    std::vector<QV3DMATRIX> aBone;
};

// A reference-counted model instance. The file's data is shared and const; placement, colours,
// captions and bindings are its own. Bound models form a tree: the parent holds a reference to
// each child, and a child's pose is worked out from its parent's, so a parent's pose has to be
// known first.
class KEngineModel final : public IQV3DModel
{
public:
    // Caption indexes run from 0 to 7. The index parameters are signed, so both ends need checking
    // before m_aCaption is touched.
    static const int s_nCaptionLines = 8;

    KEngineModel(const std::string& strPath, std::shared_ptr<const KMeshData> pMesh,
                 std::shared_ptr<const KEffectData> pEffect);
    ~KEngineModel();

    HRESULT Reserved0() override;
    HRESULT Reserved1() override;
    DWORD   Release() override;
    HRESULT Reserved3() override;
    HRESULT Reserved4() override;
    HRESULT Reserved5() override;
    HRESULT Reserved6() override;
    HRESULT Reserved7() override;
    HRESULT Reserved8() override;
    HRESULT Reserved9() override;
    HRESULT Reserved10() override;
    HRESULT Reserved11() override;
    HRESULT Reserved12() override;
    HRESULT Reserved13() override;
    HRESULT Reserved14() override;
    HRESULT Reserved15() override;
    HRESULT Reserved16() override;
    HRESULT Reserved17() override;
    HRESULT SetCaptionVisible(int nIndex, BOOL bVisible) override;
    HRESULT SetCaption(int nIndex, const char* pcszCaption) override;
    HRESULT Reserved20() override;
    HRESULT ClearCaption() override;
    HRESULT SetCaptionColor(int nIndex, const QV3DCOLORVALUE* pColor) override;
    HRESULT SetPercentage(float fPercentage) override;
    HRESULT SetPercentageColor(const QV3DCOLORVALUE* pColor) override;
    HRESULT SetPercentageVisible(BOOL bVisible) override;
    HRESULT SetCaptionHeight(float fHeight) override;
    HRESULT SetDirection(const QV3DVECTOR* pDirection, const QV3DVECTOR* pFront) override;
    HRESULT Reserved28() override;
    HRESULT Reserved29() override;
    HRESULT Reserved30() override;
    HRESULT Reserved31() override;
    HRESULT Reserved32() override;
    // nTrack chooses one of the two entries of m_aController, so only 0 and 1 have a controller
    // behind them.
    HRESULT PlayAnimation(DWORD dwPlayType, const char* pcszFilePath, float fSpeed, int nOffset,
                          const QV3DANIMATION_RANGE* pRange, DWORD dwReserved, int nTrack) override;
    HRESULT PlaySplitAnimation(const char* pcszFilePath, DWORD dwSplitOption, int nSplitType, DWORD dwPlayType,
                               float fSpeed, int nSeekTime, const QV3DANIMATION_RANGE* pRange, DWORD dwReserved,
                               int nTrack) override;
    HRESULT SetAnimationOption(DWORD dwOption) override;
    HRESULT SeekSplitAnimation(int nSplitType, int nTrack, DWORD dwSeekMode, float fTime) override;
    HRESULT SetBoneTransform(const char* pcszBoneName, const QV3DBONE_TRANSFORM* pTransform) override;
    HRESULT SetBoneOption(DWORD dwOption) override;
    HRESULT Reserved39() override;
    HRESULT SetTranslation(const QV3DVECTOR* pTranslation) override;
    HRESULT SetRotation(const QV3DQUATERNION* pRotation) override;
    HRESULT Reserved42() override;
    HRESULT SetScaling(const QV3DVECTOR* pScaling) override;
    HRESULT Reserved44() override;
    HRESULT Reserved45() override;
    HRESULT Reserved46() override;
    HRESULT GetRotation(QV3DQUATERNION* pRotation) override;
    HRESULT Reserved48() override;
    HRESULT Reserved49() override;
    HRESULT Reserved50() override;
    HRESULT Reserved51() override;
    HRESULT Reserved52() override;
    HRESULT PrepareBind() override;
    HRESULT Reserved54() override;
    HRESULT Reserved55() override;
    HRESULT Reserved56() override;
    HRESULT Reserved57() override;
    HRESULT SetBoneLODLevel(int nLevel) override;
    HRESULT BindToSocket(IQV3DModel* pModelTo, const char* pcszSocketName) override;
    HRESULT BindToBone(IQV3DModel* pModelTo, const char* pcszBoneName) override;
    HRESULT UnBind() override;
    int     FindBone(const char* pcszBoneName, int* pnIndex) override;
    int     FindSocket(const char* pcszSocketName, int* pnIndex) override;
    HRESULT GetBoneMatrix(int nIndex, QV3DMATRIX* pMatrix, const QV3DVECTOR* pOffset) override;
    HRESULT Reserved65() override;
    HRESULT GetSocketMatrix(int nIndex, QV3DMATRIX* pMatrix, const QV3DVECTOR* pOffset) override;
    int     AttachModel(IQV3DModel* pModel) override;
    HRESULT DetachModel(IQV3DModel* pModel) override;
    HRESULT Reserved69() override;
    HRESULT Reserved70() override;
    HRESULT Reserved71() override;
    HRESULT SetAlpha(float fAlpha, BOOL bChildren) override;
    HRESULT Reserved73() override;
    HRESULT Reserved74() override;
    HRESULT Reserved75() override;
    HRESULT Reserved76() override;
    BOOL    IsReady() override;
    HRESULT GetBBox(QV3DVECTOR* pMin, QV3DVECTOR* pMax) override;
    HRESULT LoadMaterialFromFile(const char* pcszFilePath, DWORD dwOption) override;
    IQV3DAnimationController* GetAnimationController(int nTrack) override;
    IQV3DAnimationController* GetSplitAnimationController(int nSplitType, int nTrack) override;
    HRESULT Reserved82() override;
    HRESULT Reserved83() override;
    HRESULT Reserved84() override;
    HRESULT Reserved85() override;
    HRESULT Reserved86() override;
    HRESULT Reserved87() override;
    HRESULT Reserved88() override;
    HRESULT Reserved89() override;
    HRESULT Reserved90() override;
    HRESULT Reserved91() override;
    HRESULT Reserved92() override;
    HRESULT Reserved93() override;
    HRESULT Reserved94() override;
    HRESULT SetFaceMotionMode() override;
    HRESULT Reserved96() override;
    HRESULT SetDetail(int nTintTable, int nTint) override;

    void        AddRef() { ++m_dwRef; }
    // This may drop the last reference, so do not use the pointer afterwards unless another
    // reference is known to be held.
    DWORD       ReleaseInternal();                          // Release without a trace line
    std::string TraceID() const;
    // the pose under the given parent pose (null: stands free)
    void        ComputePose(const KPOSE* pParentPose, KPOSE* pPose) const;
    void        ComputePoseFromRoot(KPOSE* pPose) const;   // walks up the parents
    void        GetColorScale(float* pfScale) const;       // material and tint, r g b a
    // The bindings must stay a tree, and this is the question to ask before adding a link. In a
    // loop, ComputePoseFromRoot would find no topmost parent, and the references would hold each
    // other so that no count could reach zero.
    BOOL        IsAncestorOrSelf(const KEngineModel* pModel) const;

    int                                 m_nID;
    // Starts at one: whoever creates the model owns that first reference.
    DWORD                               m_dwRef = 1;
    std::string                         m_strPath;
    // Const because models loaded from the same file can share it. A change meant for a single
    // model has to go into the fields of that model.
    std::shared_ptr<const KMeshData>    m_pMesh;
    std::shared_ptr<const KEffectData>  m_pEffect;      // set for an effect model
    // Has the same type as m_pEffect because one file format carries colour, tints and shape
    // alike. For a material, the colour and tints are what GetColorScale is about.
    std::shared_ptr<const KEffectData>  m_pMaterial;
    QV3DVECTOR                          m_vTranslation;
    QV3DQUATERNION                      m_qRotation;
    QV3DVECTOR                          m_vScaling;
    float                               m_fAlpha = 1.0f;
    KCAPTION_LINE                       m_aCaption[s_nCaptionLines];
    float                               m_fCaptionHeight = 0.0f;
    BOOL                                m_bPercentageVisible = FALSE;
    float                               m_fPercentage = 0.0f;
    QV3DCOLORVALUE                      m_PercentageColor;
    // Table and tint form one key. A file line "tint 2 5 r g b" describes table 2, tint 5, and
    // neither number finds it alone.
    int                                 m_nTintTable = 0;
    int                                 m_nTint = 0;
    // Deliberately not counted. If the child held a reference back, the two would keep each other
    // alive after their last outside user had released them.
    KEngineModel*                       m_pParent = nullptr;    // the parent holds a reference to this model
    int                                 m_nBindKind = KBIND_NONE;
    int                                 m_nBindIndex = 0;
    // An entry here, the child's m_pParent and the reference on the child belong together: change
    // one and the other two must follow.
    std::vector<KEngineModel*>          m_apChild;              // one reference each
    KEngineController                   m_aController[2];
    // Keyed by bone index and sparse: a bone without an entry has no extra transform.
    std::map<int, QV3DBONE_TRANSFORM>   m_BoneTransform;
    BOOL                                m_bFaceMotion = FALSE;
    int                                 m_nBoneLODLevel = 0;
    DWORD                               m_dwAnimationOption = 0;
    DWORD                               m_dwBoneOption = 0;

private:
    // Has to undo the whole link, which means the entry in m_apChild, the child's parent pointer
    // and the reference. The child may be destroyed by that if nobody else holds it.
    void    Unlink(KEngineModel* pChild);
    // Takes neither the offset, the seek time nor the reserved value of the public play calls, so
    // a caller that needs one of them must deal with it outside.
    HRESULT Play(DWORD dwPlayType, const char* pcszFilePath, float fSpeed, const QV3DANIMATION_RANGE* pRange, int nTrack);
    HRESULT BindTo(IQV3DModel* pModelTo, int nKind, const char* pcszName);
};

// Stores just an eye point and a look-at point. The three axes are derived from them on demand, so
// there is no orientation that could fall out of step, and no roll can be kept.
class KEngineCamera final : public IQV3DCamera
{
public:
    HRESULT Reserved0() override;
    HRESULT Reserved1() override;
    HRESULT Reserved2() override;
    HRESULT GetPosition(QV3DVECTOR* pPosition) override;
    HRESULT SetPosition(QV3DVECTOR vPosition, DWORD dwFlags) override;
    HRESULT SetLookAtPosition(QV3DVECTOR vLookAt, DWORD dwFlags) override;
    HRESULT GetLookAtPosition(QV3DVECTOR* pLookAt) override;
    HRESULT Reserved7() override;
    HRESULT Reserved8() override;
    HRESULT Reserved9() override;
    HRESULT Reserved10() override;
    HRESULT Reserved11() override;
    HRESULT Reserved12() override;
    HRESULT Reserved13() override;
    HRESULT Reserved14() override;
    HRESULT Reserved15() override;
    HRESULT GetUpDirection(QV3DVECTOR* pUp) override;
    HRESULT Reserved17() override;
    HRESULT Reserved18() override;
    HRESULT GetRightDirection(QV3DVECTOR* pRight) override;

    std::string TraceID() const;
    void        GetAxes(QV3DVECTOR* pForward, QV3DVECTOR* pRight, QV3DVECTOR* pUp) const;

    int        m_nSceneID = 0;
    // With these defaults the view runs along (0, -100, 500), which is about 510 long, so the
    // forward axis is roughly (0, -0.20, 0.98): slightly down and towards positive z.
    QV3DVECTOR m_vPosition = {0.0f, 200.0f, -500.0f};
    QV3DVECTOR m_vLookAt   = {0.0f, 100.0f, 0.0f};
};

// Remembers what a window last showed, so that the next frame can tell whether anything has to be
// drawn and how much of it.
struct KOUTPUT_WINDOW
{
    int         nID;
    HWND        hWnd;
    std::string strName;
    KPresenter* pPresenter;
    // Compared with the engine's dwSerial. A window last drawn at 7 while the engine stands at 9
    // has missed two changes; equal numbers mean its picture is current.
    DWORD       dwSerial;       // the change count it was last drawn at
    // When this differs from the engine's dwFullSerial, the old and new model rectangles do not
    // cover the change and the whole picture is due.
    DWORD       dwFullSerial;   // the count of changes that redraw everything
    BOOL        bDrawn;
    // Needed beside the new layout because a model that moved must be wiped from its old place as
    // well as drawn at the new one.
    KRECT       ModelRect;      // what the models and captions covered in the last frame
    KRECT       ShapeRect;      // what the models alone covered
    std::vector<KCAPTION_BOX> aCaption;   // the captions it showed
    int         nWidth;
    int         nHeight;
    // Tick counts wrap around, so measure them as now minus last in unsigned arithmetic. From
    // 0xFFFFFFF0 to 0x10 that gives 32, whereas comparing the two directly would go wrong.
    DWORD       dwLastRender;
    DWORD       dwLastPresent;
    DWORD       dwLastCheck;    // when the window's size was last asked
};

// The struct has no destructor. Whoever takes an entry out of a scene's list must release the
// model's reference by hand.
struct KRENDER_ENTITY
{
    KEngineModel* pModel;       // one reference
    BOOL          bSelectable;
};

// What one frame draws with.
struct KVIEW
{
    QV3DMATRIX ViewProjection;
    QV3DVECTOR vEye;
    // Points the opposite way to vLightDirection of the map, which for the default map runs
    // downwards from the light.
    QV3DVECTOR vLight;      // towards the light
    float      afLight[3];
    float      afAmbient[3];
};

// What one frame of a scene will draw, worked out before anything is drawn.
struct KSCENE_LAYOUT
{
    KVIEW                                              View;
    // These are plain pointers without references. A layout is good only until a model in it is
    // released, so lay out and draw within the same frame.
    std::vector<std::pair<const KEngineModel*, KPOSE>> aDraw;      // models bound or attached come with their parent
    // Later captions are painted over earlier ones, so the order must be preserved.
    std::vector<KCAPTION_BOX>                          aCaption;   // in drawing order
    // Always contains ShapeRect, as it covers the same models and their captions as well.
    KRECT ModelRect = {0, 0, 0, 0};                                // what the models and captions cover
    KRECT ShapeRect = {0, 0, 0, 0};                                // what the models alone cover
};

// How a frame gets its sky and ground.
enum KBACKGROUND_MODE
{
    KBACKGROUND_DRAW,       // drawn
    // A later KBACKGROUND_RESTORE can copy back only what a frame drawn in this mode has put
    // aside.
    KBACKGROUND_KEEP,       // drawn and kept for the frames that follow
    KBACKGROUND_RESTORE,    // the kept ones copied back (the camera has not moved since), else drawn
};

// Holds a map, a camera, the models to draw and the windows to draw them in. A model is kept alive
// by its entry in m_aEntity. One frame buffer is stored per scene, not per window.
class KEngineScene final : public IQV3DScene
{
public:
    // The vector of entities destroys its elements but does not release their models, so the
    // references must be given back explicitly.
    ~KEngineScene();

    HRESULT Reserved0() override;
    HRESULT Reserved1() override;
    HRESULT Reserved2() override;
    HRESULT Reserved3() override;
    HRESULT Reserved4() override;
    HRESULT Reserved5() override;
    HRESULT Reserved6() override;
    HRESULT Reserved7() override;
    HRESULT Reserved8() override;
    HRESULT Reserved9() override;
    HRESULT Reserved10() override;
    HRESULT Reserved11() override;
    HRESULT Reserved12() override;
    HRESULT Reserved13() override;
    HRESULT LoadFromFile(const char* pcszFilePath, DWORD dwFlags, DWORD dwOption, const QV3DSceneLoadOption* pOption,
                         void* pvReserved) override;
    HRESULT Reserved15() override;
    HRESULT Reserved16() override;
    HRESULT Reserved17() override;
    HRESULT Reserved18() override;
    HRESULT AddOutputWindow(const char* pcszName, HWND hWnd, DWORD dwFlags, DWORD dwOption, int* pnID) override;
    HRESULT RemoveOutputWindow(int nID) override;
    HRESULT Reserved21() override;
    HRESULT Reserved22() override;
    HRESULT AddRenderEntity(IQV3DModel* pModel, DWORD dwKind, BOOL bSelectable, DWORD dwOption) override;
    HRESULT RemoveRenderEntity(IQV3DModel* pModel, DWORD dwKind, BOOL bSelectable) override;
    HRESULT Reserved25() override;
    IQV3DCamera* GetCamera() override;

    std::string TraceID() const;
    // One frame in two steps: LayOut works out what will be drawn (FALSE:
    // the frame has no area, nothing to draw), Draw draws it. Between the
    // two the caller may pick the part of the frame to draw (its scissor).
    // Captions are measured with pfnMeasure, the built-in font when null.
    BOOL        LayOut(const KFrame& Frame, int (*pfnMeasure)(void*, const char*), void* pvMeasure, int nTextHeight,
                       KSCENE_LAYOUT* pLayout) const;
    // The layout must come from LayOut on a frame of the same size, with the scene unchanged
    // since, because its rectangles are in that frame's pixels and its poses are already worked
    // out.
    void        Draw(KFrame* pFrame, const KSCENE_LAYOUT& Layout, KBACKGROUND_MODE eBackground, BOOL bDrawText) const;
    void        RenderWindows(DWORD dwNow, DWORD dwInterval);
    // Call it while Output still describes the previous frame. A model that covered x 100 to 150
    // and now covers 120 to 170 needs 100 to 170 redrawn, which takes both rectangles.
    KRECT       PickDirtyRect(const KOUTPUT_WINDOW& Output, const KSCENE_LAYOUT& Layout);

    int                          m_nID = 0;
    KMapData                     m_Map;
    KEngineCamera                m_Camera;
    std::vector<KRENDER_ENTITY>  m_aEntity;
    // Entries move when one is added or removed, so keep a window's nID and not a pointer or
    // position.
    std::vector<KOUTPUT_WINDOW>  m_aOutput;
    int                          m_nNextOutputID = 1;
    KFrame                       m_Frame;       // its depth buffer is kept between frames
};

// Has no state of its own: the caches and the list of live models are in KEngineState.
class KEngineModelManager final : public IQV3DModelManager
{
public:
    HRESULT Reserved0() override;
    HRESULT Reserved1() override;
    HRESULT LoadResourceFromFile(const char* pcszFilePath, DWORD dwFlags, DWORD dwOption, IQV3DModel** ppModel) override;
};

class KEngineXLogic final : public IQV3DEngineXLogic
{
public:
    HRESULT Reserved0() override;
};

// Scenes have no reference count, so a scene's life is ruled by NewScene and RemoveScene, and a
// scene pointer must not be used after its removal.
class KEngineManager final : public IQV3DEngineManager
{
public:
    HRESULT Init(DWORD dwFlags, DWORD dwDeviceType, HWND hDeviceWindow, HWND hFocusWindow) override;
    DWORD   Release() override;
    IQV3DModelManager* GetModelManager() override;
    HRESULT Reserved3() override;
    IQV3DAuxiliaryManager* GetAuxiliaryManager() override;
    HRESULT Reserved5() override;
    HRESULT Reserved6() override;
    HRESULT FrameMove() override;
    HRESULT Render() override;
    HRESULT Reserved9() override;
    HRESULT Reserved10() override;
    HRESULT NewScene(DWORD dwSceneType, IQV3DScene** ppScene) override;
    HRESULT RemoveScene(IQV3DScene* pScene) override;
    HRESULT Reserved13() override;
    HRESULT Reserved14() override;
    HRESULT Reserved15() override;
    HRESULT Reserved16() override;
    HRESULT Reserved17() override;
    HRESULT Reserved18() override;
    HRESULT Reserved19() override;
    HRESULT Reserved20() override;
    HRESULT Reserved21() override;
    HRESULT Reserved22() override;
    HRESULT Reserved23() override;
    HRESULT Reserved24() override;
    HRESULT Reserved25() override;
    HRESULT Reserved26() override;
    HRESULT Reserved27() override;
    HRESULT Reserved28() override;
    HRESULT Reserved29() override;
    HRESULT Reserved30() override;
    HRESULT Reserved31() override;
    HRESULT Reserved32() override;
    HRESULT Reserved33() override;
    HRESULT Reserved34() override;
    HRESULT Reserved35() override;
    HRESULT Reserved36() override;
    HRESULT Reserved37() override;
    HRESULT Reserved38() override;
    HRESULT Reserved39() override;
    HRESULT Reserved40() override;
    HRESULT SetContext(const QV3DEngineContext* pContext) override;

    DWORD                      m_dwRef = 1;
    KEngineModelManager        m_ModelManager;
    std::vector<KEngineScene*> m_apScene;
    DWORD                      m_dwLastFrameMove = 0;
    // Tells whether m_dwLastFrameMove holds a real time. Zero is a possible clock value, and
    // without this flag the first step could be measured from zero and jump far ahead.
    BOOL                       m_bFrameMoved = FALSE;
    HWND                       m_hDeviceWindow = nullptr;
};

// The engine's state: one per process.
struct KEngineState
{
    KEngineManager*                                     pManager = nullptr;
    // The list adds no references. A model must leave it when it is destroyed, because KFindModel
    // takes membership as proof of life.
    std::vector<KEngineModel*>                          apModel;            // alive, in creation order
    int                                                 nNextModelID = 1;
    int                                                 nNextSceneID = 1;
    // The address serves only as a key and need not be dereferenced, so an entry may outlive its
    // object. A new object at the same address then gets the old number.
    std::map<const void*, int>                          HandlerID;
    std::map<const void*, int>                          WindowID;
    // Windows compare for equality. An order test would fail once the counter wraps.
    DWORD                                               dwSerial = 1;       // counts changes that show
    DWORD                                               dwFullSerial = 1;   // counts changes of the whole picture (camera, map, context)
    BOOL                                                bCullBackFaces = TRUE;  // on closed meshes (tests compare it off)
    int                                                 nRenderCount = 0;
    BOOL                                                bActing = FALSE;    // a play-once animation plays
    QV3DEngineContext                                   Context = {};
    KQV3DFILEREADER                                     pfnReader = nullptr;
    KQV3DCLOCK                                          pfnClock = nullptr;
    // An entry holds a reference of its own, so the data stays loaded after the last model using
    // it is gone, and dropping an entry does not harm a model that still uses the data.
    std::map<std::string, std::shared_ptr<const KMeshData>>   MeshCache;
    std::map<std::string, std::shared_ptr<const KEffectData>> EffectCache;
    std::map<std::string, std::shared_ptr<const KAnimData>>   AnimCache;
};

KEngineState& KGetEngineState();
// Must decide by comparing addresses with apModel and not by reading through the pointer, which
// may belong to a model already destroyed.
KEngineModel* KFindModel(const void* pvModel);       // null for a pointer that is not a live model
DWORD         KEngineNow();
// Call this after a change that shows in a picture; without it a window that is up to date by its
// serial has no cause to be drawn again.
inline void   KMarkChanged() { ++KGetEngineState().dwSerial; }
// Raises both counters: dwSerial tells a window that it must draw at all, dwFullSerial that a part
// of the picture is not enough.
inline void   KMarkFullChange() { ++KGetEngineState().dwSerial; ++KGetEngineState().dwFullSerial; }
