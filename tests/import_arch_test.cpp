// Walls and curtain walls rebuilt from their elements.
#include "host/dbsymtb.h"
#include "import/arch_builder.h"
#include "import_fixture.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "win/wstr.h"

using namespace importtest;

namespace {
// Builds walls and curtain walls from small XML elements and compares their geometry, widths,
// materials, grids and layers with the values in the text. A test composes an element string,
// hands it to Build with an optional floor offset z, and reads the entity back through OneWall or
// OneCurtain. The pointer these return is taken from the list, so the list has to stay in scope
// while the pointer is used. One builder serves all the calls of a test, and after a refused wall
// it gives the reason through TakeSkip.
class Arch : public ImportTest {
 protected:
  // The three ids give the check below something to prove, since a vector that started empty would
  // pass it whatever the builder did. It runs on every call, also for elements that build nothing.
  XmlEntityList Build(const wchar_t* name, const std::wstring& xml, double z = 0.0) {
    std::vector<int> related = {1, 2, 3};
    XmlEntityList list = BuildArchEntities(builder, name, ParseElement(xml), related, z);
    EXPECT_TRUE(related.empty());  // emptied before anything else
    return list;
  }
  // A wrong count is recorded without stopping the test, and an empty list gives null, so callers
  // assert the pointer before using it.
  TDbWall* OneWall(XmlEntityList& list) {
    EXPECT_EQ(list.size(), 1u);
    return list.empty() ? nullptr : TDbWall::cast(list[0].get());
  }
  TDbCurtainWall* OneCurtain(XmlEntityList& list) {
    EXPECT_EQ(list.size(), 1u);
    return list.empty() ? nullptr : TDbCurtainWall::cast(list[0].get());
  }
  // The end point takes its z from the text after the last comma of start, which keeps the
  // baseline level: "0,0,1000.5" gives an end of "4000,0,1000.5". inner adds further child
  // elements after Height.
  static std::wstring Wall(const std::wstring& start, const std::wstring& inner = L"") {
    return L"<QRN_WALL><Baseline><Start_point>" + start + L"</Start_point><End_point>4000,0," +
           start.substr(start.rfind(L',') + 1) + L"</End_point><Central_ang>0.25</Central_ang></Baseline>" +
           L"<Width><Left_width>100</Left_width><Right_width>140</Right_width></Width>"
           L"<Height><Net_height>2800</Net_height></Height>" + inner + L"</QRN_WALL>";
  }
  CXmlEntityBuilder builder;
};
}  // namespace

TEST_F(Arch, WallBaselineWidthsHeightAndLayer) {
  XmlEntityList list = Build(L"QRN_WALL", Wall(L"0,0,0"), 500.0);
  TDbWall* wall = OneWall(list);
  ASSERT_TRUE(wall);
  const TWallData& data = wall->GetWallData();
  // The offset goes onto both ends: z 0 in the file plus 500.
  EXPECT_TRUE(data.GetStartPoint() == TADSGePoint3d(0, 0, 500));
  EXPECT_TRUE(data.GetEndPoint() == TADSGePoint3d(4000, 0, 500));
  EXPECT_DOUBLE_EQ(data.GetBulge(), 0.25);  // the file's value as it stands
  EXPECT_DOUBLE_EQ(data.GetWidth(0), 100.0);
  EXPECT_DOUBLE_EQ(data.GetWidth(1), 140.0);
  EXPECT_DOUBLE_EQ(data.GetHeight(), 2800.0);
  EXPECT_DOUBLE_EQ(data.GetElevation(), 500.0);
  EXPECT_EQ(wall->layerId(), InitLayer(wall->GetDefaultLayerName(), 1));
  // The same name in another case is built alike by the builder itself.
  XmlEntityList lower = Build(L"qrn_wall", Wall(L"0,0,0"));
  EXPECT_EQ(lower.size(), 1u);
}

