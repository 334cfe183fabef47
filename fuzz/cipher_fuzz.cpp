// The model file cipher. The first 16 bytes are a key (as settings.ini may
// give any), the rest a text: deciphering any text must not fail unsafely,
// and with a valid key deciphering what was enciphered gives the text back.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "modelfile/qzl_cipher.h"
#include "utility/qzrsa.h"
#include "win/wstr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzfuzz::Init();
  if (size < 16) return 0;
  QZRSAEncrypt::KEY key;
  std::memcpy(&key.p, data, 4);
  std::memcpy(&key.q, data + 4, 4);
  std::memcpy(&key.e, data + 8, 4);
  std::memcpy(&key.d, data + 12, 4);
  key.n = static_cast<int32_t>(static_cast<uint32_t>(key.p) * static_cast<uint32_t>(key.q));
  std::string_view rest(reinterpret_cast<const char*>(data) + 16, size - 16);
  std::wstring units = win::WideFromUtf16le(rest);
  QZRSAEncrypt::IsCipherBytes(rest);
  QZRSAEncrypt::IsCipherText(units);

  static QZRSAEncrypt moduleKey(QzlCipherKey());
  QZRSAEncrypt fuzzKey(key);
  for (const QZRSAEncrypt* cipher : {&moduleKey, &fuzzKey}) {
    CString plain;
    cipher->DecryptWithPriKey_MULTI(CString(units), plain);
    if (!cipher->IsValid()) continue;
    CString enciphered, back;
    if (!cipher->EncryptWithPubKey_MULTI(CString(units), enciphered)) __builtin_trap();
    if (!cipher->DecryptWithPriKey_MULTI(enciphered, back)) __builtin_trap();
    // A U+0000 ends the text: compare up to it.
    std::wstring expected = units.substr(0, units.find(L'\0'));
    if (back.str().substr(0, back.str().find(L'\0')) != expected) __builtin_trap();
    // Deciphered in two pieces, the text is the one deciphered whole.
    std::string bytes;
    if (!cipher->EncryptToUtf16le(expected, bytes)) __builtin_trap();
    const size_t cut = bytes.empty() ? 0 : (data[0] * 4) % (bytes.size() + 4);
    std::wstring pieces;
    uint32_t pending = 0;
    if (!cipher->DecryptUtf16lePiece(std::string_view(bytes).substr(0, cut), pieces, pending, false) ||
        !cipher->DecryptUtf16lePiece(std::string_view(bytes).substr(std::min(cut, bytes.size())), pieces, pending, true))
      __builtin_trap();
    std::wstring whole;
    if (!cipher->DecryptUtf16le(bytes, whole) || whole != pieces) __builtin_trap();
  }
  // A piece of no cipher text fails as the whole does.
  std::wstring partial, whole;
  uint32_t pending = 0;
  const bool cut = rest.size() % 4 == 0 && rest.find('\0') == std::string_view::npos;
  if (cut && moduleKey.DecryptUtf16lePiece(rest, partial, pending, true) != moduleKey.DecryptUtf16le(rest, whole))
    __builtin_trap();
  return 0;
}
