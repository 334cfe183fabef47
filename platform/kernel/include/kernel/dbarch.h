#pragma once
// The first building classes: walls, curtain walls, rooms, axis label
// sets and texts.
#include <vector>

#include "kernel/entity.h"

class TDbOpening;

// A wall's data: the baseline (a segment with bulge and an elevation),
// the widths left and right of it, height, insulation, style, usage and
// catalogue.
class TWallData : public QZGeLine, public TEntityData {
 public:
  // Wall style codes; the material words map onto them.
  enum TWallStyle {
    kGypsum = 10,      // 石膏板
    kCurtain = 20,     // curtain wall
    kInfill = 30,      // 填充墙
    kAeratedBlock = 31,  // 加气块
    kHollowBrick = 32,   // 空心砖
    kBrick = 40,       // 砖
    kStone = 50,       // 石材
    kConcrete = 60,    // 钢筋砼
  };
  // Catalogue 1: an ordinary storey-high wall (raised to the floor height
  // in an export of several floors).
  enum { kCatalogOrdinary = 1, kCatalogLow = 2 };

  double GetWidth(int side) const { return width_[side ? 1 : 0]; }
  void SetWidth(int side, double width) { width_[side ? 1 : 0] = width; }
  double GetHeight() const { return height_; }
  void SetHeight(double height) { height_ = height; }
  bool GetInsulateOnSide(int side) const { return insulate_[side ? 1 : 0]; }
  void SetInsulateOnSide(int side, int on) { insulate_[side ? 1 : 0] = on != 0; }
  double GetInsulateThick(int side) const { return insulateThick_[side ? 1 : 0]; }
  void SetInsulateThick(double thickness, int side) { insulateThick_[side ? 1 : 0] = thickness; }
  int GetStyle() const { return style_; }
  void SetStyle(int style) { style_ = style; }
  int GetUsageFlag() const { return usage_; }
  void SetUsageFlag(int flag) { usage_ = flag; }
  int GetCatalog() const { return catalog_; }
  void SetCatalog(int catalog) { catalog_ = catalog; }
  void SetElevation(double elevation) override;

  void TransformBy(const AcGeMatrix3d& m) override;
  void dxfOut(AcDbDxfFiler* filer) const;
  bool dxfIn(AcDbDxfFiler* filer);
  bool operator==(const TWallData& o) const;

 private:
  double width_[2] = {120.0, 120.0};
  double height_ = 3000.0;
  bool insulate_[2] = {false, false};
  double insulateThick_[2] = {0.0, 0.0};
  int style_ = kBrick;
  int usage_ = 0;
  int catalog_ = kCatalogOrdinary;
};

// The material word of a wall style, empty for a code without one.
const wchar_t* WallMaterialText(int style);

class TDbWall : public TDbQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbWall);
  TDbWall() = default;
  TWallData& GetWallData() { return data_; }
  const TWallData& GetWallData() const { return data_; }
  int GetCatalog() const { return data_.GetCatalog(); }
  double GetHeight() const { return data_.GetHeight(); }
  void SetHeight(double height);
  TEntityData* GetData() override { return &data_; }

  // Whether the wall takes the opening: its centre within half the wall's
  // thickness of the baseline (in plan) and its whole width between the
  // wall's ends along the baseline, an arc wall measured along its arc.
  bool CanInsertOpening(const TDbOpening& opening) const;
  // Takes the opening (in a drawing, open for write) into this wall (open
  // for write) when it fits: the wall lists the opening and the opening
  // names the wall. False, and nothing changed, when it does not fit.
  bool InsertOpening(TDbOpening& opening);
  // The openings the wall holds, in the order they were inserted.
  const std::vector<AcDbObjectId>& GetOpenings() const { return openings_; }

  const wchar_t* GetDefaultLayerName() const override;
  CString GetXmlText(const AcGeMatrix3d& transform) const override;
  void GetObjInfo(TObjInfoList& list) const override;

  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 protected:
  TWallData data_;
  std::vector<AcDbObjectId> openings_;
};

// Opens the wall and the opening for write and inserts the opening into
// the wall (TDbWall::InsertOpening). False when either does not open as
// its kind or the wall does not take the opening.
bool InsertOpeningInWall(const AcDbObjectId& wallId, const AcDbObjectId& openingId);

