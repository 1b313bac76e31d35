// The table reader: rows and line breaks, missing cells, numbers, the cut
// at the capacity, and what a user's disk can hold.
#include "platform/QVBase.h"
#include "standin/base/QVBaseAdditions.h"
#include "standin/base/QVBasePrivate.h"
#include "tools/democlient/KZipWriter.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <atomic>
#include <limits.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

class TabFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_FileSystem.emplace(m_Client.Path());
    }

    void TearDown() override
    {
        if (m_piTab)
            m_piTab->Release();
        m_FileSystem.reset();
    }

    IQVTableFile* Open(const std::string& strText)
    {
        if (m_piTab)
            m_piTab->Release();
        m_Client.WriteFile("settings/t.tab", strText);
        m_piTab = g_OpenTabFile("settings/t.tab", 0, 0);
        if (m_piTab)
            m_piTab->Prepare(0);
        return m_piTab;
    }

    std::string Text(int nRow, const char* pcszColumn, unsigned uCapacity = 128, const char* pcszDefault = "<default>")
    {
        std::string strBuffer(uCapacity + 8, '#');
        m_piTab->ReadString(nRow, pcszColumn, pcszDefault, &strBuffer[0], uCapacity, TRUE);
        EXPECT_EQ('#', strBuffer[uCapacity]) << "written past the capacity";
        return strBuffer.c_str();
    }

    int Int(int nRow, const char* pcszColumn, int nDefault = -99)
    {
        int nValue = 12345;
        m_piTab->ReadInt(nRow, pcszColumn, nDefault, &nValue, TRUE);
        return nValue;
    }

    KTempFolder   m_Client;
    std::optional<KClientFileSystem> m_FileSystem;
    IQVTableFile* m_piTab = NULL;
};

// The pass over many rows is the stand-in's addition, looked up as its
// callers look it up: the library built without it (the game's surface)
// has none to test.
QVREADTABINTCOLUMNS FindPass()
{
    return QV_FIND_BASE_ADDITION(QVREADTABINTCOLUMNS, g_ReadTabIntColumns);
}

TEST_F(TabFileTest, RowCountCountsTheEmptyRowAfterAFinalLineBreak)
{
    struct ROW_COUNT_CASE
    {
        const char* pcszText;
        int         nRows;
    } const aCase[] = {
        {"", 0},
        {"\xEF\xBB\xBF", 0},
        {"A", 1},
        {"A\n", 2},
        {"A\r\n1\r\n2\r\n", 4},          // header, two rows, the empty last row
        {"A\n1\n2", 3},                  // a last line without a line break counts
        {"A\n1\n\n", 4},
        {"\xEF\xBB\xBF" "A\r\n1\r\n", 3},
    };
    for (const ROW_COUNT_CASE& Case : aCase)
    {
        ASSERT_TRUE(Open(Case.pcszText)) << Case.pcszText;
        EXPECT_EQ(Case.nRows, m_piTab->GetRowCount()) << '"' << Case.pcszText << '"';
    }
}

