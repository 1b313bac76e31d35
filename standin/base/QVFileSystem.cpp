// The game's file system: loose files under one folder, then the registered
// packages. A loose file wins over every package copy, so a replaced
// represent file is seen and the package copy is used again once the loose
// file is gone. Among packages the higher priority wins, and among equal
// priorities the one registered later. Loose files are asked of the system
// each time (nothing about them is cached), so a file written a moment ago
// by any program is seen at once.
#include "platform/QVBase.h"

#include "standin/base/QVBasePrivate.h"
#include "standin/base/QVPackage.h"

#include <memory>
#include <new>
#include <shared_mutex>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#ifndef _WIN32
#include <dirent.h>
#endif
#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace
{

enum PACKAGE_GROUP
{
    PACKAGE_GROUP_INI  = 0,     // from g_LoadPackageFiles (package.ini)
    PACKAGE_GROUP_LIST = 1,     // from QVPack_LoadPackageFiles (NewPackageList.txt)
};

struct REGISTERED_PACKAGE
{
    std::shared_ptr<KPackage> pPackage;
    int                       nPriority;
    int                       nGroup;
    std::string               strKey;      // the path as GetPackageKey gives it
    BOOL                      bRepeated;   // listed again (logged once)
};

std::shared_mutex               s_Lock;          // guards everything below
std::string                     s_strRoot;       // "" is the current directory
std::string                     s_strFilePath;
std::string                     s_strPriorRoot;
std::string                     s_strLooseBase;  // the folder of loose files, separators fixed (GetLooseBase)
std::vector<REGISTERED_PACKAGE> s_aPackage;      // in search order: priority descending, then latest first

class KDataFile final : public IQVDataFile
{
public:
    KDataFile(char* pszBytes, DWORD uSize) : m_pszBytes(pszBytes), m_uSize(uSize), m_uPosition(0) {}

    DWORD GetSize() override { return m_uSize; }

    DWORD Read(void* pvBuffer, DWORD uSize) override
    {
        DWORD uCount = m_uSize - m_uPosition;
        if (!pvBuffer)
            return 0;
        if (uCount > uSize)
            uCount = uSize;
        memcpy(pvBuffer, m_pszBytes + m_uPosition, uCount);
        m_uPosition += uCount;
        return uCount;
    }

    void Release() override
    {
        free(m_pszBytes);
        delete this;
    }

private:
    char* m_pszBytes;
    DWORD m_uSize;
    DWORD m_uPosition;
};

BOOL IsSeparator(char c) { return c == '/' || c == '\\'; }

// Room for a name or path: on the stack for the usual lengths, so that an
// existence check allocates nothing.
class KPathBuffer
{
public:
    char* Get(size_t uSize)
    {
        if (uSize <= sizeof(m_szInline))
            return m_szInline;
        m_strHeap.resize(uSize);
        return &m_strHeap[0];
    }

private:
    char        m_szInline[512];
    std::string m_strHeap;
};

BOOL IsAbsolutePath(const char* pcszPath)
{
#ifdef _WIN32
    if (IsSeparator(pcszPath[0]))
        return TRUE;
    return ((pcszPath[0] >= 'A' && pcszPath[0] <= 'Z') || (pcszPath[0] >= 'a' && pcszPath[0] <= 'z')) && pcszPath[1] == ':';
#else
    return pcszPath[0] == '/';
#endif
}

std::string FixSeparators(const char* pcszPath)
{
    std::string strPath(pcszPath);
#ifndef _WIN32
    for (size_t i = 0; i < strPath.size(); ++i)
    {
        unsigned char c = (unsigned char)strPath[i];
        if (c >= 0x81 && c <= 0xFE && i + 1 < strPath.size())
            ++i;   // a GBK trail byte may look like a backslash
        else if (c == '\\')
            strPath[i] = '/';
    }
#endif
    return strPath;
}

// The folder loose game files are looked up in; the caller holds the lock.
// Kept in s_strLooseBase whenever a path is set.
std::string GetLooseBase()
{
    if (!s_strPriorRoot.empty())
        return s_strPriorRoot;
    if (s_strFilePath.empty())
        return s_strRoot;
    if (s_strRoot.empty())
        return s_strFilePath;
    return s_strRoot + "/" + s_strFilePath;
}

std::string JoinPath(const std::string& strFolder, const std::string& strName)
{
    if (strFolder.empty())
        return strName;
    if (IsSeparator(strFolder.back()))
        return strFolder + strName;
    return strFolder + "/" + strName;
}

void UpdateLooseBase()   // the caller holds the lock for writing
{
    s_strLooseBase = FixSeparators(GetLooseBase().c_str());
}

// Where a game path is on disk as a loose file.
std::string GetLoosePath(const char* pcszFileName)
{
    if (IsAbsolutePath(pcszFileName))
        return FixSeparators(pcszFileName);
    std::shared_lock<std::shared_mutex> Lock(s_Lock);
    return JoinPath(s_strLooseBase, QVNormaliseName(pcszFileName, FALSE));
}

// The same path (uLength the name's length), built in pBuffer.
const char* GetLoosePath(const char* pcszFileName, size_t uLength, KPathBuffer* pBuffer)
{
    char*  pszPath = NULL;
    size_t uPos    = 0;

    if (IsAbsolutePath(pcszFileName))
    {
        std::string strPath = FixSeparators(pcszFileName);
        pszPath = pBuffer->Get(strPath.size() + 1);
        memcpy(pszPath, strPath.c_str(), strPath.size() + 1);
        return pszPath;
    }
    std::shared_lock<std::shared_mutex> Lock(s_Lock);
    uPos    = s_strLooseBase.size();
    pszPath = pBuffer->Get(uPos + 1 + uLength + 1);
    memcpy(pszPath, s_strLooseBase.data(), uPos);
    if (uPos && !IsSeparator(s_strLooseBase.back()))
        pszPath[uPos++] = '/';
    QVNormaliseNameTo(pcszFileName, uLength, FALSE, pszPath + uPos);
    return pszPath;
}

BOOL IsLooseFile(const char* pcszPath)
{
#ifdef _WIN32
    if (QVIsDeviceName(pcszPath))
        return FALSE;
    DWORD dwAttributes = GetFileAttributesA(pcszPath);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
#else
    struct stat Stat;
    return stat(pcszPath, &Stat) == 0 && S_ISREG(Stat.st_mode);
#endif
}

// Folders below a listed game folder are followed this deep at most, so that
// a link of a folder to itself ends the walk.
const int MAX_LIST_DEPTH = 16;

// Every loose file below strFolder on disk (regular files, links followed,
// as IsLooseFile sees them), named by its path below the listed folder
// (strRelative, "" or ending in '/').
void ListLooseFiles(const std::string& strFolder, std::string* pstrRelative, int nDepth, QVLISTFILE_CALLBACK pfnFile, void* pvArg)
{
    size_t uRelative = pstrRelative->size();
#ifdef _WIN32
    WIN32_FIND_DATAA Found;
    HANDLE           hFind = FindFirstFileA((strFolder + "\\*").c_str(), &Found);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do
    {
        const char* pcszName = Found.cFileName;
        if (strcmp(pcszName, ".") == 0 || strcmp(pcszName, "..") == 0)
            continue;
        // the system ignores letter case: the names come lowered, as
        // package entries do
        char   szName[MAX_PATH];
        size_t uName = QVNormaliseNameTo(pcszName, strlen(pcszName), TRUE, szName);
        pstrRelative->append(szName, uName);
        if (!(Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            pfnFile(pstrRelative->data(), (unsigned)pstrRelative->size(), pvArg);
        else if (nDepth < MAX_LIST_DEPTH)
        {
            *pstrRelative += '/';
            ListLooseFiles(strFolder + "\\" + pcszName, pstrRelative, nDepth + 1, pfnFile, pvArg);
        }
        pstrRelative->resize(uRelative);
    } while (FindNextFileA(hFind, &Found));
    FindClose(hFind);
#else
    DIR* pDir = opendir(strFolder.c_str());
    if (!pDir)
        return;
    for (struct dirent* pEntry = readdir(pDir); pEntry; pEntry = readdir(pDir))
    {
        const char* pcszName = pEntry->d_name;
        struct stat Stat;
        if (strcmp(pcszName, ".") == 0 || strcmp(pcszName, "..") == 0)
            continue;
        std::string strPath = strFolder + "/" + pcszName;
        // d_type names the link, not what it leads to; stat follows it as
        // the existence check does
        if (pEntry->d_type == DT_REG)
            Stat.st_mode = S_IFREG;
        else if (stat(strPath.c_str(), &Stat) != 0)
            continue;
        pstrRelative->append(pcszName);
        if (S_ISREG(Stat.st_mode))
            pfnFile(pstrRelative->data(), (unsigned)pstrRelative->size(), pvArg);
        else if (S_ISDIR(Stat.st_mode) && nDepth < MAX_LIST_DEPTH)
        {
            *pstrRelative += '/';
            ListLooseFiles(strPath, pstrRelative, nDepth + 1, pfnFile, pvArg);
        }
        pstrRelative->resize(uRelative);
    }
    closedir(pDir);
#endif
}

// 1: read; 0: no such file; -1: the file is there but cannot be read (logged)
// Mapping a large file saves copying it into fresh memory, which costs more
// than reading the bytes (a table of 6.7 MB: 0.6 ms mapped, 5 to 6 ms read
// into a new buffer). The bytes then stay the page cache's: a program that
// cut the file shorter while it is mapped would end this one (SIGBUS), as
// with every mapped file. Game tables are only replaced whole, and a view is
// held just while a table is read. A view is read through, so its pages are
// mapped in with the mapping, in one call, rather than by a page fault for
// every few pages.
BOOL MapFile(QV_SYSTEM_FILE hFile, size_t uSize, QV_FILE_VIEW* pView)
{
#ifndef _WIN32
#ifdef MAP_POPULATE
    const int nFlags = MAP_PRIVATE | MAP_POPULATE;
#else
    const int nFlags = MAP_PRIVATE;
#endif
    if (uSize < QV_MAP_MIN_SIZE)
        return FALSE;
    void* pvMapped = mmap(NULL, uSize, PROT_READ, nFlags, hFile, 0);
    if (pvMapped == MAP_FAILED)
        return FALSE;   // read instead
    *pView = QV_FILE_VIEW{(const char*)pvMapped, uSize, NULL, pvMapped};
    return TRUE;
#else
    (void)hFile;
    (void)uSize;
    (void)pView;
    return FALSE;
#endif
}

// A loose file's bytes: 1 read (mapped when bMap and it is large, else
// malloc'ed and NUL-terminated one byte past the end), 0 no loose file there,
// -1 one is there but cannot be read (logged).
int ViewLooseFile(const std::string& strPath, BOOL bMap, QV_FILE_VIEW* pView)
{
    int          nResult    = -1;
    char*        pszBytes   = NULL;
    const char*  pcszReason = NULL;
    size_t       uSize      = 0;
    QV_OPEN_FILE File;

    nResult = QVOpenRegularFile(strPath.c_str(), FALSE, &File, &pcszReason);
    if (nResult != QV_OPEN_DONE)
    {
        if (nResult == QV_OPEN_NO_FILE && pcszReason)
            QVLogPrintf(QVLOG_ERR, "File \"%s\" refused: %s\n", strPath.c_str(), pcszReason);
        goto Exit0;
    }
    nResult = -1;
    if (File.uSize > QV_MAX_FILE_SIZE)
    {
        pcszReason = "it is larger than the 64 MiB a file may have";
        goto Exit0;
    }
    uSize = (size_t)File.uSize;
    if (bMap && MapFile(File.hFile, uSize, pView))
    {
        nResult = 1;
        goto Exit0;
    }
    pszBytes = (char*)malloc(uSize + 1);
    if (!pszBytes)
    {
        pcszReason = "out of memory";
        goto Exit0;
    }
    if (!QVReadSystemFile(File.hFile, 0, pszBytes, uSize))
    {
        pcszReason = "it could not be read whole";
        goto Exit0;
    }
    pszBytes[uSize] = '\0';
    *pView   = QV_FILE_VIEW{pszBytes, uSize, pszBytes, NULL};
    pszBytes = NULL;
    nResult  = 1;
Exit0:
    if (nResult < 0 && pcszReason)
        QVLogPrintf(QVLOG_ERR, "File \"%s\" cannot be read: %s\n", strPath.c_str(), pcszReason);
    free(pszBytes);
    QVCloseSystemFile(File.hFile);
    return nResult;
}

int ReadLooseFile(const std::string& strPath, char** ppszBytes, DWORD* puSize)
{
    QV_FILE_VIEW View;
    int          nResult = ViewLooseFile(strPath, FALSE, &View);
    if (nResult > 0)
    {
        *ppszBytes = View.pszOwned;
        *puSize    = (DWORD)View.uSize;
    }
    return nResult;
}

// The one lookup of a game file: the loose file, then the packages in search
// order.
BOOL ViewGameFile(const char* pcszFileName, BOOL bMap, QV_FILE_VIEW* pView)
{
    int   nRetCode = 0;
    char* pszBytes = NULL;
    DWORD uSize    = 0;

    if (!pcszFileName || !pcszFileName[0] || !pView)
        return FALSE;

    nRetCode = ViewLooseFile(GetLoosePath(pcszFileName), bMap, pView);
    if (nRetCode != 0)
        return nRetCode > 0;
    if (IsAbsolutePath(pcszFileName))
        return FALSE;

    std::string                         strName = QVNormaliseName(pcszFileName, TRUE);
    std::shared_lock<std::shared_mutex> Lock(s_Lock);
    for (const REGISTERED_PACKAGE& Registered : s_aPackage)
    {
        if (Registered.pPackage->HasEntry(strName))
        {
            if (!Registered.pPackage->ReadEntry(strName, &pszBytes, &uSize))
                return FALSE;
            *pView = QV_FILE_VIEW{pszBytes, uSize, pszBytes, NULL};
            return TRUE;
        }
    }
    return FALSE;
}

// A package's path as registrations are compared: separators, repeated
// separators and "./" as the name rule has them, and on Windows, where the
// system ignores letter case, lowered.
std::string GetPackageKey(const std::string& strPath)
{
#ifdef _WIN32
    const BOOL bLower = TRUE;
#else
    const BOOL bLower = FALSE;
#endif
    return (IsAbsolutePath(strPath.c_str()) ? "/" : "") + QVNormaliseName(strPath.c_str(), bLower);
}

// TRUE when the package is registered already, under this path or (pPackage
// given) as the same file by another path; the first repeat is logged. The
// caller holds the lock for writing.
BOOL IsRegistered(const std::string& strKey, const KPackage* pPackage, const std::string& strPath)
{
    for (REGISTERED_PACKAGE& Registered : s_aPackage)
    {
        if (Registered.strKey != strKey && !(pPackage && Registered.pPackage->IsSameFile(*pPackage)))
            continue;
        if (!Registered.bRepeated)
            QVLogPrintf(QVLOG_INFO, "Package \"%s\" is registered already (as \"%s\"): not registered again\n",
                        strPath.c_str(), Registered.pPackage->GetName().c_str());
        Registered.bRepeated = TRUE;
        return TRUE;
    }
    return FALSE;
}

// A package listed again keeps its first registration and priority: each
// file is held open once, however often a list names it.
BOOL RegisterPackage(const std::string& strPath, int nPriority, int nGroup)
{
    std::string strKey = GetPackageKey(strPath);
    {
        std::unique_lock<std::shared_mutex> Lock(s_Lock);
        if (IsRegistered(strKey, NULL, strPath))
            return TRUE;
    }
    std::shared_ptr<KPackage> pPackage(new (std::nothrow) KPackage());
    if (!pPackage)
        return FALSE;
    if (!pPackage->OpenFile(strPath.c_str()))
        return FALSE;
    {
        std::unique_lock<std::shared_mutex> Lock(s_Lock);
        if (IsRegistered(strKey, pPackage.get(), strPath))
            return TRUE;
        REGISTERED_PACKAGE Registered = {pPackage, nPriority, nGroup, strKey, FALSE};
        auto it = s_aPackage.begin();
        while (it != s_aPackage.end() && it->nPriority > nPriority)
            ++it;
        s_aPackage.insert(it, Registered);   // before the equal priorities: the later one wins
    }
    QVLogPrintf(QVLOG_INFO, "Package \"%s\" loaded: %u files\n", strPath.c_str(), (unsigned)pPackage->GetEntryCount());
    return TRUE;
}

std::string GetFolderOf(const std::string& strPath)
{
    size_t uPos = strPath.find_last_of("/\\");
    if (uPos == std::string::npos)
        return std::string();
    return strPath.substr(0, uPos + 1);
}

std::string ResolveListedPackage(const std::string& strFolder, const std::string& strEntry)
{
    if (IsAbsolutePath(strEntry.c_str()))
        return FixSeparators(strEntry.c_str());
    return JoinPath(strFolder, QVNormaliseName(strEntry.c_str(), FALSE));
}

void ClearGroup(int nGroup, BOOL bAll)
{
    std::unique_lock<std::shared_mutex> Lock(s_Lock);
    for (auto it = s_aPackage.begin(); it != s_aPackage.end();)
    {
        if (bAll || it->nGroup == nGroup)
            it = s_aPackage.erase(it);
        else
            ++it;
    }
}

}  // namespace

namespace
{

// What the name rule does with a byte: PLAIN_BYTE ones (letters, digits and
// the other characters below 0x81 that are neither separators, dots nor NUL)
// are copied, lowered when asked; the rest take the slow path.
enum { PLAIN_BYTE = 1 };

struct KNameBytes
{
    unsigned char aClass[256];
    unsigned char aLower[256];

    constexpr KNameBytes() : aClass(), aLower()
    {
        for (int c = 0; c < 256; ++c)
        {
            bool bPlain = c != '/' && c != '\\' && c != '.' && c > 0 && c < 0x81;
            aClass[c]   = (unsigned char)(bPlain ? PLAIN_BYTE : 0);
            aLower[c]   = (unsigned char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
};

// built by the compiler: ready before any static constructor may ask
constexpr KNameBytes s_NameBytes;

}  // namespace

size_t QVNormaliseNameTo(const char* pcszName, size_t uLength, BOOL bLower, char* pszOut)
{
    const unsigned char* p             = (const unsigned char*)pcszName;
    const unsigned char* pEnd          = p + uLength;
    const unsigned char* aClass        = s_NameBytes.aClass;
    const unsigned char* aMap          = bLower ? s_NameBytes.aLower : NULL;
    size_t               uOut          = 0;
    BOOL                 bSegmentStart = TRUE;   // nothing written yet, or a '/' last

    while (p < pEnd)
    {
#ifdef __SSE2__
        // sixteen bytes at once where the rule changes none but the letters'
        // case: no NUL, '\\' or double-byte character, and no '/' or '.'
        // where a folder's name starts
        if (pEnd - p >= 16)
        {
            __m128i  vBytes = _mm_loadu_si128((const __m128i*)p);
            unsigned uHigh  = (unsigned)_mm_movemask_epi8(vBytes);
            unsigned uNul   = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(vBytes, _mm_setzero_si128()));
            unsigned uBack  = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(vBytes, _mm_set1_epi8('\\')));
            unsigned uSlash = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(vBytes, _mm_set1_epi8('/')));
            unsigned uDot   = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(vBytes, _mm_set1_epi8('.')));
            unsigned uStart = ((uSlash << 1) | (bSegmentStart ? 1u : 0u)) & 0xFFFFu;
            if (!(uHigh | uNul | uBack | ((uSlash | uDot) & uStart)))
            {
                if (aMap)
                {
                    // every byte is below 0x80 here: the signed compares hold
                    __m128i vUpper = _mm_and_si128(_mm_cmpgt_epi8(vBytes, _mm_set1_epi8('A' - 1)),
                                                   _mm_cmplt_epi8(vBytes, _mm_set1_epi8('Z' + 1)));
                    vBytes = _mm_add_epi8(vBytes, _mm_and_si128(vUpper, _mm_set1_epi8('a' - 'A')));
                }
                _mm_storeu_si128((__m128i*)(pszOut + uOut), vBytes);
                uOut += 16;
                p += 16;
                bSegmentStart = (uSlash >> 15) & 1;
                continue;
            }
        }
#endif
        // the common bytes first: a run of letters, digits and other plain
        // characters
        if (aClass[*p] & PLAIN_BYTE)
        {
            if (aMap)
            {
                do
                    pszOut[uOut++] = (char)aMap[*p++];
                while (p < pEnd && (aClass[*p] & PLAIN_BYTE));
            }
            else
            {
                do
                    pszOut[uOut++] = (char)*p++;
                while (p < pEnd && (aClass[*p] & PLAIN_BYTE));
            }
            bSegmentStart = FALSE;
            continue;
        }
        unsigned char c = *p;
        if (c == 0)
            break;
        if (c >= 0x81 && c <= 0xFE && p + 1 < pEnd && p[1])
        {
            // a double-byte character; its trail byte is kept as it is
            pszOut[uOut++] = (char)c;
            pszOut[uOut++] = (char)p[1];
            bSegmentStart  = p[1] == '/';
            p += 2;
            continue;
        }
        if (IsSeparator((char)c))
        {
            if (!bSegmentStart)
                pszOut[uOut++] = '/';
            bSegmentStart = TRUE;
            ++p;
            continue;
        }
        if (c == '.' && bSegmentStart && p + 1 < pEnd && IsSeparator((char)p[1]))
        {
            p += 2;   // "./" names the folder it is in
            continue;
        }
        pszOut[uOut++] = (char)c;   // a '.', or a lead byte without its trail
        bSegmentStart  = FALSE;
        ++p;
    }
    pszOut[uOut] = '\0';
    return uOut;
}

std::string QVNormaliseName(const char* pcszName, BOOL bLower)
{
    std::string strName;
    size_t      uLength = 0;

    if (!pcszName)
        return strName;
    uLength = strlen(pcszName);
    strName.resize(uLength + 1);
    strName.resize(QVNormaliseNameTo(pcszName, uLength, bLower, &strName[0]));
    return strName;
}

IQVDataFile* QVCreateDataFile(char* pszBytes, DWORD uSize)
{
    KDataFile* pFile = new (std::nothrow) KDataFile(pszBytes, uSize);
    if (!pFile)
        free(pszBytes);
    return pFile;
}

BOOL QVReadGameFile(const char* pcszFileName, char** ppszBytes, DWORD* puSize)
{
    QV_FILE_VIEW View;

    if (!ppszBytes || !puSize || !ViewGameFile(pcszFileName, FALSE, &View))
        return FALSE;
    *ppszBytes = View.pszOwned;
    *puSize    = (DWORD)View.uSize;
    return TRUE;
}

BOOL QVViewGameFile(const char* pcszFileName, QV_FILE_VIEW* pView)
{
    return ViewGameFile(pcszFileName, TRUE, pView);
}

void QVReleaseFileView(QV_FILE_VIEW* pView)
{
    if (!pView)
        return;
#ifndef _WIN32
    if (pView->pvMapped)
        munmap(pView->pvMapped, pView->uSize);
#endif
    free(pView->pszOwned);
    *pView = QV_FILE_VIEW{NULL, 0, NULL, NULL};
}

extern "C" QVBASE_API int g_SetRootPath(const char* pszRootPath)
{
    std::unique_lock<std::shared_mutex> Lock(s_Lock);
    s_strRoot = pszRootPath ? pszRootPath : "";
    UpdateLooseBase();
    return TRUE;
}

extern "C" QVBASE_API int g_SetFilePath(const char* pszFilePath)
{
    std::unique_lock<std::shared_mutex> Lock(s_Lock);
    s_strFilePath = pszFilePath ? QVNormaliseName(pszFilePath, FALSE) : "";
    UpdateLooseBase();
    return TRUE;
}

extern "C" QVBASE_API int g_SetPriorRootPath(const char* pszPriorRootPath)
{
    std::unique_lock<std::shared_mutex> Lock(s_Lock);
    s_strPriorRoot = pszPriorRootPath ? pszPriorRootPath : "";
    UpdateLooseBase();
    return TRUE;
}

extern "C" QVBASE_API int g_SetFindFileMode(int nMode)
{
    return nMode == 0;   // 0 is the one mode there is: loose files, then packages
}

extern "C" QVBASE_API int g_IsFileExist(const char* pszFileName)
{
    KPathBuffer NameBuffer;
    KPathBuffer Buffer;
    size_t      uLength = 0;

    if (!pszFileName || !pszFileName[0])
        return FALSE;
    uLength = strlen(pszFileName);
    if (IsAbsolutePath(pszFileName))
        return IsLooseFile(GetLoosePath(pszFileName, uLength, &Buffer));

    // a lookup in a package whose names are filed costs no system call: those
    // are asked first, with the name normalised and hashed once for every
    // package; the others, as asking files their names, only when no loose
    // file answers
    char*    pszName  = NameBuffer.Get(uLength + 1);
    size_t   uName    = QVNormaliseNameTo(pszFileName, uLength, TRUE, pszName);
    uint32_t uHash    = QVHashName(pszName, uName);
    BOOL     bUnfiled = FALSE;
    auto     AskPackages = [&](BOOL bFiledOnly) -> BOOL {
        std::shared_lock<std::shared_mutex> Lock(s_Lock);
        for (const REGISTERED_PACKAGE& Registered : s_aPackage)
        {
            if (bFiledOnly && !Registered.pPackage->IsIndexed())
                bUnfiled = TRUE;
            else if (Registered.pPackage->HasEntry(pszName, uName, uHash))
                return TRUE;
        }
        return FALSE;
    };
    if (AskPackages(TRUE) || IsLooseFile(GetLoosePath(pszFileName, uLength, &Buffer)))
        return TRUE;
    return bUnfiled && AskPackages(FALSE);
}

#ifndef QVBASE_GAME_SURFACE   // the game's library has no such listing
extern "C" QVBASE_API int g_ListGameFiles(const char* pszFolder, QVLISTFILE_CALLBACK pfnFile, void* pvArg)
{
    std::string strPrefix;
    std::string strLooseFolder;
    std::string strRelative;

    if (!pszFolder || !pfnFile || IsAbsolutePath(pszFolder))
        return FALSE;
    // the folder as the existence check would name a file in it
    strPrefix = QVNormaliseName(pszFolder, TRUE);
    if (!strPrefix.empty() && strPrefix.back() != '/')
        strPrefix += '/';
    {
        std::shared_lock<std::shared_mutex> Lock(s_Lock);
        for (const REGISTERED_PACKAGE& Registered : s_aPackage)
            Registered.pPackage->ListEntries(strPrefix.data(), strPrefix.size(), pfnFile, pvArg);
    }
    strLooseFolder = GetLoosePath(pszFolder);
    while (!strLooseFolder.empty() && IsSeparator(strLooseFolder.back()))
        strLooseFolder.pop_back();
    if (strLooseFolder.empty())
        strLooseFolder = ".";
    ListLooseFiles(strLooseFolder, &strRelative, 0, pfnFile, pvArg);
    return TRUE;
}
#endif

extern "C" QVBASE_API IQVDataFile* g_OpenFile(const char* pszFileName, int /*nMode*/, int /*nFlags*/)
{
    char* pszBytes = NULL;
    DWORD uSize    = 0;

    if (!QVReadGameFile(pszFileName, &pszBytes, &uSize))
        return NULL;
    return QVCreateDataFile(pszBytes, uSize);
}

extern "C" QVBASE_API int g_LoadPackageFiles(const char* pszIniFile, const char* pszSection)
{
    BOOL        bResult  = FALSE;
    BOOL        bRefused = FALSE;
    char*       pszBytes = NULL;
    DWORD       uSize    = 0;
    IQVIniFile* piIni    = NULL;
    std::string strIniPath;
    std::string strFolder;

    if (!pszIniFile || !pszIniFile[0] || !pszSection)
        goto Exit0;
    strIniPath = GetLoosePath(pszIniFile);
    if (ReadLooseFile(strIniPath, &pszBytes, &uSize) <= 0)
    {
        QVLogPrintf(QVLOG_ERR, "Package list \"%s\" cannot be read\n", strIniPath.c_str());
        goto Exit0;
    }
    piIni = QVCreateIniFile(pszBytes, uSize, strIniPath.c_str());
    if (!piIni)
        goto Exit0;
    strFolder = GetFolderOf(strIniPath);
    for (int nIndex = 1;; ++nIndex)
    {
        char szKey[32];
        char szValue[1024];
        snprintf(szKey, sizeof(szKey), "Package%d", nIndex);
        if (!piIni->GetString(pszSection, szKey, "", szValue, sizeof(szValue)))
            break;
        if (!szValue[0])
        {
            QVLogPrintf(QVLOG_ERR, "Package list \"%s\": %s names no package\n", strIniPath.c_str(), szKey);
            bRefused = TRUE;
        }
        else if (!RegisterPackage(ResolveListedPackage(strFolder, szValue), 0, PACKAGE_GROUP_INI))
            bRefused = TRUE;
    }
    bResult = !bRefused;
Exit0:
    if (piIni)
        piIni->Release();
    free(pszBytes);
    return bResult;
}

extern "C" QVBASE_API int g_SetPackageVersion(int nVersion)
{
    (void)nVersion;   // packages carry no version here: any number is accepted
    return TRUE;
}

extern "C" QVBASE_API int QVPack_LoadPackageFiles(const char* pszListFile, int nPriority, int /*nManagerType*/)
{
    BOOL        bResult  = FALSE;
    BOOL        bRefused = FALSE;
    char*       pszBytes = NULL;
    DWORD       uSize    = 0;
    const char* p        = NULL;
    const char* pEnd     = NULL;
    std::string strListPath;
    std::string strFolder;

    if (!pszListFile || !pszListFile[0])
        goto Exit0;
    strListPath = GetLoosePath(pszListFile);
    if (ReadLooseFile(strListPath, &pszBytes, &uSize) <= 0)
    {
        QVLogPrintf(QVLOG_ERR, "Package list \"%s\" cannot be read\n", strListPath.c_str());
        goto Exit0;
    }
    strFolder = GetFolderOf(strListPath);
    p    = pszBytes;
    pEnd = pszBytes + uSize;
    if (uSize >= 3 && memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    while (p < pEnd)
    {
        const char* pLineEnd = (const char*)memchr(p, '\n', (size_t)(pEnd - p));
        const char* pNext    = pLineEnd ? pLineEnd + 1 : pEnd;
        if (!pLineEnd)
            pLineEnd = pEnd;
        while (p < pLineEnd && (*p == ' ' || *p == '\t'))
            ++p;
        while (pLineEnd > p && (pLineEnd[-1] == '\r' || pLineEnd[-1] == ' ' || pLineEnd[-1] == '\t'))
            --pLineEnd;
        if (pLineEnd > p && *p != '#' && *p != ';')
        {
            std::string strEntry(p, (size_t)(pLineEnd - p));
            if (strEntry.size() != strlen(strEntry.c_str()))
            {
                QVLogPrintf(QVLOG_ERR, "Package list \"%s\": a line holds a NUL byte\n", strListPath.c_str());
                bRefused = TRUE;
            }
            else if (!RegisterPackage(ResolveListedPackage(strFolder, strEntry), nPriority, PACKAGE_GROUP_LIST))
                bRefused = TRUE;
        }
        p = pNext;
    }
    bResult = !bRefused;
Exit0:
    free(pszBytes);
    return bResult;
}

extern "C" QVBASE_API void QVPack_ClearPackageFiles(void)
{
    ClearGroup(PACKAGE_GROUP_LIST, FALSE);
}

extern "C" QVBASE_API void g_ClearPackageFiles(void)
{
    ClearGroup(PACKAGE_GROUP_INI, TRUE);
}
