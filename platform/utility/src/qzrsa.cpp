#include "utility/qzrsa.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "win/wstr.h"

namespace {
constexpr uint32_t kUnitBase = 0x4040;
constexpr int kTableBits = 17;  // twice the 65536 entries of the inverse table

bool IsPrime(int64_t v) {
  if (v < 2) return false;
  for (int64_t k = 2; k * k <= v; ++k)
    if (v % k == 0) return false;
  return true;
}

// Square and multiply, lowest bit first: exponent 5, binary 101, multiplies in base and base^4 and
// skips base^2. The modulus must not be 0.
uint64_t PowMod(uint64_t base, uint64_t exponent, uint64_t modulus) {
  uint64_t result = 1 % modulus;
  base %= modulus;
  while (exponent) {
    if (exponent & 1) result = result * base % modulus;  // both below 2^28
    base = base * base % modulus;
    exponent >>= 1;
  }
  return result;
}

// Splits 14 bits into two groups of seven, one per byte, each raised by 0x40. 200 is 1 * 128 + 72
// and becomes 0x4188; the largest digit, 16383, becomes 0xBFBF.
inline wchar_t Unit(uint32_t digit14) {
  return static_cast<wchar_t>(kUnitBase + ((digit14 >> 7) << 8) + (digit14 & 0x7F));
}

// The 14-bit digit of a cipher unit, or -1 when it is none.
inline int32_t Digit(uint32_t unit) {
  uint32_t hi = unit >> 8, lo = unit & 0xFF;
  // Without this test the subtractions below would wrap for a smaller byte.
  if (unit > 0xFFFF || hi < 0x40 || hi > 0xBF || lo < 0x40 || lo > 0xBF) return -1;
  return static_cast<int32_t>(((hi - 0x40) << 7) | (lo - 0x40));
}

inline uint32_t Slot(uint32_t value) { return (value * 2654435761u) >> (32 - kTableBits); }
}  // namespace

// Code unit -> cipher value, and the way back through an open-addressed
// table of the 65536 cipher values.
struct QZRSAEncrypt::Tables {
  std::vector<uint32_t> forward;
  std::vector<uint8_t> bytes;  // per code unit, its two cipher units as UTF-16LE
  std::vector<uint32_t> keys;  // cipher value + 1; 0 is a free slot
  std::vector<uint16_t> values;
  uint64_t serial = 0;  // tells tables apart (their memory may be reused)
};

QZRSAEncrypt::QZRSAEncrypt(const KEY& key) : key_(key) {
  int64_t p = key.p, q = key.q, n = key.n;
  // The bounds on n serve the tables: from 65536 up every code unit is its own residue, and below
  // 2^28 a cipher value fits two 14-bit digits.
  if (p == q || !IsPrime(p) || !IsPrime(q) || p * q != n || n < 65536 || n >= (int64_t{1} << 28) || key.e <= 0 ||
      key.d <= 0)
    return;
  int64_t lambda = std::lcm(p - 1, q - 1);
  // With e * d congruent to 1 modulo lambda, raising to e is one-to-one on the residues, so no two
  // code units share a cipher value. For p = 257 and q = 263 lambda is 33536; e = 3 and d = 11179
  // give 33537, which leaves 1.
  valid_ = (key.e % lambda) * (key.d % lambda) % lambda == 1;
}

QZRSAEncrypt::~QZRSAEncrypt() = default;

const QZRSAEncrypt::Tables& QZRSAEncrypt::Get() const {
  if (tables_) return *tables_;
  // The tables of the key last used are kept: the module enciphers every
  // file with one key, and each cipher object would build them anew.
  static std::mutex mutex;
  static KEY lastKey;
  static std::shared_ptr<const Tables> last;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (last && lastKey.e == key_.e && lastKey.n == key_.n) tables_ = last;
  }
  if (!tables_) {
    auto t = std::make_shared<Tables>();
    static std::atomic<uint64_t> made{0};
    t->serial = ++made;
    t->forward.resize(65536);
    t->bytes.resize(size_t{4} * 65536);
    t->keys.assign(size_t{1} << kTableBits, 0);
    t->values.assign(size_t{1} << kTableBits, 0);
    const uint32_t mask = (1u << kTableBits) - 1;
    for (uint32_t m = 0; m < 65536; ++m) {
      uint32_t c = static_cast<uint32_t>(PowMod(m, static_cast<uint64_t>(key_.e), static_cast<uint64_t>(key_.n)));
      t->forward[m] = c;
      const uint32_t hi = Unit(c >> 14), lo = Unit(c & 0x3FFF);
      const uint8_t four[4] = {static_cast<uint8_t>(hi), static_cast<uint8_t>(hi >> 8), static_cast<uint8_t>(lo),
                               static_cast<uint8_t>(lo >> 8)};
      std::memcpy(&t->bytes[size_t{4} * m], four, 4);
      uint32_t s = Slot(c);
      while (t->keys[s]) s = (s + 1) & mask;
      t->keys[s] = c + 1;
      t->values[s] = static_cast<uint16_t>(m);
    }
    tables_ = t;
    std::lock_guard<std::mutex> lock(mutex);
    lastKey = key_;
    last = std::move(t);
  }
  return *tables_;
}

