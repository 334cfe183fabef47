// Columns, stairs and ascents: filing, transforms and element texts.
#include "kernel/dbstair.h"

#include <algorithm>
#include <cmath>

#include "host/dxf.h"
#include "kernel/dbconfig.h"
#include "kernel/xmltree.h"
#include "win/format.h"
#include "win/number_formats.h"

// Files columns, stairs and ascents as DXF groups, turns their stored plan data by a matrix,
// bounds it for display and describes it as XML element text. A write goes base class first, then
// a marker naming the class, then that class's groups; the read goes down the same chain and stops
// with an error where a marker is not found. Group codes therefore have meaning only inside their
// own section and may be reused by a derived class. The XML texts apply the given transform to
// copies and leave the entity as it was, while transformBy changes the stored values themselves.
// The small helpers for turned angles, levels and mirrors are shared by both, and a static object
// at the end registers the classes at load.
ACRX_DXF_DEFINE_MEMBERS(TDbColumn, TDbQrnEntity, L"QRN_COLUMN")
ACRX_DXF_DEFINE_MEMBERS(TDbLineStair, TDbQrnEntity, L"QRN_LINESTAIR")
ACRX_DXF_DEFINE_MEMBERS(TDbArcStair, TDbQrnEntity, L"QRN_ARCSTAIR")
ACRX_DXF_DEFINE_MEMBERS(TDbAscent, TDbQrnEntity, L"QRN_ASCENT")
ACRX_DXF_DEFINE_MEMBERS(TDbRectStair, TDbQrnEntity, L"QRN_RECTSTAIR")
ACRX_DXF_DEFINE_MEMBERS(TDbParallelStair, TDbQrnEntity, L"QRN_PARALSTAIR")
ACRX_DXF_DEFINE_MEMBERS(TDbCornerStair, TDbQrnEntity, L"QRN_CORNERSTAIR")
ACRX_DXF_DEFINE_MEMBERS(TDbDoubleMulStair, TDbQrnEntity, L"QRN_DBLMULSTAIR")
ACRX_DXF_DEFINE_MEMBERS(TDbScissorsStair, TDbQrnEntity, L"QRN_SCISSORSTAIR")
ACRX_DXF_DEFINE_MEMBERS(TDbCrossStair, TDbQrnEntity, L"QRN_CROSSSTAIR")
ACRX_DXF_DEFINE_MEMBERS(TDbTriangleStair, TDbQrnEntity, L"QRN_TRIANGLESTAIR")
ACRX_DXF_DEFINE_MEMBERS(TDbRectCornerStair, TDbQrnEntity, L"QRN_RCCORNERSTAIR")
ACRX_DXF_DEFINE_MEMBERS(TDbMultiStair, TDbQrnEntity, L"QRN_MULTISTAIR")

namespace {
// Num, Int and Xyz fix the number format for the element texts below, so that reals and points
// come out in the one format kEntityElementText.
CString Num(double v) { return win::RealText(v, win::kEntityElementText); }
CString Int(int v) { return CString(win::Format(L"%d", v)); }
CString Xyz(const TADSGePoint3d& p) { return win::PointText(p, win::kEntityElementText); }

// The point is taken by value, so the stored point of the entity behind a const method stays where
// it is.
TADSGePoint3d Moved(TADSGePoint3d p, const AcGeMatrix3d& m) { return p.TransformBy(m); }
// A plan angle turned by the transform's rotation about Z.
double TurnedAngle(double angle, const AcGeMatrix3d& m) {
  // A vector takes no translation, so moving an entity leaves its angle alone. The result is in
  // radians from -pi to pi, so a stored 3pi/2 comes back as -pi/2 even under the identity. Turning
  // 0 by a quarter turn gives (0, 1) and so pi/2.
  AcGeVector3d v(std::cos(angle), std::sin(angle), 0.0);
  v.transformBy(m);
  return std::atan2(v.y, v.x);
}
// A scalar height is carried through the matrix as a point on the Z axis. A move up by 3000 turns
// 150 into 3150, and a turn about Z leaves it at 150.
double Level(double z, const AcGeMatrix3d& m) { return Moved(TADSGePoint3d(0, 0, z), m).z; }

// Material codes back to the words the import maps them from.
const wchar_t* MaterialWord(int code) {
  // Codes without a word give null, which both callers test before making a string of it.
  switch (code) {
    case TColumnData::kBrick: return L"砖";
    case TColumnData::kStone: return L"石材";
    case TColumnData::kConcrete: return L"钢筋砼";
    case TColumnData::kMetal: return L"金属";
    default: return nullptr;
  }
}

// A mirror turns a plan the other way round.
bool Mirrors(const AcGeMatrix3d& m) {
  // The sign of the cross product of the two turned axes tells the handedness. A flip of X gives
  // (-1,0) and (0,1), so -1 and a mirror; a half turn gives (-1,0) and (0,-1), so +1 and no
  // mirror. Translation has no effect, and a product of zero counts as not mirrored.
  AcGeVector3d x(1, 0, 0), y(0, 1, 0);
  x.transformBy(m);
  y.transformBy(m);
  return x.x * y.y - x.y * y.x < 0;
}

// Counts and sizes read from a file are bounded before they are used.
constexpr int kMaxPathPoints = 100000;

}  // namespace

