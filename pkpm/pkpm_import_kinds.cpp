// Curtain walls, columns, slabs and roofs of a PKPM database rebuilt as the
// kernel's entities.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "kernel/dbslab.h"
#include "kernel/dbstair.h"
#include "kernel/qzgerect.h"
#include "pkpm/pkpm_curve_read.h"
#include "pkpm/pkpm_import_kinds.h"

namespace pkpm_kinds {
const wchar_t* const kBadNumber = L"数值无效";
const wchar_t* const kBadOutline = L"轮廓无法读取";
const wchar_t* const kBadSize = L"尺寸无效";
const wchar_t* const kNoType = L"类型或截面不存在";

bool RowPoint(const DbRow& row, const wchar_t* prefix, TADSGePoint3d& p) { return DbRowPoint(row, prefix, p); }

bool RowId(PkpmImportRun& run, const DbRow& row, const wchar_t* table, int64_t& id) {
  return run.TakeRowId(row, table, id);
}

// Shifts every node by the same amount, so height differences within the outline survive: with the
// storey at 3000, nodes at 3000 and 3300 become 0 and 300.
void LowerBy(QZGePoly2D& outline, double elevation) {
  for (int i = 0; i < outline.GetNodeNum(); ++i) outline.GetNode(i).point.z -= elevation;
}

// Unlike LowerBy this discards the nodes' own heights; ColumnSection uses it after a move in plan
// that leaves z alone.
void SetOutlineZ(QZGePoly2D& outline, double z) {
  for (int i = 0; i < outline.GetNodeNum(); ++i) outline.GetNode(i).point.z = z;
}
}  // namespace pkpm_kinds

using namespace pkpm_kinds;

namespace {
constexpr double kPi = std::numbers::pi;

// A closed outline that encloses an area.
bool HasArea(const QZGePoly2D& outline) {
  // Two nodes are enough because two arcs can enclose an area. The absolute value accepts either
  // direction of travel, and the threshold refuses outlines collapsed onto a line.
  return outline.IsClosed() && outline.GetNodeNum() >= 2 && std::fabs(outline.PathArea()) > 1e-6;
}

// The division points of a curtain wall: the centre of each mullion
// section at its foot (every other rectangle of the text, four lines each).
bool CurtainPoints(const std::vector<QZGeCurveSegment>& apart, std::vector<TADSGePoint3d>& points, double& width,
                   double& depth) {
  // Each division point takes eight lines, four at the foot and four at the wall's height, so a
  // wall of 4 columns has 5 points and 40 lines. Any other count is refused before a point is
  // read.
  if (apart.empty() || apart.size() % 8 != 0) return false;
  for (size_t k = 0; k < apart.size(); k += 8) {
    // The box starts inside out so that the first end point sets all four sides. Sides at x 975
    // and 1025 give a centre of 1000 and a width of 50.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (size_t i = k; i < k + 4; ++i) {
      // Points of earlier sections may already be in the list when this fails, so the caller has
      // to clear it.
      if (apart[i].IsArc() || apart[i].IsCircle()) return false;
      for (const TADSGePoint3d& p : {apart[i].GetStartPoint(), apart[i].GetEndPoint()}) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
      }
    }
    // Each section overwrites both sizes; the caller receives those of the last one.
    width = x1 - x0, depth = y1 - y0;
    points.push_back({(x0 + x1) / 2, (y0 + y1) / 2, apart[k].GetStartPoint().z});
  }
  return true;
}
}  // namespace

