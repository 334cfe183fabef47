#pragma once
// Small text helpers of the dialog layer.
#include <string>
#include <vector>

namespace win::ui {
inline std::wstring Trim(const std::wstring& s) {
  size_t b = s.find_first_not_of(L" \t\r");
  if (b == std::wstring::npos) return L"";
  return s.substr(b, s.find_last_not_of(L" \t\r") - b + 1);
}

// A control's or menu item's text as shown: without its '&' mnemonics.
inline std::wstring StripAmpersand(const std::wstring& s) {
  std::wstring out;
  for (wchar_t c : s)
    if (c != L'&') out += c;
  return out;
}

// "a > b > c" into its trimmed parts.
inline std::vector<std::wstring> SplitPath(const std::wstring& path) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    size_t gt = path.find(L'>', start);
    parts.push_back(Trim(path.substr(start, gt == std::wstring::npos ? std::wstring::npos : gt - start)));
    if (gt == std::wstring::npos) break;
    start = gt + 1;
  }
  return parts;
}
}  // namespace win::ui
