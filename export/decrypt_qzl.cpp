// __DecryptQZL: an enciphered model file back to plain XML.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>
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
  // Whether Put gives the piece as it is.
  bool PassesOn(std::wstring_view piece) const {
    return stage_ == kBody && !cr_ && piece.find(L'\r') == std::wstring_view::npos;
  }
  void Put(std::wstring_view piece, std::wstring& out) {
    if (PassesOn(piece)) {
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

// What each character of the text becomes for the parser (UTF-8) and in
// the file (as the model file's writer writes it, each character on its
// own), found once per character.
class TCharBytes {
 public:
  // The text for the parser and, unless `file` is null, for the file too.
  void Append(std::wstring_view text, std::string& utf8, std::string* file) {
    TOut u(utf8, text.size()), f(file ? *file : scratch_, file ? 2 * text.size() : 0);
    for (size_t i = 0, n = text.size(); i < n; ++i) {
      const wchar_t c = text[i];
      if (static_cast<uint32_t>(c) < 0x80) {
        *u.at++ = static_cast<char>(c);
        if (!file) continue;
        if (c == L'\n') *f.at++ = '\r';
        *f.at++ = static_cast<char>(c);
      } else {
        const Entry& e = Find(c);
        u.Put(e.utf8, e.utf8Length, n - i);
        if (file) f.Put(e.file, e.fileLength, 2 * (n - i));
      }
    }
    u.Close();
    if (file) f.Close();
  }
  // The text for the file alone.
  void AppendFile(std::wstring_view text, std::string& file) {
    TOut f(file, 2 * text.size());
    for (size_t i = 0, n = text.size(); i < n; ++i) {
      const wchar_t c = text[i];
      if (static_cast<uint32_t>(c) < 0x80) {
        if (c == L'\n') *f.at++ = '\r';
        *f.at++ = static_cast<char>(c);
      } else {
        const Entry& e = Find(c);
        f.Put(e.file, e.fileLength, 2 * (n - i));
      }
    }
    f.Close();
  }

 private:
  // Bytes appended through a pointer: room is made for what ASCII alone
  // would need, and more whenever a longer character comes.
  struct TOut {
    TOut(std::string& s, size_t room) : out(s), kept(s.size()) {
      out.resize(kept + room + 32);
      at = out.data() + kept;
    }
    void Put(const char* bytes, size_t size, size_t rest) {
      if (static_cast<size_t>(out.data() + out.size() - at) < size + rest + 32) {
        const size_t used = static_cast<size_t>(at - out.data());
        out.resize(2 * out.size() + size + rest + 32);
        at = out.data() + used;
      }
      std::memcpy(at, bytes, size);
      at += size;
    }
    void Close() { out.resize(static_cast<size_t>(at - out.data())); }
    std::string& out;
    size_t kept;
    char* at;
  };

  struct Entry {
    uint8_t utf8Length = 0, fileLength = 0;
    bool known = false;
    char utf8[4];
    char file[16];  // the longest: a character reference
  };
  const Entry& Find(wchar_t c) {
    const auto u = static_cast<uint32_t>(c);
    Entry& e = u < table_.size() ? table_[u] : other_;
    if (e.known && u < table_.size()) return e;
    const std::wstring one(1, c);
    const std::string utf8 = win::Utf8FromWide(one);
    std::string file;
    AppendModelFileBytes(one, file);
    e.utf8Length = static_cast<uint8_t>(std::min(utf8.size(), sizeof e.utf8));
    e.fileLength = static_cast<uint8_t>(std::min(file.size(), sizeof e.file));
    std::memcpy(e.utf8, utf8.data(), e.utf8Length);
    std::memcpy(e.file, file.data(), e.fileLength);
    e.known = true;
    return e;
  }
  std::vector<Entry> table_ = std::vector<Entry>(0x10000);
  Entry other_;  // a character beyond the 16-bit ones, found each time
  std::string scratch_;
};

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
    TCharBytes chars;
    std::wstring written;
    TPiece piece;
    while (deciphered_.Pop(piece)) {
      if (!piece.invalid) {
        if (declared.PassesOn(piece.text) && !piece.last) {  // the file takes the text as it is
          chars.Append(piece.text, piece.utf8, &piece.bytes);
        } else {
          chars.Append(piece.text, piece.utf8, nullptr);
          written.clear();
          declared.Put(piece.text, written);
          if (piece.last) declared.Finish(written);
          chars.AppendFile(written, piece.bytes);
        }
        piece.text = std::wstring();
      }
      const bool last = piece.last;
      if (!converted_.Push(std::move(piece)) || last) break;
    }
    deciphered_.Close();  // the decipherer stops too
  }

  // Each read filled whole, but at the end: the parser reads the text in
  // the steps it would take through the text held whole, and so decides
  // as it would (its recovery from an error looks only at what it holds).
  int Give(char* buffer, int size) {
    int given = 0;
    while (given < size) {
      if (at_ == piece_.utf8.size()) {
        if (ended_ || invalid_) break;
        if (!converted_.Pop(piece_)) return -1;
        at_ = 0;
        ended_ = piece_.last;
        if (piece_.invalid) {
          invalid_ = true;
          return -1;
        }
        if (writing_) writing_ = out_.Write(piece_.bytes.data(), piece_.bytes.size());
        continue;
      }
      const size_t n = std::min(piece_.utf8.size() - at_, static_cast<size_t>(size - given));
      std::memcpy(buffer + given, piece_.utf8.data() + at_, n);
      at_ += n;
      given += static_cast<int>(n);
    }
    return invalid_ && given == 0 ? -1 : given;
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
  // A file that already bears the plain name is told by its content: plain
  // XML is not converted onto itself; a cipher text goes beside it, since
  // the output never replaces the file it is read from.
  const bool sameName = win::IsSameFile(output.str(), path.str()) || output.CompareNoCase(path) == 0;
  TQzlReader reader;
  switch (reader.Open(path)) {
    case QzlForm::Unreadable:
      acutPrintf(L"\n无法打开文件 %s!", path.GetString());
      return;
    case QzlForm::Invalid:
      ReportInvalidModelFile(path);
      return;
    case QzlForm::PlainXml:  // written as plain XML: the same bytes under the new name
      if (sameName) {
        acutPrintf(L"\n%s 已是XML文件，不能转换为它自身!", path.GetString());
        return;
      }
      if (!CopyFileW(path, output, FALSE)) acutPrintf(L"\n无法写入文件 %s!", output.GetString());
      return;
    case QzlForm::Cipher: {
      if (sameName) output = path + L".xml";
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
