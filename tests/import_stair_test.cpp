// Columns, stairs, ascents, handrails and Revit 3-D blocks rebuilt from
// their elements.
#include <cmath>

#include "host/dbents.h"
#include "import/arch_builder.h"
#include "import_fixture.h"
#include "kernel/dbconfig.h"
#include "kernel/dbrail.h"
#include "kernel/dbstair.h"
#include "win/format.h"
#include "win/wstr.h"

using namespace importtest;

namespace {
// The tests drive BuildArchEntities with small XML texts and inspect the entities it returns.
// Columns are kept in the fixture because the tests hold bare pointers to them, while the other
// entities live in a list local to their test.
class Stairs : public ImportTest {
 protected:
  // z is the height handed to the builder for the whole element; the expected values below show
  // which coordinates it is added to. The related list starts empty and is dropped, since these
  // tests look at the built entities alone.
  XmlEntityList Build(const wchar_t* name, const std::wstring& xml, double z = 0.0) {
    std::vector<int> related;
    return BuildArchEntities(builder, name, ParseElement(xml), related, z);
  }
  // The text is the mixed content of Property: the opening word comes first, then child elements
  // such as Baseline or Material. Null means that the builder did not return exactly one entity,
  // or that it was not a column, so a test that expects nothing to be built must also look at
  // columns.back().
  TDbColumn* Column(const std::wstring& property, double z = 0.0, const std::wstring& extra = L"") {
    columns.push_back(Build(L"QRN_COLUMN", L"<QRN_COLUMN><Property>" + property + L"</Property>" + extra +
                                               L"</QRN_COLUMN>",
                            z));
    XmlEntityList& list = columns.back();
    return list.size() == 1 ? TDbColumn::cast(list[0].get()) : nullptr;
  }
  // Gives Point_k and Ang_k in the numbering the builder reads. Two points with bulges 1 and 1
  // become Point_1, Ang_1, Point_2, Ang_2 inside Baseline.
  static std::wstring Points(const std::vector<const wchar_t*>& points, const std::vector<const wchar_t*>& bulges = {}) {
    std::wstring xml = L"<Baseline>";
    for (size_t i = 0; i < points.size(); ++i) {
      // Element numbers start at 1, vector positions at 0.
      int k = static_cast<int>(i + 1);
      xml += win::Format(L"<Point_%d>%s</Point_%d>", k, points[i], k);
      // A null or missing bulge leaves the Ang element out instead of writing 0, so that a test
      // can tell an absent bulge from a straight one.
      if (i < bulges.size() && bulges[i]) xml += win::Format(L"<Ang_%d>%s</Ang_%d>", k, bulges[i], k);
    }
    return xml + L"</Baseline>";
  }
  CXmlEntityBuilder builder;
  // Owns the built columns until the test ends, so a pointer from an earlier Column call stays
  // good after later calls.
  std::vector<XmlEntityList> columns;
};

// Corners of a 400 by 600 rectangle whose middle is at 200,300.
const wchar_t* const kSquare[] = {L"0,0,0", L"400,0,0", L"400,600,0", L"0,600,0"};
}  // namespace

// All the cases share one outline, so the word alone decides whether a column is built and with
// which shape.
TEST_F(Stairs, ColumnSectionByTheOpeningWord) {
  struct Case {
    const wchar_t* word;
    int shape;  // -1: no column
  };
  // The word has to open the text: 矩形柱 passes because it begins with 矩形, while 方矩形 merely contains
  // it and fails. For the irregular shape 异形 is too short; the text must begin with 异形柱.
  for (const Case& c : {Case{L"矩形", 1}, Case{L"矩形柱", 1}, Case{L"方矩形", -1}, Case{L"圆形", 2},
                        Case{L"异形柱", 0}, Case{L"异形", -1}, Case{L"", -1}}) {
    TDbColumn* column = Column(std::wstring(c.word) + Points({L"0,0,0", L"400,0,0", L"400,600,0", L"0,600,0"}));
    if (c.shape < 0) {
      // A null pointer could also mean several entities, so the list itself is checked for being
      // empty.
      EXPECT_TRUE(columns.back().empty()) << win::Utf8FromWide(c.word);
      continue;
    }
    ASSERT_TRUE(column) << win::Utf8FromWide(c.word);
    EXPECT_EQ(column->GetColumnData().GetSectionShape(), c.shape);
    EXPECT_EQ(column->layerId(), InitLayer(LAY_COLUMN, 1));
  }
  // An element with no Property at all is treated like one with an unknown word.
  EXPECT_TRUE(Build(L"QRN_COLUMN", L"<QRN_COLUMN/>").empty());
}

