// The first building classes: data, filing, transforms and element texts.
#include "kernel/dbarch.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

#include "host/dbsymtb.h"
#include "kernel/dbconfig.h"
#include "kernel/dbopening.h"
#include "win/format.h"
#include "win/number_formats.h"
#include "win/wstr.h"

// Saves, loads, moves, measures and describes as XML the wall, curtain wall, room, axis label and
// text entities of a drawing. Saving runs through dxfOutFields, which writes the base entity's
// fields, a subclass marker (group 100) and then the entity's own groups; dxfInFields takes them
// back in the same sequence, so the two must change together. GetXmlText leaves the entity as it
// is: it transforms copies of the geometry and builds a TXmlTree from them with the small helpers
// below. Both wall kinds share TWallData for baseline, widths and height, and AddWallBand for
// their extents. A global object at the end registers the classes when the library loads.
ACRX_DXF_DEFINE_MEMBERS(TDbWall, TDbQrnEntity, L"QRN_WALL")
ACRX_DXF_DEFINE_MEMBERS(TDbCurtainWall, TDbQrnEntity, L"QRN_CURTAIN_WALL")
ACRX_DXF_DEFINE_MEMBERS(TDbSpace, TDbQrnEntity, L"QRN_SPACE")
ACRX_DXF_DEFINE_MEMBERS(TDbAxisLabelSet, TDbQrnEntity, L"QRN_AXIS_LABEL")
ACRX_DXF_DEFINE_MEMBERS(TDbText, TDbQrnEntity, L"QRN_TEXT")

namespace {
// More openings in one wall than a drawing of ours holds: the rest are
// not read.
constexpr size_t kMaxWallOpenings = 100000;

CString Int(int v) { return CString(std::to_wstring(v)); }

// Adds an element that holds text, as the last child of `parent`, so the order of the calls is the
// order in the XML. A null `name` leaves the name attribute out, as the numbered and link elements
// do.
HTXMLITEM Leaf(TXmlTree& tree, HTXMLITEM parent, const wchar_t* tag, const wchar_t* name, const CString& text) {
  HTXMLITEM item = tree.Insert(tag, parent);
  if (name) tree.SetAttribute(item, L"name", name);
  tree.SetItemText(item, text);
  return item;
}
// Adds an element meant to hold others. The handle returned is the parent for the Leaf calls that
// follow.
HTXMLITEM Node(TXmlTree& tree, HTXMLITEM parent, const wchar_t* tag, const wchar_t* name) {
  HTXMLITEM item = tree.Insert(tag, parent);
  if (name) tree.SetAttribute(item, L"name", name);
  return item;
}
// Starts the tree with its top element, named after the entity's DXF class. It has to be made
// first, as everything else hangs below the handle it returns.
HTXMLITEM Root(TXmlTree& tree, const wchar_t* dxfName, const wchar_t* name) {
  HTXMLITEM root = tree.Insert(dxfName);
  tree.SetAttribute(root, L"name", name);
  tree.SetAttribute(root, L"comment", L"岚峤对象名称");
  return root;
}

// OutPoint and InPoint are a pair: a point is filed as one group with three reals, and InPoint
// takes them back in x, y, z order.
void OutPoint(AcDbDxfFiler* f, int code, const TADSGePoint3d& p) { f->writePoint3d(code, p.AsAcGePoint3d()); }
TADSGePoint3d InPoint(const AcDbDxfGroup& g) { return TADSGePoint3d(g.real[0], g.real[1], g.real[2]); }

// Extents of the sampled points of a polygon.
void AddPoly(AcDbExtents& e, const QZGePoly2D& poly) {
  // Points along the outline are added instead of the nodes alone, because an arc between two
  // nodes can bulge out beyond both of them.
  for (const TADSGePoint3d& p : poly.Sample(0.2)) e.addPoint(p.AsAcGePoint3d());
}
// Measures one segment as a polygon of two nodes. The bulge belongs to the node an edge starts
// from, so the first node carries it.
void AddSegment(AcDbExtents& e, const QZGeCurveSegment& s) {
  QZGePoly2D poly;
  poly.AppendNode(s.GetStartPoint(), s.GetBulge());
  poly.AppendNode(s.GetEndPoint());
  AddPoly(e, poly);
}

// The band of a wall: the baseline moved by the widths to both sides.
void AddWallBand(AcDbExtents& e, const TWallData& data) {
  // Both callers hand in empty extents. The isEmpty tests further down rely on that: they tell
  // whether a side could be made at all.
  if (!QZGeCurveSegment(data.GetStartPoint(), data.GetEndPoint(), data.GetBulge()).IsArc()) {
    // A straight wall's sides are its baseline's ends moved: the points the
    // sides' polygons would be sampled at, in their order, without making
    // them (every wall is measured as it is imported).
    TADSGePoint3d a, b;
    // Left of the baseline counts as positive and right as negative, so widths of 120 and 240 move
    // the edge by 120 and by -240.
    for (const double left : {data.GetWidth(0), -data.GetWidth(1)})
      if (OffsetStraightEdge(data.GetStartPoint(), data.GetEndPoint(), left, a, b)) {
        e.addPoint(a.AsAcGePoint3d());
        e.addPoint(b.AsAcGePoint3d());
      }
    // When neither side could be made, the ends of the baseline stand in, so that minPoint and
    // maxPoint below have something to work on.
    if (e.isEmpty()) {
      e.addPoint(data.GetStartPoint().AsAcGePoint3d());
      e.addPoint(data.GetEndPoint().AsAcGePoint3d());
    }
  } else {
    // An arc wall needs real offset polygons, whose sampled points follow the curve. The baseline
    // itself is measured when neither offset succeeds.
    QZGePoly2D base;
    base.AppendNode(data.GetStartPoint(), data.GetBulge());
    base.AppendNode(data.GetEndPoint());
    QZGePoly2D side;
    if (base.Offset(data.GetWidth(0), side)) AddPoly(e, side);
    if (base.Offset(-data.GetWidth(1), side)) AddPoly(e, side);
    if (e.isEmpty()) AddPoly(e, base);
  }
  AcGePoint3d lo = e.minPoint(), hi = e.maxPoint();
  // The points added so far lie at the foot of the wall, so the height is put on top here: a
  // lowest z of 0 and a height of 3000 give a top of 3000. A height of zero or less leaves the top
  // as it was.
  hi.z = std::max(hi.z, lo.z + data.GetHeight());
  e.set(lo, hi);
}
}  // namespace