TEST_F(TabFileTest, CellsByRowAndColumnNameWithRaggedRows)
{
    ASSERT_TRUE(Open("\xEF\xBB\xBFID\tName\tLevel\r\n"
                     "1\t\xD5\xC5\xC8\xFD\t10\r\n"   // GBK text passes as bytes
                     "2\tshort\r\n"
                     "\r\n"
                     "3\tlong\t30\textra\tcells\n"
                     "4\t\t\t\r\n"));
    EXPECT_EQ(7, m_piTab->GetRowCount());
    EXPECT_EQ("ID", Text(1, "ID"));                   // row 1 is the names row
    EXPECT_EQ(1, Int(2, "ID"));
    EXPECT_EQ("\xD5\xC5\xC8\xFD", Text(2, "Name"));
    EXPECT_EQ(10, Int(2, "Level"));
    EXPECT_EQ("short", Text(3, "Name"));
    EXPECT_EQ(-99, Int(3, "Level"));                  // a short row: the cell is missing
    EXPECT_EQ("<default>", Text(3, "Level"));
    EXPECT_EQ("", Text(4, "ID"));                     // an empty line is a row of one empty cell
    EXPECT_EQ(-99, Int(4, "ID"));
    EXPECT_EQ(30, Int(5, "Level"));
    EXPECT_EQ("", Text(6, "Name"));                   // present but empty
    EXPECT_EQ(-99, Int(6, "Level"));
    EXPECT_EQ("", Text(7, "ID"));                     // the empty last row
    EXPECT_EQ("<default>", Text(7, "Name"));

    // outside the table, or no such column
    EXPECT_EQ("<default>", Text(0, "ID"));
    EXPECT_EQ("<default>", Text(8, "ID"));
    EXPECT_EQ("<default>", Text(2, "Title"));
    EXPECT_EQ(-99, Int(-1, "ID"));
    EXPECT_EQ("", Text(2, "Title", 128, NULL));

    int nValue = 0;
    EXPECT_TRUE(m_piTab->ReadInt(2, "ID", 0, &nValue, TRUE));
    EXPECT_FALSE(m_piTab->ReadInt(3, "Level", 0, &nValue, TRUE));
    EXPECT_FALSE(m_piTab->ReadInt(2, NULL, 0, &nValue, TRUE));
    EXPECT_FALSE(m_piTab->ReadInt(2, "ID", 0, NULL, TRUE));
}

TEST_F(TabFileTest, IntegersReadLikeAtoi)
{
    struct INT_CASE
    {
        const char* pcszCell;
        int         nValue;
    } const aCase[] = {
        {"42", 42}, {"  -7", -7}, {"+3", 3}, {"12abc", 12}, {"007", 7}, {"abc", -99}, {"", -99}, {"-", -99},
        {"2147483647", INT_MAX}, {"99999999999", INT_MAX}, {"4294967295", INT_MAX}, {"-99999999999", INT_MIN},
    };
    std::string strText = "V\n";
    for (const INT_CASE& Case : aCase)
        strText += std::string(Case.pcszCell) + "\n";
    ASSERT_TRUE(Open(strText));
    int nRow = 2;
    for (const INT_CASE& Case : aCase)
        EXPECT_EQ(Case.nValue, Int(nRow++, "V")) << '"' << Case.pcszCell << '"';
}

TEST_F(TabFileTest, TextIsCutAtTheCapacityAndAlwaysTerminated)
{
    ASSERT_TRUE(Open("A\tG\nabcdef\t\xC4\xE3\xBA\xC3\n"));   // G: two GBK characters
    EXPECT_EQ("abcdef", Text(2, "A", 7));
    EXPECT_EQ("abcde", Text(2, "A", 6));
    EXPECT_EQ("a", Text(2, "A", 2));
    EXPECT_EQ("", Text(2, "A", 1));
    EXPECT_EQ("\xC4\xE3\xBA\xC3", Text(2, "G", 5));
    EXPECT_EQ("\xC4\xE3", Text(2, "G", 4));                 // half a character is not kept
    EXPECT_EQ("\xC4\xE3", Text(2, "G", 3));
    EXPECT_EQ("def", Text(2, "none", 4, "default"));        // the default is cut the same way
    char c = 'x';
    EXPECT_FALSE(m_piTab->ReadString(2, "A", "", &c, 0, TRUE));
    EXPECT_EQ('x', c);
}

TEST_F(TabFileTest, ATenMegabyteCellAndTheCellsAfterIt)
{
    std::string strBig(10 * 1024 * 1024, 'z');
    ASSERT_TRUE(Open("A\tBig\tC\n1\t" + strBig + "\t3\n4\tsmall\t6\n"));
    EXPECT_EQ(4, m_piTab->GetRowCount());
    EXPECT_EQ(1, Int(2, "A"));
    EXPECT_EQ(3, Int(2, "C"));
    EXPECT_EQ(std::string(255, 'z'), Text(2, "Big", 256));
    EXPECT_EQ(6, Int(3, "C"));
    EXPECT_EQ("small", Text(3, "Big"));
}

