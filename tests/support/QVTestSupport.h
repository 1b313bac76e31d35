// Helpers shared by the tests: a temporary folder of the test's own, a
// file that catches a program's output, a capture of what the base library
// logs, and on Windows a window's picture.
#pragma once

#include <optional>
#include <stdio.h>
#include <string>
#include <vector>

// A fresh, empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class KTempFolder
{
public:
    KTempFolder();
    ~KTempFolder();

    const std::string& Path() const { return m_strPath; }
    std::string        Join(const std::string& strRelative) const;   // Path() + "/" + relative

    void WriteFile(const std::string& strRelative, const std::string& strBytes) const;  // makes the folders too
    bool ReadFile(const std::string& strRelative, std::string* pstrBytes) const;
    bool Exists(const std::string& strRelative) const;

private:
    std::string m_strPath;
};

// A file that catches what a program writes as its standard output or
// error, in a folder of its own, removed with the object. Not tmpfile():
// under Wine two processes calling it at once can be given one file, or
// none (tests/wine/tmpfile_race.c).
class KCaptureFile
{
public:
    KCaptureFile();        // a file that cannot be made is a failure of the test
    ~KCaptureFile();

    KCaptureFile(const KCaptureFile&)            = delete;
    KCaptureFile& operator=(const KCaptureFile&) = delete;

    FILE*       File() const { return m_pFile; }   // null when it could not be made
    std::string Read() const;                      // every byte written so far

private:
    KTempFolder m_Folder;
    FILE*       m_pFile;
};

// Opens the base library's log into a temporary folder for its lifetime and
// hands back the texts of the lines logged (without timestamp and priority).
class KLogCapture
{
public:
    KLogCapture();
    ~KLogCapture();

    struct LINE
    {
        int         nPriority;
        std::string strText;
    };

    std::vector<LINE>        Lines() const;
    std::vector<std::string> Texts() const;        // texts only
    bool                     Contains(const std::string& strText) const;   // a line's text contains it
    void                     Clear();              // forget what was logged so far

private:
    KTempFolder m_Folder;
    size_t      m_uSkip;
};

// The current directory, and a scope that changes it for a test.
std::string QVGetCurrentDirectory();

class KCurrentDirectory
{
public:
    explicit KCurrentDirectory(const std::string& strPath);
    ~KCurrentDirectory();

private:
    std::string m_strOld;
};

// The base library's file system on one client folder for the scope's life
// (ResetClientFiles on the folder with pcszSeparator after it): no packages,
// no root path or file path, the folder as the program folder, find-file
// mode 0. At the end ReleaseClientFiles. A fixture keeps one in a
// std::optional from SetUp to TearDown.
class KClientFileSystem
{
public:
    explicit KClientFileSystem(const std::string& strFolder, const char* pcszSeparator = "/");
    ~KClientFileSystem();

    KClientFileSystem(const KClientFileSystem&)            = delete;
    KClientFileSystem& operator=(const KClientFileSystem&) = delete;
};

// The game's NPC template table as tests write it: the header (ID, Name,
// Title, MapName, ForceID, Species, Level, MaxLife, MaxMana, then
// RepresentID1 to RepresentID<nRepresentIDs>) and the rows given (cells
// joined by tabs), each line ended by "\n".
std::string QVNpcTableHeader(int nRepresentIDs);
std::string QVNpcTable(const std::vector<std::string>& aRows, int nRepresentIDs = 2);

// Links and FIFOs as another program of the machine makes them: natively
// with the system's calls, under Wine with Linux's (the 32-bit Wine process
// is a Linux process), as a game client's folder on Linux may hold them.
// Paths are absolute or relative to the current directory; false when none
// can be made here.
bool QVPlantLink(const std::string& strTarget, const std::string& strLink);   // strTarget absolute
bool QVRemoveLink(const std::string& strLink);    // the link (or FIFO) itself: a clean-up that follows it would empty the outside
bool QVMakeFifo(const std::string& strPath);

#ifndef _WIN32
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A FIFO at the path for the object's life. A reader that opens it and waits
// for a writer, or a writer that waits for a reader, is let go after
// nSeconds (a watchdog opens the other end), so a test that nothing waits on
// it fails instead of hanging; Released() tells.
class KFifo
{
public:
    explicit KFifo(const std::string& strPath, int nSeconds = 10);
    ~KFifo();

    bool Released() const { return m_bReleased; }

private:
    void Watch(int nSeconds);

    std::string             m_strPath;
    std::mutex              m_Lock;
    std::condition_variable m_Stop;
    bool                    m_bStop;
    std::atomic<bool>       m_bReleased;
    std::thread             m_Watchdog;
};
#endif

#ifdef _WIN32
#include "platform/QVTypes.h"

// The window's client area read back with BitBlt into a 32-bit DIB: rows top
// first, each pixel 0x00RRGGBB with an undefined top byte.
std::vector<DWORD> QVReadWindow(HWND hWnd, int* pnWidth, int* pnHeight);

// The test executable's folder (build/win32/tests\) and the program folder
// the test runs against, the one its base library was loaded from (the built
// programs and libraries: build/win32/bin\, or with the game's surface in
// place build/win32/game-surface\), each with its backslash.
std::string QVTestExeFolder();
std::string QVTestBinFolder();
#endif
