// Openings and corner windows rebuilt from their elements.
#include <filesystem>

#include "host/dbsymtb.h"
#include "import/arch_builder.h"
#include "import/xml_access.h"
#include "import/xml_dom_file.h"
#include "import_fixture.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "kernel/dbcornerwin.h"
#include "kernel/dbopening.h"
#include "kernel/dwbblock.h"
#include "kernel/qrngelib.h"
#include "win/format.h"
#include "win/wstr.h"

using namespace importtest;

namespace {
// Fixture for openings read from element text. The base class supplies the profile and the
// database; this one points the global library path at the test drive for the length of a test.
// list_ holds the entities of the latest Opening call, so a pointer that call returned is good
// until the next one.
class Openings : public ImportTest {
 protected:
  // The base set-up runs first and the base tear-down last, so the path is changed and put back
  // while the base fixture is in place.
  void SetUp() override {
    ImportTest::SetUp();
    // The path is a global shared by the whole test program; without this copy later tests would
    // run with this drive's path.
    kept_ = QrnGeLib::g_sDwbPath;
    QrnGeLib::g_sDwbPath = L"C:\\Quorlen\\dwb\\";
  }
  void TearDown() override {
    QrnGeLib::g_sDwbPath = kept_;
    ImportTest::TearDown();
  }
  // A library drawing of one line in the drawing library.
  void PutLibrary(const std::string& name) { PutLibraryDrawing(profile, name); }
  // Builds one opening from the given child elements and returns a pointer borrowed from list_,
  // which the next call replaces. The size check does not stop the test, so an empty list comes
  // back as null and callers assert on the pointer.
  TDbOpening* Opening(const std::wstring& inner, double z = 0.0) {
    std::vector<int> related;
    list_ = BuildArchEntities(builder_, L"QRN_OPENING", ParseElement(L"<QRN_OPENING>" + inner + L"</QRN_OPENING>"),
                              related, z);
    EXPECT_EQ(list_.size(), 1u);
    return list_.empty() ? nullptr : TDbOpening::cast(list_[0].get());
  }
  // The extra text follows the Property element as its sibling and is inserted as it stands, so it
  // must be well-formed XML.
  static std::wstring Kind(const wchar_t* property, const std::wstring& more = L"") {
    return std::wstring(L"<Property>") + property + L"</Property>" + more;
  }
  // A null argument leaves the tag out, while an empty string writes an empty tag. The tests use
  // both: null for a library that is not given, empty for one given without a name.
  static std::wstring Libs(const wchar_t* lib2d, const wchar_t* lib3d) {
    std::wstring s = L"<Lib_Block>";
    if (lib2d) s += std::wstring(L"<Lib_2D>") + lib2d + L"</Lib_2D>";
    if (lib3d) s += std::wstring(L"<Lib_3D>") + lib3d + L"</Lib_3D>";
    return s + L"</Lib_Block>";
  }
  CXmlEntityBuilder builder_;
  XmlEntityList list_;
  TWCString kept_;
};
}  // namespace

// The names overlap: 门连窗 holds both the sign for door and the one for window, yet gives 6 and not
// 0 or 1, so a match on part of the text would fail here.
TEST_F(Openings, KindsByProperty) {
  struct Case {
    const wchar_t* property;
    int kind;
  };
  // Taken from a fresh object, so the empty property is checked to leave the kind alone, whatever
  // the default is.
  const int constructed = TDbOpening().GetKind();
  for (const Case& c : {Case{L"窗", 1}, Case{L"凸窗", 4}, Case{L"木门", 0}, Case{L"门", 0}, Case{L"门连窗", 6},
                        Case{L"子母门", 7}, Case{L"弧窗", 3}, Case{L"洞口", TOpeningData::kHole}, Case{L"", constructed}}) {
    TDbOpening* o = Opening(Kind(c.property));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->GetKind(), c.kind) << win::Utf8FromWide(c.property);
    // The bay window record exists for kind 4 and is null for the other kinds, so code must test
    // the pointer before using it.
    EXPECT_EQ(o->GetBayWindow() != nullptr, c.kind == 4);
  }
}

