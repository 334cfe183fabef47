#pragma once
// Slabs (a flat plate over a closed outline), slope roofs (one slope per
// outline edge) and vertical slabs (a plate standing on a baseline).
#include <vector>

#include "kernel/dbplainentity.h"

class TDbSlab : public TDbPathQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbSlab);
  TDbSlab() = default;

  double GetElevation() const { return elevation_; }
  void SetElevation(double elevation) { elevation_ = elevation; }
  double GetThickness() const { return thickness_; }
  void SetThickness(double thickness) { thickness_ = thickness; }
  QZGePoly2D GetOutline() const;
  void SetOutline(const QZGePoly2D& outline) { TDbPathQrnEntity::SetOutline(outline, GetNormal()); }
  using TDbPathQrnEntity::GetOutline;
  using TDbPathQrnEntity::SetOutline;
  void SetNormal(const TADSGePoint3d& normal) { TDbPathQrnEntity::SetOutline(GetOutline(), normal); }

  const wchar_t* GetDefaultLayerName() const override;
  // QRN_SLAB as the import reads it: its outline node by node, thickness,
  // normal, and the slab's kind by its layer in the attribute name.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;

 private:
  double elevation_ = 0.0, thickness_ = 0.0;
};

// A slope roof's geometry: the closed outline and the slope angle of
// each of its edges (radians from the horizontal).
class TSlopeRoof : public TEntityData {
 public:
  const QZGePoly2D& GetOutline() const { return outline_; }
  // The outline with every edge at one slope.
  void InitEqualSlope(const QZGePoly2D& outline, double angle);
  int GetSlopeNum() const { return static_cast<int>(angles_.size()); }
  double GetSlopeAngle(int edge) const;
  // False for an edge the outline does not have.
  bool SetSlopeAngle(int edge, double angle);
  void TransformBy(const AcGeMatrix3d& m) { outline_.TransformBy(m); }
  bool operator==(const TSlopeRoof& o) const { return outline_ == o.outline_ && angles_ == o.angles_; }

 private:
  friend class TDbSlopeRoof;
  QZGePoly2D outline_;
  std::vector<double> angles_;
};

class TDbSlopeRoof : public TDbQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbSlopeRoof);
  TDbSlopeRoof() = default;

  TSlopeRoof& GetSlopeRoof() { return roof_; }
  const TSlopeRoof& GetSlopeRoof() const { return roof_; }
  TEntityData* GetData() override { return &roof_; }
  double GetThickness() const { return thickness_; }
  void SetThickness(double thickness) { thickness_ = thickness; }
  bool GetOutline(QZGePoly2D& outline) const override;

  const wchar_t* GetDefaultLayerName() const override;
  // QRN_SLOPEROOF as the import reads it: one straight boundary curve per
  // edge with its slope angle.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 private:
  TSlopeRoof roof_;
  double thickness_ = 0.0;
};

// What the dual-slope, cusp and mountain roofs share: a plan outline, a
// thickness and the slope of their first face (radians).
class TDbPlainRoof : public TDbQrnEntity {
 public:
  const QZGePoly2D& GetOutlinePoly() const { return outline_; }
  void SetOutlinePoly(const QZGePoly2D& outline) { outline_ = outline; }
  double GetThickness() const { return thickness_; }
  void SetThickness(double thickness) { thickness_ = thickness; }
  double GetSlopeAngle1() const { return angle1_; }
  void SetSlopeAngle1(double angle) { angle1_ = angle; }
  bool GetOutline(QZGePoly2D& outline) const override {
    outline = outline_;
    return outline_.GetNodeNum() > 0;
  }

  const wchar_t* GetDefaultLayerName() const override;
  // These roofs are not written to the model file.
  CString GetXmlText(const AcGeMatrix3d&) const override { return CString(); }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 protected:
  TDbPlainRoof() = default;
  virtual const wchar_t* SubclassName() const = 0;

 private:
  QZGePoly2D outline_;
  double thickness_ = 0.0, angle1_ = 0.0;
};

// Two slopes meeting at a ridge.
class TDbDualSlopeRoof : public TDbPlainRoof {
 public:
  ACRX_DECLARE_MEMBERS(TDbDualSlopeRoof);
  TDbDualSlopeRoof() = default;

 protected:
  const wchar_t* SubclassName() const override { return L"TDbDualSlopeRoof"; }
};

// Slopes rising to one point.
class TDbCuspRoof : public TDbPlainRoof {
 public:
  ACRX_DECLARE_MEMBERS(TDbCuspRoof);
  TDbCuspRoof() = default;

 protected:
  const wchar_t* SubclassName() const override { return L"TDbCuspRoof"; }
};

// A hipped roof along a plan path.
class TDbMountRoof : public TDbPlainRoof {
 public:
  ACRX_DECLARE_MEMBERS(TDbMountRoof);
  TDbMountRoof() = default;
  const QZGePoly2D& GetPolyPath() const { return GetOutlinePoly(); }

 protected:
  const wchar_t* SubclassName() const override { return L"TDbMountRoof"; }
};

// A vertical slab: a plate of a thickness along a baseline, its height
// at the start and at the end (a rectangular beam when both are equal).
class TDbVertSlab : public TDbQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbVertSlab);
  TDbVertSlab() = default;

  const TADSGePoint3d& GetStartPoint() const { return start_; }
  void SetStartPoint(const TADSGePoint3d& p) { start_ = p; }
  const TADSGePoint3d& GetEndPoint() const { return end_; }
  void SetEndPoint(const TADSGePoint3d& p) { end_ = p; }
  double GetHeightS() const { return heightS_; }
  void SetHeightS(double h) { heightS_ = h; }
  double GetHeightE() const { return heightE_; }
  void SetHeightE(double h) { heightE_ = h; }
  double GetThickness() const { return thickness_; }
  void SetThickness(double t) { thickness_ = t; }
  int Get2DVisible() const { return visible2d_; }
  void Set2DVisible(int on) { visible2d_ = on; }

  const wchar_t* GetDefaultLayerName() const override;
  // QRN_VERTSLAB as the import reads it; only a slab of one height is a
  // rectangular beam ("矩形梁").
  CString GetXmlText(const AcGeMatrix3d& transform) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 private:
  TADSGePoint3d start_, end_;
  double heightS_ = 0.0, heightE_ = 0.0, thickness_ = 0.0;
  int visible2d_ = 1;
};
