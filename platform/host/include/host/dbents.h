#pragma once
// Entities: the common entity, curves (lines, arcs, circles, polylines,
// splines), points, texts, block references with attributes.
#include <memory>
#include <string>
#include <string_view>

#include "host/acdb.h"

// A flag, not the corner values, tells whether the box holds anything, so test isEmpty before
// reading the corners.
class AcDbExtents {
 public:
  AcDbExtents();
  // The corners are taken as given and not sorted; the caller must pass the smaller value first on
  // each axis.
  AcDbExtents(const AcGePoint3d& min, const AcGePoint3d& max) : min_(min), max_(max), empty_(false) {}
  AcGePoint3d minPoint() const { return min_; }
  AcGePoint3d maxPoint() const { return max_; }
  bool isEmpty() const { return empty_; }
  void addPoint(const AcGePoint3d& p);
  void addExt(const AcDbExtents& e);
  // The box of the transformed corners.
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m);
  // Replaces the box instead of growing it, and marks it as filled even when both corners
  // coincide.
  void set(const AcGePoint3d& min, const AcGePoint3d& max) { min_ = min; max_ = max; empty_ = false; }

 private:
  AcGePoint3d min_, max_;
  bool empty_ = true;
};

namespace host {
// A layer or linetype name as entities hold it. The names in use are kept
// once for the process (as many as kPooled), so that each entity holds a
// pointer and not a string of its own; names beyond are held as copies.
class SharedName {
 public:
  SharedName() = default;
  explicit SharedName(std::wstring_view s) { assign(s); }
  // Delegates to the assignment after the members have been set to null. A copy constructor has to
  // be written out because the unique_ptr member rules out the implicit one.
  SharedName(const SharedName& o) { *this = o; }
  SharedName& operator=(const SharedName& o);
  SharedName& operator=(std::wstring_view s) {
    assign(s);
    return *this;
  }
  // Looks in the pool pointer first, then the private copy, and falls back to the shared empty
  // string, so the result can be used without a null test. A reference to a private copy is tied
  // to this object and must not outlive it.
  const std::wstring& str() const { return shared_ ? *shared_ : own_ ? *own_ : Empty(); }
  const wchar_t* c_str() const { return str().c_str(); }
  operator std::wstring_view() const { return str(); }
  // 4096 names of 64 characters are 262144 characters: 1 MB with a four-byte wchar_t, half of that
  // with a two-byte one, string overhead aside.
  static constexpr size_t kPooled = 4096, kPooledLength = 64;  // at most about 1 MB for the process

 private:
  static const std::wstring& Empty();
  void assign(std::wstring_view s);
  const std::wstring* shared_ = nullptr;  // in the pool, never freed
  std::unique_ptr<std::wstring> own_;
};
}  // namespace host

class AcDbEntity : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbEntity);

 public:
  // Returns the owner as it stands without checking that it is a block; an attribute is owned by
  // its block reference.
  AcDbObjectId blockId() const { return ownerId(); }
  // Do not keep the pointer across a layer change or past the entity's life: a name outside the
  // pool is stored in the entity itself.
  const wchar_t* layer() const { return layer_.c_str(); }
  AcDbObjectId layerId() const;
  Acad::ErrorStatus setLayer(const wchar_t* name);
  Acad::ErrorStatus setLayer(AcDbObjectId layerId);
  int colorIndex() const { return color_; }  // 256 by layer, 0 by block
  Acad::ErrorStatus setColorIndex(int c);
  const wchar_t* linetype() const { return linetype_.c_str(); }
  Acad::ErrorStatus setLinetype(const wchar_t* name);
  double linetypeScale() const { return ltscale_; }
  // Stored unchecked, as are the line weight and visibility, so eOk here does not mean that the
  // value was found valid.
  Acad::ErrorStatus setLinetypeScale(double s) { ltscale_ = s; return Acad::eOk; }
  int lineWeight() const { return lineWeight_; }
  Acad::ErrorStatus setLineWeight(int w) { lineWeight_ = w; return Acad::eOk; }
  bool visibility() const { return visible_; }
  Acad::ErrorStatus setVisibility(bool v) { visible_ = v; return Acad::eOk; }
  // Layer, colour, linetype, scale, weight and visibility of another entity
  // (or of the database's defaults).
  Acad::ErrorStatus setPropertiesFrom(const AcDbEntity* other);
  void setDatabaseDefaults(AcDbDatabase* db = nullptr);

  virtual Acad::ErrorStatus transformBy(const AcGeMatrix3d& m);
  // A transformed copy (non-resident); the caller owns it.
  virtual Acad::ErrorStatus getTransformedCopy(const AcGeMatrix3d& m, AcDbEntity*& copy) const;
  virtual Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const;
  virtual Acad::ErrorStatus getGripPoints(AcGePoint3dArray& points, AcDbIntArray& osnapModes,
                                          AcDbIntArray& geomIds) const;
  // A class that declares the three-array form hides this one by C++ name lookup; call it through
  // an AcDbEntity reference or pointer there.
  Acad::ErrorStatus getGripPoints(AcGePoint3dArray& points) const;
  // The positions in this array are the indices that moveStretchPointsAt takes, so the order of
  // the points is a contract between the two functions.
  virtual Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& points) const;
  // Moves the stretch points of the given indices by `offset`.
  virtual Acad::ErrorStatus moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset);
  // Simpler entities (non-resident, owned by the caller) that make this one up.
  virtual Acad::ErrorStatus explode(AcDbVoidPtrArray& entities) const;
  bool isHighlighted() const { return highlighted_; }
  // Sets the flag and does nothing else; highlighting is not part of the copied properties listed
  // for setPropertiesFrom.
  Acad::ErrorStatus highlight() { highlighted_ = true; return Acad::eOk; }
  Acad::ErrorStatus unhighlight() { highlighted_ = false; return Acad::eOk; }
  // Draws nothing, and recordGraphicsModified below does nothing either; their eOk is no sign that
  // the screen was updated.
  Acad::ErrorStatus draw() { return Acad::eOk; }
  Acad::ErrorStatus recordGraphicsModified(bool = true) { return Acad::eOk; }

  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  // Copied from a common default, so an entity has a layer and a linetype name before a setter or
  // setDatabaseDefaults runs.
  host::SharedName layer_ = DefaultLayer();
  int color_ = 256;
  host::SharedName linetype_ = DefaultLinetype();
  double ltscale_ = 1.0;
  int lineWeight_ = -1;
  bool visible_ = true;
  bool highlighted_ = false;
  bool paperSpace_ = false;
  DxfGroups extra_;  // common fields the host does not model (true colour, ...), kept
  static const host::SharedName& DefaultLayer();
  static const host::SharedName& DefaultLinetype();
};

