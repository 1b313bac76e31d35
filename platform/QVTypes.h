// QVTypes: the Windows base types that the platform-independent code uses.
// On Windows this is <windows.h>; elsewhere a small set with the same sizes
// and values, so that tables, represent files and the model layer build and
// run natively. Window handles are opaque here: nothing below the views
// does anything with a window except pass its handle on.
#pragma once

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#else

#include <stdint.h>

typedef int                BOOL;
typedef int32_t            LONG;
typedef uint32_t           DWORD;
typedef uint32_t           UINT;
typedef uint16_t           WORD;
typedef uint8_t            BYTE;
typedef int32_t            HRESULT;
typedef intptr_t           LRESULT;
typedef uintptr_t          WPARAM;
typedef intptr_t           LPARAM;
typedef void*              HANDLE;
typedef struct HWND__*     HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE          HMODULE;
typedef char*              LPSTR;
typedef const char*        LPCSTR;

#ifndef TRUE
#define TRUE  1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
#define MAX_PATH 260
#endif

#define S_OK       ((HRESULT)0)
#define S_FALSE    ((HRESULT)1)
#define E_FAIL     ((HRESULT)0x80004005L)
#define E_POINTER  ((HRESULT)0x80004003L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG  ((HRESULT)0x80070057L)

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr)    (((HRESULT)(hr)) < 0)

#endif
