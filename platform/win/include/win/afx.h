#pragma once
// Message boxes of the class library. The text goes to the transcript; a
// question takes its answer from the next script line (Y/Yes/是, N/No/否,
// OK/确定, C/Cancel/取消, empty for the default button).
#include "win/cstring.h"
#include "win/types.h"

#define MB_OK 0x0
#define MB_OKCANCEL 0x1
#define MB_ABORTRETRYIGNORE 0x2
#define MB_YESNOCANCEL 0x3
#define MB_YESNO 0x4
#define MB_RETRYCANCEL 0x5
#define MB_ICONERROR 0x10
#define MB_ICONSTOP 0x10
#define MB_ICONQUESTION 0x20
#define MB_ICONWARNING 0x30
#define MB_ICONEXCLAMATION 0x30
#define MB_ICONINFORMATION 0x40
#define MB_DEFBUTTON2 0x100
#define MB_TYPEMASK 0xF

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

int AfxMessageBox(const wchar_t* text, UINT type = MB_OK, UINT helpId = 0);
int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
