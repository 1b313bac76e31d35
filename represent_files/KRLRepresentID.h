// Represent IDs as text: the one decimal parse and the one format that the
// character table, the represent paths and the context share. An ID travels
// as the text "%d" writes of its 32 bits; reading it takes optional white
// space and a sign, the digits up to the first non-digit, 0 without digits,
// and clamps text out of range to the int range on every build, whatever the
// size of long.
#pragma once

#include "platform/QVTypes.h"

#include <limits.h>
#include <stddef.h>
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

// signed, so that the text converts back to the same 32 bits; returns the
// text's length. Written digit by digit: a listing formats an ID per line.
inline size_t RLFormatRepresentID(DWORD dwRepresentID, char szText[12])
{
    char         szDigits[10];
    size_t       uDigits   = 0;
    size_t       uLength   = 0;
    int          nValue    = (int)dwRepresentID;
    unsigned int uMagnitude = nValue < 0 ? 0u - (unsigned int)nValue : (unsigned int)nValue;

    do
    {
        szDigits[uDigits++] = (char)('0' + uMagnitude % 10);
        uMagnitude /= 10;
    } while (uMagnitude);
    if (nValue < 0)
        szText[uLength++] = '-';
    while (uDigits)
        szText[uLength++] = szDigits[--uDigits];
    szText[uLength] = '\0';
    return uLength;
}
