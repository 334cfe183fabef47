#pragma once
// The pipe library's well.
#include "kernel/dbplainentity.h"

// The text of a well's label: its height and text style, kept in the
// well's value map (the style by name).
class TLabelStyle {
 public:
  explicit TLabelStyle(TDbXDataMap& map) : map_(map) {}
  void SetTextHeight(double height) { map_.SetAt(L"LabelTextHeight", height); }
  double GetTextHeight() const;
  void SetTextStyleId(const AcDbObjectId& style);

 private:
  TDbXDataMap& map_;
};

class TDbWell : public TDbPlainQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbWell);
  TDbWell() = default;

  const TADSGePoint3d& GetLocation() const { return location_; }
  void SetLocation(const TADSGePoint3d& p) { location_ = p; }
  double GetRadius() const { return radius_; }
  void SetRadius(double r) { radius_ = r; }

  // The rest of the well is kept in its value map.
  void SetInsert(const TADSGePoint3d& p);
  void SetWellEleUp(double elevation);
  void SetWellEleDown(double elevation);
  void SetLabelLocation(const TADSGePoint3d& p);
  // The diameter also gives the well its radius.
  void SetWellDn(double dn);
  void SetBlock2d(const AcDbObjectId& block);
  void SetHidePipe(int hide);
  void SetScale(double scale);
  void EnableDrawLabel(bool draw, double gap);
  void SetWellName(const CString& name);
  void SetLabelLayer(const AcDbObjectId& layer);
  void SetNumber(const CString& number);
  TLabelStyle GetLabelStyle() { return TLabelStyle(GetXDataMap()); }

  const wchar_t* GetDefaultLayerName() const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  // QRN_WELL as the import reads it.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 private:
  TADSGePoint3d location_;
  double radius_ = 500.0;
};
