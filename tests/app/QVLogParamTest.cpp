// The record the program opens its log with, byte by byte.
#include "app/QVLogParam.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>

TEST(LogParam, FillsTheRecordExactly)
{
    QVLOG_PARAM Param;
    memset(&Param, 0xCC, sizeof(Param));             // whatever was there before is cleared

    ASSERT_TRUE(FillLogParam("C:\\game", &Param));

    unsigned char abyExpected[2056] = {};
    memcpy(abyExpected, "C:\\game\\logs", 12);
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

    ASSERT_TRUE(FillLogParam(strLong.c_str(), &Param));
    EXPECT_EQ(1023u, strlen(Param.szPath));
    EXPECT_STREQ("BraskSingleton", Param.szIdent);

    EXPECT_FALSE(FillLogParam(NULL, &Param));
    EXPECT_FALSE(FillLogParam("C:\\game", NULL));
}
