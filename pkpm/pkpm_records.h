#pragma once
// The records of the PKPM exchange database, one structure per table,
// their key texts (which order a record set and merge equal records) and
// their inserts; the ordered record sets of one export and the writer.
#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "common/axis_label.h"
#include "host/acdb.h"
#include "host/adsdef.h"
#include "kernel/qzge.h"
#include "win/cstring.h"

#include "utility/sqlite_server.h"

namespace PKRECORD {

// One value of an insert as the record holds it: a whole number, a real or
// a text.
using TInsertValue = std::variant<int64_t, double, CString>;

// The columns of one insert with their values, held in the row itself: a
// row is made per record, by the hundred thousand.
class TInsertColumns {
 public:
  using value_type = std::pair<const wchar_t*, TInsertValue>;
  static constexpr size_t kCapacity = 32;  // the widest table has 19

  TInsertColumns() = default;
  TInsertColumns(const TInsertColumns& other) {
    for (const value_type& c : other) emplace_back(c.first, c.second);
  }
  TInsertColumns(TInsertColumns&& other) noexcept {
    for (value_type& c : other) emplace_back(c.first, std::move(c.second));
  }
  TInsertColumns& operator=(const TInsertColumns& other) {
    if (this != &other) {
      clear();
      for (const value_type& c : other) emplace_back(c.first, c.second);
    }
    return *this;
  }
  TInsertColumns& operator=(TInsertColumns&& other) noexcept {
    if (this != &other) {
      clear();
      for (value_type& c : other) emplace_back(c.first, std::move(c.second));
    }
    return *this;
  }
  ~TInsertColumns() { clear(); }

  size_t size() const { return m_count; }
  bool empty() const { return m_count == 0; }
  value_type& operator[](size_t i) { return data()[i]; }
  const value_type& operator[](size_t i) const { return data()[i]; }
  value_type* begin() { return data(); }
  value_type* end() { return data() + m_count; }
  const value_type* begin() const { return data(); }
  const value_type* end() const { return data() + m_count; }
  template <class V>
  void emplace_back(const wchar_t* column, V&& value) {
    if (m_count == kCapacity) throw std::length_error("an insert of more columns than a row holds");
    new (data() + m_count) value_type(column, std::forward<V>(value));
    ++m_count;
  }
  void clear() {
    for (size_t i = 0; i < m_count; ++i) data()[i].~value_type();
    m_count = 0;
  }

 private:
  value_type* data() { return std::launder(reinterpret_cast<value_type*>(m_storage)); }
  const value_type* data() const { return std::launder(reinterpret_cast<const value_type*>(m_storage)); }
  alignas(value_type) unsigned char m_storage[kCapacity * sizeof(value_type)];
  size_t m_count = 0;
};

// One insert: the table and its columns with their values, in statement
// order. The values are bound as parameters.
struct TInsertRow {
  explicit TInsertRow(const wchar_t* tableName) : table(tableName) {}
  const wchar_t* table;
  TInsertColumns columns;
  bool finite = true;  // false once a real value is infinite or not a number

  TInsertRow& Int(const wchar_t* column, int64_t value);
  TInsertRow& Real(const wchar_t* column, double value);
  TInsertRow& Text(const wchar_t* column, const CString& value);
  // Three columns NameX, NameY, NameZ.
  TInsertRow& Point(const wchar_t* prefix, const TADSGePoint3d& p);
  // "insert into [T] ([C1],...) values (?,...);"
  CString Statement() const;
  // The values as texts: whole numbers in digits, reals as "%f" writes them.
  std::vector<CString> Values() const;
};

// The text of a value, as Values() gives it.
CString InsertValueText(const TInsertValue& value);

// The double that the text "%f" writes of `value` becomes in a column of
// REAL, NUMERIC or INTEGER affinity, computed without the text; false where
// that is not certain (beyond 2^33, a tie at the sixth decimal, a quotient
// too near the midpoint of two doubles), and then only the text says.
bool Fixed6StoredDouble(double value, double& stored);

// Runs the inserts of one record set: the statement prepared once, at the
// first row, and the values bound typed where the column's declared
// affinity stores them as their text would be stored (and as the text
// otherwise), so that the rows read back as the texts used to.
class TInsertWriter {
 public:
  explicit TInsertWriter(CUIISQLiteServer& server) : m_server(server) {}
  // False when the database refuses the row.
  bool Insert(const TInsertRow& row);

