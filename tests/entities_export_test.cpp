// The export's element writers and drawing walkers on drawings saved and
// read through the host.
#include <gtest/gtest.h>

#include "export/export_config.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "entities_support.h"
#include "export/block_writers.h"
#include "host/aced.h"
#include "export/drawing_walkers.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "kernel/selection.h"
#include "modelfile/model_document.h"
#include "modelfile/model_names.h"

using namespace qztest;

namespace {
// Checks the XML that the export writes for the entities of a drawing. A test builds a drawing,
// WriteAll sends each entity of model space through the block writer or the entity writer, and the
// text gathered per category is parsed again and read by element path. The configuration held in
// the context decides which elements may be written, so it is set before the writers run. The last
// tests work on text and floor records alone and cover numbers that are not finite.
constexpr double kPi = std::numbers::pi;

// Each section in brackets holds lines of a display name and an element name. The last section
// lists block names instead, and the display name there ends up as the name attribute of the
// written block.
const wchar_t* kConfig =
    L"[岚峤建筑专业对象]\n墙 QRN_WALL\n房间 QRN_SPACE\n[岚峤轴网信息]\n轴线 QRN_AXIS_CURVE\n轴号 QRN_AXIS_LABEL\n"
    L"[岚峤电气专业对象]\n灯 QRN_BLOCK_LIGHT\n开关 QRN_BLOCK_SWITCH\n插座 QRN_BLOCK_SOCKET\n[岚峤图块]\n桌子 DESK\n";

// Bundles what one export run needs: the context with its configuration and the text buffers by
// category. Buffers only grow, so a test that wants a clean result makes a new one.
struct Export {
  TXmlExportContext dialog;
  TContentCategories buffers;
  explicit Export(const wchar_t* config = kConfig) {
    dialog.m_config.Parse(config);
    InitContentCategories(buffers);
  }
  // The category's elements under its Content element.
  IXMLDOMElementPtr Content(const wchar_t* category) const {
    // The buffer holds the category's opening tag and whatever was written so far, so the closing
    // tag is added to a copy to make it parse. The buffer itself stays open, and this can be
    // called again after more writing.
    return LoadElement(buffers.Get(category).str() + L"</Content>");
  }
  // Gives -1 when the text does not parse, so broken XML is not mistaken for a category with 0
  // such elements.
  int Count(const wchar_t* category, const wchar_t* element) const {
    auto content = Content(category);
    return content ? content->selectNodes(element)->Getlength() : -1;
  }
};

// Both width entries get the same value. The heights default to the 3000 of a floor in WriteAll,
// so a wall is only raised in tests that ask for a lower one.
TDbWall* NewWall(TADSGePoint3d s, TADSGePoint3d e, double height = 3000.0, double width = 120.0) {
  auto* wall = new TDbWall();
  wall->GetWallData().SetPoints(s, e);
  wall->GetWallData().SetHeight(height);
  wall->GetWallData().SetWidth(0, width), wall->GetWallData().SetWidth(1, width);
  return wall;
}

AcDbLine* NewLine(AcGePoint3d s, AcGePoint3d e, const wchar_t* layer) {
  auto* line = new AcDbLine(s, e);
  line->setLayer(layer);
  return line;
}

// Block references have their own writer, so they are sorted out before the general one. The floor
// height matters to both: low walls are raised to it, and a light's centre is placed at it.
void WriteAll(Export& x, AcDbDatabase* db, const AcGeMatrix3d& transform = AcGeMatrix3d(), double floor = 3000.0) {
  for (const AcDbObjectId& id : ModelSpaceIds(db)) {
    TAcDbObjectPtr<AcDbEntity> e(id);
    ASSERT_TRUE(e);
    if (auto* ref = AcDbBlockReference::cast(e.object()))
      WriteBlockReferenceXml(x.dialog, db, ref, transform, x.buffers, floor);
    else
      WriteEntityXml(x.dialog, e, transform, x.buffers, floor);
  }
}

// The export writes an object's id as a decimal number, and the tests compare against the same
// form.
std::wstring Id(const AcDbObjectId& id) { return std::to_wstring(id.asOldId()); }
}  // namespace

