#include "utility/dbwell.h"

#include "host/dxf.h"

ACRX_DXF_DEFINE_MEMBERS(TDbWell, TDbQrnEntity, L"QRN_WELL")

const wchar_t* TDbWell::GetDefaultLayerName() const { return L"WELL"; }

Acad::ErrorStatus TDbWell::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbWell");
  filer->writePoint3d(10, location_);
  filer->writeDouble(40, radius_);
  return Acad::eOk;
}

Acad::ErrorStatus TDbWell::dxfInFields(AcDbDxfFiler* filer) {
  TDbQrnEntity::dxfInFields(filer);
  if (!filer->atSubclassData(L"TDbWell")) return Acad::eOk;
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    if (g.code == 10) location_ = g.point();
    else if (g.code == 40) radius_ = g.real[0];
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbWell::transformBy(const AcGeMatrix3d& m) {
  location_.TransformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus TDbWell::getGeomExtents(AcDbExtents& extents) const {
  AcGePoint3d c = location_;
  extents.addPoint(c - AcGeVector3d(radius_, radius_, 0));
  extents.addPoint(c + AcGeVector3d(radius_, radius_, 0));
  return Acad::eOk;
}

namespace {
// Known before any drawing is read.
struct ClassesAtLoad {
  ClassesAtLoad() {
    TDbWell::rxInit();
  }
} g_classesAtLoad;
}  // namespace