// ---- wall data ----

void TWallData::SetElevation(double elevation) {
  // The elevation is held by the base line and again as z in both end points. The three are set
  // together so that they agree.
  QZGeLine::SetElevation(elevation);
  start_.z = end_.z = elevation;
}

void TWallData::TransformBy(const AcGeMatrix3d& m) {
  QZGeLine::TransformBy(m);
  const double s = m.scale();
  // A plain move or turn has a scale of 1 and skips this, so repeated moves add no rounding to the
  // sizes. With a scale of 2, a width of 120 becomes 240 and a height of 3000 becomes 6000.
  if (std::fabs(s - 1.0) > 1e-12 && s > 0) {
    for (double& w : width_) w *= s;
    height_ *= s;
    for (double& t : insulateThick_) t *= s;
  }
  // A mirror swaps the sides.
  if (m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0) < 0) {
    // The determinant of the plan part is negative for a mirror: flipping x gives -1 * 1 - 0 * 0 =
    // -1. Left and right are taken along the baseline, so a wall of 120 left and 240 right becomes
    // 240 left and 120 right, and its insulation flags and thicknesses change sides with it.
    std::swap(width_[0], width_[1]);
    std::swap(insulate_[0], insulate_[1]);
    std::swap(insulateThick_[0], insulateThick_[1]);
  }
}

// Writes the block of groups shared by both wall kinds. Group 75 must stay last, because dxfIn
// stops reading at it; a new field goes before it and needs its own case there.
void TWallData::dxfOut(AcDbDxfFiler* f) const {
  OutPoint(f, 10, start_);
  OutPoint(f, 11, end_);
  f->writeDouble(42, bulge_);
  f->writeDouble(38, elevation_);
  f->writeDouble(40, width_[0]);
  f->writeDouble(41, width_[1]);
  f->writeDouble(43, height_);
  f->writeInt16(71, insulate_[0] ? 1 : 0);
  f->writeInt16(72, insulate_[1] ? 1 : 0);
  f->writeDouble(44, insulateThick_[0]);
  f->writeDouble(45, insulateThick_[1]);
  f->writeInt16(73, static_cast<int16_t>(style_));
  f->writeInt16(74, static_cast<int16_t>(usage_));
  f->writeInt16(75, static_cast<int16_t>(catalog_));
}

// Reads groups until 75, which ends the block and gives true. What follows stays in the filer for
// the owning class, whose own codes therefore need no case here. The groups before 75 may come in
// another order, and a missing one leaves its member unchanged.
bool TWallData::dxfIn(AcDbDxfFiler* f) {
  AcDbDxfGroup g;
  while (f->readItem(g) == Acad::eOk) {
    switch (g.code) {
      case 10: start_ = InPoint(g); break;
      case 11: end_ = InPoint(g); break;
      case 42: bulge_ = g.real[0]; break;
      case 38: elevation_ = g.real[0]; break;
      case 40: width_[0] = g.real[0]; break;
      case 41: width_[1] = g.real[0]; break;
      case 43: height_ = g.real[0]; break;
      case 71: insulate_[0] = g.integer != 0; break;
      case 72: insulate_[1] = g.integer != 0; break;
      case 44: insulateThick_[0] = g.real[0]; break;
      case 45: insulateThick_[1] = g.real[0]; break;
      case 73: style_ = static_cast<int>(g.integer); break;
      case 74: usage_ = static_cast<int>(g.integer); break;
      case 75: catalog_ = static_cast<int>(g.integer); return true;
      // A code that does not belong to the block goes back to the filer and ends the reading with
      // false, which both wall classes turn into eBadDxfSequence.
      default: f->pushBackItem(); return false;
    }
  }
  // The filer ran out before group 75, so the block is incomplete.
  return false;
}

bool TWallData::operator==(const TWallData& o) const {
  // The plain numbers are compared exactly, without a tolerance, so a width that differs only by
  // rounding makes two walls unequal. A field added to the class has to be added here too.
  return start_ == o.start_ && end_ == o.end_ && bulge_ == o.bulge_ && elevation_ == o.elevation_ &&
         width_[0] == o.width_[0] && width_[1] == o.width_[1] && height_ == o.height_ &&
         insulate_[0] == o.insulate_[0] && insulate_[1] == o.insulate_[1] &&
         insulateThick_[0] == o.insulateThick_[0] && insulateThick_[1] == o.insulateThick_[1] &&
         style_ == o.style_ && usage_ == o.usage_ && catalog_ == o.catalog_;
}