 private:
  enum class Affinity { kInteger, kText, kBlob, kReal, kNumeric };
  void Prepare(const TInsertRow& row);
  bool Bind(int parameter, const TInsertValue& value, Affinity affinity);

  // Whether the row has the table and columns the statement was made for.
  bool SameColumns(const TInsertRow& row) const;

  CUIISQLiteServer& m_server;
  bool m_tried = false;
  CUIISQLiteStatement m_statement;
  CString m_table;
  std::vector<CString> m_columns;
  const wchar_t* m_tablePointer = nullptr;  // the texts of the first row: the
  std::vector<const wchar_t*> m_pointers;   // same ones come again each row
  std::vector<Affinity> m_affinities;
  std::vector<std::string> m_texts;  // bound by reference until the next row
};

struct STBaseRecord {
  int64_t ID = 0;
  AcDbObjectId SourceId;

  virtual ~STBaseRecord() = default;
  virtual CString GetKey() const = 0;
  virtual TInsertRow GetInsertRow() const = 0;
  // The statement text (with parameters) and the values bound to it.
  CString GetInsertSQL() const { return GetInsertRow().Statement(); }
  std::vector<CString> GetInsertValues() const { return GetInsertRow().Values(); }

 protected:
  // "%X" of the low 32 bits of the source entity's id.
  CString SourceKey() const;
};

struct STWallTypeRecord : STBaseRecord {
  CString Name;
  double Thickness = 0.0;
  int64_t PBMaterialsID = 0;
  CString GetKey() const override;
  TInsertRow GetInsertRow() const override;
};

struct STMatrialRecord : STBaseRecord {
  CString Name, OmiClassCode;
  CString GetKey() const override;
  TInsertRow GetInsertRow() const override;
};

struct STProfileRecord : STBaseRecord {
  CString Name;
  TADSGePoint3d BasePoint;
  CString GeometryType;
  int32_t ParameterCount = 0;
  CString ParameterText, Parameter, RelComponentType;
  CString GetKey() const override;
  TInsertRow GetInsertRow() const override;
};

// Column, window and door types: a profile, a material and a name.
struct STProfiledTypeRecord : STBaseRecord {
  int64_t PBProfileID = 0, PBMaterialsID = 0;
  CString Name;
  CString GetKey() const override;
  TInsertRow GetInsertRow() const override;

