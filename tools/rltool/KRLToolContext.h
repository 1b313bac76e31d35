// KRLToolContext: what rltool holds of the viewer's represent context, the
// character table and the backup store, with the viewer's replace, restore
// and restore-all. Kept to these three operations so that they can give way
// to the represent context's own.
//
// Rules for callers: the client folder is the current directory and the base
// library's file system is prepared on it (KRLTool::PrepareFileSystem);
// Init loads the table and allocates the transfer buffer.
#pragma once

#include "platform/QVTypes.h"
#include "represent_files/KRLBackup.h"
#include "tables/KCharacterMgr.h"

enum RLTOOL_RESULT
{
    RLTOOL_OK      = 0,     // done
    RLTOOL_NOTHING = 1,     // nothing to do: the viewer would quietly do nothing
    RLTOOL_FAILED  = 2,     // failed; the log says why
};

class KRLToolContext
{
public:
    KRLToolContext();
    virtual ~KRLToolContext();

    BOOL Init(BOOL bLoadTable, BOOL bBackupStore);     // the table, the transfer buffer
    void UnInit();

    // OLD's represent file becomes NEW's, after a backup of OLD; both must
    // have a character record, else nothing is touched (RLTOOL_NOTHING).
    RLTOOL_RESULT ReplaceCharacter(const char* pcszOldID, const char* pcszNewID);
    BOOL          RestoreCharacter(const char* pcszID);
    // every represent ID of the table, ascending; stops at the first failure
    // and names its ID in pdwFailedID
    BOOL          RestoreAllCharacter(DWORD* pdwFailedID);

    KCharacterMgr m_CharacterMgr;
    KRLBackup     m_Backup;
};

void RLFormatRepresentID(DWORD dwRepresentID, char szText[12]);   // the decimal text IDs travel with