// A curve is addressed by a parameter whose unit depends on the class: radians for circles and
// arcs, one unit per segment for polylines. Do not treat a parameter as a length; convert it with
// getDistAtParam and getParamAtDist.
class AcDbCurve : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbCurve);

 public:
  virtual bool isClosed() const { return false; }
  virtual bool isPeriodic() const { return false; }
  virtual Acad::ErrorStatus getStartParam(double& p) const { p = 0; return Acad::eOk; }
  // Writes 0 but reports failure, so test the status before using p. A curve class has to override
  // this to have a usable range.
  virtual Acad::ErrorStatus getEndParam(double& p) const { p = 0; return Acad::eNotApplicable; }
  // The base has no shape. Line, circle, polyline and spline supply their own version, and the arc
  // inherits the circle's because both measure angles in the same plane.
  virtual Acad::ErrorStatus getPointAtParam(double, AcGePoint3d&) const { return Acad::eNotApplicable; }
  // The derivative is not a unit vector. On a circle of radius 5, whose parameter is in radians,
  // its length is 5; normalize it when only the direction matters.
  virtual Acad::ErrorStatus getFirstDeriv(double param, AcGeVector3d& d) const;
  // None of the curve classes below overrides this or getEndPoint, so a change in the base affects
  // them all.
  virtual Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const;
  virtual Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const;
  virtual Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& p, double& param) const;
  // The length along the curve from its start to param; getParamAtDist goes the other way, so an
  // override of one has to agree with the other.
  virtual Acad::ErrorStatus getDistAtParam(double param, double& dist) const;
  virtual Acad::ErrorStatus getParamAtDist(double dist, double& param) const;
  Acad::ErrorStatus getDistAtPoint(const AcGePoint3d& p, double& dist) const;
  Acad::ErrorStatus getPointAtDist(double dist, AcGePoint3d& p) const;
  // With extend false the answer stays on the curve; true lets it lie on the curve's continuation,
  // such as beyond the ends of a line.
  virtual Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend = false) const;
  // Pieces between the given parameters (or points on the curve), owned by the caller.
  virtual Acad::ErrorStatus getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& curves) const;
  Acad::ErrorStatus getSplitCurves(const AcGePoint3dArray& points, AcDbVoidPtrArray& curves) const;
  // Curves at `dist` to the side (positive: right of the direction of travel
  // for lines, outwards for arcs and circles), owned by the caller.
  virtual Acad::ErrorStatus getOffsetCurves(double dist, AcDbVoidPtrArray& curves) const;
  virtual Acad::ErrorStatus getArea(double& area) const;
  // Line and spline rely on this version; circle, arc and polyline replace it with their own.
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;

 protected:
  // A piece of the curve between two parameters (non-resident); null when
  // the curve cannot be cut there.
  virtual AcDbCurve* subCurve(double from, double to) const;
  // Points along the curve for extents, areas and numeric searches.
  virtual void sample(std::vector<AcGePoint3d>& points, std::vector<double>& params, int perUnit = 64) const;
};

// The end points are stored as given, with no check that they differ, so code that divides by the
// length or needs a direction has to handle a zero-length line.
class AcDbLine : public AcDbCurve {
  ACRX_DECLARE_MEMBERS(AcDbLine);

