// rltool, run in-process on a client folder of the test's own: each
// command's output, exit status and what it leaves on disk.
#include "QVVersion.h"
#include "tools/rltool/KRLTool.h"

#include "tools/democlient/KZipWriter.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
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

TEST_F(RLToolTest, VersionIsTheProjects)
{
    KRUN Result = RunLine({"rltool", "--version"});
    EXPECT_EQ(0, Result.nStatus);
    EXPECT_EQ("rltool " QV_VERSION_TEXT "\n", Result.strOut);
    EXPECT_EQ("", Result.strErr);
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

TEST_F(RLToolTest, StaleTemporariesAreListedAndGoWithRestoreAll)
{
    ASSERT_EQ(0, Run({"replace", "401", "33"}).nStatus);
    // writes cut off by a crash: of a represent file, of a backup, of an ID with no backup
    m_Client.WriteFile(std::string(PATH_401) + ".tmp", "four-");
    m_Client.WriteFile(std::string(PATH_401) + ".bak.tmp", "half a backup");
    m_Client.WriteFile(std::string(PATH_35) + ".tmp", "");
    m_Client.WriteFile("represent/rl/00000400/00000035.krl.tmp", "not the store's");

    KRUN Result = Run({"status"});
    EXPECT_EQ(0, Result.nStatus);
    EXPECT_EQ("35\tstale\n401\tloose\n401\tstale\n", Result.strOut);

    Result = Run({"restore-all"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("", Run({"status"}).strOut);
    // exactly the official files, and what is not the store's
    std::vector<std::string> aFiles;
    for (const auto& Entry : fs::recursive_directory_iterator(m_Client.Join("represent")))
        if (Entry.is_regular_file())
            aFiles.push_back(fs::relative(Entry.path(), m_Client.Path()).generic_string());
    std::sort(aFiles.begin(), aFiles.end());
    EXPECT_EQ((std::vector<std::string>{PATH_33, PATH_35, "represent/rl/00000400/00000035.krl.tmp", PATH_401}), aFiles);
    EXPECT_EQ("four-oh-one", Read(PATH_401));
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

// list reads a loose table while it registers the packages: a table only in
// a package is read once they are registered, the force table too.
TEST_F(RLToolTest, ATableOnlyInAPackageIsListedFromIt)
{
    std::string strTable = NPC_TABLE;
    strTable.replace(strTable.find("Guard"), 5, "Packed");
    fs::remove(m_Client.Join("settings/NpcTemplate.tab"));
    fs::remove(m_Client.Join("settings/RelationForce.tab"));
    // a package of many entries takes a while to register: long enough for
    // a table read that did not wait for it to miss it
    std::vector<KZIP_ENTRY> aEntry;
    for (int i = 0; i < 20000; ++i)
        aEntry.push_back({"data/filler/" + std::to_string(i), "", false});
    aEntry.push_back({"settings/NpcTemplate.tab", strTable, true});
    aEntry.push_back({"settings/RelationForce.tab", FORCE_TABLE, false});
    m_Client.WriteFile("b.zip", QVMakeZip(aEntry).strBytes);
    m_Client.WriteFile("NewPackageList.txt", "b.zip\n");

    KRUN Result = Run({"list"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("33\tPacked\n35\t\n401\t\xD5\xC5\xC8\xFD\n", Result.strOut);
}

// The program itself, as a shell runs it: its exit status and its output
// as bytes. On Windows rltool.exe loads BraskRepresent.dll from its own
// folder, the program folder.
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

KRUN RunProgram(const std::string& strClient, const std::string& strArgs)
{
    std::string strCommand = "\"" + NativePath(QV_RLTOOL_PATH) + "\" --client \"" + NativePath(strClient) + "\" " + strArgs;
    KRUN        Result     = {-1, "", ""};
#ifdef _WIN32
    FILE* pPipe = _popen(("\"" + strCommand + "\"").c_str(), "rb");
#else
    FILE* pPipe = popen(strCommand.c_str(), "r");
#endif
    char   szBuffer[4096];
    size_t uRead = 0;
    if (!pPipe)
        return Result;
    while ((uRead = fread(szBuffer, 1, sizeof(szBuffer), pPipe)) > 0)
        Result.strOut.append(szBuffer, uRead);
#ifdef _WIN32
    Result.nStatus = _pclose(pPipe);
#else
    int nStatus    = pclose(pPipe);
    Result.nStatus = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
#endif
    return Result;
}

// ---------------------------------------------------------------- check

// OLD (33) idles, walks and dies; each NEW below lacks something of it.
const char* const UNIT_33 =
    "[Unit]\nMDLFile = data/guard.obj\nHeight = 150\n"
    "[Animation]\nID = 1\nName = Idle\nState = 1\nFile = data/idle.ani\n"
    "[Animation]\nID = 2\nState = 2\nFile = data/walk.ani\n"
    "[Animation]\nID = 3\nState = 8\nFile = data/die.ani\n";

// the state names as output bytes: the ANSI code page (936 here) on
// Windows, UTF-8 elsewhere
#ifdef _WIN32
#define STATE_LINES "state\t1\t\xC6\xD5\xCD\xA8\xB4\xFD\xBB\xFA\nstate\t8\t\xCB\xC0\xCD\xF6\n"
#else
#define STATE_LINES "state\t1\t\xE6\x99\xAE\xE9\x80\x9A\xE5\xBE\x85\xE6\x9C\xBA\nstate\t8\t\xE6\xAD\xBB\xE4\xBA\xA1\n"
#endif

TEST_F(RLToolTest, CheckReportsWhatTheSwapLoses)
{
    for (const char* pcszFile : {"data/guard.obj", "data/idle.ani", "data/walk.ani", "data/die.ani", "data/sword.obj"})
        m_Client.WriteFile(pcszFile, "x");
    m_Client.WriteFile(PATH_33, UNIT_33);
    const std::string strBefore = Read(PATH_401);

    struct KCASE
    {
        const char* pcszNewUnit;     // written as 401's file; null: none
        int         nStatus;
        const char* pcszOut;
    };
    const KCASE aCase[] = {
        // everything kept, the caption moves: nothing lost
        {"[Unit]\nMDLFile = data/guard.obj\nHeight = 170\nSocket = 0, S_RH, data/sword.obj\n"
         "[Animation]\nID = 9\nState = 8\nFile = data/die.ani\n[Animation]\nID = 7\nState = 2\nFile = data/walk.ani\n"
         "[Animation]\nID = 5\nName = idle\nState = 1\nFile = data/idle.ani\n",
         0, "caption-height\t180.000\t200.000\n"},
        // no death, no idle (the first state-1 animation would stand in),
        // files the client lacks, each named once
        {"[Unit]\nMDLFile = data/none.obj\nHeight = 150\nSocket = 0, S_RH, data/sword.obj, data/none.mtl\n"
         "Socket = 1, S_LH, data/none-part.obj\nSocket = 4, S_Hat, , data/unused.mtl\n"
         "[Animation]\nID = 2\nState = 2\nFile = data/none.ani\nSocket = 0, S_RH, data/none-part.obj\n",
         1,
         STATE_LINES
         "idle\tmissing\nfile\tmesh\tdata/none.obj\nfile\tmaterial\tdata/none.mtl\nfile\tpart\tdata/none-part.obj\n"
         "file\tanimation\tdata/none.ani\n"},
        // refused by the library, or not there at all
        {"[Unit]\nHeight = 150\n", 1, "unit\tunreadable\n"},
        {NULL, 1, "unit\tunreadable\n"},
    };
    for (const KCASE& Case : aCase)
    {
        if (Case.pcszNewUnit)
            m_Client.WriteFile(PATH_402, Case.pcszNewUnit);
        else
            fs::remove(m_Client.Join(PATH_402));
        KRUN Result = RunProgram(m_Client.Path(), "check 33 402");
        EXPECT_EQ(Case.nStatus, Result.nStatus);
        EXPECT_EQ(Case.pcszOut, Result.strOut);
    }
    // a check writes nothing
    EXPECT_EQ(strBefore, Read(PATH_401));
    EXPECT_FALSE(m_Client.Exists(std::string(PATH_33) + ".bak"));
    EXPECT_EQ("", Run({"status"}).strOut);
}

// ---------------------------------------------------------------- swap lists

// Every file under represent/, backups included, by path.
std::map<std::string, std::string> ReadRepresentFiles(const KTempFolder& Client)
{
    std::map<std::string, std::string> Files;
    for (const auto& Entry : fs::recursive_directory_iterator(Client.Join("represent")))
    {
        if (!Entry.is_regular_file())
            continue;
        std::string strRelative = fs::relative(Entry.path(), Client.Path()).generic_string();
        Client.ReadFile(strRelative, &Files[strRelative]);
    }
    return Files;
}

class RLToolSwapListTest : public RLToolTest
{
protected:
    void SetUp() override
    {
        RLToolTest::SetUp();
        // 34 only in a package; 402 nowhere
        m_Client.WriteFile("data/a.zip", QVMakeZip({{"represent/rl/00000000/00000034.krl", "packaged 34", true}}).strBytes);
        m_Client.WriteFile("package.ini", "[NuvClient]\nPackage1=data/a.zip\n");
    }

    KRUN Apply(const std::string& strList)
    {
        m_Client.WriteFile("swaps.txt", strList);
        return Run({"apply", m_Client.Join("swaps.txt")});
    }
};

TEST_F(RLToolSwapListTest, ExportNamesTheOfficialFileEachReplacedIDHolds)
{
    // a swap of 401 and 33, then 34 (a package file) takes 401's look and
    // is edited by hand; 402 had no file and keeps no backup
    ASSERT_EQ(0, Run({"replace", "401", "33"}).nStatus);
    ASSERT_EQ(0, Run({"replace", "33", "34"}).nStatus);
    ASSERT_EQ(0, Run({"replace", "34", "401"}).nStatus);
    ASSERT_EQ(0, Run({"replace", "402", "401"}).nStatus);

    KRUN Result = Run({"export"});
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ("33\t34\n34\t33\n401\t33\n", Result.strOut);

    m_Client.WriteFile(PATH_401, "edited by hand");
    EXPECT_EQ("33\t34\n34\t33\n401\t?\n", Run({"export"}).strOut);
}

TEST_F(RLToolSwapListTest, ExportRestoreAllApplyGivesTheSameBytesAndApplyingTwiceIsOnce)
{
    // a swap: 401 looks like 33 and 33 like 401 (the second line copies
    // 401's official file, not the copy of 33 the first line made)
    KRUN Result = Apply("401\t33\n33\t401\n");
    ASSERT_EQ(0, Result.nStatus) << Result.strErr;
    ASSERT_EQ("thirty-three", Read(PATH_401));
    ASSERT_EQ("four-oh-one", Read(PATH_33));
    ASSERT_EQ(0, Run({"replace", "34", "401"}).nStatus);
    const std::map<std::string, std::string> Replaced = ReadRepresentFiles(m_Client);

    KRUN Export = Run({"export"});
    ASSERT_EQ(0, Export.nStatus) << Export.strErr;
    EXPECT_EQ("33\t401\n34\t33\n401\t33\n", Export.strOut);

    ASSERT_EQ(0, Run({"restore-all"}).nStatus);
    Result = Apply("# swaps of the guard\n\n" + Export.strOut);
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ(Replaced, ReadRepresentFiles(m_Client));

    // a list cut short is finished by running it again
    Result = Apply(Export.strOut);
    EXPECT_EQ(0, Result.nStatus) << Result.strErr;
    EXPECT_EQ(Replaced, ReadRepresentFiles(m_Client));
}

TEST_F(RLToolSwapListTest, ApplyRefusesAMalformedListAndStopsAtTheFirstFailingLine)
{
    const std::map<std::string, std::string> Before = ReadRepresentFiles(m_Client);
    for (const char* pcszBad : {"401 33", "401\t?", "401\t33\t1", "x\t33", "401\t", "401"})
    {
        KRUN Result = Apply(std::string("# fine\r\n402\t33\r\n\n") + pcszBad + "\n");
        EXPECT_EQ(2, Result.nStatus) << pcszBad;
        EXPECT_NE(std::string::npos, Result.strErr.find("line 4")) << Result.strErr;
        EXPECT_EQ(Before, ReadRepresentFiles(m_Client)) << pcszBad;
    }

    // 35 has no record: the lines before it stand, the lines after it are not run
    KRUN Result = Apply("402\t33\n401\t35\n34\t33\n");
    EXPECT_EQ(2, Result.nStatus);
    EXPECT_NE(std::string::npos, Result.strErr.find("line 2")) << Result.strErr;
    EXPECT_EQ("thirty-three", Read(PATH_402));
    EXPECT_EQ("four-oh-one", Read(PATH_401));
    EXPECT_FALSE(m_Client.Exists("represent/rl/00000000/00000034.krl"));

    Result = Run({"apply", m_Client.Join("no-such-list.txt")});
    EXPECT_EQ(2, Result.nStatus);
    EXPECT_NE(std::string::npos, Result.strErr.find("no-such-list.txt")) << Result.strErr;
}

}  // namespace

namespace
{

TEST_F(RLToolTest, TheProgramWritesBytesAndReturnsTheStatus)
{
    KRUN Result = RunProgram(m_Client.Path(), "list");
    EXPECT_EQ(0, Result.nStatus);
    EXPECT_EQ("33\tGuard\n35\t\n401\t\xD5\xC5\xC8\xFD\n", Result.strOut);
}

}  // namespace
