#pragma once
// The kernel's geometry: points, curve segments (a line or, with a bulge,
// an arc between two points), lines with an elevation, arcs, circles and
// 2-D polygons of nodes with bulges.
#include <vector>

#include "kernel/tlist.h"

class AcGePoint3d;
class AcGeVector3d;
class AcGeMatrix3d;
class AcDbCurve;
class AcDbPolyline;

class TADSGePoint3d {
 public:
  double x = 0.0, y = 0.0, z = 0.0;

  TADSGePoint3d() = default;
  TADSGePoint3d(double ax, double ay, double az = 0.0) : x(ax), y(ay), z(az) {}
  TADSGePoint3d(const AcGePoint3d& p);
  explicit TADSGePoint3d(const double p[3]) : x(p[0]), y(p[1]), z(p[2]) {}
  operator AcGePoint3d() const;
  AcGePoint3d AsAcGePoint3d() const;

  double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
  double& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
  TADSGePoint3d operator+(const TADSGePoint3d& o) const { return {x + o.x, y + o.y, z + o.z}; }
  TADSGePoint3d operator-(const TADSGePoint3d& o) const { return {x - o.x, y - o.y, z - o.z}; }
  TADSGePoint3d operator*(double f) const { return {x * f, y * f, z * f}; }
  bool operator==(const TADSGePoint3d& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const TADSGePoint3d& o) const { return !(*this == o); }

  double DistanceTo(const TADSGePoint3d& o) const;
  double Distance2dTo(const TADSGePoint3d& o) const;
  bool IsEqualTo(const TADSGePoint3d& o, double tol = 1e-10) const { return DistanceTo(o) < tol; }
  // Moves the point by a matrix.
  TADSGePoint3d& TransformBy(const AcGeMatrix3d& m);
  // The translation that moves `from` to `to`.
  static AcGeMatrix3d GetMoveMatrix(const TADSGePoint3d& from, const TADSGePoint3d& to);
};

// One segment from a start to an end point; a nonzero bulge (tangent of a
// quarter of the included angle, positive counter-clockwise) makes it an arc.
class QZGeCurveSegment {
 public:
  QZGeCurveSegment() = default;
  QZGeCurveSegment(const TADSGePoint3d& start, const TADSGePoint3d& end, double bulge = 0.0)
      : start_(start), end_(end), bulge_(bulge) {}
  // From the two ends and the arc's included angle (0 for a line); the
  // flag 1 takes the angle as counter-clockwise, 0 as clockwise.
  QZGeCurveSegment(const TADSGePoint3d& start, const TADSGePoint3d& end, double angle, int counterClockwise);
  virtual ~QZGeCurveSegment() = default;

  // A full circle: start and end at its point of angle 0, counter-clockwise.
  static QZGeCurveSegment Circle(const TADSGePoint3d& center, double radius);

  virtual void SetPoints(const TADSGePoint3d& start, const TADSGePoint3d& end) {
    start_ = start;
    end_ = end;
    circle_ = false;
  }
  virtual void SetBulge(double bulge) { bulge_ = bulge; }
  const TADSGePoint3d& GetStartPoint() const { return start_; }
  const TADSGePoint3d& GetEndPoint() const { return end_; }
  double GetBulge() const { return bulge_; }
  bool IsArc() const;
  // A full circle (made by Circle); neither a line nor an arc.
  bool IsCircle() const { return circle_; }
  bool GetCircle(TADSGePoint3d& center, double& radius) const;
  // The included angle (signed, counter-clockwise positive); 0 for a line.
  double GetAngle() const;
  // For an arc: centre and radius (in the plane of the start point).
  bool GetArc(TADSGePoint3d& center, double& radius) const;
  double Length() const;
  TADSGePoint3d MidPoint() const;
  void Reverse();
  virtual void TransformBy(const AcGeMatrix3d& m);

 protected:
  TADSGePoint3d start_, end_;
  double bulge_ = 0.0;
  bool circle_ = false;
  TADSGePoint3d center_;
  double radius_ = 0.0;
};

class QZGeLine : public QZGeCurveSegment {
 public:
  using QZGeCurveSegment::QZGeCurveSegment;
  virtual void SetElevation(double elevation) { elevation_ = elevation; }
  double GetElevation() const { return elevation_; }
  void TransformBy(const AcGeMatrix3d& m) override;

 protected:
  double elevation_ = 0.0;
};

