/*
 * Holds a dimension as either a straight chain of segment lengths or an arc, and edits, saves and
 * exports it. Measured turns the stored data into the list of measured points, which the extents
 * and the XML export both use. IsArcDimension picks the branch in Measured, in the two
 * stretch-point methods and in the export, so a change to one form must be carried through all of
 * them. In the arc form segments_[0] is the arc's length, tied to dimRadius_ through Sweep.
 * InitDimStyle separately finds or creates the drawing's dimension style.
 */
#include "kernel/dbdimension.h"

#include <cmath>

#include "host/dbsymtb.h"
#include "host/dxf.h"
#include "kernel/dbconfig.h"
#include "kernel/xmltree.h"
#include "win/format.h"
#include "win/number_formats.h"

ACRX_DXF_DEFINE_MEMBERS(TDbDimension2, TDbQrnEntity, L"QRN_DIMENSION2")

namespace {
CString Xyz(const TADSGePoint3d& p) { return win::PointText(p, win::kEntityElementText); }
// Angles are in radians from the x axis, and z is carried over unchanged.
TADSGePoint3d Polar(const TADSGePoint3d& p, double angle, double distance) {
  return TADSGePoint3d(p.x + distance * std::cos(angle), p.y + distance * std::sin(angle), p.z);
}
// The dimension arc's sweep: its length over its radius.
double Sweep(const std::vector<double>& segments, double radius) {
  // The result is in radians: a length of 3000 on a radius of 1500 gives 2. An empty list or a
  // radius that is not positive gives 0, which avoids the division.
  return !segments.empty() && radius > 0.0 ? segments[0] / radius : 0.0;
}
}  // namespace

void TDbDimension2::SetStyleId(const AcDbObjectId& style) {
  // Cleared first, so a style that cannot be opened leaves an empty name and not the previous one.
  // The name is what is kept, not the id.
  style_ = CString();
  AcDbSymbolTableRecord* record = nullptr;
  if (acdbOpenObject(record, style, AcDb::kForRead) != Acad::eOk) return;
  style_ = record->getName();
  record->close();
}

// The arc form lists dimLine_ and then the stored points. The straight form walks from dimLine_
// along rotation_, so n segments give n + 1 points: lengths 1000 and 2000 at rotation 0 give
// offsets 0, 1000 and 3000.
std::vector<TADSGePoint3d> TDbDimension2::Measured() const {
  std::vector<TADSGePoint3d> points;
  if (IsArcDimension()) {
    points.push_back(dimLine_);
    points.insert(points.end(), points_.begin(), points_.end());
    return points;
  }
  TADSGePoint3d p = dimLine_;
  points.push_back(p);
  for (double length : segments_) {
    p = Polar(p, rotation_, length);
    points.push_back(p);
  }
  return points;
}

