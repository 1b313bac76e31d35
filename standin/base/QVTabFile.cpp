// The tab-separated table reader. The whole file is read once into one
// buffer; tabs and line breaks are overwritten with NUL in place, so every
// cell is a C string in that buffer. A row keeps where it starts and where
// its cells' offsets are; a row shorter than 64 KiB keeps them as 16-bit
// offsets from its start (the common case), a row whose cells start past
// 64 KiB as 32-bit offsets. The column names of row 1 go into a hash map
// once, and a small cache keyed by the address of the name asked for saves
// hashing it again: a caller reading every row asks the same names, from the
// same buffers, for each row.
//
// Rows: the file is cut at each line break ("\n" or "\r\n"); every piece is
// a row, also the empty piece after a final line break. So a file of a
// header line and N data lines, each ended by a line break, has N + 2 rows,
// the last one empty; without the final line break it has N + 1. An empty
// file has no rows.
#include "platform/QVBase.h"

#include "standin/base/QVBasePrivate.h"

#include <atomic>
#include <limits.h>
#include <new>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{

// Column names to indexes: open addressing over a power-of-two table, the
// name hashed (FNV-1a) in the same pass that measures it. A lookup is one
// short loop over the name and, nearly always, one compare.
class KColumnIndex
{
public:
    void Build(size_t uCount)
    {
        size_t uSize = 16;
        while (uSize < uCount * 2)
            uSize *= 2;
        m_aSlot.assign(uSize, SLOT{0, 0, -1, NULL});
    }

    void Insert(const char* pcszName, int nIndex)   // the first of two equal names stays
    {
        uint32_t uLength = 0;
        uint32_t uHash   = Hash(pcszName, &uLength);
        size_t   uMask   = m_aSlot.size() - 1;
        for (size_t i = uHash & uMask;; i = (i + 1) & uMask)
        {
            SLOT& Slot = m_aSlot[i];
            if (Slot.nIndex < 0)
            {
                Slot = SLOT{uHash, uLength, nIndex, pcszName};
                return;
            }
            if (Slot.uHash == uHash && Slot.uLength == uLength && memcmp(Slot.pcszName, pcszName, uLength) == 0)
                return;
        }
    }

    int Find(const char* pcszName) const
    {
        uint32_t uLength = 0;
        uint32_t uHash   = Hash(pcszName, &uLength);
        size_t   uMask   = m_aSlot.size() - 1;
        if (m_aSlot.empty())
            return -1;
        for (size_t i = uHash & uMask;; i = (i + 1) & uMask)
        {
            const SLOT& Slot = m_aSlot[i];
            if (Slot.nIndex < 0)
                return -1;
            if (Slot.uHash == uHash && Slot.uLength == uLength && memcmp(Slot.pcszName, pcszName, uLength) == 0)
                return Slot.nIndex;
        }
    }

    size_t GetMemory() const { return m_aSlot.capacity() * sizeof(SLOT); }

private:
    struct SLOT
    {
        uint32_t    uHash;
        uint32_t    uLength;
        int         nIndex;     // -1: empty
        const char* pcszName;   // points into the table's text
    };

    static uint32_t Hash(const char* pcszName, uint32_t* puLength)
    {
        const unsigned char* p     = (const unsigned char*)pcszName;
        uint32_t             uHash = 2166136261u;
        for (; *p; ++p)
            uHash = (uHash ^ *p) * 16777619u;
        *puLength = (uint32_t)(p - (const unsigned char*)pcszName);
        return uHash ^ (uHash >> 15);
    }

    std::vector<SLOT> m_aSlot;
};

// Where the next byte below 14 (a tab, a line break, or another control
// byte) is, from uPos on, a word at a time; uSize when there is none.
inline size_t FindControl(const unsigned char* p, size_t uPos, size_t uSize)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const size_t ONES = ~(size_t)0 / 255;
    while (uPos + sizeof(size_t) <= uSize)
    {
        size_t uWord = 0;
        memcpy(&uWord, p + uPos, sizeof(uWord));
        // the lowest flagged byte is exactly the first one below 14 (a
        // borrow only flags bytes above it)
        size_t uMask = (uWord - ONES * 14) & ~uWord & (ONES * 0x80);
        if (uMask)
            return uPos + (size_t)__builtin_ctzll((unsigned long long)uMask) / 8;
        uPos += sizeof(size_t);
    }