// ---- column ----

int TColumnData::GetSectionShape(CString& name) const {
  // Indexed by the shape code, so the order must follow the shape constants, and kLastShape must
  // not go past the last entry, index 13.
  static const wchar_t* const kNames[] = {L"异形柱", L"矩形", L"圆形", L"L形", L"T形", L"十字形", L"工字形",
                                          L"槽形", L"多边形", L"方管", L"圆管", L"箱形", L"H形", L"Z形"};
  // A code outside the table gives an empty name, but the code itself is still returned unchanged,
  // so a caller has to look at the name to tell an unknown shape.
  name = shape_ >= 0 && shape_ <= kLastShape ? kNames[shape_] : L"";
  return shape_;
}

// Works as GetSectionShape does: the raw code is returned, and a code without a word leaves the
// name empty.
int TColumnData::GetMaterial(CString& name) const {
  const wchar_t* word = MaterialWord(material_);
  name = word ? word : L"";
  return material_;
}

// Sizes are measured from the outline rather than stored, so they follow whatever outline the
// column has now. A rectangle whose first two edges are 400 and 600 long gives (400, 600, 0).
TADSGePoint3d TColumnData::GetParameters() const {
  // An outline with too few segments yields a default segment here instead of an index past its
  // end.
  auto edge = [&](int i) { return i < outline_.GetSegmentNum() ? outline_.GetSegment(i) : QZGeCurveSegment(); };
  if (shape_ == kCircle) {
    TADSGePoint3d c;
    double r = 0.0;
    // A first segment that is not an arc leaves the radius at zero, whatever GetArc may have put
    // in it, so the size reported is 0 by 0.
    if (!edge(0).GetArc(c, r)) r = 0.0;
    // The diameter fills both sizes, so a circle of radius 250 reads as 500 by 500.
    return TADSGePoint3d(2 * r, 2 * r, 0.0);
  }
  return TADSGePoint3d(edge(0).Length(), edge(1).Length(), 0.0);
}

// Hands out a copy of the outline. The result is true for an empty outline too, so callers that
// need nodes must check their number.
bool TDbColumn::GetOutline(QZGePoly2D& outline) const {
  outline = data_.outline_;
  return true;
}

const wchar_t* TDbColumn::GetDefaultLayerName() const { return LAY_COLUMN; }

