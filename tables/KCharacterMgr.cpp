#include "tables/KCharacterMgr.h"

#include "platform/QVBase.h"
#include "platform/QVCheck.h"

#include <iterator>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace
{

const char* const NPC_TEMPLATE_FILE   = "settings/NpcTemplate.tab";
const char* const FORCE_RELATION_FILE = "settings/RelationForce.tab";
const int         REPRESENT_ID_COLUMNS = 10;

// The decimal conversion the IDs travel with: optional white space and sign,
// digits up to the first non-digit, 0 without digits. Out-of-range text is
// clamped to the int range on every build, whatever the size of long.
int ToInteger(const char* pcszText)
{
    long long llValue = strtoll(pcszText, NULL, 10);
    if (llValue > INT_MAX)
        llValue = INT_MAX;
    if (llValue < INT_MIN)
        llValue = INT_MIN;
    return (int)llValue;
}

}  // namespace

KCharacterMgr::KCharacterMgr() : m_nCounts(0)
{
}

KCharacterMgr::~KCharacterMgr()
{
}

BOOL KCharacterMgr::Init()
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    nRetCode = LoadNpcTemplate();
    QVLOG_PROCESS_ERROR(nRetCode);

    // a missing force table fails start-up but leaves the NPC records loaded
    nRetCode = LoadForceRelation();
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

void KCharacterMgr::UnInit()
{
    m_CharacterMap.clear();
    m_ForceMap.clear();
    m_nCounts = 0;
}

BOOL KCharacterMgr::LoadNpcTemplate()
{
    BOOL          bResult   = FALSE;
    IQVTableFile* piTabFile = NULL;
    int           nRow      = 2;
    char          szFileName[MAX_PATH];
    char          aszColumn[REPRESENT_ID_COLUMNS][32];

    snprintf(szFileName, sizeof(szFileName), "%s", NPC_TEMPLATE_FILE);

    // RepresentID1 to RepresentID10, formatted once rather than per row
    for (int n = 1; n <= REPRESENT_ID_COLUMNS; ++n)
        snprintf(aszColumn[n - 1], sizeof(aszColumn[n - 1]), "%s%d", "RepresentID", n);

    piTabFile = g_OpenTabFile(szFileName, 0, 0);
    QVLOG_PROCESS_ERROR(piTabFile);

    piTabFile->Prepare(0);

    // row 1 holds the column names and the reader's last row is not data
    m_nCounts = piTabFile->GetRowCount() - 2;
    QVLOG_PROCESS_ERROR(m_nCounts > 0);

    // represent IDs mostly ascend with the rows: the place after the last
    // one filed is tried first, which spares the search down the tree
    for (auto itHint = m_CharacterMap.end(); nRow < m_nCounts + 2; ++nRow)
    {
        KCHARACTER_INFO CharacterInfo;
        memset(&CharacterInfo, 0, sizeof(CharacterInfo));

        piTabFile->ReadInt(nRow, "ID", 0, &CharacterInfo.nID, 1);
        piTabFile->ReadString(nRow, "Name", "", CharacterInfo.szName, sizeof(CharacterInfo.szName), 1);
        piTabFile->ReadString(nRow, "Title", "", CharacterInfo.szTitle, sizeof(CharacterInfo.szTitle), 1);
        piTabFile->ReadString(nRow, "MapName", "", CharacterInfo.szMapName, sizeof(CharacterInfo.szMapName), 1);
        piTabFile->ReadInt(nRow, "ForceID", 0, &CharacterInfo.nForceID, 1);
        piTabFile->ReadInt(nRow, "Species", 0, &CharacterInfo.nSpecies, 1);
        piTabFile->ReadInt(nRow, "Level", 0, &CharacterInfo.nLevel, 1);
        piTabFile->ReadInt(nRow, "MaxLife", 0, &CharacterInfo.nMaxLife, 1);
        piTabFile->ReadInt(nRow, "MaxMana", 0, &CharacterInfo.nMaxMana, 1);

        for (int n = 1; n <= REPRESENT_ID_COLUMNS; ++n)
        {
            int nRepresentID = 0;

            piTabFile->ReadInt(nRow, aszColumn[n - 1], 0, &nRepresentID, 1);

            CharacterInfo.dwRepresentID = (DWORD)nRepresentID;
            if (CharacterInfo.dwRepresentID == 0)
                continue;
            // the record already filed under the ID stays: the first
            // template met wins
            itHint = std::next(m_CharacterMap.try_emplace(itHint, CharacterInfo.dwRepresentID, CharacterInfo));
        }
    }

    bResult = TRUE;
Exit0:
    if (piTabFile)
    {
        piTabFile->Release();
        piTabFile = NULL;
    }
    if (!bResult)
    {
        m_CharacterMap.clear();
        m_nCounts = 0;
    }
    return bResult;
}

BOOL KCharacterMgr::LoadForceRelation()
{
    BOOL          bResult   = FALSE;
    IQVTableFile* piTabFile = NULL;
    int           nCounts   = 0;
    char          szFileName[MAX_PATH];

    snprintf(szFileName, sizeof(szFileName), "%s", FORCE_RELATION_FILE);

    piTabFile = g_OpenTabFile(szFileName, 0, 0);
    QVLOG_PROCESS_ERROR(piTabFile);

    piTabFile->Prepare(0);

    nCounts = piTabFile->GetRowCount() - 2;
    QVLOG_PROCESS_ERROR(nCounts > 0);

    for (int nRow = 2; nRow < nCounts + 2; ++nRow)
    {
        KFORCE_INFO ForceInfo;
        int         nForceID = 0;

        memset(&ForceInfo, 0, sizeof(ForceInfo));

        piTabFile->ReadInt(nRow, "ID", 0, &nForceID, 1);
        piTabFile->ReadString(nRow, "Name", "", ForceInfo.szName, sizeof(ForceInfo.szName), 1);

        // a row without an ID is filed under 0
        ForceInfo.dwID = (DWORD)nForceID;
        m_ForceMap.try_emplace(ForceInfo.dwID, ForceInfo);
    }

    bResult = TRUE;
Exit0:
    if (piTabFile)
    {
        piTabFile->Release();
        piTabFile = NULL;
    }
    if (!bResult)
        m_ForceMap.clear();
    return bResult;
}

KCHARACTER_INFO* KCharacterMgr::GetCharacter(const char* pcszRepresentID)
{
    KCHARACTER_INFO* pResult = NULL;
    DWORD            dwKey   = 0;

    QVLOG_PROCESS_ERROR(pcszRepresentID);

    QV_PROCESS_ERROR(!m_CharacterMap.empty());

    // "-1" is the key 4294967295, as the represent ID travels as a DWORD
    dwKey = (DWORD)ToInteger(pcszRepresentID);
    {
        auto it = m_CharacterMap.find(dwKey);
        QV_PROCESS_ERROR(it != m_CharacterMap.end());
        pResult = &it->second;
    }
Exit0:
    return pResult;
}

KCHARACTER_INFO* KCharacterMgr::FindCharacter(const char* pcszName)
{
    KCHARACTER_INFO* pResult = NULL;

    QVLOG_PROCESS_ERROR(pcszName);

    for (auto& Entry : m_CharacterMap)
    {
        if (strcmp(Entry.second.szName, pcszName) == 0)
        {
            pResult = &Entry.second;
            break;
        }
    }
Exit0:
    return pResult;
}

const char* KCharacterMgr::GetForceName(DWORD dwForceID)
{
    auto it = m_ForceMap.find(dwForceID);
    if (it == m_ForceMap.end())
        return NULL;
    return it->second.szName;
}
