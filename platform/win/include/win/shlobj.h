#pragma once
// The shell's special folders. The common application data folder is
// C:\ProgramData (below the profile's drive c).
#include "win/comutil.h"
#include "win/types.h"

#define CSIDL_COMMON_APPDATA 0x0023

struct ITEMIDLIST;
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;

// S_OK with an item list the caller frees with CoTaskMemFree; E_INVALIDARG
// for a folder the shell does not know.
HRESULT SHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST* list);
// The folder's path into `path` (MAX_PATH characters); FALSE for no list.
BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, wchar_t* path);
void CoTaskMemFree(void* memory);