// Builds one curtain wall per row from its division points: the first and last give the base line,
// the middle one the bulge, and the gaps between them the columns. Entities are made only after
// every check has passed, so a refused row leaves nothing behind.
void ReadPkpmCurtainWalls(PkpmImportRun& run) {
  const wchar_t* table = L"PBCurtainWall";
  for (const DbRow& row : run.Rows(table)) {
    int64_t id = 0;
    // TakeRowId and StoreyOf tally the row themselves; adding a skip here would count it twice.
    if (!RowId(run, row, table, id)) continue;
    PkpmStorey* storey = run.StoreyOf(row, table);
    if (!storey) continue;
    double height = 0.0, width = 0.0;
    int64_t isArc = 0;
    if (!DbRowReal(row, L"Height", height) || !DbRowReal(row, L"Width", width) || !DbRowInt(row, L"IsArc", isArc)) {
      run.Skips().Add(table, kBadNumber);
      continue;
    }
    // The division points from the mullion sections; without them, the
    // two vertical lines of the border.
    std::vector<QZGeCurveSegment> apart, border;
    std::vector<TADSGePoint3d> points;
    double mullionWidth = 0.0, mullionDepth = 0.0;
    const bool haveApart = ReadPkpmCurveText(DbRowText(row, L"ApartCurve"), apart) &&
                           CurtainPoints(apart, points, mullionWidth, mullionDepth);
    if (!haveApart) {
      // A failed reading of the sections can leave some points behind, which must not mix with
      // those of the border.
      points.clear();
      // A text that fails part way must not supply points; with none, the row is refused as a bad
      // outline below.
      if (!ReadPkpmCurveText(DbRowText(row, L"BordCurve"), border)) border.clear();
      for (const QZGeCurveSegment& s : border)
        if (!s.IsArc() && !s.IsCircle()) points.push_back(s.GetStartPoint());
    }
    // Guards front() and back() on an empty list and the division by the number of columns further
    // down.
    if (points.size() < 2) {
      run.Skips().Add(table, kBadOutline);
      continue;
    }
    if (points.size() > 256) {
      run.Skips().Add(table, kBadSize);
      continue;
    }
    const TADSGePoint3d& a = points.front();
    const TADSGePoint3d& b = points.back();
    // The distance ignores z, so ends that coincide in plan are refused even at different heights.
    // A width of 0 passes, a height of 0 does not.
    if (height <= 0.0 || width < 0.0 || a.Distance2dTo(b) < 1e-3) {
      run.Skips().Add(table, kBadSize);
      continue;
    }
    auto curtain = std::make_unique<TDbCurtainWall>();
    TWallData& data = curtain->GetWallData();
    data.SetPoints(a, b);
    QZGeCurveSegment arc;
    // Of 5 points the one at index 2 is taken as the arc's middle point. With only two points, or
    // when no arc fits the three, the wall stays straight although the row says IsArc.
    if (isArc && points.size() >= 3 && PkpmArcThrough(a, points[points.size() / 2], b, arc))
      data.SetBulge(arc.GetBulge());
    // The width is split evenly about the base line: 200 becomes 100 on each side.
    data.SetWidth(0, width / 2);
    data.SetWidth(1, width / 2);
    data.SetHeight(height);
    // The row's heights include the storey's elevation, the wall's is relative to its floor: a
    // foot at 3300 in a storey at 3000 gives 300.
    data.SetElevation(a.z - storey->elevation);
    data.SetUsageFlag(0);
    data.SetStyle(TWallData::kCurtain);
    // The points stand on the base line itself.
    curtain->SetAlignMode(2);
    // The border lines carry no section, so a wall built from them keeps the mullion sizes it was
    // constructed with.
    if (haveApart) {
      curtain->SetColV(mullionWidth);
      curtain->SetMullionDepth(mullionDepth);
    }
    // The points bound the columns, so 5 points make 4 columns.
    curtain->SetColNum(static_cast<int>(points.size()) - 1);
    curtain->SetColAverage(1);
    curtain->SetRowNum(1);
    curtain->SetTopRow(1);
    curtain->SetBotRow(1);
    curtain->SetRowAverage(1);
    // Columns of unequal widths keep their widths.
    const double even = data.Length() / (points.size() - 1);
    for (size_t k = 1; k < points.size(); ++k) {
      const double along = points[k].Distance2dTo(points[k - 1]);
      // With points at 0, 1000 and 3000 the even width is 1500 and the first column differs, so
      // averaging is turned off. On an arc the distance between points is a chord rather than a
      // length along the curve, so arcs are not compared and keep equal columns.
      if (!data.IsArc() && std::fabs(along - even) > 1e-3) curtain->SetColAverage(0);
    }
    if (!curtain->GetColAverage())
      for (size_t k = 1; k < points.size(); ++k)
        curtain->GetColWidths().Append(new double(points[k].Distance2dTo(points[k - 1])));
    curtain->Set3DGlassLayer(InitLayer(LAY_3DGLASS, 1));
    curtain->setLayer(InitLayer(LAY_CURTWALL, 1));
    // The run takes the entity over and deletes it if it cannot be added, hence release(): the
    // pointer here must not delete it as well.
    run.Add(*storey, curtain.release(), L"幕墙", table, id);
  }
}

