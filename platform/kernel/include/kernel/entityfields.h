#pragma once
// Named, typed fields of a building entity (its extended data) and the
// named value map over them.
#include <cstdint>
#include <memory>
#include <vector>

#include "host/acdb.h"
#include "host/acge.h"
#include "host/adsdef.h"
#include "host/dxf.h"
#include "win/cstring.h"

class TEntityFields;

class TEntityField {
 public:
  enum DataType {
    kBoolean = 0,
    kChar = 1,
    kInt8 = 2,
    kUInt8 = 3,
    kInt16 = 4,
    kUInt16 = 5,
    kInt32 = 6,
    kUInt32 = 7,
    kGroup = 100,
    kString = 101,
    kDouble = 200,
    kAcGePoint2d = 201,
    kAcGePoint3d = 202,
    kAcGeVector2d = 203,
    kAcGeVector3d = 204,
    kAcGeScale3d = 205,
    kAcDbHardOwnershipId = 206,
    kAcDbHardPointerId = 208,
    kAcDbSoftPointerId = 209,
    kAcDbHandle = 210,
  };

  TEntityField(const CString& name = CString(), int type = kString);
  TEntityField(const TEntityField& other);
  TEntityField& operator=(const TEntityField& other);
  ~TEntityField();

  const CString& GetName() const { return name_; }
  void SetName(const CString& name) { name_ = name; }
  int GetDataType() const { return type_; }
  bool IsGroup() const { return type_ == kGroup; }

  // Values by type: integers (booleans, characters, handles and ids too),
  // doubles, texts, three doubles (points, vectors, scales; 2-D ones keep
  // z 0). A getter of another kind converts what it can.
  void SetData(bool value);
  void SetData(int64_t value);
  void SetData(int value) { SetData(static_cast<int64_t>(value)); }
  void SetData(double value);
  void SetData(const CString& value);
  void SetData(const wchar_t* value) { SetData(CString(value)); }
  void SetData(double x, double y, double z);
  bool GetData(bool& value) const;
  bool GetData(int64_t& value) const;
  bool GetData(int& value) const;
  bool GetData(double& value) const;
  bool GetData(CString& value) const;
  bool GetData(double xyz[3]) const;
  // A group's sub-fields (made on first use).
  bool GetData(TEntityFields*& fields);
  const TEntityFields* GetFields() const { return group_.get(); }

  bool operator==(const TEntityField& other) const;

 private:
  CString name_;
  int type_;
  int64_t int_ = 0;
  double real_[3] = {0, 0, 0};
  CString text_;
  std::unique_ptr<TEntityFields> group_;
};

class TEntityFields {
 public:
  int Length() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  TEntityField& operator[](int i) { return items_.at(static_cast<size_t>(i)); }
  const TEntityField& operator[](int i) const { return items_.at(static_cast<size_t>(i)); }
  TEntityField& Add(const TEntityField& field);
  // The field of that name, compared exactly; null when none.
  TEntityField* Find(const wchar_t* name);
  const TEntityField* Find(const wchar_t* name) const;
  bool Remove(const wchar_t* name);
  void Clear() { items_.clear(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  bool operator==(const TEntityFields& other) const { return items_ == other.items_; }

  // As a result-buffer chain: per field 1001 name (RTSTR), 1070 type
  // (RTSHORT) and its value (1071 integer, 1040 double, 1000 text,
  // 1010 three doubles); a group's sub-fields between 1002 "{" and "}".
  resbuf* Write() const;
  // Replaces the list by a chain written by Write; false (list emptied)
  // when the chain is malformed.
  bool Read(const resbuf* chain);
  // Through a DXF filer, inside the owner's subclass data: per field 300
  // name, 70 type and its value (160 integer, 40 double, 301 text, 10
  // three doubles); a group's sub-fields between 302 "{" and 302 "}".
  void dxfOut(AcDbDxfFiler* filer) const;
  // Reads the fields that follow; the first other group is left unread.
  bool dxfIn(AcDbDxfFiler* filer);

 private:
  std::vector<TEntityField> items_;
};

// The entity's named value map: one field per key, typed by the setter.
class TDbXDataMap {
 public:
  // Each setter returns 0 and leaves the map as it was when the key is
  // empty or a number is not finite; 1 otherwise.
  int SetAt(const wchar_t* key, const CString& text);
  int SetAt(const wchar_t* key, const wchar_t* text) { return SetAt(key, CString(text)); }
  int SetAt(const wchar_t* key, int value);
  int SetAt(const wchar_t* key, double value);
  int SetAt(const wchar_t* key, double x, double y, double z);
  // Typed as a point or a vector; `flag` is the library's and not kept.
  int SetAt(const wchar_t* key, const AcGePoint3d& p, int flag);
  int SetAt(const wchar_t* key, const AcGeVector3d& v, int flag);
  // The id's value; `hard` types it as a hard or a soft pointer.
  int SetAt(const wchar_t* key, const AcDbObjectId& id, int hard);
  bool GetAt(const wchar_t* key, CString& text) const;
  bool GetAt(const wchar_t* key, int& value) const;
  bool GetAt(const wchar_t* key, double& value) const;
  bool GetAt(const wchar_t* key, double xyz[3]) const;
  bool Lookup(const wchar_t* key) const { return fields_.Find(key) != nullptr; }
  bool RemoveKey(const wchar_t* key) { return fields_.Remove(key); }
  int GetCount() const { return fields_.Length(); }
  void RemoveAll() { fields_.Clear(); }

  resbuf* Write() const { return fields_.Write(); }
  bool Read(const resbuf* chain) { return fields_.Read(chain); }

  TEntityFields& Fields() { return fields_; }
  const TEntityFields& Fields() const { return fields_; }
  bool operator==(const TDbXDataMap& other) const { return fields_ == other.fields_; }

 private:
  TEntityField& Slot(const wchar_t* key, int type);
  TEntityFields fields_;
};
