// The start-up work shared by the viewer and rltool: the record the log is
// opened with, byte by byte, the log's folder, and the client folder's
// package lists.
#include "client/QVClientSetup.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string.h>
#include <string>

TEST(LogParam, FillsTheRecordExactly)
{
    QVLOG_PARAM Param;
    memset(&Param, 0xCC, sizeof(Param));             // whatever was there before is cleared

    ASSERT_TRUE(FillLogParam("C:\\game", "BraskSingleton", &Param));

    unsigned char abyExpected[2056] = {};
#ifdef _WIN32
    memcpy(abyExpected, "C:\\game\\logs", 12);
#else
    memcpy(abyExpected, "C:\\game/logs", 12);
#endif
    memcpy(abyExpected + 1024, "BraskSingleton", 14);
    abyExpected[2048] = 0x01;                         // option word 1, little-endian
    abyExpected[2054] = 0x02;                         // 131072 = 0x00020000
    ASSERT_EQ(sizeof(abyExpected), sizeof(Param));
    EXPECT_EQ(0, memcmp(abyExpected, &Param, sizeof(Param)));
}

TEST(LogParam, CutsALongFolderAndRefusesMissingArguments)
{
    QVLOG_PARAM Param;
    std::string strLong(1100, 'd');

    ASSERT_TRUE(FillLogParam(strLong.c_str(), "rltool", &Param));
    EXPECT_EQ(1023u, strlen(Param.szPath));
    EXPECT_STREQ("rltool", Param.szIdent);

    EXPECT_FALSE(FillLogParam(NULL, "rltool", &Param));
    EXPECT_FALSE(FillLogParam("C:\\game", NULL, &Param));
    EXPECT_FALSE(FillLogParam("C:\\game", "rltool", NULL));
}

// The client folder is searched first, from any current directory; a package
// list that does not load is logged and start-up goes on with loose files.
TEST(ClientFiles, PreparesTheClientFolderWithOrWithoutItsPackageLists)
{
    struct KCASE
    {
        const char* pcszName;
        const char* pcszPackageList;                // NULL: no NewPackageList.txt
        bool        bFailureLogged;
    };
    const KCASE aCase[] = {
        {"no package lists", NULL, false},
        {"a list naming a missing package", "missing.pak\n", true},
    };

    for (const KCASE& Case : aCase)
    {
        SCOPED_TRACE(Case.pcszName);
        KLogCapture Log;
        KTempFolder Client;
        KTempFolder Elsewhere;
        KCurrentDirectory Current(Elsewhere.Path());

        Client.WriteFile("settings/loose.txt", "loose");
        if (Case.pcszPackageList)
            Client.WriteFile("NewPackageList.txt", Case.pcszPackageList);

        EXPECT_TRUE(PrepareClientFiles((Client.Path() + "/").c_str()));
        EXPECT_TRUE(g_IsFileExist("settings/loose.txt"));

        bool bLogged = false;
        for (const KLogCapture::LINE& Line : Log.Lines())
            bLogged |= Line.strText.find("Load PackageList Failed!") == 0 && Line.nPriority == QVLOG_ERR;
        EXPECT_EQ(Case.bFailureLogged, bLogged);

        ReleaseClientFiles();
    }
}

// The viewer's log goes into "logs" under the current directory, made by the
// program itself: a link or a file there fails the log, and nothing is
// written where the link points.
TEST(ClientLog, OpensInALogsFolderOfItsOwnAndNeverThroughALink)
{
    KTempFolder Outside;
    struct KCASE
    {
        const char* pcszName;
        bool        bOpens;
    };
    const KCASE aCase[] = {
        {"no logs folder yet", true},
        {"logs is a link to a folder outside", false},
        {"logs is a file", false},
    };

    for (const KCASE& Case : aCase)
    {
        SCOPED_TRACE(Case.pcszName);
        KTempFolder       Client;
        KCurrentDirectory Current(Client.Path());
        if (strcmp(Case.pcszName, "logs is a file") == 0)
            Client.WriteFile("logs", "not a folder");
        if (strstr(Case.pcszName, "link") && !QVPlantLink(Outside.Path(), Client.Join("logs")))
            GTEST_SKIP() << "no symbolic links here";

        EXPECT_EQ(Case.bOpens, OpenClientLog("QVTest") != FALSE);
        QVLogPrintf(QVLOG_INFO, "a line\n");
        if (Case.bOpens)
        {
            EXPECT_FALSE(std::filesystem::is_empty(Client.Join("logs")));
#ifdef _WIN32
            // held while the log is open: no Windows program swaps it meanwhile
            EXPECT_FALSE(MoveFileExA(Client.Join("logs").c_str(), Client.Join("old").c_str(), 0));
#endif
        }
        CloseClientLog();
        EXPECT_TRUE(std::filesystem::is_empty(Outside.Path())) << "written through the link";
        if (strstr(Case.pcszName, "link"))
            QVRemoveLink(Client.Join("logs"));
    }
}
