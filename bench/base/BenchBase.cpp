// The base library's figures on the full-size demo client: the table
// reader's speed and memory on its NPC table (30,000 rows x 60 columns), and
// the 29,999 existence checks of the character list.
#include "client/QVClientSetup.h"
#include "platform/QVBase.h"
#include "represent_files/KRLFilePath.h"
#include "standin/base/QVBasePrivate.h"
#include "tools/democlient/KDemoClient.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace
{

// The random number in the name keeps runs apart that share the temporary folder. The path comes
// back with forward slashes and no trailing one, so callers add "/" themselves; create_directories
// throws if the folder cannot be made.
std::string MakeTempFolder(const char* pcszTag)
{
    std::random_device    Random;
    std::filesystem::path Path = std::filesystem::temp_directory_path() / (std::string("qvbench_") + pcszTag + "_" + std::to_string(Random()));
    std::filesystem::create_directories(Path);
    return Path.generic_string();
}

// Owns a temporary folder for the length of one benchmark: made in the constructor, removed with
// its contents in the destructor. Declare it before the code that opens files there, so that it is
// destroyed after they are released.
struct KTempClient
{
    explicit KTempClient(const char* pcszTag) : strFolder(MakeTempFolder(pcszTag)) {}
    ~KTempClient()
    {
        // The error_code overload reports failure here instead of throwing, since an exception
        // leaving a destructor would end the program.
        std::error_code Error;
        std::filesystem::remove_all(strFolder, Error);
    }
    std::string strFolder;
};

// Times a table's whole way from disk: open, row count, memory query, release. The table is
// generated and written once, before the timed loop, so neither step counts.
void BM_TabFileOpen(benchmark::State& State)
{
    KTempClient Client("tab");
    std::string strTable = QVMakeDemoNpcTable(g_DemoClientFull);
    std::string strError;
    if (!QVWriteWholeFile(Client.strFolder + "/settings/NpcTemplate.tab", strTable, &strError))
    {
        State.SkipWithError(strError.c_str());
        return;
    }
    // The folder is passed with its trailing slash; the relative path opened in the loop is then
    // looked up below it.
    ResetClientFiles((Client.strFolder + "/").c_str());

    size_t uMemory = 0;
    for (auto _ : State)
    {
        IQVTableFile* piTab = g_OpenTabFile("settings/NpcTemplate.tab", 0, 0);
        if (!piTab)
        {
            State.SkipWithError("the table did not open");
            // SkipWithError only marks the run as failed and does not leave a range-based loop,
            // hence the break. The code after the loop still runs, so the client files are
            // released on this path too.
            break;
        }
        benchmark::DoNotOptimize(piTab->GetRowCount());
        // Asked while the table is still held, as Release gives up the reference. The last pass's
        // figure is the one reported.
        uMemory = QVGetTabFileMemory(piTab);
        piTab->Release();
    }
    State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)strTable.size());
    State.counters["file_MB"]       = (double)strTable.size() / 1e6;
    // Bytes held in memory per byte of file: 2.0 would mean the open table takes twice its size on
    // disk.
    State.counters["memory_ratio"]  = (double)uMemory / (double)strTable.size();
    ReleaseClientFiles();
}
BENCHMARK(BM_TabFileOpen)->Unit(benchmark::kMillisecond);

// parsing alone, from bytes already in memory (a copy of them included)
void BM_TabFileParse(benchmark::State& State)
{
    std::string strTable = QVMakeDemoNpcTable(g_DemoClientFull);
    for (auto _ : State)
    {
        // The text is generated once outside the loop; a pass creates a reader from its pointer
        // and length and releases it, with no client folder set up.
        IQVTableFile* piTab = QVCreateTabFile(strTable.data(), strTable.size(), "bench");
        benchmark::DoNotOptimize(piTab->GetRowCount());
        piTab->Release();
    }
    State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)strTable.size());
}
BENCHMARK(BM_TabFileParse)->Unit(benchmark::kMillisecond);

