// The ".krl" parser. Lines are "[Section]", "Key = Value", comments ("#" or
// ";" first) and blank lines. Values are raw 8-bit text: GBK trail bytes are
// 0x40 and above, so '=', ',', '#', ';' and the brackets never occur inside
// a Chinese character.
#include "standin/represent/KRLUnitData.h"

#include <algorithm>
#include <memory>
#include <new>
#include <errno.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace
{

struct KTEXT
{
    const char* pc;
    size_t      u;
};

BOOL IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

KTEXT Trim(KTEXT Text)
{
    while (Text.u && IsBlank(Text.pc[0]))
    {
        ++Text.pc;
        --Text.u;
    }
    while (Text.u && IsBlank(Text.pc[Text.u - 1]))
        --Text.u;
    return Text;
}

// The text equals the NUL-terminated word, ASCII letter case ignored (the text
// holds no NUL, so the compare stops at the word's end)
BOOL EqualsNoCaseN(KTEXT Text, const char* pcszWord)
{
    for (size_t i = 0; i < Text.u; ++i)
    {
        char a = Text.pc[i];
        char b = pcszWord[i];
        if (a >= 'A' && a <= 'Z')
            a = (char)(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = (char)(b - 'A' + 'a');
        if (a != b)
            return FALSE;
    }
    return pcszWord[Text.u] == '\0';
}

// Decimal integer, optional sign, nothing else; within [llMin, llMax].
BOOL ParseInteger(KTEXT Text, long long llMin, long long llMax, long long* pllValue)
{
    size_t    i     = 0;
    BOOL      bNeg  = FALSE;
    long long llAcc = 0;

    if (Text.u == 0)
        return FALSE;
    if (Text.pc[0] == '+' || Text.pc[0] == '-')
    {
        bNeg = Text.pc[0] == '-';
        i    = 1;
    }
    if (i == Text.u)
        return FALSE;
    for (; i < Text.u; ++i)
    {
        char c = Text.pc[i];
        if (c < '0' || c > '9')
            return FALSE;
        llAcc = llAcc * 10 + (c - '0');
        if (llAcc > (1LL << 40))
            return FALSE;
    }
    if (bNeg)
        llAcc = -llAcc;
    if (llAcc < llMin || llAcc > llMax)
        return FALSE;
    *pllValue = llAcc;
    return TRUE;
}

BOOL ParseFloat(KTEXT Text, float* pfValue)
{
    char   szBuffer[64];
    char*  pszEnd = NULL;
    double dValue = 0.0;

    if (Text.u == 0 || Text.u >= sizeof(szBuffer))
        return FALSE;
    // strtod would also take "inf", "nan" and hexadecimal forms; a person writes digits
    for (size_t i = 0; i < Text.u; ++i)
    {
        char c = Text.pc[i];
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return FALSE;
    }
    memcpy(szBuffer, Text.pc, Text.u);
    szBuffer[Text.u] = '\0';
    errno  = 0;
    dValue = strtod(szBuffer, &pszEnd);
    if (pszEnd != szBuffer + Text.u || errno == ERANGE || !isfinite(dValue) || fabs(dValue) > 3.0e38)
        return FALSE;
    *pfValue = (float)dValue;
    return TRUE;
}

enum KSECTION
{
    SECTION_NONE,
    SECTION_UNIT,
    SECTION_ANIMATION,
};

// Strings are kept as pool offsets while parsing: the pool may still move.
struct KSOCKET_ENTRY
{
    int      nIndex;
    uint32_t uName;
    uint32_t uMesh;
    uint32_t uMaterial;
};

struct KUNIT_ENTRY
{
    KRLUnitModel Model;          // the numbers and the socket count; strings and sockets come at the end
    uint32_t     uDescription;
    uint32_t     uMDLFile;
    uint32_t     uAvatarFile;
    unsigned     uSeen;          // bit i: key i of the table was given
};

struct KANIMATION_ENTRY
{
    DWORD    dwID;
    int      nState;
    int      nTrack;
    int      nPlayMode;
    float    fSpeed;
    uint32_t uName;
    uint32_t uFile;
    size_t   uFirstSocket;       // into the socket entries
    int      nSocketCount;
    int      nLine;              // where the section starts, for messages
    unsigned uSeen;
};

// What a key's value is: how it is read, where it is stored, what a bad one is told.
enum KKEY_KIND
{
    KEY_TEXT,                    // any text, also empty (uint32_t pool offset)
    KEY_PATH,                    // a file path, not empty (uint32_t pool offset)
    KEY_FLAG,                    // 0 or 1 (BOOL or int)
    KEY_INTEGER,                 // a 32-bit whole number (int)
    KEY_NUMBER,                  // a finite number (float)
    KEY_ANIMATION_ID,            // 1 to 4294967295 (DWORD)
    KEY_STATE,                   // an animation state (int)
    KEY_SOCKET,                  // a socket line, may repeat (int: the section's socket count)
};

// One key of a section: its name (letters only, matched with their case
// ignored), its kind, the field of the section's entry it fills, and for a
// key the section must have, the report when it is missing (an animation's
// gets the animation's ID). KRL_KEY takes the name's length from the name.
struct KKEY
{
    unsigned char  byLength;     // the lookup compares lengths first: kept small and in front
    unsigned char  byKind;       // a KKEY_KIND
    unsigned short wField;       // offset in the section's entry
    const char*    pcszName;
    const char*    pcszMissing;  // NULL: the key may be left out
};

#define KRL_KEY(name, kind, field, missing) {sizeof(name) - 1, kind, field, name, missing}

// Socket lines are the most frequent: first in each table, so that their
// lookup ends at once. A table's order is also the order of its missing-key
// checks.
const KKEY s_aUnitKey[] = {
    KRL_KEY("Socket",         KEY_SOCKET,  offsetof(KUNIT_ENTRY, Model.nSocketCount),    NULL),
    KRL_KEY("Description",    KEY_TEXT,    offsetof(KUNIT_ENTRY, uDescription),          NULL),
    KRL_KEY("MDLFile",        KEY_PATH,    offsetof(KUNIT_ENTRY, uMDLFile),              "[Unit] has no MDLFile"),
    KRL_KEY("UsePlayerModel", KEY_FLAG,    offsetof(KUNIT_ENTRY, Model.bUsePlayerModel), NULL),
    KRL_KEY("Selectable",     KEY_FLAG,    offsetof(KUNIT_ENTRY, Model.bSelectable),     NULL),
    KRL_KEY("Height",         KEY_NUMBER,  offsetof(KUNIT_ENTRY, Model.fHeight),         NULL),
    KRL_KEY("TintTable",      KEY_INTEGER, offsetof(KUNIT_ENTRY, Model.nTintTable),      NULL),
    KRL_KEY("Tint",           KEY_INTEGER, offsetof(KUNIT_ENTRY, Model.nTint),           NULL),
    KRL_KEY("MDLScale",       KEY_NUMBER,  offsetof(KUNIT_ENTRY, Model.fMDLScale),       NULL),
    KRL_KEY("SocketScale",    KEY_NUMBER,  offsetof(KUNIT_ENTRY, Model.fSocketScale),    NULL),
    KRL_KEY("AvatarFile",     KEY_TEXT,    offsetof(KUNIT_ENTRY, uAvatarFile),           NULL),
    KRL_KEY("Mark",           KEY_INTEGER, offsetof(KUNIT_ENTRY, Model.nMark),           NULL),
};

// an animation without an ID is reported as such even when its File is
// missing too
const KKEY s_aAnimationKey[] = {
    KRL_KEY("Socket",   KEY_SOCKET,       offsetof(KANIMATION_ENTRY, nSocketCount), NULL),
    KRL_KEY("ID",       KEY_ANIMATION_ID, offsetof(KANIMATION_ENTRY, dwID),         "the animation has no ID"),
    KRL_KEY("Name",     KEY_TEXT,         offsetof(KANIMATION_ENTRY, uName),        NULL),
    KRL_KEY("State",    KEY_STATE,        offsetof(KANIMATION_ENTRY, nState),       NULL),
    KRL_KEY("File",     KEY_PATH,         offsetof(KANIMATION_ENTRY, uFile),        "animation %u has no File"),
    KRL_KEY("Track",    KEY_FLAG,         offsetof(KANIMATION_ENTRY, nTrack),       NULL),
    KRL_KEY("PlayMode", KEY_FLAG,         offsetof(KANIMATION_ENTRY, nPlayMode),    NULL),
    KRL_KEY("Speed",    KEY_NUMBER,       offsetof(KANIMATION_ENTRY, fSpeed),       NULL),
};

const size_t UNIT_KEY_COUNT      = sizeof(s_aUnitKey) / sizeof(s_aUnitKey[0]);
const size_t ANIMATION_KEY_COUNT = sizeof(s_aAnimationKey) / sizeof(s_aAnimationKey[0]);
static_assert(UNIT_KEY_COUNT <= 32 && ANIMATION_KEY_COUNT <= 32, "a section's seen-mask has a bit per key");

// The key's index, or -1. Length first, then letter by letter: a byte and a
// letter that differ at most in bit 0x20 are the same letter in either case.
template <size_t uCount>
int FindKey(KTEXT Name, const KKEY (&aKeys)[uCount])
{
    for (size_t i = 0; i < uCount; ++i)
    {
        if (aKeys[i].byLength != Name.u)
            continue;
        const char* pcszKey = aKeys[i].pcszName;
        size_t      j       = 0;
        while (j < Name.u && ((Name.pc[j] ^ pcszKey[j]) & ~0x20) == 0)
            ++j;
        if (j == Name.u)
            return (int)i;
    }
    return -1;
}

}  // namespace

// Builds a unit from the lines of one file.
class KRLUnitBuilder
{
public:
    KRLUnitBuilder(KRLUnitData* pUnit, char* pszError, size_t uErrorSize)
        : m_pUnit(pUnit), m_pszError(pszError), m_uErrorSize(uErrorSize), m_nLine(0),
          m_eSection(SECTION_NONE), m_bHasUnit(FALSE), m_uEmpty(0)
    {
    }

    BOOL Parse(const char* pcData, size_t uSize);

private:
    BOOL Fail(const char* pcszFormat, ...);
    BOOL ParseLine(KTEXT Line);
    BOOL ParseValue(const KKEY& Key, void* pvEntry, KTEXT Value);
    template <size_t uCount>
    BOOL CheckMissing(const KKEY (&aKeys)[uCount], unsigned uSeen, unsigned uID);
    BOOL ParseSocket(KTEXT Value, int* pnCount);
    BOOL FinishAnimation();
    uint32_t AddString(KTEXT Text);
    void Build();

    KRLUnitData* m_pUnit;
    char*        m_pszError;
    size_t       m_uErrorSize;
    int          m_nLine;
    KSECTION     m_eSection;
    BOOL         m_bHasUnit;
    uint32_t     m_uEmpty;
    KUNIT_ENTRY  m_UnitEntry;

    // strings are gathered here and copied to the unit at the end, exactly
    // sized; not zero-filled, and big enough from the start for any file
    std::unique_ptr<char[]> m_pScratch;
    size_t                  m_uScratchSize = 0;
    size_t                  m_uPoolSize    = 0;

    std::vector<KSOCKET_ENTRY>    m_aSocket;
    std::vector<KANIMATION_ENTRY> m_aAnimation;
};

BOOL KRLUnitBuilder::Fail(const char* pcszFormat, ...)
{
    if (m_pszError && m_uErrorSize)
    {
        int     nPrefix = snprintf(m_pszError, m_uErrorSize, "line %d: ", m_nLine);
        va_list Args;
        if (nPrefix < 0 || (size_t)nPrefix >= m_uErrorSize)
            return FALSE;
        va_start(Args, pcszFormat);
        vsnprintf(m_pszError + nPrefix, m_uErrorSize - (size_t)nPrefix, pcszFormat, Args);
        va_end(Args);
    }
    return FALSE;
}

uint32_t KRLUnitBuilder::AddString(KTEXT Text)
{
    uint32_t uStart = (uint32_t)m_uPoolSize;
    if (m_uPoolSize + Text.u + 1 > m_uScratchSize)
    {
        // not reached: Parse sizes the buffer for every string a file can
        // hold; growing keeps the parser safe should that reasoning slip
        size_t                  uSize = (m_uPoolSize + Text.u + 1) * 2;
        std::unique_ptr<char[]> pBigger(new (std::nothrow) char[uSize]);
        if (!pBigger)
            abort();
        if (m_uPoolSize)
            memcpy(pBigger.get(), m_pScratch.get(), m_uPoolSize);
        m_pScratch     = std::move(pBigger);
        m_uScratchSize = uSize;
    }
    if (Text.u)
        memcpy(m_pScratch.get() + m_uPoolSize, Text.pc, Text.u);
    m_pScratch[m_uPoolSize + Text.u] = '\0';
    m_uPoolSize += Text.u + 1;
    return uStart;
}

BOOL KRLUnitBuilder::ParseSocket(KTEXT Value, int* pnCount)
{
    KTEXT         aField[4];
    int           nFields = 0;
    size_t        uStart  = 0;
    long long     llSlot  = 0;
    KSOCKET_ENTRY Entry;

    if (*pnCount >= KRL_MAX_SOCKETS_PER_SET)
        return Fail("more than %d socket lines in one section", (int)KRL_MAX_SOCKETS_PER_SET);

    for (;;)
    {
        const char* pcComma = (const char*)memchr(Value.pc + uStart, ',', Value.u - uStart);
        size_t      uEnd    = pcComma ? (size_t)(pcComma - Value.pc) : Value.u;
        BOOL        bLast   = !pcComma;
        if (nFields == 4)
            return Fail("a socket line has at most 4 fields: slot, name, mesh, material");
        aField[nFields] = Trim(KTEXT{Value.pc + uStart, uEnd - uStart});
        ++nFields;
        if (bLast)
            break;
        uStart = uEnd + 1;
    }
    if (nFields < 3)
        return Fail("a socket line needs slot, name and mesh (material optional)");
    if (!ParseInteger(aField[0], 0, KRL_SOCKET_SLOT_COUNT - 1, &llSlot))
        return Fail("socket slot \"%.*s\" is not a number from 0 to %d", (int)aField[0].u, aField[0].pc,
                    KRL_SOCKET_SLOT_COUNT - 1);

    Entry.nIndex    = (int)llSlot;
    Entry.uName     = AddString(aField[1]);
    Entry.uMesh     = AddString(aField[2]);
    Entry.uMaterial = nFields == 4 ? AddString(aField[3]) : m_uEmpty;
    m_aSocket.push_back(Entry);
    ++*pnCount;
    return TRUE;
}

BOOL KRLUnitBuilder::ParseValue(const KKEY& Key, void* pvEntry, KTEXT Value)
{
    void*     pvField = (char*)pvEntry + Key.wField;
    long long llValue = 0;

    switch ((KKEY_KIND)Key.byKind)
    {
    case KEY_TEXT:
        *(uint32_t*)pvField = AddString(Value);
        return TRUE;
    case KEY_PATH:
        *(uint32_t*)pvField = AddString(Value);
        return Value.u ? TRUE : Fail("%s is empty", Key.pcszName);
    case KEY_FLAG:
        if (!ParseInteger(Value, 0, 1, &llValue))
            return Fail("%s must be 0 or 1", Key.pcszName);
        *(int*)pvField = (int)llValue;
        return TRUE;
    case KEY_INTEGER:
        if (!ParseInteger(Value, INT32_MIN, INT32_MAX, &llValue))
            return Fail("%s \"%.*s\" is not a whole number", Key.pcszName, (int)Value.u, Value.pc);
        *(int*)pvField = (int)llValue;
        return TRUE;
    case KEY_NUMBER:
        if (!ParseFloat(Value, (float*)pvField))
            return Fail("%s \"%.*s\" is not a number", Key.pcszName, (int)Value.u, Value.pc);
        return TRUE;
    case KEY_ANIMATION_ID:
        if (!ParseInteger(Value, 1, 0xFFFFFFFFLL, &llValue))
            return Fail("animation %s \"%.*s\" is not a number from 1 to 4294967295", Key.pcszName, (int)Value.u,
                        Value.pc);
        *(DWORD*)pvField = (DWORD)llValue;
        return TRUE;
    case KEY_STATE:
        if (!ParseInteger(Value, 0, KRL_ANIMATION_STATE_COUNT - 1, &llValue))
            return Fail("%s \"%.*s\" is not a number from 0 to %d", Key.pcszName, (int)Value.u, Value.pc,
                        KRL_ANIMATION_STATE_COUNT - 1);
        *(int*)pvField = (int)llValue;
        return TRUE;
    case KEY_SOCKET:
        return ParseSocket(Value, (int*)pvField);
    }
    return Fail("unknown key");
}

// The first key the section must have and lacks is reported, in table order.
template <size_t uCount>
BOOL KRLUnitBuilder::CheckMissing(const KKEY (&aKeys)[uCount], unsigned uSeen, unsigned uID)
{
    for (size_t i = 0; i < uCount; ++i)
    {
        if (aKeys[i].pcszMissing && !(uSeen & (1u << i)))
            return Fail(aKeys[i].pcszMissing, uID);
    }
    return TRUE;
}

BOOL KRLUnitBuilder::FinishAnimation()
{
    if (m_eSection != SECTION_ANIMATION)
        return TRUE;

    const KANIMATION_ENTRY& Entry = m_aAnimation.back();
    int                     nLine = m_nLine;
    BOOL                    bResult = FALSE;

    m_nLine = Entry.nLine;
    if (!CheckMissing(s_aAnimationKey, Entry.uSeen, (unsigned)Entry.dwID))
        goto Exit0;
    for (size_t i = 0; i + 1 < m_aAnimation.size(); ++i)
    {
        if (m_aAnimation[i].dwID == Entry.dwID)
        {
            Fail("animation ID %u is given twice (also at line %d)", (unsigned)Entry.dwID, m_aAnimation[i].nLine);
            goto Exit0;
        }
    }
    m_nLine = nLine;
    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLUnitBuilder::ParseLine(KTEXT Line)
{
    Line = Trim(Line);
    if (Line.u == 0 || Line.pc[0] == '#' || Line.pc[0] == ';')
        return TRUE;

    if (Line.pc[0] == '[')
    {
        KTEXT Name;
        if (Line.pc[Line.u - 1] != ']' || Line.u < 2)
            return Fail("a section line must end with ']'");
        Name.pc = Line.pc + 1;
        Name.u  = Line.u - 2;
        Name    = Trim(Name);
        if (!FinishAnimation())
            return FALSE;
        if (EqualsNoCaseN(Name, "Unit"))
        {
            if (m_bHasUnit)
                return Fail("a second [Unit] section");
            m_bHasUnit = TRUE;
            m_eSection = SECTION_UNIT;
            return TRUE;
        }
        if (EqualsNoCaseN(Name, "Animation"))
        {
            if (m_aAnimation.size() >= KRL_MAX_ANIMATIONS)
                return Fail("more than %d animations", (int)KRL_MAX_ANIMATIONS);
            KANIMATION_ENTRY Entry;
            Entry.dwID         = 0;
            Entry.nState       = 0;
            Entry.nTrack       = 0;
            Entry.nPlayMode    = 0;
            Entry.fSpeed       = 1.0f;
            Entry.uName        = m_uEmpty;
            Entry.uFile        = m_uEmpty;
            Entry.uFirstSocket = m_aSocket.size();
            Entry.nSocketCount = 0;
            Entry.nLine        = m_nLine;
            Entry.uSeen        = 0;
            m_aAnimation.push_back(Entry);
            m_eSection = SECTION_ANIMATION;
            return TRUE;
        }
        return Fail("unknown section [%.*s] (sections are [Unit] and [Animation])", (int)Name.u, Name.pc);
    }

    const char* pcEqual = Line.pc;
    while (pcEqual < Line.pc + Line.u && *pcEqual != '=')
        ++pcEqual;
    if (pcEqual == Line.pc + Line.u)
        return Fail("not a \"Key = Value\" line");
    KTEXT Key   = Trim(KTEXT{Line.pc, (size_t)(pcEqual - Line.pc)});
    KTEXT Value = Trim(KTEXT{pcEqual + 1, (size_t)(Line.pc + Line.u - pcEqual - 1)});

    if (m_eSection == SECTION_NONE)
        return Fail("\"%.*s\" before any section", (int)Key.u, Key.pc);

    // the section's keys, and the entry their values go into
    const KKEY* pKeys       = s_aUnitKey;
    const char* pcszSection = "Unit";
    void*       pvEntry     = &m_UnitEntry;
    unsigned*   puSeen      = &m_UnitEntry.uSeen;
    if (m_eSection == SECTION_ANIMATION)
    {
        pKeys       = s_aAnimationKey;
        pcszSection = "Animation";
        pvEntry     = &m_aAnimation.back();
        puSeen      = &m_aAnimation.back().uSeen;
    }

    // each table its own lookup: the compiler sees the lengths as constants
    int nKey = m_eSection == SECTION_ANIMATION ? FindKey(Key, s_aAnimationKey) : FindKey(Key, s_aUnitKey);
    if (nKey < 0)
        return Fail("unknown key \"%.*s\" in [%s]", (int)Key.u, Key.pc, pcszSection);
    // every key but a socket line is given at most once
    if (pKeys[nKey].byKind != KEY_SOCKET && (*puSeen & (1u << nKey)))
        return Fail("%s is given twice", pKeys[nKey].pcszName);
    *puSeen |= 1u << nKey;
    return ParseValue(pKeys[nKey], pvEntry, Value);
}

void KRLUnitBuilder::Build()
{
    KRLUnitData& Unit = *m_pUnit;
    Unit.m_Pool.assign(m_pScratch.get(), m_pScratch.get() + m_uPoolSize);
    const char* pcPool = Unit.m_Pool.data();

    Unit.m_Model               = m_UnitEntry.Model;
    Unit.m_Model.szDescription = pcPool + m_UnitEntry.uDescription;
    Unit.m_Model.szMDLFile     = pcPool + m_UnitEntry.uMDLFile;
    Unit.m_Model.szAvatarFile  = pcPool + m_UnitEntry.uAvatarFile;

    Unit.m_aSocket.resize(m_aSocket.size());
    for (size_t i = 0; i < m_aSocket.size(); ++i)
    {
        KRLSocket& Socket     = Unit.m_aSocket[i];
        Socket.nIndex         = m_aSocket[i].nIndex;
        Socket.szSocketName   = pcPool + m_aSocket[i].uName;
        Socket.szMeshFile     = pcPool + m_aSocket[i].uMesh;
        Socket.szMaterialFile = pcPool + m_aSocket[i].uMaterial;
    }
    Unit.m_Model.pSockets = Unit.m_Model.nSocketCount ? Unit.m_aSocket.data() : NULL;

    Unit.m_aAnimation.resize(m_aAnimation.size());
    Unit.m_aAnimationName.resize(m_aAnimation.size());
    for (size_t i = 0; i < m_aAnimation.size(); ++i)
    {
        const KANIMATION_ENTRY& Entry     = m_aAnimation[i];
        KRLAnimation&           Animation = Unit.m_aAnimation[i];
        memset(&Animation, 0, sizeof(Animation));
        Animation.dwAnimationID = Entry.dwID;
        Animation.nState        = Entry.nState;
        Animation.szFilePath    = pcPool + Entry.uFile;
        Animation.nTrack        = Entry.nTrack;
        Animation.nPlayMode     = Entry.nPlayMode;
        Animation.fSpeed        = Entry.fSpeed;
        Animation.nSocketCount  = Entry.nSocketCount;
        Animation.pSockets      = Entry.nSocketCount ? Unit.m_aSocket.data() + Entry.uFirstSocket : NULL;
        Unit.m_aAnimationName[i] = Entry.uName;
    }

    Unit.m_Unit.pModel          = &Unit.m_Model;
    Unit.m_Unit.nAnimationCount = (int)m_aAnimation.size();
    Unit.m_Unit.pAnimations     = m_aAnimation.empty() ? NULL : Unit.m_aAnimation.data();
}

BOOL KRLUnitBuilder::Parse(const char* pcData, size_t uSize)
{
    size_t uPos = 0;

    m_pUnit->Clear();
    // the unit's numbers start from the empty unit's defaults
    m_UnitEntry.Model        = m_pUnit->m_Model;
    m_UnitEntry.uDescription = 0;
    m_UnitEntry.uMDLFile     = 0;
    m_UnitEntry.uAvatarFile  = 0;
    m_UnitEntry.uSeen        = 0;
    if (!pcData && uSize)
        return Fail("no data");
    if (uSize > KRL_MAX_FILE_SIZE)
        return Fail("the file is larger than %d bytes", (int)KRL_MAX_FILE_SIZE);

    // each string is a piece of one line plus a NUL, and a line of n bytes
    // holds fewer than n strings: twice the file is always enough
    m_uScratchSize = 2 * uSize + 16;
    m_pScratch.reset(new (std::nothrow) char[m_uScratchSize]);
    if (!m_pScratch)
        return Fail("no memory for a file of %u bytes", (unsigned)uSize);
    m_uEmpty = AddString(KTEXT{"", 0});
    if (uSize && memchr(pcData, '\0', uSize))
    {
        m_nLine = 1 + (int)std::count(pcData, (const char*)memchr(pcData, '\0', uSize), '\n');
        return Fail("a NUL byte (this is not a text file)");
    }
    // an editor may have saved a byte-order mark
    if (uSize >= 3 && memcmp(pcData, "\xEF\xBB\xBF", 3) == 0)
        uPos = 3;

    while (uPos < uSize)
    {
        const char* pcLine = pcData + uPos;
        const char* pcEnd  = (const char*)memchr(pcLine, '\n', uSize - uPos);
        size_t      uLine  = pcEnd ? (size_t)(pcEnd - pcLine) : uSize - uPos;

        ++m_nLine;
        uPos += uLine + (pcEnd ? 1 : 0);
        if (uLine && pcLine[uLine - 1] == '\r')
            --uLine;
        if (uLine > KRL_MAX_LINE_LENGTH)
            return Fail("the line is longer than %d bytes", (int)KRL_MAX_LINE_LENGTH);
        if (!ParseLine(KTEXT{pcLine, uLine}))
            return FALSE;
    }
    if (!FinishAnimation())
        return FALSE;

    ++m_nLine;
    if (!m_bHasUnit)
        return Fail("the file has no [Unit] section");
    if (!CheckMissing(s_aUnitKey, m_UnitEntry.uSeen, 0))
        return FALSE;

    Build();
    return TRUE;
}

KRLUnitData::KRLUnitData()
{
    Clear();
}

void KRLUnitData::Clear()
{
    memset(&m_Unit, 0, sizeof(m_Unit));
    memset(&m_Model, 0, sizeof(m_Model));
    m_Model.bSelectable  = TRUE;
    m_Model.fMDLScale    = 1.0f;
    m_Model.fSocketScale = 1.0f;
    m_aSocket.clear();
    m_aAnimation.clear();
    m_aAnimationName.clear();
    m_Pool.clear();
}

const char* KRLUnitData::GetAnimationName(int nIndex) const
{
    if (nIndex < 0 || (size_t)nIndex >= m_aAnimationName.size())
        return "";
    return m_Pool.data() + m_aAnimationName[nIndex];
}

BOOL KRLParseUnit(const char* pcData, size_t uSize, KRLUnitData* pUnit, char* pszError, size_t uErrorSize)
{
    BOOL bResult = FALSE;

    if (pszError && uErrorSize)
        pszError[0] = '\0';
    if (!pUnit)
        goto Exit0;
    {
        KRLUnitBuilder Builder(pUnit, pszError, uErrorSize);
        bResult = Builder.Parse(pcData, uSize);
    }
    if (!bResult)
        pUnit->Clear();
Exit0:
    return bResult;
}
