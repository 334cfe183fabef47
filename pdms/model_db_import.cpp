// pdms2qz: walls with their openings, axis lines and columns from the
// model database of the PDMS side; the stairs are model_db_stairs.cpp's.
#include "pdms/model_db_import.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <map>

#include "host/aced.h"
#include "host/adsdef.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "kernel/dbopening.h"
#include "kernel/dbstair.h"
#include "kernel/dwbblock.h"
#include "kernel/qrngelib.h"
#include "kernel/qzgerect.h"
#include "pdms/commands.h"
#include "pdms/model_db_stairs.h"
#include "utility/sqlite_server.h"
#include "win/afx.h"
#include "win/filedialog.h"

int g_levelSpacingX = 0;
int g_levelSpacingY = 0;

namespace {
// Beyond this a coordinate or size (mm) is no building's: the row is left out.
constexpr double kMaxCoordinate = kDbMaxCoordinate;

const wchar_t* const kBadNumber = L"数值无效";
const wchar_t* const kBadSize = L"尺寸无效";

struct Point3Columns {
  const wchar_t* x;
  const wchar_t* y;
  const wchar_t* z;
};

bool ReadPoint(const DbRow& row, const Point3Columns& c, AcGePoint3d& p) {
  return DbRowReal(row, c.x, p.x) && DbRowReal(row, c.y, p.y) && DbRowReal(row, c.z, p.z);
}

// An int field as the database carries it: the number truncated.
bool ReadInt(const DbRow& row, const wchar_t* column, int& value) {
  double v = 0.0;
  if (!DbRowReal(row, column, v)) return false;
  value = static_cast<int>(std::trunc(v));
  return true;
}

// One value of a single-value selection as a double; 0 when there is none.
double SelectReal(CUIISQLiteServer& server, const wchar_t* statement) {
  CUIIValueTable table;
  if (!server.GetSelData(statement, table) || table.GetRowCount() < 1) return 0.0;
  DbRow row{{L"v", table.GetValue(0, 0)}};
  double v = 0.0;
  return DbRowReal(row, L"v", v) ? v : 0.0;
}

int TruncToInt(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::trunc(std::fmax(-2147483647.0, std::fmin(2147483647.0, v))));
}

AcDbObjectId CreateDbWall(const AcGePoint3d& start, const AcGePoint3d& end, double arcBulge, int thick,
                          double height) {
  auto* wall = new TDbWall();
  TWallData& data = wall->GetWallData();
  data.SetPoints(TADSGePoint3d(start), TADSGePoint3d(end));
  data.SetBulge(2.0 * arcBulge);
  data.SetHeight(height);
  data.SetStyle(TWallData::kConcrete);
  data.SetWidth(0, thick / 2);
  data.SetWidth(1, thick / 2);
  wall->setLayer(InitLayer(LAY_WALL, 1));
  return QrnExport::AddToModelSpace(wall, true, false);
}

// Whether the wall can hold an opening centred at `p` of that width: the
// centre on the wall's band and the width within the wall's length.
bool CanInsertOpening(const TDbWall& wall, const AcGePoint3d& p, double width) {
  const TWallData& d = wall.GetWallData();
  const double half = std::fmax(d.GetWidth(0), d.GetWidth(1)) + 1.0;
  const TADSGePoint3d a = d.GetStartPoint(), b = d.GetEndPoint();
  if (width > d.Length() + 1e-6) return false;
  TADSGePoint3d center;
  double radius = 0.0;
  if (d.IsArc() && d.GetArc(center, radius))
    return std::fabs(std::hypot(p.x - center.x, p.y - center.y) - radius) <= half;
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  if (len2 <= 0.0) return false;
  const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
  if (t < 0.0 || t > 1.0) return false;
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / std::sqrt(len2) <= half;
}