TEST_F(Stairs, RectangularColumn) {
  // Built at z 300 so that a height taken as read and a height raised by z give different numbers.
  TDbColumn* column = Column(L"矩形" + Points({kSquare[0], kSquare[1], kSquare[2], kSquare[3]}), 300.0,
                             L"<Height><Net_height>2800</Net_height><Bottom_height>100</Bottom_height></Height>");
  ASSERT_TRUE(column);
  const TColumnData& data = column->GetColumnData();
  EXPECT_DOUBLE_EQ(data.GetHeight(), 2800.0);
  // The bottom height of 100 plus z 300. The net height above is not raised.
  EXPECT_DOUBLE_EQ(data.GetElevation(), 400.0);
  ASSERT_EQ(data.GetOutlinePoly().GetNodeNum(), 4);
  EXPECT_TRUE(data.GetOutlinePoly().IsClosed());
  // Node 2 is Point_3, as nodes count from 0. Its own height of 0 becomes 300.
  EXPECT_TRUE(data.GetOutlinePoly().GetPoint(2) == TADSGePoint3d(400, 600, 300));
  // With no Location in the element the column stands at the middle of its outline: 400 / 2, 600 /
  // 2, and the raised height.
  EXPECT_TRUE(data.GetLocation() == TADSGePoint3d(200, 300, 300));

  // A missing fourth point is the origin raised by z; a given location wins.
  column = Column(L"矩形" + Points({kSquare[0], kSquare[1], kSquare[2]}), 300.0, L"<Location>5,6,7</Location>");
  ASSERT_TRUE(column);
  EXPECT_TRUE(column->GetColumnData().GetOutlinePoly().GetPoint(3) == TADSGePoint3d(0, 0, 300));
  // The given location is raised as well: 7 + 300 = 307.
  EXPECT_TRUE(column->GetColumnData().GetLocation() == TADSGePoint3d(5, 6, 307));
}

TEST_F(Stairs, ColumnMaterial) {
  struct Case {
    const wchar_t* text;
    int code;
    const wchar_t* kept;  // null: nothing kept
  };
  // Leading spaces are dropped before the match but trailing ones are not, so "  砖" gives 40 while
  // "砖 " gives 0 and is stored with its space. An unknown material such as 木 also gets code 0, yet
  // its text is kept. Text made of spaces alone stores nothing.
  for (const Case& c : {Case{L"钢筋砼", 60, L"钢筋砼"}, Case{L"  砖", 40, L"砖"}, Case{L"砖 ", 0, L"砖 "},
                        Case{L"毛石", 50, L"毛石"}, Case{L"金属", 70, L"金属"}, Case{L"木", 0, L"木"},
                        Case{L"   ", 0, nullptr}}) {
    for (const wchar_t* shape : {L"矩形", L"圆形"}) {
      // These columns have neither Baseline nor Circle, so this also shows that a rectangle or a
      // circle is built without any geometry.
      TDbColumn* column = Column(std::wstring(shape) + L"<Material>" + c.text + L"</Material>");
      ASSERT_TRUE(column);
      EXPECT_EQ(column->GetColumnData().GetMaterial(), c.code) << win::Utf8FromWide(c.text);
      CString s1, s5;
      // GetAt returns whether the key is there, which is compared with whether the case expects
      // any text to be kept.
      EXPECT_EQ(column->GetXDataMap().GetAt(L"Q77s1", s1), c.kept != nullptr);
      bool rectangle = shape == std::wstring(L"矩形");
      // The second key goes on rectangular columns alone. Just its presence is checked, not its
      // text.
      EXPECT_EQ(column->GetXDataMap().GetAt(L"Q77s5", s5), c.kept != nullptr && rectangle);
      if (c.kept) { EXPECT_EQ(s1, c.kept); }
    }
  }
}

