// Electrical equipment, cable trays and tray fittings: built from their
// elements, and imported through the console host and read back from DXF.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "import/entity_builder.h"
#include "import_fixture.h"
#include "kernel/dbconfig.h"
#include "kernel/dwbblock.h"
#include "kernel/qrngelib.h"
#include "support/host_run.h"
#include "utility/dbelec.h"
#include "win/format.h"
#include "win/wstr.h"

using namespace importtest;

namespace {
// Builds cable trays, tray fittings and equipment blocks from XML elements and checks the keys,
// values, layers and library blocks they end up with. The fixture's Build parses one element,
// keeps the result in list_ and returns a bare pointer that serves until the next Build or
// TearDown. Key order is checked as well as key values, through Keys. Equipment depends on
// drawings placed in the temporary library beforehand, which is why the fixture redirects the
// global library path. One test goes the long way instead, importing a file through the console
// host and reading the saved DXF.
const wchar_t* const kTray =
    L"<Style>1</Style><Start>0,0,1200</Start><End>6000,0,1200</End><B>300</B><H>100</H><El>1200</El>"
    L"<Normal>0,0,1</Normal><HaveClapboard>0</HaveClapboard>";

// attributes is pasted directly after the tag name, so it has to begin with its own space, as in
// L" name=\"2\"". The closing tag repeats the name alone.
std::wstring Element(const wchar_t* dxfName, const std::wstring& inner, const wchar_t* attributes = L"") {
  return std::wstring(L"<") + dxfName + attributes + L">" + inner + L"</" + dxfName + L">";
}

// The names of a map's keys in their order.
std::vector<std::wstring> Keys(const AcDbEntity& entity) {
  // The const_cast is there because Cast is given a non-const pointer; the entity is only read
  // here.
  std::vector<std::wstring> keys;
  for (const TEntityField& f : TEntityBase::Cast(const_cast<AcDbEntity*>(&entity))->GetFields())
    keys.emplace_back(f.GetName().GetString());
  return keys;
}

class Elec : public ImportTest {
 protected:
  // The library path is a global, so its former value is kept for TearDown to put back. The base
  // class sets up first.
  void SetUp() override {
    ImportTest::SetUp();
    kept_ = QrnGeLib::g_sDwbPath;
    QrnGeLib::g_sDwbPath = L"C:\\Quorlen\\dwb\\";
  }
  // The entities are dropped before the base class tears down; as a member, list_ would otherwise
  // live on until the fixture object itself is destroyed.
  void TearDown() override {
    list_.clear();
    QrnGeLib::g_sDwbPath = kept_;
    ImportTest::TearDown();
  }
  // The one entity built, or null when none.
  AcDbEntity* Build(const wchar_t* dxfName, const std::wstring& xml, double z = 0.0) {
    // The one id makes the emptied check below meaningful, also for elements that build nothing.
    std::vector<int> related{7};
    list_ = BuildElecEntities(builder_, dxfName, ParseElement(xml), related, z);
    EXPECT_TRUE(related.empty());
    EXPECT_LE(list_.size(), 1u);
    return list_.empty() ? nullptr : list_[0].get();
  }
  // A missing key fails the check and returns -1, a value no test here expects, so the caller's
  // comparison fails as well.
  static double Real(AcDbEntity* e, const wchar_t* key) {
    double v = -1;
    EXPECT_TRUE(TEntityBase::Cast(e)->GetXDataMap().GetAt(key, v)) << key;
    return v;
  }
  // Tells only whether the key is there; its value may be anything, zero included.
  static bool Has(AcDbEntity* e, const wchar_t* key) { return TEntityBase::Cast(e)->GetXDataMap().Lookup(key); }

