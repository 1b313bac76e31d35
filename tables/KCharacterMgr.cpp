#include "tables/KCharacterMgr.h"

#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent_files/KRLRepresentID.h"

#include <algorithm>
#include <assert.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <utility>
#include <vector>

namespace
{

const char* const NPC_TEMPLATE_FILE   = "settings/NpcTemplate.tab";
const char* const FORCE_RELATION_FILE = "settings/RelationForce.tab";
const int         REPRESENT_ID_COLUMNS = 10;

// The fields of a template's record from its row (the represent ID is
// the caller's); fields left zero where a cell is missing.
void ReadCharacter(IQVTableFile* piTabFile, int nRow, KCHARACTER_INFO* pInfo)
{
    piTabFile->ReadInt(nRow, "ID", 0, &pInfo->nID, 1);
    piTabFile->ReadString(nRow, "Name", "", pInfo->szName, sizeof(pInfo->szName), 1);
    piTabFile->ReadString(nRow, "Title", "", pInfo->szTitle, sizeof(pInfo->szTitle), 1);
    piTabFile->ReadString(nRow, "MapName", "", pInfo->szMapName, sizeof(pInfo->szMapName), 1);
    piTabFile->ReadInt(nRow, "ForceID", 0, &pInfo->nForceID, 1);
    piTabFile->ReadInt(nRow, "Species", 0, &pInfo->nSpecies, 1);
    piTabFile->ReadInt(nRow, "Level", 0, &pInfo->nLevel, 1);
    piTabFile->ReadInt(nRow, "MaxLife", 0, &pInfo->nMaxLife, 1);
    piTabFile->ReadInt(nRow, "MaxMana", 0, &pInfo->nMaxMana, 1);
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
    // (represent ID << 32) | (row - 2) * 10 + column index
    std::vector<uint64_t> aFiling;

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

    // First every row's represent IDs, each with where it was met (rows
    // first, then columns); sorted, the first of each ID is the template
    // filed under it. The records then go into the map in ascending order,
    // each at its end: no search down the tree, and the records lie in
    // memory in the order they are walked.
    aFiling.reserve((size_t)m_nCounts * 2);
    for (nRow = 2; nRow < m_nCounts + 2; ++nRow)
    {
        for (int n = 1; n <= REPRESENT_ID_COLUMNS; ++n)
        {
            int nRepresentID = 0;

            piTabFile->ReadInt(nRow, aszColumn[n - 1], 0, &nRepresentID, 1);
            if (nRepresentID == 0)
                continue;
            aFiling.push_back(((uint64_t)(DWORD)nRepresentID << 32) | ((uint64_t)(nRow - 2) * REPRESENT_ID_COLUMNS + (n - 1)));
        }
    }
    std::sort(aFiling.begin(), aFiling.end());

    for (size_t i = 0; i < aFiling.size(); ++i)
    {
        DWORD dwRepresentID = (DWORD)(aFiling[i] >> 32);
        assert(dwRepresentID != 0);   // a row's empty IDs are never filed
        nRow = (int)((aFiling[i] & 0xFFFFFFFFu) / REPRESENT_ID_COLUMNS) + 2;

        // value-initialised: every field zero, as the table's defaults are;
        // the map grows only for an ID not filed yet, so the template met
        // first keeps the ID and a later one never overwrites its record
        size_t uFiled = m_CharacterMap.size();
        auto   it     = m_CharacterMap.try_emplace(m_CharacterMap.end(), dwRepresentID);
        if (m_CharacterMap.size() == uFiled)
            continue;
        ReadCharacter(piTabFile, nRow, &it->second);
        it->second.dwRepresentID = dwRepresentID;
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
    dwKey = (DWORD)RLStringToInteger(pcszRepresentID);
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