// Two of the four entities qualify: the line on AXIS_外 and the arc on AXIS. The translation is
// applied to the written points, so the line from 0 to 1000 comes out from -500 to 500.
TEST(EntityWriters, AxisLayerLinesAndArcsBecomeAxisCurvesWhenConfigured) {
  Drawing d;
  d.Layer(L"AXIS", 1);
  d.Layer(L"AXIS_外", 3);
  d.Layer(L"axis");
  AcDbObjectId line = d.Add(NewLine({0, 0, 0}, {1000, 0, 0}, L"AXIS_外"));
  auto* arc = new AcDbArc(AcGePoint3d(0, 0, 0), 500.0, 0.0, kPi / 2);
  arc->setLayer(L"AXIS");
  AcDbObjectId arcId = d.Add(arc);
  d.Add(NewLine({0, 0, 0}, {0, 1000, 0}, L"axis"));  // the test is case-sensitive
  auto* circle = new AcDbCircle(AcGePoint3d(), AcGeVector3d::kZAxis, 10.0);
  circle->setLayer(L"AXIS");
  d.Add(circle);  // neither a line nor an arc

  Export x;
  WriteAll(x, d.db(), AcGeMatrix3d::translation({-500, -200, 0}));
  auto grid = x.Content(kCategoryAxisGrid);
  ASSERT_TRUE(grid);
  auto curves = grid->selectNodes(L"QRN_AXIS_CURVE");
  ASSERT_EQ(curves->Getlength(), 2);
  IXMLDOMElementPtr first = curves->Getitem(0);
  EXPECT_EQ(TextAt(first, L"Curve_type"), L"直线");
  EXPECT_EQ(TextAt(first, L"Position/Start_Point"), L"-500.000000,-200.000000,0.000000");
  EXPECT_EQ(TextAt(first, L"Position/End_Point"), L"500.000000,-200.000000,0.000000");
  EXPECT_EQ(TextAt(first, L"Object_ID"), Id(line));
  EXPECT_EQ(TextAt(first, L"LAYER"), L"AXIS_外");
  // The line has no colour of its own, so the colour of its layer, index 3, must be resolved and
  // written as an RGB value.
  EXPECT_EQ(TextAt(first, L"COLOR"), std::to_wstring(acedGetRGB(3)));  // by layer
  IXMLDOMElementPtr second = curves->Getitem(1);
  EXPECT_EQ(TextAt(second, L"Curve_type"), L"弧线");
  EXPECT_EQ(TextAt(second, L"Position/Center"), L"-500.000000,-200.000000,0.000000");
  // A move does not change the radius; only the centre shifts.
  EXPECT_EQ(TextAt(second, L"Position/Radius"), L"500.000000");
  EXPECT_EQ(TextAt(second, L"Object_ID"), Id(arcId));
  // Axis curves are appended without line feeds.
  EXPECT_EQ(x.buffers.Get(kCategoryAxisGrid).Find(L"</QRN_AXIS_CURVE>\n"), -1);

  // Without the axis curve configured, the lines go the general way: a
  // host line has no kernel element, so nothing is written.
  Export plain(L"[岚峤轴网信息]\n线 LINE\n");
  WriteAll(plain, d.db());
  EXPECT_FALSE(IsContentFilled(plain.buffers.Get(kCategoryAxisGrid)));
}