 public:
  AcDbLine() = default;
  AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end) : start_(start), end_(end) {}
  AcGePoint3d startPoint() const { return start_; }
  AcGePoint3d endPoint() const { return end_; }
  Acad::ErrorStatus setStartPoint(const AcGePoint3d& p) { start_ = p; return Acad::eOk; }
  Acad::ErrorStatus setEndPoint(const AcGePoint3d& p) { end_ = p; return Acad::eOk; }
  AcGeVector3d normal() const { return normal_; }
  // Keeps n at the length given, whereas the circle and the polyline normalize theirs; pass a unit
  // vector if later code expects one.
  Acad::ErrorStatus setNormal(const AcGeVector3d& n) { normal_ = n; return Acad::eOk; }
  double thickness() const { return thickness_; }
  Acad::ErrorStatus setThickness(double t) { thickness_ = t; return Acad::eOk; }

  Acad::ErrorStatus getEndParam(double& p) const override;
  Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& p) const override;
  Acad::ErrorStatus getFirstDeriv(double param, AcGeVector3d& d) const override;
  Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& p, double& param) const override;
  Acad::ErrorStatus getDistAtParam(double param, double& dist) const override;
  Acad::ErrorStatus getParamAtDist(double dist, double& param) const override;
  Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend = false) const override;
  Acad::ErrorStatus getOffsetCurves(double dist, AcDbVoidPtrArray& curves) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGripPoints(AcGePoint3dArray& points, AcDbIntArray& osnapModes, AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 protected:
  AcDbCurve* subCurve(double from, double to) const override;

 private:
  AcGePoint3d start_, end_;
  AcGeVector3d normal_{0, 0, 1};
  double thickness_ = 0;
};

// Circle and arc share the centre, radius and plane; parameters are angles
// (radians) measured in the entity's plane.
class AcDbCircle : public AcDbCurve {
  ACRX_DECLARE_MEMBERS(AcDbCircle);

 public:
  AcDbCircle() = default;
  // The normal is brought to unit length here, but the radius is stored directly without going
  // through setRadius and its status, so the caller answers for its value.
  AcDbCircle(const AcGePoint3d& center, const AcGeVector3d& normal, double radius)
      : center_(center), normal_(normal.normal()), radius_(radius) {}
  AcGePoint3d center() const { return center_; }
  Acad::ErrorStatus setCenter(const AcGePoint3d& c) { center_ = c; return Acad::eOk; }
  double radius() const { return radius_; }
  Acad::ErrorStatus setRadius(double r);
  AcGeVector3d normal() const { return normal_; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n) { normal_ = n.normal(); return Acad::eOk; }
  double thickness() const { return thickness_; }
  Acad::ErrorStatus setThickness(double t) { thickness_ = t; return Acad::eOk; }
  // A radius of 5 gives about 31.416. An arc inherits this and still gets the full circle; use
  // length() for the arc itself.
  double circumference() const { return 2 * M_PI * radius_; }

  bool isClosed() const override { return true; }
  bool isPeriodic() const override { return true; }
  // The start parameter is the base's 0, so both ends of the range name the same point. Code that
  // steps through the range should leave one of them out to avoid a duplicate.
  Acad::ErrorStatus getEndParam(double& p) const override { p = 2 * M_PI; return Acad::eOk; }
  Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& p) const override;
  Acad::ErrorStatus getFirstDeriv(double param, AcGeVector3d& d) const override;
  Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& p, double& param) const override;
  Acad::ErrorStatus getDistAtParam(double param, double& dist) const override;
  Acad::ErrorStatus getParamAtDist(double dist, double& param) const override;
  Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend = false) const override;
  // As positive is outwards, a circle of radius 5 gives radius 7 for a dist of 2 and radius 3 for
  // -2; at -5 no circle is left.
  Acad::ErrorStatus getOffsetCurves(double dist, AcDbVoidPtrArray& curves) const override;
  Acad::ErrorStatus getArea(double& area) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  // A circle holds a single radius, so unequal scaling within its plane has no exact circle as its
  // result; check the returned status.
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGripPoints(AcGePoint3dArray& points, AcDbIntArray& osnapModes, AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 protected:
  // A piece of a circle is an arc, which is why the result is typed as a curve and not as a
  // circle.
  AcDbCurve* subCurve(double from, double to) const override;
  // The plane's x and y axes (the arbitrary axis rule).
  void axes(AcGeVector3d& x, AcGeVector3d& y) const;
  // Angle of a point in the plane.
  double angleOf(const AcGePoint3d& p) const;

  // Protected because the arc builds on the same centre, plane and radius; a change to their
  // meaning affects both classes.
  AcGePoint3d center_;
  AcGeVector3d normal_{0, 0, 1};
  double radius_ = 0;
  double thickness_ = 0;
};

class AcDbArc : public AcDbCircle {
  ACRX_DECLARE_MEMBERS(AcDbArc);

 public:
  AcDbArc() = default;
  AcDbArc(const AcGePoint3d& center, double radius, double startAngle, double endAngle);
  AcDbArc(const AcGePoint3d& center, const AcGeVector3d& normal, double radius, double startAngle, double endAngle);
  double startAngle() const { return start_; }
  double endAngle() const { return end_; }
  Acad::ErrorStatus setStartAngle(double a);
  Acad::ErrorStatus setEndAngle(double a);
  double totalAngle() const;
  // Works with the angle in radians: a quarter turn at radius 10 gives 1.5708 x 10 = 15.708.
  double length() const { return totalAngle() * radius_; }

