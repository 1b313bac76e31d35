// KRLUnitData: one parsed represent file and the records built from it.
// KRLParseUnit turns the bytes of a ".krl" file (docs/krl-format.md) into a
// KRLUnitData; every string a record points at lives in the unit's own pool,
// so the records stay valid exactly as long as the KRLUnitData does.
// Any malformed line refuses the whole unit: the parser reports the first
// fault (line number and reason) and leaves the unit empty.
#pragma once

#include "platform/BraskRepresent.h"

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

// Limits on what a file may ask for; beyond them the file is refused.
enum
{
    KRL_MAX_LINE_LENGTH     = 4096,
    KRL_MAX_SOCKETS_PER_SET = 64,       // a unit's or an animation's socket lines
    KRL_MAX_ANIMATIONS      = 1024,
    KRL_MAX_FILE_SIZE       = 1 << 20,
};

class KRLUnitData
{
public:
    KRLUnitData();

    const KRLUnit* GetUnit() const { return &m_Unit; }
    const char*    GetAnimationName(int nIndex) const;    // "" for an unnamed animation

    void Clear();

private:
    friend class KRLUnitBuilder;

    KRLUnitData(const KRLUnitData&);
    KRLUnitData& operator=(const KRLUnitData&);

    KRLUnit                   m_Unit;
    KRLUnitModel              m_Model;
    std::vector<KRLSocket>    m_aSocket;          // the unit's sockets, then each animation's in turn
    std::vector<KRLAnimation> m_aAnimation;
    std::vector<uint32_t>     m_aAnimationName;   // offsets into m_Pool
    std::vector<char>         m_Pool;             // every string, NUL-terminated
};

// Parses pcData (uSize bytes, not NUL-terminated). TRUE: pUnit holds the
// records. FALSE: pUnit is empty and pszError says why ("line 12: ...").
BOOL KRLParseUnit(const char* pcData, size_t uSize, KRLUnitData* pUnit, char* pszError, size_t uErrorSize);
