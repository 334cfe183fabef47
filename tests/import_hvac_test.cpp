// Ducts, duct fittings, air outlets and radiators: built from their
// elements, written back as elements that build the same entity, and
// imported through the console host and read back from DXF.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "import/entity_builder.h"
#include "import/hvac_builder.h"
#include "import_fixture.h"
#include "kernel/dwbblock.h"
#include "support/host_run.h"
#include "utility/dbhvac.h"
#include "win/wstr.h"

using namespace importtest;

namespace {
// A non-empty kind becomes a name attribute of the opening tag; an empty one writes no attribute
// at all. The inner text is pasted in unescaped, so it must already be well-formed XML.
std::wstring Element(const wchar_t* dxfName, const std::wstring& inner, const std::wstring& kind = L"") {
  const std::wstring open = kind.empty() ? dxfName : std::wstring(dxfName) + L" name=\"" + kind + L"\"";
  return L"<" + open + L">" + inner + L"</" + dxfName + L">";
}

// A straight duct along X, 6000 long and 800 wide, at a height of 2800. Tests edit these texts by
// searching for exact pieces, such as the Width tag with its 800, and std::wstring::replace throws
// when a piece is not found, so a value changed here must be changed in those searches too.
const wchar_t* const kDuct =
    L"<NormalDir>0,0,1</NormalDir><Start_point>0,0,2800</Start_point><End_point>6000,0,2800</End_point>"
    L"<SectionType>1</SectionType><Width>800</Width><Height>320</Height><Bulge>0</Bulge>";
// The end height 210 differs from the start height 200, so a test can tell which of the two was
// stored. DrawStyle 7 is a style for which the end height is not written.
const wchar_t* const kTee =
    L"<DrawStyle>7</DrawStyle><SectionType>1</SectionType><NormalDir>0,0,1</NormalDir>"
    L"<Start_point>0,0,0</Start_point><Start_direction>-1,0,0</Start_direction><End_point>1000,0,0</End_point>"
    L"<End_direction>1,0,0</End_direction><Branch_point>500,600,0</Branch_point>"
    L"<Branch_direction>0,1,0</Branch_direction><Width_Start>400</Width_Start><Width_End>400</Width_End>"
    L"<Width_Branch>250</Width_Branch><Height_Start>200</Height_Start><Height_End>210</Height_End>"
    L"<Height_Branch>150</Height_Branch><PlusEdge>50</PlusEdge>";
// The branches mirror each other about the axis, at Y 600 and -600, and have their own width and
// height tags, so a test can spoil the second branch alone.
const wchar_t* const kCross =
    L"<DrawStyle>1</DrawStyle><SectionType>1</SectionType><NormalDir>0,0,1</NormalDir>"
    L"<Start_point>0,0,0</Start_point><Start_direction>-1,0,0</Start_direction><End_point>1000,0,0</End_point>"
    L"<End_direction>1,0,0</End_direction><Branch1_point>500,600,0</Branch1_point>"
    L"<Branch1_direction>0,1,0</Branch1_direction><Branch2_point>500,-600,0</Branch2_point>"
    L"<Branch2_direction>0,-1,0</Branch2_direction><Width_Start>400</Width_Start><Width_End>400</Width_End>"
    L"<Width_Branch1>250</Width_Branch1><Width_Branch2>250</Width_Branch2><Height_Start>200</Height_Start>"
    L"<Height_End>200</Height_End><Height_Branch1>150</Height_Branch1><Height_Branch2>150</Height_Branch2>"
    L"<PlusEdge>50</PlusEdge>";
// Width_start and Height_end have a small letter here, while the tee, cross and reducer write
// Width_Start. XML names and the tests' text searches are case-sensitive, so the spelling has to
// be kept per kind.
const wchar_t* const kElbow =
    L"<DrawStyle>1</DrawStyle><SectionType>1</SectionType><NormalDir>0,0,1</NormalDir>"
    L"<Start_point>0,0,0</Start_point><Inflection_point>1000,0,0</Inflection_point>"
    L"<End_point>1000,1000,0</End_point><Width_start>400</Width_start><Width_end>400</Width_end>"
    L"<Height_start>200</Height_start><Height_end>200</Height_end>";
const wchar_t* const kReducer =
    L"<SectionType_start>1</SectionType_start><SectionType_end>1</SectionType_end><NormalDir>0,0,1</NormalDir>"
    L"<Start_point>0,0,0</Start_point><Start_direction>1,0,0</Start_direction><End_point>600,0,0</End_point>"
    L"<Width_Start>800</Width_Start><Width_End>500</Width_End><Height_Start>320</Height_Start>"
    L"<Height_End>250</Height_End><PlusEdge>0</PlusEdge>";
// The ends lie 10 apart; when a test makes them equal, nothing is built.
const wchar_t* const kFlange =
    L"<DrawStyle>0</DrawStyle><SectionType>1</SectionType><NormalDir>0,0,1</NormalDir>"
    L"<Start_point>0,0,0</Start_point><End_point>10,0,0</End_point><SkirtSize>30</SkirtSize>"
    L"<Width>800</Width><Height>320</Height>";
// Neither Part2D nor Part3D is given, so the blocks the tests read back from this outlet are the
// default ones.
const wchar_t* const kOutlet =
    L"<EquipType>风口</EquipType><EquipName>方形散流器</EquipName><NormalDir>0,0,1</NormalDir>"
    L"<CenterPoint>2000,1000,2800</CenterPoint><MainDir>1,0,0</MainDir><Length>400</Length><Width>400</Width>"
    L"<Thick>60</Thick><Scale>1,1,1</Scale>";
// Rotation is in degrees while the entity holds radians: 90 reads back as pi/2.
const wchar_t* const kRadiator =
    L"<DrawType>1</DrawType><Location>100,200,300</Location><Rotation>90</Rotation><Length>1200</Length>"
    L"<Height>600</Height><Width>80</Width>";

// The names come in the order of the fields, so comparing the list catches a key that moved as
// well as one added or lost. The cast is not checked, so the entity must be a TEntityBase.
std::vector<std::wstring> Keys(const AcDbEntity& entity) {
  std::vector<std::wstring> keys;
  for (const TEntityField& f : TEntityBase::Cast(&entity)->GetFields()) keys.emplace_back(f.GetName().GetString());
  return keys;
}

// Holds the result of the last Build in list_ and hands out bare pointers into it. The library
// fixture is the base because outlets take their blocks from the drawing library.
class Hvac : public LibraryImportTest {
 protected:
  void TearDown() override {
    // Left to the member's destructor, the entities would outlive the base class's TearDown.
    list_.clear();
    LibraryImportTest::TearDown();
  }
  // Gives the one entity built, or null when the element builds nothing. The pointer belongs to
  // list_, which the next Build replaces, so it must not be used after another Build or Fitting
  // call.
  AcDbEntity* Build(const wchar_t* dxfName, const std::wstring& xml, double z = 0.0) {
    // Starts with a stray 7 so that the emptiness check below proves the builder clears the list
    // itself, also for an element that builds nothing.
    std::vector<int> related{7};
    list_ = BuildHvacEntities(builder_, dxfName, ParseElement(xml), related, z);
    EXPECT_TRUE(related.empty());
    EXPECT_LE(list_.size(), 1u);
    return list_.empty() ? nullptr : list_[0].get();
  }
  // The fitting kind travels in the name attribute, not in the dxf name, which is the same for
  // tees, crosses, elbows, reducers and flanges.
  AcDbEntity* Fitting(const wchar_t* kind, const std::wstring& inner) {
    return Build(L"QRN_DBHFITTING", Element(L"QRN_DBHFITTING", inner, kind));
  }
  static const TDbXDataMap& Map(const AcDbEntity* e) { return TEntityBase::Cast(e)->GetXDataMap(); }
  static double Real(const AcDbEntity* e, const wchar_t* key) {
    // The type of v picks the GetAt overload. A missing key fails the expectation with the key's
    // name, and the -1 then returned does not pass for a stored 0.
    double v = -1;
    EXPECT_TRUE(Map(e).GetAt(key, v)) << win::Utf8FromWide(key);
    return v;
  }
  static int Int(const AcDbEntity* e, const wchar_t* key) {
    int v = -1;
    EXPECT_TRUE(Map(e).GetAt(key, v)) << win::Utf8FromWide(key);
    return v;
  }
  static std::wstring Text(const AcDbEntity* e, const wchar_t* key) {
    CString v;
    EXPECT_TRUE(Map(e).GetAt(key, v)) << win::Utf8FromWide(key);
    return v.GetString();
  }
  // Points and directions are both read as three doubles, so this serves the Pt keys as well as
  // the Vt keys.
  static AcGePoint3d Xyz(const AcDbEntity* e, const wchar_t* key) {
    double v[3] = {0, 0, 0};
    EXPECT_TRUE(Map(e).GetAt(key, v)) << win::Utf8FromWide(key);
    return AcGePoint3d(v[0], v[1], v[2]);
  }
  // Tells an absent key from one that holds an empty text, which Text alone cannot do without
  // failing.
  static bool Has(const AcDbEntity* e, const wchar_t* key) { return Map(e).Lookup(key); }

