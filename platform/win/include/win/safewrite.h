#pragma once
// The one way a file is replaced. New content goes into a temporary file in
// the target's folder, is flushed to disk and then renamed over the target,
// so a reader sees either the old file or the whole new one. On any failure
// (open, write, flush, rename) the target is as it was and the temporary
// file is gone; where the system allows it the temporary file has no name
// until the rename, so a killed process leaves nothing behind either.
//
// For tests, QZ_WRITE_FAULT=<fail|kill>:<bytes>[:<suffix>] makes the write
// that passes <bytes> in one file (whose target ends with <suffix>, if given)
// fail as on a full disk, or kills the process there.
#include <cstddef>
#include <string>
#include <string_view>

namespace win {

class TSafeFile {
 public:
  TSafeFile() = default;
  ~TSafeFile() { Abort(); }
  TSafeFile(const TSafeFile&) = delete;
  TSafeFile& operator=(const TSafeFile&) = delete;

  // Starts a replacement of `target` (a Windows path); false, with errno
  // set, when no temporary file can be made beside it.
  bool Open(std::wstring_view target);
  bool IsOpen() const { return fd_ >= 0; }
  // Appends bytes; false (and every later write and the commit fail) once a
  // write failed.
  bool Write(const void* data, size_t size);
  // Counts `size` more bytes about to be written through Descriptor();
  // false when the write must fail.
  bool Account(size_t size);
  // The temporary file, open for reading and writing.
  int Descriptor() const { return fd_; }
  bool Good() const { return good_; }
  // Flushes the content to disk and renames it over the target. False (the
  // target untouched, the temporary file removed) on any failure.
  bool Commit();
  // Drops the temporary file; the target stays as it was.
  void Abort();

 private:
  bool Name(std::string& named);

  std::string target_, folder_, base_;
  int fd_ = -1;
  bool unnamed_ = false;
  bool good_ = false;
  std::string named_;  // the temporary file's path while it has one
  size_t written_ = 0;
  int faultKind_ = 0;  // 0 none, 1 fail, 2 kill
  size_t faultAt_ = 0;
};

// Replaces `target` with `bytes` through TSafeFile.
bool ReplaceFileBytes(std::wstring_view target, std::string_view bytes);

// Whether two Windows paths name the same file (the same file on disk when
// both exist, else the same path).
bool IsSameFile(std::wstring_view a, std::wstring_view b);

}  // namespace win
