/*
 * Filters character records by search terms, working on the table bytes as they are.
 * RLSearchCharacters asks RLTextHoldsTerm about names and titles, which tries MatchesAt from one
 * character boundary to the next until the term fits or the text ends.
 */
#include "tools/rltool/KRLToolSearch.h"

#include "tools/rltool/KRLToolText.h"

#include <string.h>

namespace
{

inline unsigned char FoldASCII(unsigned char cByte)
{
    return cByte >= 'A' && cByte <= 'Z' ? (unsigned char)(cByte - 'A' + 'a') : cByte;
}

// The term at this boundary of the text: single bytes folded, the bytes of
// two-byte characters as they are.
BOOL MatchesAt(const unsigned char* pText, const unsigned char* pTerm)
{
    while (*pTerm)
    {
        if (!*pText)
            return FALSE;
        if (RLIsLeadByte(*pTerm))
        {
            // A term cut off after a lead byte matches nothing: without the !pTerm[1] test the
            // step of two could pass its terminator.
            if (pText[0] != pTerm[0] || pText[1] != pTerm[1] || !pTerm[1])
                return FALSE;
            pText += 2;
            pTerm += 2;
            continue;
        }
        if (RLIsLeadByte(*pText) || FoldASCII(*pText) != FoldASCII(*pTerm))
            return FALSE;
        ++pText;
        ++pTerm;
    }
    return TRUE;
}

}  // namespace

BOOL RLTextHoldsTerm(const char* pcszText, const char* pcszTerm)
{
    const unsigned char* pText = (const unsigned char*)pcszText;
    const unsigned char* pTerm = (const unsigned char*)pcszTerm;

    if (!*pTerm)
        return TRUE;
    while (*pText)
    {
        if (MatchesAt(pText, pTerm))
            return TRUE;
        // a lead byte at the very end has no trail byte to skip
        pText += RLIsLeadByte(*pText) && pText[1] ? 2 : 1;
    }
    return FALSE;
}

void RLSearchCharacters(const KCHARACTER_NAMES& Names, const std::vector<std::string>& Terms, DWORD dwMaxID,
                        std::vector<size_t>* pFound)
{
    pFound->clear();
    // Stopping at the first ID above dwMaxID relies on aEntry being sorted by ID.
    for (size_t uEntry = 0; uEntry < Names.aEntry.size() && Names.aEntry[uEntry].dwRepresentID <= dwMaxID; ++uEntry)
    {
        BOOL bAll = TRUE;
        // The terms "wolf" and "king" find a record named "Wolf" with the title "King"; with no
        // terms bAll stays TRUE and the entry is taken.
        for (size_t i = 0; i < Terms.size() && bAll; ++i)
            bAll = RLTextHoldsTerm(Names.GetName(uEntry), Terms[i].c_str()) ||
                   RLTextHoldsTerm(Names.GetTitle(uEntry), Terms[i].c_str());
        if (bAll)
            pFound->push_back(uEntry);
    }
}