TEST_F(Stairs, CircularAndIrregularColumns) {
  // A diameter of 600 must give a radius of 300 around 1000,2000.
  TDbColumn* circle = Column(L"圆形<Circle><Center_point>1000,2000,0</Center_point><Diameter>600</Diameter></Circle>", 50);
  ASSERT_TRUE(circle);
  const QZGePoly2D& round = circle->GetColumnData().GetOutlinePoly();
  EXPECT_TRUE(round.IsClosed());
  // Points sampled along the arcs are measured, so the test does not depend on how many nodes the
  // circle is made of.
  for (const TADSGePoint3d& p : round.Sample())
    EXPECT_NEAR(std::hypot(p.x - 1000, p.y - 2000), 300.0, 1e-6);
  // The sign of the area depends on the direction in which the outline runs, so the absolute value
  // is compared.
  EXPECT_NEAR(std::fabs(round.PathArea()), M_PI * 300 * 300, 1e-3);
  // The location is the circle's centre with its height raised from 0 to 50.
  EXPECT_TRUE(circle->GetColumnData().GetLocation() == TADSGePoint3d(1000, 2000, 50));

  // Two points: closed all the same, two arcs when both bulges are set.
  TDbColumn* two = Column(L"异形柱" + Points({L"0,0,0", L"1000,0,0"}, {L"1", L"1"}), 10);
  ASSERT_TRUE(two);
  const QZGePoly2D& lens = two->GetColumnData().GetOutlinePoly();
  // Closing a path of two nodes adds the way back from node 1 to node 0, so there are two
  // segments, and the second takes the bulge of node 1. In AutoCAD's usual meaning a bulge of 1 is
  // a half circle, so the two arcs together enclose an area although both nodes lie on one line.
  ASSERT_EQ(lens.GetNodeNum(), 2);
  EXPECT_TRUE(lens.IsClosed());
  EXPECT_EQ(lens.GetSegmentNum(), 2);
  EXPECT_DOUBLE_EQ(lens.GetBulge(0), 1.0);
  EXPECT_DOUBLE_EQ(lens.GetBulge(1), 1.0);
  EXPECT_DOUBLE_EQ(lens.GetPoint(1).z, 10.0);
  // No Location was given, so this checks that the derived one falls within the arcs.
  EXPECT_TRUE(lens.IsPointInside(two->GetColumnData().GetLocation()));

  // A missing bulge is 0; a gap in the points ends the outline.
  TDbColumn* irregular = Column(L"异形柱<Baseline><Point_1>0,0,0</Point_1><Point_2>900,0,0</Point_2>"
                                L"<Point_3>0,900,0</Point_3><Point_5>5,5,5</Point_5></Baseline>");
  ASSERT_TRUE(irregular);
  // Point_4 is absent, so reading stops there and Point_5 is not reached.
  EXPECT_EQ(irregular->GetColumnData().GetOutlinePoly().GetNodeNum(), 3);
  EXPECT_TRUE(irregular->GetColumnData().GetOutlinePoly().IsClosed());

  // One point cannot make an outline. The empty list is checked too, because the null pointer
  // alone does not prove that nothing was built.
  EXPECT_FALSE(Column(L"异形柱" + Points({L"0,0,0"})));
  EXPECT_TRUE(columns.back().empty());
}

