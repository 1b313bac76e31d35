// rltool, run in-process on a client folder of the test's own: each
// command's output, exit status and what it leaves on disk.
#include "tools/rltool/KRLTool.h"

#include "tools/democlient/KZipWriter.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdio.h>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace
{

const char* const NPC_TABLE =
    "ID\tName\tTitle\tMapName\tForceID\tSpecies\tLevel\tMaxLife\tMaxMana\tRepresentID1\tRepresentID2\n"
    "1\tGuard\tCaptain\tTown\t2\t1\t30\t3000\t300\t33\t34\n"
    "2\t\xD5\xC5\xC8\xFD\t\t\t1\t0\t1\t10\t0\t401\t\n"
    "3\tSmith\t\t\t0\t0\t1\t10\t0\t402\t\n";
const char* const FORCE_TABLE = "ID\tName\n1\tLight\n2\tShadow\n";

const char* const PATH_33  = "represent/rl/00000000/00000033.krl";
const char* const PATH_35  = "represent/rl/00000000/00000035.krl";
const char* const PATH_401 = "represent/rl/00000400/00000401.krl";
const char* const PATH_402 = "represent/rl/00000400/00000402.krl";

struct KRUN
{
    int         nStatus;
    std::string strOut;
    std::string strErr;
};

std::string ReadAll(FILE* pFile)
{
    std::string strBytes;
    char        szBuffer[4096];
    size_t      uRead = 0;
    fflush(pFile);
    rewind(pFile);
    while ((uRead = fread(szBuffer, 1, sizeof(szBuffer), pFile)) > 0)
        strBytes.append(szBuffer, uRead);
    fclose(pFile);
    return strBytes;
}

class RLToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pCurrentDirectory.reset(new KCurrentDirectory(QVGetCurrentDirectory()));
        m_Client.WriteFile("settings/NpcTemplate.tab", NPC_TABLE);
        m_Client.WriteFile("settings/RelationForce.tab", FORCE_TABLE);
        m_Client.WriteFile(PATH_33, "thirty-three");
        m_Client.WriteFile(PATH_35, "thirty-five");
        m_Client.WriteFile(PATH_401, "four-oh-one");
    }

    KRUN Run(std::vector<std::string> Args)
    {
        std::vector<std::string> Line = {"rltool", "--client", m_Client.Path()};
        Line.insert(Line.end(), Args.begin(), Args.end());
        return RunLine(Line);
    }

    static KRUN RunLine(std::vector<std::string> Line)
    {
        std::vector<char*> Argv;
        for (std::string& strArg : Line)
            Argv.push_back(&strArg[0]);
        FILE* pOut = tmpfile();
        FILE* pErr = tmpfile();
        KRUN  Result;
        Result.nStatus = RLToolMain((int)Argv.size(), Argv.data(), pOut, pErr);
        Result.strOut  = ReadAll(pOut);
        Result.strErr  = ReadAll(pErr);
        return Result;
    }

    std::string Read(const std::string& strRelative) const
    {
        std::string strBytes;
        EXPECT_TRUE(m_Client.ReadFile(strRelative, &strBytes)) << strRelative;
        return strBytes;
    }

    KTempFolder                        m_Client;
    std::unique_ptr<KCurrentDirectory> m_pCurrentDirectory;    // rltool enters the client folder
};

TEST_F(RLToolTest, HelpDocumentsEveryCommandAndTheExitStatuses)
{
    KRUN Result = RunLine({"rltool", "--help"});
    EXPECT_EQ(0, Result.nStatus);
    for (const char* pcszWord : {"--client DIR", "path ID", "list", "show ID", "find NAME", "replace OLD NEW",
                                 "restore ID", "restore-all", "status", "Exit status: 0"})
        EXPECT_NE(std::string::npos, Result.strOut.find(pcszWord)) << pcszWord;
}

TEST_F(RLToolTest, BadCommandLinesFailWithOneLine)
{
    const std::vector<std::vector<std::string>> Lines = {
        {"rltool"}, {"rltool", "frobnicate"}, {"rltool", "path"}, {"rltool", "path", "12x"},
        {"rltool", "replace", "33"}, {"rltool", "--client"}, {"rltool", "path", "99999999999"},
        {"rltool", "--client", "/no/such/folder/anywhere", "list"},
    };
    for (const auto& Line : Lines)
    {
        KRUN Result = RunLine(Line);
        EXPECT_EQ(2, Result.nStatus) << Line.back();
        EXPECT_EQ("", Result.strOut) << Line.back();
        ASSERT_FALSE(Result.strErr.empty()) << Line.back();
        EXPECT_EQ(Result.strErr.size() - 1, Result.strErr.find('\n')) << Result.strErr;
    }
}