Acad::ErrorStatus TDbDimension2::getStretchPoints(AcGePoint3dArray& points) const {
  // The order is a contract with moveStretchPointsAt: index 0 is location_, index 1 the middle of
  // the arc or of the chain.
  points.append(location_);
  if (IsArcDimension()) {
    // The arc starts a quarter turn before rotation_, and half the sweep leads to its middle. With
    // rotation_ at π/2 and a sweep of 2, the middle lies at 1 radian.
    const double mid = rotation_ - M_PI / 2 + Sweep(segments_, dimRadius_) / 2;
    points.append(Polar(center_, mid, dimRadius_));
  } else {
    double total = 0.0;
    for (double length : segments_) total += length;
    points.append(Polar(fixLine_, rotation_, total / 2));
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbDimension2::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  AcGePoint3dArray points;
  getStretchPoints(points);
  for (int k = 0; k < indices.length(); ++k) {
    const int i = indices[k];
    if (i == 0) {
      location_ = location_ + TADSGePoint3d(offset.x, offset.y, offset.z);
    } else if (i == 1 && IsArcDimension()) {
      // The old grip plus the offset gives the dragged position, and its distance from the centre
      // in plan becomes the new radius. Sideways movement along the arc therefore changes little.
      const AcGePoint3d q = points[1] + offset;
      const double r = std::hypot(q.x - center_.x, q.y - center_.y);
      // A grip dragged onto the centre gives r = 0. The drag is then ignored, since a zero radius
      // would lose the sweep.
      if (std::isfinite(r) && r > 0.0) {
        // The arc's length follows its radius.
        const double sweep = Sweep(segments_, dimRadius_);
        // The sweep has to be computed before this assignment, while length and radius still
        // match. A length of 3000 at 1500 sweeps 2 radians, so a drag out to 2000 makes the length
        // 4000.
        dimRadius_ = r;
        if (!segments_.empty()) segments_[0] = sweep * r;
      }
    } else if (i == 1) {
      // location_ moves by the same offset, which keeps its place relative to the line. dimLine_
      // is untouched, so the measured points stay where they are.
      fixLine_ = fixLine_ + TADSGePoint3d(offset.x, offset.y, offset.z);
      location_ = location_ + TADSGePoint3d(offset.x, offset.y, offset.z);
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbDimension2::transformBy(const AcGeMatrix3d& m) {
  // The angle is carried as a direction vector, so turns and mirrors both come out right and a
  // shift has no effect. Rotation 0 under a quarter turn becomes (0, 1), which atan2 reads back as
  // π/2; results lie between -π and π.
  AcGeVector3d along(std::cos(rotation_), std::sin(rotation_), 0.0);
  along.transformBy(m);
  rotation_ = std::atan2(along.y, along.x);
  for (TADSGePoint3d* p : {&location_, &fixLine_, &dimLine_, &center_}) p->TransformBy(m);
  for (TADSGePoint3d& p : points_) p.TransformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus TDbDimension2::getGeomExtents(AcDbExtents& extents) const {
  for (const TADSGePoint3d& p : Measured()) extents.addPoint(p);
  extents.addPoint(location_);
  return Acad::eOk;
}

Acad::ErrorStatus TDbDimension2::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbDimension2");
  filer->writeString(3, style_.str());
  filer->writeDouble(40, dist_);
  filer->writePoint3d(10, location_);
  filer->writePoint3d(11, fixLine_);
  filer->writePoint3d(12, dimLine_);
  filer->writePoint3d(13, center_);
  filer->writeDouble(50, rotation_);
  filer->writeDouble(41, objRadius_);
  filer->writeDouble(42, dimRadius_);
  filer->writeInt16(70, static_cast<int16_t>(associate_));
  filer->writeInt16(71, static_cast<int16_t>(angular_));
  filer->writeInt16(72, static_cast<int16_t>(arcLength_));
  filer->writeInt16(73, static_cast<int16_t>(chord_));
  // Codes 43 and 14 repeat once per element, with no count written. Their order in the file is the
  // order of the lists.
  for (double length : segments_) filer->writeDouble(43, length);
  for (const TADSGePoint3d& p : points_) filer->writePoint3d(14, p);
  return Acad::eOk;
}

Acad::ErrorStatus TDbDimension2::dxfInFields(AcDbDxfFiler* filer) {
  const Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  // The reader appends to both lists, so without clearing them a second read into the same object
  // would add to the old contents.
  segments_.clear();
  points_.clear();
  if (!filer->atSubclassData(L"TDbDimension2")) return Acad::eOk;
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 3: style_ = g.text.c_str(); break;
      case 40: dist_ = g.real[0]; break;
      case 10: location_ = g.point(); break;
      case 11: fixLine_ = g.point(); break;
      case 12: dimLine_ = g.point(); break;
      case 13: center_ = g.point(); break;
      case 50: rotation_ = g.real[0]; break;
      case 41: objRadius_ = g.real[0]; break;
      case 42: dimRadius_ = g.real[0]; break;
      case 70: associate_ = static_cast<int>(g.integer); break;
      case 71: angular_ = static_cast<int>(g.integer); break;
      case 72: arcLength_ = static_cast<int>(g.integer); break;
      case 73: chord_ = static_cast<int>(g.integer); break;
      case 43: segments_.push_back(g.real[0]); break;
      case 14: points_.push_back(g.point()); break;
      default: break;
    }
  }
  return Acad::eOk;
}

const wchar_t* TDbDimension2::GetDefaultLayerName() const { return LAY_DIM; }

CString TDbDimension2::GetXmlText(const AcGeMatrix3d& transform) const {
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_DIMENSION2");
  tree.SetAttribute(root, L"name", L"尺寸标注");
  HTXMLITEM dim = tree.Insert(L"DimParameter", root);
  // angular_ is tested first, so it decides the type even if arcLength_ is set too.
  tree.InsertText(L"DimType", dim, angular_ ? L"角度标注" : arcLength_ ? L"弧长标注" : L"直线标注");
  std::vector<TADSGePoint3d> points = Measured();
  for (TADSGePoint3d& p : points) p.TransformBy(transform);
  if (IsArcDimension()) {
    TADSGePoint3d c = center_;
    c.TransformBy(transform);
    tree.InsertText(L"DimCenter", dim, Xyz(c));
    // The dimension line stays where it is drawn.
    tree.InsertText(L"DimDirection", dim, L"1");
  } else {
    // The offset direction: towards the dimension line, or across the
    // chain when the line lies on the points.
    AcGeVector3d v(fixLine_.x - dimLine_.x, fixLine_.y - dimLine_.y, fixLine_.z - dimLine_.z);
    // Dividing by dist_ scales the offset and keeps its sign. An offset of (0, 500, 0) gives (0,
    // 1, 0) for dist_ 500 and (0, -1, 0) for -500. Both tests are needed: one prevents a division
    // by zero, the other a direction of no length.
    if (dist_ != 0.0 && v.length() > 0.0) v = v * (1.0 / dist_);
    else v = AcGeVector3d(-std::sin(rotation_), std::cos(rotation_), 0.0);
    v.transformBy(transform);
    tree.InsertText(L"DimDirection", dim, win::PointText(v, win::kEntityElementText));
    tree.InsertText(L"DimLeadLen", dim, win::RealText(dist_, win::kEntityElementText));
  }
  // Point names count from 1, so Point_1 is the transformed dimLine_ in both forms.
  for (size_t i = 0; i < points.size(); ++i)
    tree.InsertText(win::Format(L"Point_%d", static_cast<int>(i + 1)).c_str(), dim, Xyz(points[i]));
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

// Kind 2 selects the arc style and any other kind the line style. A null id means that there was
// no database or the table could not be opened or extended.
AcDbObjectId InitDimStyle(int kind, AcDbDatabase* database) {
  AcDbDatabase* db = database ? database : acdbHostApplicationServices()->workingDatabase();
  if (!db) return AcDbObjectId();
  const wchar_t* name = kind == 2 ? L"QRN_DIM_ARC" : L"QRN_DIM_LINE";
  AcDbDimStyleTable* table = nullptr;
  if (db->getDimStyleTable(table, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
  AcDbObjectId id;
  const bool found = table->getAt(name, id) == Acad::eOk;
  table->close();
  if (found) return id;
  if (db->getDimStyleTable(table, AcDb::kForWrite) != Acad::eOk) return AcDbObjectId();
  auto* style = new AcDbDimStyleTableRecord();
  style->setName(name);
  // The scale is set just when the style is created; a style already in the table is returned as
  // it is, even if DocGetPScale would now give another value.
  style->setDimscale(DocGetPScale());
  // As in InitLayer, a record that add refuses is still owned here and must be deleted.
  if (table->add(id, style) != Acad::eOk) {
    delete style;
    id = AcDbObjectId();
  } else {
    style->close();
  }
  table->close();
  return id;
}

namespace {
// Known before any drawing is read.
struct ClassesAtLoad {
  ClassesAtLoad() { TDbDimension2::rxInit(); }
} g_classesAtLoad;
}  // namespace
