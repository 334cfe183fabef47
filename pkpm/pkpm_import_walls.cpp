// pkpm2qz: walls (PBWall with PBWallType and PBMaterials) and the doors,
// windows and plain openings in them (PBDoor, PBWindow, PBOpening with
// their types and section profiles), rebuilt as the export wrote them.
#include <cmath>
#include <cwchar>
#include <cwctype>

#include "host/dbents.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "kernel/dbopening.h"
#include "kernel/dwbblock.h"
#include "kernel/qrngelib.h"
#include "kernel/wallusage.h"
#include "pkpm/pkpm_import.h"

namespace {
const wchar_t* const kBadNumber = L"数值无效";
const wchar_t* const kBadSize = L"尺寸无效";

// Beyond this the middle point lies next to an end: no arc a wall takes.
constexpr double kMaxBulge = 1e4;

// The bulge of the arc from `s` through `m` to `e` (in plan): the tangent
// of a quarter of its included angle, positive counter-clockwise; 0 when
// the three points lie on a line with `m` between the ends.
bool BulgeThrough(const TADSGePoint3d& s, const TADSGePoint3d& m, const TADSGePoint3d& e, double& bulge) {
  const double ux = s.x - m.x, uy = s.y - m.y, vx = e.x - m.x, vy = e.y - m.y;
  // The angle at m is pi less half the included angle.
  const double atM = std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy);
  const double magnitude = std::tan((M_PI - atM) / 2.0);
  // Counter-clockwise from s to e when m lies right of the chord.
  const double side = (e.x - s.x) * (m.y - s.y) - (e.y - s.y) * (m.x - s.x);
  bulge = side < 0 ? magnitude : -magnitude;
  return std::isfinite(bulge) && std::fabs(bulge) <= kMaxBulge;
}

int StyleOfWallType(PkpmImportRun& run, const DbRow& type) {
  const CString name = DbRowText(type, L"Name");
  static const int kStyles[] = {TWallData::kGypsum, TWallData::kInfill, TWallData::kAeratedBlock,
                                TWallData::kHollowBrick, TWallData::kBrick, TWallData::kStone, TWallData::kConcrete};
  for (int style : kStyles)
    if (name == WallMaterialText(style)) return style;
  // Else by the material of the fixed table that the type names.
  struct Material {
    const wchar_t* name;
    int style;
  };
  static const Material kMaterials[] = {
      {L"钢筋混凝土", TWallData::kConcrete}, {L"砖", TWallData::kBrick}, {L"石材", TWallData::kStone},
      {L"填充墙", TWallData::kInfill}};
  int64_t id = 0;
  if (const DbRow* m = DbRowInt(type, L"PBMaterialsID", id) ? run.FindRow(L"PBMaterials", id) : nullptr) {
    const CString material = DbRowText(*m, L"Name");
    for (const Material& k : kMaterials)
      if (material == k.name) return k.style;
  }
  return TWallData().GetStyle();
}

int UsageOfName(const CString& name) {
  if (name.IsEmpty()) return 0;
  for (int usage = 0; *WallUsageText(usage); ++usage)
    if (name == WallUsageText(usage)) return usage;
  return 0;
}

// A 0 or 1 column; false for anything else.
bool ReadFlag(const DbRow& row, const wchar_t* column, bool& flag) {
  int64_t v = 0;
  if (!DbRowInt(row, column, v)) {
    if (!DbRowText(row, column).IsEmpty()) return false;
    v = 0;
  }
  if (v != 0 && v != 1) return false;
  flag = v == 1;
  return true;
}

void ReadWall(PkpmImportRun& run, const DbRow& row) {
  const wchar_t* const table = L"PBWall";
  int64_t id = 0;
  if (!run.TakeRowId(row, table, id)) return;
  PkpmStorey* storey = run.StoreyOf(row, table);
  if (!storey) return;
  TADSGePoint3d start, end, middle;
  double height = 0.0, offset = 0.0;
  bool isArc = false, fire = false;
  if (!DbRowPoint(row, L"StartPoint", start) || !DbRowPoint(row, L"EndPoint", end) ||
      !DbRowPoint(row, L"MiddlePoint", middle) || !DbRowReal(row, L"Height", height) ||
      !DbRowReal(row, L"Offset", offset) || !ReadFlag(row, L"IsArc", isArc) || !ReadFlag(row, L"IsFireWall", fire)) {
    run.Skips().Add(table, kBadNumber);
    return;
  }
  int64_t typeId = 0;
  const DbRow* type = DbRowInt(row, L"PBWallTypeID", typeId) ? run.FindRow(L"PBWallType", typeId) : nullptr;
  if (!type) {
    run.Skips().Add(table, L"墙类型不存在");
    return;
  }
  double thickness = 0.0;
  if (!DbRowReal(*type, L"Thickness", thickness)) {
    run.Skips().Add(table, kBadNumber);
    return;
  }
  if (thickness <= 0.0 || height <= 0.0 || start.Distance2dTo(end) < 1e-6) {
    run.Skips().Add(table, kBadSize);
    return;
  }
  double bulge = 0.0;
  if (isArc && !BulgeThrough(start, middle, end, bulge)) {
    run.Skips().Add(table, L"圆弧无效");
    return;
  }
  // The rows hold absolute levels; the floor's entities sit on its own.
  const double z = start.z - storey->elevation;
  start.z = end.z = z;
  auto* wall = new TDbWall();
  TWallData& d = wall->GetWallData();
  d.SetPoints(start, end);
  d.SetBulge(bulge);
  d.SetElevation(z);
  d.SetHeight(height);
  // The export's offset is half the difference of the sides.
  d.SetWidth(0, thickness / 2 + offset);
  d.SetWidth(1, thickness / 2 - offset);
  d.SetStyle(StyleOfWallType(run, *type));
  d.SetUsageFlag(UsageOfName(DbRowText(row, L"Name")));
  // The fire protection's own text is not in the row: any but 无 makes a fire wall.
  if (fire) wall->GetXDataMap().SetAt(L"Q77s1", L"是");
  wall->setLayer(run.ReadyLayer(wall->GetDefaultLayerName()));
  run.Add(*storey, wall, L"墙", table, id);
}

