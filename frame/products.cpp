// Whether the package's sibling analysis programs are installed.
#include <vector>

#include "common/support.h"
#include "frame/commands.h"
#include "win/afx.h"
#include "win/cstring.h"
#include "win/registry.h"
#include "win/wstr.h"

namespace {

// Release number of the package: versions at or above it start with
// QZStart.exe, older ones with QZStart64.exe.
constexpr double kPackageRelease = 8.0;

// Product codes such as ZNARV are appended directly, so the trailing backslash must stay.
const wchar_t kProductRoot[] = L"SOFTWARE\\Quorlen\\";

const wchar_t kFeskMissing[] =
    L"根据国家相关规范要求，建筑设计须进行日照分析，且须采用经国家级软件测评机构认证的本公司日照分析软件完成。\n"
    L"本机尚未安装日照分析软件，请安装或购买。\n服务热线：400-800-6677";
const wchar_t kNarvMissing[] =
    L"根据国家相关规范要求，建筑设计须进行节能分析，且须采用经国家级软件测评机构认证的本公司节能分析软件完成。\n"
    L"本机尚未安装节能分析软件，请安装或购买。\n服务热线：400-800-6677";
const wchar_t kFeskInstalled[] = L"本机已安装日照分析软件，请从桌面图标启动日照分析软件进行日照分析。";
const wchar_t kNarvInstalled[] = L"本机已安装节能分析软件，请从桌面图标启动节能分析软件进行节能分析。";

enum class Product { Energy, Insolation };

// Text that does not start with a number also gives 0, so such key names rank below the positive
// versions.
double StrToDouble(const CString& text) { return text.IsEmpty() ? 0.0 : _wtof(text); }

// Fills names with the direct subkeys of a key under HKEY_LOCAL_MACHINE. A failure partway returns
// false with the names read so far still in the list, so callers must check the result before
// using it.
bool EnumRegSubKeys(const CString& key, std::vector<CString>& names) {
  names.clear();
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  DWORD count = 0, maxLen = 0;
  if (RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &count, &maxLen, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr) != ERROR_SUCCESS) {
    RegCloseKey(h);
    return false;
  }
  // The reported maximum length leaves out the terminating null, hence one extra element.
  std::vector<wchar_t> buffer(maxLen + 1);
  bool ok = true;
  for (DWORD i = 0; i < count; ++i) {
    // RegEnumKeyExW overwrites len with the length of the name it returned, so the full capacity
    // must be set again for each subkey.
    DWORD len = maxLen + 1;
    if (RegEnumKeyExW(h, i, buffer.data(), &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      ok = false;
      break;
    }
    names.emplace_back(buffer.data());
  }
  RegCloseKey(h);
  return ok;
}

// Reads the Location value in two calls, first for its type and byte size, then for the data.
// location is changed only on success.
bool ReadInstallLocation(const CString& key, CString& location) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  bool ok = RegQueryValueExW(h, L"Location", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0;
  if (ok) {
    // Registry strings may be stored without a terminating null; the extra zeroed element ends the
    // text in that case.
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, 0);
    ok = RegQueryValueExW(h, L"Location", nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size) ==
         ERROR_SUCCESS;
    if (ok) location = data.data();
  }
  RegCloseKey(h);
  return ok;
}

// Derives the program name from the last part of the key path, the version. Returns false only
// when the path has no backslash.
bool GetStartExeName(const CString& versionKey, Product product, CString& name) {
  int sep = versionKey.ReverseFind(L'\\');
  if (sep < 0) return false;
  CString version = versionKey.Mid(sep + 1);
  double value = StrToDouble(version);
  // The boundary differs by product: version 8.0 gives QZStart.exe for Energy but QZStart64.exe
  // for Insolation, where 8.1 is needed. The small tolerance lets a value just under 8 through.
  bool current = product == Product::Energy ? value >= kPackageRelease - 1e-7 : value > kPackageRelease;
  // As a number 2014 is far above 8, so this year-named version has to be put with the older ones
  // by hand.
  if (version == L"2014") current = false;
  name = current ? L"QZStart.exe" : L"QZStart64.exe";
  return true;
}

// Searches one product key; false when the key cannot be enumerated.
bool SearchProductKey(const CString& key, Product product, bool& found) {
  found = false;
  std::vector<CString> names;
  if (!EnumRegSubKeys(key, names)) return false;
  // Tries versions from highest to lowest: 7.5, 2014 and 9.0 are visited as 2014, 9.0, 7.5. Each
  // is erased before it is checked, so the continue statements below cannot loop forever.
  while (!names.empty()) {
    size_t best = 0;
    for (size_t i = 1; i < names.size(); ++i)
      if (StrToDouble(names[i]) > StrToDouble(names[best])) best = i;
    CString versionKey = key + L"\\" + names[best];
    names.erase(names.begin() + static_cast<long>(best));
    CString location, exe;
    if (!ReadInstallLocation(versionKey, location)) continue;
    if (!GetStartExeName(versionKey, product, exe)) continue;
    // Mode 0 tests only that the file exists. A registry entry whose program is gone thus falls
    // through to the next lower version.
    if (_waccess(location + L"\\" + exe, 0) == 0) {
      found = true;
      return true;
    }
  }
  return true;
}

// Any code other than ZFESK, compared without regard to case, gets the energy text. An ini entry
// named No plus the code, such as NoZFESK, replaces either text.
void ShowProductMissingPrompt(const wchar_t* code) {
  CString text = _wcsicmp(code, L"ZFESK") == 0 ? kFeskMissing : kNarvMissing;
  CString custom;
  if (ReadQrnIni(L"NoProductPrompt", CString(L"No") + code, custom)) text = custom;
  AfxMessageBox(text);
}

}  // namespace

// A key that cannot be enumerated and a key without a usable version are treated alike: the prompt
// is shown here, so callers need not report the failure.
bool FindInstalledProduct(const wchar_t* code) {
  bool found = false;
  if (!SearchProductKey(CString(kProductRoot) + code, Product::Energy, found) || !found) {
    ShowProductMissingPrompt(code);
    return false;
  }
  return true;
}

void OpenNarv_() {
  if (FindInstalledProduct(L"ZNARV")) AfxMessageBox(kNarvInstalled);
}

void OpenFesk_() {
  bool found = false;
  // The result can be ignored because the search sets found to false before anything else; the
  // second key is tried only when the first gave nothing.
  SearchProductKey(CString(kProductRoot) + L"Q77-Fesk", Product::Insolation, found);
  if (!found) SearchProductKey(CString(kProductRoot) + L"ZFesk", Product::Insolation, found);
  if (found) AfxMessageBox(kFeskInstalled);
  else ShowProductMissingPrompt(L"ZFESK");
}
