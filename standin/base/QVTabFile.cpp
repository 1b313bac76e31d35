// The tab-separated table reader. The whole file is read once into one
// buffer; tabs and line breaks are overwritten with NUL in place, so every
// cell is a C string in that buffer. A row keeps where it starts and where
// its cells' offsets are; a row shorter than 64 KiB keeps them as 16-bit
// offsets from its start (the common case), a longer one as 32-bit offsets.
// The column names of row 1 go into a hash map once.
//
// Rows: the file is cut at each line break ("\n" or "\r\n"); every piece is
// a row, also the empty piece after a final line break. So a file of a
// header line and N data lines, each ended by a line break, has N + 2 rows,
// the last one empty; without the final line break it has N + 1. An empty
// file has no rows.
#include "platform/QVBase.h"

#include "standin/base/QVBasePrivate.h"

#include <limits.h>
#include <new>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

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

class KTabFile final : public IQVTableFile
{
public:
    KTabFile() : m_pszText(NULL), m_uTextSize(0) {}
    ~KTabFile() { free(m_pszText); }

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
        uint32_t uFirstCell;    // index of the offset of its second cell in m_aCell16 or m_aCell32
        uint32_t uCellCount;    // cells in the row; the top bit set: offsets in m_aCell32
    };

    enum { WIDE_ROW = 0x80000000u, SHORT_ROW_LIMIT = 0x10000 };

    const char* GetCell(int nRow, const char* pszColumn) const;
    void        AddRow(uint32_t uStart, uint32_t uEnd, const std::vector<uint32_t>& aOffset);

    char*                                     m_pszText;
    size_t                                    m_uTextSize;
    std::vector<ROW>                          m_aRow;
    std::vector<uint16_t>                     m_aCell16;
    std::vector<uint32_t>                     m_aCell32;
    KColumnIndex                              m_Columns;
};

void KTabFile::AddRow(uint32_t uStart, uint32_t uEnd, const std::vector<uint32_t>& aOffset)
{
    ROW Row;
    Row.uStart     = uStart;
    Row.uCellCount = (uint32_t)aOffset.size() + 1;
    if (uEnd - uStart < SHORT_ROW_LIMIT)
    {
        Row.uFirstCell = (uint32_t)m_aCell16.size();
        for (uint32_t uOffset : aOffset)
            m_aCell16.push_back((uint16_t)(uOffset - uStart));
    }
    else
    {
        Row.uFirstCell = (uint32_t)m_aCell32.size();
        Row.uCellCount |= WIDE_ROW;
        for (uint32_t uOffset : aOffset)
            m_aCell32.push_back(uOffset - uStart);
    }
    m_aRow.push_back(Row);
}

BOOL KTabFile::Load(char* pszText, size_t uSize)
{
    std::vector<uint32_t> aOffset;   // the current row's cell starts (after the first)
    size_t                uPos   = 0;
    uint32_t              uStart = 0;
    unsigned char*        p      = NULL;

    m_pszText   = pszText;
    m_uTextSize = uSize;
    pszText[uSize] = '\0';
    if (uSize >= 0xFFFFFFFFu)
        return FALSE;
    if (uSize >= 3 && memcmp(pszText, "\xEF\xBB\xBF", 3) == 0)
        uPos = 3;
    if (uPos == uSize)
        return TRUE;   // an empty table has no rows

    m_aRow.reserve(uSize / 64 + 1);
    m_aCell16.reserve(uSize / 4 + 1);
    p      = (unsigned char*)pszText;
    uStart = (uint32_t)uPos;
    for (; uPos < uSize; ++uPos)
    {
        unsigned char c = p[uPos];
        if (c > '\r')
            continue;
        if (c == '\t')
        {
            p[uPos] = '\0';
            aOffset.push_back((uint32_t)uPos + 1);
        }
        else if (c == '\n')
        {
            p[uPos] = '\0';
            AddRow(uStart, (uint32_t)uPos, aOffset);
            aOffset.clear();
            uStart = (uint32_t)uPos + 1;
        }
        else if (c == '\r' && p[uPos + 1] == '\n')
            p[uPos] = '\0';
    }
    AddRow(uStart, (uint32_t)uSize, aOffset);
    m_aRow.shrink_to_fit();
    m_aCell16.shrink_to_fit();
    m_aCell32.shrink_to_fit();

    // column names: the first of two equal names is the one found
    const ROW& Header = m_aRow[0];
    m_Columns.Build(Header.uCellCount & ~WIDE_ROW);
    for (uint32_t uCell = 0; uCell < (Header.uCellCount & ~WIDE_ROW); ++uCell)
    {
        uint32_t uOffset = uCell == 0 ? 0
                           : (Header.uCellCount & WIDE_ROW) ? m_aCell32[Header.uFirstCell + uCell - 1]
                                                            : m_aCell16[Header.uFirstCell + uCell - 1];
        const char* pcszName = m_pszText + Header.uStart + uOffset;
        if (pcszName[0])
            m_Columns.Insert(pcszName, (int)uCell);
    }
    return TRUE;
}

const char* KTabFile::GetCell(int nRow, const char* pszColumn) const
{
    if (nRow < 1 || (size_t)nRow > m_aRow.size() || !pszColumn)
        return NULL;
    int nColumn = m_Columns.Find(pszColumn);
    if (nColumn < 0)
        return NULL;
    const ROW& Row   = m_aRow[(size_t)nRow - 1];
    uint32_t   uCell = (uint32_t)nColumn;
    if (uCell >= (Row.uCellCount & ~WIDE_ROW))
        return NULL;   // a short row: the cell is missing
    if (uCell == 0)
        return m_pszText + Row.uStart;
    uint32_t uOffset = (Row.uCellCount & WIDE_ROW) ? m_aCell32[Row.uFirstCell + uCell - 1] : m_aCell16[Row.uFirstCell + uCell - 1];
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
    uMemory += m_aRow.capacity() * sizeof(ROW) + m_aCell16.capacity() * sizeof(uint16_t) + m_aCell32.capacity() * sizeof(uint32_t);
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