TEST_F(Openings, SizesSidesLevelLayersAndLabel) {
  // The default to compare with: a thickness of 0.0000005 is too small to be taken and must leave
  // this value in place.
  const double constructed = TDbOpening().GetThickness();
  TDbOpening* o = Opening(L"<Height>2100</Height><Length>900</Length><Thickness>0.0000005</Thickness>"
                          L"<RoataeAngle>1.5</RoataeAngle><Ang>0.25</Ang><Open_ang>258</Open_ang>"
                          L"<Center_point>0,0,900</Center_point><Label/>" + Kind(L"弧窗"),
                          300.0);
  ASSERT_TRUE(o);
  EXPECT_DOUBLE_EQ(o->GetOpeningData().GetHeight(), 2100.0);
  EXPECT_DOUBLE_EQ(o->GetOpeningData().GetWidth(), 900.0);
  EXPECT_DOUBLE_EQ(o->GetThickness(), constructed);
  EXPECT_DOUBLE_EQ(o->GetRotation(), 1.5);
  EXPECT_DOUBLE_EQ(o->GetAngle(), 0.25);
  // 258 is 256 + 2 and the side read back is 2, so the number is not stored whole.
  EXPECT_EQ(o->GetOpenSide(), 2);
  EXPECT_DOUBLE_EQ(o->GetOpeningData().GetElevation(), 900.0);  // as read
  // The level passed to the builder is added to the position, 900 + 300 = 1200, but not to the
  // elevation checked above.
  EXPECT_TRUE(o->GetPosition() == TADSGePoint3d(0, 0, 1200));
  EXPECT_EQ(o->layerId(), InitLayer(LAY_WIN, 1));
  EXPECT_EQ(o->GetTextLayer(), InitLayer(LAY_TEXT, 1));
  EXPECT_EQ(o->Get3DGlassLayer(), InitLayer(LAY_3DGLASS, 0));
  EXPECT_EQ(o->Get3DFrameLayer(), InitLayer(LAY_3DFRAME, 0));
  EXPECT_EQ(o->GetWallLayer(), InitLayer(LAY_WALL, 0));
  EXPECT_TRUE(o->GetLabel().IsEmpty());
  // An empty Label element still gets the default label position. Without the element the position
  // stays at the origin, as the last check of this test shows.
  EXPECT_TRUE(o->GetLabelPosition() == o->GetDefaultLabPos());

  // The smallest thickness known to be accepted; with the 0.0000005 above, the limit lies between
  // the two.
  o = Opening(L"<Thickness>0.000001</Thickness><Label>C1</Label>");
  ASSERT_TRUE(o);
  EXPECT_DOUBLE_EQ(o->GetThickness(), 0.000001);
  EXPECT_EQ(o->GetLabel(), L"C1");
  o = Opening(L"");
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->GetLabelPosition() == TADSGePoint3d());  // no label, no position
}

TEST_F(Openings, WindowLibraries) {
  PutLibrary("QRNSYS(WIN2D)");
  PutLibrary("QRNSYS(WIN3D).dwb");  // found with the ending added
  PutLibrary("Win(A1)");
  // No Lib_Block is given, so the window falls back to the two QRNSYS drawings.
  TDbOpening* o = Opening(Kind(L"窗"));
  ASSERT_TRUE(o);
  // Checked before the comparison, because two null ids would be equal as well.
  EXPECT_FALSE(o->Get2dBlock().isNull());
  EXPECT_EQ(o->Get2dBlock(), QrnExport::GetBlockIdFromString(L"QRNSYS(WIN2D)"));
  // The $folder$name form and the folder(name) form lead to the same block; the block itself
  // carries the $ form, as the next check shows.
  EXPECT_EQ(o->Get3dBlock(), QrnExport::GetBlockIdFromString(L"$QRNSYS$WIN3D"));
  EXPECT_EQ(QrnExport::GetBlockString(o->Get3dBlock()), L"$QRNSYS$WIN3D");

  o = Opening(Kind(L"窗", Libs(L"$Win$A1", nullptr)));  // the 3-D one is the folder itself: nothing
  ASSERT_TRUE(o);
  EXPECT_EQ(o->Get2dBlock(), QrnExport::GetBlockIdFromString(L"Win(A1)"));
  EXPECT_FALSE(o->Get2dBlock().isNull());
  EXPECT_TRUE(o->Get3dBlock().isNull());
  // For a window the two libraries stand alone: the missing 2-D drawing leaves a null id and the
  // 3-D block is still set. Doors differ, as the next test shows.
  o = Opening(Kind(L"窗", Libs(L"$Win$Missing", L"$Win$A1")));
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->Get2dBlock().isNull());
  EXPECT_FALSE(o->Get3dBlock().isNull());
}

