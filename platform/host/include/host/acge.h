/*
 * Supplies the value types that carry coordinates through the host: a vector moves a point, the
 * difference of two points is a vector, and a matrix transforms either. Equality is a tolerance
 * test whose default is the process-wide AcGeContext::gTol, so changing that object changes what
 * == means for code that passes no tolerance. Matrices are set up by the setTo functions or the
 * static factories over them and then combined by multiplication, where the right-hand factor acts
 * first.
 */
#pragma once
// Geometry of the host: points, vectors, scale factors and 4x4 transforms,
// with the global tolerance used by equality tests.
#include <cmath>

// Holds two absolute limits: one for the distance between points, which scale factors also use,
// and one for the length of vectors.
class AcGeTol {
 public:
  AcGeTol() = default;
  double equalPoint() const { return equalPoint_; }
  double equalVector() const { return equalVector_; }
  void setEqualPoint(double v) { equalPoint_ = v; }
  void setEqualVector(double v) { equalVector_ = v; }

 private:
  // An absolute distance, not a relative one. Near a coordinate of 1e7 neighbouring doubles are
  // about 1.9e-9 apart, so two points there compare equal only when their coordinates are
  // identical.
  double equalPoint_ = 1e-10;
  double equalVector_ = 1e-12;
};

// The default arguments read gTol at the time of each call, so a change to it takes effect with
// the next comparison.
struct AcGeContext {
  static AcGeTol gTol;
};

class AcGeMatrix3d;

class AcGeVector3d {
 public:
  AcGeVector3d() = default;
  AcGeVector3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  static const AcGeVector3d kIdentity, kXAxis, kYAxis, kZAxis;

