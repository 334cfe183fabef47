// Axes, roofs, slabs, spaces, vertical slabs, Revit 2-D blocks and plain
// curves rebuilt from their elements.
#include <algorithm>
#include <cmath>
#include <cwchar>

#include "host/dbsymtb.h"
#include "import/arch_builder.h"
#include "import/xml_access.h"
#include "import_fixture.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "kernel/dbslab.h"
#include "win/format.h"
#include "win/wstr.h"

using namespace importtest;

namespace {
// Fixture for the outline-like kinds. Build turns one element into entities the returned list
// owns, and As picks one out by class, so a pointer from As must not outlive its list.
class Kinds : public ImportTest {
 protected:
  // The related ids are dropped, since these tests check the entities alone. The z argument is the
  // level handed to the builder; whether it is added depends on the kind, and the tests below
  // check both.
  XmlEntityList Build(const wchar_t* name, const std::wstring& xml, double z = 0.0) {
    std::vector<int> related;
    return BuildArchEntities(builder, name, ParseElement(xml), related, z);
  }
  template <class T>
  static T* As(XmlEntityList& list, size_t i) {
    // An index past the end and an entity of another class both give null, so one assertion covers
    // a missing and a wrong entity.
    return i < list.size() ? T::cast(list[i].get()) : nullptr;
  }
  // An axis line keeps its points inside a Position element. RoofLine writes them directly under
  // the curve, so the two helpers cannot be exchanged.
  static std::wstring Line(const wchar_t* tag, const wchar_t* start, const wchar_t* end) {
    return std::wstring(L"<") + tag + L"><Curve_type>直线</Curve_type><Position><Start_Point>" + start +
           L"</Start_Point><End_Point>" + end + L"</End_Point></Position></" + tag + L">";
  }
  // The number k makes the tag name, and the slope angle is stored with the curve.
  static std::wstring RoofLine(int k, const wchar_t* s, const wchar_t* e, double angle) {
    return win::Format(L"<Curve_%d><Curve_type>直线</Curve_type><Start_Point>%s</Start_Point>"
                       L"<End_Point>%s</End_Point><Angle>%g</Angle></Curve_%d>",
                       k, s, e, angle, k);
  }
  // The slope of the outline's edge from a to b.
  static double SlopeOf(const TSlopeRoof& roof, TADSGePoint3d a, TADSGePoint3d b) {
    // The edge is looked up by its end points in either direction, because the roof may turn the
    // outline round and start it elsewhere; an index into the input would then name another edge.
    const QZGePoly2D& o = roof.GetOutline();
    for (int i = 0; i < o.GetSegmentNum(); ++i) {
      QZGeCurveSegment s = o.GetSegment(i);
      if ((s.GetStartPoint() == a && s.GetEndPoint() == b) || (s.GetStartPoint() == b && s.GetEndPoint() == a))
        return roof.GetSlopeAngle(i);
    }
    // This records a failure without ending the test, and -1 matches none of the slopes expected
    // here.
    ADD_FAILURE() << "no edge";
    return -1;
  }
  CXmlEntityBuilder builder;
};
}  // namespace

TEST_F(Kinds, AxisCurveLabelsByHideMode) {
  struct Case {
    const wchar_t* extra;
    size_t entities;
    bool hidden0, hidden1;
  };
  // Hide_ID is compared as a whole number and not bit by bit: 4 hides side 0 and 8 hides side 1,
  // but 12, which is 4 + 8, hides neither. A value of 2 drops the label set altogether, as an
  // empty or absent Label does.
  const Case cases[] = {{L"<Label>A</Label>", 2, false, false},
                        {L"<Label>A</Label><Hide_ID>2</Hide_ID>", 1, false, false},
                        {L"<Label>A</Label><Hide_ID>4</Hide_ID>", 2, true, false},
                        {L"<Label>A</Label><Hide_ID>8</Hide_ID>", 2, false, true},
                        {L"<Label>A</Label><Hide_ID>12</Hide_ID>", 2, false, false},
                        {L"<Label/>", 1, false, false},
                        {L"", 1, false, false}};
  for (const Case& c : cases) {
    std::wstring xml = Line(L"QRN_AXIS_CURVE", L"0,0,0", L"0,9000,0");
    // The extra elements go before the last closing tag, so they become children of the axis and
    // not of its Position.
    xml.insert(xml.rfind(L"</"), c.extra);
    XmlEntityList list = Build(L"QRN_AXIS_CURVE", xml, 500.0);
    ASSERT_EQ(list.size(), c.entities) << win::Utf8FromWide(c.extra);
    AcDbLine* line = As<AcDbLine>(list, 0);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->endPoint() == AcGePoint3d(0, 9000, 0));  // z is not applied to axes
    EXPECT_EQ(line->layerId(), InitLayer(LAY_AXIS, 1));
    // With a single entity there is no label set to look at.
    if (c.entities < 2) continue;
    TDbAxisLabelSet* set = As<TDbAxisLabelSet>(list, 1);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->GetText(0), L"A");
    EXPECT_EQ(set->GetSortAuto(), 0);
    EXPECT_EQ(set->GetTextStyleId(), InitTextStyle(1));
    EXPECT_EQ(set->GetTextLayerId(), InitLayer(LAY_AXIS_TEXT, 1));
    EXPECT_EQ(set->layerId(), InitLayer(LAY_DIMAX, 1));
    EXPECT_EQ(set->IsSideHidden(0), c.hidden0);
    EXPECT_EQ(set->IsSideHidden(1), c.hidden1);
  }
  // A curve type the axis does not know gives no entity at all, so its label is not left standing
  // alone.
  EXPECT_TRUE(Build(L"QRN_AXIS_CURVE", L"<QRN_AXIS_CURVE><Curve_type>折线</Curve_type><Label>A</Label></QRN_AXIS_CURVE>")
                  .empty());
}

TEST_F(Kinds, AxisArcLabelAngle) {
  struct Case {
    double from, to, angle;
  };
  // The angle is the sweep from start to end, counter-clockwise. The second arc runs past zero:
  // pi/2 - 1.5 pi is -pi, and a full turn added makes pi. A plain difference would come out
  // negative.
  for (const Case& c : {Case{0, M_PI / 2, M_PI / 2}, Case{1.5 * M_PI, M_PI / 2, M_PI}}) {
    // Seventeen significant digits bring a double back unchanged from its text, so the tolerances
    // below cover the arithmetic alone.
    XmlEntityList list = Build(L"QRN_AXIS_CURVE",
                               win::Format(L"<QRN_AXIS_CURVE><Curve_type>弧线</Curve_type><Position><Center>0,0,0</Center>"
                                           L"<Radius>5000</Radius><Start_Angle>%.17g</Start_Angle><End_Angle>%.17g"
                                           L"</End_Angle></Position><Label>1</Label></QRN_AXIS_CURVE>",
                                           c.from, c.to));
    ASSERT_EQ(list.size(), 2u);
    ASSERT_TRUE(As<AcDbArc>(list, 0));
    TDbAxisLabelSet* set = As<TDbAxisLabelSet>(list, 1);
    ASSERT_TRUE(set);
    EXPECT_NEAR(set->GetAxis(0).GetAngle(), c.angle, 1e-9);
    // The axis starts where the arc starts: x is 5000 for the first case and practically 0 for the
    // second.
    EXPECT_NEAR(set->GetAxis(0).GetStartPoint().x, 5000 * std::cos(c.from), 1e-6);
  }
}

