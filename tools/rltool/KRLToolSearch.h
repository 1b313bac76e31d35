// rltool search: the character records whose name or title holds every
// term, as table bytes. Internal to rltool (and its benchmark).
#pragma once

#include "tables/KCharacterMgr.h"

#include <string>
#include <vector>

// TRUE when pcszText holds pcszTerm: both are table text, compared a
// character at a time from character boundaries (so a two-byte character is
// never matched by its trail byte and the next lead byte), ASCII letters
// without case.
BOOL RLTextHoldsTerm(const char* pcszText, const char* pcszTerm);

// The entries (indexes into Names.aEntry, read with titles) filed under an
// ID up to dwMaxID, ascending, whose name or title holds each of the terms
// (one term may be in the name, another in the title).
void RLSearchCharacters(const KCHARACTER_NAMES& Names, const std::vector<std::string>& Terms, DWORD dwMaxID,
                        std::vector<size_t>* pFound);
