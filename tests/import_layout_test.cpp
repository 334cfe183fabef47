// After the reader: axis copies, floors side by side in named frames, and
// the fix-ups of corner windows, handrails and wells.
#include "common/xdata.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "import/import_layout.h"
#include "import_fixture.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "kernel/dbcornerwin.h"
#include "kernel/dbfloorrect.h"
#include "kernel/dbopening.h"
#include "kernel/dbrail.h"
#include "utility/dbwell.h"

using namespace importtest;

namespace {
class Layout : public ImportTest {
 protected:
  // The layer is set before the line goes into the drawing; afterwards the tests reach it by its
  // id alone.
  AcDbObjectId AddLine(double x0, double y0, double x1, double y1, const wchar_t* layer = nullptr) {
    auto* line = new AcDbLine(AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y1, 0));
    if (layer) line->setLayer(InitLayer(layer, 1));
    return QrnExport::AddToCurrentSpace(line, true, false);
  }
  AcDbObjectId Add(AcDbEntity* entity) { return QrnExport::AddToCurrentSpace(entity, true, false); }
  // The ids keep their order, which the tests rely on when they index entities. The floor numbers
  // are a set, so they are sorted and free of duplicates.
  FloorRecord Record(std::vector<AcDbObjectId> ids, std::set<int> numbers, double height = 3000.0) {
    FloorRecord r;
    for (AcDbObjectId id : ids) r.entities.Append(id);
    r.floorNumbers = std::move(numbers);
    r.height = height;
    return r;
  }
  // When the line cannot be opened the result is the origin, which some tests expect, so the
  // failed expectation is what reveals the error.
  AcGePoint3d LineStart(AcDbObjectId id) {
    AcDbLine* line = nullptr;
    EXPECT_EQ(acdbOpenObject(line, id, AcDb::kForRead), Acad::eOk);
    AcGePoint3d p = line ? line->startPoint() : AcGePoint3d();
    if (line) line->close();
    return p;
  }
  // The one text of an application's extended data on an entity.
  std::wstring XDataText(AcDbObjectId id, const wchar_t* app) {
    // The chain starts with the application name, followed by the data. Only a chain with exactly
    // one string (1000) after the name gives its text; anything longer or of another type reads as
    // (none), which is how leftovers of an earlier write would show.
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) return L"(cannot open)";
    resbuf* data = entity->xData(app);
    entity->close();
    std::wstring text = L"(none)";
    if (data && data->rbnext && data->rbnext->restype == 1000 && !data->rbnext->rbnext)
      text = data->rbnext->resval.rstring;
    // The chain belongs to the caller, so the text is copied out before it is released.
    acutRelRb(data);
    return text;
  }
  int AxisEntities(const FloorRecord& r) {
    int n = 0;
    for (int i = 0; i < r.entities.Length(); ++i)
      if (GetEntityLayerName(r.entities[i]).CompareNoCase(LAY_AXIS) == 0) ++n;
    return n;
  }
};
}  // namespace

TEST(FloorFrame, Names) {
  struct Case {
    std::set<int> numbers;
    const wchar_t* name;
  };
  // Only the lowest and highest numbers make the name: -1 and 2 give 地下1-2层 although 1 is missing.
  // Zero alone counts as below ground but not as the start of a range. The last case is the
  // smallest int, whose positive value 2147483648 does not fit an int, so the sign cannot simply
  // be turned.
  const Case cases[] = {{{-2, -1}, L"地下2-地下1层"}, {{1, 2, 3}, L"1-3层"}, {{-1, 2}, L"地下1-2层"},
                        {{0}, L"地下0层"},           {{0, 1}, L"0-1层"},  {{3}, L"3层"},
                        {{-3}, L"地下3层"},          {{-2147483647 - 1}, L"地下2147483648层"}};
  for (const Case& c : cases) EXPECT_EQ(FloorFrameName(c.numbers), c.name);
}

