// QVBaseAdditions: what our stand-in of the base library exports beyond the
// game's own Radiva_Vod5.dll. The game's library has none of it, so a caller
// never imports or links these functions: it looks each one up at run time
// (QV_FIND_BASE_ADDITION) and, when it is not there, does the same work with
// the library's own operations (platform/QVBase.h). A build of the stand-in
// without them (QVBASE_GAME_SURFACE) stands for the game's library in the
// tests.
#pragma once

#include "platform/QVBase.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

extern "C" {

// Every file below the game folder pszFolder that g_IsFileExist finds, in
// one listing of each loose folder and one walk of each package's names:
// pfnFile gets its path below the folder, uLength bytes with '/' separators
// (not NUL-terminated): a package entry's name lowered, a loose file's name
// as it is on disk (lowered on Windows, whose file system ignores letter
// case). A file may come twice (loose and packaged, or named twice in one
// package). Non-zero when the listing was made; the callback must not
// register or clear packages.
typedef void (*QVLISTFILE_CALLBACK)(const char* pszName, unsigned uLength, void* pvArg);
typedef int (*QVLISTGAMEFILES)(const char* pszFolder, QVLISTFILE_CALLBACK pfnFile, void* pvArg);
QVBASE_API int g_ListGameFiles(const char* pszFolder, QVLISTFILE_CALLBACK pfnFile, void* pvArg);

// The same cells of many rows in one pass over a table's text, in place of a
// ReadInt per cell: for each row from nFirstRow to nLastRow (within 1 to
// GetRowCount(), ascending) pfnRow gets the row and, for each of the
// nColumns columns named (at most QV_MAX_TAB_COLUMNS_READ), what
// ReadInt(nRow, name, nDefault, ...) gives. nLastRow QV_TAB_LAST_DATA_ROW:
// up to GetRowCount() - 1, the last row a line break ends (the game's
// loaders leave out the row after it). pfnRow may read the table. FALSE (and no call) when the rows or
// columns are out of range. piTabFile must come from the same library.
#define QV_MAX_TAB_COLUMNS_READ 64
#define QV_TAB_LAST_DATA_ROW    (-1)
typedef void (*QVTABROW_CALLBACK)(int nRow, const int* pnValue, void* pvArg);
typedef int (*QVREADTABINTCOLUMNS)(IQVTableFile* piTabFile, int nFirstRow, int nLastRow, const char* const* ppszColumn,
                                   int nColumns, int nDefault, QVTABROW_CALLBACK pfnRow, void* pvArg);
QVBASE_API int g_ReadTabIntColumns(IQVTableFile* piTabFile, int nFirstRow, int nLastRow, const char* const* ppszColumn,
                                   int nColumns, int nDefault, QVTABROW_CALLBACK pfnRow, void* pvArg);

}

// The addition NAME as a function pointer of type TYPE, or NULL where the
// base library lacks it: looked up in the module that serves g_IsFileExist
// (natively, among the loaded libraries).
#define QV_FIND_BASE_ADDITION(TYPE, NAME) ((TYPE)QVFindBaseAddition(#NAME))

inline void* QVFindBaseAddition(const char* pcszName)
{
#ifdef _WIN32
    HMODULE hModule = NULL;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            (LPCSTR)(void*)&g_IsFileExist, &hModule))
        return NULL;
    return (void*)GetProcAddress(hModule, pcszName);
#else
    return dlsym(RTLD_DEFAULT, pcszName);
#endif
}
