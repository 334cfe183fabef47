// Water pipes, sprinkler heads and wells: built from their elements, and
// imported through the console host and read back from DXF.
#include <gtest/gtest.h>

#include <map>

#include "kernel/dwbblock.h"
#include "host/dbents.h"
#include "import/entity_builder.h"
#include "import_fixture.h"
#include "kernel/dbconfig.h"
#include "kernel/dwbblock.h"
#include "kernel/qrngelib.h"
#include "support/host_run.h"
#include "utility/dbwater.h"
#include "utility/dbwell.h"
#include "win/format.h"
#include "win/wstr.h"

using namespace importtest;

namespace {
// The attributes are pasted right behind the tag name, so a text that is not empty has to begin
// with a space.
std::wstring Element(const wchar_t* dxfName, const std::wstring& inner, const wchar_t* attributes = L"") {
  return std::wstring(L"<") + dxfName + attributes + L">" + inner + L"</" + dxfName + L">";
}
// The name that marks a QRN_EQUIPMENTKVB element as a sprinkler head; the leading space is the one
// Element needs.
const wchar_t* const kSprinkler = L" name=\"喷头\"";

// A missing key fails the test but still returns an empty text, because the ASSERT macros cannot
// be used in a function that returns a value.
CString Text(AcDbEntity* e, const wchar_t* key) {
  CString v;
  EXPECT_TRUE(TEntityBase::Cast(e)->GetXDataMap().GetAt(key, v)) << win::Utf8FromWide(key);
  return v;
}
double Real(AcDbEntity* e, const wchar_t* key) {
  // Starts at -1 so that a missing key is not mistaken for a stored 0.
  double v = -1;
  EXPECT_TRUE(TEntityBase::Cast(e)->GetXDataMap().GetAt(key, v)) << win::Utf8FromWide(key);
  return v;
}
// Points are stored as three doubles under one key. The height alone is returned, as that is where
// the floor's z shows.
double Z(AcDbEntity* e, const wchar_t* key) {
  double xyz[3] = {0, 0, -1};
  EXPECT_TRUE(TEntityBase::Cast(e)->GetXDataMap().GetAt(key, xyz)) << win::Utf8FromWide(key);
  return xyz[2];
}
// Asks without failing the test, for keys that are expected to be absent.
bool Has(AcDbEntity* e, const wchar_t* key) { return TEntityBase::Cast(e)->GetXDataMap().Lookup(key); }

class Water : public LibraryImportTest {
 protected:
  void TearDown() override {
    // The entities are released first, while everything the base class set up is still in place.
    list_.clear();
    LibraryImportTest::TearDown();
  }
  // The returned pointer belongs to list_, which the next call replaces, so a test must finish
  // with one entity before it builds another.
  AcDbEntity* Build(const wchar_t* dxfName, const std::wstring& xml, double z = 0.0) {
    // Starts with a stray entry to show that the builder clears the list and does not add to it.
    std::vector<int> related{7};
    list_ = BuildWaterEntities(builder_, dxfName, ParseElement(xml), related, z);
    EXPECT_TRUE(related.empty());
    EXPECT_LE(list_.size(), 1u);
    return list_.empty() ? nullptr : list_[0].get();
  }

