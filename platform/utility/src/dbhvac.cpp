#include "utility/dbhvac.h"

#include <cmath>

#include "host/dbsymtb.h"
#include "host/dxf.h"
#include "kernel/dwbblock.h"
#include "kernel/xmltree.h"
#include "utility/dbwater.h"
#include "win/format.h"
#include "win/number_formats.h"

ACRX_DXF_DEFINE_MEMBERS(TDbHvacDuct, TDbQrnEntity, L"QRN_DBHVACDUCT")
ACRX_DXF_DEFINE_MEMBERS(TDbHvacFitting, TDbQrnEntity, L"QRN_DBHFITTING")
ACRX_DXF_DEFINE_MEMBERS(TDbHvacEquipment, TDbQrnEntity, L"QRN_DBHEQUIPMENT")
ACRX_DXF_DEFINE_MEMBERS(TDbRadiator, TDbQrnEntity, L"QRN_RADIATOR")

const wchar_t* const LAYER_HEAT_RADIATOR = L"HEAT-散热器";
const wchar_t* const LAYER_HEAT_PIPE_S_BRANCH = L"HEAT-供水支管";

// The finite test rejects NaN and infinity; zero, negative values and anything above kHvacMaxSize
// are refused too.
bool IsHvacSize(double v) { return std::isfinite(v) && v > 0.0 && v <= kHvacMaxSize; }

namespace {
// Lengths up to this count as zero, and so does a bulge this small, which makes the duct straight.
constexpr double kTiny = 1e-6;
constexpr int kArcSteps = 16;
constexpr int kCircleSteps = 32;

// Fails on a missing key or a non-finite coordinate and then leaves p as it was, so a caller's
// initial value serves as the fallback.
bool Point(const TDbXDataMap& map, const wchar_t* key, AcGePoint3d& p) {
  double xyz[3];
  if (!map.GetAt(key, xyz) || !std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2])) return false;
  p.set(xyz[0], xyz[1], xyz[2]);
  return true;
}
// Reads through Point to share its finite check, then takes the offset from the origin as the
// vector.
bool Vector(const TDbXDataMap& map, const wchar_t* key, AcGeVector3d& v) {
  AcGePoint3d p;
  if (!Point(map, key, p)) return false;
  v = p - AcGePoint3d::kOrigin;
  return true;
}
// A size the map holds and that can be drawn.
bool Size(const TDbXDataMap& map, const wchar_t* key, double& v) { return map.GetAt(key, v) && IsHvacSize(v); }
// Used for values that must be valid but do not show in plan, such as heights; the values
// themselves are dropped.
bool Sizes(const TDbXDataMap& map, std::initializer_list<const wchar_t*> keys) {
  double v = 0.0;
  for (const wchar_t* key : keys)
    if (!Size(map, key, v)) return false;
  return true;
}
int Int(const TDbXDataMap& map, const wchar_t* key, int fallback = 0) {
  int v = fallback;
  map.GetAt(key, v);
  return v;
}

// The unit plan direction from a to b; false when they share their plan position.
bool PlanDirection(const AcGePoint3d& a, const AcGePoint3d& b, AcGeVector3d& u) {
  // Height is left out, so a vertical line has length 0 here. The negated comparison below also
  // turns away a NaN length.
  AcGeVector3d d(b.x - a.x, b.y - a.y, 0.0);
  const double length = d.length();
  if (!(length > kTiny)) return false;
  u = d * (1.0 / length);
  return true;
}
// A quarter turn counter-clockwise in plan: (1, 0) becomes (0, 1). The length is kept, so a unit
// vector stays one.
AcGeVector3d Left(const AcGeVector3d& u) { return AcGeVector3d(-u.y, u.x, 0.0); }

// A band from a (width wa) to b (width wb) in plan; false when a and b
// share their plan position.
bool Band(const AcGePoint3d& a, const AcGePoint3d& b, double wa, double wb, THvacOutlines::Ring& ring) {
  // The corners run along the left side from a to b and back along the right side. From (0, 0)
  // with width 4 to (10, 0) with width 2 they are (0, 2), (10, 1), (10, -1), (0, -2). On failure
  // the ring is not touched.
  AcGeVector3d u;
  if (!PlanDirection(a, b, u)) return false;
  const AcGeVector3d n = Left(u);
  ring = {a + n * (wa / 2), b + n * (wb / 2), b - n * (wb / 2), a - n * (wa / 2)};
  return true;
}

// The foot of p on the line through a and b, in plan (at p's height).
AcGePoint3d Foot(const AcGePoint3d& a, const AcGeVector3d& u, const AcGePoint3d& p) {
  // The signed distance from a along u, which holds only while u is a unit vector. With a at (0,
  // 0), u = (1, 0) and p = (3, 5), t is 3 and the foot is (3, 0).
  const double t = (p.x - a.x) * u.x + (p.y - a.y) * u.y;
  return AcGePoint3d(a.x + u.x * t, a.y + u.y * t, p.z);
}

