#pragma once
// The corner window: a window turning round a wall corner, linked to the
// two walls it belongs to.
#include "kernel/dbplainentity.h"

class TDbCornerWin : public TDbPlainQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbCornerWin);
  TDbCornerWin() = default;

  // Wall link 0 or 1.
  AcDbObjectId GetWallLink(int index) const { return walls_[index ? 1 : 0]; }
  void SetWallLink(int index, const AcDbObjectId& wall) { walls_[index ? 1 : 0] = wall; }
  // Brings the window up to date with its links; how often that happened.
  void Recompute() { ++recomputed_; }
  int GetRecomputeCount() const { return recomputed_; }

  double GetHeight() const { return height_; }
  void SetHeight(double h) { height_ = h; }
  const TADSGePoint3d& GetPosition() const { return position_; }
  void SetPosition(const TADSGePoint3d& p) { position_ = p; }
  // Bit 0: drawn as a window round the corner; bit 1: a bay; bit 3: its
  // legs follow the walls.
  unsigned int GetFlags() const { return flags_; }
  void SetFlags(unsigned int flags) { flags_ = flags; }
  // Per leg (0, 1): how far it protrudes, how far it extends beyond the
  // corner, and its length.
  double GetProtrude(int leg) const { return protrude_[leg ? 1 : 0]; }
  void SetProtrude(int leg, double v) { protrude_[leg ? 1 : 0] = v; }
  double GetExtrude(int leg) const { return extrude_[leg ? 1 : 0]; }
  void SetExtrude(int leg, double v) { extrude_[leg ? 1 : 0] = v; }
  double GetLength(int leg) const { return length_[leg ? 1 : 0]; }
  void SetLength(int leg, double v) { length_[leg ? 1 : 0] = v; }
  AcDbObjectId Get3DGlassLayer() const { return glassLayer_; }
  void Set3DGlassLayer(const AcDbObjectId& id) { glassLayer_ = id; }
  AcDbObjectId Get3DFrameLayer() const { return frameLayer_; }
  void Set3DFrameLayer(const AcDbObjectId& id) { frameLayer_ = id; }
  AcDbObjectId GetLabelLayer() const { return labelLayer_; }
  void SetLabelLayer(const AcDbObjectId& id) { labelLayer_ = id; }
  AcDbObjectId GetLabelStyle() const { return labelStyle_; }
  void SetLabelStyle(const AcDbObjectId& id) { labelStyle_ = id; }
  const TWCString& GetLabel() const { return label_; }
  void SetLabel(const TWCString& text) { label_ = text; }
  const TADSGePoint3d& GetLabelPosition() const { return labelPosition_; }
  void SetLabelPosition(const TADSGePoint3d& p) { labelPosition_ = p; }
  // Where the label goes: outside the corner, beyond the longer leg's middle.
  TADSGePoint3d GetDefaultLabPos() const;

  const wchar_t* GetDefaultLayerName() const override;
  // QRN_CORNER_WINDOW as the import reads it, with the Object_ID of each
  // linked wall under Link_WALL.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;

  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  AcDbObjectId walls_[2];
  int recomputed_ = 0;
  double height_ = 1500.0;
  TADSGePoint3d position_, labelPosition_;
  unsigned int flags_ = 0x0a;
  double protrude_[2] = {0.0, 0.0}, extrude_[2] = {0.0, 0.0}, length_[2] = {1000.0, 1000.0};
  AcDbObjectId glassLayer_, frameLayer_, labelLayer_, labelStyle_;
  TWCString label_;
};