TEST_F(Kinds, MultiSegmentAxisLabelsItsFreeEnds) {
  // Writes the lines as Grid_1, Grid_2 and so on, with their count in GridNum. The label is passed
  // as a whole element, so that an empty string leaves it out.
  auto axis = [](const std::vector<std::pair<const wchar_t*, const wchar_t*>>& lines, const wchar_t* label) {
    std::wstring grids;
    for (size_t i = 0; i < lines.size(); ++i)
      grids += Line(win::Format(L"Grid_%d", static_cast<int>(i + 1)).c_str(), lines[i].first, lines[i].second);
    return win::Format(L"<QRN_AXIS_MULTISEGMENTCURVE><GridNum>%d</GridNum><Grids>", static_cast<int>(lines.size())) +
           grids + L"</Grids>" + label + L"</QRN_AXIS_MULTISEGMENTCURVE>";
  };
  XmlEntityList list = Build(L"QRN_AXIS_MULTISEGMENTCURVE",
                             axis({{L"0,0,0", L"1000,0,0"}, {L"1000,0,0", L"1000,1000,0"}}, L"<Label>B</Label>"));
  // Two lines and two label sets, the lines first. The shared point at 1000,0,0 is no free end and
  // gets no label.
  ASSERT_EQ(list.size(), 4u);
  TDbAxisLabelSet* first = As<TDbAxisLabelSet>(list, 2);
  TDbAxisLabelSet* second = As<TDbAxisLabelSet>(list, 3);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->GetAxis(0).GetStartPoint() == TADSGePoint3d(0, 0, 0));  // the first line, at its start
  // Each set labels one free end, so the side at the shared point is hidden; for the second line
  // that is side 0.
  EXPECT_TRUE(first->IsSideHidden(1));
  EXPECT_FALSE(first->IsSideHidden(0));
  EXPECT_TRUE(second->GetAxis(0).GetEndPoint() == TADSGePoint3d(1000, 1000, 0));  // the second, at its end
  EXPECT_TRUE(second->IsSideHidden(0));
  EXPECT_EQ(second->GetText(0), L"B");

  // Ends 0.0005 apart are one point, 0.001 apart two.
  EXPECT_EQ(Build(L"QRN_AXIS_MULTISEGMENTCURVE",
                  axis({{L"0,0,0", L"1000,0,0"}, {L"1000.0005,0,0", L"2000,0,0"}}, L"<Label>B</Label>"))
                .size(),
            4u);
  // The gap is placed at zero on purpose: 0.001 - 0 is exact, while 1000.001 - 1000 comes out
  // slightly below 0.001 in doubles and would fall on the other side of the limit. Four free ends
  // give four label sets beside the two lines.
  EXPECT_EQ(Build(L"QRN_AXIS_MULTISEGMENTCURVE",
                  axis({{L"-1000,0,0", L"0,0,0"}, {L"0.001,0,0", L"1000,0,0"}}, L"<Label>B</Label>"))
                .size(),
            6u);
  // A closed ring has no free end; no label, no labels.
  EXPECT_EQ(Build(L"QRN_AXIS_MULTISEGMENTCURVE",
                  axis({{L"0,0,0", L"1000,0,0"}, {L"1000,0,0", L"0,1000,0"}, {L"0,1000,0", L"0,0,0"}},
                       L"<Label>B</Label>"))
                .size(),
            3u);
  // One line and no Label element: the line is built by itself.
  EXPECT_EQ(Build(L"QRN_AXIS_MULTISEGMENTCURVE", axis({{L"0,0,0", L"1000,0,0"}}, L"")).size(), 1u);
  // GridNum is missing, and nothing is built although a line and a label are there.
  EXPECT_TRUE(Build(L"QRN_AXIS_MULTISEGMENTCURVE",
                    L"<QRN_AXIS_MULTISEGMENTCURVE><Grids>" + Line(L"Grid_1", L"0,0,0", L"1,0,0") +
                        L"</Grids><Label>B</Label></QRN_AXIS_MULTISEGMENTCURVE>")
                  .empty());
}

TEST_F(Kinds, RoofOutlineFromCurvesInAnyDirection) {
  // The last three run against the chain; (0,0) (10,0) (10,10) (0,10) runs
  // counter-clockwise, so the outline is reversed and each edge keeps its slope.
  std::wstring xml = L"<QRN_SLOPEROOF><Thickness>120</Thickness><Boundary>" + RoofLine(1, L"0,0,0", L"10,0,0", 0.1) +
                     RoofLine(2, L"10,10,0", L"10,0,0", 0.2) + RoofLine(3, L"0,10,0", L"10,10,0", 0.3) +
                     RoofLine(4, L"0,0,0", L"0,10,0", 0.4) + L"</Boundary></QRN_SLOPEROOF>";
  // The four lines enclose a square whose corners are joined through end points that match,
  // whichever way a line was drawn.
  XmlEntityList list = Build(L"QRN_SLOPEROOF", xml);
  TDbSlopeRoof* roof = As<TDbSlopeRoof>(list, 0);
  ASSERT_TRUE(roof);
  ASSERT_EQ(list.size(), 1u);
  const TSlopeRoof& slopes = roof->GetSlopeRoof();
  ASSERT_EQ(slopes.GetOutline().GetNodeNum(), 4);
  EXPECT_TRUE(slopes.GetOutline().IsClosed());
  // A negative area means that the outline runs clockwise, the direction the roof keeps.
  EXPECT_LT(slopes.GetOutline().PathArea(), 0);
  // The slopes are found by end points, since reversing the outline changes the index of an edge.
  // A reversal that moved the nodes but not the angles would fail here.
  EXPECT_DOUBLE_EQ(SlopeOf(slopes, {0, 0}, {10, 0}), 0.1);
  EXPECT_DOUBLE_EQ(SlopeOf(slopes, {10, 0}, {10, 10}), 0.2);
  EXPECT_DOUBLE_EQ(SlopeOf(slopes, {10, 10}, {0, 10}), 0.3);
  EXPECT_DOUBLE_EQ(SlopeOf(slopes, {0, 10}, {0, 0}), 0.4);
  EXPECT_DOUBLE_EQ(roof->GetThickness(), 120.0);
  EXPECT_EQ(roof->layerId(), InitLayer(LAY_ROOF, 1));

  // Clockwise already: kept as placed, angles in edge order.
  xml = L"<QRN_SLOPEROOF><Boundary>" + RoofLine(1, L"0,0,0", L"0,10,0", 0.1) +
        RoofLine(2, L"0,10,0", L"10,10,0", 0.0) + RoofLine(3, L"10,10,0", L"10,0,0", 0.3) +
        L"</Boundary></QRN_SLOPEROOF>";
  // The level slope in the middle does not make the roof flat, because the other two are steep
  // enough. It must be kept as 0.0 at its own index and not be skipped.
  list = Build(L"QRN_SLOPEROOF", xml);
  roof = As<TDbSlopeRoof>(list, 0);
  ASSERT_TRUE(roof);
  EXPECT_TRUE(roof->GetSlopeRoof().GetOutline().GetPoint(1) == TADSGePoint3d(0, 10, 0));
  EXPECT_DOUBLE_EQ(roof->GetSlopeRoof().GetSlopeAngle(0), 0.1);
  EXPECT_DOUBLE_EQ(roof->GetSlopeRoof().GetSlopeAngle(1), 0.0);
  EXPECT_DOUBLE_EQ(roof->GetSlopeRoof().GetSlopeAngle(2), 0.3);
}