// A curtain wall: a wall baseline with a grid of cells (rows and columns
// of given heights and widths) and a frame.
class TDbCurtainWall : public TDbQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbCurtainWall);
  TDbCurtainWall();
  TWallData& GetWallData() { return data_; }
  const TWallData& GetWallData() const { return data_; }
  TEntityData* GetData() override { return &data_; }
  // Frame size.
  double GetColV() const { return colV_; }
  void SetColV(double value) { colV_ = value; }
  int GetRowNum() const { return rowNum_; }
  void SetRowNum(int n) { rowNum_ = static_cast<unsigned char>(n); }
  int GetColNum() const { return colNum_; }
  void SetColNum(int n) { colNum_ = static_cast<unsigned char>(n); }
  TDPtrList<double>& GetRowHeights() { return rowHeights_; }
  const TDPtrList<double>& GetRowHeights() const { return rowHeights_; }
  TDPtrList<double>& GetColWidths() { return colWidths_; }
  const TDPtrList<double>& GetColWidths() const { return colWidths_; }
  int GetTopRow() const { return topRow_; }
  void SetTopRow(int v) { topRow_ = v; }
  int GetBotRow() const { return botRow_; }
  void SetBotRow(int v) { botRow_ = v; }
  int GetRowAverage() const { return rowAverage_; }
  void SetRowAverage(int v) { rowAverage_ = v; }
  int GetColAverage() const { return colAverage_; }
  void SetColAverage(int v) { colAverage_ = v; }
  AcDbObjectId Get3DGlassLayer() const { return glassLayer_; }
  void Set3DGlassLayer(const AcDbObjectId& id) { glassLayer_ = id; }
  // Mullions: their width is the frame size (GetColV), their depth across
  // the wall; the alignment of the mullions with the baseline (0 on one
  // side, 1 on the other, 2 centred) and the flags (bit value 2: the
  // sides are swapped).
  double GetMullionDepth() const { return mullionDepth_; }
  void SetMullionDepth(double depth) { mullionDepth_ = depth; }
  int GetAlignMode() const { return alignMode_; }
  void SetAlignMode(int mode) { alignMode_ = mode; }
  int GetWallFlag() const { return wallFlag_; }
  void SetWallFlag(int flag) { wallFlag_ = flag; }

  const wchar_t* GetDefaultLayerName() const override;
  CString GetXmlText(const AcGeMatrix3d& transform) const override;

  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 private:
  TWallData data_;
  double colV_ = 100.0;
  unsigned char rowNum_ = 0, colNum_ = 0;
  TDPtrList<double> rowHeights_, colWidths_;
  int topRow_ = 1, botRow_ = 1, rowAverage_ = 1, colAverage_ = 1;
  AcDbObjectId glassLayer_;
  double mullionDepth_ = 100.0;
  int alignMode_ = 2, wallFlag_ = 0;
};

// A room: a closed outline with a kind, a name text and an area text.
class TDbSpace : public TDbQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbSpace);
  // Kinds of space; rooms (kind 2) are written with their inner outline.
  enum { kKindArea = 1, kKindRoom = 2 };

  int GetKind() const { return kind_; }
  void SetKind(int kind) { kind_ = kind; }
  const QZGePoly2D& GetOutlinePoly() const { return outline_; }
  bool GetOutline(QZGePoly2D& outline) const override;
  bool SetOutline(const QZGePoly2D& outline, const TADSGePoint3d& normal) override;
  const TADSGePoint3d& GetNormal() const { return normal_; }
  double GetAreaThick() const { return areaThick_; }
  void SetAreaThick(double t) { areaThick_ = t; }
  const CString& GetName() const { return name_; }
  void SetName(const CString& name) { name_ = name; }
  AcDbObjectId GetNameTextStyle() const { return nameStyle_; }
  void SetNameTextStyle(const AcDbObjectId& id) { nameStyle_ = id; }
  int GetAreaTextFlag() const { return areaTextFlag_; }
  void SetAreaTextFlag(int flag) { areaTextFlag_ = flag; }
  const CString& GetAreaText() const { return areaText_; }
  void SetAreaText(const CString& text) { areaText_ = text; }
  const TADSGePoint3d& GetLabelPosition() const { return labelPosition_; }
  void SetLabelPosition(const TADSGePoint3d& p) { labelPosition_ = p; }
  int GetShowOutline() const { return showOutline_; }
  void SetShowOutline(int show) { showOutline_ = show; }
  int GetDimArea() const { return dimArea_; }
  void SetDimArea(int dim) { dimArea_ = dim; }
  // The area-dimension mode and the display flags (bit 2: label placed).
  int GetAreaMode() const { return areaMode_; }
  void SetAreaMode(int mode) { areaMode_ = mode; }
  unsigned char GetFlags() const { return flags_; }
  void SetFlags(unsigned char flags) { flags_ = flags; }
  // Area enclosed by the outline (drawing units squared).
  double GetArea() const;

  const wchar_t* GetDefaultLayerName() const override;
  CString GetXmlText(const AcGeMatrix3d& transform) const override;

  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 private:
  int kind_ = kKindRoom;
  QZGePoly2D outline_;
  TADSGePoint3d normal_{0, 0, 1};
  double areaThick_ = 0.0;
  CString name_;
  AcDbObjectId nameStyle_;
  int areaTextFlag_ = 0;
  CString areaText_;
  TADSGePoint3d labelPosition_;
  int showOutline_ = 0, dimArea_ = 0, areaMode_ = 0;
  unsigned char flags_ = 0;
};

