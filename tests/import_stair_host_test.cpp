// Columns, stairs, ascents, handrails and a Revit 3-D block imported
// through the console host, saved as DXF and read back.
#include <gtest/gtest.h>

#include <map>

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "import_fixture.h"
#include "kernel/dbrail.h"
#include "kernel/dbstair.h"
#include "support/host_run.h"
#include "win/wstr.h"

using namespace importtest;

// Each test writes an XML file into a temporary profile, runs the console host on it and judges
// the run by exit code and transcript. The first also has the host save a DXF, opens that in a
// database of its own and sorts the model-space entities by class, so the checked values have
// passed through the import and through DXF writing and reading. Its per-class checks run just for
// entities that turn up, so the totals at the end are what catches a missing one. The second
// covers a block without geometry.
TEST(ImportStairs, ThroughTheHostAndBackFromDxf) {
  qztest::TempProfile profile;
  // The arc stair has an Elevation of 100 and the straight stair one of 0, so the two must end at
  // different heights on the same floor. The first Material starts with a space, which the checks
  // below expect to be dropped.
  const std::wstring elements =
      L"<QRN_COLUMN><Property>矩形<Material> 钢筋砼</Material><Baseline><Point_1>0,0,0</Point_1>"
      L"<Point_2>400,0,0</Point_2><Point_3>400,600,0</Point_3><Point_4>0,600,0</Point_4></Baseline></Property>"
      L"<Height><Net_height>2900</Net_height><Bottom_height>0</Bottom_height></Height></QRN_COLUMN>"
      L"<QRN_COLUMN><Property>圆形<Circle><Center_point>3000,0,0</Center_point><Diameter>500</Diameter></Circle>"
      L"</Property></QRN_COLUMN>"
      L"<QRN_LINESTAIR><StairWidth>1200</StairWidth><StepWidth>280</StepWidth><StepHeight>150</StepHeight>"
      L"<StepNum>10</StepNum><Location>100,200,0</Location><Angle>0.5</Angle><Elevation>0</Elevation></QRN_LINESTAIR>"
      L"<QRN_ARCSTAIR><StepHeight>160</StepHeight><StepNum>9</StepNum><Location>5000,5000,0</Location>"
      L"<StartAngle>0.5</StartAngle><Elevation>100</Elevation><CentralAngle>3</CentralAngle>"
      L"<InnerCircleRadius>800</InnerCircleRadius><ExcircleRadius>2000</ExcircleRadius></QRN_ARCSTAIR>"
      L"<QRN_ASCENT><Width>1500</Width><Height>450</Height><Length>5400</Length><Slant>5</Slant>"
      L"<RightAlign>1</RightAlign><Location>1,2,0</Location><Angle>0.25</Angle></QRN_ASCENT>"
      L"<QRN_HANDRAIL><Baseline><Point_1>0,0,0</Point_1><Ang_1>0</Ang_1><Point_2>3000,0,0</Point_2><Ang_2>0</Ang_2>"
      L"</Baseline><Height>900</Height><Width>50</Width><AlignType>1</AlignType><Show2D>1</Show2D>"
      L"<Show3D>1</Show3D><Object_ID>7</Object_ID></QRN_HANDRAIL>"
      L"<QRN_REVIT_BLOCK_3D><Block_3d><Geo_type1 type=\"面域\"><Boundary1><Curve_type1 type=\"直线\">"
      L"<Start_Point>0,0,50</Start_Point><End_Point>10,0,50</End_Point></Curve_type1></Boundary1></Geo_type1>"
      L"</Block_3d></QRN_REVIT_BLOCK_3D>";
  // The host sees the profile's drives/c folder as C:, so this is the file the command names as
  // C:\in\s.xml. The text is stored as GBK, and 600 is the floor height contained in the
  // elevations expected below.
  profile.WriteFile("drives/c/in/s.xml",
                    win::GbkFromWide(DocumentXml(FloorXml(1, {{1, L"600"}}), CollectionXml(1, elements))));
  auto run = qztest::RunCadhost(profile, "TImportXml\nC:\\in\\s.xml\nSAVEAS\nC:\\in\\s.dxf\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  ASSERT_NE(run.transcript.find("实体创建完成"), std::string::npos) << run.transcript;
  EXPECT_EQ(run.transcript.find("未重建的对象"), std::string::npos) << run.transcript;  // the 3-D block drew its line

  // The database is made without the default drawing and without a document, because readDwgFile
  // fills an empty one.
  AcDbDatabase db(false, true);
  std::wstring path = win::WideFromUtf8((profile.path() / "drives/c/in/s.dxf").string());
  ASSERT_EQ(db.readDwgFile(path.c_str()), Acad::eOk);
  AcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(acdbOpenObject(space, db.modelSpaceId(), AcDb::kForRead), Acad::eOk);
  std::vector<AcDbObjectId> ids = space->entityIds();
  // The ids are already copied out, so the record can be closed before the entities are opened one
  // by one.
  space->close();
  std::map<std::wstring, int> counts;
  for (AcDbObjectId id : ids) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
    // Counted ahead of the casts, so an entity that no branch handles, such as the QRN_RAIL, still
    // enters the totals.
    ++counts[e->isA()->dxfName()];
    if (auto* column = TDbColumn::cast(e)) {
      const TColumnData& data = column->GetColumnData();
      // Both columns stand at the floor's 600: one has a Bottom_height of 0, the other no Height
      // element.
      EXPECT_DOUBLE_EQ(data.GetElevation(), 600.0);
      EXPECT_STREQ(column->layer(), L"COLUMN");
      if (data.GetSectionShape() == TColumnData::kRectangle) {
        EXPECT_EQ(data.GetMaterial(), 60);
        EXPECT_DOUBLE_EQ(data.GetHeight(), 2900.0);
        // The centre of the outline at floor height: (0 + 400) / 2 = 200 and (0 + 600) / 2 = 300.
        EXPECT_TRUE(data.GetLocation() == TADSGePoint3d(200, 300, 600));
        CString material;
        EXPECT_TRUE(column->GetXDataMap().GetAt(L"Q77s5", material));
        EXPECT_EQ(material, L"钢筋砼");
      } else {
        EXPECT_EQ(data.GetSectionShape(), TColumnData::kCircle);
        // Two nodes are enough for a circle, as both segments of the closed outline can be arcs.
        EXPECT_EQ(data.GetOutlinePoly().GetNodeNum(), 2);
        EXPECT_TRUE(data.GetOutlinePoly().IsClosed());
        EXPECT_TRUE(data.GetLocation() == TADSGePoint3d(3000, 0, 600));
      }
    } else if (auto* straight = TDbLineStair::cast(e)) {
      EXPECT_DOUBLE_EQ(straight->GetElevation(), 600.0);
      EXPECT_TRUE(straight->GetLocation() == TADSGePoint3d(100, 200, 600));
      EXPECT_DOUBLE_EQ(straight->GetRotation(), 0.5);
      EXPECT_EQ(straight->GetStepNum(), 10);
      EXPECT_EQ(straight->GetSideBeam(1), 1);
      EXPECT_STREQ(straight->layer(), L"STAIR");
    } else if (auto* round = TDbArcStair::cast(e)) {
      // The floor's 600 plus the file's 100. The centre below keeps its z of 0, while the straight
      // stair's location is raised to 600.
      EXPECT_DOUBLE_EQ(round->GetElevation(), 700.0);
      EXPECT_TRUE(round->GetCenter() == TADSGePoint3d(5000, 5000, 0));
      EXPECT_DOUBLE_EQ(round->GetRadiusOut(), 2000.0);
      EXPECT_DOUBLE_EQ(round->GetSweepAngle(), 3.0);
    } else if (auto* ascent = TDbAscent::cast(e)) {
      // The file's Slant of 5 is stored as the flag value 1.
      EXPECT_EQ(ascent->GetSlant(), 1);
      EXPECT_EQ(ascent->GetAlignment(0), 0);
      EXPECT_EQ(ascent->GetAlignment(1), 1);
      EXPECT_DOUBLE_EQ(ascent->GetLength(), 5400.0);
      EXPECT_TRUE(ascent->GetLocation() == TADSGePoint3d(1, 2, 600));
    } else if (auto* rail = TDbHandRail::cast(e)) {
      EXPECT_DOUBLE_EQ(rail->GetHeight(), 900.0);
      EXPECT_EQ(rail->GetAlignment(), 1);
      EXPECT_EQ(rail->GetHas2D(), 1);
      EXPECT_EQ(rail->GetHas3D(), 1);
      QZGePoly2D p;
      TEntityBase::Cast(rail)->GetOutline(p);
      EXPECT_EQ(p.GetNodeNum(), 2);
    } else if (auto* line = AcDbLine::cast(e)) {
      EXPECT_TRUE(line->startPoint() == AcGePoint3d(0, 0, 50));  // drawn at the file's height
    }
    // After the open, the loop body uses EXPECT and not ASSERT, so a failed check still reaches
    // this close.
    e->close();
  }
  EXPECT_EQ(counts[L"QRN_COLUMN"], 2);
  EXPECT_EQ(counts[L"QRN_LINESTAIR"], 1);
  EXPECT_EQ(counts[L"QRN_ARCSTAIR"], 1);
  EXPECT_EQ(counts[L"QRN_ASCENT"], 1);
  EXPECT_EQ(counts[L"QRN_HANDRAIL"], 1);
  EXPECT_EQ(counts[L"QRN_RAIL"], 1);  // the handrail's 3-D rail
  EXPECT_EQ(counts[L"LINE"], 1);
}

// The element has no Block_3d inside, so nothing can be drawn. That does not fail the run: the
// exit code stays 0 and the transcript reports one entity as not created.
TEST(ImportStairs, ABlock3dThatDrawsNothingIsCounted) {
  qztest::TempProfile profile;
  profile.WriteFile("drives/c/in/b.xml",
                    win::GbkFromWide(DocumentXml(FloorXml(1, {{1}}), CollectionXml(1, L"<QRN_REVIT_BLOCK_3D/>"))));
  auto run = qztest::RunCadhost(profile, "TImportXml\nC:\\in\\b.xml\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.transcript.find("未生成实体 1 个"), std::string::npos) << run.transcript;
}
