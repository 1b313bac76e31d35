// QVBase: the game client's base library (Radiva_Vod5.dll), as the viewer
// and rltool call it: logging, the package-aware file system, the table and
// ini readers, a thread object and a millisecond tick count.
//
// Rules for callers:
// - Free functions have C linkage and the default calling convention, so a
//   program built by any compiler can call them.
// - Objects handed out (data, table and ini files) are freed with Release();
//   their interfaces have no virtual destructor, so every compiler lays out
//   the same vtable.
// - Game paths are relative ("settings/NpcTemplate.tab"); '/' and '\' are the
//   same and package entries ignore letter case. A loose file in the prior
//   root wins over a package copy, so a replaced represent file is seen.
// - Text is passed through as bytes (the game's ANSI code page).
// - Only what the game's own library exports is declared here: the programs
//   work with nothing more.
#pragma once

#include "platform/QVTypes.h"
#include <stddef.h>

#if defined(_WIN32) && defined(QVBASE_BUILDING)
#define QVBASE_API __declspec(dllexport)
#elif defined(_WIN32)
#define QVBASE_API __declspec(dllimport)
#else
#define QVBASE_API
#endif

// ---------------------------------------------------------------- logging

// The log parameter record, 2056 bytes.
typedef struct _QVLOG_PARAM
{
    char  szPath[1024];     // log folder, NUL-terminated
    char  szIdent[1024];    // identity: the log file's name starts with it
    DWORD dwOptions;        // bit 0: also copy each line to the debugger output
    DWORD dwMaxFileSize;    // size limit of one log file in KiB; accepted, a run keeps one file
} QVLOG_PARAM;

#ifdef __cplusplus
static_assert(sizeof(QVLOG_PARAM) == 2056, "the log parameter record is 2056 bytes");
static_assert(offsetof(QVLOG_PARAM, szIdent) == 1024, "");
static_assert(offsetof(QVLOG_PARAM, dwOptions) == 2048, "");
static_assert(offsetof(QVLOG_PARAM, dwMaxFileSize) == 2052, "");
#endif

// Priorities as the viewer uses them: 3 error, 6 information, 7 check report.
enum QVLOG_PRIORITY
{
    QVLOG_ERR   = 3,
    QVLOG_INFO  = 6,
    QVLOG_DEBUG = 7,
};

#ifdef __cplusplus
extern "C" {
#endif

QVBASE_API int  QVLogInit(const QVLOG_PARAM* pParam, void* pvReserved);   // non-zero: the log is open
QVBASE_API int  QVLogPrintf(int nPriority, const char* pszFormat, ...);   // one line per call; FALSE when no log is open
QVBASE_API void QVLogUnInit(void* pvReserved);                            // closes the log; safe when none is open

#ifdef __cplusplus
}
#endif

// ---------------------------------------------------------------- files

#ifdef __cplusplus

// A whole file of the game's file system (from a package or loose).
class IQVDataFile
{
public:
    virtual DWORD GetSize() = 0;                                // bytes in the file
    virtual DWORD Read(void* pvBuffer, DWORD uSize) = 0;        // bytes copied, from the current position
    virtual void  Release() = 0;                                // frees the object
};

// A tab-separated table: row 1 holds the column names, rows count from 1.
class IQVTableFile
{
public:
    virtual int  Prepare(int nFlags) = 0;                       // called once after opening, with 0
    virtual int  GetRowCount() = 0;                             // rows, the column-name row included
    virtual BOOL ReadInt(int nRow, const char* pszColumn, int nDefault, int* pnValue, BOOL bFlag) = 0;
    virtual BOOL ReadString(int nRow, const char* pszColumn, const char* pszDefault,
                            char* pszValue, unsigned uCapacity, BOOL bFlag) = 0;  // cut at the capacity, always NUL-terminated
    virtual void Release() = 0;
};

// An ini file: [section] and key=value lines.
class IQVIniFile
{
public:
    virtual BOOL GetString(const char* pszSection, const char* pszKey, const char* pszDefault,
                           char* pszValue, unsigned uCapacity) = 0;
    virtual BOOL GetInteger(const char* pszSection, const char* pszKey, int nDefault, int* pnValue) = 0;
    virtual void Release() = 0;
};

