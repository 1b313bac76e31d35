// The demo client as the viewer meets it: its tables read through the base
// library (names in GBK, every NPC row read), and every represent file found
// through packages and loose files and read by the stand-in loader.
#include "platform/BraskRepresent.h"
#include "platform/QVBase.h"
#include "represent_files/KRLFilePath.h"
#include "tests/support/QVTestSupport.h"
#include "tools/democlient/KDemoClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iconv.h>
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{

// Converts text through iconv and answers with the marker "<not GBK>" when the bytes do not
// convert, so a bad cell shows up as a failed comparison instead of stopping the test.
std::string FromGbk(const std::string& strGbk)
{
    iconv_t     hConv = iconv_open("UTF-8", "GBK");
    // Two output bytes for each input byte, plus four, is enough: a two-byte GBK character takes
    // at most three bytes in UTF-8. "洛阳" is 4 bytes in GBK, gets room for 12 and uses 6.
    std::string strOut(strGbk.size() * 2 + 4, '\0');
    char*       pcIn = const_cast<char*>(strGbk.data());
    char*       pcOut = &strOut[0];
    size_t      uIn = strGbk.size(), uOut = strOut.size();
    size_t      uResult = iconv(hConv, &pcIn, &uIn, &pcOut, &uOut);
    iconv_close(hConv);
    // iconv returns (size_t)-1 for an invalid or cut-off sequence; any other result means the
    // whole input was taken.
    if (uResult == (size_t)-1)
        return "<not GBK>";
    // iconv lowers uOut by what it writes, so the size less the room left is the length of the
    // text: 12 - 6 = 6 in the example above.
    strOut.resize(strOut.size() - uOut);
    return strOut;
}

// Reads one cell as text with "" as the default, so a blank cell can be compared like any other
// value. The buffer has room for 255 bytes and the terminator.
std::string ReadCell(IQVTableFile* piTable, int nRow, const char* pcszColumn)
{
    char szValue[256];
    piTable->ReadString(nRow, pcszColumn, "", szValue, sizeof(szValue), TRUE);
    return szValue;
}

// every engine file a unit names: main mesh, socket models and their
// materials or effects, animations
std::vector<std::string> EngineFiles(const KRLUnit* pUnit)
{
    // The main mesh goes in without a check, so a unit that names none would fail the caller's
    // existence test instead of being passed over.
    std::vector<std::string> aFile = {pUnit->pModel->szMDLFile};
    // Sockets may leave the mesh or the material blank, as in "12, S_Back, ,", and a blank names
    // no file to look for. With a count of 0 the loop does not touch pSockets, which may then be
    // null.
    auto AddSockets = [&](const KRLSocket* pSockets, int nCount) {
        for (int s = 0; s < nCount; ++s)
            for (const char* pcszFile : {pSockets[s].szMeshFile, pSockets[s].szMaterialFile})
                if (pcszFile && pcszFile[0])
                    aFile.push_back(pcszFile);
    };
    AddSockets(pUnit->pModel->pSockets, pUnit->pModel->nSocketCount);
    for (int a = 0; a < pUnit->nAnimationCount; ++a)
    {
        // An animation brings its own file and then the files of the sockets it carries.
        aFile.push_back(pUnit->pAnimations[a].szFilePath);
        AddSockets(pUnit->pAnimations[a].pSockets, pUnit->pAnimations[a].nSocketCount);
    }
    return aFile;
}

// Writes the small client once for the whole suite and opens it afresh for each test. The folder
// is shared, so a test that changes a file in it has to put things back for the tests that run
// after it.
class DemoClientTest : public ::testing::Test
{
protected:
    // GoogleTest calls this once, before the first test of the suite.
    static void SetUpTestSuite()
    {
        s_pClient = new KTempFolder;
        std::string strError;
        ASSERT_TRUE(QVWriteDemoClient(s_pClient->Path(), g_DemoClientSmall, &strError)) << strError;
    }
    static void TearDownTestSuite()
    {
        delete s_pClient;
        s_pClient = nullptr;
    }

    // the file system as the viewer's start-up sets it up
    void SetUp() override
    {
        // The names used below are relative to the client folder, so the file system over that
        // folder has to exist before the first lookup.
        m_FileSystem.emplace(s_pClient->Path());
        ASSERT_TRUE(g_IsFileExist("package.ini"));
        ASSERT_TRUE(g_LoadPackageFiles("package.ini", "NuvClient"));
        ASSERT_TRUE(g_IsFileExist("NewPackageList.txt"));
        g_SetPackageVersion(1);
        ASSERT_TRUE(QVPack_LoadPackageFiles("NewPackageList.txt", 4, 1));
    }
    // Undoes SetUp in reverse: the packages go first, while the file system they were opened
    // through is still there.
    void TearDown() override
    {
        QVPack_ClearPackageFiles();
        m_FileSystem.reset();
    }

    // Static because the suite's set-up and tear-down are static functions, and GoogleTest builds
    // a new fixture object for each test.
    static KTempFolder* s_pClient;
    // Optional so that it can be built in SetUp, once the folder is known, and closed in TearDown
    // at a chosen moment.
    std::optional<KClientFileSystem> m_FileSystem;
};

KTempFolder* DemoClientTest::s_pClient = nullptr;

TEST_F(DemoClientTest, TheNpcTableIsReadWholeWithGbkNames)
{
    IQVTableFile* piTable = g_OpenTabFile("settings/NpcTemplate.tab", 0, 0);
    ASSERT_NE(piTable, nullptr);
    piTable->Prepare(0);
    // The row count includes two rows that hold no NPC: row 1 and the last one. A table of 30000
    // NPCs therefore counts 30002 rows, with the NPCs in rows 2 to 30001.
    int nRows = piTable->GetRowCount();
    // rows 2 .. H-1 are read: exactly the NPCs; row H is the row that is no NPC
    EXPECT_EQ(nRows - 2, g_DemoClientSmall.nNpcCount);
    // The last NPC's ID is 10000 + count - 1, which shows that the final data row is still within
    // reach.
    EXPECT_EQ(ReadCell(piTable, nRows - 1, "ID"), std::to_string(10000 + g_DemoClientSmall.nNpcCount - 1));
    // The last row is counted but names no represent in its ten columns, so a reader that stops
    // before it misses nothing.
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(ReadCell(piTable, nRows, ("RepresentID" + std::to_string(n)).c_str()), "");

    EXPECT_EQ(FromGbk(ReadCell(piTable, 2, "Name")), "王小虎");
    EXPECT_EQ(FromGbk(ReadCell(piTable, 3, "Name")), "李小虎");
    EXPECT_EQ(FromGbk(ReadCell(piTable, 3, "Title")), "纯阳宫");
    EXPECT_EQ(FromGbk(ReadCell(piTable, 3, "MapName")), "洛阳");
    // This ID leads to the unit that the next test fetches as the one shown at start-up.
    EXPECT_EQ(ReadCell(piTable, 3, "RepresentID1"), "33");

    // every name and title is GBK; IDs are used sparsely, shared, or missing
    int                nWithout = 0;
    // Counts the cells that name an ID, not the NPCs: an ID that stood twice in one row would
    // count twice.
    std::map<int, int> Users;
    // The end is exclusive, which leaves out the last row.
    for (int nRow = 2; nRow < nRows; ++nRow)
    {
        EXPECT_NE(FromGbk(ReadCell(piTable, nRow, "Name")), "<not GBK>") << nRow;
        EXPECT_NE(FromGbk(ReadCell(piTable, nRow, "Title")), "<not GBK>") << nRow;
        int nIDs = 0;
        for (int n = 1; n <= 10; ++n)
        {
            int nID = 0;
            // A blank cell takes the default 0, and 0 stands for no represent here.
            piTable->ReadInt(nRow, ("RepresentID" + std::to_string(n)).c_str(), 0, &nID, TRUE);
            if (nID)
            {
                ++nIDs;
                ++Users[nID];
            }
        }
        // Adds 1 for a row in which none of the ten columns named an ID.
        nWithout += nIDs == 0;
    }
    // The pointer is used again for the next table, so this one has to be released first.
    piTable->Release();
    // One NPC in ten has no represent at all; the division rounds down.
    EXPECT_EQ(nWithout, g_DemoClientSmall.nNpcCount / 10);
    EXPECT_GT(Users[36], 1);            // shared

    piTable = g_OpenTabFile("settings/RelationForce.tab", 0, 0);
    ASSERT_NE(piTable, nullptr);
    // The same two extra rows as in the NPC table are taken off.
    EXPECT_EQ(piTable->GetRowCount() - 2, g_DemoClientSmall.nForceCount);
    EXPECT_EQ(FromGbk(ReadCell(piTable, 2, "Name")), "中立");
    piTable->Release();
}

// Walks the whole ID range and compares the files found with the units the loader makes of them. A
// refused file is told apart by counting both.
TEST_F(DemoClientTest, EveryRepresentFileIsFoundAndReadButTheBrokenOne)
{
    // Starts before the loader exists, so that the captured lines include whatever the loader
    // reports from its creation on.
    KLogCapture      Log;
    KRL_LOADER_PARAM Param = {};
    // The block has to state its own size before it is passed to CreateRLLoader.
    Param.dwSize           = sizeof(Param);
    IRLLoader* piLoader    = CreateRLLoader(&Param);
    ASSERT_NE(piLoader, nullptr);

    int nFiles = 0, nUnits = 0;
    for (int nID = 1; nID < 30000; ++nID)
    {
        // Twelve bytes hold any int as text: "-2147483648" is 11 characters and the terminator.
        char szID[12], szPath[MAX_PATH];
        snprintf(szID, sizeof(szID), "%d", nID);
        ASSERT_TRUE(GetRLFilePath(szID, szPath));
        // IDs are sparse. Asking the loader for an ID without a file would log a line for each one
        // and drown the single line expected below.
        if (!g_IsFileExist(szPath))
            continue;
        ++nFiles;
        const KRLUnit* pUnit = piLoader->GetUnit(szID);
        nUnits += pUnit != nullptr;
        // The refused file has no records to look into; it is accounted for by the two counts.
        if (!pUnit)
            continue;
        for (const std::string& strFile : EngineFiles(pUnit))
            EXPECT_TRUE(g_IsFileExist(strFile.c_str())) << nID << ": " << strFile;
        // each shows an idle loop, has a play-once animation and wears a looping effect
        const KRLAnimation* pIdle = piLoader->GetAnimation(pUnit, piLoader->GetAnimationID(pUnit, "Idle"));
        // GetAnimationID gives 0 when there is no idle animation. IDs start at 1, so GetAnimation
        // then finds nothing and pIdle is null, which this check reports with the unit's ID.
        EXPECT_TRUE(pIdle && pIdle->nPlayMode == 1) << nID;
        // An empty range gives false, so a unit without animations fails here too.
        EXPECT_TRUE(std::any_of(pUnit->pAnimations, pUnit->pAnimations + pUnit->nAnimationCount,
                                [](const KRLAnimation& Animation) { return Animation.nPlayMode == 0; })) << nID;
        EXPECT_TRUE(std::any_of(pUnit->pModel->pSockets, pUnit->pModel->pSockets + pUnit->pModel->nSocketCount,
                                [](const KRLSocket& Socket) {
                                    // Both names are checked for null before they are read, since
                                    // strstr needs a real string.
                                    return Socket.szMeshFile && Socket.szMeshFile[0] && Socket.szMaterialFile &&
                                           strstr(Socket.szMaterialFile, "aura_blue.fx");
                                })) << nID;
    }
    // 380 packed, 12 loose, one loose override of a packed ID, one refused
    EXPECT_EQ(nFiles, 393);
    // 380 + 12 = 392 units. The override shares its ID with a packed file and adds nothing, while
    // the refused file counts as a file but not as a unit.
    EXPECT_EQ(nUnits, 392);
    // Has to stop the test on failure, because the next check reads the first line.
    ASSERT_EQ(Log.Texts().size(), 1u);
    // The folder is the ID rounded down to a multiple of 400: 1512 falls in 1200 to 1599.
    EXPECT_EQ(Log.Texts()[0], "BraskRepresent: represent file represent/rl/00001200/00001512.krl refused, "
                              "line 5: socket slot \"13\" is not a number from 0 to 12");

    // the unit shown at start-up, from a package
    const KRLUnit* pUnit = piLoader->GetUnit("33");
    ASSERT_NE(pUnit, nullptr);
    // Thirteen is also the number of socket slots, 0 to 12.
    EXPECT_EQ(pUnit->pModel->nSocketCount, 13);
    EXPECT_EQ(pUnit->nAnimationCount, 40);
    EXPECT_NE(piLoader->GetAnimationID(pUnit, "Idle"), 0u);

    // the loose copy wins over the package's
    pUnit = piLoader->GetUnit("36");
    ASSERT_NE(pUnit, nullptr);
    std::string strDescription = FromGbk(pUnit->pModel->szDescription);
    // The marker is looked for in the description after conversion from GBK; finding it shows
    // which of the two copies was read.
    EXPECT_NE(strDescription.find("（改）"), std::string::npos) << strDescription;
    // The units belong to the loader, so it is released after the last look at them.
    piLoader->Release();
}

TEST_F(DemoClientTest, AReplacedFileIsSeenAfterResetAndTheOldUnitStaysReadable)
{
    KRL_LOADER_PARAM Param = {};
    Param.dwSize           = sizeof(Param);
    IRLLoader* piLoader    = CreateRLLoader(&Param);
    ASSERT_NE(piLoader, nullptr);

    const KRLUnit* pPacked = piLoader->GetUnit("39");
    const KRLUnit* pOther  = piLoader->GetUnit("33");
    ASSERT_TRUE(pPacked && pOther);
    // Copied into a string of its own, so the later comparisons do not depend on the record they
    // are checking.
    std::string strPackedMesh = pPacked->pModel->szMDLFile;

    // the viewer's replace: 33's file as 39's loose file, then Reset
    IQVDataFile* piFile = g_OpenFile("represent/rl/00000000/00000033.krl", 0, 0);
    ASSERT_NE(piFile, nullptr);
    std::string strBytes(piFile->GetSize(), '\0');
    // The buffer was sized from GetSize, so one read takes the whole file.
    piFile->Read(&strBytes[0], (DWORD)strBytes.size());
    piFile->Release();
    // A loose file wins over the package, so this hides the packed 39 without changing the
    // package. It has to be removed again below, as the folder is shared by the suite.
    s_pClient->WriteFile("represent/rl/00000000/00000039.krl", strBytes);

    EXPECT_EQ(piLoader->GetUnit("39"), pPacked);        // cached until Reset
    ASSERT_TRUE(piLoader->Reset());
    const KRLUnit* pReplaced = piLoader->GetUnit("39");
    ASSERT_NE(pReplaced, nullptr);
    // 40 is the animation count of unit 33, so the content now comes from the copied file.
    EXPECT_EQ(pReplaced->nAnimationCount, 40);
    EXPECT_STREQ(pPacked->pModel->szMDLFile, strPackedMesh.c_str());

    // the viewer's restore: the loose file goes, the package copy is seen again
    std::filesystem::remove(s_pClient->Join("represent/rl/00000000/00000039.krl"));
    ASSERT_TRUE(piLoader->Reset());
    const KRLUnit* pRestored = piLoader->GetUnit("39");
    ASSERT_NE(pRestored, nullptr);
    // The same mesh name as at the start shows that the packaged file is being read again.
    EXPECT_STREQ(pRestored->pModel->szMDLFile, strPackedMesh.c_str());
    // The replaced unit was retired by the second Reset and has to stay readable as well.
    EXPECT_EQ(pReplaced->nAnimationCount, 40);
    piLoader->Release();
}

// Writes the same client into two separate folders and compares them byte for byte, so anything
// that varied between runs, such as a time or a random number, would show as a difference.
TEST(DemoClient, IsTheSameOnEveryRun)
{
    KTempFolder First, Second;
    std::string strError;
    ASSERT_TRUE(QVWriteDemoClient(First.Path(), g_DemoClientSmall, &strError)) << strError;
    ASSERT_TRUE(QVWriteDemoClient(Second.Path(), g_DemoClientSmall, &strError)) << strError;
    int nFiles = 0;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(First.Path()))
    {
        if (!Entry.is_regular_file())
            continue;
        // A path relative to the first folder, with forward slashes, serves to find the same file
        // in the second.
        std::string strRelative = std::filesystem::relative(Entry.path(), First.Path()).generic_string();
        std::string strA, strB;
        ASSERT_TRUE(First.ReadFile(strRelative, &strA));
        ASSERT_TRUE(Second.ReadFile(strRelative, &strB)) << strRelative;
        // Compares inside EXPECT_TRUE, so a mismatch reports the file's name and not the contents
        // of both files.
        EXPECT_TRUE(strA == strB) << strRelative;
        EXPECT_EQ(strRelative.find(".tmp"), std::string::npos);
        ++nFiles;
    }
    // Keeps the test from passing on an almost empty folder, where the loop would have little to
    // compare.
    EXPECT_GT(nFiles, 20);
}

}  // namespace

