// GetUnit of a typical unit (13 sockets, 40 animations, each wearing three
// sockets), read through the base library's file system from a loose file
// and from a deflated package entry, and the same unit from the cache.
#include "client/QVClientSetup.h"
#include "platform/BraskRepresent.h"
#include "platform/QVBase.h"
#include "standin/represent/KRLUnitData.h"
#include "tools/democlient/KDemoClient.h"
#include "tools/democlient/KZipWriter.h"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <filesystem>
#include <string>

namespace
{

// a client folder with 33 loose and 34 only inside a package
struct KBenchClient
{
    KBenchClient()
    {
        // mkdtemp fills in the X's in place and returns a pointer into this same buffer, so the
        // buffer must be a writable array and the result is copied into strFolder while it still
        // exists.
        char szTemplate[] = "/tmp/qvbench_represent_XXXXXX";
        strFolder         = mkdtemp(szTemplate);
        strUnit           = QVMakeTypicalUnitText();
        std::string strError;
        QVWriteWholeFile(strFolder + "/represent/rl/00000000/00000033.krl", strUnit, &strError);
        // The entry holds the same text as the loose file 33 and is named by the same relative
        // path pattern, so the two file benchmarks differ only in where the bytes come from.
        KZIP_IMAGE Zip = QVMakeZip({{"represent/rl/00000000/00000034.krl", strUnit, true}});
        QVWriteWholeFile(strFolder + "/pak/represent1.zip", Zip.strBytes, &strError);
        QVWriteWholeFile(strFolder + "/NewPackageList.txt", "pak/represent1.zip\n", &strError);

        // The reset clears registered packages and makes this folder the first root, so it must
        // run before the package list is loaded: after it, the reset would drop the package again.
        // The list is then found by its relative name.
        ResetClientFiles((strFolder + "/").c_str());
        QVPack_LoadPackageFiles("NewPackageList.txt", 4, 1);
    }
    // The file system lets go of the package before the folder is deleted. The error_code form of
    // remove_all reports a failure instead of throwing out of a destructor.
    ~KBenchClient()
    {
        ReleaseClientFiles();
        std::error_code Error;
        std::filesystem::remove_all(strFolder, Error);
    }

    std::string strFolder;
    std::string strUnit;
};

KBenchClient& Client()
{
    // Built on the first call and destroyed at exit, so the benchmarks that run share one folder
    // and one package registration.
    static KBenchClient s_Client;
    return s_Client;
}

IRLLoader* NewLoader()
{
    KRL_LOADER_PARAM Param = {};
    Param.dwSize           = sizeof(Param);
    return CreateRLLoader(&Param);
}

// a fresh loader each time: the unit is read, parsed and freed again
void GetUnitFromFiles(benchmark::State& State, const char* pcszID)
{
    // Building the client writes files and a package, so it is forced here, ahead of the timed
    // loop.
    Client();
    for (auto _ : State)
    {
        IRLLoader*     piLoader = NewLoader();
        const KRLUnit* pUnit    = piLoader->GetUnit(pcszID);
        // A missing or incomplete unit would give a misleadingly short time, so the run stops with
        // an error unless all 40 animations are there. The loader is released on this path too,
        // since break skips the release below.
        if (!pUnit || pUnit->nAnimationCount != 40)
        {
            State.SkipWithError("the typical unit was not read");
            piLoader->Release();
            break;
        }
        benchmark::DoNotOptimize(pUnit);
        piLoader->Release();
    }
}

void BM_GetUnit_LooseFile(benchmark::State& State)
{
    GetUnitFromFiles(State, "33");
}
BENCHMARK(BM_GetUnit_LooseFile)->Unit(benchmark::kMicrosecond);

void BM_GetUnit_PackageEntry(benchmark::State& State)
{
    GetUnitFromFiles(State, "34");
}
BENCHMARK(BM_GetUnit_PackageEntry)->Unit(benchmark::kMicrosecond);

void BM_GetUnit_Cached(benchmark::State& State)
{
    Client();
    IRLLoader* piLoader = NewLoader();
    // This first call reads the file outside the timed loop. The loop then asks the same loader
    // for the same ID, so it measures the cached answer; a new loader per iteration would read the
    // file again.
    piLoader->GetUnit("33");
    for (auto _ : State)
        benchmark::DoNotOptimize(piLoader->GetUnit("33"));
    piLoader->Release();
}
BENCHMARK(BM_GetUnit_Cached)->Unit(benchmark::kNanosecond);

void BM_ParseTypicalUnit(benchmark::State& State)
{
    const std::string& strUnit = Client().strUnit;
    KRLUnitData        Unit;
    char               szError[256];
    for (auto _ : State)
        benchmark::DoNotOptimize(KRLParseUnit(strUnit.data(), strUnit.size(), &Unit, szError, sizeof(szError)));
    // Iterations times the text's size lets the library report parsing speed in bytes per second.
    State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)strUnit.size());
}
BENCHMARK(BM_ParseTypicalUnit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