TEST_F(TabFileTest, DuplicateColumnNamesFindTheFirst)
{
    ASSERT_TRUE(Open("A\tA\tB\n1\t2\t3\n"));
    EXPECT_EQ(1, Int(2, "A"));
    EXPECT_EQ(3, Int(2, "B"));
}

TEST_F(TabFileTest, AColumnNameBufferMayHoldAnotherNameAtTheNextRead)
{
    // a caller formatting its column names into one buffer: the reader must
    // not answer for the name the buffer held before
    ASSERT_TRUE(Open("A\tB\tAB\tA\n1\t2\t3\t4\n5\t6\t7\t8\n"));
    struct READ_CASE
    {
        const char* pcszColumn;
        int         anValue[2];   // rows 2 and 3
    } const aCase[] = {
        {"A", {1, 5}}, {"AB", {3, 7}}, {"B", {2, 6}}, {"A", {1, 5}}, {"", {-99, -99}}, {"ABC", {-99, -99}}, {"AB", {3, 7}},
    };
    char szColumn[8];
    for (int nRow = 2; nRow <= 3; ++nRow)
    {
        for (const READ_CASE& Case : aCase)
        {
            snprintf(szColumn, sizeof(szColumn), "%s", Case.pcszColumn);
            EXPECT_EQ(Case.anValue[nRow - 2], Int(nRow, szColumn)) << nRow << " " << Case.pcszColumn;
        }
    }
}

TEST_F(TabFileTest, BinaryGarbageReadsWithoutHarm)
{
    std::mt19937 Random(7);
    for (int nRound = 0; nRound < 20; ++nRound)
    {
        std::string strBytes(1 + Random() % 200000, '\0');
        for (char& c : strBytes)
            c = (char)(Random() % 4 == 0 ? "\t\n\r\0"[Random() % 4] : (char)Random());
        ASSERT_TRUE(Open(strBytes));
        int nRows = m_piTab->GetRowCount();
        EXPECT_GE(nRows, 1);
        for (int nRow = 0; nRow <= nRows + 1; nRow += 1 + nRow / 3)
        {
            Text(nRow, "ID", 16);
            Int(nRow, "Name");
        }
    }
}

TEST_F(TabFileTest, TablesAreReadFromPackagesToo)
{
    m_Client.WriteFile("p.zip", QVMakeZip({{"settings/NpcTemplate.tab", "ID\tName\r\n33\tnpc\r\n", true}}).strBytes);
    m_Client.WriteFile("NewPackageList.txt", "p.zip\n");
    ASSERT_TRUE(QVPack_LoadPackageFiles("NewPackageList.txt", 4, 1));
    m_piTab = g_OpenTabFile("settings\\NPCTEMPLATE.tab", 0, 0);
    ASSERT_TRUE(m_piTab);
    EXPECT_EQ(3, m_piTab->GetRowCount());
    EXPECT_EQ(33, Int(2, "ID"));
    EXPECT_EQ("npc", Text(2, "Name"));
    EXPECT_EQ(NULL, g_OpenTabFile("settings/missing.tab", 0, 0));
}

TEST_F(TabFileTest, CellsEndAtTheirTabAndRowsAtTheirLineBreak)
{
    ASSERT_TRUE(Open("A\tB\tC\n"
                     "  \t7\tx\n"           // a cell of spaces is no number, whatever follows it
                     "a\rb\t-\t\r\n"       // a carriage return inside a cell is text
                     "1\t2\tend\r"));       // the last row, without its line feed, keeps its "\r"
    EXPECT_EQ(-99, Int(2, "A"));
    EXPECT_EQ(7, Int(2, "B"));
    EXPECT_EQ("  ", Text(2, "A"));
    EXPECT_EQ("x", Text(2, "C"));
    EXPECT_EQ("a\rb", Text(3, "A"));
    EXPECT_EQ("", Text(3, "C"));                 // "\r\n" ends the row, the last cell is empty
    EXPECT_EQ("end\r", Text(4, "C"));
}

