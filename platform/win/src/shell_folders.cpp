/*
 * Resolves the common application data folder and looks up single files. The list from
 * SHGetSpecialFolderLocation goes to SHGetPathFromIDListW, then to CoTaskMemFree.
 */
#include <cstdlib>
#include <cstring>

#include "win/filefind.h"
#include "win/path.h"
#include "win/shlobj.h"

namespace {
const wchar_t kCommonAppData[] = L"C:\\ProgramData";
}

// The item list is the folder's path.
struct ITEMIDLIST {
  wchar_t path[MAX_PATH];
};

HRESULT SHGetSpecialFolderLocation(HWND, int folder, LPITEMIDLIST* list) {
  if (!list) return E_INVALIDARG;
  *list = nullptr;
  if (folder != CSIDL_COMMON_APPDATA) return E_INVALIDARG;
  // Allocated on the C heap because CoTaskMemFree hands the block to std::free.
  auto* item = static_cast<ITEMIDLIST*>(std::calloc(1, sizeof(ITEMIDLIST)));
  if (!item) return E_OUTOFMEMORY;
  std::wcscpy(item->path, kCommonAppData);
  *list = item;
  return S_OK;
}

BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, wchar_t* path) {
  if (!list || !path) return FALSE;
  std::wcscpy(path, list->path);
  return TRUE;
}

void CoTaskMemFree(void* memory) { std::free(memory); }

// Clears the last result first, so a failed lookup leaves no stale name.
BOOL CFileFind::FindFile(const wchar_t* name) {
  found_.Empty();
  directory_ = FALSE;
  if (!name || !*name || !win::FileExists(name)) return FALSE;
  found_ = name;
  directory_ = win::IsDirectory(name) ? TRUE : FALSE;
  return TRUE;
}
