#include "win/wstr.h"

#include <iconv.h>

#include <map>
#include <memory>
#include <vector>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <stdexcept>
#include <unistd.h>

#include "win/path.h"

namespace win {
namespace {

// Surrogates and values past 0x10FFFF have no UTF-8 form, so they become U+FFFD before the length
// is chosen. The lead byte tells the length and each later byte carries six bits: U+4E2D gives E4
// B8 AD.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One iconv descriptor per direction, kept for the thread's life.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts; an input unit that cannot be converted is replaced by
  // `replacement` and skipped (`unit` bytes).
  std::string Run(const char* in, size_t inLeft, size_t unit, std::string_view replacement) {
    // iconv advances src and dst and lowers both counts as it works, so after a stop the loop
    // resumes where it left off. `unit` must be the smallest step of the source encoding: 4 for
    // UTF-32LE, which keeps the input aligned to code points, 1 for a code page. `replacement`
    // must already be in the target encoding, as its bytes are copied in raw.
    std::string out;
    // Only a first guess: 100 ASCII bytes going to UTF-32LE need 400, the buffer starts at 216,
    // and one doubling to 432 is enough.
    out.resize(inLeft * 2 + 16);
    char* src = const_cast<char*>(in);
    size_t written = 0;
    // The descriptor is reused between calls, so any state left by an earlier text is reset.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
      // Taken anew on each round, because a resize may have moved the buffer.
      char* dst = out.data() + written;
      size_t outLeft = out.size() - written;
      size_t r = iconv(cd_, &src, &inLeft, &dst, &outLeft);
      written = out.size() - outLeft;
      if (r != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
      } else {  // EILSEQ or EINVAL: replace one unit
        // Fewer than `unit` bytes may be left at the end, and skipping more would wrap inLeft
        // around.
        size_t skip = unit < inLeft ? unit : inLeft;
        src += skip;
        inLeft -= skip;
        if (out.size() - written < replacement.size() + 8) out.resize(out.size() * 2 + replacement.size());
        memcpy(out.data() + written, replacement.data(), replacement.size());
        written += replacement.size();
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    out.resize(written);
    return out;
  }

 private:
  iconv_t cd_;
};

// Written byte by byte, so the result is little endian on any host: U+4E2D becomes 2D 4E 00 00.
std::string Utf32leFromWide(std::wstring_view text) {
  std::string bytes(text.size() * 4, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = static_cast<uint32_t>(text[i]);
    bytes[4 * i] = static_cast<char>(cp & 0xFF);
    bytes[4 * i + 1] = static_cast<char>((cp >> 8) & 0xFF);
    bytes[4 * i + 2] = static_cast<char>((cp >> 16) & 0xFF);
    bytes[4 * i + 3] = static_cast<char>((cp >> 24) & 0xFF);
  }
  return bytes;
}

std::wstring WideFromUtf32le(const std::string& bytes) {
  std::wstring out(bytes.size() / 4, L'\0');
  for (size_t i = 0; i < out.size(); ++i) {
    // The casts to uint8_t keep bytes from 0x80 up from being sign-extended into the higher bits.
    uint32_t cp = static_cast<uint8_t>(bytes[4 * i]) | (static_cast<uint8_t>(bytes[4 * i + 1]) << 8) |
                  (static_cast<uint8_t>(bytes[4 * i + 2]) << 16) |
                  (static_cast<uint32_t>(static_cast<uint8_t>(bytes[4 * i + 3])) << 24);
    out[i] = static_cast<wchar_t>(cp);
  }
  return out;
}

}  // namespace

std::string Utf8FromWide(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t ch : text) AppendUtf8(out, static_cast<char32_t>(ch));
  return out;
}

// Decodes by lead byte. A bad lead or continuation byte costs one U+FFFD and a step of one byte,
// so decoding picks up again at the next character: C3 41 gives U+FFFD and then A.
std::wstring WideFromUtf8(std::string_view bytes) {
  // The ASCII head (most texts are ASCII whole) one to one.
  size_t i = 0;
  while (i < bytes.size() && static_cast<uint8_t>(bytes[i]) < 0x80) ++i;
  std::wstring out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(i));
  if (i == bytes.size()) return out;
  out.reserve(bytes.size());
  while (i < bytes.size()) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    char32_t cp;
    size_t len;
    if (b < 0x80) { cp = b; len = 1; }
    else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; len = 2; }
    else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; len = 3; }
    else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; len = 4; }
    else { out += L'\xFFFD'; ++i; continue; }
    // A sequence cut off by the end of the text gives a single U+FFFD and ends the decoding.
    if (i + len > bytes.size()) { out += L'\xFFFD'; break; }
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      uint8_t c = static_cast<uint8_t>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) { out += L'\xFFFD'; ++i; continue; }
    out += static_cast<wchar_t>(cp);
    i += len;
  }
  return out;
}

