// The character table and the represent file store on a generated
// full-size client (KBenchClient.h). Figures: KCharacterMgr::Init (target
// <= 80 ms), the heap the loaded tables hold against the table files' size
// (target <= 2x), and the 29,999 existence checks of the character list.
//
//   bench_store                      run the benchmarks
//   bench_store --make-client DIR    write the full-size client into DIR
#include "bench/store/KBenchClient.h"

#include "app/QVClientSetup.h"
#include "platform/QVBase.h"
#include "represent_files/KRLFilePath.h"
#include "tables/KCharacterMgr.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <malloc.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// One client folder for the whole run, the current directory and the file
// system's program folder, removed at exit.
struct KBENCH_FOLDER
{
    std::string        strPath;
    KBENCH_CLIENT_SIZE Size;
    bool               bFullClient;

    KBENCH_FOLDER() : Size{0, 0}, bFullClient(false)
    {
        strPath = (fs::temp_directory_path() / ("qvbench_store_" + std::to_string(::getpid()))).generic_string();
        fs::create_directories(strPath);
        Size = WriteBenchTables(strPath);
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

    void MakeFull()
    {
        if (bFullClient)
            return;
        WriteBenchClient(strPath);
        g_LoadPackageFiles("package.ini", "NuvClient");
        g_SetPackageVersion(1);
        QVPack_LoadPackageFiles("NewPackageList.txt", 4, 1);
        bFullClient = true;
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
    State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)(rFolder.Size.uNpcTableBytes + rFolder.Size.uForceTableBytes));
    State.counters["represent_ids"] = (double)uKeys;
}
BENCHMARK(BM_CharacterMgrInit)->Unit(benchmark::kMillisecond);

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
    double dFiles = (double)(rFolder.Size.uNpcTableBytes + rFolder.Size.uForceTableBytes);
    State.counters["table_MB"] = dHeld / 1e6;
    State.counters["files_MB"] = dFiles / 1e6;
    State.counters["ratio"]    = dHeld / dFiles;
}
BENCHMARK(BM_CharacterTableMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The character list's walk: 20,000 package hits (lookups), 2,000 loose
// hits and 7,999 misses (one system call each).
void BM_ListExistenceChecks(benchmark::State& State)
{
    Folder().MakeFull();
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "--make-client") == 0)
        return WriteBenchClient(argv[2]) ? 0 : 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
