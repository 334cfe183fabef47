#include "import/entity_builder.h"

#include <cmath>

#include "win/number_formats.h"

namespace {
// DXF name -> family, in the order the entries are made.
struct ClassEntry {
  const wchar_t* name;
  int family;
};
constexpr ClassEntry kClassMap[] = {
    {L"QRN_WALL", kXmlClassArch},
    {L"QRN_OPENING", kXmlClassArch},
    {L"QRN_COLUMN", kXmlClassArch},
    {L"QRN_CORNER_WINDOW", kXmlClassArch},
    {L"QRN_CURTAIN_WALL", kXmlClassArch},
    {L"QRN_AXIS_CURVE", kXmlClassArch},
    {L"QRN_AXIS_MULTISEGMENTCURVE", kXmlClassArch},
    {L"QRN_SLOPEROOF", kXmlClassArch},
    {L"QRN_SPACE", kXmlClassArch},
    {L"QRN_DIMENSION2", kXmlClassArch},
    {L"QRN_LINESTAIR", kXmlClassArch},
    {L"QRN_ARCSTAIR", kXmlClassArch},
    {L"QRN_HANDRAIL", kXmlClassArch},
    {L"QRN_SLAB", kXmlClassArch},
    {L"QRN_ASCENT", kXmlClassArch},
    {L"QRN_WallSweep", kXmlClassArch},
    {L"QRN_REVIT_BLOCK_2D", kXmlClassArch},
    {L"QRN_REVIT_BLOCK_3D", kXmlClassArch},
    {L"QRN_VERTSLAB", kXmlClassArch},
    {L"QRN_LINE", kXmlClassArch},
    {L"QRN_ARC", kXmlClassArch},
    {L"QRN_CIRCLE", kXmlClassArch},
    {L"QRN_PIPE", kXmlClassWater},
    {L"QRN_EQUIPMENTKVB", kXmlClassWater},
    {L"QRN_WELL", kXmlClassWater},
    {L"QRN_DBHVACDUCT", kXmlClassHvac},
    {L"QRN_DBHFITTING", kXmlClassHvac},
    {L"QRN_DBHEQUIPMENT", kXmlClassHvac},
    {L"QRN_RADIATOR", kXmlClassHvac},
    {L"QRN_CABLETRY", kXmlClassElec},
    {L"QRN_EFITTING", kXmlClassElec},
    {L"QRN_BLOCK_LIGHT", kXmlClassElec},
    {L"QRN_BLOCK_SOCKET", kXmlClassElec},
    {L"QRN_BLOCK_SWITCH", kXmlClassElec},
};
}  // namespace

CXmlEntityBuilder::CXmlEntityBuilder() { InitEntityClassMap(); }

void CXmlEntityBuilder::InitEntityClassMap() {
  for (const ClassEntry& e : kClassMap) classes_.emplace(e.name, e.family);
}

int CXmlEntityBuilder::GetEntityClass(const CString& dxfName) const {
  auto it = classes_.find(dxfName.str());
  return it == classes_.end() ? kXmlClassNone : it->second;
}

XmlEntityList BuildEntitiesFromXml(CXmlEntityBuilder& builder, const CString& dxfName, const IXMLDOMNodePtr& element,
                                   std::vector<int>& relatedIds, double z) {
  switch (builder.GetEntityClass(dxfName)) {
    case kXmlClassArch: return BuildArchEntities(builder, dxfName, element, relatedIds, z);
    case kXmlClassElec: return BuildElecEntities(builder, dxfName, element, relatedIds, z);
    case kXmlClassWater: return BuildWaterEntities(builder, dxfName, element, relatedIds, z);
    case kXmlClassHvac: return BuildHvacEntities(builder, dxfName, element, relatedIds, z);
    default:
      builder.NoteSkip(XmlSkipReason::UnknownName);
      return {};
  }
}

void LibBlockToBlockName(CString& s) {
  if (s.IsEmpty() || s[0] != L'$') return;
  s.Delete(0);
  int mark = s.Find(L'$');
  if (mark < 0) return;
  s.SetAt(mark, L'(');
  s += L')';
}

void ArcToPoints(const AcDbArc& arc, std::vector<AcGePoint3d>& points, double step) {
  AcGeVector3d normal = arc.normal();
  AcGePoint3d start, end, center = arc.center();
  arc.getStartPoint(start);
  arc.getEndPoint(end);
  AcGeVector3d vs = start - center, ve = end - center;
  double a = vs.angleTo(ve, normal);
  if (!(step > 0.0) || step > a) {  // a step of no length gives the ends only
    points.push_back(start);
    points.push_back(end);
    return;
  }
  double whole = std::trunc(a / step);
  long long n = whole < 1e7 ? static_cast<long long>(whole) : 10000000;  // no step below the arc's precision
  if (a > n * step + win::kLengthTolerance) ++n;
  points.push_back(start);
  AcGeMatrix3d turn = AcGeMatrix3d::rotation(step, normal);
  for (long long k = 1; k < n; ++k) {
    vs.transformBy(turn);
    points.push_back(center + vs);
  }
  points.push_back(end);
}

void AddCountedPoint(std::vector<std::pair<AcGePoint3d, int>>& entries, const AcGePoint3d& p) {
  for (auto& entry : entries)
    if (entry.first.distanceTo(p) < win::kLengthTolerance) {
      ++entry.second;
      return;
    }
  entries.emplace_back(p, 1);
}
