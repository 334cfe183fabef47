// Geometry: vectors, points and 4x4 transforms.
#include "host/acge.h"

#include <cstring>

AcGeTol AcGeContext::gTol;
const AcGeVector3d AcGeVector3d::kIdentity(0, 0, 0);
const AcGeVector3d AcGeVector3d::kXAxis(1, 0, 0);
const AcGeVector3d AcGeVector3d::kYAxis(0, 1, 0);
const AcGeVector3d AcGeVector3d::kZAxis(0, 0, 1);
const AcGePoint3d AcGePoint3d::kOrigin(0, 0, 0);
const AcGeMatrix3d AcGeMatrix3d::kIdentity;

// Divides by the length, so (3, 0, 4) becomes (0.6, 0, 0.8). A vector no longer than the tolerance
// yields the zero vector instead of a division by almost nothing, and callers such as isParallelTo
// test for that result.
AcGeVector3d AcGeVector3d::normal(const AcGeTol& tol) const {
  double len = length();
  if (len <= tol.equalVector()) return {0, 0, 0};
  return {x / len, y / len, z / len};
}

// Takes the unsigned angle, 0 to pi, from the sine and cosine parts. Both carry the same product
// of lengths, so neither vector has to be a unit vector, and atan2 keeps its precision near 0 and
// pi, where an arc cosine would lose it.
double AcGeVector3d::angleTo(const AcGeVector3d& v) const {
  double c = crossProduct(v).length();
  return std::atan2(c, dotProduct(v));
}

// The reference gives the angle a sense: when the cross product points against it, the turn is
// taken the long way round. From X to Y this is 90 degrees about +Z and 270 about -Z.
double AcGeVector3d::angleTo(const AcGeVector3d& v, const AcGeVector3d& reference) const {
  double a = angleTo(v);
  if (crossProduct(v).dotProduct(reference) < 0) a = 2 * M_PI - a;
  // Subtracting a tiny angle from a full turn can round to exactly 2 pi; this folds it to 0 so
  // that the result stays below a full turn.
  if (a >= 2 * M_PI) a -= 2 * M_PI;
  return a;
}

bool AcGeVector3d::isEqualTo(const AcGeVector3d& v, const AcGeTol& tol) const {
  return (*this - v).length() <= tol.equalVector();
}

// Compares unit vectors, whose cross product has the sine of the angle as its length. Opposite
// directions therefore count as parallel, while a zero-length vector is parallel to nothing.
bool AcGeVector3d::isParallelTo(const AcGeVector3d& v, const AcGeTol& tol) const {
  AcGeVector3d a = normal(tol), b = v.normal(tol);
  if (a.isZeroLength(tol) || b.isZeroLength(tol)) return false;
  return a.crossProduct(b).length() <= tol.equalVector();
}

AcGeVector3d AcGeVector3d::perpVector() const {
  // Arbitrary axis rule: a stable perpendicular for any direction.
  AcGeVector3d n = normal();
  // Close to the Z axis a cross product with Z would nearly vanish, so Y is used there. A normal
  // of (0, 0, 1) gives X, and (1, 0, 0) gives Y.
  AcGeVector3d ax = (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64) ? AcGeVector3d::kYAxis.crossProduct(n)
                                                                              : AcGeVector3d::kZAxis.crossProduct(n);
  return ax.normal();
}

// Uses the upper 3x3 block alone, since a direction has no position and must not pick up the
// translation. The results wait in locals because each row needs the old x, y and z.
AcGeVector3d& AcGeVector3d::transformBy(const AcGeMatrix3d& m) {
  double nx = m.entry[0][0] * x + m.entry[0][1] * y + m.entry[0][2] * z;
  double ny = m.entry[1][0] * x + m.entry[1][1] * y + m.entry[1][2] * z;
  double nz = m.entry[2][0] * x + m.entry[2][1] * y + m.entry[2][2] * z;
  x = nx; y = ny; z = nz;
  return *this;
}

