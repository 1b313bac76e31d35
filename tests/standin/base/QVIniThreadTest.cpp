// The ini reader, KThread and the tick count.
#include "platform/KThread.h"
#include "platform/QVBase.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{

// Checks the ini reader on files written into a temporary client folder, then the thread wrapper
// and the tick counter. The fixture creates the file system over that folder, a test puts the
// opened reader in m_piIni, and the Text and Int helpers read through it, so they need a
// successful open first. The thread test shares an atomic flag with a slow worker: finding it set
// straight after a call proves that the call waited.
class IniFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_FileSystem.emplace(m_Client.Path());
    }

    void TearDown() override
    {
        // Still NULL when a test opened nothing. The reader is released before the file system it
        // was opened through goes away.
        if (m_piIni)
            m_piIni->Release();
        m_FileSystem.reset();
    }

    std::string Text(const char* pcszSection, const char* pcszKey, unsigned uCapacity = 260)
    {
        // Eight spare '#' bytes follow the capacity, so a write one byte too far shows up at index
        // uCapacity. With capacity 7, indexes 0 to 6 may change and index 7 must not.
        std::string strBuffer(uCapacity + 8, '#');
        m_piIni->GetString(pcszSection, pcszKey, "<default>", &strBuffer[0], uCapacity);
        EXPECT_EQ('#', strBuffer[uCapacity]) << "written past the capacity";
        return strBuffer.c_str();
    }

    int Int(const char* pcszSection, const char* pcszKey)
    {
        // 12345 differs from the default -99, so an output that was never written is not mistaken
        // for a default.
        int nValue = 12345;
        m_piIni->GetInteger(pcszSection, pcszKey, -99, &nValue);
        return nValue;
    }

    KTempFolder m_Client;
    std::optional<KClientFileSystem> m_FileSystem;
    IQVIniFile* m_piIni = NULL;
};

TEST_F(IniFileTest, SectionsKeysCommentsAndDefaults)
{
    m_Client.WriteFile("ui/loading/loading.ini",
                       "\xEF\xBB\xBF" "top=before any section\r\n"
                       "; a comment\r\n"
                       "  # another = comment\r\n"
                       "[Loading]\r\n"
                       "  background = UI\\Loading\\bg.bmp  \r\n"
                       "progress=\r\n"
                       "ProgressX=40\r\n"
                       "ProgressY = abc\r\n"
                       "no equals sign\r\n"
                       "[ Other ]\n"
                       "key=first\n"
                       "key=second\n"
                       "path=a=b ; kept\n"
                       "[broken\n"
                       "after=broken line\n");
    // Written with forward slashes, opened with backslashes: both must lead to the same file.
    m_piIni = g_OpenIniFile("ui\\loading\\loading.ini", 0, 0);
    ASSERT_TRUE(m_piIni);

    EXPECT_EQ("UI\\Loading\\bg.bmp", Text("Loading", "background"));
    EXPECT_EQ("UI\\Loading\\bg.bmp", Text("LOADING", "BackGround"));   // letter case does not matter
    EXPECT_EQ("", Text("Loading", "progress"));                        // present and empty
    EXPECT_EQ("<default>", Text("Loading", "sprite"));
    EXPECT_EQ("<default>", Text("Nothing", "background"));
    EXPECT_EQ("before any section", Text("", "top"));
    EXPECT_EQ("first", Text("Other", "key"));
    EXPECT_EQ("a=b ; kept", Text("Other", "path"));
    // "[broken" lacks its closing bracket and starts no section, so this key still belongs to
    // "Other".
    EXPECT_EQ("broken line", Text("Other", "after"));
    EXPECT_EQ("<default>", Text("Loading", "# another"));
    EXPECT_EQ("UI\\Loa", Text("Loading", "background", 7));              // cut, terminated
    EXPECT_EQ("<de", Text("Loading", "missing", 4));

    EXPECT_EQ(40, Int("Loading", "ProgressX"));
    EXPECT_EQ(-99, Int("Loading", "ProgressY"));                        // no number: the default
    EXPECT_EQ(-99, Int("Loading", "ProgressZ"));

    char szValue[8];
    int  nValue = 0;
    // The return value tells a found key from a default, which the output text alone cannot do.
    EXPECT_TRUE(m_piIni->GetString("Loading", "ProgressX", "", szValue, sizeof(szValue)));
    EXPECT_FALSE(m_piIni->GetString("Loading", "sprite", "", szValue, sizeof(szValue)));
    EXPECT_FALSE(m_piIni->GetString(NULL, "sprite", "", szValue, sizeof(szValue)));
    EXPECT_TRUE(m_piIni->GetInteger("Loading", "ProgressX", 0, &nValue));
    EXPECT_FALSE(m_piIni->GetInteger("Loading", "ProgressX", 0, NULL));
}

TEST_F(IniFileTest, AMissingFileGivesNoObject)
{
    EXPECT_EQ(NULL, g_OpenIniFile("ui/loading/loading.ini", 0, 0));
    EXPECT_EQ(NULL, g_OpenIniFile(NULL, 0, 0));
    m_Client.WriteFile("empty.ini", "");
    m_piIni = g_OpenIniFile("empty.ini", 0, 0);
    ASSERT_TRUE(m_piIni);
    EXPECT_EQ("<default>", Text("Loading", "background"));
}

void SlowWorker(void* pvArg)
{
    // The delay makes a missing wait visible: a Destroy that returned early would leave the flag
    // at 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ((std::atomic<int>*)pvArg)->store(1);
}

TEST(Thread, DestroyAndTheDestructorWaitForTheThread)
{
    std::atomic<int> nDone(0);
    KThread          Thread;

    EXPECT_TRUE(Thread.Destroy());   // nothing runs
    ASSERT_TRUE(Thread.Create(SlowWorker, &nDone));
    EXPECT_FALSE(Thread.Create(SlowWorker, &nDone));   // one thread at a time
    EXPECT_TRUE(Thread.Destroy());
    EXPECT_EQ(1, nDone.load());

    nDone = 0;
    ASSERT_TRUE(Thread.Create(SlowWorker, &nDone));    // usable again
    EXPECT_TRUE(Thread.Destroy());
    EXPECT_EQ(1, nDone.load());

    nDone = 0;
    {
        // The closing brace runs the destructor without a Destroy call, and the flag must be 1 by
        // then.
        KThread Scoped;
        ASSERT_TRUE(Scoped.Create(SlowWorker, &nDone));
    }
    EXPECT_EQ(1, nDone.load());
    EXPECT_FALSE(Thread.Create(NULL, NULL));
}

TEST(TickCount, CountsMillisecondsForward)
{
    DWORD dwStart = QV_GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x54 gives 100.
    DWORD dwElapsed = QV_GetTickCount() - dwStart;
    // The lower bound leaves room for a coarse clock; the upper one allows a busy machine, yet
    // would catch microseconds, about 100000 here.
    EXPECT_GE(dwElapsed, 90u);
    EXPECT_LT(dwElapsed, 5000u);
}

}  // namespace
