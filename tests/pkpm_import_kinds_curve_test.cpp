// Curve texts: the full circle written in the plain form, and every form
// the export writes read back strictly.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/dbents.h"
#include "kernel/qzge.h"
#include "pkpm/pkpm_curve_read.h"
#include "pkpm/pkpm_curves.h"
#include "win/wstr.h"

namespace {
std::string U8(const CString& s) { return win::Utf8FromWide(s.str()); }
CString W(const std::string& s) { return CString(win::WideFromUtf8(s)); }

QZGePoly2D Rect(double x, double y, double w, double h) {
  QZGePoly2D p;
  p.AppendNode({x, y, 0});
  p.AppendNode({x + w, y, 0});
  p.AppendNode({x + w, y + h, 0});
  p.AppendNode({x, y + h, 0});
  p.SetClosed();
  return p;
}

bool Near(const TADSGePoint3d& a, const TADSGePoint3d& b, double tol = 1e-6) { return a.DistanceTo(b) < tol; }

TEST(PkpmCircle, PlainTextOfAFullCircle) {
  QZGePoly2D circle;
  circle.SetCircle({1000, 500, 0}, 200);
  EXPECT_TRUE(circle.IsCircle());
  EXPECT_EQ(circle.GetCurveNum(), 1);
  EXPECT_EQ(circle.GetSegmentNum(), 2);  // still its two half arcs for everything else
  EXPECT_EQ(U8(BuildCurveTextPlain(circle)),
            "{[Circle:CenterPoint(1000.000000,500.000000,0.000000);StartPoint(1200.000000,500.000000,0.000000);"
            "EndPoint(1000.000000,700.000000,0.000000)]}");

  // A host circle gives the same outline; a clockwise one is a circle too.
  AcDbCircle host(AcGePoint3d(1000, 500, 0), AcGeVector3d::kZAxis, 200);
  QZGePoly2D fromHost;
  ASSERT_TRUE(fromHost.SetAcDbCurve(&host));
  EXPECT_EQ(U8(BuildCurveTextPlain(fromHost)), U8(BuildCurveTextPlain(circle)));
  fromHost.Reverse();
  TADSGePoint3d c;
  double r = 0.0;
  ASSERT_TRUE(fromHost.GetCircle(c, r));
  EXPECT_TRUE(Near(c, {1000, 500, 0}));
  EXPECT_DOUBLE_EQ(r, 200);

  // Two nodes that are not one circle: a half circle closed by a line, two
  // arcs turning opposite ways, an open pair of half arcs.
  QZGePoly2D half;
  half.AppendNode({0, 0, 0}, 1.0);
  half.AppendNode({200, 0, 0});
  half.SetClosed();
  QZGePoly2D lens;
  lens.AppendNode({0, 0, 0}, 1.0);
  lens.AppendNode({200, 0, 0}, -1.0);
  lens.SetClosed();
  QZGePoly2D open = circle;
  open.SetClosed(false);
  for (const QZGePoly2D* p : {&half, &lens, &open}) {
    EXPECT_FALSE(p->IsCircle());
    EXPECT_EQ(p->GetCurveNum(), p->GetSegmentNum());
    EXPECT_EQ(U8(BuildCurveTextPlain(*p)).find("Circle"), std::string::npos);
  }
  // The centred form of a round column section: one circle text.
  EXPECT_EQ(U8(BuildCurveTextCentred(circle)), "{[Circle:CenterPoint(0,0,0);StartPoint(200,0,0);EndPoint(0,200,0)]}");

  // The circle segment itself, and both moved.
  QZGeCurveSegment s = circle.GetCurve(0);
  ASSERT_TRUE(s.IsCircle());
  EXPECT_FALSE(s.IsArc());
  EXPECT_NEAR(s.Length(), 2 * M_PI * 200, 1e-9);
  EXPECT_TRUE(Near(s.MidPoint(), {800, 500, 0}));
  const AcGeMatrix3d move = AcGeMatrix3d::translation(AcGeVector3d(-1000, 100, 3000));
  s.TransformBy(move);
  ASSERT_TRUE(s.GetCircle(c, r));
  EXPECT_TRUE(Near(c, {0, 600, 3000}));
  EXPECT_DOUBLE_EQ(r, 200);
  circle.TransformBy(move);
  ASSERT_TRUE(circle.GetCircle(c, r));
  EXPECT_TRUE(Near(c, {0, 600, 3000}));
}

struct Form {
  const char* text;
  std::vector<char> kinds;  // l line, a arc (ccw +, cw -), c circle
  TADSGePoint3d first, last;  // start of the first, end of the last segment
};

TEST(PkpmCurveRead, EveryWrittenForm) {
  const Form forms[] = {
      {"{}", {}, {}, {}},
      {"{[Line:StartPoint(0.000000,0.000000,3000.000000);EndPoint(900.000000,0.000000,3000.000000)]}",
       {'l'}, {0, 0, 3000}, {900, 0, 3000}},
      // the curtain wall's line, points apart by ","
      {"{[Line:StartPoint(1.5,2,3),EndPoint(1.5,2,3003)]}", {'l'}, {1.5, 2, 3}, {1.5, 2, 3003}},
      {"{[Arc:StartPoint(0.000000,0.000000,5.000000);MiddlePoint(100.000000,-100.000000,5.000000);"
       "EndPoint(200.000000,0.000000,5.000000)]}",
       {'+'}, {0, 0, 5}, {200, 0, 5}},
      {"{[Arc:StartPoint(0,0,0);MiddlePoint(100,100,0);EndPoint(200,0,0)]}", {'-'}, {0, 0, 0}, {200, 0, 0}},
      {"{[Circle:CenterPoint(1000.000000,500.000000,0.000000);StartPoint(1200.000000,500.000000,0.000000);"
       "EndPoint(1000.000000,700.000000,0.000000)]}",
       {'c'}, {1200, 500, 0}, {1200, 500, 0}},
      // the centred form: six significant digits, exponents, integer zeros
      {"{[Circle:CenterPoint(0,0,0);StartPoint(250,0,0);EndPoint(0,250,0)]}", {'c'}, {250, 0, 0}, {250, 0, 0}},
      {"{[Line:StartPoint(-1.5e+06,-150,0);EndPoint(2.5E-3,150,0)]}", {'l'}, {-1.5e6, -150, 0}, {0.0025, 150, 0}},
      {"{[Circle:CenterPoint(10.000000,20.000000,3.000000),Radius(50.000000)]}", {'c'}, {60, 20, 3}, {60, 20, 3}},
      {"{[Line:StartPoint(0,0,0);EndPoint(1,0,0)][Line:StartPoint(1,0,0),EndPoint(1,1,0)]"
       "[Arc:StartPoint(1,1,0);MiddlePoint(0.5,1.5,0);EndPoint(0,1,0)]}",
       {'l', 'l', '+'}, {0, 0, 0}, {0, 1, 0}},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.text);
    std::vector<QZGeCurveSegment> s;
    ASSERT_TRUE(ReadPkpmCurveText(W(f.text), s));
    ASSERT_EQ(s.size(), f.kinds.size());
    for (size_t i = 0; i < s.size(); ++i) {
      const char k = f.kinds[i];
      EXPECT_EQ(s[i].IsCircle(), k == 'c');
      EXPECT_EQ(s[i].IsArc(), k == '+' || k == '-');
      if (k == '+') { EXPECT_GT(s[i].GetAngle(), 0); }
      if (k == '-') { EXPECT_LT(s[i].GetAngle(), 0); }
    }
    if (s.empty()) continue;
    EXPECT_TRUE(Near(s.front().GetStartPoint(), f.first));
    EXPECT_TRUE(Near(s.back().GetEndPoint(), f.last));
  }
  // The circle's own centre and radius, by either form.
  std::vector<QZGeCurveSegment> s;
  ASSERT_TRUE(ReadPkpmCurveText(W(forms[8].text), s));
  TADSGePoint3d c;
  double r = 0.0;
  ASSERT_TRUE(s[0].GetCircle(c, r));
  EXPECT_TRUE(Near(c, {10, 20, 3}));
  EXPECT_DOUBLE_EQ(r, 50);
}

