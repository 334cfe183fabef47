/*
 * Turns a door, window or plain opening into its XML element and into DXF groups and back, and
 * works out its label position, transform and extents. The opening stands on a centre point and a
 * rotation, with its sizes in data_ and, where present, a bay window record and an outline.
 * Reading gathers the outline in a local polyline and passes it to SetOutline once the groups have
 * ended, so the checks see the whole of it. The group codes in the writer and the reader must stay
 * in step.
 */
#include "kernel/dbopening.h"

#include <cmath>
#include <numbers>

#include "host/dxf.h"
#include "kernel/dbconfig.h"
#include "kernel/dwbblock.h"
#include "kernel/xmltree.h"
#include "win/format.h"
#include "win/number_formats.h"

const wchar_t* LAY_3DFRAME = L"3D_FRAME";
const wchar_t* LAY_OPENING_DIM = L"DIM_WIN";

ACRX_DXF_DEFINE_MEMBERS(TDbOpening, TDbQrnEntity, L"QRN_OPENING")

namespace {
// How far the label stands off the opening's face.
constexpr double kLabelGap = 200.0;

// A kind without a case here, such as an unknown number read from group 70, gets the text of a
// plain opening.
const wchar_t* KindText(int kind) {
  switch (kind) {
    case TOpeningData::kDoor: return L"门";
    case TOpeningData::kWindow: return L"窗";
    case TOpeningData::kArcWindow: return L"弧窗";
    case TOpeningData::kBayWindow: return L"凸窗";
    case TOpeningData::kDoorWindow: return L"门连窗";
    case TOpeningData::kMotherSonDoor: return L"子母门";
    default: return L"洞口";
  }
}
void Leaf(TXmlTree& tree, HTXMLITEM parent, const wchar_t* tag, const CString& text) {
  tree.SetItemText(tree.Insert(tag, parent), text);
}
// More outline nodes than a drawing of ours holds: the outline is dropped.
constexpr int kMaxOutlineNodes = 10000;

// One NaN or infinite coordinate or bulge fails the whole outline. An outline without nodes
// passes, which lets SetOutline be used to clear the stored one.
bool FiniteOutline(const QZGePoly2D& outline) {
  for (int i = 0; i < outline.GetNodeNum(); ++i) {
    const QZGePoly2D::Node& n = outline.GetNode(i);
    if (!std::isfinite(n.point.x) || !std::isfinite(n.point.y) || !std::isfinite(n.point.z) ||
        !std::isfinite(n.bulge))
      return false;
  }
  return true;
}
}  // namespace

// A refused outline clears the stored one instead of leaving the old one in place, so after false
// the opening has no outline. Exactly 10000 nodes are still accepted.
bool TOpeningData::SetOutline(const QZGePoly2D& outline) {
  if (!FiniteOutline(outline) || outline.GetNodeNum() > kMaxOutlineNodes) {
    outline_ = QZGePoly2D();
    return false;
  }
  outline_ = outline;
  return true;
}

// A circle: a closed outline of arcs turning the same way about one
// centre with one radius, together a full turn.
TOpeningData::GeKind TOpeningData::GetOutlineGeKind() const {
  // Two nodes are the fewest that can make a circle: two half-turn arcs, each with a bulge of 1.
  if (!outline_.IsClosed() || outline_.GetNodeNum() < 2) return kGeOther;
  TADSGePoint3d centre;
  double radius = 0.0, sweep = 0.0;
  for (int i = 0; i < outline_.GetSegmentNum(); ++i) {
    const QZGeCurveSegment s = outline_.GetSegment(i);
    TADSGePoint3d c;
    double r = 0.0;
    // Written as !(r > 0.0) so that a NaN radius is turned away as well as zero or a negative one.
    if (!s.IsArc() || !s.GetArc(c, r) || !(r > 0.0)) return kGeOther;
    if (i == 0) {
      centre = c;
      radius = r;
    } else {
      // The tolerance follows the size of the circle: a radius of 500 allows 0.0005 between radii
      // and between centres.
      const double tol = 1e-6 * radius;
      if (std::fabs(r - radius) > tol || std::hypot(c.x - centre.x, c.y - centre.y) > tol) return kGeOther;
      // The sum so far holds angles of one sign, so its sign is the direction in which the earlier
      // arcs turn.
      if ((s.GetAngle() > 0) != (sweep > 0)) return kGeOther;
    }
    sweep += s.GetAngle();
  }
  // Four quarter arcs add up to 2π in either direction and pass; an outline that runs round twice
  // reaches 4π and stays kGeOther.
  return std::fabs(std::fabs(sweep) - 2 * std::numbers::pi) < 1e-6 ? kGeCircle : kGeOther;
}

TADSGePoint3d TDbOpening::GetDefaultLabPos() const {
  // Half the thickness reaches the face and the gap goes on from there: a thickness of 240 puts
  // the label 320 from the centre.
  const double off = thickness_ / 2.0 + kLabelGap;
  // The offset points a quarter turn clockwise from the rotation. At rotation 0 the label lies on
  // the -y side of the centre, at a quarter turn on the +x side.
  return {position_.x + off * std::sin(rotation_), position_.y - off * std::cos(rotation_), position_.z};
}

