// DXF group types, the filer helpers, the in-memory filer, result-buffer
// conversion and wildcard matching.
#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "db_internal.h"
#include "win/wstr.h"

namespace {
// The tests run in order and the first match wins, so a code that also lies in a wider range must
// be caught earlier. Code 5 is a handle although 0 to 9 are strings; with the two tests swapped it
// would be read as text.
DxfKind KindOfCode(int c) {
  if (c == 310 || c == 1004) return DxfKind::kBinary;
  if (c == 5 || c == 105 || (c >= 320 && c <= 369) || (c >= 390 && c <= 399) || (c >= 480 && c <= 481) || c == 1005)
    return DxfKind::kHandle;
  if ((c >= 0 && c <= 9) || c == 100 || c == 102 || (c >= 300 && c <= 309) || (c >= 410 && c <= 419) ||
      (c >= 430 && c <= 439) || (c >= 470 && c <= 479) || c == 999 || (c >= 1000 && c <= 1003) || (c >= 1006 && c <= 1009) ||
      c == -1 || c == -2 || c == -3 || c == -4)
    return DxfKind::kString;
  // Must stay ahead of the real ranges, which contain these codes: 10 lies in 10 to 59. Tested
  // later, a point would become a single real and lose its y and z in comparison and conversion.
  if (DxfIsPointCode(c)) return DxfKind::kPoint;
  if ((c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) || (c >= 460 && c <= 469) ||
      (c >= 1010 && c <= 1059))
    return DxfKind::kReal;
  if ((c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 289) || (c >= 370 && c <= 389) ||
      (c >= 400 && c <= 409) || (c >= 1060 && c <= 1070))
    return DxfKind::kInt16;
  if ((c >= 90 && c <= 99) || (c >= 420 && c <= 429) || (c >= 440 && c <= 449) || c == 1071) return DxfKind::kInt32;
  if ((c >= 160 && c <= 169) || (c >= 450 && c <= 459)) return DxfKind::kInt64;
  if (c >= 290 && c <= 299) return DxfKind::kBool;
  // Codes outside all the ranges, such as 311 or 1072, are treated as text.
  return DxfKind::kString;
}
}  // namespace

DxfKind DxfKindOf(int c) {
  // Asked for every group read and written: the codes in use from a table.
  static const auto table = [] {
    // 1072 entries cover codes 0 to 1071, the highest code with a rule of its own. The table is
    // filled once, on the first call, and is read-only afterwards.
    std::array<DxfKind, 1072> t{};
    for (int k = 0; k < static_cast<int>(t.size()); ++k) t[static_cast<size_t>(k)] = KindOfCode(k);
    return t;
  }();
  // Negative codes and those above 1071 have no entry and must not index the table; they go
  // through the tests each time.
  if (c >= 0 && c < static_cast<int>(table.size())) return table[static_cast<size_t>(c)];
  return KindOfCode(c);
}

bool DxfIsPointCode(int c) {
  return (c >= 10 && c <= 18) || (c >= 110 && c <= 112) || (c >= 210 && c <= 213) || (c >= 1010 && c <= 1013);
}

double host::DxfDegrees(double radians, double degreesRead) {
  if (DxfRadians(degreesRead) == radians) return degreesRead;
  const double near = radians * 180.0 / M_PI;
  if (!std::isfinite(near)) return near;
  double best = near;
  size_t shortest = SIZE_MAX;
  double up = near, down = near;
  for (int step = 0; step <= 4; ++step) {
    for (double c : {up, down}) {
      char text[32];
      auto r = std::to_chars(text, text + sizeof text, c);
      const size_t length = static_cast<size_t>(r.ptr - text);
      if (DxfRadians(c) == radians && length < shortest) {
        best = c;
        shortest = length;
      }
    }
    up = std::nextafter(up, HUGE_VAL);
    down = std::nextafter(down, -HUGE_VAL);
  }
  return best;
}

// Only the field that the kind selects is compared, so leftovers in the other fields and the flat
// mark make no difference. Reals are compared exactly, without a tolerance.
bool AcDbDxfGroup::operator==(const AcDbDxfGroup& o) const {
  if (code != o.code) return false;
  switch (kind()) {
    case DxfKind::kString:
    case DxfKind::kBinary: return text == o.text;
    case DxfKind::kReal: return real[0] == o.real[0];
    case DxfKind::kPoint: return real[0] == o.real[0] && real[1] == o.real[1] && real[2] == o.real[2];
    // Handles, all integer widths and bools share the integer field.
    default: return integer == o.integer;
  }
}

