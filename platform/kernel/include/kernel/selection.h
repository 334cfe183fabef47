#pragma once
// The kernel's selection: pick sets over the host's selection, single
// entities, open-for-the-scope object pointers and the gathering of the
// entities that a step appends.
#include <set>
#include <vector>

#include "host/dbents.h"
#include "kernel/twcstring.h"

// One picked entity: its object id, with the DXF name test.
class TEntitySet {
 public:
  TEntitySet() = default;
  explicit TEntitySet(const AcDbObjectId& id) : id_(id) {}
  const AcDbObjectId& GetObjectId() const { return id_; }
  operator AcDbObjectId() const { return id_; }
  bool IsNull() const { return id_.isNull(); }
  // Whether the entity's DXF name matches `dxfName` (wildcards * and ?,
  // without regard to case).
  bool Is(const wchar_t* dxfName) const;
  CString GetDxfName() const;

 private:
  AcDbObjectId id_;
};

// A set of entities, picked, gathered or selected.
class TPickEntSet {
 public:
  // Kinds of set: entities of the whole drawing, or only building entities.
  enum { kAny = 0, kQrnOnly = 1 };
  explicit TPickEntSet(int kind = kAny) : kind_(kind) {}
  ~TPickEntSet();
  TPickEntSet(const TPickEntSet&) = delete;
  TPickEntSet& operator=(const TPickEntSet&) = delete;

  // "X": the whole drawing (model and paper space); "C": a crossing window
  // p1, p2; nullptr: ask the user. `filter` holds DXF names (0 groups,
  // wildcards allowed) or layers (8 groups). RTNORM when the set holds at
  // least one entity.
  int Get(const wchar_t* mode, const ads_point p1 = nullptr, const ads_point p2 = nullptr,
          const resbuf* filter = nullptr);
  int Get(const wchar_t* mode, const resbuf* filter) { return Get(mode, nullptr, nullptr, filter); }
  // A mode with ":$": `prompts` holds the selection prompt and the prompt
  // for removing objects.
  int Get(const wchar_t* mode, const wchar_t* const (&prompts)[2], const ads_point pt, const resbuf* filter);
  int Length() const { return static_cast<int>(items_.size()); }
  TEntitySet operator[](int i) const { return TEntitySet(items_.at(static_cast<size_t>(i))); }
  void Append(const AcDbObjectId& id);
  // Erases the entities from the drawing and empties the set.
  int Erase();
  void Free() {
    items_.clear();
    members_.clear();
    ascending_ = true;
  }
  // Collects every entity appended to a layout (model or paper space)
  // until the matching IncludeEnd; nestable.
  void IncludeBegin();
  void IncludeEnd();
  // Extents of the entities; false when none has any.
  bool GetExtend(AcGePoint3d& minPoint, AcGePoint3d& maxPoint) const;
  int Transform(const AcGeMatrix3d& m);
  // Redraws the entities in a mode of the host's redraw: 1 draw, 2 undraw,
  // 3 highlight, 4 unhighlight. The number of entities reached.
  int Redraw(int mode) const;
  // Groups the entities in an anonymous group; its id.
  AcDbObjectId MakeUnnamedGroup() const;

 private:
  int kind_;
  std::vector<AcDbObjectId> items_;
  // The items again, so that Append tests quickly; empty while the items
  // run in increasing order (as a gathering appends them, by handle), when
  // they are searched themselves.
  std::set<AcDbObjectId> members_;
  bool ascending_ = true;
  void IndexMembers();  // the items into members_, kept there from now on
  bool including_ = false;
};

// Takes the current document's pick-first set into `set`; the document's
// set is empty afterwards. The number of entities taken.
int DocGetPickFirst(TPickEntSet& set);

// Asks the user for entities (filter as TPickEntSet::Get); a host code.
int SelectEntities(const wchar_t* prompt, TPickEntSet& set, const resbuf* filter = nullptr);
// The same with keywords (blank-separated): an answer naming one gives
// RTKWORD and the keyword.
int SelectEntities(const wchar_t* prompt, TPickEntSet& set, const resbuf* filter, const wchar_t* keywords,
                   CString* keyword);
// Asks the user for one entity; a host code.
int SelectEntity(const wchar_t* prompt, TEntitySet& entity, AcGePoint3d* pickPoint = nullptr);

// Opens an object for the scope and closes it at its end.
template <class T>
class TAcDbObjectPtr {
 public:
  TAcDbObjectPtr() = default;
  TAcDbObjectPtr(const AcDbObjectId& id, AcDb::OpenMode mode = AcDb::kForRead, bool openErased = false) {
    open(id, mode, openErased);
  }
  ~TAcDbObjectPtr() { close(); }
  TAcDbObjectPtr(const TAcDbObjectPtr&) = delete;
  TAcDbObjectPtr& operator=(const TAcDbObjectPtr&) = delete;

  Acad::ErrorStatus open(const AcDbObjectId& id, AcDb::OpenMode mode = AcDb::kForRead, bool openErased = false) {
    close();
    AcDbObject* object = nullptr;
    status_ = acdbOpenObject(object, id, mode, openErased);
    if (status_ != Acad::eOk) return status_;
    object_ = dynamic_cast<T*>(object);
    if (!object_) {
      object->close();
      status_ = Acad::eNotThatKindOfClass;
    }
    return status_;
  }
  Acad::ErrorStatus openStatus() const { return status_; }
  void close() {
    if (object_) object_->close();
    object_ = nullptr;
  }
  T* operator->() const { return object_; }
  T* object() const { return object_; }
  operator T*() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
  Acad::ErrorStatus status_ = Acad::eNullObjectId;
};