TEST_F(TabFileTest, WideRowsAreReadInAnyOrderOfColumns)
{
    // 100 columns: the reader keeps a row's first tabs and counts on past them
    std::string strText;
    for (int nColumn = 0; nColumn < 100; ++nColumn)
        strText += "C" + std::to_string(nColumn) + (nColumn == 99 ? "\r\n" : "\t");
    for (int nRow = 2; nRow <= 3; ++nRow)
    {
        int nCells = nRow == 2 ? 100 : 66;   // row 3 is short
        for (int nColumn = 0; nColumn < nCells; ++nColumn)
            strText += std::to_string(nRow * 1000 + nColumn) + (nColumn == nCells - 1 ? "\r\n" : "\t");
    }
    ASSERT_TRUE(Open(strText));
    const int anOrder[] = {99, 5, 70, 64, 63, 65, 0, 98, 62, 99};
    for (int nRow = 2; nRow <= 3; ++nRow)
    {
        for (int nColumn : anOrder)
        {
            int nExpected = (nRow == 3 && nColumn >= 66) ? -99 : nRow * 1000 + nColumn;
            EXPECT_EQ(nExpected, Int(nRow, ("C" + std::to_string(nColumn)).c_str())) << nRow << " C" << nColumn;
        }
    }
    EXPECT_EQ("3065", Text(3, "C65"));           // the short row's last cell, before its "\r\n"
    EXPECT_EQ("2099", Text(2, "C99"));
}

TEST_F(TabFileTest, TwoTablesAndTwoThreadsReadTheirOwnRows)
{
    auto MakeTable = [](int nBase) {
        std::string strText = "ID\tV\tW\n";
        for (int nRow = 2; nRow <= 400; ++nRow)
            strText += std::to_string(nRow) + "\t" + std::to_string(nBase + nRow) + "\t" + std::to_string(nBase - nRow) + "\n";
        return strText;
    };
    m_Client.WriteFile("settings/b.tab", MakeTable(5000));
    ASSERT_TRUE(Open(MakeTable(1000)));
    IQVTableFile* piOther = g_OpenTabFile("settings/b.tab", 0, 0);
    ASSERT_TRUE(piOther);

    // the same row of two tables, one cell of each after the other
    for (int nRow = 2; nRow <= 400; nRow += 7)
    {
        int nValue = 0;
        EXPECT_EQ(1000 + nRow, Int(nRow, "V"));
        piOther->ReadInt(nRow, "V", 0, &nValue, TRUE);
        EXPECT_EQ(5000 + nRow, nValue);
        EXPECT_EQ(1000 - nRow, Int(nRow, "W"));
        piOther->ReadInt(nRow, "W", 0, &nValue, TRUE);
        EXPECT_EQ(5000 - nRow, nValue);
    }

    // one table read by two threads at once, each over other rows, from
    // its opening: the rows are found once, by whichever asks first
    ASSERT_TRUE(Open(MakeTable(1000)));
    std::atomic<int> nWrong(0);
    auto ReadRows = [&](int nFirst, int nStep) {
        for (int nRound = 0; nRound < 20; ++nRound)
        {
            for (int nRow = nFirst; nRow <= 400; nRow += nStep)
            {
                int nV = 0;
                int nW = 0;
                m_piTab->ReadInt(nRow, "W", 0, &nW, TRUE);
                m_piTab->ReadInt(nRow, "V", 0, &nV, TRUE);
                if (nV != 1000 + nRow || nW != 1000 - nRow)
                    ++nWrong;
            }
        }
    };
    std::thread Other(ReadRows, 3, 2);
    ReadRows(2, 2);
    Other.join();
    EXPECT_EQ(0, nWrong.load());
    piOther->Release();
}