  CXmlEntityBuilder builder_;
  // Replaced by each Build, so a pointer from an earlier call must not be used after the next one.
  XmlEntityList list_;
  CString kept_;
};

TEST_F(Elec, CableTrayKeysInOrderAndItsLayer) {
  // A missing LAYER and an empty one both lead to the default layer; only a text with content
  // replaces it.
  struct Case {
    const wchar_t* layer;  // LAYER element text, none when null
    const wchar_t* expected;
  } cases[] = {{nullptr, L"CABLETRAY"}, {L"", L"CABLETRAY"}, {L"E-TRAY", L"E-TRAY"}};
  for (const Case& c : cases) {
    std::wstring inner = std::wstring(kTray) + L"<Cover>1</Cover>";
    if (c.layer) inner += std::wstring(L"<LAYER>") + c.layer + L"</LAYER>";
    AcDbEntity* tray = Build(L"qrn_cabletry", Element(L"QRN_CABLETRY", inner), 600.0);
    ASSERT_TRUE(tray && TDbECabletry::cast(tray));
    EXPECT_STREQ(tray->layer(), c.expected);
    // The map carries the layer finally chosen, so the default name is stored too when the element
    // gives none.
    CString layer;
    EXPECT_TRUE(TEntityBase::Cast(tray)->GetXDataMap().GetAt(L"Cabletray_Layer", layer));
    EXPECT_EQ(layer, c.expected);
  }
  // The tray of the last case, still held by list_ since no Build has followed.
  AcDbEntity* tray = list_[0].get();
  // The order is part of the check. FitSrv, Runtime, ShowClapboard and ClapboardMainBr do not
  // occur in the element and are added while building. These are the 14 keys that the DXF test
  // counts after reading back.
  EXPECT_EQ(Keys(*tray), (std::vector<std::wstring>{L"FitSrv", L"Runtime", L"Style", L"Start", L"End", L"B", L"H", L"El",
                                                     L"Normal", L"HaveClapboard", L"ShowClapboard", L"ClapboardMainBr",
                                                     L"Cover", L"Cabletray_Layer"}));
  double start[3];
  ASSERT_TRUE(TEntityBase::Cast(tray)->GetXDataMap().GetAt(L"Start", start));
  EXPECT_DOUBLE_EQ(start[2], 1200.0);  // the floor's offset is not applied
}

TEST_F(Elec, ElementsThatBuildNothing) {
  // Takes the drawing away that a light without a Block_2D falls back to, so that the light below
  // fails for want of its block.
  RemoveLibraryDrawing(profile, "equip(00001147).dwb");
  // The tray lacks Cover, which the layer test adds to the same text. Of the fittings, one has the
  // name 3, one has no name at all, and one has the name 2 but no Elbow to tell its kind.
  struct Case {
    const wchar_t* dxfName;
    std::wstring xml;
  } cases[] = {
      {L"QRN_CABLETRY", Element(L"QRN_CABLETRY", kTray)},  // no Cover
      {L"QRN_EFITTING", Element(L"QRN_EFITTING", L"<Style>1</Style>", L" name=\"3\"")},
      {L"QRN_EFITTING", Element(L"QRN_EFITTING", L"<Style>1</Style>")},
      {L"QRN_EFITTING", Element(L"QRN_EFITTING", L"<B>300</B><H>100</H><Style>1</Style>", L" name=\"2\"")},
      {L"QRN_BLOCK_LIGHT", Element(L"QRN_BLOCK_LIGHT", L"<Center_point>0,0,0</Center_point>")},  // no library
      {L"QRN_BLOCK_FAN", Element(L"QRN_BLOCK_FAN", L"")},
  };
  for (const Case& c : cases) EXPECT_EQ(Build(c.dxfName, c.xml), nullptr) << win::Utf8FromWide(c.xml);
}

// Holds the lengths L, L1 and L2 and both normals at once, more than some kinds keep. A key
// missing from the result has therefore been left out by the builder, not by the input.
const wchar_t* const kElbow =
    L"<B>300</B><H>100</H><Style>1</Style><Mid>0,0,0</Mid><MajBr>1,0,0</MajBr><MinBr>0,1,0</MinBr>"
    L"<MajNor>0,0,1</MajNor><Cover>0</Cover><L>500</L><L1>400</L1><L2>600</L2><MinNor>0,0,1</MinNor>";

// Each kind keeps its own choice from the same element: 12 drops the three lengths, 15 keeps L,
// and 8 keeps L1 and L2 instead. Corner is not in the element, so for kind 1 it comes from the
// building.
TEST_F(Elec, ElbowKeysFollowItsKind) {
  struct Case {
    int elbow;
    std::vector<const wchar_t*> present, absent;
  } cases[] = {
      {12, {L"MajNor"}, {L"L", L"L1", L"L2", L"MinNor", L"Corner"}},
      {15, {L"L", L"MajNor", L"MinNor"}, {L"L1", L"L2", L"Corner"}},
      {1, {L"Corner", L"L"}, {L"L1", L"MinNor"}},
      {8, {L"L1", L"L2", L"MinNor"}, {L"L"}},
  };
  for (const Case& c : cases) {
    std::wstring inner = std::wstring(kElbow) + win::Format(L"<Elbow>%d</Elbow>", c.elbow);
    AcDbEntity* e = Build(L"QRN_EFITTING", Element(L"QRN_EFITTING", inner, L" name=\"2\""));
    ASSERT_TRUE(e && TDbEFitting::cast(e)) << c.elbow;
    for (const wchar_t* key : c.present) EXPECT_TRUE(Has(e, key)) << c.elbow << " " << win::Utf8FromWide(key);
    for (const wchar_t* key : c.absent) EXPECT_FALSE(Has(e, key)) << c.elbow << " " << win::Utf8FromWide(key);
    EXPECT_DOUBLE_EQ(Real(e, L"B"), 300.0);
  }
}

TEST_F(Elec, TeeWidthAndCrossKeysAfterItsRebuild) {
  // The same tee is built twice and differs only in bTransFit. B is 200 and MajBrB is 300 in the
  // file.
  const std::wstring tee =
      L"<Style>1</Style><Tee>7</Tee><Corner>0</Corner><Mid>0,0,0</Mid><H>100</H><L1>400</L1>"
      L"<L2>500</L2><MajBr>1,0,0</MajBr><MinBr>0,1,0</MinBr><MajNor>0,0,1</MajNor><MinNor>0,0,1</MinNor>"
      L"<Cover>0</Cover><B>200</B><MajBrB>300</MajBrB>";
  AcDbEntity* e = Build(L"QRN_EFITTING", Element(L"QRN_EFITTING", tee + L"<bTransFit>1</bTransFit>", L" name=\"5\""));
  ASSERT_TRUE(e);
  // With bTransFit 1 the width of 300 from MajBrB takes the place of the 200 in B. MinBrB and L,
  // absent from the element, are present with 0.
  EXPECT_DOUBLE_EQ(Real(e, L"B"), 300.0);
  EXPECT_DOUBLE_EQ(Real(e, L"MinBrB"), 0.0);
  EXPECT_DOUBLE_EQ(Real(e, L"L"), 0.0);
  EXPECT_TRUE(Has(e, L"MinBr2") && Has(e, L"MinNor2"));
  e = Build(L"QRN_EFITTING", Element(L"QRN_EFITTING", tee + L"<bTransFit>0</bTransFit>", L" name=\"5\""));
  ASSERT_TRUE(e);
  // With bTransFit 0 the file's own B stays and MajBrB is not kept.
  EXPECT_DOUBLE_EQ(Real(e, L"B"), 200.0);
  EXPECT_FALSE(Has(e, L"MajBrB"));

  const std::wstring cross =
      L"<Style>1</Style><Mid>0,0,0</Mid><Corner>0</Corner><bTransFit>0</bTransFit><H>100</H><L>400</L>"
      L"<MajBr>1,0,0</MajBr><MinBr>0,1,0</MinBr><Normal>0,0,1</Normal><Cover>0</Cover><B>250</B>";
  e = Build(L"QRN_EFITTING", Element(L"QRN_EFITTING", cross, L" name=\"7\""));
  ASSERT_TRUE(e);
  std::vector<std::wstring> keys = Keys(*e);
  // Has to stop the test on a short list, because size() - 2 is unsigned and would wrap to a huge
  // index.
  ASSERT_GE(keys.size(), 2u);
  // bTransFit comes well before B in the element but ends up after it, so the map does not simply
  // follow the file's order here.
  EXPECT_EQ(keys[keys.size() - 2], L"B");
  EXPECT_EQ(keys.back(), L"bTransFit");
  double mndir[3];
  ASSERT_TRUE(TEntityBase::Cast(e)->GetXDataMap().GetAt(L"Mndir", mndir));
  // The element has no Mndir; the expected x of 1 agrees with its MajBr of 1,0,0.
  EXPECT_DOUBLE_EQ(mndir[0], 1.0);
  EXPECT_STREQ(e->layer(), L"CABLETRAY");
}

TEST_F(Elec, EquipmentBlocksAndTheirLayers) {
  // Each block named in the cases needs its drawing in the library, or nothing would be built.
  PutLibraryDrawing(profile, "equip(00001147).dwb");
  PutLibraryDrawing(profile, "equip(00001221).dwb");
  PutLibraryDrawing(profile, "equip(00001764).dwb");
  PutLibraryDrawing(profile, "equip(00000001).dwb");
  // Without Block_2D the kind decides the block. With it the text is turned into a drawing name,
  // $equip$00000001 becoming equip(00000001). An empty LAYER gives the kind's default layer, as
  // for trays.
  struct Case {
    const wchar_t* dxfName;
    std::wstring inner;
    const wchar_t* block;
    const wchar_t* layer;
  } cases[] = {
      {L"QRN_BLOCK_LIGHT", L"<Center_point>100,200,300</Center_point><RotateAngle>0.5</RotateAngle>",
       L"equip(00001147)", L"EQUIP_ILLUME"},
      {L"QRN_BLOCK_SWITCH", L"", L"equip(00001221)", L"EQUIP_ILLUME"},
      {L"QRN_BLOCK_SOCKET", L"<LAYER></LAYER>", L"equip(00001764)", L"EQUIP_SOCKET"},
      {L"QRN_BLOCK_SOCKET", L"<Block_2D>$equip$00000001</Block_2D><LAYER>E-SOCKET</LAYER><Ratio>2,2,1</Ratio>",
       L"equip(00000001)", L"E-SOCKET"},
  };
  for (const Case& c : cases) {
    auto* ref = AcDbBlockReference::cast(Build(c.dxfName, Element(c.dxfName, c.inner), 600.0));
    ASSERT_TRUE(ref) << win::Utf8FromWide(c.dxfName);
    AcDbBlockTableRecord* record = nullptr;
    ASSERT_EQ(acdbOpenObject(record, ref->blockTableRecord(), AcDb::kForRead), Acad::eOk);
    EXPECT_STREQ(record->getName(), c.block);
    // Closed before the next Build, as an open record could get in the way of later opens.
    record->close();
    EXPECT_STREQ(ref->layer(), c.layer);
  }
  // Built again without an offset to check the placement; the scale is 1 because this element has
  // no Ratio.
  auto* light = AcDbBlockReference::cast(
      Build(L"QRN_BLOCK_LIGHT", Element(L"QRN_BLOCK_LIGHT", cases[0].inner)));
  ASSERT_TRUE(light);
  EXPECT_TRUE(light->position() == AcGePoint3d(100, 200, 300));
  EXPECT_DOUBLE_EQ(light->rotation(), 0.5);
  EXPECT_DOUBLE_EQ(light->scaleFactors().sx, 1.0);
  // Marked as the electrical tools mark it, so that a later export knows it
  // for a light (the round trip of the sample carries its type back).
  for (const Case& c : {cases[0], cases[1], cases[2]}) {
    auto* ref = AcDbBlockReference::cast(Build(c.dxfName, Element(c.dxfName, c.inner)));
    ASSERT_TRUE(ref);
    // Comparing through std::wstring compares the characters; two bare pointers would compare
    // addresses.
    const std::wstring mark = c.dxfName == std::wstring(L"QRN_BLOCK_LIGHT")    ? L"light"
                              : c.dxfName == std::wstring(L"QRN_BLOCK_SWITCH") ? L"switch"
                                                                                : L"socket";
    // The chain starts with the application name, so the value is in the second node. The caller
    // owns the chain and releases it below.
    resbuf* xdata = ref->xData(mark.c_str());
    ASSERT_TRUE(xdata && xdata->rbnext) << win::Utf8FromWide(mark);
    EXPECT_STREQ(xdata->rbnext->resval.rstring, L"T");
    acutRelRb(xdata);
  }
}

// A floor offset by 600: the tray keeps its 1200 and comes back from the
// saved drawing with its map and layer.
TEST(ImportElec, ThroughTheHostAndBackFromDxf) {
  qztest::TempProfile profile;
  PutLibraryDrawing(profile, "equip(00001147).dwb");
  // Four elements go in, but the last fitting, with the name 3, builds nothing, so three entities
  // are expected back.
  const std::wstring elements =
      Element(L"QRN_CABLETRY", std::wstring(kTray) + L"<Cover>1</Cover><LAYER>E-TRAY</LAYER>") +
      Element(L"QRN_EFITTING",
              L"<Style>1</Style><Reducer>3</Reducer><Start>0,0,1200</Start><End>500,0,1200</End><B1>300</B1>"
              L"<B2>200</B2><H1>100</H1><H2>100</H2><Mndir>1,0,0</Mndir><Normal>0,0,1</Normal><Cover>0</Cover>"
              L"<L>500</L><Brdir>0,1,0</Brdir>",
              L" name=\"4\"") +
      Element(L"QRN_BLOCK_LIGHT", L"<Center_point>100,100,2800</Center_point>") +
      Element(L"QRN_EFITTING", L"<Style>1</Style>", L" name=\"3\"");
  profile.WriteFile("drives/c/in/e.xml",
                    win::GbkFromWide(DocumentXml(FloorXml(1, {{1, L"600"}}), CollectionXml(1, elements))));
  auto run = qztest::RunCadhost(profile, "TImportXml\nC:\\in\\e.xml\nSAVEAS\nC:\\in\\e.dxf\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  ASSERT_NE(run.transcript.find("实体创建完成"), std::string::npos) << run.transcript;

  AcDbDatabase db(false, true);
  std::vector<AcDbObjectId> ids = ReadSavedModelSpace(db, profile, "drives/c/in/e.dxf");
  // Without this an empty drawing would run through the loop below with nothing checked in it.
  ASSERT_FALSE(ids.empty());
  std::map<std::wstring, int> counts;
  for (AcDbObjectId id : ids) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
    ++counts[e->isA()->dxfName()];
    if (auto* tray = TDbECabletry::cast(e)) {
      EXPECT_STREQ(tray->layer(), L"E-TRAY");
      double end[3];
      ASSERT_TRUE(tray->GetXDataMap().GetAt(L"End", end));
      // The z stays 1200 although the floor lies at 600, and so does the light's 2800 further
      // down.
      EXPECT_DOUBLE_EQ(end[0], 6000.0);
      EXPECT_DOUBLE_EQ(end[2], 1200.0);
      EXPECT_EQ(tray->GetXDataMap().GetCount(), 14);
    } else if (auto* fitting = TDbEFitting::cast(e)) {
      int runtime = 0;
      EXPECT_TRUE(fitting->GetXDataMap().GetAt(L"Runtime", runtime));
      // The element has no Runtime; the 4 agrees with its name attribute.
      EXPECT_EQ(runtime, 4);
      EXPECT_TRUE(fitting->GetXDataMap().Lookup(L"Brdir"));
      EXPECT_STREQ(fitting->layer(), L"CABLETRAY");
    } else if (auto* light = AcDbBlockReference::cast(e)) {
      EXPECT_TRUE(light->position() == AcGePoint3d(100, 100, 2800));
      EXPECT_STREQ(light->layer(), L"EQUIP_ILLUME");
    }
    // Reached for every entity opened in the loop, also for kinds that none of the branches
    // handles.
    e->close();
  }
  EXPECT_EQ(counts[L"QRN_CABLETRY"], 1);
  // One, not two, since the fitting that builds nothing must not appear in the drawing.
  EXPECT_EQ(counts[L"QRN_EFITTING"], 1);
  EXPECT_EQ(counts[L"INSERT"], 1);
}
}  // namespace

