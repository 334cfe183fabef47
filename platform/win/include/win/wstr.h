#pragma once
// Wide text helpers: code-page conversion at byte boundaries and the wide
// C runtime functions the module is written against.
#include <string>
#include <string_view>
#include "win/types.h"

namespace win {
// UTF-8 <-> wide (wchar_t holds one code point).
std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromUtf8(std::string_view bytes);
// The ANSI code page of the texts: CP936 (GBK). Characters GBK cannot hold
// become '?', as WideCharToMultiByte does.
std::string GbkFromWide(std::wstring_view text);
// The bytes a text-mode file holds for `text`: line feeds as CR LF, GBK.
std::string TextFileBytes(std::wstring_view text);
std::wstring WideFromGbk(std::string_view bytes);
// Whether GB2312, the encoding that model files declare, holds the
// character with the bytes GBK gives it (ASCII included): a reader that
// takes the declaration at its word then reads it back. Others, such as
// 堃, are GBK only.
bool InGb2312(uint32_t c);
// Texts of files that declare another Windows ANSI code page (874, 932, 936,
// 949, 950, 1250-1258). Bytes the page does not define become U+FFFD;
// characters it cannot hold become '?'.
bool IsAnsiCodePage(unsigned codePage);
std::string AnsiFromWide(std::wstring_view text, unsigned codePage);
std::wstring WideFromAnsi(std::string_view bytes, unsigned codePage);
// UTF-16LE code units (two bytes each, no BOM); code points above the BMP
// become surrogate pairs and come back whole.
std::string Utf16leFromWide(std::wstring_view text);
std::wstring WideFromUtf16le(std::string_view bytes);
// UTF-16 code units of a wide text and back.
std::u16string U16FromWide(std::wstring_view text);
std::wstring WideFromU16(std::u16string_view units);

std::wstring ToUpper(std::wstring_view text);
std::wstring ToLower(std::wstring_view text);
int CompareNoCase(std::wstring_view a, std::wstring_view b);
}  // namespace win

// Windows C runtime: integer conversions saturate at 32 bits.
int _wtoi(const wchar_t* text);
LONG _wtol(const wchar_t* text);
double _wtof(const wchar_t* text);
int _wcsicmp(const wchar_t* a, const wchar_t* b);
int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t n);
// _waccess over the mapped file system (mode 0 exists, 2 write, 4 read).
int _waccess(const wchar_t* path, int mode);
int wcscpy_s(wchar_t* dest, size_t size, const wchar_t* src);
int wcscat_s(wchar_t* dest, size_t size, const wchar_t* src);
