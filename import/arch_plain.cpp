// Elements that become plain host geometry: wall sweeps (an anonymous
// block of the outline's largest closed region), Revit 2-D blocks (one of
// lines, arcs and splines), lines, arcs and circles.
#include <algorithm>
#include <cmath>
#include <functional>

#include "import/arch_builder.h"
#include "import/xml_access.h"
#include "kernel/curveregions.h"
#include "kernel/dbconfig.h"
#include "kernel/makeblock.h"
#include "kernel/selection.h"
#include "win/format.h"
#include "win/number_formats.h"
#include "win/wstr.h"

namespace {
// The shift is along the world z axis and changes the entity itself, so a tilted arc keeps its
// tilt and only its height changes.
void MoveUp(AcDbEntity& entity, double z) {
  entity.transformBy(AcGeMatrix3d::translation(AcGeVector3d(0, 0, z)));
}

// A zero normal gives an arc or circle no plane: not built.
bool HasPlane(const AcGeVector3d& normal) { return !normal.isZeroLength(); }

// Takes over the curve. It is raised before the move into the result list, because after std::move
// the pointer here is empty.
void AddRaised(XmlElementBuild& build, std::unique_ptr<AcDbCurve> curve) {
  MoveUp(*curve, build.z);
  build.result.push_back(std::move(curve));
}
}  // namespace

// `path` is the prefix of the value nodes and `type` picks the curve. The result is null for an
// unknown type or an absent value, so a caller must test it. Points are returned at the height
// they have in the file; raising them is left to the caller.
std::unique_ptr<AcDbCurve> ReadRevitCurve(const IXMLDOMNodePtr& element, const CString& path, const CString& type,
                                          bool withNormal) {
  if (_wcsicmp(type, L"直线") == 0) {
    AcGePoint3d start, end;
    if (!GetXmlNodeXYZ(element, path + L"/Start_Point", start) || !GetXmlNodeXYZ(element, path + L"/End_Point", end))
      return nullptr;
    return std::make_unique<AcDbLine>(start, end);
  }
  if (_wcsicmp(type, L"弧线") == 0) {
    AcGePoint3d center;
    double radius = 0.0, startAngle = 0.0, endAngle = 0.0;
    if (!GetXmlNodeXYZ(element, path + L"/Center", center) || !GetXmlNodeDouble(element, path + L"/Radius", radius) ||
        !GetXmlNodeDouble(element, path + L"/Start_Angle", startAngle) ||
        !GetXmlNodeDouble(element, path + L"/End_Angle", endAngle))
      return nullptr;
    AcGeVector3d normal;
    // An absent normal is no failure here: the arc then falls through to the constructor without
    // one and lies in the default plane. Only a normal that is present but zero rejects the arc.
    if (withNormal && GetXmlNodeVector(element, path + L"/Normal", normal)) {
      if (normal.isZeroLength()) return nullptr;  // no plane to lie in
      return std::make_unique<AcDbArc>(center, normal, radius, startAngle, endAngle);
    }
    return std::make_unique<AcDbArc>(center, radius, startAngle, endAngle);
  }
  if (_wcsicmp(type, L"样条曲线") == 0) {
    AcGePoint3dArray points;
    AcGePoint3d p;
    // Points count from 1 and the first gap ends the list: with 1, 2 and 4 present, only two are
    // used.
    for (int k = 1; GetXmlNodeXYZ(element, path + win::Format(L"/ControlPoint_%d", k).c_str(), p); ++k)
      points.push_back(p);
    if (points.size() < 2) return nullptr;
    // At most cubic: an order that grows with the points swings wildly
    // between them and takes a long time to solve.
    constexpr int kMaxSplineOrder = 4;
    // The order follows the point count up to the limit: 2 points give order 2, 3 give order 3,
    // and 10 give order 4, which is a cubic.
    const int order = static_cast<int>(std::min<size_t>(points.size(), kMaxSplineOrder));
    return std::make_unique<AcDbSpline>(points, order, 0.0);
  }
  return nullptr;
}

// Draws into the current space through `draw` and makes what was drawn an
// anonymous block with the origin as its base; the reference to it, or
// null when nothing was drawn.
std::unique_ptr<AcDbBlockReference> DrawAnonymousBlock(const std::function<void()>& draw) {
  TPickEntSet drawn(2);
  // Only what `draw` adds between the two Include calls belongs to the block, so nothing else
  // should be drawn inside that span.
  drawn.IncludeBegin();
  draw();
  drawn.IncludeEnd();
  if (drawn.Length() == 0) return nullptr;
  const AcGePoint3d base = AcGePoint3d::kOrigin;  // base and insertion alike: the drawing stays in place
  AcDbObjectId block = QrnExport::MakeBlock(L"*", drawn, base);
  // Erased before the block id is tested, so the loose drawing leaves the current space even when
  // no block could be made.
  drawn.Erase();
  if (block.isNull()) return nullptr;
  return std::make_unique<AcDbBlockReference>(base, block);
}

