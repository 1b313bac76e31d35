// The tab-separated table reader. The file's bytes are taken as they are (a
// large loose table mapped, QVViewGameFile) and never written: loading reads
// the column names into a map; where each row starts is found when a row is
// first asked for (one search for line breaks over the file, once, whichever
// thread asks); a cell is found when it is asked for, by counting the tabs
// from its row's start. So a table holds little more than its text.
//
// Rows: the file is cut at each line break ("\n" or "\r\n"); every piece is
// a row, also the empty piece after a final line break. So a file of a
// header line and N data lines, each ended by a line break, has N + 2 rows,
// the last one empty; without the final line break it has N + 1. An empty
// file has no rows. A cell ends at a tab, at its row's end or at a NUL byte.
#include "platform/QVBase.h"

#include "standin/base/QVBasePrivate.h"

#include <limits.h>
#include <new>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{

class KTabFile final : public IQVTableFile
{
public:
    KTabFile() : m_View{NULL, 0, NULL, NULL}, m_pszText(NULL), m_uTextSize(0), m_uTextStart(0), m_bRowsFound(false) {}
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
                                         int nDefault, QVTABROW_CALLBACK pfnRow, void* pvArg);

    size_t GetMemory() const;

private:
    // where every row starts, found the first time a row is asked for, once
    void        FindRows();
    int         FindColumn(const char* pszColumn) const;
    // the cell of column nColumn in row nRow (1 to the row count), its
    // length in *puLength; NULL when the row or the cell is missing
    const char* GetCell(int nRow, int nColumn, size_t* puLength);
    // uEnd (past uStart) is where a row's last cell runs to: its line break,
    // or the end of the text; returns where the cell ends
    size_t      CutCarriageReturn(size_t uStart, size_t uEnd) const;

    QV_FILE_VIEW m_View;
    const char*  m_pszText;      // the view's bytes, not NUL-terminated
    size_t       m_uTextSize;
    size_t       m_uTextStart;   // where row 1 starts: past a UTF-8 byte order mark
    // where each row starts, and one past the end of the text after the
    // last: row i runs to the line break before m_aRowStart[i + 1];
    // read-only once m_bRowsFound is set
    std::vector<uint32_t> m_aRowStart;
    std::atomic<bool>     m_bRowsFound;
    std::mutex            m_RowsLock;
    // the column names of row 1 (views into the text, cut at a NUL) to their
    // index; of two equal names the first is kept, an empty one is none
    std::unordered_map<std::string_view, int> m_Columns;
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

    const char* pcBreak = (const char*)memchr(pszText + uPos, '\n', uSize - uPos);
    size_t      uEnd    = CutCarriageReturn(uPos, pcBreak ? (size_t)(pcBreak - pszText) : uSize);
    for (int nColumn = 0;; ++nColumn)
    {
        const char* pcTab   = (const char*)memchr(pszText + uPos, '\t', uEnd - uPos);
        size_t      uAfter  = pcTab ? (size_t)(pcTab - pszText) : uEnd;
        const void* pvNul   = memchr(pszText + uPos, '\0', uAfter - uPos);
        size_t      uLength = pvNul ? (size_t)((const char*)pvNul - (pszText + uPos)) : uAfter - uPos;
        if (uLength)
            m_Columns.emplace(std::string_view(pszText + uPos, uLength), nColumn);
        if (!pcTab)
            break;
        uPos = uAfter + 1;
    }
    return TRUE;
}

void KTabFile::FindRows()
{
    QVRunOnce(m_bRowsFound, m_RowsLock, [this] {
        if (m_uTextStart == m_uTextSize)
            return;   // an empty table has no rows
        m_aRowStart.push_back((uint32_t)m_uTextStart);
        for (size_t uStart = m_uTextStart;;)
        {
            const char* pcBreak = (const char*)memchr(m_pszText + uStart, '\n', m_uTextSize - uStart);
            if (!pcBreak)
                break;
            uStart = (size_t)(pcBreak - m_pszText) + 1;
            m_aRowStart.push_back((uint32_t)uStart);
        }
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

int KTabFile::FindColumn(const char* pszColumn) const
{
    if (!pszColumn)
        return -1;
    auto it = m_Columns.find(std::string_view(pszColumn));
    return it == m_Columns.end() ? -1 : it->second;
}

const char* KTabFile::GetCell(int nRow, int nColumn, size_t* puLength)
{
    FindRows();
    if (nColumn < 0 || nRow < 1 || (size_t)nRow >= m_aRowStart.size())
        return NULL;
    size_t uCell = m_aRowStart[(size_t)nRow - 1];
    size_t uEnd  = m_aRowStart[(size_t)nRow] - 1;   // the line break, or the end of the text
    for (int i = 0; i < nColumn; ++i)
    {
        const char* pcTab = (const char*)memchr(m_pszText + uCell, '\t', uEnd - uCell);
        if (!pcTab)
            return NULL;   // a short row: the cell is missing
        uCell = (size_t)(pcTab - m_pszText) + 1;
    }
    const char* pcTab = (const char*)memchr(m_pszText + uCell, '\t', uEnd - uCell);
    size_t      uAfter = pcTab ? (size_t)(pcTab - m_pszText) : CutCarriageReturn(uCell, uEnd);
    *puLength = uAfter - uCell;
    return m_pszText + uCell;
}

BOOL KTabFile::ReadIntColumns(int nFirstRow, int nLastRow, const char* const* ppszColumn, int nColumns, int nDefault,
                              QVTABROW_CALLBACK pfnRow, void* pvArg)
{
    int anColumn[QV_MAX_TAB_COLUMNS_READ];
    int anValue[QV_MAX_TAB_COLUMNS_READ];

    if (nColumns < 0 || nColumns > QV_MAX_TAB_COLUMNS_READ || (nColumns && !ppszColumn) || !pfnRow || nFirstRow < 1)
        return FALSE;
    FindRows();
    int nRows = GetRowCount();
    if (nLastRow == QV_TAB_LAST_DATA_ROW)
        nLastRow = nRows - 1;   // the last row a line break ends
    else if (nLastRow > nRows || nFirstRow > nLastRow + 1)
        return FALSE;
    for (int i = 0; i < nColumns; ++i)
        anColumn[i] = FindColumn(ppszColumn[i]);
    for (int nRow = nFirstRow; nRow <= nLastRow; ++nRow)
    {
        for (int i = 0; i < nColumns; ++i)
        {
            size_t      uLength = 0;
            const char* pcCell  = GetCell(nRow, anColumn[i], &uLength);
            if (!pcCell || !QVParseIntN(pcCell, uLength, &anValue[i]))
                anValue[i] = nDefault;
        }
        pfnRow(nRow, anValue, pvArg);
    }
    return TRUE;
}

BOOL KTabFile::ReadInt(int nRow, const char* pszColumn, int nDefault, int* pnValue, BOOL /*bFlag*/)
{
    size_t      uLength = 0;
    const char* pcCell  = GetCell(nRow, FindColumn(pszColumn), &uLength);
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
    const char* pcCell  = GetCell(nRow, FindColumn(pszColumn), &uLength);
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
    // the map's nodes and buckets, roughly: a key, an index and a link each
    size_t uMemory = sizeof(*this) + m_uTextSize + m_aRowStart.capacity() * sizeof(uint32_t);
    uMemory += m_Columns.size() * (sizeof(std::string_view) + 2 * sizeof(void*)) + m_Columns.bucket_count() * sizeof(void*);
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