  // Overrides the circle's answer, as isPeriodic does next; without them callers would treat the
  // arc as a full loop.
  bool isClosed() const override { return false; }
  bool isPeriodic() const override { return false; }
  // The range begins at the start angle, not at 0, so read it before stepping along an arc.
  Acad::ErrorStatus getStartParam(double& p) const override { p = start_; return Acad::eOk; }
  // Adds the sweep to the start instead of returning end_, which keeps the range increasing when
  // the arc crosses angle 0. An arc that starts at 3pi/2 and sweeps pi ends at parameter 5pi/2,
  // although its end angle may read pi/2.
  Acad::ErrorStatus getEndParam(double& p) const override { p = start_ + totalAngle(); return Acad::eOk; }
  // The answer has to fit the arc's own range. On an arc from 3pi/2 with a sweep of pi, the point
  // at angle pi/2 has parameter 5pi/2, a value outside the circle's range of 0 to 2pi.
  Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& p, double& param) const override;
  // Distance counts from the start angle. For radius 10 and an arc from pi/2 to pi, parameter pi
  // lies at 15.708, not at 31.416.
  Acad::ErrorStatus getDistAtParam(double param, double& dist) const override;
  Acad::ErrorStatus getParamAtDist(double dist, double& param) const override;
  Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend = false) const override;
  Acad::ErrorStatus getOffsetCurves(double dist, AcDbVoidPtrArray& curves) const override;
  Acad::ErrorStatus getArea(double& area) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGripPoints(AcGePoint3dArray& points, AcDbIntArray& osnapModes, AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 protected:
  AcDbCurve* subCurve(double from, double to) const override;

 private:
  double start_ = 0, end_ = 0;
  double startRead_ = 0, endRead_ = 0;  // degrees as the file gave them
};

// Lightweight polyline: 2-D vertices in its plane (elevation, normal) with
// bulges (tan of a quarter of the segment's included angle) and widths.
class AcDbPolyline : public AcDbCurve {
  ACRX_DECLARE_MEMBERS(AcDbPolyline);

 public:
  AcDbPolyline() = default;
  // Reserves memory only: numVerts() is still 0 afterwards, and the vertices must be added with
  // addVertexAt.
  explicit AcDbPolyline(unsigned int numVertices) { verts_.reserve(numVertices); }
  // The width defaults are -1, which is no real width, so leaving them out can be told from
  // passing 0.
  Acad::ErrorStatus addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge = 0, double startWidth = -1,
                                double endWidth = -1);
  Acad::ErrorStatus removeVertexAt(unsigned int index);
  unsigned int numVerts() const { return static_cast<unsigned>(verts_.size()); }
  Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint2d& pt) const;
  Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint3d& pt) const;
  Acad::ErrorStatus setPointAt(unsigned int index, const AcGePoint2d& pt);
  Acad::ErrorStatus getBulgeAt(unsigned int index, double& bulge) const;
  Acad::ErrorStatus setBulgeAt(unsigned int index, double bulge);
  Acad::ErrorStatus getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const;
  Acad::ErrorStatus setWidthsAt(unsigned int index, double startWidth, double endWidth);
  // Takes the shape, properties and (with transferId) the place and id in
  // the database of a 2-D polyline, which is deleted and nulled then; this
  // polyline stays open for write. eNotApplicable for spline-fit polylines.
  Acad::ErrorStatus convertFrom(AcDbEntity*& source, bool transferId = true);
  Acad::ErrorStatus getConstantWidth(double& w) const;
  Acad::ErrorStatus setConstantWidth(double w);
  double elevation() const { return elevation_; }
  // Shifts the whole polyline along its normal without touching the 2-D vertices.
  Acad::ErrorStatus setElevation(double e) { elevation_ = e; return Acad::eOk; }
  AcGeVector3d normal() const { return normal_; }
  // The vertices keep their plane coordinates, so changing the normal moves the shape in the
  // world.
  Acad::ErrorStatus setNormal(const AcGeVector3d& n) { normal_ = n.normal(); return Acad::eOk; }
  double thickness() const { return thickness_; }
  Acad::ErrorStatus setThickness(double t) { thickness_ = t; return Acad::eOk; }
  bool hasBulges() const;
  bool hasWidth() const;
  // Adds no vertex: the closing segment runs from the last vertex to the first. Repeating the
  // first point at the end as well would give that segment zero length.
  void setClosed(bool c) { closed_ = c; }
  bool isOnlyLines() const { return !hasBulges(); }
  // The empty case comes first because numVerts() - 1 is unsigned and would wrap round to a huge
  // number. Four vertices make 3 segments open and 4 closed; a single vertex makes 0 open and 1
  // closed.
  unsigned int numSegments() const { return verts_.empty() ? 0 : (closed_ ? numVerts() : numVerts() - 1); }

  bool isClosed() const override { return closed_; }
  // One unit per segment, starting at the base's 0: an open polyline of four vertices runs from 0
  // to 3, and a closed one to 4.
  Acad::ErrorStatus getEndParam(double& p) const override { p = numSegments(); return Acad::eOk; }
  Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& p) const override;
  Acad::ErrorStatus getFirstDeriv(double param, AcGeVector3d& d) const override;
  Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& p, double& param) const override;
  Acad::ErrorStatus getDistAtParam(double param, double& dist) const override;
  Acad::ErrorStatus getParamAtDist(double dist, double& param) const override;
  Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend = false) const override;
  Acad::ErrorStatus getOffsetCurves(double dist, AcDbVoidPtrArray& curves) const override;
  Acad::ErrorStatus getArea(double& area) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGripPoints(AcGePoint3dArray& points, AcDbIntArray& osnapModes, AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
  // Lines and arcs, one per segment.
  Acad::ErrorStatus explode(AcDbVoidPtrArray& entities) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

  struct Vertex {
    AcGePoint2d pt;
    // These values describe the segment that starts at this vertex. A half circle has bulge tan(45
    // degrees) = 1, a quarter circle tan(22.5 degrees), about 0.414; a negative bulge turns
    // clockwise. On an open polyline the last vertex starts no segment, so its bulge has no
    // visible effect.
    double bulge = 0, startWidth = 0, endWidth = 0;
  };

 protected:
  AcDbCurve* subCurve(double from, double to) const override;

 private:
  // Plane coordinates have meaning only together with elevation_ and normal_, so points must pass
  // through here or toPlane when they cross between the two systems. toPlane returns two
  // coordinates, so the height above the plane is lost.
  AcGePoint3d toWorld(const AcGePoint2d& p) const;
  AcGePoint2d toPlane(const AcGePoint3d& p) const;
  // Segment i as a line (bulge 0) or an arc in the plane.
  AcDbCurve* segment(unsigned int i) const;
  double segmentLength(unsigned int i) const;

  std::vector<Vertex> verts_;
  bool closed_ = false;
  double elevation_ = 0, thickness_ = 0, constWidth_ = 0;
  AcGeVector3d normal_{0, 0, 1};
};

