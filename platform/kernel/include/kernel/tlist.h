#pragma once
// The kernel's list and array templates: an owning pointer list with a
// cursor, a growable array, a value list and a plain pointer list.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// List of pointers; when owning, it deletes its items when they are
// removed or when the list is emptied or destroyed.
template <class T>
class TDPtrList {
 public:
  explicit TDPtrList(bool owning = true) : owning_(owning) {}
  ~TDPtrList() { RemoveAll(); }
  TDPtrList(const TDPtrList&) = delete;
  TDPtrList& operator=(const TDPtrList&) = delete;
  TDPtrList(TDPtrList&& other) noexcept : items_(std::move(other.items_)), owning_(other.owning_), cursor_(0) {
    other.items_.clear();
  }
  TDPtrList& operator=(TDPtrList&& other) noexcept {
    if (this != &other) {
      RemoveAll();
      items_ = std::move(other.items_);
      owning_ = other.owning_;
      other.items_.clear();
      cursor_ = 0;
    }
    return *this;
  }

  bool IsOwning() const { return owning_; }
  void SetOwning(bool owning) { owning_ = owning; }
  int Length() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  T* operator[](int i) const { return items_.at(static_cast<size_t>(i)); }
  T* First() {
    cursor_ = 0;
    return Current();
  }
  T* Next() {
    if (cursor_ < items_.size()) ++cursor_;
    return Current();
  }
  T* Current() const { return cursor_ < items_.size() ? items_[cursor_] : nullptr; }
  int Append(T* item) {
    items_.push_back(item);
    return Length() - 1;
  }
  void InsertAt(int i, T* item) { items_.insert(items_.begin() + std::clamp(i, 0, Length()), item); }
  // Removes (and, when owning, deletes) item i.
  void RemoveAt(int i) {
    T* item = Detach(i);
    if (owning_) delete item;
  }
  // Takes item i out of the list without deleting it.
  T* Detach(int i) {
    T* item = items_.at(static_cast<size_t>(i));
    items_.erase(items_.begin() + i);
    if (cursor_ > static_cast<size_t>(i)) --cursor_;
    return item;
  }
  int Find(const T* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
  }
  void RemoveAll() {
    if (owning_)
      for (T* item : items_) delete item;
    items_.clear();
    cursor_ = 0;
  }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<T*> items_;
  bool owning_;
  size_t cursor_ = 0;
};

// Growable array of values.
template <class T>
class TArray {
 public:
  TArray() = default;
  int GetSize() const { return static_cast<int>(items_.size()); }
  int Length() const { return GetSize(); }
  bool IsEmpty() const { return items_.empty(); }
  void SetSize(int n) { items_.resize(static_cast<size_t>(std::max(n, 0))); }
  int Add(const T& item) {
    items_.push_back(item);
    return GetSize() - 1;
  }
  void InsertAt(int i, const T& item) { items_.insert(items_.begin() + std::clamp(i, 0, GetSize()), item); }
  void RemoveAt(int i) { items_.erase(items_.begin() + i); }
  void RemoveAll() { items_.clear(); }
  T& operator[](int i) { return items_.at(static_cast<size_t>(i)); }
  const T& operator[](int i) const { return items_.at(static_cast<size_t>(i)); }
  T& GetAt(int i) { return (*this)[i]; }
  const T& GetAt(int i) const { return (*this)[i]; }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<T> items_;
};

// List of values, appended in order.
template <class T>
class TList {
 public:
  int Length() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  void Append(const T& item) { items_.push_back(item); }
  void InsertAt(int i, const T& item) { items_.insert(items_.begin() + std::clamp(i, 0, Length()), item); }
  void RemoveAt(int i) { items_.erase(items_.begin() + i); }
  void RemoveAll() { items_.clear(); }
  int Find(const T& item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
  }
  T& operator[](int i) { return items_.at(static_cast<size_t>(i)); }
  const T& operator[](int i) const { return items_.at(static_cast<size_t>(i)); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<T> items_;
};

// List of pointers that it does not own.
template <class T>
class TPDList : public TDPtrList<T> {
 public:
  TPDList() : TDPtrList<T>(false) {}
};