AcGePoint3d Transformed(const AcGePoint3d& p, const AcGeMatrix3d& m) {
  AcGePoint3d q = p;
  q.transformBy(m);
  return q;
}
}  // namespace

// ---- outlines ---------------------------------------------------------

void THvacOutlines::dxfOut(AcDbDxfFiler* filer) const {
  // Group 90 holds the number of rings; each ring then writes its point count as 91 followed by
  // its points as 10. dxfIn depends on a 91 coming before the points of its ring.
  filer->writeInt32(90, static_cast<int32_t>(rings_.size()));
  for (const Ring& ring : rings_) {
    filer->writeInt32(91, static_cast<int32_t>(ring.size()));
    for (const AcGePoint3d& p : ring) filer->writePoint3d(10, p);
  }
}

bool THvacOutlines::dxfIn(const AcDbDxfGroup& g) {
  // Counts are not trusted: rings grow by the points that are there.
  switch (g.code) {
    // A 90 starts over, a 91 opens a new ring, and a 10 adds to the latest ring, opening one if no
    // 91 came first. A point with a non-finite coordinate is dropped but still counts as handled,
    // so true means the group code was known, not that a point was stored.
    case 90: rings_.clear(); return true;
    case 91: rings_.emplace_back(); return true;
    case 10:
      if (rings_.empty()) rings_.emplace_back();
      if (std::isfinite(g.real[0]) && std::isfinite(g.real[1]) && std::isfinite(g.real[2]))
        rings_.back().push_back(g.point());
      return true;
    default: return false;
  }
}

void THvacOutlines::TransformBy(const AcGeMatrix3d& m) {
  for (Ring& ring : rings_)
    for (AcGePoint3d& p : ring) p.transformBy(m);
}

// Returns whether any point was added; rings without points do not count.
bool THvacOutlines::AddExtents(AcDbExtents& extents) const {
  bool any = false;
  for (const Ring& ring : rings_)
    for (const AcGePoint3d& p : ring) {
      extents.addPoint(p);
      any = true;
    }
  return any;
}

template <class Base>
Acad::ErrorStatus THvacShaped<Base>::dxfOutFields(AcDbDxfFiler* filer) const {
  // The common fields come first, then the outlines under their own subclass marker. dxfInFields
  // reads in the same order, so the two must change together.
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, SectionName());
  outlines_.dxfOut(filer);
  return Acad::eOk;
}

template <class Base>
Acad::ErrorStatus THvacShaped<Base>::dxfInFields(AcDbDxfFiler* filer) {
  const Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  // Old rings go before the section is looked for, so an entity whose data lacks the section reads
  // successfully with no outline.
  outlines_.Clear();
  if (!filer->atSubclassData(SectionName())) return Acad::eOk;
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) outlines_.dxfIn(g);
  return Acad::eOk;
}

// Moves the stored data first and then derives the outline again, so the two stay in step. Fields
// are chosen by data type, not by key: every field typed as a point or a vector is transformed,
// and plain numbers such as sizes keep their values.
template <class Base>
Acad::ErrorStatus THvacShaped<Base>::transformBy(const AcGeMatrix3d& m) {
  TEntityFields& fields = this->GetFields();
  for (int i = 0; i < fields.Length(); ++i) {
    TEntityField& f = fields[i];
    double xyz[3];
    if (f.GetDataType() == TEntityField::kAcGePoint3d && f.GetData(xyz)) {
      AcGePoint3d p(xyz[0], xyz[1], xyz[2]);
      p.transformBy(m);
      f.SetData(p.x, p.y, p.z);
    } else if (f.GetDataType() == TEntityField::kAcGeVector3d && f.GetData(xyz)) {
      AcGeVector3d v(xyz[0], xyz[1], xyz[2]);
      v.transformBy(m);
      f.SetData(v.x, v.y, v.z);
    }
  }
  // Has to run before Reshape: a radiator turns its stored rotation angle here, and its Reshape
  // reads that angle.
  Moved(m);
  // Outlines that cannot be rebuilt (a map read from an older drawing)
  // move as they are.
  THvacOutlines kept = outlines_;
  // The copy is taken and moved before Reshape because rebuilding may clear the rings. It is used
  // only when the rebuild leaves nothing.
  kept.TransformBy(m);
  Reshape();
  if (outlines_.IsEmpty()) outlines_ = kept;
  return Acad::eOk;
}

template <class Base>
Acad::ErrorStatus THvacShaped<Base>::getGeomExtents(AcDbExtents& extents) const {
  return outlines_.AddExtents(extents) ? Acad::eOk : Acad::eInvalidExtents;
}

