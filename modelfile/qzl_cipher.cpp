// The .qzl cipher's key and the reading of a model file by its form.
#include "modelfile/qzl_cipher.h"

#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <string>
#include <string_view>
#include <thread>

#include "host/adsdef.h"
#include "kernel/settings.h"
#include "win/file.h"
#include "win/msxml.h"
#include "win/path.h"
#include "win/wstr.h"

QZRSAEncrypt::KEY QzlCipherKey() {
  std::wstring text = kernel::Setting(L"Cipher", L"Key", L"16381,16369,65537,15690113");
  uint32_t values[4] = {0, 0, 0, 0};
  const wchar_t* p = text.c_str();
  for (int i = 0; i < 4; ++i) {
    wchar_t* end = nullptr;
    while (*p == L' ' || *p == L'\t') ++p;
    // The digit test has to come before the conversion, because wcstoull by itself would also
    // accept a sign or other leading white space. It also ensures that `end` moves past `p`.
    if (!std::iswdigit(*p)) return {};  // a malformed key is no key
    unsigned long long v = std::wcstoull(p, &end, 10);
    // An overflowing number comes back from wcstoull as its largest value, so this test rejects it
    // too.
    if (v > 0xFFFFFFFFull) return {};
    values[i] = static_cast<uint32_t>(v);
    p = end;
    while (*p == L' ' || *p == L'\t') ++p;
    // The comma is stepped over after the first three numbers only. After the fourth, `p` stays
    // put for the check below, so "1,2,3,4," is refused.
    if (i < 3 && *p++ != L',') return {};
  }
  if (*p) return {};
  QZRSAEncrypt::KEY key;
  key.p = static_cast<int32_t>(values[0]);
  key.q = static_cast<int32_t>(values[1]);
  key.e = static_cast<int32_t>(values[2]);
  key.d = static_cast<int32_t>(values[3]);
  // Formed unsigned, since an overflowing signed product is undefined; this one keeps its low 32
  // bits.
  key.n = static_cast<int32_t>(values[0] * values[1]);  // 32-bit product
  return key;
}

namespace {
// Plain XML in any encoding starts with a BOM, white space or '<'.
bool StartsLikeXml(const std::string& bytes) {
  size_t i = 0;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  else if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) return true;
  for (; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '<') return true;
    // Zero bytes are skipped so that UTF-16 text without a BOM still reaches its '<', as in 00 3C.
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0') return false;
  }
  return false;
}
}  // namespace

QzlForm ReadModelFile(const CString& path, CString& xml) {
  xml.Empty();
  // A plain file is told by its first bytes; only a cipher text is read whole.
  constexpr size_t kHead = 4096;
  std::string bytes;
  if (!win::ReadFileHead(path.str(), kHead, bytes)) return QzlForm::Unreadable;
  const auto first = bytes.empty() ? uint8_t{0} : static_cast<uint8_t>(bytes[0]);
  // The first byte of plain XML lies outside this range: '<' is 3C, white space is lower and the
  // BOMs start with EF, FE or FF.
  const bool cipherLike = first >= 0x40 && first <= 0xBF;
  if (!cipherLike && StartsLikeXml(bytes)) return QzlForm::PlainXml;
  // A head shorter than kHead is the whole file, so no second read could change the answer. An
  // empty file ends here.
  if (!cipherLike && bytes.size() < kHead) return QzlForm::Invalid;
  if (!win::ReadFileBytes(path.str(), bytes)) return QzlForm::Unreadable;
  if (QZRSAEncrypt::IsCipherBytes(bytes)) {
    QZRSAEncrypt cipher(QzlCipherKey());
    std::wstring text;
    if (!cipher.DecryptUtf16le(bytes, text)) return QzlForm::Invalid;
    xml = CString(std::move(text));
    return QzlForm::Cipher;
  }
  return StartsLikeXml(bytes) ? QzlForm::PlainXml : QzlForm::Invalid;
}

namespace {
// A cipher text is read in pieces of this many bytes (four a character).
constexpr size_t kCipherPiece = size_t{1} << 20;
}  // namespace

TQzlReader::TQzlReader() = default;
TQzlReader::~TQzlReader() = default;

