/*
 * Checks how the marks left on drawing entities become cable elements in the exported XML. The
 * path runs from grouping a selection by cable name, through reading leads and path records into
 * points and bulges, to joining those points into one route; the last tests save drawings and run
 * the export on them. Small helpers build polylines and extended data and turn points into text
 * for comparison, and LaidCable supplies one complete cable to the later tests. Groups land in the
 * global g_cableGroups, so a test has to make its grouping call before it looks there.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "entities_support.h"
#include "export/cable_lay.h"
#include "export/cable_route.h"
#include "export/handoffs.h"
#include "kernel/selection.h"
#include "support/host_run.h"
#include "support/xml_query.h"
#include "utility/cablelay.h"

namespace {

using qztest::Drawing;

// A polyline vertex in plan. The bulge belongs to the segment that leaves this vertex: zero is a
// straight line, and a change of sign turns the arc to the other side.
struct V {
  double x, y, bulge;
};

// Vertices are two-dimensional, so height is given once for the whole polyline. A layer is first
// asked of the drawing and then set by name; with no layer given the polyline keeps its default.
AcDbObjectId AddPolyline(Drawing& dwg, std::initializer_list<V> vertices, double elevation = 0.0,
                         const wchar_t* layer = nullptr) {
  auto* pl = new AcDbPolyline;
  unsigned i = 0;
  for (const V& v : vertices) pl->addVertexAt(i++, AcGePoint2d(v.x, v.y), v.bulge);
  pl->setElevation(elevation);
  if (layer) {
    dwg.Layer(layer);
    pl->setLayer(layer);
  }
  return dwg.Add(pl);
}

// Builds a result buffer chain: the application name under code 1001, then one 1000 string per
// item. Extended data is replaced per application, so a second call for the same application drops
// its earlier strings and leaves those of other applications alone. A caller that wants two cable
// names on one entity must pass both in one call.
void SetStrings(AcDbObjectId id, const wchar_t* app, std::initializer_list<const wchar_t*> items) {
  acdbRegApp(app);
  resbuf* head = acutNewRb(1001);
  head->resval.rstring = acutNewString(app);
  resbuf* tail = head;
  for (const wchar_t* item : items) {
    tail->rbnext = acutNewRb(1000);
    tail = tail->rbnext;
    tail->resval.rstring = acutNewString(item);
  }
  // A failed open ends only this helper, because the assertion returns from the function it stands
  // in; the test is marked failed but its caller runs on.
  AcDbObjectPointer<AcDbEntity> e(id, AcDb::kForWrite);
  ASSERT_EQ(e.openStatus(), Acad::eOk);
  e->setXData(head);
  // The entity keeps its own copy of the data, so the chain is still ours to release.
  acutRelRb(head);
}

CString Str(const AcGePoint3d& p) {
  CString s;
  s.Format(L"%.1f,%.1f,%.1f", p.x, p.y, p.z);
  return s;
}

std::vector<CString> Points(const CableRoute& route) {
  std::vector<CString> out;
  for (const AcGePoint3d& p : route.points) out.push_back(Str(p));
  return out;
}

// Turns the literals into CString so that a comparison is by text and not by pointer.
std::vector<CString> V2(std::initializer_list<const wchar_t*> items) {
  return std::vector<CString>(items.begin(), items.end());
}

// In the table a group is opened only by an entity with a single name, and groups stand in the
// order they were opened. A shared entity joins the groups already open at once and a later one
// when it opens. With w2, W1+W2, W1, W2 picked, w2 opens the first group, giving 0, 1, 3; W1 opens
// at entity 2 and then takes in entity 1, giving 2, 1.
TEST(CableGrouping, CablesOfASelection) {
  struct Case {
    const char* what;
    std::vector<std::vector<const wchar_t*>> names;  // per entity, in selection order
    std::vector<std::vector<int>> cables;            // entity indexes per cable
  };
  const Case cases[] = {
      {"one cable of three", {{L"W1"}, {L"w1"}, {L"W1"}}, {{0, 1, 2}}},
      {"shared entity last", {{L"W1"}, {L"W2"}, {L"W1", L"W2"}}, {{0, 2}, {1, 2}}},
      // A shared piece belongs to each of its cables whatever the pick order.
      {"shared entity second", {{L"W1"}, {L"W1", L"W2"}, {L"W2"}}, {{0, 1}, {2, 1}}},
      {"shared entity first", {{L"W1", L"W2"}, {L"W2"}, {L"W1"}}, {{1, 0}, {2, 0}}},
      {"names differing in case", {{L"w2"}, {L"W1", L"W2"}, {L"W1"}, {L"W2"}}, {{0, 1, 3}, {2, 1}}},
      {"shared with a cable not picked", {{L"W1"}, {L"W1", L"W3"}}, {{0, 1}}},
      {"every entity shared", {{L"W1", L"W2"}, {L"W1", L"W2"}}, {}},
      {"unmarked entity", {{}, {L"W1"}}, {{1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawing dwg;
    CableIds ids;
    for (const auto& names : c.names) {
      ids.push_back(AddPolyline(dwg, {{0, 0, 0}, {10, 0, 0}}));
      // An entity without names stays in the id list, so the indexes in the table still fit.
      if (names.empty()) continue;
      acdbRegApp(L"CableLay_XData_Name");
      resbuf* head = acutNewRb(1001);
      head->resval.rstring = acutNewString(L"CableLay_XData_Name");
      resbuf* tail = head;
      for (const wchar_t* n : names) {
        tail->rbnext = acutNewRb(1000);
        tail = tail->rbnext;
        tail->resval.rstring = acutNewString(n);
      }
      AcDbObjectPointer<AcDbEntity> e(ids.back(), AcDb::kForWrite);
      e->setXData(head);
      acutRelRb(head);
    }
    ReadCableLayData(ids);
    // The count must match before groups are indexed below. It also shows that nothing is left in
    // the global from the previous case.
    ASSERT_EQ(g_cableGroups.size(), c.cables.size());
    for (size_t i = 0; i < c.cables.size(); ++i) {
      CableIds expected;
      for (int k : c.cables[i]) expected.push_back(ids[static_cast<size_t>(k)]);
      EXPECT_EQ(g_cableGroups[i], expected) << "cable " << i;
    }
  }
}

TEST(CableRoute, ReversedPolylineKeepsItsArcs) {
  Drawing dwg;
  AcDbPolyline pl;
  pl.addVertexAt(0, AcGePoint2d(0, 0), 0.5);
  pl.addVertexAt(1, AcGePoint2d(10, 0), 0.0);
  pl.addVertexAt(2, AcGePoint2d(20, 0), 0.0);
  pl.setElevation(7.0);
  ReverseLeadPolyline(&pl);
  ASSERT_EQ(pl.numVerts(), 3u);
  double b[3];
  AcGePoint2d p0;
  for (unsigned i = 0; i < 3; ++i) pl.getBulgeAt(i, b[i]);
  pl.getPointAt(0, p0);
  EXPECT_EQ(p0, AcGePoint2d(20, 0));
  EXPECT_DOUBLE_EQ(b[0], 0.0);
  EXPECT_DOUBLE_EQ(b[1], -0.5);
  EXPECT_DOUBLE_EQ(b[2], 0.0);
  EXPECT_DOUBLE_EQ(pl.elevation(), 7.0);
}

// A vertical point is tied to the lead's end by its plan position: (0, 0, 3000) lies over the
// first vertex and so comes before it. Read in reverse, the same four points come out backwards,
// with the vertical point last.
TEST(CableRoute, VerticalPointGoesToTheStartSide) {
  Drawing dwg;
  AcDbObjectId lead = AddPolyline(dwg, {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}});
  TDbXDataMap map;
  map.SetAt(L"VerPoint_0", 0.0, 0.0, 3000.0);
  map.SetAt(L"VerPoint_1", 0.0, 0.0, 3000.0);   // repeated: read once
  map.SetAt(L"VerPoint_2", 55.0, 5.0, 3000.0);  // in no end's plan position
  ASSERT_TRUE(WriteCableMap(lead, L"CabVerPoint", map));
  CableRoute route;
  ReadLeadPath(lead, route, false);
  EXPECT_EQ(Points(route), V2({L"0.0,0.0,3000.0", L"0.0,0.0,0.0", L"100.0,0.0,0.0", L"100.0,50.0,0.0"}));
  // The route object is reused, so this also checks that a read replaces the earlier points
  // instead of adding to them.
  ReadLeadPath(lead, route, true);
  EXPECT_EQ(Points(route), V2({L"100.0,50.0,0.0", L"100.0,0.0,0.0", L"0.0,0.0,0.0", L"0.0,0.0,3000.0"}));
  // Bulges run parallel to points, one for each, including the added vertical point.
  EXPECT_EQ(route.bulges, std::vector<double>(4, 0.0));

  CableRoute none;
  ReadLeadPath(AcDbObjectId(), none, false);
  EXPECT_TRUE(none.IsEmpty());
}

// Elevations in the records come out a thousandfold in the points: 2.0 becomes 2000. Index 0 puts
// a step from 2000 to 2500 at the first vertex, the height then holds through x = 10, and Index 2
// adds the step from 2500 to 3500 at x = 20.
TEST(CableRoute, ElevationChangeAddsAVerticalStep) {
  Drawing dwg;
  AcDbObjectId lead = AddPolyline(dwg, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
  TDbXDataMap first, second;
  first.SetAt(L"Index", 0);
  first.SetAt(L"BeSlope", 0);
  first.SetAt(L"LastEl", 2.0);
  first.SetAt(L"NewEl", 2.5);
  second.SetAt(L"Index", 2);
  second.SetAt(L"BeSlope", 0);
  second.SetAt(L"LastEl", 2.5);
  second.SetAt(L"NewEl", 3.5);
  ASSERT_TRUE(WriteCableMap(lead, L"ChangeEl_0", first));
  ASSERT_TRUE(WriteCableMap(lead, L"ChangeEl_1", second));
  CableRoute route;
  ReadLeadPath(lead, route, false);
  EXPECT_EQ(Points(route), V2({L"0.0,0.0,2000.0", L"0.0,0.0,2500.0", L"10.0,0.0,2500.0", L"20.0,0.0,2500.0",
                               L"20.0,0.0,3500.0"}));
}

// Read reversed, a lead still finds the change of the vertex it was made at.
TEST(CableRoute, ReversedLeadKeepsItsElevationChange) {
  Drawing dwg;
  AcDbObjectId lead = AddPolyline(dwg, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
  TDbXDataMap change;
  // Index 1 is the vertex (10, 0) in drawn order. Counted from the other end it would be (20, 0),
  // so a step at x = 10 tells the two apart.
  change.SetAt(L"Index", 1);
  change.SetAt(L"BeSlope", 0);
  change.SetAt(L"LastEl", 2.0);
  change.SetAt(L"NewEl", 3.5);
  ASSERT_TRUE(WriteCableMap(lead, L"ChangeEl_0", change));
  CableRoute route;
  ReadLeadPath(lead, route, true);
  EXPECT_EQ(Points(route), V2({L"10.0,0.0,3500.0", L"10.0,0.0,2000.0", L"20.0,0.0,2000.0"}));
}

// The record names two points on the lead layer as its main and sub entity, and their positions
// give its ends. They differ in height by 0.0005, which must not produce a vertical record.
TEST(CableRoute, LeadSignRecordSkipsATinyStep) {
  Drawing dwg;
  dwg.Layer(LAY_CABLELAY_LEAD);
  auto* a = new AcDbPoint(AcGePoint3d(0, 0, 1000.0));
  a->setLayer(LAY_CABLELAY_LEAD);
  auto* b = new AcDbPoint(AcGePoint3d(50, 0, 1000.0005));
  b->setLayer(LAY_CABLELAY_LEAD);
  AcDbObjectId ida = dwg.Add(a), idb = dwg.Add(b);
  AcDbObjectId path = AddPolyline(dwg, {{0, 0, 0}, {50, 0, 0}});
  TDbXDataMap rec;
  rec.SetAt(L"LeadSign", 1);
  SetMapObjectId(rec, L"CabMainId", ida);
  SetMapObjectId(rec, L"CabSubId", idb);
  ASSERT_TRUE(WriteCableMap(path, L"W1_0", rec));
  std::vector<CablePathRecord> records;
  ReadCablePathRecords(path, L"W1", records);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Str(records[0].ptStart), L"0.0,0.0,1000.0");
  EXPECT_EQ(Str(records[0].ptEnd), L"50.0,0.0,1000.0");

  // A real height difference adds the vertical record from the higher end.
  {
    // The inner scope closes the point before the records are read again; until then it is open
    // for writing.
    AcDbObjectPointer<AcDbPoint> p(idb, AcDb::kForWrite);
    p->setPosition(AcGePoint3d(50, 0, 4000.0));
  }
  // Emptied so that the count below is that of the second read alone.
  records.clear();
  ReadCablePathRecords(path, L"W1", records);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Str(records[1].ptStart), L"50.0,0.0,4000.0");
  EXPECT_EQ(Str(records[1].ptEnd), L"50.0,0.0,1000.0");
  // A null id yields the origin.
  EXPECT_EQ(Str(GetCableEndPoint(AcDbObjectId())), L"0.0,0.0,0.0");
}

// A cable of a path polyline with one path record, start and end leads and
// start equipment; the marks as the electrical tools leave them.
struct LaidCable {
  // The route runs along the x axis in three pieces of 100: start lead 0 to 100, path 100 to 200,
  // end lead 200 to 300. The equipment's mark w1-3 matches the tail of Start_No apart from letter
  // case; nothing carries the number in End_No, so this cable has no end equipment.
  Drawing dwg;
  AcDbObjectId path, startLead, endLead, equipment;
  LaidCable() {
    path = AddPolyline(dwg, {{100, 0, 0}, {200, 0, 0}});
    startLead = AddPolyline(dwg, {{0, 0, 0}, {100, 0, 0}});
    // Drawn from its far end towards the path, so the route has to take it backwards.
    endLead = AddPolyline(dwg, {{300, 0, 0}, {200, 0, 0}});
    equipment = dwg.Add(new AcDbPoint(AcGePoint3d(0, 0, 0)));
    for (AcDbObjectId id : {path, startLead, endLead, equipment}) SetStrings(id, L"CableLay_XData_Name", {L"W1"});
    SetStrings(path, L"Start_No", {L"W1-W1-3"});
    SetStrings(path, L"End_No", {L"W1-W1-9"});
    SetStrings(startLead, L"Xdata_Cab_Sign", {L"W1Cab_Start"});
    SetStrings(endLead, L"Xdata_Cab_Sign", {L"W1Cab_End"});
    SetStrings(equipment, L"Cable_Cnt_Equ", {L"w1-3"});
    TDbXDataMap rec;
    SetMapObjectId(rec, L"CabMainId", path);
    SetMapObjectId(rec, L"CabSubId", path);
    rec.SetAt(L"Port_S", 0.0);
    rec.SetAt(L"Port_E", 1.0);
    // A nonzero value, so that tests can follow it: it should appear as the angle of the point
    // where the path begins.
    rec.SetAt(L"Bugle", 0.25);
    WriteCableMap(path, L"W1_0", rec);
  }
};

// Three pieces of two points each make six, and the joints at 100 and 200 are merged, leaving
// four. The length is the sum of the straight distances, 300, which the bulge on the middle piece
// does not change.
TEST(CableElement, FullRouteJoinsAtSharedPoints) {
  LaidCable c;
  // The ids are deliberately not in route order: the pieces are found by their marks, not by
  // position.
  CableIds ids{c.path, c.equipment, c.startLead, c.endLead};
  EXPECT_EQ(FindCableElement(kCableStartEquipment, ids, L"W1"), c.equipment);
  EXPECT_TRUE(FindCableElement(kCableEndEquipment, ids, L"W1").isNull());
  EXPECT_EQ(FindCableElement(kCableStartLead, ids, L"W1"), c.startLead);
  EXPECT_EQ(FindCableElement(kCableEndLead, ids, L"W1"), c.endLead);

  CString xml = WriteCableLayXml(ids);
  for (const wchar_t* expected :
       {L"<QRN_CABLELAY name=\"电缆\" comment=\"敷设电缆\">",
        L"<CableNo name=\"电缆编号\" comment=\"电缆唯一标示\">W1</CableNo>",
        L"<Point_1 name=\"第1点\">0.000000,0.000000,0.000000</Point_1>",
        L"<Ang_1 name=\"圆心角1\">0.000000</Ang_1>",
        L"<Point_2 name=\"第2点\">100.000000,0.000000,0.000000</Point_2>",
        L"<Ang_2 name=\"圆心角2\">0.250000</Ang_2>",
        L"<Point_3 name=\"第3点\">200.000000,0.000000,0.000000</Point_3>",
        L"<Point_4 name=\"第4点\">300.000000,0.000000,0.000000</Point_4>",
        L"<Length name=\"电缆长度\">300.000000</Length>", L"<LAYER name=\"电缆图层\">CABLELAY</LAYER>"})
    EXPECT_GE(xml.Find(expected), 0) << win::Utf8FromWide(std::wstring(expected));
  // Find gives -1 for text that is absent, so a negative result here means there is no fifth
  // point.
  EXPECT_LT(xml.Find(L"Point_5"), 0);
  // The element carries the id of the end lead; without one it is 0, as the next test expects.
  CString id;
  id.Format(L">%d</Object_ID>", c.endLead.asOldId());
  EXPECT_GE(xml.Find(id), 0);
  // Children stand in the order CableNo, CablePath, LAYER, Object_ID, Length.
  EXPECT_LT(xml.Find(L"<CablePath"), xml.Find(L"<LAYER"));
  EXPECT_LT(xml.Find(L"<LAYER"), xml.Find(L"<Object_ID"));
  EXPECT_LT(xml.Find(L"<Object_ID"), xml.Find(L"<Length"));
}

// The path is picked too, yet its stretch from 100 to 200 is not in the route: two points, a
// length of 100, and an angle of zero where the path's 0.25 would have been.
TEST(CableElement, WithoutEndLeadTheRouteIsTheStartLead) {
  LaidCable c;
  CableIds ids{c.path, c.startLead};
  CString xml = WriteCableLayXml(ids);
  EXPECT_GE(xml.Find(L"<Point_2 name=\"第2点\">100.000000,0.000000,0.000000</Point_2>"), 0);
  EXPECT_GE(xml.Find(L"<Ang_2 name=\"圆心角2\">0.000000</Ang_2>"), 0);
  EXPECT_LT(xml.Find(L"Point_3"), 0);
  EXPECT_GE(xml.Find(L"<Object_ID name=\"id\">0</Object_ID>"), 0);
  EXPECT_GE(xml.Find(L">100.000000</Length>"), 0);
}

TEST(CableElement, SelectionGivesOneElementPerCable) {
  LaidCable c;
  AcDbObjectId other = AddPolyline(c.dwg, {{0, 0, 0}, {5, 0, 0}});
  SetStrings(other, L"CableLay_XData_Name", {L"W2"});
  AcDbObjectId shared = AddPolyline(c.dwg, {{0, 0, 0}, {5, 0, 0}});
  SetStrings(shared, L"CableLay_XData_Name", {L"W1", L"W2"});
  TPickEntSet picks;
  for (AcDbObjectId id : {c.path, c.startLead, c.endLead, other, shared}) picks.Append(id);
  picks.Append(AcDbObjectId());  // not a valid id: left out
  CString text;
  GetCableLayXml(text, picks);
  ASSERT_EQ(g_cableGroups.size(), 2u);
  // The entity named W2 alone opens the second group and the shared one follows it. W1's group was
  // opened by the path, which was picked first, and the elements in the text keep that order.
  EXPECT_EQ(g_cableGroups[1], (CableIds{other, shared}));
  EXPECT_GE(text.Find(L">W1</CableNo>"), 0);
  EXPECT_GT(text.Find(L">W2</CableNo>"), text.Find(L">W1</CableNo>"));

  // Text and groups are still filled from the call above, so this shows that an empty selection
  // clears both.
  TPickEntSet empty;
  GetCableLayXml(text, empty);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_TRUE(g_cableGroups.empty());
}

}  // namespace

namespace {

TEST(CableMarks, SurviveSaveAndReadBack) {
  qztest::TempFolder folder;
  const std::wstring file = folder.File("cable.dwg");
  {
    // The drawing goes out of scope after saving, so what follows can come only from the file.
    LaidCable c;
    ASSERT_TRUE(c.dwg.SaveAs(file));
  }
  auto db = qztest::ReadDrawing(file);
  ASSERT_TRUE(db);
  AcDbDatabase* previous = acdbHostApplicationServices()->workingDatabase();
  // The drawing read back becomes the working database for the export, and the previous one is put
  // back once the text is made.
  acdbHostApplicationServices()->setWorkingDatabase(db.get());
  const std::vector<AcDbObjectId> ids = qztest::ModelSpaceIds(db.get());
  // Path, two leads and equipment.
  ASSERT_EQ(ids.size(), 4u);
  TPickEntSet picks;
  for (AcDbObjectId id : ids) picks.Append(id);
  CString text;
  GetCableLayXml(text, picks);
  acdbHostApplicationServices()->setWorkingDatabase(previous);
  // The angle comes from the record stored on the path, so finding it shows that the record
  // survived along with the name marks.
  EXPECT_GE(text.Find(L"<Ang_2 name=\"圆心角2\">0.250000</Ang_2>"), 0) << win::Utf8FromWide(std::wstring(text));
  EXPECT_GE(text.Find(L"<Point_4 name=\"第4点\">300.000000,0.000000,0.000000</Point_4>"), 0);
}

}  // namespace

namespace {

// Two cables ending on one shared lead, picked as W1's path, W1's start
// lead, the shared lead, W2's path, W2's start lead: each cable has its
// whole route, whatever the order of the picks.
TEST(CableMarks, PickedCablesKeepTheirSharedLead) {
  qztest::TempProfile profile;
  const std::filesystem::path drawing = profile.path() / "drives/d/cables.dwg";
  std::filesystem::create_directories(drawing.parent_path());
  std::vector<AcDbObjectId> picks;
  {
    LaidCable c;
    // Replaces the single W1 name and sign given by LaidCable, so both cables have to be listed
    // again.
    SetStrings(c.endLead, L"CableLay_XData_Name", {L"W1", L"W2"});
    SetStrings(c.endLead, L"Xdata_Cab_Sign", {L"W1Cab_End", L"W2Cab_End"});
    // W2 starts at y = 100 and slopes down to (200, 0), where the shared lead begins. Its length
    // is 100 + 141.421356 + 100 = 341.421356.
    AcDbObjectId path = AddPolyline(c.dwg, {{100, 100, 0}, {200, 0, 0}});
    AcDbObjectId startLead = AddPolyline(c.dwg, {{0, 100, 0}, {100, 100, 0}});
    for (AcDbObjectId id : {path, startLead}) SetStrings(id, L"CableLay_XData_Name", {L"W2"});
    SetStrings(startLead, L"Xdata_Cab_Sign", {L"W2Cab_Start"});
    TDbXDataMap rec;
    SetMapObjectId(rec, L"CabMainId", path);
    SetMapObjectId(rec, L"CabSubId", path);
    rec.SetAt(L"Port_S", 0.0);
    rec.SetAt(L"Port_E", 1.0);
    WriteCableMap(path, L"W2_0", rec);
    picks = {c.path, c.startLead, c.endLead, path, startLead};
    ASSERT_TRUE(c.dwg.SaveAs(win::WideFromUtf8(drawing.string())));
  }
  std::string answer;
  // Entities are picked at the prompt by handle, each with a leading # and separated by spaces.
  for (AcDbObjectId id : picks) answer += (answer.empty() ? "#" : " #") + win::Utf8FromWide(id.handle().text());
  // The input is consumed line by line: the command, the picks, the output file, leaving the
  // dialog, then the conversion of that file into the XML read below. The run's D: drive is the
  // drives/d folder of the profile.
  qztest::HostRun run = qztest::RunCadhost(
      profile, "TGetXml\n" + answer + "\n\n\nD:/cables.qzl\n@click 退出\n__DecryptQZL\nD:/cables.qzl\n",
      {"/i", drawing.string()});
  ASSERT_EQ(run.exitCode, 0) << run.errors << run.transcript;
  qztest::ModelXml xml(profile.path() / "drives/d/cables.xml");
  ASSERT_TRUE(xml.ok()) << run.transcript;
  EXPECT_EQ(xml.Texts("//QRN_CABLELAY/CableNo"), (std::vector<std::string>{"W1", "W2"}));
  EXPECT_EQ(xml.Texts("//QRN_CABLELAY[CableNo='W2']/CablePath/*[starts-with(name(), 'Point_')]"),
            (std::vector<std::string>{"0.000000,100.000000,0.000000", "100.000000,100.000000,0.000000",
                                      "200.000000,0.000000,0.000000", "300.000000,0.000000,0.000000"}));
  EXPECT_EQ(xml.Texts("//QRN_CABLELAY/Length"), (std::vector<std::string>{"300.000000", "341.421356"}));
}

// A user exports the whole drawing with TGetXml: the cable is in the file.
TEST(CableMarks, WholeDrawingExportWritesTheCable) {
  qztest::TempProfile profile;
  const std::filesystem::path drawing = profile.path() / "drives/d/cable.dwg";
  std::filesystem::create_directories(drawing.parent_path());
  {
    LaidCable c;
    ASSERT_TRUE(c.dwg.SaveAs(win::WideFromUtf8(drawing.string())));
  }
  // Here A takes the place of the list of handles.
  qztest::HostRun run = qztest::RunCadhost(
      profile, "TGetXml\nA\n\nD:/cable.qzl\n@click 退出\n__DecryptQZL\nD:/cable.qzl\n", {"/i", drawing.string()});
  ASSERT_EQ(run.exitCode, 0) << run.errors << run.transcript;
  qztest::ModelXml xml(profile.path() / "drives/d/cable.xml");
  ASSERT_TRUE(xml.ok()) << run.transcript;
  EXPECT_EQ(xml.Texts("//QRN_CABLELAY/CableNo"), std::vector<std::string>{"W1"});
  // Four points, each written as a point and an angle.
  EXPECT_EQ(xml.Count("//QRN_CABLELAY/CablePath/*"), 8u);
  EXPECT_EQ(xml.Texts("//QRN_CABLELAY/Length"), std::vector<std::string>{"300.000000"});
}

}  // namespace