// The pass over many rows gives, cell for cell, what ReadInt gives, and the
// row's other cells read from within it are that row's.
TEST_F(TabFileTest, ColumnsOfManyRowsReadInOnePassAsReadIntReadsThem)
{
    const QVREADTABINTCOLUMNS pfnPass = FindPass();
    if (!pfnPass)
        GTEST_SKIP() << "this base library has no g_ReadTabIntColumns";
    // 70 columns, so some lie past the tabs a row keeps; "C3" twice
    std::string strText = "\xEF\xBB\xBF";
    for (int nColumn = 0; nColumn < 70; ++nColumn)
        strText += (nColumn == 5 ? std::string("C3") : "C" + std::to_string(nColumn)) + (nColumn == 69 ? "\r\n" : "\t");
    auto Row = [](std::vector<std::string> Cells) {
        std::string strRow;
        for (size_t i = 0; i < Cells.size(); ++i)
            strRow += Cells[i] + (i + 1 == Cells.size() ? "" : "\t");
        return strRow;
    };
    std::vector<std::string> Full;
    for (int nColumn = 0; nColumn < 70; ++nColumn)
        Full.push_back(std::to_string(nColumn * 3 - 50));
    std::vector<std::string> Odd = Full;
    Odd[0]  = " 12";
    Odd[1]  = "+5x";
    Odd[2]  = "x";
    Odd[3]  = std::string("4\0" "5", 3);   // a NUL ends the cell's number
    Odd[5]  = "1\r2";
    Odd[7]  = "12345678901";               // past the int range
    Odd[8]  = "-3";
    Odd[9]  = "007";
    Odd[64] = "";
    Odd[69] = "69\r";                      // "\r\n" ends the row
    // empty cells one after another, in runs shorter and longer than a
    // read's columns, to the row's end; a number longer than sixteen bytes
    std::vector<std::string> Sparse(70, "");
    Sparse[0]  = "1";
    Sparse[9]  = "9";
    Sparse[41] = "00000000000000000041";
    Sparse[62] = "62";
    strText += Row(Full) + "\n" + Row({"1", "2", "3"}) + "\r\n\n" + Row(Odd) + "\n" + Row(Sparse) + "\n" +
               Row(std::vector<std::string>(70, "")) + "\n" + Row(Full) + "\r";
    ASSERT_TRUE(Open(strText));
    int nRows = m_piTab->GetRowCount();
    ASSERT_EQ(8, nRows);

    const char* const apszColumn[] = {"C0", "C2", "C3", "C69", "C65", "Missing", "C1", "", "C64", "C3"};
    const int         nColumns     = (int)(sizeof(apszColumn) / sizeof(apszColumn[0]));
    struct PASS
    {
        IQVTableFile*                 piTab;
        std::vector<int>              aRow;
        std::vector<std::vector<int>> aValue;
        std::vector<std::string>      aText;   // C1 as read within the pass
    } Pass{m_piTab, {}, {}, {}};
    auto OnRow = [](int nRow, const int* pnValue, void* pvPass) {
        PASS* pPass = (PASS*)pvPass;
        char  szText[32];
        pPass->aRow.push_back(nRow);
        pPass->aValue.push_back(std::vector<int>(pnValue, pnValue + nColumns));
        pPass->piTab->ReadString(nRow, "C1", "<default>", szText, sizeof(szText), TRUE);
        pPass->aText.push_back(szText);
    };
    ASSERT_TRUE(pfnPass(m_piTab, 1, nRows, apszColumn, nColumns, -7, OnRow, &Pass));
    ASSERT_EQ(nRows, (int)Pass.aRow.size());
    for (int nRow = 1; nRow <= nRows; ++nRow)
    {
        EXPECT_EQ(nRow, Pass.aRow[nRow - 1]);
        for (int i = 0; i < nColumns; ++i)
            EXPECT_EQ(Int(nRow, apszColumn[i], -7), Pass.aValue[nRow - 1][i]) << "row " << nRow << " " << apszColumn[i];
        EXPECT_EQ(Text(nRow, "C1"), Pass.aText[nRow - 1]) << "row " << nRow;
    }
    EXPECT_EQ(12, Pass.aValue[4][0]);   // the cases above are what they say
    EXPECT_EQ(4, Pass.aValue[4][2]);
    EXPECT_EQ(69, Pass.aValue[4][3]);
    EXPECT_EQ(-7, Pass.aValue[2][3]);

    // columns side by side are read in one walk over their cells: the same
    // numbers, from the first columns, across the tabs a row keeps, at the
    // row's end, past the end of a short row
    const std::vector<std::vector<const char*>> aSideBySide = {
        {"C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9"},
        {"C3", "C4"},
        {"C60", "C61", "C62", "C63", "C64", "C65", "C66", "C67", "C68", "C69"},
        {"C63", "C64", "C65"},
        {"C66", "C67", "C68", "C69"},
        {"C2", "C3", "C4"},
        {"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C10", "C11", "C12", "C13", "C14", "C15", "C16",
         "C17", "C18", "C19", "C20", "C21", "C22", "C23", "C24", "C25", "C26", "C27", "C28", "C29", "C30", "C31",
         "C32", "C33", "C34", "C35", "C36", "C37", "C38", "C39", "C40", "C41", "C42", "C43"},
    };
    for (const std::vector<const char*>& Columns : aSideBySide)
    {
        struct SIDE_PASS
        {
            size_t                        uColumns;
            std::vector<std::vector<int>> aValue;
        } Side{Columns.size(), {}};
        auto OnSideRow = [](int /*nRow*/, const int* pnValue, void* pvPass) {
            SIDE_PASS* pPass = (SIDE_PASS*)pvPass;
            pPass->aValue.push_back(std::vector<int>(pnValue, pnValue + pPass->uColumns));
        };
        ASSERT_TRUE(pfnPass(m_piTab, 1, nRows, Columns.data(), (int)Columns.size(), -7, OnSideRow, &Side));
        ASSERT_EQ(nRows, (int)Side.aValue.size());
        for (int nRow = 1; nRow <= nRows; ++nRow)
            for (size_t i = 0; i < Columns.size(); ++i)
                EXPECT_EQ(Int(nRow, Columns[i], -7), Side.aValue[nRow - 1][i]) << "row " << nRow << " " << Columns[i];
    }
    EXPECT_EQ(INT_MAX, Int(5, "C7", -7));   // the odd cases are what they say
    EXPECT_EQ(7, Int(5, "C9", -7));
    EXPECT_EQ(41, Int(6, "C41", -7));
    EXPECT_EQ(-7, Int(7, "C43", -7));

    // rows or columns out of range: no call at all
    struct BAD_CASE
    {
        int nFirstRow;
        int nLastRow;
        int nColumns;
    } const aBad[] = {{0, 2, 1}, {1, nRows + 1, 1}, {4, 2, 1}, {1, 2, -1}, {1, 2, QV_MAX_TAB_COLUMNS_READ + 1}};
    std::vector<const char*> Many(QV_MAX_TAB_COLUMNS_READ + 1, "C0");
    for (const BAD_CASE& Bad : aBad)
    {
        Pass.aRow.clear();
        EXPECT_FALSE(pfnPass(m_piTab, Bad.nFirstRow, Bad.nLastRow, Many.data(), Bad.nColumns, 0, OnRow, &Pass))
            << Bad.nFirstRow << " " << Bad.nLastRow << " " << Bad.nColumns;
        EXPECT_TRUE(Pass.aRow.empty());
    }
    EXPECT_FALSE(pfnPass(m_piTab, 1, 2, apszColumn, nColumns, 0, NULL, NULL));
    EXPECT_FALSE(pfnPass(NULL, 1, 2, apszColumn, nColumns, 0, OnRow, &Pass));
    EXPECT_TRUE(pfnPass(m_piTab, 3, 2, apszColumn, nColumns, 0, OnRow, &Pass));   // no rows
    EXPECT_TRUE(Pass.aRow.empty());
}