 protected:
  virtual const wchar_t* Table() const = 0;
};
struct STColumnTypeRecord : STProfiledTypeRecord {
 protected:
  const wchar_t* Table() const override { return L"PBColumnType"; }
};
struct STWindowTypeRecord : STProfiledTypeRecord {
 protected:
  const wchar_t* Table() const override { return L"PBWindowType"; }
};
struct STDoorTypeRecord : STProfiledTypeRecord {
 protected:
  const wchar_t* Table() const override { return L"PBDoorType"; }
};

struct STSlabTypeRecord : STBaseRecord {
  int64_t PBMaterialsID = 0;
  CString Name;
  double Thickness = 0.0;  // key only
  CString GetKey() const override;
  TInsertRow GetInsertRow() const override;
};

struct STColumnRecord : STBaseRecord {
  int64_t PBColumnTypeID = 0, PBStoreyID = 0, PBStdStoreyID = 0;
  bool IsArc = false;
  TADSGePoint3d StartPoint, EndPoint, MiddlePoint;
  double Rotate = 0.0;
  CString GetKey() const override { return SourceKey(); }
  TInsertRow GetInsertRow() const override;
};

struct STStoreyRecord : STBaseRecord {
  int64_t PBStdStoreyID = 0, PBStoreyListID = 0;
  double Elevation = 0.0, Height = 0.0;
  CString Name, Num;
  CString GetKey() const override;
  TInsertRow GetInsertRow() const override;
};

struct STWallRecord : STBaseRecord {
  int64_t PBWallTypeID = 0, PBStoreyID = 0, PBStdStoreyID = 0;
  CString Name;
  bool IsArc = false, IsFireWall = false;
  TADSGePoint3d StartPoint, EndPoint, MiddlePoint;
  double Height = 0.0, SlantAngle = 0.0, Offset = 0.0;
  CString GetKey() const override { return SourceKey(); }
  TInsertRow GetInsertRow() const override;
};

// The fields that doors, windows and plain openings share.
struct STHostedRecord : STBaseRecord {
  int64_t PBStoreyID = 0, PBHostID = 0, PBStdStoreyID = 0;
  CString PBHostClass, Name;
  TADSGePoint3d Vertext, Direct, BasePoint;
  CString GetKey() const override { return SourceKey(); }
};

struct STWindowRecord : STHostedRecord {
  int64_t PBWindowTypeID = 0;
  TInsertRow GetInsertRow() const override;
};

struct STDoorRecord : STHostedRecord {
  int64_t PBDoorTypeID = 0;
  TInsertRow GetInsertRow() const override;
};

struct STHoldRecord : STHostedRecord {
  int64_t PBProfileID = 0;
  double Depth = 0.0;
  TInsertRow GetInsertRow() const override;
};

struct STSlabRecord : STBaseRecord {
  int64_t PBStdStoreyID = 0, PBStoreyID = 0, PBSlabTypeID = 0;
  int32_t CurveBorderCount = 0;
  TADSGePoint3d Direct;
  CString CurveBorderText, Name;
  CString GetKey() const override { return SourceKey(); }
  TInsertRow GetInsertRow() const override;
};

struct STRoofRecord : STBaseRecord {
  int64_t PBStdStoreyID = 0, PBStoreyID = 0, PBMaterialsID = 0;
  double Thickness = 0.0, BorderAngle = 0.0;
  int32_t CurveBorderCount = 0;
  CString CurveBorderText;
  bool IsFlat = false;
  CString GetKey() const override { return SourceKey(); }
  TInsertRow GetInsertRow() const override;
};

struct STStairRecord : STBaseRecord {
  double Thickness = 0.0, Width = 0.0, Height = 0.0, Length = 0.0;
  int32_t StepNum = 0;
  TADSGePoint3d BasePoint, Direct;
  CString GetKey() const override { return SourceKey(); }
  TInsertRow GetInsertRow() const override;
};

struct STRailingRecord : STBaseRecord {
  int64_t PBStdStoreyID = 0, PBStoreyID = 0, PBStandProfileID = 0, PBHandProfileID = 0;
  CString Name;
  int32_t CurveCount = 0;
  CString CurveText;
  double Height = 0.0, HeightInterval = 0.0, WidthInterval = 0.0;
  CString GetKey() const override { return SourceKey(); }
  TInsertRow GetInsertRow() const override;
};

struct STRoomRecord : STBaseRecord {
  int64_t PBStdStoreyID = 0, PBStoreyID = 0;
  int32_t CurveBorderCount = 0;
  CString CurveBorderText, Name;
  CString GetKey() const override { return SourceKey(); }
  TInsertRow GetInsertRow() const override;
};

struct STCurtainWallRecord : STBaseRecord {
  bool IsArc = false;
  CString Name;
  int64_t PBStoreyID = 0, PBStdStoreyID = 0;
  double Height = 0.0, Width = 0.0;
  CString ApartCurve, BordCurve;
  CString GetKey() const override { return SourceKey(); }
  TInsertRow GetInsertRow() const override;
};

struct STStdStoreyList : STBaseRecord {
  CString Name, Description;
  CString GetKey() const override;
  TInsertRow GetInsertRow() const override;
};

struct STStdStorey : STBaseRecord {
  CString Name;
  int64_t PBStoreyListID = 0;
  double Elevation = 0.0, Height = 0.0;
  int32_t Num = 0;
  CString GetKey() const override;
  TInsertRow GetInsertRow() const override;
};

struct STProjectInfoRecord : STBaseRecord {
  CString SoftWare, ProjectName, ProjectOwner, BuildingName, Author, Address, Location, Description,
      DesignOrganization, Development, Participation;
  double BaseElevation = 0.0;
  CString GetKey() const override { return SourceKey(); }
  TInsertRow GetInsertRow() const override;
};

struct STBuildingRecord : STBaseRecord {
  int32_t Type = 0, Status = 0, FireRating = 0, EnergyClass = 0, Code = 0;
  double ElevDifference = 0.0, Elevation = 0.0;
  CString Name, Description;
  CString GetKey() const override { return SourceKey(); }
  TInsertRow GetInsertRow() const override;
};

struct STAxisRecord : STBaseRecord {
  bool IsArc = false;
  TADSGePoint3d StartPoint, MiddlePoint, EndPoint;
  CString Name;
  CString GetKey() const override;
  TInsertRow GetInsertRow() const override;
};

}  // namespace PKRECORD

