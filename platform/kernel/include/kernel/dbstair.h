#pragma once
// Columns (a section outline standing from an elevation), the stair
// kinds (straight and arc flights, flight-and-landing stairs, multi-flight
// stairs along a path) and ascents (ramps).
#include <cstdint>

#include "kernel/dbplainentity.h"
#include "kernel/tlist.h"

// A column's geometry and material.
class TColumnData : public TEntityData {
 public:
  enum TColumnMaterial { kDefault = 0, kBrick = 40, kStone = 50, kConcrete = 60, kMetal = 70 };
  // 0 irregular, 1 rectangular, 2 circular; 3 to 13 the steel and
  // special sections (L, T, cross, I, ..., named by GetSectionShape).
  enum { kIrregular = 0, kRectangle = 1, kCircle = 2, kLastShape = 13 };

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
  // The section shape's and the material's names.
  int GetSectionShape(CString& name) const;
  int GetMaterial(CString& name) const;
  const TADSGePoint3d& GetLocation() const { return location_; }
  void SetLocation(const TADSGePoint3d& p) { location_ = p; }
  // Turn of the section about the column's axis, radians.
  double GetRotation() const { return rotation_; }
  void SetRotation(double a) { rotation_ = a; }
  const QZGePoly2D& GetOutline() const { return outline_; }
  // The section's sizes: x the length of outline edge 0 (a round
  // section's diameter), y that of edge 1 (the diameter again).
  TADSGePoint3d GetParameters() const;

 private:
  friend class TDbColumn;
  int material_ = kDefault, shape_ = kRectangle;
  double elevation_ = 0.0, height_ = 0.0, rotation_ = 0.0;
  QZGePoly2D outline_;
  TADSGePoint3d location_;
};

class TDbColumn : public TDbQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbColumn);
  TDbColumn() = default;

  TColumnData& GetColumnData() { return data_; }
  const TColumnData& GetColumnData() const { return data_; }
  // The layer of the section's 2-D fill (null: the column's own).
  AcDbObjectId GetLayerHatch2d() const { return hatch2d_; }
  void SetLayerHatch2d(const AcDbObjectId& layer) { hatch2d_ = layer; }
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
  AcDbObjectId hatch2d_;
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
  double GetSlabThick() const { return slabThick_; }
  void SetSlabThick(double t) { slabThick_ = t; }
  // Rise of the whole stair: its steps times their height.
  double GetStairHeight() const { return stepHeight_ * stepNum_; }
  // Drawn in plan and in 3-D; standing on the ground (no slab below);
  // drawn with the ascent arrow; the slab under the steps slanting.
  int Get2DFlag() const { return show2d_; }
  void Set2DFlag(int on) { show2d_ = on ? 1 : 0; }
  int Get3DFlag() const { return show3d_; }
  void Set3DFlag(int on) { show3d_ = on ? 1 : 0; }
  int GetOnGround() const { return onGround_; }
  void SetOnGround(int on) { onGround_ = on ? 1 : 0; }
  int GetAscent() const { return ascent_; }
  void SetAscent(int on) { ascent_ = on ? 1 : 0; }
  int GetSlant() const { return slant_; }
  void SetSlant(int on) { slant_ = on ? 1 : 0; }
  // Layers of the parts drawn apart from the stair's own (null: the
  // stair's layer): the 3-D hand-rails and rails, the texts and their
  // style, the ascent arrow.
  AcDbObjectId GetLayerHand3d() const { return layerHand3d_; }
  void SetLayerHand3d(const AcDbObjectId& id) { layerHand3d_ = id; }
  AcDbObjectId GetLayerRail3d() const { return layerRail3d_; }
  void SetLayerRail3d(const AcDbObjectId& id) { layerRail3d_ = id; }
  AcDbObjectId GetLayerText() const { return layerText_; }
  void SetLayerText(const AcDbObjectId& id) { layerText_ = id; }
  AcDbObjectId GetTextStyle() const { return textStyle_; }
  void SetTextStyle(const AcDbObjectId& id) { textStyle_ = id; }
  AcDbObjectId GetLayerArrow() const { return layerArrow_; }
  void SetLayerArrow(const AcDbObjectId& id) { layerArrow_ = id; }
  bool GetFlag(int bit) const { return bit >= 0 && bit < 32 && (m_flags >> bit & 1u) != 0; }
  void SetFlag(int bit, bool on) {
    if (bit < 0 || bit >= 32) return;
    m_flags = on ? m_flags | (1u << bit) : m_flags & ~(1u << bit);
  }

  const wchar_t* GetDefaultLayerName() const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

  // The flag word: bit 20 and 21 the beams of the near and far side of the
  // flights, 18 set on a rectangular stair rebuilt from a model database,
  // 4, 13 and 15 the multi stair's own.
  uint32_t m_flags = 0;

 protected:
  TDbStair() = default;

 private:
  double stepHeight_ = 0.0, elevation_ = 0.0, slabThick_ = 100.0;
  int stepNum_ = 0, sideBeam_[2] = {0, 0};
  int show2d_ = 1, show3d_ = 1, onGround_ = 0, ascent_ = 0, slant_ = 0;
  AcDbObjectId layerHand3d_, layerRail3d_, layerText_, textStyle_, layerArrow_;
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
  // Moved, turned and raised with the drawing it is in (a floor inserted
  // into another, a floor laid out beside the others).
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  // The flight's plan: from the location along the rotation turned a
  // quarter to the left, its steps long, and the stair's width to the
  // right of that (along the rotation).
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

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
  // Width of the flight: between its inner and outer radius.
  double GetStairWidth() const { return radiusOut_ - radiusIn_; }

  // QRN_ARCSTAIR as the import reads it.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  // The ring's sector between the inner and the outer radius.
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 private:
  double radiusOut_ = 0.0, radiusIn_ = 0.0, startAngle_ = 0.0, sweepAngle_ = 0.0;
  TADSGePoint3d center_;
};