// The labels are put into the context directly, beside the line's end at y = 9000. A distance of
// 0.0005 is close enough and 0.002 is not. In the last case B and C both lie within reach, and B
// is taken because it stands before C in the list.
TEST(EntityWriters, AxisLabelsWithinTheToleranceLabelTheCurveFirstGatheredWins) {
  Drawing d;
  d.Layer(L"AXIS");
  d.Add(NewLine({0, 0, 0}, {0, 9000, 0}, L"AXIS"));
  struct Case {
    double offset;
    std::vector<std::pair<double, const wchar_t*>> records;  // x offset of the label, text
    const wchar_t* label;
  };
  // TextAt gives "<absent>" for an element that is not there, as opposed to an empty text for one
  // without content.
  for (const Case& c : {Case{0.0, {{0.0005, L"A"}}, L"A"}, Case{0.0, {{0.002, L"A"}}, L"<absent>"},
                        Case{0.0, {{0.002, L"far"}, {0.0, L"B"}, {0.0001, L"C"}}, L"B"}}) {
    Export x;
    for (auto [dx, text] : c.records) x.dialog.m_axisLabels.push_back({{dx, 9000.0, 0.0}, text});
    WriteAll(x, d.db());
    auto curve = x.Content(kCategoryAxisGrid)->selectSingleNode(L"QRN_AXIS_CURVE");
    ASSERT_TRUE(curve);
    EXPECT_EQ(TextAt(IXMLDOMElementPtr(curve), L"Label"), c.label);
  }
}

// Four walls cover the choices: 2999.9995 counts as 3000 and is written as it is, 2900 is raised
// to 3000, 3100 is higher and kept, and a wall of the low catalog keeps its 2900. When the export
// covers a single floor, none is raised.
TEST(EntityWriters, WallsLowerThanAFloorOfSeveralAreRaised) {
  Drawing d;
  AcDbObjectId nearly = d.Add(NewWall({0, 0}, {1000, 0}, 2999.9995));
  AcDbObjectId low = d.Add(NewWall({0, 1000}, {1000, 1000}, 2900.0));
  AcDbObjectId high = d.Add(NewWall({0, 2000}, {1000, 2000}, 3100.0));
  TDbWall* lowWall = NewWall({0, 3000}, {1000, 3000}, 2900.0);
  lowWall->GetWallData().SetCatalog(TWallData::kCatalogLow);
  AcDbObjectId other = d.Add(lowWall);

  for (bool single : {false, true}) {
    Export x;
    x.dialog.m_bSingleFloor = single;
    WriteAll(x, d.db());
    auto walls = x.Content(kCategoryArchitecture)->selectNodes(L"QRN_WALL");
    ASSERT_EQ(walls->Getlength(), 4);
    std::vector<std::pair<AcDbObjectId, const wchar_t*>> expected = {
        {nearly, L"2999.999500"}, {low, single ? L"2900.000000" : L"3000.000000"}, {high, L"3100.000000"},
        {other, L"2900.000000"}};
    for (int i = 0; i < 4; ++i) {
      IXMLDOMElementPtr w = walls->Getitem(i);
      EXPECT_EQ(TextAt(w, L"Height/Net_height"), expected[i].second) << i << " single " << single;
      EXPECT_EQ(TextAt(w, L"Object_ID"), Id(expected[i].first)) << i;
    }
  }
  // The wall in the drawing keeps its own height.
  TAcDbObjectPtr<TDbWall> kept(low);
  // The raised height exists only in the written text; the writer may not change the wall in the
  // drawing.
  EXPECT_DOUBLE_EQ(kept->GetHeight(), 2900.0);
}

