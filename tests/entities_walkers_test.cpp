// The drawing walkers: model space, floor rectangles and pick sets, with
// nested and circular external references, on drawing files.
#include <gtest/gtest.h>

#include <numbers>

#include "entities_support.h"
#include "export/drawing_walkers.h"
#include "host/aced.h"
#include "kernel/dbarch.h"
#include "kernel/selection.h"
#include "modelfile/model_names.h"
#include "support/host_run.h"

using namespace qztest;

namespace {
constexpr double kPi = std::numbers::pi;
// Each bracketed line opens a section, and the lines below it pair a display name with an
// identifier. QRN_WALL and QRN_AXIS_CURVE are also the element names the tests look up in the
// exported XML.
const wchar_t* kConfig = L"[岚峤建筑专业对象]\n墙 QRN_WALL\n[岚峤轴网信息]\n轴线 QRN_AXIS_CURVE\n[岚峤图块]\n桌子 DESK\n";

// One export's state: the context the walkers work with and the category buffers they write to.
// Using the same Export for several walks carries both from one drawing to the next.
struct Export {
  TXmlExportContext dialog;
  TContentCategories buffers;
  Export() {
    dialog.m_config.Parse(kConfig);
    InitContentCategories(buffers);
  }
  IXMLDOMNodeListPtr Elements(const wchar_t* category, const wchar_t* name) const {
    // A buffer holds a Content element that is still open, so the end tag is added here to make
    // the text parse.
    return LoadElement(buffers.Get(category).str() + L"</Content>")->selectNodes(name);
  }
  // Joins the start points in document order, each followed by a semicolon, so one string
  // comparison checks the count, order and coordinates together.
  std::wstring Starts(const wchar_t* category = kCategoryArchitecture, const wchar_t* name = L"QRN_WALL") const {
    std::wstring out;
    auto list = Elements(category, name);
    for (long i = 0; i < list->Getlength(); ++i) {
      IXMLDOMElementPtr e = list->Getitem(i);
      // Walls keep their start under Baseline and other elements under Position. Comparing with a
      // wstring compares the characters, not the two pointers.
      out += TextAt(e, name == std::wstring(L"QRN_WALL") ? L"Baseline/Start_point" : L"Position/Start_Point") + L";";
    }
    return out;
  }
};

// The caller gets an open wall that no database owns yet; Drawing::Add appends and closes it.
TDbWall* NewWall(TADSGePoint3d s, TADSGePoint3d e, double width = 100.0) {
  auto* wall = new TDbWall();
  wall->GetWallData().SetPoints(s, e);
  wall->GetWallData().SetWidth(0, width), wall->GetWallData().SetWidth(1, width);
  return wall;
}

// A drawing file holding walls from the given start points (1000 long
// along x) and references to other drawings.
void SaveDrawing(const std::wstring& path, std::vector<TADSGePoint3d> walls,
                 std::vector<std::tuple<const wchar_t*, std::wstring, AcGeMatrix3d>> xrefs = {}) {
  // This drawing is the working database until the function returns, then the previous one is
  // restored, so a test may call this while its own Drawing is alive.
  Drawing d;
  for (const TADSGePoint3d& s : walls) d.Add(NewWall(s, s + TADSGePoint3d(1000, 0, 0)));
  // References follow the walls in model space, which is why the expected strings list a drawing's
  // own walls before those of its references.
  for (auto& [name, saved, placement] : xrefs) d.AddXref(name, saved, placement);
  // A failed ASSERT leaves this helper but not the test that called it.
  ASSERT_TRUE(d.SaveAs(path));
}
}  // namespace

TEST(DrawingWalkers, NestedReferencesAreFoundBesideTheirHostAndComposeTheirTransforms) {
  TempFolder folder;
  CapturedConsole console;
  // host -> a (attached from another folder, moved by 1000 in x) -> b
  // (turned by 90 degrees).
  SaveDrawing(folder.File("b.dwg"), {{0, 0, 0}});
  SaveDrawing(folder.File("a.dwg"), {{0, 500, 0}},
              {{L"b", L"b.dwg", AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis)}});
  // The saved path points to a folder the test does not create, so a.dwg has to be found by its
  // file name in the folder given to the walker.
  SaveDrawing(folder.File("host.dwg"), {{0, 0, 0}},
              {{L"a", L"D:\\elsewhere\\a.dwg", AcGeMatrix3d::translation({1000, 0, 0})}});
  auto host = ReadDrawing(folder.File("host.dwg"));
  ASSERT_TRUE(host);
  Export x;
  WriteModelSpaceXml(x.dialog, host.get(), {AcGeMatrix3d::translation({-10, -20, 0})}, folder.Folder(), x.buffers,
                     L"host.dwg", 3000.0);
  // The host wall moves by (-10,-20). The wall of a goes from (0,500) to (1000,500), then to
  // (990,480). The wall of b starts at the origin, which the turn leaves in place, so it ends at
  // (990,-20).
  EXPECT_EQ(x.Starts(),
            L"-10.000000,-20.000000,0.000000;990.000000,480.000000,0.000000;990.000000,-20.000000,0.000000;");
  EXPECT_TRUE(console.Text().empty()) << win::Utf8FromWide(console.Text());
  // Each nested drawing must leave the stack again, or a later walk with the same context would
  // start inside an old chain.
  EXPECT_TRUE(x.dialog.m_walkStack.empty());
}

