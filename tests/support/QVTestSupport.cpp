/*
 * Most of what is here is scoped test fixtures: a constructor sets up something outside the test
 * (a folder, a log, the current directory, a FIFO) and the destructor undoes it. The capture file
 * and the log capture each own a temporary folder, which goes only after their destructor bodies
 * have closed what was open in it. Both read back from disk at each call and keep no copy of the
 * text. The free functions build table text, make links and FIFOs, and on Windows read a window's
 * pixels and find program folders.
 */
#include "tests/support/QVTestSupport.h"

#include "client/QVClientSetup.h"
#include "platform/QVBase.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string.h>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

KTempFolder::KTempFolder()
{
    std::random_device Random;
    for (;;)
    {
        // create_directory returns true only when this call made the folder. A name that is
        // already taken draws another number, so two test processes never share a folder.
        fs::path Path = fs::temp_directory_path() / ("qvtest_" + std::to_string(Random()));
        std::error_code Error;
        if (fs::create_directory(Path, Error))
        {
            m_strPath = Path.generic_string();
            break;
        }
    }
}

KTempFolder::~KTempFolder()
{
    std::error_code Error;
    // read-only files and folders a test left behind must not stop the clean-up
    for (auto it = fs::recursive_directory_iterator(m_strPath, Error); !Error && it != fs::recursive_directory_iterator(); it.increment(Error))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, Error);
    // Runs even when the walk above stopped on an error. The error_code overload keeps the
    // destructor from throwing.
    fs::remove_all(m_strPath, Error);
}

std::string KTempFolder::Join(const std::string& strRelative) const
{
    return m_strPath + "/" + strRelative;
}

void KTempFolder::WriteFile(const std::string& strRelative, const std::string& strBytes) const
{
    fs::path Path = Join(strRelative);
    // For "a/b/c.txt" this makes a and a/b; folders that already exist are no error.
    fs::create_directories(Path.parent_path());
    std::ofstream File(Path, std::ios::binary | std::ios::trunc);
    File.write(strBytes.data(), (std::streamsize)strBytes.size());
}

bool KTempFolder::ReadFile(const std::string& strRelative, std::string* pstrBytes) const
{
    std::ifstream File(Join(strRelative), std::ios::binary);
    // On false, *pstrBytes keeps its old value. An empty file still returns true, with an empty
    // string.
    if (!File)
        return false;
    std::ostringstream Stream;
    Stream << File.rdbuf();
    *pstrBytes = Stream.str();
    return true;
}

bool KTempFolder::Exists(const std::string& strRelative) const
{
    std::error_code Error;
    return fs::exists(Join(strRelative), Error);
}

// m_Folder is declared before m_pFile, so the folder exists when the file is opened in it. The
// "w+" mode lets Read() use the same stream that was written.
KCaptureFile::KCaptureFile() : m_pFile(fopen(m_Folder.Join("capture").c_str(), "w+b"))
{
    if (!m_pFile)
        ADD_FAILURE() << "cannot make " << m_Folder.Join("capture") << ": " << strerror(errno);
}

KCaptureFile::~KCaptureFile()
{
    if (m_pFile)
        fclose(m_pFile);
}

std::string KCaptureFile::Read() const
{
    std::string strBytes;
    char        szBuffer[4096];
    size_t      uRead = 0;

    if (!m_pFile)
        return strBytes;
    // Pushes out bytes still buffered in the stream. The C library also requires a flush or a seek
    // between writing and reading one stream.
    fflush(m_pFile);
    rewind(m_pFile);
    // Reading on to the end leaves the position there, so later writes append after what was read.
    while ((uRead = fread(szBuffer, 1, sizeof(szBuffer), m_pFile)) > 0)
        strBytes.append(szBuffer, uRead);
    return strBytes;
}

KLogCapture::KLogCapture() : m_uSkip(0)
{
    QVLOG_PARAM Param;
    memset(&Param, 0, sizeof(Param));
    snprintf(Param.szPath, sizeof(Param.szPath), "%s", m_Folder.Path().c_str());
    snprintf(Param.szIdent, sizeof(Param.szIdent), "%s", "QVTest");
    QVLogInit(&Param, NULL);
}

