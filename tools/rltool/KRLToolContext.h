// KRLToolContext: rltool's hold on the viewer's represent context. rltool
// makes the one context (s_pRepresent) as the viewer does, but without an
// engine and without a loader: replace, restore and restore-all are the
// context's own operations (KRepresent::ReplaceCharacter, RestoreCharacter,
// RestoreAllCharacter), which need only its character table and its backup
// store. Without a loader restore-all has no cached records to drop, so the
// loader's Reset is left out; without a scene the context ends quietly.
//
// Rules for callers: the client folder is the current directory and the base
// library's file system is prepared on it (PrepareClientFiles);
// Init makes the context (the first time), loads the table and allocates the
// transfer buffer as asked; no other context may exist meanwhile. UnInit frees the buffer,
// empties the table and deletes the context, in the viewer's shutdown order.
#pragma once

#include "platform/QVTypes.h"
#include "represent/KRepresent.h"

enum RLTOOL_RESULT
{
    RLTOOL_OK      = 0,     // done
    RLTOOL_NOTHING = 1,     // nothing to do (the viewer would quietly do nothing), or an incomplete answer
    RLTOOL_FAILED  = 2,     // failed; standard error and the journal say why
};

class KRLToolContext
{
public:
    KRLToolContext();
    virtual ~KRLToolContext();

    BOOL Init(BOOL bLoadTable, BOOL bBackupStore);     // the context, the table, the transfer buffer
    void UnInit();

    // the viewer's replace with OLD shown: OLD's represent file becomes
    // NEW's, after a backup of OLD; both must have a character record, else
    // nothing is touched (RLTOOL_NOTHING)
    RLTOOL_RESULT ReplaceCharacter(const char* pcszOldID, const char* pcszNewID);
    // an ID whose file changed after its replacement is kept (*pbKept)
    // unless bForce
    BOOL          RestoreCharacter(const char* pcszID, BOOL bForce, BOOL* pbKept);
    // every backup on disk, ascending; stops at the first failure and names
    // its ID in pdwFailedID; IDs whose file changed are kept, in *paKeptID
    BOOL          RestoreAllCharacter(DWORD* pdwFailedID, std::vector<DWORD>* paKeptID);

    KCharacterMgr& CharacterMgr() { return m_pRepresent->m_CharacterMgr; }   // after a successful Init
    KRLBackup&     Backup() { return m_pRepresent->m_Backup; }

    KRepresent* m_pRepresent;                           // s_pRepresent while it is rltool's
};
