#include "kernel/dbcornerwin.h"

#include "host/dxf.h"
#include "kernel/dbconfig.h"

ACRX_DXF_DEFINE_MEMBERS(TDbCornerWin, TDbQrnEntity, L"QRN_CORNER_WINDOW")

const wchar_t* TDbCornerWin::GetDefaultLayerName() const { return LAY_WIN; }

Acad::ErrorStatus TDbCornerWin::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbCornerWin");
  filer->writeObjectId(330, walls_[0]);
  filer->writeObjectId(331, walls_[1]);
  return Acad::eOk;
}

Acad::ErrorStatus TDbCornerWin::dxfInFields(AcDbDxfFiler* filer) {
  TDbQrnEntity::dxfInFields(filer);
  if (!filer->atSubclassData(L"TDbCornerWin")) return Acad::eOk;
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    if (g.code == 330) walls_[0] = filer->objectId(g);
    else if (g.code == 331) walls_[1] = filer->objectId(g);
  }
  return Acad::eOk;
}

namespace {
// Known before any drawing is read.
struct ClassesAtLoad {
  ClassesAtLoad() {
    TDbCornerWin::rxInit();
  }
} g_classesAtLoad;
}  // namespace
