#pragma once
// Bases of small kernel classes whose element text is only the children
// every element carries (Object_ID, LAYER, COLOR).
#include "kernel/entity.h"

class TDbPlainQrnEntity : public TDbQrnEntity {
 public:
  CString GetXmlText(const AcGeMatrix3d& transform) const override;
};

// One that runs along a path polygon, read and written as its outline
// with the normal the entity supplies.
class TDbPathQrnEntity : public TDbPlainQrnEntity {
 public:
  bool GetOutline(QZGePoly2D& outline) const override;
  bool SetOutline(const QZGePoly2D& outline, const TADSGePoint3d& normal) override;
  const TADSGePoint3d& GetNormal() const { return normal_; }

  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 protected:
  // The path's groups, in the derived class's section.
  void WritePath(AcDbDxfFiler* filer) const;
  // Takes one group of the path; false when it is none of them.
  bool ReadPath(const AcDbDxfGroup& group);

 private:
  QZGePoly2D path_;
  TADSGePoint3d normal_{0, 0, 1};
};