TEST_F(Arch, WallsStartingAboveOneThousandAreNotBuilt) {
  struct Case {
    const wchar_t* start;
    double z;
    bool built;
  };
  // The limit applies to the z in the file, before the offset. 1000.5 with an offset of -5000
  // would end at -3999.5 and is still refused, while 999 with 600 ends at 1599 and is built.
  // Exactly 1000 is still allowed.
  const Case cases[] = {{L"0,0,1000.0", 0, true}, {L"0,0,1000.5", 0, false}, {L"0,0,1000.5", -5000, false},
                        {L"0,0,999", 600, true}};
  for (const Case& c : cases) {
    XmlEntityList list = Build(L"QRN_WALL", Wall(c.start), c.z);
    EXPECT_EQ(list.size(), c.built ? 1u : 0u) << c.start;
    XmlSkipReason reason;
    // The builder is shared by the cases, so the last one, built after two refusals, also shows
    // that an earlier reason is not left behind. The reason is compared only after a refusal.
    EXPECT_EQ(builder.TakeSkip(reason), !c.built);
    if (!c.built) { EXPECT_EQ(reason, XmlSkipReason::WallTooHigh); }
  }
}

TEST_F(Arch, WallInsulationFireproofAndMaterial) {
  XmlEntityList none = Build(L"QRN_WALL", Wall(L"0,0,0"));
  TDbWall* plain = OneWall(none);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->GetWallData().GetInsulateOnSide(0));
  EXPECT_FALSE(plain->GetWallData().GetInsulateOnSide(1));
  EXPECT_FALSE(plain->GetXDataMap().Lookup(L"Q77s1"));
  EXPECT_EQ(plain->GetWallData().GetStyle(), TDbWall().GetWallData().GetStyle());  // no Material: as constructed

  XmlEntityList with = Build(L"QRN_WALL", Wall(L"0,0,0", L"<Insulation><Left_Insulation>0</Left_Insulation>"
                                                          L"<Right_Insulation>50</Right_Insulation></Insulation>"
                                                          L"<Fireproof/><Material>石材</Material>"));
  TDbWall* wall = OneWall(with);
  ASSERT_TRUE(wall);
  // The presence of the element switches a side on, not its value: the left side has thickness 0
  // and still counts as insulated.
  EXPECT_TRUE(wall->GetWallData().GetInsulateOnSide(0));
  EXPECT_DOUBLE_EQ(wall->GetWallData().GetInsulateThick(0), 0.0);
  EXPECT_TRUE(wall->GetWallData().GetInsulateOnSide(1));
  EXPECT_DOUBLE_EQ(wall->GetWallData().GetInsulateThick(1), 50.0);
  // Starts as a non-empty text, so that the empty value found below must have been written by
  // GetAt.
  CString fireproof = L"x";
  EXPECT_TRUE(wall->GetXDataMap().GetAt(L"Q77s1", fireproof));
  EXPECT_EQ(fireproof, L"");
  EXPECT_EQ(wall->GetWallData().GetStyle(), 50);

  struct Word {
    const wchar_t* text;
    int style;
  };
  // The words are matched whole: the last entry differs from a known word by one trailing space
  // and falls to 40, the same code that the empty and the unknown word get.
  const Word words[] = {{L"钢筋砼", 60}, {L"混凝土", 60}, {L"砖", 40},    {L"耐火砖", 40}, {L"石材", 50},
                        {L"毛石", 50},   {L"填充墙", 30}, {L"加气块", 31}, {L"空心砖", 32}, {L"石膏板", 10},
                        {L"", 40},       {L"木材", 40},   {L"石材 ", 40}};
  for (const Word& w : words) EXPECT_EQ(MaterialStyleCode(w.text), w.style) << win::Utf8FromWide(w.text);
  XmlEntityList empty = Build(L"QRN_WALL", Wall(L"0,0,0", L"<Material/>"));
  ASSERT_TRUE(OneWall(empty));
  // An empty Material element gives 40 like an empty word, whereas a wall without the element
  // keeps the style it was constructed with.
  EXPECT_EQ(OneWall(empty)->GetWallData().GetStyle(), 40);
}