// Spline by degree, knots and control points (weights optional), with the
// fit points it was made from kept for the file.
class AcDbSpline : public AcDbCurve {
  ACRX_DECLARE_MEMBERS(AcDbSpline);

 public:
  AcDbSpline() = default;
  // The lists have to match: a spline needs as many knots as control points plus degree plus 1, so
  // 4 control points of degree 3 need 8 knots. Weights are either empty or one per control point.
  AcDbSpline(int degree, bool rational, bool closed, bool periodic, const AcGePoint3dArray& controlPoints,
             const AcGeDoubleArray& knots, const AcGeDoubleArray& weights, double controlPtTol = 0, double knotTol = 0);
  // An interpolating spline through the fit points (degree 3 when possible).
  AcDbSpline(const AcGePoint3dArray& fitPoints, int order = 4, double fitTolerance = 0);
  // One less than the order that the fit-point constructor takes: order 4 is degree 3.
  int degree() const { return degree_; }
  int numControlPoints() const { return static_cast<int>(ctrl_.size()); }
  Acad::ErrorStatus getControlPointAt(int i, AcGePoint3d& p) const;
  int numFitPoints() const { return static_cast<int>(fit_.size()); }
  Acad::ErrorStatus getFitPointAt(int i, AcGePoint3d& p) const;
  Acad::ErrorStatus getNurbsData(int& degree, bool& rational, bool& closed, bool& periodic,
                                 AcGePoint3dArray& controlPoints, AcGeDoubleArray& knots, AcGeDoubleArray& weights,
                                 double& controlPtTol, double& knotTol) const;
  Acad::ErrorStatus setNurbsData(int degree, bool rational, bool closed, bool periodic,
                                 const AcGePoint3dArray& controlPoints, const AcGeDoubleArray& knots,
                                 const AcGeDoubleArray& weights, double controlPtTol = 0, double knotTol = 0);
  // Derived from the weights and not stored separately. An empty list means that the control
  // points weigh the same, so code that fills or clears weights_ also changes this answer.
  bool isRational() const { return !weights_.empty(); }

  bool isClosed() const override { return closed_; }
  bool isPeriodic() const override { return periodic_; }
  // The range of a spline comes from its knots and need not begin at 0, so ask for both ends
  // before stepping through it.
  Acad::ErrorStatus getStartParam(double& p) const override;
  Acad::ErrorStatus getEndParam(double& p) const override;
  Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& p) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGripPoints(AcGePoint3dArray& points, AcDbIntArray& osnapModes, AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus getOffsetCurves(double dist, AcDbVoidPtrArray& curves) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 protected:
  AcDbCurve* subCurve(double from, double to) const override;

 private:
  int degree_ = 3;
  bool closed_ = false, periodic_ = false;
  std::vector<AcGePoint3d> ctrl_, fit_;
  std::vector<double> knots_, weights_;
  AcGeVector3d normal_{0, 0, 1};
  int shapeFlags_ = -1;  // the planar (8) and linear (16) bits of 70 as read; -1 when not read
};