// The stairs of flights and landings laid out from a location turned by a
// rotation: their step counts, widths, landings, rails and beams. Each
// kind reads the members its layout has.
class TDbFlightStair : public TDbStair {
 public:
  enum Size {
    kStepWidth, kStairWidth, kStairWidth2, kStairWidth3, kStairWidth4, kMStairWidth, kSpaceWidth,
    kSlabSize, kSlabSize2, kSlabSize3, kSlabLength, kSlabLength2, kSlabLength3, kSlabWidth, kSlabWidthM,
    kSlabSizeM, kRailHeight, kRailWidth, kRailDistMid, kRailDist, kRailDistSide, kRailDistToSide,
    kBeamHeight, kBeamThick, kSizeCount
  };
  double GetSize(Size k) const { return size_[k]; }
  void SetSize(Size k, double v) { size_[k] = v; }
#define QZ_STAIR_SIZE(Name, k) \
  double Get##Name() const { return size_[k]; } \
  void Set##Name(double v) { size_[k] = v; }
  QZ_STAIR_SIZE(StepWidth, kStepWidth)
  QZ_STAIR_SIZE(StairWidth, kStairWidth)
  QZ_STAIR_SIZE(StairWidth1, kStairWidth)
  QZ_STAIR_SIZE(StairWidth2, kStairWidth2)
  QZ_STAIR_SIZE(StairWidth3, kStairWidth3)
  QZ_STAIR_SIZE(StairWidth4, kStairWidth4)
  QZ_STAIR_SIZE(MStairWidth, kMStairWidth)
  QZ_STAIR_SIZE(SpaceWidth, kSpaceWidth)
  QZ_STAIR_SIZE(SlabSize, kSlabSize)
  QZ_STAIR_SIZE(SlabSize1, kSlabSize)
  QZ_STAIR_SIZE(SlabSize2, kSlabSize2)
  QZ_STAIR_SIZE(SlabSize3, kSlabSize3)
  QZ_STAIR_SIZE(SlabLength, kSlabLength)
  QZ_STAIR_SIZE(SlabLength1, kSlabLength)
  QZ_STAIR_SIZE(SlabLength2, kSlabLength2)
  QZ_STAIR_SIZE(SlabLength3, kSlabLength3)
  QZ_STAIR_SIZE(SlabWidth, kSlabWidth)
  QZ_STAIR_SIZE(SlabWidthM, kSlabWidthM)
  QZ_STAIR_SIZE(SlabSizeM, kSlabSizeM)
  QZ_STAIR_SIZE(RailHeight, kRailHeight)
  QZ_STAIR_SIZE(RailWidth, kRailWidth)
  QZ_STAIR_SIZE(RailDistMid, kRailDistMid)
  QZ_STAIR_SIZE(RailDist, kRailDist)
  QZ_STAIR_SIZE(RailDistSide, kRailDistSide)
  QZ_STAIR_SIZE(RailDistToSide, kRailDistToSide)
  QZ_STAIR_SIZE(BeamHeight, kBeamHeight)
  QZ_STAIR_SIZE(BeamThick, kBeamThick)
#undef QZ_STAIR_SIZE
  // Steps of flights 1 to 4 (0 to 255).
  unsigned char GetStepNum1() const { return stepNums_[0]; }
  unsigned char GetStepNum2() const { return stepNums_[1]; }
  unsigned char GetStepNum3() const { return stepNums_[2]; }
  unsigned char GetStepNum4() const { return stepNums_[3]; }
  void SetStepNums(int n1, int n2, int n3 = 0, int n4 = 0);
  // 0 starts on the near side, 1 on the far side (the mirrored layout).
  int GetStartSide() const { return startSide_; }
  void SetStartSide(int side) { startSide_ = side ? 1 : 0; }
  int GetAlignment() const { return alignment_; }
  void SetAlignment(int a) { alignment_ = a; }
  // Flights of a rectangular corner stair (2 to 4), its layout code.
  int GetStairNum() const { return stairNum_; }
  void SetStairNum(int n) { stairNum_ = n; }
  // A rectangular corner stair whose flights repeat in pairs (flag bit 4).
  bool IsPairedFlights() const { return GetFlag(4); }
  void SetPairedFlights(bool on) { SetFlag(4, on); }
  bool IsOutRail() const { return outRail_; }
  bool IsAutoOutRail() const { return autoOutRail_; }
  bool IsAutoRail() const { return autoRail_; }
  void SetRails(bool out, bool autoOut, bool autoRail) { outRail_ = out, autoOutRail_ = autoOut, autoRail_ = autoRail; }
  const TADSGePoint3d& GetLocation() const { return location_; }
  void SetLocation(const TADSGePoint3d& p) { location_ = p; }
  double GetRotation() const { return rotation_; }
  void SetRotation(double a) { rotation_ = a; }

