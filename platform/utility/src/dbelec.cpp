/*
 * Gives the cable tray run and its fittings their behaviour on top of a keyed data map. Geometry
 * is not held in members: transforms, extents and completeness checks read the map's entries
 * directly, and a transform writes the moved values back. The XML export walks a field table
 * through WriteMapXml, which the HVAC entities use as well, and then adds the common entries.
 */
#include "utility/dbelec.h"

#include <iterator>

#include <map>
#include <string>

#include "host/dxf.h"
#include "win/format.h"
#include "win/number_formats.h"

ACRX_DXF_DEFINE_MEMBERS(TDbECabletry, TDbQrnEntity, L"QRN_CABLETRY")
ACRX_DXF_DEFINE_MEMBERS(TDbEFitting, TDbQrnEntity, L"QRN_EFITTING")

namespace {
// Positions in the map. A transform moves them fully, translation included, and the extents are
// built from them.
const wchar_t* const kPointKeys[] = {L"Start", L"End", L"Mid"};
// Directions in the map. They go through the vector transform, which turns them but ignores
// translation, so a key must stand in the list that fits its meaning.
const wchar_t* const kVectorKeys[] = {L"Normal",  L"MajBr",   L"MinBr",           L"MajNor",         L"MinNor",
                                      L"MinBr2",  L"MinNor2", L"Mndir",           L"Brdir",          L"ClapboardMainBr",
                                      L"ClapboardSubBr"};

// Tests presence only; the values behind the keys are not examined.
bool HasAll(const TDbXDataMap& map, std::initializer_list<const wchar_t*> keys) {
  for (const wchar_t* key : keys)
    if (!map.Lookup(key)) return false;
  return true;
}
}  // namespace

Acad::ErrorStatus TDbInterfacesObj::setLayer(AcDbObjectId layerId, bool) {
  // The library's entities keep no sub-entities of their own.
  return AcDbEntity::setLayer(layerId);
}