// The size of a profile's outline: its extent over the points of its text
// ("…Point(x,y,z)…"); false when the text holds no point.
bool OutlineSize(const CString& text, double& width, double& height) {
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  bool any = false;
  for (const wchar_t* p = std::wcsstr(text.GetString(), L"Point("); p; p = std::wcsstr(p, L"Point(")) {
    p += 6;
    double v[3] = {};
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) {
      wchar_t* end = nullptr;
      v[i] = std::wcstod(p, &end);
      ok = end != p && std::isfinite(v[i]) && std::fabs(v[i]) <= kDbMaxCoordinate &&
           *end == (i < 2 ? L',' : L')');
      p = end + (ok ? 1 : 0);
    }
    if (!ok) return false;
    if (!any) {
      x0 = x1 = v[0], y0 = y1 = v[1], any = true;
    } else {
      x0 = std::fmin(x0, v[0]), x1 = std::fmax(x1, v[0]);
      y0 = std::fmin(y0, v[1]), y1 = std::fmax(y1, v[1]);
    }
  }
  width = x1 - x0;
  height = y1 - y0;
  return any;
}

// "TEXT-W-H" (the export's "%s-%.0f-%.0f"): TEXT; the whole name when it
// does not end in two such numbers.
CString NameText(const CString& name) {
  int at = name.GetLength();
  for (int part = 0; part < 2; ++part) {
    int dash = at - 1;
    while (dash >= 0 && name[dash] != L'-') --dash;
    if (dash < 0 || dash + 1 == at) return name;
    for (int i = dash + 1; i < at; ++i)
      if (!std::iswdigit(name[i])) return name;
    at = dash;
  }
  return name.Left(at);
}

enum class Hosted { Door, Window, Hole };

struct HostedTable {
  Hosted kind;
  const wchar_t* table;
  const wchar_t* typeColumn;  // null for a plain opening: its profile is its own
  const wchar_t* typeTable;
  const wchar_t* word;        // the kind in the report
};
const HostedTable kHostedTables[] = {
    {Hosted::Door, L"PBDoor", L"PBDoorTypeID", L"PBDoorType", L"门"},
    {Hosted::Window, L"PBWindow", L"PBWindowTypeID", L"PBWindowType", L"窗"},
    {Hosted::Hole, L"PBOpening", nullptr, nullptr, L"洞口"},
};

void LoadBlocks(TDbOpening& opening, const wchar_t* library2d, const wchar_t* library3d, const wchar_t* block2d,
                const wchar_t* block3d) {
  QrnExport::LoadDwbBlock(QrnGeLib::g_sDwbPath + library2d);
  QrnExport::LoadDwbBlock(QrnGeLib::g_sDwbPath + library3d);
  opening.Set2dBlock(QrnExport::GetBlockIdFromString(block2d, nullptr));
  opening.Set3dBlock(QrnExport::GetBlockIdFromString(block3d, nullptr));
}

