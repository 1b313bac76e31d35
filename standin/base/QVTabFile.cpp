// The tab-separated table reader. The file's bytes are taken as they are (a
// large loose table mapped, QVViewGameFile) and never written: loading reads
// the column names only; where each row starts is found when a row is first
// asked for by its number (one search for line breaks over the file), or not
// at all by a pass to the last data row, which finds each row as it goes; a
// cell is found when it is asked for, by counting the tabs from its row's
// start, sixteen bytes at a time, and the row read last keeps its tabs
// (KROW_CURSOR).
// Tables are read by a few columns near the front of each row, so most of a
// row is never looked at, and a table holds little more than its text. The
// column names of row 1 go into a hash map once, and a small cache keyed by
// the address of the name asked for saves hashing it again: a caller reading
// every row asks the same names, from the same buffers, for each row; one
// reading the same columns of many rows has them in one pass
// (g_ReadTabIntColumns): the names found once, each row's tabs in one search.
//
// Rows: the file is cut at each line break ("\n" or "\r\n"); every piece is
// a row, also the empty piece after a final line break. So a file of a
// header line and N data lines, each ended by a line break, has N + 2 rows,
// the last one empty; without the final line break it has N + 1. An empty
// file has no rows. A cell ends at a tab, at its row's end or at a NUL byte.
#include "platform/QVBase.h"

#include "standin/base/QVBasePrivate.h"

#include <assert.h>
#include <atomic>
#include <limits.h>
#include <new>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The column name check reads whole words that may reach past the name asked
// for (within its page): the address checker is told so, and the load is a
// plain one, not a call it would look into.
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define QV_WORD_COMPARE 1
#define QV_NO_SANITIZE_ADDRESS __attribute__((no_sanitize_address))
typedef uint64_t __attribute__((may_alias, aligned(1))) QV_UNALIGNED_WORD;
#else
#define QV_WORD_COMPARE 0
#define QV_NO_SANITIZE_ADDRESS
#endif

namespace
{

// The length of a name of at most uLength bytes that may end early at a NUL.
inline size_t BoundedLength(const char* pcText, size_t uLength)
{
    const void* pvNul = memchr(pcText, '\0', uLength);
    return pvNul ? (size_t)((const char*)pvNul - pcText) : uLength;
}

// Column names to indexes: open addressing over a power-of-two table, the
// names hashed with FNV-1a. A lookup (only when the name's address is not in
// the table's cache) is one short loop over the name and, nearly always, one
// compare.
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

    void Insert(const char* pcName, uint32_t uLength, int nIndex)   // the first of two equal names stays
    {
        uint32_t uHash = HashBytes(pcName, uLength);
        size_t   uMask = m_aSlot.size() - 1;
        for (size_t i = uHash & uMask;; i = (i + 1) & uMask)
        {
            SLOT& Slot = m_aSlot[i];
            if (Slot.nIndex < 0)
            {
                Slot = SLOT{uHash, uLength, nIndex, pcName};
                return;
            }
            if (Slot.uHash == uHash && Slot.uLength == uLength && memcmp(Slot.pcName, pcName, uLength) == 0)
                return;
        }
    }

    int Find(const char* pcszName) const
    {
        uint32_t uLength = (uint32_t)strlen(pcszName);
        uint32_t uHash   = HashBytes(pcszName, uLength);
        size_t   uMask   = m_aSlot.size() - 1;
        if (m_aSlot.empty())
            return -1;
        for (size_t i = uHash & uMask;; i = (i + 1) & uMask)
        {
            const SLOT& Slot = m_aSlot[i];
            if (Slot.nIndex < 0)
                return -1;
            if (Slot.uHash == uHash && Slot.uLength == uLength && memcmp(Slot.pcName, pcszName, uLength) == 0)
                return Slot.nIndex;
        }
    }

    size_t GetMemory() const { return m_aSlot.capacity() * sizeof(SLOT); }

private:
    struct SLOT
    {
        uint32_t    uHash;
        uint32_t    uLength;
        int         nIndex;   // -1: empty
        const char* pcName;   // points into the table's text; uLength bytes
    };

    static uint32_t HashBytes(const char* pcName, uint32_t uLength)
    {
        const unsigned char* p     = (const unsigned char*)pcName;
        uint32_t             uHash = 2166136261u;
        for (uint32_t i = 0; i < uLength; ++i)
            uHash = (uHash ^ p[i]) * 16777619u;
        return uHash ^ (uHash >> 15);
    }

    std::vector<SLOT> m_aSlot;
};

#ifdef __SSE2__
// Bit i set where p[i] is a tab, for the 16 bytes from p.
inline unsigned TabMask16(const unsigned char* p)
{
    return (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)p), _mm_set1_epi8('\t')));
}

