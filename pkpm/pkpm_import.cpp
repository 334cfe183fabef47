// pkpm2qz: the command, the check of the database's schema, the storeys
// and the run of the readers; the floors are laid out as the model import
// lays out its own.
#include "pkpm/pkpm_import.h"

#include <cmath>

#include "host/aced.h"
#include "host/adsdef.h"
#include "import/import_layout.h"
#include "pkpm/commands.h"
#include "utility/sqlite_server.h"
#include "win/afx.h"
#include "win/filedialog.h"

namespace {
const wchar_t* const kBadNumber = L"数值无效";

// The point columns X, Y and Z of a prefix.
#define QZ_POINT(p) L"" p L"X", L"" p L"Y", L"" p L"Z"

// A value the row leaves empty (or NULL): the storey then takes its
// standard storey's.
bool IsEmptyValue(const DbRow& row, const wchar_t* column) {
  CString text = DbRowText(row, column);
  text.Trim();
  return text.IsEmpty();
}

// The storey's value of `column`, or its standard storey's when the
// storey leaves it empty; false when neither gives a number.
bool StoreyValue(PkpmImportRun& run, const DbRow& row, const wchar_t* column, double& value, const wchar_t*& why) {
  if (!IsEmptyValue(row, column)) {
    if (DbRowReal(row, column, value)) return true;
    why = kBadNumber;
    return false;
  }
  int64_t stdId = 0;
  const DbRow* standard = DbRowInt(row, L"PBStdStoreyID", stdId) ? run.FindRow(L"PBStdStorey", stdId) : nullptr;
  if (!standard || IsEmptyValue(*standard, column)) {
    why = L"无标高或层高";
    return false;
  }
  if (DbRowReal(*standard, column, value)) return true;
  why = kBadNumber;
  return false;
}

// The floor number: the storey's Num, else its standard storey's; a whole
// number in the range of the floor numbers a project holds.
bool StoreyNumber(PkpmImportRun& run, const DbRow& row, int& number) {
  int64_t n = 0;
  bool got = DbRowInt(row, L"Num", n);
  if (!got && IsEmptyValue(row, L"Num")) {
    int64_t stdId = 0;
    const DbRow* standard = DbRowInt(row, L"PBStdStoreyID", stdId) ? run.FindRow(L"PBStdStorey", stdId) : nullptr;
    got = standard && DbRowInt(*standard, L"Num", n);
  }
  if (!got || n == 0 || n < -kPkpmMaxFloorNumber || n > kPkpmMaxFloorNumber) return false;
  number = static_cast<int>(n);
  return true;
}

void ReadStoreys(PkpmImportRun& run, std::vector<PkpmStorey>& storeys) {
  std::set<int> numbers;
  for (const DbRow& row : run.Rows(L"PBStorey")) {
    PkpmStorey s;
    if (!run.TakeRowId(row, L"PBStorey", s.id)) continue;
    if (!StoreyNumber(run, row, s.number)) {
      run.Skips().Add(L"PBStorey", L"层号无效");
      continue;
    }
    const wchar_t* why = nullptr;
    if (!StoreyValue(run, row, L"Elevation", s.elevation, why) || !StoreyValue(run, row, L"Height", s.height, why)) {
      run.Skips().Add(L"PBStorey", why);
      continue;
    }
    if (s.height < 0.0) {
      run.Skips().Add(L"PBStorey", L"层高无效");
      continue;
    }
    if (!numbers.insert(s.number).second) {
      run.Skips().Add(L"PBStorey", L"层号重复");
      continue;
    }
    s.name = DbRowText(row, L"Name");
    storeys.push_back(s);
  }
}

// "墙 44 个，门 1 个"; empty when nothing was made.
CString CreatedText(const PkpmImportRun& run) {
  CString text;
  for (const auto& [kind, count] : run.Created()) {
    if (!text.IsEmpty()) text += L"，";
    text.AppendFormat(L"%s %d 个", kind.GetString(), count);
  }
  return text;
}
}  // namespace

