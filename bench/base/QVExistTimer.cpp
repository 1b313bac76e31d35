// Times the character list's 29,999 existence checks on a generated client
// (20,000 represent files in 4 packages, 2,000 loose), so the figure can be
// taken under Wine too: base_exist_timer [ROUNDS]. Not a test.
#include "app/QVClientSetup.h"
#include "bench/base/QVBenchClient.h"
#include "platform/QVBase.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdio.h>
#include <stdlib.h>
#include <vector>

int main(int nArgc, char** ppszArgv)
{
    int         nRounds   = nArgc > 1 ? atoi(ppszArgv[1]) : 5;
    std::string strFolder = (std::filesystem::temp_directory_path() / "qv_exist_timer").generic_string();
    std::error_code Error;

    std::filesystem::remove_all(strFolder, Error);
    QVBenchWriteRepresentClient(strFolder);
    ResetClientFiles((strFolder + "/").c_str());
    if (!QVPack_LoadPackageFiles("NewPackageList.txt", 4, 1))
    {
        fprintf(stderr, "the packages did not load\n");
        return 1;
    }

    std::vector<std::string> aPath;
    for (int nID = 1; nID <= 29999; ++nID)
        aPath.push_back(QVBenchRepresentPath(nID));
    std::vector<double> aMs;
    int                 nFound = 0;
    for (int nRound = 0; nRound < nRounds; ++nRound)
    {
        auto Start = std::chrono::steady_clock::now();
        nFound = 0;
        for (const std::string& strPath : aPath)
            nFound += g_IsFileExist(strPath.c_str()) ? 1 : 0;
        aMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
    }
    std::sort(aMs.begin(), aMs.end());
    printf("29999 checks, %d found: median %.1f ms (min %.1f, max %.1f) over %d rounds\n", nFound, aMs[aMs.size() / 2],
           aMs.front(), aMs.back(), nRounds);
    ReleaseClientFiles();
    std::filesystem::remove_all(strFolder, Error);
    return nFound == 22000 ? 0 : 1;
}