// The same for the 64 bytes from p.
inline uint64_t TabMask64(const unsigned char* p)
{
    return (uint64_t)TabMask16(p) | ((uint64_t)TabMask16(p + 16) << 16) | ((uint64_t)TabMask16(p + 32) << 32) |
           ((uint64_t)TabMask16(p + 48) << 48);
}
#endif

// Calls OnTab(offset) for each tab of p[uFrom, uEnd) in order, sixteen bytes
// at a time, until it returns true; returns whether it did.
template <class TAB_FUNCTION>
inline bool ForEachTab(const unsigned char* p, size_t uFrom, size_t uEnd, TAB_FUNCTION OnTab)
{
    size_t uPos = uFrom;
#ifdef __SSE2__
    for (; uPos + 16 <= uEnd; uPos += 16)
    {
        for (unsigned uMask = TabMask16(p + uPos); uMask; uMask &= uMask - 1)
        {
            if (OnTab(uPos + (size_t)__builtin_ctz(uMask)))
                return true;
        }
    }
#endif
    for (; uPos < uEnd; ++uPos)
    {
        if (p[uPos] == '\t' && OnTab(uPos))
            return true;
    }
    return false;
}

// The offset just past the uCount-th tab (uCount > 0) of p[0, uLength), or
// SIZE_MAX when the bytes hold fewer tabs.
inline size_t SkipCells(const unsigned char* p, size_t uLength, uint32_t uCount)
{
    size_t uFound = SIZE_MAX;
    assert(uCount > 0);
    ForEachTab(p, 0, uLength, [&](size_t uTab) {
        if (--uCount != 0)
            return false;
        uFound = uTab + 1;
        return true;
    });
    return uFound;
}

// Tables get a number of their own, never given twice: the row cursor below
// tells by it which table it describes, as an address may be reused.
std::atomic<uint64_t> s_uNextTableSerial(1);

// The cells of the row this thread read last: callers read a row's cells one
// after another, so its tabs are found once, in one pass as far as the
// furthest cell asked for, and kept here. auTab[i] is the offset from the
// row's start of the tab that ends cell i.
struct KROW_CURSOR
{
    enum { MAX_TABS = 64 };

    uint64_t uTable;      // 0: none
    size_t   uRow;
    size_t   uStart;      // the row in the text
    size_t   uLength;
    uint32_t uTabs;       // tabs found so far
    BOOL     bComplete;   // the row holds no tab after the last found
    uint32_t auTab[MAX_TABS];
};

thread_local KROW_CURSOR t_RowCursor;

// Records the row's tabs from the last one found on, until the one that
// ends cell uColumn, the cursor's last place or the row's end: 64 bytes at a
// time while they lie in the row, so that a row's first cells (mostly
// within its first 64 bytes) cost one loop as long as the cells asked for,
// the same for every row, and no branch per block of bytes to mispredict;
// then sixteen at a time.
void FindTabs(const unsigned char* pRow, uint32_t uColumn, KROW_CURSOR* pCursor)
{
    size_t   uFrom = pCursor->uTabs ? pCursor->auTab[pCursor->uTabs - 1] + 1 : 0;
    uint32_t uWant = uColumn + 1 < (uint32_t)KROW_CURSOR::MAX_TABS ? uColumn + 1 : (uint32_t)KROW_CURSOR::MAX_TABS;
    // a pointer rather than a count: a store through it cannot change it,
    // so it stays in a register
    uint32_t*       pTab     = pCursor->auTab + pCursor->uTabs;
    uint32_t* const pWantEnd = pCursor->auTab + uWant;

#ifdef __SSE2__
    for (; uFrom + 64 <= pCursor->uLength; uFrom += 64)
    {
        for (uint64_t uMask = TabMask64(pRow + uFrom); uMask; uMask &= uMask - 1)
        {
            *pTab++ = (uint32_t)(uFrom + (size_t)__builtin_ctzll(uMask));
            if (pTab == pWantEnd)
            {
                pCursor->uTabs = uWant;
                return;
            }
        }
    }
#endif
    if (!ForEachTab(pRow, uFrom, pCursor->uLength, [&](size_t uTab) {
            *pTab++ = (uint32_t)uTab;
            return pTab == pWantEnd;
        }))
        pCursor->bComplete = TRUE;
    pCursor->uTabs = (uint32_t)(pTab - pCursor->auTab);
}

