#include "common/resource_scope.h"

#include <filesystem>
#include <string>

#include "frame/commands.h"
#include "win/dialog.h"
#include "win/module.h"
#include "win/wstr.h"

namespace {
// The module's dialog templates are found through its instance handle, in
// resources/ beside the library that holds this code.
const bool g_resourcesRegistered = [] {
  static const int marker = 0;
  HINSTANCE module = GetModuleHandleOf(&marker);
  wchar_t path[4096] = L"";
  // Made absolute now: a library loaded by a relative path names it so.
  std::error_code ec;
  if (GetModuleFileNameW(module, path, 4096) > 0)
    win::RegisterResourceFolder(
        module,
        (std::filesystem::absolute(win::Utf8FromWide(path), ec).parent_path() / "resources").string());
  return true;
}();
}  // namespace

TModuleResourceScope::TModuleResourceScope() : m_hPrevious(AfxGetModuleState()->m_hCurrentResourceHandle) {
  (void)g_resourcesRegistered;
  AfxGetModuleState()->m_hCurrentResourceHandle = ModuleInstance();
}

TModuleResourceScope::~TModuleResourceScope() { AfxGetModuleState()->m_hCurrentResourceHandle = m_hPrevious; }