TEST_F(Stairs, StairsAndAscent) {
  // Location and Elevation are separate values here, and both are expected to rise by 300.
  XmlEntityList line = Build(L"QRN_LINESTAIR",
                             L"<QRN_LINESTAIR><StairWidth>1200</StairWidth><StepWidth>280</StepWidth>"
                             L"<StepHeight>150</StepHeight><StepNum>11.7</StepNum><Location>10,20,30</Location>"
                             L"<Angle>1.5</Angle><Elevation>0</Elevation></QRN_LINESTAIR>",
                             300.0);
  ASSERT_EQ(line.size(), 1u);
  auto* straight = TDbLineStair::cast(line[0].get());
  ASSERT_TRUE(straight);
  EXPECT_DOUBLE_EQ(straight->GetStairWidth(), 1200.0);
  EXPECT_DOUBLE_EQ(straight->GetStepWidth(), 280.0);
  EXPECT_DOUBLE_EQ(straight->GetStepHeight(), 150.0);
  // The step count is cut to a whole number, not rounded: 11.7 gives 11.
  EXPECT_EQ(straight->GetStepNum(), 11);
  // 30 + 300 = 330 for the location, while the elevation two lines on is 0 + 300.
  EXPECT_TRUE(straight->GetLocation() == TADSGePoint3d(10, 20, 330));
  EXPECT_DOUBLE_EQ(straight->GetRotation(), 1.5);
  EXPECT_DOUBLE_EQ(straight->GetElevation(), 300.0);
  // The element does not mention side beams, yet the two sides add up to 2: they are present by
  // default.
  EXPECT_EQ(straight->GetSideBeam(0) + straight->GetSideBeam(1), 2);
  EXPECT_EQ(straight->layerId(), InitLayer(LAY_STAIR, 1));

  XmlEntityList arc = Build(L"QRN_ARCSTAIR",
                            L"<QRN_ARCSTAIR><StepHeight>160</StepHeight><StepNum>9</StepNum>"
                            L"<Location>100,200,50</Location><StartAngle>0.5</StartAngle><Elevation>20</Elevation>"
                            L"<CentralAngle>3</CentralAngle><InnerCircleRadius>800</InnerCircleRadius>"
                            L"<ExcircleRadius>2000</ExcircleRadius></QRN_ARCSTAIR>",
                            300.0);
  ASSERT_EQ(arc.size(), 1u);
  auto* round = TDbArcStair::cast(arc[0].get());
  ASSERT_TRUE(round);
  EXPECT_TRUE(round->GetCenter() == TADSGePoint3d(100, 200, 50));  // the centre stays as read
  // Unlike the centre, the elevation is raised: 20 + 300 = 320. Keep the two apart when changing
  // how z is applied to arc stairs.
  EXPECT_DOUBLE_EQ(round->GetElevation(), 320.0);
  EXPECT_DOUBLE_EQ(round->GetRadiusIn(), 800.0);
  EXPECT_DOUBLE_EQ(round->GetRadiusOut(), 2000.0);
  EXPECT_DOUBLE_EQ(round->GetStartAngle(), 0.5);
  // CentralAngle is the sweep from the start angle, not the end angle. The stair therefore ends at
  // 0.5 + 3 = 3.5 radians.
  EXPECT_DOUBLE_EQ(round->GetSweepAngle(), 3.0);
  EXPECT_EQ(round->GetStepNum(), 9);
  EXPECT_EQ(round->GetSideBeam(0) + round->GetSideBeam(1), 2);

  struct Case {
    const wchar_t* flags;
    int slant, left, right;
  };
  // Flags are reduced to 0 or 1: 5, -1 and 2 all count as set, 0 and an absent element as not set.
  // The first case sets the left side and the second the right, so swapped sides would show.
  for (const Case& c : {Case{L"<Slant>5</Slant><LeftAlign>-1</LeftAlign>", 1, 1, 0},
                        Case{L"<Slant>0</Slant><RightAlign>2</RightAlign>", 0, 0, 1}, Case{L"", 0, 0, 0}}) {
    XmlEntityList list = Build(L"QRN_ASCENT", std::wstring(L"<QRN_ASCENT><Width>1500</Width><Height>450</Height>"
                                                           L"<Length>5400</Length><Ident>300</Ident>") +
                                                  c.flags + L"<Location>1,2,3</Location><Angle>0.25</Angle></QRN_ASCENT>",
                               100.0);
    ASSERT_EQ(list.size(), 1u);
    auto* ascent = TDbAscent::cast(list[0].get());
    ASSERT_TRUE(ascent);
    EXPECT_EQ(ascent->GetSlant(), c.slant) << win::Utf8FromWide(c.flags);
    // Side 0 is the left and side 1 the right.
    EXPECT_EQ(ascent->GetAlignment(0), c.left);
    EXPECT_EQ(ascent->GetAlignment(1), c.right);
    EXPECT_DOUBLE_EQ(ascent->GetLength(), 5400.0);
    EXPECT_DOUBLE_EQ(ascent->GetIdent(), 300.0);
    // The ascent rises with z like the straight stair: 3 + 100 = 103.
    EXPECT_TRUE(ascent->GetLocation() == TADSGePoint3d(1, 2, 103));
    EXPECT_EQ(ascent->layerId(), InitLayer(LAY_STAIR, 1));
  }
}