class AcDbPoint : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbPoint);

 public:
  AcDbPoint() = default;
  explicit AcDbPoint(const AcGePoint3d& p) : pos_(p) {}
  AcGePoint3d position() const { return pos_; }
  Acad::ErrorStatus setPosition(const AcGePoint3d& p) { pos_ = p; return Acad::eOk; }
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus getGripPoints(AcGePoint3dArray& points, AcDbIntArray& osnapModes, AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  AcGePoint3d pos_;
  AcGeVector3d normal_{0, 0, 1};
};

namespace AcDb {
// The values match the horizontal alignment numbers of DXF text, so they must not be renumbered or
// reordered. The vertical ones below follow the DXF numbers in the same way.
enum TextHorzMode { kTextLeft = 0, kTextCenter = 1, kTextRight = 2, kTextAlign = 3, kTextMid = 4, kTextFit = 5 };
enum TextVertMode { kTextBase = 0, kTextBottom = 1, kTextVertMid = 2, kTextTop = 3 };
}  // namespace AcDb

class AcDbText : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbText);

 public:
  AcDbText() = default;
  AcDbText(const AcGePoint3d& position, const wchar_t* text, AcDbObjectId style = AcDbObjectId(), double height = 0,
           double rotation = 0);
  AcGePoint3d position() const { return pos_; }
  Acad::ErrorStatus setPosition(const AcGePoint3d& p) { pos_ = p; return Acad::eOk; }
  AcGePoint3d alignmentPoint() const { return align_; }
  Acad::ErrorStatus setAlignmentPoint(const AcGePoint3d& p) { align_ = p; return Acad::eOk; }
  // Both modes must be at their default: left with bottom alignment already returns false.
  bool isDefaultAlignment() const { return hmode_ == AcDb::kTextLeft && vmode_ == AcDb::kTextBase; }
  // Points into the stored string, so it is invalid once the text is changed or destroyed;
  // textString() gives a copy that lasts.
  const wchar_t* textStringConst() const { return text_.c_str(); }
  wchar_t* textString() const;  // a copy the caller frees with free()
  // Null is accepted and stored as an empty text.
  Acad::ErrorStatus setTextString(const wchar_t* t) { text_ = t ? t : L""; return Acad::eOk; }
  double height() const { return height_; }
  Acad::ErrorStatus setHeight(double h) { height_ = h; return Acad::eOk; }
  double rotation() const { return rotation_; }
  Acad::ErrorStatus setRotation(double r) { rotation_ = r; return Acad::eOk; }
  double widthFactor() const { return width_; }
  Acad::ErrorStatus setWidthFactor(double w) { width_ = w; return Acad::eOk; }
  double oblique() const { return oblique_; }
  Acad::ErrorStatus setOblique(double o) { oblique_ = o; return Acad::eOk; }
  const wchar_t* textStyleName() const { return style_.c_str(); }
  AcDbObjectId textStyle() const;
  Acad::ErrorStatus setTextStyle(AcDbObjectId id);
  // Stores the name without checking that such a style exists; null selects "Standard".
  Acad::ErrorStatus setTextStyleName(const wchar_t* name) { style_ = name ? name : L"Standard"; return Acad::eOk; }
  AcDb::TextHorzMode horizontalMode() const { return hmode_; }
  Acad::ErrorStatus setHorizontalMode(AcDb::TextHorzMode m) { hmode_ = m; return Acad::eOk; }
  AcDb::TextVertMode verticalMode() const { return vmode_; }
  Acad::ErrorStatus setVerticalMode(AcDb::TextVertMode m) { vmode_ = m; return Acad::eOk; }
  AcGeVector3d normal() const { return normal_; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n) { normal_ = n.normal(); return Acad::eOk; }
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  // A box of the text's height and (width factor x height per character).
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus getGripPoints(AcGePoint3dArray& points, AcDbIntArray& osnapModes, AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 protected:
  // Text fields without the subclass markers (shared with attributes).
  void outTextFields(AcDbDxfFiler* filer, bool withVertMode) const;
  bool inTextField(const AcDbDxfGroup& g);

  AcGePoint3d pos_, align_;
  std::wstring text_;
  double height_ = 2.5, rotation_ = 0, width_ = 1, oblique_ = 0, thickness_ = 0;
  std::wstring style_ = L"Standard";
  AcDb::TextHorzMode hmode_ = AcDb::kTextLeft;
  AcDb::TextVertMode vmode_ = AcDb::kTextBase;
  AcGeVector3d normal_{0, 0, 1};
  int generation_ = 0;
  double rotationRead_ = 0, obliqueRead_ = 0;  // degrees as the file gave them
};

class AcDbAttributeDefinition : public AcDbText {
  ACRX_DECLARE_MEMBERS(AcDbAttributeDefinition);

