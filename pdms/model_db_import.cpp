// pdms2qz: walls with their openings, axis lines and columns from the
// model database of the PDMS side; the stairs are model_db_stairs.cpp's.
#include "pdms/model_db_import.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <map>
#include <memory>
#include <unordered_map>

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

// GetWallExtents writes both spacings and PlaceByLevel reads them. While they are 0 no point is
// shifted, so every level lies on top of the others.
int g_levelSpacingX = 0;
int g_levelSpacingY = 0;

namespace {
// Reasons handed to the skip tally together with the table name: the first for a value that cannot
// be read or used as a number, the second for numbers that were read but give no buildable
// element.
const wchar_t* const kBadNumber = L"数值无效";
const wchar_t* const kBadSize = L"尺寸无效";

// The names of the three columns that together hold one point.
struct Point3Columns {
  const wchar_t* x;
  const wchar_t* y;
  const wchar_t* z;
};

// Reading stops at the first bad column, so on false the point may be half filled and the caller
// must drop the row.
bool ReadPoint(const DbRow& row, const Point3Columns& c, AcGePoint3d& p) {
  return DbRowReal(row, c.x, p.x) && DbRowReal(row, c.y, p.y) && DbRowReal(row, c.z, p.z);
}

// An int field as the database carries it: the number truncated.
bool ReadInt(const DbRow& row, const wchar_t* column, int& value) {
  // 240.9 gives 240 and -0.5 gives 0. On false the caller's value is left as it was.
  double v = 0.0;
  if (!DbRowReal(row, column, v)) return false;
  value = static_cast<int>(std::trunc(v));
  return true;
}

// Converting a double outside the int range is undefined in C++, so the value is clamped to plus
// or minus 2147483647 before the cast. NaN and infinities give 0, and 1234.9 gives 1234.
int TruncToInt(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::trunc(std::fmax(-2147483647.0, std::fmin(2147483647.0, v))));
}

AcDbObjectId CreateDbWall(const AcGePoint3d& start, const AcGePoint3d& end, double arcBulge, int thick,
                          double height, AcDbObjectId& layer) {
  auto* wall = new TDbWall();
  TWallData& data = wall->GetWallData();
  data.SetPoints(TADSGePoint3d(start), TADSGePoint3d(end));
  data.SetBulge(2.0 * arcBulge);
  data.SetHeight(height);
  data.SetStyle(TWallData::kConcrete);
  data.SetWidth(0, thick / 2);
  data.SetWidth(1, thick / 2);
  // The layer is made ready by the first wall; the walls after it share it.
  if (layer.isNull()) layer = InitLayer(LAY_WALL, 1);
  wall->setLayer(layer);
  return QrnExport::AddToModelSpace(wall, true, false);
}

AcDbObjectId CreateDbOpening(const AcDbObjectId& wallId, const AcGePoint3d& centre, double width, double height,
                             int bottomElevation, int kind) {
  TDbWall* wall = nullptr;
  if (wallId.isNull() || acdbOpenObject(wall, wallId, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
  const TADSGePoint3d a = wall->GetWallData().GetStartPoint(), b = wall->GetWallData().GetEndPoint();
  const double thickness = wall->GetWallData().GetWidth(0) + wall->GetWallData().GetWidth(1);
  auto opening = std::make_unique<TDbOpening>();
  opening->SetPosition(TADSGePoint3d(centre));
  opening->GetOpeningData().SetWidth(width);
  const bool fits = wall->CanInsertOpening(*opening);
  wall->close();
  if (!fits) return AcDbObjectId();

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
    opening->setLayer(InitLayer(LAY_DOOR, 1));
    opening->SetTextLayer(InitLayer(LAY_DOOR, 1));
  }
  opening->SetPosition(TADSGePoint3d(at));
  // Turned and as thick as the wall that holds it, so that it cuts that wall.
  opening->SetRotation(std::atan2(b.y - a.y, b.x - a.x));
  opening->SetThickness(thickness);
  const AcDbObjectId id = QrnExport::AddToModelSpace(opening.release(), true, false);
  InsertOpeningInWall(wallId, id);
  return id;
}

// Openings of one wall (rows whose WallId is the wall's id text).
// They are placed in the cell of their wall's level (`wallLevel` of the
// wall list `levels`), where the wall itself went.
void CreateDbOpenings(const CString& wallKey, const AcDbObjectId& wallId, const std::vector<DbRow>& openings,
                      const std::multimap<CString, size_t>& byWall, std::vector<bool>& used,
                      const CString& wallLevel, std::vector<CString>& levels, DbSkipTally& skips) {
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
    PlaceByLevel(wallLevel, {&centre}, levels);
    if (CreateDbOpening(wallId, centre, width, height, bottom, kind).isNull())
      skips.Add(L"WindowDoorHold", L"墙容不下");
  }
}

