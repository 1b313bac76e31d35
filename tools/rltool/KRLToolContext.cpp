#include "tools/rltool/KRLToolContext.h"

#include "platform/QVBase.h"
#include "platform/QVCheck.h"


KRLToolContext::KRLToolContext()
    : m_pRepresent(NULL)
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

    // a later Init adds to the context of the first; the context is
    // rltool's alone: one made by someone else is not taken over
    if (m_pRepresent == NULL)
    {
        QVLOG_PROCESS_ERROR(s_pRepresent == NULL);

        nRetCode = KRepresent::Init();
        QVLOG_PROCESS_ERROR(nRetCode);
        m_pRepresent = s_pRepresent;
    }

    if (bLoadTable)
    {
        nRetCode = m_pRepresent->m_CharacterMgr.Init();
        QVLOG_PROCESS_ERROR(nRetCode);
    }
    if (bBackupStore)
    {
        nRetCode = m_pRepresent->m_Backup.Init();
        QVLOG_PROCESS_ERROR(nRetCode);
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

void KRLToolContext::UnInit()
{
    if (m_pRepresent == NULL)
        return;

    // the context is rltool's own (Init refuses another's)
    KRepresent::UnInit();
    m_pRepresent = NULL;
}

RLTOOL_RESULT KRLToolContext::ReplaceCharacter(const char* pcszOldID, const char* pcszNewID)
{
    RLTOOL_RESULT    eResult    = RLTOOL_FAILED;
    int              nRetCode   = FALSE;
    KCHARACTER_INFO* pCharacter = NULL;

    QVLOG_PROCESS_ERROR(m_pRepresent);
    QVLOG_PROCESS_ERROR(pcszOldID);
    QVLOG_PROCESS_ERROR(pcszNewID);

    // the viewer would quietly do nothing here; rltool says so by its status
    pCharacter = m_pRepresent->m_CharacterMgr.GetCharacter(pcszOldID);
    if (!pCharacter || !m_pRepresent->m_CharacterMgr.GetCharacter(pcszNewID))
    {
        eResult = RLTOOL_NOTHING;
        goto Exit0;
    }

    // OLD is the NPC shown, as when the viewer's user replaces it
    m_pRepresent->m_Character.m_pCharacter = pCharacter;
    nRetCode = m_pRepresent->ReplaceCharacter(pcszNewID);
    m_pRepresent->m_Character.m_pCharacter = NULL;
    QV_PROCESS_ERROR(nRetCode);

    eResult = RLTOOL_OK;
Exit0:
    return eResult;
}

BOOL KRLToolContext::RestoreCharacter(const char* pcszID, BOOL bForce, BOOL* pbKept)
{
    BOOL bResult = FALSE;

    QVLOG_PROCESS_ERROR(m_pRepresent);

    bResult = m_pRepresent->RestoreCharacter(pcszID, bForce, pbKept);
Exit0:
    return bResult;
}

BOOL KRLToolContext::RestoreAllCharacter(DWORD* pdwFailedID, std::vector<DWORD>* paKeptID)
{
    BOOL bResult = FALSE;

    QVLOG_PROCESS_ERROR(m_pRepresent);

    bResult = m_pRepresent->RestoreAllCharacter(pdwFailedID, paKeptID);
Exit0:
    return bResult;
}