// The numbers of nColumns cells side by side, the first at uCell of a row of
// uLength bytes, as QVParseIntN reads them; nDefault for a cell that is
// empty, missing or holds no number. Most cells are empty, and a run of
// them (tabs one after another) is taken in one step; the rest have their
// tabs found in one search.
void ReadCellsSideBySide(const unsigned char* pRow, size_t uLength, size_t uCell, int nColumns, int nDefault,
                         int* pnValue)
{
    int i = 0;
#ifdef __SSE2__
    while (i < nColumns && uCell + 16 <= uLength)
    {
        unsigned uMask  = TabMask16(pRow + uCell);
        unsigned uEmpty = (unsigned)__builtin_ctz(~uMask);   // tabs in a row from uCell: empty cells
        if (uEmpty)
        {
            int nLast = i + (int)uEmpty < nColumns ? i + (int)uEmpty : nColumns;
            uCell += (size_t)(nLast - i);
            for (; i < nLast; ++i)
                pnValue[i] = nDefault;
            continue;
        }
        if (!uMask)
            break;   // a cell longer than the window
        size_t uEnd = uCell + (size_t)__builtin_ctz(uMask);
        if (!QVParseIntN((const char*)pRow + uCell, uEnd - uCell, &pnValue[i]))
            pnValue[i] = nDefault;
        ++i;
        uCell = uEnd + 1;
    }
#endif
    auto ReadCell = [&](size_t uEnd) {
        if (uEnd == uCell || !QVParseIntN((const char*)pRow + uCell, uEnd - uCell, &pnValue[i]))
            pnValue[i] = nDefault;
        uCell = uEnd + 1;
        return ++i == nColumns;
    };

    if (i >= nColumns || ForEachTab(pRow, uCell, uLength, ReadCell))
        return;
    ReadCell(uLength);   // the row's last cell
    for (; i < nColumns; ++i)
        pnValue[i] = nDefault;   // cells the row lacks
}

class KTabFile final : public IQVTableFile
{
public:
    KTabFile()
        : m_View{NULL, 0, NULL, NULL}, m_pszText(NULL), m_uTextSize(0), m_uTextStart(0),
          m_uSerial(s_uNextTableSerial.fetch_add(1, std::memory_order_relaxed)), m_bRowsFound(false)
    {
        for (CACHED_COLUMN& Cached : m_aCachedColumn)
        {
            Cached.pcszKey.store(NULL, std::memory_order_relaxed);
            Cached.nColumn.store(-1, std::memory_order_relaxed);
        }
    }
    ~KTabFile() { QVReleaseFileView(&m_View); }

    BOOL Load(const QV_FILE_VIEW& View);   // takes the view

    int  Prepare(int /*nFlags*/) override { return TRUE; }
    int  GetRowCount() override
    {
        FindRows();
        return m_aRowStart.empty() ? 0 : (int)(m_aRowStart.size() - 1);
    }
    BOOL ReadInt(int nRow, const char* pszColumn, int nDefault, int* pnValue, BOOL bFlag) override;
    BOOL ReadString(int nRow, const char* pszColumn, const char* pszDefault, char* pszValue, unsigned uCapacity,
                    BOOL bFlag) override;
    void Release() override { delete this; }

    // g_ReadTabIntColumns's, which the game's surface leaves out
    [[maybe_unused]] BOOL ReadIntColumns(int nFirstRow, int nLastRow, const char* const* ppszColumn, int nColumns,
                                         int nDefault, QVTABROW_CALLBACK pfnRow, void* pvArg) const;

    size_t GetMemory() const;

private:
    enum { COLUMN_CACHE_BITS = 8, COLUMN_CACHE_SIZE = 1 << COLUMN_CACHE_BITS, COLUMN_CACHE_PROBES = 4 };

    // Relaxed atomics: a table may be read from two threads. A slot read
    // half old, half new still only gives an index Find gave, and it is
    // checked against the name.
    struct CACHED_COLUMN
    {
        std::atomic<const char*> pcszKey;   // the address of the name asked for; NULL: free
        std::atomic<int>         nColumn;
    };

    // A column name of row 1: where it lies in the text and how long it is.
    struct COLUMN
    {
        uint32_t uStart;
        uint32_t uLength;
        uint32_t uFirstWord;   // its name as words in m_aColumnWord
    };

    // a word read within one page never faults: no page is smaller
    enum { PAGE_SIZE_MIN = 4096 };