namespace
{

// The stress pass: the full-size client, every table row and every represent
// file through the packages and the loader, under the sanitizers.
TEST(DemoClient, TheFullSizeClientReadsWhole)
{
    KTempFolder Client;
    std::string strError;
    ASSERT_TRUE(QVWriteDemoClient(Client.Path(), g_DemoClientFull, &strError)) << strError;

    // Declared after the folder and so destroyed before it: the file system is closed before its
    // files are deleted.
    KClientFileSystem FileSystem(Client.Path());
    ASSERT_TRUE(g_LoadPackageFiles("package.ini", "NuvClient"));
    ASSERT_TRUE(QVPack_LoadPackageFiles("NewPackageList.txt", 4, 1));

    IQVTableFile* piTable = g_OpenTabFile("settings/NpcTemplate.tab", 0, 0);
    ASSERT_NE(piTable, nullptr);
    EXPECT_EQ(piTable->GetRowCount() - 2, 30000);
    // 10000 + 30000 - 1 = 39999, in the row just before the last.
    EXPECT_EQ(ReadCell(piTable, 30001, "ID"), "39999");
    piTable->Release();
    std::string strTable;
    ASSERT_TRUE(Client.ReadFile("settings/NpcTemplate.tab", &strTable));
    // The raw first line holds the column names and ends at its carriage return.
    std::string strNames = strTable.substr(0, strTable.find('\r'));
    // Columns are separated by tabs, so 60 columns have 59 tabs between them.
    EXPECT_EQ(std::count(strNames.begin(), strNames.end(), '\t') + 1, 60);
    piTable = g_OpenTabFile("settings/RelationForce.tab", 0, 0);
    ASSERT_NE(piTable, nullptr);
    EXPECT_EQ(piTable->GetRowCount() - 2, 200);
    piTable->Release();

    KLogCapture      Log;
    KRL_LOADER_PARAM Param = {};
    Param.dwSize           = sizeof(Param);
    IRLLoader* piLoader    = CreateRLLoader(&Param);
    ASSERT_NE(piLoader, nullptr);
    int nFiles = 0, nUnits = 0;
    for (int nID = 1; nID < 30000; ++nID)
    {
        char szID[12], szPath[MAX_PATH];
        snprintf(szID, sizeof(szID), "%d", nID);
        ASSERT_TRUE(GetRLFilePath(szID, szPath));
        if (!g_IsFileExist(szPath))
            continue;
        ++nFiles;
        // The loader lives through the whole loop, so the units of all files are held at the same
        // time.
        nUnits += piLoader->GetUnit(szID) != nullptr;
    }
    piLoader->Release();
    QVPack_ClearPackageFiles();
    // One file more than units: a single refused file, which also accounts for the single log
    // line.
    EXPECT_EQ(nFiles, 22001);
    EXPECT_EQ(nUnits, 22000);
    EXPECT_EQ(Log.Texts().size(), 1u);
}

}  // namespace