// The template bodies are in this source file, so each base the entities derive from must be
// instantiated here; a new base without its line fails at link time.
template class THvacShaped<TDbPipeBase>;
template class THvacShaped<TDbFittingBase>;
template class THvacShaped<TDbEquipmentBase>;
template class THvacShaped<TDbInterfacesObj>;

int TDbEquipmentBase::ReCreateByXDataMap() { return GetXDataMap().Lookup(L"Runtime") ? 1 : 0; }

// ---- ducts ------------------------------------------------------------

int TDbHvacDuct::ReCreateByXDataMap() {
  outlines_.Clear();
  const TDbXDataMap& map = GetXDataMap();
  AcGePoint3d s, e;
  AcGeVector3d normal;
  double w = 0.0, h = 0.0, bulge = 0.0;
  if (!Point(map, L"Start", s) || !Point(map, L"End", e) || !Vector(map, L"Normal", normal) || !Size(map, L"R2", w) ||
      !Size(map, L"R3", h))
    return 0;
  map.GetAt(L"R23", bulge);
  // The distance is measured in space, so a vertical duct passes here although its ends share a
  // plan position; only a duct without length is refused.
  if (!std::isfinite(bulge) || s.distanceTo(e) <= kTiny) return 0;
  // Only the riser below looks at the section type; seen from above, a horizontal duct is a band
  // either way. Type 0 is round.
  const bool round = Int(map, L"I0") == 0;
  AcGeVector3d u;
  if (!PlanDirection(s, e, u)) {
    // Riser: its section at the lower end; a rectangle's width across the
    // normal's plan direction (X when it has none).
    const AcGePoint3d c = s.z < e.z ? s : e;
    THvacOutlines::Ring ring;
    if (round) {
      // 32 points, 11.25 degrees apart, with w as the diameter. The first point is not repeated at
      // the end.
      for (int k = 0; k < kCircleSteps; ++k) {
        const double a = 2 * M_PI * k / kCircleSteps;
        ring.emplace_back(c.x + w / 2 * std::cos(a), c.y + w / 2 * std::sin(a), c.z);
      }
    } else {
      // Perpendicular to the normal in plan. A normal of (0, 1, 0) gives across = (1, 0), so with
      // w = 4 and h = 2 the corners lie 2 to either side in X and 1 to either side in Y of the
      // centre.
      AcGeVector3d across(normal.y, -normal.x, 0.0);
      across = across.length() > kTiny ? across * (1.0 / across.length()) : AcGeVector3d(1, 0, 0);
      const AcGeVector3d along = Left(across);
      const AcGeVector3d a = across * (w / 2), b = along * (h / 2);
      ring = {c - a - b, c + a - b, c + a + b, c - a + b};
    }
    outlines_.Add(std::move(ring));
    return 1;
  }
  THvacOutlines::Ring ring;
  if (std::fabs(bulge) <= kTiny) {
    // Band cannot fail here, because the plan direction was already found above.
    Band(s, e, w, w, ring);
    outlines_.Add(std::move(ring));
    return 1;
  }
  // An arc axis: the chord's bulge gives its centre and radius.
  const double chord = std::hypot(e.x - s.x, e.y - s.y);
  // The bulge is the tangent of a quarter of the arc's angle. A chord of 10 with bulge 0.5 gives
  // the radius 10 * 1.25 / 2 = 6.25; with bulge 1 it is 5, a half circle.
  const double radius = chord * (1 + bulge * bulge) / (4 * std::fabs(bulge));
  // The inner edge lies at radius - w / 2, so a duct too wide for its bend would have it pass the
  // centre. The negated test also refuses NaN.
  if (!(w / 2 < radius) || !std::isfinite(radius)) return 0;
  const double sagitta = bulge * chord / 2;
  const AcGePoint3d mid((s.x + e.x) / 2, (s.y + e.y) / 2, 0.0);
  // Signed distance from the chord's middle to the centre, positive to the left of the direction
  // of travel. For chord 10 and bulge 0.5 the sagitta is 2.5 and the centre lies 6.25 - 2.5 = 3.75
  // to the left. Beyond a half circle the difference turns negative, which puts the centre on the
  // other side as it should be.
  const double toCentre = (radius - std::fabs(sagitta)) * (bulge > 0 ? 1 : -1);
  const AcGePoint3d centre = mid + Left(u) * toCentre;
  const double a0 = std::atan2(s.y - centre.y, s.x - centre.x);
  // Signed like the bulge: positive runs counter-clockwise from the start point. Bulge 1 gives 4 *
  // 45 = 180 degrees.
  const double sweep = 4 * std::atan(bulge);
  std::vector<AcGePoint3d> outer, inner;
  // Both ends are included, so each edge gets 17 points. The height changes evenly from start to
  // end along the arc.
  for (int k = 0; k <= kArcSteps; ++k) {
    const double t = static_cast<double>(k) / kArcSteps, a = a0 + sweep * t, z = s.z + (e.z - s.z) * t;
    const AcGeVector3d r(std::cos(a), std::sin(a), 0.0);
    outer.emplace_back(centre.x + r.x * (radius + w / 2), centre.y + r.y * (radius + w / 2), z);
    inner.emplace_back(centre.x + r.x * (radius - w / 2), centre.y + r.y * (radius - w / 2), z);
  }
  ring = outer;
  // The inner edge is added backwards so that the ring runs out along one side and returns along
  // the other without crossing itself, 34 points in all.
  ring.insert(ring.end(), inner.rbegin(), inner.rend());
  outlines_.Add(std::move(ring));
  return 1;
}

