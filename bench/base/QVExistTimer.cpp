// Times the character list's 29,999 existence checks on the full-size demo
// client (20,000 represent files in 4 packages, 2,000 loose, one refused),
// so the figure can be taken under Wine too. Not a test.
//   democlient CLIENT --full
//   base_exist_timer CLIENT [ROUNDS]
#include "client/QVClientSetup.h"
#include "platform/QVBase.h"
#include "represent_files/KRLFilePath.h"

#include <algorithm>
#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{

// the full demo client's files among IDs 1 .. 29,999
const int FULL_CLIENT_FILES = 22001;

}  // namespace

int main(int nArgc, char** ppszArgv)
{
    if (nArgc < 2)
    {
        fprintf(stderr, "usage: base_exist_timer CLIENT [ROUNDS] (CLIENT from democlient CLIENT --full)\n");
        return 2;
    }
    std::string strFolder = ppszArgv[1];
    int         nRounds   = nArgc > 2 ? atoi(ppszArgv[2]) : 5;
    if (nRounds < 1)
        nRounds = 1;

    ResetClientFiles((strFolder + "/").c_str());
    InitPackageFiles();

    std::vector<std::string> aPath;
    char                     szPath[MAX_PATH];
    for (int nID = 1; nID <= 29999; ++nID)
        if (GetRLFilePath(std::to_string(nID).c_str(), szPath))
            aPath.push_back(szPath);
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
    if (nFound != FULL_CLIENT_FILES)
        fprintf(stderr, "expected %d files: is %s the full demo client?\n", FULL_CLIENT_FILES, strFolder.c_str());
    return nFound == FULL_CLIENT_FILES ? 0 : 1;
}