// the character table's reads: 19 cells of each of the 30,000 NPC rows
void BM_TabFileReadRows(benchmark::State& State)
{
    std::string   strTable = QVMakeDemoNpcTable(g_DemoClientFull);
    IQVTableFile* piTab    = QVCreateTabFile(strTable.data(), strTable.size(), "bench");
    for (auto _ : State)
    {
        int  nRows = piTab->GetRowCount();
        char szText[128];
        char szColumn[32];
        int  nValue = 0;
        for (int nRow = 2; nRow < nRows; ++nRow)
        {
            // One ID, three strings, five more numbers and ten RepresentIDs make the 19 reads per
            // row.
            piTab->ReadInt(nRow, "ID", 0, &nValue, TRUE);
            piTab->ReadString(nRow, "Name", "", szText, sizeof(szText), TRUE);
            piTab->ReadString(nRow, "Title", "", szText, sizeof(szText), TRUE);
            piTab->ReadString(nRow, "MapName", "", szText, sizeof(szText), TRUE);
            for (const char* pcszColumn : {"ForceID", "Species", "Level", "MaxLife", "MaxMana"})
                piTab->ReadInt(nRow, pcszColumn, 0, &nValue, TRUE);
            for (int n = 1; n <= 10; ++n)
            {
                // The column name is built anew for every cell, for example "RepresentID10" for n
                // = 10, and that formatting is part of the time. BM_TabFileReadRowsNamed leaves it
                // out, so the difference between the two is its cost.
                snprintf(szColumn, sizeof(szColumn), "%s%d", "RepresentID", n);
                piTab->ReadInt(nRow, szColumn, 0, &nValue, TRUE);
            }
            benchmark::DoNotOptimize(nValue);
        }
    }
    piTab->Release();
}
BENCHMARK(BM_TabFileReadRows)->Unit(benchmark::kMillisecond);

// the same reads without formatting the column names: the reader's own cost
void BM_TabFileReadRowsNamed(benchmark::State& State)
{
    std::string   strTable = QVMakeDemoNpcTable(g_DemoClientFull);
    IQVTableFile* piTab    = QVCreateTabFile(strTable.data(), strTable.size(), "bench");
    // These 16 names and the three strings read in the loop make up the same 19 cells as in
    // BM_TabFileReadRows. Keep both lists alike, or the two times can no longer be compared.
    const char*   aszInt[] = {"ID", "ForceID", "Species", "Level", "MaxLife", "MaxMana", "RepresentID1", "RepresentID2",
                              "RepresentID3", "RepresentID4", "RepresentID5", "RepresentID6", "RepresentID7",
                              "RepresentID8", "RepresentID9", "RepresentID10"};
    for (auto _ : State)
    {
        int  nRows = piTab->GetRowCount();
        char szText[128];
        int  nValue = 0;
        for (int nRow = 2; nRow < nRows; ++nRow)
        {
            piTab->ReadString(nRow, "Name", "", szText, sizeof(szText), TRUE);
            piTab->ReadString(nRow, "Title", "", szText, sizeof(szText), TRUE);
            piTab->ReadString(nRow, "MapName", "", szText, sizeof(szText), TRUE);
            for (const char* pcszColumn : aszInt)
                piTab->ReadInt(nRow, pcszColumn, 0, &nValue, TRUE);
            benchmark::DoNotOptimize(nValue);
        }
    }
    // The loop runs from row 2 to GetRowCount() - 1, hence the minus 2: a count of 30,001 gives
    // 29,999 rows and 569,981 reads per pass.
    State.counters["reads"] = 19.0 * (piTab->GetRowCount() - 2);
    piTab->Release();
}
BENCHMARK(BM_TabFileReadRowsNamed)->Unit(benchmark::kMillisecond);

// Builds a whole client on disk, turns the IDs into paths, then times one g_IsFileExist call per
// path. Making the paths beforehand keeps GetRLFilePath out of the figure.
void BM_ExistenceChecks(benchmark::State& State)
{
    KTempClient Client("exist");
    std::string strError;
    if (!QVWriteDemoClient(Client.strFolder, g_DemoClientFull, &strError))
    {
        State.SkipWithError(strError.c_str());
        return;
    }
    ResetClientFiles((Client.strFolder + "/").c_str());
    InitPackageFiles();

    std::vector<std::string> aPath;
    char                     szPath[MAX_PATH];
    // An ID that GetRLFilePath refuses is left out, so aPath can hold fewer than 29,999 entries.
    for (int nID = 1; nID <= 29999; ++nID)
        if (GetRLFilePath(std::to_string(nID).c_str(), szPath))
            aPath.push_back(szPath);
    int nFound = 0;
    for (auto _ : State)
    {
        // Starts again at zero, so that the "found" counter gives the hits of one pass and not
        // their sum over the passes.
        nFound = 0;
        for (const std::string& strPath : aPath)
            nFound += g_IsFileExist(strPath.c_str()) ? 1 : 0;
        benchmark::DoNotOptimize(nFound);
    }
    State.counters["found"] = nFound;
    // Comes before Client's destructor removes the folder; Windows does not delete files that are
    // still open.
    ReleaseClientFiles();
}
BENCHMARK(BM_ExistenceChecks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
