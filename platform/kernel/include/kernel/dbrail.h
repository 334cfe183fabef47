/*
 * Keeps the sizes and display switches of two entities that run along a path, while the path and
 * its normal stay in the shared base. Callers set the outline through the base and the rest
 * through plain setters, which store values without a range check. Neither class overrides
 * transformBy, so the base handles a transform and the members here have no part in it.
 */
#pragma once
// Handrails (a path with height, width and thickness) and rails (a unit
// block repeated along a path).
#include "kernel/dbplainentity.h"

extern const wchar_t* LAY_RAIL;

class TDbHandRail : public TDbPathQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbHandRail);
  TDbHandRail() = default;

  double GetHeight() const { return height_; }
  void SetHeight(double h) { height_ = h; }
  double GetWidth() const { return width_; }
  void SetWidth(double w) { width_ = w; }
  double GetThickness() const { return thickness_; }
  void SetThickness(double t) { thickness_ = t; }
  // Which side of the path the handrail runs on (0 centred).
  BYTE GetAlignment() const { return alignment_; }
  void SetAlignment(BYTE alignment) { alignment_ = alignment; }
  int GetHas2D() const { return has2d_; }
  void SetHas2D(int on) { has2d_ = on; }
  int GetHas3D() const { return has3d_; }
  void SetHas3D(int on) { has3d_ = on; }

  const wchar_t* GetDefaultLayerName() const override;
  // QRN_HANDRAIL as the import reads it: the path node by node, sizes,
  // alignment and display switches.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  // Must accept the groups dxfOutFields writes; the base's ReadPath returns false for a group that
  // isn't the path's, leaving it for this class's own fields.
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  double height_ = 1100.0, width_ = 60.0, thickness_ = 0.0;
  BYTE alignment_ = 0;
  int has2d_ = 1, has3d_ = 1;
};

// Has no GetXmlText of its own, so its element text holds just the common children, without path,
// unit or spacing.
class TDbRail : public TDbPathQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbRail);
  TDbRail() = default;

  AcDbObjectId GetUnitId() const { return unit_; }
  void SetUnitId(const AcDbObjectId& block) { unit_ = block; }
  double GetInitDist() const { return initDist_; }
  void SetInitDist(double d) { initDist_ = d; }
  double GetUnitWidth() const { return unitWidth_; }
  void SetUnitWidth(double w) { unitWidth_ = w; }
  int GetLeftAlign() const { return leftAlign_; }
  void SetLeftAlign(int on) { leftAlign_ = on; }
  int GetAutoExpand() const { return autoExpand_; }
  void SetAutoExpand(int on) { autoExpand_ = on; }
  int GetHas2D() const { return has2d_; }
  void SetHas2D(int on) { has2d_ = on; }
  int GetHas3D() const { return has3d_; }
  void SetHas3D(int on) { has3d_ = on; }

  const wchar_t* GetDefaultLayerName() const override { return LAY_RAIL; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  // Null until SetUnitId is called; it refers to the block and doesn't own it.
  AcDbObjectId unit_;
  double initDist_ = 0.0, unitWidth_ = 0.0;
  // Unlike a handrail, a new rail starts with its 3D switch off.
  int leftAlign_ = 0, autoExpand_ = 0, has2d_ = 1, has3d_ = 0;
};
