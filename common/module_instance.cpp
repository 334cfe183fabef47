#include "common/module_instance.h"

#include "win/module.h"

namespace {
// The module's instance, kept when it starts as an extension library.
AFX_EXTENSION_MODULE g_extensionModule;
[[maybe_unused]] const bool g_attached = AfxInitExtensionModule(g_extensionModule, GetModuleHandleOf(&g_extensionModule));
}  // namespace

HINSTANCE ModuleInstance() { return g_extensionModule.hModule; }