// A style without a case, such as a number read from a drawing that is not listed here, gives an
// empty text and never null. TDbWall::GetXmlText depends on this when it looks at the first
// character.
const wchar_t* WallMaterialText(int style) {
  switch (style) {
    case TWallData::kConcrete: return L"钢筋砼";
    case TWallData::kBrick: return L"砖";
    case TWallData::kStone: return L"石材";
    case TWallData::kInfill: return L"填充墙";
    case TWallData::kAeratedBlock: return L"加气块";
    case TWallData::kHollowBrick: return L"空心砖";
    case TWallData::kGypsum: return L"石膏板";
    default: return L"";
  }
}

// Baseline, widths and height as both wall kinds write them.
static void WriteBaselineXml(TXmlTree& tree, HTXMLITEM root, const TWallData& d, const wchar_t* leftTag,
                             const wchar_t* rightTag) {
  // Expects data already transformed by the caller. The two width tags are passed in because the
  // wall kinds spell them differently (Left_width and Left_Width), and XML names are
  // case-sensitive.
  HTXMLITEM base = Node(tree, root, L"Baseline", L"基线");
  Leaf(tree, base, L"Start_point", L"起点", win::PointText(d.GetStartPoint(), win::kModelFileElement));
  Leaf(tree, base, L"End_point", L"终点", win::PointText(d.GetEndPoint(), win::kModelFileElement));
  // The bulge of the baseline, as the reader hands it back to SetBulge.
  Leaf(tree, base, L"Central_ang", L"凸度", win::RealText(d.GetBulge(), win::kModelFileElement));
  HTXMLITEM width = Node(tree, root, L"Width", L"宽度");
  Leaf(tree, width, leftTag, L"左宽", win::RealText(d.GetWidth(0), win::kModelFileElement));
  Leaf(tree, width, rightTag, L"右宽", win::RealText(d.GetWidth(1), win::kModelFileElement));
  HTXMLITEM height = Node(tree, root, L"Height", L"高度");
  Leaf(tree, height, L"Net_height", L"净高", win::RealText(d.GetHeight(), win::kModelFileElement));
  Leaf(tree, root, L"Elevation", L"底标高", win::RealText(d.GetElevation(), win::kModelFileElement));
}

// ---- wall ----

void TDbWall::SetHeight(double height) { data_.SetHeight(height); }

// Tells whether an opening fits, by projecting its centre onto the baseline in plan; z plays no
// part. On a wall from (0,0) to (6000,0) with widths 120 and 120, an opening 900 wide at (3000,50)
// has along 3000 and off 50. It reaches from 2550 to 3450, inside 0 to 6000, and 50 is within 120,
// so it fits.
bool TDbWall::CanInsertOpening(const TDbOpening& opening) const {
  const TADSGePoint3d& p = opening.GetPosition();
  const double halfWidth = opening.GetOpeningData().GetWidth() / 2.0;
  // Half the whole thickness, measured from the baseline to either side. With widths 240 and 0 the
  // limit is 120, which an opening centred in the wall's band meets exactly, so the tolerance in
  // the final test matters.
  const double halfThickness = (data_.GetWidth(0) + data_.GetWidth(1)) / 2.0;
  const double tol = win::kLengthTolerance;
  const TADSGePoint3d a = data_.GetStartPoint(), b = data_.GetEndPoint();
  // Along the baseline from its start to the centre's foot, the baseline's
  // length and the centre's distance from it.
  double along = 0.0, length = 0.0, off = 0.0;
  TADSGePoint3d c;
  double r = 0.0;
  // If the arc's centre and radius cannot be had, the wall is treated as straight between its
  // ends.
  if (data_.IsArc() && data_.GetArc(c, r)) {
    const double sweep = data_.GetAngle();
    const double a0 = std::atan2(a.y - c.y, a.x - c.x), ap = std::atan2(p.y - c.y, p.x - c.x);
    // The angle from the start to the foot, taken in the direction the wall runs. The difference
    // of two atan2 results lies between -2π and 2π, so adding 4π makes it positive before fmod
    // brings it below a full turn.
    double turn = std::fmod((sweep > 0 ? ap - a0 : a0 - ap) + 4 * std::numbers::pi, 2 * std::numbers::pi);
    // A foot just before the start is a small negative turn, not almost a
    // full one.
    if (turn > std::fabs(sweep) + (2 * std::numbers::pi - std::fabs(sweep)) / 2) turn -= 2 * std::numbers::pi;
    // Angles become lengths on the baseline, so the opening's width is compared along the arc and
    // not along its chord.
    along = turn * r;
    length = std::fabs(sweep) * r;
    off = std::fabs(std::hypot(p.x - c.x, p.y - c.y) - r);
  } else {
    const double dx = b.x - a.x, dy = b.y - a.y;
    length = std::hypot(dx, dy);
    // Refuses a wall too short to have a direction before its length is divided by. In this
    // negated form the test also catches a length that is not a number.
    if (!(length > tol)) return false;
    // The dot product with the wall's direction gives the distance along it, and the cross product
    // below gives the distance from it, both divided by the length once.
    along = ((p.x - a.x) * dx + (p.y - a.y) * dy) / length;
    off = std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / length;
  }
  // Written so that a value that is not a number refuses the opening.
  return halfWidth >= 0.0 && off <= halfThickness + tol && along - halfWidth >= -tol &&
         along + halfWidth <= length + tol;
}