KLogCapture::~KLogCapture()
{
    // Ends the log before m_Folder, destroyed after this body, removes the files.
    QVLogUnInit(NULL);
}

std::vector<KLogCapture::LINE> KLogCapture::Lines() const
{
    std::vector<LINE> Result;
    std::error_code   Error;
    for (const auto& Entry : fs::directory_iterator(m_Folder.Path(), Error))
    {
        std::ifstream File(Entry.path(), std::ios::binary);
        std::string   strLine;
        while (std::getline(File, strLine))
        {
            // "yyyy-mm-dd hh:mm:ss.mmm <priority> text"
            size_t uFirst  = strLine.find(' ');
            // npos is handed on from search to search, so a line with fewer than three spaces ends
            // with uThird at npos and is dropped. In the format above the first two spaces are at
            // 10 and 23; with priority 3 at 24 the third is at 25 and the text starts at 26.
            size_t uSecond = uFirst == std::string::npos ? uFirst : strLine.find(' ', uFirst + 1);
            size_t uThird  = uSecond == std::string::npos ? uSecond : strLine.find(' ', uSecond + 1);
            if (uThird == std::string::npos)
                continue;
            LINE Line;
            Line.nPriority = atoi(strLine.c_str() + uSecond + 1);
            Line.strText   = strLine.substr(uThird + 1);
            Result.push_back(Line);
        }
    }
    // Nothing new since Clear(). The check also keeps the iterator sum below inside the vector.
    if (m_uSkip >= Result.size())
        return {};
    return std::vector<LINE>(Result.begin() + (std::ptrdiff_t)m_uSkip, Result.end());
}

std::vector<std::string> KLogCapture::Texts() const
{
    std::vector<std::string> Result;
    for (const LINE& Line : Lines())
        Result.push_back(Line.strText);
    return Result;
}

bool KLogCapture::Contains(const std::string& strText) const
{
    for (const LINE& Line : Lines())
        if (Line.strText.find(strText) != std::string::npos)
            return true;
    return false;
}

void KLogCapture::Clear()
{
    // Lines() already leaves out what was skipped before, so the count is added, not assigned: 5
    // skipped and 3 new make 8. The log files are not touched.
    m_uSkip += Lines().size();
}

std::string QVGetCurrentDirectory()
{
    return fs::current_path().generic_string();
}

// The old directory is saved in the initializer, before the body changes it. If the change throws,
// no destructor runs and none is needed.
KCurrentDirectory::KCurrentDirectory(const std::string& strPath) : m_strOld(QVGetCurrentDirectory())
{
    fs::current_path(strPath);
}

KCurrentDirectory::~KCurrentDirectory()
{
    std::error_code Error;
    fs::current_path(m_strOld, Error);
}

KClientFileSystem::KClientFileSystem(const std::string& strFolder, const char* pcszSeparator)
{
    ResetClientFiles((strFolder + pcszSeparator).c_str());
}

KClientFileSystem::~KClientFileSystem()
{
    ReleaseClientFiles();
}

std::string QVNpcTableHeader(int nRepresentIDs)
{
    std::string strHeader = "ID\tName\tTitle\tMapName\tForceID\tSpecies\tLevel\tMaxLife\tMaxMana";
    // With nRepresentIDs 2 the header has 11 columns; with 0 it ends at MaxMana.
    for (int i = 1; i <= nRepresentIDs; ++i)
        strHeader += "\tRepresentID" + std::to_string(i);
    return strHeader;
}

std::string QVNpcTable(const std::vector<std::string>& aRows, int nRepresentIDs)
{
    std::string strTable = QVNpcTableHeader(nRepresentIDs) + "\n";
    for (const std::string& strRow : aRows)
        strTable += strRow + "\n";
    return strTable;
}