// Axis lines get no level shift and keep the z that was read. The shift of the first cell is zero,
// so they share its coordinates.
AcDbObjectId CreateDbAxis(const AcGePoint3d& start, const AcGePoint3d& end) {
  auto* line = new AcDbLine(start, end);
  line->setLayer(InitLayer(L"DOTE", 1));
  return QrnExport::AddToModelSpace(line, true, false);
}

// A column's section in plan: a circle (centre and radius) or a polygon.
struct ColumnSection {
  bool round = false;
  AcGePoint2d centre;
  double radius = 0.0;
  std::vector<AcGePoint2d> polygon;
};

bool SectionOf(const TDbColumn& column, ColumnSection& out) {
  const TColumnData& data = column.GetColumnData();
  const QZGePoly2D& o = data.GetOutline();
  if (o.GetNodeNum() == 0) return false;
  TADSGePoint3d c;
  double r = 0.0;
  if (data.GetSectionShape() == TColumnData::kCircle && o.GetSegmentNum() > 0 && o.GetSegment(0).GetArc(c, r)) {
    out.round = true;
    out.centre = AcGePoint2d(c.x, c.y);
    out.radius = r;
    return std::isfinite(r);
  }
  for (const TADSGePoint3d& p : o.Sample()) out.polygon.emplace_back(p.x, p.y);
  if (out.polygon.size() > 1 && out.polygon.front() == out.polygon.back()) out.polygon.pop_back();
  return out.polygon.size() >= 3;
}

constexpr double kTouch = 1e-6;  // sections that only touch do not overlap

double SegmentDistance(const AcGePoint2d& p, const AcGePoint2d& a, const AcGePoint2d& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  double t = len2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  t = std::fmax(0.0, std::fmin(1.0, t));
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool StrictlyInside(const AcGePoint2d& p, const std::vector<AcGePoint2d>& poly) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    if (SegmentDistance(p, poly[j], poly[i]) <= kTouch) return false;
    if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
        p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
      in = !in;
  }
  return in;
}

// Whether segments ab and cd cross each other inside both.
bool Cross(const AcGePoint2d& a, const AcGePoint2d& b, const AcGePoint2d& c, const AcGePoint2d& d) {
  auto side = [](const AcGePoint2d& p, const AcGePoint2d& q, const AcGePoint2d& r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  };
  const double d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
  return ((d1 > kTouch && d2 < -kTouch) || (d1 < -kTouch && d2 > kTouch)) &&
         ((d3 > kTouch && d4 < -kTouch) || (d3 < -kTouch && d4 > kTouch));
}

// Points of a polygon that lie inside it when it has any inside: its
// corners, the middles of its edges and its centroid.
std::vector<AcGePoint2d> Probes(const std::vector<AcGePoint2d>& poly) {
  std::vector<AcGePoint2d> probes(poly);
  AcGePoint2d sum(0, 0);
  for (size_t i = 0; i < poly.size(); ++i) {
    const AcGePoint2d& a = poly[i];
    const AcGePoint2d& b = poly[(i + 1) % poly.size()];
    probes.emplace_back((a.x + b.x) / 2, (a.y + b.y) / 2);
    sum.x += a.x, sum.y += a.y;
  }
  probes.emplace_back(sum.x / poly.size(), sum.y / poly.size());
  return probes;
}

// Whether two sections share some area: a round one by its true distance,
// polygons by their edges and points.
bool Overlap(const ColumnSection& a, const ColumnSection& b) {
  if (a.round && b.round)
    return std::hypot(a.centre.x - b.centre.x, a.centre.y - b.centre.y) < a.radius + b.radius - kTouch;
  if (a.round != b.round) {
    const ColumnSection& circle = a.round ? a : b;
    const std::vector<AcGePoint2d>& poly = a.round ? b.polygon : a.polygon;
    if (StrictlyInside(circle.centre, poly)) return true;
    for (size_t i = 0; i < poly.size(); ++i)
      if (SegmentDistance(circle.centre, poly[i], poly[(i + 1) % poly.size()]) < circle.radius - kTouch) return true;
    return false;
  }
  const auto& p = a.polygon;
  const auto& q = b.polygon;
  for (size_t i = 0; i < p.size(); ++i)
    for (size_t j = 0; j < q.size(); ++j)
      if (Cross(p[i], p[(i + 1) % p.size()], q[j], q[(j + 1) % q.size()])) return true;
  for (const AcGePoint2d& x : Probes(p))
    if (StrictlyInside(x, q)) return true;
  for (const AcGePoint2d& x : Probes(q))
    if (StrictlyInside(x, p)) return true;
  return false;
}

