// __DecryptQZL: an enciphered model file back to plain XML.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/file_name.h"
#include "export/commands.h"
#include "host/aced.h"
#include "host/adsdef.h"
#include "modelfile/model_document.h"
#include "modelfile/qzl_cipher.h"
#include "win/afx.h"
#include "win/filedialog.h"
#include "win/msxml.h"
#include "win/path.h"
#include "win/safewrite.h"
#include "win/wstr.h"

namespace {
const wchar_t kDeclaration[] = L"<?xml version=\"1.0\" encoding=\"GB2312\"?>";

// The deciphered text as it is written, a piece at a time. Its declaration
// (the document's xml form names no encoding) gives way to one naming the
// ANSI code page the file is written in; CR LF becomes LF, as the
// text-mode file puts CR LF back.
class TDeclaredText {
 public:
  void Put(std::wstring_view piece, std::wstring& out) {
    if (stage_ == kBody && !cr_ && piece.find(L'\r') == std::wstring_view::npos) {
      out.append(piece);
      return;
    }
    for (wchar_t c : piece) {
      if (cr_) {
        cr_ = false;
        if (c == L'\n') {
          Stage(c, out);
          continue;
        }
        Stage(L'\r', out);
      }
      if (c == L'\r') cr_ = true;
      else Stage(c, out);
    }
  }
  void Finish(std::wstring& out) {
    if (cr_) Stage(L'\r', out);
    cr_ = false;
    if (stage_ == kStart) Declare(out);  // a text too short to start with a declaration
    stage_ = kBody;
  }

 private:
  void Stage(wchar_t c, std::wstring& out) {
    switch (stage_) {
      case kBody:
        out += c;
        return;
      case kStart:
        head_ += c;
        if (head_.size() < 5) return;
        if (head_ == L"<?xml") {
          stage_ = kOldDeclaration;
          return;
        }
        Declare(out);
        stage_ = kBody;
        return;
      case kOldDeclaration:  // up to its "?>"
        if (question_ && c == L'>') {
          out += kDeclaration;
          stage_ = kBody;
        }
        question_ = c == L'?';
        return;
    }
  }

  void Declare(std::wstring& out) {
    out += kDeclaration;
    out += L'\n';
    out += head_;
  }

  enum { kStart, kOldDeclaration, kBody } stage_ = kStart;
  std::wstring head_;      // the first characters, until they tell
  bool cr_ = false;        // a CR held back: LF may follow
  bool question_ = false;  // the declaration's last character was '?'
};

// A bounded queue from one thread of the pass to the next; closed, it
// takes nothing more and gives what it holds.
template <class T>
class TChannel {
 public:
  bool Push(T item) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return items_.size() < kDepth || closed_; });
    if (closed_) return false;
    items_.push_back(std::move(item));
    changed_.notify_all();
    return true;
  }
  bool Pop(T& item) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return !items_.empty() || closed_; });
    if (items_.empty()) return false;
    item = std::move(items_.front());
    items_.pop_front();
    changed_.notify_all();
    return true;
  }
  void Close() {
    std::lock_guard<std::mutex> hold(lock_);
    closed_ = true;
    changed_.notify_all();
  }

 private:
  static constexpr size_t kDepth = 2;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<T> items_;
  bool closed_ = false;
};

// One piece of the file on its way: deciphered, then as the parser reads
// it (UTF-8) and as it is written.
struct TPiece {
  std::wstring text;
  std::string utf8, bytes;
  bool last = false;
  bool invalid = false;  // the file is no cipher text of the key after all
};

// The end of the run of ASCII from `i` on.
size_t AsciiEnd(std::wstring_view piece, size_t i) {
  while (i < piece.size() && static_cast<uint32_t>(piece[i]) < 0x80) ++i;
  return i;
}
size_t OtherEnd(std::wstring_view piece, size_t i) {
  while (i < piece.size() && static_cast<uint32_t>(piece[i]) >= 0x80) ++i;
  return i;
}

// The bytes written for a piece of the text.
void AppendWritten(std::wstring_view piece, std::string& bytes) {
  // ASCII is written as itself (LF as CR LF), what the code page and the
  // model file's writer make of it; the rest as that writer writes it.
  for (size_t i = 0, n = piece.size(); i < n;) {
    const size_t end = AsciiEnd(piece, i), at = bytes.size();
    bytes.resize(at + 2 * (end - i));
    char* out = bytes.data() + at;
    for (; i < end; ++i) {
      if (piece[i] == L'\n') *out++ = '\r';
      *out++ = static_cast<char>(piece[i]);
    }
    bytes.resize(static_cast<size_t>(out - bytes.data()));
    const size_t other = OtherEnd(piece, i);
    if (other > i) AppendModelFileBytes(piece.substr(i, other - i), bytes);
    i = other;
  }
}

// The text as UTF-8, the ASCII of it (most of a model file) copied over.
void AppendUtf8(std::wstring_view piece, std::string& utf8) {
  for (size_t i = 0, n = piece.size(); i < n;) {
    const size_t end = AsciiEnd(piece, i), at = utf8.size();
    utf8.resize(at + (end - i));
    char* out = utf8.data() + at;
    for (; i < end; ++i) *out++ = static_cast<char>(piece[i]);
    const size_t other = OtherEnd(piece, i);
    if (other > i) utf8 += win::Utf8FromWide(piece.substr(i, other - i));
    i = other;
  }
}

