/*
 * Turns one XML element into new drawing entities by finding its DXF name in a fixed table and
 * running the builder listed there. There are two ways in: BuildEntitiesFromXml goes through the
 * class map, which is exact about case and spans every family, while the four family functions
 * scan the table for their own family and ignore case. Both end in BuildKind, which returns what
 * the builder added. The CXmlEntityBuilder handed along carries state between elements, such as
 * the last skip reason and the layers already asked for. The helpers at the end handle block
 * names, arcs and repeated points.
 */
#include "import/entity_builder.h"

#include <cmath>

#include "import/kind_builders.h"
#include "host/acdb.h"
#include "kernel/dbconfig.h"
#include "win/wstr.h"

#include "win/number_formats.h"

namespace {
// DXF name, family and builder of every kind, in the order the class map's
// entries are made. The map compares names case-sensitively: QRN_WallSweep
// is the one name in mixed case, and the same name in capitals is not it.
constexpr XmlKind kXmlKinds[] = {
    {L"QRN_WALL", kXmlClassArch, BuildWall},
    {L"QRN_OPENING", kXmlClassArch, BuildOpening},
    {L"QRN_COLUMN", kXmlClassArch, BuildColumn},
    {L"QRN_CORNER_WINDOW", kXmlClassArch, BuildCornerWindow},
    {L"QRN_CURTAIN_WALL", kXmlClassArch, BuildCurtainWall},
    {L"QRN_AXIS_CURVE", kXmlClassArch, BuildAxisCurve},
    {L"QRN_AXIS_MULTISEGMENTCURVE", kXmlClassArch, BuildAxisMultiSegmentCurve},
    {L"QRN_SLOPEROOF", kXmlClassArch, BuildSlopeRoof},
    {L"QRN_SPACE", kXmlClassArch, BuildSpace},
    {L"QRN_DIMENSION2", kXmlClassArch, BuildDimensionElement},
    {L"QRN_LINESTAIR", kXmlClassArch, BuildLineStair},
    {L"QRN_ARCSTAIR", kXmlClassArch, BuildArcStair},
    {L"QRN_HANDRAIL", kXmlClassArch, BuildHandRail},
    {L"QRN_SLAB", kXmlClassArch, BuildSlab},
    {L"QRN_ASCENT", kXmlClassArch, BuildAscent},
    {L"QRN_WallSweep", kXmlClassArch, BuildWallSweep},
    {L"QRN_REVIT_BLOCK_2D", kXmlClassArch, BuildRevitBlock2d},
    {L"QRN_REVIT_BLOCK_3D", kXmlClassArch, ReadBlock3dGeometry},
    {L"QRN_VERTSLAB", kXmlClassArch, BuildVertSlab},
    {L"QRN_LINE", kXmlClassArch, BuildPlainLine},
    {L"QRN_ARC", kXmlClassArch, BuildPlainArc},
    {L"QRN_CIRCLE", kXmlClassArch, BuildPlainCircle},
    {L"QRN_PIPE", kXmlClassWater, BuildPipe},
    {L"QRN_EQUIPMENTKVB", kXmlClassWater, BuildSprinkler},
    {L"QRN_WELL", kXmlClassWater, BuildWell},
    {L"QRN_DBHVACDUCT", kXmlClassHvac, BuildDuctElement},
    {L"QRN_DBHFITTING", kXmlClassHvac, BuildDuctFittingElement},
    {L"QRN_DBHEQUIPMENT", kXmlClassHvac, BuildAirOutletElement},
    {L"QRN_RADIATOR", kXmlClassHvac, BuildRadiatorElement},
    {L"QRN_CABLETRY", kXmlClassElec, BuildCabletray},
    {L"QRN_EFITTING", kXmlClassElec, BuildFitting},
    {L"QRN_BLOCK_LIGHT", kXmlClassElec, BuildEquipment},
    {L"QRN_BLOCK_SOCKET", kXmlClassElec, BuildEquipment},
    {L"QRN_BLOCK_SWITCH", kXmlClassElec, BuildEquipment},
};

// The kind of `family` whose name equals `dxfName` without regard to case.
const XmlKind* FindFamilyKind(XmlEntityClass family, const CString& dxfName) {
  // The pointer returned refers into the constant table, so it stays valid for as long as the
  // program runs.
  for (const XmlKind& kind : kXmlKinds)
    if (kind.family == family && _wcsicmp(dxfName, kind.dxfName) == 0) return &kind;
  return nullptr;
}

XmlEntityList BuildKind(const XmlKind* kind, CXmlEntityBuilder& builder, const IXMLDOMNodePtr& element,
                        std::vector<int>& relatedIds, double z) {
  // Cleared ahead of the null test, so a family function given a name it does not know leaves no
  // ids of the previous element behind.
  relatedIds.clear();
  XmlEntityList result;
  // No skip reason is noted here; a row without a builder and a name that was not found both give
  // an empty list.
  if (kind && kind->build) {
    // The fields are filled by position, so this order has to follow the members of
    // XmlElementBuild. Several of them are references to this call's arguments and to the local
    // result, so a builder must not keep the struct.
    XmlElementBuild build{builder, kind->dxfName, element, z, relatedIds, result};
    kind->build(build);
  }
  return result;
}
}  // namespace

std::span<const XmlKind> XmlKinds() { return kXmlKinds; }

CXmlEntityBuilder::CXmlEntityBuilder() { InitEntityClassMap(); }