  double length() const { return std::sqrt(x * x + y * y + z * z); }
  double lengthSqrd() const { return x * x + y * y + z * z; }
  AcGeVector3d normal(const AcGeTol& tol = AcGeContext::gTol) const;
  AcGeVector3d& normalize(const AcGeTol& tol = AcGeContext::gTol) { return *this = normal(tol); }
  double dotProduct(const AcGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
  // Right-handed: X cross Y gives (0, 0, 1), which is Z. Swapping the operands reverses the sign.
  AcGeVector3d crossProduct(const AcGeVector3d& v) const {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
  }
  // Angle to v in [0, pi].
  double angleTo(const AcGeVector3d& v) const;
  // Angle to v in [0, 2pi) seen looking down `reference`.
  double angleTo(const AcGeVector3d& v, const AcGeVector3d& reference) const;
  // Compares the length itself, not its square, with the vector tolerance, so exactly 1e-12 still
  // counts as zero by default.
  bool isZeroLength(const AcGeTol& tol = AcGeContext::gTol) const { return length() <= tol.equalVector(); }
  bool isEqualTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isParallelTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  AcGeVector3d perpVector() const;
  AcGeVector3d& transformBy(const AcGeMatrix3d& m);
  AcGeVector3d& set(double x_, double y_, double z_) { x = x_; y = y_; z = z_; return *this; }

  AcGeVector3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  AcGeVector3d operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  AcGeVector3d operator-() const { return {-x, -y, -z}; }
  AcGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
  AcGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
  AcGeVector3d& operator+=(const AcGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
  AcGeVector3d& operator-=(const AcGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  AcGeVector3d& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
  // Because of the tolerance, a == b and b == c do not imply a == c; do not build sorting or
  // hashing on it.
  bool operator==(const AcGeVector3d& v) const { return isEqualTo(v); }
  bool operator!=(const AcGeVector3d& v) const { return !isEqualTo(v); }
  // There is no range check: an index other than 0 or 1 yields z.
  double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
  double& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }

  double x = 0, y = 0, z = 0;
};
inline AcGeVector3d operator*(double s, const AcGeVector3d& v) { return v * s; }

class AcGePoint3d {
 public:
  AcGePoint3d() = default;
  AcGePoint3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  static const AcGePoint3d kOrigin;

  double distanceTo(const AcGePoint3d& p) const { return (*this - p).length(); }
  // Tests the straight distance, not the axes one by one: differences of 0.8e-10 in both x and y
  // make about 1.13e-10 and fail the default tolerance.
  bool isEqualTo(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const {
    return distanceTo(p) <= tol.equalPoint();
  }
  AcGePoint3d& transformBy(const AcGeMatrix3d& m);
  AcGeVector3d asVector() const { return {x, y, z}; }
  AcGePoint3d& set(double x_, double y_, double z_) { x = x_; y = y_; z = z_; return *this; }

  AcGePoint3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  AcGePoint3d operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  // The result points from p to this point: (5,0,0) - (2,0,0) is (3,0,0).
  AcGeVector3d operator-(const AcGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
  AcGePoint3d& operator+=(const AcGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
  AcGePoint3d& operator-=(const AcGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  bool operator==(const AcGePoint3d& p) const { return isEqualTo(p); }
  bool operator!=(const AcGePoint3d& p) const { return !isEqualTo(p); }
  double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
  double& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }

  double x = 0, y = 0, z = 0;
};
AcGePoint3d operator*(const AcGeMatrix3d& m, const AcGePoint3d& p);

class AcGePoint2d {
 public:
  AcGePoint2d() = default;
  AcGePoint2d(double x_, double y_) : x(x_), y(y_) {}
  // hypot avoids overflow in the squares when coordinates are very large.
  double distanceTo(const AcGePoint2d& p) const { return std::hypot(x - p.x, y - p.y); }
  bool isEqualTo(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const {
    return distanceTo(p) <= tol.equalPoint();
  }
  bool operator==(const AcGePoint2d& p) const { return isEqualTo(p); }
  double x = 0, y = 0;
};

// Starts at 1 on each axis, which leaves the size unchanged. Signs are not checked; a negative
// factor mirrors along its axis.
class AcGeScale3d {
 public:
  AcGeScale3d() = default;
  // Explicit, so that a plain number does not silently turn into a scale.
  explicit AcGeScale3d(double s) : sx(s), sy(s), sz(s) {}
  AcGeScale3d(double x, double y, double z) : sx(x), sy(y), sz(z) {}
  bool isEqualTo(const AcGeScale3d& s, const AcGeTol& tol = AcGeContext::gTol) const {
    // Each factor has to pass by itself, unlike the combined distance used for points.
    return std::fabs(sx - s.sx) <= tol.equalPoint() && std::fabs(sy - s.sy) <= tol.equalPoint() &&
           std::fabs(sz - s.sz) <= tol.equalPoint();
  }
  double operator[](int i) const { return i == 0 ? sx : i == 1 ? sy : sz; }
  double sx = 1, sy = 1, sz = 1;
};

// Row-major; points are columns (p' = M p).
class AcGeMatrix3d {
 public:
  AcGeMatrix3d();
  static const AcGeMatrix3d kIdentity;

  AcGeMatrix3d& setToIdentity();
  AcGeMatrix3d& setToTranslation(const AcGeVector3d& v);
  AcGeMatrix3d& setToRotation(double angle, const AcGeVector3d& axis, const AcGePoint3d& center = AcGePoint3d::kOrigin);
  AcGeMatrix3d& setToScaling(double scale, const AcGePoint3d& center = AcGePoint3d::kOrigin);
  AcGeMatrix3d& setToScaling(const AcGeScale3d& scale, const AcGePoint3d& center = AcGePoint3d::kOrigin);
  AcGeMatrix3d& setToMirroring(const AcGePoint3d& p, const AcGeVector3d& normal);
  // Maps the world system onto the system (origin, x, y, z).
  AcGeMatrix3d& setCoordSystem(const AcGePoint3d& origin, const AcGeVector3d& x, const AcGeVector3d& y,
                               const AcGeVector3d& z);
  // The setter returns a reference to the temporary; returning by value copies the matrix out
  // before the temporary is gone.
  static AcGeMatrix3d translation(const AcGeVector3d& v) { return AcGeMatrix3d().setToTranslation(v); }
  static AcGeMatrix3d rotation(double angle, const AcGeVector3d& axis, const AcGePoint3d& center = AcGePoint3d::kOrigin) {
    return AcGeMatrix3d().setToRotation(angle, axis, center);
  }
  static AcGeMatrix3d scaling(double s, const AcGePoint3d& center = AcGePoint3d::kOrigin) {
    return AcGeMatrix3d().setToScaling(s, center);
  }
  // Maps the system (origin, x, y, z) onto the world system.
  static AcGeMatrix3d alignCoordSys(const AcGePoint3d& fromOrigin, const AcGeVector3d& fromX, const AcGeVector3d& fromY,
                                    const AcGeVector3d& fromZ, const AcGePoint3d& toOrigin, const AcGeVector3d& toX,
                                    const AcGeVector3d& toY, const AcGeVector3d& toZ);

  // With points as columns, (A * B) p equals A (B p): B acts first, then A.
  AcGeMatrix3d operator*(const AcGeMatrix3d& m) const;
  AcGeMatrix3d& operator*=(const AcGeMatrix3d& m) { return *this = *this * m; }
  // Makes m act after this transform, while postMultBy makes it act before. With a scaling by 2
  // and m a shift of 10 in x, x = 1 becomes 12 here and 22 with postMultBy.
  AcGeMatrix3d& preMultBy(const AcGeMatrix3d& m) { return *this = m * *this; }
  AcGeMatrix3d& postMultBy(const AcGeMatrix3d& m) { return *this = *this * m; }
  AcGeMatrix3d inverse() const;
  AcGeMatrix3d& invert() { return *this = inverse(); }
  bool isSingular(const AcGeTol& tol = AcGeContext::gTol) const;
  bool isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol = AcGeContext::gTol) const;
  bool operator==(const AcGeMatrix3d& m) const { return isEqualTo(m); }
  double det() const;
  // Uniform scale of the transform (cube root of |det|).
  double scale() const;
  // The last column is where the origin lands, provided the bottom row is 0 0 0 1.
  AcGePoint3d translationPoint() const { return {entry[0][3], entry[1][3], entry[2][3]}; }

  double operator()(int r, int c) const { return entry[r][c]; }
  double& operator()(int r, int c) { return entry[r][c]; }

  // First index row, second index column. The array is public and unchecked, so code that writes
  // to it must keep the bottom row valid itself.
  double entry[4][4];
};

#include "host/acarray.h"
typedef AcArray<AcGePoint3d> AcGePoint3dArray;
typedef AcArray<AcGePoint2d> AcGePoint2dArray;
typedef AcArray<AcGeVector3d> AcGeVector3dArray;
typedef AcArray<double> AcGeDoubleArray;
