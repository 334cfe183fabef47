/*
 * Turns a curve text into segments and joins segments into one outline. A cursor walks the text
 * from left to right without going back, and a segment parser built on it reads one line, arc or
 * circle at a time; arcs given by three points are converted to the start, end and bulge form. The
 * joining step then chains the segments end to end, either in the order given or by searching for
 * the next fitting one. Failure at any stage gives false and leaves the caller's segment list or
 * outline empty, so no half-read shape gets out.
 */
#include "pkpm/pkpm_curve_read.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

#include "common/db_rows.h"

namespace {
constexpr double kPi = std::numbers::pi;
// Ends closer than this are one point: texts give six decimals, or six
// significant digits in the centred form of a small section.
constexpr double kJoin = 1e-3;

// Keeps a reference to the text, which must outlive the cursor. The position only moves forward:
// when a longer read such as Point fails halfway, what it took stays taken, so callers give up
// rather than try another form.
class Cursor {
 public:
  explicit Cursor(const std::wstring& s) : s_(s) {}
  bool AtEnd() const { return i_ == s_.size(); }
  // Near the end of the text compare sees fewer characters than the word has and reports a
  // difference, so a cut-off word does not match.
  bool Peek(const wchar_t* word) const { return s_.compare(i_, std::wcslen(word), word) == 0; }
  bool Take(const wchar_t* word) {
    if (!Peek(word)) return false;
    i_ += std::wcslen(word);
    return true;
  }
  // [+-]digits[.digits][(e|E)[+-]digits], finite and within the bound.
  bool Number(double& value) {
    char buffer[64];
    size_t n = 0;
    auto put = [&](wchar_t c) {
      // At most 63 characters are taken; a longer number is refused, not cut. Only ASCII
      // characters get here, so the narrowing cast loses nothing.
      if (n + 1 >= sizeof buffer) return false;
      buffer[n++] = static_cast<char>(c);
      ++i_;
      return true;
    };
    // At least one digit is required, which refuses ".5" and a lone sign; the fraction is optional
    // after the point, so "5." passes.
    auto digits = [&]() {
      size_t count = 0;
      while (i_ < s_.size() && s_[i_] >= L'0' && s_[i_] <= L'9') {
        if (!put(s_[i_])) return false;
        ++count;
      }
      return count > 0;
    };
    if (i_ < s_.size() && (s_[i_] == L'-' || s_[i_] == L'+') && !put(s_[i_])) return false;
    if (!digits()) return false;
    if (i_ < s_.size() && s_[i_] == L'.') {
      if (!put(L'.')) return false;
      if (i_ < s_.size() && s_[i_] >= L'0' && s_[i_] <= L'9' && !digits()) return false;
    }
    if (i_ < s_.size() && (s_[i_] == L'e' || s_[i_] == L'E')) {
      if (!put(L'e')) return false;
      if (i_ < s_.size() && (s_[i_] == L'-' || s_[i_] == L'+') && !put(s_[i_])) return false;
      if (!digits()) return false;
    }
    // from_chars accepts a leading minus but no leading plus, so the plus is stepped over.
    const char* from = buffer[0] == '+' ? buffer + 1 : buffer;
    const auto [end, ec] = std::from_chars(from, buffer + n, value);
    return ec == std::errc() && end == buffer + n && std::isfinite(value) && std::fabs(value) <= kDbMaxCoordinate;
  }
  // NAME(x,y,z)
  bool Point(const wchar_t* name, TADSGePoint3d& p) {
    return Take(name) && Take(L"(") && Number(p.x) && Take(L",") && Number(p.y) && Take(L",") && Number(p.z) &&
           Take(L")");
  }

 private:
  const std::wstring& s_;
  size_t i_ = 0;
};

bool ArcThroughPoints(const TADSGePoint3d& a, const TADSGePoint3d& m, const TADSGePoint3d& b, QZGeCurveSegment& arc) {
  const double bx = b.x - a.x, by = b.y - a.y, mx = m.x - a.x, my = m.y - a.y;
  const double chord = std::hypot(bx, by);
  const double d = 2 * (bx * my - by * mx);
  const double scale = std::max({chord, std::hypot(mx, my), 1.0});
  // d is twice the cross product of the two vectors from a, and vanishes when the points lie on
  // one line. The limit grows with the square of the size: for a chord of 1000 with the middle
  // point between the ends it is 1e-3, so a middle less than 5e-7 off the chord makes no arc.
  if (chord < kJoin || std::fabs(d) < 1e-9 * scale * scale) return false;
  // Centre of the circle through the three, relative to a.
  const double b2 = bx * bx + by * by, m2 = mx * mx + my * my;
  const double cx = (my * b2 - by * m2) / d, cy = (bx * m2 - mx * b2) / d;
  auto angle = [&](double x, double y) { return std::atan2(y - cy, x - cx); };
  auto ccw = [](double from, double to) {
    double s = std::fmod(to - from, 2 * kPi);
    return s < 0 ? s + 2 * kPi : s;
  };
  const double a0 = angle(0, 0), toEnd = ccw(a0, angle(bx, by)), toMid = ccw(a0, angle(mx, my));
  // Both angles run counter-clockwise from the start. If the middle comes before the end the arc
  // goes that way, otherwise clockwise with a negative sweep. From (1,0) to (-1,0), middle (0,1)
  // gives pi and bulge 1, middle (0,-1) gives -pi and bulge -1.
  const double sweep = toMid < toEnd ? toEnd : toEnd - 2 * kPi;
  // Near a full turn the tangent of a quarter of the sweep grows without bound, so no usable bulge
  // exists there.
  if (std::fabs(sweep) < 1e-9 || std::fabs(sweep) > 2 * kPi - 1e-6) return false;
  arc = QZGeCurveSegment(a, b, std::tan(sweep / 4));
  return arc.IsArc();
}

bool Segment(Cursor& in, QZGeCurveSegment& segment) {
  TADSGePoint3d a, b, m;
  if (in.Take(L"Line:")) {
    if (!in.Point(L"StartPoint", a)) return false;
    if (!in.Take(L";") && !in.Take(L",")) return false;
    if (!in.Point(L"EndPoint", b)) return false;
    segment = QZGeCurveSegment(a, b);
    return true;
  }
  if (in.Take(L"Arc:"))
    return in.Point(L"StartPoint", a) && in.Take(L";") && in.Point(L"MiddlePoint", m) && in.Take(L";") &&
           in.Point(L"EndPoint", b) && PkpmArcThrough(a, m, b, segment);
  if (!in.Take(L"Circle:") || !in.Point(L"CenterPoint", m)) return false;
  double r = 0.0;
  if (in.Take(L",")) {
    if (!in.Take(L"Radius(") || !in.Number(r) || !in.Take(L")")) return false;
  } else {
    // Two points on the circle at one distance from the centre.
    if (!in.Take(L";") || !in.Point(L"StartPoint", a) || !in.Take(L";") || !in.Point(L"EndPoint", b)) return false;
    r = m.Distance2dTo(a);
    // The allowance grows with the radius, as rounding in the text does: for a radius of 500 it is
    // 0.0015.
    if (std::fabs(m.Distance2dTo(b) - r) > kJoin + 1e-6 * r) return false;
  }
  // Number accepts a sign, so a negative radius can arrive here as well as a zero one.
  if (!(r > kJoin)) return false;
  segment = QZGeCurveSegment::Circle(m, r);
  return true;
}

bool Near(const TADSGePoint3d& a, const TADSGePoint3d& b) { return a.DistanceTo(b) < kJoin; }
}  // namespace

