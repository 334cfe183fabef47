/*
 * Writes outlines and curtain walls as the brace-enclosed curve texts of the PKPM records.
 * BuildCurveText chooses between a plain text, which keeps place and order, and a centred one,
 * which moves a section to the origin and sorts its segments. For curtain walls,
 * GetCurtainWallGridPoints first places the points between columns, and both curtain-wall builders
 * draw from those points: one the mullion sections, the other the vertical border lines.
 */
#include "pkpm/pkpm_curves.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "kernel/dbarch.h"
#include "kernel/qzge.h"
#include "kernel/qzgerect.h"
#include "win/number_formats.h"

namespace {
// Orders the set in BuildCurveTextCentred, and so decides both which texts count as equal and the
// order in which they are written.
struct CStringLess {
  bool operator()(const CString& a, const CString& b) const { return a.Compare(b) < 0; }
};

// As a wide output stream writes a real by default; what is left of a
// zero after the shift and the trigonometry is written as 0.
CString G(double value) { return win::RealText(std::fabs(value) < 1e-9 ? 0.0 : value, win::kPkpmCentredCurve); }
}  // namespace

// Segments keep the outline's order, direction and coordinates; an outline without segments gives
// "{}".
CString BuildCurveTextPlain(const QZGePoly2D& outline) {
  CString text = L"{";
  for (int i = 0; i < outline.GetCurveNum(); ++i) {
    const QZGeCurveSegment s = outline.GetCurve(i);
    TADSGePoint3d c;
    double r = 0.0;
    // A circle has no ends to write, so two points a quarter turn apart stand for it: centre (5,5)
    // and radius 2 give (7,5) and (5,7).
    if (s.GetCircle(c, r))
      text += L"[Circle:CenterPoint(" + win::PointText(c, win::kPkpmCurve) + L");StartPoint(" +
              win::PointText(TADSGePoint3d(c.x + r, c.y, c.z), win::kPkpmCurve) + L");EndPoint(" +
              win::PointText(TADSGePoint3d(c.x, c.y + r, c.z), win::kPkpmCurve) + L")]";
    else if (!s.IsArc())
      text += L"[Line:StartPoint(" + win::PointText(s.GetStartPoint(), win::kPkpmCurve) + L");EndPoint(" +
              win::PointText(s.GetEndPoint(), win::kPkpmCurve) + L")]";
    else
      text += L"[Arc:StartPoint(" + win::PointText(s.GetStartPoint(), win::kPkpmCurve) + L");MiddlePoint(" +
              win::PointText(s.MidPoint(), win::kPkpmCurve) + L");EndPoint(" +
              win::PointText(s.GetEndPoint(), win::kPkpmCurve) + L")]";
  }
  return text + L"}";
}

