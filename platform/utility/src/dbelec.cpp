#include "utility/dbelec.h"

#include <iterator>

#include "host/dxf.h"

ACRX_DXF_DEFINE_MEMBERS(TDbECabletry, TDbQrnEntity, L"QRN_CABLETRY")
ACRX_DXF_DEFINE_MEMBERS(TDbEFitting, TDbQrnEntity, L"QRN_EFITTING")

namespace {
const wchar_t* const kPointKeys[] = {L"Start", L"End", L"Mid"};
const wchar_t* const kVectorKeys[] = {L"Normal",  L"MajBr",   L"MinBr",           L"MajNor",         L"MinNor",
                                      L"MinBr2",  L"MinNor2", L"Mndir",           L"Brdir",          L"ClapboardMainBr",
                                      L"ClapboardSubBr"};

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
  return any ? Acad::eOk : Acad::eInvalidExtents;
}

int TDbPipeBase::ReCreateByXDataMap() {
  return HasAll(GetXDataMap(), {L"Start", L"End", L"B", L"H", L"Normal"}) ? 1 : 0;
}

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

const wchar_t* TDbECabletry::GetDefaultLayerName() const { return L"CABLETRAY"; }
const wchar_t* TDbEFitting::GetDefaultLayerName() const { return L"CABLETRAY"; }

namespace {
// Known before any drawing is read.
struct ClassesAtLoad {
  ClassesAtLoad() {
    TDbECabletry::rxInit();
    TDbEFitting::rxInit();
  }
} g_classesAtLoad;
}  // namespace
