// rltool's replace, restore and restore-all are the represent context's own:
// their failures are logged under the context's operations (in the client's
// journal), and a run that makes no scene ends without a check report.
#include "represent/KRepresent.h"
#include "tests/support/QVTestSupport.h"
#include "tools/rltool/KRLTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdio.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const std::string NPC_TABLE = QVNpcTable({
    "1\tGuard\tCaptain\tTown\t2\t1\t30\t3000\t300\t33\t34",
    "2\tSmith\t\t\t0\t0\t1\t10\t0\t401\t",
});

class KRLToolPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pCurrentDirectory.reset(new KCurrentDirectory(QVGetCurrentDirectory()));
        m_Client.WriteFile("settings/NpcTemplate.tab", NPC_TABLE);
        m_Client.WriteFile("settings/RelationForce.tab", "ID\tName\n1\tLight\n");
        m_Client.WriteFile("represent/rl/00000000/00000033.krl", "thirty-three");
        m_Client.WriteFile("represent/rl/00000400/00000401.krl", "four-oh-one");
    }

    int Run(std::vector<std::string> Args)
    {
        std::vector<std::string> Line = { "rltool", "--client", m_Client.Path() };
        Line.insert(Line.end(), Args.begin(), Args.end());
        std::vector<char*> Argv;
        for (std::string& strArg : Line)
            Argv.push_back(&strArg[0]);
        FILE* pOut    = tmpfile();
        FILE* pErr    = tmpfile();
        int   nStatus = RLToolMain((int)Argv.size(), Argv.data(), pOut, pErr);
        fclose(pOut);
        fclose(pErr);
        return nStatus;
    }

    // the log lines of every run so far, without their time stamps
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> aLine;
        for (const auto& Entry : fs::recursive_directory_iterator(m_Client.Join("logs")))
        {
            std::string strLog;
            if (!Entry.is_regular_file() ||
                !m_Client.ReadFile(fs::relative(Entry.path(), m_Client.Path()).generic_string(), &strLog))
                continue;
            size_t uStart = 0;
            for (size_t uEnd; (uEnd = strLog.find('\n', uStart)) != std::string::npos; uStart = uEnd + 1)
                aLine.push_back(strLog.substr(uStart, uEnd - uStart));
        }
        return aLine;
    }

    size_t CountLines(const std::string& strPart) const
    {
        size_t uCount = 0;
        for (const std::string& strLine : LogLines())
            uCount += strLine.find(strPart) != std::string::npos;
        return uCount;
    }

    KTempFolder                        m_Client;
    std::unique_ptr<KCurrentDirectory> m_pCurrentDirectory;
};

TEST_F(KRLToolPathTest, TheCommandsRunTheContextsOperations)
{
    // the good paths journal their changes and nothing else, and no context is left
    ASSERT_EQ(0, Run({ "replace", "401", "33" }));
    ASSERT_EQ(0, Run({ "restore", "401" }));
    ASSERT_EQ(0, Run({ "restore-all" }));
    EXPECT_EQ(nullptr, s_pRepresent);
    EXPECT_EQ(2u, LogLines().size());
    for (const std::string& strLine : LogLines())
        EXPECT_EQ(std::string::npos, strLine.find("QVLOG")) << strLine;

    // a backup a restore refuses fails each path in the context
    m_Client.WriteFile("represent/rl/00000400/00000401.krl.bak", "junk");
    EXPECT_EQ(2, Run({ "replace", "401", "33" }));
    EXPECT_EQ(2, Run({ "restore", "401" }));
    EXPECT_EQ(2, Run({ "restore-all" }));
    EXPECT_EQ(1u, CountLines("in KRepresent::ReplaceCharacter"));
    EXPECT_EQ(1u, CountLines("in KRepresent::RestoreCharacter"));
    EXPECT_EQ(1u, CountLines("in KRepresent::RestoreAllCharacter"));
    EXPECT_EQ(0u, CountLines("KRLToolContext"));
    EXPECT_EQ(nullptr, s_pRepresent);
}

}  // namespace