TEST(DrawingWalkers, CircularAndUnreadableReferencesAreNamedAndSkipped) {
  TempFolder folder;
  CapturedConsole console;
  // a -> b -> a, and a -> missing
  SaveDrawing(folder.File("a.dwg"), {{0, 0, 0}},
              {{L"b", L"b.dwg", AcGeMatrix3d::translation({0, 1000, 0})}, {L"missing", L"missing.dwg", AcGeMatrix3d()}});
  SaveDrawing(folder.File("b.dwg"), {{0, 0, 0}}, {{L"a", L"a.dwg", AcGeMatrix3d::translation({0, 1000, 0})}});
  auto a = ReadDrawing(folder.File("a.dwg"));
  ASSERT_TRUE(a);
  Export x;
  WriteModelSpaceXml(x.dialog, a.get(), {AcGeMatrix3d()}, folder.Folder(), x.buffers, L"a.dwg", 3000.0);
  // The wall of b is raised by 1000. Entering a.dwg a second time through b would add a third
  // start at y 2000.
  EXPECT_EQ(x.Starts(), L"0.000000,0.000000,0.000000;0.000000,1000.000000,0.000000;");
  const std::string out = win::Utf8FromWide(console.Text());
  EXPECT_EQ(CountOf(out, "引用了正在导出的图形"), 1u) << out;
  EXPECT_NE(out.find("a.dwg 引用了正在导出的图形"), std::string::npos) << out;
  EXPECT_NE(out.find("missing.dwg 无法读取"), std::string::npos) << out;

  // A drawing that references itself.
  CapturedConsole again;
  SaveDrawing(folder.File("self.dwg"), {{5, 5, 0}}, {{L"self", L"self.dwg", AcGeMatrix3d()}});
  auto self = ReadDrawing(folder.File("self.dwg"));
  Export y;
  WriteModelSpaceXml(y.dialog, self.get(), {AcGeMatrix3d()}, folder.Folder(), y.buffers, L"self.dwg", 3000.0);
  EXPECT_EQ(y.Starts(), L"5.000000,5.000000,0.000000;");
  // The second console took over when it was created, so messages from the first half of the test
  // cannot satisfy this check.
  EXPECT_NE(win::Utf8FromWide(again.Text()).find("self.dwg 引用了正在导出的图形"), std::string::npos);
}

TEST(DrawingWalkers, RegionWalksKeepWhatLiesInsideWithinAMillionth) {
  TempFolder folder;
  // Walls 100 wide each side: extents y from s.y - 100 to s.y + 100.
  Drawing d;
  // Its y extents are 100 to 300, so the lower side lies exactly on the rectangle's edge. The
  // start prints as 100.000000 at six decimals.
  d.Add(NewWall({100.0 - 0.5e-6, 200, 0}, {900, 200, 0}));  // crosses by half a millionth: kept
  d.Add(NewWall({100.0 - 2e-6, 500, 0}, {900, 500, 0}));    // crosses by two millionths: left out
  d.Add(NewWall({300, 800, 0}, {1300.0 + 2e-6, 800, 0}));   // out on the right
  auto* desk = new AcDbBlockReference(AcGePoint3d(5000, 5000, 0), d.Block(L"DESK"));
  d.Add(desk);  // a block reference outside, tested by its own extents
  // Gives the DESK block some geometry, so that its reference has extents to test.
  d.Add(new AcDbLine(AcGePoint3d(5000, 5000, 0), AcGePoint3d(5001, 5001, 0)), L"DESK");
  // The first wall spans x 300 to 1300 and y 200 to 400, ending exactly on the right edge, and is
  // kept; the second lies far outside.
  SaveDrawing(folder.File("part.dwg"), {{300, 300, 0}, {3000, 3000, 0}});
  d.AddXref(L"part", L"part.dwg", AcGeMatrix3d());  // entered; its walls tested alike
  ASSERT_TRUE(d.SaveAs(folder.File("floor.dwg")));
  auto floor = ReadDrawing(folder.File("floor.dwg"));
  Export x;
  WriteModelSpaceRegionXml(x.dialog, floor.get(), {AcGeMatrix3d()}, folder.Folder(), AcGePoint3d(100, 100, 0),
                           AcGePoint3d(1300, 1000, 0), x.buffers, L"floor.dwg", 3000.0);
  EXPECT_EQ(x.Starts(), L"100.000000,200.000000,0.000000;300.000000,300.000000,0.000000;");
  EXPECT_FALSE(IsContentFilled(x.buffers.Get(kCategoryBlocks)));
  // The same rectangle moved with the stack's transform.
  Export moved;
  // The rectangle applies after the transform: x 100 to 1300 becomes 0 to 1200 and y 100 to 1000
  // becomes 0 to 900, so the same two walls remain.
  WriteModelSpaceRegionXml(moved.dialog, floor.get(), {AcGeMatrix3d::translation({-100, -100, 0})}, folder.Folder(),
                           AcGePoint3d(0, 0, 0), AcGePoint3d(1200, 900, 0), moved.buffers, L"floor.dwg", 3000.0);
  EXPECT_EQ(moved.Elements(kCategoryArchitecture, L"QRN_WALL")->Getlength(), 2);
}