#endif
    while (uPos < uSize && p[uPos] >= 14)
        ++uPos;
    return uPos;
}

class KTabFile final : public IQVTableFile
{
public:
    KTabFile() : m_pszText(NULL), m_uTextSize(0), m_pCell16(NULL), m_uCell16Count(0)
    {
        for (CACHED_COLUMN& Cached : m_aCachedColumn)
        {
            Cached.pcszKey.store(NULL, std::memory_order_relaxed);
            Cached.nColumn.store(-1, std::memory_order_relaxed);
        }
    }
    ~KTabFile()
    {
        free(m_pszText);
        free(m_pCell16);
    }

    BOOL Load(char* pszText, size_t uSize);   // takes the buffer (malloc'ed, uSize + 1 bytes)

    int  Prepare(int /*nFlags*/) override { return TRUE; }
    int  GetRowCount() override { return (int)m_aRow.size(); }
    BOOL ReadInt(int nRow, const char* pszColumn, int nDefault, int* pnValue, BOOL bFlag) override;
    BOOL ReadString(int nRow, const char* pszColumn, const char* pszDefault, char* pszValue, unsigned uCapacity,
                    BOOL bFlag) override;
    void Release() override { delete this; }

    size_t GetMemory() const;

private:
    struct ROW
    {
        uint32_t uStart;        // offset of the row's first cell in m_pszText
        uint32_t uFirstCell;    // index of the offset of its second cell in m_pCell16 or m_aCell32
        uint32_t uCellCount;    // cells in the row; the top bit set: offsets in m_aCell32
    };

    enum { WIDE_ROW = 0x80000000u, SHORT_ROW_LIMIT = 0x10000 };

    enum { COLUMN_CACHE_BITS = 8, COLUMN_CACHE_SIZE = 1 << COLUMN_CACHE_BITS, COLUMN_CACHE_PROBES = 4 };

    // Relaxed atomics: a table may be read from two threads. A slot read
    // half old, half new still only gives an index Find gave, and it is
    // checked against the name.
    struct CACHED_COLUMN
    {
        std::atomic<const char*> pcszKey;   // the address of the name asked for; NULL: free
        std::atomic<int>         nColumn;
    };

    const char* GetCell(int nRow, const char* pszColumn) const;
    int         FindColumn(const char* pszColumn) const;
    BOOL        IsColumnName(int nColumn, const char* pszColumn) const;
    const char* GetHeaderCell(uint32_t uCell) const;

    char*                 m_pszText;
    size_t                m_uTextSize;
    std::vector<ROW>      m_aRow;
    uint16_t*             m_pCell16;          // malloc'ed, m_uCell16Count offsets
    size_t                m_uCell16Count;
    std::vector<uint32_t> m_aCell32;
    KColumnIndex          m_Columns;
    // Column indexes found before, by the address of the name asked for; an
    // entry is trusted only when the name at that index is the one asked for
    // (a buffer may hold another name by now). Only indexes Find gave are
    // stored, so an equal name there is the first of its name.
    mutable CACHED_COLUMN m_aCachedColumn[COLUMN_CACHE_SIZE];
};