const uint8_t* QZRSAEncrypt::UnitBytes() const { return valid_ ? Get().bytes.data() : nullptr; }

bool QZRSAEncrypt::EncryptWithPubKey_MULTI(const CString& text, CString& out) const {
  out.Empty();
  if (!valid_) return false;
  const Tables& t = Get();
  const std::wstring& in = text.str();
  size_t units = in.size();
  // The count must follow the same ranges as the writing loop, because put stores through a raw
  // pointer with no bound check.
  for (wchar_t ch : in)
    if (static_cast<uint32_t>(ch) > 0xFFFF && static_cast<uint32_t>(ch) <= 0x10FFFF) ++units;  // a surrogate pair
  std::wstring cipher(units * 2, L'\0');
  wchar_t* dst = cipher.data();
  auto put = [&](uint32_t unit) {
    uint32_t c = t.forward[unit];
    *dst++ = Unit(c >> 14);
    *dst++ = Unit(c & 0x3FFF);
  };
  for (wchar_t ch : in) {
    uint32_t cp = static_cast<uint32_t>(ch);
    if (cp <= 0xFFFF) {
      put(cp);
    } else if (cp <= 0x10FFFF) {
      // U+1F600 less 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(0xFFFD);  // no such character
    }
  }
  out = CString(std::move(cipher));
  return true;
}

bool QZRSAEncrypt::DecryptWithPriKey_MULTI(const CString& cipher, CString& out) const {
  out.Empty();
  if (!valid_) return false;
  const std::wstring& all = cipher.str();
  size_t length = all.find(L'\0');
  if (length == std::wstring::npos) length = all.size();
  // Two cipher units carry one code unit, so an odd count cannot be whole. Empty input passes and
  // decrypts to empty text.
  if (length % 2) return false;
  const Tables& t = Get();
  const uint32_t mask = (1u << kTableBits) - 1;
  std::u16string units(length / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    int32_t hi = Digit(static_cast<uint32_t>(all[2 * i])), lo = Digit(static_cast<uint32_t>(all[2 * i + 1]));
    if (hi < 0 || lo < 0) return false;
    uint32_t c = (static_cast<uint32_t>(hi) << 14) | static_cast<uint32_t>(lo);
    uint32_t s = Slot(c);
    while (t.keys[s] && t.keys[s] != c + 1) s = (s + 1) & mask;
    if (!t.keys[s]) return false;  // not the image of a code unit under this key
    units[i] = t.values[s];
  }
  out = CString(win::WideFromU16(units));
  return true;
}

bool QZRSAEncrypt::EncryptToUtf16le(std::wstring_view text, std::string& out) const {
  out.clear();
  if (!valid_) return false;
  const uint8_t* table = Get().bytes.data();
  // Four bytes a character; the first surrogate pair makes room for every
  // character after it to be a pair too (not counted first).
  out.resize(text.size() * 4);
  char* dst = out.data();
  char* end = dst + out.size();
  for (size_t i = 0; i < text.size(); ++i) {
    const uint32_t cp = static_cast<uint32_t>(text[i]);
    if (cp <= 0xFFFF) {
      std::memcpy(dst, table + size_t{4} * cp, 4);
      dst += 4;
    } else if (cp <= 0x10FFFF) {
      // Three characters start with 12 bytes; if the first is a pair, 16 are asked for and the
      // buffer grows to 28, enough for three pairs.
      if (static_cast<size_t>(end - dst) < (text.size() - i) * 4 + 4) {
        const size_t at = static_cast<size_t>(dst - out.data());
        out.resize(out.size() + (text.size() - i) * 4 + 4);
        dst = out.data() + at;
        end = out.data() + out.size();
      }
      std::memcpy(dst, table + size_t{4} * (0xD800 + ((cp - 0x10000) >> 10)), 4);
      std::memcpy(dst + 4, table + size_t{4} * (0xDC00 + ((cp - 0x10000) & 0x3FF)), 4);
      dst += 8;
    } else {
      std::memcpy(dst, table + size_t{4} * 0xFFFD, 4);  // no such character
      dst += 4;
    }
  }
  out.resize(static_cast<size_t>(dst - out.data()));
  return true;
}

