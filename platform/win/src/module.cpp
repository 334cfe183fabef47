/*
 * Answers questions about loaded modules through the dynamic loader. A module handle is the
 * module's load address, so what GetModuleHandleOf returns can be passed to GetModuleFileNameW,
 * which finds the file from it. The current resource handle is kept in one shared
 * AFX_MODULE_STATE.
 */
#include "win/module.h"

#include <dlfcn.h>
#include <link.h>

#include <unistd.h>

#include <cwchar>
#include <string>

#include "win/wstr.h"

HINSTANCE GetModuleHandleOf(const void* address) {
  Dl_info info;
  if (!dladdr(address, &info)) return nullptr;
  return static_cast<HINSTANCE>(info.dli_fbase);
}

DWORD GetModuleFileNameW(HMODULE module, wchar_t* fileName, DWORD size) {
  if (!fileName || size == 0) return 0;
  std::string path;
  Dl_info info;
  link_map* map = nullptr;
  // The main program's link map has no name (dladdr would give argv[0]): it
  // is read from /proc like the null handle.
  if (module && dladdr1(module, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) && map && map->l_name[0] &&
      info.dli_fname) {
    path = info.dli_fname;
  } else {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink adds no terminating null, so the length comes from its result; on failure the path
    // stays empty and the function returns 0.
    if (n > 0) path.assign(buf, static_cast<size_t>(n));
  }
  std::wstring w = win::WideFromUtf8(path);
  // A long path is cut to leave room for the null: with size 5, four characters are copied and 4
  // is returned.
  DWORD n = static_cast<DWORD>(w.size() < size - 1 ? w.size() : size - 1);
  wmemcpy(fileName, w.c_str(), n);
  fileName[n] = 0;
  return n;
}

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HINSTANCE module) {
  state.hModule = module;
  state.hResource = module;
  state.bInitialized = module != nullptr;
  return state.bInitialized;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state) { state.bInitialized = FALSE; }

AFX_MODULE_STATE* AfxGetModuleState() {
  static AFX_MODULE_STATE state;
  return &state;
}

HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }
void AfxSetResourceHandle(HINSTANCE resource) { AfxGetModuleState()->m_hCurrentResourceHandle = resource; }