    // uEnd (past uStart) is where a row's last cell runs to: its line break,
    // or the end of the text; returns where the cell ends
    size_t      CutCarriageReturn(size_t uStart, size_t uEnd) const;
    // OnRow(row, start, line break) for each row a line break ends, in
    // order, from row 1: one search for line breaks over the text
    template <class ROW_FUNCTION>
    void        ForEachEndedRow(ROW_FUNCTION OnRow) const;
    // where every row starts, found the first time a row is asked for by
    // its number, once, whichever thread asks
    void        FindRows() const;
    // the columns a pass reads, found once
    struct INT_COLUMNS
    {
        int      anColumn[QV_MAX_TAB_COLUMNS_READ];   // -1: no such column
        int      nColumns;
        int      nDefault;
        int      nLastColumn;
        uint32_t uReach;
        BOOL     bSideBySide;
    };
    void        ReadRowInts(const INT_COLUMNS& Columns, KROW_CURSOR* pCursor, int* pnValue) const;
    const char* GetCell(int nRow, const char* pszColumn, size_t* puLength) const;
    // the thread's row cursor on row uRow (1 to the row count), and the
    // cell of column uColumn of the row it is on; NULL: the row has no such cell
    KROW_CURSOR* PlaceCursor(size_t uRow) const;
    // the cursor on row uRow, which runs from uStart to its line break (or
    // the text's end) at uBreak, no tab of it found yet
    void         StartCursor(KROW_CURSOR* pCursor, size_t uRow, size_t uStart, size_t uBreak) const;
    const char*  GetRowCell(KROW_CURSOR* pCursor, uint32_t uColumn, size_t* puLength) const;
    int         FindColumn(const char* pszColumn) const;
    BOOL        IsColumnName(int nColumn, const char* pszColumn) const;

    QV_FILE_VIEW          m_View;
    const char*           m_pszText;     // the view's bytes, not NUL-terminated
    size_t                m_uTextSize;
    size_t                m_uTextStart;  // where row 1 starts: past a UTF-8 byte order mark
    uint64_t              m_uSerial;
    // where each row starts, and one past the end of the text after the
    // last: row i runs to the line break before m_aRowStart[i + 1];
    // FindRows's, read-only once m_bRowsFound is set
    mutable std::vector<uint32_t> m_aRowStart;
    mutable std::atomic<bool>     m_bRowsFound;
    mutable std::mutex            m_RowsLock;
    std::vector<COLUMN>   m_aColumn;       // every cell of row 1, named or not
    // each column name with its NUL, zero-padded to whole words, in the
    // byte order of the machine's loads (IsColumnName)
    std::vector<uint64_t> m_aColumnWord;
    KColumnIndex          m_Columns;
    // Column indexes found before, by the address of the name asked for; an
    // entry is trusted only when the name at that index is the one asked for
    // (a buffer may hold another name by now). Only indexes Find gave are
    // stored, so an equal name there is the first of its name.
    mutable CACHED_COLUMN m_aCachedColumn[COLUMN_CACHE_SIZE];
};

BOOL KTabFile::Load(const QV_FILE_VIEW& View)
{
    const char* pszText = View.pcBytes;
    size_t      uSize   = View.uSize;
    size_t      uPos    = 0;

    m_View      = View;
    m_pszText   = pszText;
    m_uTextSize = uSize;
    if (uSize >= 0xFFFFFFFFu)
        return FALSE;
    if (uSize >= 3 && memcmp(pszText, "\xEF\xBB\xBF", 3) == 0)
        uPos = 3;
    m_uTextStart = uPos;
    if (uPos == uSize)
        return TRUE;   // an empty table has no rows

    // column names: the first of two equal names is the one found
    {
        const char* pcBreak = (const char*)memchr(pszText + uPos, '\n', uSize - uPos);
        size_t      uEnd    = CutCarriageReturn(uPos, pcBreak ? (size_t)(pcBreak - pszText) : uSize);
        for (size_t uCell = uPos;;)
        {
            const char* pcTab  = (const char*)memchr(pszText + uCell, '\t', uEnd - uCell);
            size_t      uAfter = pcTab ? (size_t)(pcTab - pszText) : uEnd;
            uint32_t uLength = (uint32_t)BoundedLength(pszText + uCell, uAfter - uCell);
            m_aColumn.push_back(COLUMN{(uint32_t)uCell, uLength, (uint32_t)m_aColumnWord.size()});
            for (uint32_t i = 0; i <= uLength; i += 8)
            {
                unsigned char abyWord[8] = {0};
                memcpy(abyWord, pszText + uCell + i, uLength - i < 8 ? uLength - i : 8);
                uint64_t uWord = 0;
                memcpy(&uWord, abyWord, 8);
                m_aColumnWord.push_back(uWord);
            }
            if (!pcTab)
                break;
            uCell = uAfter + 1;
        }
        m_Columns.Build(m_aColumn.size());
        for (size_t i = 0; i < m_aColumn.size(); ++i)
        {
            if (m_aColumn[i].uLength)
                m_Columns.Insert(pszText + m_aColumn[i].uStart, m_aColumn[i].uLength, (int)i);
        }
    }
    return TRUE;
}

