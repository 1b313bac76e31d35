// KRepresent: the one represent context; reached everywhere through
// s_pRepresent, which is null before KRepresent::Init and after shutdown.
// It ties the engine and the represent library to the viewer's own data: the
// one scene (ID 3) and its camera, the scene character, the character table,
// the backup store and the two caption options.
//
// Rules for callers:
// - The context keeps the engine interfaces without owning them (the viewer
//   releases them after the context is gone) and owns the loader.
// - KRepresent::UnInit is the one way the context goes: it frees the file
//   store's buffer and empties the character table before it deletes the
//   context; destruction resets the character,
//   removes the scene from its window and the engine, runs every remaining
//   scene's collector and releases the loader, then the members go in
//   reverse order.
// - Replace, restore and restore-all are short calls into the represent
//   file store (KRLFileStore.h), which holds the table's represent IDs once
//   the table is loaded and resets the loader after each write (a context
//   without a loader has none to reset).
// - SelectCharacterFromName reaches the character view only through
//   s_pRLCharacterView (IRLCharacterView.h), which the view sets; nothing in
//   this layer holds window code.
// - Camera arithmetic is single precision, as the engine's.
// - Main thread only.
#pragma once

#include "platform/QVTypes.h"
#include "platform/QV3DEngine.h"
#include "platform/BraskRepresent.h"
#include "represent/KRLCharacter.h"
#include "represent/KRLSceneMgr.h"
#include "model/KRepresentCore.h"
#include "represent_files/KRLFileStore.h"
#include "tables/KCharacterMgr.h"

#include <vector>

#define KREPRESENT_SCENE_ID 3                       // the one scene the viewer shows

struct KRLScene;

class KRepresent : public KRepresentCore
{
public:
    KRepresent();
    virtual ~KRepresent();

    static BOOL Init();                             // creates the one context, TRUE when it exists
    // the shutdown of the one context: the transfer buffer freed, the table
    // emptied, the context deleted and s_pRepresent null; nothing without one
    static void UnInit();
    BOOL Attach3DEngine(IQV3DEngineManager* pi3DEngine, IQV3DModelManager* pi3DModelManager,
                        IQV3DAuxiliaryManager* piAuxiliaryManager, IQV3DEngineXLogic* pi3DEngineXLogic);

    BOOL      InitContext();                        // the engine's context, with the local time of day
    HRESULT   NewScene();                           // scene 3 from the map; nothing is left on failure
    HRESULT   DeleteScene(DWORD dwScene);
    KRLScene* LookupScene();                        // scene 3, or null
    HRESULT   AddSceneOutputWindow(HWND hWnd);      // scene 3 draws into hWnd
    HRESULT   RemoveSceneOutputWindow(DWORD dwScene);  // S_OK at once without an output window
    HRESULT   SetLookAtPosition(float x, float y, float z);
    HRESULT   SetPosition(float x, float y, float z);  // the eye
    HRESULT   Turn(int x, int y);                   // orbits the eye by the move from the last mouse position
    HRESULT   Zoom(BOOL bAway);                     // 40 units along the view line

    BOOL SelectCharacterFromName(const char* pcszName);   // the character view selects the NPC so named
    // the shown NPC's represent file becomes pcszNewID's; TRUE without a
    // change when no NPC record is shown, none uses pcszNewID, or the shown
    // NPC's file changed after the store wrote it and bForce is not set
    // (*peOutcome, when asked for, tells which)
    BOOL ReplaceCharacter(const char* pcszNewID, BOOL bForce = FALSE, KRL_STORE_OUTCOME* peOutcome = NULL);
    // An ID whose loose file changed after its replacement is kept with its
    // backup unless bForce: TRUE, with *pbKept set and a log line.
    BOOL RestoreCharacter(const char* pcszID, BOOL bForce = FALSE, BOOL* pbKept = NULL);
    // every backup of the represent folders, ascending by ID (the table's
    // IDs and any other), then every stale file of the represent folders is
    // removed and the loader re-reads; the first failure stops the walk.
    // IDs whose loose file changed after the replacement are kept, logged
    // one line each. *pResult (when asked for): what was restored and kept,
    // and where the walk stopped; the loader re-reads whenever anything was
    // restored.
    BOOL RestoreAllCharacter(KRL_RESTORE_ALL* pResult = NULL);
    BOOL SetOption(BOOL bShowName, BOOL bShowTitle);   // the options change only when the captions follow

public:
    IQV3DEngineManager*    m_pi3DEngine;            // not owned
    IQV3DAuxiliaryManager* m_piAuxiliaryManager;    // not owned, kept only
    IQV3DEngineXLogic*     m_pi3DEngineXLogic;      // not owned, kept only
    DWORD                  m_dwScene;               // the current scene's ID, 0 without one
    KRLSceneMgr            m_SceneMgr;
    IRLLoader*             m_piLoader;              // owned; released with the context
    KRLCharacter           m_Character;             // the NPC shown in the scene
    KCharacterMgr          m_CharacterMgr;
    BOOL                   m_bShowName;
    BOOL                   m_bShowTitle;
    KRLFileStore           m_FileStore;             // the backup store, its record and its lock
    int                    m_nLastMouseX;           // written by the mouse input, read by Turn
    int                    m_nLastMouseY;

private:
    // Scene dwScene, its engine scene and, when ppiCamera is given, that
    // scene's camera. A missing link ("pRLScene", "p3DScene", "piCamera") is
    // logged under pcszFunction, the calling operation; not at all when it
    // is NULL.
    BOOL LookupSceneChain(const char* pcszFunction, DWORD dwScene, KRLScene** ppRLScene, IQV3DCamera** ppiCamera);

    // the camera's eye or its look-at point, at x, y, z in the current scene;
    // failures are logged under pcszFunction
    typedef HRESULT (IQV3DCamera::*KCAMERA_PLACE)(QV3DVECTOR vPoint, DWORD dwFlags);
    HRESULT PlaceCamera(const char* pcszFunction, KCAMERA_PLACE pfnPlace, float x, float y, float z);
};

extern KRepresent* s_pRepresent;
