// Axes, roofs, slabs, rooms, beams and plain curves imported through the
// console host, saved as DXF and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "import_fixture.h"
#include "kernel/dbarch.h"
#include "kernel/dbslab.h"
#include "support/host_run.h"
#include "win/format.h"
#include "win/wstr.h"

using namespace importtest;

// Runs the importer end to end and judges it by what it saves. The tests write a GBK-encoded XML
// document into a temporary profile, feed the console host a script that imports it and saves a
// DXF, then open that DXF, in a fresh database or with ezdxf, and compare kinds, counts and
// geometry. The host's C:\in is the profile's drives/c/in, so one file has two spellings in a
// test. The profile holds both input and output and has to outlive the reading. Elements that
// could not be built show up in the transcript, the others in the drawing.
TEST(ImportKinds, ThroughTheHostAndBackFromDxf) {
  qztest::TempProfile profile;
  // The roof's second edge is written backwards: the chain stands at (6000,0), which is that
  // edge's end, so the edge has to be turned round before the third can follow from (6000,6000).
  // The three edges then give three slopes.
  const std::wstring elements =
      L"<QRN_AXIS_CURVE><Curve_type>直线</Curve_type><Position><Start_Point>0,0,0</Start_Point>"
      L"<End_Point>0,9000,0</End_Point></Position><Label>1</Label><Hide_ID>4</Hide_ID></QRN_AXIS_CURVE>"
      L"<QRN_SLOPEROOF><Thickness>120</Thickness><Boundary>"
      L"<Curve_1><Curve_type>直线</Curve_type><Start_Point>0,0,0</Start_Point><End_Point>6000,0,0</End_Point>"
      L"<Angle>0.5</Angle></Curve_1><Curve_2><Curve_type>直线</Curve_type><Start_Point>6000,6000,0</Start_Point>"
      L"<End_Point>6000,0,0</End_Point><Angle>0.4</Angle></Curve_2><Curve_3><Curve_type>直线</Curve_type>"
      L"<Start_Point>6000,6000,0</Start_Point><End_Point>0,0,0</End_Point><Angle>0.3</Angle></Curve_3>"
      L"</Boundary></QRN_SLOPEROOF>"
      L"<QRN_SLAB name=\"楼梯平台\"><Baseline><Point_1>0,0,0</Point_1><Ang_1>0</Ang_1><Show_1>1</Show_1>"
      L"<Point_2>1000,0,0</Point_2><Ang_2>0</Ang_2><Show_2>1</Show_2><Point_3>1000,1000,0</Point_3><Ang_3>0</Ang_3>"
      L"<Show_3>1</Show_3></Baseline><Flr_thick>100</Flr_thick><VtNormal>0,0,1</VtNormal></QRN_SLAB>"
      L"<QRN_SPACE><Area><Area_half>8</Area_half></Area><Baseline><Point_1>0,0,0</Point_1><Ang_1>0</Ang_1>"
      L"<Point_2>4000,0,0</Point_2><Ang_2>0</Ang_2><Point_3>4000,4000,0</Point_3><Ang_3>0</Ang_3></Baseline>"
      L"<Room><Room_Name1>厨房</Room_Name1></Room></QRN_SPACE>"
      L"<QRN_VERTSLAB name=\"矩形梁\"><Baseline><Start_point>0,0,2800</Start_point><End_point>6000,0,2800</End_point>"
      L"</Baseline><Width>200</Width><Height>500</Height></QRN_VERTSLAB>"
      L"<QRN_CIRCLE><Center>100,100,0</Center><Radius>50</Radius><Normal>0,0,1</Normal></QRN_CIRCLE>"
      L"<QRN_REVIT_BLOCK_2D><Block_2d><Curve_type1 type=\"直线\"><Start_Point>0,0,0</Start_Point>"
      L"<End_Point>10,0,0</End_Point></Curve_type1></Block_2d></QRN_REVIT_BLOCK_2D>";
  // The floor's 600 comes back below as the height of the roof outline, the slab and the circle,
  // which were all written at z = 0.
  profile.WriteFile("drives/c/in/m.xml",
                    win::GbkFromWide(DocumentXml(FloorXml(1, {{1, L"600"}}), CollectionXml(1, elements))));
  auto run = qztest::RunCadhost(profile, "TImportXml\nC:\\in\\m.xml\nSAVEAS\nC:\\in\\out.dxf\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  ASSERT_NE(run.transcript.find("实体创建完成"), std::string::npos) << run.transcript;
  // An element that is dropped does not change the exit code, so the transcript is searched for
  // the message about objects that were not rebuilt.
  EXPECT_EQ(run.transcript.find("未重建的对象"), std::string::npos) << run.transcript;

  // Made without a default drawing, because a database has to be empty before a file is read into
  // it.
  AcDbDatabase db(false, true);
  std::vector<AcDbObjectId> ids = ReadSavedModelSpace(db, profile, "drives/c/in/out.dxf");
  std::map<std::wstring, int> counts;
  for (AcDbObjectId id : ids) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
    // A branch below is passed over silently when its kind is absent, so these counts are what
    // proves that the kinds came through at all.
    ++counts[e->isA()->dxfName()];
    if (auto* roof = TDbSlopeRoof::cast(e)) {
      EXPECT_EQ(roof->GetSlopeRoof().GetSlopeNum(), 3);
      EXPECT_DOUBLE_EQ(roof->GetThickness(), 120.0);
      EXPECT_DOUBLE_EQ(roof->GetSlopeRoof().GetOutline().GetPoint(0).z, 600.0);
      EXPECT_STREQ(roof->layer(), L"ROOF");
    } else if (auto* slab = TDbSlab::cast(e)) {
      EXPECT_EQ(slab->GetOutline().GetNodeNum(), 3);
      EXPECT_DOUBLE_EQ(slab->GetThickness(), 100.0);
      EXPECT_DOUBLE_EQ(slab->GetElevation(), 600.0);
      // 楼梯平台 is a stair landing, which puts this slab on the stair layer.
      EXPECT_STREQ(slab->layer(), L"STAIR");
    } else if (auto* beam = TDbVertSlab::cast(e)) {
      EXPECT_DOUBLE_EQ(beam->GetHeightS(), 500.0);
      EXPECT_DOUBLE_EQ(beam->GetThickness(), 200.0);
      // The beam keeps the 2800 of its own end point; the floor's 600 is not added.
      EXPECT_TRUE(beam->GetEndPoint() == TADSGePoint3d(6000, 0, 2800));
    } else if (auto* room = TDbSpace::cast(e)) {
      EXPECT_EQ(room->GetName(), L"厨房");
      // Twice the Area_half of 8. The outline is a triangle of 4000 by 4000 / 2, or 8 square
      // metres, so 16.00 cannot come from measuring it.
      EXPECT_EQ(room->GetAreaText(), L"16.00m^U2^U");
    } else if (auto* labels = TDbAxisLabelSet::cast(e)) {
      EXPECT_EQ(labels->GetText(0), L"1");
      EXPECT_TRUE(labels->IsSideHidden(0));
    } else if (auto* circle = AcDbCircle::cast(e)) {
      EXPECT_TRUE(circle->center() == AcGePoint3d(100, 100, 600));
    }
    e->close();
  }
  EXPECT_EQ(counts[L"LINE"], 1);  // the axis
  EXPECT_EQ(counts[L"QRN_AXIS_LABEL"], 1);
  EXPECT_EQ(counts[L"QRN_SLOPEROOF"], 1);
  EXPECT_EQ(counts[L"QRN_SLAB"], 1);
  EXPECT_EQ(counts[L"QRN_SPACE"], 1);
  EXPECT_EQ(counts[L"QRN_VERTSLAB"], 1);
  EXPECT_EQ(counts[L"CIRCLE"], 1);
  // The Revit block's own line stays inside the block, so model space holds this reference and
  // still a single LINE.
  EXPECT_EQ(counts[L"INSERT"], 1);
}