// The labels of axes: per axis its segment and its label text.
class TDbAxisLabelSet : public TDbQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbAxisLabelSet);
  struct Axis {
    QZGeCurveSegment segment;
    int kind = 0;
    CString text;
    int visible = 1;
  };

  int GetAxisNum() const { return static_cast<int>(axes_.size()); }
  const QZGeCurveSegment& GetAxis(int i) const { return axes_.at(static_cast<size_t>(i)).segment; }
  const CString& GetText(int i) const { return axes_.at(static_cast<size_t>(i)).text; }
  int AddAxis(const QZGeCurveSegment& segment, int kind, const CString& text, int visible);
  AcDbObjectId GetTextStyleId() const { return textStyle_; }
  void SetTextStyleId(const AcDbObjectId& id) { textStyle_ = id; }
  AcDbObjectId GetTextLayerId() const { return textLayer_; }
  void SetTextLayerId(const AcDbObjectId& id) { textLayer_ = id; }
  int GetSortAuto() const { return sortAuto_; }
  void SetSortAuto(int on) { sortAuto_ = on; }
  bool IsSideHidden(int side) const { return hidden_[side ? 1 : 0]; }
  void HideSide(int side, int hide) { hidden_[side ? 1 : 0] = hide != 0; }
  double GetLeaderLen(int side) const { return leader_[side ? 1 : 0]; }
  void SetLeaderLen(int side, double length, int flag) {
    leader_[side ? 1 : 0] = length;
    leaderFlag_[side ? 1 : 0] = flag;
  }

  const wchar_t* GetDefaultLayerName() const override;
  CString GetXmlText(const AcGeMatrix3d& transform) const override;

  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 private:
  std::vector<Axis> axes_;
  AcDbObjectId textStyle_, textLayer_;
  int sortAuto_ = 1;
  bool hidden_[2] = {false, false};
  double leader_[2] = {0.0, 0.0};
  int leaderFlag_[2] = {0, 0};
};

// A kernel text: one line at a position, height and rotation.
class TDbText : public TDbQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbText);
  const CString& GetText() const { return text_; }
  void SetText(const CString& text) { text_ = text; }
  const TADSGePoint3d& GetPosition() const { return position_; }
  void SetPosition(const TADSGePoint3d& p) { position_ = p; }
  double GetHeight() const { return height_; }
  void SetHeight(double h) { height_ = h; }
  double GetRotation() const { return rotation_; }
  void SetRotation(double r) { rotation_ = r; }
  AcDbObjectId GetTextStyleId() const { return style_; }
  void SetTextStyleId(const AcDbObjectId& id) { style_ = id; }

  const wchar_t* GetDefaultLayerName() const override;
  CString GetXmlText(const AcGeMatrix3d& transform) const override;

  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 private:
  CString text_;
  TADSGePoint3d position_;
  double height_ = 350.0, rotation_ = 0.0;
  AcDbObjectId style_;
};