 public:
  AcDbAttributeDefinition() = default;
  AcDbAttributeDefinition(const AcGePoint3d& position, const wchar_t* text, const wchar_t* tag, const wchar_t* prompt,
                          AcDbObjectId style = AcDbObjectId());
  const wchar_t* tagConst() const { return tag_.c_str(); }
  Acad::ErrorStatus setTag(const wchar_t* t) { tag_ = t ? t : L""; return Acad::eOk; }
  const wchar_t* promptConst() const { return prompt_.c_str(); }
  Acad::ErrorStatus setPrompt(const wchar_t* p) { prompt_ = p ? p : L""; return Acad::eOk; }
  bool isInvisible() const { return (flags_ & 1) != 0; }
  Acad::ErrorStatus setInvisible(bool v) { flags_ = v ? flags_ | 1 : flags_ & ~1; return Acad::eOk; }
  bool isConstant() const { return (flags_ & 2) != 0; }
  Acad::ErrorStatus setConstant(bool v) { flags_ = v ? flags_ | 2 : flags_ & ~2; return Acad::eOk; }
  uint16_t fieldLength() const { return fieldLength_; }
  Acad::ErrorStatus setFieldLength(uint16_t n) { fieldLength_ = n; return Acad::eOk; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  std::wstring tag_, prompt_;
  int flags_ = 0;
  uint16_t fieldLength_ = 0;  // 73
  int attributeType_ = 0;     // 71 of the later formats (1 single line), 0 when the file had none
};

class AcDbAttribute : public AcDbText {
  ACRX_DECLARE_MEMBERS(AcDbAttribute);

 public:
  AcDbAttribute() = default;
  AcDbAttribute(const AcGePoint3d& position, const wchar_t* text, const wchar_t* tag, AcDbObjectId style = AcDbObjectId());
  const wchar_t* tagConst() const { return tag_.c_str(); }
  Acad::ErrorStatus setTag(const wchar_t* t) { tag_ = t ? t : L""; return Acad::eOk; }
  bool isInvisible() const { return (flags_ & 1) != 0; }
  Acad::ErrorStatus setInvisible(bool v) { flags_ = v ? flags_ | 1 : flags_ & ~1; return Acad::eOk; }
  // Takes the definition's text, tag and placement, moved by the reference's transform.
  Acad::ErrorStatus setAttributeFromBlock(const AcDbAttributeDefinition* def, const AcGeMatrix3d& blockTransform);
  uint16_t fieldLength() const { return fieldLength_; }
  Acad::ErrorStatus setFieldLength(uint16_t n) { fieldLength_ = n; return Acad::eOk; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  std::wstring tag_;
  int flags_ = 0;
  uint16_t fieldLength_ = 0;  // 73
  int attributeType_ = 0;     // 71 of the later formats (1 single line), 0 when the file had none
};

namespace AcDbMTextAttach {}
class AcDbMText : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbMText);

 public:
  // Counts from 1, row by row and left to right, as DXF does. (value - 1) / 3 is the row and
  // (value - 1) % 3 the column: kMiddleRight is 6, which gives row 1 and column 2, both counted
  // from 0.
  enum AttachmentPoint {
    kTopLeft = 1, kTopCenter, kTopRight, kMiddleLeft, kMiddleCenter, kMiddleRight, kBottomLeft, kBottomCenter, kBottomRight
  };
  AcGePoint3d location() const { return loc_; }
  Acad::ErrorStatus setLocation(const AcGePoint3d& p) { loc_ = p; return Acad::eOk; }
  // The raw string with its formatting codes; use text() to compare or show what a reader sees.
  const wchar_t* contents() const { return text_.c_str(); }
  Acad::ErrorStatus setContents(const wchar_t* t) { text_ = t ? t : L""; return Acad::eOk; }
  // The contents without formatting codes.
  std::wstring text() const;
  double textHeight() const { return height_; }
  Acad::ErrorStatus setTextHeight(double h) { height_ = h; return Acad::eOk; }
  double width() const { return width_; }
  Acad::ErrorStatus setWidth(double w) { width_ = w; return Acad::eOk; }
  // The class stores no angle, only dir_. setRotation and setDirection therefore govern the same
  // property, and the later call wins.
  double rotation() const;
  Acad::ErrorStatus setRotation(double r);
  AcGeVector3d direction() const { return dir_; }
  // Brought to unit length, but not checked against the normal; the caller has to pass a direction
  // that lies in the text's plane.
  Acad::ErrorStatus setDirection(const AcGeVector3d& d) { dir_ = d.normal(); return Acad::eOk; }
  AcGeVector3d normal() const { return normal_; }
  AttachmentPoint attachment() const { return attach_; }
  // The location stays where it is, so the text shifts around that fixed point when the attachment
  // changes.
  Acad::ErrorStatus setAttachment(AttachmentPoint a) { attach_ = a; return Acad::eOk; }
  const wchar_t* textStyleName() const { return style_.c_str(); }
  AcDbObjectId textStyle() const;
  Acad::ErrorStatus setTextStyle(AcDbObjectId id);
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus getGripPoints(AcGePoint3dArray& points, AcDbIntArray& osnapModes, AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  AcGePoint3d loc_;
  std::wstring text_;
  double height_ = 2.5, width_ = 0;
  AcGeVector3d dir_{1, 0, 0}, normal_{0, 0, 1};
  AttachmentPoint attach_ = kTopLeft;
  std::wstring style_ = L"Standard";
};

// Walks over a list of ids fixed at construction: attributes added later are not visited, and an
// id may belong to an object erased meanwhile. The usual loop is start, then objectId and step
// until done.
class AcDbObjectIterator {
 public:
  // Takes the list by value and moves it in, so passing a temporary costs no copy.
  explicit AcDbObjectIterator(std::vector<AcDbObjectId> ids) : ids_(std::move(ids)) {}
  void start() { i_ = 0; }
  bool done() const { return i_ >= ids_.size(); }
  void step() { ++i_; }
  // Past the end this returns a default id instead of reading outside the list, even after extra
  // calls of step.
  AcDbObjectId objectId() const { return done() ? AcDbObjectId() : ids_[i_]; }