// A floor without axes gets a copy of the imported grid: its lines and label sets.
TEST(ImportKinds, FloorsWithoutAxesGetTheImportedGrid) {
  qztest::TempProfile profile;
  // The line runs from (0,0) to (0,6000). The arc round (3000,6000) with radius 3000 runs from
  // (6000,6000) to (0,6000), where it meets the line. That leaves (0,0) and (6000,6000) as the
  // free ends of axis A.
  const std::wstring axis =
      L"<QRN_AXIS_MULTISEGMENTCURVE><GridNum>2</GridNum><Grids><Grid_1><Curve_type>直线</Curve_type><Position>"
      L"<Start_Point>0,0,0</Start_Point><End_Point>0,6000,0</End_Point></Position></Grid_1><Grid_2>"
      L"<Curve_type>弧线</Curve_type><Position><Center>3000,6000,0</Center><Radius>3000</Radius>"
      L"<Start_Angle>0</Start_Angle><End_Angle>3.141592653589793</End_Angle></Position></Grid_2></Grids>"
      L"<Label>A</Label></QRN_AXIS_MULTISEGMENTCURVE>";
  // Floor 2 holds nothing but a wall, so any axis entities found for it must be copies of floor
  // 1's.
  profile.WriteFile("drives/c/in/g.xml",
                    win::GbkFromWide(DocumentXml(FloorXml(1, {{1}}) + FloorXml(2, {{2}}),
                                                 CollectionXml(1, axis) + CollectionXml(2, WallXml(0, 0, 0, 5)))));
  auto run = qztest::RunCadhost(profile, "TImportXml\nC:\\in\\g.xml\nSAVEAS\nC:\\in\\g.dxf\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  AcDbDatabase db(false, true);
  std::wstring path = win::WideFromUtf8((profile.path() / "drives/c/in/g.dxf").string());
  ASSERT_EQ(db.readDwgFile(path.c_str()), Acad::eOk);
  AcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(acdbOpenObject(space, db.modelSpaceId(), AcDb::kForRead), Acad::eOk);
  std::vector<AcDbObjectId> ids = space->entityIds();
  // The ids are in a vector of their own, so the block record can be closed before the entities
  // are opened.
  space->close();
  std::map<std::wstring, int> onAxisLayers;
  for (AcDbObjectId id : ids) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
    // Filtering by layer keeps the wall out. The whole map is compared afterwards, so an
    // unexpected kind on either layer fails the test too.
    if (std::wstring(e->layer()) == L"AXIS" || std::wstring(e->layer()) == L"DIM_IDEN") ++onAxisLayers[e->isA()->dxfName()];
    e->close();
  }
  // A line and an arc with a label set at each of the two free ends, twice.
  EXPECT_EQ(onAxisLayers, (std::map<std::wstring, int>{{L"LINE", 2}, {L"ARC", 2}, {L"QRN_AXIS_LABEL", 4}}));
}