CString TDbColumn::GetXmlText(const AcGeMatrix3d& transform) const {
  // The outline is turned on a copy, and the points below are read from that copy, so they are
  // already in the target coordinates and must not be moved again.
  QZGePoly2D outline = data_.outline_;
  outline.TransformBy(transform);
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_COLUMN");
  tree.SetAttribute(root, L"name", L"柱");
  HTXMLITEM property = tree.Insert(L"Property", root);
  // Shapes other than the rectangle and the circle share one word here, unlike GetSectionShape,
  // which names them apart.
  const wchar_t* word = data_.shape_ == TColumnData::kRectangle ? L"矩形"
                        : data_.shape_ == TColumnData::kCircle  ? L"圆形"
                                                                : L"异形柱";
  tree.SetItemText(property, word);
  // A circle held as two half arcs has its nodes at opposite ends of a diameter. Nodes at (0,0)
  // and (500,0) give the centre (250,0) and the diameter 500. A circle with another number of
  // nodes is written point by point below.
  if (data_.shape_ == TColumnData::kCircle && outline.GetNodeNum() == 2) {
    const TADSGePoint3d& a = outline.GetPoint(0);
    const TADSGePoint3d& b = outline.GetPoint(1);
    HTXMLITEM circle = tree.Insert(L"Circle", property);
    tree.InsertText(L"Center_point", circle, Xyz(TADSGePoint3d((a.x + b.x) / 2, (a.y + b.y) / 2, a.z)));
    tree.InsertText(L"Diameter", circle, Num(std::hypot(b.x - a.x, b.y - a.y)));
  } else {
    HTXMLITEM base = tree.Insert(L"Baseline", property);
    for (int i = 0; i < outline.GetNodeNum(); ++i) {
      tree.InsertText(win::Format(L"Point_%d", i + 1).c_str(), base, Xyz(outline.GetPoint(i)));
      // The Ang_ element holds the node's bulge as it stands, not an angle in degrees or radians,
      // and is numbered like the point it follows.
      if (data_.shape_ == TColumnData::kIrregular)
        tree.InsertText(win::Format(L"Ang_%d", i + 1).c_str(), base, Num(outline.GetBulge(i)));
    }
  }
  CString material;
  // A material text kept in the extended data wins over the material code. The code's word fills
  // in when that text is empty, and with neither there is no Material element.
  GetXDataMap().GetAt(L"Q77s1", material);
  if (material.IsEmpty() && MaterialWord(data_.material_)) material = MaterialWord(data_.material_);
  if (!material.IsEmpty()) tree.InsertText(L"Material", property, material);
  HTXMLITEM height = tree.Insert(L"Height", root);
  tree.InsertText(L"Net_height", height, Num(data_.height_));
  tree.InsertText(L"Bottom_height", height, Num(Level(data_.elevation_, transform)));
  tree.InsertText(L"Location", root, Xyz(Moved(data_.location_, transform)));
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

// 90 shape, 91 material, 38 elevation, 39 height, 11 location, then the
// outline: 92 node count, 290 closed, per node 10 point and 42 bulge.
Acad::ErrorStatus TDbColumn::dxfOutFields(AcDbDxfFiler* filer) const {
  // The base section has to come before the marker, since dxfInFields reads the base first and
  // then looks for this exact name.
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbColumn");
  filer->writeInt32(90, data_.shape_);
  filer->writeInt32(91, data_.material_);
  filer->writeDouble(38, data_.elevation_);
  filer->writeDouble(39, data_.height_);
  filer->writePoint3d(11, data_.location_.AsAcGePoint3d());
  filer->writeDouble(50, data_.rotation_);
  // The count goes before the nodes because the reader empties its outline on group 92. A count
  // written after them would wipe the nodes just read.
  filer->writeInt32(92, data_.outline_.GetNodeNum());
  filer->writeBool(290, data_.outline_.IsClosed());
  for (int i = 0; i < data_.outline_.GetNodeNum(); ++i) {
    filer->writePoint3d(10, data_.outline_.GetPoint(i).AsAcGePoint3d());
    // The bulge must follow its own point, since the reader gives a 42 to the node added last.
    filer->writeDouble(42, data_.outline_.GetBulge(i));
  }
  // The hatch is written only when there is one, and its absence leaves the reader's hatch2d_
  // untouched.
  if (!hatch2d_.isNull()) filer->writeObjectId(340, hatch2d_);
  return Acad::eOk;
}

Acad::ErrorStatus TDbColumn::dxfInFields(AcDbDxfFiler* filer) {
  // A failed base read returns before any of the column's own data is changed.
  Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbColumn")) return Acad::eBadDxfSequence;
  AcDbDxfGroup g;
  QZGePoly2D& o = data_.outline_;
  // Groups are told apart by code, so the scalar ones may come in any order, and codes not known
  // here are passed over.
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 90: data_.shape_ = static_cast<int>(g.integer); break;
      case 91: data_.material_ = static_cast<int>(g.integer); break;
      case 38: data_.elevation_ = g.real[0]; break;
      case 39: data_.height_ = g.real[0]; break;
      case 11: data_.location_ = TADSGePoint3d(g.real[0], g.real[1], g.real[2]); break;
      case 50: data_.rotation_ = g.real[0]; break;
      // The number in the group is not used to size anything: it marks the start of a new outline,
      // and the nodes are counted as they arrive.
      case 92: o.RemoveAll(); break;
      case 290: o.SetClosed(g.integer != 0); break;
      case 10:
        // Points past kMaxPathPoints are dropped and the read goes on, so a very long outline ends
        // up cut short rather than failing the whole entity.
        if (o.GetNodeNum() < kMaxPathPoints) o.AppendNode(TADSGePoint3d(g.real[0], g.real[1], g.real[2]));
        break;
      case 42:
        // A bulge that comes before the first point has no node to belong to and is ignored.
        if (o.GetNodeNum() > 0) o.GetNode(o.GetNodeNum() - 1).bulge = g.real[0];
        break;
      case 340: hatch2d_ = filer->objectId(g); break;
      default: break;
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbColumn::transformBy(const AcGeMatrix3d& m) {
  data_.outline_.TransformBy(m);
  data_.location_.TransformBy(m);
  // The elevation is a number beside the outline and the location, so it has to be moved
  // separately or it would stay at the old level.
  data_.elevation_ = Level(data_.elevation_, m);
  data_.rotation_ = TurnedAngle(data_.rotation_, m);
  return Acad::eOk;
}

Acad::ErrorStatus TDbColumn::getGeomExtents(AcDbExtents& extents) const {
  const QZGePoly2D& o = data_.outline_;
  // With no nodes there is no box to give, and the caller's extents are left as they came.
  if (o.GetNodeNum() == 0) return Acad::eInvalidExtents;
  // Sampled points are used because arcs reach past their nodes: a circle held as two nodes would
  // give a box with no width from the nodes alone.
  for (const TADSGePoint3d& p : o.Sample()) extents.addPoint(p.AsAcGePoint3d());
  return Acad::eOk;
}

// ---- stairs ----

const wchar_t* TDbStair::GetDefaultLayerName() const { return LAY_STAIR; }

Acad::ErrorStatus TDbStair::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbStair");
  filer->writeDouble(40, stepHeight_);
  filer->writeDouble(38, elevation_);
  filer->writeInt32(90, stepNum_);
  filer->writeInt16(70, static_cast<int16_t>(sideBeam_[0]));
  filer->writeInt16(71, static_cast<int16_t>(sideBeam_[1]));
  // The flags go out through a signed integer and come back through a cast to unsigned, which
  // keeps the top bit: 4294967295 is written as -1 and reads back as 4294967295.
  filer->writeInt32(91, static_cast<int32_t>(m_flags));
  filer->writeDouble(44, slabThick_);
  // Only what differs from a new stair's, so that drawings of stairs that
  // never set them keep their bytes.
  if (show2d_ != 1) filer->writeInt16(72, static_cast<int16_t>(show2d_));
  // The values tested here must stay those of a newly made stair. The reader leaves a member alone
  // when its group is missing, so a changed default would change how existing drawings read.
  if (show3d_ != 1) filer->writeInt16(73, static_cast<int16_t>(show3d_));
  if (onGround_) filer->writeInt16(74, static_cast<int16_t>(onGround_));
  if (ascent_) filer->writeInt16(75, static_cast<int16_t>(ascent_));
  if (slant_) filer->writeInt16(76, static_cast<int16_t>(slant_));
  // The position in this list fixes the group code, from 340 for layerHand3d_ to 344 for
  // layerArrow_, and the reader has the same pairs written out. Reordering the list would swap the
  // references in drawings already saved.
  const AcDbObjectId* layers[] = {&layerHand3d_, &layerRail3d_, &layerText_, &textStyle_, &layerArrow_};
  for (int k = 0; k < 5; ++k)
    if (!layers[k]->isNull()) filer->writeObjectId(static_cast<short>(340 + k), *layers[k]);
  return Acad::eOk;
}

Acad::ErrorStatus TDbStair::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbStair")) return Acad::eBadDxfSequence;
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 40: stepHeight_ = g.real[0]; break;
      case 38: elevation_ = g.real[0]; break;
      case 90: stepNum_ = static_cast<int>(g.integer); break;
      case 70: sideBeam_[0] = static_cast<int>(g.integer); break;
      case 71: sideBeam_[1] = static_cast<int>(g.integer); break;
      case 91: m_flags = static_cast<uint32_t>(g.integer); break;
      case 44: slabThick_ = g.real[0]; break;
      // Any value but zero is read as 1, so these switches hold 0 or 1 after a read. Code 72 means
      // show2d_ only in this section; in the TDbFlightStair section it is the start side.
      case 72: show2d_ = g.integer ? 1 : 0; break;
      case 73: show3d_ = g.integer ? 1 : 0; break;
      case 74: onGround_ = g.integer ? 1 : 0; break;
      case 75: ascent_ = g.integer ? 1 : 0; break;
      case 76: slant_ = g.integer ? 1 : 0; break;
      case 340: layerHand3d_ = filer->objectId(g); break;
      case 341: layerRail3d_ = filer->objectId(g); break;
      case 342: layerText_ = filer->objectId(g); break;
      case 343: textStyle_ = filer->objectId(g); break;
      case 344: layerArrow_ = filer->objectId(g); break;
      default: break;
    }
  }
  return Acad::eOk;
}

