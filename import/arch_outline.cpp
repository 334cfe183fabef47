// Elements with a closed outline: slope roofs (or flat roofs), slabs,
// spaces, and the vertical slabs of rectangular beams.
#include <cmath>
#include <array>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "host/aced.h"
#include "import/arch_builder.h"
#include "import/xml_access.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "kernel/dbslab.h"
#include "win/format.h"
#include "win/number_formats.h"

namespace {
constexpr double kRoofArcStep = 0.2617993877991494;     // pi / 12
constexpr double kRoofInitialSlope = 0.5235987755982988;  // pi / 6
// Slopes no steeper than this count as flat.
constexpr double kFlatSlope = 0.001;
// Bulges no larger than this are straight edges.
constexpr double kFlatBulge = 0.000001;

// The roof's outline as a chain of its boundary curves, whatever their
// order and direction: each curve is joined at either end of the chain.
class RoofOutline {
 public:
  // `points` run from the curve's start s to its end e. False when the
  // curve touches neither end of the chain (or the chain is closed).
  bool Place(const std::vector<AcGePoint3d>& points, double angle) {
    const AcGePoint3d s = points.front(), e = points.back();
    const size_t m = points.size() - 1;
    if (!placed_) {
      for (size_t i = 0; i < m; ++i) Append(points[i], angle);
      start_ = s;
      end_ = e;
      placed_ = true;
    } else if (IsClosed()) {
      return false;  // a closed outline takes nothing more
    } else if (s.distanceTo(end_) < win::kLengthTolerance) {
      for (size_t i = 0; i < m; ++i) Append(points[i], angle);
      end_ = e;
    } else if (e.distanceTo(end_) < win::kLengthTolerance) {
      for (size_t i = m; i >= 1; --i) Append(points[i], angle);
      end_ = s;
    } else if (e.distanceTo(start_) < win::kLengthTolerance) {
      for (size_t i = m; i >= 1; --i) Prepend(points[i - 1], angle);
      start_ = s;
    } else if (s.distanceTo(start_) < win::kLengthTolerance) {
      for (size_t i = 1; i <= m; ++i) Prepend(points[i], angle);
      start_ = e;
    } else {
      return false;
    }
    return true;
  }
  // Places the curve, or keeps it for a retry after each curve that joins.
  void Add(std::vector<AcGePoint3d> points, double angle) {
    if (!Place(points, angle)) {
      waiting_.push_back({std::move(points), angle});
      return;
    }
    for (bool joined = true; joined;) {
      joined = false;
      for (auto it = waiting_.begin(); it != waiting_.end(); ++it)
        if (Place(it->points, it->angle)) {
          waiting_.erase(it);
          joined = true;
          break;
        }
    }
  }
  // Curves that never joined the chain.
  size_t Unjoined() const { return waiting_.size(); }
  QZGePoly2D& Outline() { return outline_; }
  std::deque<double>& Angles() { return angles_; }

 private:
  struct Curve {
    std::vector<AcGePoint3d> points;
    double angle;
  };
  bool IsClosed() const { return outline_.GetNodeNum() >= 2 && end_.distanceTo(start_) < win::kLengthTolerance; }
  void Append(const AcGePoint3d& p, double angle) {
    outline_.AppendNode(TADSGePoint3d(p), 0.0, 0);
    angles_.push_back(angle);
  }
  void Prepend(const AcGePoint3d& p, double angle) {
    outline_.InsertNodeAt(0, TADSGePoint3d(p), 0.0, 0);
    angles_.push_front(angle);
  }
  QZGePoly2D outline_;
  std::deque<double> angles_;
  std::vector<Curve> waiting_;
  AcGePoint3d start_, end_;  // the chain's open ends
  bool placed_ = false;
};

// The first curve one of whose ends meets an end of another curve (0 when
// none does): found through a grid of the ends in steps of the tolerance.
size_t FirstJoiningCurve(const std::vector<std::pair<std::vector<AcGePoint3d>, double>>& curves) {
  using Cell = std::array<long long, 3>;
  auto cellOf = [](const AcGePoint3d& p, Cell& cell) {
    const double v[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
      const double steps = std::floor(v[i] / win::kLengthTolerance);
      if (!std::isfinite(steps) || std::fabs(steps) > 1e15) return false;
      cell[i] = static_cast<long long>(steps);
    }
    return true;
  };
  std::map<Cell, std::vector<std::pair<size_t, AcGePoint3d>>> ends;
  for (size_t i = 0; i < curves.size(); ++i)
    for (const AcGePoint3d& p : {curves[i].first.front(), curves[i].first.back()}) {
      Cell cell;
      if (cellOf(p, cell)) ends[cell].push_back({i, p});
    }
  for (size_t i = 0; i < curves.size(); ++i)
    for (const AcGePoint3d& p : {curves[i].first.front(), curves[i].first.back()}) {
      Cell cell;
      if (!cellOf(p, cell)) continue;
      for (int n = 0; n < 27; ++n) {
        const Cell near{cell[0] + n % 3 - 1, cell[1] + n / 3 % 3 - 1, cell[2] + n / 9 - 1};
        auto found = ends.find(near);
        if (found == ends.end()) continue;
        for (const auto& [other, q] : found->second)
          if (other != i && p.distanceTo(q) < win::kLengthTolerance) return i;
      }
    }
  return 0;
}

// Nodes Point_k with bulges Ang_k of "./Baseline", k = 1, 2, ... up to the
// first missing one (or, with `show`, the first without Show_k), z added.
QZGePoly2D ReadBaseline(const IXMLDOMNodePtr& element, double z, bool show) {
  QZGePoly2D outline;
  for (int k = 1;; ++k) {
    AcGePoint3d p;
    if (!GetXmlNodeXYZ(element, win::Format(L"./Baseline/Point_%d", k).c_str(), p)) break;
    p.z += z;
    double bulge = 0.0;
    if (!GetXmlNodeDouble(element, win::Format(L"./Baseline/Ang_%d", k).c_str(), bulge)) break;
    int shown = 0;
    if (show && !GetXmlNodeInt(element, win::Format(L"./Baseline/Show_%d", k).c_str(), shown)) break;
    outline.AppendNode(TADSGePoint3d(p), bulge);
  }
  return outline;
}

struct SlabLayer {
  const wchar_t* name;
  const wchar_t* const* layer;
  int ready;
};
const SlabLayer kSlabLayers[] = {{L"楼梯平台", &LAY_STAIR, 1}, {L"楼板", &LAY_GROUND, 0}, {L"墙", &LAY_WALL, 1}};
}  // namespace