// The pass to the last data row finds the rows as it goes: the rows a line
// break ends, from the first asked for, with what ReadInt and ReadString
// give, also where a read within the pass asks for another row.
TEST_F(TabFileTest, APassToTheLastDataRowGivesTheRowsALineBreakEnds)
{
    const QVREADTABINTCOLUMNS pfnPass = FindPass();
    if (!pfnPass)
        GTEST_SKIP() << "this base library has no g_ReadTabIntColumns";
    struct DATA_ROWS_CASE
    {
        std::string strText;
        int         nFirstRow;
    } const aCase[] = {
        {"A\tB\n1\t2\n3\t4\n", 2},
        {"A\tB\r\n1\t2\r\n\r\n3\t4", 1},   // the last row, without a line break, is left out
        {"\xEF\xBB\xBF" "A\tB\n1\t2\n", 1},
        {"A\tB\n1\t2\n3\t4\n", 3},
        {"A\tB\n", 2},                     // no data rows
        {"A\tB", 1},
        {"", 1},
        {"\xEF\xBB\xBF", 1},
    };
    const char* const aapszColumn[][2] = {{"A", "B"}, {"B", "A"}};
    for (const DATA_ROWS_CASE& Case : aCase)
    {
        for (const auto& apszColumn : aapszColumn)
        {
            struct PASS
            {
                IQVTableFile*            piTab;
                std::vector<int>         aRow;
                std::vector<int>         aValue;
                std::vector<std::string> aText;   // B of the row, then A of row 1, as read within the pass
            } Pass{nullptr, {}, {}, {}};
            auto OnRow = [](int nRow, const int* pnValue, void* pvPass) {
                PASS* pPass = (PASS*)pvPass;
                char  szText[32];
                pPass->aRow.push_back(nRow);
                pPass->aValue.insert(pPass->aValue.end(), pnValue, pnValue + 2);
                pPass->piTab->ReadString(nRow, "B", "<default>", szText, sizeof(szText), TRUE);
                pPass->aText.push_back(szText);
                pPass->piTab->ReadString(1, "A", "<default>", szText, sizeof(szText), TRUE);
                pPass->aText.push_back(szText);
            };
            ASSERT_TRUE(Open(Case.strText));
            Pass.piTab = m_piTab;
            SCOPED_TRACE("\"" + Case.strText + "\" from row " + std::to_string(Case.nFirstRow));
            ASSERT_TRUE(pfnPass(m_piTab, Case.nFirstRow, QV_TAB_LAST_DATA_ROW, apszColumn, 2, -7, OnRow, &Pass));

            std::vector<int>         aRow;
            std::vector<int>         aValue;
            std::vector<std::string> aText;
            for (int nRow = Case.nFirstRow; nRow < m_piTab->GetRowCount(); ++nRow)
            {
                aRow.push_back(nRow);
                aValue.push_back(Int(nRow, apszColumn[0], -7));
                aValue.push_back(Int(nRow, apszColumn[1], -7));
                aText.push_back(Text(nRow, "B"));
                aText.push_back(Text(1, "A"));
            }
            EXPECT_EQ(aRow, Pass.aRow);
            EXPECT_EQ(aValue, Pass.aValue);
            EXPECT_EQ(aText, Pass.aText);
        }
    }
    ASSERT_TRUE(Open("A\n1\n"));
    EXPECT_FALSE(pfnPass(m_piTab, 0, QV_TAB_LAST_DATA_ROW, NULL, 0, 0, [](int, const int*, void*) {}, NULL));
}