QzlForm TQzlReader::Open(const CString& path) {
  done_ = eof_ = false;
  pending_ = 0;
  cipher_.reset();
  // The same decisions as ReadModelFile, on the same first bytes.
  constexpr size_t kHead = 4096;
  if (!file_.Open(path.str())) return QzlForm::Unreadable;
  piece_.resize(kHead);
  const long long got = file_.Read(piece_.data(), kHead);
  if (got < 0) return QzlForm::Unreadable;
  piece_.resize(static_cast<size_t>(got));
  eof_ = piece_.size() < kHead;
  const auto first = piece_.empty() ? uint8_t{0} : static_cast<uint8_t>(piece_[0]);
  const bool cipherLike = first >= 0x40 && first <= 0xBF;
  if (!cipherLike) {
    if (StartsLikeXml(piece_)) return QzlForm::PlainXml;
    if (piece_.size() < kHead) return QzlForm::Invalid;
    // Only white space and null bytes so far: plain when '<' follows them.
    std::string more(kCipherPiece, '\0');
    for (;;) {
      const long long n = file_.Read(more.data(), more.size());
      if (n <= 0) return n < 0 ? QzlForm::Unreadable : QzlForm::Invalid;
      more.resize(static_cast<size_t>(n));
      for (char c : more) {
        if (c == '<') return QzlForm::PlainXml;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0') return QzlForm::Invalid;
      }
    }
  }
  cipher_ = std::make_unique<QZRSAEncrypt>(QzlCipherKey());
  cipher_->UnitBytes();  // its tables made here, before two threads share it
  return QzlForm::Cipher;
}

bool TQzlReader::Decipher(std::wstring& text) {
  const std::string_view all(piece_);
  if (all.size() < kCipherPiece / 2) return cipher_->DecryptUtf16lePiece(all, text, pending_, eof_);
  // The two halves side by side; the first one's high surrogate at its end
  // then pairs with the second one's first unit, as deciphered in one.
  const size_t half = all.size() / 2 / 4 * 4;
  std::wstring second;
  uint32_t secondPending = 0;
  bool secondOk = false;
  std::thread helper(
      [&] { secondOk = cipher_->DecryptUtf16lePiece(all.substr(half), second, secondPending, eof_); });
  const bool firstOk = cipher_->DecryptUtf16lePiece(all.substr(0, half), text, pending_, false);
  helper.join();
  if (!firstOk || !secondOk) return false;
  size_t from = 0;
  if (pending_) {
    const uint32_t low = second.empty() ? 0 : static_cast<uint32_t>(second[0]);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      text += static_cast<wchar_t>(0x10000 + ((pending_ - 0xD800) << 10) + (low - 0xDC00));
      from = 1;
    } else {
      text += static_cast<wchar_t>(pending_);  // lone surrogates kept as code units
    }
  }
  text.append(second, from, std::wstring::npos);
  pending_ = secondPending;
  return true;
}

bool TQzlReader::Next(std::wstring& text) {
  text.clear();
  if (!cipher_) return false;
  if (done_) return true;
  // Each piece is filled to its size (the first one holds the head Open
  // read), so only the end of the file gives a shorter one.
  if (!eof_) {
    const size_t have = piece_.size();
    piece_.resize(kCipherPiece);
    const long long n = file_.Read(piece_.data() + have, kCipherPiece - have);
    if (n < 0) return false;
    piece_.resize(have + static_cast<size_t>(n));
    eof_ = piece_.size() < kCipherPiece;
  }
  // Every byte is checked as it is deciphered; a cipher text holds no null
  // unit, so none ends it early.
  if (!Decipher(text)) return false;
  done_ = eof_;
  piece_.clear();
  return true;
}

bool IsWellFormedXml(const CString& xml) {
  CoInitialize(nullptr);
  IXMLDOMDocument2Ptr doc;
  if (FAILED(doc.CreateInstance(CLSID_DOMDocument60))) return false;
  try {
    doc->Putasync(VARIANT_FALSE);
    doc->PutvalidateOnParse(VARIANT_TRUE);
    return doc->loadXML(_bstr_t(xml.str())) == VARIANT_TRUE;
  } catch (const _com_error&) {
    return false;
  }
}

void ReportInvalidModelFile(const CString& path) {
  acutPrintf(L"\n文件 %s 不是有效的模型文件!", path.GetString());
}