void BuildSlopeRoof(XmlElementBuild& build) {
  const IXMLDOMNodePtr& element = build.element;
  const double z = build.z;
  XmlEntityList& result = build.result;
  const double thickness = ReadXmlDouble(element, L"./Thickness");
  // Every curve first: the chain starts from one that joins another, so
  // that a stray first curve does not leave the good ones out.
  std::vector<std::pair<std::vector<AcGePoint3d>, double>> curves;
  double lastStartZ = 0.0;
  for (int k = 1;; ++k) {
    const CString prefix = win::Format(L"./Boundary/Curve_%d/", k);
    CString type;
    if (!GetXmlNodeText(element, prefix + L"Curve_type", type)) break;
    std::vector<AcGePoint3d> points;
    if (type == L"直线") {
      AcGePoint3d s = ReadXmlPoint(element, prefix + L"Start_Point"), e = ReadXmlPoint(element, prefix + L"End_Point");
      s.z += z;
      e.z += z;
      points = {s, e};
    } else if (type == L"弧线") {
      AcGePoint3d center = ReadXmlPoint(element, prefix + L"Center");
      center.z += z;
      const double radius = ReadXmlDouble(element, prefix + L"Radius");
      const double from = ReadXmlDouble(element, prefix + L"Start_Angle"), to = ReadXmlDouble(element, prefix + L"End_Angle");
      if (!std::isfinite(radius) || !std::isfinite(from) || !std::isfinite(to)) continue;  // "nan" has no points
      AcDbArc arc(center, radius, from, to);
      ArcToPoints(arc, points, kRoofArcStep);
    } else {
      continue;
    }
    lastStartZ = points.front().z;
    curves.emplace_back(std::move(points), ReadXmlDouble(element, prefix + L"Angle"));
  }
  RoofOutline roof;
  const size_t first = FirstJoiningCurve(curves);
  if (first < curves.size()) roof.Add(curves[first].first, curves[first].second);
  for (size_t i = 0; i < curves.size(); ++i)
    if (i != first) roof.Add(std::move(curves[i].first), curves[i].second);
  if (const size_t unjoined = roof.Unjoined()) {
    int id = 0;
    if (GetXmlNodeInt(element, L"./Object_ID", id))
      acutPrintf(L"\n坡屋面 %d 有 %d 段边界曲线接不上轮廓, 已舍弃。", id, static_cast<int>(unjoined));
    else
      acutPrintf(L"\n坡屋面有 %d 段边界曲线接不上轮廓, 已舍弃。", static_cast<int>(unjoined));
  }
  QZGePoly2D& outline = roof.Outline();
  if (outline.GetNodeNum() < 3) return;
  outline.SetClosed();
  const bool reversed = outline.PathArea() > 0;
  if (reversed) outline.Reverse();
  const std::deque<double>& angles = roof.Angles();
  bool flat = true;
  for (double a : angles) flat = flat && std::fabs(a) <= kFlatSlope;
  if (flat) {
    auto slab = std::make_unique<TDbSlab>();
    slab->SetElevation(lastStartZ);
    slab->SetOutline(outline);
    slab->SetNormal(TADSGePoint3d(0, 0, 1));
    slab->SetThickness(thickness);
    slab->setLayer(build.builder.ReadyLayer(LAY_ROOF));
    result.push_back(std::move(slab));
    return;
  }
  auto sloped = std::make_unique<TDbSlopeRoof>();
  sloped->SetThickness(thickness);
  TSlopeRoof& slopes = sloped->GetSlopeRoof();
  slopes.InitEqualSlope(outline, kRoofInitialSlope);
  const int n = static_cast<int>(angles.size());
  // Reversing turns edge i (node i -> i+1) into edge n-2-i (mod n): each
  // edge keeps its own slope.
  for (int k = 0; k < n; ++k) slopes.SetSlopeAngle(k, angles[static_cast<size_t>(reversed ? (2 * n - 2 - k) % n : k)]);
  sloped->setLayer(build.builder.ReadyLayer(LAY_ROOF));
  result.push_back(std::move(sloped));
}