class QZGeArc {
 public:
  TADSGePoint3d center;
  double radius = 0.0;
  double startAngle = 0.0;  // radians, counter-clockwise from +X
  double endAngle = 0.0;
  QZGeArc() = default;
  QZGeArc(const TADSGePoint3d& c, double r, double a0, double a1) : center(c), radius(r), startAngle(a0), endAngle(a1) {}
  TADSGePoint3d GetStartPoint() const;
  TADSGePoint3d GetEndPoint() const;
  // Counter-clockwise sweep from start to end, 0 <= sweep < 2 pi.
  double Sweep() const;
  // The point halfway along the sweep.
  TADSGePoint3d MidPoint() const;
  // The segment with bulge from start to end.
  QZGeCurveSegment AsSegment() const;
};

class QZGeCircle {
 public:
  TADSGePoint3d center;
  double radius = 0.0;
  QZGeCircle() = default;
  QZGeCircle(const TADSGePoint3d& c, double r) : center(c), radius(r) {}
  double Area() const;
};

// Closed or open 2-D polygon: nodes with the bulge of the edge that
// starts at each and a visibility flag; z of the nodes is kept.
class QZGePoly2D {
 public:
  struct Node {
    TADSGePoint3d point;
    double bulge = 0.0;
    int visible = 0;
    bool operator==(const Node& o) const { return point == o.point && bulge == o.bulge && visible == o.visible; }
  };

  int GetNodeNum() const { return static_cast<int>(nodes_.size()); }
  int Length() const { return GetNodeNum(); }
  const Node& GetNode(int i) const { return nodes_.at(static_cast<size_t>(i)); }
  Node& GetNode(int i) { return nodes_.at(static_cast<size_t>(i)); }
  const TADSGePoint3d& GetPoint(int i) const { return GetNode(i).point; }
  double GetBulge(int i) const { return GetNode(i).bulge; }
  void AppendNode(const TADSGePoint3d& point, double bulge = 0.0, int visible = 0);
  void InsertNodeAt(int index, const TADSGePoint3d& point, double bulge = 0.0, int visible = 0);
  void RemoveNodeAt(int index);
  void RemoveAll() { nodes_.clear(); }
  void SetClosed(bool closed = true) { closed_ = closed; }
  bool IsClosed() const { return closed_; }
  // Number of edges: nodes, or nodes - 1 when open.
  int GetSegmentNum() const;
  QZGeCurveSegment GetSegment(int i) const;
  // A full circle as its two half arcs, counter-clockwise from the point of
  // angle pi.
  void SetCircle(const TADSGePoint3d& center, double radius);
  // Whether the outline is one full circle: closed, two distinct nodes and
  // two half arcs that turn the same way (as SetCircle and a host circle
  // give it).
  bool IsCircle() const;
  bool GetCircle(TADSGePoint3d& center, double& radius) const;
  // The outline's curves: its segments, or the one full circle of a circle
  // outline.
  int GetCurveNum() const { return IsCircle() ? 1 : GetSegmentNum(); }
  QZGeCurveSegment GetCurve(int i) const;

  // Signed area enclosed by the closed path, arcs included: positive when
  // the nodes run counter-clockwise, negative clockwise (an open path is
  // taken as closed by a straight edge).
  double PathArea() const;
  // Reverses the direction (node order and bulge signs).
  void Reverse();
  // The outline moved outwards by `distance` (inwards when negative),
  // whatever its direction; an open path is moved to its left. False when
  // the result degenerates (an arc shrinks to nothing, fewer than two nodes).
  bool Offset(double distance, QZGePoly2D& result) const;
  // A point strictly inside the closed outline (the middle of the widest
  // span on the horizontal through the outline's middle).
  TADSGePoint3d GetInsidePoint() const;
  bool IsPointInside(const TADSGePoint3d& p) const;
  // Nodes and arc points no further than `step` radians apart.
  std::vector<TADSGePoint3d> Sample(double step = 0.1) const;
  void TransformBy(const AcGeMatrix3d& m);

  // A new host polyline of the outline (the caller owns it).
  AcDbPolyline* AsAcDbCurve() const;
  // Takes the nodes of a host polyline, line, arc or circle; false for
  // other curves.
  bool SetAcDbCurve(const AcDbCurve* curve);

  bool operator==(const QZGePoly2D& o) const { return closed_ == o.closed_ && nodes_ == o.nodes_; }

 private:
  std::vector<Node> nodes_;
  bool closed_ = false;
};

// The straight edge `start` -> `end` moved by `left` to the left of its
// direction (to its right when negative), as QZGePoly2D::Offset moves a
// straight edge; false when the edge is too short to have a direction.
bool OffsetStraightEdge(const TADSGePoint3d& start, const TADSGePoint3d& end, double left, TADSGePoint3d& a,
                        TADSGePoint3d& b);