// The sections of the columns in the drawing, found by the cells of a
// grid their boxes touch: read from model space once per run, then grown
// by every column the run makes, so that each new column is measured
// against its neighbours only.
class ColumnIndex {
 public:
  // Whether `section` (in `box`) shares some area with a column held.
  bool Overlaps(const ColumnSection& section, const AcDbExtents& box) {
    Load();
    std::vector<size_t> near = wide_;
    ForCells(box, [&](int64_t key) {
      const auto it = cells_.find(key);
      if (it != cells_.end()) near.insert(near.end(), it->second.begin(), it->second.end());
    });
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    for (size_t i : near) {
      const Entry& e = entries_[i];
      if (e.box.minPoint().x < box.maxPoint().x - kTouch && box.minPoint().x < e.box.maxPoint().x - kTouch &&
          e.box.minPoint().y < box.maxPoint().y - kTouch && box.minPoint().y < e.box.maxPoint().y - kTouch &&
          Overlap(section, e.section))
        return true;
    }
    return false;
  }
  void Add(ColumnSection section, const AcDbExtents& box) {
    Load();
    const size_t i = entries_.size();
    entries_.push_back({std::move(section), box});
    if (!ForCells(box, [&](int64_t key) { cells_[key].push_back(i); })) wide_.push_back(i);
  }

 private:
  struct Entry {
    ColumnSection section;
    AcDbExtents box;
  };
  static constexpr double kCell = 2000.0;
  static constexpr int64_t kMaxCellsAcross = 16;  // wider boxes are kept apart

