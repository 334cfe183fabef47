/*
 * Gives the kernel its own string type on top of CString, plus an ordered list of such strings
 * that allows duplicates and is searched by text.
 */
#pragma once
// The kernel's wide strings.
#include <vector>

#include "win/cstring.h"

class TWCString : public CString {
 public:
  using CString::CString;
  TWCString() = default;
  TWCString(const CString& s) : CString(s) {}
};

class TWCStringList {
 public:
  int GetCount() const { return static_cast<int>(items_.size()); }
  void Add(const TWCString& s) { items_.push_back(s); }
  // at() throws std::out_of_range for a bad index, a negative one included.
  const TWCString& operator[](int i) const { return items_.at(i); }
  TWCString& operator[](int i) { return items_.at(i); }
  void RemoveAll() { items_.clear(); }
  int Find(const wchar_t* s) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i] == s) return static_cast<int>(i);
    return -1;
  }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<TWCString> items_;
};
