/*
 * Stores a rectangular floor frame in DXF, moves it and reports its extents. The base point is
 * optional: its group is written only when the frame has one, and meeting that group on reading is
 * what sets the flag again. A static object registers the class at load.
 */
#include "kernel/dbfloorrect.h"

#include "host/dxf.h"

const wchar_t* LAY_FLOOR_RECT = L"FLOOR_RECT";

ACRX_DXF_DEFINE_MEMBERS(TDbFloorRect, TDbQrnEntity, L"QRN_FLOORRECT")

Acad::ErrorStatus TDbFloorRect::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbFloorRect");
  filer->writePoint3d(10, center_);
  filer->writePoint3d(11, lowLeft_);
  filer->writeDouble(40, width_);
  filer->writeDouble(41, height_);
  filer->writeBool(290, showName_);
  filer->writeObjectId(340, textStyle_);
  filer->writeDouble(42, textHeight_);
  filer->writeBool(291, textScaled_);
  filer->writeString(1, name_.str());
  filer->writeDouble(43, floorHeight_);
  // Frames without a base point of their own read as before.
  if (hasBase_) filer->writePoint3d(12, basePoint_);
  return Acad::eOk;
}

Acad::ErrorStatus TDbFloorRect::dxfInFields(AcDbDxfFiler* filer) {
  TDbQrnEntity::dxfInFields(filer);
  // A missing subclass section is not an error here; the fields stay as they were.
  if (!filer->atSubclassData(L"TDbFloorRect")) return Acad::eOk;
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 10: center_ = g.point(); break;
      case 11: lowLeft_ = g.point(); break;
      case 40: width_ = g.real[0]; break;
      case 41: height_ = g.real[0]; break;
      case 290: showName_ = g.integer != 0; break;
      case 340: textStyle_ = filer->objectId(g); break;
      case 42: textHeight_ = g.real[0]; break;
      case 291: textScaled_ = g.integer != 0; break;
      case 1: name_ = CString(g.text); break;
      case 43: floorHeight_ = g.real[0]; break;
      // Group 12 carries both the point and the fact that there is one. Without it hasBase_ keeps
      // its earlier value.
      case 12:
        basePoint_ = g.point();
        hasBase_ = true;
        break;
      default: break;
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbFloorRect::transformBy(const AcGeMatrix3d& m) {
  center_.TransformBy(m);
  lowLeft_.TransformBy(m);
  // Moved whether or not hasBase_ is set, so the three points stay in step.
  basePoint_.TransformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus TDbFloorRect::getGeomExtents(AcDbExtents& extents) const {
  extents.addPoint(lowLeft_);
  // Two opposite corners are enough to span the frame.
  extents.addPoint(GetUpRight());
  return Acad::eOk;
}

namespace {
// Known before any drawing is read.
struct ClassesAtLoad {
  ClassesAtLoad() {
    TDbFloorRect::rxInit();
  }
} g_classesAtLoad;
}  // namespace