#ifdef _WIN32
namespace
{

// The Unix path of a Windows one, under Wine; empty elsewhere.
std::string GetUnixPath(const std::string& strPath)
{
    typedef char* (CDECL * WINEGETUNIXFILENAME)(LPCWSTR);
    // Looked up at run time because only Wine's kernel32 exports this function. Elsewhere the
    // pointer is null and the result stays empty.
    WINEGETUNIXFILENAME pfnGetUnixFileName =
        (WINEGETUNIXFILENAME)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    char        szFullPath[MAX_PATH];
    std::string strUnixPath;
    if (!pfnGetUnixFileName || !GetFullPathNameA(strPath.c_str(), MAX_PATH, szFullPath, NULL))
        return strUnixPath;
    std::string  strFullPath = szFullPath;
    std::wstring wstrFullPath(strFullPath.begin(), strFullPath.end());
    char*        pszUnixPath = pfnGetUnixFileName(wstrFullPath.c_str());
    if (pszUnixPath)
        strUnixPath = pszUnixPath;
    // Wine allocates the returned string on the process heap and leaves it to the caller to free;
    // it has been copied by now.
    HeapFree(GetProcessHeap(), 0, pszUnixPath);
    return strUnixPath;
}

// A system call of i386 Linux with up to three arguments.
int CallLinux(int nCall, const void* pvFirst, const void* pvSecond, long lThird = 0)
{
    int nResult = -1;
    // The kernel takes the call number in eax and the arguments in ebx, ecx and edx. It returns a
    // negative error code in eax and leaves errno alone, so callers compare with 0. The "memory"
    // clobber makes the compiler store the path strings before the call.
    __asm__ volatile("int $0x80" : "=a"(nResult) : "a"(nCall), "b"(pvFirst), "c"(pvSecond), "d"(lThird) : "memory");
    return nResult;
}

}  // namespace
#endif

bool QVPlantLink(const std::string& strTarget, const std::string& strLink)
{
#ifdef _WIN32
    std::string strUnixTarget = GetUnixPath(strTarget);
    std::string strUnixLink   = GetUnixPath(strLink);
    // The empty checks come first, so no Linux call is issued outside Wine.
    return !strUnixTarget.empty() && !strUnixLink.empty() &&
           CallLinux(83, strUnixTarget.c_str(), strUnixLink.c_str()) == 0;        // symlink(2)
#else
    return symlink(strTarget.c_str(), strLink.c_str()) == 0;
#endif
}

bool QVRemoveLink(const std::string& strLink)
{
#ifdef _WIN32
    std::string strUnixLink = GetUnixPath(strLink);
    return !strUnixLink.empty() && CallLinux(10, strUnixLink.c_str(), NULL) == 0;     // unlink(2)
#else
    return unlink(strLink.c_str()) == 0;
#endif
}

bool QVMakeFifo(const std::string& strPath)
{
#ifdef _WIN32
    std::string strUnixPath = GetUnixPath(strPath);
    // The mode travels in the pointer-typed second argument, which is just a register here.
    return !strUnixPath.empty() && CallLinux(14, strUnixPath.c_str(), (const void*)(010000 | 0644), 0) == 0;   // mknod(2), S_IFIFO
#else
    return mkfifo(strPath.c_str(), 0644) == 0;
#endif
}

#ifndef _WIN32
KFifo::KFifo(const std::string& strPath, int nSeconds) : m_strPath(strPath), m_bStop(false), m_bReleased(false)
{
    fs::create_directories(fs::path(strPath).parent_path());
    if (mkfifo(strPath.c_str(), 0644) != 0)
        ADD_FAILURE() << "mkfifo " << strPath;
    // Started last, when the FIFO and all the members that Watch() uses are ready.
    m_Watchdog = std::thread(&KFifo::Watch, this, nSeconds);
}

KFifo::~KFifo()
{
    {
        // Setting the flag under the lock means the watchdog cannot miss the wake-up between
        // testing m_bStop and going to sleep.
        std::lock_guard<std::mutex> Lock(m_Lock);
        m_bStop = true;
    }
    m_Stop.notify_all();
    m_Watchdog.join();
    unlink(m_strPath.c_str());
}