TEST_F(Stairs, HandRail) {
  // Point_3 deliberately has no Ang_3. A handrail needs the pair, whereas a column outline takes a
  // missing bulge as 0.
  XmlEntityList list = Build(L"QRN_HANDRAIL",
                             L"<QRN_HANDRAIL><Baseline><Point_1>0,0,0</Point_1><Ang_1>0</Ang_1>"
                             L"<Point_2>3000,0,0</Point_2><Ang_2>0.5</Ang_2><Point_3>3000,3000,0</Point_3></Baseline>"
                             L"<Height>900</Height><Width>50</Width><AlignType>258</AlignType><Show2D>1</Show2D>"
                             L"</QRN_HANDRAIL>",
                             200.0);
  ASSERT_EQ(list.size(), 1u);
  auto* rail = TDbHandRail::cast(list[0].get());
  ASSERT_TRUE(rail);
  QZGePoly2D path;
  // The outline is read through the entity base class, the same way the copies are compared in the
  // last test.
  TEntityBase::Cast(rail)->GetOutline(path);
  ASSERT_EQ(path.GetNodeNum(), 2);  // Point_3 without Ang_3 ends the path
  EXPECT_FALSE(path.IsClosed());
  EXPECT_TRUE(path.GetPoint(1) == TADSGePoint3d(3000, 0, 200));
  // Bulge 1 belongs to the last node. It is kept although an open path has no segment starting
  // there.
  EXPECT_DOUBLE_EQ(path.GetBulge(1), 0.5);
  EXPECT_DOUBLE_EQ(rail->GetHeight(), 900.0);
  EXPECT_DOUBLE_EQ(rail->GetWidth(), 50.0);
  // 258 is 256 + 2 and comes out as 2, which is what remains when the low byte alone is kept.
  EXPECT_EQ(rail->GetAlignment(), 2);
  EXPECT_EQ(rail->GetHas2D(), 1);
  EXPECT_EQ(rail->GetHas3D(), 0);  // passed as read: absent is off
  EXPECT_EQ(rail->layerId(), InitLayer(LAY_HANDRAIL, 1));

  // Point_2 lacks its Ang_2, so one point is left and no handrail is built.
  EXPECT_TRUE(Build(L"QRN_HANDRAIL", L"<QRN_HANDRAIL><Baseline><Point_1>0,0,0</Point_1><Ang_1>0</Ang_1>"
                                     L"<Point_2>1,0,0</Point_2></Baseline></QRN_HANDRAIL>")
                  .empty());
}

