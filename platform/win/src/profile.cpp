/*
 * Reads and writes INI files with a full pass over the file on each call and no cache between
 * calls. A read decodes the bytes to wide text, parses them into entries and takes the first entry
 * matching section and key. A write copies the text line by line while replacing, adding or
 * dropping one key, then stores it as GBK. Both decode through DecodeTextFile, so a file with a
 * byte order mark is readable but comes back from a write as GBK without the mark.
 */
#include "win/profile.h"

#include <cwchar>
#include <sstream>

#include "win/path.h"
#include "win/wstr.h"

namespace win {
namespace {
std::wstring Trim(const std::wstring& s) {
  size_t b = s.find_first_not_of(L" \t\r");
  if (b == std::wstring::npos) return L"";
  size_t e = s.find_last_not_of(L" \t\r");
  return s.substr(b, e - b + 1);
}
}  // namespace

// The leading bytes pick the encoding, and text without a mark is taken as GBK. The mark is cut
// off so that it does not stick to the first line and hide a section header there.
std::wstring DecodeTextFile(const std::string& bytes) {
  if (bytes.size() >= 3 && static_cast<uint8_t>(bytes[0]) == 0xEF && static_cast<uint8_t>(bytes[1]) == 0xBB &&
      static_cast<uint8_t>(bytes[2]) == 0xBF)
    return WideFromUtf8(std::string_view(bytes).substr(3));
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE)
    return WideFromUtf16le(std::string_view(bytes).substr(2));
  return WideFromGbk(bytes);
}

std::vector<IniEntry> ParseIni(const std::wstring& text) {
  std::vector<IniEntry> out;
  std::wistringstream in(text);
  std::wstring line, section;
  while (std::getline(in, line)) {
    std::wstring t = Trim(line);
    if (t.empty() || t[0] == L';' || t[0] == L'#') continue;
    if (t[0] == L'[') {
      size_t close = t.find(L']');
      // The name starts at index 1, so its length is close - 1. Without a closing bracket the rest
      // of the line is the name.
      section = Trim(t.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
      continue;
    }
    // Only the first equals sign splits the line: "a=b=c" gives key "a" and value "b=c".
    size_t eq = t.find(L'=');
    if (eq == std::wstring::npos) continue;
    IniEntry e{section, Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
    // Trimming came first, so spaces inside the quotes survive. The size test keeps a lone quote
    // as it is.
    if (e.value.size() >= 2 && e.value.front() == L'"' && e.value.back() == L'"')
      e.value = e.value.substr(1, e.value.size() - 2);
    out.push_back(std::move(e));
  }
  return out;
}
}  // namespace win

DWORD GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, wchar_t* out,
                               DWORD size, const wchar_t* fileName) {
  std::wstring result = defaultValue ? defaultValue : L"";
  std::string bytes;
  if (fileName && section && key && win::ReadFileBytes(fileName, bytes)) {
    for (const auto& e : win::ParseIni(win::DecodeTextFile(bytes))) {
      if (win::CompareNoCase(e.section, section) == 0 && win::CompareNoCase(e.key, key) == 0) {
        result = e.value;
        break;
      }
    }
  }
  if (!out || size == 0) return 0;
  // One place is kept for the final NUL: with size 4, "abcdef" is cut to "abc" and 3 is returned.
  size_t n = result.size() < size - 1 ? result.size() : size - 1;
  wmemcpy(out, result.c_str(), n);
  out[n] = 0;
  return static_cast<DWORD>(n);
}

UINT GetPrivateProfileIntW(const wchar_t* section, const wchar_t* key, int defaultValue, const wchar_t* fileName) {
  wchar_t buf[64];
  // With an empty default, length 0 covers both a missing key and an empty value, and both give
  // defaultValue.
  if (GetPrivateProfileStringW(section, key, L"", buf, 64, fileName) == 0) return static_cast<UINT>(defaultValue);
  return static_cast<UINT>(_wtoi(buf));
}

BOOL WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                const wchar_t* fileName) {
  if (!section || !fileName) return FALSE;
  std::string bytes;
  win::ReadFileBytes(fileName, bytes);
  std::wstring text = win::DecodeTextFile(bytes);
  std::wistringstream in(text);
  std::wstring line, out, current;
  bool written = false, inSection = false;
  // Adds the key at the end of its section, once the next header or the end of the text shows that
  // it was not there. A null value adds nothing.
  auto flushKey = [&]() {
    if (inSection && !written && key && value) {
      out += std::wstring(key) + L"=" + value + L"\r\n";
      written = true;
    }
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    std::wstring t = line;
    size_t b = t.find_first_not_of(L" \t");
    if (b != std::wstring::npos && t[b] == L'[') {
      flushKey();
      size_t close = t.find(L']', b);
      current = t.substr(b + 1, close == std::wstring::npos ? std::wstring::npos : close - b - 1);
      inSection = win::CompareNoCase(current, section) == 0;
    } else if (inSection && key) {
      size_t eq = t.find(L'=');
      if (eq != std::wstring::npos) {
        std::wstring k = t.substr(0, eq);
        while (!k.empty() && (k.back() == L' ' || k.back() == L'\t')) k.pop_back();
        size_t kb = k.find_first_not_of(L" \t");
        if (kb != std::wstring::npos && win::CompareNoCase(k.substr(kb), key) == 0) {
          // The first match is replaced in place and later duplicates in the section are dropped.
          // With a null value each match is dropped, which deletes the key.
          if (value && !written) out += std::wstring(key) + L"=" + value + L"\r\n";
          written = true;
          continue;
        }
      }
    }
    out += line + L"\r\n";
  }
  flushKey();
  // Reached with the key unwritten only if no header matched, so the section is appended together
  // with its key.
  if (!written && key && value) out += L"[" + std::wstring(section) + L"]\r\n" + key + L"=" + value + L"\r\n";
  return win::WriteFileBytes(fileName, win::GbkFromWide(out)) ? TRUE : FALSE;
}
