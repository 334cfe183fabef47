// Splines: control points, knots and fit points.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

#include "db_curve_internal.h"
#include "db_internal.h"
#include "host/dbents.h"

// Holds a spline as degree, control points, knots and optional weights, plus the fit points when
// it was built from them. Data enters through setNurbsData, through the fit-point constructor,
// which solves for the control points, or through dxfInFields, which keeps what it reads even when
// the counts disagree. Evaluation, the parameter range and subCurve therefore test KnotsFit before
// indexing the knots. An empty weights_ means that each control point weighs 1. Evaluation and
// cutting work on points multiplied by their weight and divide by it at the end.
ACRX_DXF_DEFINE_MEMBERS(AcDbSpline, AcDbCurve, L"SPLINE")

using namespace host::curve;

// A constructor has no status to return, so data that setNurbsData rejects leaves the members at
// their defaults.
AcDbSpline::AcDbSpline(int degree, bool rational, bool closed, bool periodic, const AcGePoint3dArray& controlPoints,
                       const AcGeDoubleArray& knots, const AcGeDoubleArray& weights, double controlPtTol, double knotTol) {
  setNurbsData(degree, rational, closed, periodic, controlPoints, knots, weights, controlPtTol, knotTol);
}

AcDbSpline::AcDbSpline(const AcGePoint3dArray& fitPoints, int order, double) {
  fit_.assign(fitPoints.begin(), fitPoints.end());
  size_t n = fit_.size();
  if (n < 2) return;
  degree_ = std::min<int>(std::max(1, order - 1), static_cast<int>(n) - 1);
  // Global interpolation with chord-length parameters and averaged knots.
  std::vector<double> u(n, 0.0);
  double total = 0;
  for (size_t i = 1; i < n; ++i) total += fit_[i].distanceTo(fit_[i - 1]);
  for (size_t i = 1; i < n; ++i) u[i] = total > 0 ? u[i - 1] + fit_[i].distanceTo(fit_[i - 1]) / total : double(i) / (n - 1);
  u[n - 1] = 1;
  int p = degree_;
  knots_.assign(n + p + 1, 0.0);
  for (size_t j = 1; j + p < n; ++j) {
    double s = 0;
    for (size_t i = j; i < j + p; ++i) s += u[i];
    knots_[j + p] = s / p;
  }
  for (size_t i = n; i < n + p + 1; ++i) knots_[i] = 1;
  ctrl_ = fit_;  // sized; solved below
  // Basis matrix N[i][j] = N_j(u_i); solve N P = fit for x, y, z. Row i is
  // nonzero only in the p + 1 columns of its span, and the spans grow with
  // i: the matrix is banded and kept as its band alone, so that the fit
  // takes time and memory linear in the points.
  auto basis = [&](int span, double t, std::vector<double>& N) {
    N.assign(p + 1, 0.0);
    std::vector<double> left(p + 1), right(p + 1);
    N[0] = 1;
    for (int j = 1; j <= p; ++j) {
      left[j] = t - knots_[span + 1 - j];
      right[j] = knots_[span + j] - t;
      double saved = 0;
      for (int r = 0; r < j; ++r) {
        double tmp = N[r] / (right[r + 1] + left[j - r]);
        N[r] = saved + right[r + 1] * tmp;
        saved = left[j - r] * tmp;
      }
      N[j] = saved;
    }
  };
  std::vector<int> first(n);  // column of each row's first basis value
  std::vector<std::vector<double>> rows(n);
  size_t below = 0, above = 0;  // widths of the band left and right of the diagonal
  int span = p;
  for (size_t i = 0; i < n; ++i) {
    while (span < static_cast<int>(n) - 1 && u[i] >= knots_[span + 1]) ++span;
    basis(span, u[i], rows[i]);
    first[i] = span - p;
    const size_t f = static_cast<size_t>(first[i]), l = f + static_cast<size_t>(p);
    if (f < i) below = std::max(below, i - f);
    if (l > i) above = std::max(above, l - i);
  }
  // The band of row i: columns i - below ... i + above.
  const size_t width = below + above + 1;
  std::vector<double> band(n * width, 0.0);
  auto at = [&](size_t r, size_t c) -> double& { return band[r * width + c + below - r]; };
  for (size_t i = 0; i < n; ++i) {
    for (int j = 0; j <= p; ++j) at(i, static_cast<size_t>(first[i] + j)) = rows[i][j];
    std::vector<double>().swap(rows[i]);
  }
  std::vector<std::array<double, 3>> B(n);
  for (size_t i = 0; i < n; ++i) B[i] = {fit_[i].x, fit_[i].y, fit_[i].z};
  // The collocation matrix of a B-spline basis is totally positive: the
  // elimination needs no row exchanges, so the band does not widen.
  bool solved = true;
  for (size_t c = 0; c < n && solved; ++c) {
    const double pivot = at(c, c);
    if (!(std::fabs(pivot) > 1e-12)) {
      solved = false;  // fit points at one parameter (repeated points)
      break;
    }
    const size_t lastRow = std::min(n - 1, c + below), lastCol = std::min(n - 1, c + above);
    for (size_t r = c + 1; r <= lastRow; ++r) {
      const double f = at(r, c) / pivot;
      if (f == 0) continue;
      for (size_t k = c; k <= lastCol; ++k) at(r, k) -= f * at(c, k);
      for (int k = 0; k < 3; ++k) B[r][k] -= f * B[c][k];
    }
  }
  if (solved) {
    for (size_t i = n; i-- > 0;) {
      std::array<double, 3> x = B[i];
      for (size_t k = i + 1; k <= std::min(n - 1, i + above); ++k)
        for (int d = 0; d < 3; ++d) x[d] -= at(i, k) * B[k][d];
      for (int d = 0; d < 3; ++d) B[i][d] = x[d] / at(i, i);
    }
    for (size_t i = 0; i < n && solved; ++i) solved = std::isfinite(B[i][0]) && std::isfinite(B[i][1]) && std::isfinite(B[i][2]);
  }
  // Without a solution the fit points serve as control points: the curve
  // stays near them and no number of it is infinite.
  for (size_t i = 0; i < n; ++i) ctrl_[i] = solved ? AcGePoint3d(B[i][0], B[i][1], B[i][2]) : fit_[i];
}

