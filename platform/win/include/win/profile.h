#pragma once
// Ini files, read as ANSI (CP936) text; a UTF-8 BOM is honoured.
#include <string>
#include <vector>
#include "win/types.h"

DWORD GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                               wchar_t* out, DWORD size, const wchar_t* fileName);
UINT GetPrivateProfileIntW(const wchar_t* section, const wchar_t* key, int defaultValue,
                           const wchar_t* fileName);
BOOL WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                const wchar_t* fileName);

namespace win {
struct IniEntry {
  std::wstring section;
  std::wstring key;
  std::wstring value;
};
// Section names without brackets; keys and sections keep their case as
// written. Lines starting with ';' or '#' are comments.
std::vector<IniEntry> ParseIni(const std::wstring& text);
// Decodes a text file's bytes: UTF-8 with a BOM, else CP936.
std::wstring DecodeTextFile(const std::string& bytes);
}  // namespace win