// ---- flight stairs ----

namespace {
// Runs parallel to the Size enumeration, so names and sizes must be added at the same place in
// both. A name too few would leave a null pointer at the end, which GetXmlText would hand on.
const wchar_t* const kSizeNames[TDbFlightStair::kSizeCount] = {
    L"StepWidth",  L"StairWidth",   L"StairWidth2",    L"StairWidth3", L"StairWidth4", L"MStairWidth",
    L"SpaceWidth", L"SlabSize",     L"SlabSize2",      L"SlabSize3",   L"SlabLength",  L"SlabLength2",
    L"SlabLength3", L"SlabWidth",   L"SlabWidthM",     L"SlabSizeM",   L"RailHeight",  L"RailWidth",
    L"RailDistMid", L"RailDist",    L"RailDistSide",   L"RailDistToSide", L"BeamHeight", L"BeamThick"};

// Step counts are kept in a byte and are held at its limits rather than wrapped: 300 becomes 255,
// where a plain cast would give 44, and -3 becomes 0.
unsigned char StepByte(int n) { return static_cast<unsigned char>(n < 0 ? 0 : n > 255 ? 255 : n); }
}  // namespace

// The four flights' counts are limited one by one. The total in stepNum_ is not touched here and
// has to be set separately.
void TDbFlightStair::SetStepNums(int n1, int n2, int n3, int n4) {
  stepNums_[0] = StepByte(n1), stepNums_[1] = StepByte(n2), stepNums_[2] = StepByte(n3), stepNums_[3] = StepByte(n4);
}

