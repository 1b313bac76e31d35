// The base library's log and the four check forms.
#include "platform/QVCheck.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <thread>

namespace
{

// Checks what the check macros write to the log, how a function's name is cut out of its full
// signature, and how the log itself behaves with line breaks, two threads and a failed opening.
// The methods here each run a macro and hand back its line through pnLine, computed as __LINE__ +
// 1, so that assignment must stay directly above the macro. The tests then compare the captured
// lines with text built by At.
class KCheckedThing
{
public:
    BOOL Process(const char* pcszID, int* pnLine)
    {
        BOOL bResult = FALSE;

        *pnLine = __LINE__ + 1;
        QVLOG_PROCESS_ERROR(pcszID);
        bResult = TRUE;
    Exit0:
        return bResult;
    }

    HRESULT ComProcess(HRESULT hrCall, int* pnLine)
    {
        HRESULT hrResult = E_FAIL;

        *pnLine = __LINE__ + 1;
        QVLOG_COM_PROCESS_ERROR(hrCall);
        hrResult = S_OK;
    Exit0:
        return hrResult;
    }

    static BOOL Check(int nRetCode, HRESULT hrCall, int* pnLine)
    {
        *pnLine = __LINE__ + 1;
        // Both checks only log and carry on, so one call yields two entries and still returns
        // TRUE. They must stay on adjacent lines, because the test expects the second at
        // nCheckLine + 1.
        QVLOG_CHECK_ERROR(nRetCode);
        QVLOG_COM_CHECK_ERROR(hrCall);
        return TRUE;
    }
};

BOOL FreeFunction(const char* pcszName)
{
    // Set before the check, since a failed check leaves through Exit0 and returns this value.
    BOOL bResult = FALSE;
    QVLOG_PROCESS_ERROR(pcszName);
    bResult = TRUE;
Exit0:
    return bResult;
}

std::string At(const char* pcszForm, const char* pcszWhat, int nLine, const char* pcszFunction)
{
    return std::string(pcszForm) + "(" + pcszWhat + ") at line " + std::to_string(nLine) + " in " + pcszFunction;
}

}  // namespace

TEST(CheckForms, LogExactLinesWithQualifiedNamesAtPriority7)
{
    KLogCapture   Log;
    KCheckedThing Thing;
    int           nLine = 0;

    EXPECT_FALSE(Thing.Process(NULL, &nLine));
    // Copied at once, because the next call overwrites nLine.
    int nProcessLine = nLine;
    EXPECT_TRUE(Thing.Process("33", &nLine));
    EXPECT_EQ(E_FAIL, Thing.ComProcess(E_FAIL, &nLine));
    int nComLine = nLine;
    EXPECT_EQ(S_OK, Thing.ComProcess(S_FALSE, &nLine));   // S_FALSE is no failure
    EXPECT_TRUE(KCheckedThing::Check(0, (HRESULT)0x80070057L, &nLine));
    int nCheckLine = nLine;
    EXPECT_FALSE(FreeFunction(NULL));

    auto Lines = Log.Lines();
    // One entry each from Process, ComProcess and FreeFunction, two from Check; the calls that
    // pass add none.
    ASSERT_EQ(5u, Lines.size());
    EXPECT_EQ(At("QVLOG_PROCESS_ERROR", "pcszID", nProcessLine, "KCheckedThing::Process"), Lines[0].strText);
    EXPECT_EQ(At("QVLOG_COM_PROCESS_ERROR", "0x80004005", nComLine, "KCheckedThing::ComProcess"), Lines[1].strText);
    EXPECT_EQ(At("QVLOG_CHECK_ERROR", "nRetCode", nCheckLine, "KCheckedThing::Check"), Lines[2].strText);
    EXPECT_EQ(At("QVLOG_COM_CHECK_ERROR", "0x80070057", nCheckLine + 1, "KCheckedThing::Check"), Lines[3].strText);
    EXPECT_EQ(0u, Lines[4].strText.find("QVLOG_PROCESS_ERROR(pcszName) at line "));
    // The blank before the name also rules out a namespace prefix.
    EXPECT_NE(std::string::npos, Lines[4].strText.find(" in FreeFunction"));
    for (const auto& Line : Lines)
        EXPECT_EQ(7, Line.nPriority);
}