// True when the key text of a sorts before that of b (ordinal).
bool CompareRecordKeys(const PKRECORD::STBaseRecord& a, const PKRECORD::STBaseRecord& b);

// Records in the order of their keys; a key already there is not
// stored again (the record stored first stays).
template <class Key, class R, class Less>
class TPkpmOrderedRecords {
 public:
  int GetCount() const { return static_cast<int>(m_items.size()); }
  bool IsEmpty() const { return m_items.empty(); }
  // The records in the set's order.
  template <class F>
  void ForEach(F&& f) const {
    for (const auto& item : m_items) f(item.second);
  }
  template <class F>
  void ForEach(F&& f) {
    for (auto& item : m_items) f(item.second);
  }

 protected:
  // The stored record and whether it was new.
  std::pair<R*, bool> InsertAt(const Key& key, const R& record) {
    auto [it, added] = m_items.emplace(key, record);
    return {&it->second, added};
  }
  std::map<Key, R, Less> m_items;
};

struct TPkpmKeyLess {
  bool operator()(const CString& a, const CString& b) const { return a.Compare(b) < 0; }
};

// Ordered by key text (ordinal), equal keys count once.
template <class R>
class TPkpmRecordSet : public TPkpmOrderedRecords<CString, R, TPkpmKeyLess> {
 public:
  std::pair<R*, bool> Insert(const R& record) { return this->InsertAt(record.GetKey(), record); }
  R* Find(const CString& key) {
    auto it = this->m_items.find(key);
    return it == this->m_items.end() ? nullptr : &it->second;
  }
  const R* Find(const CString& key) const { return const_cast<TPkpmRecordSet*>(this)->Find(key); }
};

// The storeys, ordered by floor number (_wtoi of Num), found by number
// or by ID without a walk over them all: the fillers look one up per
// element.
class TPkpmStoreySet : public TPkpmOrderedRecords<int, PKRECORD::STStoreyRecord, std::less<int>> {
 public:
  TPkpmStoreySet() = default;
  TPkpmStoreySet(const TPkpmStoreySet&) = delete;
  TPkpmStoreySet& operator=(const TPkpmStoreySet&) = delete;

  std::pair<PKRECORD::STStoreyRecord*, bool> Insert(const PKRECORD::STStoreyRecord& record);
  // Null when none; by ID, the first in the set's order with that ID (IDs
  // are not changed once stored).
  PKRECORD::STStoreyRecord* FindByNumber(int number);
  const PKRECORD::STStoreyRecord* FindByNumber(int number) const;
  const PKRECORD::STStoreyRecord* FindById(int64_t id) const;
  const PKRECORD::STStoreyRecord* First() const;

 private:
  std::unordered_map<int64_t, PKRECORD::STStoreyRecord*> m_byId;
};

// The collected export of one dialog.
class TPkpmExportData {
 public:
  // The sets start empty apart from the materials and the storey list.
  TPkpmExportData();
  TPkpmExportData(const TPkpmExportData&) = delete;
  TPkpmExportData& operator=(const TPkpmExportData&) = delete;

  int64_t m_nextProfileId = 1;
  std::vector<AxisLabelRecord> m_axisLabels;
  // The z the floor being filled was inserted at (the bottom of the lowest
  // basement in a project export, 0 for entities filled where they are).
  double m_floorLevel = 0.0;