// Two equal sections drawn at different places give the same text, because the middle of the
// extent is moved to the origin. A rectangle from (100,200) to (500,800) is shifted by (-300,-500)
// and its corners become (±200,±300). All z values are written as 0.
CString BuildCurveTextCentred(const QZGePoly2D& outline) {
  const int segments = outline.GetCurveNum();
  double dx = 0.0, dy = 0.0;
  if (segments > 0) {
    // The extent of the segments: their ends, and the points of an arc
    // (or a whole circle) where it crosses the axes through its centre.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    auto grow = [&](const TADSGePoint3d& p) {
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    };
    for (int i = 0; i < segments; ++i) {
      const QZGeCurveSegment s = outline.GetCurve(i);
      TADSGePoint3d c;
      double r = 0.0;
      if (s.GetCircle(c, r)) {
        grow({c.x - r, c.y - r, 0.0});
        grow({c.x + r, c.y + r, 0.0});
        continue;
      }
      grow(s.GetStartPoint());
      grow(s.GetEndPoint());
      if (!s.GetArc(c, r)) continue;
      // Counter-clockwise from the start angle over the sweep.
      const double sweep = s.GetAngle();
      double a0 = std::atan2(s.GetStartPoint().y - c.y, s.GetStartPoint().x - c.x);
      // A clockwise arc is measured from its other end, so that the test below can count one way
      // only: start 90° with sweep -90° becomes start 0° with span 90°.
      if (sweep < 0) a0 += sweep;
      const double span = std::fabs(sweep);
      for (int k = 0; k < 4; ++k) {
        const double a = k * M_PI / 2;
        // The angle from the arc's start to the axis direction, brought into [0, 2 pi). The inner
        // fmod keeps the sign of its argument, hence the added full turn. For an arc from 45° over
        // 90°, direction 90° lies 45° in and counts, while 0° lies 315° in and does not.
        const double from = std::fmod(std::fmod(a - a0, 2 * M_PI) + 2 * M_PI, 2 * M_PI);
        if (from <= span) grow({c.x + r * std::cos(a), c.y + r * std::sin(a), 0.0});
      }
    }
    dx = -(x0 + x1) / 2;
    dy = -(y0 + y1) / 2;
  }
  // Equal texts count once: a round section of two half arcs is one circle.
  std::set<CString, CStringLess> texts;
  for (int i = 0; i < segments; ++i) {
    const QZGeCurveSegment s = outline.GetCurve(i);
    TADSGePoint3d c;
    double r = 0.0;
    if (s.GetCircle(c, r) || s.GetArc(c, r)) {
      // Any segment but a line: the circle of its radius about the origin.
      texts.insert(L"[Circle:CenterPoint(0,0,0);StartPoint(" + G(r) + L",0,0);EndPoint(0," + G(r) + L",0)]");
      continue;
    }
    auto at = [&](const TADSGePoint3d& p) { return G(p.x + dx) + L"," + G(p.y + dy) + L",0"; };
    texts.insert(L"[Line:StartPoint(" + at(s.GetStartPoint()) + L");EndPoint(" + at(s.GetEndPoint()) + L")]");
  }
  CString text = L"{";
  // The texts come out in sorted order and no longer trace the path end to end, so a reader has to
  // join them itself.
  for (const CString& t : texts) text += t;
  return text + L"}";
}

CString BuildCurveText(const QZGePoly2D& outline, bool centred) {
  return centred ? BuildCurveTextCentred(outline) : BuildCurveTextPlain(outline);
}

namespace {
// The comma between the two points sets this form apart from the semicolon of the plain line text.
CString CurtainLine(const TADSGePoint3d& a, const TADSGePoint3d& b) {
  return L"[Line:StartPoint(" + win::PointText(a, win::kPkpmCurve) + L"),EndPoint(" +
         win::PointText(b, win::kPkpmCurve) + L")]";
}

// The point at distance d along the segment and the segment's direction there.
TADSGePointDir2d PointAtDistance(const QZGeCurveSegment& s, double d) {
  TADSGePoint3d c;
  double r = 0.0;
  if (!s.GetArc(c, r) || r <= 0.0) {
    const TADSGePoint3d& a = s.GetStartPoint();
    const TADSGePoint3d& b = s.GetEndPoint();
    const double length = a.Distance2dTo(b);
    const double angle = std::atan2(b.y - a.y, b.x - a.x);
    // A segment without length gives its start point instead of a division by zero.
    const double t = length > 0.0 ? d / length : 0.0;
    return {{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z}, angle};
  }
  const double turn = s.GetAngle() >= 0 ? 1.0 : -1.0;
  // The distance becomes an angle by d / r, turned the way the arc runs: 500 along a radius of
  // 1000 is 0.5 radians. The direction returned is the tangent, a quarter turn from the radius.
  const double a = std::atan2(s.GetStartPoint().y - c.y, s.GetStartPoint().x - c.x) + turn * d / r;
  return {{c.x + r * std::cos(a), c.y + r * std::sin(a), s.GetStartPoint().z}, a + turn * M_PI / 2};
}
}  // namespace