// A room's outline is written moved inwards by 20, so the corner (0, 0) becomes (20, 20). In a
// drawing in metres the same distance is 0.02, and for the area kind the outline is written
// unmoved.
TEST(EntityWriters, RoomsAreWrittenWithTheirInnerOutline) {
  struct Case {
    bool metres;
    int kind;
    const wchar_t* first;
  };
  for (const Case& c : {Case{false, TDbSpace::kKindRoom, L"20.000000,20.000000,0.000000"},
                        Case{true, TDbSpace::kKindRoom, L"0.020000,0.020000,0.000000"},
                        Case{false, TDbSpace::kKindArea, L"0.000000,0.000000,0.000000"}}) {
    Drawing d;
    if (c.metres) {
      // The unit flag belongs to the drawing, so it is set and the object closed before the room
      // is written.
      TDbConfig* config = GetDwgGlobal(d.db(), AcDb::kForWrite);
      config->SetUnitFlag(true);
      config->close();
    }
    auto* space = new TDbSpace();
    QZGePoly2D outline;
    for (auto [px, py] : {std::pair{0.0, 0.0}, {4000.0, 0.0}, {4000.0, 3000.0}, {0.0, 3000.0}}) outline.AppendNode({px, py});
    outline.SetClosed();
    space->SetOutline(outline, {0, 0, 1});
    space->SetKind(c.kind);
    AcDbObjectId id = d.Add(space);
    Export x;
    WriteAll(x, d.db());
    IXMLDOMElementPtr room = x.Content(kCategoryArchitecture)->selectSingleNode(L"QRN_SPACE");
    ASSERT_TRUE(room);
    EXPECT_EQ(TextAt(room, L"Baseline/Point_1"), c.first);
    EXPECT_EQ(TextAt(room, L"Object_ID"), Id(id));
    TAcDbObjectPtr<TDbSpace> kept(id);
    // The inner outline is made for the file alone, and the room must still hold the outline it
    // was given.
    EXPECT_EQ(kept->GetOutlinePoly(), outline);
  }
}

// Two sets go in and one label comes out. The second set is on a layer whose name starts with
// AXIS, where, as with the circle in the first test, an entity that is neither a line nor an arc
// gives no axis curve.
TEST(EntityWriters, AxisLabelSetsGoOnlyAsTheirKernelText) {
  Drawing d;
  auto* labels = new TDbAxisLabelSet();
  labels->AddAxis(QZGeCurveSegment({0, 0}, {0, 9000}, 0.0, 1), 0, L"1", 1);
  labels->setLayer(InitLayer(LAY_DIMAX));
  d.Add(labels);
  auto* onAxis = new TDbAxisLabelSet();
  onAxis->AddAxis(QZGeCurveSegment({0, 0}, {0, 9000}, 0.0, 1), 0, L"2", 1);
  onAxis->setLayer(InitLayer(L"AXIS_LABEL"));
  d.Add(onAxis);
  Export x;
  WriteAll(x, d.db());
  EXPECT_EQ(x.Count(kCategoryAxisGrid, L"QRN_AXIS_LABEL"), 1);
  EXPECT_EQ(x.Count(kCategoryAxisGrid, L"QRN_AXIS_CURVE"), 0);
  // Kernel texts are followed by a line feed.
  EXPECT_NE(x.buffers.Get(kCategoryAxisGrid).Find(L"</QRN_AXIS_LABEL>\n"), -1);
}

namespace {
// The reference is added first and reopened by its id to take its attribute and marks. Each mark
// is extended data under its own application name. The scale of 2, 2, 1 is fixed, and it shows up
// in the Ratio and Matrix3d texts the tests compare.
AcDbObjectId AddReference(Drawing& d, const wchar_t* block, AcGePoint3d at, double rotation,
                          std::vector<std::pair<const wchar_t*, const wchar_t*>> marks, const wchar_t* typeText) {
  AcDbObjectId record = d.Block(block);
  auto* ref = new AcDbBlockReference(at, record);
  ref->setRotation(rotation);
  ref->setScaleFactors(AcGeScale3d(2, 2, 1));
  ref->setLayer(InitLayer(L"EQUIP"));
  AcDbObjectId id = d.Add(ref);
  TAcDbObjectPtr<AcDbBlockReference> open(id, AcDb::kForWrite);
  if (typeText) {
    auto* attribute = new AcDbAttribute(at, typeText, L"A");
    if (open->appendAttribute(attribute) == Acad::eOk) attribute->close();
  }
  for (auto [app, value] : marks) {
    // Extended data is accepted only under a registered application name, so this comes before
    // setXData.
    acdbRegApp(app);
    resbuf* chain = acutNewRb(1001);
    // The strings are allocated with acutNewString because acutRelRb frees them together with the
    // chain.
    chain->resval.rstring = acutNewString(app);
    chain->rbnext = acutNewRb(1000);
    chain->rbnext->resval.rstring = acutNewString(value);
    open->setXData(chain);
    acutRelRb(chain);
  }
  return id;
}
}  // namespace