std::string GbkFromWide(std::wstring_view text) {
  thread_local Converter conv("CP936", "UTF-32LE");
  std::string in = Utf32leFromWide(text);
  return conv.Run(in.data(), in.size(), 4, "?");
}

std::wstring WideFromGbk(std::string_view bytes) {
  thread_local Converter conv("UTF-32LE", "CP936");
  // U+FFFD as UTF-32LE. The length is given because the literal contains zero bytes, at which the
  // string would otherwise stop.
  static const std::string kReplacement("\xFD\xFF\0\0", 4);
  return WideFromUtf32le(conv.Run(bytes.data(), bytes.size(), 1, kReplacement));
}

bool InGb2312(uint32_t c) {
  if (c < 0x80) return true;
  if (c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  // Asked once per character.
  static std::vector<int8_t> known(0x10000, -1);
  if (known[c] < 0) {
    thread_local Converter conv("GB2312", "UTF-32LE");
    const std::string in = Utf32leFromWide(std::wstring(1, static_cast<wchar_t>(c)));
    const std::string gbk = GbkFromWide(std::wstring(1, static_cast<wchar_t>(c)));
    known[c] = gbk != "?" && conv.Run(in.data(), in.size(), 4, "?") == gbk;
  }
  return known[c] > 0;
}

bool IsAnsiCodePage(unsigned cp) {
  return cp == 874 || cp == 932 || cp == 936 || cp == 949 || cp == 950 || (cp >= 1250 && cp <= 1258);
}

namespace {
// Converters of the pages in use, one per page and direction.
Converter& PageConverter(unsigned cp, bool toPage) {
  // Entries are never erased and sit behind pointers, so the returned reference holds for the
  // thread's life.
  thread_local std::map<std::pair<unsigned, bool>, std::unique_ptr<Converter>> cache;
  auto& slot = cache[{cp, toPage}];
  // If the constructor throws, the slot stays empty and the next call for this page tries again.
  if (!slot) {
    std::string name = "CP" + std::to_string(cp);
    slot = toPage ? std::make_unique<Converter>(name.c_str(), "UTF-32LE")
                  : std::make_unique<Converter>("UTF-32LE", name.c_str());
  }
  return *slot;
}
}  // namespace

std::string AnsiFromWide(std::wstring_view text, unsigned cp) {
  // A page outside the list, 0 for example, is treated as 936 instead of being refused.
  if (cp == 936 || !IsAnsiCodePage(cp)) return GbkFromWide(text);
  std::string in = Utf32leFromWide(text);
  return PageConverter(cp, true).Run(in.data(), in.size(), 4, "?");
}

std::wstring WideFromAnsi(std::string_view bytes, unsigned cp) {
  if (cp == 936 || !IsAnsiCodePage(cp)) return WideFromGbk(bytes);
  static const std::string kReplacement("\xFD\xFF\0\0", 4);
  return WideFromUtf32le(PageConverter(cp, false).Run(bytes.data(), bytes.size(), 1, kReplacement));
}

std::u16string U16FromWide(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t ch : text) {
    uint32_t cp = static_cast<uint32_t>(ch);
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      // U+1F600 less 0x10000 is 0xF600: the upper ten bits 0x3D give D83D, the lower ten 0x200
      // give DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else if (cp > 0x10FFFF) {
      out += u'\xFFFD';
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::wstring WideFromU16(std::u16string_view units) {
  std::wstring out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    char16_t u = units[i];
    // The bound on i + 1 comes before the read of the next unit, so a high surrogate at the very
    // end counts as lone.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      out += static_cast<wchar_t>(u);  // lone surrogates kept as code units
    }
  }
  return out;
}