AcGePoint3d& AcGePoint3d::transformBy(const AcGeMatrix3d& m) {
  double nx = m.entry[0][0] * x + m.entry[0][1] * y + m.entry[0][2] * z + m.entry[0][3];
  double ny = m.entry[1][0] * x + m.entry[1][1] * y + m.entry[1][2] * z + m.entry[1][3];
  double nz = m.entry[2][0] * x + m.entry[2][1] * y + m.entry[2][2] * z + m.entry[2][3];
  double w = m.entry[3][0] * x + m.entry[3][1] * y + m.entry[3][2] * z + m.entry[3][3];
  // With a bottom row of 0 0 0 1, w is 1 and no division is needed. A w of 0 has no finite point,
  // so the coordinates are then left undivided.
  if (w != 0 && w != 1) { nx /= w; ny /= w; nz /= w; }
  x = nx; y = ny; z = nz;
  return *this;
}

AcGePoint3d operator*(const AcGeMatrix3d& m, const AcGePoint3d& p) {
  AcGePoint3d r = p;
  return r.transformBy(m);
}

AcGeMatrix3d::AcGeMatrix3d() { setToIdentity(); }

AcGeMatrix3d& AcGeMatrix3d::setToIdentity() {
  std::memset(entry, 0, sizeof entry);
  for (int i = 0; i < 4; ++i) entry[i][i] = 1;
  return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setToTranslation(const AcGeVector3d& v) {
  setToIdentity();
  entry[0][3] = v.x; entry[1][3] = v.y; entry[2][3] = v.z;
  return *this;
}

// Axis-angle rotation in radians, counter-clockwise when seen against the axis. For Z and 90
// degrees cs is 0 and sn is 1, which sends X to Y. The formula holds only for a unit axis, hence
// the normalising first.
AcGeMatrix3d& AcGeMatrix3d::setToRotation(double angle, const AcGeVector3d& axisIn, const AcGePoint3d& c) {
  AcGeVector3d a = axisIn.normal();
  double cs = std::cos(angle), sn = std::sin(angle), t = 1 - cs;
  setToIdentity();
  entry[0][0] = t * a.x * a.x + cs;       entry[0][1] = t * a.x * a.y - sn * a.z; entry[0][2] = t * a.x * a.z + sn * a.y;
  entry[1][0] = t * a.x * a.y + sn * a.z; entry[1][1] = t * a.y * a.y + cs;       entry[1][2] = t * a.y * a.z - sn * a.x;
  entry[2][0] = t * a.x * a.z - sn * a.y; entry[2][1] = t * a.y * a.z + sn * a.x; entry[2][2] = t * a.z * a.z + cs;
  // Keep the centre fixed: p' = R (p - c) + c.
  AcGeVector3d cv = c.asVector(), rc = cv;
  // The rotation block must be filled by now, because this computes R c. For centre (1, 0, 0) and
  // 90 degrees about Z, R c is (0, 1, 0) and the translation becomes (1, -1, 0).
  rc.transformBy(*this);
  entry[0][3] = cv.x - rc.x; entry[1][3] = cv.y - rc.y; entry[2][3] = cv.z - rc.z;
  return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setToScaling(double s, const AcGePoint3d& c) { return setToScaling(AcGeScale3d(s), c); }

AcGeMatrix3d& AcGeMatrix3d::setToScaling(const AcGeScale3d& s, const AcGePoint3d& c) {
  setToIdentity();
  entry[0][0] = s.sx; entry[1][1] = s.sy; entry[2][2] = s.sz;
  // Follows from p' = c + s (p - c), which leaves c in place. With c.x = 10 and a factor of 2 the
  // translation is -10, so 10 stays at 10 and 11 goes to 12.
  entry[0][3] = c.x * (1 - s.sx); entry[1][3] = c.y * (1 - s.sy); entry[2][3] = c.z * (1 - s.sz);
  return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setToMirroring(const AcGePoint3d& p, const AcGeVector3d& normalIn) {
  AcGeVector3d n = normalIn.normal();
  setToIdentity();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) entry[r][c] -= 2 * n[r] * n[c];
  // The reflection block mirrors about the origin; this shift moves the plane back through p. For
  // the plane x = 5, d is 10 and x = 7 lands on -7 + 10 = 3.
  double d = 2 * p.asVector().dotProduct(n);
  for (int r = 0; r < 3; ++r) entry[r][3] = d * n[r];
  return *this;
}

// The axes become columns, so the matrix takes local coordinates to world coordinates. They are
// stored as given, neither normalised nor checked for being perpendicular.
AcGeMatrix3d& AcGeMatrix3d::setCoordSystem(const AcGePoint3d& o, const AcGeVector3d& x, const AcGeVector3d& y,
                                           const AcGeVector3d& z) {
  setToIdentity();
  for (int r = 0; r < 3; ++r) {
    entry[r][0] = x[r]; entry[r][1] = y[r]; entry[r][2] = z[r]; entry[r][3] = o[r];
  }
  return *this;
}

AcGeMatrix3d AcGeMatrix3d::alignCoordSys(const AcGePoint3d& fo, const AcGeVector3d& fx, const AcGeVector3d& fy,
                                         const AcGeVector3d& fz, const AcGePoint3d& to, const AcGeVector3d& tx,
                                         const AcGeVector3d& ty, const AcGeVector3d& tz) {
  AcGeMatrix3d from, dest;
  from.setCoordSystem(fo, fx, fy, fz);
  dest.setCoordSystem(to, tx, ty, tz);
  // The rightmost factor acts first: the inverse brings a point into the first system's
  // coordinates, then dest places those same coordinates in the second system.
  return dest * from.inverse();
}

AcGeMatrix3d AcGeMatrix3d::operator*(const AcGeMatrix3d& m) const {
  AcGeMatrix3d r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += entry[i][k] * m.entry[k][j];
      r.entry[i][j] = s;
    }
  return r;
}

// Covers the upper 3x3 block only, so translation has no influence. The sign is negative when the
// matrix mirrors, which is why scale and isSingular take the absolute value.
double AcGeMatrix3d::det() const {
  const double(*a)[4] = entry;
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// The geometric mean of the axis factors: scaling by 2, 4 and 8 has determinant 64 and gives 4.
double AcGeMatrix3d::scale() const { return std::cbrt(std::fabs(det())); }

bool AcGeMatrix3d::isSingular(const AcGeTol& tol) const { return std::fabs(det()) <= tol.equalVector(); }

AcGeMatrix3d AcGeMatrix3d::inverse() const {
  // Gauss-Jordan on the full 4x4 with partial pivoting.
  double a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      a[i][j] = entry[i][j];
      a[i][j + 4] = i == j ? 1 : 0;
    }
  for (int c = 0; c < 4; ++c) {
    int p = c;
    // The largest remaining entry becomes the pivot. A rotation by 90 degrees has almost 0 at the
    // top left, and dividing by that would ruin the result.
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    // A matrix without an inverse yields the identity and no error, so a caller that must tell the
    // cases apart has to test beforehand.
    if (std::fabs(a[p][c]) < 1e-300) return AcGeMatrix3d();
    if (p != c)
      for (int j = 0; j < 8; ++j) std::swap(a[p][j], a[c][j]);
    // The pivot is copied because the loop overwrites a[c][c] itself; the factor f below is copied
    // for the same reason.
    double d = a[c][c];
    for (int j = 0; j < 8; ++j) a[c][j] /= d;
    for (int r = 0; r < 4; ++r)
      if (r != c) {
        double f = a[r][c];
        if (f != 0)
          for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
      }
  }
  AcGeMatrix3d r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.entry[i][j] = a[i][j + 4];
  return r;
}

bool AcGeMatrix3d::isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (std::fabs(entry[i][j] - m.entry[i][j]) > tol.equalVector()) return false;
  return true;
}