void CXmlEntityBuilder::InitEntityClassMap() {
  // emplace leaves an existing key alone: were a name listed twice, the earlier row would win.
  for (const XmlKind& kind : kXmlKinds) classes_.emplace(kind.dxfName, &kind);
}

const XmlKind* CXmlEntityBuilder::FindKind(const CString& dxfName) const {
  auto it = classes_.find(dxfName.str());
  return it == classes_.end() ? nullptr : it->second;
}

AcDbObjectId CXmlEntityBuilder::ReadyLayer(const wchar_t* name) {
  // A std::wstring cannot be made from a null pointer, so a null name goes past the cache.
  if (!name) return InitLayer(name, 1);
  // The database is part of the key because an object id belongs to one database; the same layer
  // name has another id in the next.
  const AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  // Elements in a row mostly ask for the layer the last one asked for.
  if (last_ != layers_.end() && last_->first.first == db && last_->first.second == name) return last_->second;
  std::pair<const AcDbDatabase*, std::wstring> key(db, name);
  auto known = layers_.find(key);
  if (known != layers_.end()) {
    last_ = known;
    return known->second;
  }
  AcDbObjectId id = InitLayer(name, 1);
  // Inserting into a std::map leaves its iterators valid, so last_ survives later insertions.
  // After a null id it still points to the previous layer.
  if (!id.isNull()) last_ = layers_.emplace(std::move(key), id).first;  // a failure is asked again
  return id;
}

int CXmlEntityBuilder::GetEntityClass(const CString& dxfName) const {
  const XmlKind* kind = FindKind(dxfName);
  return kind ? kind->family : kXmlClassNone;
}

XmlEntityList BuildEntitiesFromXml(CXmlEntityBuilder& builder, const CString& dxfName, const IXMLDOMNodePtr& element,
                                   std::vector<int>& relatedIds, double z) {
  const XmlKind* kind = builder.FindKind(dxfName);
  if (!kind) {
    // The empty list alone could not tell an unknown name from a builder that made nothing, so the
    // reason is left for TakeSkip.
    builder.NoteSkip(XmlSkipReason::UnknownName);
    return {};
  }
  return BuildKind(kind, builder, element, relatedIds, z);
}

XmlEntityList BuildArchEntities(CXmlEntityBuilder& builder, const CString& dxfName, const IXMLDOMNodePtr& element,
                                std::vector<int>& relatedIds, double z) {
  return BuildKind(FindFamilyKind(kXmlClassArch, dxfName), builder, element, relatedIds, z);
}

XmlEntityList BuildElecEntities(CXmlEntityBuilder& builder, const CString& dxfName, const IXMLDOMNodePtr& element,
                                std::vector<int>& relatedIds, double z) {
  return BuildKind(FindFamilyKind(kXmlClassElec, dxfName), builder, element, relatedIds, z);
}

XmlEntityList BuildWaterEntities(CXmlEntityBuilder& builder, const CString& dxfName, const IXMLDOMNodePtr& element,
                                 std::vector<int>& relatedIds, double z) {
  return BuildKind(FindFamilyKind(kXmlClassWater, dxfName), builder, element, relatedIds, z);
}

XmlEntityList BuildHvacEntities(CXmlEntityBuilder& builder, const CString& dxfName, const IXMLDOMNodePtr& element,
                                std::vector<int>& relatedIds, double z) {
  return BuildKind(FindFamilyKind(kXmlClassHvac, dxfName), builder, element, relatedIds, z);
}

// For "$风口$00000060" the first mark is deleted, the next one, now at index 2, becomes a bracket,
// and the result is "风口(00000060)". The result no longer starts with a mark, so a second call
// changes nothing.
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
  // With the normal as reference the angle can exceed half a turn, so a long arc is not taken the
  // short way round.
  double a = vs.angleTo(ve, normal);
  // Written as a negation so that a step that is not a number also ends up here.
  if (!(step > 0.0) || step > a) {  // a step of no length gives the ends only
    points.push_back(start);
    points.push_back(end);
    return;
  }
  // With an angle of 1.0 and a step of 0.3, whole is 3 and 0.1 is left over, so n becomes 4:
  // points at 0, 0.3, 0.6, 0.9 and the end. With an angle of 0.9005 the rest is within the
  // tolerance, n stays 3 and the end replaces the point at 0.9.
  double whole = std::trunc(a / step);
  long long n = whole < 1e7 ? static_cast<long long>(whole) : 10000000;  // no step below the arc's precision
  if (a > n * step + win::kLengthTolerance) ++n;
  points.push_back(start);
  AcGeMatrix3d turn = AcGeMatrix3d::rotation(step, normal);
  for (long long k = 1; k < n; ++k) {
    // The turns add up in vs, and rounding with them; the end is taken from the arc itself, so it
    // does not drift.
    vs.transformBy(turn);
    points.push_back(center + vs);
  }
  points.push_back(end);
}

void AddCountedPoint(std::vector<std::pair<AcGePoint3d, int>>& entries, const AcGePoint3d& p) {
  // The first entry close enough wins, not the nearest, and its point never moves, so the order of
  // the calls matters. For 0, 0.0008 and 0.0016 along a line, the second counts on the first and
  // the third gets its own entry.
  for (auto& entry : entries)
    if (entry.first.distanceTo(p) < win::kLengthTolerance) {
      ++entry.second;
      return;
    }
  entries.emplace_back(p, 1);
}
