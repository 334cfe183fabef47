/*
 * Implements CString on top of a std::wstring member. Positions and counts are ints in the
 * interface, so the methods clamp or check them before they reach the standard string, and npos
 * comes back as -1. Null text arguments are mostly read as empty. Editing methods change the
 * string in place, while the extracting ones return a new CString.
 */
#include "win/cstring.h"

#include <cstdarg>
#include <cwchar>

#include "win/format.h"
#include "win/wstr.h"

namespace {
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
const wchar_t* kBlanks = L" \t\r\n\v\f";
}  // namespace

CString CString::Left(int count) const { return CString(s_.substr(0, Clamp(count, 0, GetLength()))); }

// The count is clamped first, so the subtraction cannot wrap below zero: "abc" with 2 starts at 3
// - 2 = 1 and gives "bc".
CString CString::Right(int count) const {
  int n = Clamp(count, 0, GetLength());
  return CString(s_.substr(s_.size() - n));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  // The start must be clamped before the count, whose limit depends on it; substr throws on a
  // start past the end. For "abcdef", Mid(4, 10) becomes start 4, count 2: "ef".
  first = Clamp(first, 0, GetLength());
  count = Clamp(count, 0, GetLength() - first);
  return CString(s_.substr(first, count));
}

int CString::Find(wchar_t ch, int start) const {
  if (start < 0 || start > GetLength()) return -1;
  size_t p = s_.find(ch, start);
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const wchar_t* sub, int start) const {
  if (!sub || start < 0 || start > GetLength()) return -1;
  size_t p = s_.find(sub, start);
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(wchar_t ch) const {
  size_t p = s_.rfind(ch);
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const wchar_t* set) const {
  size_t p = s_.find_first_of(set ? set : L"");
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(const wchar_t* from, const wchar_t* to) {
  // An empty search text would match at every position.
  if (!from || !*from) return 0;
  // Copies are taken because either argument may point into this very string, which the loop
  // changes.
  std::wstring f(from), t(to ? to : L"");
  int count = 0;
  size_t pos = 0;
  while ((pos = s_.find(f, pos)) != std::wstring::npos) {
    s_.replace(pos, f.size(), t);
    // Steps over the inserted text, so replacing "a" with "aa" ends instead of matching its own
    // output.
    pos += t.size();
    ++count;
  }
  return count;
}

int CString::Replace(wchar_t from, wchar_t to) {
  int count = 0;
  for (auto& ch : s_)
    if (ch == from) { ch = to; ++count; }
  return count;
}

int CString::Remove(wchar_t ch) {
  size_t before = s_.size();
  std::erase(s_, ch);
  return static_cast<int>(before - s_.size());
}

int CString::Insert(int index, const wchar_t* text) {
  index = Clamp(index, 0, GetLength());
  s_.insert(index, text ? text : L"");
  return GetLength();
}

int CString::Delete(int index, int count) {
  // A count that runs past the end is cut there by erase; an index outside the text changes
  // nothing.
  if (index >= 0 && index < GetLength() && count > 0) s_.erase(index, count);
  return GetLength();
}

CString& CString::MakeUpper() { s_ = win::ToUpper(s_); return *this; }
CString& CString::MakeLower() { s_ = win::ToLower(s_); return *this; }
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(const wchar_t* set) { return TrimRight(set).TrimLeft(set); }
CString& CString::TrimLeft() { return TrimLeft(kBlanks); }
CString& CString::TrimRight() { return TrimRight(kBlanks); }

CString& CString::TrimLeft(const wchar_t* set) {
  size_t p = s_.find_first_not_of(set ? set : L"");
  // Text made up wholly of characters from the set has no first character to keep, so all of it
  // goes.
  s_.erase(0, p == std::wstring::npos ? s_.size() : p);
  return *this;
}

CString& CString::TrimRight(const wchar_t* set) {
  size_t p = s_.find_last_not_of(set ? set : L"");
  // For "ab  " the last kept index is 1, so erasing starts at 2.
  s_.erase(p == std::wstring::npos ? 0 : p + 1);
  return *this;
}

int CString::CompareNoCase(const wchar_t* other) const { return win::CompareNoCase(s_, other ? other : L""); }

// Runs of delimiters count as one and give no empty tokens. With "a,,b" and ",", start goes from 0
// to 2 and yields "a", then to 4 and yields "b"; the next call sets start to -1, the sign to stop.
CString CString::Tokenize(const wchar_t* delims, int& start) const {
  if (start < 0) return CString();
  std::wstring d(delims ? delims : L"");
  size_t b = s_.find_first_not_of(d, start);
  if (b == std::wstring::npos) { start = -1; return CString(); }
  size_t e = s_.find_first_of(d, b);
  if (e == std::wstring::npos) e = s_.size();
  start = static_cast<int>(e == s_.size() ? e : e + 1);
  return CString(s_.substr(b, e - b));
}

CString CString::SpanExcluding(const wchar_t* set) const {
  size_t p = s_.find_first_of(set ? set : L"");
  return CString(s_.substr(0, p));
}

void CString::Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  // The new text is complete before s_ is assigned, so the string's own content may be among the
  // arguments.
  s_ = win::VFormat(format, args);
  va_end(args);
}

void CString::AppendFormat(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  s_ += win::VFormat(format, args);
  va_end(args);
}

// The pointer holds until the string next changes. Until ReleaseBuffer is called the length stays
// at the enlarged size, padding included.
wchar_t* CString::GetBuffer(int minLength) {
  if (minLength > GetLength()) s_.resize(minLength);
  return s_.data();
}

void CString::ReleaseBuffer(int newLength) {
  // A negative length means up to the first null: after GetBuffer(260) and writing "abc", the
  // length becomes 3. An explicit length can shorten the string but not extend it.
  if (newLength < 0) newLength = static_cast<int>(wcsnlen(s_.c_str(), s_.size()));
  s_.resize(Clamp(newLength, 0, GetLength()));
}