AcDbObjectId CreateDbOpening(const AcDbObjectId& wallId, const AcGePoint3d& centre, double width, double height,
                             int bottomElevation, int kind) {
  TDbWall* wall = nullptr;
  if (wallId.isNull() || acdbOpenObject(wall, wallId, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
  const bool fits = CanInsertOpening(*wall, centre, width);
  const TADSGePoint3d a = wall->GetWallData().GetStartPoint(), b = wall->GetWallData().GetEndPoint();
  const double thickness = wall->GetWallData().GetWidth(0) + wall->GetWallData().GetWidth(1);
  wall->close();
  if (!fits) return AcDbObjectId();

  auto* opening = new TDbOpening();
  opening->GetOpeningData().SetWidth(width);
  opening->GetOpeningData().SetHeight(height);
  AcGePoint3d at = centre;
  if (kind == 0) {
    opening->SetKind(TOpeningData::kWindow);
    opening->GetOpeningData().SetElevation(bottomElevation);
    at.z = 900.0;
    QrnExport::LoadDwbBlock(QrnGeLib::g_sDwbPath + L"QRNSYS(WIN2D)");
    QrnExport::LoadDwbBlock(QrnGeLib::g_sDwbPath + L"QRNSYS(WIN3D)");
    opening->Set2dBlock(QrnExport::GetBlockIdFromString(L"$QRNSYS$WIN2D", nullptr));
    opening->Set3dBlock(QrnExport::GetBlockIdFromString(L"$QRNSYS$WIN3D", nullptr));
    opening->setLayer(InitLayer(LAY_WIN, 1));
    opening->SetTextLayer(InitLayer(LAY_TEXT, 1));
  } else {
    opening->SetKind(TOpeningData::kDoor);
    opening->GetOpeningData().SetElevation(0.0);
    QrnExport::LoadDwbBlock(QrnGeLib::g_sDwbPath + L"QRNSYS(DOOR2D)");
    QrnExport::LoadDwbBlock(QrnGeLib::g_sDwbPath + L"QRNSYS(DOOR3D)");
    opening->Set2dBlock(QrnExport::GetBlockIdFromString(L"$QRNSYS$DOOR2D", nullptr));
    opening->Set3dBlock(QrnExport::GetBlockIdFromString(L"$QRNSYS$DOOR3D", nullptr));
    opening->setLayer(InitLayer(LAY_WIN, 1));
    opening->SetTextLayer(InitLayer(LAY_WIN, 1));
  }
  opening->SetPosition(TADSGePoint3d(at));
  // Turned and as thick as the wall that holds it, so that it cuts that wall.
  opening->SetRotation(std::atan2(b.y - a.y, b.x - a.x));
  opening->SetThickness(thickness);
  opening->SetWallId(wallId);
  return QrnExport::AddToModelSpace(opening, true, false);
}

// Openings of one wall (rows whose WallId is the wall's id text).
void CreateDbOpenings(const CString& wallKey, const AcDbObjectId& wallId, const std::vector<DbRow>& openings,
                      const std::multimap<CString, size_t>& byWall, std::vector<bool>& used,
                      std::vector<CString>& levels, DbSkipTally& skips) {
  const auto range = byWall.equal_range(wallKey);
  for (auto it = range.first; it != range.second; ++it) {
    const size_t i = it->second;
    const DbRow& row = openings[i];
    if (used[i]) continue;
    used[i] = true;
    double width = 0.0, height = 0.0;
    int bottom = 0, kind = 0;
    AcGePoint3d centre;
    if (!DbRowReal(row, L"Width", width) || !DbRowReal(row, L"Height", height) ||
        !ReadInt(row, L"BottomElevation", bottom) || !ReadInt(row, L"Kind", kind) ||
        !ReadPoint(row, {L"CenterPt.x", L"CenterPt.y", L"CenterPt.z"}, centre)) {
      skips.Add(L"WindowDoorHold", kBadNumber);
      continue;
    }
    if (width <= 0.0 || height <= 0.0) {
      skips.Add(L"WindowDoorHold", kBadSize);
      continue;
    }
    if (wallId.isNull()) {
      skips.Add(L"WindowDoorHold", L"所在的墙未建");
      continue;
    }
    PlaceByLevel(DbRowText(row, L"LevelId"), {&centre}, levels);
    if (CreateDbOpening(wallId, centre, width, height, bottom, kind).isNull())
      skips.Add(L"WindowDoorHold", L"墙容不下");
  }
}

AcDbObjectId CreateDbAxis(const AcGePoint3d& start, const AcGePoint3d& end) {
  auto* line = new AcDbLine(start, end);
  line->setLayer(InitLayer(L"DOTE", 1));
  return QrnExport::AddToModelSpace(line, true, false);
}

// Whether an existing column's outline box overlaps that of `column`.
bool OverlapsColumn(const TDbColumn& column) {
  AcDbExtents mine;
  if (column.getGeomExtents(mine) != Acad::eOk || mine.isEmpty()) return false;
  AcDbBlockTableRecord* space = nullptr;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!db || acdbOpenObject(space, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return false;
  const std::vector<AcDbObjectId> ids = space->entityIds();
  space->close();
  const double eps = 1e-6;
  for (const AcDbObjectId& id : ids) {
    TDbColumn* other = nullptr;
    if (acdbOpenObject(other, id, AcDb::kForRead) != Acad::eOk) continue;
    AcDbExtents box;
    const bool got = other->getGeomExtents(box) == Acad::eOk && !box.isEmpty();
    other->close();
    if (!got) continue;
    if (box.minPoint().x < mine.maxPoint().x - eps && mine.minPoint().x < box.maxPoint().x - eps &&
        box.minPoint().y < mine.maxPoint().y - eps && mine.minPoint().y < box.maxPoint().y - eps)
      return true;
  }
  return false;
}

// Section codes of the model database: 4 rectangular; 0 round, and 1, the
// code our own export gives a round section.
enum class DbColumnShape { Rectangle, Round, Unknown };
DbColumnShape ColumnShapeOf(int code) {
  if (code == 4) return DbColumnShape::Rectangle;
  if (code == 0 || code == 1) return DbColumnShape::Round;
  return DbColumnShape::Unknown;
}

AcDbObjectId CreateDbColumn(const AcGePoint3d& base, DbColumnShape shape, int size1, int size2, double height) {
  QZGePoly2D outline;
  const TADSGePoint3d p(base);
  int section = TColumnData::kRectangle;
  if (shape == DbColumnShape::Rectangle) {
    outline = QZGeRectAngle(p, size1, size2).AsPoly2D();
  } else {
    section = TColumnData::kCircle;
    const double r = size1 / 2;
    outline.AppendNode(TADSGePoint3d(p.x - r, p.y, p.z), 1.0);
    outline.AppendNode(TADSGePoint3d(p.x + r, p.y, p.z), 1.0);
    outline.SetClosed(true);
  }
  auto* column = new TDbColumn();
  TColumnData& data = column->GetColumnData();
  data.SetLocation(p);
  data.SetSectionShape(section);
  data.SetOutlinePoly(outline);
  data.SetHeight(height);
  data.SetMaterial(TColumnData::kConcrete);
  column->setLayer(InitLayer(LAY_COLUMN, 1));
  if (OverlapsColumn(*column)) {
    acutPrintf(L"\n同一位置已经有其他柱子!");
    delete column;
    return AcDbObjectId();
  }
  if (shape == DbColumnShape::Round) {
    column->GetXDataMap().SetAt(L"cmdType", 1);
    column->GetXDataMap().SetAt(L"cmdName", L"QZZZCLColumn");
    column->GetXDataMap().SetAt(L"cmdEntityType", L"QZZZCLYZ");
  }
  return QrnExport::AddToModelSpace(column, true, false);
}

void ImportWalls(CUIISQLiteServer& server, DbSkipTally& skips) {
  GetWallExtents(server);
  std::vector<DbRow> walls, openings;
  QueryDbRows(server, L"Wall", walls, &skips);
  if (CheckDbTable(server, L"WindowDoorHold", skips)) QueryDbRows(server, L"WindowDoorHold", openings, &skips);
  std::vector<bool> used(openings.size(), false);
  std::multimap<CString, size_t> byWall;  // in row order within each wall
  for (size_t i = 0; i < openings.size(); ++i) byWall.emplace(DbRowText(openings[i], L"WallId"), i);
  std::vector<CString> wallLevels, openingLevels;
  for (const DbRow& row : walls) {
    AcGePoint3d start, end;
    double bulge = 0.0, height = 0.0;
    int thick = 0;
    AcDbObjectId id;
    if (!ReadPoint(row, {L"StartPt.x", L"StartPt.y", L"StartPt.z"}, start) ||
        !ReadPoint(row, {L"EndPt.x", L"EndPt.y", L"EndPt.z"}, end) || !DbRowReal(row, L"ArcBulge", bulge) ||
        !ReadInt(row, L"Thick", thick) || !DbRowReal(row, L"Height", height) || std::fabs(bulge) > 1e6) {
      skips.Add(L"Wall", kBadNumber);
    } else if (thick <= 0 || height < 0.0 || (start.x == end.x && start.y == end.y)) {
      skips.Add(L"Wall", kBadSize);
    } else {
      PlaceByLevel(DbRowText(row, L"LevelId"), {&start, &end}, wallLevels);
      id = CreateDbWall(start, end, bulge, thick, height);
    }
    // The openings of a wall left out are named with it.
    CreateDbOpenings(DbRowText(row, L"id"), id, openings, byWall, used, openingLevels, skips);
  }
  for (size_t i = 0; i < openings.size(); ++i)
    if (!used[i]) skips.Add(L"WindowDoorHold", L"WallId 无对应的墙");
}

void ImportAxes(CUIISQLiteServer& server, DbSkipTally& skips) {
  std::vector<DbRow> rows;
  QueryDbRows(server, L"Axis", rows, &skips);
  for (const DbRow& row : rows) {
    AcGePoint3d start, end;
    if (!ReadPoint(row, {L"StartPt.x", L"StartPt.y", L"StartPt.z"}, start) ||
        !ReadPoint(row, {L"EndPt.x", L"EndPt.y", L"EndPt.z"}, end))
      skips.Add(L"Axis", kBadNumber);
    else
      CreateDbAxis(start, end);
  }
}

void ImportColumns(CUIISQLiteServer& server, DbSkipTally& skips) {
  std::vector<DbRow> rows;
  QueryDbRows(server, L"Column", rows, &skips);
  std::vector<CString> levels;
  for (const DbRow& row : rows) {
    AcGePoint3d base;
    int code = 0, size1 = 0, size2 = 0;
    double height = 0.0;
    if (!ReadPoint(row, {L"StartPt.x", L"StartPt.y", L"StartPt.z"}, base) || !ReadInt(row, L"Shapes", code) ||
        !ReadInt(row, L"ShapeSize1", size1) || !ReadInt(row, L"ShapeSize2", size2) ||
        !DbRowReal(row, L"Height", height)) {
      skips.Add(L"Column", kBadNumber);
      continue;
    }
    const DbColumnShape shape = ColumnShapeOf(code);
    if (shape == DbColumnShape::Unknown) {
      skips.Add(L"Column", L"截面代码未知");
      continue;
    }
    if (size1 <= 0 || (shape == DbColumnShape::Rectangle && size2 <= 0) || height < 0.0) {
      skips.Add(L"Column", kBadSize);
      continue;
    }
    PlaceByLevel(DbRowText(row, L"LevelId"), {&base}, levels);
    if (CreateDbColumn(base, shape, size1, size2, height).isNull()) skips.Add(L"Column", L"与已有柱子重叠");
  }
}
}  // namespace

void GetWallExtents(CUIISQLiteServer& server) {
  // Numbers within the coordinate bound only: a text or an infinity in one
  // row must not move every level.
  auto bound = [&](const wchar_t* fn, const wchar_t* column) {
    CString statement;
    statement.Format(L"select %s(\"%s\") from Wall where typeof(\"%s\") in ('integer','real') and "
                     L"abs(\"%s\") <= 1e9;",
                     fn, column, column, column);
    return SelectReal(server, statement);
  };
  const double maxX = bound(L"max", L"StartPt.x"), minX = bound(L"min", L"StartPt.x");
  const double maxY = bound(L"max", L"StartPt.y"), minY = bound(L"min", L"StartPt.y");
  g_levelSpacingX = TruncToInt(minX + (maxX - minX) * 0.5);
  g_levelSpacingY = TruncToInt(maxY - (maxY - minY) * 0.5);
}

void PlaceByLevel(const CString& levelId, const std::vector<AcGePoint3d*>& points, std::vector<CString>& levels) {
  // The cell is that of the record's own level, by first appearance, so
  // that rows not grouped by level still give each level one cell.
  size_t index = 0;
  while (index < levels.size() && levels[index] != levelId) ++index;
  if (index == levels.size()) levels.push_back(levelId);
  const long long n = static_cast<long long>(index) + 1;
  long long c = n % 5;
  if (c == 0) c = 5;
  const long long r = n / 5;
  // In 64 bits: a far spacing times many levels must not wrap.
  const double dx = static_cast<double>((c - 1) * g_levelSpacingX);
  const double dy = static_cast<double>(r * g_levelSpacingY);
  for (AcGePoint3d* p : points) {
    p->x += dx;
    p->y += dy;
    p->z = 0.0;
  }
}

bool ImportModelDbFrom(CUIISQLiteServer& server) {
  DbSkipTally skips;
  // Each table only as a table of its own name: a view, another spelling
  // or a missing table is named, and the import is then incomplete.
  if (CheckDbTable(server, L"Wall", skips)) ImportWalls(server, skips);
  if (CheckDbTable(server, L"Axis", skips)) ImportAxes(server, skips);
  if (CheckDbTable(server, L"Column", skips)) ImportColumns(server, skips);
  if (CheckDbTable(server, L"Stair", skips)) {
    std::vector<DbRow> rows;
    QueryDbRows(server, L"Stair", rows, &skips);
    for (const DbRow& row : rows) CreateDbStair(row, skips);
  }
  const CString report = skips.Report();
  if (!report.IsEmpty()) acutPrintf(L"%s", report.GetString());
  return !skips.Incomplete();
}

void ImportModelDbFile(const CString& path) {
  CUIISQLiteServer server;
  // Opened for reading only: a file that is no database, is damaged or is
  // held locked by another program is refused before anything is built.
  if (!OpenImportDatabase(path, server)) {
    acutPrintf(L"\n数据库，初始化失败！\n");
    return;
  }
  const bool complete = ImportModelDbFrom(server);
  server.CloseADOServer();
  acutPrintf(complete ? L"\n数据库导入完成！\n" : L"\n数据库导入不完整！\n");
}

void ImportModelDb() {
  acutPrintf(L"\n选择DB类型的数据库，进行导入！\n");
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"Data Files(*.db)|*.db||",
                     acedGetAcadFrame());
  if (dialog.DoModal() != IDOK) return;
  ImportModelDbFile(dialog.GetPathName());
}

void pdms2qz() { ImportModelDb(); }
