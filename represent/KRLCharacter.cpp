/*
 * Shows one NPC through its render data: a unit record found by represent ID gives the main mesh,
 * the meshes in the sockets, the caption height and the animations. A scene is attached after a
 * Reset, since Reset drops it; LoadModel then keeps the unit pointer that the animation and
 * caption steps read. Socket changes run in two passes over a shared array of marks: LoadSockets
 * marks the slots it has dealt with, UnloadSockets empties the others. The notifications at the
 * end feed back into the same state, so a finished play-once animation leads to the idle one.
 */
#include "represent/KRLCharacter.h"

#include "platform/QVCheck.h"
#include "represent/KRepresent.h"
#include "tables/KCharacterMgr.h"

#include <stdio.h>
#include <string.h>

namespace
{

// the engine's play type of each play mode of an animation record
const DWORD s_adwPlayType[KRLCHARACTER_PLAY_MODE_COUNT] = {
    QV3D_PLAY_ONCE,     // 0: once, then the idle animation comes back
    QV3D_PLAY_LOOP,     // 1: loops until another animation starts
};

}  // namespace

// Reset leaves m_pCharacter and m_dwAnimationID alone, so their start values have to come from
// this list.
KRLCharacter::KRLCharacter()
    : m_pUnit(NULL)
    , m_pCharacter(NULL)
    , m_dwAnimationID(0)
    , m_bShowName(FALSE)
    , m_bShowTitle(FALSE)
{
    Reset();
}

KRLCharacter::~KRLCharacter()
{
    Reset();
}