// Links both ways: the wall lists the opening and the opening gets the wall's id. Both objects are
// changed, so both must be open for write. Inserting the same opening again adds no second entry.
// A refused opening leaves both as they were.
bool TDbWall::InsertOpening(TDbOpening& opening) {
  if (!CanInsertOpening(opening)) return false;
  const AcDbObjectId id = opening.objectId();
  if (std::find(openings_.begin(), openings_.end(), id) == openings_.end()) openings_.push_back(id);
  opening.SetWallId(objectId());
  return true;
}

// The same by ids, for callers that hold no open objects. False when an id is null, when either
// object cannot be opened for write as its class, or when the wall refuses the opening.
bool InsertOpeningInWall(const AcDbObjectId& wallId, const AcDbObjectId& openingId) {
  if (wallId.isNull() || openingId.isNull()) return false;
  TDbWall* wall = nullptr;
  if (acdbOpenObject(wall, wallId, AcDb::kForWrite) != Acad::eOk) return false;
  TDbOpening* opening = nullptr;
  bool taken = false;
  if (acdbOpenObject(opening, openingId, AcDb::kForWrite) == Acad::eOk) {
    taken = wall->InsertOpening(*opening);
    opening->close();
  }
  // The wall is closed on both paths, also when the opening could not be opened. Left open for
  // write, it would block later opens.
  wall->close();
  return taken;
}

const wchar_t* TDbWall::GetDefaultLayerName() const { return LAY_WALL; }

CString TDbWall::GetXmlText(const AcGeMatrix3d& transform) const {
  // The transform goes to a copy, so the scaling of widths and the swapping of sides under a
  // mirror show in the XML without changing the wall.
  TWallData d = data_;
  d.TransformBy(transform);
  TXmlTree tree;
  HTXMLITEM root = Root(tree, L"QRN_WALL", L"墙");
  WriteBaselineXml(tree, root, d, L"Left_width", L"Right_width");
  // The group element appears only when at least one side is insulated, and then holds just the
  // sides whose flag is set, whatever thickness is stored for the other.
  if (d.GetInsulateOnSide(0) || d.GetInsulateOnSide(1)) {
    HTXMLITEM ins = Node(tree, root, L"Insulation", L"保温层");
    if (d.GetInsulateOnSide(0))
      Leaf(tree, ins, L"Left_Insulation", L"左保温厚", win::RealText(d.GetInsulateThick(0), win::kModelFileElement));
    if (d.GetInsulateOnSide(1))
      Leaf(tree, ins, L"Right_Insulation", L"右保温厚", win::RealText(d.GetInsulateThick(1), win::kModelFileElement));
  }
  CString fireproof;
  // The fire rating is kept in the entity's extended data and not in TWallData. Without that entry
  // the element is left out.
  if (GetXDataMap().GetAt(L"Q77s1", fireproof)) Leaf(tree, root, L"Fireproof", L"防火等级", fireproof);
  const wchar_t* material = WallMaterialText(d.GetStyle());
  if (*material) Leaf(tree, root, L"Material", L"材料", material);
  Leaf(tree, root, L"Style", L"墙体类型", Int(d.GetStyle()));
  Leaf(tree, root, L"Usage", L"用途", Int(d.GetUsageFlag()));
  Leaf(tree, root, L"Catalog", L"分类", Int(d.GetCatalog()));
  // The openings it holds, by the ids their own elements carry; one that
  // was erased since is left out.
  HTXMLITEM links = nullptr;
  for (const AcDbObjectId& id : openings_) {
    TDbOpening* opening = nullptr;
    if (id.isNull() || acdbOpenObject(opening, id, AcDb::kForRead) != Acad::eOk) continue;
    // The opening is opened only to learn whether it still exists, so it is closed at once, before
    // anything is written.
    opening->close();
    // The parent element is made with the first opening found, so a wall whose openings are all
    // gone gets no empty list.
    if (!links) links = Node(tree, root, L"Link_WinDoor", L"门窗");
    Leaf(tree, links, L"Link_ID", nullptr, win::Format(L"%ld", id.asOldId()).c_str());
  }
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

void TDbWall::GetObjInfo(TObjInfoList& list) const {
  // The wall's own rows come first and the base entity's after them. The values are the stored
  // ones, with no transform applied.
  list.Append(new TObjInfoUnit{L"墙高", win::RealText(data_.GetHeight(), win::kEntityInfoList)});
  list.Append(new TObjInfoUnit{L"左宽", win::RealText(data_.GetWidth(0), win::kEntityInfoList)});
  list.Append(new TObjInfoUnit{L"右宽", win::RealText(data_.GetWidth(1), win::kEntityInfoList)});
  list.Append(new TObjInfoUnit{L"材料", WallMaterialText(data_.GetStyle())});
  TDbQrnEntity::GetObjInfo(list);
}

Acad::ErrorStatus TDbWall::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbWall");
  data_.dxfOut(filer);
  // Drawings without openings read as before.
  if (!openings_.empty()) {
    // The count in group 90 is for other readers of the file: dxfInFields passes over it and goes
    // by the 330 groups.
    filer->writeInt32(90, static_cast<int32_t>(openings_.size()));
    for (const AcDbObjectId& id : openings_) filer->writeObjectId(330, id);
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbWall::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbWall") || !data_.dxfIn(filer)) return Acad::eBadDxfSequence;
  // The old list goes first, as reading into a wall that already has openings would otherwise add
  // to it.
  openings_.clear();
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g))
    if (g.code == 330 && openings_.size() < kMaxWallOpenings) {
      const AcDbObjectId id = filer->objectId(g);
      // An id that comes back null is dropped here, so the list can end up shorter than the count
      // in group 90.
      if (!id.isNull()) openings_.push_back(id);
    }
  return Acad::eOk;
}

