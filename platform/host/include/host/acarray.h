/*
 * Maps the host's array calls onto std::vector, so storage, growth and the lifetime of references
 * follow the vector's rules.
 */
#pragma once
// The host's growable array, a std::vector with the host's method names.
#include <algorithm>
#include <vector>

template <typename T>
class AcArray : public std::vector<T> {
 public:
  using std::vector<T>::vector;
  int length() const { return static_cast<int>(this->size()); }
  int logicalLength() const { return length(); }
  bool isEmpty() const { return this->empty(); }
  // A negative length empties the array; growing adds value-initialised elements.
  AcArray& setLogicalLength(int n) { this->resize(n < 0 ? 0 : n); return *this; }
  // Returns the new element's index: 3 when three were there before.
  int append(const T& v) { this->push_back(v); return length() - 1; }
  AcArray& append(const AcArray& other) { this->insert(this->end(), other.begin(), other.end()); return *this; }
  AcArray& removeAt(int i) { this->erase(this->begin() + i); return *this; }
  AcArray& removeAll() { this->clear(); return *this; }
  bool contains(const T& v) const { return std::find(this->begin(), this->end(), v) != this->end(); }
  // index is written only on success and names the first match.
  bool find(const T& v, int& index) const {
    auto it = std::find(this->begin(), this->end(), v);
    if (it == this->end()) return false;
    index = static_cast<int>(it - this->begin());
    return true;
  }
  // Unlike std::vector::at this does not check the range, so the index must be valid.
  const T& at(int i) const { return (*this)[i]; }
  T& at(int i) { return (*this)[i]; }
  T& first() { return this->front(); }
  T& last() { return this->back(); }
};
