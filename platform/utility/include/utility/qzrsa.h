#pragma once
// The package's file cipher: RSA over the small modulus that the key's two
// primes form, applied to each UTF-16 code unit of a text. It hides the
// model file from casual reading; with its key a setting, it is no secret.
//
// Cipher text form: each code unit becomes one value below the modulus,
// written as two cipher units of 14 bits each (high half first). A cipher
// unit is 0x4040 + (high 7 bits << 8) + low 7 bits, so both of its bytes lie
// in 0x40..0xBF: a cipher text never holds U+0000, a surrogate, a BOM,
// white space or '<', and a file holding one (UTF-16LE) never starts like
// XML in any encoding. That is how a reader tells the two forms apart.
#include <memory>
#include <string>
#include <string_view>

#include "win/cstring.h"
#include "win/types.h"

class QZRSAEncrypt {
 public:
  // First prime, second prime, first (public) exponent, second (private)
  // exponent, modulus.
  struct KEY {
    int32_t p = 0;
    int32_t q = 0;
    int32_t e = 0;
    int32_t d = 0;
    int32_t n = 0;
  };

  explicit QZRSAEncrypt(const KEY& key);
  ~QZRSAEncrypt();
  QZRSAEncrypt(const QZRSAEncrypt&) = delete;
  QZRSAEncrypt& operator=(const QZRSAEncrypt&) = delete;

  // False when the key cannot encipher code units in this form: both
  // factors prime and distinct, modulus = their product, 65536 <= modulus
  // < 2^28, and the exponents inverse to each other.
  bool IsValid() const { return valid_; }

  // False (and `out` empty) with an invalid key.
  bool EncryptWithPubKey_MULTI(const CString& text, CString& out) const;
  // False (and `out` empty) with an invalid key or when `cipher` is not a
  // cipher text of this key; a terminating U+0000 ends the cipher text.
  bool DecryptWithPriKey_MULTI(const CString& cipher, CString& out) const;
  // The same cipher text as EncryptWithPubKey_MULTI, written straight as
  // UTF-16LE bytes (four per code unit) into `out`.
  bool EncryptToUtf16le(std::wstring_view text, std::string& out) const;
  // DecryptWithPriKey_MULTI of a cipher text given as UTF-16LE bytes.
  bool DecryptUtf16le(std::string_view bytes, std::wstring& out) const;
  // The same, a cipher text read piece by piece: each piece (four bytes a
  // unit, no terminator) appends its text to `out`. `pending` starts at 0
  // and carries a high surrogate to the next piece; `last` puts a lone one
  // at the end. False on a piece that is no cipher text of this key.
  bool DecryptUtf16lePiece(std::string_view bytes, std::wstring& out, uint32_t& pending, bool last) const;

  // The cipher text of each UTF-16 code unit as its four UTF-16LE bytes
  // (65536 × 4), for encipherers of other forms of text; null with an
  // invalid key.
  const uint8_t* UnitBytes() const;

  // Whether the text (wide units, or UTF-16LE bytes) has the cipher form:
  // not empty, and every unit a cipher unit.
  static bool IsCipherText(std::wstring_view units);
  static bool IsCipherBytes(std::string_view bytes);

 private:
  struct Tables;
  const Tables& Get() const;
  KEY key_;
  bool valid_ = false;
  mutable std::shared_ptr<const Tables> tables_;
};