  CXmlEntityBuilder builder_;
  XmlEntityList list_;
};

TEST(WaterLayers, PipeLayerBySystem) {
  struct Case {
    const wchar_t* system;
    // Holds the address of the layer name, so the name is read when the case is compared, not when
    // the table is built.
    const wchar_t* const* layer;
  } cases[] = {{L"室内给水", &LAY_PIPE_FEED},  {L"消防喷淋", &LAY_PIPE_SPRINKLE}, {L"消防", &LAY_PIPE_FIRE},
               {L"污水管", &LAY_PIPE_DIRT},    {L"废水", &LAY_PIPE_USELESS},      {L"中水回用", &LAY_PIPE_USED},
               {L"雨水", &LAY_PIPE_RAIN},     {L"", &LAY_PIPE_OTHER},            {L"热水", &LAY_PIPE_OTHER}};
  for (const Case& c : cases) EXPECT_EQ(GetPipeLayerBySystem(c.system), *c.layer) << win::Utf8FromWide(c.system);
}

TEST_F(Water, PipeRaisedOnItsLayerWithOrWithoutLabel) {
  const std::wstring pipe =
      L"<Position><Start_point1>0,0,100</Start_point1><End_point1>5000,0,100</End_point1></Position>"
      L"<Pipe_caliber>50</Pipe_caliber><Style>室内给水</Style>";
  // The name is given in lower case here, so the choice of builder must ignore case.
  AcDbEntity* e = Build(L"qrn_pipe", Element(L"QRN_PIPE", pipe), 600.0);
  ASSERT_TRUE(e && TDbPipe::cast(e));
  EXPECT_STREQ(e->layer(), LAY_PIPE_FEED);
  // Both ends are raised: 100 + 600 = 700.
  EXPECT_DOUBLE_EQ(Z(e, L"Start"), 700.0);
  EXPECT_DOUBLE_EQ(Z(e, L"End"), 700.0);
  EXPECT_DOUBLE_EQ(Real(e, L"Dn"), 50.0);
  // The radius keys are for vertical pipes; this one lies flat.
  EXPECT_FALSE(Has(e, L"Radius"));
  EXPECT_FALSE(Has(e, L"DrawLabel"));

  e = Build(L"QRN_PIPE", Element(L"QRN_PIPE", pipe + L"<PipeDim><IsDim>0</IsDim></PipeDim>"));
  ASSERT_TRUE(e);
  // IsDim 0 counts the same as no PipeDim at all: none of the label keys is written.
  EXPECT_FALSE(Has(e, L"DrawLabel") || Has(e, L"Label"));

  e = Build(L"QRN_PIPE", Element(L"QRN_PIPE", pipe + L"<PipeDim><IsDim>1</IsDim><DimLabel>DN50</DimLabel>"
                                                     L"<DimLocation>10,20,0</DimLocation><DimFormat><DnDimType>-1"
                                                     L"</DnDimType><LenDimType>2</LenDimType></DimFormat></PipeDim>"),
            600.0);
  ASSERT_TRUE(e);
  EXPECT_EQ(Text(e, L"Label"), L"DN50");
  // The label rises with its pipe, from 0 to 600.
  EXPECT_DOUBLE_EQ(Z(e, L"LabelLocation"), 600.0);
  int v = 0;
  EXPECT_TRUE(TEntityBase::Cast(e)->GetXDataMap().GetAt(L"DnDimType", v));
  EXPECT_EQ(v, 65535);  // taken as an unsigned 16-bit value
  EXPECT_TRUE(TEntityBase::Cast(e)->GetXDataMap().GetAt(L"LenDimType", v));
  EXPECT_EQ(v, 2);
  // A label format that the element leaves out is still stored, as 0.
  EXPECT_TRUE(TEntityBase::Cast(e)->GetXDataMap().GetAt(L"GradientDimType", v));
  EXPECT_EQ(v, 0);
  EXPECT_EQ(Text(e, L"TextStyle"), LAY_CALC_TEXT);

  // Nothing said: still a pipe, at the origin, on the other pipes' layer.
  e = Build(L"QRN_PIPE", Element(L"QRN_PIPE", L""));
  ASSERT_TRUE(e);
  EXPECT_STREQ(e->layer(), LAY_PIPE_OTHER);

  // Start and end share x and y and differ in height alone, which makes this a vertical pipe. It
  // gets the radius keys that the flat pipe above lacks.
  e = Build(L"QRN_PIPE", Element(L"QRN_PIPE", L"<Position><Start_point1>5,5,0</Start_point1><End_point1>5,5,3000"
                                              L"</End_point1></Position><Style>消防喷淋</Style>"));
  ASSERT_TRUE(e);
  EXPECT_STREQ(e->layer(), LAY_PIPE_SPRINKLE);
  EXPECT_DOUBLE_EQ(Real(e, L"Radius"), 0.5);
  EXPECT_DOUBLE_EQ(Real(e, L"RadiusIn"), 0.0);
}

TEST_F(Water, SprinklerBlocks) {
  // 闭式 falls back to this block. Taking it away leaves the last case without a drawing.
  RemoveLibraryDrawing(profile, "KvbSys(00000126).dwb");
  // A block named $KvbSys$00000001 comes from the drawing KvbSys(00000001).dwb.
  for (const char* name : {"KvbSys(00000365).dwb", "KvbSys(00000366).dwb", "KvbSys(00000125).dwb",
                           "KvbSys(00000001).dwb"})
    PutLibraryDrawing(profile, name);
  struct Case {
    std::wstring inner;
    const wchar_t* block2d;  // null: nothing built
    const wchar_t* block3d;
  } cases[] = {
      {L"<Length>150</Length><Block><Block_2D>$KvbSys$00000001</Block_2D></Block>", L"$KvbSys$00000001",
       L"$KvbSys$00000366"},
      {L"<Length>0</Length><Block><Block_2D>$KvbSys$00000001</Block_2D></Block>", L"$KvbSys$00000001",
       L"$KvbSys$00000365"},
      {L"<Block><Block_2D>$KvbSys$00000999</Block_2D></Block><Style>开式</Style>", L"$KvbSys$00000125",
       L"$KvbSys$00000365"},
      {L"<Style>开式</Style>", L"$KvbSys$00000125", L"$KvbSys$00000365"},
      {L"<Block><Block_2D>$KvbSys$00000999</Block_2D></Block><Style>干式</Style>", nullptr, nullptr},
      {L"<Style>闭式</Style>", nullptr, nullptr},  // its library block is missing
  };
  for (const Case& c : cases) {
    AcDbEntity* e = Build(L"QRN_EQUIPMENTKVB",
                          Element(L"QRN_EQUIPMENTKVB", L"<Center_point>1,2,3</Center_point>" + c.inner, kSprinkler),
                          600.0);
    if (!c.block2d) {
      EXPECT_EQ(e, nullptr) << win::Utf8FromWide(c.inner);
      continue;
    }
    ASSERT_TRUE(e && TDbEquipment::cast(e)) << win::Utf8FromWide(c.inner);
    EXPECT_EQ(Text(e, L"Block2d"), c.block2d);
    EXPECT_EQ(Text(e, L"Block3d"), c.block3d);
    // 3 + 600 = 603.
    EXPECT_DOUBLE_EQ(Z(e, L"Location"), 603.0);
    EXPECT_STREQ(e->layer(), LAY_EQ_SPRINKLE);
    EXPECT_DOUBLE_EQ(Real(e, L"Scale"), DocGetPScale());
  }
  // 开式 would supply a block, so it is the name that decides here: an absent one and one with an
  // extra character are both refused.
  for (const wchar_t* attributes : {L"", L" name=\"喷头2\""})
    EXPECT_EQ(Build(L"QRN_EQUIPMENTKVB", Element(L"QRN_EQUIPMENTKVB", L"<Style>开式</Style>", attributes)), nullptr);
  // The right name on another element type does not make a sprinkler.
  EXPECT_EQ(Build(L"QRN_VALVE", Element(L"QRN_VALVE", L"<Style>开式</Style>", kSprinkler)), nullptr);
}

TEST_F(Water, WellsDefaultsElevationsAndNumber) {
  // The block a well gets when its element names none.
  PutLibraryDrawing(profile, "KvbSys(00000187).dwb");
  PutLibraryDrawing(profile, "KvbSys(方井).dwb");
  AcDbEntity* e = Build(L"QRN_WELL", Element(L"QRN_WELL", L"<Location>100,200,0</Location><Diameter>1000</Diameter>"
                                                          L"<TopElevation>1200</TopElevation><BottomElevation>-800"
                                                          L"</BottomElevation><LabelLoc>x</LabelLoc>"),
                        600.0);
  auto* well = TDbWell::cast(e);
  ASSERT_TRUE(well);
  // Elevations are divided by 1000 when stored: 1200 becomes 1.2 and -800 becomes -0.8.
  EXPECT_DOUBLE_EQ(Real(e, L"EleUp"), 1.2);
  EXPECT_DOUBLE_EQ(Real(e, L"EleDown"), -0.8);
  EXPECT_DOUBLE_EQ(well->GetLocation().z, 0.0);  // not raised with its floor
  EXPECT_DOUBLE_EQ(well->GetRadius(), 500.0);
  // The 0.5 does not follow from the diameter: the well of 700 in the host test gets the same
  // number.
  EXPECT_EQ(Text(e, L"Number"), L"CIRCLE-0.5");
  EXPECT_EQ(Text(e, L"Block2d"), L"$KvbSys$00000187");
  EXPECT_STREQ(e->layer(), LAY_WELL_OTHER);
  EXPECT_EQ(Text(e, L"LabelLayer"), LAY_TEXT_OTHER);
  EXPECT_DOUBLE_EQ(Real(e, L"LabelTextHeight"), 3.5);
  EXPECT_EQ(_wcsicmp(Text(e, L"LabelTextStyle"), L"standard"), 0);  // the drawing's own Standard
  // The block is scaled by the diameter over the drawing's plot scale. At a plot scale of 100 this
  // would be 1000 / 100 = 10.
  EXPECT_DOUBLE_EQ(Real(e, L"Scale"), 1000.0 / DocGetPScale());
  double at[3];
  ASSERT_TRUE(well->GetXDataMap().GetAt(L"LabelLocation", at));
  EXPECT_DOUBLE_EQ(at[0], 100.0);  // the well's own place when LabelLoc is no point

  // This element brings its own block, layer and label. The layer is taken as written, the label
  // becomes the well's name, and no default number is stored.
  e = Build(L"QRN_WELL", Element(L"QRN_WELL", L"<Blk2D>$KvbSys$方井</Blk2D><LAYER>W-WELL</LAYER><LabelDrawable>1"
                                              L"</LabelDrawable><Label>W1</Label>"));
  ASSERT_TRUE(e);
  EXPECT_FALSE(Has(e, L"Number"));
  EXPECT_STREQ(e->layer(), L"W-WELL");
  EXPECT_EQ(Text(e, L"WellName"), L"W1");
  int draw = 0;
  EXPECT_TRUE(TEntityBase::Cast(e)->GetXDataMap().GetAt(L"DrawLabel", draw));
  EXPECT_EQ(draw, 1);

  // A named block that is missing builds nothing. The default block is in the library but is not
  // used instead.
  EXPECT_EQ(Build(L"QRN_WELL", Element(L"QRN_WELL", L"<Blk2D>$KvbSys$00000999</Blk2D>")), nullptr);
}

// A collection with Dispersion 600: the pipe and the sprinkler are raised,
// the well is not; all three come back from the saved drawing.
TEST(ImportWater, ThroughTheHostAndBackFromDxf) {
  qztest::TempProfile profile;
  // One drawing for the well, then the 2-D and 3-D blocks that a 闭式 head without a length needs.
  PutLibraryDrawing(profile, "KvbSys(00000187).dwb");
  PutLibraryDrawing(profile, "KvbSys(00000126).dwb");
  PutLibraryDrawing(profile, "KvbSys(00000365).dwb");
  const std::wstring elements =
      Element(L"QRN_PIPE",
              L"<Position><Start_point1>0,0,100</Start_point1><End_point1>5000,0,100</End_point1></Position>"
              L"<Pipe_caliber>100</Pipe_caliber><Style>雨水</Style>") +
      Element(L"QRN_EQUIPMENTKVB", L"<Center_point>10,10,2800</Center_point><Style>闭式</Style>", kSprinkler) +
      Element(L"QRN_WELL", L"<Location>300,300,0</Location><Diameter>700</Diameter>");
  // The folder drives/c of the profile is what the host sees as C:, so this is the file named in
  // the command below. The text is written in GBK. Collection 1 belongs to floor 1, whose 600 is
  // the z that the builders receive.
  profile.WriteFile("drives/c/in/w.xml",
                    win::GbkFromWide(DocumentXml(FloorXml(1, {{1, L"600"}}), CollectionXml(1, elements))));
  // Each line is typed at the host's command prompt: the command first, then its file name.
  auto run = qztest::RunCadhost(profile, "TImportXml\nC:\\in\\w.xml\nSAVEAS\nC:\\in\\w.dxf\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  ASSERT_NE(run.transcript.find("实体创建完成"), std::string::npos) << run.transcript;

  // An empty database tied to no document, so everything counted below comes from the saved file.
  AcDbDatabase db(false, true);
  std::vector<AcDbObjectId> ids = ReadSavedModelSpace(db, profile, "drives/c/in/w.dxf");
  std::map<std::wstring, int> counts;
  for (AcDbObjectId id : ids) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
    ++counts[e->isA()->dxfName()];
    if (TDbPipe::cast(e)) {
      EXPECT_STREQ(e->layer(), LAY_PIPE_RAIN);
      // 100 + 600, the same sum as in the direct test, now after a save and a read.
      EXPECT_DOUBLE_EQ(Z(e, L"End"), 700.0);
      EXPECT_DOUBLE_EQ(Real(e, L"Dn"), 100.0);
    } else if (TDbEquipment::cast(e)) {
      // 2800 + 600 = 3400.
      EXPECT_DOUBLE_EQ(Z(e, L"Location"), 3400.0);
      EXPECT_EQ(Text(e, L"Block2d"), L"$KvbSys$00000126");
    } else if (auto* well = TDbWell::cast(e)) {
      EXPECT_DOUBLE_EQ(well->GetLocation().z, 0.0);
      // Half of the diameter of 700.
      EXPECT_DOUBLE_EQ(well->GetRadius(), 350.0);
      EXPECT_EQ(Text(e, L"Number"), L"CIRCLE-0.5");
    }
    e->close();
  }
  // The checks in the loop run just for entities that are found, so the counts are needed to catch
  // one that was lost. They also rule out duplicates.
  EXPECT_EQ(counts[L"QRN_PIPE"], 1);
  EXPECT_EQ(counts[L"QRN_EQUIPMENTKVB"], 1);
  EXPECT_EQ(counts[L"QRN_WELL"], 1);
}
}  // namespace