// The write helpers fill one field and pass the group to writeItem of the concrete filer. The code
// is not checked against the type: readers choose the field by the kind, so a caller must pair a
// text code with this helper, a real code with writeDouble and so on.
Acad::ErrorStatus AcDbDxfFiler::writeString(int code, std::wstring_view text) {
  AcDbDxfGroup g;
  g.code = code;
  g.text = text;
  return writeItem(g);
}

Acad::ErrorStatus AcDbDxfFiler::writeDouble(int code, double value) {
  AcDbDxfGroup g;
  g.code = code;
  g.real[0] = value;
  return writeItem(g);
}

Acad::ErrorStatus AcDbDxfFiler::writeInt16(int code, int16_t value) {
  AcDbDxfGroup g;
  g.code = code;
  g.integer = value;
  return writeItem(g);
}

Acad::ErrorStatus AcDbDxfFiler::writeInt32(int code, int32_t value) {
  AcDbDxfGroup g;
  g.code = code;
  g.integer = value;
  return writeItem(g);
}

Acad::ErrorStatus AcDbDxfFiler::writeInt64(int code, int64_t value) {
  AcDbDxfGroup g;
  g.code = code;
  g.integer = value;
  return writeItem(g);
}

Acad::ErrorStatus AcDbDxfFiler::writeBool(int code, bool value) {
  AcDbDxfGroup g;
  g.code = code;
  g.integer = value ? 1 : 0;
  return writeItem(g);
}

Acad::ErrorStatus AcDbDxfFiler::writePoint3d(int code, const AcGePoint3d& p) {
  AcDbDxfGroup g;
  g.code = code;
  g.real[0] = p.x;
  g.real[1] = p.y;
  g.real[2] = p.z;
  return writeItem(g);
}

Acad::ErrorStatus AcDbDxfFiler::writePoint2d(int code, const AcGePoint2d& p) {
  AcDbDxfGroup g;
  g.code = code;
  g.real[0] = p.x;
  g.real[1] = p.y;
  // Marks a group in which only x and y were given.
  g.flat = true;
  return writeItem(g);
}

Acad::ErrorStatus AcDbDxfFiler::writeVector3d(int code, const AcGeVector3d& v) {
  return writePoint3d(code, AcGePoint3d(v.x, v.y, v.z));
}

// The id goes out as its 64-bit value in the integer field, and objectId takes it back from there.
// The signed cast keeps the bits, so the cast in objectId restores the value.
Acad::ErrorStatus AcDbDxfFiler::writeObjectId(int code, const AcDbObjectId& id) {
  AcDbDxfGroup g;
  g.code = code;
  g.integer = static_cast<int64_t>(id.value());
  return writeItem(g);
}

AcDbObjectId AcDbDxfFiler::objectId(const AcDbDxfGroup& group) const {
  // Goes through idOfHandle so that a filer can translate handles while reading.
  return idOfHandle(static_cast<uint64_t>(group.integer));
}

// Consumes the marker only when it is the expected one. Otherwise the group is put back, and the
// caller can test for another class or read the group as data.
bool AcDbDxfFiler::atSubclassData(const wchar_t* name) {
  AcDbDxfGroup g;
  // Nothing was consumed here, so nothing may be pushed back.
  if (readItem(g) != Acad::eOk) return false;
  if (g.code == 100 && g.text == name) return true;
  pushBackItem();
  return false;
}

// Reads up to the next 100 group, which is put back for the following atSubclassData. False means
// either that marker or a failed read, and after a marker the group argument still holds it.
bool AcDbDxfFiler::nextInSubclass(AcDbDxfGroup& group) {
  if (readItem(group) != Acad::eOk) return false;
  if (group.code == 100) {
    pushBackItem();
    return false;
  }
  return true;
}