TEST_F(Stairs, Block3dDrawsTheBoundariesOfRegionFaces) {
  // Writes one straight curve with number k; the number matters because the curves of a boundary
  // are read in sequence.
  auto line = [](int k, const wchar_t* a, const wchar_t* b) {
    return win::Format(L"<Curve_type%d type=\"直线\"><Start_Point>%s</Start_Point><End_Point>%s</End_Point>"
                       L"</Curve_type%d>",
                       k, a, b, k);
  };
  // Each numbered level stops at its first gap: Curve_type7, Boundary3 and Geo_type5 all follow a
  // missing number and are not drawn. Geo_type1 is skipped for its type without ending the
  // sequence. Within Geo_type2, curves 2 and 4 are incomplete and passed over, which leaves curves
  // 1, 3 and 5; the line of Geo_type3 makes the fourth.
  const std::wstring xml =
      L"<QRN_REVIT_BLOCK_3D><Block_3d>"
      L"<Geo_type1 type=\"拉伸体\"><Boundary1>" + line(1, L"9,9,9", L"8,8,8") + L"</Boundary1></Geo_type1>"
      L"<Geo_type2 type=\"面域\"><Boundary1>" + line(1, L"0,0,600", L"100,0,600") +
      L"<Curve_type2 type=\"弧线\"><Center>0,0,600</Center><Radius>100</Radius><Start_Angle>0</Start_Angle>"
      L"</Curve_type2>"
      L"<Curve_type3 type=\"弧线\"><Center>0,0,600</Center><Radius>100</Radius><Start_Angle>0</Start_Angle>"
      L"<End_Angle>1.5</End_Angle><Normal>0,0,-1</Normal></Curve_type3>"
      L"<Curve_type4 type=\"样条曲线\"><ControlPoint_1>0,0,0</ControlPoint_1></Curve_type4>"
      L"<Curve_type5 type=\"样条曲线\"><ControlPoint_1>0,0,0</ControlPoint_1><ControlPoint_2>1,1,0</ControlPoint_2>"
      L"<ControlPoint_3>2,0,0</ControlPoint_3><ControlPoint_5>9,9,9</ControlPoint_5></Curve_type5>"
      L"<Curve_type7 type=\"直线\"><Start_Point>5,5,5</Start_Point><End_Point>6,6,6</End_Point></Curve_type7>"
      L"</Boundary1><Boundary3>" + line(1, L"7,7,7", L"8,8,8") + L"</Boundary3></Geo_type2>"
      L"<Geo_type3 type=\"旋转面\"><Boundary1>" + line(1, L"1,1,1", L"2,2,2") + L"</Boundary1></Geo_type3>"
      L"<Geo_type5 type=\"面域\"><Boundary1>" + line(1, L"3,3,3", L"4,4,4") + L"</Boundary1></Geo_type5>"
      L"</Block_3d></QRN_REVIT_BLOCK_3D>";
  // The curves go straight into model space and the returned list stays empty, so the test has to
  // look in the database for them.
  EXPECT_TRUE(Build(L"QRN_REVIT_BLOCK_3D", xml, 600.0).empty());
  std::vector<AcDbObjectId> drawn = ModelSpace();
  ASSERT_EQ(drawn.size(), 4u);
  AcDbEntity* e = nullptr;
  // The one pointer e serves all four objects in turn, and each is closed before the next is
  // opened.
  ASSERT_EQ(acdbOpenObject(e, drawn[0], AcDb::kForRead), Acad::eOk);
  auto* first = AcDbLine::cast(e);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->startPoint() == AcGePoint3d(0, 0, 600));  // the file's own height
  e->close();
  ASSERT_EQ(acdbOpenObject(e, drawn[1], AcDb::kForRead), Acad::eOk);
  auto* arc = AcDbArc::cast(e);
  ASSERT_TRUE(arc);  // the arc without End_Angle is passed over
  // The element gives a normal of 0,0,-1, but the arc is drawn with the upward one.
  EXPECT_TRUE(arc->normal() == AcGeVector3d(0, 0, 1));
  EXPECT_DOUBLE_EQ(arc->endAngle(), 1.5);
  e->close();
  ASSERT_EQ(acdbOpenObject(e, drawn[2], AcDb::kForRead), Acad::eOk);
  auto* spline = AcDbSpline::cast(e);
  ASSERT_TRUE(spline);
  // The ControlPoint elements become fit points. ControlPoint_4 is missing, so ControlPoint_5 is
  // left out and three remain.
  EXPECT_EQ(spline->numFitPoints(), 3);
  EXPECT_EQ(spline->degree(), 2);  // order 3: one more than the degree
  e->close();
  ASSERT_EQ(acdbOpenObject(e, drawn[3], AcDb::kForRead), Acad::eOk);
  ASSERT_TRUE(AcDbLine::cast(e));
  // This start point belongs to Geo_type3, which shows that a 旋转面 is drawn just as a 面域 is.
  EXPECT_TRUE(AcDbLine::cast(e)->startPoint() == AcGePoint3d(1, 1, 1));
  e->close();

  EXPECT_TRUE(Build(L"QRN_REVIT_BLOCK_3D", L"<QRN_REVIT_BLOCK_3D/>").empty());
  // The count is still that of the first block, so the empty one has drawn nothing.
  EXPECT_EQ(ModelSpace().size(), 4u);
}

