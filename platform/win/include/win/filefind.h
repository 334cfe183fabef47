#pragma once
// Finding a file or folder by its name (no wildcards).
#include "win/cstring.h"
#include "win/types.h"

class CFileFind {
 public:
  CFileFind() = default;
  virtual ~CFileFind() = default;
  // TRUE when a file or folder of that name exists; it is then the found one.
  BOOL FindFile(const wchar_t* name = nullptr);
  // FALSE: a name finds one file at most, and it was the last.
  BOOL FindNextFile() { return FALSE; }
  CString GetFilePath() const { return found_; }
  BOOL IsDirectory() const { return directory_; }
  void Close() { found_.Empty(); }

 private:
  CString found_;
  BOOL directory_ = FALSE;
};