const wchar_t* TDbOpening::GetDefaultLayerName() const { return LAY_WIN; }

CString TDbOpening::GetXmlText(const AcGeMatrix3d& transform) const {
  TADSGePoint3d center = position_;
  center.TransformBy(transform);
  // The rotation goes through the matrix as a direction, so the angle written below is the one the
  // opening has after the transform, while rotation_ itself stays as it is.
  AcGeVector3d dir(std::cos(rotation_), std::sin(rotation_), 0);
  dir.transformBy(transform);
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_OPENING");
  tree.SetAttribute(root, L"name", L"门窗");
  Leaf(tree, root, L"Property", KindText(kind_));
  Leaf(tree, root, L"Height", win::RealText(data_.GetHeight(), win::kModelFileElement));
  Leaf(tree, root, L"Length", win::RealText(data_.GetWidth(), win::kModelFileElement));
  Leaf(tree, root, L"Thickness", win::RealText(thickness_, win::kModelFileElement));
  Leaf(tree, root, L"RoataeAngle", win::RealText(std::atan2(dir.y, dir.x), win::kModelFileElement));
  Leaf(tree, root, L"Ang", win::RealText(angle_, win::kModelFileElement));
  Leaf(tree, root, L"Open_ang", win::Format(L"%d", openSide_).c_str());
  // The import takes the centre's z as the sill level.
  Leaf(tree, root, L"Center_point", win::PointText(center.x, center.y, data_.GetElevation(), win::kModelFileElement));
  // One block is enough to write the element, and both leaves are then written, so GetBlockString
  // may be asked about a null id.
  if (!block2d_.isNull() || !block3d_.isNull()) {
    HTXMLITEM lib = tree.Insert(L"Lib_Block", root);
    Leaf(tree, lib, L"Lib_2D", QrnExport::GetBlockString(block2d_));
    Leaf(tree, lib, L"Lib_3D", QrnExport::GetBlockString(block3d_));
  }
  if (bay_) {
    Leaf(tree, root, L"PrType", win::Format(L"%d", bay_->kind).c_str());
    Leaf(tree, root, L"ProTrude", win::RealText(bay_->protrusion, win::kModelFileElement));
    Leaf(tree, root, L"B", win::RealText(bay_->size2, win::kModelFileElement));
  }
  // A door joined to a window writes both of these leaves, a mother-and-son door just the width.
  if (kind_ == TOpeningData::kDoorWindow || kind_ == TOpeningData::kMotherSonDoor)
    Leaf(tree, root, L"LengthTwoDoor", win::RealText(doorPartWidth_, win::kModelFileElement));
  if (kind_ == TOpeningData::kDoorWindow)
    Leaf(tree, root, L"LengthDoorWinH", win::RealText(doorWindowHeight_, win::kModelFileElement));
  if (!label_.IsEmpty()) Leaf(tree, root, L"Label", label_);
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

Acad::ErrorStatus TDbOpening::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbOpening");
  filer->writeInt16(70, static_cast<int16_t>(kind_));
  filer->writeDouble(40, data_.GetHeight());
  filer->writeDouble(41, data_.GetWidth());
  filer->writeDouble(38, data_.GetElevation());
  filer->writeDouble(39, thickness_);
  filer->writeDouble(50, rotation_);
  filer->writeDouble(51, angle_);
  filer->writeInt16(71, openSide_);
  filer->writeObjectId(340, block2d_);
  filer->writeObjectId(341, block3d_);
  filer->writeDouble(43, doorPartWidth_);
  filer->writeDouble(44, doorWindowHeight_);
  filer->writePoint3d(10, position_.AsAcGePoint3d());
  filer->writePoint3d(11, labelPosition_.AsAcGePoint3d());
  filer->writeObjectId(342, textLayer_);
  filer->writeObjectId(343, glassLayer_);
  filer->writeObjectId(344, frameLayer_);
  filer->writeObjectId(345, wallLayer_);
  filer->writeObjectId(346, wall_);
  filer->writeString(1, label_.str());
  // Written just for an opening that has the record, because the reader creates one as soon as it
  // meets any of these codes.
  if (bay_) {
    filer->writeInt16(72, static_cast<int16_t>(bay_->kind));
    filer->writeDouble(45, bay_->protrusion);
    filer->writeDouble(46, bay_->size2);
    filer->writeDouble(47, bay_->size3);
    filer->writeDouble(48, bay_->size4);
  }
  // Only an opening given an outline writes one: drawings without it read
  // as before.
  const QZGePoly2D& outline = data_.GetOutline();
  if (outline.GetNodeNum() > 0) {
    // The count must come before the points, since reading it empties the outline. Each bulge must
    // follow its own point, since the reader gives it to the newest node.
    filer->writeInt32(92, outline.GetNodeNum());
    filer->writeBool(290, outline.IsClosed());
    for (int i = 0; i < outline.GetNodeNum(); ++i) {
      filer->writePoint3d(12, outline.GetPoint(i).AsAcGePoint3d());
      filer->writeDouble(42, outline.GetBulge(i));
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbOpening::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  // A failure in the base class ends the read before any field of this class has changed.
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbOpening")) return Acad::eBadDxfSequence;
  // Reading into an opening that already had a bay record would otherwise keep it when the new
  // data has none.
  bay_.reset();
  AcDbDxfGroup g;
  // Creates the record at the first bay group and returns the same one afterwards, so these groups
  // may come in any order or be partly absent.
  auto bay = [&]() -> TBayWindowRecord& {
    if (!bay_) bay_ = std::make_unique<TBayWindowRecord>();
    return *bay_;
  };
  // Stays empty when the record has no outline groups, and SetOutline then clears whatever data_
  // held before.
  QZGePoly2D outline;
  bool outlineTooLong = false;
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 70: kind_ = static_cast<int>(g.integer); break;
      case 40: data_.SetHeight(g.real[0]); break;
      case 41: data_.SetWidth(g.real[0]); break;
      case 38: data_.SetElevation(g.real[0]); break;
      case 39: thickness_ = g.real[0]; break;
      case 50: rotation_ = g.real[0]; break;
      case 51: angle_ = g.real[0]; break;
      case 71: openSide_ = static_cast<unsigned char>(g.integer); break;
      case 340: block2d_ = filer->objectId(g); break;
      case 341: block3d_ = filer->objectId(g); break;
      case 43: doorPartWidth_ = g.real[0]; break;
      case 44: doorWindowHeight_ = g.real[0]; break;
      case 10: position_ = g.point(); break;
      case 11: labelPosition_ = g.point(); break;
      case 342: textLayer_ = filer->objectId(g); break;
      case 343: glassLayer_ = filer->objectId(g); break;
      case 344: frameLayer_ = filer->objectId(g); break;
      case 345: wallLayer_ = filer->objectId(g); break;
      case 346: wall_ = filer->objectId(g); break;
      case 1: label_ = g.text.c_str(); break;
      case 72: bay().kind = static_cast<int>(g.integer); break;
      case 45: bay().protrusion = g.real[0]; break;
      case 46: bay().size2 = g.real[0]; break;
      case 47: bay().size3 = g.real[0]; break;
      case 48: bay().size4 = g.real[0]; break;
      // The stated count sizes nothing; the nodes are counted as they arrive.
      case 92: outline.RemoveAll(); break;
      case 290: outline.SetClosed(g.integer != 0); break;
      case 12:
        // The flag is needed because the list stops at the limit: cut off at 10000 nodes, it would
        // pass the count check in SetOutline.
        if (outline.GetNodeNum() < kMaxOutlineNodes)
          outline.AppendNode(TADSGePoint3d(g.real[0], g.real[1], g.real[2]));
        else
          outlineTooLong = true;
        break;
      case 42:
        // A bulge that comes before the first point has no node to belong to and is ignored.
        if (outline.GetNodeNum() > 0) outline.GetNode(outline.GetNodeNum() - 1).bulge = g.real[0];
        break;
      default: break;
    }
  }
  // A damaged outline (too long or not finite) is dropped: the opening
  // then reads as the plain rectangle of its width and height.
  if (outlineTooLong) outline.RemoveAll();
  data_.SetOutline(outline);
  return Acad::eOk;
}

