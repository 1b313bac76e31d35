// The represent library's one loading sequence: which step a failure names
// (rltool's messages are chosen by it), and what is given back in which
// order. Natively the stand-in is linked in; on Windows the library comes
// from the folder handed in, and nowhere else.
#include "client/KRLLibrary.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

TEST(KRLLibrary, LoadsAndHandsTheLoaderOver)
{
    KRLLibrary Library;
#ifdef _WIN32
    const std::string strFolder = QVTestBinFolder();
#else
    const std::string strFolder = "";
#endif

    ASSERT_TRUE(Library.Load(strFolder.c_str(), "Caller"));
    EXPECT_EQ(RL_LIBRARY_NO_FAILURE, Library.m_nFailure);
    IRLLoader* piLoader = Library.TakeLoader();
    ASSERT_NE(nullptr, piLoader);
    EXPECT_EQ(nullptr, Library.m_piRLLoader);
    EXPECT_EQ(nullptr, Library.TakeLoader()) << "handed over once";
    // the taker releases the loader before the library goes
    piLoader->Release();
    Library.Free();
    Library.Free();
}

#ifdef _WIN32
std::string WindowsFolder(const KTempFolder& Folder)
{
    std::string strFolder = Folder.Path() + "\\";
    for (char& c : strFolder)
        if (c == '/')
            c = '\\';
    return strFolder;
}

TEST(KRLLibrary, NamesTheStepThatFailedAndGivesBackWhatItMade)
{
    KLogCapture Log;
    KTempFolder Empty;
    KTempFolder Fake;                               // a library without "CreateRLLoader"
    std::filesystem::copy_file(QVTestExeFolder() + "FakeRepresent.dll", Fake.Join(RL_REPRESENT_LIBRARY));

    {
        // the test's own folder has no BraskRepresent.dll, the program folder
        // does: it is not looked for through the search path
        KRLLibrary Library;
        EXPECT_FALSE(Library.Load(WindowsFolder(Empty).c_str(), "Caller"));
        EXPECT_EQ(RL_LIBRARY_NOT_LOADED, Library.m_nFailure);
        EXPECT_TRUE(Log.Contains("QVLOG_PROCESS_ERROR(m_hRepresent)"));
        EXPECT_TRUE(Log.Contains(" in Caller"));     // the start-up step's name, handed in
    }
    {
        KRLLibrary Library;
        Log.Clear();
        EXPECT_FALSE(Library.Load(WindowsFolder(Fake).c_str(), "Caller"));
        EXPECT_EQ(RL_LIBRARY_NO_EXPORT, Library.m_nFailure);
        std::vector<std::string> aText = Log.Texts();
        ASSERT_EQ(4u, aText.size());
        EXPECT_NE(std::string::npos, aText[0].find("fake represent: loaded"));
        EXPECT_NE(std::string::npos, aText[1].find("QVLOG_PROCESS_ERROR(pfnCreateRLLoader)"));
        EXPECT_NE(std::string::npos, aText[2].find("fake represent: released"));
        EXPECT_NE(std::string::npos, aText[3].find("fake represent: freed"));
        EXPECT_EQ(nullptr, Library.m_piRLLoader);
    }
    {
        // both exports, but no loader made: the represent object goes back
        KTempFolder NoLoader;
        std::filesystem::copy_file(QVTestExeFolder() + "ClosingRepresent.dll", NoLoader.Join(RL_REPRESENT_LIBRARY));
        std::filesystem::copy_file(QVTestExeFolder() + "FakeRepresent.dll", NoLoader.Join("BraskRepresentReal.dll"));
        KRLLibrary Library;
        Log.Clear();
        EXPECT_FALSE(Library.Load(WindowsFolder(NoLoader).c_str(), "KNuvSingleton::InitRepresent"));
        EXPECT_EQ(RL_LIBRARY_NO_OBJECT, Library.m_nFailure);
        const std::vector<std::string> aText = Log.Texts();
        EXPECT_TRUE(std::any_of(aText.begin(), aText.end(), [](const std::string& strText) {
            return strText.rfind("QVLOG_PROCESS_ERROR(m_piRLLoader) at line ", 0) == 0 &&
                   strText.find(" in KNuvSingleton::InitRepresent") != std::string::npos;
        })) << "the start-up step's text under its name";
        EXPECT_TRUE(Log.Contains("fake represent: released"));
    }
}
#endif
