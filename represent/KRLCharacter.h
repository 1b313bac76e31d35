// KRLCharacter: the NPC that stands in the viewer's scene. It asks the
// loader for the represent unit of an ID, loads the unit's main mesh and
// sockets into its animation model, plays the unit's animations with the
// sockets each animation wears, keeps the name and title captions up to date
// and answers the engine's animation notifications.
//
// Rules for callers:
// - AttachScene once before the first LoadModel; LoadModel replaces
//   everything of the NPC shown before (the model is reset first). Callers
//   follow it with SetPosition and the idle PlayAnimation.
// - m_pCharacter, m_bShowName and m_bShowTitle are set by the character view
//   before a load and by KRepresent::SetOption before UpdateCaption.
// - Nothing is rolled back: a load that fails part-way keeps what it loaded.
// - Values read from represent files are checked before they index a table:
//   an animation whose play mode is not 0 (once) or 1 (loop) is refused, and
//   a socket entry whose index is not 0..12 is logged and left out.
// - Main thread only; the engine's notifications arrive there too.
#pragma once

#include "platform/QVTypes.h"
#include "platform/QV3DEngine.h"
#include "platform/BraskRepresent.h"
#include "model/KAnimationModel.h"
#include "model/KRLSceneObject.h"

struct KRLScene;
struct KCHARACTER_INFO;

#define KRLCHARACTER_SOCKET_COUNT   13              // socket slots 0..12
#define KRLCHARACTER_PLAY_MODE_COUNT 2              // 0 once, 1 loop
#define KRLCHARACTER_NAME_CAPTION   3               // caption line of the name
#define KRLCHARACTER_TITLE_CAPTION  2               // caption line of the title

// the character's, the model's and the represent library's socket slots are
// the same thirteen
static_assert(KRLCHARACTER_SOCKET_COUNT == KRL_SOCKET_COUNT && KRL_SOCKET_COUNT == KRL_SOCKET_SLOT_COUNT,
              "the socket slot counts of the character, the model and the represent records differ");
#define KRLCHARACTER_CAPTION_COLOR  0xFF24DB2B      // ARGB of both lines
#define KRLCHARACTER_CAPTION_OFFSET 30.0f           // captions above the unit's height
#define KRLCHARACTER_IDLE_ANIMATION "Idle"

class KRLCharacter : public KRLSceneObject
{
public:
    KRLCharacter();

    HRESULT OnPlayAnimationFinish(IQV3DAnimationController* pController) override;  // a play-once end brings back the idle animation
    HRESULT OnAnimationEvent(DWORD dwEvent, DWORD dwParam1, DWORD dwParam2) override;
    HRESULT OnMotionNotify(DWORD dwMotion, DWORD dwParam1, DWORD dwParam2) override;
    HRESULT OnPositionChange(const QV3DVECTOR* pPosition) override;
    HRESULT OnRotationChange(const QV3DQUATERNION* pRotation) override;
    HRESULT OnAlphaChange(float fAlpha) override;
    HRESULT GetBBox(QV3DVECTOR* pMin, QV3DVECTOR* pMax) override;

    ~KRLCharacter() override;                       // Reset, then the model goes

    void Reset();                                   // unloads and detaches; keeps m_pCharacter and m_dwAnimationID
    BOOL AttachScene(KRLScene* prlScene);           // the scene the model loads into; nothing is loaded
    BOOL LoadModel(const char* pcszRepresentID);    // the unit's main mesh, sockets and captions
    BOOL SetPosition(float x, float y, float z);
    BOOL PlayAnimation(DWORD dwAnimationID);        // 0 does nothing
    BOOL PlayAnimation();                           // the unit's "Idle"; nothing when it has none
    BOOL UpdateAnimationModel(const KRLAnimation* prlAnimtion);  // the animation's sockets, then the unit's
    BOOL LoadSocket(int nIndex, const char* szSocketName, const char* szMeshFile, const char* szMaterialFile,
                    float fScale, int nTintTable, int nTint);   // no mesh: the socket is emptied
    BOOL UpdateCaption();                           // name on line 3, "<title>" on line 2

private:
    BOOL UnloadModel();
    // loads the entries and flags their slots in abLoaded; FALSE when one fails
    BOOL LoadSockets(const KRLSocket* pSockets, int nSocketCount, const KRLUnitModel* pUnitModel,
                     BOOL abLoaded[KRLCHARACTER_SOCKET_COUNT]);
    // empties every slot not flagged; FALSE when one fails
    BOOL UnloadSockets(const BOOL abLoaded[KRLCHARACTER_SOCKET_COUNT], const KRLUnitModel* pUnitModel);

public:
    const KRLUnit*         m_pUnit;                 // owned by the loader; null until a load finds one
    const KCHARACTER_INFO* m_pCharacter;            // the caption texts; set by the character view, may be null
    DWORD                  m_dwAnimationID;         // the animation last started
    KAnimationModel        m_RenderData;            // its owner is this character
    BOOL                   m_bShowName;
    BOOL                   m_bShowTitle;
};
