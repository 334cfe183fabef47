// Axis grid elements: single axis curves with an optional label, and
// multi-segment axes labelled at their free ends.
#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "common/ucs.h"
#include "import/arch_builder.h"
#include "import/xml_access.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "win/format.h"
#include "win/number_formats.h"

namespace {
// The line or arc of "<prefix>/Curve_type" and its position; null for any
// other type (or none).
std::unique_ptr<AcDbCurve> ReadAxisCurve(const IXMLDOMNodePtr& element, const CString& prefix) {
  // A missing or empty type node and an unknown word all end in a null curve, which both builders
  // below take as "no axis here" and pass over.
  CString type;
  if (!GetXmlNodeText(element, prefix + L"/Curve_type", type)) return nullptr;
  if (type == L"直线")
    return std::make_unique<AcDbLine>(ReadXmlPoint(element, prefix + L"/Position/Start_Point"),
                                      ReadXmlPoint(element, prefix + L"/Position/End_Point"));
  // Both angles go to the arc as read, with no conversion, and AcDbArc takes them in radians.
  if (type == L"弧线")
    return std::make_unique<AcDbArc>(ReadXmlPoint(element, prefix + L"/Position/Center"),
                                     ReadXmlDouble(element, prefix + L"/Position/Radius"),
                                     ReadXmlDouble(element, prefix + L"/Position/Start_Angle"),
                                     ReadXmlDouble(element, prefix + L"/Position/End_Angle"));
  return nullptr;
}

// The curve's segment for a label set: its ends, and for an arc its
// counter-clockwise angle about +Z.
QZGeCurveSegment LabelSegment(const AcDbCurve& curve) {
  AcGePoint3d start, end;
  curve.getStartPoint(start);
  curve.getEndPoint(end);
  // A straight axis keeps the angle 0, so a non-zero angle is what marks the segment as an arc.
  double angle = 0.0;
  if (curve.isKindOf(AcDbArc::desc())) {
    AcGePoint3d center = static_cast<const AcDbArc&>(curve).center();
    // With a reference vector angleTo covers the full turn instead of folding at pi. An arc from
    // 350 to 10 degrees gives 20 degrees, and one from 10 to 350 gives 340.
    angle = (start - center).angleTo(end - center, AcGeVector3d::kZAxis);
  }
  return QZGeCurveSegment(TADSGePoint3d(start), TADSGePoint3d(end), angle, 1);
}

// The list owns the label set after the move. The returned pointer is only for adjusting the set,
// and it holds for as long as the entity stays in the list.
TDbAxisLabelSet* AppendLabelSet(const CString& label, const QZGeCurveSegment& segment, XmlEntityList& result) {
  std::unique_ptr<TDbAxisLabelSet> set = MakeAxisLabelSet(label, segment);
  TDbAxisLabelSet* raw = set.get();
  result.push_back(std::move(set));
  return raw;
}
}  // namespace

// The caller owns the returned set, which belongs to no list yet and still shows whatever sides it
// has by default. Hiding one side is left to the caller.
std::unique_ptr<TDbAxisLabelSet> MakeAxisLabelSet(const CString& label, const QZGeCurveSegment& segment) {
  auto set = std::make_unique<TDbAxisLabelSet>();
  set->SetTextStyleId(InitTextStyle(1, nullptr));
  set->SetTextLayerId(InitLayer(LAY_AXIS_TEXT, 1));
  set->AddAxis(segment, 0, label, 1);
  set->SetSortAuto(0);
  set->SetLayoutRotation(TransAngleByUcs(0.0));
  set->setLayer(InitLayer(LAY_DIMAX, 1));
  return set;
}

void BuildAxisCurve(XmlElementBuild& build) {
  const IXMLDOMNodePtr& element = build.element;
  XmlEntityList& result = build.result;
  std::unique_ptr<AcDbCurve> curve = ReadAxisCurve(element, L".");
  if (!curve) return;
  curve->setLayer(InitLayer(LAY_AXIS, 1));
  // Taken before the move below, which leaves `curve` empty. The curve goes into the result before
  // any label test, so an axis without a label is still drawn.
  QZGeCurveSegment segment = LabelSegment(*curve);
  result.push_back(std::move(curve));

  int hide = 0;
  GetXmlNodeInt(element, L"./Hide_ID", hide);
  if (hide == 2) return;  // no label
  CString label;
  if (!GetXmlNodeText(element, L"./Label", label) || label.IsEmpty()) return;
  TDbAxisLabelSet* set = AppendLabelSet(label, segment, result);
  // The codes are compared as whole numbers, not as bits: 4 hides side 0, 8 hides side 1, and a
  // value such as 12 hides neither.
  if (hide == 4) set->HideSide(0, 1);
  if (hide == 8) set->HideSide(1, 1);
}

