// Represent IDs as text: the format gives what "%d" gives of the ID's 32
// bits, and the parse reads it back to the same ID.
#include "represent_files/KRLRepresentID.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

TEST(RLRepresentID, FormatsAsPrintfDoesAndReadsBack)
{
    const DWORD adwID[] = {0, 1, 9, 10, 33, 29999, 30000, 99999999, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFBu, 0xFFFFFFFFu};

    for (DWORD dwID : adwID)
    {
        char   szExpected[12];
        char   szText[12];
        size_t uLength = 0;

        memset(szText, 'x', sizeof(szText));
        snprintf(szExpected, sizeof(szExpected), "%d", (int)dwID);
        uLength = RLFormatRepresentID(dwID, szText);
        EXPECT_STREQ(szExpected, szText) << dwID;
        EXPECT_EQ(strlen(szExpected), uLength) << dwID;
        EXPECT_EQ(dwID, (DWORD)RLStringToInteger(szText)) << dwID;
    }
}