namespace {
// The section shape code of a profile: by its geometry type, and for a
// custom section by its name.
int SectionShapeOf(const DbRow& profile) {
  const CString type = DbRowText(profile, L"GeometryType");
  if (type == L"Rectangle") return TColumnData::kRectangle;
  if (type == L"Circle") return TColumnData::kCircle;
  const CString name = DbRowText(profile, L"Name");
  // A scratch object turns each shape code into the kernel's own word for it, so the names
  // compared here need no table of their own.
  TColumnData probe;
  for (int shape = 0; shape <= TColumnData::kLastShape; ++shape) {
    CString word;
    probe.SetSectionShape(shape);
    probe.GetSectionShape(word);
    // Rectangle and circle are recognised by geometry type alone; a custom section that merely
    // bears one of their names does not become one.
    if (shape != TColumnData::kRectangle && shape != TColumnData::kCircle && word == name) return shape;
  }
  // An unknown name ends here too. Such a section needs an outline text, since ColumnSection
  // builds from sizes only rectangles and circles.
  return TColumnData::kIrregular;
}

// The material code named after the "-" of a column type's name.
int MaterialOf(const CString& typeName) {
  // The cut is at the first dash, so "A-B-C" looks for "B-C". Without a dash the word is empty.
  const int dash = typeName.Find(L'-');
  const CString word = dash < 0 ? CString() : typeName.Mid(dash + 1);
  TColumnData probe;
  for (int code : {TColumnData::kBrick, TColumnData::kStone, TColumnData::kConcrete, TColumnData::kMetal}) {
    CString name;
    probe.SetMaterial(code);
    probe.GetMaterial(name);
    if (name == word) return code;
  }
  return TColumnData::kDefault;
}

// The section about `at`: a round one as the circle of its diameter (the
// profile's size, else the extent of its text); any other as the profile's
// centred outline moved there, or a rectangle of the profile's sizes turned
// by `rotation`.
bool ColumnSection(const DbRow& profile, int shape, const TADSGePoint3d& at, double rotation, QZGePoly2D& outline) {
  // The section's text; a profile of another writer may keep it in Parameter.
  CString text = DbRowText(profile, L"ParameterText");
  if (text.IsEmpty()) text = DbRowText(profile, L"Parameter");
  // "{}" is a text without segments and counts as no text, which leaves the section to the
  // profile's sizes.
  const bool hasText = !text.IsEmpty() && text != L"{}";
  QZGePoly2D written;
  // A text that is present but unreadable refuses the column instead of falling back to the sizes.
  if (hasText && !ReadPkpmCurveOutline(text, true, written)) return false;
  // The profile's half sizes: a value it leaves empty is 0.
  TADSGePoint3d half;
  if (!DbRowReal(profile, L"BasePointX", half.x) || !DbRowReal(profile, L"BasePointY", half.y) ||
      !DbRowReal(profile, L"BasePointZ", half.z))
    return false;
  if (shape == TColumnData::kCircle) {
    // BasePointX holds half the size: 300 gives a diameter of 600.
    double diameter = 2 * half.x;
    // Written as a negated comparison so that NaN fails along with zero and negative sizes.
    if (!(diameter > 0.0) && written.GetNodeNum() > 0) {
      double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
      for (const TADSGePoint3d& p : written.Sample()) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
      }
      diameter = std::max(x1 - x0, y1 - y0);
    }
    if (!(diameter > 0.0)) return false;
    outline.SetCircle(at, diameter / 2);
    return true;
  }
  // A written outline takes precedence over the profile's sizes, and one without area is refused
  // even when the sizes are usable.
  if (hasText) {
    if (!HasArea(written)) return false;
    outline = written;
    outline.TransformBy(AcGeMatrix3d::translation(AcGeVector3d(at.x, at.y, 0.0)));
    SetOutlineZ(outline, at.z);
    return true;
  }
  const double w = 2 * half.x, h = 2 * half.y;
  if (shape != TColumnData::kRectangle || !(w > 0.0) || !(h > 0.0)) return false;
  outline = QZGeRectAngle(TADSGePoint3d(0, 0, 0), w, h).AsPoly2D();
  // The right-hand factor acts first: the rectangle turns about its own centre at the origin and
  // then moves. In the other order a quarter turn would carry a column meant for (1000, 0) to (0,
  // 1000).
  outline.TransformBy(AcGeMatrix3d::translation(AcGeVector3d(at.x, at.y, 0.0)) *
                      AcGeMatrix3d::rotation(rotation, AcGeVector3d::kZAxis, AcGePoint3d(0, 0, 0)));
  SetOutlineZ(outline, at.z);
  return true;
}
}  // namespace