// A mark of "t" or "T" counts, "Y" does not, so DESK is written only through the list of
// configured blocks. The translation takes the light from (100, 200) to (0, 0).
TEST(BlockWriters, MarkedLightsSwitchesAndSocketsAndConfiguredBlocks) {
  Drawing d;
  AcDbObjectId light = AddReference(d, L"LAMP", {100, 200, 50}, 0.0, {{L"light", L"t"}}, L"吸顶灯");
  AcDbObjectId sw = AddReference(d, L"SW", {300, 400, 50}, 0.0, {{L"switch", L"T"}}, nullptr);
  AcDbObjectId socket = AddReference(d, L"SK", {500, 600, 900}, 0.0, {{L"socket", L"T"}}, nullptr);
  AddReference(d, L"DESK", {0, 0, 0}, 0.0, {{L"light", L"Y"}}, nullptr);  // "Y" is no mark
  Export x;
  WriteAll(x, d.db(), AcGeMatrix3d::translation({-100, -200, 0}));
  auto elec = x.Content(kCategoryElectrical);
  ASSERT_TRUE(elec);
  IXMLDOMElementPtr l = elec->selectSingleNode(L"QRN_BLOCK_LIGHT");
  ASSERT_TRUE(l);
  EXPECT_EQ(TextAt(l, L"Type"), L"吸顶灯");
  EXPECT_EQ(TextAt(l, L"Block_2D"), L"LAMP");
  // The height written is not the block's own: the light at z = 50 goes to 3000, the floor height
  // passed in. Likewise the switch goes from 50 to 1200 and the socket from 900 to 300.
  EXPECT_EQ(TextAt(l, L"Center_point"), L"0.000,0.000,3000.000");
  EXPECT_EQ(TextAt(l, L"Ratio"), L"2.000,2.000,1.000");
  EXPECT_EQ(TextAt(l, L"Object_ID"), Id(light));
  // The matrix runs row by row and, unlike the centre point, keeps the insertion's z of 50. The x
  // and y shifts are 100 - 100 and 200 - 200, both 0.
  EXPECT_EQ(TextAt(l, L"Matrix3d"), L"2 0 0 0 0 2 0 0 0 0 1 50 0 0 0 1 ");
  IXMLDOMElementPtr s = elec->selectSingleNode(L"QRN_BLOCK_SWITCH");
  ASSERT_TRUE(s);
  // Without an attribute the Type element is still written, only empty.
  EXPECT_EQ(TextAt(s, L"Type"), L"");
  EXPECT_EQ(TextAt(s, L"Center_point"), L"200.000,200.000,1200.000");
  EXPECT_EQ(TextAt(s, L"Object_ID"), Id(sw));
  IXMLDOMElementPtr k = elec->selectSingleNode(L"QRN_BLOCK_SOCKET");
  ASSERT_TRUE(k);
  EXPECT_EQ(TextAt(k, L"Center_point"), L"400.000,400.000,300.000");
  EXPECT_EQ(TextAt(k, L"Object_ID"), Id(socket));
  IXMLDOMElementPtr desk = x.Content(kCategoryBlocks)->selectSingleNode(L"QRN_BLOCK");
  ASSERT_TRUE(desk);
  EXPECT_EQ(TextAt(desk, L"@name"), L"桌子");
  EXPECT_EQ(TextAt(desk, L"Block_3D"), L"DESK");

  // A light in a configuration without QRN_BLOCK_LIGHT is not written,
  // even though its block is listed.
  Export unlisted(L"[岚峤图块]\n灯具 LAMP\n");
  WriteAll(unlisted, d.db());
  EXPECT_FALSE(IsContentFilled(unlisted.buffers.Get(kCategoryBlocks)));
  EXPECT_FALSE(IsContentFilled(unlisted.buffers.Get(kCategoryElectrical)));
}

