#include "tables/KCharacterMgr.h"

#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent_files/KRLRepresentID.h"
#include "standin/base/QVBaseAdditions.h"

#include <map>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

namespace
{

const char* const NPC_TEMPLATE_FILE   = NPC_TEMPLATE_FILE_NAME;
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

// IDs below this (all the game uses) are filed through a table indexed by
// the ID, the others through a map.
const DWORD DIRECT_ID_LIMIT = 1u << 15;

// Called once for each ID as it is first met, while the table is read at
// its row (other cells of the row are then read cheaply).
typedef void (*KFILED_CALLBACK)(int nRow, void* pvArg);

// The represent IDs of the NPC table's templates; an ID's place is its
// index in aMet, the order the IDs were first met.
struct KTEMPLATE_FILING
{
    std::vector<uint32_t>     aDirect;     // index: the ID; its place + 1, 0 while not met
    std::map<DWORD, uint32_t> aOther;      // the other IDs, to their place
    std::vector<KRL_FILED>    aMet;        // by place
    KFILED_CALLBACK           pfnFiled;
    void*                     pvArg;
    int                       nLastRow;    // the last row read

    // fnFiled(place) for every ID filed, ascending
    template <class FILED_FUNCTION>
    void ForEachFiled(FILED_FUNCTION fnFiled) const
    {
        for (DWORD dwRepresentID = 1; dwRepresentID < DIRECT_ID_LIMIT; ++dwRepresentID)
        {
            if (aDirect[dwRepresentID])
                fnFiled(aDirect[dwRepresentID] - 1);
        }
        for (const auto& Other : aOther)
            fnFiled(Other.second);
    }
};

// One row's represent IDs, in column order: the first met of each keeps it.
void FileRow(int nRow, const int* pnRepresentID, void* pvFiling)
{
    KTEMPLATE_FILING* pFiling = (KTEMPLATE_FILING*)pvFiling;

    pFiling->nLastRow = nRow;
    // most of a row's IDs are 0: the others are walked, without a test of
    // each column that would go one way or the other from row to row
    unsigned uColumns = 0;
    for (int n = 0; n < REPRESENT_ID_COLUMNS; ++n)
        uColumns |= (unsigned)(pnRepresentID[n] != 0) << n;
    for (; uColumns; uColumns &= uColumns - 1)
    {
        DWORD    dwRepresentID = (DWORD)pnRepresentID[__builtin_ctz(uColumns)];
        uint32_t uMet          = (uint32_t)pFiling->aMet.size();

        if (dwRepresentID < DIRECT_ID_LIMIT)
        {
            if (pFiling->aDirect[dwRepresentID])
                continue;
            pFiling->aDirect[dwRepresentID] = uMet + 1;
        }
        else if (!pFiling->aOther.try_emplace(dwRepresentID, uMet).second)
            continue;
        pFiling->aMet.push_back(KRL_FILED{dwRepresentID, nRow});
        if (pFiling->pfnFiled)
            pFiling->pfnFiled(nRow, pFiling->pvArg);
    }
}

// Every represent ID the NPC table's data rows (2 to nCounts + 1; nCounts
// GetRowCount() - 2, or -1 when not yet asked for) file, with the row of the
// template that keeps it: the first met, rows first, then columns; returns
// nCounts. The rows are read in one pass where the base library offers it
// (g_ReadTabIntColumns, the stand-in's addition; with the count not asked
// for, to the last data row), else, as with the game's library, cell by
// cell: each of the ten columns of each row once.
int FileTemplates(IQVTableFile* piTabFile, int nCounts, KTEMPLATE_FILING* pFiling, KFILED_CALLBACK pfnFiled,
                  void* pvArg)
{
    static QVREADTABINTCOLUMNS s_pfnReadIntColumns = QV_FIND_BASE_ADDITION(QVREADTABINTCOLUMNS, g_ReadTabIntColumns);
    char                       aszColumn[REPRESENT_ID_COLUMNS][32];
    const char*                apszColumn[REPRESENT_ID_COLUMNS];

    // RepresentID1 to RepresentID10, formatted once rather than per row
    for (int n = 1; n <= REPRESENT_ID_COLUMNS; ++n)
    {
        snprintf(aszColumn[n - 1], sizeof(aszColumn[n - 1]), "%s%d", "RepresentID", n);
        apszColumn[n - 1] = aszColumn[n - 1];
    }

    pFiling->aDirect.assign(DIRECT_ID_LIMIT, 0);
    pFiling->aOther.clear();
    pFiling->aMet.clear();
    pFiling->aMet.reserve(nCounts >= 0 ? (size_t)nCounts : (size_t)DIRECT_ID_LIMIT);
    pFiling->pfnFiled = pfnFiled;
    pFiling->pvArg    = pvArg;
    pFiling->nLastRow = 1;
    if (s_pfnReadIntColumns && nCounts < 0 &&
        s_pfnReadIntColumns(piTabFile, 2, QV_TAB_LAST_DATA_ROW, apszColumn, REPRESENT_ID_COLUMNS, 0, FileRow, pFiling))
        return pFiling->nLastRow - 1;
    if (nCounts < 0)
        nCounts = piTabFile->GetRowCount() - 2;
    if (!s_pfnReadIntColumns ||
        !s_pfnReadIntColumns(piTabFile, 2, nCounts + 1, apszColumn, REPRESENT_ID_COLUMNS, 0, FileRow, pFiling))
    {
        for (int nRow = 2; nRow < nCounts + 2; ++nRow)
        {
            int anRepresentID[REPRESENT_ID_COLUMNS];
            for (int n = 0; n < REPRESENT_ID_COLUMNS; ++n)
                piTabFile->ReadInt(nRow, apszColumn[n], 0, &anRepresentID[n], 1);
            FileRow(nRow, anRepresentID, pFiling);
        }
    }
    return nCounts;
}

// The names of the templates as they are filed, by place.
struct KNAME_READING
{
    IQVTableFile*         piTabFile;
    KCHARACTER_NAMES*     pNames;
    BOOL                  bTitles;      // the titles are read too
    std::vector<uint32_t> aName;        // by place: the name's offset in pNames->strText
    std::vector<uint32_t> aTitle;       // by place, with titles: the title's
    int                   nLastRow;     // the row the last name was read from
};

void ReadFiledName(int nRow, void* pvReading)
{
    KNAME_READING* pReading = (KNAME_READING*)pvReading;
    std::string&   strText  = pReading->pNames->strText;
    char           szName[sizeof(((KCHARACTER_INFO*)0)->szName)];
    char           szTitle[sizeof(((KCHARACTER_INFO*)0)->szTitle)];

    // a row that files several IDs is read once
    if (nRow != pReading->nLastRow)
    {
        ReadName(pReading->piTabFile, nRow, szName);
        pReading->aName.push_back((uint32_t)strText.size());
        strText.append(szName, strlen(szName) + 1);
        if (pReading->bTitles)
        {
            pReading->piTabFile->ReadString(nRow, "Title", "", szTitle, sizeof(szTitle), 1);
            pReading->aTitle.push_back((uint32_t)strText.size());
            strText.append(szTitle, strlen(szTitle) + 1);
        }
        pReading->nLastRow = nRow;
    }
    else
    {
        pReading->aName.push_back(pReading->aName.back());
        if (pReading->bTitles)
            pReading->aTitle.push_back(pReading->aTitle.back());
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
    BOOL             bResult   = FALSE;
    IQVTableFile*    piTabFile = NULL;
    char             szFileName[MAX_PATH];
    KTEMPLATE_FILING Filing;
    std::vector<const KCHARACTER_INFO*> aReadRow;   // by row: its record as read, once read

    snprintf(szFileName, sizeof(szFileName), "%s", NPC_TEMPLATE_FILE);

    piTabFile = g_OpenTabFile(szFileName, 0, 0);
    QVLOG_PROCESS_ERROR(piTabFile);

    piTabFile->Prepare(0);

    // row 1 holds the column names and the reader's last row is not data
    m_nCounts = piTabFile->GetRowCount() - 2;
    QVLOG_PROCESS_ERROR(m_nCounts > 0);

    FileTemplates(piTabFile, m_nCounts, &Filing, NULL, NULL);

    // the records go into the map in ascending order, each at its end: no
    // search down the tree, and the records lie in memory in the order they
    // are walked; value-initialised, every field is zero, as the table's
    // defaults are. A row that files several IDs is read once, for the
    // first of them, and copied for the others.
    aReadRow.assign((size_t)m_nCounts + 2, NULL);
    Filing.ForEachFiled([&](uint32_t uMet) {
        const KRL_FILED&        Filed = Filing.aMet[uMet];
        auto                    it    = m_CharacterMap.try_emplace(m_CharacterMap.end(), Filed.dwRepresentID);
        const KCHARACTER_INFO*& pRead = aReadRow[(size_t)Filed.nRow];
        if (pRead)
            it->second = *pRead;
        else
        {
            ReadCharacter(piTabFile, Filed.nRow, &it->second);
            pRead = &it->second;
        }
        it->second.dwRepresentID = Filed.dwRepresentID;
    });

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
    BOOL             bResult   = FALSE;
    IQVTableFile*    piTabFile = NULL;
    int              nCounts   = 0;
    char             szFileName[MAX_PATH];
    KTEMPLATE_FILING Filing;
    KNAME_READING    Reading;

    QVLOG_PROCESS_ERROR(pNames);
    pNames->aEntry.clear();
    pNames->aTitle.clear();
    pNames->strText.clear();

    snprintf(szFileName, sizeof(szFileName), "%s", NPC_TEMPLATE_FILE);

    piTabFile = g_OpenTabFile(szFileName, 0, 0);
    QVLOG_PROCESS_ERROR(piTabFile);

    piTabFile->Prepare(0);

    // each name is read as its template is filed, once for a row that
    // files several IDs; the same reads count the rows LoadNpcTemplate reads
    Reading.piTabFile = piTabFile;
    Reading.pNames    = pNames;
    Reading.bTitles   = bTitles;
    Reading.nLastRow  = 0;
    // the count is known only after the pass: room for a name under every
    // ID the game uses (pages never written cost nothing)
    Reading.aName.reserve(DIRECT_ID_LIMIT);
    if (bTitles)
        Reading.aTitle.reserve(DIRECT_ID_LIMIT);
    pNames->strText.reserve(DIRECT_ID_LIMIT * 16);
    nCounts = FileTemplates(piTabFile, -1, &Filing, ReadFiledName, &Reading);
    QVLOG_PROCESS_ERROR(nCounts > 0);

    pNames->aEntry.reserve(Filing.aMet.size());
    if (bTitles)
        pNames->aTitle.reserve(Filing.aMet.size());
    Filing.ForEachFiled([&](uint32_t uMet) {
        pNames->aEntry.push_back(KCHARACTER_NAMES::ENTRY{Filing.aMet[uMet].dwRepresentID, Reading.aName[uMet]});
        if (bTitles)
            pNames->aTitle.push_back(Reading.aTitle[uMet]);
    });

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
        pNames->aTitle.clear();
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

std::vector<DWORD> KCharacterMgr::GetRepresentIDs() const
{
    std::vector<DWORD> aID;

    aID.reserve(m_CharacterMap.size());
    for (const auto& Entry : m_CharacterMap)
        aID.push_back(Entry.first);
    return aID;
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

KCHARACTER_INFO* KCharacterMgr::FindNextCharacter(const char* pcszName, DWORD dwAfterID)
{
    KCHARACTER_INFO* pResult = NULL;

    QVLOG_PROCESS_ERROR(pcszName);

    for (auto it = m_CharacterMap.upper_bound(dwAfterID); it != m_CharacterMap.end() && !pResult; ++it)
        if (strcmp(it->second.szName, pcszName) == 0)
            pResult = &it->second;
    // round again from the start, up to and with dwAfterID
    for (auto it = m_CharacterMap.begin(); it != m_CharacterMap.end() && it->first <= dwAfterID && !pResult; ++it)
        if (strcmp(it->second.szName, pcszName) == 0)
            pResult = &it->second;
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
