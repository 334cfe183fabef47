// Slabs, slope roofs and vertical slabs: filing, transforms and element
// texts.
#include "kernel/dbslab.h"

#include <cmath>

#include "host/dxf.h"
#include "kernel/dbconfig.h"
#include "kernel/xmltree.h"
#include "win/format.h"
#include "win/number_formats.h"
#include "win/wstr.h"

ACRX_DXF_DEFINE_MEMBERS(TDbSlab, TDbQrnEntity, L"QRN_SLAB")
ACRX_DXF_DEFINE_MEMBERS(TDbSlopeRoof, TDbQrnEntity, L"QRN_SLOPEROOF")
ACRX_DXF_DEFINE_MEMBERS(TDbDualSlopeRoof, TDbQrnEntity, L"QRN_DUALSLOPEROOF")
ACRX_DXF_DEFINE_MEMBERS(TDbCuspRoof, TDbQrnEntity, L"QRN_CUSPROOF")
ACRX_DXF_DEFINE_MEMBERS(TDbMountRoof, TDbQrnEntity, L"QRN_MOUNTROOF")
ACRX_DXF_DEFINE_MEMBERS(TDbVertSlab, TDbQrnEntity, L"QRN_VERTSLAB")

namespace {

HTXMLITEM Leaf(TXmlTree& tree, HTXMLITEM parent, const wchar_t* tag, const CString& text) {
  HTXMLITEM item = tree.Insert(tag, parent);
  tree.SetItemText(item, text);
  return item;
}
HTXMLITEM Root(TXmlTree& tree, const wchar_t* dxfName, const wchar_t* name) {
  HTXMLITEM root = tree.Insert(dxfName);
  tree.SetAttribute(root, L"name", name);
  return root;
}
void OutPoint(AcDbDxfFiler* f, int code, const TADSGePoint3d& p) { f->writePoint3d(code, p.AsAcGePoint3d()); }

// The kinds of slab the import tells apart by name, and their layers.
struct SlabKind {
  const wchar_t* name;
  // Address of the layer variable, not the string it holds, so the table does not depend on which
  // source's globals are initialised first, and a name assigned later is the one compared.
  const wchar_t* const* layer;
};
const SlabKind kSlabKinds[] = {{L"楼梯平台", &LAY_STAIR}, {L"楼板", &LAY_GROUND}, {L"墙", &LAY_WALL}};
}  // namespace

// ---- slab ----

QZGePoly2D TDbSlab::GetOutline() const {
  QZGePoly2D outline;
  // The qualified call goes straight to the base's version, which copies the path; callers of this
  // overload can therefore change the result freely.
  TDbPathQrnEntity::GetOutline(outline);
  return outline;
}

const wchar_t* TDbSlab::GetDefaultLayerName() const { return LAY_GROUND; }

CString TDbSlab::GetXmlText(const AcGeMatrix3d& transform) const {
  QZGePoly2D outline = GetOutline();
  outline.TransformBy(transform);
  // Handled as a vector so that the matrix turns it without adding its shift; the same numbers
  // transformed as a point would be moved along with the slab.
  AcGeVector3d normal(GetNormal().x, GetNormal().y, GetNormal().z);
  normal.transformBy(transform);
  const wchar_t* name = L"平板";  // a slab of another layer comes back without one
  // Layer names are compared without regard to case. The search does not stop at a match, so if
  // two of the layer variables hold the same name, the later entry decides.
  for (const SlabKind& k : kSlabKinds)
    if (_wcsicmp(layer(), *k.layer) == 0) name = k.name;
  TXmlTree tree;
  HTXMLITEM root = Root(tree, L"QRN_SLAB", name);
  HTXMLITEM base = tree.Insert(L"Baseline", root);
  for (int i = 0; i < outline.GetNodeNum(); ++i) {
    // Node tags count from 1, so node 0 gives Point_1, Ang_1 and Show_1. As for the handrail, Ang
    // carries the bulge and not an angle.
    Leaf(tree, base, win::Format(L"Point_%d", i + 1).c_str(),
         win::PointText(outline.GetPoint(i), win::kModelFileElement));
    Leaf(tree, base, win::Format(L"Ang_%d", i + 1).c_str(), win::RealText(outline.GetBulge(i), win::kModelFileElement));
    Leaf(tree, base, win::Format(L"Show_%d", i + 1).c_str(), L"1");
  }
  Leaf(tree, root, L"Flr_thick", win::RealText(thickness_, win::kModelFileElement));
  Leaf(tree, root, L"VtNormal", win::PointText(TADSGePoint3d(normal.x, normal.y, normal.z), win::kModelFileElement));
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

Acad::ErrorStatus TDbSlab::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbSlab");
  WritePath(filer);
  // Codes 38 and 39 lie outside the set the path uses, so ReadPath returns false for them and the
  // slab's reader gets to see them.
  filer->writeDouble(38, elevation_);
  filer->writeDouble(39, thickness_);
  return Acad::eOk;
}

