/*
 * Reads and writes text values under one registry key. The key's path is joined afresh for each
 * call, and the key is opened and closed within it, so no handle outlives a call.
 */
#include "kernel/regprop.h"

#include <vector>

CString GetRegLocation() { return L"Software\\Quorlen\\QRN"; }

CString TRegProperty::Path() const {
  CString path = key_;
  if (!property_.IsEmpty()) path += (path.IsEmpty() ? L"" : L"\\") + property_;
  return path;
}

bool TRegProperty::GetValue(const wchar_t* name, CString& value) const {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root_, Path(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  // The first query passes no buffer and only learns type and size; a value that is not text is
  // refused here.
  bool ok = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ);
  if (ok) {
    // The size is in bytes, and the extra zeroed element ends a string that was stored without its
    // terminator.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1, L'\0');
    ok = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &size) == ERROR_SUCCESS;
    if (ok) value = buf.data();
  }
  RegCloseKey(key);
  return ok;
}

bool TRegProperty::SetValue(const wchar_t* name, const wchar_t* value, bool expand) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root_, Path(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  std::wstring text = value ? value : L"";
  // The registry wants the byte count with the terminator included.
  DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  bool ok = RegSetValueExW(key, name, 0, expand ? REG_EXPAND_SZ : REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           bytes) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}
