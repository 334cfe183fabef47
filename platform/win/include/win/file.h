#pragma once
// The class library's files. A text-mode CStdioFile converts wide text to
// the ANSI code page (CP936) and line feeds to CR LF when writing, and back
// when reading.
#include <cstdio>
#include <memory>
#include <string>
#include "win/cstring.h"
#include "win/safewrite.h"

class CFileException {
 public:
  int m_cause = 0;
  std::wstring m_strFileName;
};

class CFile {
 public:
  enum OpenFlags : unsigned {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareDenyNone = 0x0040,
    shareDenyWrite = 0x0020,
    shareExclusive = 0x0010,
    modeNoTruncate = 0x10000,
    modeCreate = 0x1000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile() = default;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  virtual ~CFile();

  // Opening with modeCreate (and not modeNoTruncate) for writing replaces
  // the file: the content goes to a temporary file beside it that Close
  // renames over it once everything was written (see win/safewrite.h). A
  // failed write, or an exception leaving the writer, keeps the old file.
  virtual BOOL Open(const wchar_t* fileName, UINT openFlags, CFileException* error = nullptr);
  // Good() after Close tells whether the file was written.
  virtual void Close();
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  uint64_t GetLength() const;
  // Cuts or extends the file to `length` bytes.
  void SetLength(uint64_t length);
  uint64_t Seek(int64_t offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  uint64_t SeekToEnd() { return Seek(0, end); }
  CString GetFilePath() const { return path_; }
  bool IsOpen() const { return fp_ != nullptr; }
  // False once a write failed (disk full, closed file).
  bool Good() const { return good_; }

 protected:
  FILE* fp_ = nullptr;
  CString path_;
  bool good_ = true;
  std::unique_ptr<win::TSafeFile> safe_;
  int uncaught_ = 0;
};

class CStdioFile : public CFile {
 public:
  CStdioFile() = default;
  BOOL Open(const wchar_t* fileName, UINT openFlags, CFileException* error = nullptr) override;
  void WriteString(const wchar_t* text);
  // One line without its line end; FALSE at end of file.
  BOOL ReadString(CString& line);

 private:
  bool text_ = true;
};