bool QZRSAEncrypt::DecryptUtf16le(std::string_view bytes, std::wstring& out) const {
  out.clear();
  if (!valid_) return false;
  // A terminating U+0000 ends the cipher text, as in the wide form.
  size_t length = bytes.size() / 2 * 2;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    if (bytes[i] == 0 && bytes[i + 1] == 0) {
      length = i;
      break;
    }
  std::wstring text;
  text.reserve(length / 4);
  uint32_t pending = 0;
  if (!DecryptUtf16lePiece(bytes.substr(0, length), text, pending, true)) return false;
  out = std::move(text);
  return true;
}

bool QZRSAEncrypt::DecryptUtf16lePiece(std::string_view bytes, std::wstring& text, uint32_t& pending,
                                       bool last) const {
  if (!valid_ || bytes.size() % 4) return false;
  const Tables& t = Get();
  const uint32_t mask = (1u << kTableBits) - 1;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t length = bytes.size();
  // The four bytes of the code units met last, by a hash of them: a text
  // uses few characters, most of them over and over.
  struct Recent {
    uint32_t word = 0;  // no cipher unit's bytes are all zero
    uint16_t unit = 0;
  };
  static thread_local Recent recentUnits[4096];
  static thread_local uint64_t recentOf = 0;
  Recent* recent = recentUnits;  // the thread's own, looked up once
  if (recentOf != t.serial) {
    for (size_t k = 0; k < 4096; ++k) recent[k] = Recent();
    recentOf = t.serial;
  }
  text.reserve(text.size() + length / 4);
  for (size_t i = 0; i < length; i += 4) {
    uint32_t word;
    std::memcpy(&word, p + i, 4);
    Recent& seen = recent[(word * 2654435761u) >> 20];
    uint32_t u;
    if (seen.word == word) {
      u = seen.unit;
    } else {
      int32_t hi = Digit(p[i] | (uint32_t{p[i + 1]} << 8)), lo = Digit(p[i + 2] | (uint32_t{p[i + 3]} << 8));
      if (hi < 0 || lo < 0) return false;
      uint32_t c = (static_cast<uint32_t>(hi) << 14) | static_cast<uint32_t>(lo);
      uint32_t s = Slot(c);
      while (t.keys[s] && t.keys[s] != c + 1) s = (s + 1) & mask;
      if (!t.keys[s]) return false;  // not the image of a code unit under this key
      u = t.values[s];
      seen.word = word;
      seen.unit = static_cast<uint16_t>(u);
    }
    if (pending) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        text += static_cast<wchar_t>(0x10000 + ((pending - 0xD800) << 10) + (u - 0xDC00));
        pending = 0;
        continue;
      }
      text += static_cast<wchar_t>(pending);  // lone surrogates kept as code units
      pending = 0;
    }
    if (u >= 0xD800 && u <= 0xDBFF) pending = u;
    else text += static_cast<wchar_t>(u);
  }
  if (last && pending) {
    text += static_cast<wchar_t>(pending);
    pending = 0;
  }
  return true;
}

// Checks the alphabet, not the length or the key, so true does not promise that decryption
// succeeds.
bool QZRSAEncrypt::IsCipherText(std::wstring_view units) {
  if (units.empty()) return false;
  for (wchar_t u : units)
    if (Digit(static_cast<uint32_t>(u)) < 0) return false;
  return true;
}

bool QZRSAEncrypt::IsCipherBytes(std::string_view bytes) {
  if (bytes.empty() || bytes.size() % 2) return false;
  for (char b : bytes) {
    // As a signed char, a byte from 0x80 up would be negative and fail the lower bound.
    auto v = static_cast<uint8_t>(b);
    if (v < 0x40 || v > 0xBF) return false;
  }
  return true;
}
