/*
 * Wraps a std::wstring in the string interface that class library code expects. Indexes and
 * lengths are int on the outside, while storage, copying and growth are left to the wrapped
 * string. The inline members that take text accept a null pointer as empty text, and the editing
 * methods that return CString& work in place so that calls can be chained.
 */
#pragma once
// The class library's wide string.
#include <compare>
#include <string>
#include <string_view>
#include "win/types.h"

class CString {
 public:
  CString() = default;
  CString(const wchar_t* text) : s_(text ? text : L"") {}
  // Copies exactly `length` characters, including embedded nulls, so `length` must not be negative
  // or exceed what `text` holds.
  CString(const wchar_t* text, int length) : s_(text ? std::wstring(text, length) : std::wstring()) {}
  CString(const std::wstring& text) : s_(text) {}
  CString(std::wstring&& text) : s_(std::move(text)) {}
  // A repeat count of zero or less gives an empty string; CString(L'-', 3) gives "---".
  CString(wchar_t ch, int repeat = 1) : s_(repeat > 0 ? repeat : 0, ch) {}

  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  // Goes through at(), so a negative index or one equal to GetLength() throws std::out_of_range;
  // the terminator cannot be read this way.
  wchar_t GetAt(int i) const { return s_.at(i); }
  void SetAt(int i, wchar_t ch) { s_.at(i) = ch; }
  wchar_t operator[](int i) const { return s_.at(i); }
  // The pointer belongs to this string and is good only until the string changes or is destroyed.
  operator const wchar_t*() const { return s_.c_str(); }
  const wchar_t* GetString() const { return s_.c_str(); }
  const std::wstring& str() const { return s_; }

  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  int Find(wchar_t ch, int start = 0) const;
  int Find(const wchar_t* sub, int start = 0) const;
  int ReverseFind(wchar_t ch) const;
  int FindOneOf(const wchar_t* set) const;
  int Replace(const wchar_t* from, const wchar_t* to);
  int Replace(wchar_t from, wchar_t to);
  int Remove(wchar_t ch);
  int Insert(int index, const wchar_t* text);
  int Delete(int index, int count = 1);
  CString& MakeUpper();
  CString& MakeLower();
  CString& Trim();
  CString& Trim(const wchar_t* set);
  CString& TrimLeft();
  CString& TrimLeft(const wchar_t* set);
  CString& TrimRight();
  CString& TrimRight(const wchar_t* set);
  int Compare(const wchar_t* other) const { return s_.compare(other ? other : L""); }
  int CompareNoCase(const wchar_t* other) const;
  // `start` carries the position between calls: begin with 0, pass the same variable again, and
  // stop once it is -1.
  CString Tokenize(const wchar_t* delims, int& start) const;
  CString SpanExcluding(const wchar_t* set) const;

  // Variable arguments get no implicit conversion to a pointer, so pass GetString() for %s.
  void Format(const wchar_t* format, ...);
  void AppendFormat(const wchar_t* format, ...);

  wchar_t* GetBuffer(int minLength = 0);
  // Call it after writing through GetBuffer and before other methods; -1 takes the length up to
  // the terminator, so the text must have one.
  void ReleaseBuffer(int newLength = -1);

  CString& operator=(const wchar_t* text) { s_ = text ? text : L""; return *this; }
  CString& operator+=(const CString& other) { s_ += other.s_; return *this; }
  CString& operator+=(const wchar_t* text) { if (text) s_ += text; return *this; }
  CString& operator+=(wchar_t ch) { s_ += ch; return *this; }

  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString& a, const wchar_t* b) { return CString(a.s_ + (b ? b : L"")); }
  friend CString operator+(const wchar_t* a, const CString& b) { return CString((a ? a : L"") + b.s_); }
  friend CString operator+(const CString& a, wchar_t b) { return CString(a.s_ + b); }
  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  // Taking the pointer type directly makes this compare characters rather than the addresses
  // CString converts to. A null pointer equals an empty string.
  friend bool operator==(const CString& a, const wchar_t* b) { return a.s_ == (b ? b : L""); }
  friend bool operator!=(const CString& a, const CString& b) { return a.s_ != b.s_; }
  friend bool operator!=(const CString& a, const wchar_t* b) { return !(a == b); }
  friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }
  // Without it, pairs and tuples holding a CString compare the pointers it
  // converts to.
  friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.s_ <=> b.s_; }

 private:
  std::wstring s_;
};
