// The test helpers: a capture file is the process's own while other
// processes make theirs.
#include "tests/support/QVTestSupport.h"

#include "client/QVSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace
{

const char* const MAKE_CAPTURES = "--make-captures";    // SECONDS: a copy that makes captures

// Captures one after another for nSeconds, each given a mark of its own and
// read back: 0 when every one held its mark and nothing else.
int MakeCaptures(int nSeconds)
{
    auto End = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);

    for (int nCapture = 1; std::chrono::steady_clock::now() < End; ++nCapture)
    {
        KCaptureFile Capture;
        std::string  strMark = "process " + std::to_string(QVGetProcessNumber()) + " capture " + std::to_string(nCapture);
        std::string  strBack;
        if (!Capture.File())
            return 1;
        fputs(strMark.c_str(), Capture.File());
        strBack = Capture.Read();
        if (strBack != strMark)
        {
            fprintf(stderr, "wrote \"%s\", read back \"%s\"\n", strMark.c_str(), strBack.c_str());
            return 1;
        }
    }
    return 0;
}

// Eight processes at once, as a tier of test programs runs: tmpfile() under
// Wine fails a few calls in a hundred this way.
TEST(KCaptureFileTest, ProcessesMakingCapturesAtOnceEachGetTheirOwn)
{
    const int        nProcesses = 8;
    const int        nSeconds   = 2;
    std::vector<int> aStatus;
#ifdef _WIN32
    char                szProgram[MAX_PATH];
    std::vector<HANDLE> aProcess;
    DWORD               dwLength = GetModuleFileNameA(NULL, szProgram, MAX_PATH);
    ASSERT_TRUE(dwLength > 0 && dwLength < MAX_PATH);
    std::string strCommand = "\"" + std::string(szProgram) + "\" " + MAKE_CAPTURES + " " + std::to_string(nSeconds);
    for (int i = 0; i < nProcesses; ++i)
    {
        STARTUPINFOA        Start = {};
        PROCESS_INFORMATION Process;
        Start.cb = sizeof(Start);
        ASSERT_TRUE(CreateProcessA(NULL, &strCommand[0], NULL, NULL, FALSE, 0, NULL, NULL, &Start, &Process));
        CloseHandle(Process.hThread);
        aProcess.push_back(Process.hProcess);
    }
    for (HANDLE hProcess : aProcess)
    {
        DWORD dwStatus = 1;
        WaitForSingleObject(hProcess, INFINITE);
        GetExitCodeProcess(hProcess, &dwStatus);
        CloseHandle(hProcess);
        aStatus.push_back((int)dwStatus);
    }
#else
    std::vector<pid_t> aPid;
    for (int i = 0; i < nProcesses; ++i)
    {
        pid_t nPid = fork();
        if (nPid == 0)
            _exit(MakeCaptures(nSeconds));
        ASSERT_GT(nPid, 0);
        aPid.push_back(nPid);
    }
    for (pid_t nPid : aPid)
    {
        int nStatus = 0;
        waitpid(nPid, &nStatus, 0);
        aStatus.push_back(WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1);
    }
#endif
    EXPECT_EQ(std::vector<int>(nProcesses, 0), aStatus);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], MAKE_CAPTURES) == 0)
        return MakeCaptures(atoi(argv[2]));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
