// rltool cut off by SIGKILL at random moments, a few hundred times, on the
// small demo client, each time while a second rltool works on the same IDs,
// and now and then a "patch" that rewrites a replaced file between rounds:
// after every round no backup is unreadable or other than the state before
// the first replacement, every loose represent file is whole (the official
// bytes of some ID, or a patch's), no record is left without its backup, a
// record never makes a file the store wrote look changed nor a patched file
// look like the store's; the second writer always ends well (a patched file
// kept or refused ends with status 1); at the end, with the patched files
// restored by force, restore-all gives back the client byte for byte,
// temporaries included. The seed is fixed and printed (QV_CRASH_SEED sets
// another); where a kill lands still depends on the machine's timing.
#include "client/QVClientSetup.h"
#include "platform/QVBase.h"
#include "represent_files/KRLBackup.h"
#include "represent_files/KRLDigest.h"
#include "represent_files/KRLFileOps.h"
#include "represent_files/KRLFilePath.h"
#include "represent_files/KRLFileStore.h"
#include "tests/support/QVTestSupport.h"
#include "tools/democlient/KDemoClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <fcntl.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

const int KILLS_WANTED  = 240;
const int RUNS_AT_MOST  = 3000;
const int POOL_LOOSE    = 5;        // IDs whose official file is loose
const int POOL_PACKAGED = 7;        // IDs only a package holds

typedef std::map<std::string, std::string> KFILES;   // relative path: bytes

// Every file under strRoot/strFolder but the logs, which each run adds to,
// and the writers' lock file beside them; paths relative to strRoot.
KFILES ReadTree(const std::string& strRoot, const std::string& strFolder = "")
{
    KFILES Files;
    for (const auto& Entry : fs::recursive_directory_iterator(fs::path(strRoot) / strFolder))
    {
        if (!Entry.is_regular_file())
            continue;
        std::string strRelative = fs::relative(Entry.path(), strRoot).generic_string();
        if (strRelative.rfind("logs/", 0) == 0 || strRelative == KRL_STORE_LOCK_FILE)
            continue;
        FILE*       pFile = fopen(Entry.path().c_str(), "rb");
        std::string strBytes;
        char        szBuffer[65536];
        size_t      uRead = 0;
        while (pFile && (uRead = fread(szBuffer, 1, sizeof(szBuffer), pFile)) > 0)
            strBytes.append(szBuffer, uRead);
        if (pFile)
            fclose(pFile);
        Files[strRelative] = strBytes;
    }
    return Files;
}

std::string RepresentPath(int nID)
{
    char szPath[MAX_PATH];
    EXPECT_TRUE(GetRLFilePath(std::to_string(nID).c_str(), szPath));
    return szPath;
}

struct KOUTCOME
{
    bool bKilled;
    int  nStatus;               // the exit status of a run that ended by itself
    int  nMicroseconds;         // from start to end or kill
};

// Starts rltool with its output thrown away.
pid_t StartTool(const std::string& strClient, const std::vector<std::string>& Args)
{
    std::vector<std::string> Line = {QV_RLTOOL_PATH, "--client", strClient};
    Line.insert(Line.end(), Args.begin(), Args.end());
    std::vector<char*> Argv;
    for (std::string& strArg : Line)
        Argv.push_back(&strArg[0]);
    Argv.push_back(NULL);

    pid_t nPid = fork();
    if (nPid == 0)
    {
        int nNull = open("/dev/null", O_WRONLY);
        dup2(nNull, 1);
        dup2(nNull, 2);
        execv(Argv[0], Argv.data());
        _exit(127);
    }
    EXPECT_GT(nPid, 0);
    return nPid;
}

KOUTCOME WaitTool(pid_t nPid, std::chrono::steady_clock::time_point Start)
{
    KOUTCOME Outcome = {false, -1, 0};
    int      nWait   = 0;
    if (nPid <= 0)
        return Outcome;
    waitpid(nPid, &nWait, 0);
    Outcome.nMicroseconds = (int)std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - Start).count();
    Outcome.bKilled = WIFSIGNALED(nWait) && WTERMSIG(nWait) == SIGKILL;
    Outcome.nStatus = WIFEXITED(nWait) ? WEXITSTATUS(nWait) : -1;
    return Outcome;
}

// Runs rltool; a kill delay below 0 lets it end.
KOUTCOME RunTool(const std::string& strClient, const std::vector<std::string>& Args, int nKillAfterMicroseconds)
{
    auto  Start = std::chrono::steady_clock::now();
    pid_t nPid  = StartTool(strClient, Args);
    if (nPid > 0 && nKillAfterMicroseconds >= 0)
    {
        std::this_thread::sleep_for(std::chrono::microseconds(nKillAfterMicroseconds));
        kill(nPid, SIGKILL);       // harmless when it has ended: it is not reaped yet
    }
    return WaitTool(nPid, Start);
}

class RLToolCrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string strError;
        ASSERT_TRUE(QVWriteDemoClient(m_Client.Path(), g_DemoClientSmall, &strError)) << strError;
        m_Original = ReadTree(m_Client.Path());
        ChoosePool();
    }

    // The IDs replaced and copied: loose and packaged ones, each with a
    // character record, with their official bytes as the game reads them.
    void ChoosePool()
    {
        std::string strCommand = std::string(QV_RLTOOL_PATH) + " --client " + m_Client.Path() + " list";
        FILE*       pPipe      = popen(strCommand.c_str(), "r");
        ASSERT_NE(nullptr, pPipe);
        std::vector<int> aNamed;
        char             szLine[512];
        while (fgets(szLine, sizeof(szLine), pPipe))
        {
            const char* pcszTab = strchr(szLine, '\t');
            if (pcszTab && pcszTab[1] != '\n')
                aNamed.push_back(atoi(szLine));
        }
        ASSERT_EQ(0, pclose(pPipe));

        int nLoose = 0, nPackaged = 0;
        for (int nID : aNamed)
        {
            bool bLoose = m_Original.count(RepresentPath(nID)) != 0;
            if (bLoose ? nLoose < POOL_LOOSE : nPackaged < POOL_PACKAGED)
            {
                m_aPool.push_back(nID);
                ++(bLoose ? nLoose : nPackaged);
            }
        }
        ASSERT_EQ(POOL_LOOSE, nLoose);
        ASSERT_EQ(POOL_PACKAGED, nPackaged);

        // the base library reads the packaged ones, as rltool does
        KCurrentDirectory InClient(m_Client.Path());
        PrepareClientFiles((m_Client.Path() + "/").c_str());
        for (int nID : m_aPool)
        {
            IQVDataFile* piFile = g_OpenFile(RepresentPath(nID).c_str(), 0, 0);
            ASSERT_NE(nullptr, piFile) << nID;
            std::string strBytes(piFile->GetSize(), '\0');
            piFile->Read(&strBytes[0], (DWORD)strBytes.size());
            piFile->Release();
            m_OfficialBytes.insert(strBytes);
        }
        ClearClientPackages();
    }

    // What must hold whenever rltool is not running, however it ended; the
    // temporaries left are handed back.
    void CheckStore(const std::string& strAfter, std::set<std::string>* pTemporaries = NULL)
    {
        // rltool writes nowhere else; the end compares the whole client
        KFILES Now = ReadTree(m_Client.Path(), "represent");
        for (int nID : m_aPool)
        {
            std::string strPath = RepresentPath(nID);
            auto        itFile  = Now.find(strPath);
            if (itFile != Now.end())
                EXPECT_TRUE(m_OfficialBytes.count(itFile->second) || m_PatchBytes.count(itFile->second))
                    << strPath << " is not whole " << strAfter;

            // a record stands beside a backup and tells the store's file
            // from a patched one
            std::vector<std::string> aRecord;
            for (const auto& File : Now)
                if (File.first.rfind(strPath + ".", 0) == 0 && File.first.size() > 4 &&
                    File.first.compare(File.first.size() - 4, 4, KRL_RECORD_SUFFIX) == 0)
                    aRecord.push_back(File.first);
            EXPECT_LE(aRecord.size(), 1u) << strPath << " has two records " << strAfter;
            if (!aRecord.empty())
            {
                EXPECT_TRUE(Now.count(strPath + ".bak")) << aRecord[0] << " without a backup " << strAfter;
                if (itFile != Now.end())
                    EXPECT_EQ(!m_Patched.count(nID), IsRecorded(strPath, aRecord[0], itFile->second))
                        << strPath << (m_Patched.count(nID) ? " patched looks the store's " : " looks changed ")
                        << strAfter << ", holding " << itFile->second.size() << " bytes"
                        << (m_PatchBytes.count(itFile->second) ? " of a patch" : "");
            }
            // the backup describes the state before the first replacement
            auto itBackup = Now.find(strPath + ".bak");
            if (itBackup == Now.end())
                continue;
            const std::string& strBackup   = itBackup->second;
            auto               itOriginal  = m_Original.find(strPath);
            KRL_BACKUP_FILE    Header;
            ASSERT_GE(strBackup.size(), sizeof(Header)) << strPath << ".bak " << strAfter;
            memcpy(&Header, strBackup.data(), sizeof(Header));
            EXPECT_EQ(sizeof(Header), Header.cbSize) << strPath << ".bak " << strAfter;
            if (itOriginal == m_Original.end())
            {
                EXPECT_EQ((DWORD)RLBK_TYPE_PACKAGE, Header.dwType) << strPath << ".bak " << strAfter;
                EXPECT_EQ(sizeof(Header), strBackup.size()) << strPath << ".bak " << strAfter;
            }
            else
            {
                EXPECT_EQ((DWORD)RLBK_TYPE_LOOSE, Header.dwType) << strPath << ".bak " << strAfter;
                EXPECT_EQ(itOriginal->second, strBackup.substr(sizeof(Header))) << strPath << ".bak " << strAfter;
            }
        }
        // nothing but the pool's files and their temporaries changes
        for (const auto& File : Now)
        {
            bool bPool = false;
            for (int nID : m_aPool)
                bPool = bPool || File.first.rfind(RepresentPath(nID), 0) == 0;
            if (!bPool)
                EXPECT_TRUE(m_Original.count(File.first) && m_Original[File.first] == File.second)
                    << File.first << " changed " << strAfter;
            if (pTemporaries && File.first.size() > 4 && File.first.compare(File.first.size() - 4, 4, ".tmp") == 0)
                pTemporaries->insert(File.first);
        }
    }

    // the record is one the store writes of exactly these bytes
    static bool IsRecorded(const std::string& strPath, const std::string& strRecordPath, const std::string& strBytes)
    {
        KRL_RECORD Record;
        BYTE       abyDigest[KRL_DIGEST_SIZE];
        if (!ParseRecordFilePath(strPath.c_str(), strRecordPath, &Record))
            return false;
        KRLDigestBytes(strBytes.data(), strBytes.size(), abyDigest);
        return Record.uFileSize == strBytes.size() && memcmp(abyDigest, Record.abyDigest, sizeof(abyDigest)) == 0;
    }

    // A game patch between rounds: a replaced file with a record rewritten;
    // a third patch first has the oldest one restored by force.
    void PatchOne(std::mt19937& Random, int nRound)
    {
        if (m_Patched.size() >= 2)
        {
            int nID = *m_Patched.begin();
            ASSERT_EQ(0, RunTool(m_Client.Path(), {"restore", "--force", std::to_string(nID)}, -1).nStatus);
            m_Patched.erase(nID);
        }
        std::vector<int> aReplaced;
        KFILES           Now = ReadTree(m_Client.Path(), "represent");
        for (int nID : m_aPool)
        {
            auto itRecord = Now.lower_bound(RepresentPath(nID) + ".");
            if (!m_Patched.count(nID) && itRecord != Now.end() && itRecord->first.rfind(RepresentPath(nID) + ".", 0) == 0 &&
                itRecord->first.compare(itRecord->first.size() - 4, 4, KRL_RECORD_SUFFIX) == 0)
                aReplaced.push_back(nID);
        }
        if (aReplaced.empty())
            return;
        int         nID      = aReplaced[Random() % aReplaced.size()];
        std::string strBytes = "patched " + std::to_string(nID) + " in round " + std::to_string(nRound) + "\n";
        FILE*       pFile    = fopen((m_Client.Path() + "/" + RepresentPath(nID)).c_str(), "wb");
        ASSERT_TRUE(pFile);
        fwrite(strBytes.data(), 1, strBytes.size(), pFile);
        fclose(pFile);
        m_Patched.insert(nID);
        m_PatchBytes.insert(strBytes);
    }

    KTempFolder           m_Client;
    KTempFolder           m_Lists;                  // the swap lists apply runs, outside the client
    KFILES                m_Original;
    std::vector<int>      m_aPool;
    std::set<std::string> m_OfficialBytes;
    std::set<int>         m_Patched;                // IDs whose file a patch rewrote after the store
    std::set<std::string> m_PatchBytes;             // what the patches wrote
};

