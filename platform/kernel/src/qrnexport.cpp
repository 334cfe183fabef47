/*
 * Locates support files, reads sections of INI files and sets up command-line input. The INI calls
 * build on each other: GetIniFileToIniBufer flattens one section into key=value lines on the heap,
 * GetIniBuferValueByKey searches those lines, and FreeIniBuffer releases them.
 */
#include "kernel/qrnexport.h"

#include <cwchar>
#include <string>

#include "host/aced.h"
#include "kernel/qrngelib.h"
#include "win/path.h"
#include "win/profile.h"
#include "win/wstr.h"

namespace QrnExport {
namespace {
std::wstring SupportFolder() {
  std::wstring dwb = QrnGeLib::g_sDwbPath.str();
  return (dwb.size() > 5 ? dwb.substr(0, dwb.size() - 5) : std::wstring()) + L"\\sys\\";
}
}  // namespace

BOOL FindFile(const wchar_t* fileName, CString& fullPath) {
  if (!fileName || !*fileName) return FALSE;
  std::wstring name(fileName);
  // A path with a leading slash or a drive colon is checked as it stands and never looked up in
  // the folders.
  bool rooted = name[0] == L'/' || name[0] == L'\\' || (name.size() > 1 && name[1] == L':');
  if (rooted) {
    if (!win::FileExists(name)) return FALSE;
    fullPath = name.c_str();
    return TRUE;
  }
  // The order is the priority: a file in the support folder hides one of the same name in the
  // profile folder.
  const std::wstring candidates[] = {SupportFolder() + name, win::WidePath(win::ProfileFolder()) + L"/" + name};
  for (const auto& c : candidates) {
    if (win::FileExists(c) && !win::IsDirectory(c)) {
      fullPath = c.c_str();
      return TRUE;
    }
  }
  return FALSE;
}

BOOL FindFile(const wchar_t* fileName, wchar_t* fullPath, size_t size) {
  CString found;
  if (!FindFile(fileName, found) || !fullPath) return FALSE;
  // The terminator needs room too: 259 characters fit a size of 260, but 260 do not.
  if (static_cast<size_t>(found.GetLength()) >= size) return FALSE;  // would not fit
  wcscpy_s(fullPath, size, found);
  return TRUE;
}

BOOL GetIniFileToIniBufer(const wchar_t* path, const wchar_t* section, wchar_t*& buffer) {
  buffer = nullptr;
  std::string bytes;
  if (!path || !win::ReadFileBytes(path, bytes)) return FALSE;
  std::wstring text;
  // A section without entries still succeeds with an empty buffer. A null section selects entries
  // that have no section name.
  for (const auto& e : win::ParseIni(win::DecodeTextFile(bytes)))
    if (win::CompareNoCase(e.section, section ? section : L"") == 0) text += e.key + L"=" + e.value + L"\n";
  buffer = new wchar_t[text.size() + 1];
  wmemcpy(buffer, text.c_str(), text.size() + 1);
  return TRUE;
}

bool GetIniBuferValueByKey(const wchar_t* buffer, const wchar_t* key, CString& value) {
  if (!buffer || !key) return false;
  std::wstring_view all(buffer);
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find(L'\n', pos);
    if (end == std::wstring_view::npos) end = all.size();
    std::wstring_view line = all.substr(pos, end - pos);
    size_t eq = line.find(L'=');
    // Case is ignored and the first match wins. The value starts after the first equals sign, so
    // a=b=c gives b=c.
    if (eq != std::wstring_view::npos && win::CompareNoCase(line.substr(0, eq), key) == 0) {
      value = std::wstring(line.substr(eq + 1));
      return true;
    }
    pos = end + 1;
  }
  return false;
}

// A missing key and an empty value look the same here; the bool overload tells them apart.
CString GetIniBuferValueByKey(const wchar_t* buffer, const wchar_t* key) {
  CString v;
  GetIniBuferValueByKey(buffer, key, v);
  return v;
}

void FreeIniBuffer(wchar_t*& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

int InitGetBegin(int flags, const wchar_t* keywords) { return acedInitGet(flags, keywords); }

void InitLocalMsg(int) { acedInitGet(0, L""); }

}  // namespace QrnExport