Acad::ErrorStatus AcDbSpline::getControlPointAt(int i, AcGePoint3d& p) const {
  if (i < 0 || i >= numControlPoints()) return Acad::eInvalidIndex;
  p = ctrl_[i];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getFitPointAt(int i, AcGePoint3d& p) const {
  if (i < 0 || i >= numFitPoints()) return Acad::eInvalidIndex;
  p = fit_[i];
  return Acad::eOk;
}

// The tolerances given to setNurbsData are not stored; both outputs are Tol(). For a spline
// without weights the weights array comes back empty, not filled with ones.
Acad::ErrorStatus AcDbSpline::getNurbsData(int& degree, bool& rational, bool& closed, bool& periodic,
                                           AcGePoint3dArray& controlPoints, AcGeDoubleArray& knots,
                                           AcGeDoubleArray& weights, double& controlPtTol, double& knotTol) const {
  degree = degree_;
  rational = isRational();
  closed = closed_;
  periodic = periodic_;
  controlPoints.assign(ctrl_.begin(), ctrl_.end());
  knots.assign(knots_.begin(), knots_.end());
  weights.assign(weights_.begin(), weights_.end());
  controlPtTol = knotTol = Tol();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::setNurbsData(int degree, bool rational, bool closed, bool periodic,
                                           const AcGePoint3dArray& controlPoints, const AcGeDoubleArray& knots,
                                           const AcGeDoubleArray& weights, double, double) {
  if (degree < 1 || controlPoints.length() < degree + 1 ||
      knots.length() != controlPoints.length() + degree + 1 || (rational && weights.length() != controlPoints.length()))
    return Acad::eInvalidInput;
  degree_ = degree;
  closed_ = closed;
  periodic_ = periodic;
  ctrl_.assign(controlPoints.begin(), controlPoints.end());
  knots_.assign(knots.begin(), knots.end());
  if (rational) weights_.assign(weights.begin(), weights.end());
  else weights_.clear();
  fit_.clear();
  shapeFlags_ = -1;
  return Acad::eOk;
}

namespace {
// A file may hold a degree, control points and knots that do not fit
// together; such a spline keeps its data but has no parameter range.
bool KnotsFit(int degree, size_t controlPoints, size_t knots) {
  // The test for degree >= 1 must come first: a negative degree cast to size_t would become a huge
  // number.
  return degree >= 1 && controlPoints >= static_cast<size_t>(degree) + 1 &&
         knots == controlPoints + static_cast<size_t>(degree) + 1;
}
}  // namespace

// The curve is defined from knots_[degree] to knots_[number of control points]. With degree 3 and
// 4 control points that is knots_[3] to knots_[4]. Data that does not fit yields 0 for both ends,
// still with eOk.
Acad::ErrorStatus AcDbSpline::getStartParam(double& p) const {
  p = KnotsFit(degree_, ctrl_.size(), knots_.size()) ? knots_[degree_] : 0;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getEndParam(double& p) const {
  p = KnotsFit(degree_, ctrl_.size(), knots_.size()) ? knots_[ctrl_.size()] : 0;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getPointAtParam(double t, AcGePoint3d& out) const {
  int n = numControlPoints();
  if (!KnotsFit(degree_, ctrl_.size(), knots_.size())) return Acad::eDegenerateGeometry;
  double s = knots_[degree_], e = knots_[n];
  // Parameters that miss the range by rounding are accepted, then clamped so that the span search
  // and the blending stay inside it.
  if (t < s - 1e-12 || t > e + 1e-12) return Acad::eInvalidInput;
  t = std::clamp(t, s, e);
  int p = degree_;
  // Finds the span with knots_[k] <= t < knots_[k + 1]. Stopping at n - 1 puts the end parameter
  // in the last span: degree 1 with knots 0, 0, 1, 2, 2 and t = 2 gives k = 2, and the result is
  // the third control point.
  int k = p;
  while (k < n - 1 && t >= knots_[k + 1]) ++k;
  // de Boor in homogeneous coordinates.
  std::vector<std::array<double, 4>> d(p + 1);
  for (int j = 0; j <= p; ++j) {
    const AcGePoint3d& c = ctrl_[j + k - p];
    double w = weights_.empty() ? 1 : weights_[j + k - p];
    d[j] = {c.x * w, c.y * w, c.z * w, w};
  }
  // Each round blends neighbours, and after p rounds d[p] is the point. j runs downwards because
  // d[j - 1] must still hold the value of the previous round.
  for (int r = 1; r <= p; ++r)
    for (int j = p; j >= r; --j) {
      double den = knots_[j + 1 + k - r] - knots_[j + k - p];
      double a = den == 0 ? 0 : (t - knots_[j + k - p]) / den;
      for (int c = 0; c < 4; ++c) d[j][c] = (1 - a) * d[j - 1][c] + a * d[j][c];
    }
  out = AcGePoint3d(d[p][0] / d[p][3], d[p][1] / d[p][3], d[p][2] / d[p][3]);
  return Acad::eOk;
}

// Knots and weights stay, because moving the control points by an affine matrix moves the whole
// curve with them. The normal is normalized again since the matrix may scale.
Acad::ErrorStatus AcDbSpline::transformBy(const AcGeMatrix3d& m) {
  for (auto& c : ctrl_) c.transformBy(m);
  for (auto& f : fit_) f.transformBy(m);
  normal_.transformBy(m).normalize();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getGripPoints(AcGePoint3dArray& points, AcDbIntArray&, AcDbIntArray&) const {
  for (const auto& p : fit_.empty() ? ctrl_ : fit_) points.append(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getOffsetCurves(double, AcDbVoidPtrArray&) const { return Acad::eNotApplicable; }

// Cuts out the piece between two parameters by knot insertion, which adds control points without
// changing the shape. The caller owns the new spline, which is neither closed nor periodic.
// Returns nullptr when no piece can be made.
AcDbCurve* AcDbSpline::subCurve(double from, double to) const {
  if (!KnotsFit(degree_, ctrl_.size(), knots_.size())) return nullptr;
  double s, e;
  getStartParam(s);
  getEndParam(e);
  if (to > e + 1e-12) return nullptr;  // wrapping a closed spline is not cut
  // Insert each cut as a knot of full multiplicity, then take the middle part.
  std::vector<std::array<double, 4>> P;
  for (size_t i = 0; i < ctrl_.size(); ++i) {
    double w = weights_.empty() ? 1 : weights_[i];
    P.push_back({ctrl_[i].x * w, ctrl_[i].y * w, ctrl_[i].z * w, w});
  }
  std::vector<double> U = knots_;
  int p = degree_;
  auto insert = [&](double t) {
    // Knots already at t count towards the p that are needed, so cutting at an existing knot
    // inserts just the missing copies.
    int mult = 0;
    for (double k : U)
      if (std::fabs(k - t) < 1e-12) ++mult;
    for (int times = mult; times < p; ++times) {
      int n = static_cast<int>(P.size());
      int k = p;
      while (k < n - 1 && t >= U[k + 1]) ++k;
      // One insertion replaces p - 1 control points by p blended ones and shifts the rest up. A
      // degree 1 line from x = 0 to 10 with knots 0, 0, 1, 1, cut at 0.5, gets a middle point at x
      // = 5.
      std::vector<std::array<double, 4>> Q(n + 1);
      for (int i = 0; i <= k - p; ++i) Q[i] = P[i];
      for (int i = k + 1; i <= n; ++i) Q[i] = P[i - 1];
      for (int i = k - p + 1; i <= k; ++i) {
        double den = U[i + p] - U[i];
        double a = den == 0 ? 0 : (t - U[i]) / den;
        for (int c = 0; c < 4; ++c) Q[i][c] = (1 - a) * P[i - 1][c] + a * P[i][c];
      }
      U.insert(U.begin() + k + 1, t);
      P = Q;
    }
  };
  if (from > s + 1e-12) insert(from);
  if (to < e - 1e-12) insert(to);
  // Control points whose support lies in [from, to].
  // The piece's knots, clamped at both ends.
  std::vector<double> K;
  for (int i = 0; i <= p; ++i) K.push_back(from);
  for (double k : U)
    if (k > from + 1e-12 && k < to - 1e-12) K.push_back(k);
  for (int i = 0; i <= p; ++i) K.push_back(to);
  // Follows from knots = control points + degree + 1.
  size_t nctrl = K.size() - p - 1;
  // A knot of multiplicity p at index k..k+p-1 makes the curve pass through P[k-1].
  size_t startIdx = 0;
  // For a cubic with knots 0 and 1 four times each, cut from 0.5 to 1, the first 0.5 is at k = 4.
  // The piece then takes nctrl = 4 points from P[3] on, out of 7.
  if (from > s + 1e-12) {
    size_t k = 0;
    while (k < U.size() && U[k] < from - 1e-12) ++k;
    startIdx = k - 1;
  }
  if (startIdx + nctrl > P.size()) return nullptr;
  AcGePoint3dArray cp;
  AcGeDoubleArray w, kn(K.begin(), K.end());
  for (size_t i = 0; i < nctrl; ++i) {
    const auto& h = P[startIdx + i];
    cp.append(AcGePoint3d(h[0] / h[3], h[1] / h[3], h[2] / h[3]));
    w.append(h[3]);
  }
  auto* sp = new AcDbSpline();
  // The weights are always passed, but setNurbsData drops them if the source is not rational.
  if (sp->setNurbsData(p, isRational(), false, false, cp, kn, w) != Acad::eOk) {
    delete sp;
    return nullptr;
  }
  sp->normal_ = normal_;
  return sp;
}

namespace {
// Whether the points lie in one plane, within a tolerance of their spread.
bool Planar(const std::vector<AcGePoint3d>& points) {
  if (points.size() < 4) return true;
  const AcGePoint3d& o = points[0];
  AcGeVector3d along;
  for (const AcGePoint3d& p : points)
    if ((p - o).lengthSqrd() > along.lengthSqrd()) along = p - o;
  const double tol = 1e-9 * along.length() + AcGeContext::gTol.equalPoint();
  AcGeVector3d normal;
  for (const AcGePoint3d& p : points) {
    AcGeVector3d n = along.crossProduct(p - o);
    if (n.lengthSqrd() > normal.lengthSqrd()) normal = n;
  }
  if (normal.length() <= tol * along.length()) return true;  // on one line
  normal = normal * (1.0 / normal.length());
  for (const AcGePoint3d& p : points)
    if (std::fabs((p - o).dotProduct(normal)) > tol) return false;
  return true;
}
}  // namespace

Acad::ErrorStatus AcDbSpline::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbEntity::dxfOutFields(filer);
  filer->writeString(100, L"AcDbSpline");
  filer->writeVector3d(210, normal_);
  // Planar only when it is: a file's flag is kept as read (a planar spline
  // may come without it), a flag of a spline in space dropped.
  int shape = shapeFlags_ >= 0 ? shapeFlags_ : 8;
  if (!Planar(ctrl_)) shape &= ~8;
  int flags = (closed_ ? 1 : 0) | (periodic_ ? 2 : 0) | (isRational() ? 4 : 0) | shape;
  filer->writeInt16(70, static_cast<int16_t>(flags));
  filer->writeInt16(71, static_cast<int16_t>(degree_));
  // The true counts, also past a 16-bit integer's range (a 16-bit group
  // would wrap round to a negative count).
  auto count = [](size_t n) { return static_cast<int32_t>(std::min<size_t>(n, INT32_MAX)); };
  filer->writeInt32(72, count(knots_.size()));
  filer->writeInt32(73, count(ctrl_.size()));
  filer->writeInt32(74, count(fit_.size()));
  filer->writeDouble(42, 1e-10);
  filer->writeDouble(43, 1e-10);
  if (!fit_.empty()) filer->writeDouble(44, 1e-10);
  for (double k : knots_) filer->writeDouble(40, k);
  for (double w : weights_) filer->writeDouble(41, w);
  for (const auto& c : ctrl_) filer->writePoint3d(10, c);
  for (const auto& f : fit_) filer->writePoint3d(11, f);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::dxfInFields(AcDbDxfFiler* filer) {
  AcDbEntity::dxfInFields(filer);
  filer->atSubclassData(L"AcDbSpline");
  ctrl_.clear();
  fit_.clear();
  knots_.clear();
  weights_.clear();
  shapeFlags_ = 0;
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk) {
    switch (g.code) {
      case 210: normal_ = g.point().asVector(); break;
      case 70:
        closed_ = (g.integer & 1) != 0;
        periodic_ = (g.integer & 2) != 0;
        shapeFlags_ = static_cast<int>(g.integer & (8 | 16));
        break;
      case 71: degree_ = static_cast<int>(g.integer); break;
      case 40: knots_.push_back(g.real[0]); break;
      case 41: weights_.push_back(g.real[0]); break;
      case 10: ctrl_.push_back(g.point()); break;
      case 11: fit_.push_back(g.point()); break;
      default: break;
    }
  }
  if (!weights_.empty() && weights_.size() != ctrl_.size()) weights_.clear();
  bool allOne = true;
  for (double w : weights_) allOne = allOne && w == 1.0;
  if (allOne) weights_.clear();
  return Acad::eOk;
}