  CXmlEntityBuilder builder_;
  XmlEntityList list_;
};

TEST_F(Hvac, DuctKeysInOrderAndTheirDefaults) {
  // The kind is passed in small letters and still builds a duct, so it is matched without regard
  // to case. The z of 500 is there to show up if it were added to the coordinates.
  AcDbEntity* duct = Build(L"qrn_dbhvacduct", Element(L"QRN_DBHVACDUCT", kDuct), 500.0);
  ASSERT_TRUE(duct && TDbHvacDuct::cast(duct));
  // The full list in order, although the element gives only seven values: the other keys must be
  // written with defaults.
  EXPECT_EQ(Keys(*duct), (std::vector<std::wstring>{
                             L"FitSrv", L"Runtime", L"I2", L"I23", L"R27", L"EdageWeight", L"CenWeight", L"EndWeight",
                             L"EdageWidth", L"CenLineWidth", L"R1", L"Single", L"I27", L"S3", L"S2", L"Normal", L"I0",
                             L"AutoOffset", L"AutoSize", L"Start", L"End", L"R23", L"R2", L"R3", L"I4", L"I26",
                             L"Id0", L"Id7", L"CenterLayer"}));
  // The values down to the layer are not in the element, which names no material, system or duct
  // type, so these are the defaults that the builder or the entity fills in.
  EXPECT_EQ(Text(duct, L"FitSrv"), L"HvacFit");
  EXPECT_EQ(Int(duct, L"Runtime"), 1);
  EXPECT_EQ(Text(duct, L"S2"), L"不锈钢管");
  EXPECT_EQ(Text(duct, L"S3"), L"送风");
  EXPECT_DOUBLE_EQ(Real(duct, L"R27"), 1000.0);
  EXPECT_EQ(Int(duct, L"I4"), 1);
  EXPECT_EQ(Text(duct, L"CenterLayer"), L"DUCT-送风中心线");
  EXPECT_STREQ(duct->layer(), L"DUCT-送风管");
  // z is not used: the file's coordinates stay.
  EXPECT_TRUE(Xyz(duct, L"Start") == AcGePoint3d(0, 0, 2800));
  // Drawn as its two sides: 800 wide along the axis.
  const auto& rings = TDbHvacDuct::cast(duct)->Outlines().Rings();
  // One closed ring of four corners. Half the width of 800 lies on either side of the axis, so
  // corner 0 is at Y 400 at the start and corner 2, diagonally opposite, at Y -400 at the end.
  ASSERT_EQ(rings.size(), 1u);
  ASSERT_EQ(rings[0].size(), 4u);
  EXPECT_TRUE(rings[0][0].isEqualTo(AcGePoint3d(0, 400, 2800)));
  EXPECT_TRUE(rings[0][2].isEqualTo(AcGePoint3d(6000, -400, 2800)));

  // One added tag and the key it must change. An empty LiningLineType switches the lining line off
  // again, while a missing one leaves it on, so the builder has to tell an empty tag from an
  // absent one.
  struct Case {
    const wchar_t* extra;
    const wchar_t* key;
    int expected;
  } cases[] = {
      {L"<HasLiningLine>1</HasLiningLine>", L"I27", 1},
      {L"<HasLiningLine>1</HasLiningLine><LiningLineType></LiningLineType>", L"I27", 0},
      {L"<IsSoft>1</IsSoft>", L"I26", 1},
      {L"<DuctType>3</DuctType>", L"I4", 3},
  };
  for (const Case& c : cases) {
    // The first duct and its rings are gone from here on, since this Build replaces the list that
    // held them.
    AcDbEntity* d = Build(L"QRN_DBHVACDUCT", Element(L"QRN_DBHVACDUCT", std::wstring(kDuct) + c.extra));
    ASSERT_TRUE(d) << win::Utf8FromWide(c.extra);
    EXPECT_EQ(Int(d, c.key), c.expected) << win::Utf8FromWide(c.extra);
  }
  // A round duct never stays flexible.
  std::wstring round = kDuct;
  // The piece replaced is 14 characters long: 13 for the opening tag and one for the digit.
  round.replace(round.find(L"<SectionType>1"), 14, L"<SectionType>0");
  AcDbEntity* d = Build(L"QRN_DBHVACDUCT", Element(L"QRN_DBHVACDUCT", round + L"<IsSoft>1</IsSoft>"));
  ASSERT_TRUE(d);
  EXPECT_EQ(Int(d, L"I26"), 0);
}

// Each element that builds nothing: a required value missing, a size that
// cannot be drawn, ends that coincide, a kind not known.
TEST_F(Hvac, ElementsThatBuildNothing) {
  // Cuts out the first such tag with its value. The closing tag is three characters longer than
  // its name, so for Bulge the cut ends 8 characters after the closing tag begins. A tag that is
  // not in the text makes erase throw.
  auto without = [](std::wstring xml, const std::wstring& tag) {
    const size_t open = xml.find(L"<" + tag + L">");
    const size_t close = xml.find(L"</" + tag + L">");
    return xml.erase(open, close + tag.size() + 3 - open);
  };
  // Swaps the value only and keeps both tags; the value begins after the name and its two
  // brackets. The tag must be in the text, as npos plus the name's length wraps round to a small
  // offset and would not throw here.
  auto with = [](std::wstring xml, const std::wstring& tag, const std::wstring& value) {
    const size_t open = xml.find(L"<" + tag + L">") + tag.size() + 2;
    return xml.replace(open, xml.find(L"</" + tag + L">") - open, value);
  };
  // Each case spoils one thing in a text that otherwise builds, so a null result points at that
  // one rule. Kinds with a trailing blank show that names are compared without trimming, and the
  // huge sizes that there is an upper limit. For the arc, a bulge of 1 is a half circle: the chord
  // of 6000 gives a radius of 3000, less than half the width of 7000, so the inner side would pass
  // the centre. The last case has a sound duct body under a kind that is not known.
  struct Case {
    const wchar_t* dxfName;
    std::wstring inner;
    const wchar_t* kind;
  } cases[] = {
      {L"QRN_DBHVACDUCT", without(kDuct, L"Bulge"), L""},
      {L"QRN_DBHVACDUCT", with(kDuct, L"Width", L"0"), L""},
      {L"QRN_DBHVACDUCT", with(kDuct, L"Height", L"-320"), L""},
      {L"QRN_DBHVACDUCT", with(kDuct, L"Width", L"1e12"), L""},
      {L"QRN_DBHVACDUCT", with(kDuct, L"End_point", L"0,0,2800"), L""},
      // an arc axis narrower than the duct
      {L"QRN_DBHVACDUCT", with(with(kDuct, L"Bulge", L"1"), L"Width", L"7000"), L""},
      {L"QRN_DBHFITTING", without(kTee, L"NormalDir"), L"三通"},
      {L"QRN_DBHFITTING", kTee, L"三通 "},
      {L"QRN_DBHFITTING", kTee, L"tee"},
      {L"QRN_DBHFITTING", with(kTee, L"Width_Branch", L"0"), L"三通"},
      {L"QRN_DBHFITTING", with(kTee, L"End_point", L"0,0,0"), L"三通"},
      {L"QRN_DBHFITTING", with(kCross, L"Height_Branch2", L"-1"), L"四通"},
      {L"QRN_DBHFITTING", without(kElbow, L"Width_end"), L"弯头"},
      {L"QRN_DBHFITTING", with(kElbow, L"Width_start", L"3e9"), L"弯头"},
      {L"QRN_DBHFITTING", with(kReducer, L"Width_End", L"0"), L"变径"},
      {L"QRN_DBHFITTING", with(kFlange, L"End_point", L"0,0,0"), L"法兰"},
      {L"QRN_DBHFITTING", with(kFlange, L"SkirtSize", L"-500"), L"法兰"},
      {L"QRN_DBHEQUIPMENT", with(kOutlet, L"EquipType", L"风口 "), L""},
      {L"QRN_DBHEQUIPMENT", without(kOutlet, L"EquipType"), L""},
      {L"QRN_DBHEQUIPMENT", with(kOutlet, L"Length", L"0"), L""},
      {L"QRN_RADIATOR", without(kRadiator, L"Width"), L""},
      {L"QRN_RADIATOR", with(kRadiator, L"Length", L"0"), L""},
      {L"QRN_RADIATOR", with(kRadiator, L"Height", L"-600"), L""},
      {L"QRN_RADIATOR", with(kRadiator, L"Width", L"1e300"), L""},
      {L"QRN_DBHVAC", kDuct, L""},
  };
  // Build also checks that the related list was cleared, so that rule is tested here on the
  // failing path.
  for (const Case& c : cases)
    EXPECT_EQ(Build(c.dxfName, Element(c.dxfName, c.inner, c.kind)), nullptr)
        << win::Utf8FromWide(c.dxfName) << " " << win::Utf8FromWide(c.inner);
}

TEST_F(Hvac, FittingKindsAndTheirKeys) {
  // The rings are the bands of the outline: three for a tee, four for a cross, two for an elbow.
  // The flange is the one kind here whose default layer differs.
  struct Case {
    const wchar_t* kind;
    const wchar_t* inner;
    int runtime;
    const wchar_t* layer;
    size_t rings;
  } cases[] = {
      {L"三通", kTee, 5, L"DUCT-送风管", 3},   {L"四通", kCross, 7, L"DUCT-送风管", 4},
      {L"弯头", kElbow, 2, L"DUCT-送风管", 2}, {L"变径", kReducer, 4, L"DUCT-送风管", 1},
      {L"法兰", kFlange, 9, L"DUCT-送风法兰", 1},
  };
  for (const Case& c : cases) {
    AcDbEntity* f = Fitting(c.kind, c.inner);
    ASSERT_TRUE(f && TDbHvacFitting::cast(f)) << win::Utf8FromWide(c.kind);
    // FitSrv and Runtime come first for every kind in the table, as they do for the duct.
    EXPECT_EQ(Keys(*f)[0], L"FitSrv");
    EXPECT_EQ(Keys(*f)[1], L"Runtime");
    EXPECT_EQ(Int(f, L"Runtime"), c.runtime);
    EXPECT_EQ(Text(f, L"S3"), L"送风");
    EXPECT_STREQ(f->layer(), c.layer);
    EXPECT_EQ(TDbHvacFitting::cast(f)->Outlines().Rings().size(), c.rings) << win::Utf8FromWide(c.kind);
  }
  // The tee: no normal written; its end height only for styles 8 and 9.
  AcDbEntity* tee = Fitting(L"三通", kTee);
  ASSERT_TRUE(tee);
  // Neither Normal nor R8 is in the list, so with style 7 the end height of 210 is dropped.
  EXPECT_EQ(Keys(*tee), (std::vector<std::wstring>{L"FitSrv", L"Runtime", L"R0", L"I0", L"Single", L"S3", L"I2", L"I27",
                                                   L"EdageWeight", L"CenWeight", L"EndWeight", L"EdageWidth",
                                                   L"CenLineWidth", L"R1", L"I4", L"Pt0", L"Pt2", L"Pt3", L"Vt0",
                                                   L"Vt1", L"Vt2", L"R5", L"R7", L"R9", L"R3", L"R10", L"R21", L"I8"}));
  EXPECT_DOUBLE_EQ(Real(tee, L"R21"), 1.0);
  // The piece replaced is 12 characters, the opening tag and its digit. Reading 210 rather than
  // 200 proves that R8 comes from the end height.
  for (const wchar_t* style : {L"8", L"9"}) {
    std::wstring inner = kTee;
    inner.replace(inner.find(L"<DrawStyle>7"), 12, std::wstring(L"<DrawStyle>") + style);
    AcDbEntity* t = Fitting(L"三通", inner);
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(Real(t, L"R8"), 210.0);
  }
  // The elbow's helper point, segments and curve by default.
  AcDbEntity* elbow = Fitting(L"弯头", kElbow);
  ASSERT_TRUE(elbow);
  // Pt3 is the inflection point, where the leg along X meets the leg along Y.
  EXPECT_TRUE(Xyz(elbow, L"Pt3") == AcGePoint3d(1000, 0, 0));
  EXPECT_EQ(Int(elbow, L"I5"), 4);
  EXPECT_DOUBLE_EQ(Real(elbow, L"R21"), 1.0);
  EXPECT_EQ(Int(elbow, L"AutoSize"), 1);
  // The reducer's line weights are written twice: the zeros stay, in the
  // place of the first writes.
  AcDbEntity* reducer = Fitting(L"变径", std::wstring(kReducer) + L"<IsEdgeWidth>1</IsEdgeWidth>");
  ASSERT_TRUE(reducer);
  EXPECT_EQ(Int(reducer, L"EdageWeight"), 0);
  EXPECT_EQ(Int(reducer, L"CenWeight"), 0);
  // IsEdgeWidth shows in the width alone: it is 0.35 while the weights stay 0.
  EXPECT_DOUBLE_EQ(Real(reducer, L"EdageWidth"), 0.35);
  // Writing a key again changes its value but not its position, so the weight is still the seventh
  // key.
  EXPECT_EQ(Keys(*reducer)[6], L"EdageWeight");
  // The flange is on its layer before it is rebuilt, and with a "LAYER" on that.
  AcDbEntity* flange = Fitting(L"法兰", std::wstring(kFlange) + L"<LAYER>DUCT-排风法兰</LAYER>");
  ASSERT_TRUE(flange);
  // The LAYER text wins over the flange's default layer, DUCT-送风法兰.
  EXPECT_STREQ(flange->layer(), L"DUCT-排风法兰");
  EXPECT_DOUBLE_EQ(Real(flange, L"R22"), 30.0);
}

TEST_F(Hvac, OutletBlocksComeFromTheLibraryOnly) {
  // The z of 500 must again leave the centre's height at 2800.
  AcDbEntity* outlet = Build(L"QRN_DBHEQUIPMENT", Element(L"QRN_DBHEQUIPMENT", kOutlet), 500.0);
  ASSERT_TRUE(outlet && TDbHvacEquipment::cast(outlet));
  EXPECT_EQ(Keys(*outlet),
            (std::vector<std::wstring>{L"FitSrv", L"Runtime", L"Normal", L"I0", L"S3", L"R27", L"S4", L"S5", L"I11",
                                       L"R23", L"Pt0", L"Vt5", L"R28", L"R2", L"R3", L"Vt7", L"Vt6", L"Id3", L"Id4",
                                       L"Id5", L"Blk2D", L"Blk3D", L"BlkSys"}));
  EXPECT_EQ(Int(outlet, L"Runtime"), 11);
  EXPECT_TRUE(Xyz(outlet, L"Vt6") == AcGePoint3d(1, 0, 0));
  EXPECT_TRUE(Xyz(outlet, L"Pt0") == AcGePoint3d(2000, 1000, 2800));
  // The blocks are in the drawing once the outlet is built. They are looked up in the form
  // name(number), while the map holds the same names as $name$number.
  EXPECT_FALSE(QrnExport::GetBlockIdFromString(L"风口(00000060)").isNull());
  EXPECT_FALSE(QrnExport::GetBlockIdFromString(L"风口(00000142)").isNull());
  EXPECT_EQ(Text(outlet, L"Blk2D"), L"$风口$00000060");
  EXPECT_EQ(Text(outlet, L"BlkSys"), L"$风口$00000142");

  // A name that leaves the library is refused before anything is loaded.
  PutLibraryDrawing(profile, "escape.dwb");
  for (const wchar_t* part : {L"$..$escape", L"$sub\\escape", L"$sub/escape", L"C:\\Quorlen\\dwb\\escape",
                              L"..\\dwb\\escape"}) {
    std::wstring inner = std::wstring(kOutlet) + L"<Part3D>" + part + L"</Part3D>";
    EXPECT_EQ(Build(L"QRN_DBHEQUIPMENT", Element(L"QRN_DBHEQUIPMENT", inner)), nullptr) << win::Utf8FromWide(part);
  }
  // No refused text may have left a block behind. The second name is the lookup form of the first
  // refused text, $..$escape.
  for (const wchar_t* name : {L"escape", L"..(escape)", L"sub(escape)"})
    EXPECT_TRUE(QrnExport::GetBlockIdFromString(name).isNull());
  // The name check by itself: an empty name, two dots in a row, either slash and a colon are
  // refused, while brackets are part of a normal name.
  struct Name {
    const wchar_t* text;
    bool ok;
  } names[] = {{L"风口(00000060)", true}, {L"", false}, {L"a..b", false}, {L"a\\b", false},
               {L"a/b", false},          {L"C:a", false}, {L"QRNSYS(WIN2D)", true}};
  for (const Name& n : names) EXPECT_EQ(IsLibraryBlockName(n.text), n.ok) << win::Utf8FromWide(n.text);
}

TEST_F(Hvac, RadiatorsThroughTheirSetters) {
  AcDbEntity* e = Build(L"QRN_RADIATOR", Element(L"QRN_RADIATOR", kRadiator), 500.0);
  auto* radiator = TDbRadiator::cast(e);
  ASSERT_TRUE(radiator);
  // The 90 degrees of the element, in radians.
  EXPECT_NEAR(radiator->GetRotation(), M_PI / 2, 1e-12);
  EXPECT_TRUE(radiator->GetLocation() == AcGePoint3d(100, 200, 300));
  // The sizes are indexed length, width, height, which is not the order of the element's tags.
  EXPECT_DOUBLE_EQ(radiator->GetSize(0), 1200.0);
  EXPECT_DOUBLE_EQ(radiator->GetSize(1), 80.0);
  EXPECT_DOUBLE_EQ(radiator->GetSize(2), 600.0);
  EXPECT_EQ(Int(e, L"Num"), 20);
  EXPECT_DOUBLE_EQ(Real(e, L"Weight"), 0.35);
  EXPECT_EQ(Text(e, L"LabelLayer"), LAYER_HEAT_PIPE_S_BRANCH);
  EXPECT_STREQ(e->layer(), LAYER_HEAT_RADIATOR);
  EXPECT_EQ(Text(e, L"Factory"), L"");  // set although empty
  // Turned a quarter: 1200 along Y.
  AcDbExtents box;
  // The box proves that the rotation reaches the geometry: the length of 1200 now lies along Y and
  // the width of 80 along X.
  ASSERT_EQ(e->getGeomExtents(box), Acad::eOk);
  EXPECT_NEAR(box.maxPoint().y - box.minPoint().y, 1200.0, 1e-9);
  EXPECT_NEAR(box.maxPoint().x - box.minPoint().x, 80.0, 1e-9);

  // Three outcomes for Factory: a missing tag stores an empty text, 无 (none) leaves the key out,
  // and another text is stored as given.
  e = Build(L"QRN_RADIATOR", Element(L"QRN_RADIATOR", std::wstring(kRadiator) + L"<Factory>无</Factory>"));
  ASSERT_TRUE(e);
  EXPECT_FALSE(Has(e, L"Factory"));
  e = Build(L"QRN_RADIATOR", Element(L"QRN_RADIATOR", std::wstring(kRadiator) + L"<Factory>甲厂</Factory>"));
  ASSERT_TRUE(e);
  EXPECT_EQ(Text(e, L"Factory"), L"甲厂");
}

// What an entity writes for the export builds the same entity again, also
// after it was moved.
TEST_F(Hvac, ElementTextsBuildTheSameEntity) {
  // Several cases carry a value that is not the default, such as a material, a bulge of 0.2 or 6
  // segments instead of 4, because a value lost in writing would otherwise come back as the
  // default and go unnoticed.
  struct Case {
    const wchar_t* dxfName;
    std::wstring xml;
  } cases[] = {
      {L"QRN_DBHVACDUCT", Element(L"QRN_DBHVACDUCT", std::wstring(kDuct) + L"<Material>镀锌钢板</Material>")},
      {L"QRN_DBHVACDUCT", Element(L"QRN_DBHVACDUCT", std::wstring(kDuct).replace(std::wstring(kDuct).find(L"<Bulge>0"), 8, L"<Bulge>0.2"))},
      {L"QRN_DBHFITTING", Element(L"QRN_DBHFITTING", kTee, L"三通")},
      {L"QRN_DBHFITTING", Element(L"QRN_DBHFITTING", kCross, L"四通")},
      {L"QRN_DBHFITTING", Element(L"QRN_DBHFITTING", std::wstring(kElbow) + L"<Segments>6</Segments>", L"弯头")},
      {L"QRN_DBHFITTING", Element(L"QRN_DBHFITTING", kReducer, L"变径")},
      {L"QRN_DBHFITTING", Element(L"QRN_DBHFITTING", kFlange, L"法兰")},
      {L"QRN_DBHEQUIPMENT", Element(L"QRN_DBHEQUIPMENT", kOutlet)},
      {L"QRN_RADIATOR", Element(L"QRN_RADIATOR", kRadiator)},
      {L"QRN_RADIATOR", Element(L"QRN_RADIATOR", std::wstring(kRadiator) + L"<Factory>无</Factory>")},
  };
  const AcGeMatrix3d identity;
  // Moves in X and Y only, so heights must come back unchanged.
  const AcGeMatrix3d moved = AcGeMatrix3d::translation(AcGeVector3d(100, 50, 0));
  for (const Case& c : cases) {
    const std::string what = win::Utf8FromWide(c.xml);
    std::vector<int> related;
    // Called directly and not through Build, which keeps one list: here up to three entities have
    // to live at the same time.
    XmlEntityList first = BuildHvacEntities(builder_, c.dxfName, ParseElement(c.xml), related, 0.0);
    ASSERT_EQ(first.size(), 1u) << what;
    const CString text = TDbEntity::cast(first[0].get())->GetXmlText(identity);
    XmlEntityList second = BuildHvacEntities(builder_, c.dxfName, ParseElement(text.GetString()), related, 0.0);
    ASSERT_EQ(second.size(), 1u) << what << "\n" << win::Utf8FromWide(text.GetString());
    // Compares whole maps, so a key that the text fails to carry shows up even if no other test
    // reads it. The layer is compared on its own below.
    EXPECT_TRUE(Map(first[0].get()) == Map(second[0].get())) << what << "\n" << win::Utf8FromWide(text.GetString());
    EXPECT_STREQ(first[0]->layer(), second[0]->layer());
    // Written moved, then moved back: the same map again.
    const CString away = TDbEntity::cast(first[0].get())->GetXmlText(moved);
    XmlEntityList third = BuildHvacEntities(builder_, c.dxfName, ParseElement(away.GetString()), related, 0.0);
    ASSERT_EQ(third.size(), 1u) << what;
    // A duct starting at 0,0,2800 is written as 100,50,2800, built there and brought back to
    // 0,0,2800. This passes only if GetXmlText and transformBy move the same values.
    third[0]->transformBy(moved.inverse());
    const auto* a = TDbEntity::cast(first[0].get());
    const auto* b = TDbEntity::cast(third[0].get());
    EXPECT_EQ(win::Utf8FromWide(a->GetXmlText(identity).GetString()), win::Utf8FromWide(b->GetXmlText(identity).GetString()));
  }
}

// A refused write returns 0 and must neither change an existing value nor leave a new field
// behind.
TEST(HvacMap, WritesThatFailLeaveTheMapAsItWas) {
  TDbXDataMap map;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(map.SetAt(L"R2", 800.0), 1);
  // The key already holds 800, so this shows that NaN does not overwrite it; one bad coordinate is
  // enough to refuse the point and the vector below.
  EXPECT_EQ(map.SetAt(L"R2", nan), 0);
  EXPECT_EQ(map.SetAt(L"Pt0", AcGePoint3d(0, inf, 0), 0), 0);
  EXPECT_EQ(map.SetAt(L"Vt0", AcGeVector3d(nan, 0, 0), 0), 0);
  EXPECT_EQ(map.SetAt(L"", 1), 0);
  EXPECT_EQ(map.SetAt(nullptr, L"x"), 0);
  // Only R2 is in the map: the refused keys were not added as empty fields.
  EXPECT_EQ(map.GetCount(), 1);
  double v = 0;
  EXPECT_TRUE(map.GetAt(L"R2", v));
  EXPECT_EQ(v, 800.0);
  EXPECT_EQ(map.SetAt(L"Vt0", AcGeVector3d(1, 0, 0), 0), 1);
  // The field remembers that it holds a vector and not a point, although both are three numbers.
  EXPECT_EQ(map.Fields().Find(L"Vt0")->GetDataType(), TEntityField::kAcGeVector3d);
}
}  // namespace

