// KCharacterMgr: the game's NPC templates and force names, read once at
// start-up from "settings/NpcTemplate.tab" and "settings/RelationForce.tab".
//
// Rules for callers:
// - Records are filed by represent ID, not by NPC ID: a template is copied
//   under every distinct non-zero ID of its RepresentID1..RepresentID10
//   columns; when two templates use one ID, the first met (rows first, then
//   columns) keeps it.
// - Text is the table's bytes (the game's ANSI code page) and is compared
//   byte by byte.
// - Pointers handed out point into the maps and stay valid until UnInit;
//   nothing changes the maps between Init and UnInit.
// - Main thread only.
#pragma once

#include "platform/QVTypes.h"

#include <map>
#include <stdint.h>
#include <string>
#include <vector>

// The NPC template table's game path.
#define NPC_TEMPLATE_FILE_NAME "settings/NpcTemplate.tab"

struct KCHARACTER_INFO
{
    DWORD dwRepresentID;        // the represent ID this copy is filed under
    int   nID;                  // NPC template ID
    char  szName[128];
    char  szTitle[128];
    char  szMapName[128];
    int   nForceID;             // key into the force table
    int   nSpecies;
    int   nLevel;
    int   nMaxLife;
    int   nMaxMana;
};

struct KFORCE_INFO
{
    char  szName[256];
    DWORD dwID;                 // the key it is filed under
};

class KCharacterMgr
{
public:
    KCharacterMgr();
    virtual ~KCharacterMgr();

    BOOL Init();                                                // NPC table, then force table
    void UnInit();                                              // empties both tables

    BOOL LoadNpcTemplate();
    BOOL LoadForceRelation();

    KCHARACTER_INFO* GetCharacter(const char* pcszRepresentID); // ID as decimal text; null when none
    KCHARACTER_INFO* FindCharacter(const char* pcszName);       // exact name, smallest represent ID first
    // the next record of that exact name after dwAfterID in ascending
    // represent-ID order, wrapping round to the smallest; dwAfterID itself
    // when it is the only one; null when no record has the name
    KCHARACTER_INFO* FindNextCharacter(const char* pcszName, DWORD dwAfterID);
    const char*      GetForceName(DWORD dwForceID);             // null when the force is unknown
    // the represent IDs the table files, ascending: the IDs a replacement
    // takes (KRLFileStore::SetKnownIDs)
    std::vector<DWORD> GetRepresentIDs() const;

    // Walked in ascending represent-ID order by restore-all; read-only
    // outside this class.
    std::map<DWORD, KCHARACTER_INFO> m_CharacterMap;            // never holds key 0
    int                              m_nCounts;                 // data rows of the NPC table; 0 when not loaded
    std::map<DWORD, KFORCE_INFO>     m_ForceMap;                // key 0 is possible
};

// The name of the template filed under each represent ID, by the rules of
// KCharacterMgr (the same rows, the first met keeps the ID, the name cut as
// its record cuts it), without the other fields and without the force
// table: what the character list shows, read in a fraction of the time.
struct KCHARACTER_NAMES
{
    struct ENTRY
    {
        DWORD    dwRepresentID;
        uint32_t uName;     // offset of the NUL-terminated name in strText
    };

    std::vector<ENTRY>    aEntry;   // ascending by represent ID, never 0
    std::vector<uint32_t> aTitle;   // by entry, when titles were read: offset of the title in strText
    std::string           strText;  // the names and titles, each NUL-terminated

    const char* GetName(size_t uEntry) const { return strText.data() + aEntry[uEntry].uName; }
    const char* GetTitle(size_t uEntry) const { return aTitle.empty() ? "" : strText.data() + aTitle[uEntry]; }
};

// Reads "settings/NpcTemplate.tab" into *pNames, with bTitles the titles
// too (cut as the records cut them); FALSE (logged, *pNames empty) where
// LoadNpcTemplate fails. Any thread may call it: it touches nothing but the
// base library.
BOOL LoadCharacterNames(KCHARACTER_NAMES* pNames, BOOL bTitles = FALSE);
