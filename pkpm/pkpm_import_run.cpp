/*
 * Keeps what the readers of one import share and turns their finished entities into recorded ones.
 * Tables are loaded on first use and indexed by ID; storeys must be registered before rows ask for
 * them. A reader takes a row's ID, finds its storey, builds an entity and hands it to Add, which
 * notes it by table and row. Openings look up their wall through that note, so walls have to be
 * read before them.
 */
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <iterator>

#include "host/dbents.h"
#include "kernel/dbconfig.h"
#include "pkpm/pkpm_import.h"

// Readers walk one table while FindRow loads others, so rows handed out must stay in place when
// further tables are added.
const std::vector<DbRow>& PkpmImportRun::Rows(const wchar_t* table) {
  const CString name(table);
  auto it = rows_.find(name);
  if (it != rows_.end()) return it->second;
  // The entry is made before the query, so a table that yields no rows is remembered too and not
  // queried again.
  std::vector<DbRow>& rows = rows_[name];
  // Column names hold in any case in SQLite: the rows name them as the
  // readers spell them.
  const std::vector<const wchar_t*>* spellings = nullptr;
  for (const PkpmTableColumns& t : PkpmImportSchema())
    if (name.CompareNoCase(t.table) == 0) spellings = &t.columns;
  QueryDbRows(db_, table, rows, &skips_, spellings);
  std::unordered_map<int64_t, size_t>& ids = byId_[name];
  ids.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    int64_t id = 0;
    // emplace keeps the first row of a repeated ID, the same one TakeRowId accepts. A row without
    // a whole-number ID cannot be found by FindRow.
    if (DbRowInt(rows[i], L"ID", id)) ids.emplace(id, i);
  }
  return rows;
}

const DbRow* PkpmImportRun::FindRow(const wchar_t* table, int64_t id) {
  const std::vector<DbRow>& rows = Rows(table);
  // Filled by the call to Rows above, which therefore has to come first.
  const std::unordered_map<int64_t, size_t>& ids = byId_[CString(table)];
  auto it = ids.find(id);
  return it == ids.end() ? nullptr : &rows[it->second];
}

bool PkpmImportRun::TakeRowId(const DbRow& row, const wchar_t* table, int64_t& id) {
  if (!DbRowInt(row, L"ID", id)) {
    skips_.Add(table, L"ID 无效");
    return false;
  }
  if (!taken_[CString(table)].insert(id).second) {
    skips_.Add(table, L"ID 重复");
    return false;
  }
  return true;
}

void PkpmImportRun::AddStorey(const PkpmStorey& storey, FloorRecord* record) {
  // The index is the size before the push, so this line must precede it. With a repeated ID the
  // first storey stays the one found by ID.
  storeyIndex_.emplace(storey.id, storeys_.size());
  storeys_.push_back(storey);
  storeys_.back().record = record;
}

PkpmStorey* PkpmImportRun::FindStorey(int64_t id) {
  // Every row asks for its storey: looked up, not searched for.
  auto it = storeyIndex_.find(id);
  return it == storeyIndex_.end() ? nullptr : &storeys_[it->second];
}

PkpmStorey* PkpmImportRun::StoreyOf(const DbRow& row, const wchar_t* table) {
  int64_t id = 0;
  PkpmStorey* storey = DbRowInt(row, L"PBStoreyID", id) ? FindStorey(id) : nullptr;
  if (!storey) skips_.Add(table, L"楼层不存在");
  return storey;
}

// A storey includes its floor but not its top: with storeys at 0 and 3000, each 3000 high, z =
// 3000 belongs to the second. A z of -500 falls to the first and 7000 to the second.
PkpmStorey* PkpmImportRun::StoreyAtElevation(double z) {
  PkpmStorey *lowest = nullptr, *highest = nullptr;
  for (PkpmStorey& s : storeys_) {
    if (z >= s.elevation && z < s.elevation + s.height) return &s;
    if (!lowest || s.elevation < lowest->elevation) lowest = &s;
    if (!highest || s.elevation > highest->elevation) highest = &s;
  }
  if (!lowest) return nullptr;
  return z < lowest->elevation ? lowest : highest;
}

AcDbObjectId PkpmImportRun::Add(PkpmStorey& storey, AcDbEntity* entity, const wchar_t* kind, const wchar_t* table,
                                int64_t rowId) {
  if (!entity) return AcDbObjectId();
  // Closed once added; deleted when it cannot be.
  const AcDbObjectId id = QrnExport::AddToModelSpace(entity, true, false);
  // Nothing is recorded for a failed entity, so EntityOfRow gives null for its row and an opening
  // in such a wall is tallied as having no imported wall.
  if (id.isNull()) return id;
  if (storey.record) storey.record->entities.Append(id);
  entities_[CString(table)][rowId] = id;
  // Searched in a list, so the kinds keep the order in which they first appeared.
  auto c = created_.begin();
  while (c != created_.end() && c->first != kind) ++c;
  if (c == created_.end())
    created_.push_back({CString(kind), 1});
  else
    ++c->second;
  return id;
}

AcDbObjectId PkpmImportRun::EntityOfRow(const wchar_t* table, int64_t rowId) const {
  auto t = entities_.find(CString(table));
  if (t == entities_.end()) return AcDbObjectId();
  auto it = t->second.find(rowId);
  return it == t->second.end() ? AcDbObjectId() : it->second;
}

AcDbObjectId PkpmImportRun::ReadyLayer(const wchar_t* name) {
  for (const auto& [layer, id] : layers_)
    if (layer == name) return id;
  const AcDbObjectId id = InitLayer(name, 1);
  // A layer that could not be made is asked for again.
  if (!id.isNull()) layers_.push_back({CString(name), id});
  return id;
}

bool DbRowInt(const DbRow& row, const wchar_t* column, int64_t& value) {
  double v = 0.0;
  // Read as a double and accepted only when whole: 12.0 gives 12, 12.5 fails. On failure the
  // caller's value is left untouched.
  if (!DbRowNumber(row, column, v) || v != std::floor(v)) return false;
  value = static_cast<int64_t>(v);
  return true;
}

bool DbRowPoint(const DbRow& row, const wchar_t* prefix, TADSGePoint3d& p) {
  // The three names spelt in place: every row of a table asks for them.
  wchar_t name[64];
  const size_t length = std::wcslen(prefix);
  // Room for the axis letter and the closing zero: a prefix may have at most 62 characters.
  // "StartPoint" has 10, so the letter goes to index 10 and the zero to 11.
  if (length + 2 > std::size(name)) return false;
  std::wmemcpy(name, prefix, length);
  name[length + 1] = 0;
  double* const values[] = {&p.x, &p.y, &p.z};
  for (int i = 0; i < 3; ++i) {
    name[length] = static_cast<wchar_t>(L'X' + i);
    // A failure at Y or Z leaves the earlier coordinates already written, so the point is usable
    // only when true is returned.
    if (!DbRowNumber(row, name, *values[i])) return false;
  }
  return true;
}

// A kind with no reader of its own linked in falls to an empty weak one, so no call needs a check.
void ReadPkpmBuildingElements(PkpmImportRun& run) {
  ReadPkpmCurtainWalls(run);
  ReadPkpmColumns(run);
  ReadPkpmSlabs(run);
  ReadPkpmRoofs(run);
  ReadPkpmRooms(run);
  ReadPkpmRailings(run);
  ReadPkpmStairs(run);
}
