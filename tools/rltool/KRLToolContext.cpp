#include "tools/rltool/KRLToolContext.h"

#include "platform/QVBase.h"
#include "platform/QVCheck.h"

#include <stdio.h>
#include <stdlib.h>

void RLFormatRepresentID(DWORD dwRepresentID, char szText[12])
{
    // signed, so that the text converts back to the same 32 bits
    snprintf(szText, 12, "%d", (int)dwRepresentID);
}

KRLToolContext::KRLToolContext()
{
}

KRLToolContext::~KRLToolContext()
{
    UnInit();
}

BOOL KRLToolContext::Init(BOOL bLoadTable, BOOL bBackupStore)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    if (bLoadTable)
    {
        nRetCode = m_CharacterMgr.Init();
        QVLOG_PROCESS_ERROR(nRetCode);
    }
    if (bBackupStore)
    {
        nRetCode = m_Backup.Init();
        QVLOG_PROCESS_ERROR(nRetCode);
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

void KRLToolContext::UnInit()
{
    free(m_Backup.m_pvBuffer);
    m_Backup.m_pvBuffer = NULL;
    m_CharacterMgr.UnInit();
}

RLTOOL_RESULT KRLToolContext::ReplaceCharacter(const char* pcszOldID, const char* pcszNewID)
{
    RLTOOL_RESULT    eResult    = RLTOOL_FAILED;
    int              nRetCode   = FALSE;
    KCHARACTER_INFO* pCharacter = NULL;
    char             szOldID[12];

    QVLOG_PROCESS_ERROR(pcszOldID);
    QVLOG_PROCESS_ERROR(pcszNewID);

    // the viewer replaces only the NPC it shows, by an NPC the table knows
    pCharacter = m_CharacterMgr.GetCharacter(pcszOldID);
    if (!pCharacter || !m_CharacterMgr.GetCharacter(pcszNewID))
    {
        eResult = RLTOOL_NOTHING;
        goto Exit0;
    }

    RLFormatRepresentID(pCharacter->dwRepresentID, szOldID);

    // the backup always comes first: the old state is saved before the copy
    nRetCode = m_Backup.Backup(szOldID);
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = m_Backup.CreateNewFile(pcszNewID, szOldID);
    QVLOG_PROCESS_ERROR(nRetCode);

    eResult = RLTOOL_OK;
Exit0:
    return eResult;
}

BOOL KRLToolContext::RestoreCharacter(const char* pcszID)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    QVLOG_PROCESS_ERROR(pcszID);

    nRetCode = m_Backup.Restore(pcszID);
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLToolContext::RestoreAllCharacter(DWORD* pdwFailedID)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;
    char szID[12];

    for (const auto& Entry : m_CharacterMgr.m_CharacterMap)
    {
        RLFormatRepresentID(Entry.second.dwRepresentID, szID);
        if (pdwFailedID)
            *pdwFailedID = Entry.second.dwRepresentID;
        // an ID without a backup restores to TRUE; the first failure stops the walk
        nRetCode = m_Backup.Restore(szID);
        QVLOG_PROCESS_ERROR(nRetCode);
    }

    bResult = TRUE;
Exit0:
    return bResult;
}