// Edges join at either end of the chain, in any order; one that touches
// neither waits for the chain to reach it, and one that never joins is left
// out. The outline is the square of area 100 whatever the order.
TEST_F(Kinds, RoofOutlineJoinsAtEitherEndAndRetries) {
  // The cases give the same square in different orders. Strays are at 50 and beyond, or reach
  // below zero, so that the loop can tell them from the square's own edges.
  const struct {
    const char* what;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> lines;
    int nodes;  // 0: no roof
  } cases[] = {
      {"second edge touches neither end yet",
       {{L"0,0,0", L"10,0,0"}, {L"10,10,0", L"0,10,0"}, {L"10,0,0", L"10,10,0"}, {L"0,10,0", L"0,0,0"}}, 4},
      {"edge joins at the chain's start",
       {{L"10,0,0", L"10,10,0"}, {L"0,0,0", L"10,0,0"}, {L"10,10,0", L"0,10,0"}, {L"0,10,0", L"0,0,0"}}, 4},
      {"edges against the chain at its start",
       {{L"10,0,0", L"10,10,0"}, {L"10,0,0", L"0,0,0"}, {L"0,10,0", L"0,0,0"}, {L"0,10,0", L"10,10,0"}}, 4},
      {"stray edge left out",
       {{L"0,0,0", L"10,0,0"}, {L"50,50,0", L"60,60,0"}, {L"10,0,0", L"10,10,0"}, {L"10,10,0", L"0,10,0"},
        {L"0,10,0", L"0,0,0"}},
       4},
      {"edge after the outline closed left out",
       {{L"0,0,0", L"10,0,0"}, {L"10,0,0", L"10,10,0"}, {L"10,10,0", L"0,10,0"}, {L"0,10,0", L"0,0,0"},
        {L"0,0,0", L"5,-5,0"}},
       4},
      {"stray first edge left out, the chain started from one that joins",
       {{L"50,50,0", L"60,60,0"}, {L"0,0,0", L"10,0,0"}, {L"10,0,0", L"10,10,0"}, {L"10,10,0", L"0,10,0"},
        {L"0,10,0", L"0,0,0"}},
       4},
      {"two edges joined, two apart",
       {{L"0,0,0", L"10,0,0"}, {L"10,0,0", L"10,10,0"}, {L"50,50,0", L"60,60,0"}, {L"70,70,0", L"80,80,0"}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring xml = L"<QRN_SLOPEROOF><Boundary>";
    double angle = 0.1;
    int k = 0;
    // The angle is raised before use, so curve i, counted from 0, gets 0.2 + 0.1 * i. Strays use
    // up an angle too, which keeps this formula tied to the position in the input.
    for (const auto& [s, e] : c.lines) xml += RoofLine(++k, s, e, angle += 0.1);
    XmlEntityList list = Build(L"QRN_SLOPEROOF", xml + L"</Boundary></QRN_SLOPEROOF>");
    // Two edges joined are fewer than the three a roof needs, and the two strays do not count
    // towards them.
    if (c.nodes == 0) {
      EXPECT_TRUE(list.empty());
      continue;
    }
    TDbSlopeRoof* roof = As<TDbSlopeRoof>(list, 0);
    ASSERT_TRUE(roof);
    const TSlopeRoof& slopes = roof->GetSlopeRoof();
    EXPECT_EQ(slopes.GetOutline().GetNodeNum(), c.nodes);
    // The sign is dropped because it tells the direction alone; a wrong join would change the
    // size.
    EXPECT_NEAR(std::fabs(slopes.GetOutline().PathArea()), 100.0, 1e-9);
    // Every edge keeps the slope of the curve it came from.
    for (size_t i = 0; i < c.lines.size(); ++i) {
      AcGePoint3d a, b;
      // The wide scan needs the l in the format to store doubles.
      swscanf(c.lines[i].first, L"%lf,%lf,%lf", &a.x, &a.y, &a.z);
      swscanf(c.lines[i].second, L"%lf,%lf,%lf", &b.x, &b.y, &b.z);
      // Coordinates above 10 mark the strays at 50 and beyond, and a negative y marks the edge to
      // 5,-5 that comes after the outline has closed.
      if (a.x > 10 || b.x > 10 || b.y < 0) continue;  // left out
      // The small tolerance covers 0.1 being added up step by step against the product used here.
      EXPECT_NEAR(SlopeOf(slopes, TADSGePoint3d(a), TADSGePoint3d(b)), 0.2 + 0.1 * i, 1e-12) << i;
    }
  }
}

TEST_F(Kinds, FlatRoofsArcsAndTooFewNodes) {
  // Builds three usable lines with an unsupported curve between the second and the last. The last
  // line has its own angle, so that one edge alone can make the roof sloped.
  auto square = [](double angle, double lastAngle) {
    return L"<QRN_SLOPEROOF><Thickness>100</Thickness><Boundary>" + RoofLine(1, L"0,0,50", L"0,10,50", angle) +
           RoofLine(2, L"0,10,50", L"10,10,50", angle) + L"<Curve_3><Curve_type>样条</Curve_type></Curve_3>" +
           RoofLine(4, L"10,10,50", L"10,0,50", lastAngle) + L"</Boundary></QRN_SLOPEROOF>";
  };
  // Slopes of 0.0005 either way count as flat, so a slab is built in place of a sloped roof.
  XmlEntityList flat = Build(L"QRN_SLOPEROOF", square(0.0005, -0.0005), 300.0);
  TDbSlab* slab = As<TDbSlab>(flat, 0);
  ASSERT_TRUE(slab);
  // The points lie at 50 and the level is 300, so both the elevation and the nodes come to 350.
  EXPECT_DOUBLE_EQ(slab->GetElevation(), 350.0);
  // The unsupported curve is passed over without ending the outline, and the three lines give
  // three nodes.
  EXPECT_EQ(slab->GetOutline().GetNodeNum(), 3);
  EXPECT_DOUBLE_EQ(slab->GetOutline().GetPoint(0).z, 350.0);
  EXPECT_DOUBLE_EQ(slab->GetThickness(), 100.0);
  EXPECT_TRUE(slab->GetNormal() == TADSGePoint3d(0, 0, 1));
  EXPECT_EQ(slab->layerId(), InitLayer(LAY_ROOF, 1));
  // One slope of 0.002 is enough for a sloped roof; with the case above, the limit for flat lies
  // between 0.0005 and 0.002.
  XmlEntityList sloped = Build(L"QRN_SLOPEROOF", square(0.0, 0.002));
  ASSERT_TRUE(As<TDbSlopeRoof>(sloped, 0));
  // The last line is Curve_4 in the element but edge 2 here, because the skipped curve takes no
  // index.
  EXPECT_DOUBLE_EQ(As<TDbSlopeRoof>(sloped, 0)->GetSlopeRoof().GetSlopeAngle(2), 0.002);
  EXPECT_DOUBLE_EQ(As<TDbSlopeRoof>(sloped, 0)->GetSlopeRoof().GetSlopeAngle(0), 0.0);

  // The slopes are steep, so it is the number of edges, two, that rules this roof out.
  EXPECT_TRUE(Build(L"QRN_SLOPEROOF", L"<QRN_SLOPEROOF><Boundary>" + RoofLine(1, L"0,0,0", L"10,0,0", 0.5) +
                                          RoofLine(2, L"10,0,0", L"10,10,0", 0.5) + L"</Boundary></QRN_SLOPEROOF>")
                  .empty());

  // A quarter arc from (10,0) to (0,10) closed by two lines: six edges of pi/12 and two more.
  std::wstring arc = L"<QRN_SLOPEROOF><Boundary><Curve_1><Curve_type>弧线</Curve_type><Center>0,0,0</Center>"
                     L"<Radius>10</Radius><Start_Angle>0</Start_Angle><End_Angle>1.5707963267948966</End_Angle>"
                     L"<Angle>0.5</Angle></Curve_1>" +
                     RoofLine(2, L"0,0,0", L"0,10,0", 0.25) + RoofLine(3, L"0,0,0", L"10,0,0", 0.25) +
                     L"</Boundary></QRN_SLOPEROOF>";
  XmlEntityList arcRoof = Build(L"QRN_SLOPEROOF", arc, 300.0);
  TDbSlopeRoof* roof = As<TDbSlopeRoof>(arcRoof, 0);
  ASSERT_TRUE(roof);
  const QZGePoly2D& outline = roof->GetSlopeRoof().GetOutline();
  // Six edges from the arc and two lines, with one node for each edge.
  ASSERT_EQ(outline.GetNodeNum(), 8);
  int arcEdges = 0;
  for (int i = 0; i < 8; ++i) {
    EXPECT_DOUBLE_EQ(outline.GetPoint(i).z, 300.0);
    // The arc's slope of 0.5 marks its edges, as the lines have 0.25. Both numbers are exact in
    // binary, so comparing for equality works.
    if (roof->GetSlopeRoof().GetSlopeAngle(i) == 0.5) {
      ++arcEdges;
      // A chord is twice the radius times the sine of half its angle. For a step of pi/12 that is
      // 2 * 10 * sin(pi/24), about 2.61, and unequal steps would miss it.
      EXPECT_NEAR(outline.GetSegment(i).Length(), 2 * 10 * std::sin(M_PI / 24), 1e-9);
    }
  }
  EXPECT_EQ(arcEdges, 6);

  // An arc of no number: noted, so that the reader passes the roof over.
  std::wstring nan = arc;
  // The ten characters replaced are the opening tag and the number 10; the closing tag stays.
  nan.replace(nan.find(L"<Radius>10"), 10, L"<Radius>nan");
  // Called for its effect alone: it clears a mark left by earlier parsing, so that the one taken
  // below comes from this roof.
  TakeXmlNonFinite();
  // The result is not looked at, because the mark is what the check is about.
  Build(L"QRN_SLOPEROOF", nan);
  EXPECT_TRUE(TakeXmlNonFinite());
}

TEST_F(Kinds, SlabOutlineNormalAndLayerByName) {
  // A null name leaves the attribute out altogether. Without the third flag the last point has its
  // coordinates and its bulge but no Show value.
  auto slab = [](const wchar_t* name, bool third) {
    std::wstring attr = name ? std::wstring(L" name=\"") + name + L"\"" : L"";
    return L"<QRN_SLAB" + attr +
           L"><Baseline><Point_1>0,0,10</Point_1><Ang_1>0</Ang_1><Show_1>1</Show_1>"
           L"<Point_2>100,0,10</Point_2><Ang_2>0.5</Ang_2><Show_2>0</Show_2><Point_3>100,100,10</Point_3><Ang_3>0</Ang_3>" +
           (third ? L"<Show_3>1</Show_3>" : L"") +
           L"</Baseline><Flr_thick>150</Flr_thick><VtNormal>0,0,-1</VtNormal></QRN_SLAB>";
  };
  // The level is added to the points: 10 + 200 = 210 for both the nodes and the elevation.
  XmlEntityList list = Build(L"QRN_SLAB", slab(L"楼板", true), 200.0);
  TDbSlab* s = As<TDbSlab>(list, 0);
  ASSERT_TRUE(s);
  QZGePoly2D outline = s->GetOutline();
  ASSERT_EQ(outline.GetNodeNum(), 3);
  EXPECT_TRUE(outline.IsClosed());
  EXPECT_TRUE(outline.GetPoint(2) == TADSGePoint3d(100, 100, 210));
  // Tags count from 1 and nodes from 0, so the bulge of node 1 is the one read from Ang_2.
  EXPECT_DOUBLE_EQ(outline.GetBulge(1), 0.5);
  EXPECT_DOUBLE_EQ(s->GetElevation(), 210.0);
  EXPECT_DOUBLE_EQ(s->GetThickness(), 150.0);
  // A normal that points down is kept as read and not turned up.
  EXPECT_TRUE(s->GetNormal() == TADSGePoint3d(0, 0, -1));
  EXPECT_STREQ(s->layer(), LAY_GROUND);

  EXPECT_TRUE(Build(L"QRN_SLAB", slab(L"楼板", false)).empty());  // no Show_3: two nodes
  struct Case {
    const wchar_t* name;
    const wchar_t* layer;
  };
  // The name picks the layer by its meaning to the builder and not by likeness: 地板 is close to the
  // 楼板 above but sets no layer, the same as having no name.
  for (const Case& c : {Case{L"楼梯平台", LAY_STAIR}, Case{L"墙", LAY_WALL}, Case{L"地板", nullptr}, Case{nullptr, nullptr}}) {
    XmlEntityList one = Build(L"QRN_SLAB", slab(c.name, true));
    ASSERT_TRUE(As<TDbSlab>(one, 0));
    if (c.layer) EXPECT_STREQ(one[0]->layer(), c.layer);
    else EXPECT_STREQ(one[0]->layer(), L"0");  // no layer call: the host's current layer applies when added
  }
}

TEST_F(Kinds, SpaceNameAreaTextAndLabel) {
  std::wstring xml =
      L"<QRN_SPACE><Area><Area_thick>20</Area_thick><Area_half>12.5</Area_half></Area><Baseline>"
      L"<Point_1>0,0,0</Point_1><Ang_1>0</Ang_1><Point_2>5000,0,0</Point_2><Ang_2>0</Ang_2>"
      L"<Point_3>5000,5000,0</Point_3><Ang_3>0</Ang_3><Point_4>0,5000,0</Point_4></Baseline>"
      L"<Room><Room_Name1>卧室</Room_Name1></Room></QRN_SPACE>";
  // The fourth point has no bulge value and is dropped, which leaves a triangle closed from the
  // third point back to the first.
  XmlEntityList list = Build(L"QRN_SPACE", xml, 100.0);
  TDbSpace* space = As<TDbSpace>(list, 0);
  ASSERT_TRUE(space);
  QZGePoly2D outline;
  space->GetOutline(outline);
  EXPECT_EQ(outline.GetNodeNum(), 3);  // Point_4 has no Ang_4
  EXPECT_TRUE(outline.IsClosed());
  // The level is added to the outline, 0 + 100. A label position that is read from the element is
  // not shifted, as the second room shows.
  EXPECT_DOUBLE_EQ(outline.GetPoint(0).z, 100.0);
  EXPECT_DOUBLE_EQ(space->GetAreaThick(), 20.0);
  EXPECT_EQ(space->GetName(), L"卧室");
  EXPECT_EQ(space->GetNameTextStyle(), InitTextStyle(7));
  EXPECT_EQ(space->GetAreaTextFlag(), 1);
  // The element stores half the area, so 12.5 becomes 25.00 with two decimals. The marks around
  // the 2 are part of the stored text and have to match exactly.
  EXPECT_EQ(space->GetAreaText(), L"25.00m^U2^U");
  EXPECT_EQ(space->GetShowOutline(), 0);
  EXPECT_EQ(space->GetDimArea(), 0);
  // Bit 4 alone is tested, so the other flags may change without breaking this.
  EXPECT_EQ(space->GetFlags() & 4, 4);
  // No LabelPosition was given, so the builder has to choose a point, and it must fall inside the
  // room.
  EXPECT_TRUE(outline.IsPointInside(space->GetLabelPosition()));
  EXPECT_EQ(space->layerId(), InitLayer(LAY_SPACE, 1));

  XmlEntityList placed = Build(L"QRN_SPACE",
                               L"<QRN_SPACE><Baseline><Point_1>0,0,0</Point_1><Ang_1>0</Ang_1><Point_2>10,0,0</Point_2>"
                               L"<Ang_2>0</Ang_2><Point_3>10,10,0</Point_3><Ang_3>0</Ang_3></Baseline>"
                               L"<Room><LabelPosition>7,8,9</LabelPosition></Room></QRN_SPACE>",
                               100.0);
  // This room has no Area and no name: it is still built, with the area text off and an empty
  // name.
  ASSERT_TRUE(As<TDbSpace>(placed, 0));
  EXPECT_TRUE(As<TDbSpace>(placed, 0)->GetLabelPosition() == TADSGePoint3d(7, 8, 9));  // as read
  EXPECT_EQ(As<TDbSpace>(placed, 0)->GetAreaTextFlag(), 0);
  EXPECT_TRUE(As<TDbSpace>(placed, 0)->GetName().IsEmpty());
}

// A room needs an area: three nodes, or two joined by an arc.
TEST_F(Kinds, RoomsNeedAnOutlineWithAnArea) {
  // Writes a point with its bulge; a point without one would not count as a node.
  auto node = [](int k, const wchar_t* point, double bulge) {
    return win::Format(L"<Point_%d>%s</Point_%d><Ang_%d>%g</Ang_%d>", k, point, k, k, bulge, k);
  };
  // A bulge of 1 or -1 is a half circle, since it is the tangent of a quarter of the arc's angle.
  // In one case it sits on the closing edge from node 2 back to node 1, in the other on the edge
  // that leaves node 1, so both edges have to be looked at.
  const struct {
    const char* what;
    std::wstring baseline;
    int nodes;  // 0: no room
  } cases[] = {
      {"no node", L"", 0},
      {"one node", node(1, L"0,0,0", 0), 0},
      {"two nodes, straight", node(1, L"0,0,0", 0) + node(2, L"10,0,0", 0), 0},
      {"two nodes, a half circle back", node(1, L"0,0,0", 0) + node(2, L"10,0,0", 1), 2},
      {"two nodes, a half circle out", node(1, L"0,0,0", -1) + node(2, L"10,0,0", 0), 2},
      {"three nodes", node(1, L"0,0,0", 0) + node(2, L"10,0,0", 0) + node(3, L"10,10,0", 0), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    XmlEntityList list = Build(L"QRN_SPACE", L"<QRN_SPACE><Baseline>" + c.baseline + L"</Baseline></QRN_SPACE>");
    if (c.nodes == 0) {
      EXPECT_TRUE(list.empty());
      continue;
    }
    TDbSpace* space = As<TDbSpace>(list, 0);
    ASSERT_TRUE(space);
    QZGePoly2D outline;
    space->GetOutline(outline);
    EXPECT_EQ(outline.GetNodeNum(), c.nodes);
    // The smallest room here is the half disc of radius 5, about 39 in area. The bound of 1 merely
    // separates these from an outline that encloses nothing, and the sign depends on which way the
    // arc turns.
    EXPECT_GT(std::fabs(outline.PathArea()), 1.0);
  }
}

// The splines of Revit blocks are at most cubic: three or four points keep
// their order, more stay close to the points they run through.
TEST_F(Kinds, RevitSplinesAreAtMostCubic) {
  // The points follow a smooth wave: x grows by 10 a step and y stays within 100 of zero. A curve
  // that leaves this band by much has swung out between its points.
  auto points = [](int n) {
    std::wstring s;
    for (int i = 1; i <= n; ++i)
      s += win::Format(L"<ControlPoint_%d>%g,%g,0</ControlPoint_%d>", i, 10.0 * (i - 1), 100 * std::sin((i - 1) / 5.0), i);
    return s;
  };
  // Builds one spline by way of either block kind and returns a copy that the caller owns, or null
  // when a step fails. The copy can be used after the entity in the database has been closed.
  auto splineOf = [&](bool block3d, int n) -> std::unique_ptr<AcDbSpline> {
    const std::wstring curve = L"<Curve_type1 type=\"样条曲线\">" + points(n) + L"</Curve_type1>";
    std::vector<AcDbObjectId> ids;
    if (block3d) {
      // The 3-D block puts its curve into model space, so the new entity is found by counting
      // before the call and dropping that many ids from the front afterwards.
      const size_t before = ModelSpace().size();
      Build(L"QRN_REVIT_BLOCK_3D", L"<QRN_REVIT_BLOCK_3D><Block_3d><Geo_type1 type=\"面域\"><Boundary1>" + curve +
                                       L"</Boundary1></Geo_type1></Block_3d></QRN_REVIT_BLOCK_3D>");
      ids = ModelSpace();
      ids.erase(ids.begin(), ids.begin() + static_cast<long>(before));
    } else {
      XmlEntityList list =
          Build(L"QRN_REVIT_BLOCK_2D", L"<QRN_REVIT_BLOCK_2D><Block_2d>" + curve + L"</Block_2d></QRN_REVIT_BLOCK_2D>");
      // The 2-D kind returns a reference, and the curve is inside the block it refers to.
      AcDbBlockReference* ref = As<AcDbBlockReference>(list, 0);
      if (!ref) return nullptr;
      AcDbBlockTableRecord* block = nullptr;
      if (acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead) != Acad::eOk) return nullptr;
      ids = block->entityIds();
      block->close();
    }
    // More or fewer than one entity would mean that the curve was split, doubled or lost.
    if (ids.size() != 1) return nullptr;
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, ids[0], AcDb::kForRead) != Acad::eOk) return nullptr;
    std::unique_ptr<AcDbSpline> copy;
    // Cloned while the entity is open, as the opened pointer must not be used after close.
    if (auto* spline = AcDbSpline::cast(e)) copy.reset(static_cast<AcDbSpline*>(spline->clone()));
    e->close();
    return copy;
  };
  // The degree is one less than the number of points, up to 3: two points give 1, three give 2,
  // four or more give 3.
  const struct {
    int points, degree;
  } cases[] = {{2, 1}, {3, 2}, {4, 3}, {5, 3}, {100, 3}};
  for (bool block3d : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(block3d ? "Block_3d, " : "Block_2d, ") + std::to_string(c.points) + " points");
      std::unique_ptr<AcDbSpline> spline = splineOf(block3d, c.points);
      ASSERT_TRUE(spline);
      EXPECT_EQ(spline->numFitPoints(), c.points);
      EXPECT_EQ(spline->degree(), c.degree);
      // Along its whole length the curve stays near the band of its points.
      double from = 0, to = 0;
      spline->getStartParam(from);
      spline->getEndParam(to);
      double lowX = 0, highX = 0, highY = 0;
      // 201 samples over the parameter range, both ends included. Looking at the fit points alone
      // would not show what the curve does between them.
      for (int k = 0; k <= 200; ++k) {
        AcGePoint3d p;
        ASSERT_EQ(spline->getPointAtParam(from + (to - from) * k / 200, p), Acad::eOk);
        lowX = std::min(lowX, p.x);
        highX = std::max(highX, p.x);
        highY = std::max(highY, std::fabs(p.y));
      }
      EXPECT_GT(lowX, -20.0);
      // For 100 points the last x is 990, so the curve may reach just under 1010. In y it has 30
      // beyond the wave's height of 100.
      EXPECT_LT(highX, 10.0 * (c.points - 1) + 20.0);
      EXPECT_LT(highY, 130.0);
    }
}

