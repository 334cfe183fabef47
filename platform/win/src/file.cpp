/*
 * Implements files on C streams, with text reading and writing in GBK on top. A file opened to be
 * replaced is written through a TSafeFile, and Close decides whether that content is committed or
 * dropped. Failures of writing and closing gather in good_, which stays false until the next Open,
 * so its final value is known after Close.
 */
#include "win/file.h"

#include <unistd.h>

#include <cerrno>
#include <exception>

#include "win/path.h"
#include "win/safewrite.h"
#include "win/wstr.h"

CFile::~CFile() { Close(); }

BOOL CFile::Open(const wchar_t* fileName, UINT flags, CFileException* error) {
  // Has to come before good_ is reset, because closing the previous file can itself set it to
  // false.
  Close();
  good_ = true;
  const char* mode;
  bool create = flags & modeCreate;
  bool noTruncate = flags & modeNoTruncate;
  if (flags & modeReadWrite) mode = create ? (noTruncate ? "a+b" : "w+b") : "r+b";
  else if (flags & modeWrite) mode = create ? (noTruncate ? "ab" : "wb") : "r+b";
  else mode = "rb";
  std::string path = win::MapPath(fileName ? fileName : L"");
  // A folder is no file, as on Windows.
  const bool folder = win::IsDirectory(fileName ? fileName : L"");
  // Reads take regular files of bounded size only (a FIFO would block the open).
  const bool refused = !folder && mode[0] == 'r' && mode[1] == 'b' && !mode[2] && !win::IsReadableFile(fileName);
  // Just a create that truncates and writes goes through the replacement file; other modes work on
  // the named file directly.
  const bool replace = create && !noTruncate && (flags & (modeWrite | modeReadWrite));
  if (folder || refused) {
    fp_ = nullptr;
    errno = EACCES;
  } else if (replace) {
    safe_ = std::make_unique<win::TSafeFile>();
    int fd = -1;
    // The stream gets a duplicate descriptor, so fclose closes the duplicate and leaves safe_ its
    // own for the commit.
    if (safe_->Open(fileName ? fileName : L"") && (fd = ::dup(safe_->Descriptor())) >= 0) fp_ = ::fdopen(fd, "w+b");
    if (!fp_) {
      // close and reset may overwrite errno, which the error report below still needs.
      const int saved = errno;
      if (fd >= 0) ::close(fd);
      safe_.reset();
      errno = saved;
    }
    // Close compares with this count, so a file opened while an exception is already unwinding can
    // still be committed.
    uncaught_ = std::uncaught_exceptions();
  } else {
    fp_ = std::fopen(path.c_str(), mode);
  }
  if (!fp_) {
    if (error) {
      error->m_cause = errno;
      error->m_strFileName = fileName ? fileName : L"";
    }
    return FALSE;
  }
  path_ = fileName;
  return TRUE;
}

void CFile::Close() {
  if (fp_) {
    // Closing flushes the last buffered bytes, so it must precede the commit, and a failure here
    // turns the commit into an abort.
    if (std::fclose(fp_) != 0) good_ = false;
    fp_ = nullptr;
  }
  if (safe_) {
    // Unwinding from a writer's exception: the content is not whole.
    if (good_ && std::uncaught_exceptions() <= uncaught_ && safe_->Good()) good_ = safe_->Commit();
    else {
      safe_->Abort();
      good_ = false;
    }
    safe_.reset();
  }
}

UINT CFile::Read(void* buffer, UINT count) {
  if (!fp_) return 0;
  return static_cast<UINT>(std::fread(buffer, 1, count, fp_));
}

void CFile::Write(const void* buffer, UINT count) {
  if (!fp_) { good_ = false; return; }
  if (safe_ && !safe_->Account(count)) { good_ = false; return; }
  if (count && std::fwrite(buffer, 1, count, fp_) != count) good_ = false;
}

uint64_t CFile::GetLength() const {
  if (!fp_) return 0;
  long here = std::ftell(fp_);
  std::fseek(fp_, 0, SEEK_END);
  long size = std::ftell(fp_);
  std::fseek(fp_, here, SEEK_SET);
  return size < 0 ? 0 : static_cast<uint64_t>(size);
}

void CFile::SetLength(uint64_t length) {
  // Buffered bytes have to reach the file before the cut, or a later flush would write them beyond
  // the new end.
  if (!fp_ || std::fflush(fp_) != 0 || ftruncate(fileno(fp_), static_cast<off_t>(length)) != 0) {
    good_ = false;
    return;
  }
  // A position left past the new end would make the next write leave a gap.
  if (static_cast<uint64_t>(std::ftell(fp_)) > length) std::fseek(fp_, static_cast<long>(length), SEEK_SET);
}

uint64_t CFile::Seek(int64_t offset, UINT from) {
  if (!fp_) return 0;
  int whence = from == begin ? SEEK_SET : (from == current ? SEEK_CUR : SEEK_END);
  std::fseek(fp_, static_cast<long>(offset), whence);
  return static_cast<uint64_t>(std::ftell(fp_));
}

BOOL CStdioFile::Open(const wchar_t* fileName, UINT flags, CFileException* error) {
  text_ = !(flags & typeBinary);
  return CFile::Open(fileName, flags, error);
}

void CStdioFile::WriteString(const wchar_t* text) {
  if (!text) return;
  std::wstring_view view(text);
  const std::string bytes = text_ ? win::TextFileBytes(view) : win::GbkFromWide(view);
  Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

BOOL CStdioFile::ReadString(CString& line) {
  line.Empty();
  if (!fp_) return FALSE;
  std::string bytes;
  int c;
  // Tells an empty line from the end of the file: "a\n\nb" yields "a", "" and "b", then FALSE.
  bool any = false;
  while ((c = std::fgetc(fp_)) != EOF) {
    any = true;
    if (c == '\n') break;
    bytes += static_cast<char>(c);
  }
  if (!any) return FALSE;
  if (text_ && !bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  // The line is converted whole, since a GBK character may span two bytes.
  line = win::WideFromGbk(bytes);
  return TRUE;
}