void TDbHvacDuct::SetCenterLayer(AcDbObjectId layerId) {
  GetXDataMap().SetAt(L"CenterLayer", SymbolRecordName(layerId));
}

const wchar_t* TDbHvacDuct::GetDefaultLayerName() const { return L"DUCT-送风管"; }

CString TDbHvacDuct::GetXmlText(const AcGeMatrix3d& transform) const {
  using F = TMapXmlField;
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_DBHVACDUCT");
  tree.SetAttribute(root, L"name", L"风管");
  // Each entry gives the element name, the map key and the kind. The export names differ from the
  // keys (Width is read from R2, Bulge from R23), so renaming one side does not rename the other.
  WriteMapXml(tree, root, GetXDataMap(),
              {{L"NormalDir", L"Normal", F::kVector},     {L"Start_point", L"Start", F::kPoint},
               {L"End_point", L"End", F::kPoint},         {L"SectionType", L"I0", F::kInt},
               {L"Width", L"R2", F::kReal},               {L"Height", L"R3", F::kReal},
               {L"Bulge", L"R23", F::kReal},              {L"HasLiningLine", L"I27", F::kInt},
               {L"IsSingleLine", L"Single", F::kInt},     {L"IsEdgeWidth", L"EdageWeight", F::kInt},
               {L"IsCentWidth", L"CenWeight", F::kInt},   {L"IsEndWidth", L"EndWeight", F::kInt},
               {L"EdgeWidth", L"EdageWidth", F::kReal},   {L"CentWidth", L"CenLineWidth", F::kReal},
               {L"EndWidth", L"R1", F::kReal},            {L"IsSoft", L"I26", F::kInt},
               {L"Material", L"S2", F::kText},            {L"System", L"S3", F::kText},
               {L"AirLoadUnit", L"I23", F::kInt},         {L"AirLoad", L"R27", F::kReal},
               {L"DuctType", L"I4", F::kInt}},
              transform);
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

// ---- fittings ---------------------------------------------------------

namespace {
struct FittingKind {
  int runtime;
  const wchar_t* word;
};
// Ties the Runtime number to the word exported as the fitting's name; the numbers are those the
// switches below use.
const FittingKind kFittingKinds[] = {{5, L"三通"}, {7, L"四通"}, {2, L"弯头"}, {4, L"变径"}, {9, L"法兰"}};

// The map keys of one opening: where it is and how wide it is.
struct Port {
  const wchar_t* point;
  const wchar_t* width;
};

// Tee and cross: a band from each port to the hub, the foot of the first
// branch on the main run.
bool BranchBands(const TDbXDataMap& map, std::initializer_list<Port> ports, THvacOutlines& outlines) {
  // The order of the ports matters: the first two are the ends of the main run and the third is
  // the branch that fixes the hub. All ports are read before a band is added, so a bad port leaves
  // the outlines alone.
  std::vector<std::pair<AcGePoint3d, double>> at;
  for (const Port& port : ports) {
    AcGePoint3d p;
    double w = 0.0;
    if (!Point(map, port.point, p) || !Size(map, port.width, w)) return false;
    at.emplace_back(p, w);
  }
  AcGeVector3d u;
  if (!PlanDirection(at[0].first, at[1].first, u)) return false;
  // With the main run from (0, 0) to (10, 0) and the branch at (4, 6), the hub is (4, 0) and each
  // port gets a band to that point.
  const AcGePoint3d hub = Foot(at[0].first, u, at[2].first);
  for (const auto& [p, w] : at) {
    THvacOutlines::Ring ring;
    // The hub is taken at the port's own height, so each band is level. A port lying on the hub in
    // plan has no direction and simply gets no band.
    if (Band(p, AcGePoint3d(hub.x, hub.y, p.z), w, w, ring)) outlines.Add(std::move(ring));
  }
  return !outlines.IsEmpty();
}
}  // namespace

// Runtime chooses the shape: 5 tee, 7 cross, 2 elbow, 4 reducer, 9 flange. Heights are checked
// along with the widths although the plan does not show them, so a fitting with an unusable height
// gets no outline. Returns 1 only when at least one ring was made.
int TDbHvacFitting::ReCreateByXDataMap() {
  outlines_.Clear();
  const TDbXDataMap& map = GetXDataMap();
  AcGePoint3d p0, p1, p2;
  double w0 = 0.0, w1 = 0.0, skirt = 0.0;
  THvacOutlines::Ring ring;
  switch (Int(map, L"Runtime")) {
    case 5:
      if (!Sizes(map, {L"R3", L"R10"})) return 0;
      if (!BranchBands(map, {{L"Pt0", L"R5"}, {L"Pt2", L"R7"}, {L"Pt3", L"R9"}}, outlines_)) return 0;
      break;
    case 7:
      if (!Sizes(map, {L"R3", L"R8", L"R12", L"R14"})) return 0;
      if (!BranchBands(map, {{L"Pt0", L"R5"}, {L"Pt2", L"R7"}, {L"Pt4", L"R11"}, {L"Pt5", L"R13"}}, outlines_)) {
        outlines_.Clear();
        return 0;
      }
      break;
    case 2: {
      // The two legs meet at the inflection point.
      if (!Point(map, L"Pt0", p0) || !Point(map, L"Pt1", p1) || !Point(map, L"Pt2", p2) || !Size(map, L"R5", w0) ||
          !Size(map, L"R7", w1) || !Sizes(map, {L"R3", L"R8"}))
        return 0;
      // Each leg has the width of its own end. A leg without plan length is skipped, and the other
      // one is enough for an outline.
      if (Band(p0, p1, w0, w0, ring)) outlines_.Add(ring);
      if (Band(p1, p2, w1, w1, ring)) outlines_.Add(ring);
      break;
    }
    case 4:
      // A single band that tapers from the start width R5 to the end width R7. The start height is
      // in R6 here, while the tee, cross and elbow keep theirs in R3.
      if (!Point(map, L"Pt0", p0) || !Point(map, L"Pt2", p2) || !Size(map, L"R5", w0) || !Size(map, L"R7", w1) ||
          !Sizes(map, {L"R6", L"R8"}) || !Band(p0, p2, w0, w1, ring))
        return 0;
      outlines_.Add(ring);
      break;
    case 9:
      // A collar wider than the duct by its skirt on either side.
      if (!Point(map, L"Pt0", p0) || !Point(map, L"Pt2", p2) || !Size(map, L"R2", w0) || !Sizes(map, {L"R3"}))
        return 0;
      map.GetAt(L"R22", skirt);
      // The skirt is added on both sides, so a duct of 400 with a skirt of 30 gives a band of 460,
      // and that sum must pass the size limit as well. Without a stored skirt the band is as wide
      // as the duct.
      if (!std::isfinite(skirt) || skirt < 0.0 || !IsHvacSize(w0 + 2 * skirt) || !Band(p0, p2, w0 + 2 * skirt, w0 + 2 * skirt, ring))
        return 0;
      outlines_.Add(ring);
      break;
    default: return 0;
  }
  // Reached without a ring only by an elbow whose two legs both lack plan length.
  if (outlines_.IsEmpty()) return 0;
  return 1;
}

const wchar_t* TDbHvacFitting::GetDefaultLayerName() const { return L"DUCT-送风管"; }

CString TDbHvacFitting::GetXmlText(const AcGeMatrix3d& transform) const {
  using F = TMapXmlField;
  const TDbXDataMap& map = GetXDataMap();
  const int runtime = Int(map, L"Runtime");
  const wchar_t* word = L"";
  for (const FittingKind& k : kFittingKinds)
    if (k.runtime == runtime) word = k.word;
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_DBHFITTING");
  tree.SetAttribute(root, L"name", word);
  // Each kind exports its own element names, and they are not uniform: the elbow writes
  // Width_start where the others write Width_Start. The spelling is part of the output that a
  // reader of the XML matches against.
  switch (runtime) {
    case 5: {
      WriteMapXml(tree, root, map,
                  {{L"DrawStyle", L"I4", F::kInt},          {L"SectionType", L"I0", F::kInt},
                   {L"Start_point", L"Pt0", F::kPoint},     {L"Start_direction", L"Vt0", F::kVector},
                   {L"End_point", L"Pt2", F::kPoint},       {L"End_direction", L"Vt1", F::kVector},
                   {L"Branch_point", L"Pt3", F::kPoint},    {L"Branch_direction", L"Vt2", F::kVector},
                   {L"Width_Start", L"R5", F::kReal},       {L"Width_End", L"R7", F::kReal},
                   {L"Width_Branch", L"R9", F::kReal},      {L"Height_Start", L"R3", F::kReal},
                   {L"Height_Branch", L"R10", F::kReal},    {L"PlusEdge", L"R0", F::kReal},
                   {L"Curve", L"R21", F::kReal}},
                  transform);
      // The tee keeps no normal of its own and no end height below style
      // 8: the plan's normal and the start's height stand in.
      AcGeVector3d normal(0, 0, 1);
      // Transformed like the stored normals, so that the tee's direction is given in the same
      // system as its points.
      normal.transformBy(transform);
      tree.InsertText(L"NormalDir", root, win::PointText(normal, win::kEntityElementText));
      double endHeight = 0.0;
      if (!map.GetAt(L"R8", endHeight)) map.GetAt(L"R3", endHeight);
      tree.InsertText(L"Height_End", root, win::RealText(endHeight, win::kEntityElementText));
      break;
    }
    case 7:
      WriteMapXml(tree, root, map,
                  {{L"DrawStyle", L"I4", F::kInt},           {L"SectionType", L"I0", F::kInt},
                   {L"NormalDir", L"Normal", F::kVector},    {L"Start_point", L"Pt0", F::kPoint},
                   {L"Start_direction", L"Vt0", F::kVector}, {L"End_point", L"Pt2", F::kPoint},
                   {L"End_direction", L"Vt1", F::kVector},   {L"Branch1_point", L"Pt4", F::kPoint},
                   {L"Branch1_direction", L"Vt3", F::kVector}, {L"Branch2_point", L"Pt5", F::kPoint},
                   {L"Branch2_direction", L"Vt4", F::kVector}, {L"Width_Start", L"R5", F::kReal},
                   {L"Width_End", L"R7", F::kReal},          {L"Width_Branch1", L"R11", F::kReal},
                   {L"Width_Branch2", L"R13", F::kReal},     {L"Height_Start", L"R3", F::kReal},
                   {L"Height_End", L"R8", F::kReal},         {L"Height_Branch1", L"R12", F::kReal},
                   {L"Height_Branch2", L"R14", F::kReal},    {L"PlusEdge", L"R0", F::kReal},
                   {L"Curve", L"R21", F::kReal}},
                  transform);
      break;
    case 2:
      WriteMapXml(tree, root, map,
                  {{L"DrawStyle", L"I4", F::kInt},         {L"SectionType", L"I0", F::kInt},
                   {L"NormalDir", L"Normal", F::kVector},  {L"Start_point", L"Pt0", F::kPoint},
                   {L"Inflection_point", L"Pt1", F::kPoint}, {L"End_point", L"Pt2", F::kPoint},
                   {L"Helper_point", L"Pt3", F::kPoint},   {L"Width_start", L"R5", F::kReal},
                   {L"Width_end", L"R7", F::kReal},        {L"Height_start", L"R3", F::kReal},
                   {L"Height_end", L"R8", F::kReal},       {L"Curve", L"R21", F::kReal},
                   {L"Segments", L"I5", F::kInt}},
                  transform);
      break;
    case 4:
      WriteMapXml(tree, root, map,
                  {{L"SectionType_start", L"I0", F::kInt},   {L"SectionType_end", L"I7", F::kInt},
                   {L"NormalDir", L"Normal", F::kVector},    {L"Start_point", L"Pt0", F::kPoint},
                   {L"Start_direction", L"Vt0", F::kVector}, {L"End_point", L"Pt2", F::kPoint},
                   {L"Width_Start", L"R5", F::kReal},        {L"Width_End", L"R7", F::kReal},
                   {L"Height_Start", L"R6", F::kReal},       {L"Height_End", L"R8", F::kReal},
                   {L"PlusEdge", L"R0", F::kReal},           {L"IsEdgeWidth", L"EdageWeight", F::kInt},
                   {L"IsCentWidth", L"CenWeight", F::kInt},  {L"IsEndWidth", L"EndWeight", F::kInt},
                   {L"EdgeWidth", L"EdageWidth", F::kReal},  {L"CentWid", L"CenLineWidth", F::kReal},
                   {L"EndWidth", L"R1", F::kReal}},
                  transform);
      break;
    case 9:
      WriteMapXml(tree, root, map,
                  {{L"DrawStyle", L"I4", F::kInt},        {L"SectionType", L"I0", F::kInt},
                   {L"NormalDir", L"Normal", F::kVector}, {L"Start_point", L"Pt0", F::kPoint},
                   {L"End_point", L"Pt2", F::kPoint},     {L"SkirtSize", L"R22", F::kReal},
                   {L"Width", L"R2", F::kReal},           {L"Height", L"R3", F::kReal}},
                  transform);
      break;
    default: break;
  }
  // These follow the fields of the kind. A Runtime that no case handles still gets them and the
  // common entries.
  WriteMapXml(tree, root, map,
              {{L"System", L"S3", F::kText}, {L"IsSingleLine", L"Single", F::kInt},
               {L"HasLiningLine", L"I27", F::kInt}},
              transform);
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

// ---- air outlets ------------------------------------------------------

namespace {
// Block id key -> the key its reference text is kept under, and the child
// the export writes it as.
struct OutletBlock {
  const wchar_t* id;
  const wchar_t* text;
  const wchar_t* child;
};
const OutletBlock kOutletBlocks[] = {
    {L"Id3", L"Blk2D", L"Part2D"}, {L"Id4", L"Blk3D", L"Part3D"}, {L"Id5", L"BlkSys", L"PartSys"}};
}  // namespace

int TDbHvacEquipment::ReCreateByXDataMap() {
  outlines_.Clear();
  TDbXDataMap& map = GetXDataMap();
  // The ids are only fresh while the entity is new: their texts are kept
  // once, and a drawing read back keeps the texts.
  AcDbDatabase* db = database() ? database() : acdbHostApplicationServices()->workingDatabase();
  for (const OutletBlock& b : kOutletBlocks) {
    if (map.Lookup(b.text)) continue;
    int64_t value = 0;
    const TEntityField* f = map.Fields().Find(b.id);
    CString text;
    if (f && f->GetData(value) && value > 0) text = QrnExport::GetBlockString(AcDbObjectId(db, static_cast<uint64_t>(value)));
    map.SetAt(b.text, text);
  }
  AcGePoint3d c;
  double length = 0.0, width = 0.0;
  if (!Point(map, L"Pt0", c) || !map.GetAt(L"R28", length) || !map.GetAt(L"R2", width)) return 0;
  // An outlet whose file gives no size (0) stands at its centre without a
  // box; a size below 0 or too large to draw is refused.
  if (length == 0.0 && width == 0.0) return 1;
  if (!IsHvacSize(length) || !IsHvacSize(width)) return 0;
  AcGeVector3d along(1, 0, 0), dir;
  if (Vector(map, L"Vt5", dir) && std::hypot(dir.x, dir.y) > kTiny) along = AcGeVector3d(dir.x, dir.y, 0).normal();
  const AcGeVector3d a = along * (length / 2), b = Left(along) * (width / 2);
  outlines_.Add({c - a - b, c + a - b, c + a + b, c - a + b});
  return 1;
}

const wchar_t* TDbHvacEquipment::GetDefaultLayerName() const { return L"DUCT-风口"; }

CString TDbHvacEquipment::GetXmlText(const AcGeMatrix3d& transform) const {
  using F = TMapXmlField;
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_DBHEQUIPMENT");
  tree.SetAttribute(root, L"name", L"风口");
  WriteMapXml(tree, root, GetXDataMap(),
              {{L"EquipType", L"S4", F::kText},    {L"EquipName", L"S5", F::kText},
               {L"NormalDir", L"Normal", F::kVector}, {L"CenterPoint", L"Pt0", F::kPoint},
               {L"MainDir", L"Vt5", F::kVector},   {L"Length", L"R28", F::kReal},
               {L"Width", L"R2", F::kReal},        {L"Thick", L"R3", F::kReal},
               {L"Scale", L"Vt7", F::kXyz},        {L"AirWayDir", L"Vt6", F::kVector},
               {L"SysName", L"S3", F::kText},      {L"AirLoad", L"R27", F::kReal},
               {L"IsSide", L"I11", F::kInt},       {L"AreaRatio", L"R23", F::kReal},
               {L"Part2D", L"Blk2D", F::kText},    {L"Part3D", L"Blk3D", F::kText},
               {L"PartSys", L"BlkSys", F::kText},  {L"SectType", L"I0", F::kInt}},
              transform);
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

// ---- radiators --------------------------------------------------------

namespace {
// The position in this table is the index SetSize and GetSize take: 0 length, 1 width, 2 height.
const wchar_t* const kSizeKeys[] = {L"Length", L"Width", L"Height"};
}  // namespace

void TDbRadiator::SetSize(int index, double value) {
  // Any other index is ignored, and GetSize answers 0 for it.
  if (index < 0 || index > 2) return;
  GetXDataMap().SetAt(kSizeKeys[index], value);
  Reshape();
}
double TDbRadiator::GetSize(int index) const {
  double v = 0.0;
  if (index >= 0 && index <= 2) GetXDataMap().GetAt(kSizeKeys[index], v);
  return v;
}
// Valve, draw mode, the counts, label layer, weight and factory do not enter the outline, so their
// setters skip Reshape; size, location and rotation do enter it and call it.
void TDbRadiator::SetValve(int valve) { GetXDataMap().SetAt(L"Valve", valve); }
void TDbRadiator::SetDrawMode(int mode) { GetXDataMap().SetAt(L"DrawMode", mode); }
void TDbRadiator::SetLocation(const AcGePoint3d& p) {
  GetXDataMap().SetAt(L"Location", p, 0);
  Reshape();
}
AcGePoint3d TDbRadiator::GetLocation() const {
  // Point leaves this default in place when no usable location is stored.
  AcGePoint3d p;
  Point(GetXDataMap(), L"Location", p);
  return p;
}
void TDbRadiator::SetMNum(double n) { GetXDataMap().SetAt(L"MNum", n); }
void TDbRadiator::SetNum(int n) { GetXDataMap().SetAt(L"Num", n); }
void TDbRadiator::SetRotation(double angle) {
  GetXDataMap().SetAt(L"Rotation", angle);
  Reshape();
}
double TDbRadiator::GetRotation() const {
  double a = 0.0;
  GetXDataMap().GetAt(L"Rotation", a);
  return a;
}
void TDbRadiator::SetLabelLayer(AcDbObjectId layerId) { GetXDataMap().SetAt(L"LabelLayer", SymbolRecordName(layerId)); }
void TDbRadiator::SetWeight(double weight) { GetXDataMap().SetAt(L"Weight", weight); }
void TDbRadiator::SetFactory(const TWCString& factory) { GetXDataMap().SetAt(L"Factory", factory); }

// Needs length and width only; with either one unusable the radiator has no outline. The location
// is the centre of the rectangle: length 1000 and width 100 at rotation 0 give corners 500 and 50
// away from it. The angle is in radians, and at a quarter turn the length runs along Y.
void TDbRadiator::Reshape() {
  outlines_.Clear();
  const double length = GetSize(0), width = GetSize(1);
  if (!IsHvacSize(length) || !IsHvacSize(width)) return;
  const double a = GetRotation();
  const AcGePoint3d c = GetLocation();
  const AcGeVector3d along(std::cos(a), std::sin(a), 0.0);
  const AcGeVector3d u = along * (length / 2), v = Left(along) * (width / 2);
  outlines_.Add({c - u - v, c + u - v, c + u + v, c - u + v});
}

void TDbRadiator::Moved(const AcGeMatrix3d& m) {
  // The angle is turned into a direction, transformed and measured again, which handles mirrors as
  // well as rotations. Angle 0 under a quarter turn becomes (0, 1) and so pi / 2. If the result
  // has no plan part, the old angle stays.
  const double a = GetRotation();
  AcGeVector3d along(std::cos(a), std::sin(a), 0.0);
  along.transformBy(m);
  if (std::hypot(along.x, along.y) > kTiny) GetXDataMap().SetAt(L"Rotation", std::atan2(along.y, along.x));
}

const wchar_t* TDbRadiator::GetDefaultLayerName() const { return LAYER_HEAT_RADIATOR; }

CString TDbRadiator::GetXmlText(const AcGeMatrix3d& transform) const {
  const TDbXDataMap& map = GetXDataMap();
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_RADIATOR");
  tree.SetAttribute(root, L"name", L"散热器");
  // Location and direction are transformed as copies, so exporting does not move the radiator.
  const AcGePoint3d at = Transformed(GetLocation(), transform);
  AcGeVector3d along(std::cos(GetRotation()), std::sin(GetRotation()), 0.0);
  along.transformBy(transform);
  tree.InsertText(L"DrawType", root, win::Format(L"%d", Int(map, L"DrawMode")).c_str());
  tree.InsertText(L"Location", root, win::PointText(at, win::kEntityElementText));
  // Stored in radians but exported in degrees, after the transform: pi / 2 is written as 90.
  tree.InsertText(L"Rotation", root, win::RealText(std::atan2(along.y, along.x) * 180.0 / M_PI, win::kEntityElementText));
  tree.InsertText(L"Length", root, win::RealText(GetSize(0), win::kEntityElementText));
  tree.InsertText(L"Height", root, win::RealText(GetSize(2), win::kEntityElementText));
  tree.InsertText(L"Width", root, win::RealText(GetSize(1), win::kEntityElementText));
  CString factory;
  // Unlike table fields, which are left out when absent, the factory is always written, with the
  // word for none as its fallback.
  if (!map.GetAt(L"Factory", factory)) factory = L"无";
  tree.InsertText(L"Factory", root, factory);
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

namespace {
// Known before any drawing is read.
struct ClassesAtLoad {
  // Runs during static initialisation and registers the four entity classes; a new entity class in
  // this file needs its own call here.
  ClassesAtLoad() {
    TDbHvacDuct::rxInit();
    TDbHvacFitting::rxInit();
    TDbHvacEquipment::rxInit();
    TDbRadiator::rxInit();
  }
} g_classesAtLoad;
}  // namespace