#ifndef _WIN32   // the library's inside is reached only natively, where it exports everything
TEST(TabFileMemory, ATableHoldsLittleMoreThanItsText)
{
    // 2,000 rows of 40 cells of a few bytes each: the worst common shape
    std::string strText;
    for (int nColumn = 0; nColumn < 40; ++nColumn)
        strText += "Column" + std::to_string(nColumn) + (nColumn == 39 ? "\r\n" : "\t");
    for (int nRow = 0; nRow < 2000; ++nRow)
        for (int nColumn = 0; nColumn < 40; ++nColumn)
            strText += std::to_string((nRow * 7 + nColumn) % 1000) + (nColumn == 39 ? "\r\n" : "\t");
    IQVTableFile* piTab = QVCreateTabFile(strText.data(), strText.size(), "memory");
    ASSERT_TRUE(piTab);
    EXPECT_LE(QVGetTabFileMemory(piTab), 2 * strText.size());
    piTab->Release();
}

TEST_F(TabFileTest, ALargeTableReadsAsASmallOneDoes)
{
    // over a megabyte: read through a mapping of the file, which ends
    // without a line break in the middle of a page
    std::string strText = "\xEF\xBB\xBFID\tName\r\n";
    for (int nRow = 2; strText.size() < 3 * QV_MAP_MIN_SIZE / 2; ++nRow)
        strText += std::to_string(nRow) + "\tname" + std::to_string(nRow) + "\r\n";
    int nLastRow = (int)std::count(strText.begin(), strText.end(), '\n') + 1;
    strText += "last\tend";
    ASSERT_TRUE(Open(strText));
    EXPECT_EQ(nLastRow, m_piTab->GetRowCount());
    EXPECT_EQ(2, Int(2, "ID"));
    EXPECT_EQ("name1000", Text(1000, "Name"));
    EXPECT_EQ("end", Text(nLastRow, "Name"));
    EXPECT_EQ("<default>", Text(nLastRow + 1, "Name"));

    // the same bytes from memory
    IQVTableFile* piCopy = QVCreateTabFile(strText.data(), strText.size(), "copy");
    ASSERT_TRUE(piCopy);
    EXPECT_EQ(nLastRow, piCopy->GetRowCount());
    char szName[16];
    piCopy->ReadString(nLastRow - 1, "Name", "", szName, sizeof(szName), TRUE);
    EXPECT_EQ("name" + std::to_string(nLastRow - 1), szName);
    piCopy->Release();
}