TEST(PkpmCurveRead, MalformedTextsAreRefused) {
  const std::string line = "[Line:StartPoint(0,0,0);EndPoint(1,0,0)]";
  const std::vector<std::string> bad = {
      "", "{", "}", "{}x", " {}", "{} ", "[]", "{[]}", "{" + line, line, "{" + line + "}}", "{" + line + ",}",
      "{[line:StartPoint(0,0,0);EndPoint(1,0,0)]}",     // the kinds are spelt as written
      "{[Line:StartPoint(0,0,0);EndPoint(1,0)]}",       // two coordinates
      "{[Line:StartPoint(0,0,0,0);EndPoint(1,0,0)]}",   // four
      "{[Line:StartPoint(0,0,0) ;EndPoint(1,0,0)]}",    // blanks
      "{[Line:StartPoint( 0,0,0);EndPoint(1,0,0)]}",
      "{[Line:StartPoint(0,0,0);MiddlePoint(1,0,0)]}",
      "{[Line:StartPoint(0,0,0)|EndPoint(1,0,0)]}",
      "{[Line:StartPoint(nan,0,0);EndPoint(1,0,0)]}",   // not finite
      "{[Line:StartPoint(inf,0,0);EndPoint(1,0,0)]}",
      "{[Line:StartPoint(1e999,0,0);EndPoint(1,0,0)]}",
      "{[Line:StartPoint(2e9,0,0);EndPoint(1,0,0)]}",   // beyond the coordinate bound
      "{[Line:StartPoint(0x10,0,0);EndPoint(1,0,0)]}",
      "{[Line:StartPoint(.5,0,0);EndPoint(1,0,0)]}",
      "{[Line:StartPoint(1.,0,0);EndPoint(1e,0,0)]}",
      "{[Line:StartPoint(--1,0,0);EndPoint(1,0,0)]}",
      "{[Line:StartPoint(1,0,0);EndPoint(" + std::string(80, '1') + ",0,0)]}",  // an overlong number
      "{[Arc:StartPoint(0,0,0),MiddlePoint(1,1,0),EndPoint(2,0,0)]}",  // the arc has no "," form
      "{[Arc:StartPoint(0,0,0);MiddlePoint(1,0,0);EndPoint(2,0,0)]}",  // three on one line
      "{[Arc:StartPoint(0,0,0);MiddlePoint(1,1,0);EndPoint(0,0,0)]}",  // no chord
      "{[Circle:CenterPoint(0,0,0);StartPoint(100,0,0);EndPoint(0,50,0)]}",  // two radii
      "{[Circle:CenterPoint(0,0,0);StartPoint(0,0,0);EndPoint(0,0,0)]}",    // no radius
      "{[Circle:CenterPoint(0,0,0),Radius(-5)]}",
      "{[Circle:CenterPoint(0,0,0),Radius(0)]}",
      "{[Circle:CenterPoint(0,0,0);Radius(5)]}",
      "{[Circle:CenterPoint(0,0,0),Radius(5)" + std::string("]"),
  };
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    std::vector<QZGeCurveSegment> s{QZGeCurveSegment()};
    EXPECT_FALSE(ReadPkpmCurveText(W(text), s));
    EXPECT_TRUE(s.empty());
  }
  // Bounded: one segment more than allowed, and an overlong text.
  std::string many = "{";
  for (int i = 0; i <= kPkpmMaxCurveSegments; ++i) many += line;
  std::vector<QZGeCurveSegment> s;
  EXPECT_FALSE(ReadPkpmCurveText(W(many + "}"), s));
  std::string fewer = "{";
  for (int i = 0; i < kPkpmMaxCurveSegments; ++i) fewer += line;
  EXPECT_TRUE(ReadPkpmCurveText(W(fewer + "}"), s));
  EXPECT_FALSE(ReadPkpmCurveText(W("{" + std::string(kPkpmMaxCurveTextLength, '[') + "}"), s));
}

