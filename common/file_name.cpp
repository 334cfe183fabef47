/*
 * Replaces or adds an extension by comparing the last dot with the last separator of either kind.
 */
#include "common/file_name.h"

#include <algorithm>

int LastPathSeparator(const CString& path) { return std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/')); }

CString WithFileExtension(const CString& path, const wchar_t* extension) {
  const int sep = LastPathSeparator(path);
  const int dot = path.ReverseFind(L'.');
  // In "a.b\c" the dot at 1 lies before the separator at 3, so nothing is cut.
  return (dot > sep ? path.Left(dot) : path) + extension;
}
