#pragma once
// Openings in walls: windows, doors, bay windows, doors with a window,
// double doors with unequal leaves and arc windows, drawn from library
// blocks.
#include <memory>

#include "kernel/dbplainentity.h"
#include "kernel/qzge.h"

extern const wchar_t* LAY_3DFRAME;
extern const wchar_t* LAY_OPENING_DIM;

// An opening's size and level.
class TOpeningData : public TEntityData {
 public:
  enum OpeningKind {
    kDoor = 0,
    kWindow = 1,
    kHole = 2,
    kArcWindow = 3,
    kBayWindow = 4,
    kDoorWindow = 6,
    kMotherSonDoor = 7
  };
  // Geometric kind of an outline: a full circle, or anything else (no
  // outline, polygons and partial arcs are not told apart).
  enum GeKind { kGeOther = 0, kGeCircle = 6 };
  virtual void SetHeight(double h) { height_ = h; }
  double GetHeight() const { return height_; }
  virtual void SetWidth(double w) { width_ = w; }
  double GetWidth() const { return width_; }
  // Level of the sill above the floor.
  virtual void SetElevation(double e) { elevation_ = e; }
  double GetElevation() const { return elevation_; }
  // A hole's outline in the opening's face: x along the wall from the
  // insertion point, y up from the sill, so it moves with the opening.
  // Empty (the rectangle of width by height) unless one was given; an
  // outline with a non-finite node or bulge is refused and clears it.
  bool SetOutline(const QZGePoly2D& outline);
  const QZGePoly2D& GetOutline() const { return outline_; }
  GeKind GetOutlineGeKind() const;

 private:
  double height_ = 1500.0, width_ = 1500.0, elevation_ = 900.0;
  QZGePoly2D outline_;
};

// What a bay window protrudes: its kind and four sizes.
struct TBayWindowRecord {
  int kind = 4;
  double protrusion = 600.0;
  double size2 = 900.0;
  double size3 = 120.0;
  double size4 = 120.0;
};

class TDbOpening : public TDbPlainQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbOpening);
  TDbOpening() = default;

  TOpeningData& GetOpeningData() { return data_; }
  const TOpeningData& GetOpeningData() const { return data_; }
  TEntityData* GetData() override { return &data_; }
  int GetKind() const { return kind_; }
  void SetKind(int kind) { kind_ = kind; }
  double GetThickness() const { return thickness_; }
  void SetThickness(double t) { thickness_ = t; }
  double GetRotation() const { return rotation_; }
  void SetRotation(double a) { rotation_ = a; }
  double GetAngle() const { return angle_; }
  void SetAngle(double a) { angle_ = a; }
  // Which side the leaves open to.
  unsigned char GetOpenSide() const { return openSide_; }
  void SetOpenSide(unsigned char side) { openSide_ = side; }
  AcDbObjectId Get2dBlock() const { return block2d_; }
  void Set2dBlock(const AcDbObjectId& id) { block2d_ = id; }
  AcDbObjectId Get3dBlock() const { return block3d_; }
  void Set3dBlock(const AcDbObjectId& id) { block3d_ = id; }
  // The opening keeps the record it is given; null for other kinds.
  const TBayWindowRecord* GetBayWindow() const { return bay_.get(); }
  TBayWindowRecord* GetBayWindow() { return bay_.get(); }
  void SetBayWindow(TBayWindowRecord* record) { bay_.reset(record); }
  double GetDoorPartWidth() const { return doorPartWidth_; }
  void SetDoorPartWidth(double w) { doorPartWidth_ = w; }
  double GetDoorWindowHeight() const { return doorWindowHeight_; }
  void SetDoorWindowHeight(double h) { doorWindowHeight_ = h; }
  const TADSGePoint3d& GetPosition() const { return position_; }
  void SetPosition(const TADSGePoint3d& p) { position_ = p; }
  AcDbObjectId GetTextLayer() const { return textLayer_; }
  void SetTextLayer(const AcDbObjectId& id) { textLayer_ = id; }
  AcDbObjectId Get3DGlassLayer() const { return glassLayer_; }
  void Set3DGlassLayer(const AcDbObjectId& id) { glassLayer_ = id; }
  AcDbObjectId Get3DFrameLayer() const { return frameLayer_; }
  void Set3DFrameLayer(const AcDbObjectId& id) { frameLayer_ = id; }
  AcDbObjectId GetWallLayer() const { return wallLayer_; }
  void SetWallLayer(const AcDbObjectId& id) { wallLayer_ = id; }
  // The wall the opening sits in; null when it sits in none.
  AcDbObjectId GetWallId() const { return wall_; }
  void SetWallId(const AcDbObjectId& id) { wall_ = id; }
  const TWCString& GetLabel() const { return label_; }
  void SetLabel(const TWCString& text) { label_ = text; }
  const TADSGePoint3d& GetLabelPosition() const { return labelPosition_; }
  void SetLabelPosition(const TADSGePoint3d& p) { labelPosition_ = p; }
  // Where the label goes: off the opening's outer face, across its middle.
  TADSGePoint3d GetDefaultLabPos() const;

  const wchar_t* GetDefaultLayerName() const override;
  // QRN_OPENING as the import reads it.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 private:
  TOpeningData data_;
  // Made as a plain opening: an element of no known kind comes back as one.
  int kind_ = TOpeningData::kHole;
  double thickness_ = 240.0, rotation_ = 0.0, angle_ = 0.0;
  unsigned char openSide_ = 0;
  AcDbObjectId block2d_, block3d_;
  std::unique_ptr<TBayWindowRecord> bay_;
  double doorPartWidth_ = 0.0, doorWindowHeight_ = 0.0;
  TADSGePoint3d position_, labelPosition_;
  AcDbObjectId textLayer_, glassLayer_, frameLayer_, wallLayer_, wall_;
  TWCString label_;
};