// Follows each column to its type and on to the type's profile: the profile gives the shape and
// section, the type's name the material.
void ReadPkpmColumns(PkpmImportRun& run) {
  const wchar_t* table = L"PBColumn";
  for (const DbRow& row : run.Rows(table)) {
    int64_t id = 0, typeId = 0, profileId = 0;
    if (!RowId(run, row, table, id)) continue;
    PkpmStorey* storey = run.StoreyOf(row, table);
    if (!storey) continue;
    TADSGePoint3d start, end;
    double rotation = 0.0;
    if (!RowPoint(row, L"StartPoint", start) || !RowPoint(row, L"EndPoint", end) ||
        !DbRowReal(row, L"Rotate", rotation) || !DbRowInt(row, L"PBColumnTypeID", typeId)) {
      run.Skips().Add(table, kBadNumber);
      continue;
    }
    const DbRow* type = run.FindRow(L"PBColumnType", typeId);
    const DbRow* profile = type && DbRowInt(*type, L"PBProfileID", profileId) ? run.FindRow(L"PBProfile", profileId)
                                                                               : nullptr;
    if (!profile) {
      run.Skips().Add(table, kNoType);
      continue;
    }
    // A column of no height stands the storey high.
    double height = end.z - start.z;
    if (height <= 0.0) height = storey->height;
    // The storey's height can itself be 0, so the substituted value is checked again.
    if (!(height > 0.0) || std::fabs(rotation) > 1e3) {
      run.Skips().Add(table, kBadSize);
      continue;
    }
    const int shape = SectionShapeOf(*profile);
    // Each floor stands at its own level, as the model import builds it;
    // the export puts the storey's elevation back.
    start.z -= storey->elevation;
    QZGePoly2D outline;
    // The section is built about the lowered start point, which keeps the outline at the same
    // level as the column's location and elevation.
    if (!ColumnSection(*profile, shape, start, rotation, outline)) {
      run.Skips().Add(table, kBadOutline);
      continue;
    }
    auto column = std::make_unique<TDbColumn>();
    TColumnData& data = column->GetColumnData();
    data.SetLocation(start);
    data.SetElevation(start.z);
    data.SetHeight(height);
    data.SetRotation(rotation);
    data.SetSectionShape(shape);
    data.SetOutlinePoly(outline);
    data.SetMaterial(MaterialOf(DbRowText(*type, L"Name")));
    column->setLayer(InitLayer(column->GetDefaultLayerName(), 1));
    run.Add(*storey, column.release(), L"柱", table, id);
  }
}

// Makes two kinds of entity from one table: the name picks a vertical plate, whose text is a
// single line, or a horizontal slab, whose text is a closed outline.
void ReadPkpmSlabs(PkpmImportRun& run) {
  const wchar_t* table = L"PBSlab";
  for (const DbRow& row : run.Rows(table)) {
    int64_t id = 0, typeId = 0;
    if (!RowId(run, row, table, id)) continue;
    PkpmStorey* storey = run.StoreyOf(row, table);
    if (!storey) continue;
    TADSGePoint3d direct;
    if (!RowPoint(row, L"Direct", direct) || !DbRowInt(row, L"PBSlabTypeID", typeId)) {
      run.Skips().Add(table, kBadNumber);
      continue;
    }
    const DbRow* type = run.FindRow(L"PBSlabType", typeId);
    if (!type) {
      run.Skips().Add(table, kNoType);
      continue;
    }
    CString name = DbRowText(row, L"Name");
    // The type's name stands in for an empty one before the name is compared, so a plate can also
    // be recognised through its type.
    if (name.IsEmpty()) name = DbRowText(*type, L"Name");
    // The thickness is the Z of Direct; its X and Y need only be readable numbers.
    const double thickness = direct.z;
    QZGePoly2D outline;
    if (!ReadPkpmCurveOutline(DbRowText(row, L"CurveBorderText"), false, outline)) {
      run.Skips().Add(table, kBadOutline);
      continue;
    }
    // Done ahead of the branch because plates and slabs alike stand relative to their floor.
    LowerBy(outline, storey->elevation);
    if (name == L"竖板") {
      // A plate standing on its base line: the line's two ends.
      if (outline.GetNodeNum() != 2 || outline.IsClosed() || outline.GetSegment(0).IsArc()) {
        run.Skips().Add(table, kBadOutline);
        continue;
      }
      if (!(thickness > 0.0) || outline.GetPoint(0).Distance2dTo(outline.GetPoint(1)) < 1e-3) {
        run.Skips().Add(table, kBadSize);
        continue;
      }
      auto slab = std::make_unique<TDbVertSlab>();
      slab->SetStartPoint(outline.GetPoint(0));
      slab->SetEndPoint(outline.GetPoint(1));
      slab->SetThickness(thickness);
      slab->setLayer(InitLayer(slab->GetDefaultLayerName(), 1));
      run.Add(*storey, slab.release(), L"竖板", table, id);
      continue;
    }
    // Has to come before HasArea, which refuses open outlines. An open outline of two nodes stays
    // open and is refused there.
    if (!outline.IsClosed() && outline.GetNodeNum() >= 3) outline.SetClosed();
    if (!(thickness > 0.0) || !HasArea(outline)) {
      run.Skips().Add(table, kBadSize);
      continue;
    }
    auto slab = std::make_unique<TDbSlab>();
    // The first node's height stands for the whole slab: 3300 in a storey at 3000 gives an
    // elevation of 300.
    slab->SetElevation(outline.GetPoint(0).z);
    slab->SetOutline(outline);
    slab->SetNormal(TADSGePoint3d(0, 0, 1));
    slab->SetThickness(thickness);
    slab->setLayer(InitLayer(slab->GetDefaultLayerName(), 1));
    run.Add(*storey, slab.release(), L"楼板", table, id);
  }
}