TEST_F(Openings, DoorLibrariesAndParts) {
  PutLibrary("Door(D2)");
  PutLibrary("Door(D3)");
  TDbOpening* o = Opening(Kind(L"木门", Libs(L"$Door$D2", nullptr)));
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->Get2dBlock().isNull());  // both or none
  // This has to come before the next opening, which names the same drawing together with a 3-D
  // one.
  EXPECT_TRUE(QrnExport::GetBlockIdFromString(L"Door(D2)").isNull());  // and nothing loaded
  o = Opening(Kind(L"门连窗", Libs(L"$Door$D2", L"$Door$D3") +
                                 L"<LengthTwoDoor>800</LengthTwoDoor><LengthDoorWinH>1200</LengthDoorWinH>"));
  ASSERT_TRUE(o);
  EXPECT_EQ(o->Get2dBlock(), QrnExport::GetBlockIdFromString(L"$Door$D2"));
  EXPECT_EQ(o->Get3dBlock(), QrnExport::GetBlockIdFromString(L"$Door$D3"));
  EXPECT_DOUBLE_EQ(o->GetDoorPartWidth(), 800.0);
  EXPECT_DOUBLE_EQ(o->GetDoorWindowHeight(), 1200.0);
  o = Opening(Kind(L"子母门", Libs(L"$Door$D2", L"$Door$D3") + L"<LengthTwoDoor>300</LengthTwoDoor>"));
  ASSERT_TRUE(o);
  // This kind uses one block for both views although two different drawings were named.
  EXPECT_EQ(o->Get2dBlock(), o->Get3dBlock());
  EXPECT_FALSE(o->Get3dBlock().isNull());
  EXPECT_DOUBLE_EQ(o->GetDoorPartWidth(), 300.0);
  // LengthDoorWinH is absent here, so the height stays at zero.
  EXPECT_DOUBLE_EQ(o->GetDoorWindowHeight(), 0.0);
}

TEST_F(Openings, BayWindowRecord) {
  struct Case {
    const wchar_t* more;
    int kind;
    double protrusion, size2;
  };
  // With no PrType the record is 4, 0 and 900. Type 1 takes its sizes from ProTrude and B, and one
  // that is missing counts as 0: ProTrude 500 alone gives 500 and 0. Type 3 ignores B and keeps
  // 900. Type 7 is not accepted, so the kind stays 4.
  for (const Case& c : {Case{L"", 4, 0.0, 900.0}, Case{L"<PrType>1</PrType><ProTrude>500</ProTrude>", 1, 500.0, 0.0},
                        Case{L"<PrType>1</PrType><B>700</B>", 1, 0.0, 700.0}, Case{L"<PrType>3</PrType><B>700</B>", 3, 0.0, 900.0},
                        Case{L"<PrType>7</PrType>", 4, 0.0, 900.0}}) {
    TDbOpening* o = Opening(Kind(L"凸窗", c.more));
    ASSERT_TRUE(o && o->GetBayWindow());
    EXPECT_EQ(o->GetBayWindow()->kind, c.kind) << win::Utf8FromWide(c.more);
    EXPECT_DOUBLE_EQ(o->GetBayWindow()->protrusion, c.protrusion);
    EXPECT_DOUBLE_EQ(o->GetBayWindow()->size2, c.size2);
    EXPECT_DOUBLE_EQ(o->GetBayWindow()->size3, 120.0);
  }
}