const std::vector<PkpmTableColumns>& PkpmImportSchema() {
  static const std::vector<PkpmTableColumns> schema = {
      {L"PBStorey", {L"ID", L"Name", L"PBStdStoreyID", L"Elevation", L"Height", L"Num"}},
      {L"PBStdStorey", {L"ID", L"Name", L"Elevation", L"Height", L"Num"}},
      {L"PBMaterials", {L"ID", L"Name"}},
      {L"PBProfile",
       {L"ID", L"Name", QZ_POINT("BasePoint"), L"GeometryType", L"ParameterCount", L"ParameterText",
        L"RelComponentType"}},
      {L"PBWallType", {L"ID", L"Name", L"Thickness", L"PBMaterialsID"}},
      {L"PBWall",
       {L"ID", L"IsArc", L"Name", L"PBWallTypeID", L"PBStoreyID", QZ_POINT("StartPoint"), QZ_POINT("EndPoint"),
        QZ_POINT("MiddlePoint"), L"Height", L"IsFireWall", L"Offset"}},
      {L"PBDoorType", {L"ID", L"Name", L"PBProfileID", L"PBMaterialsID"}},
      {L"PBWindowType", {L"ID", L"Name", L"PBProfileID", L"PBMaterialsID"}},
      {L"PBDoor",
       {L"ID", L"Name", L"PBDoorTypeID", L"PBStoreyID", L"PBHostClass", L"PBHostID", QZ_POINT("BasePoint"),
        QZ_POINT("Direct")}},
      {L"PBWindow",
       {L"ID", L"Name", L"PBWindowTypeID", L"PBStoreyID", L"PBHostClass", L"PBHostID", QZ_POINT("BasePoint"),
        QZ_POINT("Direct")}},
      {L"PBOpening",
       {L"ID", L"Name", L"PBProfileID", L"PBStoreyID", L"PBHostClass", L"PBHostID", L"Depth", QZ_POINT("BasePoint"),
        QZ_POINT("Direct")}},
      // The tables of the other kinds, with the columns the export writes.
      {L"PBCurtainWall", {L"ID", L"IsArc", L"Name", L"PBStoreyID", L"Height", L"Width", L"ApartCurve", L"BordCurve"}},
      {L"PBColumnType", {L"ID", L"Name", L"PBProfileID", L"PBMaterialsID"}},
      {L"PBColumn",
       {L"ID", L"IsArc", L"PBColumnTypeID", L"PBStoreyID", QZ_POINT("StartPoint"), QZ_POINT("EndPoint"),
        QZ_POINT("MiddlePoint"), L"Rotate"}},
      {L"PBSlabType", {L"ID", L"Name", L"PBMaterialsID"}},
      {L"PBSlab",
       {L"ID", L"Name", L"PBSlabTypeID", L"PBStoreyID", QZ_POINT("Direct"), L"CurveBorderCount", L"CurveBorderText"}},
      {L"PBRoof",
       {L"ID", L"Thickness", L"PBMaterialsID", L"PBStoreyID", L"CurveBorderCount", L"CurveBorderText", L"IsFlat",
        L"BorderAngle"}},
      {L"PBRoom", {L"ID", L"Name", L"PBStoreyID", L"CurveBorderCount", L"CurveBorderText"}},
      {L"PBRailing",
       {L"ID", L"PBStoreyID", L"PBStandProfileID", L"PBHandProfileID", L"Name", L"CurveCount", L"CurveText", L"Height",
        L"HeightInterval", L"WidthInterval"}},
      {L"PBStair",
       {L"ID", L"Thickness", QZ_POINT("BasePoint"), QZ_POINT("Direct"), L"Width", L"Length", L"Height", L"StepNum"}},
      {L"PBAxis", {L"ID", L"IsArc", L"Name", QZ_POINT("StartPoint"), QZ_POINT("EndPoint"), QZ_POINT("MiddlePoint")}},
  };
  return schema;
}