// Appends one point more than there are columns, from the wall's start on: length 6000 with 4
// equal columns gives 0, 1500, 3000, 4500 and 6000. Each point carries the wall's direction there.
void GetCurtainWallGridPoints(const TDbCurtainWall& curtainWall, TDPtrList<TADSGePointDir2d>& points) {
  const TWallData& wall = curtainWall.GetWallData();
  const int n = curtainWall.GetColNum();
  const double step = n > 0 ? wall.Length() / n : 0.0;
  const double e = wall.GetElevation();
  const double side = (curtainWall.GetWallFlag() & 2) ? -1.0 : 1.0;
  const double halfDepth = curtainWall.GetMullionDepth() / 2;
  const TDPtrList<double>& widths = curtainWall.GetColWidths();
  double d = 0.0;
  for (int k = 0; k <= n; ++k) {
    const TADSGePointDir2d p = PointAtDistance(wall, d);
    TADSGePoint3d q = p;
    if (curtainWall.GetAlignMode() == 0 || curtainWall.GetAlignMode() == 1) {
      // Modes 0 and 1 move the point half a mullion depth to opposite sides of the wall line, and
      // flag bit 2 swaps the sides; other modes stay on the line. For a wall along +x with depth
      // 100, mode 0 without the flag moves it 50 towards -y.
      const double direction = p.angle + (curtainWall.GetAlignMode() == 0 ? -1.0 : 1.0) * side * M_PI / 2;
      q.x += halfDepth * std::cos(direction);
      q.y += halfDepth * std::sin(direction);
    }
    q.z = e;
    points.Append(new TADSGePointDir2d(q, p.angle));
    // A column without a width of its own in the list falls back to the equal step. With
    // individual widths the last point lies at their sum, whatever the wall's length.
    if (k < n) d += !curtainWall.GetColAverage() && widths.GetCount() > k ? *widths[k] : step;
  }
}

CString BuildApartCurveText(const TDbCurtainWall& curtainWall) {
  TDPtrList<TADSGePointDir2d> points(true);
  GetCurtainWallGridPoints(curtainWall, points);
  CString text = L"{";
  for (const TADSGePointDir2d* p : points) {
    QZGePoly2D section = QZGeRectAngle(*p, curtainWall.GetColV(), curtainWall.GetMullionDepth()).AsPoly2D();
    // Each section is written twice, at the foot and at the top, so a section of four lines adds
    // eight texts per grid point.
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1)  // the same section at the top of the wall, where its border ends
        for (int i = 0; i < section.GetNodeNum(); ++i)
          section.GetNode(i).point.z = curtainWall.GetWallData().GetElevation() + curtainWall.GetWallData().GetHeight();
      for (int i = 0; i < section.GetSegmentNum(); ++i) {
        const QZGeCurveSegment s = section.GetSegment(i);
        TADSGePoint3d c;
        double r = 0.0;
        if (s.GetArc(c, r)) {
          text += L"[Circle:CenterPoint(" + win::PointText(c, win::kPkpmCurve) + L"),Radius(" +
                  win::RealText(r, win::kPkpmCurve) + L")]";
          // One circle stands for the whole section, so its remaining segments are skipped; only
          // the inner loop ends, and the pass for the top still follows.
          break;
        }
        text += CurtainLine(s.GetStartPoint(), s.GetEndPoint());
      }
    }
  }
  return text + L"}";
}

// Draws the wall's two end verticals from its elevation up by its height. A single grid point
// gives one line, and no points give an empty text without braces.
CString BuildBordCurveText(const TDbCurtainWall& curtainWall) {
  TDPtrList<TADSGePointDir2d> points(true);
  GetCurtainWallGridPoints(curtainWall, points);
  if (points.IsEmpty()) return CString();
  const double h = curtainWall.GetWallData().GetHeight();
  auto vertical = [h](const TADSGePoint3d& p) { return CurtainLine(p, {p.x, p.y, p.z + h}); };
  CString text = L"{" + vertical(*points[0]);
  if (points.GetCount() >= 2) text += vertical(*points[points.GetCount() - 1]);
  return text + L"}";
}
