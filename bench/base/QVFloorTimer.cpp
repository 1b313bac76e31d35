// The floor of the game's path on the full-size demo client: the base
// library's own work that a listing of the character list cannot avoid with
// the game's library, timed alone, so that rltool list and the viewer's list
// fill can be measured against it, natively and under Wine. Not a test.
//   democlient CLIENT --full
//   base_floor_timer CLIENT [ROUNDS [WORK]]
//   base_floor_timer CLIENT --process WORK
// (any client does; the figures in docs/game-path.md are the full one's)
// Each round registers the client's packages afresh (not timed), so that
// its first existence check files their names, as a program's does, then
// times, one after the other:
// - floor exist: g_IsFileExist for each represent ID 1 .. 29,999 that has
//   no regular file at its represent path below the client folder (the
//   loose files are found there without asking);
// - floor table: the tables' cells a listing reads: NpcTemplate.tab opened,
//   its rows counted, RepresentID1 .. RepresentID10 of rows 2 .. H - 1
//   with ReadInt, the Name of each row that files an ID first with
//   ReadString, released; RelationForce.tab's ID and Name of each row;
// - exist: g_IsFileExist for every represent ID (what the character list
//   asks when it asks for each ID; the names filed by then);
// - file set: GetRLFileSet, the programs' own way to the same answers (on
//   the game's surface the represent folders listed on disk, the library
//   asked for the rest; with the stand-in's listing one listing), beside
//   the floor's existence checks.
// The paths and the rows that file an ID are found before the rounds.
// It prints the medians, and "floor" (floor exist + floor table) per round;
// with WORK, it also writes there what it found (the represent paths
// without a loose file, then the rows whose Name is read, one a line).
// --process is the floor as a whole program, to be timed from outside as
// rltool list is, its process's start and end included: it reads WORK,
// sets the client up and makes the floor's calls once, and prints nothing.
#include "client/QVClientSetup.h"
#include "client/QVSystem.h"
#include "platform/QVBase.h"
#include "represent_files/KRLFilePath.h"

#include <algorithm>
#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace
{

const int LAST_ID           = 29999;
const int REPRESENT_COLUMNS = 10;

double Now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> aValue)
{
    std::sort(aValue.begin(), aValue.end());
    return aValue[aValue.size() / 2];
}

// What the rounds ask, found once before them.
struct KFLOOR_WORK
{
    std::vector<std::string> aPath;        // every ID's represent path
    std::vector<std::string> aUnloosePath; // those without a loose file
    std::vector<char>        aNameRow;     // by row: its Name is read
    char                     aszColumn[REPRESENT_COLUMNS][32];
    int                      nCells;
    int                      nNames;
};

BOOL FindWork(const std::string& strClient, KFLOOR_WORK* pWork)
{
    char szPath[MAX_PATH];
    for (int nID = 1; nID <= LAST_ID; ++nID)
    {
        if (!GetRLFilePath(std::to_string(nID).c_str(), szPath))
            return FALSE;
        pWork->aPath.push_back(szPath);
        // a regular file there, as the programs open a file by name
        FILE* pFile = QVOpenFileForReading((strClient + "/" + szPath).c_str(), NULL);
        if (pFile)
            fclose(pFile);
        else
            pWork->aUnloosePath.push_back(szPath);
    }
    for (int n = 0; n < REPRESENT_COLUMNS; ++n)
        snprintf(pWork->aszColumn[n], sizeof(pWork->aszColumn[n]), "RepresentID%d", n + 1);

    // the rows that file an ID first: rows first, then columns
    IQVTableFile* piTab = g_OpenTabFile("settings/NpcTemplate.tab", 0, 0);
    if (!piTab)
        return FALSE;
    piTab->Prepare(0);
    int               nRows = piTab->GetRowCount();
    std::vector<char> aFiled(1 << 20, 0);
    pWork->aNameRow.assign((size_t)nRows + 1, 0);
    pWork->nCells = 0;
    pWork->nNames = 0;
    for (int nRow = 2; nRow < nRows; ++nRow)
    {
        for (int n = 0; n < REPRESENT_COLUMNS; ++n)
        {
            int nID = 0;
            piTab->ReadInt(nRow, pWork->aszColumn[n], 0, &nID, 1);
            ++pWork->nCells;
            if (nID > 0 && nID < (int)aFiled.size() && !aFiled[nID])
            {
                aFiled[nID] = 1;
                pWork->aNameRow[nRow] = 1;
            }
        }
        pWork->nNames += pWork->aNameRow[nRow];
    }
    piTab->Release();
    return TRUE;
}

int CountFound(const std::vector<std::string>& aPath)
{
    int nFound = 0;
    for (const std::string& strPath : aPath)
        nFound += g_IsFileExist(strPath.c_str()) ? 1 : 0;
    return nFound;
}

BOOL ReadTables(const KFLOOR_WORK& Work)
{
    char          szText[256];
    int           nValue = 0;
    IQVTableFile* piTab  = g_OpenTabFile("settings/NpcTemplate.tab", 0, 0);
    if (!piTab)
        return FALSE;
    piTab->Prepare(0);
    int nRows = piTab->GetRowCount();
    for (int nRow = 2; nRow < nRows; ++nRow)
    {
        for (int n = 0; n < REPRESENT_COLUMNS; ++n)
            piTab->ReadInt(nRow, Work.aszColumn[n], 0, &nValue, 1);
        if (Work.aNameRow[nRow])
            piTab->ReadString(nRow, "Name", "", szText, 128, 1);
    }
    piTab->Release();

    piTab = g_OpenTabFile("settings/RelationForce.tab", 0, 0);
    if (!piTab)
        return FALSE;
    piTab->Prepare(0);
    nRows = piTab->GetRowCount();
    for (int nRow = 2; nRow < nRows; ++nRow)
    {
        piTab->ReadInt(nRow, "ID", 0, &nValue, 1);
        piTab->ReadString(nRow, "Name", "", szText, 256, 1);
    }
    piTab->Release();
    return TRUE;
}

