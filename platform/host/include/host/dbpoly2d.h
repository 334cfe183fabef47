#pragma once
// The 2-D polyline of the older kind: its vertices (VERTEX records followed
// by SEQEND in a drawing file) lie in the plane of its normal at its
// elevation, with bulges and widths.
#include "host/dbents.h"

namespace AcDb {
enum Poly2dType { k2dSimplePoly = 0, k2dFitCurvePoly = 1, k2dQuadSplinePoly = 2, k2dCubicSplinePoly = 3 };
}  // namespace AcDb

class AcDb2dPolyline : public AcDbCurve {
  ACRX_DECLARE_MEMBERS(AcDb2dPolyline);

 public:
  struct Vertex {
    AcGePoint3d position;  // in the polyline's plane (z: the elevation)
    double startWidth = 0, endWidth = 0, bulge = 0;
    int flags = 0;        // of the VERTEX record (1 curve-fit, 8 spline-fit, 16 spline frame)
    uint64_t handle = 0;  // the VERTEX record's handle in the file
  };

  AcDb2dPolyline() = default;
  AcDb2dPolyline(AcDb::Poly2dType type, const AcGePoint3dArray& vertices, double elevation = 0, bool closed = false,
                 double defStartWidth = 0, double defEndWidth = 0, const AcGeDoubleArray* bulges = nullptr);

  AcDb::Poly2dType polyType() const;
  double elevation() const { return elevation_; }
  double thickness() const { return thickness_; }
  AcGeVector3d normal() const { return normal_; }
  double defaultStartWidth() const { return defStart_; }
  double defaultEndWidth() const { return defEnd_; }
  void makeClosed() { flags_ |= 1; }
  void makeOpen() { flags_ &= ~1; }
  int numVerts() const { return static_cast<int>(verts_.size()); }
  const Vertex& vertexAt(int i) const { return verts_.at(static_cast<size_t>(i)); }
  Acad::ErrorStatus setWidthsAt(int i, double startWidth, double endWidth);

  bool isClosed() const override { return (flags_ & 1) != 0; }
  Acad::ErrorStatus getStartParam(double& p) const override;
  Acad::ErrorStatus getEndParam(double& p) const override;
  Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& p) const override;
  Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend = false) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus copyFrom(const AcRxObject* other) override;

  // The same shape as a lightweight polyline (non-resident, the caller's).
  AcDbPolyline* lightweightCopy() const;

 private:
  friend class DxfWriter;
  friend class DxfReader;
  friend class AcDbDatabase;
  friend class AcDbPolyline;
  std::vector<Vertex> verts_;
  int flags_ = 0;  // 1 closed, 2 curve-fit, 4 spline-fit (the POLYLINE's 70)
  int curveType_ = 0;  // 75: 5 quadratic, 6 cubic B-spline
  double elevation_ = 0, thickness_ = 0, defStart_ = 0, defEnd_ = 0;
  AcGeVector3d normal_{0, 0, 1};
  uint64_t seqend_ = 0;
};