// The numbers k of the Grid_k elements under "./Grids", 1 <= k <= count,
// ascending: the count of a file may be anything ("1e308").
static std::vector<int> PresentGrids(const IXMLDOMNodePtr& element, int count) {
  std::vector<int> present;
  IXMLDOMNodePtr grids = element ? element->selectSingleNode(L"./Grids") : nullptr;
  if (!grids) return present;
  // Walking the children costs only as much as the document holds, whereas counting from 1 to
  // `count` could run for billions of steps.
  for (IXMLDOMNodePtr child = grids->GetfirstChild(); child; child = child->GetnextSibling()) {
    if (child->GetnodeType() != MSXML2::NODE_ELEMENT) continue;
    const std::wstring name = child->GetnodeName().str();
    // At most 15 characters means at most ten digits after "Grid_", so the number cannot overflow
    // a long long. The bare "Grid_" is refused as well.
    if (name.compare(0, 5, L"Grid_") != 0 || name.size() == 5 || name.size() > 15) continue;
    if (name.find_first_not_of(L"0123456789", 5) != std::wstring::npos) continue;
    const long long k = std::wcstoll(name.c_str() + 5, nullptr, 10);
    // Compared while still a long long: 9999999999 is dropped here, and whatever passes is no
    // larger than `count` and so fits an int.
    if (k >= 1 && k <= count) present.push_back(static_cast<int>(k));
  }
  std::sort(present.begin(), present.end());
  // Sorting first puts equal numbers side by side, which std::unique needs. "Grid_1" and "Grid_01"
  // both give 1, and the grid must not be drawn twice.
  present.erase(std::unique(present.begin(), present.end()), present.end());
  return present;
}

// Draws each grid that can be read and counts how many curves meet at each end point. An end used
// once is free and gets a label set: segments A-B and B-C count A 1, B 2, C 1, so A and C are
// labelled.
void BuildAxisMultiSegmentCurve(XmlElementBuild& build) {
  const IXMLDOMNodePtr& element = build.element;
  XmlEntityList& result = build.result;
  int count = 0;
  GetXmlNodeInt(element, L"./GridNum", count);
  std::vector<const AcDbCurve*> curves;
  std::vector<std::pair<AcGePoint3d, int>> ends;
  for (int i : PresentGrids(element, count)) {
    std::unique_ptr<AcDbCurve> curve = ReadAxisCurve(element, CString(win::Format(L"./Grids/Grid_%d", i)));
    // A number whose node cannot be read as a curve is passed over without ending the loop, so
    // later grids are still drawn.
    if (!curve) continue;
    curve->setLayer(InitLayer(LAY_AXIS, 1));
    AcGePoint3d start, end;
    curve->getStartPoint(start);
    curve->getEndPoint(end);
    AddCountedPoint(ends, start);
    AddCountedPoint(ends, end);
    // Plain pointers for the label pass below. The curves themselves belong to `result`, so
    // nothing may be removed from it before that pass ends.
    curves.push_back(curve.get());
    result.push_back(std::move(curve));
  }
  CString label;
  if (!GetXmlNodeText(element, L"./Label", label) || label.IsEmpty()) return;
  for (const auto& [point, uses] : ends) {
    if (uses != 1) continue;  // only free ends carry a label
    for (const AcDbCurve* curve : curves) {
      AcGePoint3d start, end;
      curve->getStartPoint(start);
      curve->getEndPoint(end);
      int side;
      // `side` is the end to hide, the one opposite the free point: a match at the start hides
      // side 1, a match at the end side 0. An axis of one segment has two free ends and so gets
      // two sets, each showing one label.
      if (start.distanceTo(point) < win::kLengthTolerance) side = 1;
      else if (end.distanceTo(point) < win::kLengthTolerance) side = 0;
      else continue;
      TDbAxisLabelSet* set = AppendLabelSet(label, LabelSegment(*curve), result);
      set->HideSide(side, 1);
      set->SetLeaderLen(side, 0.0, 0);
      // One label set for each free point, on the first curve that touches it.
      break;
    }
  }
}