TEST_F(Arch, CurtainWallGrid) {
  // The counts disagree with the cells on purpose of the checks below: 3 rows with heights 1, 2
  // and 4, and 257 columns with a single width.
  std::wstring xml =
      L"<QRN_CURTAIN_WALL><Baseline><Start_point>0,0,100</Start_point><End_point>6000,0,100</End_point>"
      L"<Central_ang>-0.5</Central_ang></Baseline><Width><Left_Width>60</Left_Width><Right_Width>40</Right_Width>"
      L"<Left_width>999</Left_width></Width><Height><Net_height>3000</Net_height></Height>"
      L"<Cell_grid><Frame_size>0</Frame_size>"
      L"<Cell_rows>3<Cell_height1>1000</Cell_height1><Cell_height2>1200</Cell_height2>"
      L"<Cell_height4>800</Cell_height4></Cell_rows>"
      L"<Cell_columns>257<Cell_width1>1500</Cell_width1></Cell_columns></Cell_grid></QRN_CURTAIN_WALL>";
  XmlEntityList list = Build(L"QRN_CURTAIN_WALL", xml, 300.0);
  TDbCurtainWall* curtain = OneCurtain(list);
  ASSERT_TRUE(curtain);
  const TWallData& data = curtain->GetWallData();
  // 100 in the file plus the offset of 300.
  EXPECT_TRUE(data.GetStartPoint() == TADSGePoint3d(0, 0, 400));
  EXPECT_TRUE(data.GetEndPoint() == TADSGePoint3d(6000, 0, 400));
  EXPECT_DOUBLE_EQ(data.GetElevation(), 400.0);
  EXPECT_DOUBLE_EQ(data.GetBulge(), -0.5);
  EXPECT_DOUBLE_EQ(data.GetWidth(0), 60.0);  // "Left_Width", not "Left_width"
  EXPECT_DOUBLE_EQ(data.GetWidth(1), 40.0);
  EXPECT_DOUBLE_EQ(data.GetHeight(), 3000.0);
  EXPECT_EQ(data.GetStyle(), 20);
  EXPECT_EQ(data.GetUsageFlag(), 0);
  // The zero Frame_size is kept; an element without a grid gets 100 instead, as
  // CurtainWallDefaults checks.
  EXPECT_DOUBLE_EQ(curtain->GetColV(), 0.0);
  ASSERT_EQ(curtain->GetRowHeights().Length(), 2);  // stops at the missing Cell_height3
  EXPECT_DOUBLE_EQ(*curtain->GetRowHeights()[1], 1200.0);
  // The flag is not the declared count itself: 3 rows give 0 here, and 257 columns give 1 below.
  EXPECT_EQ(curtain->GetRowAverage(), 0);
  ASSERT_EQ(curtain->GetColWidths().Length(), 1);
  EXPECT_EQ(curtain->GetColAverage(), 1);
  EXPECT_EQ(curtain->GetTopRow(), 1);
  EXPECT_EQ(curtain->GetBotRow(), 1);
  EXPECT_EQ(curtain->Get3DGlassLayer(), InitLayer(LAY_3DGLASS, 1));
  EXPECT_EQ(curtain->layerId(), InitLayer(LAY_CURTWALL, 1));
}

TEST_F(Arch, CurtainWallDefaults) {
  // An element with no children is still built, not refused.
  XmlEntityList list = Build(L"QRN_CURTAIN_WALL", L"<QRN_CURTAIN_WALL/>");
  TDbCurtainWall* curtain = OneCurtain(list);
  ASSERT_TRUE(curtain);
  EXPECT_DOUBLE_EQ(curtain->GetColV(), 100.0);
  EXPECT_EQ(curtain->GetRowHeights().Length(), 0);
  EXPECT_EQ(curtain->GetRowAverage(), 0);
  EXPECT_EQ(curtain->GetColAverage(), 0);
  EXPECT_TRUE(curtain->GetWallData().GetStartPoint() == TADSGePoint3d(0, 0, 0));
}

// The kind is chosen by the name passed in, not by the tag of the element, which is X here. Build
// also checks that the related ids are emptied for these kinds.
TEST_F(Arch, OtherKindsBuildNothingYet) {
  for (const wchar_t* name : {L"QRN_COLUMN", L"QRN_DIMENSION2"})
    EXPECT_TRUE(Build(name, L"<X><Object_ID>1</Object_ID></X>").empty()) << name;
}
