#include "win/format.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <vector>

namespace win {
namespace {
thread_local unsigned long long g_nonFinite = 0;

// Counts the floating arguments that are not finite, walking the
// arguments of a translated (C library) format by their conversions.
void CountNonFinite(const std::wstring& fmt, va_list args) {
  if (fmt.find_first_of(L"fFeEgGaA") == std::wstring::npos) return;
  va_list copy;
  va_copy(copy, args);
  const wchar_t* p = fmt.c_str();
  while (*p) {
    if (*p++ != L'%') continue;
    if (*p == L'%') {
      ++p;
      continue;
    }
    while (*p && wcschr(L"-+ #0", *p)) ++p;
    if (*p == L'*') (void)va_arg(copy, int), ++p;
    while (*p >= L'0' && *p <= L'9') ++p;
    if (*p == L'.') {
      ++p;
      if (*p == L'*') (void)va_arg(copy, int), ++p;
      while (*p >= L'0' && *p <= L'9') ++p;
    }
    int longs = 0;
    bool size = false, wideLong = false;
    while (*p && wcschr(L"hlLqjzt", *p)) {
      if (*p == L'l') ++longs;
      if (*p == L'L') wideLong = true;
      if (*p == L'z' || *p == L't' || *p == L'j') size = true;
      ++p;
    }
    const wchar_t conv = *p;
    if (!conv) break;
    ++p;
    if (wcschr(L"fFeEgGaA", conv)) {
      const long double v = wideLong ? va_arg(copy, long double) : va_arg(copy, double);
      if (!std::isfinite(v)) ++g_nonFinite;
    } else if (wcschr(L"diouxXc", conv)) {
      if (size) (void)va_arg(copy, intmax_t);
      else if (longs >= 2) (void)va_arg(copy, long long);
      else if (longs == 1 && conv != L'c') (void)va_arg(copy, long);
      else (void)va_arg(copy, int);
    } else if (conv == L's' || conv == L'p' || conv == L'n') {
      (void)va_arg(copy, void*);
    } else {
      break;  // a conversion of no known argument: the rest is not walked
    }
  }
  va_end(copy);
}
}  // namespace

unsigned long long NonFiniteSpelled() { return g_nonFinite; }

std::wstring TranslateFormat(const wchar_t* format) {
  std::wstring out;
  if (!format) return out;
  const wchar_t* p = format;
  while (*p) {
    if (*p != L'%') { out += *p++; continue; }
    out += *p++;
    if (*p == L'%') { out += *p++; continue; }
    // flags, width, precision
    while (*p && wcschr(L"-+ #0", *p)) out += *p++;
    while (*p == L'*' || (*p >= L'0' && *p <= L'9')) out += *p++;
    if (*p == L'.') {
      out += *p++;
      while (*p == L'*' || (*p >= L'0' && *p <= L'9')) out += *p++;
    }
    // length: l = 32-bit for integers, wide for s/c; h = short / narrow;
    // I64 = 64-bit; I32 = 32-bit; I = pointer-sized.
    std::wstring length;
    if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') { length = L"ll"; p += 3; }
    else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') { length = L""; p += 3; }
    else if (p[0] == L'I') { length = L"z"; p += 1; }
    else if (p[0] == L'l' && p[1] == L'l') { length = L"ll"; p += 2; }
    else if (p[0] == L'h' && p[1] == L'h') { length = L"hh"; p += 2; }
    else if (*p == L'l' || *p == L'h' || *p == L'w' || *p == L'L' || *p == L'z' || *p == L'j' || *p == L't') {
      length = std::wstring(1, *p++);
    }
    wchar_t conv = *p;
    if (!conv) break;
    ++p;
    switch (conv) {
      case L's':
      case L'c':
        // Wide by default: %s becomes %ls, and %hs becomes %s.
        out += (length == L"h") ? L"" : L"l";
        break;
      case L'S':
      case L'C':
        // Narrow by default: %S becomes %s, and %lS becomes %ls.
        out += (length == L"l" || length == L"w") ? L"l" : L"";
        conv = conv == L'S' ? L's' : L'c';
        break;
      case L'd': case L'i': case L'u': case L'x': case L'X': case L'o':
        // A 64-bit long would make %ld read too much for a 32-bit argument, so it becomes %d;
        // %I64d becomes %lld.
        if (length != L"l" && length != L"w") out += length;
        break;
      case L'f': case L'F': case L'e': case L'E': case L'g': case L'G': case L'a': case L'A':
        if (length == L"L") out += L"L";
        break;
      case L'p':
        break;
      default:
        out += length;
        break;
    }
    out += conv;
  }
  return out;
}

std::wstring VFormat(const wchar_t* format, va_list args) {
  std::wstring fmt = TranslateFormat(format);
  CountNonFinite(fmt, args);
  std::vector<wchar_t> buffer(256);
  for (;;) {
    va_list copy;
    va_copy(copy, args);
    int n = vswprintf(buffer.data(), buffer.size(), fmt.c_str(), copy);
    va_end(copy);
    if (n >= 0 && static_cast<size_t>(n) < buffer.size()) return std::wstring(buffer.data(), n);
    if (buffer.size() > (size_t{1} << 26)) return std::wstring();  // unconvertible argument
    buffer.resize(buffer.size() * 4);
  }
}

std::wstring Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring s = VFormat(format, args);
  va_end(args);
  return s;
}

}  // namespace win

int swprintf_s(wchar_t* buffer, size_t size, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring s = win::VFormat(format, args);
  va_end(args);
  if (!buffer || size == 0) return -1;
  // Text that does not fit is not cut: five characters need a size of six.
  if (s.size() >= size) { buffer[0] = 0; return -1; }
  wmemcpy(buffer, s.c_str(), s.size() + 1);
  return static_cast<int>(s.size());
}