// Library blocks come from the drawing library only: a sprinkler or well
// whose block name could leave it builds nothing and loads nothing.
TEST_F(Water, BlockNamesThatLeaveTheLibraryBuildNothing) {
  // The drawing exists, so a name that reaches it by a detour is refused for its form and not for
  // want of a file.
  PutLibraryDrawing(profile, "escape.dwb");
  PutLibraryDrawing(profile, "KvbSys(00000365).dwb");
  // A drawing beside the library, which a relative name would reach.
  PutLibraryDrawing(profile, "../out(side).dwb");
  // By the naming rule $..\out$side would stand for ..\out(side).dwb, the drawing placed beside
  // the library. The others try a parent folder as the first part, a subfolder with either slash,
  // and a full path.
  for (const wchar_t* part : {L"$..\\out$side", L"$..$escape", L"$sub\\escape", L"$sub/escape",
                              L"C:\\Quorlen\\dwb\\escape"}) {
    const std::wstring name = part;
    EXPECT_EQ(Build(L"QRN_EQUIPMENTKVB",
                    L"<QRN_EQUIPMENTKVB name=\"喷头\"><Block><Block_2D>" + name + L"</Block_2D></Block></QRN_EQUIPMENTKVB>"),
              nullptr)
        << win::Utf8FromWide(part);
    // The same names as the 3-D block, with a Style that picks the 2-D one.
    EXPECT_EQ(Build(L"QRN_EQUIPMENTKVB", L"<QRN_EQUIPMENTKVB name=\"喷头\"><Style>开式</Style><Block><Block_3D>" + name +
                                             L"</Block_3D></Block></QRN_EQUIPMENTKVB>"),
              nullptr)
        << win::Utf8FromWide(part);
    // Wells read their block name from Blk2D, so they are tried separately.
    EXPECT_EQ(Build(L"QRN_WELL", Element(L"QRN_WELL", L"<Blk2D>" + name + L"</Blk2D>")), nullptr)
        << win::Utf8FromWide(part);
  }
  // These are the block names the drawings would have had in the database. A null id shows that
  // none was loaded before the element was refused.
  for (const wchar_t* name : {L"escape", L"..(escape)", L"sub(escape)", L"out(side)"})
    EXPECT_TRUE(QrnExport::GetBlockIdFromString(name).isNull()) << win::Utf8FromWide(name);
}