// Library blocks come from the drawing library only: a name that could
// leave it builds nothing and loads nothing.
TEST_F(Elec, EquipmentBlockNamesThatLeaveTheLibraryBuildNothing) {
  // The drawing really exists, so a refusal below cannot be put down to a missing file.
  PutLibraryDrawing(profile, "escape.dwb");
  // A drawing beside the library, which a relative name would reach.
  PutLibraryDrawing(profile, "../out(side).dwb");
  // The $ form yields directory(name), so $..$escape would become ..(escape). The other texts try
  // separators of both kinds and a full path to the existing drawing.
  for (const wchar_t* part : {L"$..\\out$side", L"$..$escape", L"$sub\\escape", L"$sub/escape",
                              L"C:\\Quorlen\\dwb\\escape"}) {
    const std::wstring inner = std::wstring(L"<Block_2D>") + part + L"</Block_2D>";
    EXPECT_EQ(Build(L"QRN_BLOCK_LIGHT", Element(L"QRN_BLOCK_LIGHT", inner)), nullptr) << win::Utf8FromWide(part);
  }
  // The lookup is also asked directly, without an element around the name. Even the plain name
  // escape, whose drawing is in the library, gives a null id.
  for (const wchar_t* name : {L"escape", L"..(escape)", L"sub(escape)", L"out(side)"})
    EXPECT_TRUE(QrnExport::GetBlockIdFromString(name).isNull()) << win::Utf8FromWide(name);
}