Acad::ErrorStatus TDbOpening::transformBy(const AcGeMatrix3d& m) {
  AcGeVector3d dir(std::cos(rotation_), std::sin(rotation_), 0);
  dir.transformBy(m);
  // The result lies between -π and π, so a stored rotation of 3π/2 becomes -π/2 even under an
  // identity matrix.
  rotation_ = std::atan2(dir.y, dir.x);
  position_.TransformBy(m);
  labelPosition_.TransformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus TDbOpening::getGeomExtents(AcDbExtents& extents) const {
  // Reset first, so the result covers this opening alone, whatever the caller passed in.
  extents = AcDbExtents();
  const double w = data_.GetWidth() / 2, t = thickness_ / 2, c = std::cos(rotation_), s = std::sin(rotation_);
  // The four plan corners, turned by the rotation: a width of 1000 and a thickness of 200 at a
  // quarter turn give a box 200 along x and 1000 along y.
  for (double u : {-w, w})
    for (double v : {-t, t})
      extents.addPoint(AcGePoint3d(position_.x + u * c - v * s, position_.y + u * s + v * c, position_.z));
  // The four corners lie at one level, so raising the upper one by the height is what gives the
  // box its extent in z.
  AcGePoint3d hi = extents.maxPoint();
  hi.z += data_.GetHeight();
  extents.addPoint(hi);
  return Acad::eOk;
}

namespace {
struct ClassesAtLoad {
  // Runs while the module loads, so the class is registered before a drawing can be read.
  ClassesAtLoad() { TDbOpening::rxInit(); }
} g_classesAtLoad;
}  // namespace
