// Dimensions: rebuilt from their measured points, not from the file's
// dimension line.
#include <cmath>

#include "common/ucs.h"
#include "import/arch_builder.h"
#include "import/xml_access.h"
#include "kernel/dbconfig.h"
#include "kernel/dbdimension.h"
#include "win/format.h"

namespace {
// Below this two points count as one.
constexpr double kCoincident = 1e-9;
// More points than a chain can sensibly hold are not read.
constexpr int kMostPoints = 10000;

std::vector<AcGePoint3d> ReadPoints(const IXMLDOMNodePtr& e) {
  std::vector<AcGePoint3d> points;
  AcGePoint3d p;
  for (int i = 1; i <= kMostPoints && GetXmlNodeXYZ(e, win::Format(L"./DimParameter/Point_%d", i).c_str(), p); ++i)
    points.push_back(p);
  return points;
}

double Plan(const AcGePoint3d& a, const AcGePoint3d& b) { return std::hypot(b.x - a.x, b.y - a.y); }

std::unique_ptr<TDbDimension2> BuildChain(const IXMLDOMNodePtr& e) {
  AcGeVector3d direction;
  GetXmlNodeVector(e, L"./DimParameter/DimDirection", direction);
  double distance = 0.0;
  GetXmlNodeDouble(e, L"./DimParameter/DimLeadLen", distance);
  const std::vector<AcGePoint3d> p = ReadPoints(e);
  // Without two points apart in plan, or without a direction to offset
  // the line by, there is nothing to measure along.
  if (p.size() < 2 || Plan(p.front(), p.back()) < kCoincident || direction.length() < kCoincident) return nullptr;
  auto dim = std::make_unique<TDbDimension2>();
  dim->SetLayoutRotation(TransAngleByUcs(0.0));
  dim->SetStyleId(InitDimStyle(1));
  dim->SetDist2DimLine(distance, 1);
  double d = dim->GetDist2DimLine(0);
  const TADSGePoint3d p1 = p.front();
  dim->SetLocation(p1 + TADSGePoint3d(direction.x, direction.y, direction.z) * d);
  for (size_t i = 1; i < p.size(); ++i) dim->AppendSegment(Plan(p[i - 1], p[i]), 1);
  dim->SetRotation(std::atan2(p.back().y - p.front().y, p.back().x - p.front().x));
  dim->setLayer(InitLayer(LAY_DIM, 1));
  d = dim->GetDist2DimLine(0);
  dim->SetFixLinePos(p1 + TADSGePoint3d(direction.x, direction.y, direction.z) * d);
  dim->SetDimLinePos(p1);
  dim->SetAssociate(0);
  return dim;
}

std::unique_ptr<TDbDimension2> BuildArcDimension(const IXMLDOMNodePtr& e, bool angular, double plotScale) {
  const std::vector<AcGePoint3d> p = ReadPoints(e);
  AcGePoint3d c;
  GetXmlNodeXYZ(e, L"./DimParameter/DimCenter", c);
  int inward = 0;
  GetXmlNodeInt(e, L"./DimParameter/DimDirection", inward);
  if (p.size() < 2) return nullptr;
  const AcGePoint3d &p1 = p.front(), &pn = p.back();
  // The angle about the centre; points on the centre or an angle of
  // nothing give no arc.
  if (Plan(p1, c) < kCoincident || Plan(pn, c) < kCoincident || Plan(p1, pn) < kCoincident) return nullptr;
  double a = std::atan2(pn.y - c.y, pn.x - c.x) - std::atan2(p1.y - c.y, p1.x - c.x);
  while (a < 0.0) a += 2 * M_PI;
  while (a >= 2 * M_PI) a -= 2 * M_PI;
  if (!(a > kCoincident)) return nullptr;
  // The arc from p1 to pn of that angle: its radius and centre from the
  // chord; its direction at p1 is the chord's turned back by half the angle.
  const double chord = Plan(p1, pn);
  const double r = chord / (2.0 * std::sin(a / 2.0));
  if (!std::isfinite(r) || !(r > 0.0)) return nullptr;
  const double startDirection = std::atan2(pn.y - p1.y, pn.x - p1.x) - a / 2.0;
  auto dim = std::make_unique<TDbDimension2>();
  dim->SetStyleId(InitDimStyle(2));
  dim->SetDist2DimLine(-6.0, 1);
  const double out = startDirection - M_PI / 2;
  dim->SetLocation(TADSGePoint3d(p1.x + plotScale * 2.0 * std::cos(out), p1.y + plotScale * 2.0 * std::sin(out), p1.z));
  dim->SetRotation(startDirection);
  dim->SetAngular(angular ? 1 : 0);
  dim->SetDimArcLen(angular ? 0 : 1);
  dim->SetDimChord(0);
  // The kernel keeps the first measured point and the file's centre, from
  // which the dimension is drawn and written again.
  dim->SetObjCenter(TADSGePoint3d(c.x, c.y, c.z));
  dim->SetDimLinePos(p1);
  dim->SetObjRadius(r);
  const double dimRadius = r + plotScale * 8.0;
  dim->SetDimRadius(dimRadius);
  dim->AppendSegment(a * dimRadius, 1);
  for (size_t i = 1; i < p.size(); ++i) dim->AddSegment(p[i]);
  if (inward == 0) {
    AcGePoint3dArray stretch;
    // Without the dimension line's point there is nothing to move: no
    // dimension rather than a guess.
    if (dim->getStretchPoints(stretch) != Acad::eOk || stretch.length() < 2) return nullptr;
    AcGePoint3d q = stretch[1];
    q.z = 0.0;
    const AcGePoint3d c0(c.x, c.y, 0.0);
    const double dist = q.distanceTo(c0);
    if (dist > kCoincident) {
      const AcGeVector3d v = (c0 - q) * (1.0 / dist);
      const double k = (dist - r) + std::min(dist - r, r / 3.0);
      AcDbIntArray grip;
      grip.append(1);
      dim->moveGripPointsAt(grip, v * k);
    }
  }
  dim->SetAssociate(0);
  dim->setLayer(InitLayer(LAY_DIM, 1));
  return dim;
}
}  // namespace

void BuildDimension(const IXMLDOMNodePtr& element, double plotScale, XmlEntityList& result) {
  CString type;
  GetXmlNodeText(element, L"./DimParameter/DimType", type);
  std::unique_ptr<TDbDimension2> dim;
  if (type == L"直线标注") dim = BuildChain(element);
  else if (type == L"弧线标注" || type == L"弧长标注") dim = BuildArcDimension(element, false, plotScale);
  else if (type == L"角度标注") dim = BuildArcDimension(element, true, plotScale);
  if (dim) result.push_back(std::move(dim));
}

void BuildDimensionElement(XmlElementBuild& build) { BuildDimension(build.element, DocGetPScale(), build.result); }
