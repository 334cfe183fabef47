/*
 * Reads text settings from settings.ini in the profile folder, with a default from the caller, and
 * keeps one path in a global that the profile folder callback loads again.
 */
#include "kernel/settings.h"

#include "kernel/qrngelib.h"
#include "win/path.h"
#include "win/profile.h"
#include "win/wstr.h"

namespace kernel {
std::wstring Setting(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue) {
  std::wstring file = win::WidePath(win::ProfileFolder() + "/settings.ini");
  wchar_t buf[4096];
  GetPrivateProfileStringW(section, key, defaultValue, buf, 4096, file.c_str());
  return buf;
}
}  // namespace kernel

namespace QrnGeLib {
TWCString g_sDwbPath;
}  // namespace QrnGeLib

namespace {
void LoadDwbPath() { QrnGeLib::g_sDwbPath = kernel::Setting(L"Kernel", L"DwbPath", L"C:\\Quorlen\\dwb\\").c_str(); }
// Initialising this constant registers the callback during static initialisation.
const bool registered = (win::OnProfileFolderChanged(&LoadDwbPath), true);
}  // namespace