TEST_F(Kinds, VerticalSlabsOfRectangularBeamsOnly) {
  // The text starts with the end of the opening tag, so that each case can put its own name
  // attribute, or none, in front of it.
  const wchar_t* body = L"><Baseline><Start_point>0,0,3000</Start_point><End_point>6000,0,3000</End_point></Baseline>"
                        L"<Width>250</Width><Height>600</Height></QRN_VERTSLAB>";
  XmlEntityList beam = Build(L"QRN_VERTSLAB", std::wstring(L"<QRN_VERTSLAB name=\"矩形梁\"") + body, 500.0);
  TDbVertSlab* slab = As<TDbVertSlab>(beam, 0);
  ASSERT_TRUE(slab);
  // The level of 500 passed to Build must not appear in the end points, unlike the slabs above.
  EXPECT_TRUE(slab->GetStartPoint() == TADSGePoint3d(0, 0, 3000));  // no offset
  EXPECT_TRUE(slab->GetEndPoint() == TADSGePoint3d(6000, 0, 3000));
  // A single Height fills both ends, and Width becomes the thickness.
  EXPECT_DOUBLE_EQ(slab->GetHeightS(), 600.0);
  EXPECT_DOUBLE_EQ(slab->GetHeightE(), 600.0);
  EXPECT_DOUBLE_EQ(slab->GetThickness(), 250.0);
  EXPECT_EQ(slab->Get2DVisible(), 1);
  // The name has to match as a whole: a plain beam is refused even though its geometry is
  // complete.
  EXPECT_TRUE(Build(L"QRN_VERTSLAB", std::wstring(L"<QRN_VERTSLAB name=\"梁\"") + body).empty());
  EXPECT_TRUE(Build(L"QRN_VERTSLAB", std::wstring(L"<QRN_VERTSLAB") + body).empty());
}

