/*
 * Runs the backup store on a real temporary folder while letting a test break one kind of disk
 * call. SetUp routes the global disk writer through the Faulty functions, which pass calls on to
 * the default writer unless s_eFault selects their failure. A test therefore prepares its files
 * first, sets s_eFault just before the store call under test, and then compares the files and the
 * log. TearDown restores the writer for the tests that follow.
 */
#include "tests/represent_files/KRLStoreTestBed.h"

#include "platform/QVBase.h"
#include "represent_files/KRLDiskWriter.h"

#include <algorithm>
#include <filesystem>
#include <stdlib.h>

namespace fs = std::filesystem;

const char* const PATH_401 = "represent/rl/00000400/00000401.krl";
const char* const BAK_401  = "represent/rl/00000400/00000401.krl.bak";
const char* const PATH_33  = "represent/rl/00000000/00000033.krl";

// SetUp resets s_eFault but not s_nWrites, which also counts writes that succeed. Set it to 0
// before asking for a short write, or the first or second write may already have passed.
FAULT s_eFault  = FAULT_NONE;
int   s_nWrites = 0;

// Byte i is the seed plus 7 * i, cut to a char: Bytes(3, 'a') gives "aho". As 7 is odd, the
// pattern repeats only after 256 bytes, so shifted or cut content shows up.
std::string Bytes(size_t uSize, char cSeed)
{
    std::string strBytes(uSize, '\0');
    for (size_t i = 0; i < uSize; ++i)
        strBytes[i] = (char)(cSeed + i * 7);
    return strBytes;
}

std::string Word(DWORD dwValue)
{
    return std::string((const char*)&dwValue, 4);
}

// The header takes 4 + 4 + 512 + 4 = 524 bytes, the default dwSize, and the content follows.
// Another dwSize changes both size fields but not the layout, which gives a header with a wrong
// size.
std::string BackupFile(DWORD dwType, const std::string& strContent, DWORD dwSize)
{
    return Word(dwSize) + Word(dwType) + std::string(512, '\0') + Word(dwSize) + strContent;
}

namespace
{

// A short write does put its first half on disk: of 524 bytes, 262 reach the default writer, and
// its result for those is returned.
size_t FaultyWrite(const void* pvData, size_t uSize, FILE* pFile)
{
    ++s_nWrites;
    if ((s_eFault == FAULT_SHORT_WRITE && s_nWrites == 1) || (s_eFault == FAULT_SHORT_CONTENT && s_nWrites == 2))
        return KRLGetDefaultDiskWriter().pfnWrite(pvData, uSize / 2, pFile);
    return KRLGetDefaultDiskWriter().pfnWrite(pvData, uSize, pFile);
}

// The real flush runs even when failure is reported, so the data may be complete though the caller
// is told otherwise.
int FaultyFlush(FILE* pFile)
{
    int nRetCode = KRLGetDefaultDiskWriter().pfnFlush(pFile);
    return s_eFault == FAULT_FLUSH ? -1 : nRetCode;
}

// On failure nothing is moved, so both files stay as they were.
int FaultyReplace(const QVFolder* pFolder, const char* pcszFrom, const char* pcszTo)
{
    return s_eFault == FAULT_REPLACE ? -1 : KRLGetDefaultDiskWriter().pfnReplace(pFolder, pcszFrom, pcszTo);
}

int FaultyRemove(const QVFolder* pFolder, const char* pcszPath)
{
    // only removing a finished file fails; temporary files still go
    if (s_eFault == FAULT_REMOVE && std::string(pcszPath).find(".tmp") == std::string::npos)
        return -1;
    return KRLGetDefaultDiskWriter().pfnRemove(pFolder, pcszPath);
}

}  // namespace

void KRLBackupTest::SetUp()
{
    m_pCurrentDirectory.reset(new KCurrentDirectory(m_Client.Path()));
    m_FileSystem.emplace(m_Client.Path());

    s_eFault = FAULT_NONE;
    KRL_DISK_WRITER* pWriter = KRLGetDiskWriter();
    pWriter->pfnWrite   = FaultyWrite;
    pWriter->pfnFlush   = FaultyFlush;
    pWriter->pfnReplace = FaultyReplace;
    pWriter->pfnRemove  = FaultyRemove;

    ASSERT_TRUE(m_Backup.Init());
}

void KRLBackupTest::TearDown()
{
    m_FileSystem.reset();
    *KRLGetDiskWriter() = KRLGetDefaultDiskWriter();
    // The buffer is released here with free, and the pointer cleared so that it is not used again.
    free(m_Backup.m_pvBuffer);
    m_Backup.m_pvBuffer = NULL;
    m_pCurrentDirectory.reset();
}

void KRLBackupTest::AddPackage(const std::vector<KZIP_ENTRY>& aEntry)
{
    m_Client.WriteFile("pack1.zip", QVMakeZip(aEntry).strBytes);
    m_Client.WriteFile("package.ini", "[NuvClient]\nPackage1=pack1.zip\n");
    ASSERT_TRUE(g_LoadPackageFiles("package.ini", "NuvClient"));
    // Drops what loading the package logged, so a test sees only the store's own lines.
    m_Log.Clear();
}

std::string KRLBackupTest::ReadGameFile(const char* pcszPath)
{
    std::string  strBytes;
    IQVDataFile* piFile = g_OpenFile(pcszPath, 0, 0);
    // The marker tells a missing file from an empty one, which gives an empty string.
    if (!piFile)
        return "<none>";
    strBytes.resize(piFile->GetSize());
    piFile->Read(&strBytes[0], (DWORD)strBytes.size());
    piFile->Release();
    return strBytes;
}

std::string KRLBackupTest::Read(const std::string& strRelative) const
{
    std::string strBytes;
    EXPECT_TRUE(m_Client.ReadFile(strRelative, &strBytes)) << strRelative;
    return strBytes;
}

// Matches the start and the end of a line and skips the line number between them, so edits to the
// source don't break tests. The 4 is the length of " in "; the size check keeps the subtraction
// from wrapping on short lines.
bool KRLBackupTest::Logged(const std::string& strCondition, const std::string& strFunction) const
{
    for (const std::string& strText : m_Log.Texts())
    {
        if (strText.rfind("QVLOG_PROCESS_ERROR(" + strCondition + ") at line ", 0) == 0 &&
            strText.size() >= strFunction.size() + 4 &&
            strText.compare(strText.size() - strFunction.size() - 4, std::string::npos, " in " + strFunction) == 0)
            return true;
    }
    return false;
}

std::vector<std::pair<std::string, std::string>> KRLBackupTest::DiskState() const
{
    std::vector<std::pair<std::string, std::string>> State;
    std::error_code Error;
    // With the error code, a missing represent folder gives an empty state instead of an
    // exception.
    for (auto it = fs::recursive_directory_iterator(m_Client.Join("represent"), Error);
         !Error && it != fs::recursive_directory_iterator(); it.increment(Error))
    {
        if (!it->is_regular_file())
            continue;
        std::string strRelative = fs::relative(it->path(), m_Client.Path()).generic_string();
        State.emplace_back(strRelative, Read(strRelative));
    }
    // Directory iteration has no fixed order; sorting lets two states be compared directly.
    std::sort(State.begin(), State.end());
    return State;
}

// Without a backup of the old ID no new file is written. CreateNewFile takes the new ID first, the
// reverse of this method.
BOOL KRLBackupTest::Replace(const char* pcszOldID, const char* pcszNewID)
{
    if (!m_Backup.Backup(pcszOldID))
        return FALSE;
    return m_Backup.CreateNewFile(pcszNewID, pcszOldID);
}
