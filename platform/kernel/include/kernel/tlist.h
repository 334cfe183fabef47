#pragma once
// The kernel's list and array templates: TDPtrList, a list of pointers
// with a cursor that owns its items unless told otherwise; TPDList, an
// owning list; TArray, a growable array; TList, a list of values.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

template <class T>
class TDPtrList {
 public:
  explicit TDPtrList(bool ownsItems = true) : owns_(ownsItems) {}
  ~TDPtrList() { RemoveAll(); }
  TDPtrList(const TDPtrList&) = delete;
  TDPtrList& operator=(const TDPtrList&) = delete;

  void Add(T* item) { items_.push_back(item); }
  // Appends; the item's index.
  int Append(T* item) {
    items_.push_back(item);
    return GetCount() - 1;
  }
  void InsertAt(int i, T* item) { items_.insert(items_.begin() + std::clamp(i, 0, GetCount()), item); }
  int GetCount() const { return static_cast<int>(items_.size()); }
  int Length() const { return GetCount(); }
  bool IsEmpty() const { return items_.empty(); }
  bool IsOwning() const { return owns_; }
  // Null outside the list.
  T* operator[](int i) const { return i >= 0 && i < GetCount() ? items_[i] : nullptr; }
  T* GetAt(int i) const { return (*this)[i]; }
  int Find(const T* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
  }
  // Takes item i out of the list without freeing it.
  T* Detach(int i) {
    if (i < 0 || i >= GetCount()) return nullptr;
    T* item = items_[i];
    items_.erase(items_.begin() + i);
    if (cursor_ > i) --cursor_;
    return item;
  }
  // Takes item i out, freeing it when the list owns it.
  void RemoveAt(int i) {
    T* item = Detach(i);
    if (owns_) delete item;
  }
  // Frees the items it owns and empties the list.
  void RemoveAll() {
    if (owns_)
      for (T* p : items_) delete p;
    items_.clear();
    cursor_ = 0;
  }
  // Cursor: First() then Next() until null.
  T* First() {
    cursor_ = 0;
    return (*this)[0];
  }
  T* Next() { return (*this)[++cursor_]; }
  T* Current() const { return (*this)[cursor_]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<T*> items_;
  bool owns_;
  int cursor_ = 0;
};

template <class T>
class TPDList {
 public:
  TPDList() = default;
  ~TPDList() { RemoveAll(); }
  TPDList(const TPDList&) = delete;
  TPDList& operator=(const TPDList&) = delete;

  void AddTail(T* item) { items_.push_back(item); }
  void AddHead(T* item) { items_.insert(items_.begin(), item); }
  void RemoveAt(int i) {
    if (i < 0 || i >= static_cast<int>(items_.size())) return;
    delete items_[i];
    items_.erase(items_.begin() + i);
  }
  T* GetAt(int i) const { return i >= 0 && i < static_cast<int>(items_.size()) ? items_[i] : nullptr; }
  // Empty entries are not counted.
  int GetCount() const {
    int n = 0;
    for (T* p : items_)
      if (p) ++n;
    return n;
  }
  void RemoveAll() {
    for (T* p : items_) delete p;
    items_.clear();
  }

 private:
  std::vector<T*> items_;
};

// Growable array of values.
template <class T>
class TArray {
 public:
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

// List of values, kept in order.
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
