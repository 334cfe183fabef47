#include "common/resource_scope.h"

#include "frame/commands.h"
#include "win/dialog.h"
#include "win/module.h"

#ifndef QZ_RESOURCE_DIR
#error "the module is built with QZ_RESOURCE_DIR naming its resources folder"
#endif

namespace {
// The module's dialog templates are found through its instance handle.
const bool g_resourcesRegistered = [] {
  static const int marker = 0;
  win::RegisterResourceFolder(GetModuleHandleOf(&marker), QZ_RESOURCE_DIR);
  return true;
}();
}  // namespace

TModuleResourceScope::TModuleResourceScope() : m_hPrevious(AfxGetModuleState()->m_hCurrentResourceHandle) {
  (void)g_resourcesRegistered;
  AfxGetModuleState()->m_hCurrentResourceHandle = ModuleInstance();
}

TModuleResourceScope::~TModuleResourceScope() { AfxGetModuleState()->m_hCurrentResourceHandle = m_hPrevious; }
