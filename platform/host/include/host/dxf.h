#pragma once
// DXF groups and the filer through which every object class writes and
// reads its fields. Group codes carry their value type as DXF defines it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/acge.h"

class AcDbDatabase;
class AcDbObjectId;

namespace Acad {
enum ErrorStatus : int;
}

enum class DxfKind { kString, kReal, kInt16, kInt32, kInt64, kBool, kPoint, kHandle, kBinary };

// Value type of a group code; points are one group (codes 10-18, 110-112,
// 210, 1010-1013) holding x, y and z.
DxfKind DxfKindOf(int code);
bool DxfIsPointCode(int code);

struct AcDbDxfGroup {
  int code = 0;
  std::wstring text;       // strings; binary chunks as hex
  double real[3] = {0, 0, 0};
  int64_t integer = 0;     // integers, bools; handles as their value
  bool flat = false;       // a point written with x and y only (2-D vertices)
  DxfKind kind() const { return DxfKindOf(code); }
  AcGePoint3d point() const { return {real[0], real[1], real[2]}; }
  bool operator==(const AcDbDxfGroup& o) const;
};
using DxfGroups = std::vector<AcDbDxfGroup>;

class AcDbDxfFiler {
 public:
  virtual ~AcDbDxfFiler() = default;
  // The database whose ids the filer writes and reads.
  virtual AcDbDatabase* database() const = 0;

  // Writing. Each typed write is the group writeItem would be given; a
  // filer that writes files may take them without building the group.
  virtual Acad::ErrorStatus writeItem(const AcDbDxfGroup& group) = 0;
  virtual Acad::ErrorStatus writeString(int code, std::wstring_view text);
  virtual Acad::ErrorStatus writeDouble(int code, double value);
  virtual Acad::ErrorStatus writeInt16(int code, int16_t value);
  virtual Acad::ErrorStatus writeInt32(int code, int32_t value);
  virtual Acad::ErrorStatus writeInt64(int code, int64_t value);
  virtual Acad::ErrorStatus writeBool(int code, bool value);
  virtual Acad::ErrorStatus writePoint3d(int code, const AcGePoint3d& p);
  virtual Acad::ErrorStatus writePoint2d(int code, const AcGePoint2d& p);
  Acad::ErrorStatus writeVector3d(int code, const AcGeVector3d& v);
  // Written as the object's handle; a null id as handle 0.
  virtual Acad::ErrorStatus writeObjectId(int code, const AcDbObjectId& id);

  // Reading. readItem gives eEndOfFile once the object's fields are used up.
  virtual Acad::ErrorStatus readItem(AcDbDxfGroup& group) = 0;
  virtual void pushBackItem() = 0;
  // The id of a handle read from the file, in the filer's database.
  virtual AcDbObjectId idOfHandle(uint64_t handle) const = 0;
  AcDbObjectId objectId(const AcDbDxfGroup& group) const;
  // Reads the next group when it is the subclass marker `name` (100);
  // otherwise leaves it unread.
  bool atSubclassData(const wchar_t* name);
  // Reads groups until the next subclass marker or the end.
  bool nextInSubclass(AcDbDxfGroup& group);
};

// A filer over groups in memory: written groups are kept, read groups are
// taken in order. Handles are translated through `map` when one is given.
class AcDbMemoryDxfFiler : public AcDbDxfFiler {
 public:
  explicit AcDbMemoryDxfFiler(AcDbDatabase* db) : db_(db) {}
  AcDbMemoryDxfFiler(AcDbDatabase* db, DxfGroups groups) : db_(db), groups_(std::move(groups)) {}
  AcDbDatabase* database() const override { return db_; }
  Acad::ErrorStatus writeItem(const AcDbDxfGroup& group) override;
  Acad::ErrorStatus readItem(AcDbDxfGroup& group) override;
  void pushBackItem() override;
  AcDbObjectId idOfHandle(uint64_t handle) const override;
  void setHandleMap(const std::vector<std::pair<uint64_t, uint64_t>>* map) { map_ = map; }
  const DxfGroups& groups() const { return groups_; }
  DxfGroups& groups() { return groups_; }
  void rewind() { cursor_ = 0; }

 private:
  AcDbDatabase* db_;
  DxfGroups groups_;
  size_t cursor_ = 0;
  const std::vector<std::pair<uint64_t, uint64_t>>* map_ = nullptr;  // sorted
};