TEST_F(Kinds, LinesArcsAndCirclesNeedEveryValue) {
  XmlEntityList line = Build(L"QRN_LINE", L"<QRN_LINE><Start_Point>0,0,0</Start_Point><End_Point>10,0,0</End_Point></QRN_LINE>",
                             300.0);
  ASSERT_TRUE(As<AcDbLine>(line, 0));
  // Plain curves do take the level, so the end point moves from 0 to 300.
  EXPECT_TRUE(As<AcDbLine>(line, 0)->endPoint() == AcGePoint3d(10, 0, 300));
  XmlEntityList circle = Build(
      L"QRN_CIRCLE", L"<QRN_CIRCLE><Center>0,0,0</Center><Radius>50</Radius><Normal>0,0,1</Normal></QRN_CIRCLE>", 300.0);
  ASSERT_TRUE(As<AcDbCircle>(circle, 0));
  EXPECT_TRUE(As<AcDbCircle>(circle, 0)->center() == AcGePoint3d(0, 0, 300));
  EXPECT_DOUBLE_EQ(As<AcDbCircle>(circle, 0)->radius(), 50.0);
  XmlEntityList arc = Build(L"QRN_ARC", L"<QRN_ARC><Center>1,2,0</Center><Radius>5</Radius><Start_Angle>0</Start_Angle>"
                                        L"<End_Angle>1</End_Angle><Normal>0,0,-1</Normal></QRN_ARC>");
  ASSERT_TRUE(As<AcDbArc>(arc, 0));
  // A normal that points down is kept, since it sets the direction in which the arc runs.
  EXPECT_TRUE(As<AcDbArc>(arc, 0)->normal() == AcGeVector3d(0, 0, -1));
  EXPECT_STREQ(arc[0]->layer(), L"0");

  // Each element falls short in one value: an end point left out, a normal left out, a centre of
  // two coordinates, and a normal of zero length, which has no direction.
  const wchar_t* incomplete[][2] = {
      {L"QRN_LINE", L"<QRN_LINE><Start_Point>0,0,0</Start_Point></QRN_LINE>"},
      {L"QRN_ARC", L"<QRN_ARC><Center>1,2,0</Center><Radius>5</Radius><Start_Angle>0</Start_Angle>"
                   L"<End_Angle>1</End_Angle></QRN_ARC>"},
      {L"QRN_CIRCLE", L"<QRN_CIRCLE><Center>0,0</Center><Radius>50</Radius><Normal>0,0,1</Normal></QRN_CIRCLE>"},
      {L"QRN_CIRCLE", L"<QRN_CIRCLE><Center>0,0,0</Center><Radius>50</Radius><Normal>0,0,0</Normal></QRN_CIRCLE>"},
  };
  for (auto& c : incomplete) EXPECT_TRUE(Build(c[0], c[1]).empty()) << win::Utf8FromWide(c[1]);
}

