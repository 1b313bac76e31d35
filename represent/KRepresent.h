// KRepresent: the one represent context; reached everywhere through
// s_pRepresent, which is null before KRepresent::Init and after shutdown.
// The context keeps the engine interfaces without owning them (the viewer
// releases them after the context is gone) and owns the represent library's
// loader. The members keep their final order; the scene character, the
// character table and the backup store take their places as they join.
// Main thread only.
#pragma once

#include "platform/QVTypes.h"
#include "platform/QV3DEngine.h"
#include "platform/BraskRepresent.h"
#include "represent/KRLSceneMgr.h"

class KRepresent
{
public:
    KRepresent();
    virtual ~KRepresent();

    static BOOL Init();                             // creates the one context, TRUE when it exists
    BOOL Attach3DEngine(IQV3DEngineManager* pi3DEngine, IQV3DModelManager* pi3DModelManager,
                        IQV3DAuxiliaryManager* piAuxiliaryManager, IQV3DEngineXLogic* pi3DEngineXLogic);

public:
    IQV3DEngineManager*    m_pi3DEngine;            // not owned
    IQV3DModelManager*     m_pi3DModelManager;      // not owned; the collector loads models through it
    IQV3DAuxiliaryManager* m_piAuxiliaryManager;    // not owned, kept only
    IQV3DEngineXLogic*     m_pi3DEngineXLogic;      // not owned, kept only
    DWORD                  m_dwFrame;               // frames since start; throttles the collector's warning
    DWORD                  m_dwScene;               // the current scene's ID, 0 without one
    KRLSceneMgr            m_SceneMgr;
    IRLLoader*             m_piLoader;              // owned; released with the context
    // m_Character (KRLCharacter) and m_CharacterMgr (KCharacterMgr) go here
    BOOL                   m_bShowName;
    BOOL                   m_bShowTitle;
    // m_Backup (KRLBackup) goes here
    int                    m_nLastMouseX;
    int                    m_nLastMouseY;
};

extern KRepresent* s_pRepresent;
