// The Windows names that the platform headers and the tier's own sources use,
// for clang's Microsoft target, which has no SDK here: the types with
// Microsoft's definitions and the few kernel32 functions called (imported
// through kernel32.def).
#pragma once

// Hand-written declarations that let the runtime and KThread call kernel32 with matching argument
// sizes and calling conventions. They assume the 32-bit target, where int, long and pointers are 4
// bytes each, so WPARAM, LPARAM and SIZE_T can be plain 32-bit integers. Changing a width here
// changes the call itself, not just a name.
typedef int                 BOOL;
typedef unsigned char       BYTE;
typedef unsigned short      WORD;
typedef unsigned long       DWORD;
typedef long                LONG;
typedef unsigned int        UINT;
typedef long                HRESULT;
typedef unsigned int        WPARAM;
typedef long                LPARAM;
typedef long                LRESULT;
typedef void*               HANDLE;
// Pointers to distinct incomplete structs, so the compiler rejects an HWND passed as an HINSTANCE;
// a plain HANDLE is void* and accepts either.
typedef struct HWND__*      HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE           HMODULE;
typedef char*               LPSTR;
typedef const char*         LPCSTR;
typedef void*               LPVOID;
typedef unsigned long       SIZE_T;

#define TRUE     1
#define FALSE    0
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu

#define S_OK          ((HRESULT)0)
#define S_FALSE       ((HRESULT)1)
#define E_FAIL        ((HRESULT)0x80004005L)
#define E_POINTER     ((HRESULT)0x80004003L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG  ((HRESULT)0x80070057L)
// The sign decides: 0x80004005 becomes negative as a 32-bit long, so E_FAIL is a failure, while
// S_FALSE is 1 and counts as success.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr)    (((HRESULT)(hr)) < 0)

#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x2
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS       0x4

// The called function removes its arguments from the stack, so both sides must agree; a thread
// entry such as KThread::Start needs it because the system is the caller.
#define WINAPI __stdcall
#define CALLBACK __stdcall

typedef DWORD (WINAPI* LPTHREAD_START_ROUTINE)(LPVOID pvParameter);

extern "C" {
__declspec(dllimport) HANDLE  WINAPI GetProcessHeap(void);
__declspec(dllimport) LPVOID  WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T uBytes);
__declspec(dllimport) BOOL    WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID pvMemory);
__declspec(dllimport) HANDLE  WINAPI CreateThread(void* pAttributes, SIZE_T uStackSize, LPTHREAD_START_ROUTINE pfnStart,
                                                  LPVOID pvParameter, DWORD dwFlags, DWORD* pdwThreadID);
__declspec(dllimport) DWORD   WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
__declspec(dllimport) BOOL    WINAPI CloseHandle(HANDLE hHandle);
__declspec(dllimport) DWORD   WINAPI GetCurrentThreadId(void);
__declspec(dllimport) HMODULE WINAPI LoadLibraryA(LPCSTR pszFileName);
__declspec(dllimport) void*   WINAPI GetProcAddress(HMODULE hModule, LPCSTR pszName);
__declspec(dllimport) DWORD   WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR pszFileName, DWORD dwSize);
__declspec(dllimport) BOOL    WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR pszModuleName, HMODULE* phModule);
}