template <class ROW_FUNCTION>
inline void KTabFile::ForEachEndedRow(ROW_FUNCTION OnRow) const
{
    size_t uStart = m_uTextStart;
    for (size_t uRow = 1; uStart < m_uTextSize; ++uRow)
    {
        const char* pcBreak = (const char*)memchr(m_pszText + uStart, '\n', m_uTextSize - uStart);
        if (!pcBreak)
            break;
        size_t uBreak = (size_t)(pcBreak - m_pszText);
        OnRow(uRow, uStart, uBreak);
        uStart = uBreak + 1;
    }
}

void KTabFile::FindRows() const
{
    QVRunOnce(m_bRowsFound, m_RowsLock, [this] {
        if (m_uTextStart == m_uTextSize)
            return;   // an empty table has no rows
        m_aRowStart.reserve(m_uTextSize / 64 + 2);
        m_aRowStart.push_back((uint32_t)m_uTextStart);
        ForEachEndedRow([this](size_t, size_t, size_t uBreak) { m_aRowStart.push_back((uint32_t)uBreak + 1); });
        // left at its reserve: the pages never written are never made
        // present, and a copy to fit would cost a fresh block the size of
        // the rows
        m_aRowStart.push_back((uint32_t)m_uTextSize + 1);
    });
}

size_t KTabFile::CutCarriageReturn(size_t uStart, size_t uEnd) const
{
    // "\r\n" ends a row as "\n" does; a carriage return alone is text
    if (uEnd < m_uTextSize && uEnd > uStart && m_pszText[uEnd - 1] == '\r')
        --uEnd;
    return uEnd;
}