  // The kind's element text: its DXF name with every member.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  // A box that holds every flight and landing wherever the kind lays
  // them: each plan size and the longest flight's run from the location
  // in every direction, up by the flights' rise.
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 protected:
  TDbFlightStair() = default;

 private:
  double size_[kSizeCount] = {};
  unsigned char stepNums_[4] = {0, 0, 0, 0};
  int startSide_ = 0, alignment_ = 0, stairNum_ = 2;
  bool outRail_ = false, autoOutRail_ = false, autoRail_ = false;
  TADSGePoint3d location_;
  double rotation_ = 0.0;
};

#define QZ_FLIGHT_STAIR(Class)      \
  class Class : public TDbFlightStair { \
   public:                          \
    ACRX_DECLARE_MEMBERS(Class);    \
    Class() = default;              \
  };
// Two flights side by side joined by a landing.
QZ_FLIGHT_STAIR(TDbRectStair)
// A middle flight up to a landing, two side flights on from it.
QZ_FLIGHT_STAIR(TDbParallelStair)
// A middle flight up to a landing, two flights on from its ends.
QZ_FLIGHT_STAIR(TDbCornerStair)
// Two flights up to landings, two across to a middle landing, one on.
QZ_FLIGHT_STAIR(TDbDoubleMulStair)
// Two pairs of flights crossing at one landing.
QZ_FLIGHT_STAIR(TDbScissorsStair)
// Two flights between two landings, one from each end.
QZ_FLIGHT_STAIR(TDbCrossStair)
// Three flights round a triangular well.
QZ_FLIGHT_STAIR(TDbTriangleStair)
// Two to four flights turning round a rectangular well.
QZ_FLIGHT_STAIR(TDbRectCornerStair)
#undef QZ_FLIGHT_STAIR

// Flights along a plan path: ten parameters (0 flight width, 1 height,
// 2 step width, 3 step height, 7 slab thickness, the others the rails'),
// the side the flights extend to and the path's points.
class TDbMultiStair : public TDbStair {
 public:
  ACRX_DECLARE_MEMBERS(TDbMultiStair);
  TDbMultiStair() : m_path(true) {}
  double GetParam(int i) const { return i >= 0 && i < 10 ? m_params[i] : 0.0; }
  void SetParam(int i, double v) {
    if (i >= 0 && i < 10) m_params[i] = v;
  }
  double GetWidth() const { return m_params[0]; }
  double GetHeight() const { return m_params[1]; }
  double GetMultiSlabThick() const { return m_params[7]; }
  // The stair's height over its step height, 0 to 255.
  int GetTotalStepNum() const;
  void AppendPoint(const TADSGePoint3d& p) { m_path.Append(new TADSGePoint3d(p)); }

  CString GetXmlText(const AcGeMatrix3d& transform) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  // The path's points moved by the flight width to either side, up by the
  // stair's height.
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

  double m_params[10] = {};
  unsigned char m_side = 0;
  TDPtrList<TADSGePoint3d> m_path;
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