TEST(CheckForms, FunctionNameIsCutOutOfThePrettyName)
{
    // constexpr makes the cutting run at compile time, so a function that could not do so would
    // fail the build.
    static constexpr auto s_A = QVMakeFunctionName("BOOL KRLBackup::Restore(const char*)");
    static constexpr auto s_B = QVMakeFunctionName("const char* KCharacterMgr::GetForceName(DWORD)");
    // The return type holds a blank itself: cutting at the first one would leave "int>
    // KModelMgr::Get".
    static constexpr auto s_C = QVMakeFunctionName("std::map<int, int> KModelMgr::Get()");
    static constexpr auto s_D = QVMakeFunctionName("KRLBackup::~KRLBackup()");
    static constexpr auto s_E = QVMakeFunctionName("int GetRLFilePath(const char*, char*)");
    static constexpr auto s_F = QVMakeFunctionName("int {anonymous}::KFoo::Bar(int)");
    EXPECT_STREQ("KRLBackup::Restore", s_A.sz);
    EXPECT_STREQ("KCharacterMgr::GetForceName", s_B.sz);
    EXPECT_STREQ("KModelMgr::Get", s_C.sz);
    EXPECT_STREQ("KRLBackup::~KRLBackup", s_D.sz);
    EXPECT_STREQ("GetRLFilePath", s_E.sz);
    EXPECT_STREQ("KFoo::Bar", s_F.sz);
}

TEST(Log, OneLinePerEntryWithPriorityAndTimestamp)
{
    KLogCapture Log;

    EXPECT_TRUE(QVLogPrintf(6, "<Brask Singleton Start> %s.\n", "C:\\Game\\"));
    // Without its own line break the entry must still end there, or the next one would join it and
    // the count would be 2.
    EXPECT_TRUE(QVLogPrintf(3, "no line break"));
    EXPECT_TRUE(QVLogPrintf(3, "Brask Singleton Start Failed!\n"));

    auto Lines = Log.Lines();
    ASSERT_EQ(3u, Lines.size());
    EXPECT_EQ(6, Lines[0].nPriority);
    EXPECT_EQ("<Brask Singleton Start> C:\\Game\\.", Lines[0].strText);
    EXPECT_EQ("no line break", Lines[1].strText);
    EXPECT_EQ(3, Lines[2].nPriority);
}

TEST(Log, TwoThreadsLogWholeLines)
{
    KLogCapture Log;
    const int   nCount = 2000;
    // Eight equal letters lead each entry, so text mixed from both threads breaks the prefix, and
    // a lost entry breaks the total of 4000.
    auto Writer = [nCount](char cTag) {
        for (int i = 0; i < nCount; ++i)
            QVLogPrintf(6, "%c%c%c%c%c%c%c%c %d\n", cTag, cTag, cTag, cTag, cTag, cTag, cTag, cTag, i);
    };
    std::thread A(Writer, 'a');
    std::thread B(Writer, 'b');
    A.join();
    B.join();

    auto Texts = Log.Texts();
    ASSERT_EQ((size_t)(2 * nCount), Texts.size());
    for (const auto& strText : Texts)
        ASSERT_TRUE(strText.rfind("aaaaaaaa ", 0) == 0 || strText.rfind("bbbbbbbb ", 0) == 0) << strText;
}

TEST(Log, InitFailsWhenTheLogCannotBeOpened)
{
    KTempFolder Folder;
    QVLOG_PARAM Param;

    Folder.WriteFile("file", "x");   // a file where the log folder should be
    memset(&Param, 0, sizeof(Param));
    snprintf(Param.szPath, sizeof(Param.szPath), "%s/file/logs", Folder.Path().c_str());
    snprintf(Param.szIdent, sizeof(Param.szIdent), "BraskSingleton");
    EXPECT_EQ(0, QVLogInit(&Param, NULL));
    EXPECT_EQ(0, QVLogInit(NULL, NULL));

    // No opening succeeded in this test, so this close has to cope with a log that is not open.
    QVLogUnInit(NULL);
    EXPECT_EQ(0, QVLogPrintf(6, "nowhere to go\n"));
    QVLogUnInit(NULL);   // closing twice is harmless
}