// Every kind and fitting kind through the console host, saved as DXF: the
// reader we did not write audits it clean, and the drawing reads back.
TEST(HvacImport, ThroughTheHostAndBackFromDxf) {
  qztest::TempProfile profile;
  // Eight elements that build, followed by two that must be counted as not rebuilt.
  const std::wstring elements =
      Element(L"QRN_DBHVACDUCT", kDuct) + Element(L"QRN_DBHFITTING", kTee, L"三通") +
      Element(L"QRN_DBHFITTING", kCross, L"四通") + Element(L"QRN_DBHFITTING", kElbow, L"弯头") +
      Element(L"QRN_DBHFITTING", kReducer, L"变径") + Element(L"QRN_DBHFITTING", kFlange, L"法兰") +
      Element(L"QRN_DBHEQUIPMENT", kOutlet) + Element(L"QRN_RADIATOR", kRadiator) +
      // not rebuilt: a duct of no width, an outlet block outside the library
      Element(L"QRN_DBHVACDUCT", std::wstring(kDuct).replace(std::wstring(kDuct).find(L"<Width>800"), 10, L"<Width>0")) +
      Element(L"QRN_DBHEQUIPMENT", std::wstring(kOutlet) + L"<Part2D>$..$x</Part2D>");
  // The profile folder drives/c is the host's drive C, and the text is stored as GBK. Floor 1
  // names collection 1, which holds the elements.
  profile.WriteFile("drives/c/in/h.xml",
                    win::GbkFromWide(DocumentXml(FloorXml(1, {{1, L"600"}}), CollectionXml(1, elements))));
  // The lines are the host's input: a command, then the answer to its prompt.
  auto run = qztest::RunCadhost(profile, "TImportXml\nC:\\in\\h.xml\nSAVEAS\nC:\\in\\h.dxf\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // The message says that 2 objects were not rebuilt, both because no entity was generated.
  EXPECT_NE(run.transcript.find("未重建的对象 2 个：未生成实体 2 个。"), std::string::npos) << run.transcript;

  // Created without the default drawing, so that what is read from the DXF fills an empty
  // database.
  AcDbDatabase db(false, true);
  std::vector<AcDbObjectId> ids = ReadSavedModelSpace(db, profile, "drives/c/in/h.dxf");
  std::map<std::wstring, int> counts;
  for (AcDbObjectId id : ids) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
    // The layout adds a floor frame of its own, which is left out of the counts; 13 is the length
    // of the name compared.
    if (wcsncmp(e->isA()->dxfName(), L"QRN_FLOORRECT", 13) != 0) ++counts[e->isA()->dxfName()];
    if (auto* duct = TDbHvacDuct::cast(e)) {
      ASSERT_EQ(duct->Outlines().Rings().size(), 1u);
      // Where the floor was laid out: 800 wide, 6000 long.
      const auto& ring = duct->Outlines().Rings()[0];
      // Distances between corners hold wherever the layout put the floor, unlike coordinates.
      // Corners 0 and 3 span the width, corners 0 and 1 the length.
      EXPECT_NEAR(ring[0].distanceTo(ring[3]), 800.0, 1e-6);
      EXPECT_NEAR(ring[0].distanceTo(ring[1]), 6000.0, 1e-6);
      EXPECT_STREQ(e->layer(), L"DUCT-送风管");
    } else if (auto* outlet = TDbHvacEquipment::cast(e)) {
      CString part;
      EXPECT_TRUE(outlet->GetXDataMap().GetAt(L"Blk2D", part));
      EXPECT_EQ(part, L"$风口$00000060");
    } else if (auto* radiator = TDbRadiator::cast(e)) {
      EXPECT_NEAR(radiator->GetRotation(), M_PI / 2, 1e-12);
      EXPECT_EQ(radiator->Outlines().Rings().size(), 1u);
    }
    // Every entity opened in the loop is closed again before the next one.
    e->close();
  }
  // An exact match, so the duct of no width and the refused outlet would show as a second one of
  // their kinds.
  EXPECT_EQ(counts, (std::map<std::wstring, int>{{L"QRN_DBHVACDUCT", 1},
                                                 {L"QRN_DBHFITTING", 5},
                                                 {L"QRN_DBHEQUIPMENT", 1},
                                                 {L"QRN_RADIATOR", 1}}));

  std::string python;
  // Takes the first interpreter that can import ezdxf; being installed is not enough. If there is
  // none, the test fails instead of being skipped.
  for (const char* candidate : {"python3", "/usr/bin/python3"})
    if (python.empty() && std::system((std::string(candidate) + " -c 'import ezdxf' >/dev/null 2>&1").c_str()) == 0)
      python = candidate;
  ASSERT_FALSE(python.empty()) << "python3 with ezdxf is needed";
  const auto script = profile.path() / "check.py";
  // The stream is a temporary, so the script is flushed and closed at the end of this statement,
  // before Python opens it. For each QRN_ entity it prints the type, the first layer tag and the
  // number of points (code 10) in the last subclass.
  std::ofstream(script) << "import sys, ezdxf\n"
                           "doc = ezdxf.readfile(sys.argv[1])\n"
                           "auditor = doc.audit()\n"
                           "for e in auditor.errors: print('ERROR', e.message)\n"
                           "for e in auditor.fixes: print('FIXED', e.message)\n"
                           "for e in doc.modelspace():\n"
                           "    if e.dxftype().startswith('QRN_'):\n"
                           "        layer = [t.value for sc in e.xtags.subclasses for t in sc if t.code == 8]\n"
                           "        tags = [t for t in e.xtags.subclasses[-1] if t.code == 10]\n"
                           "        print(e.dxftype(), layer[0], len(tags))\n";
  // Error output is joined to normal output, so that a script that dies leaves its traceback in
  // the text checked below.
  const std::string command =
      python + " '" + script.string() + "' '" + (profile.path() / "drives/c/in/h.dxf").string() + "' 2>&1";
  std::string out;
  // If the command cannot be started, out stays empty and the searches for the entity lines fail.
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  EXPECT_EQ(out.find("FIXED"), std::string::npos) << out;
  EXPECT_EQ(out.find("Traceback"), std::string::npos) << out;
  // The outlines' points in each entity's own section: a duct's four, a
  // tee's three bands, a radiator's four.
  EXPECT_NE(out.find("QRN_DBHVACDUCT DUCT-送风管 4"), std::string::npos) << out;
  // Three bands of four points each make the 12.
  EXPECT_NE(out.find("QRN_DBHFITTING DUCT-送风管 12"), std::string::npos) << out;
  EXPECT_NE(out.find("QRN_RADIATOR HEAT-散热器 4"), std::string::npos) << out;
}

// Length and Width are not required: an outlet without them is built,
// with both 0, at its centre.
TEST_F(Hvac, OutletWithoutLengthAndWidthIsBuilt) {
  std::wstring inner = kOutlet;
  // Removes each tag together with its value. This differs from a Length of 0 that is written out,
  // which builds nothing.
  for (const std::wstring tag : {L"Length", L"Width"}) {
    const size_t open = inner.find(L"<" + tag + L">"), close = inner.find(L"</" + tag + L">");
    inner.erase(open, close + tag.size() + 3 - open);
  }
  AcDbEntity* outlet = Build(L"QRN_DBHEQUIPMENT", Element(L"QRN_DBHEQUIPMENT", inner));
  ASSERT_TRUE(outlet && TDbHvacEquipment::cast(outlet));
  EXPECT_DOUBLE_EQ(Real(outlet, L"R28"), 0.0);
  EXPECT_DOUBLE_EQ(Real(outlet, L"R2"), 0.0);
  EXPECT_TRUE(Xyz(outlet, L"Pt0") == AcGePoint3d(2000, 1000, 2800));
}