// Whether the name asked for is column nColumn's: its words (the name, its
// NUL and zeros after) against the bytes asked for, eight at a time, with no
// loop over the bytes to mispredict. A word read may reach past the asked
// name's NUL, never past its memory page: it only starts where every byte
// before matched the column's name, which holds no NUL, and a word that would
// cross a page is read byte by byte. Bytes past the column name's NUL are
// masked off, so what lies there never decides.
QV_NO_SANITIZE_ADDRESS BOOL KTabFile::IsColumnName(int nColumn, const char* pszColumn) const
{
    const COLUMN& Column = m_aColumn[(size_t)nColumn];
#if QV_WORD_COMPARE
    const uint64_t* pWord  = &m_aColumnWord[Column.uFirstWord];
    size_t          uBytes = (size_t)Column.uLength + 1;

    for (size_t i = 0; i < uBytes; i += 8, ++pWord)
    {
        size_t   uCount = uBytes - i < 8 ? uBytes - i : 8;
        uint64_t uAsked = 0;
        if (((uintptr_t)(pszColumn + i) & (PAGE_SIZE_MIN - 1)) <= PAGE_SIZE_MIN - 8)
            uAsked = *(const QV_UNALIGNED_WORD*)(pszColumn + i);
        else
        {
            for (size_t j = 0; j < uCount; ++j)
            {
                uint64_t uByte = (unsigned char)pszColumn[i + j];
                uAsked |= uByte << (8 * j);
                if (!uByte)
                    break;
            }
        }
        uint64_t uMask = uCount == 8 ? ~(uint64_t)0 : (((uint64_t)1 << (8 * uCount)) - 1);
        if ((uAsked ^ *pWord) & uMask)
            return FALSE;
    }
    return TRUE;
#else
    const unsigned char* pName  = (const unsigned char*)m_pszText + Column.uStart;
    const unsigned char* pAsked = (const unsigned char*)pszColumn;
    // the name holds no NUL: a shorter name asked for stops at its own
    for (uint32_t i = 0; i < Column.uLength; ++i)
    {
        if (pName[i] != pAsked[i])
            return FALSE;
    }
    return pAsked[Column.uLength] == '\0';
#endif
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

const char* KTabFile::GetCell(int nRow, const char* pszColumn, size_t* puLength) const
{
    KROW_CURSOR* pCursor = &t_RowCursor;

    if (!pszColumn)
        return NULL;
    // the row the thread is on (a pass's) is known without the row starts
    if (pCursor->uTable != m_uSerial || pCursor->uRow != (size_t)nRow)
    {
        FindRows();
        if (nRow < 1 || (size_t)nRow >= m_aRowStart.size())
            return NULL;
        pCursor = PlaceCursor((size_t)nRow);
    }
    int nColumn = FindColumn(pszColumn);
    if (nColumn < 0)
        return NULL;
    return GetRowCell(pCursor, (uint32_t)nColumn, puLength);
}

KROW_CURSOR* KTabFile::PlaceCursor(size_t uRow) const
{
    KROW_CURSOR* pCursor = &t_RowCursor;

    if (pCursor->uTable != m_uSerial || pCursor->uRow != uRow)
        StartCursor(pCursor, uRow, m_aRowStart[uRow - 1], m_aRowStart[uRow] - 1);
    return pCursor;
}

inline void KTabFile::StartCursor(KROW_CURSOR* pCursor, size_t uRow, size_t uStart, size_t uBreak) const
{
    // up to the line break; the carriage return of a "\r\n" is cut from the
    // last cell when that one is asked for, so that the end of a row is only
    // read when needed
    pCursor->uTable    = m_uSerial;
    pCursor->uRow      = uRow;
    pCursor->uStart    = uStart;
    pCursor->uLength   = uBreak - uStart;
    pCursor->uTabs     = 0;
    pCursor->bComplete = FALSE;
}

inline const char* KTabFile::GetRowCell(KROW_CURSOR* pCursor, uint32_t uColumn, size_t* puLength) const
{
    KROW_CURSOR&         Cursor = *pCursor;
    size_t               uCell  = 0;
    size_t               uEnd   = 0;
    const unsigned char* pRow   = (const unsigned char*)m_pszText + Cursor.uStart;

    // the tabs up to the one that ends the cell asked for, from where the
    // last search stopped
    if (!Cursor.bComplete && uColumn >= Cursor.uTabs && Cursor.uTabs < KROW_CURSOR::MAX_TABS)
        FindTabs(pRow, uColumn, &Cursor);

    if (uColumn < Cursor.uTabs)
    {
        uCell = uColumn ? Cursor.auTab[uColumn - 1] + 1 : 0;
        uEnd  = Cursor.auTab[uColumn];
    }
    else if (Cursor.bComplete)
    {
        if (uColumn > Cursor.uTabs)
            return NULL;   // a short row: the cell is missing
        uCell = Cursor.uTabs ? Cursor.auTab[Cursor.uTabs - 1] + 1 : 0;
        uEnd  = Cursor.uLength;
    }
    else
    {
        // past the cells the cursor keeps: counted from its last tab
        size_t uFrom = Cursor.auTab[Cursor.uTabs - 1] + 1;
        size_t uSkip = 0;
        if (uColumn > Cursor.uTabs)
        {
            uSkip = SkipCells(pRow + uFrom, Cursor.uLength - uFrom, uColumn - Cursor.uTabs);
            if (uSkip == SIZE_MAX)
                return NULL;
        }
        uCell = uFrom + uSkip;
        const void* pvTab = memchr(pRow + uCell, '\t', Cursor.uLength - uCell);
        uEnd  = pvTab ? (size_t)((const unsigned char*)pvTab - pRow) : Cursor.uLength;
    }
    if (uEnd == Cursor.uLength)
        uEnd = CutCarriageReturn(Cursor.uStart, Cursor.uStart + uEnd) - Cursor.uStart;
    *puLength = uEnd - uCell;
    return (const char*)pRow + uCell;
}

BOOL KTabFile::ReadIntColumns(int nFirstRow, int nLastRow, const char* const* ppszColumn, int nColumns, int nDefault,
                              QVTABROW_CALLBACK pfnRow, void* pvArg) const
{
    INT_COLUMNS Columns;
    int         anValue[QV_MAX_TAB_COLUMNS_READ];

    if (nColumns < 0 || nColumns > QV_MAX_TAB_COLUMNS_READ || (nColumns && !ppszColumn) || !pfnRow || nFirstRow < 1)
        return FALSE;
    if (nLastRow != QV_TAB_LAST_DATA_ROW)
    {
        FindRows();
        if (nLastRow >= (int)m_aRowStart.size() || nFirstRow > nLastRow + 1)
            return FALSE;
    }

    Columns.nColumns    = nColumns;
    Columns.nDefault    = nDefault;
    Columns.nLastColumn = -1;
    BOOL bAllFound      = TRUE;
    for (int i = 0; i < nColumns; ++i)
    {
        Columns.anColumn[i] = ppszColumn[i] ? FindColumn(ppszColumn[i]) : -1;
        if (Columns.anColumn[i] > Columns.nLastColumn)
            Columns.nLastColumn = Columns.anColumn[i];
        bAllFound = bAllFound && Columns.anColumn[i] >= 0;
    }
    // the tabs as far as the furthest column, in one search per row
    Columns.uReach = Columns.nLastColumn < 0 ? 0 : (uint32_t)Columns.nLastColumn;
    // columns that stand side by side (a record's represent IDs): the tabs
    // as far as the first, then its cells in one walk
    Columns.bSideBySide = bAllFound && nColumns > 0 && Columns.anColumn[0] <= (int)KROW_CURSOR::MAX_TABS;
    for (int i = 1; i < nColumns && Columns.bSideBySide; ++i)
        Columns.bSideBySide = Columns.anColumn[i] == Columns.anColumn[0] + i;

    if (nLastRow != QV_TAB_LAST_DATA_ROW)
    {
        for (int nRow = nFirstRow; nRow <= nLastRow; ++nRow)
        {
            KROW_CURSOR* pCursor = PlaceCursor((size_t)nRow);
            ReadRowInts(Columns, pCursor, anValue);
            pfnRow(nRow, anValue, pvArg);
        }
        return TRUE;
    }

    // up to the last data row: each row is found as the pass reaches it,
    // while its bytes are fresh from the search for its line break, and the
    // row starts are not needed; a row is data when a line break ends it
    KROW_CURSOR* pCursor = &t_RowCursor;
    ForEachEndedRow([&](size_t uRow, size_t uStart, size_t uBreak) {
        if (uRow < (size_t)nFirstRow)
            return;
        StartCursor(pCursor, uRow, uStart, uBreak);
        ReadRowInts(Columns, pCursor, anValue);
        pfnRow((int)uRow, anValue, pvArg);   // which may move the cursor, as a read of another row does
    });
    return TRUE;
}

void KTabFile::ReadRowInts(const INT_COLUMNS& Columns, KROW_CURSOR* pCursor, int* pnValue) const
{
    const int* const anColumn = Columns.anColumn;
    const int        nColumns = Columns.nColumns;
    const int        nDefault = Columns.nDefault;

    if (Columns.bSideBySide)
    {
        const unsigned char* pRow   = (const unsigned char*)m_pszText + pCursor->uStart;
        uint32_t             uFirst = (uint32_t)anColumn[0];
        if (uFirst > 0 && !pCursor->bComplete && pCursor->uTabs < uFirst)
            FindTabs(pRow, uFirst - 1, pCursor);
        if (uFirst == 0 || pCursor->uTabs >= uFirst)
            ReadCellsSideBySide(pRow, pCursor->uLength, uFirst ? pCursor->auTab[uFirst - 1] + 1 : 0, nColumns,
                                nDefault, pnValue);
        else
        {
            for (int i = 0; i < nColumns; ++i)
                pnValue[i] = nDefault;   // the row ends before the first
        }
        return;
    }
    if (Columns.nLastColumn >= 0 && !pCursor->bComplete && pCursor->uTabs <= Columns.uReach &&
        pCursor->uTabs < KROW_CURSOR::MAX_TABS)
        FindTabs((const unsigned char*)m_pszText + pCursor->uStart, Columns.uReach, pCursor);
    // the row's tabs as locals: the values written would otherwise make the
    // compiler read them again for every cell
    const char*     pcRow = m_pszText + pCursor->uStart;
    const uint32_t* puTab = pCursor->auTab;
    uint32_t        uTabs = pCursor->uTabs;
    for (int i = 0; i < nColumns; ++i)
    {
        int         nColumn = anColumn[i];
        int         nValue  = nDefault;
        size_t      uLength = 0;
        const char* pcCell  = NULL;
        if (nColumn >= 0 && (uint32_t)nColumn < uTabs)
        {
            // a cell the cursor keeps both tabs of
            size_t uCell = nColumn ? puTab[nColumn - 1] + 1 : 0;
            pcCell  = pcRow + uCell;
            uLength = puTab[nColumn] - uCell;
        }
        else if (nColumn >= 0)
            pcCell = GetRowCell(pCursor, (uint32_t)nColumn, &uLength);
        // most cells of a wide table are empty: no number to look for
        if (pcCell && uLength && !QVParseIntN(pcCell, uLength, &nValue))
            nValue = nDefault;
        pnValue[i] = nValue;
    }
}

BOOL KTabFile::ReadInt(int nRow, const char* pszColumn, int nDefault, int* pnValue, BOOL /*bFlag*/)
{
    size_t      uLength = 0;
    const char* pcCell  = GetCell(nRow, pszColumn, &uLength);
    if (!pnValue)
        return FALSE;
    if (pcCell && QVParseIntN(pcCell, uLength, pnValue))
        return TRUE;
    *pnValue = nDefault;
    return FALSE;
}

BOOL KTabFile::ReadString(int nRow, const char* pszColumn, const char* pszDefault, char* pszValue, unsigned uCapacity,
                          BOOL /*bFlag*/)
{
    size_t      uLength = 0;
    const char* pcCell  = GetCell(nRow, pszColumn, &uLength);
    if (!pszValue || uCapacity == 0)
        return FALSE;
    if (pcCell)
        QVCopyTextN(pszValue, uCapacity, pcCell, uLength);
    else
        QVCopyText(pszValue, uCapacity, pszDefault ? pszDefault : "");
    return pcCell != NULL;
}

size_t KTabFile::GetMemory() const
{
    size_t uMemory = sizeof(*this) + m_uTextSize;
    uMemory += m_aRowStart.capacity() * sizeof(uint32_t) + m_aColumn.capacity() * sizeof(COLUMN);
    uMemory += m_aColumnWord.capacity() * sizeof(uint64_t);
    uMemory += m_Columns.GetMemory();
    return uMemory;
}

}  // namespace