// Roof edges in any order join into their outline; an edge that never
// joins is named and left out. Rooms without an area are not built and
// are counted.
TEST(ImportKinds, RoofOutlinesInAnyOrderAndRoomsWithAnArea) {
  qztest::TempProfile profile;
  auto roofLine = [](int k, const wchar_t* s, const wchar_t* e) {
    return win::Format(L"<Curve_%d><Curve_type>直线</Curve_type><Start_Point>%s</Start_Point>"
                       L"<End_Point>%s</End_Point><Angle>0.5</Angle></Curve_%d>",
                       k, s, e, k);
  };
  // No Area element is written, so whether a room has an area rests on its nodes alone.
  auto room = [](const wchar_t* name, const std::wstring& nodes) {
    return L"<QRN_SPACE><Baseline>" + nodes + L"</Baseline><Room><Room_Name1>" + name + L"</Room_Name1></Room></QRN_SPACE>";
  };
  // Roof 7's chain has to grow in the order 1, 3, 2, 4: edge 3 leads from (6000,0) to (6000,6000),
  // from where edge 2 can go on and edge 4 closes at the origin. One pass in written order would
  // lose edge 2. Of the rooms, the first is a single point, the second a straight line there and
  // back, and the third has two sides that bow apart because their Ang values are 1.
  const std::wstring elements =
      // The second edge touches neither end of the chain when it comes.
      L"<QRN_SLOPEROOF><Object_ID>7</Object_ID><Boundary>" + roofLine(1, L"0,0,0", L"6000,0,0") +
      roofLine(2, L"6000,6000,0", L"0,6000,0") + roofLine(3, L"6000,0,0", L"6000,6000,0") +
      roofLine(4, L"0,6000,0", L"0,0,0") + L"</Boundary></QRN_SLOPEROOF>" +
      // One edge joins at the chain's start, one stray edge never joins.
      L"<QRN_SLOPEROOF><Object_ID>8</Object_ID><Boundary>" + roofLine(1, L"6000,0,0", L"6000,6000,0") +
      roofLine(2, L"0,0,0", L"6000,0,0") + roofLine(3, L"9000,9000,0", L"9500,9500,0") +
      roofLine(4, L"6000,6000,0", L"0,6000,0") + roofLine(5, L"0,6000,0", L"0,0,0") + L"</Boundary></QRN_SLOPEROOF>" +
      room(L"单点", L"<Point_1>0,0,0</Point_1><Ang_1>0</Ang_1>") +
      room(L"两点", L"<Point_1>0,0,0</Point_1><Ang_1>0</Ang_1><Point_2>4000,0,0</Point_2><Ang_2>0</Ang_2>") +
      room(L"圆厅", L"<Point_1>0,0,0</Point_1><Ang_1>1</Ang_1><Point_2>4000,0,0</Point_2><Ang_2>1</Ang_2>");
  profile.WriteFile("drives/c/in/r.xml", win::GbkFromWide(DocumentXml(FloorXml(1, {{1}}), CollectionXml(1, elements))));
  auto run = qztest::RunCadhost(profile, "TImportXml\nC:\\in\\r.xml\nSAVEAS\nC:\\in\\r.dxf\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const std::string& t = run.transcript;
  // Four of roof 8's five edges close the square, and the one from (9000,9000) is reported under
  // the roof's Object_ID. The leading line break checks that the message starts a line of its own.
  EXPECT_NE(t.find("\n坡屋面 8 有 1 段边界曲线接不上轮廓, 已舍弃。"), std::string::npos) << t;
  EXPECT_EQ(t.find("坡屋面 7"), std::string::npos) << t;
  // The two are 单点 and 两点, which enclose nothing. Roof 8's stray edge adds nothing to this count,
  // since the roof itself was built.
  EXPECT_NE(t.find("未重建的对象 2 个：未生成实体 2 个。"), std::string::npos) << t;

  AcDbDatabase db(false, true);
  std::vector<std::wstring> rooms;
  int roofs = 0;
  for (AcDbObjectId id : ReadSavedModelSpace(db, profile, "drives/c/in/r.dxf")) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
    if (auto* roof = TDbSlopeRoof::cast(e)) {
      ++roofs;
      // Both roofs end as the same square, so one check serves both: 6000 * 6000 = 36e6. Joined in
      // written order, roof 7's start points would run (0,0), (6000,6000), (6000,0), (0,6000),
      // whose signed area is 0. The absolute value allows either direction of travel.
      const QZGePoly2D& outline = roof->GetSlopeRoof().GetOutline();
      EXPECT_EQ(outline.GetNodeNum(), 4);
      // The square, not a bow-tie of no area.
      EXPECT_NEAR(std::fabs(outline.PathArea()), 36e6, 1e-3);
    } else if (auto* space = TDbSpace::cast(e)) {
      rooms.push_back(std::wstring(space->GetName().GetString()));
    }
    e->close();
  }
  EXPECT_EQ(roofs, 2);
  EXPECT_EQ(rooms, std::vector<std::wstring>{L"圆厅"});
}