// The block stands at (1000, 0, 0) turned by 30°, and the export turns everything by another 90°.
// The centre therefore moves to (0, 1000, 0).
TEST(BlockWriters, RotatedReferenceKeepsItsRotationWhileTheMatrixCombines) {
  Drawing d;
  AddReference(d, L"DESK", {1000, 0, 0}, kPi / 6, {}, nullptr);
  Export x;
  const AcGeMatrix3d turn = AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis);
  WriteAll(x, d.db(), turn);
  IXMLDOMElementPtr desk = x.Content(kCategoryBlocks)->selectSingleNode(L"QRN_BLOCK");
  ASSERT_TRUE(desk);
  EXPECT_EQ(TextAt(desk, L"Center_point"), L"0.000,1000.000,0.000");
  TAcDbObjectPtr<AcDbBlockReference> ref(ModelSpaceIds(d.db())[0]);
  // The export's transform stands on the left, so the block is first placed in its drawing and
  // then moved with it. The other order would turn the block about its own origin before placing
  // it.
  EXPECT_EQ(TextAt(desk, L"Matrix3d"), FormatMatrixText(turn * ref->blockTransform()).str());
  // The combined rotation is 120 degrees: cos -0.5 times the scale 2.
  EXPECT_EQ(TextAt(desk, L"Matrix3d").substr(0, 3), L"-1 ");
  // Numbers are written without trailing zeros and each is followed by a blank, the last one too.
  EXPECT_EQ(FormatMatrixText(AcGeMatrix3d::translation({-500, -200, 0.125})),
            L"1 0 0 -500 0 1 0 -200 0 0 1 0.125 0 0 0 1 ");
}

// The angle written is the reference's own, pi / 6 or about 0.524. With the transform's quarter
// turn added it would be about 2.094.
TEST(BlockWriters, RotationOfASingleReference) {
  Drawing d;
  AddReference(d, L"LAMP", {0, 0, 0}, kPi / 6, {{L"light", L"T"}}, nullptr);
  Export x;
  WriteAll(x, d.db(), AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis));
  IXMLDOMElementPtr l = x.Content(kCategoryElectrical)->selectSingleNode(L"QRN_BLOCK_LIGHT");
  ASSERT_TRUE(l);
  EXPECT_EQ(TextAt(l, L"RotateAngle"), L"0.524");
}

