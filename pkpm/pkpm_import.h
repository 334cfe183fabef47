#pragma once
// pkpm2qz: the building of a PKPM exchange database (the tables qz2pkpm
// writes) rebuilt in the current drawing, one floor per storey, laid out as
// the model import lays out its floors.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/db_rows.h"
#include "host/acdb.h"
#include "import/xml_dom_file.h"
#include "kernel/qzge.h"
#include "win/cstring.h"

class AcDbEntity;
class CUIISQLiteServer;

// The floor numbers a project's floor table can hold (nine digits), and so
// every storey qz2pkpm writes.
constexpr int kPkpmMaxFloorNumber = 999999999;

struct PkpmStorey {
  int64_t id = 0;          // PBStorey.ID
  CString name;
  int number = 0;          // the floor number, from PBStorey.Num
  double elevation = 0.0;  // mm
  double height = 0.0;     // mm
  FloorRecord* record = nullptr;  // what is made for the storey
};

// One run of the import over an open database.
class PkpmImportRun {
 public:
  explicit PkpmImportRun(CUIISQLiteServer& db) : db_(db) {}
  PkpmImportRun(const PkpmImportRun&) = delete;
  PkpmImportRun& operator=(const PkpmImportRun&) = delete;

  CUIISQLiteServer& Db() { return db_; }
  DbSkipTally& Skips() { return skips_; }

  // Every row of a table in id order (tallied); empty when the table has
  // no id column or its read failed (the table then named in the tally).
  const std::vector<DbRow>& Rows(const wchar_t* table);
  // The row of `table` with that ID (the first when ids repeat); null when
  // there is none. For the type tables that other rows refer to.
  const DbRow* FindRow(const wchar_t* table, int64_t id);
  // The ID of a row of `table` the reader takes; false, and the row
  // tallied, when the ID is no whole number ("ID 无效") or an earlier row
  // of the table had it ("ID 重复": the first row of an ID is the one).
  bool TakeRowId(const DbRow& row, const wchar_t* table, int64_t& id);

  // Storeys, in the order the layout places them.
  void AddStorey(const PkpmStorey& storey, FloorRecord* record);
  std::vector<PkpmStorey>& Storeys() { return storeys_; }
  PkpmStorey* FindStorey(int64_t id);
  // The storey of a row's PBStoreyID; null, and the row tallied for `table`
  // ("楼层不存在"), when the row names none that exists.
  PkpmStorey* StoreyOf(const DbRow& row, const wchar_t* table);
  // The storey whose elevation range [elevation, elevation + height) holds z;
  // the lowest storey for z below all, the highest for z above; null without
  // storeys.
  PkpmStorey* StoreyAtElevation(double z);

  // An entity made for a row of `table`: added to the model space and to the
  // storey's floor, counted under `kind` for the report, and remembered as
  // the entity of that row (for rows that refer to it, e.g. an opening's
  // host wall). Deletes the entity and returns a null id when it cannot be
  // added.
  AcDbObjectId Add(PkpmStorey& storey, AcDbEntity* entity, const wchar_t* kind, const wchar_t* table,
                   int64_t rowId);
  // The entity made for a row; null when none was.
  AcDbObjectId EntityOfRow(const wchar_t* table, int64_t rowId) const;
  // Counts of entities made, per kind, in the order kinds first appeared.
  const std::vector<std::pair<CString, int>>& Created() const { return created_; }
  // InitLayer(name, 1), asked once per name in the run: every wall asks
  // for its layer, and nothing in the run changes a layer made ready.
  AcDbObjectId ReadyLayer(const wchar_t* name);

 private:
  CUIISQLiteServer& db_;
  DbSkipTally skips_;
  std::map<CString, std::vector<DbRow>> rows_;
  // Per table, looked up once for every row: hashed.
  std::map<CString, std::unordered_map<int64_t, size_t>> byId_;
  std::map<CString, std::unordered_set<int64_t>> taken_;
  std::vector<PkpmStorey> storeys_;
  std::map<int64_t, size_t> storeyIndex_;  // PBStorey.ID to its place in storeys_
  std::map<CString, std::unordered_map<int64_t, AcDbObjectId>> entities_;  // by table, then row id
  std::vector<std::pair<CString, int>> created_;
  std::vector<std::pair<CString, AcDbObjectId>> layers_;
};

// A whole integer value of a row (a real with no fraction reads too); false
// for a missing, empty or non-integer text.
bool DbRowInt(const DbRow& row, const wchar_t* column, int64_t& value);
// A point of the columns PREFIXX, PREFIXY and PREFIXZ; false when one of
// them is empty (where another writer's NaN may have gone) or no number:
// every reader refuses such a row and counts it.
bool DbRowPoint(const DbRow& row, const wchar_t* prefix, TADSGePoint3d& p);

// The readers, one per family of tables, each over every storey; the run
// calls them in this order once the storeys are read.
void ReadPkpmWalls(PkpmImportRun& run);         // PBWall (PBWallType, PBMaterials)
void ReadPkpmCurtainWalls(PkpmImportRun& run);  // PBCurtainWall
void ReadPkpmColumns(PkpmImportRun& run);       // PBColumn (PBColumnType, PBProfile)
void ReadPkpmSlabs(PkpmImportRun& run);         // PBSlab (PBSlabType)
void ReadPkpmRoofs(PkpmImportRun& run);         // PBRoof
void ReadPkpmRooms(PkpmImportRun& run);         // PBRoom
void ReadPkpmRailings(PkpmImportRun& run);      // PBRailing
void ReadPkpmStairs(PkpmImportRun& run);        // PBStair
void ReadPkpmOpenings(PkpmImportRun& run);      // PBDoor, PBWindow, PBOpening (after the walls)
void ReadPkpmAxes(PkpmImportRun& run);          // PBAxis
// The readers from curtain walls to stairs, in the order above: what a
// storey holds beside its walls, openings and axes.
void ReadPkpmBuildingElements(PkpmImportRun& run);

// The tables and columns the import reads, each column spelt as the rows
// name it.
struct PkpmTableColumns {
  const wchar_t* table;
  std::vector<const wchar_t*> columns;
};
const std::vector<PkpmTableColumns>& PkpmImportSchema();
// What the database lacks of that schema ("表 PBRoof", "PBWall.Offset"),
// joined by "、"; empty when it has it all. `foreign` is set when it has
// neither PBStorey nor PBWall: a database of another schema.
CString MissingPkpmSchema(CUIISQLiteServer& db, bool& foreign);

// Reads the storeys, runs every reader, lays the floors out and reports.
// The database's schema has been checked (MissingPkpmSchema). False when a
// table was left out: the import is then incomplete.
bool ImportPkpmDatabase(CUIISQLiteServer& db);
// pkpm2qz after its file dialog: the file opened and checked, imported.
void ImportPkpmDatabaseFile(const CString& path);