// What the writer gives comes back as the same outline.
TEST(PkpmCurveRead, WrittenOutlinesReadBack) {
  QZGePoly2D arcs;  // open: a line, then an arc each way
  arcs.AppendNode({0, 0, 3000});
  arcs.AppendNode({1000, 0, 3000}, 0.5);
  arcs.AppendNode({2000, 500, 3000}, -0.3);
  arcs.AppendNode({2500, 1500, 3000});
  QZGePoly2D circle;
  circle.SetCircle({-300, 700, 3000}, 450);
  QZGePoly2D pair;  // two nodes, one edge
  pair.AppendNode({5, 5, 0});
  pair.AppendNode({5, 905, 0});
  for (const QZGePoly2D& p : {Rect(100, 200, 500, 400), arcs, circle, pair}) {
    const CString text = BuildCurveTextPlain(p);
    SCOPED_TRACE(U8(text));
    QZGePoly2D back;
    ASSERT_TRUE(ReadPkpmCurveOutline(text, false, back));
    EXPECT_EQ(back.IsClosed(), p.IsClosed());
    EXPECT_EQ(back.IsCircle(), p.IsCircle());
    ASSERT_EQ(back.GetNodeNum(), p.GetNodeNum());
    for (int i = 0; i < p.GetNodeNum(); ++i) {
      EXPECT_TRUE(Near(back.GetPoint(i), p.GetPoint(i), 1e-5));
      EXPECT_NEAR(back.GetBulge(i), p.GetBulge(i), 1e-6);
    }
    EXPECT_EQ(U8(BuildCurveTextPlain(back)), U8(text));
  }
  // The centred form is sorted: read in any order it is the same section
  // about the origin.
  for (const QZGePoly2D& p : {Rect(1000, 2000, 500, 300), circle}) {
    const CString text = BuildCurveTextCentred(p);
    SCOPED_TRACE(U8(text));
    QZGePoly2D back;
    EXPECT_FALSE(ReadPkpmCurveOutline(text, false, back) && p.GetNodeNum() > 2);
    ASSERT_TRUE(ReadPkpmCurveOutline(text, true, back));
    EXPECT_TRUE(back.IsClosed());
    EXPECT_EQ(back.GetNodeNum(), p.GetNodeNum());
    EXPECT_NEAR(std::fabs(back.PathArea()), std::fabs(p.PathArea()), 1e-3);
    EXPECT_EQ(U8(BuildCurveTextCentred(back)), U8(text));
  }
  // Segments that do not join, and a circle among other segments.
  QZGePoly2D none;
  EXPECT_FALSE(ReadPkpmCurveOutline(
      W("{[Line:StartPoint(0,0,0);EndPoint(1,0,0)][Line:StartPoint(5,0,0);EndPoint(6,0,0)]}"), true, none));
  EXPECT_FALSE(ReadPkpmCurveOutline(
      W("{[Line:StartPoint(0,0,0);EndPoint(1,0,0)][Circle:CenterPoint(0,0,0),Radius(5)]}"), false, none));
  ASSERT_TRUE(ReadPkpmCurveOutline(W("{}"), false, none));
  EXPECT_EQ(none.GetNodeNum(), 0);
}
}  // namespace