BOOL KTabFile::Load(char* pszText, size_t uSize)
{
    size_t         uPos        = 0;
    uint32_t       uStart      = 0;
    unsigned char* p           = NULL;
    size_t         uCapacity   = 0;
    ROW            Row         = {0, 0, 1};

    m_pszText   = pszText;
    m_uTextSize = uSize;
    pszText[uSize] = '\0';
    if (uSize >= 0xFFFFFFFFu)
        return FALSE;
    if (uSize >= 3 && memcmp(pszText, "\xEF\xBB\xBF", 3) == 0)
        uPos = 3;
    if (uPos == uSize)
        return TRUE;   // an empty table has no rows

    // a guess at the offsets a table of short cells needs; grown when short,
    // cut to size at the end
    uCapacity = uSize / 4 + 16;
    m_pCell16 = (uint16_t*)malloc(uCapacity * sizeof(uint16_t));
    if (!m_pCell16)
        return FALSE;
    m_aRow.reserve(uSize / 64 + 1);

    p          = (unsigned char*)pszText;
    uStart     = (uint32_t)uPos;
    Row.uStart = uStart;

    // a tab, line break or carriage return at uAt; FALSE when out of memory
    auto Cut = [&](size_t uAt) -> BOOL {
        unsigned char c = p[uAt];
        if (c == '\t')
        {
            uint32_t uOffset = (uint32_t)uAt + 1 - uStart;
            p[uAt] = '\0';
            if (!(Row.uCellCount & WIDE_ROW) && uOffset >= SHORT_ROW_LIMIT)
            {
                // this row's cells start too far out for 16 bits: its
                // offsets so far move to the wide ones
                uint32_t uFirst = (uint32_t)m_aCell32.size();
                for (size_t i = Row.uFirstCell; i < m_uCell16Count; ++i)
                    m_aCell32.push_back(m_pCell16[i]);
                m_uCell16Count  = Row.uFirstCell;
                Row.uFirstCell  = uFirst;
                Row.uCellCount |= WIDE_ROW;
            }
            if (Row.uCellCount & WIDE_ROW)
                m_aCell32.push_back(uOffset);
            else
            {
                if (m_uCell16Count == uCapacity)
                {
                    uint16_t* pGrown = (uint16_t*)realloc(m_pCell16, uCapacity * 2 * sizeof(uint16_t));
                    if (!pGrown)
                        return FALSE;
                    m_pCell16  = pGrown;
                    uCapacity *= 2;
                }
                m_pCell16[m_uCell16Count++] = (uint16_t)uOffset;
            }
            ++Row.uCellCount;
        }
        else if (c == '\n')
        {
            p[uAt] = '\0';
            m_aRow.push_back(Row);
            uStart         = (uint32_t)uAt + 1;
            Row.uStart     = uStart;
            Row.uFirstCell = (uint32_t)m_uCell16Count;
            Row.uCellCount = 1;
        }
        else if (c == '\r' && p[uAt + 1] == '\n')
            p[uAt] = '\0';
        return TRUE;
    };

#ifdef __SSE2__
    // sixteen bytes at a time: the places of every tab, line break and
    // carriage return of the block at once
    {
        const __m128i vTab = _mm_set1_epi8('\t');
        const __m128i vLF  = _mm_set1_epi8('\n');
        const __m128i vCR  = _mm_set1_epi8('\r');
        for (; uPos + 16 <= uSize; uPos += 16)
        {
            __m128i  vBytes = _mm_loadu_si128((const __m128i*)(p + uPos));
            unsigned uMask  = (unsigned)_mm_movemask_epi8(_mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(vBytes, vTab), _mm_cmpeq_epi8(vBytes, vLF)), _mm_cmpeq_epi8(vBytes, vCR)));
            for (; uMask; uMask &= uMask - 1)
            {
                if (!Cut(uPos + (size_t)__builtin_ctz(uMask)))
                    return FALSE;
            }
        }
    }
#endif
    for (;;)
    {
        uPos = FindControl(p, uPos, uSize);
        if (uPos >= uSize)
            break;
        if (!Cut(uPos))
            return FALSE;
        ++uPos;
    }
    m_aRow.push_back(Row);
    m_aRow.shrink_to_fit();
    m_aCell32.shrink_to_fit();
    if (m_uCell16Count < uCapacity)
    {
        uint16_t* pCut = (uint16_t*)realloc(m_pCell16, (m_uCell16Count ? m_uCell16Count : 1) * sizeof(uint16_t));
        if (pCut)
            m_pCell16 = pCut;
    }

    // column names: the first of two equal names is the one found
    const ROW& Header = m_aRow[0];
    m_Columns.Build(Header.uCellCount & ~WIDE_ROW);
    for (uint32_t uCell = 0; uCell < (Header.uCellCount & ~WIDE_ROW); ++uCell)
    {
        const char* pcszName = GetHeaderCell(uCell);
        if (pcszName[0])
            m_Columns.Insert(pcszName, (int)uCell);
    }
    return TRUE;
}