TEST_F(RLToolCrashTest, KilledAtRandomMomentsTheStoreStaysWholeAndRestoreAllGivesBackTheClient)
{
    unsigned uSeed = getenv("QV_CRASH_SEED") ? (unsigned)strtoul(getenv("QV_CRASH_SEED"), NULL, 10) : 14u;
    printf("rltool crash test: seed %u (QV_CRASH_SEED sets another)\n", uSeed);
    RecordProperty("seed", (int)uSeed);
    std::mt19937 Random(uSeed);

    // how long a run takes here: the kills are spread over it and a little past
    int nLongest = 0;
    for (int i = 0; i < 4; ++i)
    {
        KOUTCOME Outcome = RunTool(m_Client.Path(), {"replace", std::to_string(m_aPool[i]), std::to_string(m_aPool[i + 5])}, -1);
        ASSERT_EQ(0, Outcome.nStatus);
        nLongest = std::max(nLongest, Outcome.nMicroseconds);
    }
    CheckStore("after the timing runs");

    int nKills = 0, nRuns = 0, nLeftTemporary = 0, nPatches = 0;
    std::set<std::string> LastTemporaries;
    std::map<std::string, int> KillsByCommand;
    auto PoolID = [&]() { return std::to_string(m_aPool[Random() % m_aPool.size()]); };
    auto PickCommand = [&](const std::string& strList) {
        std::vector<std::string> Args;
        unsigned                 uPick = Random() % 100;
        if (uPick < 50)
            Args = {"replace", PoolID(), PoolID()};
        else if (uPick < 70)
            Args = {"restore", PoolID()};
        else if (uPick < 85)
        {
            // a swap list of a few pool IDs, outside the client
            FILE* pList = fopen(strList.c_str(), "wb");
            EXPECT_TRUE(pList);
            for (int nLine = 1 + (int)(Random() % 4); pList && nLine > 0; --nLine)
                fprintf(pList, "%s\t%s\n", PoolID().c_str(), PoolID().c_str());
            if (pList)
                fclose(pList);
            Args = {"apply", strList};
        }
        else
            Args = {"restore-all"};
        return Args;
    };
    auto Start = std::chrono::steady_clock::now();
    for (; nKills < KILLS_WANTED && nRuns < RUNS_AT_MOST && !HasFatalFailure(); ++nRuns)
    {
        // the victim and a second writer on the same IDs, started in either order
        std::vector<std::string> Args   = PickCommand(m_Lists.Path() + "/swaps.txt");
        std::vector<std::string> Second = PickCommand(m_Lists.Path() + "/second.txt");
        bool                     bFirst = Random() % 2 == 0;
        int                      nDelay = (int)(Random() % (unsigned)(nLongest * 13 / 10 + 1));

        auto  RoundStart = std::chrono::steady_clock::now();
        pid_t nSecond    = bFirst ? 0 : StartTool(m_Client.Path(), Second);
        pid_t nVictim    = StartTool(m_Client.Path(), Args);
        if (bFirst)
            nSecond = StartTool(m_Client.Path(), Second);
        std::this_thread::sleep_for(std::chrono::microseconds(nDelay));
        kill(nVictim, SIGKILL);
        KOUTCOME Outcome       = WaitTool(nVictim, RoundStart);
        KOUTCOME SecondOutcome = WaitTool(nSecond, RoundStart);

        std::string strRun = "(run " + std::to_string(nRuns) + ": " + Args[0] + " killed after " +
                             std::to_string(nDelay) + " us, beside " + Second[0] + ")";
        if (Outcome.bKilled)
        {
            ++nKills;
            ++KillsByCommand[Args[0]];
        }
        else
        {
            // a crash before leaves nothing that blocks the next command;
            // a patched file is kept or refused
            EXPECT_TRUE(Outcome.nStatus == 0 || (Outcome.nStatus == 1 && !m_Patched.empty())) << strRun;
        }
        // the second writer waits for the first, killed or not, and ends well
        EXPECT_TRUE(SecondOutcome.nStatus == 0 || (SecondOutcome.nStatus == 1 && !m_Patched.empty())) << strRun;
        std::set<std::string> Temporaries;
        CheckStore(strRun, &Temporaries);
        for (const std::string& strTemporary : Temporaries)
            if (!LastTemporaries.count(strTemporary))
            {
                ++nLeftTemporary;       // the kill cut a write off
                break;
            }
        LastTemporaries.swap(Temporaries);
        if (Random() % 16 == 0)
        {
            PatchOne(Random, nRuns);
            ++nPatches;
            CheckStore(strRun + " and a patch");
        }
    }
    int nSeconds = (int)std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - Start).count();
    printf("rltool crash test: %d rounds of two writers, %d killed (replace %d, restore %d, apply %d, restore-all %d), "
           "%d cut a write off, %d patches; runs take up to %d us; %d s\n",
           nRuns, nKills, KillsByCommand["replace"], KillsByCommand["restore"], KillsByCommand["apply"],
           KillsByCommand["restore-all"], nLeftTemporary, nPatches, nLongest, nSeconds);
    EXPECT_GE(nKills, KILLS_WANTED);

    // the patched files are kept by restore-all; restored by force they go too
    for (int nID : m_Patched)
        EXPECT_EQ(0, RunTool(m_Client.Path(), {"restore", "--force", std::to_string(nID)}, -1).nStatus) << nID;
    KOUTCOME Outcome = RunTool(m_Client.Path(), {"restore-all"}, -1);
    EXPECT_EQ(0, Outcome.nStatus);
    KFILES After = ReadTree(m_Client.Path());
    for (const auto& File : After)
        EXPECT_TRUE(m_Original.count(File.first)) << File.first << " is left behind";
    for (const auto& File : m_Original)
    {
        auto itAfter = After.find(File.first);
        EXPECT_TRUE(itAfter != After.end() && itAfter->second == File.second) << File.first << " is not given back";
    }
}

}  // namespace