std::string Utf16leFromWide(std::wstring_view text) {
  std::u16string units = U16FromWide(text);
  std::string out(units.size() * 2, '\0');
  for (size_t i = 0; i < units.size(); ++i) {
    out[2 * i] = static_cast<char>(units[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  return out;
}

std::wstring WideFromUtf16le(std::string_view bytes) {
  // An odd last byte is dropped: five bytes give two units.
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  return WideFromU16(units);
}

std::wstring ToUpper(std::wstring_view text) {
  std::wstring out(text);
  for (auto& ch : out) ch = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(ch)));
  return out;
}

std::wstring ToLower(std::wstring_view text) {
  std::wstring out(text);
  for (auto& ch : out) ch = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
  return out;
}

// Orders by the lowercase forms, character by character. When one text is the start of the other,
// the shorter comes first: "ab" against "ABC" gives -1.
int CompareNoCase(std::wstring_view a, std::wstring_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    wint_t x = std::towlower(static_cast<wint_t>(a[i]));
    wint_t y = std::towlower(static_cast<wint_t>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Lines must come in with a bare \n, since a \r is put before each one whatever precedes it.
std::string TextFileBytes(std::wstring_view text) {
  std::wstring crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (wchar_t ch : text) {
    if (ch == L'\n') crlf += L'\r';
    crlf += ch;
  }
  return GbkFromWide(crlf);
}

}  // namespace win

namespace {
// Windows' strtol family: saturates at 32 bits, leading blanks and sign
// allowed, stops at the first non-digit.
LONG SaturatingParse(const wchar_t* text) {
  // A null text counts as 0, and so does one without digits. " -12ab" gives -12.
  if (!text) return 0;
  while (*text == L' ' || *text == L'\t' || *text == L'\n' || *text == L'\r' || *text == L'\v' || *text == L'\f') ++text;
  bool negative = false;
  if (*text == L'+' || *text == L'-') negative = (*text++ == L'-');
  int64_t value = 0;
  bool overflow = false;
  while (*text >= L'0' && *text <= L'9') {
    value = value * 10 + (*text++ - L'0');
    // One past INT32_MAX is let through because it is the magnitude of INT32_MIN. Leaving here
    // also keeps the 64-bit value from overflowing on long digit runs.
    if (value > static_cast<int64_t>(INT32_MAX) + 1) { overflow = true; break; }
  }
  if (negative) {
    if (overflow || value > static_cast<int64_t>(INT32_MAX) + 1) return INT32_MIN;
    return static_cast<LONG>(-value);
  }
  if (overflow || value > INT32_MAX) return INT32_MAX;
  return static_cast<LONG>(value);
}
}  // namespace

int _wtoi(const wchar_t* text) { return SaturatingParse(text); }
LONG _wtol(const wchar_t* text) { return SaturatingParse(text); }

double _wtof(const wchar_t* text) {
  if (!text) return 0.0;
  return std::wcstod(text, nullptr);
}

// A null pointer compares as an empty string.
int _wcsicmp(const wchar_t* a, const wchar_t* b) { return win::CompareNoCase(a ? a : L"", b ? b : L""); }

int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t n) {
  // Both strings need their terminator, as the full length is measured before substr cuts them to
  // n, which may exceed it.
  std::wstring_view x(a ? a : L""), y(b ? b : L"");
  return win::CompareNoCase(x.substr(0, n), y.substr(0, n));
}

int _waccess(const wchar_t* path, int mode) {
  if (!path) return -1;
  // F_OK is zero, so mode 0 asks only whether the path exists; 2 adds writing, 4 reading, and 6
  // both.
  int amode = F_OK;
  if (mode & 2) amode |= W_OK;
  if (mode & 4) amode |= R_OK;
  return access(win::MapPath(path).c_str(), amode) == 0 ? 0 : -1;
}

int wcscpy_s(wchar_t* dest, size_t size, const wchar_t* src) {
  if (!dest || size == 0) return EINVAL;
  if (!src) { dest[0] = 0; return EINVAL; }
  size_t n = wcslen(src);
  // The terminator needs a place too: a size of 4 takes "abc" but not "abcd". A text that is too
  // long empties dest instead of being cut.
  if (n >= size) { dest[0] = 0; return ERANGE; }
  wmemcpy(dest, src, n + 1);
  return 0;
}

int wcscat_s(wchar_t* dest, size_t size, const wchar_t* src) {
  if (!dest || size == 0 || !src) return EINVAL;
  size_t d = wcsnlen(dest, size);
  // No terminator within size means dest holds no string to append to, and it is left as it was.
  if (d == size) return EINVAL;
  size_t n = wcslen(src);
  // With size 8 and "abc" in dest, four more characters fit and a fifth gives ERANGE with dest
  // emptied.
  if (d + n >= size) { dest[0] = 0; return ERANGE; }
  wmemcpy(dest + d, src, n + 1);
  return 0;
}
