#pragma once
// Columns (a section outline standing from an elevation), straight and
// arc stairs, and ascents (ramps).
#include "kernel/dbplainentity.h"

// A column's geometry and material.
class TColumnData : public TEntityData {
 public:
  enum TColumnMaterial { kDefault = 0, kBrick = 40, kStone = 50, kConcrete = 60, kMetal = 70 };
  // 0 irregular, 1 rectangular, 2 circular.
  enum { kIrregular = 0, kRectangle = 1, kCircle = 2 };

  int GetMaterial() const { return material_; }
  void SetMaterial(int material) { material_ = material; }
  double GetElevation() const { return elevation_; }
  void SetElevation(double e) { elevation_ = e; }
  double GetHeight() const { return height_; }
  void SetHeight(double h) { height_ = h; }
  const QZGePoly2D& GetOutlinePoly() const { return outline_; }
  void SetOutlinePoly(const QZGePoly2D& outline) { outline_ = outline; }
  int GetSectionShape() const { return shape_; }
  void SetSectionShape(int shape) { shape_ = shape; }
  const TADSGePoint3d& GetLocation() const { return location_; }
  void SetLocation(const TADSGePoint3d& p) { location_ = p; }

 private:
  friend class TDbColumn;
  int material_ = kDefault, shape_ = kRectangle;
  double elevation_ = 0.0, height_ = 0.0;
  QZGePoly2D outline_;
  TADSGePoint3d location_;
};

class TDbColumn : public TDbQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbColumn);
  TDbColumn() = default;

  TColumnData& GetColumnData() { return data_; }
  const TColumnData& GetColumnData() const { return data_; }
  TEntityData* GetData() override { return &data_; }
  bool GetOutline(QZGePoly2D& outline) const override;

  const wchar_t* GetDefaultLayerName() const override;
  // QRN_COLUMN as the import reads it: the section word, its outline (or
  // circle), heights, material and location.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 private:
  TColumnData data_;
};

// What every stair has: its steps, the beams along its two sides and the
// elevation it starts at.
class TDbStair : public TDbQrnEntity {
 public:
  double GetStepHeight() const { return stepHeight_; }
  void SetStepHeight(double h) { stepHeight_ = h; }
  int GetStepNum() const { return stepNum_; }
  void SetStepNum(int n) { stepNum_ = n; }
  // side 0 left, 1 right.
  int GetSideBeam(int side) const { return side == 0 || side == 1 ? sideBeam_[side] : 0; }
  void SetSideBeam(int side, int on) {
    if (side == 0 || side == 1) sideBeam_[side] = on ? 1 : 0;
  }
  virtual double GetElevation() const { return elevation_; }
  virtual void SetElevation(double e) { elevation_ = e; }

  const wchar_t* GetDefaultLayerName() const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 protected:
  TDbStair() = default;

 private:
  double stepHeight_ = 0.0, elevation_ = 0.0;
  int stepNum_ = 0, sideBeam_[2] = {0, 0};
};

class TDbLineStair : public TDbStair {
 public:
  ACRX_DECLARE_MEMBERS(TDbLineStair);
  TDbLineStair() = default;
  double GetStairWidth() const { return stairWidth_; }
  void SetStairWidth(double w) { stairWidth_ = w; }
  double GetStepWidth() const { return stepWidth_; }
  void SetStepWidth(double w) { stepWidth_ = w; }
  const TADSGePoint3d& GetLocation() const { return location_; }
  void SetLocation(const TADSGePoint3d& p) { location_ = p; }
  double GetRotation() const { return rotation_; }
  void SetRotation(double a) { rotation_ = a; }

  // QRN_LINESTAIR as the import reads it.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  double stairWidth_ = 0.0, stepWidth_ = 0.0, rotation_ = 0.0;
  TADSGePoint3d location_;
};

class TDbArcStair : public TDbStair {
 public:
  ACRX_DECLARE_MEMBERS(TDbArcStair);
  TDbArcStair() = default;
  double GetRadiusOut() const { return radiusOut_; }
  void SetRadiusOut(double r) { radiusOut_ = r; }
  double GetRadiusIn() const { return radiusIn_; }
  void SetRadiusIn(double r) { radiusIn_ = r; }
  double GetStartAngle() const { return startAngle_; }
  void SetStartAngle(double a) { startAngle_ = a; }
  double GetSweepAngle() const { return sweepAngle_; }
  void SetSweepAngle(double a) { sweepAngle_ = a; }
  const TADSGePoint3d& GetCenter() const { return center_; }
  void SetCenter(const TADSGePoint3d& p) { center_ = p; }

  // QRN_ARCSTAIR as the import reads it.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  double radiusOut_ = 0.0, radiusIn_ = 0.0, startAngle_ = 0.0, sweepAngle_ = 0.0;
  TADSGePoint3d center_;
};

// A ramp of a width rising by a height over a length.
class TDbAscent : public TDbQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbAscent);
  TDbAscent() = default;
  double GetWidth() const { return width_; }
  void SetWidth(double w) { width_ = w; }
  double GetHeight() const { return height_; }
  void SetHeight(double h) { height_ = h; }
  double GetLength() const { return length_; }
  void SetLength(double l) { length_ = l; }
  double GetIdent() const { return ident_; }
  void SetIdent(double d) { ident_ = d; }
  int GetSlant() const { return slant_; }
  void SetSlant(int on) { slant_ = on ? 1 : 0; }
  // side 0 left, 1 right.
  int GetAlignment(int side) const { return side == 0 || side == 1 ? align_[side] : 0; }
  void SetAlignment(int side, int on) {
    if (side == 0 || side == 1) align_[side] = on ? 1 : 0;
  }
  const TADSGePoint3d& GetLocation() const { return location_; }
  void SetLocation(const TADSGePoint3d& p) { location_ = p; }
  double GetRotation() const { return rotation_; }
  void SetRotation(double a) { rotation_ = a; }

  const wchar_t* GetDefaultLayerName() const override;
  // QRN_ASCENT as the import reads it.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  double width_ = 0.0, height_ = 0.0, length_ = 0.0, ident_ = 0.0, rotation_ = 0.0;
  int slant_ = 0, align_[2] = {0, 0};
  TADSGePoint3d location_;
};
