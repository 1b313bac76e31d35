// rltool search on the full-size demo client (30,000 NPC rows): the whole
// command as a modder runs it (target <= 20 ms: enter the client, load the
// tables, match, write the lines), and the matching alone over the loaded
// table. Output goes to /dev/null.
#include "client/QVClientSetup.h"
#include "tables/KCharacterMgr.h"
#include "tools/democlient/KDemoClient.h"
#include "tools/rltool/KRLTool.h"
#include "tools/rltool/KRLToolSearch.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// One full-size client for the whole run, removed at exit.
struct KBENCH_CLIENT
{
    std::string strPath;

    KBENCH_CLIENT()
    {
        std::string strError;
        strPath = (fs::temp_directory_path() / ("qvbench_rltool_" + std::to_string(::getpid()))).generic_string();
        if (!QVWriteDemoClient(strPath, g_DemoClientFull, &strError))
            fprintf(stderr, "bench_rltool: %s\n", strError.c_str());
    }

    ~KBENCH_CLIENT()
    {
        std::error_code Error;
        fs::current_path(fs::temp_directory_path(), Error);
        fs::remove_all(strPath, Error);
    }
};

KBENCH_CLIENT& Client()
{
    static KBENCH_CLIENT s_Client;
    return s_Client;
}

// "小虎" in UTF-8: a term that most of the demo's names hold, so that the
// lines are written too
const char* const SEARCH_TERM = "\xE5\xB0\x8F\xE8\x99\x8E";

void BM_SearchCommand(benchmark::State& State)
{
    KBENCH_CLIENT& rClient = Client();
    FILE*          pNull   = fopen("/dev/null", "wb");
    int            nStatus = 0;

    setenv("LC_ALL", "C.UTF-8", 1);
    for (auto _ : State)
    {
        std::string        strFolder = rClient.strPath;
        std::vector<char*> Argv;
        char               szTool[] = "rltool";
        char               szClient[] = "--client";
        char               szCommand[] = "search";
        std::string        strTerm = SEARCH_TERM;
        Argv = {szTool, szClient, &strFolder[0], szCommand, &strTerm[0], NULL};
        nStatus = RLToolMain((int)Argv.size() - 1, Argv.data(), pNull, stderr);
        if (nStatus != 0)
        {
            State.SkipWithError("rltool search failed");
            break;
        }
    }
    fclose(pNull);
}
BENCHMARK(BM_SearchCommand)->Unit(benchmark::kMillisecond);

void BM_SearchMatching(benchmark::State& State)
{
    KBENCH_CLIENT&                      rClient = Client();
    KCHARACTER_NAMES                    Names;
    std::vector<size_t>                 Found;
    // the command's term as the table's bytes (GBK)
    const std::vector<std::string>      Terms = {"\xD0\xA1\xBB\xA2"};

    fs::current_path(rClient.strPath);
    ResetClientFiles((rClient.strPath + "/").c_str());
    if (!LoadCharacterNames(&Names, TRUE))
    {
        State.SkipWithError("LoadCharacterNames failed");
        return;
    }
    for (auto _ : State)
    {
        RLSearchCharacters(Names, Terms, 29999, &Found);
        benchmark::DoNotOptimize(Found.data());
    }
    State.counters["found"] = (double)Found.size();
    ReleaseClientFiles();
}
BENCHMARK(BM_SearchMatching)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
