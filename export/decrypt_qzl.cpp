// __DecryptQZL: an enciphered model file back to plain XML.
#include <algorithm>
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

// The cipher text of a file deciphered as the parser asks for it: each
// piece goes to the parser as UTF-8 and, as written, into the output.
struct TDecipherPass {
  TDecipherPass(TQzlReader& r, win::TSafeFile& o, bool w) : reader(r), out(o), writing(w) {}
  TQzlReader& reader;
  win::TSafeFile& out;
  bool writing;  // false once the output cannot take more
  TDeclaredText declared;
  std::wstring text, written;
  std::string utf8, bytes;
  size_t at = 0;
  bool invalid = false;  // the file is no cipher text of the key after all

  static int Read(void* self, char* buffer, int size) { return static_cast<TDecipherPass*>(self)->Give(buffer, size); }

  int Give(char* buffer, int size) {
    while (at == utf8.size()) {
      if (reader.AtEnd()) return 0;
      if (!reader.Next(text)) {
        invalid = true;
        return -1;
      }
      utf8 = win::Utf8FromWide(text);
      at = 0;
      written.clear();
      declared.Put(text, written);
      if (reader.AtEnd()) declared.Finish(written);
      Write(written);
    }
    const size_t n = std::min(utf8.size() - at, static_cast<size_t>(size));
    std::memcpy(buffer, utf8.data() + at, n);
    at += n;
    return static_cast<int>(n);
  }

  void Write(const std::wstring& piece) {
    if (!writing) return;
    bytes.clear();
    AppendModelFileBytes(piece, bytes);
    writing = out.Write(bytes.data(), bytes.size());
  }

  // The rest of the file read for what it is, once the parse has stopped
  // (nothing more is written: the output is not taken).
  void ReadToEnd() {
    while (!invalid && !reader.AtEnd())
      if (!reader.Next(text)) invalid = true;
  }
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
      TDecipherPass pass{reader, out, out.Open(output.str())};
      // Well-formed only when the parser took the text to its end.
      const bool wellFormed = MSXML2::IsWellFormedText(TDecipherPass::Read, &pass, nullptr) && reader.AtEnd() &&
                              pass.at == pass.utf8.size();
      if (!wellFormed) pass.ReadToEnd();
      if (pass.invalid || !wellFormed) {  // damaged: writing what it deciphers to would pass for a model file
        ReportInvalidModelFile(path);
        return;
      }
      if (!pass.writing || !out.Commit()) acutPrintf(L"\n无法写入文件 %s!", output.GetString());
      return;
    }
  }
}