void KFifo::Watch(int nSeconds)
{
    std::unique_lock<std::mutex> Lock(m_Lock);
    // Returns the predicate's value: true when the destructor asked for a stop, false when
    // nSeconds ran out.
    if (m_Stop.wait_for(Lock, std::chrono::seconds(nSeconds), [this] { return m_bStop; }))
        return;
    // past the time: a reader that waits is given a writer that closes at
    // once, a writer that waits a reader that takes what it writes
    while (!m_Stop.wait_for(Lock, std::chrono::milliseconds(10), [this] { return m_bStop; }))
    {
        // A non-blocking open for writing fails while no reader has the FIFO open, so success
        // alone proves that one was there.
        int nFile = open(m_strPath.c_str(), O_WRONLY | O_NONBLOCK);
        if (nFile >= 0)
        {
            m_bReleased = true;
            close(nFile);
        }
        nFile = open(m_strPath.c_str(), O_RDONLY | O_NONBLOCK);
        if (nFile >= 0)
        {
            char   szBuffer[256];
            struct pollfd Poll = {nFile, POLLIN, 0};
            // Opening for reading succeeds even without a writer, so only bytes received count as
            // a release. The 10 ms give a writer just let go time to write.
            if (poll(&Poll, 1, 10) == 1 && read(nFile, szBuffer, sizeof(szBuffer)) > 0)
                m_bReleased = true;
            close(nFile);
        }
    }
}
#endif

#ifdef _WIN32
std::vector<DWORD> QVReadWindow(HWND hWnd, int* pnWidth, int* pnHeight)
{
    RECT Rect;
    GetClientRect(hWnd, &Rect);
    int nWidth = Rect.right, nHeight = Rect.bottom;
    std::vector<DWORD> aPixel((size_t)nWidth * nHeight);
    HDC hWindow = GetDC(hWnd);
    HDC hMem    = CreateCompatibleDC(hWindow);
    BITMAPINFO Info = {};
    Info.bmiHeader.biSize        = sizeof(Info.bmiHeader);
    Info.bmiHeader.biWidth       = nWidth;
    // A negative height makes the rows run top down, so pixel (x, y) is aPixel[y * nWidth + x].
    Info.bmiHeader.biHeight      = -nHeight;
    Info.bmiHeader.biPlanes      = 1;
    Info.bmiHeader.biBitCount    = 32;
    Info.bmiHeader.biCompression = BI_RGB;
    void*   pvBits  = NULL;
    HBITMAP hBitmap = CreateDIBSection(hMem, &Info, DIB_RGB_COLORS, &pvBits, NULL, 0);
    HGDIOBJ hOld    = SelectObject(hMem, hBitmap);
    BitBlt(hMem, 0, 0, nWidth, nHeight, hWindow, 0, 0, SRCCOPY);
    // GDI may batch drawing calls; the copy must be finished before pvBits is read directly.
    GdiFlush();
    memcpy(aPixel.data(), pvBits, aPixel.size() * 4);
    // A bitmap still selected into a device context cannot be deleted, so the old one goes back
    // first.
    SelectObject(hMem, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hMem);
    ReleaseDC(hWnd, hWindow);
    *pnWidth  = nWidth;
    *pnHeight = nHeight;
    return aPixel;
}

std::string QVTestExeFolder()
{
    char  szPath[MAX_PATH];
    DWORD dwLength = GetModuleFileNameA(NULL, szPath, MAX_PATH);
    std::string strPath(szPath, dwLength < MAX_PATH ? dwLength : 0);
    // Without a separator, npos + 1 wraps to 0 and the result is empty. A truncated path, reported
    // as length MAX_PATH, ends up empty too.
    return strPath.substr(0, strPath.find_last_of("\\/") + 1);
}

std::string QVTestBinFolder()
{
    // the folder of the base library the test runs against (first on
    // WINEPATH): the programs and the other libraries lie beside it
    char    szPath[MAX_PATH];
    HMODULE hModule  = GetModuleHandleA("Radiva_Vod5.dll");
    // A null module handle would name the test executable itself, so a library that is not loaded
    // gives length 0 and an empty folder.
    DWORD   dwLength = hModule ? GetModuleFileNameA(hModule, szPath, MAX_PATH) : 0;
    std::string strPath(szPath, dwLength < MAX_PATH ? dwLength : 0);
    return strPath.substr(0, strPath.find_last_of("\\/") + 1);
}
#endif