void QVCopyTextN(char* pszValue, unsigned uCapacity, const char* pcText, size_t uLength)
{
    const unsigned char* p     = (const unsigned char*)pcText;
    size_t               uLast = (size_t)uCapacity - 1;
    size_t               i     = 0;

    while (i < uLength && p[i])
    {
        size_t uChar = (p[i] >= 0x81 && p[i] <= 0xFE && i + 1 < uLength && p[i + 1]) ? 2 : 1;
        if (i + uChar > uLast)
            break;
        i += uChar;
    }
    memcpy(pszValue, pcText, i);
    pszValue[i] = '\0';
}

void QVCopyText(char* pszValue, unsigned uCapacity, const char* pcszText)
{
    QVCopyTextN(pszValue, uCapacity, pcszText, SIZE_MAX);
}

BOOL QVParseIntN(const char* pcText, size_t uLength, int* pnValue)
{
    // the common cell first: one to nine digits and nothing else, which
    // cannot leave the int range
    if (uLength - 1 < 9)
    {
        const unsigned char* pDigit = (const unsigned char*)pcText;
        unsigned             uValue = 0;
        size_t               i      = 0;
        for (; i < uLength; ++i)
        {
            unsigned uDigit = (unsigned)pDigit[i] - '0';
            if (uDigit > 9)
                break;
            uValue = uValue * 10 + uDigit;
        }
        if (i == uLength)
        {
            *pnValue = (int)uValue;
            return TRUE;
        }
    }

    const unsigned char* p        = (const unsigned char*)pcText;
    const unsigned char* pEnd     = uLength == SIZE_MAX ? NULL : p + uLength;
    BOOL                 bNegative = FALSE;
    long long            llValue  = 0;

    // pEnd NULL: up to the NUL, which ends every loop below
    while (p != pEnd && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    if (p != pEnd && (*p == '+' || *p == '-'))
        bNegative = *p++ == '-';
    if (p == pEnd || *p < '0' || *p > '9')
        return FALSE;
    for (; p != pEnd && *p >= '0' && *p <= '9'; ++p)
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

BOOL QVParseInt(const char* pcszText, int* pnValue)
{
    return QVParseIntN(pcszText, SIZE_MAX, pnValue);
}

namespace
{

// A table over the view, which it takes (released also when it fails).
KTabFile* CreateTabFile(QV_FILE_VIEW* pView)
{
    KTabFile* pTabFile = new (std::nothrow) KTabFile();
    if (!pTabFile)
    {
        QVReleaseFileView(pView);
        return NULL;
    }
    if (!pTabFile->Load(*pView))
    {
        pTabFile->Release();
        return NULL;
    }
    return pTabFile;
}

}  // namespace

IQVTableFile* QVCreateTabFile(const void* pvBytes, size_t uSize, const char* pcszName)
{
    QV_FILE_VIEW View = {NULL, 0, NULL, NULL};
    if (!pvBytes && uSize)
        return NULL;
    if (uSize > QV_MAX_FILE_SIZE)
    {
        QVLogPrintf(QVLOG_ERR, "Table \"%s\" refused: larger than 64 MiB\n", pcszName ? pcszName : "");
        return NULL;
    }
    View.pszOwned = (char*)malloc(uSize ? uSize : 1);
    if (!View.pszOwned)
        return NULL;
    if (uSize)
        memcpy(View.pszOwned, pvBytes, uSize);
    View.pcBytes = View.pszOwned;
    View.uSize   = uSize;
    return CreateTabFile(&View);
}

size_t QVGetTabFileMemory(IQVTableFile* piTabFile)
{
    return piTabFile ? static_cast<KTabFile*>(piTabFile)->GetMemory() : 0;
}

#ifndef QVBASE_GAME_SURFACE   // the game's library has no such pass
extern "C" QVBASE_API int g_ReadTabIntColumns(IQVTableFile* piTabFile, int nFirstRow, int nLastRow, const char* const* ppszColumn,
                                              int nColumns, int nDefault, QVTABROW_CALLBACK pfnRow, void* pvArg)
{
    if (!piTabFile)
        return FALSE;
    return static_cast<KTabFile*>(piTabFile)->ReadIntColumns(nFirstRow, nLastRow, ppszColumn, nColumns, nDefault, pfnRow, pvArg);
}
#endif

extern "C" QVBASE_API IQVTableFile* g_OpenTabFile(const char* pszFileName, int /*nMode*/, int /*nFlags*/)
{
    QV_FILE_VIEW View;

    if (!QVViewGameFile(pszFileName, &View))
        return NULL;
    return CreateTabFile(&View);
}