TEST_F(Kinds, RevitBlock2dCurves) {
  std::wstring xml =
      L"<QRN_REVIT_BLOCK_2D name=\"楼梯\"><Block_2d>"
      L"<Curve_type1 type=\"直线\"><Start_Point>0,0,0</Start_Point><End_Point>100,0,0</End_Point></Curve_type1>"
      L"<Curve_type2 type=\"直线\"><Start_Point>0,0,0</Start_Point></Curve_type2>"
      L"<Curve_type3 type=\"弧线\"><Center>0,0,0</Center><Radius>10</Radius><Start_Angle>0</Start_Angle>"
      L"<End_Angle>1</End_Angle><Normal>0,0,-1</Normal></Curve_type3>"
      L"<Curve_type4 type=\"样条曲线\"><ControlPoint_1>0,0,0</ControlPoint_1><ControlPoint_2>1,1,0</ControlPoint_2>"
      L"<ControlPoint_3>2,0,0</ControlPoint_3><ControlPoint_4>3,1,0</ControlPoint_4><ControlPoint_5>4,0,0</ControlPoint_5>"
      L"</Curve_type4>"
      L"<Curve_type5 type=\"样条曲线\"><ControlPoint_1>0,0,0</ControlPoint_1></Curve_type5>"
      L"<Curve_type6 type=\"圆\"><Center>0,0,0</Center></Curve_type6>"
      L"<Curve_type7 type=\"弧线\"><Center>5,5,0</Center><Radius>1</Radius><Start_Angle>0</Start_Angle>"
      L"<End_Angle>3</End_Angle></Curve_type7>"
      L"<Curve_type9 type=\"直线\"><Start_Point>0,0,0</Start_Point><End_Point>1,0,0</End_Point></Curve_type9>"
      L"</Block_2d></QRN_REVIT_BLOCK_2D>";
  // Counted beforehand, because the curves pass through model space on their way into the block.
  const size_t before = ModelSpace().size();
  XmlEntityList list = Build(L"QRN_REVIT_BLOCK_2D", xml, 300.0);
  AcDbBlockReference* ref = As<AcDbBlockReference>(list, 0);
  ASSERT_TRUE(ref);
  EXPECT_EQ(ModelSpace().size(), before);  // the drawn curves are erased again
  // The level goes into the insertion point. The curves inside keep their own heights, as the
  // arc's centre at z 0 shows below.
  EXPECT_TRUE(ref->position() == AcGePoint3d(0, 0, 300));
  EXPECT_STREQ(ref->layer(), LAY_STAIR);
  AcDbBlockTableRecord* block = nullptr;
  ASSERT_EQ(acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead), Acad::eOk);
  const wchar_t* name = nullptr;
  block->getName(name);
  // A leading asterisk marks an anonymous block, so the name cannot clash with one given by a
  // user.
  EXPECT_EQ(name[0], L'*');
  std::vector<std::wstring> kinds;
  for (AcDbObjectId id : block->entityIds()) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
    // Class names are gathered in the block's order, which lets one comparison check what was left
    // out as well as the sequence.
    kinds.push_back(e->isA()->name());
    if (AcDbSpline* spline = AcDbSpline::cast(e)) { EXPECT_EQ(spline->numFitPoints(), 5); }
    // Two conditions compared as one: the arc about the origin has to face down, and the other,
    // which gives no Normal, must not. So a missing normal is accepted here, while a separate
    // QRN_ARC is refused without it.
    if (AcDbArc* arc = AcDbArc::cast(e)) { EXPECT_EQ(arc->center() == AcGePoint3d(0, 0, 0), arc->normal().z < 0); }
    e->close();
  }
  block->close();
  // Curve 2 lacks its end, 5 has one point, 6 is no known type; 9 is past the gap at 8.
  EXPECT_EQ(kinds, (std::vector<std::wstring>{L"AcDbLine", L"AcDbArc", L"AcDbSpline", L"AcDbArc"}));

  XmlEntityList other = Build(L"QRN_REVIT_BLOCK_2D", L"<QRN_REVIT_BLOCK_2D name=\"门\"><Block_2d>"
                                                     L"<Curve_type1 type=\"直线\"><Start_Point>0,0,0</Start_Point>"
                                                     L"<End_Point>1,0,0</End_Point></Curve_type1></Block_2d>"
                                                     L"</QRN_REVIT_BLOCK_2D>");
  ASSERT_TRUE(As<AcDbBlockReference>(other, 0));
  // The name decides the layer: the stair block above has one of its own, and the door block stays
  // on layer 0.
  EXPECT_STREQ(other[0]->layer(), L"0");
  // A block whose one curve is of no known type yields no reference, so no empty block is
  // inserted.
  EXPECT_TRUE(Build(L"QRN_REVIT_BLOCK_2D", L"<QRN_REVIT_BLOCK_2D><Block_2d><Curve_type1 type=\"圆\"/></Block_2d>"
                                           L"</QRN_REVIT_BLOCK_2D>")
                  .empty());
}

