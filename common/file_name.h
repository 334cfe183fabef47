#pragma once
// Parts of Windows paths (both separators).
#include "win/cstring.h"

// Index of the last path separator, -1 when there is none.
int LastPathSeparator(const CString& path);
// The path with the extension of its file name replaced by `extension`
// (".xml"), or `extension` appended when the name has none.
CString WithFileExtension(const CString& path, const wchar_t* extension);