Acad::ErrorStatus TDbSlab::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  // Here a missing section is an error, unlike in the handrail and rail readers, which accept such
  // a record.
  if (!filer->atSubclassData(L"TDbSlab")) return Acad::eBadDxfSequence;
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    if (ReadPath(g)) continue;
    if (g.code == 38) elevation_ = g.real[0];
    else if (g.code == 39) thickness_ = g.real[0];
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbSlab::transformBy(const AcGeMatrix3d& m) {
  // The base moves the path's nodes; the level is a separate number and has to be moved in its own
  // step.
  TDbPathQrnEntity::transformBy(m);
  // The level goes through the matrix as the point (0, 0, elevation_), and just the z of the
  // result is kept. A lift of 300 turns 2700 into 3000, while a turn about a vertical axis leaves
  // it alone.
  TADSGePoint3d level(0, 0, elevation_);
  elevation_ = level.TransformBy(m).z;
  return Acad::eOk;
}

// ---- slope roof ----

void TSlopeRoof::InitEqualSlope(const QZGePoly2D& outline, double angle) {
  outline_ = outline;
  // Replaces whatever angles there were with one for each segment, so that angles_[i] is the slope
  // of edge i: a rectangle gets four equal entries. Outline and angles must change together to
  // keep that pairing.
  angles_.assign(static_cast<size_t>(outline.GetSegmentNum()), angle);
}

// An edge outside the range reads as 0. The element text depends on this: it asks for a slope for
// each segment, even if the drawing held fewer slopes than edges.
double TSlopeRoof::GetSlopeAngle(int edge) const {
  return edge >= 0 && edge < GetSlopeNum() ? angles_[static_cast<size_t>(edge)] : 0.0;
}

// An edge outside the range changes nothing and gives false; the list does not grow to take it.
bool TSlopeRoof::SetSlopeAngle(int edge, double angle) {
  if (edge < 0 || edge >= GetSlopeNum()) return false;
  angles_[static_cast<size_t>(edge)] = angle;
  return true;
}

bool TDbSlopeRoof::GetOutline(QZGePoly2D& outline) const {
  outline = roof_.GetOutline();
  return true;
}

const wchar_t* TDbSlopeRoof::GetDefaultLayerName() const { return LAY_ROOF; }

CString TDbSlopeRoof::GetXmlText(const AcGeMatrix3d& transform) const {
  QZGePoly2D outline = roof_.GetOutline();
  outline.TransformBy(transform);
  TXmlTree tree;
  HTXMLITEM root = Root(tree, L"QRN_SLOPEROOF", L"坡屋顶");
  Leaf(tree, root, L"Thickness", win::RealText(thickness_, win::kModelFileElement));
  HTXMLITEM boundary = tree.Insert(L"Boundary", root);
  for (int i = 0; i < outline.GetSegmentNum(); ++i) {
    // Held by value, because a clockwise arc is reversed below for the text and the outline should
    // not turn with it.
    QZGeCurveSegment s = outline.GetSegment(i);
    HTXMLITEM curve = tree.Insert(win::Format(L"Curve_%d", i + 1).c_str(), boundary);
    TADSGePoint3d center;
    double radius = 0.0;
    if (s.GetArc(center, radius)) {
      // Counter-clockwise from start to end: a clockwise edge runs from its end.
      if (s.GetAngle() < 0) s.Reverse();
      // Read after the possible reversal, so a and b are the ends in counter-clockwise order. A
      // clockwise quarter from π/2 down to 0 is thus written as starting at 0 and ending at π/2.
      const TADSGePoint3d& a = s.GetStartPoint();
      const TADSGePoint3d& b = s.GetEndPoint();
      Leaf(tree, curve, L"Curve_type", L"弧线");
      Leaf(tree, curve, L"Center", win::PointText(center, win::kModelFileElement));
      Leaf(tree, curve, L"Radius", win::RealText(radius, win::kModelFileElement));
      // The angles are in radians from -π to π, measured about the centre. An arc that crosses the
      // negative x axis therefore has an end below its start, such as 2.36 and -2.36.
      Leaf(tree, curve, L"Start_Angle",
           win::RealText(std::atan2(a.y - center.y, a.x - center.x), win::kModelFileElement));
      Leaf(tree, curve, L"End_Angle",
           win::RealText(std::atan2(b.y - center.y, b.x - center.x), win::kModelFileElement));
    } else {
      // An edge for which GetArc finds no arc is described by its two ends, in the outline's own
      // direction.
      Leaf(tree, curve, L"Curve_type", L"直线");
      Leaf(tree, curve, L"Start_Point", win::PointText(s.GetStartPoint(), win::kModelFileElement));
      Leaf(tree, curve, L"End_Point", win::PointText(s.GetEndPoint(), win::kModelFileElement));
    }
    // Looked up by the edge's place in the outline, which reversing an arc for the text does not
    // change.
    Leaf(tree, curve, L"Angle", win::RealText(roof_.GetSlopeAngle(i), win::kModelFileElement));
  }
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

// 90 node count, 290 closed; per node 10 point, 42 bulge, 91 visibility;
// 50 per edge its slope; 39 thickness.
Acad::ErrorStatus TDbSlopeRoof::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbSlopeRoof");
  const QZGePoly2D& outline = roof_.outline_;
  filer->writeInt32(90, outline.GetNodeNum());
  filer->writeBool(290, outline.IsClosed());
  for (int i = 0; i < outline.GetNodeNum(); ++i) {
    OutPoint(filer, 10, outline.GetPoint(i));
    filer->writeDouble(42, outline.GetBulge(i));
    filer->writeInt32(91, outline.GetNode(i).visible);
  }
  // The reader passes over this count and takes as many slopes as there are 50 groups.
  filer->writeInt32(92, roof_.GetSlopeNum());
  for (double a : roof_.angles_) filer->writeDouble(50, a);
  filer->writeDouble(39, thickness_);
  return Acad::eOk;
}

