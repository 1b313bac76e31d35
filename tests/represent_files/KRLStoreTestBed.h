// The represent file store's test bed: a client folder of the test's own
// (the current directory and the base library's program folder) with a
// ready backup store, the disk calls a test makes fail, and what the
// checks read back (files, the whole represent tree, the log).
#pragma once

#include "represent_files/KRLBackup.h"
#include "tools/democlient/KZipWriter.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern const char* const PATH_401;
extern const char* const BAK_401;
extern const char* const PATH_33;

std::string Bytes(size_t uSize, char cSeed);     // uSize bytes of a pattern
std::string Word(DWORD dwValue);                 // little-endian
// A backup file as the writer lays it out.
std::string BackupFile(DWORD dwType, const std::string& strContent, DWORD dwSize = 524);

// Which of the store's disk calls fails, and how.
enum FAULT
{
    FAULT_NONE,
    FAULT_SHORT_WRITE,      // the disk fills up half-way through the first write
    FAULT_SHORT_CONTENT,    // ... through the second one (a backup's content)
    FAULT_FLUSH,
    FAULT_REPLACE,
    FAULT_REMOVE,
};

extern FAULT s_eFault;
extern int   s_nWrites;      // writes so far; the short write counts from here

class KRLBackupTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A package of the client, registered through package.ini.
    void AddPackage(const std::vector<KZIP_ENTRY>& aEntry);
    // What the game would read for a path: a loose file or the package copy.
    static std::string ReadGameFile(const char* pcszPath);
    std::string Read(const std::string& strRelative) const;
    // A QVLOG_PROCESS_ERROR line of that condition under that function.
    bool Logged(const std::string& strCondition, const std::string& strFunction) const;
    // Every file under represent/, with its bytes: the whole state on disk.
    std::vector<std::pair<std::string, std::string>> DiskState() const;
    // The viewer's replacement of OLD by NEW.
    BOOL Replace(const char* pcszOldID, const char* pcszNewID);

    KTempFolder                        m_Client;
    std::optional<KClientFileSystem>   m_FileSystem;
    KLogCapture                        m_Log;
    std::unique_ptr<KCurrentDirectory> m_pCurrentDirectory;
    KRLBackup                          m_Backup;
};