// Unloads through the render data and turns its HRESULT into a BOOL. m_pUnit and the caption
// switches stay as they were; Reset clears those once this has succeeded.
BOOL KRLCharacter::UnloadModel()
{
    BOOL    bResult   = FALSE;
    HRESULT hrRetCode = E_FAIL;

    hrRetCode = m_RenderData.Reset();
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

void KRLCharacter::Reset()
{
    int nRetCode = FALSE;

    if (m_RenderData.HasLoadedMDL())
    {
        // a model that cannot be unloaded keeps its scene, so that a later Reset can try again
        nRetCode = UnloadModel();
        // A failed unload skips all the clearing below, so m_pUnit goes on naming the unit whose
        // mesh is still loaded.
        QVLOG_PROCESS_ERROR(nRetCode);
    }

    // From here on the character has no scene until AttachScene is called again.
    m_RenderData.m_pRLScene = NULL;
    m_RenderData.Init(this);

    // The unit came from the loader's GetUnit and is only forgotten here, not freed. m_pCharacter
    // is kept, but with both switches off the next UpdateCaption hides its captions.
    m_pUnit      = NULL;
    m_bShowName  = FALSE;
    m_bShowTitle = FALSE;
Exit0:
    return;
}

// Only stores the pointer and loads nothing. A null scene is refused, and the one attached before
// stays.
BOOL KRLCharacter::AttachScene(KRLScene* prlScene)
{
    BOOL bResult = FALSE;

    QVLOG_PROCESS_ERROR(prlScene);

    m_RenderData.m_pRLScene = prlScene;

    bResult = TRUE;
Exit0:
    return bResult;
}

// Replaces the NPC shown: clear, find the unit, load the main mesh, fill the sockets, set the
// captions. A failure part-way undoes nothing; what was loaded by then stays until the next
// LoadModel or Reset clears it.
BOOL KRLCharacter::LoadModel(const char* pcszRepresentID)
{
    BOOL                bResult    = FALSE;
    int                 nRetCode   = FALSE;
    HRESULT             hrRetCode  = E_FAIL;
    KRepresent*         pRepresent = s_pRepresent;
    const KRLUnitModel* pUnitModel = NULL;
    BOOL                abLoaded[KRLCHARACTER_SOCKET_COUNT];

    QVLOG_PROCESS_ERROR(pcszRepresentID);

    // everything of the NPC shown before goes first
    hrRetCode = m_RenderData.Reset();
    // Leaving here keeps the old m_pUnit, which still fits a model that could not be cleared.
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    QVLOG_PROCESS_ERROR(pRepresent);
    QVLOG_PROCESS_ERROR(pRepresent->m_piLoader);

    // Stored before the check, so an ID for which the loader gives null also clears m_pUnit;
    // UpdateAnimationModel and UpdateCaption test for that.
    m_pUnit = pRepresent->m_piLoader->GetUnit(pcszRepresentID);
    QVLOG_PROCESS_ERROR(m_pUnit);

    pUnitModel = m_pUnit->pModel;
    QVLOG_PROCESS_ERROR(pUnitModel);

    hrRetCode = m_RenderData.SetMDLSelectable(pUnitModel->bSelectable);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = m_RenderData.SetMDLVisible(TRUE);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = m_RenderData.LoadMDL(pUnitModel->szMDLFile, pUnitModel->fMDLScale, pUnitModel->nTintTable,
                                     pUnitModel->nTint, 0, FALSE);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    // LoadSockets only ever sets marks, so they must start at zero: a stray non-zero value would
    // make UnloadSockets skip a slot that should be emptied.
    memset(abLoaded, 0, sizeof(abLoaded));
    nRetCode = LoadSockets(pUnitModel->pSockets, pUnitModel->nSocketCount, pUnitModel, abLoaded);
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = UnloadSockets(abLoaded, pUnitModel);
    QVLOG_PROCESS_ERROR(nRetCode);

    // Comes last because UpdateCaption needs both the loaded main mesh and m_pUnit once there is a
    // character record.
    nRetCode = UpdateCaption();
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

// Adds its marks to those already in abLoaded, so two lists can be run one after the other over
// the same array. Where two entries name one slot, the later is loaded over the earlier. Scale and
// tint come from the unit, even for the sockets of an animation.
BOOL KRLCharacter::LoadSockets(const KRLSocket* pSockets, int nSocketCount, const KRLUnitModel* pUnitModel,
                               BOOL abLoaded[KRLCHARACTER_SOCKET_COUNT])
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    // A null list is accepted when its count is zero or less, as the loop then does not run.
    QVLOG_PROCESS_ERROR(pSockets || nSocketCount <= 0);

    for (int i = 0; i < nSocketCount; ++i)
    {
        const KRLSocket* pSocket = &pSockets[i];

        // an index from a represent file that names no slot is left out
        if (pSocket->nIndex < 0 || pSocket->nIndex >= KRLCHARACTER_SOCKET_COUNT)
        {
            // The test above has already failed, so this logs the broken rule without ending the
            // loop. The skipped index must not reach abLoaded, where it would be out of bounds.
            QVLOG_CHECK_ERROR(pSocket->nIndex >= 0 && pSocket->nIndex < KRLCHARACTER_SOCKET_COUNT);
            continue;
        }

        nRetCode = LoadSocket(pSocket->nIndex, pSocket->szSocketName, pSocket->szMeshFile, pSocket->szMaterialFile,
                              pUnitModel->fSocketScale, pUnitModel->nTintTable, pUnitModel->nTint);
        // A plain jump, because LoadSocket has already logged the failure.
        QV_PROCESS_ERROR(nRetCode);

        // The mark means "dealt with", not "holds a mesh": an entry with an empty mesh name makes
        // LoadSocket empty the slot, and it is marked all the same.
        abLoaded[pSocket->nIndex] = TRUE;
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

// The second pass: every slot without a mark is emptied, so meshes from an earlier animation do
// not stay. It stops at the first slot that fails.
BOOL KRLCharacter::UnloadSockets(const BOOL abLoaded[KRLCHARACTER_SOCKET_COUNT], const KRLUnitModel* pUnitModel)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    for (int nIndex = 0; nIndex < KRLCHARACTER_SOCKET_COUNT; ++nIndex)
    {
        if (abLoaded[nIndex])
            continue;
        // a socket without a mesh is emptied
        nRetCode = LoadSocket(nIndex, NULL, NULL, NULL, pUnitModel->fSocketScale, pUnitModel->nTintTable,
                              pUnitModel->nTint);
        QV_PROCESS_ERROR(nRetCode);
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

// Fills a slot, or empties it when the mesh name is null or empty. Exit1 is the way out for
// success and falls through into Exit0, which returns bResult as it stands.
BOOL KRLCharacter::LoadSocket(int nIndex, const char* szSocketName, const char* szMeshFile, const char* szMaterialFile,
                              float fScale, int nTintTable, int nTint)
{
    BOOL    bResult   = FALSE;
    HRESULT hrRetCode = E_FAIL;

    if (szMeshFile == NULL || szMeshFile[0] == '\0')
    {
        // UnloadSocket is called only for a filled slot; emptying an empty one counts as success.
        if (m_RenderData.HasLoadedSocket(nIndex))
        {
            hrRetCode = m_RenderData.UnloadSocket(nIndex);
            QVLOG_COM_PROCESS_ERROR(hrRetCode);
        }
        goto Exit1;
    }

    hrRetCode = m_RenderData.LoadSocket(nIndex, szSocketName, szMeshFile, szMaterialFile, fScale, nTintTable, nTint,
                                        FALSE);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    // the material file is also the socket's first effect; a socket that
    // stayed as it was keeps the effect it has
    if (szMaterialFile && szMaterialFile[0] != '\0' && !m_RenderData.HasLoadedSocketSFX(2 * nIndex))
    {
        // Each slot has its effect at twice its index: slots 0, 1 and 2 use effects 0, 2 and 4,
        // and the odd numbers are not used here.
        hrRetCode = m_RenderData.LoadSocketSFX(2 * nIndex, szMaterialFile, 1.0f);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

Exit1:
    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLCharacter::SetPosition(float x, float y, float z)
{
    BOOL       bResult   = FALSE;
    HRESULT    hrRetCode = E_FAIL;
    QV3DVECTOR vPosition = { x, y, z };

    hrRetCode = m_RenderData.SetPosition(&vPosition);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

// With no mesh loaded, no loader or an ID of 0 there is nothing to play, and the result is TRUE. A
// missing represent context or an animation the loader does not find is a logged failure.
BOOL KRLCharacter::PlayAnimation(DWORD dwAnimationID)
{
    BOOL                bResult      = FALSE;
    int                 nRetCode     = FALSE;
    HRESULT             hrRetCode    = E_FAIL;
    KRepresent*         pRepresent   = s_pRepresent;
    const KRLAnimation* prlAnimation = NULL;
    KModelPlayParam     PlayParam;

    if (!m_RenderData.HasLoadedMDL() || dwAnimationID == 0)
        goto Exit1;

    QVLOG_PROCESS_ERROR(pRepresent);
    if (pRepresent->m_piLoader == NULL)
        goto Exit1;

    prlAnimation = pRepresent->m_piLoader->GetAnimation(m_pUnit, dwAnimationID);
    QVLOG_PROCESS_ERROR(prlAnimation);

    // the play mode comes from a represent file: one that is neither once
    // nor loop is refused before anything changes
    QVLOG_PROCESS_ERROR(prlAnimation->nPlayMode >= 0 && prlAnimation->nPlayMode < KRLCHARACTER_PLAY_MODE_COUNT);

    // The sockets are changed before the animation starts, so it begins with the meshes its record
    // names. If this fails, nothing is played and m_dwAnimationID keeps its value.
    nRetCode = UpdateAnimationModel(prlAnimation);
    QVLOG_PROCESS_ERROR(nRetCode);

    // Fields not set below are passed to the engine as zero.
    memset(&PlayParam, 0, sizeof(PlayParam));
    // The range check above keeps this index inside the table. Mode 0 plays once, and its end
    // brings OnPlayAnimationFinish; mode 1 loops.
    PlayParam.dwPlayType = s_adwPlayType[prlAnimation->nPlayMode];
    PlayParam.nTrack     = prlAnimation->nTrack;
    PlayParam.szFilePath = prlAnimation->szFilePath;
    PlayParam.fSpeed     = prlAnimation->fSpeed;
    hrRetCode = m_RenderData.PlayMonoAnimation(&PlayParam);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    // Set only after the engine accepted the animation, so it holds the last one started with
    // success.
    m_dwAnimationID = dwAnimationID;

Exit1:
    bResult = TRUE;
Exit0:
    return bResult;
}

// Plays the unit's idle animation. A unit without one gives ID 0, which counts as success with
// nothing played.
BOOL KRLCharacter::PlayAnimation()
{
    BOOL        bResult       = FALSE;
    KRepresent* pRepresent    = s_pRepresent;
    DWORD       dwAnimationID = 0;

    if (!m_RenderData.HasLoadedMDL())
        goto Exit1;

    QVLOG_PROCESS_ERROR(pRepresent);
    if (pRepresent->m_piLoader == NULL)
        goto Exit1;

    dwAnimationID = pRepresent->m_piLoader->GetAnimationID(m_pUnit, KRLCHARACTER_IDLE_ANIMATION);
    if (dwAnimationID == 0)
        goto Exit1;

    // the checks above pass again; the rest is the form with an ID
    bResult = PlayAnimation(dwAnimationID);
    // Jumps past Exit1, which would turn a failure of the call above into TRUE.
    goto Exit0;

Exit1:
    bResult = TRUE;
Exit0:
    return bResult;
}

// Sets the sockets for one animation over those of the unit. If the animation names slots 2 and 3
// and the unit names slot 3, slot 2 gets the animation's mesh, slot 3 ends with the unit's, and
// all others are emptied.
BOOL KRLCharacter::UpdateAnimationModel(const KRLAnimation* prlAnimtion)
{
    BOOL                bResult    = FALSE;
    int                 nRetCode   = FALSE;
    const KRLUnitModel* pUnitModel = NULL;
    BOOL                abLoaded[KRLCHARACTER_SOCKET_COUNT];

    QVLOG_PROCESS_ERROR(prlAnimtion);

    pUnitModel = m_pUnit ? m_pUnit->pModel : NULL;
    QVLOG_PROCESS_ERROR(pUnitModel);

    // the unit's entries come last, so the unit decides a slot both name
    memset(abLoaded, 0, sizeof(abLoaded));
    // Both LoadSockets calls must share abLoaded; otherwise UnloadSockets would empty the slots
    // that only the animation fills.
    nRetCode = LoadSockets(prlAnimtion->pSockets, prlAnimtion->nSocketCount, pUnitModel, abLoaded);
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = LoadSockets(pUnitModel->pSockets, pUnitModel->nSocketCount, pUnitModel, abLoaded);
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = UnloadSockets(abLoaded, pUnitModel);
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

// Brings the name and title captions in line with m_bShowName, m_bShowTitle and the character
// record. Without a record it changes nothing and returns TRUE; with one, the main mesh must be
// loaded.
BOOL KRLCharacter::UpdateCaption()
{
    BOOL                bResult    = FALSE;
    HRESULT             hrRetCode  = E_FAIL;
    const KRLUnitModel* pUnitModel = NULL;
    char                szTitle[256];

    // the NPC shown at start-up has no record, and so no captions
    if (m_pCharacter == NULL)
        goto Exit1;

    QVLOG_PROCESS_ERROR(m_RenderData.HasLoadedMDL());

    // The text is cleared first and set again only in the branch that shows it, so a hidden name
    // caption keeps no text of an earlier NPC.
    hrRetCode = m_RenderData.SetCaption(KRLCHARACTER_NAME_CAPTION, "");
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrRetCode = m_RenderData.SetPercentageVisible(FALSE);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    if (m_bShowName)
    {
        hrRetCode = m_RenderData.SetCaptionVisible(KRLCHARACTER_NAME_CAPTION, TRUE);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);

        hrRetCode = m_RenderData.SetCaption(KRLCHARACTER_NAME_CAPTION, m_pCharacter->szName);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);

        hrRetCode = m_RenderData.SetCaptionColor(KRLCHARACTER_NAME_CAPTION, KRLCHARACTER_CAPTION_COLOR);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }
    else
    {
        hrRetCode = m_RenderData.SetCaptionVisible(KRLCHARACTER_NAME_CAPTION, FALSE);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

    // An empty title is hidden even when titles are switched on, as it would otherwise appear as
    // "<>".
    if (m_bShowTitle && m_pCharacter->szTitle[0] != '\0')
    {
        // The title "Guard" becomes "<Guard>". The buffer takes 255 bytes and the terminator, so
        // up to 253 bytes of title fit between the brackets; longer text is cut.
        snprintf(szTitle, sizeof(szTitle), "<%s>", m_pCharacter->szTitle);

        hrRetCode = m_RenderData.SetCaptionVisible(KRLCHARACTER_TITLE_CAPTION, TRUE);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);

        hrRetCode = m_RenderData.SetCaption(KRLCHARACTER_TITLE_CAPTION, szTitle);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);

        hrRetCode = m_RenderData.SetCaptionColor(KRLCHARACTER_TITLE_CAPTION, KRLCHARACTER_CAPTION_COLOR);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }
    else
    {
        hrRetCode = m_RenderData.SetCaptionVisible(KRLCHARACTER_TITLE_CAPTION, FALSE);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);
    }

    // a main mesh is only ever loaded from a unit with a model
    pUnitModel = m_pUnit ? m_pUnit->pModel : NULL;
    QVLOG_PROCESS_ERROR(pUnitModel);

    // Measured from the unit's own height, so the captions follow the NPC's size. It is set even
    // when both captions are hidden.
    hrRetCode = m_RenderData.SetCaptionHeight(pUnitModel->fHeight + KRLCHARACTER_CAPTION_OFFSET);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

Exit1:
    bResult = TRUE;
Exit0:
    return bResult;
}

// ---------------------------------------------------------------- engine notifications

HRESULT KRLCharacter::OnPlayAnimationFinish(IQV3DAnimationController* pController)
{
    HRESULT     hrResult  = E_FAIL;
    HRESULT     hrRetCode = E_FAIL;
    DWORD       dwPlayType = 0;
    IQV3DModel* p3DModel  = NULL;

    // Tested before the controller is looked at, so in this state even a null controller gives
    // S_OK.
    if (m_nObjectState == KRL_OBJECT_STATE_IGNORE_EVENTS)
        goto Exit1;
    QV_PROCESS_ERROR(pController);

    // The play type decides what the end means. A type that matches neither branch, such as a
    // loop, changes nothing and gives S_OK.
    dwPlayType = pController->GetPlayType();
    if (dwPlayType == QV3D_PLAY_ONCE)
    {
        // a play-once animation ended: the idle animation comes back, whatever it gives
        PlayAnimation();
    }
    else if (dwPlayType == QV3D_PLAY_ONCE_SFX)
    {
        // an effect's animation ended: the effect goes
        p3DModel = pController->GetModel();
        // A controller without a model has no effect to unload. A failed unload is logged and does
        // not change the result.
        if (p3DModel)
        {
            hrRetCode = m_RenderData.UnloadSFX(p3DModel);
            QVLOG_COM_CHECK_ERROR(hrRetCode);
        }
    }

Exit1:
    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KRLCharacter::OnAnimationEvent(DWORD dwEvent, DWORD dwParam1, DWORD dwParam2)
{
    (void)dwEvent;
    (void)dwParam1;
    (void)dwParam2;
    return S_OK;
}

HRESULT KRLCharacter::OnMotionNotify(DWORD dwMotion, DWORD dwParam1, DWORD dwParam2)
{
    KRLScene* pRLScene = NULL;

    (void)dwParam1;
    if (dwMotion && dwParam2 && m_nObjectState != KRL_OBJECT_STATE_IGNORE_EVENTS)
    {
        pRLScene = m_RenderData.GetRLScene();
        QVLOG_PROCESS_ERROR(pRLScene);
    }
Exit0:
    return S_OK;
}

// Passes the position on whether or not a mesh is loaded and reports a failure to the caller,
// unlike the rotation and alpha handlers below.
HRESULT KRLCharacter::OnPositionChange(const QV3DVECTOR* pPosition)
{
    HRESULT hrResult  = E_FAIL;
    HRESULT hrRetCode = E_FAIL;

    hrRetCode = m_RenderData.SetPosition(pPosition);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// Without a loaded mesh the rotation is dropped, not kept for a later model, and the answer is
// still S_OK.
HRESULT KRLCharacter::OnRotationChange(const QV3DQUATERNION* pRotation)
{
    if (m_RenderData.HasLoadedMDL())
        m_RenderData.SetRotation(pRotation);
    return S_OK;
}

// Works as OnRotationChange does: an alpha that comes before the mesh is loaded has no effect on
// it later.
HRESULT KRLCharacter::OnAlphaChange(float fAlpha)
{
    if (m_RenderData.HasLoadedMDL())
        m_RenderData.SetAlpha(fAlpha);
    return S_OK;
}

// With no mesh loaded, pMin and pMax are left untouched although S_OK is returned, so the caller
// has to give them start values.
HRESULT KRLCharacter::GetBBox(QV3DVECTOR* pMin, QV3DVECTOR* pMax)
{
    if (m_RenderData.HasLoadedMDL())
        m_RenderData.GetBBox(pMin, pMax);
    return S_OK;
}