void BuildSlab(XmlElementBuild& build) {
  const IXMLDOMNodePtr& element = build.element;
  const double z = build.z;
  XmlEntityList& result = build.result;
  QZGePoly2D outline = ReadBaseline(element, z, true);
  if (outline.GetNodeNum() < 3) return;
  outline.SetClosed();
  AcGeVector3d normal;
  GetXmlNodeVector(element, L"./VtNormal", normal);
  const CString name = GetXmlAttribute(element, L"name");
  auto slab = std::make_unique<TDbSlab>();
  // The slab stands at the level of its outline.
  slab->SetElevation(outline.GetPoint(0).z);
  slab->SetOutline(outline);
  slab->SetNormal(TADSGePoint3d(normal.x, normal.y, normal.z));
  slab->SetThickness(ReadXmlDouble(element, L"./Flr_thick"));
  for (const SlabLayer& l : kSlabLayers)
    if (name == l.name) slab->setLayer(InitLayer(*l.layer, l.ready));
  result.push_back(std::move(slab));
}

void BuildSpace(XmlElementBuild& build) {
  const IXMLDOMNodePtr& element = build.element;
  const double z = build.z;
  XmlEntityList& result = build.result;
  auto space = std::make_unique<TDbSpace>();
  space->SetAreaThick(ReadXmlDouble(element, L"./Area/Area_thick"));
  QZGePoly2D outline = ReadBaseline(element, z, false);
  // A room needs an area: three nodes, or two joined by an arc.
  const int nodes = outline.GetNodeNum();
  if (nodes < 2) return;
  if (nodes == 2 && std::fabs(outline.GetBulge(0)) <= kFlatBulge && std::fabs(outline.GetBulge(1)) <= kFlatBulge) return;
  outline.SetClosed();
  if (outline.GetNodeNum() == 2) {
    // Two nodes: the host closes the pair of edges.
    std::unique_ptr<AcDbPolyline> curve(outline.AsAcDbCurve());
    if (curve) {
      curve->setClosed(true);
      outline.SetAcDbCurve(curve.get());
    }
  }
  TEntityBase* base = space.get();
  base->SetOutline(outline, TADSGePoint3d(0, 0, 1));
  space->SetShowOutline(1);
  space->SetAreaMode(0);
  space->SetFlags(static_cast<unsigned char>(space->GetFlags() | 4));
  space->SetLabelPosition(outline.GetInsidePoint());
  CString name;
  if (GetXmlNodeText(element, L"./Room/Room_Name1", name)) {
    space->SetName(name);
    space->SetNameTextStyle(InitTextStyle(7, nullptr));
  }
  space->SetDimArea(0);
  double half = 0.0;
  if (GetXmlNodeDouble(element, L"./Area/Area_half", half)) {
    space->SetAreaTextFlag(1);
    space->SetAreaText(win::Format(L"%.2fm^U2^U", half * 2.0));
  }
  AcGePoint3d label;
  if (GetXmlNodeXYZ(element, L"./Room/LabelPosition", label)) space->SetLabelPosition(TADSGePoint3d(label));
  space->SetShowOutline(0);
  space->setLayer(build.builder.ReadyLayer(LAY_SPACE));
  result.push_back(std::move(space));
}

void BuildVertSlab(XmlElementBuild& build) {
  const IXMLDOMNodePtr& element = build.element;
  XmlEntityList& result = build.result;
  if (GetXmlAttribute(element, L"name") != L"矩形梁") return;
  auto slab = std::make_unique<TDbVertSlab>();
  slab->SetStartPoint(TADSGePoint3d(ReadXmlPoint(element, L"Baseline/Start_point")));
  slab->SetEndPoint(TADSGePoint3d(ReadXmlPoint(element, L"Baseline/End_point")));
  const double height = ReadXmlDouble(element, L"Height");
  slab->SetHeightS(height);
  slab->SetHeightE(height);
  slab->SetThickness(ReadXmlDouble(element, L"Width"));
  slab->Set2DVisible(1);
  result.push_back(std::move(slab));
}