Acad::ErrorStatus TDbWall::transformBy(const AcGeMatrix3d& m) {
  // Only the wall's own data is changed. The openings it lists are entities with positions of
  // their own, which this does not touch.
  data_.TransformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus TDbWall::getGeomExtents(AcDbExtents& extents) const {
  extents = AcDbExtents();
  AddWallBand(extents, data_);
  return Acad::eOk;
}

// ---- curtain wall ----

TDbCurtainWall::TDbCurtainWall() {
  // A new curtain wall is 100 thick, 50 to each side of its baseline. Reading a drawing replaces
  // these starting values through data_.dxfIn.
  data_.SetStyle(TWallData::kCurtain);
  data_.SetWidth(0, 50.0);
  data_.SetWidth(1, 50.0);
}

const wchar_t* TDbCurtainWall::GetDefaultLayerName() const { return LAY_CURTWALL; }

CString TDbCurtainWall::GetXmlText(const AcGeMatrix3d& transform) const {
  TWallData d = data_;
  d.TransformBy(transform);
  TXmlTree tree;
  HTXMLITEM root = Root(tree, L"QRN_CURTAIN_WALL", L"幕墙");
  WriteBaselineXml(tree, root, d, L"Left_Width", L"Right_Width");
  HTXMLITEM grid = Node(tree, root, L"Cell_grid", L"分格");
  Leaf(tree, grid, L"Frame_size", L"框料尺寸", win::RealText(colV_, win::kModelFileElement));
  // Each count stands alone, so that its text is the number only; the
  // sizes follow in an element of the same name.
  Leaf(tree, grid, L"Cell_rows", L"行数", Int(rowNum_));
  HTXMLITEM rows = Node(tree, grid, L"Cell_rows", L"行高");
  // The sizes are numbered from 1, so three heights give Cell_height1 to Cell_height3. The loop
  // follows the list and not rowNum_, since the two are stored separately.
  for (int i = 0; i < rowHeights_.Length(); ++i)
    Leaf(tree, rows, win::Format(L"Cell_height%d", i + 1).c_str(), nullptr,
         win::RealText(*rowHeights_[i], win::kModelFileElement));
  Leaf(tree, grid, L"Cell_columns", L"列数", Int(colNum_));
  HTXMLITEM cols = Node(tree, grid, L"Cell_columns", L"列宽");
  for (int i = 0; i < colWidths_.Length(); ++i)
    Leaf(tree, cols, win::Format(L"Cell_width%d", i + 1).c_str(), nullptr,
         win::RealText(*colWidths_[i], win::kModelFileElement));
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

Acad::ErrorStatus TDbCurtainWall::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbCurtainWall");
  data_.dxfOut(filer);
  filer->writeDouble(46, colV_);
  filer->writeInt16(76, rowNum_);
  filer->writeInt16(77, colNum_);
  filer->writeInt16(78, static_cast<int16_t>(topRow_));
  filer->writeInt16(170, static_cast<int16_t>(botRow_));
  filer->writeInt16(171, static_cast<int16_t>(rowAverage_));
  filer->writeInt16(172, static_cast<int16_t>(colAverage_));
  filer->writeObjectId(340, glassLayer_);
  // The heights repeat group 140 and the widths 141, each in list order; that order is what ties a
  // size to its row or column when read back. The counts in 90 and 91 are not used by dxfInFields.
  filer->writeInt32(90, rowHeights_.Length());
  for (double* h : rowHeights_) filer->writeDouble(140, *h);
  filer->writeInt32(91, colWidths_.Length());
  for (double* w : colWidths_) filer->writeDouble(141, *w);
  filer->writeDouble(47, mullionDepth_);
  filer->writeInt16(173, static_cast<int16_t>(alignMode_));
  filer->writeInt16(174, static_cast<int16_t>(wallFlag_));
  return Acad::eOk;
}

Acad::ErrorStatus TDbCurtainWall::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbCurtainWall") || !data_.dxfIn(filer)) return Acad::eBadDxfSequence;
  // Both lists are emptied first because each 140 or 141 group appends one entry.
  rowHeights_.RemoveAll();
  colWidths_.RemoveAll();
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 46: colV_ = g.real[0]; break;
      // The count is cut to one byte on reading: 300 in a file would arrive as 44.
      case 76: rowNum_ = static_cast<unsigned char>(g.integer); break;
      case 77: colNum_ = static_cast<unsigned char>(g.integer); break;
      case 78: topRow_ = static_cast<int>(g.integer); break;
      case 170: botRow_ = static_cast<int>(g.integer); break;
      case 171: rowAverage_ = static_cast<int>(g.integer); break;
      case 172: colAverage_ = static_cast<int>(g.integer); break;
      case 340: glassLayer_ = filer->objectId(g); break;
      case 140: rowHeights_.Append(new double(g.real[0])); break;
      case 141: colWidths_.Append(new double(g.real[0])); break;
      case 47: mullionDepth_ = g.real[0]; break;
      case 173: alignMode_ = static_cast<int>(g.integer); break;
      case 174: wallFlag_ = static_cast<int>(g.integer); break;
      default: break;
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbCurtainWall::transformBy(const AcGeMatrix3d& m) {
  data_.TransformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus TDbCurtainWall::getGeomExtents(AcDbExtents& extents) const {
  extents = AcDbExtents();
  AddWallBand(extents, data_);
  return Acad::eOk;
}

// ---- space ----

bool TDbSpace::GetOutline(QZGePoly2D& outline) const {
  outline = outline_;
  return true;
}

bool TDbSpace::SetOutline(const QZGePoly2D& outline, const TADSGePoint3d& normal) {
  outline_ = outline;
  normal_ = normal;
  return true;
}

// The absolute value makes the area independent of the sign that PathArea returns.
double TDbSpace::GetArea() const { return std::fabs(outline_.PathArea()); }

const wchar_t* TDbSpace::GetDefaultLayerName() const { return LAY_SPACE; }

CString TDbSpace::GetXmlText(const AcGeMatrix3d& transform) const {
  QZGePoly2D outline = outline_;
  outline.TransformBy(transform);
  TADSGePoint3d label = labelPosition_;
  label.TransformBy(transform);
  TXmlTree tree;
  HTXMLITEM root = Root(tree, L"QRN_SPACE", L"房间");
  HTXMLITEM area = Node(tree, root, L"Area", L"面积");
  Leaf(tree, area, L"Area_thick", L"面积厚度", win::RealText(areaThick_, win::kModelFileElement));
  if (areaTextFlag_) {
    // The reader doubles this value into the area text.
    double shown = _wtof(areaText_);
    // The measured area steps in only when there is no text at all; a typed "0" stays 0. An
    // outline of 4000 by 3000 gives 12000000 / 1e6 = 12, written as 6.
    if (shown == 0.0 && areaText_.IsEmpty()) shown = GetArea() / 1e6;
    Leaf(tree, area, L"Area_half", L"半面积", win::RealText(shown / 2.0, win::kModelFileElement));
  }
  Leaf(tree, area, L"Area_value", L"面积", win::RealText(std::fabs(outline.PathArea()), win::kModelFileElement));
  HTXMLITEM base = Node(tree, root, L"Baseline", L"轮廓");
  // Each node gives a Point and an Ang element with the same number, counted from 1. Ang holds the
  // bulge of the edge that starts at the node, not an angle.
  for (int i = 0; i < outline.GetNodeNum(); ++i) {
    Leaf(tree, base, win::Format(L"Point_%d", i + 1).c_str(), nullptr,
         win::PointText(outline.GetPoint(i), win::kModelFileElement));
    Leaf(tree, base, win::Format(L"Ang_%d", i + 1).c_str(), nullptr,
         win::RealText(outline.GetBulge(i), win::kModelFileElement));
  }
  HTXMLITEM room = Node(tree, root, L"Room", L"房间");
  if (!name_.IsEmpty()) Leaf(tree, room, L"Room_Name1", L"房间名称", name_);
  Leaf(tree, room, L"LabelPosition", L"标注位置", win::PointText(label, win::kModelFileElement));
  Leaf(tree, root, L"Kind", L"类型", Int(kind_));
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

Acad::ErrorStatus TDbSpace::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbSpace");
  filer->writeInt16(70, static_cast<int16_t>(kind_));
  filer->writeInt16(71, outline_.IsClosed() ? 1 : 0);
  filer->writeInt32(90, outline_.GetNodeNum());
  // A node is three groups in a row, with the point first: the reader attaches 42 and 72 to the
  // node that the latest 10 began.
  for (int i = 0; i < outline_.GetNodeNum(); ++i) {
    OutPoint(filer, 10, outline_.GetPoint(i));
    filer->writeDouble(42, outline_.GetBulge(i));
    filer->writeInt16(72, static_cast<int16_t>(outline_.GetNode(i).visible));
  }
  OutPoint(filer, 210, normal_);
  filer->writeDouble(40, areaThick_);
  filer->writeString(1, name_.str());
  filer->writeObjectId(340, nameStyle_);
  filer->writeInt16(73, static_cast<int16_t>(areaTextFlag_));
  filer->writeString(3, areaText_.str());
  OutPoint(filer, 11, labelPosition_);
  filer->writeInt16(74, static_cast<int16_t>(showOutline_));
  filer->writeInt16(75, static_cast<int16_t>(dimArea_));
  filer->writeInt16(76, static_cast<int16_t>(areaMode_));
  filer->writeInt16(77, flags_);
  return Acad::eOk;
}

Acad::ErrorStatus TDbSpace::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbSpace")) return Acad::eBadDxfSequence;
  outline_.RemoveAll();
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 70: kind_ = static_cast<int>(g.integer); break;
      case 71: outline_.SetClosed(g.integer != 0); break;
      case 10: outline_.AppendNode(InPoint(g)); break;
      case 42:
        // A bulge that comes before any point has no node to go to and is ignored.
        if (outline_.GetNodeNum()) outline_.GetNode(outline_.GetNodeNum() - 1).bulge = g.real[0];
        break;
      case 72:
        if (outline_.GetNodeNum()) outline_.GetNode(outline_.GetNodeNum() - 1).visible = static_cast<int>(g.integer);
        break;
      case 210: normal_ = InPoint(g); break;
      case 40: areaThick_ = g.real[0]; break;
      case 1: name_ = g.text; break;
      case 340: nameStyle_ = filer->objectId(g); break;
      case 73: areaTextFlag_ = static_cast<int>(g.integer); break;
      case 3: areaText_ = g.text; break;
      case 11: labelPosition_ = InPoint(g); break;
      case 74: showOutline_ = static_cast<int>(g.integer); break;
      case 75: dimArea_ = static_cast<int>(g.integer); break;
      case 76: areaMode_ = static_cast<int>(g.integer); break;
      case 77: flags_ = static_cast<unsigned char>(g.integer); break;
      default: break;
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbSpace::transformBy(const AcGeMatrix3d& m) {
  outline_.TransformBy(m);
  labelPosition_.TransformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus TDbSpace::getGeomExtents(AcDbExtents& extents) const {
  extents = AcDbExtents();
  AddPoly(extents, outline_);
  // An outline without points has no extents, which is reported instead of handing back an empty
  // box. The label position is not counted in.
  if (extents.isEmpty()) return Acad::eInvalidExtents;
  return Acad::eOk;
}

// ---- axis label set ----

int TDbAxisLabelSet::AddAxis(const QZGeCurveSegment& segment, int kind, const CString& text, int visible) {
  axes_.push_back({segment, kind, text, visible});
  // The index of the new axis, starting at 0; the XML numbers the same axis one higher, as Axis_1.
  return GetAxisNum() - 1;
}

const wchar_t* TDbAxisLabelSet::GetDefaultLayerName() const { return LAY_DIMAX; }

CString TDbAxisLabelSet::GetXmlText(const AcGeMatrix3d& transform) const {
  TXmlTree tree;
  HTXMLITEM root = Root(tree, L"QRN_AXIS_LABEL", L"轴号");
  Leaf(tree, root, L"Axis_num", L"轴数", Int(GetAxisNum()));
  HTXMLITEM axes = Node(tree, root, L"Axes", L"轴线");
  for (int i = 0; i < GetAxisNum(); ++i) {
    QZGeCurveSegment s = axes_[i].segment;
    s.TransformBy(transform);
    HTXMLITEM axis = Node(tree, axes, win::Format(L"Axis_%d", i + 1).c_str(), nullptr);
    Leaf(tree, axis, L"Start_Point", L"起点", win::PointText(s.GetStartPoint(), win::kModelFileElement));
    Leaf(tree, axis, L"End_Point", L"终点", win::PointText(s.GetEndPoint(), win::kModelFileElement));
    Leaf(tree, axis, L"Angle", L"圆心角", win::RealText(s.GetAngle(), win::kModelFileElement));
    Leaf(tree, axis, L"Text", L"轴号", axes_[i].text);
  }
  // The hidden ends are coded 4 and 8 here but 1 and 2 in group 71 of the drawing, so both hidden
  // gives 12 in the XML and 3 in the file.
  Leaf(tree, root, L"Hide_Side", L"隐藏端", Int((hidden_[0] ? 4 : 0) | (hidden_[1] ? 8 : 0)));
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

Acad::ErrorStatus TDbAxisLabelSet::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbAxisLabelSet");
  filer->writeObjectId(340, textStyle_);
  filer->writeObjectId(341, textLayer_);
  filer->writeInt16(70, static_cast<int16_t>(sortAuto_));
  filer->writeInt16(71, static_cast<int16_t>((hidden_[0] ? 1 : 0) | (hidden_[1] ? 2 : 0)));
  filer->writeDouble(40, leader_[0]);
  filer->writeDouble(41, leader_[1]);
  filer->writeInt16(72, static_cast<int16_t>(leaderFlag_[0]));
  filer->writeInt16(73, static_cast<int16_t>(leaderFlag_[1]));
  filer->writeInt32(90, GetAxisNum());
  // Each axis is a run of six groups that begins with 10. The reader starts a new axis at each 10,
  // so that group has to stay in front.
  for (const Axis& a : axes_) {
    OutPoint(filer, 10, a.segment.GetStartPoint());
    OutPoint(filer, 11, a.segment.GetEndPoint());
    filer->writeDouble(42, a.segment.GetBulge());
    filer->writeInt16(74, static_cast<int16_t>(a.kind));
    filer->writeString(1, a.text.str());
    filer->writeInt16(75, static_cast<int16_t>(a.visible));
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbAxisLabelSet::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbAxisLabelSet")) return Acad::eBadDxfSequence;
  axes_.clear();
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 340: textStyle_ = filer->objectId(g); break;
      case 341: textLayer_ = filer->objectId(g); break;
      case 70: sortAuto_ = static_cast<int>(g.integer); break;
      case 71: hidden_[0] = (g.integer & 1) != 0, hidden_[1] = (g.integer & 2) != 0; break;
      case 40: leader_[0] = g.real[0]; break;
      case 41: leader_[1] = g.real[0]; break;
      case 72: leaderFlag_[0] = static_cast<int>(g.integer); break;
      case 73: leaderFlag_[1] = static_cast<int>(g.integer); break;
      // The new axis starts and ends at the same point, with kind 0, no text and visible, until
      // the groups after it fill in the rest.
      case 10: axes_.push_back({QZGeCurveSegment(InPoint(g), InPoint(g)), 0, CString(), 1}); break;
      case 11:
        // Keeps the start from group 10 and replaces the end. Like the cases below, it does
        // nothing when no axis has begun.
        if (!axes_.empty()) axes_.back().segment.SetPoints(axes_.back().segment.GetStartPoint(), InPoint(g));
        break;
      case 42:
        if (!axes_.empty()) axes_.back().segment.SetBulge(g.real[0]);
        break;
      case 74:
        if (!axes_.empty()) axes_.back().kind = static_cast<int>(g.integer);
        break;
      case 1:
        if (!axes_.empty()) axes_.back().text = g.text;
        break;
      case 75:
        if (!axes_.empty()) axes_.back().visible = static_cast<int>(g.integer);
        break;
      default: break;
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbAxisLabelSet::transformBy(const AcGeMatrix3d& m) {
  for (Axis& a : axes_) a.segment.TransformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus TDbAxisLabelSet::getGeomExtents(AcDbExtents& extents) const {
  extents = AcDbExtents();
  for (const Axis& a : axes_) AddSegment(extents, a.segment);
  // A set without axes has no extents.
  if (extents.isEmpty()) return Acad::eInvalidExtents;
  return Acad::eOk;
}

// ---- text ----

const wchar_t* TDbText::GetDefaultLayerName() const { return LAY_TEXT; }

CString TDbText::GetXmlText(const AcGeMatrix3d& transform) const {
  TADSGePoint3d p = position_;
  p.TransformBy(transform);
  // The angle is carried through the transform as a direction, so turns and mirrors both come out
  // right: angle 0 under a quarter turn becomes (0,1), and atan2 gives π/2.
  AcGeVector3d dir(std::cos(rotation_), std::sin(rotation_), 0);
  dir.transformBy(transform);
  TXmlTree tree;
  HTXMLITEM root = Root(tree, L"QRN_TEXT", L"文字");
  Leaf(tree, root, L"Text", L"内容", text_);
  Leaf(tree, root, L"Position", L"位置", win::PointText(p, win::kModelFileElement));
  Leaf(tree, root, L"Height", L"字高", win::RealText(height_ * transform.scale(), win::kModelFileElement));
  Leaf(tree, root, L"Rotation", L"角度", win::RealText(std::atan2(dir.y, dir.x), win::kModelFileElement));
  CString style;
  AcDbTextStyleTableRecord* record = nullptr;
  if (acdbOpenObject(record, style_, AcDb::kForRead) == Acad::eOk) {
    // The name is copied before the record is closed. When the style cannot be opened, the Style
    // element is still written, but empty.
    style = record->getName();
    record->close();
  }
  Leaf(tree, root, L"Style", L"文字样式", style);
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

Acad::ErrorStatus TDbText::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbText");
  filer->writeString(1, text_.str());
  OutPoint(filer, 10, position_);
  filer->writeDouble(40, height_);
  filer->writeDouble(50, rotation_);
  filer->writeObjectId(340, style_);
  return Acad::eOk;
}

Acad::ErrorStatus TDbText::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbText")) return Acad::eBadDxfSequence;
  AcDbDxfGroup g;
  // Groups may come in any order, and one that is absent leaves its member at the value it had.
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 1: text_ = g.text; break;
      case 10: position_ = InPoint(g); break;
      case 40: height_ = g.real[0]; break;
      case 50: rotation_ = g.real[0]; break;
      case 340: style_ = filer->objectId(g); break;
      default: break;
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbText::transformBy(const AcGeMatrix3d& m) {
  AcGeVector3d dir(std::cos(rotation_), std::sin(rotation_), 0);
  dir.transformBy(m);
  // The result lies between -π and π, so an angle stored outside that range comes back as its
  // equivalent inside it.
  rotation_ = std::atan2(dir.y, dir.x);
  height_ *= m.scale();
  position_.TransformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus TDbText::getGeomExtents(AcDbExtents& extents) const {
  // An estimate from the number of characters, not from the font: height 300 and four characters
  // give 300 * 0.8 * 4 = 960. Empty text counts as one character, so it still has a box.
  const double w = height_ * 0.8 * std::max(1, text_.GetLength());
  // The box is laid out unrotated with its lower left corner at the position, and each corner is
  // then turned about that point.
  AcGeMatrix3d rot = AcGeMatrix3d::rotation(rotation_, AcGeVector3d::kZAxis, position_.AsAcGePoint3d());
  extents = AcDbExtents();
  for (AcGePoint3d c : {AcGePoint3d(position_.x, position_.y, position_.z),
                        AcGePoint3d(position_.x + w, position_.y, position_.z),
                        AcGePoint3d(position_.x, position_.y + height_, position_.z),
                        AcGePoint3d(position_.x + w, position_.y + height_, position_.z)})
    extents.addPoint(c.transformBy(rot));
  return Acad::eOk;
}

void InitKernelClasses() {
  // The base class is registered before the classes derived from it, whose descriptors refer to it
  // as their parent. A new class is added below it.
  TDbQrnEntity::rxInit();
  TDbWall::rxInit();
  TDbCurtainWall::rxInit();
  TDbSpace::rxInit();
  TDbAxisLabelSet::rxInit();
  TDbText::rxInit();
  TDbConfig::rxInit();
}

namespace {
// The kernel's classes are known as soon as the library is loaded, before
// any drawing is read.
struct KernelClassesAtLoad {
  // Runs while the library's globals are being constructed. C++ sets no order for that between
  // source files, so nothing InitKernelClasses calls may count on another file's globals being
  // ready.
  KernelClassesAtLoad() { InitKernelClasses(); }
} g_kernelClassesAtLoad;
}  // namespace