TEST(DrawingWalkers, SelectionWalkAlignsLabelsAndFindsReferencesByFileName) {
  TempFolder folder;
  CapturedConsole console;
  SaveDrawing(folder.File("grid.dwg"), {{0, 0, 0}});
  Drawing d;
  // The layer must exist before the line is put on it by name.
  d.Layer(L"AXIS");
  auto* labels = new TDbAxisLabelSet();
  labels->AddAxis(QZGeCurveSegment({1000, 0}, {1000, 9000}, 0.0, 1), 0, L"1", 1);
  AcDbObjectId labelId = d.Add(labels);
  auto* line = new AcDbLine(AcGePoint3d(1000, 0, 0), AcGePoint3d(1000, 9000, 0));
  line->setLayer(L"AXIS");
  AcDbObjectId lineId = d.Add(line);
  AcDbObjectId xref = d.AddXref(L"grid", L"X:\\attached\\there\\grid.dwg", AcGeMatrix3d::translation({0, 100, 0}));
  // Unlike the other walks, the selection walk is passed no folder; the drawing is saved beside
  // grid.dwg before it starts.
  ASSERT_TRUE(d.SaveAs(folder.File("current.dwg")));
  TPickEntSet picks;
  // The line is picked before its label set and still has to get the label, so pick order must not
  // decide the labelling.
  picks.Append(lineId);
  picks.Append(labelId);
  picks.Append(xref);
  Export x;
  WriteSelectionXml(x.dialog, picks, x.buffers, AcGePoint3d(1000, 1000, 0));
  auto curves = x.Elements(kCategoryAxisGrid, L"QRN_AXIS_CURVE");
  ASSERT_EQ(curves->Getlength(), 1);
  EXPECT_EQ(TextAt(IXMLDOMElementPtr(curves->Getitem(0)), L"Label"), L"1");
  EXPECT_EQ(TextAt(IXMLDOMElementPtr(curves->Getitem(0)), L"Position/Start_Point"), L"0.000000,-1000.000000,0.000000");
  // The alignment point is subtracted after the reference's own move: (0,0) becomes (0,100), then
  // (-1000,-900).
  EXPECT_EQ(x.Starts(), L"-1000.000000,-900.000000,0.000000;");
  EXPECT_FALSE(host::ProgressMeter().shown);
  EXPECT_EQ(host::ProgressMeter().label, L"正在导出...");
  // Three picks give a highest position of 2 and three updates.
  EXPECT_EQ(host::ProgressMeter().maxPos, 2);
  EXPECT_EQ(host::ProgressMeter().updates, 3);
  EXPECT_TRUE(console.Text().empty()) << win::Utf8FromWide(console.Text());
}

TEST(DrawingWalkers, LabelsOfAnEarlierFloorLabelAxesOfALaterOne) {
  TempFolder folder;
  Drawing first;
  auto* labels = new TDbAxisLabelSet();
  labels->AddAxis(QZGeCurveSegment({0, 0}, {0, 9000}, 0.0, 1), 0, L"A", 1);
  first.Add(labels);
  ASSERT_TRUE(first.SaveAs(folder.File("f1.dwg")));
  Drawing second;
  second.Layer(L"AXIS");
  // Runs opposite to the labelled segment in the first drawing; the match must not depend on
  // direction.
  auto* line = new AcDbLine(AcGePoint3d(0, 9000, 0), AcGePoint3d(0, 0, 0));
  line->setLayer(L"AXIS");
  second.Add(line);
  ASSERT_TRUE(second.SaveAs(folder.File("f2.dwg")));
  Export x;
  // The order matters: f1.dwg supplies the label and f2.dwg the axis. Each database is destroyed
  // at the end of its pass, so the labels kept in the context must outlive the drawing they came
  // from.
  for (const char* name : {"f1.dwg", "f2.dwg"}) {
    auto db = ReadDrawing(folder.File(name));
    ASSERT_TRUE(db);
    WriteModelSpaceXml(x.dialog, db.get(), {AcGeMatrix3d()}, folder.Folder(), x.buffers, win::WideFromUtf8(name).c_str(),
                       3000.0);
  }
  ASSERT_EQ(x.dialog.m_axisLabels.size(), 1u);
  auto curves = x.Elements(kCategoryAxisGrid, L"QRN_AXIS_CURVE");
  ASSERT_EQ(curves->Getlength(), 1);
  EXPECT_EQ(TextAt(IXMLDOMElementPtr(curves->Getitem(0)), L"Label"), L"A");
}