const char* KTabFile::GetHeaderCell(uint32_t uCell) const
{
    const ROW& Header  = m_aRow[0];
    uint32_t   uOffset = uCell == 0 ? 0
                         : (Header.uCellCount & WIDE_ROW) ? m_aCell32[Header.uFirstCell + uCell - 1]
                                                          : m_pCell16[Header.uFirstCell + uCell - 1];
    return m_pszText + Header.uStart + uOffset;
}

BOOL KTabFile::IsColumnName(int nColumn, const char* pszColumn) const
{
    const unsigned char* pName  = (const unsigned char*)GetHeaderCell((uint32_t)nColumn);
    const unsigned char* pAsked = (const unsigned char*)pszColumn;
    while (*pName && *pName == *pAsked)
    {
        ++pName;
        ++pAsked;
    }
    return *pName == *pAsked;
}

int KTabFile::FindColumn(const char* pszColumn) const
{
    // names given as literals lie a few bytes apart: every bit of the
    // address counts (Fibonacci hashing); a few neighbouring slots are tried
    uint64_t uAddress = (uint64_t)(uintptr_t)pszColumn;
    uint32_t uSlot    = ((uint32_t)(uAddress ^ (uAddress >> 32)) * 2654435769u) >> (32 - COLUMN_CACHE_BITS);
    int      nColumn  = -1;

    for (uint32_t uProbe = 0; uProbe < COLUMN_CACHE_PROBES; ++uProbe)
    {
        CACHED_COLUMN& Cached = m_aCachedColumn[(uSlot + uProbe) & (COLUMN_CACHE_SIZE - 1)];
        const char*    pcKey  = Cached.pcszKey.load(std::memory_order_relaxed);
        if (pcKey == pszColumn)
        {
            nColumn = Cached.nColumn.load(std::memory_order_relaxed);
            if (nColumn >= 0 && IsColumnName(nColumn, pszColumn))
                return nColumn;
            uSlot = (uSlot + uProbe) & (COLUMN_CACHE_SIZE - 1);   // the buffer holds another name by now
            break;
        }
        if (!pcKey)
        {
            uSlot = (uSlot + uProbe) & (COLUMN_CACHE_SIZE - 1);
            break;
        }
    }
    nColumn = m_Columns.Find(pszColumn);
    if (nColumn >= 0)
    {
        CACHED_COLUMN& Cached = m_aCachedColumn[uSlot];
        Cached.nColumn.store(nColumn, std::memory_order_relaxed);
        Cached.pcszKey.store(pszColumn, std::memory_order_relaxed);
    }
    return nColumn;
}

const char* KTabFile::GetCell(int nRow, const char* pszColumn) const
{
    if (nRow < 1 || (size_t)nRow > m_aRow.size() || !pszColumn)
        return NULL;
    int nColumn = FindColumn(pszColumn);
    if (nColumn < 0)
        return NULL;
    const ROW& Row   = m_aRow[(size_t)nRow - 1];
    uint32_t   uCell = (uint32_t)nColumn;
    if (uCell >= (Row.uCellCount & ~WIDE_ROW))
        return NULL;   // a short row: the cell is missing
    if (uCell == 0)
        return m_pszText + Row.uStart;
    uint32_t uOffset = (Row.uCellCount & WIDE_ROW) ? m_aCell32[Row.uFirstCell + uCell - 1] : m_pCell16[Row.uFirstCell + uCell - 1];
    return m_pszText + Row.uStart + uOffset;
}

BOOL KTabFile::ReadInt(int nRow, const char* pszColumn, int nDefault, int* pnValue, BOOL /*bFlag*/)
{
    const char* pcszCell = GetCell(nRow, pszColumn);
    if (!pnValue)
        return FALSE;
    if (pcszCell && QVParseInt(pcszCell, pnValue))
        return TRUE;
    *pnValue = nDefault;
    return FALSE;
}