  // Calls `f` for every cell the box touches; false (no call) for a box
  // wider than kMaxCellsAcross cells.
  template <class F>
  static bool ForCells(const AcDbExtents& box, F f) {
    const double x0 = std::floor(box.minPoint().x / kCell), x1 = std::floor(box.maxPoint().x / kCell);
    const double y0 = std::floor(box.minPoint().y / kCell), y1 = std::floor(box.maxPoint().y / kCell);
    if (!(x1 - x0 < kMaxCellsAcross && y1 - y0 < kMaxCellsAcross)) return false;
    for (double x = x0; x <= x1; ++x)
      for (double y = y0; y <= y1; ++y)
        f(static_cast<int64_t>(x) * 4294967296LL + static_cast<int64_t>(static_cast<uint32_t>(static_cast<int64_t>(y))));
    return true;
  }
  void Load() {
    if (loaded_) return;
    loaded_ = true;
    AcDbBlockTableRecord* space = nullptr;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db || acdbOpenObject(space, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return;
    const std::vector<AcDbObjectId> ids = space->entityIds();
    space->close();
    for (const AcDbObjectId& id : ids) {
      TDbColumn* other = nullptr;
      if (acdbOpenObject(other, id, AcDb::kForRead) != Acad::eOk) continue;
      AcDbExtents box;
      ColumnSection section;
      const bool got = other->getGeomExtents(box) == Acad::eOk && !box.isEmpty() && SectionOf(*other, section);
      other->close();
      if (got) Add(std::move(section), box);
    }
  }
  bool loaded_ = false;
  std::vector<Entry> entries_;
  std::unordered_map<int64_t, std::vector<size_t>> cells_;
  std::vector<size_t> wide_;
};

// Section codes of the model database: 4 rectangular; 0 round, and 1, the
// code our own export gives a round section.
enum class DbColumnShape { Rectangle, Round, Unknown };
// The caller must turn Unknown away, because CreateDbColumn draws every shape other than Rectangle
// as round.
DbColumnShape ColumnShapeOf(int code) {
  if (code == 4) return DbColumnShape::Rectangle;
  if (code == 0 || code == 1) return DbColumnShape::Round;
  return DbColumnShape::Unknown;
}

AcDbObjectId CreateDbColumn(const AcGePoint3d& base, DbColumnShape shape, int size1, int size2, double height,
                            ColumnIndex& columns) {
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
  column->setLayer(InitLayer(LAY_COLU, 1));
  column->SetLayerHatch2d(InitLayer(LAY_HATCH, 0));
  AcDbExtents box;
  ColumnSection plan;
  const bool measured = column->getGeomExtents(box) == Acad::eOk && !box.isEmpty() && SectionOf(*column, plan);
  if (measured && columns.Overlaps(plan, box)) {
    acutPrintf(L"\n同一位置已经有其他柱子!");
    delete column;
    return AcDbObjectId();
  }
  if (shape == DbColumnShape::Round) {
    column->GetXDataMap().SetAt(L"cmdType", 1);
    column->GetXDataMap().SetAt(L"cmdName", L"QZZZCLColumn");
    column->GetXDataMap().SetAt(L"cmdEntityType", L"QZZZCLYZ");
  }
  const AcDbObjectId id = QrnExport::AddToModelSpace(column, true, false);
  if (measured && !id.isNull()) columns.Add(std::move(plan), box);
  return id;
}

void ImportWalls(CUIISQLiteServer& server, DbSkipTally& skips) {
  std::vector<DbRow> walls, openings;
  QueryDbRows(server, L"Wall", walls, &skips);
  GetWallExtents(walls);
  if (CheckDbTable(server, L"WindowDoorHold", skips)) QueryDbRows(server, L"WindowDoorHold", openings, &skips);
  std::vector<bool> used(openings.size(), false);
  std::multimap<CString, size_t> byWall;  // in row order within each wall
  for (size_t i = 0; i < openings.size(); ++i) byWall.emplace(DbRowText(openings[i], L"WallId"), i);
  std::vector<CString> wallLevels;
  AcDbObjectId wallLayer;
  for (const DbRow& row : walls) {
    AcGePoint3d start, end;
    double bulge = 0.0, height = 0.0;
    int thick = 0;
    AcDbObjectId id;
    const CString level = DbRowText(row, L"LevelId");
    if (!ReadPoint(row, {L"StartPt.x", L"StartPt.y", L"StartPt.z"}, start) ||
        !ReadPoint(row, {L"EndPt.x", L"EndPt.y", L"EndPt.z"}, end) || !DbRowReal(row, L"ArcBulge", bulge) ||
        !ReadInt(row, L"Thick", thick) || !DbRowReal(row, L"Height", height) || std::fabs(bulge) > 1e6) {
      skips.Add(L"Wall", kBadNumber);
    } else if (thick <= 0 || height < 0.0 || (start.x == end.x && start.y == end.y)) {
      skips.Add(L"Wall", kBadSize);
    } else {
      PlaceByLevel(level, {&start, &end}, wallLevels);
      id = CreateDbWall(start, end, bulge, thick, height, wallLayer);
    }
    // The openings of a wall left out are named with it.
    if (!byWall.empty())
      CreateDbOpenings(DbRowText(row, L"id"), id, openings, byWall, used, level, wallLevels, skips);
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
  ColumnIndex columns;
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
    if (CreateDbColumn(base, shape, size1, size2, height, columns).isNull()) skips.Add(L"Column", L"与已有柱子重叠");
  }
}
}  // namespace

void GetWallExtents(const std::vector<DbRow>& walls) {
  // Every start point whose coordinate reads as a number, stored as a
  // number or as its text; a text that is none, or an empty value, moves
  // no level.
  double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
  bool anyX = false, anyY = false;
  auto take = [](const DbRow& row, const wchar_t* column, double& lo, double& hi, bool& any) {
    double v = 0.0;
    if (DbRowNoText(row, column) || !DbRowReal(row, column, v)) return;
    lo = any ? std::fmin(lo, v) : v;
    hi = any ? std::fmax(hi, v) : v;
    any = true;
  };
  for (const DbRow& row : walls) {
    take(row, L"StartPt.x", minX, maxX, anyX);
    take(row, L"StartPt.y", minY, maxY, anyY);
  }
  g_levelSpacingX = TruncToInt(minX + (maxX - minX) * 0.5);
  g_levelSpacingY = TruncToInt(maxY - (maxY - minY) * 0.5);
}

// The caller passes the same list for all rows of a table, and the list grows here as new levels
// appear. With spacings of 10000 and 8000, the first level stays in place, the third moves by
// (20000, 0) and the seventh by (10000, 8000).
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