TEST_F(Kinds, ElementTextsOfSlabsRoofsAndBeamsRebuildThem) {
  // The slopes are well above the flat limit, so this builds a sloped roof and not a slab.
  std::wstring roofXml = L"<QRN_SLOPEROOF><Thickness>80</Thickness><Boundary>" +
                         RoofLine(1, L"0,0,5", L"0,10,5", 0.1) + RoofLine(2, L"0,10,5", L"10,10,5", 0.2) +
                         RoofLine(3, L"10,10,5", L"10,0,5", 0.3) + L"</Boundary></QRN_SLOPEROOF>";
  std::wstring slabXml =
      L"<QRN_SLAB name=\"墙\"><Baseline><Point_1>0,0,0</Point_1><Ang_1>0</Ang_1><Show_1>1</Show_1>"
      L"<Point_2>100,0,0</Point_2><Ang_2>0.25</Ang_2><Show_2>1</Show_2><Point_3>100,100,0</Point_3><Ang_3>0</Ang_3>"
      L"<Show_3>1</Show_3></Baseline><Flr_thick>150</Flr_thick><VtNormal>0,0,1</VtNormal></QRN_SLAB>";
  std::wstring beamXml = L"<QRN_VERTSLAB name=\"矩形梁\"><Baseline><Start_point>0,0,1</Start_point>"
                         L"<End_point>5,0,1</End_point></Baseline><Width>2</Width><Height>3</Height></QRN_VERTSLAB>";
  // Element to entity to text and back again: the text written by an entity must be readable by
  // the same builder.
  for (auto [name, xml] : {std::pair{L"QRN_SLOPEROOF", roofXml}, std::pair{L"QRN_SLAB", slabXml},
                           std::pair{L"QRN_VERTSLAB", beamXml}}) {
    XmlEntityList first = Build(name, xml);
    ASSERT_EQ(first.size(), 1u) << win::Utf8FromWide(name);
    CString text = TDbEntity::cast(first[0].get())->GetXmlText(AcGeMatrix3d::kIdentity);
    XmlEntityList second = Build(name, text.str());
    ASSERT_EQ(second.size(), 1u) << win::Utf8FromWide(text.str());
    // Comparing the two texts covers what the entity writes in one go; a value lost or rounded on
    // the way in would make the second text differ.
    EXPECT_EQ(TDbEntity::cast(second[0].get())->GetXmlText(AcGeMatrix3d::kIdentity), text);
    // The layer of the wall slab comes from its name, so this also checks that the written text
    // carries what the layer is chosen by.
    EXPECT_STREQ(second[0]->layer(), first[0]->layer());
  }
}