// Appends without moving the read cursor, so groups can be written first and then read from the
// start by the same filer.
Acad::ErrorStatus AcDbMemoryDxfFiler::writeItem(const AcDbDxfGroup& group) {
  groups_.push_back(group);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMemoryDxfFiler::readItem(AcDbDxfGroup& group) {
  // At the end neither the group nor the cursor changes. A push back after this failure would
  // therefore repeat the last group.
  if (cursor_ >= groups_.size()) return Acad::eEndOfFile;
  group = groups_[cursor_++];
  return Acad::eOk;
}

void AcDbMemoryDxfFiler::pushBackItem() {
  if (cursor_ > 0) --cursor_;
}

// Without a map a handle is its own id value. With one, the map must be sorted by handle for the
// binary search. Given (16,40) and (32,41), handle 32 yields 41, while handle 20 also lands on the
// entry for 32, fails the comparison and gives a default id.
AcDbObjectId AcDbMemoryDxfFiler::idOfHandle(uint64_t handle) const {
  if (!map_) return AcDbObjectId(db_, handle);
  auto it = std::lower_bound(map_->begin(), map_->end(), std::make_pair(handle, uint64_t(0)));
  if (it == map_->end() || it->first != handle) return AcDbObjectId();
  return AcDbObjectId(db_, it->second);
}

// ---- result buffers ------------------------------------------------------------

namespace host {

// Copies the chain into groups and leaves it with the caller; a null chain gives an empty list.
DxfGroups GroupsFromRb(const resbuf* rb) {
  DxfGroups out;
  for (; rb; rb = rb->rbnext) {
    AcDbDxfGroup g;
    g.code = rb->restype;
    // The code alone decides which member of the value is read, so the buffer must have been
    // filled by the same rule, as RbFromGroups does.
    switch (DxfKindOf(g.code)) {
      case DxfKind::kString: g.text = rb->resval.rstring ? rb->resval.rstring : L""; break;
      case DxfKind::kHandle:
        // Handles are text in the handle groups, entity names elsewhere.
        if (g.code == 5 || g.code == 1005)
          g.integer = static_cast<int64_t>(AcDbHandle(rb->resval.rstring ? rb->resval.rstring : L"").value());
        else
          g.integer = rb->resval.rlname[0];
        break;
      case DxfKind::kBinary: {
        static const wchar_t* hex = L"0123456789ABCDEF";
        for (short i = 0; i < rb->resval.rbinary.clen; ++i) {
          // Where char is signed, a byte such as 0xAF would be negative and the shift would index
          // before the digits. As unsigned it gives 10 and 15, so "AF" is added.
          unsigned char b = static_cast<unsigned char>(rb->resval.rbinary.buf[i]);
          g.text += hex[b >> 4];
          g.text += hex[b & 15];
        }
        break;
      }
      case DxfKind::kPoint:
        for (int i = 0; i < 3; ++i) g.real[i] = rb->resval.rpoint[i];
        break;
      case DxfKind::kReal: g.real[0] = rb->resval.rreal; break;
      case DxfKind::kInt16:
      case DxfKind::kBool: g.integer = rb->resval.rint; break;
      case DxfKind::kInt32: g.integer = rb->resval.rlong; break;
      case DxfKind::kInt64: g.integer = rb->resval.mnLong; break;
    }
    out.push_back(g);
  }
  return out;
}

// The reverse of GroupsFromRb, in the same order. The caller owns the chain and its strings and
// releases it with acutRelRb; an empty list gives null. The flat mark has no place in a result
// buffer and is lost.
resbuf* RbFromGroups(const DxfGroups& groups) {
  resbuf* head = nullptr;
  resbuf* tail = nullptr;
  for (const auto& g : groups) {
    resbuf* rb = acutNewRb(g.code);
    switch (g.kind()) {
      case DxfKind::kString: rb->resval.rstring = acutNewString(g.text.c_str()); break;
      case DxfKind::kHandle:
        if (g.code == 5 || g.code == 1005)
          rb->resval.rstring = acutNewString(AcDbHandle(static_cast<uint64_t>(g.integer)).text().c_str());
        else
          rb->resval.rlname[0] = g.integer;
        break;
      case DxfKind::kBinary: {
        // Two digits make a byte: "0A1F" gives n = 2 and the bytes 0x0A and 0x1F. At least one
        // byte is allocated, since malloc(0) may return null.
        size_t n = g.text.size() / 2;
        rb->resval.rbinary.clen = static_cast<short>(n);
        rb->resval.rbinary.buf = static_cast<char*>(std::malloc(n ? n : 1));
        for (size_t i = 0; i < n; ++i)
          rb->resval.rbinary.buf[i] = static_cast<char>(std::wcstol(g.text.substr(2 * i, 2).c_str(), nullptr, 16));
        break;
      }
      case DxfKind::kPoint:
        for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = g.real[i];
        break;
      case DxfKind::kReal: rb->resval.rreal = g.real[0]; break;
      case DxfKind::kInt16:
      case DxfKind::kBool: rb->resval.rint = static_cast<short>(g.integer); break;
      case DxfKind::kInt32: rb->resval.rlong = static_cast<int32_t>(g.integer); break;
      case DxfKind::kInt64: rb->resval.mnLong = g.integer; break;
    }
    if (tail) tail->rbnext = rb;
    else head = rb;
    tail = rb;
  }
  return head;
}

namespace {
// Matches the whole of t against the pattern from p up to, not including, pe. The end is passed
// along because an alternative is a slice of a longer pattern and has no terminator of its own.
bool MatchOne(const wchar_t* t, const wchar_t* p, const wchar_t* pe) {
  while (p < pe) {
    wchar_t c = *p;
    if (c == L'*') {
      ++p;
      // Tries the rest of the pattern at each remaining position, the end of the text included.
      // For "AB12" and "A*2" it fails at "B12" and "12" and succeeds at "2".
      for (const wchar_t* s = t;; ++s) {
        if (MatchOne(s, p, pe)) return true;
        if (!*s) return false;
      }
    }
    // From here on a pattern element uses up exactly one character. The star is handled above
    // because it may match nothing, as in "AB" against "AB*".
    if (!*t) return false;
    wchar_t tc = static_cast<wchar_t>(std::towupper(*t));
    // Accepts whatever character is there and goes on to the common advance.
    if (c == L'?') {
    } else if (c == L'#') {
      if (!std::iswdigit(*t)) return false;
    } else if (c == L'@') {
      if (!std::iswalpha(*t)) return false;
    } else if (c == L'.') {
      if (std::iswalnum(*t)) return false;
    } else if (c == L'[') {
      const wchar_t* q = p + 1;
      bool negate = q < pe && *q == L'~';
      if (negate) ++q;
      bool hit = false;
      while (q < pe && *q != L']') {
        wchar_t lo = static_cast<wchar_t>(std::towupper(*q));
        wchar_t hi = lo;
        // A dash forms a range only with a character after it that does not close the set; in
        // "[A-]" it stands for itself.
        if (q + 2 < pe && q[1] == L'-' && q[2] != L']') {
          hi = static_cast<wchar_t>(std::towupper(q[2]));
          q += 2;
        }
        if (tc >= lo && tc <= hi) hit = true;
        ++q;
      }
      // In "[~A-C]" the letter b is a hit in a negated set and fails, while d is no hit and
      // passes.
      if (hit == negate) return false;
      // Leaves p on the closing bracket, which the common advance then steps over.
      p = q;
    } else {
      // After a backquote the next character is compared literally, so "`*" matches only a star.
      if (c == L'`' && p + 1 < pe) c = *++p;
      if (static_cast<wchar_t>(std::towupper(c)) != tc) return false;
    }
    ++p;
    ++t;
  }
  return !*t;
}
}  // namespace

bool WcMatch(const std::wstring& text, const std::wstring& pattern) {
  // Alternatives separated by ',' (unless escaped); a leading '~' negates one.
  size_t start = 0;
  // Runs one past the last character so that the final alternative, which has no comma behind it,
  // is tested too. An empty pattern is thus one empty alternative and matches only empty text.
  for (size_t i = 0; i <= pattern.size(); ++i) {
    if (i < pattern.size() && pattern[i] == L'`') {
      // Steps over the escaped character, so "A`,B" stays one alternative. The backquote remains
      // in the slice for MatchOne to interpret.
      ++i;
      continue;
    }
    if (i == pattern.size() || pattern[i] == L',') {
      const wchar_t* p = pattern.c_str() + start;
      const wchar_t* pe = pattern.c_str() + i;
      bool negate = p < pe && *p == L'~';
      if (negate) ++p;
      bool m = MatchOne(text.c_str(), p, pe);
      // The first alternative that holds decides, and a '~' affects its own alternative only: "AB"
      // fails "~A*" but still matches "~A*,AB".
      if (m != negate) return true;
      start = i + 1;
    }
  }
  return false;
}

}  // namespace host