 private:
  std::vector<AcDbObjectId> ids_;
  size_t i_ = 0;
};

// A reference to a block: position, scale factors, rotation and plane, with
// the attributes it owns.
class AcDbBlockReference : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbBlockReference);

 public:
  AcDbBlockReference() = default;
  // Scale, rotation and normal keep their defaults of 1, 0 and world Z, so the block appears
  // unscaled and unrotated at the position.
  AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord)
      : pos_(position), block_(blockTableRecord) {}
  ~AcDbBlockReference() override;
  AcDbObjectId blockTableRecord() const;
  Acad::ErrorStatus setBlockTableRecord(AcDbObjectId id);
  AcGePoint3d position() const { return pos_; }
  // Changes the reference alone. Attributes have positions of their own and do not follow this
  // setter, nor those for scale, rotation and normal.
  Acad::ErrorStatus setPosition(const AcGePoint3d& p) { pos_ = p; return Acad::eOk; }
  AcGeScale3d scaleFactors() const { return scale_; }
  // The factors are not checked. A negative one mirrors the block; a zero flattens it, and its
  // transform then has no inverse.
  Acad::ErrorStatus setScaleFactors(const AcGeScale3d& s) { scale_ = s; return Acad::eOk; }
  double rotation() const { return rotation_; }
  Acad::ErrorStatus setRotation(double r) { rotation_ = r; return Acad::eOk; }
  AcGeVector3d normal() const { return normal_; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n) { normal_ = n.normal(); return Acad::eOk; }
  // Block coordinates (relative to the block's origin) to world coordinates.
  AcGeMatrix3d blockTransform() const;
  Acad::ErrorStatus setBlockTransform(const AcGeMatrix3d& m);

  // Attributes: a new attribute is owned by the reference (and the
  // database, once the reference is resident).
  Acad::ErrorStatus appendAttribute(AcDbObjectId& id, AcDbAttribute* attribute);
  // For callers that do not need the new id; the returned status still has to be checked.
  Acad::ErrorStatus appendAttribute(AcDbAttribute* attribute) { AcDbObjectId id; return appendAttribute(id, attribute); }
  AcDbObjectIterator* attributeIterator() const;
  std::vector<AcDbObjectId> attributeIds() const;

  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  // The block's entities moved by the block transform (attributes included).
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus getGripPoints(AcGePoint3dArray& points, AcDbIntArray& osnapModes, AcDbIntArray& geomIds) const override;
  // The block's entities, moved by the block transform.
  Acad::ErrorStatus explode(AcDbVoidPtrArray& entities) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  friend class AcDbDatabase;
  friend class AcDbObject;
  friend class DxfWriter;
  friend class DxfReader;
  friend class DbAccess;
  AcGePoint3d pos_;
  AcDbObjectId block_;
  AcGeScale3d scale_;
  double rotation_ = 0;
  double rotationRead_ = 0;  // degrees as the file gave them
  AcGeVector3d normal_{0, 0, 1};
  // Attributes of a resident reference are listed here by number; before that they wait as
  // pointers in pendingAttributes_. Code that walks the attributes has to consider both states.
  std::vector<uint64_t> attributes_;
  std::vector<AcDbAttribute*> pendingAttributes_;  // before the reference is resident
  uint64_t seqend_ = 0;
};

// An entity of a class unknown when the drawing was read; kept and written back.
class AcDbProxyEntity : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbProxyEntity);

 public:
  const wchar_t* originalDxfName() const { return dxfName_.c_str(); }
  void setOriginalDxfName(const std::wstring& n) { dxfName_ = n; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  // A reference to the stored groups, not a copy; it must not be used after the entity is gone.
  const DxfGroups& groups() const { return groups_; }
  Acad::ErrorStatus copyFrom(const AcRxObject* other) override;
  // Records that follow the entity in the file up to its SEQEND (the
  // vertices of a 3-D polyline or a mesh), kept as they came.
  struct Record {
    std::wstring type;
    uint64_t handle = 0;
    DxfGroups groups;  // fields, then extended data
  };
  const std::vector<Record>& records() const { return records_; }
  // Whether the file ends the entity with a SEQEND (vertices or attributes follow it).
  bool hasSequence() const;

 private:
  friend class DxfWriter;
  friend class DxfReader;
  std::wstring dxfName_;
  // The order must be kept, since in DXF the meaning of a repeated group code can depend on its
  // place.
  DxfGroups groups_;
  // Order matters here as well: the sequence of vertices determines the shape they form.
  std::vector<Record> records_;
  uint64_t seqend_ = 0;
};

// Test the status before using the pointer, and close the entity when done, since an entity left
// open can block later opens. Erased entities are opened only when openErased is true.
Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& entity, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false);
