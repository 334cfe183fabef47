#pragma once
// Windows paths on the Linux file system. One rule, used by the file layer
// only: backslash and slash both separate; "X:" maps to the folder
// <profile>/drives/x; a rooted path without a drive ("\sys\a") is on drive c;
// an absolute Linux path stays as it is; anything else is relative to the
// working folder. Components that do not exist with the given case are
// matched without regard to case, as Windows does.
#include <string>
#include <string_view>
#include "win/types.h"

namespace win {
void SetProfileFolder(const std::string& folder);
const std::string& ProfileFolder();
// Linux path (UTF-8) of a Windows-style wide path.
std::string MapPath(std::wstring_view path);
bool FileExists(std::wstring_view path);
bool IsDirectory(std::wstring_view path);
// Wide path of a Linux path, as the module sees it.
std::wstring WidePath(const std::string& linuxPath);
// Reads / writes a whole file as bytes; false on failure. Only regular
// files are read, and only up to settings.ini [Kernel] MaxFileMB (2048 MB
// by default): a refusal is said on the console, or given in `why` (empty
// for a file that is missing or unreadable).
bool ReadFileBytes(std::wstring_view path, std::string& bytes);
bool ReadFileBytes(std::wstring_view path, std::string& bytes, std::wstring* why);
// Whether a file that exists may be read by those rules (a refusal is
// said on the console); true for a missing file, whose open fails anyway.
bool IsReadableFile(std::wstring_view path);
// The first `count` bytes of a file (all of a shorter one), by the rules of
// ReadFileBytes: a file refused by them is not read (and said).
bool ReadFileHead(std::wstring_view path, size_t count, std::string& bytes);
bool WriteFileBytes(std::wstring_view path, std::string_view bytes);

// A regular file read a piece at a time, whatever its size: the reader of a
// file it never holds whole needs no read limit.
class TFileReader {
 public:
  TFileReader() = default;
  ~TFileReader();
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;
  // False for a missing or unreadable file, and for one that is not a
  // regular file (said on the console).
  bool Open(std::wstring_view path);
  // Up to `size` bytes into `out`, fewer only at the end of the file; -1
  // when the read fails.
  long long Read(char* out, size_t size);

 private:
  int fd_ = -1;
};
}  // namespace win

BOOL CopyFileW(const wchar_t* from, const wchar_t* to, BOOL failIfExists);
BOOL DeleteFileW(const wchar_t* path);
BOOL CreateDirectoryW(const wchar_t* path, void* security);
DWORD GetTempPathW(DWORD size, wchar_t* buffer);

namespace win {
// Called now and whenever the profile folder changes.
void OnProfileFolderChanged(void (*callback)());
}  // namespace win