void ReadHosted(PkpmImportRun& run, const HostedTable& t, const DbRow& row) {
  int64_t id = 0;
  if (!run.TakeRowId(row, t.table, id)) return;
  PkpmStorey* storey = run.StoreyOf(row, t.table);
  if (!storey) return;
  TADSGePoint3d base, direct;
  double depth = 0.0;
  if (!DbRowPoint(row, L"BasePoint", base) || !DbRowReal(row, L"DirectX", direct.x) ||
      !DbRowReal(row, L"DirectY", direct.y) ||
      (t.kind == Hosted::Hole && !DbRowReal(row, L"Depth", depth))) {
    run.Skips().Add(t.table, kBadNumber);
    return;
  }
  // The section's profile: the type's, or a plain opening's own.
  const DbRow* type = nullptr;
  int64_t refId = 0;
  if (t.typeColumn) {
    type = DbRowInt(row, t.typeColumn, refId) ? run.FindRow(t.typeTable, refId) : nullptr;
    if (!type) {
      run.Skips().Add(t.table, t.kind == Hosted::Door ? L"门类型不存在" : L"窗类型不存在");
      return;
    }
  }
  const DbRow* profile = DbRowInt(type ? *type : row, L"PBProfileID", refId) ? run.FindRow(L"PBProfile", refId) : nullptr;
  if (!profile) {
    run.Skips().Add(t.table, L"截面不存在");
    return;
  }
  double width = 0.0, height = 0.0;
  if (!OutlineSize(DbRowText(*profile, L"ParameterText"), width, height) || width <= 0.0 || height <= 0.0 ||
      depth < 0.0) {
    run.Skips().Add(t.table, kBadSize);
    return;
  }
  // The host wall: a row of the opening's storey. The export writes 0
  // for an opening in no wall, which is also the first wall's ID.
  int64_t hostId = 0, hostStorey = 0;
  if (DbRowText(row, L"PBHostClass") != L"PBWall" || !DbRowInt(row, L"PBHostID", hostId)) {
    run.Skips().Add(t.table, L"宿主不是墙");
    return;
  }
  const DbRow* host = run.FindRow(L"PBWall", hostId);
  const bool sameStorey = host && DbRowInt(*host, L"PBStoreyID", hostStorey) && hostStorey == storey->id;
  if (hostId != 0 && !sameStorey) {
    run.Skips().Add(t.table, host ? L"所在的墙不在本层" : L"所在的墙不存在");
    return;
  }
  AcDbObjectId wallId;
  double wallThickness = 0.0;
  if (sameStorey) {
    wallId = run.EntityOfRow(L"PBWall", hostId);
    TDbWall* wall = nullptr;
    if (wallId.isNull() || acdbOpenObject(wall, wallId, AcDb::kForRead) != Acad::eOk) {
      run.Skips().Add(t.table, L"所在的墙未导入");
      return;
    }
    wallThickness = wall->GetWallData().GetWidth(0) + wall->GetWallData().GetWidth(1);
    wall->close();
  }

  auto* opening = new TDbOpening();
  TOpeningData& data = opening->GetOpeningData();
  data.SetWidth(width);
  data.SetHeight(height);
  // Above the floor as the model import places an opening: its sill.
  base.z -= storey->elevation;
  data.SetElevation(base.z);
  opening->SetPosition(base);
  // The export turns the Y axis by the rotation.
  opening->SetRotation(std::atan2(-direct.x, direct.y));
  // As thick as the wall it cuts; without a wall, the kernel's own.
  if (t.kind == Hosted::Hole && depth > 0.0)
    opening->SetThickness(depth);
  else if (wallThickness > 0.0)
    opening->SetThickness(wallThickness);
  switch (t.kind) {
    case Hosted::Door:
      opening->SetKind(DbRowText(*profile, L"GeometryType") == L"Custom" ? TOpeningData::kDoorWindow
                                                                         : TOpeningData::kDoor);
      LoadBlocks(*opening, L"QRNSYS(DOOR2D)", L"QRNSYS(DOOR3D)", L"$QRNSYS$DOOR2D", L"$QRNSYS$DOOR3D");
      break;
    case Hosted::Window:
      opening->SetKind(TOpeningData::kWindow);
      LoadBlocks(*opening, L"QRNSYS(WIN2D)", L"QRNSYS(WIN3D)", L"$QRNSYS$WIN2D", L"$QRNSYS$WIN3D");
      break;
    case Hosted::Hole: opening->SetKind(TOpeningData::kHole); break;
  }
  // The door's or window's material is the type's name before its sizes.
  if (type) {
    const CString material = NameText(DbRowText(*type, L"Name"));
    if (!material.IsEmpty()) opening->GetXDataMap().SetAt(L"Q77s1", material);
  }
  opening->setLayer(InitLayer(LAY_WIN, 1));
  opening->SetTextLayer(InitLayer(LAY_TEXT, 1));
  opening->Set3DGlassLayer(InitLayer(LAY_3DGLASS, 0));
  opening->Set3DFrameLayer(InitLayer(LAY_3DFRAME, 0));
  opening->SetWallLayer(InitLayer(LAY_WALL, 0));
  const CString label = NameText(DbRowText(row, L"Name"));
  if (!label.IsEmpty()) {
    opening->SetLabel(label);
    opening->SetLabelPosition(opening->GetDefaultLabPos());
  }
  // Into its wall where the wall holds it, so that each names the other;
  // one the wall does not hold stays beside it, in no wall.
  const AcDbObjectId openingId = run.Add(*storey, opening, t.word, t.table, id);
  if (!wallId.isNull()) InsertOpeningInWall(wallId, openingId);
}
}  // namespace

void ReadPkpmWalls(PkpmImportRun& run) {
  for (const DbRow& row : run.Rows(L"PBWall")) ReadWall(run, row);
}

void ReadPkpmOpenings(PkpmImportRun& run) {
  for (const HostedTable& t : kHostedTables)
    for (const DbRow& row : run.Rows(t.table)) ReadHosted(run, t, row);
}