void BuildRevitBlock2d(XmlElementBuild& build) {
  const IXMLDOMNodePtr& element = build.element;
  const double z = build.z;
  XmlEntityList& result = build.result;
  // The curves are drawn at the height given in the file; the reference alone is raised
  // afterwards, which lifts them all in one step.
  std::unique_ptr<AcDbBlockReference> reference = DrawAnonymousBlock([&] {
    for (int k = 1;; ++k) {
      const CString path = win::Format(L"./Block_2d/Curve_type%d", k);
      CString type;
      // A missing type attribute ends the numbered list, whereas a curve that can't be built is
      // skipped and the count goes on.
      if (!GetXmlNodeAttribute(element, path, L"type", type)) break;
      if (std::unique_ptr<AcDbCurve> curve = ReadRevitCurve(element, path, type, true))
        QrnExport::AddToCurrentSpace(curve.release(), true, false);
    }
  });
  if (!reference) return;
  // Only this name chooses a layer; under other names the reference keeps the one it was created
  // with.
  if (_wcsicmp(GetXmlAttribute(element, L"name"), L"楼梯") == 0) reference->setLayer(InitLayer(LAY_STAIR, 1));
  MoveUp(*reference, z);
  result.push_back(std::move(reference));
}

void BuildPlainLine(XmlElementBuild& build) {
  AcGePoint3d a, b;
  // Both end points must be read; otherwise the element adds nothing.
  if (GetXmlNodeXYZ(build.element, L"Start_Point", a) && GetXmlNodeXYZ(build.element, L"End_Point", b))
    AddRaised(build, std::make_unique<AcDbLine>(a, b));
}

void BuildPlainArc(XmlElementBuild& build) {
  const IXMLDOMNodePtr& element = build.element;
  AcGePoint3d center;
  AcGeVector3d normal;
  double radius = 0.0, startAngle = 0.0, endAngle = 0.0;
  // Unlike ReadRevitCurve, this needs the normal to be present, since there is no fallback to a
  // default plane.
  if (GetXmlNodeXYZ(element, L"Center", center) && GetXmlNodeDouble(element, L"Radius", radius) &&
      GetXmlNodeDouble(element, L"Start_Angle", startAngle) && GetXmlNodeDouble(element, L"End_Angle", endAngle) &&
      GetXmlNodeVector(element, L"Normal", normal) && HasPlane(normal))
    AddRaised(build, std::make_unique<AcDbArc>(center, normal, radius, startAngle, endAngle));
}

void BuildPlainCircle(XmlElementBuild& build) {
  const IXMLDOMNodePtr& element = build.element;
  AcGePoint3d center;
  AcGeVector3d normal;
  double radius = 0.0;
  if (GetXmlNodeXYZ(element, L"Center", center) && GetXmlNodeDouble(element, L"Radius", radius) &&
      GetXmlNodeVector(element, L"Normal", normal) && HasPlane(normal))
    AddRaised(build, std::make_unique<AcDbCircle>(center, normal, radius));
}

// Gathers the segments of the numbered paths into one list, finds the closed regions they form,
// and makes a block of the largest outline. Paths need not be closed singly, because the regions
// are searched over all the segments together.
void BuildWallSweep(XmlElementBuild& build) {
  const IXMLDOMNodePtr& element = build.element;
  const double z = build.z;
  XmlEntityList& result = build.result;
  TDPtrList<QZGeCurveSegment> curves(true);
  for (int i = 1;; ++i) {
    QZGePoly2D path;
    for (int j = 1;; ++j) {
      AcGePoint3d p;
      double bulge = 0.0;
      if (!GetXmlNodeXYZ(element, win::Format(L"./PathCurve_%d/Point_%d", i, j).c_str(), p)) break;
      // The level goes into the points here, so the finished reference isn't moved up as in
      // BuildRevitBlock2d; doing both would raise it twice.
      p.z += z;
      if (!GetXmlNodeDouble(element, win::Format(L"./PathCurve_%d/Ang_%d", i, j).c_str(), bulge)) break;
      path.AppendNode(TADSGePoint3d(p), bulge);
    }
    // This also ends the outer loop: an absent PathCurve_3 gives no nodes, so reading stops after
    // the second path. A path with a single node stops it in the same way.
    if (path.GetNodeNum() < 2) break;
    for (int k = 0; k < path.GetSegmentNum(); ++k) curves.Append(new QZGeCurveSegment(path.GetSegment(k)));
  }
  // The order matters: duplicates go first, then the curves are intersected within the length
  // tolerance, and only that prepared list is searched for regions.
  QrnExport2::RemoveDupCurves(curves);
  QrnExport2::IntersectCurves(curves, win::kLengthTolerance);
  TDPtrList<QZGePoly2D> regions(true);
  QrnExport2::SearchRegions(curves, regions);
  const QZGePoly2D* largest = nullptr;
  double largestArea = 0.0;
  for (const QZGePoly2D* region : regions) {
    // Compared without sign, so that the sense in which a region runs has no effect: areas of -12
    // and 9 make the first the largest.
    const double area = std::fabs(region->PathArea());
    // The first region is taken even if its area is zero, and on a tie the earlier one stays.
    if (!largest || area > largestArea) {
      largest = region;
      largestArea = area;
    }
  }
  if (!largest) return;
  std::unique_ptr<AcDbBlockReference> reference = DrawAnonymousBlock([&] {
    if (AcDbPolyline* outline = largest->AsAcDbCurve()) QrnExport::AddToCurrentSpace(outline, true, false);
  });
  if (!reference) return;
  reference->setLayer(InitLayer(L"WallSweep", 1));
  result.push_back(std::move(reference));
}
