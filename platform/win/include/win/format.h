#pragma once
// printf-style formatting with the Windows wide-format rules: in a wide
// format %s and %c take wide arguments (%hs / %hc narrow), %ld / %lu / %lx
// are 32-bit, %I64d is 64-bit.
#include <cstdarg>
#include <string>

namespace win {
std::wstring VFormat(const wchar_t* format, va_list args);
std::wstring Format(const wchar_t* format, ...);
// The format rewritten for the C library's vswprintf.
std::wstring TranslateFormat(const wchar_t* format);
// How many numbers that are not finite the formatting of this thread has
// spelt so far ("nan", "inf"): a writer compares the count before and
// after making a text to know whether a value of it was not finite,
// without reading the text.
unsigned long long NonFiniteSpelled();
}  // namespace win

int swprintf_s(wchar_t* buffer, size_t size, const wchar_t* format, ...);