TEST_F(RLToolTest, PathListShowAndFind)
{
    KRUN Result = Run({"path", "401"});
    EXPECT_EQ(0, Result.nStatus);
    EXPECT_EQ("represent/rl/00000400/00000401.krl\n", Result.strOut);

    // 34 and 402 have no represent file; 35 has no NPC
    Result = Run({"list"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("33\tGuard\n35\t\n401\t\xD5\xC5\xC8\xFD\n", Result.strOut);

    Result = Run({"show", "34"});
    EXPECT_EQ(0, Result.nStatus);
    EXPECT_EQ("dwRepresentID\t34\nnID\t1\nszName\tGuard\nszTitle\tCaptain\nszMapName\tTown\nnForceID\t2\n"
              "nSpecies\t1\nnLevel\t30\nnMaxLife\t3000\nnMaxMana\t300\nForceName\tShadow\n",
              Result.strOut);
    Result = Run({"show", "35"});
    EXPECT_EQ(1, Result.nStatus);
    EXPECT_EQ("", Result.strOut);

    Result = Run({"find", "\xD5\xC5\xC8\xFD"});
    EXPECT_EQ(0, Result.nStatus);
    EXPECT_EQ("401\n", Result.strOut);
    Result = Run({"find", "Guard"});
    EXPECT_EQ("33\n", Result.strOut);
    Result = Run({"find", "guard"});
    EXPECT_EQ(1, Result.nStatus);
    EXPECT_EQ("", Result.strOut);
}

TEST_F(RLToolTest, ReplaceStatusRestore)
{
    // the viewer does nothing unless both IDs have a record
    for (const std::vector<std::string>& Args : {std::vector<std::string>{"replace", "35", "33"},
                                                 std::vector<std::string>{"replace", "33", "35"}})
    {
        KRUN Result = Run(Args);
        EXPECT_EQ(1, Result.nStatus);
        EXPECT_NE(std::string::npos, Result.strErr.find("35")) << Result.strErr;
        EXPECT_EQ("thirty-three", Read(PATH_33));
        EXPECT_FALSE(m_Client.Exists(std::string(PATH_33) + ".bak"));
    }

    KRUN Result = Run({"replace", "401", "33"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("thirty-three", Read(PATH_401));
    Result = Run({"replace", "402", "33"});          // nowhere before: no backup
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("thirty-three", Read(PATH_402));

    m_Client.WriteFile("represent/rl/00000000/00000007.krl.bak", "junk");
    m_Client.WriteFile("represent/rl/00000400/00000033.krl.bak", "wrong folder");
    Result = Run({"status"});
    EXPECT_EQ(0, Result.nStatus);
    EXPECT_EQ("7\tinvalid\n401\tloose\n", Result.strOut);

    Result = Run({"restore", "401"});
    EXPECT_EQ(0, Result.nStatus);
    EXPECT_EQ("four-oh-one", Read(PATH_401));
    Result = Run({"restore", "7"});
    EXPECT_EQ(2, Result.nStatus);
    EXPECT_NE(std::string::npos, Result.strErr.find("7")) << Result.strErr;

    // the log is where the viewer keeps it
    bool bStarted = false;
    for (const auto& Entry : fs::directory_iterator(m_Client.Join("logs")))
    {
        std::string strLog;
        m_Client.ReadFile("logs/" + Entry.path().filename().string(), &strLog);
        bStarted = bStarted || strLog.find("<rltool Start>") != std::string::npos;
    }
    EXPECT_TRUE(bStarted);
}

TEST_F(RLToolTest, RestoreAllStopsAtTheFirstFailure)
{
    ASSERT_EQ(0, Run({"replace", "33", "401"}).nStatus);
    ASSERT_EQ(0, Run({"replace", "401", "33"}).nStatus);
    // 34's backup is refused: 33 is restored, 401 after it is not
    m_Client.WriteFile("represent/rl/00000000/00000034.krl.bak", "junk");

    KRUN Result = Run({"restore-all"});
    EXPECT_EQ(2, Result.nStatus);
    EXPECT_NE(std::string::npos, Result.strErr.find("34")) << Result.strErr;
    EXPECT_EQ("thirty-three", Read(PATH_33));
    EXPECT_FALSE(m_Client.Exists(std::string(PATH_33) + ".bak"));
    EXPECT_TRUE(m_Client.Exists(std::string(PATH_401) + ".bak"));

    fs::remove(m_Client.Join("represent/rl/00000000/00000034.krl.bak"));
    Result = Run({"restore-all"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("four-oh-one", Read(PATH_401));
    EXPECT_EQ("", Run({"status"}).strOut);
}

TEST_F(RLToolTest, PackagesOfBothListsAreSeenAndAPackageFileIsMarked)
{
    m_Client.WriteFile("data/a.zip", QVMakeZip({{"represent/rl/00000000/00000034.krl", "packaged 34", true}}).strBytes);
    m_Client.WriteFile("b.zip", QVMakeZip({{"REPRESENT/RL/00000400/00000402.KRL", "packaged 402", false},
                                           {"settings/NpcTemplate.tab", "ID\nnot this one\n", false}})
                                    .strBytes);
    m_Client.WriteFile("package.ini", "[NuvClient]\nPackage1=data/a.zip\n");
    m_Client.WriteFile("NewPackageList.txt", "b.zip\n");

    KRUN Result = Run({"list"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("33\tGuard\n34\tGuard\n35\t\n401\t\xD5\xC5\xC8\xFD\n402\tSmith\n", Result.strOut);

    ASSERT_EQ(0, Run({"replace", "402", "34"}).nStatus);
    EXPECT_EQ("packaged 34", Read(PATH_402));
    EXPECT_EQ("402\tpackage\n", Run({"status"}).strOut);
    ASSERT_EQ(0, Run({"restore", "402"}).nStatus);
    EXPECT_FALSE(m_Client.Exists(PATH_402));
    EXPECT_EQ("", Run({"status"}).strOut);
}

TEST_F(RLToolTest, AFailingPackageListIsLoggedAndTheRunGoesOn)
{
    m_Client.WriteFile("NewPackageList.txt", "missing.zip\n");
    KRUN Result = Run({"list"});
    EXPECT_EQ(0, Result.nStatus);
    EXPECT_EQ("33\tGuard\n35\t\n401\t\xD5\xC5\xC8\xFD\n", Result.strOut);

    std::string strLogs;
    for (const auto& Entry : fs::directory_iterator(m_Client.Join("logs")))
    {
        std::string strLog;
        m_Client.ReadFile("logs/" + Entry.path().filename().string(), &strLog);
        strLogs += strLog;
    }
    EXPECT_NE(std::string::npos, strLogs.find(" 3 Load PackageList Failed!")) << strLogs;
}

TEST_F(RLToolTest, AMissingTableFails)
{
    fs::remove(m_Client.Join("settings/NpcTemplate.tab"));
    KRUN Result = Run({"list"});
    EXPECT_EQ(2, Result.nStatus);
    EXPECT_EQ("", Result.strOut);
    // the path rule needs no table
    EXPECT_EQ(0, Run({"path", "33"}).nStatus);
}

}  // namespace

namespace
{

// The program itself: its exit status and its output as bytes (names
// unchanged, lines ending in LF on Windows too).
std::string NativePath(const std::string& strPath)
{
#ifdef _WIN32
    // Wine maps the Unix root to drive Z:
    std::string strWindows = strPath[0] == '/' ? "Z:" + strPath : strPath;
    for (char& c : strWindows)
        if (c == '/')
            c = '\\';
    return strWindows;
#else
    return strPath;
#endif
}

TEST_F(RLToolTest, TheProgramWritesBytesAndReturnsTheStatus)
{
    std::string strCommand = "\"" + NativePath(QV_RLTOOL_PATH) + "\" --client \"" + NativePath(m_Client.Path()) + "\" list";
#ifdef _WIN32
    FILE* pPipe = _popen(("\"" + strCommand + "\"").c_str(), "rb");
#else
    FILE* pPipe = popen(strCommand.c_str(), "r");
#endif
    ASSERT_NE(nullptr, pPipe);
    std::string strOut;
    char        szBuffer[4096];
    size_t      uRead = 0;
    while ((uRead = fread(szBuffer, 1, sizeof(szBuffer), pPipe)) > 0)
        strOut.append(szBuffer, uRead);
#ifdef _WIN32
    int nStatus = _pclose(pPipe);
#else
    int nStatus = pclose(pPipe);
    nStatus     = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
#endif
    EXPECT_EQ(0, nStatus);
    EXPECT_EQ("33\tGuard\n35\t\n401\t\xD5\xC5\xC8\xFD\n", strOut);
}

}  // namespace
