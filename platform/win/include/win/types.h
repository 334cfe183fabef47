/*
 * Maps Win32 type names onto fixed-width and pointer-width C++ types, so integer sizes don't
 * depend on the platform's long.
 */
#pragma once
// Windows base types with their Windows widths (LONG and DWORD are 32-bit).
#include <cstddef>
#include <cstdint>

typedef int32_t BOOL;
typedef int32_t LONG;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int64_t LONGLONG;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LPARAM;
typedef uintptr_t WPARAM;
typedef intptr_t LRESULT;
// Four bytes on Linux, not two, so byte counts differ from Windows.
typedef wchar_t WCHAR;
typedef wchar_t TCHAR;
typedef const wchar_t* LPCWSTR;
typedef const wchar_t* LPCTSTR;
typedef wchar_t* LPWSTR;
typedef wchar_t* LPTSTR;
// These three are one type: the compiler cannot tell them apart, unlike HWND.
typedef void* HANDLE;
typedef void* HINSTANCE;
typedef void* HMODULE;
typedef struct HWND__* HWND;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Pastes before expanding, so x must be a literal, not a macro.
#define _T(x) L##x
#define MAX_PATH 260

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