// The file deciphered as the parser asks for it, in three threads that
// each hold a few pieces: one reads and deciphers, one turns each piece
// into what the parser reads and what is written, and the parser's own
// (the command's) parses and writes.
class TDecipherPass {
 public:
  TDecipherPass(TQzlReader& reader, win::TSafeFile& out, bool writing) : reader_(reader), out_(out), writing_(writing) {
    decipher_ = std::thread([this] { Decipher(); });
    convert_ = std::thread([this] { Convert(); });
  }
  ~TDecipherPass() {
    deciphered_.Close();
    converted_.Close();
    decipher_.join();
    convert_.join();
  }

  static int Read(void* self, char* buffer, int size) { return static_cast<TDecipherPass*>(self)->Give(buffer, size); }

  // Whether the parser took the whole text.
  bool ReadWhole() const { return ended_ && at_ == piece_.utf8.size(); }
  // The rest of the file looked at, once the parse stopped: whether it is
  // a cipher text of the key to its end (nothing more is written).
  bool Invalid() {
    TPiece piece;
    while (!invalid_ && !ended_ && converted_.Pop(piece)) {
      invalid_ = piece.invalid;
      ended_ = piece.last;
    }
    return invalid_;
  }
  bool Writing() const { return writing_; }

 private:
  void Decipher() {
    for (;;) {
      TPiece piece;
      piece.invalid = !reader_.Next(piece.text);
      const bool last = piece.last = piece.invalid || reader_.AtEnd();
      if (!deciphered_.Push(std::move(piece)) || last) break;
    }
  }

  void Convert() {
    TDeclaredText declared;
    std::wstring written;
    TPiece piece;
    while (deciphered_.Pop(piece)) {
      if (!piece.invalid) {
        AppendUtf8(piece.text, piece.utf8);
        written.clear();
        declared.Put(piece.text, written);
        if (piece.last) declared.Finish(written);
        AppendWritten(written, piece.bytes);
        piece.text = std::wstring();
      }
      const bool last = piece.last;
      if (!converted_.Push(std::move(piece)) || last) break;
    }
    deciphered_.Close();  // the decipherer stops too
  }

  int Give(char* buffer, int size) {
    while (at_ == piece_.utf8.size()) {
      if (ended_ || invalid_) return invalid_ ? -1 : 0;
      if (!converted_.Pop(piece_)) return -1;
      at_ = 0;
      ended_ = piece_.last;
      if (piece_.invalid) {
        invalid_ = true;
        return -1;
      }
      if (writing_) writing_ = out_.Write(piece_.bytes.data(), piece_.bytes.size());
    }
    const size_t n = std::min(piece_.utf8.size() - at_, static_cast<size_t>(size));
    std::memcpy(buffer, piece_.utf8.data() + at_, n);
    at_ += n;
    return static_cast<int>(n);
  }

  TQzlReader& reader_;
  win::TSafeFile& out_;
  bool writing_;  // false once the output cannot take more
  TChannel<TPiece> deciphered_, converted_;
  std::thread decipher_, convert_;
  TPiece piece_;  // the piece the parser reads
  size_t at_ = 0;
  bool ended_ = false, invalid_ = false;
};
}  // namespace

void __DecryptQZL() {
  CFileDialog dialog(TRUE, L"qzl", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     L"支持文件(*.xml,*.qzl)|*.xml;*.qzl||", acedGetAcadFrame());
  if (dialog.DoModal() != IDOK) return;
  CString path = dialog.GetPathName();
  CString output = WithFileExtension(path, L".xml");
  if (win::IsSameFile(output.str(), path.str()) || output.CompareNoCase(path) == 0) {
    acutPrintf(L"\n%s 已是XML文件，不能转换为它自身!", path.GetString());
    return;
  }
  TQzlReader reader;
  switch (reader.Open(path)) {
    case QzlForm::Unreadable:
      acutPrintf(L"\n无法打开文件 %s!", path.GetString());
      return;
    case QzlForm::Invalid:
      ReportInvalidModelFile(path);
      return;
    case QzlForm::PlainXml:  // written as plain XML: the same bytes under the new name
      if (!CopyFileW(path, output, FALSE)) acutPrintf(L"\n无法写入文件 %s!", output.GetString());
      return;
    case QzlForm::Cipher: {
      // Deciphered, checked and written a piece at a time; the output is
      // replaced only when the whole file deciphers to a document.
      win::TSafeFile out;
      TDecipherPass pass(reader, out, out.Open(output.str()));
      const bool wellFormed = MSXML2::IsWellFormedText(TDecipherPass::Read, &pass, nullptr) && pass.ReadWhole();
      if (pass.Invalid() || !wellFormed) {  // damaged: writing what it deciphers to would pass for a model file
        ReportInvalidModelFile(path);
        return;
      }
      if (!pass.Writing() || !out.Commit()) acutPrintf(L"\n无法写入文件 %s!", output.GetString());
      return;
    }
  }
}