CString MissingPkpmSchema(CUIISQLiteServer& db, bool& foreign) {
  foreign = !db.IsDbTableExist(L"PBStorey") && !db.IsDbTableExist(L"PBWall");
  CString missing;
  auto add = [&](const CString& what) {
    if (!missing.IsEmpty()) missing += L"、";
    missing += what;
  };
  for (const PkpmTableColumns& t : PkpmImportSchema()) {
    // A table under its own name, not a view or a table of another spelling.
    const CString problem = DbTableProblem(db, t.table);
    if (!problem.IsEmpty()) {
      add(CString(L"表 ") + t.table + (problem == L"不存在" ? CString() : L"（" + problem + L"）"));
      continue;
    }
    CUIIValueTable columns;
    // The table's name is bound: table_info of a name the file does not hold is empty.
    if (!db.GetSelData(L"select name from pragma_table_info(?);", columns, {CString(t.table)}) ||
        columns.GetRowCount() == 0) {
      add(CString(L"表 ") + t.table);
      continue;
    }
    for (const wchar_t* column : t.columns) {
      bool found = false;
      for (int r = 0; r < columns.GetRowCount() && !found; ++r) found = columns.GetValue(r, 0).CompareNoCase(column) == 0;
      if (!found) add(CString(t.table) + L"." + column);
    }
  }
  return missing;
}

bool ImportPkpmDatabase(CUIISQLiteServer& db) {
  PkpmImportRun run(db);
  std::vector<PkpmStorey> storeys;
  ReadStoreys(run, storeys);
  // The records' addresses stay: every storey keeps a pointer to its own.
  std::vector<FloorRecord> records(storeys.size());
  for (size_t i = 0; i < storeys.size(); ++i) {
    records[i].floorNumbers.insert(storeys[i].number);
    if (storeys[i].height > 0.0) records[i].height = storeys[i].height;
    run.AddStorey(storeys[i], &records[i]);
  }
  if (!storeys.empty()) {
    ReadPkpmWalls(run);
    ReadPkpmBuildingElements(run);
    ReadPkpmOpenings(run);
    ReadPkpmAxes(run);
  }
  const CString created = CreatedText(run);
  if (storeys.empty())
    acutPrintf(L"\n数据库中没有可导入的楼层（PBStorey）。");
  else if (created.IsEmpty())
    acutPrintf(L"\n实体创建完成：没有创建实体。");
  else
    acutPrintf(L"\n实体创建完成：%s。", created.GetString());
  const CString skipped = run.Skips().Report();
  if (!skipped.IsEmpty()) acutPrintf(L"%s", skipped.GetString());
  if (!created.IsEmpty()) {
    LayoutImportedFloors(records);
    acutPrintf(L"\n楼层布局完成！");
  }
  return !run.Skips().Incomplete();
}

void ImportPkpmDatabaseFile(const CString& path) {
  CUIISQLiteServer db;
  if (!OpenImportDatabase(path, db)) return;
  bool foreign = false;
  const CString missing = MissingPkpmSchema(db, foreign);
  if (foreign) {
    acutPrintf(L"\n%s 不是PKPM交换数据库（没有表 PBStorey、PBWall），未导入。", path.GetString());
    return;
  }
  if (!missing.IsEmpty()) {
    acutPrintf(L"\n数据库缺少导入所需的表或列：%s，未导入。", missing.GetString());
    return;
  }
  const bool complete = ImportPkpmDatabase(db);
  db.CloseADOServer();
  acutPrintf(complete ? L"\nPKPM数据库导入完成！\n" : L"\nPKPM数据库导入不完整！\n");
}

void pkpm2qz() {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"Data Files(*.db)|*.db||",
                     acedGetAcadFrame());
  if (dialog.DoModal() != IDOK) return;
  ImportPkpmDatabaseFile(dialog.GetPathName());
}