TEST_F(Openings, CornerWindowValuesAndWallIds) {
  // The stale 9 shows that the builder replaces the list and does not append to it.
  std::vector<int> related = {9};
  XmlEntityList list = BuildArchEntities(
      builder_, L"QRN_CORNER_WINDOW",
      ParseElement(L"<QRN_CORNER_WINDOW><Height>1800</Height><Center_point>100,200,900</Center_point>"
                   L"<Protrude1>500</Protrude1><Protrude2>400</Protrude2><Extrude1>50</Extrude1><Extrude2>60</Extrude2>"
                   L"<Length1>1200</Length1><Length2>1500</Length2><Label>ZJC1</Label>"
                   L"<Link_WALL><ID>11</ID><ID>12</ID><ID>13.7</ID></Link_WALL></QRN_CORNER_WINDOW>"),
      related, 300.0);
  ASSERT_EQ(list.size(), 1u);
  TDbCornerWin* w = TDbCornerWin::cast(list[0].get());
  ASSERT_TRUE(w);
  // 13.7 is cut to 13, not rounded to 14.
  EXPECT_EQ(related, (std::vector<int>{11, 12, 13}));
  EXPECT_DOUBLE_EQ(w->GetHeight(), 1800.0);
  EXPECT_TRUE(w->GetPosition() == TADSGePoint3d(100, 200, 1200));
  // Bit 1 is set, bits 2 and 8 are cleared (10 is 8 + 2), and the other bits keep their default.
  EXPECT_EQ(w->GetFlags(), (TDbCornerWin().GetFlags() | 1u) & ~10u);
  // The accessors count from 0 and the tags from 1, so index 1 reads Protrude2.
  EXPECT_DOUBLE_EQ(w->GetProtrude(1), 400.0);
  EXPECT_DOUBLE_EQ(w->GetExtrude(0), 50.0);
  EXPECT_DOUBLE_EQ(w->GetLength(1), 1500.0);
  EXPECT_EQ(w->layerId(), InitLayer(LAY_WIN, 1));
  EXPECT_EQ(w->Get3DFrameLayer(), InitLayer(LAY_3DFRAME, 1));
  EXPECT_EQ(w->GetLabelLayer(), InitLayer(LAY_OPENING_DIM, 1));
  EXPECT_EQ(w->GetLabelStyle(), InitTextStyle(2));
  EXPECT_EQ(w->GetLabel(), L"ZJC1");
  TADSGePoint3d proposed = w->GetDefaultLabPos();
  // The label takes x and y of the default position but lies at z 0, even though the window is at
  // 1200.
  EXPECT_TRUE(w->GetLabelPosition() == TADSGePoint3d(proposed.x, proposed.y, 0.0));

  related = {9};
  list = BuildArchEntities(builder_, L"QRN_CORNER_WINDOW", ParseElement(L"<QRN_CORNER_WINDOW/>"), related, 0.0);
  ASSERT_EQ(list.size(), 1u);
  // An element without links must still clear the list, or the caller would link the window to
  // walls of an earlier one.
  EXPECT_TRUE(related.empty());
  EXPECT_TRUE(TDbCornerWin::cast(list[0].get())->GetLabelLayer().isNull());
}

