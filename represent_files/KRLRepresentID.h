// Represent IDs as text: the one decimal parse and the one format that the
// character table, the represent paths and the context share. An ID travels
// as the text "%d" writes of its 32 bits; reading it takes optional white
// space and a sign, the digits up to the first non-digit, 0 without digits,
// and clamps text out of range to the int range on every build, whatever the
// size of long.
#pragma once

#include "platform/QVTypes.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

inline int RLStringToInteger(const char* pcszText)
{
    long long llValue = strtoll(pcszText, NULL, 10);
    if (llValue > INT_MAX)
        llValue = INT_MAX;
    if (llValue < INT_MIN)
        llValue = INT_MIN;
    return (int)llValue;
}

// signed, so that the text converts back to the same 32 bits
inline void RLFormatRepresentID(DWORD dwRepresentID, char szText[12])
{
    snprintf(szText, 12, "%d", (int)dwRepresentID);
}