Acad::ErrorStatus TDbSlopeRoof::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbSlopeRoof")) return Acad::eBadDxfSequence;
  QZGePoly2D& outline = roof_.outline_;
  // Points and slopes are both appended as they are read, so both lists have to start empty. Old
  // entries left in either one would shift slope i away from edge i.
  outline.RemoveAll();
  roof_.angles_.clear();
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    // Index of the newest node, worked out again for each group because a point moves it on. It is
    // -1 until the first point arrives, and a bulge or visibility read before then is dropped.
    const int last = outline.GetNodeNum() - 1;
    switch (g.code) {
      case 290: outline.SetClosed(g.integer != 0); break;
      case 10: outline.AppendNode(g.point()); break;
      case 42:
        if (last >= 0) outline.GetNode(last).bulge = g.real[0];
        break;
      case 91:
        if (last >= 0) outline.GetNode(last).visible = static_cast<int>(g.integer);
        break;
      case 50: roof_.angles_.push_back(g.real[0]); break;
      case 39: thickness_ = g.real[0]; break;
      default: break;
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbSlopeRoof::transformBy(const AcGeMatrix3d& m) {
  roof_.TransformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus TDbSlopeRoof::getGeomExtents(AcDbExtents& extents) const {
  extents = AcDbExtents();
  // Measured on sampled points of the outline instead of its nodes alone, since an arc edge can
  // reach beyond its two ends.
  for (const TADSGePoint3d& p : roof_.GetOutline().Sample(0.2)) extents.addPoint(p.AsAcGePoint3d());
  // An outline that yields no points is reported as an error; the caller's box has been reset by
  // then.
  return extents.isEmpty() ? Acad::eInvalidExtents : Acad::eOk;
}

// ---- dual-slope, cusp and mountain roofs ----

const wchar_t* TDbPlainRoof::GetDefaultLayerName() const { return LAY_ROOF; }

// 90 node count, 290 closed; per node 10 point, 42 bulge; 50 the first
// slope, 39 thickness.
Acad::ErrorStatus TDbPlainRoof::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  // The marker comes from SubclassName(), and the reader asks for the same one, so derived roofs
  // can share this code and still be told apart in the file.
  filer->writeString(100, SubclassName());
  filer->writeInt32(90, outline_.GetNodeNum());
  filer->writeBool(290, outline_.IsClosed());
  for (int i = 0; i < outline_.GetNodeNum(); ++i) {
    OutPoint(filer, 10, outline_.GetPoint(i));
    filer->writeDouble(42, outline_.GetBulge(i));
  }
  // One slope for the whole roof, where the slope roof files one per edge; the nodes here also go
  // out without a visibility group.
  filer->writeDouble(50, angle1_);
  filer->writeDouble(39, thickness_);
  return Acad::eOk;
}

Acad::ErrorStatus TDbPlainRoof::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(SubclassName())) return Acad::eBadDxfSequence;
  // Empties the nodes because points are appended. Slope and thickness are single values and keep
  // what they held if their groups are absent.
  outline_.RemoveAll();
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    const int last = outline_.GetNodeNum() - 1;
    switch (g.code) {
      case 290: outline_.SetClosed(g.integer != 0); break;
      case 10: outline_.AppendNode(g.point()); break;
      case 42:
        // Needs a node to belong to; last is -1 before the first point, and the bulge is then
        // ignored.
        if (last >= 0) outline_.GetNode(last).bulge = g.real[0];
        break;
      case 50: angle1_ = g.real[0]; break;
      case 39: thickness_ = g.real[0]; break;
      default: break;
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbPlainRoof::transformBy(const AcGeMatrix3d& m) {
  outline_.TransformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus TDbPlainRoof::getGeomExtents(AcDbExtents& extents) const {
  extents = AcDbExtents();
  // Sampled for the same reason as in the slope roof: arcs can leave the box drawn round their
  // ends.
  for (const TADSGePoint3d& p : outline_.Sample(0.2)) extents.addPoint(p.AsAcGePoint3d());
  return extents.isEmpty() ? Acad::eInvalidExtents : Acad::eOk;
}

// ---- vertical slab ----

const wchar_t* TDbVertSlab::GetDefaultLayerName() const { return LAY_WALL; }

CString TDbVertSlab::GetXmlText(const AcGeMatrix3d& transform) const {
  TADSGePoint3d start = start_, end = end_;
  start.TransformBy(transform);
  end.TransformBy(transform);
  TXmlTree tree;
  // Equal heights at both ends make it a rectangular beam in the text, different ones a vertical
  // plate. The comparison is exact, so the smallest difference selects the second name.
  HTXMLITEM root = Root(tree, L"QRN_VERTSLAB", heightS_ == heightE_ ? L"矩形梁" : L"竖板");
  HTXMLITEM base = tree.Insert(L"Baseline", root);
  Leaf(tree, base, L"Start_point", win::PointText(start, win::kModelFileElement));
  Leaf(tree, base, L"End_point", win::PointText(end, win::kModelFileElement));
  Leaf(tree, root, L"Width", win::RealText(thickness_, win::kModelFileElement));
  Leaf(tree, root, L"Height", win::RealText(heightS_, win::kModelFileElement));
  // Written under the opposite of the test that chose the name, so a beam has no Height_end and
  // its Height stands for both ends.
  if (heightE_ != heightS_) Leaf(tree, root, L"Height_end", win::RealText(heightE_, win::kModelFileElement));
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

Acad::ErrorStatus TDbVertSlab::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbVertSlab");
  OutPoint(filer, 10, start_);
  OutPoint(filer, 11, end_);
  filer->writeDouble(40, heightS_);
  filer->writeDouble(41, heightE_);
  filer->writeDouble(39, thickness_);
  filer->writeInt16(70, static_cast<int16_t>(visible2d_));
  return Acad::eOk;
}

Acad::ErrorStatus TDbVertSlab::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbVertSlab")) return Acad::eBadDxfSequence;
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 10: start_ = g.point(); break;
      case 11: end_ = g.point(); break;
      case 40: heightS_ = g.real[0]; break;
      case 41: heightE_ = g.real[0]; break;
      case 39: thickness_ = g.real[0]; break;
      case 70: visible2d_ = static_cast<int>(g.integer); break;
      default: break;
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbVertSlab::transformBy(const AcGeMatrix3d& m) {
  start_.TransformBy(m);
  end_.TransformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus TDbVertSlab::getGeomExtents(AcDbExtents& extents) const {
  extents = AcDbExtents();
  extents.addPoint(start_.AsAcGePoint3d());
  extents.addPoint(end_.AsAcGePoint3d());
  // So far the box covers the base line alone. Its upper corner is raised by the taller end:
  // heights of 2800 and 3200 on a base at z 0 give a top of 3200. If the ends lie at different
  // levels, the rise starts from the higher one, so both ends are covered.
  AcGePoint3d hi = extents.maxPoint();
  hi.z += std::max(heightS_, heightE_);
  extents.addPoint(hi);
  return Acad::eOk;
}

namespace {
// Known before any drawing is read.
struct ClassesAtLoad {
  ClassesAtLoad() {
    // An entity class added to this source needs its own call here, or its DXF name would not be
    // known when a drawing is read.
    TDbSlab::rxInit();
    TDbSlopeRoof::rxInit();
    TDbDualSlopeRoof::rxInit();
    TDbCuspRoof::rxInit();
    TDbMountRoof::rxInit();
    TDbVertSlab::rxInit();
  }
} g_classesAtLoad;
}  // namespace
