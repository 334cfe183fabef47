#pragma once
// The floor frame: a named rectangle around one floor's entities, with the
// floor's height.
#include "kernel/dbplainentity.h"

extern const wchar_t* LAY_FLOOR_RECT;

class TDbFloorRect : public TDbPlainQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbFloorRect);
  TDbFloorRect() = default;

  const TADSGePoint3d& GetCenterPoint() const { return center_; }
  void SetCenterPoint(const TADSGePoint3d& p) { center_ = p; }
  double GetWidth() const { return width_; }
  void SetWidth(double w) { width_ = w; }
  double GetHeight() const { return height_; }
  void SetHeight(double h) { height_ = h; }
  // Whether the frame shows its name.
  bool GetShowName() const { return showName_; }
  void SetShowName(bool show) { showName_ = show; }
  // Lower-left corner, the frame's base point; upper-right = lower-left + (width, height).
  const TADSGePoint3d& GetLowLeft() const { return lowLeft_; }
  void SetLowLeft(const TADSGePoint3d& p) { lowLeft_ = p; }
  TADSGePoint3d GetUpRight() const { return {lowLeft_.x + width_, lowLeft_.y + height_, lowLeft_.z}; }
  // The point of the floor that stands at the origin of its project: the
  // lower-left corner unless one was given.
  TADSGePoint3d GetBasePoint() const { return hasBase_ ? basePoint_ : lowLeft_; }
  void SetBasePoint(const TADSGePoint3d& p) {
    basePoint_ = p;
    hasBase_ = true;
  }
  AcDbObjectId GetTextStyle() const { return textStyle_; }
  void SetTextStyle(const AcDbObjectId& id) { textStyle_ = id; }
  double GetTextHeight() const { return textHeight_; }
  // `scaled`: the height is on the sheet (multiplied by the drawing scale).
  void SetTextHeight(double h, bool scaled) {
    textHeight_ = h;
    textScaled_ = scaled;
  }
  // The floor-number text ("3层", "1-3层").
  const CString& GetName() const { return name_; }
  void SetName(const CString& name) { name_ = name; }
  double GetFloorHeight() const { return floorHeight_; }
  void SetFloorHeight(double h) { floorHeight_ = h; }

  const wchar_t* GetDefaultLayerName() const override { return LAY_FLOOR_RECT; }

  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 private:
  TADSGePoint3d center_, lowLeft_, basePoint_;
  bool hasBase_ = false;
  double width_ = 0.0, height_ = 0.0;
  bool showName_ = false;
  AcDbObjectId textStyle_;
  double textHeight_ = 5.0;
  bool textScaled_ = true;
  CString name_;
  double floorHeight_ = 3000.0;
};