// IsFlat decides first and gives a slab on the roof layer; otherwise a positive angle gives a roof
// of equal slopes and an angle of 0 a dual-slope one.
void ReadPkpmRoofs(PkpmImportRun& run) {
  const wchar_t* table = L"PBRoof";
  for (const DbRow& row : run.Rows(table)) {
    int64_t id = 0, flat = 0;
    if (!RowId(run, row, table, id)) continue;
    PkpmStorey* storey = run.StoreyOf(row, table);
    if (!storey) continue;
    double thickness = 0.0, angle = 0.0;
    if (!DbRowReal(row, L"Thickness", thickness) || !DbRowReal(row, L"BorderAngle", angle) ||
        !DbRowInt(row, L"IsFlat", flat)) {
      run.Skips().Add(table, kBadNumber);
      continue;
    }
    QZGePoly2D outline;
    if (!ReadPkpmCurveOutline(DbRowText(row, L"CurveBorderText"), false, outline)) {
      run.Skips().Add(table, kBadOutline);
      continue;
    }
    if (!outline.IsClosed() && outline.GetNodeNum() >= 3) outline.SetClosed();
    // The angle is in radians and must lie from 0 up to, but not including, a right angle. This
    // holds for flat roofs too, although they make no use of it.
    if (!(thickness > 0.0) || !HasArea(outline) || angle < 0.0 || angle >= kPi / 2) {
      run.Skips().Add(table, kBadSize);
      continue;
    }
    if (flat) {
      LowerBy(outline, storey->elevation);  // as a slab's
      auto slab = std::make_unique<TDbSlab>();
      slab->SetElevation(outline.GetPoint(0).z);
      slab->SetOutline(outline);
      slab->SetNormal(TADSGePoint3d(0, 0, 1));
      slab->SetThickness(thickness);
      slab->setLayer(InitLayer(LAY_ROOF, 1));
      run.Add(*storey, slab.release(), L"平屋顶", table, id);
    } else if (angle > 0.0) {
      // One slope on every edge: the row keeps the first edge's.
      LowerBy(outline, storey->elevation);
      auto roof = std::make_unique<TDbSlopeRoof>();
      roof->SetThickness(thickness);
      roof->GetSlopeRoof().InitEqualSlope(outline, angle);
      roof->setLayer(InitLayer(roof->GetDefaultLayerName(), 1));
      run.Add(*storey, roof.release(), L"坡屋顶", table, id);
    } else {
      // No slope: the row cannot tell a dual-slope from a cusp roof.
      LowerBy(outline, storey->elevation);
      auto roof = std::make_unique<TDbDualSlopeRoof>();
      roof->SetThickness(thickness);
      roof->SetOutlinePoly(outline);
      roof->setLayer(InitLayer(roof->GetDefaultLayerName(), 1));
      run.Add(*storey, roof.release(), L"双坡屋顶", table, id);
    }
  }
}
