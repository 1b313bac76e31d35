// The character table and the represent file store on the full-size demo
// client (30,000 NPC rows x 60 columns, 200 forces, 20,000 represent files
// in 4 packages, 2,000 loose). Figures: KCharacterMgr::Init (target
// <= 80 ms), the heap the loaded tables hold against the table files' size
// (target <= 2x), and the character list's answers for its 29,999 IDs, one
// question per ID and as the list takes them. ./dev bench runs it on both
// paths (the stand-in, and the game's surface in its place).
#include "client/QVClientSetup.h"
#include "platform/QVBase.h"
#include "represent_files/KRLFilePath.h"
#include "tables/KCharacterMgr.h"
#include "tools/democlient/KDemoClient.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <malloc.h>
#include <stdio.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// One client folder for the whole run, the current directory and the file
// system's program folder, removed at exit. Its packages are registered only
// for the existence checks.
struct KBENCH_FOLDER
{
    std::string strPath;
    size_t      uTableBytes;        // the NPC and the force table files
    bool        bPackages;

    KBENCH_FOLDER() : uTableBytes(0), bPackages(false)
    {
        std::string     strError;
        std::error_code Error;

        strPath = (fs::temp_directory_path() / ("qvbench_store_" + std::to_string(::getpid()))).generic_string();
        if (!QVWriteDemoClient(strPath, g_DemoClientFull, &strError))
            fprintf(stderr, "bench_store: %s\n", strError.c_str());
        uTableBytes = (size_t)fs::file_size(strPath + "/settings/NpcTemplate.tab", Error) +
                      (size_t)fs::file_size(strPath + "/settings/RelationForce.tab", Error);
        fs::current_path(strPath);
        ResetClientFiles((strPath + "/").c_str());
    }

    ~KBENCH_FOLDER()
    {
        ReleaseClientFiles();
        std::error_code Error;
        fs::current_path(fs::temp_directory_path(), Error);
        fs::remove_all(strPath, Error);
    }

    void LoadPackages()
    {
        if (bPackages)
            return;
        InitPackageFiles();
        bPackages = true;
    }
};

KBENCH_FOLDER& Folder()
{
    static KBENCH_FOLDER s_Folder;
    return s_Folder;
}

void BM_CharacterMgrInit(benchmark::State& State)
{
    KBENCH_FOLDER& rFolder = Folder();
    size_t         uKeys   = 0;

    for (auto _ : State)
    {
        KCharacterMgr CharacterMgr;
        if (!CharacterMgr.Init())
        {
            State.SkipWithError("KCharacterMgr::Init failed");
            break;
        }
        uKeys = CharacterMgr.m_CharacterMap.size();
        State.PauseTiming();
        CharacterMgr.UnInit();
        State.ResumeTiming();
    }
    State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)rFolder.uTableBytes);
    State.counters["represent_ids"] = (double)uKeys;
}
BENCHMARK(BM_CharacterMgrInit)->Unit(benchmark::kMillisecond);

// The names the character list shows, as rltool list reads them: the
// represent ID columns and the name of each template filed.
void BM_LoadCharacterNames(benchmark::State& State)
{
    KBENCH_FOLDER&   rFolder = Folder();
    KCHARACTER_NAMES Names;

    for (auto _ : State)
    {
        if (!LoadCharacterNames(&Names))
        {
            State.SkipWithError("LoadCharacterNames failed");
            break;
        }
    }
    State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)rFolder.uTableBytes);
    State.counters["represent_ids"] = (double)Names.aEntry.size();
}
BENCHMARK(BM_LoadCharacterNames)->Unit(benchmark::kMillisecond);

// Heap bytes held by the loaded tables (what malloc hands out, its own
// bookkeeping included), against the files' size.
void BM_CharacterTableMemory(benchmark::State& State)
{
    KBENCH_FOLDER& rFolder = Folder();
    double         dHeld   = 0;

    for (auto _ : State)
    {
        malloc_trim(0);
        struct mallinfo2 Before = mallinfo2();
        KCharacterMgr*   pCharacterMgr = new KCharacterMgr;
        pCharacterMgr->Init();
        struct mallinfo2 After = mallinfo2();
        dHeld = (double)(After.uordblks + After.hblkhd) - (double)(Before.uordblks + Before.hblkhd);
        delete pCharacterMgr;
    }
    double dFiles = (double)rFolder.uTableBytes;
    State.counters["table_MB"] = dHeld / 1e6;
    State.counters["files_MB"] = dFiles / 1e6;
    State.counters["ratio"]    = dHeld / dFiles;
}
BENCHMARK(BM_CharacterTableMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Registering the client's 4 packages (package.ini and NewPackageList.txt,
// 20,000 entries: each directory read and checked, the names filed only when
// one is first asked for) and giving them back: what every rltool command
// that reads the file system pays first.
void BM_PackageRegistration(benchmark::State& State)
{
    KBENCH_FOLDER& rFolder  = Folder();
    BOOL           bRefused = FALSE;

    if (rFolder.bPackages)
    {
        State.SkipWithError("the packages are registered for the whole run");
        return;
    }
    for (auto _ : State)
    {
        PrepareClientFiles((rFolder.strPath + "/").c_str(), &bRefused);
        ClearClientPackages();
    }
    State.counters["refused"] = bRefused ? 1 : 0;
}
BENCHMARK(BM_PackageRegistration)->Unit(benchmark::kMillisecond);

// The character list's question per ID: 20,000 package hits (lookups),
// 2,001 loose hits (the last one a file the loader refuses) and 7,998
// misses (one system call each).
void BM_ListExistenceChecks(benchmark::State& State)
{
    Folder().LoadPackages();
    int  nFound = 0;
    char szID[12];

    for (auto _ : State)
    {
        nFound = 0;
        for (int nID = 1; nID <= 29999; ++nID)
        {
            snprintf(szID, sizeof(szID), "%d", nID);
            nFound += IsRLFileExisted(szID) ? 1 : 0;
        }
    }
    State.counters["found"]     = nFound;
    State.counters["us_per_id"] = benchmark::Counter((double)State.iterations() * 29999 / 1e6,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ListExistenceChecks)->Unit(benchmark::kMillisecond);

// The same answers as the character list and rltool list take them
// (GetRLFileSet): with the stand-in's listing one walk of the folders and
// the packages' names; on the game's surface the represent folders listed
// on disk and the library asked for the other IDs.
void BM_ListFileSet(benchmark::State& State)
{
    Folder().LoadPackages();
    std::vector<char> aExisted;
    int               nFound = 0;

    for (auto _ : State)
    {
        if (!GetRLFileSet(29999, &aExisted))
        {
            State.SkipWithError("GetRLFileSet failed");
            break;
        }
    }
    for (int nID = 1; nID <= 29999; ++nID)
        nFound += aExisted[nID];
    State.counters["found"] = nFound;
}
BENCHMARK(BM_ListFileSet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