namespace {
// Closed paths of a wall sweep, one per list of (point, bulge).
std::wstring SweepXml(const std::vector<std::vector<std::pair<const wchar_t*, double>>>& paths) {
  // Paths and points are numbered from 1 without a gap, and the bulge is written with enough
  // digits to come back unchanged.
  std::wstring xml = L"<QRN_WallSweep>";
  for (size_t i = 0; i < paths.size(); ++i) {
    xml += win::Format(L"<PathCurve_%d>", static_cast<int>(i + 1));
    for (size_t j = 0; j < paths[i].size(); ++j)
      xml += win::Format(L"<Point_%d>%s</Point_%d><Ang_%d>%.17g</Ang_%d>", static_cast<int>(j + 1), paths[i][j].first,
                         static_cast<int>(j + 1), static_cast<int>(j + 1), paths[i][j].second, static_cast<int>(j + 1));
    xml += win::Format(L"</PathCurve_%d>", static_cast<int>(i + 1));
  }
  return xml + L"</QRN_WallSweep>";
}
std::vector<std::pair<const wchar_t*, double>> Square(const wchar_t* a, const wchar_t* b, const wchar_t* c,
                                                      const wchar_t* d) {
  // The first corner is repeated as a fifth point, because a path has to return to its start; one
  // that stops short bounds nothing, as the last check of the sweep test shows.
  return {{a, 0}, {b, 0}, {c, 0}, {d, 0}, {a, 0}};
}
}  // namespace

TEST_F(Kinds, WallSweepKeepsTheLargestRegion) {
  // Squares of side 10 and 15 overlapping by 5 x 5: regions of 75, 25 and 200.
  std::wstring xml = SweepXml({Square(L"0,0,0", L"10,0,0", L"10,10,0", L"0,10,0"),
                               Square(L"5,5,0", L"20,5,0", L"20,20,0", L"5,20,0")});
  // The overlap is 25, which leaves 100 - 25 = 75 of the small square and 225 - 25 = 200 of the
  // large one. The result is the largest piece, not the union of 300.
  XmlEntityList list = Build(L"QRN_WallSweep", xml, 300.0);
  AcDbBlockReference* ref = As<AcDbBlockReference>(list, 0);
  ASSERT_TRUE(ref);
  EXPECT_STREQ(ref->layer(), L"WallSweep");
  // The level is already in the curve, as the check at z 300 shows, so the reference stays at the
  // origin. Adding it in both places would raise the sweep twice.
  EXPECT_TRUE(ref->position() == AcGePoint3d(0, 0, 0));
  AcDbBlockTableRecord* block = nullptr;
  ASSERT_EQ(acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead), Acad::eOk);
  std::vector<AcDbObjectId> ids = block->entityIds();
  block->close();
  // The smaller regions must not remain in the block.
  ASSERT_EQ(ids.size(), 1u);
  AcDbEntity* e = nullptr;
  ASSERT_EQ(acdbOpenObject(e, ids[0], AcDb::kForRead), Acad::eOk);
  QZGePoly2D region;
  // The outline is copied out of the curve before the entity is closed.
  EXPECT_TRUE(region.SetAcDbCurve(AcDbCurve::cast(e)));
  e->close();
  EXPECT_NEAR(std::fabs(region.PathArea()), 200.0, 1e-6);
  EXPECT_NEAR(region.GetPoint(0).z, 300.0, 1e-9);

  // A half disc of radius 10: a bulge of tan(pi/4) and its diameter.
  XmlEntityList disc = Build(L"QRN_WallSweep", SweepXml({{{L"10,0,0", 1.0}, {L"-10,0,0", 0.0}, {L"10,0,0", 0.0}}}));
  // Two distinct points are enough when an arc joins them, so the count of nodes alone must not
  // rule a path out.
  ASSERT_TRUE(As<AcDbBlockReference>(disc, 0));

  // A first path of one node ends the paths; an open path bounds nothing.
  EXPECT_TRUE(Build(L"QRN_WallSweep", SweepXml({{{L"0,0,0", 0}}, Square(L"0,0,0", L"1,0,0", L"1,1,0", L"0,1,0")}))
                  .empty());
  // The three points would make a triangle if the path were closed for them, but it is taken as it
  // was written.
  EXPECT_TRUE(Build(L"QRN_WallSweep", SweepXml({{{L"0,0,0", 0}, {L"1,0,0", 0}, {L"1,1,0", 0}}})).empty());
}
