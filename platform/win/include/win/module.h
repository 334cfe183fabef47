#pragma once
// Modules (shared libraries) as the class library sees them: instance
// handles, extension-library start-up and the module state's resource handle.
#include "win/types.h"

struct AFX_EXTENSION_MODULE {
  BOOL bInitialized = FALSE;
  HINSTANCE hModule = nullptr;
  HINSTANCE hResource = nullptr;
};

struct AFX_MODULE_STATE {
  HINSTANCE m_hCurrentInstanceHandle = nullptr;
  HINSTANCE m_hCurrentResourceHandle = nullptr;
};

// The handle (load address) of the library holding `address`.
HINSTANCE GetModuleHandleOf(const void* address);
DWORD GetModuleFileNameW(HMODULE module, wchar_t* fileName, DWORD size);
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HINSTANCE module);
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state);
AFX_MODULE_STATE* AfxGetModuleState();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resource);