TEST_F(TabFileTest, ColumnNamesAskedForAtTheEndOfAPage)
{
    // a name whose last byte is the last readable one: the reader must not
    // look past it (the next page is not readable)
    long  lPage = sysconf(_SC_PAGESIZE);
    char* pPages = (char*)mmap(NULL, 2 * lPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, (void*)pPages);
    ASSERT_EQ(0, mprotect(pPages + lPage, lPage, PROT_NONE));
    ASSERT_TRUE(Open("ID\tRepresentID1\tRepresentID10\tN\n1\t2\t3\t4\n"));
    struct NAME_CASE
    {
        const char* pcszName;
        int         nValue;
    } const aCase[] = {{"ID", 1}, {"RepresentID1", 2}, {"RepresentID10", 3}, {"N", 4}, {"RepresentID", -99}, {"", -99}, {"I", -99}};
    for (const NAME_CASE& Case : aCase)
    {
        size_t uBytes = strlen(Case.pcszName) + 1;
        for (size_t uBack = uBytes; uBack <= uBytes + 9; ++uBack)   // every place of the name in the page's last words
        {
            char* pcszAsked = pPages + lPage - uBack;
            memcpy(pcszAsked, Case.pcszName, uBytes);
            EXPECT_EQ(Case.nValue, Int(2, pcszAsked)) << Case.pcszName << " " << uBack;
            EXPECT_EQ(Case.nValue, Int(2, pcszAsked)) << Case.pcszName << " " << uBack << " (cached)";
        }
    }
    munmap(pPages, 2 * lPage);
}
#endif

}  // namespace
