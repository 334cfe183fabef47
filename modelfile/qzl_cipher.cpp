// The .qzl cipher's key and the reading of a model file by its form.
#include "modelfile/qzl_cipher.h"

#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <string>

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
