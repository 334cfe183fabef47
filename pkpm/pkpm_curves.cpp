#include "pkpm/pkpm_curves.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "kernel/qzge.h"
#include "win/format.h"

namespace {
struct CStringLess {
  bool operator()(const CString& a, const CString& b) const { return a.Compare(b) < 0; }
};

// As a wide output stream writes a real by default.
CString G(double value) { return win::Format(L"%g", value); }

CString Xyz(const TADSGePoint3d& p) { return win::Format(L"%f,%f,%f", p.x, p.y, p.z); }
}  // namespace

CString BuildCurveTextPlain(const QZGePoly2D& outline) {
  CString text = L"{";
  for (int i = 0; i < outline.GetSegmentNum(); ++i) {
    const QZGeCurveSegment s = outline.GetSegment(i);
    if (!s.IsArc())
      text += L"[Line:StartPoint(" + Xyz(s.GetStartPoint()) + L");EndPoint(" + Xyz(s.GetEndPoint()) + L")]";
    else
      text += L"[Arc:StartPoint(" + Xyz(s.GetStartPoint()) + L");MiddlePoint(" + Xyz(s.MidPoint()) +
              L");EndPoint(" + Xyz(s.GetEndPoint()) + L")]";
  }
  return text + L"}";
}

CString BuildCurveTextCentred(const QZGePoly2D& outline) {
  const int segments = outline.GetSegmentNum();
  double dx = 0.0, dy = 0.0;
  if (segments > 0) {
    // The extent of the segments: their ends, and the points of an arc
    // where it crosses the axes through its centre.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    auto grow = [&](const TADSGePoint3d& p) {
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    };
    for (int i = 0; i < segments; ++i) {
      const QZGeCurveSegment s = outline.GetSegment(i);
      grow(s.GetStartPoint());
      grow(s.GetEndPoint());
      TADSGePoint3d c;
      double r = 0.0;
      if (!s.GetArc(c, r)) continue;
      // Counter-clockwise from the start angle over the sweep.
      const double sweep = s.GetAngle();
      double a0 = std::atan2(s.GetStartPoint().y - c.y, s.GetStartPoint().x - c.x);
      if (sweep < 0) a0 += sweep;
      const double span = std::fabs(sweep);
      for (int k = 0; k < 4; ++k) {
        const double a = k * M_PI / 2;
        const double from = std::fmod(std::fmod(a - a0, 2 * M_PI) + 2 * M_PI, 2 * M_PI);
        if (from <= span) grow({c.x + r * std::cos(a), c.y + r * std::sin(a), 0.0});
      }
    }
    dx = -(x0 + x1) / 2;
    dy = -(y0 + y1) / 2;
  }
  std::set<CString, CStringLess> texts;
  for (int i = 0; i < segments; ++i) {
    const QZGeCurveSegment s = outline.GetSegment(i);
    TADSGePoint3d centre;
    double r = 0.0;
    if (!s.GetArc(centre, r)) {
      const TADSGePoint3d& a = s.GetStartPoint();
      const TADSGePoint3d& b = s.GetEndPoint();
      texts.insert(L"[Line:StartPoint(" + G(a.x + dx) + L"," + G(a.y + dy) + L",0);EndPoint(" + G(b.x + dx) + L"," +
                   G(b.y + dy) + L",0)]");
    } else {
      texts.insert(L"[Circle:CenterPoint(0,0,0);StartPoint(" + G(r) + L",0,0);EndPoint(0," + G(r) + L",0)]");
    }
  }
  CString text = L"{";
  for (const CString& t : texts) text += t;
  return text + L"}";
}

CString BuildCurveText(const QZGePoly2D& outline, bool centred) {
  return centred ? BuildCurveTextCentred(outline) : BuildCurveTextPlain(outline);
}
