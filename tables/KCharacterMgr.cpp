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

// A template's name from its row: what its record holds and the character
// list shows.
void ReadName(IQVTableFile* piTabFile, int nRow, char (&szName)[sizeof(((KCHARACTER_INFO*)0)->szName)])
{
    piTabFile->ReadString(nRow, "Name", "", szName, sizeof(szName), 1);
}

// The fields of a template's record from its row (the represent ID is
// the caller's); fields left zero where a cell is missing.
void ReadCharacter(IQVTableFile* piTabFile, int nRow, KCHARACTER_INFO* pInfo)
{
    piTabFile->ReadInt(nRow, "ID", 0, &pInfo->nID, 1);
    ReadName(piTabFile, nRow, pInfo->szName);
    piTabFile->ReadString(nRow, "Title", "", pInfo->szTitle, sizeof(pInfo->szTitle), 1);
    piTabFile->ReadString(nRow, "MapName", "", pInfo->szMapName, sizeof(pInfo->szMapName), 1);
    piTabFile->ReadInt(nRow, "ForceID", 0, &pInfo->nForceID, 1);
    piTabFile->ReadInt(nRow, "Species", 0, &pInfo->nSpecies, 1);
    piTabFile->ReadInt(nRow, "Level", 0, &pInfo->nLevel, 1);
    piTabFile->ReadInt(nRow, "MaxLife", 0, &pInfo->nMaxLife, 1);
    piTabFile->ReadInt(nRow, "MaxMana", 0, &pInfo->nMaxMana, 1);
}

// A represent ID and the row of the template filed under it.
struct KRL_FILED
{
    DWORD dwRepresentID;
    int   nRow;
};

// Every represent ID the NPC table's data rows (2 to nCounts + 1) file, in
// ascending order, with the row of the template that keeps it.
void FileTemplates(IQVTableFile* piTabFile, int nCounts, std::vector<KRL_FILED>* pFiled)
{
    char aszColumn[REPRESENT_ID_COLUMNS][32];
    // (represent ID << 32) | (row - 2) * 10 + column index
    std::vector<uint64_t> aFiling;

    // RepresentID1 to RepresentID10, formatted once rather than per row
    for (int n = 1; n <= REPRESENT_ID_COLUMNS; ++n)
        snprintf(aszColumn[n - 1], sizeof(aszColumn[n - 1]), "%s%d", "RepresentID", n);

    // First every row's represent IDs, each with where it was met (rows
    // first, then columns); sorted, the first of each ID is the template
    // filed under it, so a later one never takes the ID
    aFiling.reserve((size_t)nCounts * 2);
    for (int nRow = 2; nRow < nCounts + 2; ++nRow)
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

    pFiled->clear();
    pFiled->reserve(aFiling.size());
    for (size_t i = 0; i < aFiling.size(); ++i)
    {
        DWORD dwRepresentID = (DWORD)(aFiling[i] >> 32);
        assert(dwRepresentID != 0);   // a row's empty IDs are never filed
        if (!pFiled->empty() && pFiled->back().dwRepresentID == dwRepresentID)
            continue;
        pFiled->push_back(KRL_FILED{dwRepresentID, (int)((aFiling[i] & 0xFFFFFFFFu) / REPRESENT_ID_COLUMNS) + 2});
    }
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
    BOOL                   bResult   = FALSE;
    IQVTableFile*          piTabFile = NULL;
    char                   szFileName[MAX_PATH];
    std::vector<KRL_FILED> aFiled;

    snprintf(szFileName, sizeof(szFileName), "%s", NPC_TEMPLATE_FILE);

    piTabFile = g_OpenTabFile(szFileName, 0, 0);
    QVLOG_PROCESS_ERROR(piTabFile);

    piTabFile->Prepare(0);

    // row 1 holds the column names and the reader's last row is not data
    m_nCounts = piTabFile->GetRowCount() - 2;
    QVLOG_PROCESS_ERROR(m_nCounts > 0);

    FileTemplates(piTabFile, m_nCounts, &aFiled);

    // the records go into the map in ascending order, each at its end: no
    // search down the tree, and the records lie in memory in the order they
    // are walked; value-initialised, every field is zero, as the table's
    // defaults are
    for (const KRL_FILED& Filed : aFiled)
    {
        auto it = m_CharacterMap.try_emplace(m_CharacterMap.end(), Filed.dwRepresentID);
        ReadCharacter(piTabFile, Filed.nRow, &it->second);
        it->second.dwRepresentID = Filed.dwRepresentID;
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

BOOL LoadCharacterNames(KCHARACTER_NAMES* pNames, BOOL bTitles)
{
    BOOL                   bResult   = FALSE;
    IQVTableFile*          piTabFile = NULL;
    int                    nCounts   = 0;
    char                   szFileName[MAX_PATH];
    std::vector<KRL_FILED> aFiled;
    char                   szName[sizeof(((KCHARACTER_INFO*)0)->szName)];
    char                   szTitle[sizeof(((KCHARACTER_INFO*)0)->szTitle)];

    QVLOG_PROCESS_ERROR(pNames);
    pNames->aEntry.clear();
    pNames->strText.clear();

    snprintf(szFileName, sizeof(szFileName), "%s", NPC_TEMPLATE_FILE);

    piTabFile = g_OpenTabFile(szFileName, 0, 0);
    QVLOG_PROCESS_ERROR(piTabFile);

    piTabFile->Prepare(0);

    // the rows LoadNpcTemplate reads
    nCounts = piTabFile->GetRowCount() - 2;
    QVLOG_PROCESS_ERROR(nCounts > 0);

    FileTemplates(piTabFile, nCounts, &aFiled);

    pNames->aEntry.reserve(aFiled.size());
    pNames->strText.reserve(aFiled.size() * 16);
    for (const KRL_FILED& Filed : aFiled)
    {
        uint32_t uName = (uint32_t)pNames->strText.size();
        ReadName(piTabFile, Filed.nRow, szName);
        pNames->strText.append(szName, strlen(szName) + 1);
        pNames->aEntry.push_back(KCHARACTER_NAMES::ENTRY{Filed.dwRepresentID, uName, uName + (uint32_t)strlen(szName)});
        if (bTitles)
        {
            piTabFile->ReadString(Filed.nRow, "Title", "", szTitle, sizeof(szTitle), 1);
            pNames->aEntry.back().uTitle = (uint32_t)pNames->strText.size();
            pNames->strText.append(szTitle, strlen(szTitle) + 1);
        }
    }

    bResult = TRUE;
Exit0:
    if (piTabFile)
    {
        piTabFile->Release();
        piTabFile = NULL;
    }
    if (!bResult && pNames)
    {
        pNames->aEntry.clear();
        pNames->strText.clear();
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