// Two walls and a corner window linked to them, through the reader, its
// fix-ups, a DXF file and the element texts.
TEST_F(Openings, CornerWindowLinksSurviveSavingAndExport) {
  // The window refers to ids 10 and 20, which the two walls are given below.
  std::wstring window = L"<QRN_CORNER_WINDOW><Object_ID>30</Object_ID><Center_point>0,0,900</Center_point>"
                        L"<Link_WALL><ID>10</ID><ID>20</ID></Link_WALL></QRN_CORNER_WINDOW>"
                        L"<QRN_OPENING><Object_ID>31</Object_ID><Property>门连窗</Property><Height>2100</Height>"
                        L"<Length>1500</Length><LengthTwoDoor>800</LengthTwoDoor><LengthDoorWinH>1200</LengthDoorWinH>"
                        L"<Center_point>0,5000,0</Center_point><Label>M1</Label></QRN_OPENING>";
  CString path = WritePlain("cw.xml", DocumentXml(FloorXml(1, {{1}}), CollectionXml(1, WallXml(0, 0, 0, 10) +
                                                                                        WallXml(0, 0, 0, 20) + window)));
  CXMLDOMFile reader;
  ASSERT_TRUE(reader.Open(path)) << Out();
  std::wstring dxf = win::WideFromUtf8((profile.path() / "drives/c/in/cw.dxf").string());
  ASSERT_EQ(db->saveAs(dxf.c_str()), Acad::eOk);
  // The first argument asks for no default drawing, as a database needs that is about to be filled
  // from a file.
  AcDbDatabase side(false, true);
  ASSERT_EQ(side.readDwgFile(dxf.c_str()), Acad::eOk);
  acdbHostApplicationServices()->setWorkingDatabase(&side);
  AcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(acdbOpenObject(space, side.modelSpaceId(), AcDb::kForRead), Acad::eOk);
  // The ids are copied so that the block record can be closed before its entities are opened.
  std::vector<AcDbObjectId> ids = space->entityIds();
  space->close();
  std::vector<AcDbObjectId> walls;
  CString windowText, openingText;
  AcDbObjectId links[2];
  for (AcDbObjectId id : ids) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
    if (TDbWall::cast(e)) walls.push_back(id);
    if (TDbCornerWin* w = TDbCornerWin::cast(e)) {
      links[0] = w->GetWallLink(0), links[1] = w->GetWallLink(1);
      EXPECT_EQ(w->GetRecomputeCount(), 0);  // not filed: recomputed when linked
      // The text is kept in a string because the entity is closed before the links are compared.
      windowText = w->GetXmlText(AcGeMatrix3d::kIdentity);
    }
    if (TDbOpening* o = TDbOpening::cast(e)) openingText = o->GetXmlText(AcGeMatrix3d::kIdentity);
    e->close();
  }
  ASSERT_EQ(walls.size(), 2u);
  // The walls come back in the order written, so link 0 is the wall that had id 10. The link is
  // compared with the wall's id in the new database.
  EXPECT_EQ(links[0], walls[0]);
  EXPECT_EQ(links[1], walls[1]);
  // The element text names the walls by their ids; the opening comes back alike.
  IXMLDOMNodePtr element = ParseElement(windowText.str());
  std::vector<int> linked;
  ASSERT_TRUE(GetXmlNodeIdList(element, L"./Link_WALL", linked));
  EXPECT_EQ(linked, (std::vector<int>{static_cast<int>(walls[0].asOldId()), static_cast<int>(walls[1].asOldId())}));
  std::vector<int> related;
  XmlEntityList again = BuildArchEntities(builder_, L"QRN_OPENING", ParseElement(openingText.str()), related, 0.0);
  ASSERT_EQ(again.size(), 1u);
  TDbOpening* o = TDbOpening::cast(again[0].get());
  EXPECT_EQ(o->GetKind(), TOpeningData::kDoorWindow);
  EXPECT_DOUBLE_EQ(o->GetDoorWindowHeight(), 1200.0);
  EXPECT_EQ(o->GetLabel(), L"M1");
  // The working database is switched back before the side database goes out of scope and is
  // destroyed.
  acdbHostApplicationServices()->setWorkingDatabase(db);
}

// Library blocks come from the drawing library only: a name that leaves it
// builds no opening; an empty one is no block.
TEST_F(Openings, LibraryBlockNamesThatLeaveTheLibraryBuildNothing) {
  // A drawing beside the library, which a relative name would reach.
  PutLibraryDrawing(profile, "../out(side).dwb");
  // The first name would reach the planted drawing. The others use a parent folder, a separator of
  // either kind inside the name, and an absolute path.
  for (const wchar_t* part : {L"$..\\out$side", L"$..$escape", L"$sub\\escape", L"$sub/escape",
                              L"C:\\Quorlen\\dwb\\escape"}) {
    std::vector<int> related;
    XmlEntityList list = BuildArchEntities(
        builder_, L"QRN_OPENING",
        ParseElement(L"<QRN_OPENING>" + Kind(L"窗", Libs(part, L"$QRNSYS$WIN3D")) + L"</QRN_OPENING>"), related, 0.0);
    // The whole opening is dropped, unlike a library that is merely missing, which leaves a null
    // block.
    EXPECT_TRUE(list.empty()) << win::Utf8FromWide(part);
  }
  EXPECT_TRUE(QrnExport::GetBlockIdFromString(L"out(side)", nullptr).isNull());  // nothing loaded
  TDbOpening* o = Opening(Kind(L"门", Libs(L"", L"")));
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->Get2dBlock().isNull());
}