TEST_F(Layout, FloorsStandSideBySideInFrames) {
  std::vector<FloorRecord> records;
  // The widest floor, 30000 by 8000, sets the size of every frame, also that of the small third
  // floor.
  records.push_back(Record({AddLine(0, 0, 30000, 8000)}, {1}, 3300));
  records.push_back(Record({}, {2}));
  records.push_back(Record({AddLine(5000, 1000, 6000, 2000)}, {3, 4, 5}));
  AcDbObjectId third = records[2].entities[0];
  LayoutImportedFloors(records);
  EXPECT_TRUE(LineStart(records[0].entities[0]) == AcGePoint3d(0, 0, 0));
  // The line started at 5000 and moved by 40000. The empty second record took no step; otherwise
  // it would stand at 85000.
  EXPECT_TRUE(LineStart(third) == AcGePoint3d(45000, 1000, 0));  // one step of W + 10000: 40000
  auto frames = ModelSpaceOf(L"QRN_FLOORRECT");
  ASSERT_EQ(frames.size(), 2u);  // the empty record has none
  struct Expect {
    double cx;
    const wchar_t* name;
    double floorHeight;
    double baseX;  // where the file's origin of the floor now stands
  };
  // The first centre is half of 30000 and the second lies 40000 further on. Frames are 1000 larger
  // on each side than the floors' common extent, hence 32000 by 10000.
  const Expect expects[] = {{15000, L"1层", 3300, 0}, {55000, L"3-5层", 3000, 40000}};
  for (size_t i = 0; i < 2; ++i) {
    TDbFloorRect* frame = nullptr;
    ASSERT_EQ(acdbOpenObject(frame, frames[i], AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(frame->GetCenterPoint() == TADSGePoint3d(expects[i].cx, 4000, 0));
    EXPECT_DOUBLE_EQ(frame->GetWidth(), 32000.0);
    EXPECT_DOUBLE_EQ(frame->GetHeight(), 10000.0);
    EXPECT_TRUE(frame->GetLowLeft() == TADSGePoint3d(expects[i].cx - 16000, -1000, 0));
    EXPECT_EQ(frame->GetName(), expects[i].name);
    // TFloor exports the floor from its base point, as the file had it.
    EXPECT_TRUE(frame->GetBasePoint() == TADSGePoint3d(expects[i].baseX, 0, 0));
    EXPECT_DOUBLE_EQ(frame->GetFloorHeight(), expects[i].floorHeight);
    EXPECT_TRUE(frame->GetShowName());
    EXPECT_DOUBLE_EQ(frame->GetTextHeight(), 5.0);
    EXPECT_EQ(frame->layerId(), InitLayer(LAY_FLOOR_RECT, 1));
    frame->close();
  }
  // The frame is not one of the record's entities.
  EXPECT_EQ(records[0].entities.Length(), 1);
}

TEST_F(Layout, AnEmptyFirstRecordStillCountsItsPlace) {
  std::vector<FloorRecord> records;
  records.push_back(Record({}, {1}));
  records.push_back(Record({AddLine(0, 0, 1000, 0)}, {2}));
  LayoutImportedFloors(records);
  // One step is the width of 1000 plus 10000. The first place is kept even for an empty record,
  // unlike that of an empty record further on, which takes no step.
  EXPECT_TRUE(LineStart(records[1].entities[0]) == AcGePoint3d(11000, 0, 0));
  EXPECT_EQ(ModelSpaceOf(L"QRN_FLOORRECT").size(), 1u);
}

TEST_F(Layout, AxesAreCopiedToFloorsWithout) {
  std::vector<FloorRecord> records;
  records.push_back(Record({AddLine(0, 0, 100, 0)}, {1}));
  // The only floor with an axis, which is therefore the source. Its second line is on another
  // layer and must not be copied.
  records.push_back(Record({AddLine(0, 0, 0, 9000, LAY_AXIS), AddLine(0, 0, 5, 5)}, {2}));
  records.push_back(Record({AddLine(0, 0, 100, 0)}, {3}));
  PropagateFloorAxes(records);
  EXPECT_EQ(records[0].entities.Length(), 2);
  EXPECT_EQ(AxisEntities(records[0]), 1);
  EXPECT_EQ(AxisEntities(records[1]), 1);  // the source keeps its own only
  EXPECT_EQ(records[1].entities.Length(), 2);
  EXPECT_EQ(AxisEntities(records[2]), 1);
  // The copy is an object of its own, appended after the floor's own entities, so that the layout
  // can move each floor separately.
  EXPECT_NE(records[0].entities[1].GetObjectId(), records[1].entities[0].GetObjectId());
  EXPECT_TRUE(LineStart(records[2].entities[1]) == AcGePoint3d(0, 0, 0));  // copies stand where the source does
  size_t lines = ModelSpace().size();

  // Every record with axes, or none: nothing is copied.
  PropagateFloorAxes(records);
  std::vector<FloorRecord> none;
  none.push_back(Record({AddLine(0, 0, 1, 1)}, {1}));
  none.push_back(Record({AddLine(0, 0, 1, 1)}, {2}));
  PropagateFloorAxes(none);
  // The two lines are those just added for the second list; neither call made a copy.
  EXPECT_EQ(ModelSpace().size(), lines + 2);
}

TEST_F(Layout, ExtendedDataTextReplacesTheApplicationsData) {
  AcDbObjectId line = AddLine(0, 0, 1, 1);
  // The application is not registered by the test, so the function has to see to that itself.
  EXPECT_TRUE(SetAppXDataString(line, L"QZ-TEST", L"one"));
  EXPECT_TRUE(SetAppXDataString(line, L"QZ-TEST", L"two"));
  EXPECT_EQ(XDataText(line, L"QZ-TEST"), L"two");
  EXPECT_FALSE(SetAppXDataString(AcDbObjectId(), L"QZ-TEST", L"x"));
}

// A block's mark is the string right after the application name; a cable's
// items are every string, wherever they stand.
TEST_F(Layout, ExtendedDataReadersReadWhatTheirMarksHold) {
  AcDbObjectId line = AddLine(0, 0, 1, 1);
  // Extended data can only be attached under a registered application name.
  acdbRegApp(L"QZ-TEST");
  // Name, integer 5, then the strings T and W1. The integer stands between the name and the first
  // string, which is what separates the readers.
  resbuf* chain = acutNewRb(1001);
  chain->resval.rstring = acutNewString(L"QZ-TEST");
  chain->rbnext = acutNewRb(1070);
  chain->rbnext->resval.rint = 5;
  chain->rbnext->rbnext = acutNewRb(1000);
  chain->rbnext->rbnext->resval.rstring = acutNewString(L"T");
  chain->rbnext->rbnext->rbnext = acutNewRb(1000);
  chain->rbnext->rbnext->rbnext->resval.rstring = acutNewString(L"W1");
  {
    // The block closes the entity at its end, so that the readers below can open it again.
    AcDbObjectPointer<AcDbEntity> entity(line, AcDb::kForWrite);
    ASSERT_EQ(entity.openStatus(), Acad::eOk);
    entity->setXData(chain);
  }
  acutRelRb(chain);

  auto blockMark = [&](const wchar_t* app) {
    AcDbObjectPointer<AcDbEntity> entity(line, AcDb::kForRead);
    return std::wstring(GetXDataString(entity.object(), app).GetString());
  };
  CString first;
  std::vector<CString> all;
  // The item right after the name is an integer, so there is no mark, although strings follow.
  EXPECT_EQ(blockMark(L"QZ-TEST"), L"");
  ReadXDataString(line, first, L"QZ-TEST");
  EXPECT_EQ(first, L"T");
  ReadXDataStrings(line, all, L"QZ-TEST");
  EXPECT_EQ(all, (std::vector<CString>{L"T", L"W1"}));

  // Written by the import, both read the one text.
  ASSERT_TRUE(SetAppXDataString(line, L"QZ-TEST", L"one"));
  EXPECT_EQ(blockMark(L"QZ-TEST"), L"one");
  ReadXDataString(line, first, L"QZ-TEST");
  EXPECT_EQ(first, L"one");
  // No data of that application, or no object: empty.
  EXPECT_EQ(blockMark(L"QZ-OTHER"), L"");
  // The vector still holds two texts from the earlier call, so this also shows that it is cleared
  // when there is no object.
  ReadXDataStrings(AcDbObjectId(), all, L"QZ-TEST");
  EXPECT_TRUE(all.empty());
}

TEST_F(Layout, FixupsLinkCornerWindowsAddRailsAndKeepWellRadii) {
  // No file is read: the test fills in by hand the ids, links and floor records that the fix-ups
  // work from.
  CXMLDOMFile reader;
  AcDbObjectId wallA = Add(new TDbWall()), wallB = Add(new TDbWall());
  AcDbObjectId linked = Add(new TDbCornerWin()), unlinked = Add(new TDbCornerWin());
  auto* handrail = new TDbHandRail();
  QZGePoly2D path;
  path.AppendNode(TADSGePoint3d(0, 0, 0));
  path.AppendNode(TADSGePoint3d(5000, 0, 0));
  handrail->SetOutline(path, handrail->GetNormal());
  handrail->SetWidth(200);
  handrail->SetHeight(1100);
  handrail->SetThickness(50);
  AcDbObjectId rail = Add(handrail);
  auto* well = new TDbWell();
  well->SetRadius(600);
  AcDbObjectId wellId = Add(well);
  reader.RecordEntity(1000, wallA, {});
  reader.RecordEntity(2000, wallB, {});
  // The links are in reverse order of creation, so the window must follow the order of its list.
  // The next window lists three ids and gets no link at all, although two of them are walls.
  reader.RecordEntity(3000, linked, {2000, 1000});
  reader.RecordEntity(4000, unlinked, {1000, 2000, 9000});
  reader.RecordEntity(5000, rail, {});
  reader.RecordEntity(6000, wellId, {});
  reader.FloorRecords().push_back(Record({wallA}, {1}));
  reader.FloorRecords().push_back(Record({rail}, {2}));
  size_t before = ModelSpace().size();

  FixupImportedEntities(reader);

  TDbCornerWin* window = nullptr;
  ASSERT_EQ(acdbOpenObject(window, linked, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(window->GetWallLink(0), wallB);
  EXPECT_EQ(window->GetWallLink(1), wallA);
  // Recomputed once, not once per link.
  EXPECT_EQ(window->GetRecomputeCount(), 1);
  window->close();
  ASSERT_EQ(acdbOpenObject(window, unlinked, AcDb::kForRead), Acad::eOk);
  EXPECT_TRUE(window->GetWallLink(0).isNull());
  EXPECT_EQ(window->GetRecomputeCount(), 1);  // recomputed all the same
  window->close();

  auto rails = ModelSpaceOf(L"QRN_RAIL");
  ASSERT_EQ(rails.size(), 1u);
  EXPECT_EQ(ModelSpace().size(), before + 1);  // the post's square is in the block only
  TDbRail* r = nullptr;
  ASSERT_EQ(acdbOpenObject(r, rails[0], AcDb::kForRead), Acad::eOk);
  EXPECT_DOUBLE_EQ(r->GetInitDist(), 100.0);
  EXPECT_DOUBLE_EQ(r->GetUnitWidth(), 500.0);
  EXPECT_EQ(r->GetLeftAlign(), 1);
  EXPECT_EQ(r->GetAutoExpand(), 1);
  EXPECT_EQ(r->GetHas2D(), 0);
  EXPECT_EQ(r->GetHas3D(), 1);
  QZGePoly2D railPath;
  EXPECT_TRUE(r->GetOutline(railPath));
  // The rail runs along the handrail's own path.
  EXPECT_TRUE(railPath == path);
  EXPECT_EQ(r->layerId(), InitLayer(LAY_RAIL, 1));
  AcDbObjectId block = r->GetUnitId();
  r->close();
  AcDbBlockTableRecord* unit = nullptr;
  ASSERT_EQ(acdbOpenObject(unit, block, AcDb::kForRead), Acad::eOk);
  // A leading star marks an anonymous block.
  EXPECT_EQ(unit->getName()[0], L'*');
  auto inBlock = unit->entityIds();
  unit->close();
  ASSERT_EQ(inBlock.size(), 1u);
  AcDbPolyline* square = nullptr;
  ASSERT_EQ(acdbOpenObject(square, inBlock[0], AcDb::kForRead), Acad::eOk);
  EXPECT_TRUE(square->isClosed());
  // The post is 1050 high: the handrail's height of 1100 less its thickness of 50.
  EXPECT_DOUBLE_EQ(square->thickness(), 1050.0);
  ASSERT_EQ(square->numVerts(), 4u);
  const double corners[4][2] = {{50, 50}, {50, -50}, {-50, -50}, {-50, 50}};  // side 100 round the base
  for (unsigned i = 0; i < 4; ++i) {
    AcGePoint2d p;
    square->getPointAt(i, p);
    EXPECT_NEAR(p.x, corners[i][0], 1e-9);
    EXPECT_NEAR(p.y, corners[i][1], 1e-9);
  }
  square->close();
  // The rail joins the record of its handrail.
  ASSERT_EQ(reader.FloorRecords()[1].entities.Length(), 2);
  EXPECT_EQ(reader.FloorRecords()[1].entities[1].GetObjectId(), rails[0]);
  EXPECT_EQ(reader.FloorRecords()[0].entities.Length(), 1);
  // The radius of 600 is kept as text with two decimals.
  EXPECT_EQ(XDataText(wellId, L"QZ-WELL-RADIUS"), L"600.00");
}

// Walls take the openings they name that they hold; a corner window links
// only walls, not the room that a stale id of another drawing names.
TEST_F(Layout, FixupsPutOpeningsIntoTheirWallsAndLinkCornerWindowsToWallsOnly) {
  CXMLDOMFile reader;
  auto* w = new TDbWall();
  w->GetWallData().SetPoints(TADSGePoint3d(0, 0, 0), TADSGePoint3d(6000, 0, 0));
  AcDbObjectId wall = Add(w);
  auto opening = [&](double x, double y) {
    auto* o = new TDbOpening();
    o->SetPosition(TADSGePoint3d(x, y, 900));
    o->GetOpeningData().SetWidth(900);
    return Add(o);
  };
  // One opening on the wall's axis, one 5000 beside it, and one on the axis that the wall does not
  // name.
  AcDbObjectId inWall = opening(3000, 0), away = opening(3000, 5000), unnamed = opening(1000, 0);
  AcDbObjectId room = Add(new TDbSpace()), window = Add(new TDbCornerWin());
  reader.RecordEntity(1000, wall, {2000, 3000, 0});  // 0: a link the export left empty
  reader.RecordEntity(2000, inWall, {});
  reader.RecordEntity(3000, away, {});
  reader.RecordEntity(4000, unnamed, {});
  reader.RecordEntity(5000, room, {});
  reader.RecordEntity(6000, window, {1000, 5000});

  FixupImportedEntities(reader);

  // The message counts one opening that is not on its wall. The empty link 0 and the unnamed
  // opening are not counted.
  EXPECT_NE(Out().find("\n门窗洞口 1 个不在所在的墙上，未插入墙中。"), std::string::npos) << Out();
  TDbWall* host = nullptr;
  ASSERT_EQ(acdbOpenObject(host, wall, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(host->GetOpenings(), std::vector<AcDbObjectId>{inWall});
  host->close();
  // The link is kept on both sides, so the openings are checked as well as the wall's list. An
  // opening that lies on the wall but is not named stays without one.
  for (const auto& [id, expected] : {std::pair{inWall, wall}, std::pair{away, AcDbObjectId()},
                                     std::pair{unnamed, AcDbObjectId()}}) {
    TDbOpening* o = nullptr;
    ASSERT_EQ(acdbOpenObject(o, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(o->GetWallId(), expected);
    o->close();
  }
  TDbCornerWin* corner = nullptr;
  ASSERT_EQ(acdbOpenObject(corner, window, AcDb::kForRead), Acad::eOk);
  // With two ids the wall is linked in its place, and the place of the room stays null.
  EXPECT_EQ(corner->GetWallLink(0), wall);
  EXPECT_TRUE(corner->GetWallLink(1).isNull());
  corner->close();
}