  TPkpmRecordSet<PKRECORD::STWallTypeRecord> m_wallTypes;
  TPkpmRecordSet<PKRECORD::STMatrialRecord> m_materials;
  TPkpmRecordSet<PKRECORD::STProfileRecord> m_profiles;
  TPkpmRecordSet<PKRECORD::STColumnTypeRecord> m_columnTypes;
  TPkpmRecordSet<PKRECORD::STWindowTypeRecord> m_windowTypes;
  TPkpmRecordSet<PKRECORD::STDoorTypeRecord> m_doorTypes;
  TPkpmRecordSet<PKRECORD::STSlabTypeRecord> m_slabTypes;
  TPkpmRecordSet<PKRECORD::STColumnRecord> m_columns;
  TPkpmStoreySet m_storeys;
  TPkpmRecordSet<PKRECORD::STWallRecord> m_walls;
  TPkpmRecordSet<PKRECORD::STWindowRecord> m_windows;
  TPkpmRecordSet<PKRECORD::STDoorRecord> m_doors;
  TPkpmRecordSet<PKRECORD::STHoldRecord> m_holds;
  TPkpmRecordSet<PKRECORD::STSlabRecord> m_slabs;
  TPkpmRecordSet<PKRECORD::STRoofRecord> m_roofs;
  TPkpmRecordSet<PKRECORD::STStairRecord> m_stairs;
  TPkpmRecordSet<PKRECORD::STRailingRecord> m_railings;
  TPkpmRecordSet<PKRECORD::STRoomRecord> m_rooms;
  TPkpmRecordSet<PKRECORD::STCurtainWallRecord> m_curtainWalls;
  TPkpmRecordSet<PKRECORD::STStdStoreyList> m_stdStoreyLists;
  TPkpmRecordSet<PKRECORD::STStdStorey> m_stdStoreys;
  TPkpmRecordSet<PKRECORD::STProjectInfoRecord> m_projectInfos;
  TPkpmRecordSet<PKRECORD::STBuildingRecord> m_buildings;
  TPkpmRecordSet<PKRECORD::STAxisRecord> m_axes;
};

// The module's id counters: set when the module loads, never reset, so a
// second export goes on where the first stopped. "Next" counters hand out
// their value and then advance; "last" counters advance before use.
struct TPkpmCounters {
  int64_t nextWallType = 1;
  int64_t lastColumnType = 1;  // the first column type gets 2
  int64_t nextWindowType = 1, nextDoorType = 1;
  int64_t lastSlabType = 0;  // flat and vertical types share the table's ids
  int64_t nextColumn = 0, nextWall = 0, nextSlab = 0, nextRoof = 0, nextStair = 0, nextRailing = 0, nextRoom = 0,
          nextCurtainWall = 0, nextAxis = 0;
  int64_t nextOpening = 0;  // doors, windows and plain openings
  int64_t nextStdStorey = 1;
};
extern TPkpmCounters g_pkpmCounters;

// Runs the insert of every record of one set, in the set's order; the
// number of inserts the database refused.
// A record with a number that is not finite is not written (and counted
// among the refused), the table named.
template <class Set>
int WriteRecordSet(const Set& set, CUIISQLiteServer& server) {
  int refused = 0, notFinite = 0;
  const wchar_t* table = nullptr;
  // Every record of a set has the same statement.
  PKRECORD::TInsertWriter writer(server);
  set.ForEach([&](const PKRECORD::STBaseRecord& record) {
    const PKRECORD::TInsertRow row = record.GetInsertRow();
    table = row.table;
    if (!row.finite) {
      ++notFinite;
      return;
    }
    if (!writer.Insert(row)) ++refused;
  });
  if (notFinite) acutPrintf(L"\n表 %s 有 %d 条记录的数值无效，未写入。", table, notFinite);
  return refused + notFinite;
}

// Writes every record set into a copy of the database `basePath` (the
// template; by default the target itself) and replaces `targetPath` with
// it once every row is in; false when the base cannot be opened or the
// target not replaced, and then the target is as it was.
bool WritePkpmDatabase(const TPkpmExportData& data, const wchar_t* targetPath, const wchar_t* basePath = nullptr);