// Works on whichever of the listed keys the map holds, so one routine serves runs and fittings
// alike. A new point or direction key must be added to the lists above, or it stays behind when
// the entity moves. Other entries, such as B and H, are not touched.
Acad::ErrorStatus TDbInterfacesObj::transformBy(const AcGeMatrix3d& m) {
  TDbXDataMap& map = GetXDataMap();
  double xyz[3];
  for (const wchar_t* key : kPointKeys) {
    if (!map.GetAt(key, xyz)) continue;
    AcGePoint3d p(xyz[0], xyz[1], xyz[2]);
    p.transformBy(m);
    map.SetAt(key, p.x, p.y, p.z);
  }
  for (const wchar_t* key : kVectorKeys) {
    if (!map.GetAt(key, xyz)) continue;
    AcGeVector3d v(xyz[0], xyz[1], xyz[2]);
    v.transformBy(m);
    map.SetAt(key, v.x, v.y, v.z);
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbInterfacesObj::getGeomExtents(AcDbExtents& extents) const {
  const TDbXDataMap& map = GetXDataMap();
  double xyz[3];
  bool any = false;
  for (const wchar_t* key : kPointKeys) {
    if (!map.GetAt(key, xyz)) continue;
    extents.addPoint(AcGePoint3d(xyz[0], xyz[1], xyz[2]));
    any = true;
  }
  // With none of the three points stored there is no box to report, and the caller's extents have
  // not been changed.
  return any ? Acad::eOk : Acad::eInvalidExtents;
}

// Returns 1 when the map holds what a straight run needs, else 0; nothing is built here.
int TDbPipeBase::ReCreateByXDataMap() {
  return HasAll(GetXDataMap(), {L"Start", L"End", L"B", L"H", L"Normal"}) ? 1 : 0;
}

// Runtime selects the shape, and each shape has its own required keys. Kinds 2, 5 and 7 are
// described around Mid with branch directions, while kind 4 runs from Start to End with a separate
// B and H for each end. A missing Runtime or another number gives 0.
int TDbFittingBase::ReCreateByXDataMap() {
  const TDbXDataMap& map = GetXDataMap();
  int kind = 0;
  if (!map.GetAt(L"Runtime", kind)) return 0;
  switch (kind) {
    case 2: return HasAll(map, {L"Mid", L"B", L"H", L"MajBr", L"MinBr"}) ? 1 : 0;
    case 4: return HasAll(map, {L"Start", L"End", L"B1", L"B2", L"H1", L"H2", L"Mndir"}) ? 1 : 0;
    case 5: return HasAll(map, {L"Mid", L"H", L"L1", L"L2", L"MajBr", L"MinBr"}) ? 1 : 0;
    case 7: return HasAll(map, {L"Mid", L"H", L"L", L"MajBr", L"MinBr"}) ? 1 : 0;
    default: return 0;
  }
}

// Writes one element for each field whose key the map holds, in table order. A field gives the
// element path, the map key and the kind, which decides both how the value is read and whether the
// transform applies. The map itself is not changed, since points and vectors are transformed as
// copies.
void WriteMapXml(TXmlTree& tree, HTXMLITEM root, const TDbXDataMap& map, std::initializer_list<TMapXmlField> fields,
                 const AcGeMatrix3d& transform) {
  std::map<std::wstring, HTXMLITEM> groups;
  for (const TMapXmlField& field : fields) {
    CString text;
    double xyz[3] = {0, 0, 0};
    double real = 0.0;
    int integer = 0;
    switch (field.kind) {
      case TMapXmlField::kText:
        // Inside the switch, continue goes on with the next field, so an absent key leaves no
        // element at all rather than an empty one.
        if (!map.GetAt(field.key, text)) continue;
        break;
      case TMapXmlField::kInt:
        if (!map.GetAt(field.key, integer)) continue;
        text = win::Format(L"%d", integer).c_str();
        break;
      case TMapXmlField::kReal:
        if (!map.GetAt(field.key, real)) continue;
        text = win::RealText(real, win::kEntityElementText);
        break;
      case TMapXmlField::kPoint:
      case TMapXmlField::kVector:
      case TMapXmlField::kXyz: {
        if (!map.GetAt(field.key, xyz)) continue;
        // Points take the whole transform and vectors only its turning and scaling part. A kXyz
        // triple is written as stored, which suits values such as scale factors that are not
        // places or directions.
        if (field.kind == TMapXmlField::kPoint) {
          AcGePoint3d p(xyz[0], xyz[1], xyz[2]);
          p.transformBy(transform);
          xyz[0] = p.x, xyz[1] = p.y, xyz[2] = p.z;
        } else if (field.kind == TMapXmlField::kVector) {
          AcGeVector3d v(xyz[0], xyz[1], xyz[2]);
          v.transformBy(transform);
          xyz[0] = v.x, xyz[1] = v.y, xyz[2] = v.z;
        }
        text = win::PointText(xyz[0], xyz[1], xyz[2], win::kEntityElementText);
        break;
      }
    }
    const std::wstring path = field.path;
    // A path may name one group before a slash. For "A/B" the group element A is made under the
    // root on first use and remembered, B goes inside it, and a later "A/C" lands in the same A. A
    // path without a slash goes straight under the root.
    const size_t slash = path.find(L'/');
    HTXMLITEM parent = root;
    if (slash != std::wstring::npos) {
      const std::wstring group = path.substr(0, slash);
      auto found = groups.find(group);
      if (found == groups.end()) found = groups.emplace(group, tree.Insert(group.c_str(), root)).first;
      parent = found->second;
    }
    tree.InsertText(slash == std::wstring::npos ? path.c_str() : path.substr(slash + 1).c_str(), parent, text);
  }
}

CString TDbECabletry::GetXmlText(const AcGeMatrix3d& transform) const {
  using F = TMapXmlField;
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_CABLETRY");
  tree.SetAttribute(root, L"name", L"桥架");
  WriteMapXml(tree, root, GetXDataMap(),
              {{L"Style", L"Style", F::kInt},
               {L"Start", L"Start", F::kPoint},
               {L"End", L"End", F::kPoint},
               {L"B", L"B", F::kReal},
               {L"H", L"H", F::kReal},
               {L"El", L"El", F::kReal},
               {L"Normal", L"Normal", F::kVector},
               {L"HaveClapboard", L"HaveClapboard", F::kInt},
               {L"ClapboardData", L"ClapboardData", F::kText},
               {L"ShowClapboard", L"ShowClapboard", F::kInt},
               {L"ClapboardMainBr", L"ClapboardMainBr", F::kVector},
               {L"Cover", L"Cover", F::kInt}},
              transform);
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

CString TDbEFitting::GetXmlText(const AcGeMatrix3d& transform) const {
  using F = TMapXmlField;
  int kind = 0;
  GetXDataMap().GetAt(L"Runtime", kind);
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_EFITTING");
  // A fitting's name attribute is its Runtime number as text, so kind 5 gives "5", whereas the
  // tray run carries a fixed word.
  tree.SetAttribute(root, L"name", win::Format(L"%d", kind).c_str());
  WriteMapXml(tree, root, GetXDataMap(),
              {{L"Style", L"Style", F::kInt},         {L"Elbow", L"Elbow", F::kInt},
               {L"Tee", L"Tee", F::kInt},             {L"Reducer", L"Reducer", F::kInt},
               {L"bTransFit", L"bTransFit", F::kInt}, {L"Corner", L"Corner", F::kInt},
               {L"Mid", L"Mid", F::kPoint},           {L"Start", L"Start", F::kPoint},
               {L"End", L"End", F::kPoint},           {L"B", L"B", F::kReal},
               {L"H", L"H", F::kReal},                {L"B1", L"B1", F::kReal},
               {L"B2", L"B2", F::kReal},              {L"H1", L"H1", F::kReal},
               {L"H2", L"H2", F::kReal},              {L"L", L"L", F::kReal},
               {L"L1", L"L1", F::kReal},              {L"L2", L"L2", F::kReal},
               {L"MajBrB", L"MajBrB", F::kReal},      {L"MinBrB", L"MinBrB", F::kReal},
               {L"MajBr", L"MajBr", F::kVector},      {L"MinBr", L"MinBr", F::kVector},
               {L"MajNor", L"MajNor", F::kVector},    {L"MinNor", L"MinNor", F::kVector},
               {L"MinBr2", L"MinBr2", F::kVector},    {L"MinNor2", L"MinNor2", F::kVector},
               {L"Mndir", L"Mndir", F::kVector},      {L"Brdir", L"Brdir", F::kVector},
               {L"Normal", L"Normal", F::kVector},    {L"HaveClapboard", L"HaveClapboard", F::kInt},
               {L"ShowClapboard", L"ShowClapboard", F::kInt}, {L"ClapboardData", L"ClapboardData", F::kText},
               {L"ClapboardData2", L"ClapboardData2", F::kText},
               {L"ClapboardMainBr", L"ClapboardMainBr", F::kVector},
               {L"ClapboardSubBr", L"ClapboardSubBr", F::kVector}, {L"Cover", L"Cover", F::kInt}},
              transform);
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

const wchar_t* TDbECabletry::GetDefaultLayerName() const { return L"CABLETRAY"; }
const wchar_t* TDbEFitting::GetDefaultLayerName() const { return L"CABLETRAY"; }

namespace {
// Known before any drawing is read.
struct ClassesAtLoad {
  // The constructor of this static object registers both classes during static initialisation, so
  // no caller has to do it.
  ClassesAtLoad() {
    TDbECabletry::rxInit();
    TDbEFitting::rxInit();
  }
} g_classesAtLoad;
}  // namespace