// Entities whose numbers are not finite stay out of the model file, each
// said (drawings holding them are refused when read, so they can only come
// from code).
TEST(EntityWriters, EntitiesWithNumbersNotFiniteAreNotExported) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  struct Case {
    double x0, y0, x1, y1, height;
  } walls[] = {
      {0, 0, 6000, 0, 3000},  // the one written
      {nan, 0, 6000, 0, 3000},
      {0, 0, 6000, -inf, 3000},
      {0, 0, 6000, 6000, inf},
  };
  Drawing d;
  for (const Case& w : walls) d.Add(NewWall({w.x0, w.y0}, {w.x1, w.y1}, w.height));
  // Set up before the export so that the messages written during it are caught.
  CapturedConsole console;
  Export x;
  WriteAll(x, d.db());
  auto written = x.Content(kCategoryArchitecture)->selectNodes(L"QRN_WALL");
  ASSERT_EQ(written->Getlength(), 1);
  EXPECT_EQ(TextAt(IXMLDOMElementPtr(written->Getitem(0)), L"Baseline/Start_point"), L"0.000000,0.000000,0.000000");
  EXPECT_FALSE(HoldsNonFiniteNumber(x.buffers.Get(kCategoryArchitecture)));
  size_t said = 0;
  // Stepping on by one after each hit keeps find from returning the same message again. Three are
  // expected, one for each wall left out.
  for (size_t at = 0; (at = console.Text().find(L"\nQRN_WALL 对象的数值无效，未导出。", at)) != std::wstring::npos; ++at) ++said;
  EXPECT_EQ(said, 3u) << win::Utf8FromWide(console.Text());

  // Names are no numbers: rooms so named are written.
  Drawing named;
  // The names are spelled just like printf's numbers, so a plain search of the whole element text
  // would refuse these rooms. All three must be written, without a message.
  for (const wchar_t* name : {L"nan", L"Room inf", L"-inf"}) {
    auto* room = new TDbSpace();
    QZGePoly2D outline;
    outline.AppendNode({0, 0}), outline.AppendNode({4000, 0}), outline.AppendNode({4000, 3000});
    outline.SetClosed();
    room->SetOutline(outline, {0, 0, 1});
    room->SetName(name);
    named.Add(room);
  }
  CapturedConsole roomConsole;
  Export rooms;
  WriteAll(rooms, named.db());
  EXPECT_EQ(rooms.Content(kCategoryArchitecture)->selectNodes(L"QRN_SPACE")->Getlength(), 3);
  EXPECT_EQ(roomConsole.Text().find(L"QRN_SPACE"), std::wstring::npos) << win::Utf8FromWide(roomConsole.Text());
}

// A word counts only when it stands alone between tags, commas or blanks, with or without a minus
// sign. That leaves out Info, banana and infinite, which merely contain the letters.
TEST(ModelFileText, NumbersNotFiniteAreFoundAsPrintfSpellsThem) {
  struct Case {
    const wchar_t* text;
    bool found;
  } cases[] = {
      {L"<a>nan</a>", true},        {L"<a>-nan,0,0</a>", true},  {L"<a>1,inf,2</a>", true},
      {L"<a>1,2,-inf</a>", true},   {L"<a> nan </a>", true},     {L"<a>1 2 inf 3</a>", true},
      {L"<a>Info</a>", false},      {L"<a>banana</a>", false},   {L"<a>infinite</a>", false},
      {L"<a name=\"nano\"/>", false}, {L"<a>1.5,2,3</a>", false}, {L"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HoldsNonFiniteNumber(c.text), c.found) << win::Utf8FromWide(c.text);
}

// A floor is dropped when its elevation or its height is not finite. The last case has two finite
// values whose sum, 2e308, is beyond the range of a double; it must still be listed, and the table
// may hold no inf.
TEST(ModelFileText, FloorsWhoseLevelsAreNotFiniteAreLeftOutOfTheFloorTable) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double elevation, height;
    bool written;
  } cases[] = {
      {0, 3000, true}, {inf, 3000, false}, {3000, std::nan(""), false}, {-inf, -inf, false}, {1e308, 1e308, true},
  };
  std::vector<ModelFloor> floors;
  int number = 0;
  for (const Case& c : cases) {
    ModelFloor f;
    f.number = ++number;
    f.collection = 1;
    f.elevation = c.elevation;
    f.height = c.height;
    floors.push_back(f);
  }
  const std::string table = win::Utf8FromWide(std::wstring(XmlFloorTable(floors)));
  EXPECT_FALSE(HoldsNonFiniteNumber(XmlFloorTable(floors)));
  // Counts again from the start, so that each case meets the number its floor was given above,
  // left-out floors included.
  number = 0;
  for (const Case& c : cases) {
    // The blanks and the closing tag are part of the search, so a number is matched whole and only
    // as a floor number.
    const std::string num = "> " + std::to_string(++number) + " </Floor_Num>";
    EXPECT_EQ(table.find(num) != std::string::npos, c.written) << num;
  }
}