bool PkpmArcThrough(const TADSGePoint3d& start, const TADSGePoint3d& middle, const TADSGePoint3d& end,
                    QZGeCurveSegment& arc) {
  return ArcThroughPoints(start, middle, end, arc);
}

bool ReadPkpmCurveText(const CString& text, std::vector<QZGeCurveSegment>& segments) {
  segments.clear();
  if (text.GetLength() > kPkpmMaxCurveTextLength) return false;
  Cursor in(text.str());
  if (!in.Take(L"{")) return false;
  while (in.Take(L"[")) {
    QZGeCurveSegment s;
    // The count is checked before parsing, so a text with one segment too many fails as a whole
    // instead of being cut short.
    if (static_cast<int>(segments.size()) >= kPkpmMaxCurveSegments || !Segment(in, s) || !in.Take(L"]")) {
      segments.clear();
      return false;
    }
    segments.push_back(s);
  }
  // Anything after the closing brace makes the text invalid; "{}" is valid and gives no segments.
  if (in.Take(L"}") && in.AtEnd()) return true;
  segments.clear();
  return false;
}

// Nodes are appended only once the whole path is known, so a false return leaves the outline
// empty.
bool PkpmOutlineOfCurves(const std::vector<QZGeCurveSegment>& segments, bool anyOrder, QZGePoly2D& outline) {
  outline.RemoveAll();
  outline.SetClosed(false);
  if (segments.empty()) return true;
  TADSGePoint3d c;
  double r = 0.0;
  if (segments.size() == 1 && segments[0].GetCircle(c, r)) {
    outline.SetCircle(c, r);
    return true;
  }
  for (const QZGeCurveSegment& s : segments)
    if (s.IsCircle()) return false;
  // With any order: each next segment is the unused one that starts (or,
  // turned round, ends) where the path has got to.
  std::vector<QZGeCurveSegment> path;
  path.reserve(segments.size());
  std::vector<bool> used(segments.size(), false);
  path.push_back(segments[0]);
  used[0] = true;
  for (size_t k = 1; k < segments.size(); ++k) {
    const TADSGePoint3d at = path.back().GetEndPoint();
    if (!anyOrder) {
      if (!Near(segments[k].GetStartPoint(), at)) return false;
      path.push_back(segments[k]);
      continue;
    }
    size_t next = segments.size();
    bool turn = false;
    // Segment 0 starts the path and sets its direction, so the search begins at 1. Where several
    // segments fit, the lowest index is taken.
    for (size_t j = 1; j < segments.size() && next == segments.size(); ++j) {
      if (used[j]) continue;
      if (Near(segments[j].GetStartPoint(), at)) next = j;
      else if (Near(segments[j].GetEndPoint(), at)) next = j, turn = true;
    }
    if (next == segments.size()) return false;
    used[next] = true;
    path.push_back(segments[next]);
    // The copy in the path is reversed; the caller's segments stay as they were.
    if (turn) path.back().Reverse();
  }
  // A single segment is left open, whatever its ends.
  const bool closed = path.size() >= 2 && Near(path.back().GetEndPoint(), path.front().GetStartPoint());
  // A node carries the bulge of the segment that leaves it. Four lines round a square give four
  // nodes, and three lines in an open chain also give four, the last being the end point added
  // below.
  for (const QZGeCurveSegment& s : path) outline.AppendNode(s.GetStartPoint(), s.GetBulge());
  if (!closed) outline.AppendNode(path.back().GetEndPoint());
  outline.SetClosed(closed);
  return true;
}

bool ReadPkpmCurveOutline(const CString& text, bool anyOrder, QZGePoly2D& outline) {
  std::vector<QZGeCurveSegment> segments;
  outline.RemoveAll();
  return ReadPkpmCurveText(text, segments) && PkpmOutlineOfCurves(segments, anyOrder, outline);
}