CString TDbFlightStair::GetXmlText(const AcGeMatrix3d& transform) const {
  TXmlTree tree;
  // The root takes the DXF name of the object's actual class, so one method serves the derived
  // flight stairs and each gets its own element name.
  HTXMLITEM root = tree.Insert(isA()->dxfName());
  tree.SetAttribute(root, L"name", L"楼梯");
  tree.InsertText(L"StepHeight", root, Num(GetStepHeight()));
  tree.InsertText(L"StepNum", root, Int(GetStepNum()));
  for (int i = 0; i < 4; ++i) tree.InsertText(win::Format(L"StepNum%d", i + 1).c_str(), root, Int(stepNums_[i]));
  // One index runs through both the names and the sizes, which is why their orders have to agree.
  for (int k = 0; k < kSizeCount; ++k) tree.InsertText(kSizeNames[k], root, Num(size_[k]));
  tree.InsertText(L"SlabThick", root, Num(GetSlabThick()));
  tree.InsertText(L"StartSide", root, Int(startSide_));
  tree.InsertText(L"Alignment", root, Int(alignment_));
  tree.InsertText(L"StairNum", root, Int(stairNum_));
  tree.InsertText(L"OutRail", root, Int(outRail_));
  tree.InsertText(L"AutoOutRail", root, Int(autoOutRail_));
  tree.InsertText(L"AutoRail", root, Int(autoRail_));
  tree.InsertText(L"Flags", root, CString(win::Format(L"%u", m_flags)));
  tree.InsertText(L"Location", root, Xyz(Moved(location_, transform)));
  tree.InsertText(L"Angle", root, Num(TurnedAngle(rotation_, transform)));
  tree.InsertText(L"Elevation", root, Num(Level(GetElevation(), transform)));
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

// 10 location, 50 rotation, 72 start side, 73 alignment, 74 flights,
// 75-78 step counts, 290-292 rails, then 92 the size count and one 40
// per size in the order of Size.
Acad::ErrorStatus TDbFlightStair::dxfOutFields(AcDbDxfFiler* filer) const {
  // Three sections lie in the file for a flight stair: entity, stair and this one. The codes 72 to
  // 76 and 40 occur in the last two with different meanings, and the markers keep them apart.
  TDbStair::dxfOutFields(filer);
  filer->writeString(100, L"TDbFlightStair");
  filer->writePoint3d(10, location_.AsAcGePoint3d());
  filer->writeDouble(50, rotation_);
  filer->writeInt16(72, static_cast<int16_t>(startSide_));
  filer->writeInt16(73, static_cast<int16_t>(alignment_));
  filer->writeInt16(74, static_cast<int16_t>(stairNum_));
  for (int i = 0; i < 4; ++i) filer->writeInt16(75 + i, stepNums_[i]);
  filer->writeBool(290, outRail_);
  filer->writeBool(291, autoOutRail_);
  filer->writeBool(292, autoRail_);
  // The count announces the run of 40s, and the reader starts filling from the first size when it
  // meets this group.
  filer->writeInt32(92, kSizeCount);
  for (double v : size_) filer->writeDouble(40, v);
  return Acad::eOk;
}

Acad::ErrorStatus TDbFlightStair::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbStair::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbFlightStair")) return Acad::eBadDxfSequence;
  AcDbDxfGroup g;
  int next = kSizeCount;  // sizes only after their count
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 10: location_ = TADSGePoint3d(g.real[0], g.real[1], g.real[2]); break;
      case 50: rotation_ = g.real[0]; break;
      case 72: startSide_ = g.integer ? 1 : 0; break;
      case 73: alignment_ = static_cast<int>(g.integer); break;
      case 74: stairNum_ = static_cast<int>(g.integer); break;
      // The code gives the index, so 77 fills stepNums_[2]. Counts from a file go through the same
      // limits as in SetStepNums.
      case 75: case 76: case 77: case 78: stepNums_[g.code - 75] = StepByte(static_cast<int>(g.integer)); break;
      case 290: outRail_ = g.integer != 0; break;
      case 291: autoOutRail_ = g.integer != 0; break;
      case 292: autoRail_ = g.integer != 0; break;
      case 92: next = 0; break;
      case 40:
        // Values fill the sizes in order and any surplus is dropped. A section with 20 values sets
        // the first 20 and leaves the later sizes as they were, so a new size can be added only at
        // the end.
        if (next < kSizeCount) size_[next++] = g.real[0];
        break;
      default: break;
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbFlightStair::transformBy(const AcGeMatrix3d& m) {
  location_.TransformBy(m);
  rotation_ = TurnedAngle(rotation_, m);
  SetElevation(Level(GetElevation(), m));
  // Mirrored, the stair starts from its other side.
  if (Mirrors(m)) startSide_ = 1 - startSide_;
  return Acad::eOk;
}

Acad::ErrorStatus TDbFlightStair::getGeomExtents(AcDbExtents& extents) const {
  // Along the rising direction: the longest flight's run and the landings;
  // across it: the flights' widths and the well between them. The kinds
  // lay these out to either side of the location.
  int steps = 0, most = 0;
  // Both the sum and the largest count are gathered: 10, 12, 0 and 0 give 22 steps for the rise
  // and 12 for the longest run.
  for (unsigned char n : stepNums_) steps += n, most = std::max(most, static_cast<int>(n));
  // Absolute values keep a negative size from shrinking the box. The longest run is 12 steps of
  // 300, so 3600, before the landings are added.
  double along = most * std::fabs(size_[kStepWidth]), across = 0.0;
  for (Size k : {kSlabSize, kSlabSize2, kSlabSize3, kSlabLength, kSlabLength2, kSlabLength3, kSlabSizeM})
    along += std::fabs(size_[k]);
  for (Size k : {kStairWidth, kStairWidth2, kStairWidth3, kStairWidth4, kMStairWidth, kSpaceWidth, kSlabWidth,
                 kSlabWidthM})
    across += std::fabs(size_[k]);
  // The larger of the two lengths is used in all four plan directions, so the box is generous but
  // holds whichever way a kind lays out its flights. An along of 4800 and an across of 3000 reach
  // 4800 to every side.
  const double reach = std::max(along, across);
  const double c = std::cos(rotation_), s = std::sin(rotation_);
  // The rise counts the steps of all flights, 22 of 150 giving 3300, and the slab's thickness is
  // added below and above.
  const double slab = std::fabs(GetSlabThick()), rise = steps * std::fabs(GetStepHeight());
  for (double u : {-reach, reach})
    for (double v : {-reach, reach})
      for (double z : {location_.z - slab, location_.z + rise + slab}) {
        const AcGePoint3d p(location_.x + u * c - v * s, location_.y + u * s + v * c, z);
        // Sizes from a drawing are taken as they stand and may be infinite or not a number, so the
        // corner is tested before it reaches the extents. Corners added earlier stay in them when
        // this returns.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return Acad::eInvalidExtents;
        extents.addPoint(p);
      }
  return Acad::eOk;
}

// ---- multi stair ----

int TDbMultiStair::GetTotalStepNum() const {
  double h = m_params[3];
  // Written as a negated comparison so that a value that is not a number is turned away together
  // with zero and negative ones, before the division.
  if (!(h > 0.0) || !std::isfinite(m_params[1])) return 0;
  double n = m_params[1] / h;
  // The fraction is cut off: 3100 over 150 is 20.67 and gives 20. The limits are tested before the
  // cast, because converting a double too large for an int is undefined.
  return n <= 0.0 ? 0 : n >= 255.0 ? 255 : static_cast<int>(n);
}

CString TDbMultiStair::GetXmlText(const AcGeMatrix3d& transform) const {
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_MULTISTAIR");
  tree.SetAttribute(root, L"name", L"多跑楼梯");
  for (int i = 0; i < 10; ++i) tree.InsertText(win::Format(L"Param_%d", i).c_str(), root, Num(m_params[i]));
  tree.InsertText(L"Side", root, Int(m_side));
  tree.InsertText(L"Flags", root, CString(win::Format(L"%u", m_flags)));
  HTXMLITEM path = tree.Insert(L"Path", root);
  int i = 0;
  // The index is raised before it is used, so path points are numbered from 1, while the
  // parameters above count from 0.
  for (const TADSGePoint3d* p : m_path) tree.InsertText(win::Format(L"Point_%d", ++i).c_str(), path, Xyz(Moved(*p, transform)));
  tree.InsertText(L"Elevation", root, Num(Level(GetElevation(), transform)));
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

// 280 side, 92 parameter count with one 40 each, 93 point count with one
// 10 each.
Acad::ErrorStatus TDbMultiStair::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbStair::dxfOutFields(filer);
  filer->writeString(100, L"TDbMultiStair");
  filer->writeInt16(280, m_side);
  // The 10 is the number of entries in m_params and stands again in the reader and in GetXmlText,
  // so the three must change together.
  filer->writeInt32(92, 10);
  for (double v : m_params) filer->writeDouble(40, v);
  filer->writeInt32(93, m_path.GetCount());
  for (const TADSGePoint3d* p : m_path) filer->writePoint3d(10, p->AsAcGePoint3d());
  return Acad::eOk;
}

Acad::ErrorStatus TDbMultiStair::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbStair::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbMultiStair")) return Acad::eBadDxfSequence;
  AcDbDxfGroup g;
  // Starting at the end makes a 40 that comes before its count fall away, as in the flight stair.
  int next = 10;
  // The old path is cleared even when no 93 follows, so reading into a used object does not add to
  // its former points.
  m_path.RemoveAll();
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      // Reduced to 0 or 1 because transformBy flips it by 1 - m_side, which in an unsigned char
      // would turn a 2 into 255.
      case 280: m_side = static_cast<unsigned char>(g.integer ? 1 : 0); break;
      case 92: next = 0; break;
      case 40:
        if (next < 10) m_params[next++] = g.real[0];
        break;
      case 93: m_path.RemoveAll(); break;
      case 10:
        if (m_path.GetCount() < kMaxPathPoints) AppendPoint(TADSGePoint3d(g.real[0], g.real[1], g.real[2]));
        break;
      default: break;
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbMultiStair::getGeomExtents(AcDbExtents& extents) const {
  if (m_path.Length() == 0) return Acad::eInvalidExtents;
  // The box allows the width in every plan direction, since the flights may lie on either side of
  // the path. With m_params[0] 1200, m_params[1] 3000 and m_params[7] 120, a point at the origin
  // gives (-1200,-1200,-120) to (1200,1200,3120).
  const double w = std::fabs(m_params[0]), up = std::fabs(m_params[1]) + std::fabs(m_params[7]);
  for (const TADSGePoint3d* p : m_path) {
    const AcGePoint3d lo(p->x - w, p->y - w, p->z - std::fabs(m_params[7])), hi(p->x + w, p->y + w, p->z + up);
    if (!std::isfinite(lo.x) || !std::isfinite(lo.y) || !std::isfinite(lo.z) || !std::isfinite(hi.x) ||
        !std::isfinite(hi.y) || !std::isfinite(hi.z))
      return Acad::eInvalidExtents;
    extents.addPoint(lo);
    extents.addPoint(hi);
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbMultiStair::transformBy(const AcGeMatrix3d& m) {
  // The list holds pointers, so this moves the stored points themselves.
  for (TADSGePoint3d* p : m_path) p->TransformBy(m);
  SetElevation(Level(GetElevation(), m));
  if (Mirrors(m)) m_side = static_cast<unsigned char>(1 - m_side);
  return Acad::eOk;
}

CString TDbLineStair::GetXmlText(const AcGeMatrix3d& transform) const {
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_LINESTAIR");
  tree.SetAttribute(root, L"name", L"直线梯段");
  tree.InsertText(L"StairWidth", root, Num(stairWidth_));
  tree.InsertText(L"StepWidth", root, Num(stepWidth_));
  tree.InsertText(L"StepHeight", root, Num(GetStepHeight()));
  tree.InsertText(L"StepNum", root, Int(GetStepNum()));
  tree.InsertText(L"Location", root, Xyz(Moved(location_, transform)));
  tree.InsertText(L"Angle", root, Num(TurnedAngle(rotation_, transform)));
  tree.InsertText(L"Elevation", root, Num(Level(GetElevation(), transform)));
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

Acad::ErrorStatus TDbLineStair::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbStair::dxfOutFields(filer);
  // The line stair uses 41 and 42 for its two widths; 40 is already the step height in the
  // TDbStair section before it.
  filer->writeString(100, L"TDbLineStair");
  filer->writeDouble(41, stairWidth_);
  filer->writeDouble(42, stepWidth_);
  filer->writeDouble(50, rotation_);
  filer->writePoint3d(10, location_.AsAcGePoint3d());
  return Acad::eOk;
}

Acad::ErrorStatus TDbLineStair::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbStair::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbLineStair")) return Acad::eBadDxfSequence;
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 41: stairWidth_ = g.real[0]; break;
      case 42: stepWidth_ = g.real[0]; break;
      case 50: rotation_ = g.real[0]; break;
      case 10: location_ = TADSGePoint3d(g.real[0], g.real[1], g.real[2]); break;
      default: break;
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbLineStair::transformBy(const AcGeMatrix3d& m) {
  location_.TransformBy(m);
  rotation_ = TurnedAngle(rotation_, m);
  SetElevation(Level(GetElevation(), m));
  return Acad::eOk;
}

Acad::ErrorStatus TDbLineStair::getGeomExtents(AcDbExtents& extents) const {
  // The run is one step width per step, so 10 steps of 300 make 3000.
  const double length = stepWidth_ * GetStepNum();
  // Rising along the rotation turned a quarter to the left, its width to
  // the right of that: along the rotation itself.
  const double c = std::cos(rotation_), s = std::sin(rotation_);
  const double along[] = {0.0, length}, across[] = {0.0, stairWidth_};
  for (double u : along)
    for (double v : across) {
      // At rotation 0 the stair climbs along +Y and its width lies along +X, so a width of 1200
      // and a run of 3000 span (0,0) to (1200,3000) from the location.
      const AcGePoint3d p(location_.x - u * s + v * c, location_.y + u * c + v * s, location_.z);
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return Acad::eInvalidExtents;
      extents.addPoint(p);
    }
  return Acad::eOk;
}

CString TDbArcStair::GetXmlText(const AcGeMatrix3d& transform) const {
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_ARCSTAIR");
  tree.SetAttribute(root, L"name", L"圆弧梯段");
  tree.InsertText(L"StepHeight", root, Num(GetStepHeight()));
  tree.InsertText(L"StepNum", root, Int(GetStepNum()));
  tree.InsertText(L"Location", root, Xyz(Moved(center_, transform)));
  tree.InsertText(L"StartAngle", root, Num(TurnedAngle(startAngle_, transform)));
  tree.InsertText(L"Elevation", root, Num(Level(GetElevation(), transform)));
  tree.InsertText(L"CentralAngle", root, Num(sweepAngle_));
  tree.InsertText(L"InnerCircleRadius", root, Num(radiusIn_));
  tree.InsertText(L"ExcircleRadius", root, Num(radiusOut_));
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

Acad::ErrorStatus TDbArcStair::transformBy(const AcGeMatrix3d& m) {
  center_.TransformBy(m);
  // Mirrored, the sector runs the other way round from its turned start.
  const double end = TurnedAngle(startAngle_ + sweepAngle_, m);
  // The old end angle has to be worked out before this line, because it depends on the start angle
  // that is overwritten here.
  startAngle_ = TurnedAngle(startAngle_, m);
  // The sweep keeps its sign, so a mirrored sector has to start at the image of its old end. A
  // start of 0 with a sweep of 90 degrees, flipped in X, has images at 180 and 90; starting at 90
  // covers 90 to 180, the mirrored sector.
  if (Mirrors(m)) startAngle_ = end;
  SetElevation(Level(GetElevation(), m));
  return Acad::eOk;
}

Acad::ErrorStatus TDbArcStair::getGeomExtents(AcDbExtents& extents) const {
  // Both radii every degree or so of the sweep, and its ends.
  const int pieces = std::isfinite(sweepAngle_) ? std::clamp(static_cast<int>(std::fabs(sweepAngle_) * 60), 1, 400) : 0;
  // The clamp gives at least one piece, so zero means the sweep was infinite or not a number.
  if (pieces == 0) return Acad::eInvalidExtents;
  for (int k = 0; k <= pieces; ++k) {
    // Running k up to and including the last piece takes in both ends of the sweep. A quarter turn
    // makes 94 pieces of just under one degree; sampling along the arc is needed since it can
    // bulge past the box of its end points.
    const double a = startAngle_ + sweepAngle_ * k / pieces;
    for (double r : {radiusIn_, radiusOut_}) {
      const AcGePoint3d p(center_.x + r * std::cos(a), center_.y + r * std::sin(a), center_.z);
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return Acad::eInvalidExtents;
      extents.addPoint(p);
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbArcStair::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbStair::dxfOutFields(filer);
  filer->writeString(100, L"TDbArcStair");
  // The outer radius is 41 and the inner one 42, the same pairs the reader uses; exchanging them
  // on one side would turn the radii round on reopening.
  filer->writeDouble(41, radiusOut_);
  filer->writeDouble(42, radiusIn_);
  filer->writeDouble(50, startAngle_);
  filer->writeDouble(51, sweepAngle_);
  filer->writePoint3d(10, center_.AsAcGePoint3d());
  return Acad::eOk;
}

Acad::ErrorStatus TDbArcStair::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbStair::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbArcStair")) return Acad::eBadDxfSequence;
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 41: radiusOut_ = g.real[0]; break;
      case 42: radiusIn_ = g.real[0]; break;
      case 50: startAngle_ = g.real[0]; break;
      case 51: sweepAngle_ = g.real[0]; break;
      case 10: center_ = TADSGePoint3d(g.real[0], g.real[1], g.real[2]); break;
      default: break;
    }
  }
  return Acad::eOk;
}

// ---- ascent ----

const wchar_t* TDbAscent::GetDefaultLayerName() const { return LAY_STAIR; }

CString TDbAscent::GetXmlText(const AcGeMatrix3d& transform) const {
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_ASCENT");
  tree.SetAttribute(root, L"name", L"坡道");
  tree.InsertText(L"Width", root, Num(width_));
  tree.InsertText(L"Height", root, Num(height_));
  tree.InsertText(L"Length", root, Num(length_));
  tree.InsertText(L"Ident", root, Num(ident_));
  tree.InsertText(L"LeftAlign", root, Int(align_[0]));
  tree.InsertText(L"RightAlign", root, Int(align_[1]));
  tree.InsertText(L"Slant", root, Int(slant_));
  // No separate elevation is written for an ascent, so its level appears in the text only as the z
  // of this point.
  tree.InsertText(L"Location", root, Xyz(Moved(location_, transform)));
  tree.InsertText(L"Angle", root, Num(TurnedAngle(rotation_, transform)));
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

Acad::ErrorStatus TDbAscent::dxfOutFields(AcDbDxfFiler* filer) const {
  // The ascent follows the entity section directly, with no TDbStair section between, so codes
  // such as 40, 70 and 71 carry its own meanings here.
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbAscent");
  filer->writeDouble(40, width_);
  filer->writeDouble(41, height_);
  filer->writeDouble(42, length_);
  filer->writeDouble(43, ident_);
  filer->writeDouble(50, rotation_);
  // Slant and the two alignments are written whatever their value, unlike the stair's optional
  // switches, so a read sets them anew each time.
  filer->writeInt16(70, static_cast<int16_t>(slant_));
  filer->writeInt16(71, static_cast<int16_t>(align_[0]));
  filer->writeInt16(72, static_cast<int16_t>(align_[1]));
  filer->writePoint3d(10, location_.AsAcGePoint3d());
  return Acad::eOk;
}

Acad::ErrorStatus TDbAscent::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbAscent")) return Acad::eBadDxfSequence;
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 40: width_ = g.real[0]; break;
      case 41: height_ = g.real[0]; break;
      case 42: length_ = g.real[0]; break;
      case 43: ident_ = g.real[0]; break;
      case 50: rotation_ = g.real[0]; break;
      // Slant and alignment codes are kept as they come and are not reduced to 0 or 1 as the
      // stair's switches are.
      case 70: slant_ = static_cast<int>(g.integer); break;
      case 71: align_[0] = static_cast<int>(g.integer); break;
      case 72: align_[1] = static_cast<int>(g.integer); break;
      case 10: location_ = TADSGePoint3d(g.real[0], g.real[1], g.real[2]); break;
      default: break;
    }
  }
  return Acad::eOk;
}

namespace {
// Known before any drawing is read.
struct ClassesAtLoad {
  // Runs while the module's static objects are built, through the one global instance below. The
  // list matches the classes defined by the macros at the top; a new entity class needs an entry
  // in both, since the runtime can create objects from a drawing only for classes it has
  // registered.
  ClassesAtLoad() {
    TDbColumn::rxInit();
    TDbLineStair::rxInit();
    TDbArcStair::rxInit();
    TDbAscent::rxInit();
    TDbRectStair::rxInit();
    TDbParallelStair::rxInit();
    TDbCornerStair::rxInit();
    TDbDoubleMulStair::rxInit();
    TDbScissorsStair::rxInit();
    TDbCrossStair::rxInit();
    TDbTriangleStair::rxInit();
    TDbRectCornerStair::rxInit();
    TDbMultiStair::rxInit();
  }
} g_classesAtLoad;
}  // namespace