// The element text of each entity builds the same entity again.
TEST_F(Stairs, ElementTextsBuildTheSameEntity) {
  // With no transform the text carries the entity's own coordinates.
  const AcGeMatrix3d identity;
  // Writes the entity as XML and builds it again at z 0. Heights already raised in the first build
  // are thus not raised a second time. The class's DXF name doubles as the element name that Build
  // expects.
  auto again = [&](const AcDbEntity* e) {
    const TDbEntity* kernel = TDbEntity::cast(e);
    EXPECT_TRUE(kernel);
    CString name = e->isA()->dxfName();
    XmlEntityList list = Build(name, std::wstring(kernel->GetXmlText(identity)));
    EXPECT_EQ(list.size(), 1u) << win::Utf8FromWide(name.GetString());
    return list;
  };
  // One text per section shape. The irregular one has a bulge of 0.4, so its area would differ if
  // the arc were lost on the way.
  for (const std::wstring& property :
       {L"矩形<Material>砖</Material>" + Points({kSquare[0], kSquare[1], kSquare[2], kSquare[3]}),
        std::wstring(L"圆形<Circle><Center_point>10,20,0</Center_point><Diameter>600</Diameter></Circle>"),
        L"异形柱" + Points({L"0,0,0", L"900,0,0", L"0,900,0"}, {L"0", L"0.4", L"0"})}) {
    // Built at z 100, so the raised height has to survive in the text; the copy gets no z of its
    // own.
    TDbColumn* column = Column(property, 100, L"<Height><Net_height>3000</Net_height></Height>");
    ASSERT_TRUE(column);
    XmlEntityList list = again(column);
    ASSERT_EQ(list.size(), 1u);
    auto* copy = TDbColumn::cast(list[0].get());
    ASSERT_TRUE(copy);
    const TColumnData &a = column->GetColumnData(), &b = copy->GetColumnData();
    EXPECT_EQ(b.GetSectionShape(), a.GetSectionShape());
    EXPECT_EQ(b.GetMaterial(), a.GetMaterial());
    EXPECT_DOUBLE_EQ(b.GetElevation(), a.GetElevation());
    EXPECT_DOUBLE_EQ(b.GetHeight(), a.GetHeight());
    EXPECT_TRUE(b.GetLocation() == a.GetLocation());
    // Areas are compared in place of nodes, so an outline that runs the other way round still
    // passes.
    EXPECT_NEAR(std::fabs(b.GetOutlinePoly().PathArea()), std::fabs(a.GetOutlinePoly().PathArea()), 1e-6);
  }

  XmlEntityList line = Build(L"QRN_LINESTAIR",
                             L"<QRN_LINESTAIR><StairWidth>1200</StairWidth><StepWidth>280</StepWidth><StepHeight>150"
                             L"</StepHeight><StepNum>11</StepNum><Location>10,20,30</Location><Angle>1.5</Angle>"
                             L"<Elevation>40</Elevation></QRN_LINESTAIR>");
  ASSERT_EQ(line.size(), 1u);
  XmlEntityList lineCopy = again(line[0].get());
  ASSERT_EQ(lineCopy.size(), 1u);
  auto *s = TDbLineStair::cast(line[0].get()), *t = TDbLineStair::cast(lineCopy[0].get());
  ASSERT_TRUE(s && t);
  EXPECT_TRUE(t->GetLocation() == s->GetLocation());
  EXPECT_DOUBLE_EQ(t->GetRotation(), s->GetRotation());
  // Elevation 40 and location height 30 differ, so one written in place of the other would be
  // noticed.
  EXPECT_DOUBLE_EQ(t->GetElevation(), s->GetElevation());
  EXPECT_EQ(t->GetStepNum(), s->GetStepNum());

  XmlEntityList arc = Build(L"QRN_ARCSTAIR",
                            L"<QRN_ARCSTAIR><StepNum>9</StepNum><Location>100,200,50</Location><StartAngle>0.5"
                            L"</StartAngle><Elevation>20</Elevation><CentralAngle>3</CentralAngle>"
                            L"<InnerCircleRadius>800</InnerCircleRadius><ExcircleRadius>2000</ExcircleRadius>"
                            L"</QRN_ARCSTAIR>");
  ASSERT_EQ(arc.size(), 1u);
  XmlEntityList arcCopy = again(arc[0].get());
  ASSERT_EQ(arcCopy.size(), 1u);
  auto *u = TDbArcStair::cast(arc[0].get()), *v = TDbArcStair::cast(arcCopy[0].get());
  ASSERT_TRUE(u && v);
  // The centre height of 50 and the elevation of 20 must again come back separately.
  EXPECT_TRUE(v->GetCenter() == u->GetCenter());
  EXPECT_DOUBLE_EQ(v->GetStartAngle(), u->GetStartAngle());
  EXPECT_DOUBLE_EQ(v->GetSweepAngle(), u->GetSweepAngle());
  EXPECT_DOUBLE_EQ(v->GetRadiusIn(), u->GetRadiusIn());
  EXPECT_DOUBLE_EQ(v->GetElevation(), u->GetElevation());

  XmlEntityList ascent = Build(L"QRN_ASCENT",
                               L"<QRN_ASCENT><Width>1500</Width><Height>450</Height><Length>5400</Length><Ident>3</Ident>"
                               L"<LeftAlign>1</LeftAlign><Slant>1</Slant><Location>1,2,3</Location><Angle>0.25</Angle>"
                               L"</QRN_ASCENT>");
  ASSERT_EQ(ascent.size(), 1u);
  XmlEntityList ascentCopy = again(ascent[0].get());
  ASSERT_EQ(ascentCopy.size(), 1u);
  auto *a = TDbAscent::cast(ascent[0].get()), *b = TDbAscent::cast(ascentCopy[0].get());
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->GetSlant(), 1);
  // Left is set and right is not, so a text that mixed up the sides would fail here.
  EXPECT_EQ(b->GetAlignment(0), 1);
  EXPECT_EQ(b->GetAlignment(1), 0);
  EXPECT_TRUE(b->GetLocation() == a->GetLocation());
  EXPECT_DOUBLE_EQ(b->GetRotation(), 0.25);
  EXPECT_DOUBLE_EQ(b->GetIdent(), 3.0);

  // The bulge sits on the first node, where it shapes the segment, and the path lies at height 5.
  XmlEntityList rail = Build(L"QRN_HANDRAIL",
                             L"<QRN_HANDRAIL><Baseline><Point_1>0,0,5</Point_1><Ang_1>0.5</Ang_1><Point_2>3000,0,5"
                             L"</Point_2><Ang_2>0</Ang_2></Baseline><Height>900</Height><Width>50</Width>"
                             L"<AlignType>2</AlignType><Show3D>1</Show3D></QRN_HANDRAIL>");
  ASSERT_EQ(rail.size(), 1u);
  XmlEntityList railCopy = again(rail[0].get());
  ASSERT_EQ(railCopy.size(), 1u);
  auto *h = TDbHandRail::cast(rail[0].get()), *k = TDbHandRail::cast(railCopy[0].get());
  ASSERT_TRUE(h && k);
  QZGePoly2D p, q;
  TEntityBase::Cast(h)->GetOutline(p);
  TEntityBase::Cast(k)->GetOutline(q);
  // Compares the two paths as wholes through the class's own equality.
  EXPECT_TRUE(p == q);
  EXPECT_EQ(k->GetAlignment(), 2);
  // Show2D was absent and Show3D set. The copy must keep that difference and not turn both on.
  EXPECT_EQ(k->GetHas2D(), 0);
  EXPECT_EQ(k->GetHas3D(), 1);
  EXPECT_DOUBLE_EQ(k->GetHeight(), 900.0);
}