BOOL KTabFile::ReadString(int nRow, const char* pszColumn, const char* pszDefault, char* pszValue, unsigned uCapacity,
                          BOOL /*bFlag*/)
{
    const char* pcszCell = GetCell(nRow, pszColumn);
    if (!pszValue || uCapacity == 0)
        return FALSE;
    QVCopyText(pszValue, uCapacity, pcszCell ? pcszCell : (pszDefault ? pszDefault : ""));
    return pcszCell != NULL;
}

size_t KTabFile::GetMemory() const
{
    size_t uMemory = sizeof(*this) + m_uTextSize + 1;
    uMemory += m_aRow.capacity() * sizeof(ROW) + m_uCell16Count * sizeof(uint16_t) + m_aCell32.capacity() * sizeof(uint32_t);
    uMemory += m_Columns.GetMemory();
    return uMemory;
}

}  // namespace

void QVCopyText(char* pszValue, unsigned uCapacity, const char* pcszText)
{
    const unsigned char* p     = (const unsigned char*)pcszText;
    size_t               uLast = (size_t)uCapacity - 1;
    size_t               i     = 0;

    while (p[i])
    {
        size_t uChar = (p[i] >= 0x81 && p[i] <= 0xFE && p[i + 1]) ? 2 : 1;
        if (i + uChar > uLast)
            break;
        i += uChar;
    }
    memcpy(pszValue, pcszText, i);
    pszValue[i] = '\0';
}

BOOL QVParseInt(const char* pcszText, int* pnValue)
{
    const unsigned char* p        = (const unsigned char*)pcszText;
    BOOL                 bNegative = FALSE;
    long long            llValue  = 0;

    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    if (*p == '+' || *p == '-')
        bNegative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return FALSE;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        if (llValue <= (long long)INT_MAX + 1)
            llValue = llValue * 10 + (*p - '0');
    }
    if (bNegative)
        llValue = -llValue;
    if (llValue > INT_MAX)
        llValue = INT_MAX;
    if (llValue < INT_MIN)
        llValue = INT_MIN;
    *pnValue = (int)llValue;
    return TRUE;
}

IQVTableFile* QVCreateTabFile(const void* pvBytes, size_t uSize, const char* pcszName)
{
    char* pszText = NULL;
    if (!pvBytes && uSize)
        return NULL;
    if (uSize > QV_MAX_FILE_SIZE)
    {
        QVLogPrintf(QVLOG_ERR, "Table \"%s\" refused: larger than 64 MiB\n", pcszName ? pcszName : "");
        return NULL;
    }
    pszText = (char*)malloc(uSize + 1);
    if (!pszText)
        return NULL;
    if (uSize)
        memcpy(pszText, pvBytes, uSize);
    KTabFile* pTabFile = new (std::nothrow) KTabFile();
    if (!pTabFile)
    {
        free(pszText);
        return NULL;
    }
    if (!pTabFile->Load(pszText, uSize))
    {
        pTabFile->Release();
        return NULL;
    }
    return pTabFile;
}

size_t QVGetTabFileMemory(IQVTableFile* piTabFile)
{
    return piTabFile ? static_cast<KTabFile*>(piTabFile)->GetMemory() : 0;
}

extern "C" QVBASE_API IQVTableFile* g_OpenTabFile(const char* pszFileName, int /*nMode*/, int /*nFlags*/)
{
    char*     pszText  = NULL;
    DWORD     uSize    = 0;
    KTabFile* pTabFile = NULL;

    if (!QVReadGameFile(pszFileName, &pszText, &uSize))
        return NULL;
    pTabFile = new (std::nothrow) KTabFile();
    if (!pTabFile)
    {
        free(pszText);
        return NULL;
    }
    if (!pTabFile->Load(pszText, uSize))
    {
        pTabFile->Release();
        return NULL;
    }
    return pTabFile;
}
