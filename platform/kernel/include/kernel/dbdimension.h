#pragma once
// The kernel's dimension: a chain of linear dimensions along a rotation,
// or an arc-length or angular dimension about an arc.
#include <vector>

#include "kernel/dbplainentity.h"

class TDbDimension2 : public TDbPlainQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbDimension2);
  TDbDimension2() = default;

  // Kept by the style's name, which survives the drawing file.
  void SetStyleId(const AcDbObjectId& style);
  const CString& GetStyleName() const { return style_; }
  // The distance from the measured points to the dimension line, kept as
  // given (the flags are the library's).
  void SetDist2DimLine(double distance, int) { dist_ = distance; }
  double GetDist2DimLine(int) const { return dist_; }
  void SetLocation(const TADSGePoint3d& p) { location_ = p; }
  const TADSGePoint3d& GetLocation() const { return location_; }
  // A segment of that length after the last (the chain's next
  // dimension; an arc dimension's one arc).
  void AppendSegment(double length, int) { segments_.push_back(length); }
  const std::vector<double>& GetSegments() const { return segments_; }
  // A measured point after the first of an arc dimension.
  void AddSegment(const TADSGePoint3d& p) { points_.push_back(p); }
  const std::vector<TADSGePoint3d>& GetPoints() const { return points_; }
  void SetRotation(double angle) { rotation_ = angle; }
  double GetRotation() const { return rotation_; }
  void SetFixLinePos(const TADSGePoint3d& p) { fixLine_ = p; }
  const TADSGePoint3d& GetFixLinePos() const { return fixLine_; }
  // The first measured point (of an arc dimension too).
  void SetDimLinePos(const TADSGePoint3d& p) { dimLine_ = p; }
  const TADSGePoint3d& GetDimLinePos() const { return dimLine_; }
  void SetAssociate(int associate) { associate_ = associate; }
  void SetAngular(int angular) { angular_ = angular; }
  int IsAngular() const { return angular_; }
  void SetDimArcLen(int arcLength) { arcLength_ = arcLength; }
  int IsDimArcLen() const { return arcLength_; }
  void SetDimChord(int chord) { chord_ = chord; }
  // The measured arc: its centre and radius; the dimension arc's radius.
  void SetObjCenter(const TADSGePoint3d& c) { center_ = c; }
  const TADSGePoint3d& GetObjCenter() const { return center_; }
  void SetObjRadius(double r) { objRadius_ = r; }
  double GetObjRadius() const { return objRadius_; }
  void SetDimRadius(double r) { dimRadius_ = r; }
  double GetDimRadius() const { return dimRadius_; }
  bool IsArcDimension() const { return angular_ || arcLength_; }

  // The location, then the middle of the dimension line (of a chain) or of
  // the dimension arc.
  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& points) const override;
  // Stretch point 1 moves the dimension line: a chain's by the offset, an
  // arc dimension's to the radius the moved point has.
  Acad::ErrorStatus moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
  Acad::ErrorStatus moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    return moveStretchPointsAt(indices, offset);
  }
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

  const wchar_t* GetDefaultLayerName() const override;
  // QRN_DIMENSION2 as the import reads it: the type and the measured
  // points again (a chain's from its segments along the rotation).
  CString GetXmlText(const AcGeMatrix3d& transform) const override;

 private:
  // The measured points in order.
  std::vector<TADSGePoint3d> Measured() const;

  CString style_;
  double dist_ = 0.0;
  TADSGePoint3d location_, fixLine_, dimLine_, center_;
  std::vector<double> segments_;
  std::vector<TADSGePoint3d> points_;
  double rotation_ = 0.0, objRadius_ = 0.0, dimRadius_ = 0.0;
  int associate_ = 0, angular_ = 0, arcLength_ = 0, chord_ = 0;
};

// The dimension style of a kind (1 linear, 2 arc and angular), made on
// first use with the plot scale as its scale.
AcDbObjectId InitDimStyle(int kind, AcDbDatabase* database = nullptr);