extern "C" {

QVBASE_API int  g_SetRootPath(const char* pszRootPath);              // NULL: the current directory
QVBASE_API int  g_SetFilePath(const char* pszFilePath);              // sub-folder of the root for relative paths; "" for none
QVBASE_API int  g_SetPriorRootPath(const char* pszPriorRootPath);    // searched first (the program's folder)
QVBASE_API int  g_SetFindFileMode(int nMode);                        // 0: loose files, then packages
QVBASE_API int  g_IsFileExist(const char* pszFileName);              // non-zero when a loose file or a package entry exists
QVBASE_API IQVDataFile* g_OpenFile(const char* pszFileName, int nMode, int nFlags);
QVBASE_API int  g_LoadPackageFiles(const char* pszIniFile, const char* pszSection);
QVBASE_API int  g_SetPackageVersion(int nVersion);
QVBASE_API int  QVPack_LoadPackageFiles(const char* pszListFile, int nPriority, int nManagerType);
QVBASE_API void QVPack_ClearPackageFiles(void);
QVBASE_API void g_ClearPackageFiles(void);

QVBASE_API IQVTableFile* g_OpenTabFile(const char* pszFileName, int nMode, int nFlags);
QVBASE_API IQVIniFile*   g_OpenIniFile(const char* pszFileName, int nMode, int nFlags);

QVBASE_API DWORD QV_GetTickCount(void);                              // milliseconds

}

// ---------------------------------------------------------------- threads

typedef void (*KThreadFunction)(void* pvArg);

// The library's thread class, KThread: a public non-virtual class whose
// members are thiscall (the object in ECX, the callee pops the arguments).
// The game's library is built by Microsoft's compiler, so the class is
// exported under that compiler's decorated names, and its size is not
// known. Callers never import it: platform/KThread.h binds the members at
// run time over the decorations below and keeps the object in storage of
// its own. Destroy() returns only after the thread has ended.
#if defined(_WIN32) && defined(__i386__)
#define QV_THISCALL __attribute__((thiscall))
#else
#define QV_THISCALL
#endif

typedef void (QV_THISCALL* PFN_KTHREAD_CONSTRUCT)(void* pvThis);   // also the destructor's type
typedef BOOL (QV_THISCALL* PFN_KTHREAD_CREATE)(void* pvThis, KThreadFunction pfnFunction, void* pvArg);
typedef BOOL (QV_THISCALL* PFN_KTHREAD_DESTROY)(void* pvThis);      // FALSE when called on the thread itself
typedef void (QV_THISCALL* PFN_KTHREAD_DESTROY_VOID)(void* pvThis);

// The decorations of KThread(), ~KThread() (non-virtual; virtual), BOOL
// Create(KThreadFunction, void*), BOOL Destroy() and void Destroy().
#define QV_KTHREAD_CONSTRUCTOR          "??0KThread@@QAE@XZ"
#define QV_KTHREAD_DESTRUCTOR           "??1KThread@@QAE@XZ"
#define QV_KTHREAD_VIRTUAL_DESTRUCTOR   "??1KThread@@UAE@XZ"
#define QV_KTHREAD_CREATE               "?Create@KThread@@QAEHP6AXPAX@Z0@Z"
#define QV_KTHREAD_DESTROY              "?Destroy@KThread@@QAEHXZ"
#define QV_KTHREAD_DESTROY_VOID         "?Destroy@KThread@@QAEXXZ"

#ifndef _WIN32
// Natively the stand-in's members are called under these C names (on
// Windows the stand-in exports them under the decorations only).
extern "C" {
void QVKThreadConstruct(void* pvThis);
void QVKThreadDestruct(void* pvThis);
BOOL QVKThreadCreate(void* pvThis, KThreadFunction pfnFunction, void* pvArg);
BOOL QVKThreadDestroy(void* pvThis);
}
#endif

#endif  // __cplusplus
