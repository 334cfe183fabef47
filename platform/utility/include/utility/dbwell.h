#pragma once
// The pipe library's well.
#include "kernel/dbplainentity.h"

class TDbWell : public TDbPlainQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbWell);
  TDbWell() = default;

  const TADSGePoint3d& GetLocation() const { return location_; }
  void SetLocation(const TADSGePoint3d& p) { location_ = p; }
  double GetRadius() const { return radius_; }
  void SetRadius(double r) { radius_ = r; }

  const wchar_t* GetDefaultLayerName() const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 private:
  TADSGePoint3d location_;
  double radius_ = 500.0;
};
