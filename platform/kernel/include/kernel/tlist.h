#pragma once
// The kernel's list templates: TDPtrList, a list of pointers with a cursor
// that owns its items unless told otherwise, and TPDList, an owning list.
#include <cstddef>
#include <vector>

template <class T>
class TDPtrList {
 public:
  explicit TDPtrList(bool ownsItems = true) : owns_(ownsItems) {}
  ~TDPtrList() { RemoveAll(); }
  TDPtrList(const TDPtrList&) = delete;
  TDPtrList& operator=(const TDPtrList&) = delete;

  void Add(T* item) { items_.push_back(item); }
  int GetCount() const { return static_cast<int>(items_.size()); }
  int Length() const { return GetCount(); }
  bool IsEmpty() const { return items_.empty(); }
  T* operator[](int i) const { return i >= 0 && i < GetCount() ? items_[i] : nullptr; }
  T* GetAt(int i) const { return (*this)[i]; }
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