// A Revit 3-D block's spline through 100 points is cubic and keeps to its
// points in the saved drawing, as a reader we did not write sees it.
TEST(ImportKinds, LongRevitSplineStaysNearItsPoints) {
  std::string py;
  // Takes the first interpreter that can import ezdxf; the python3 found on the path may be an
  // install without the module.
  for (const char* candidate : {"python3", "/usr/bin/python3"})
    if (std::system((std::string(candidate) + " -c 'import ezdxf' >/dev/null 2>&1").c_str()) == 0) {
      py = candidate;
      break;
    }
  // A missing reader fails the test instead of skipping it.
  ASSERT_FALSE(py.empty()) << "python3 with ezdxf is needed (scripts/install-deps)";
  qztest::TempProfile profile;
  std::wstring points;
  // x runs from 0 to 10 * 99 = 990 and y swings between about -100 and 100, a little over three
  // waves, which gives the curve room to overshoot if it is fitted badly.
  for (int i = 1; i <= 100; ++i)
    points += win::Format(L"<ControlPoint_%d>%g,%g,0</ControlPoint_%d>", i, 10.0 * (i - 1), 100 * std::sin((i - 1) / 5.0), i);
  const std::wstring element = L"<QRN_REVIT_BLOCK_3D><Block_3d><Geo_type1 type=\"面域\"><Boundary1 type=\"\">"
                               L"<Curve_type1 type=\"样条曲线\">" + points +
                               L"</Curve_type1></Boundary1></Geo_type1></Block_3d></QRN_REVIT_BLOCK_3D>";
  profile.WriteFile("drives/c/in/s.xml", win::GbkFromWide(DocumentXml(FloorXml(1, {{1}}), CollectionXml(1, element))));
  auto run = qztest::RunCadhost(profile, "TImportXml\nC:\\in\\s.xml\nSAVEAS\nC:\\in\\s.dxf\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const std::filesystem::path script = profile.path() / "spline.py";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before Python opens it. The script samples the curve itself and prints five integers for a
  // spline: degree, number of fit points, lowest x, highest x and largest absolute y.
  std::ofstream(script) << R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace().query('SPLINE'):
    pts = list(e.construction_tool().approximate(400))
    print(e.dxf.degree, len(e.fit_points), round(min(p.x for p in pts)), round(max(p.x for p in pts)),
          round(max(abs(p.y) for p in pts)))
)";
  std::string out;
  // Error output is folded in so that a Python traceback appears in the failure message.
  const std::string cmd = py + " " + script.string() + " '" + (profile.path() / "drives/c/in/s.dxf").string() + "' 2>&1";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  int degree = 0, fit = 0, lowX = 0, highX = 0, highY = 0;
  // Fewer than five numbers means that there was no spline, that the script failed or that it was
  // not started; in the last case the output is empty.
  ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %d %d %d", &degree, &fit, &lowX, &highX, &highY), 5) << out << run.transcript;
  EXPECT_EQ(degree, 3);
  EXPECT_EQ(fit, 100);
  // The bounds leave 20 beyond the points' 0 to 990 in x, and 30 beyond their peak of 100 in y.
  EXPECT_GE(lowX, -20);
  EXPECT_LE(highX, 1010);
  EXPECT_LE(highY, 130) << out;
}