BOOL WriteWork(const char* pcszWork, const KFLOOR_WORK& Work)
{
    FILE* pFile = fopen(pcszWork, "w");
    if (!pFile)
        return FALSE;
    for (const std::string& strPath : Work.aUnloosePath)
        fprintf(pFile, "%s\n", strPath.c_str());
    for (size_t uRow = 0; uRow < Work.aNameRow.size(); ++uRow)
        if (Work.aNameRow[uRow])
            fprintf(pFile, "%u\n", (unsigned)uRow);
    return fclose(pFile) == 0;
}

BOOL ReadWork(const char* pcszWork, KFLOOR_WORK* pWork)
{
    char  szLine[MAX_PATH];
    FILE* pFile = fopen(pcszWork, "r");
    if (!pFile)
        return FALSE;
    while (fgets(szLine, sizeof(szLine), pFile))
    {
        szLine[strcspn(szLine, "\r\n")] = '\0';
        if (strchr(szLine, '/'))
        {
            pWork->aUnloosePath.push_back(szLine);
            continue;
        }
        size_t uRow = (size_t)strtoul(szLine, NULL, 10);
        if (uRow >= pWork->aNameRow.size())
            pWork->aNameRow.resize(uRow + 1, 0);
        pWork->aNameRow[uRow] = 1;
    }
    fclose(pFile);
    for (int n = 0; n < REPRESENT_COLUMNS; ++n)
        snprintf(pWork->aszColumn[n], sizeof(pWork->aszColumn[n]), "RepresentID%d", n + 1);
    // rows past the last one listed file no ID first
    pWork->aNameRow.resize(1 << 20, 0);
    return !pWork->aUnloosePath.empty();
}

// The floor as a program: the work read, the client set up, the calls made.
int RunProcess(const std::string& strFolder, const char* pcszWork)
{
    KFLOOR_WORK Work;
    if (!ReadWork(pcszWork, &Work))
    {
        fprintf(stderr, "base_floor_timer: %s holds no work (base_floor_timer CLIENT 1 WORK writes it)\n", pcszWork);
        return 2;
    }
    ResetClientFiles((strFolder + "/").c_str());
    InitPackageFiles();
    CountFound(Work.aUnloosePath);
    if (!ReadTables(Work))
        return 2;
    ReleaseClientFiles();
    return 0;
}

}  // namespace

int main(int nArgc, char** ppszArgv)
{
    if (nArgc < 2)
    {
        fprintf(stderr, "usage: base_floor_timer CLIENT [ROUNDS [WORK]] | CLIENT --process WORK (CLIENT from democlient CLIENT --full)\n");
        return 2;
    }
    std::string strFolder = ppszArgv[1];
    if (nArgc > 3 && strcmp(ppszArgv[2], "--process") == 0)
        return RunProcess(strFolder, ppszArgv[3]);
    int         nRounds   = nArgc > 2 ? atoi(ppszArgv[2]) : 5;
    KFLOOR_WORK Work;
    if (nRounds < 1)
        nRounds = 1;

    ResetClientFiles((strFolder + "/").c_str());
    if (!FindWork(strFolder, &Work))
    {
        fprintf(stderr, "base_floor_timer: %s is no client with settings/NpcTemplate.tab\n", strFolder.c_str());
        return 2;
    }
    if (nArgc > 3 && !WriteWork(ppszArgv[3], Work))
    {
        fprintf(stderr, "base_floor_timer: cannot write %s\n", ppszArgv[3]);
        return 2;
    }

    std::vector<double> aExist, aFloorExist, aFloorTable, aFloor, aFileSet;
    std::vector<char>   aExisted;
    int                 nFound      = 0;
    int                 nFloorFound = 0;
    for (int nRound = 0; nRound < nRounds; ++nRound)
    {
        ResetClientFiles((strFolder + "/").c_str());
        InitPackageFiles();
        double dStart = Now();
        nFloorFound = CountFound(Work.aUnloosePath);
        double dFloorExist = Now();
        if (!ReadTables(Work))
            return 2;
        double dFloorTable = Now();
        nFound = CountFound(Work.aPath);
        double dEnd = Now();
        if (!GetRLFileSet(LAST_ID, &aExisted))
            return 2;
        aFileSet.push_back(Now() - dEnd);
        aFloorExist.push_back(dFloorExist - dStart);
        aFloorTable.push_back(dFloorTable - dFloorExist);
        aFloor.push_back(dFloorTable - dStart);
        aExist.push_back(dEnd - dFloorTable);
    }
    printf("exist: %d checks, %d found: median %.2f ms\n", LAST_ID, nFound, Median(aExist));
    printf("floor exist: %d checks (no loose file), %d found: median %.2f ms\n", (int)Work.aUnloosePath.size(),
           nFloorFound, Median(aFloorExist));
    printf("floor table: %d ReadInt, %d names, and the force table: median %.2f ms\n", Work.nCells, Work.nNames,
           Median(aFloorTable));
    printf("file set: GetRLFileSet, %d found: median %.2f ms\n", (int)std::count(aExisted.begin() + 1, aExisted.end(), 1),
           Median(aFileSet));
    printf("floor: median %.2f ms over %d rounds\n", Median(aFloor), nRounds);
    ReleaseClientFiles();
    return 0;
}
