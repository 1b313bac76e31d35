// QVBasePrivate: the base library's inside, shared by its own sources, its
// fuzz targets and its benchmarks. Not part of the library's contract.
#pragma once

#include "platform/QVBase.h"
#include "standin/base/QVBaseAdditions.h"

#include <atomic>
#include <mutex>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <string>

// Runs fnOnce the first time any thread comes here, the others waiting for
// its end: work made on first use (a package's index, a table's rows) and
// read-only once bDone is set. bDone and Lock are the object's own.
template <class ONCE_FUNCTION>
inline void QVRunOnce(std::atomic<bool>& bDone, std::mutex& Lock, ONCE_FUNCTION fnOnce)
{
    if (bDone.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> Guard(Lock);
    if (bDone.load(std::memory_order_relaxed))
        return;
    fnOnce();
    bDone.store(true, std::memory_order_release);
}

// Files larger than this are refused: every file of the game is far smaller.
#define QV_MAX_FILE_SIZE (64u * 1024u * 1024u)

// A data file over bytes the caller hands over (taken with malloc; freed by
// Release).
IQVDataFile* QVCreateDataFile(char* pszBytes, DWORD uSize);

// Readers over bytes in memory; pcszName only names the file in log lines.
IQVTableFile* QVCreateTabFile(const void* pvBytes, size_t uSize, const char* pcszName);
IQVIniFile*   QVCreateIniFile(const void* pvBytes, size_t uSize, const char* pcszName);

// Bytes a loaded table holds on the heap (its text, rows, cells and columns).
size_t QVGetTabFileMemory(IQVTableFile* piTabFile);

// Reads a whole file of the game's file system into a malloc'ed buffer
// (NUL-terminated one byte past the end); FALSE when it exists nowhere or
// cannot be read.
BOOL QVReadGameFile(const char* pcszFileName, char** ppszBytes, DWORD* puSize);

// A game file's bytes for reading only: a loose file of QV_MAP_MIN_SIZE bytes
// or more is mapped where the system maps files (not on Windows), any other
// file is read as QVReadGameFile reads it. Mapped bytes are not NUL-terminated.
// FALSE when the file exists nowhere or cannot be read.
#define QV_MAP_MIN_SIZE (1u << 20)

struct QV_FILE_VIEW
{
    const char* pcBytes;
    size_t      uSize;
    char*       pszOwned;   // the bytes when read (malloc'ed), else NULL
    void*       pvMapped;   // the mapping (uSize bytes) when mapped, else NULL
};

BOOL QVViewGameFile(const char* pcszFileName, QV_FILE_VIEW* pView);
void QVReleaseFileView(QV_FILE_VIEW* pView);

// The game's name rule: '\' becomes '/', leading "./" and repeated
// separators go; bLower also lowers ASCII letters (package entries). Names
// are GBK text: the trail byte of a double-byte character is kept as it is.
std::string QVNormaliseName(const char* pcszName, BOOL bLower);

// The same rule over the first uLength bytes of pcszName (less when a NUL
// byte comes first), written to pszOut, which holds at least uLength + 1
// bytes (a normalised name is never longer than the name). Returns the
// normalised length; pszOut is NUL-terminated. Allocates nothing.
size_t QVNormaliseNameTo(const char* pcszName, size_t uLength, BOOL bLower, char* pszOut);

// The hash package indexes file normalised names under: eight bytes at a
// time (a rotate, an exclusive or and a multiply each), then mixed so that
// the low bits, which pick the slot, depend on every byte.
inline uint32_t QVHashName(const char* pcName, size_t uLength)
{
    const uint64_t MULTIPLIER = 0x9FB21C651E98DF25ull;
    uint64_t       uHash      = 0x9E3779B97F4A7C15ull ^ (uint64_t)uLength;
    size_t         i          = 0;
    for (; i + 8 <= uLength; i += 8)
    {
        uint64_t uWord = 0;
        memcpy(&uWord, pcName + i, 8);
        uHash = (((uHash << 23) | (uHash >> 41)) ^ uWord) * MULTIPLIER;
    }
    if (i < uLength)
    {
        uint64_t uWord = 0;
        memcpy(&uWord, pcName + i, uLength - i);
        uHash = (((uHash << 23) | (uHash >> 41)) ^ uWord) * MULTIPLIER;
    }
    uHash ^= uHash >> 32;
    uHash *= MULTIPLIER;
    uHash ^= uHash >> 29;
    return (uint32_t)uHash;
}

// Parses "atoi-like": optional white space and sign, then digits; values out
// of range saturate. FALSE when there is no digit at all. The N form reads
// at most uLength bytes (SIZE_MAX: up to the NUL).
BOOL QVParseInt(const char* pcszText, int* pnValue);
BOOL QVParseIntN(const char* pcText, size_t uLength, int* pnValue);

// Copies text into a buffer of uCapacity (> 0) bytes, NUL-terminated, cut
// where it does not fit; a cut never splits a double-byte (GBK) character.
// The N form copies at most uLength bytes and stops at a NUL before them.
void QVCopyText(char* pszValue, unsigned uCapacity, const char* pcszText);
void QVCopyTextN(char* pszValue, unsigned uCapacity, const char* pcText, size_t uLength);

// A file of the system held by its own handle (a file descriptor natively, a
// Win32 HANDLE on Windows), never by the C runtime's FILE table: a client
// with hundreds of packages cannot use up the runtime's few hundred streams.
#ifdef _WIN32
typedef void* QV_SYSTEM_FILE;               // a HANDLE
#define QV_NO_SYSTEM_FILE ((void*)(intptr_t)-1)
#else
typedef int QV_SYSTEM_FILE;
#define QV_NO_SYSTEM_FILE (-1)
#endif

struct QV_OPEN_FILE
{
    QV_SYSTEM_FILE hFile;
    uint64_t       uSize;
    uint64_t       uVolume;   // with uIndex, names the file whatever path led to it
    uint64_t       uIndex;
};

enum QV_OPEN_RESULT
{
    QV_OPEN_DONE        = 1,
    QV_OPEN_NO_FILE     = 0,    // nothing there, or something that is no regular file (pcszReason says which)
    QV_OPEN_FAILED      = -1,   // a regular file is there but cannot be opened (pcszReason says why)
};

// Opens a regular file for reading and nothing else: a folder, a FIFO, a
// device or a socket is refused, so that no open or read can wait for a
// writer that never comes. The open itself cannot wait (O_NONBLOCK natively;
// Windows does not wait on a pipe's other end) and the handle opened is what
// is checked, so no file swapped in between a check and the open gets
// through. bCheckFirst also asks the path before opening (one more system
// call), so that a device is not even opened; per-file reads leave it out.
// *ppcszReason is set for every result but QV_OPEN_DONE (NULL for a plain
// missing file).
int  QVOpenRegularFile(const char* pcszPath, BOOL bCheckFirst, QV_OPEN_FILE* pFile, const char** ppcszReason);
BOOL QVReadSystemFile(QV_SYSTEM_FILE hFile, uint64_t uOffset, void* pvBuffer, size_t uSize);   // all uSize bytes or FALSE
void QVCloseSystemFile(QV_SYSTEM_FILE hFile);

#ifdef _WIN32
// A path whose last name is one of Windows' devices (CON, PRN, AUX, NUL,
// COM1 to COM9, LPT1 to LPT9, with any extension): the system opens the
// device wherever the name stands, and says it is a plain file.
BOOL QVIsDeviceName(const char* pcszPath);
#endif
