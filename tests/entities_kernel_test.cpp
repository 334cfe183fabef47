// The kernel's building entities: geometry, typed fields, filing through
// drawing files, copies and transforms, element texts as the import reads
// them, and pick sets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "entities_support.h"
#include "kernel/dbstair.h"
#include "stair_kinds.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "kernel/dbcornerwin.h"
#include "kernel/dbopening.h"
#include "kernel/dbslab.h"
#include "kernel/qrnexport.h"
#include "kernel/selection.h"
#include "host/session.h"

using namespace qztest;

namespace {
constexpr double kPi = std::numbers::pi;

// The walk starts at (x0, y0) either way, and a counterclockwise one goes along x first, so node 1
// is (x1, y0) and segment 1 is the right side. The direction is as named just while x0 < x1 and y0
// < y1; swapping one pair of limits turns it round and flips the sign of the area.
QZGePoly2D Rect(double x0, double y0, double x1, double y1, bool ccw = true) {
  QZGePoly2D p;
  if (ccw) {
    p.AppendNode({x0, y0}), p.AppendNode({x1, y0}), p.AppendNode({x1, y1}), p.AppendNode({x0, y1});
  } else {
    p.AppendNode({x0, y0}), p.AppendNode({x0, y1}), p.AppendNode({x1, y1}), p.AppendNode({x1, y0});
  }
  p.SetClosed();
  return p;
}

// A circle of the given diameter standing on the sill, as the kernel keeps
// one: two half arcs.
QZGePoly2D HoleCircle(double diameter) {
  // A bulge is the tangent of a quarter of the arc's angle, so 1.0 is a half turn. For a diameter
  // of 600 the nodes are (-300, 300) and (300, 300), the centre is (0, 300) and the lowest point
  // is (0, 0), on the sill.
  QZGePoly2D p;
  const double r = diameter / 2;
  p.AppendNode({-r, r}, 1.0), p.AppendNode({r, r}, 1.0);
  p.SetClosed();
  return p;
}

// The caller gets a bare pointer and hands it to a drawing. A null outline leaves the hole without
// one, which the filing test needs. The check inside is an EXPECT because ASSERT macros return
// without a value and so can't be used in a function that returns one.
TDbOpening* NewHole(const QZGePoly2D* outline) {
  auto* hole = new TDbOpening();
  hole->SetKind(TOpeningData::kHole);
  hole->SetPosition({1000, 0, 0});
  if (outline) {
    EXPECT_TRUE(hole->GetOpeningData().SetOutline(*outline));
  }
  return hole;
}

// Widths are left at the wall's own defaults, 120 to a side, and tests that depend on other widths
// set them afterwards. The pointer belongs to the caller until a drawing takes it; walls that stay
// outside a drawing need a unique_ptr or a delete.
TDbWall* NewWall(TADSGePoint3d s, TADSGePoint3d e, double height = 3000.0) {
  auto* wall = new TDbWall();
  wall->GetWallData().SetPoints(s, e);
  wall->GetWallData().SetHeight(height);
  return wall;
}
}  // namespace

TEST(KernelGeometry, PathAreaHasTheSignOfTheDirectionAndCountsArcs) {
  // The same four corners give 10 x 5 = 50 with the sign of the walk, so callers that want a size
  // must take the absolute value.
  EXPECT_DOUBLE_EQ(Rect(0, 0, 10, 5).PathArea(), 50.0);
  EXPECT_DOUBLE_EQ(Rect(0, 0, 10, 5, false).PathArea(), -50.0);
  // A half disc: (0,0) to (2,0) bulging below, back along the chord.
  QZGePoly2D half;
  // A node's bulge shapes the segment that leaves it, so this arc runs from (0,0) to (2,0) and the
  // closing segment is straight. Radius 1 gives a half disc of area pi/2, positive because the
  // walk is counterclockwise.
  half.AppendNode({0, 0}, 1.0);
  half.AppendNode({2, 0});
  half.SetClosed();
  EXPECT_NEAR(half.PathArea(), kPi / 2, 1e-12);
  half.Reverse();
  EXPECT_NEAR(half.PathArea(), -kPi / 2, 1e-12);
  EXPECT_DOUBLE_EQ(half.GetBulge(0), -1.0);  // the arc now starts at the other node

  QZGePoly2D r = Rect(0, 0, 10, 5);
  // One reversal negates the area; the second must bring back the same nodes in the same order,
  // not just the same shape, since polygons are compared node by node.
  r.Reverse();
  EXPECT_DOUBLE_EQ(r.PathArea(), -50.0);
  r.Reverse();
  EXPECT_EQ(r, Rect(0, 0, 10, 5));
}

TEST(KernelGeometry, OffsetShrinksOrGrowsWhateverTheDirection) {
  for (bool ccw : {true, false}) {
    QZGePoly2D inner;
    ASSERT_TRUE(Rect(0, 0, 1000, 500, ccw).Offset(-20.0, inner));
    // Twenty is taken off at both ends of each side: 1000 - 40 = 960 and 500 - 40 = 460. The
    // absolute value is needed because the clockwise rectangle keeps its negative area.
    EXPECT_NEAR(std::fabs(inner.PathArea()), 960.0 * 460.0, 1e-6) << ccw;
    // The first node of the result is a corner of the expected rectangle and so lies right on its
    // border, where an inside test may go either way. The distance to either left corner settles
    // it.
    EXPECT_TRUE(Rect(20, 20, 980, 480).IsPointInside(inner.GetPoint(0)) ||
                inner.GetPoint(0).Distance2dTo({20, 20}) < 1e-9 || inner.GetPoint(0).Distance2dTo({20, 480}) < 1e-9);
    QZGePoly2D outer;
    ASSERT_TRUE(Rect(0, 0, 1000, 500, ccw).Offset(10.0, outer));
    // A positive distance grows the outline for both directions: 1000 + 20 by 500 + 20.
    EXPECT_NEAR(std::fabs(outer.PathArea()), 1020.0 * 520.0, 1e-6);
  }
  // An L with a node in the middle of a straight edge: the inner corner
  // moves along both edges.
  QZGePoly2D l;
  // The explicit std::pair on the first item gives the list its type. The coordinates are ints and
  // are cast because narrowing int to double inside braces is not allowed.
  for (auto [x, y] : {std::pair{0, 0}, {50, 0}, {100, 0}, {100, 10}, {10, 10}, {10, 100}, {0, 100}})
    l.AppendNode({double(x), double(y)});
  l.SetClosed();
  QZGePoly2D lInner;
  ASSERT_TRUE(l.Offset(-2.0, lInner));
  // The arms are 10 wide and lose 2 on each side. The lower arm becomes 98 - 2 = 96 long and 6
  // high; the upright one is 6 wide and runs from y = 8 to y = 98, which is 90.
  EXPECT_NEAR(lInner.PathArea(), 96.0 * 6 + 6.0 * 90, 1e-9);
  // Node 1 lies between two collinear edges that have no crossing point to compute, yet it must
  // stay in the result and move straight inwards. Dropping it would shift the numbering of the
  // nodes after it.
  EXPECT_EQ(lInner.GetPoint(1), TADSGePoint3d(50, 2, 0));
  // At the reflex corner (10,10) the inside lies towards the origin, so shrinking moves the node
  // down and left to (8,8).
  EXPECT_EQ(lInner.GetPoint(4), TADSGePoint3d(8, 8, 0));
  // A room with a rounded side: the arc keeps its centre and loses 20 of
  // its radius.
  QZGePoly2D room;
  // The bulge of tan(pi/4) = 1 makes the right side a half circle from (1000,0) to (1000,1000),
  // with centre (1000,500) and radius 500, curving outwards.
  room.AppendNode({0, 0}), room.AppendNode({1000, 0}, std::tan(kPi / 4)), room.AppendNode({1000, 1000});
  room.AppendNode({0, 1000});
  room.SetClosed();
  QZGePoly2D inner;
  ASSERT_TRUE(room.Offset(-20.0, inner));
  TADSGePoint3d c;
  double radius = 0;
  // Segment 1 starts at node 1, so the arc keeps its place in the numbering after the offset. Its
  // radius is 500 - 20 = 480.
  ASSERT_TRUE(inner.GetSegment(1).GetArc(c, radius));
  EXPECT_NEAR(c.x, 1000.0, 1e-6);
  EXPECT_NEAR(c.y, 500.0, 1e-6);
  EXPECT_NEAR(radius, 480.0, 1e-6);
  // An arc that shrinks to nothing cannot be offset.
  QZGePoly2D disc;
  // Two half turns over a chord of 10 make a circle of radius 5, so an inset of 5 leaves a radius
  // of exactly 0. That limit already counts as failure.
  disc.AppendNode({0, 0}, 1.0), disc.AppendNode({10, 0}, 1.0);
  disc.SetClosed();
  EXPECT_FALSE(disc.Offset(-5.0, inner));
}

TEST(KernelGeometry, InsidePointLiesInsideConcaveOutlines) {
  // An L whose middle is outside.
  QZGePoly2D l;
  // The arms are 10 wide, so the middle of the bounding box, (50,50), is outside, and so is the
  // centre of gravity, near (28.7, 28.7). An inside point found by averaging would fail here.
  for (auto [x, y] : {std::pair{0, 0}, {100, 0}, {100, 10}, {10, 10}, {10, 100}, {0, 100}}) l.AppendNode({double(x), double(y)});
  l.SetClosed();
  EXPECT_TRUE(l.IsPointInside(l.GetInsidePoint()));
  QZGePoly2D r = Rect(-5, -5, 5, 5);
  EXPECT_TRUE(r.IsPointInside(r.GetInsidePoint()));
}

TEST(KernelGeometry, PolygonsGoToHostCurvesAndBack) {
  QZGePoly2D p;
  // The three nodes share z = 7, which the host polyline can keep just once, as its elevation. The
  // bulge of 0.5 on the first node checks that arcs cross over too.
  p.AppendNode({0, 0, 7}, 0.5), p.AppendNode({10, 0, 7}), p.AppendNode({10, 10, 7});
  p.SetClosed();
  // The curve made here belongs to the caller, so it is held in a unique_ptr and stays outside any
  // database.
  std::unique_ptr<AcDbPolyline> curve(p.AsAcDbCurve());
  EXPECT_TRUE(curve->isClosed());
  EXPECT_DOUBLE_EQ(curve->elevation(), 7.0);
  QZGePoly2D back;
  ASSERT_TRUE(back.SetAcDbCurve(curve.get()));
  EXPECT_EQ(back, p);
  AcDbArc arc(AcGePoint3d(0, 0, 0), 10.0, 0.0, kPi / 2);
  // The polygon still holds the three nodes from before, and the arc must replace them. Segment 0
  // is then the arc itself, and its angle is the full quarter turn rather than the bulge.
  ASSERT_TRUE(back.SetAcDbCurve(&arc));
  EXPECT_NEAR(back.GetSegment(0).GetAngle(), kPi / 2, 1e-12);

  TADSGePoint3d moved(1, 2, 3);
  // The matrix leads from the first point to the second, so it adds (10, 20, 30) to (1, 2, 3).
  moved.TransformBy(TADSGePoint3d::GetMoveMatrix({0, 0, 0}, {10, 20, 30}));
  EXPECT_EQ(moved, TADSGePoint3d(11, 22, 33));
}

TEST(KernelFields, ValueMapIsTypedAndTravelsAsAChain) {
  TDbXDataMap map;
  map.SetAt(L"Q77s1", L"一级");
  map.SetAt(L"n", 42);
  map.SetAt(L"d", 2.5);
  map.SetAt(L"p", 1.0, 2.0, 3.0);
  // Setting a key that exists must overwrite its field and not add a second one. Both are checked
  // below: the value is 43 and the count stays at 5.
  map.SetAt(L"n", 43);  // replaces
  TEntityField group(L"组", TEntityField::kGroup);
  TEntityFields* sub = nullptr;
  // The group's children are reached through a pointer to its list. The child is filled in before
  // the group is added to the map, so the order works whether or not adding makes a copy.
  ASSERT_TRUE(group.GetData(sub));
  sub->Add(TEntityField(L"子", TEntityField::kString)).SetData(L"x");
  map.Fields().Add(group);

  CString text;
  int n = 0;
  double d = 0, p[3] = {};
  EXPECT_TRUE(map.GetAt(L"Q77s1", text));
  EXPECT_EQ(text, L"一级");
  EXPECT_TRUE(map.GetAt(L"n", n));
  EXPECT_EQ(n, 43);
  EXPECT_TRUE(map.GetAt(L"d", d));
  EXPECT_TRUE(map.GetAt(L"p", p));
  EXPECT_EQ(p[2], 3.0);
  // An absent key is told by the return value, so callers have to test it before they use the
  // output.
  EXPECT_FALSE(map.GetAt(L"missing", text));
  // The five are Q77s1, n, d, p and the group, which counts as one field whatever it holds.
  EXPECT_EQ(map.GetCount(), 5);

  // The chain belongs to the caller and is released before the maps are compared. The map read
  // from it must therefore have copied the texts and the nested group instead of pointing into the
  // chain.
  resbuf* chain = map.Write();
  TDbXDataMap back;
  EXPECT_TRUE(back.Read(chain));
  acutRelRb(chain);
  EXPECT_EQ(back, map);
  // A chain that is not a field list leaves the map empty.
  resbuf* bad = acutNewRb(1040);
  // The map still holds the five fields of the good read, so a failed read has to clear it first
  // and not just return false.
  EXPECT_FALSE(back.Read(bad));
  acutRelRb(bad);
  EXPECT_EQ(back.GetCount(), 0);
}

TEST(KernelEntities, WallSpaceAndTheOthersSurviveSaveAndReadBack) {
  TempFolder folder;
  CapturedConsole console;
  Drawing drawing;
  // The style and the layer are made in the drawing before the entities, because these keep them
  // as ids and the ids must have something to refer to when the file is written.
  AcDbObjectId styleId = InitTextStyle(7);
  AcDbObjectId glass = InitLayer(LAY_3DGLASS, 1);

  TDbWall* wall = NewWall({0, 0, 100}, {5000, 0, 100}, 2800.0);
  TWallData& w = wall->GetWallData();
  w.SetBulge(0.25);
  w.SetElevation(100.0);
  // The two widths differ so that a read that swaps the sides shows up. The same goes for the
  // insulation, which is set on side 1 alone.
  w.SetWidth(0, 120), w.SetWidth(1, 240);
  w.SetInsulateOnSide(1, 1), w.SetInsulateThick(50, 1);
  w.SetStyle(TWallData::kConcrete), w.SetUsageFlag(3), w.SetCatalog(2);
  wall->GetXDataMap().SetAt(L"Q77s1", L"甲级");
  wall->SetLayoutRotation(0.5);
  wall->setLayer(InitLayer(wall->GetDefaultLayerName()));
  // This is a copy by value, taken before the wall goes into the drawing, so the later comparison
  // doesn't lean on a reference into an object that the database manages.
  const TWallData wallData = w;
  AcDbObjectId wallId = drawing.Add(wall);

  auto* space = new TDbSpace();
  QZGePoly2D outline = Rect(0, 0, 4000, 3000);
  // One curved edge shows that bulges are filed with the nodes; the rectangle's corners alone
  // would not.
  outline.GetNode(1).bulge = 0.1;
  space->SetOutline(outline, {0, 0, 1});
  space->SetName(L"卧室");
  space->SetNameTextStyle(styleId);
  space->SetAreaTextFlag(1);
  space->SetAreaText(L"12.00m^U2^U");
  space->SetLabelPosition({2000, 1500, 0});
  space->SetAreaThick(120);
  space->SetFlags(4);
  AcDbObjectId spaceId = drawing.Add(space);

  auto* curtain = new TDbCurtainWall();
  curtain->GetWallData().SetPoints({0, 0}, {3000, 0});
  // The counts and the lists are set separately and have to agree: two row heights for two rows,
  // one width for one column. The list items are pointers to heap values, so the check after
  // reading dereferences them.
  curtain->SetRowNum(2), curtain->SetColNum(1);
  curtain->GetRowHeights().Append(new double(1500)), curtain->GetRowHeights().Append(new double(1200));
  curtain->GetColWidths().Append(new double(1000));
  curtain->Set3DGlassLayer(glass);
  drawing.Add(curtain);

  auto* labels = new TDbAxisLabelSet();
  labels->AddAxis(QZGeCurveSegment({0, 0}, {0, 9000}, 0.0, 1), 0, L"1", 1);
  labels->HideSide(1, 1);
  drawing.Add(labels);
  auto* text = new TDbText();
  text->SetText(L"说明"), text->SetPosition({5, 6, 0}), text->SetTextStyleId(styleId);
  drawing.Add(text);
  // The settings object comes back open for write, and the caller has to close it before the
  // drawing is saved.
  TDbConfig* config = GetDwgGlobal(drawing.db(), AcDb::kForWrite);
  ASSERT_NE(config, nullptr);
  config->SetUnitFlag(true), config->SetModeWord(0x12);
  config->close();

  ASSERT_TRUE(drawing.SaveAs(folder.File("plan.dwg")));
  auto read = ReadDrawing(folder.File("plan.dwg"));
  ASSERT_TRUE(read);
  std::vector<AcDbObjectId> ids = ModelSpaceIds(read.get());
  // Model space lists the entities in the order they were added: wall, space, curtain wall, axis
  // labels, text. The settings object is not an entity there and doesn't count.
  ASSERT_EQ(ids.size(), 5u);
  EXPECT_EQ(ids[0].value(), wallId.value());  // ids are kept

  // The smart pointer opens the object on construction and tests false when the id can't be opened
  // as this type, so it is checked before its first use.
  TAcDbObjectPtr<TDbWall> w2(ids[0]);
  ASSERT_TRUE(w2);
  EXPECT_EQ(w2->GetWallData(), wallData);
  CString fire;
  EXPECT_TRUE(w2->GetXDataMap().GetAt(L"Q77s1", fire));
  EXPECT_EQ(fire, L"甲级");
  EXPECT_DOUBLE_EQ(w2->GetLayoutRotation(), 0.5);
  EXPECT_STREQ(w2->layer(), LAY_WALL);

  TAcDbObjectPtr<TDbSpace> s2(ids[1]);
  ASSERT_TRUE(s2);
  EXPECT_EQ(s2->objectId().value(), spaceId.value());
  EXPECT_EQ(s2->GetOutlinePoly(), outline);
  EXPECT_EQ(s2->GetName(), L"卧室");
  EXPECT_EQ(s2->GetAreaText(), L"12.00m^U2^U");
  // The kind was not set above, so this shows that the default comes through filing unchanged.
  EXPECT_EQ(s2->GetKind(), TDbSpace::kKindRoom);
  EXPECT_EQ(s2->GetFlags(), 4);
  // The two ids belong to different drawings, so their values are compared and not the ids
  // themselves.
  EXPECT_EQ(s2->GetNameTextStyle().value(), styleId.value());

  TAcDbObjectPtr<TDbCurtainWall> c2(ids[2]);
  ASSERT_TRUE(c2);
  ASSERT_EQ(c2->GetRowHeights().Length(), 2);
  EXPECT_EQ(*c2->GetRowHeights()[1], 1200.0);
  EXPECT_EQ(c2->Get3DGlassLayer().value(), glass.value());
  TAcDbObjectPtr<TDbAxisLabelSet> l2(ids[3]);
  ASSERT_TRUE(l2);
  EXPECT_EQ(l2->GetText(0), L"1");
  EXPECT_TRUE(l2->IsSideHidden(1));
  TAcDbObjectPtr<TDbText> t2(ids[4]);
  ASSERT_TRUE(t2);
  EXPECT_EQ(t2->GetText(), L"说明");
  TDbConfig* c = GetDwgGlobal(read.get());
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->GetUnitFlag());
  EXPECT_EQ(c->GetModeWord(), 0x12u);
  c->close();
}

TEST(KernelEntities, CopiesClonesAndTransformsKeepTheData) {
  Drawing drawing;
  TDbWall* wall = NewWall({0, 0}, {1000, 0});
  wall->GetWallData().SetWidth(0, 100), wall->GetWallData().SetWidth(1, 200);
  wall->GetWallData().SetBulge(0.2);
  wall->GetXDataMap().SetAt(L"k", 1);
  // Each class must be found by its DXF name and by its class name, and both searches have to end
  // at the same descriptor. Files name classes by the first and code by the second.
  for (auto [dxf, name] : {std::pair{L"QRN_WALL", L"TDbWall"}, {L"QRN_CURTAIN_WALL", L"TDbCurtainWall"},
                           {L"QRN_SPACE", L"TDbSpace"}, {L"QRN_AXIS_LABEL", L"TDbAxisLabelSet"},
                           {L"QRN_TEXT", L"TDbText"}, {L"QRN_DWGCONFIG", L"TDbConfig"}}) {
    ASSERT_NE(AcRxClass::findByDxfName(dxf), nullptr);
    EXPECT_STREQ(AcRxClass::findByDxfName(dxf)->name(), name);
    EXPECT_EQ(AcRxClass::find(name), AcRxClass::findByDxfName(dxf));
  }
  TEntityBase* base = TEntityBase::Cast(static_cast<AcDbObject*>(wall));
  ASSERT_NE(base, nullptr);
  // GetData must give the address of the wall's own data and not a copy, since code that knows
  // just the base changes the entity through it.
  EXPECT_EQ(base->GetData(), static_cast<TEntityData*>(&wall->GetWallData()));
  EXPECT_STREQ(base->GetDefaultLayerName(), LAY_WALL);
  // The clone is a separate object outside the drawing, so it has no id and the test owns it. Wall
  // data and extra fields both have to be copied.
  std::unique_ptr<TDbWall> clone(static_cast<TDbWall*>(wall->clone()));
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->GetWallData(), wall->GetWallData());
  EXPECT_EQ(clone->GetXDataMap(), wall->GetXDataMap());
  EXPECT_TRUE(clone->objectId().isNull());

  clone->transformBy(AcGeMatrix3d::translation({10, 20, 30}));
  // The move's z shows up twice, in the start point and in the elevation, which goes from 0 to 30.
  // The two have to stay in step.
  EXPECT_EQ(clone->GetWallData().GetStartPoint(), TADSGePoint3d(10, 20, 30));
  EXPECT_DOUBLE_EQ(clone->GetWallData().GetElevation(), 30.0);
  // A mirror turns the arc and swaps the sides.
  clone->transformBy(AcGeMatrix3d().setToMirroring(AcGePoint3d(), AcGeVector3d(0, 1, 0)));
  // The mirror flips y. The arc then bends the other way, so 0.2 becomes -0.2, and what was on the
  // left is now on the right, so width 0 takes the 200 of width 1.
  EXPECT_DOUBLE_EQ(clone->GetWallData().GetBulge(), -0.2);
  EXPECT_DOUBLE_EQ(clone->GetWallData().GetWidth(0), 200.0);
  // This wall was not added to the drawing, so the test has to free it. The clone owns its own
  // data and is unaffected.
  delete wall;
  // Extents: the band of both widths, as high as the wall.
  std::unique_ptr<TDbWall> straight(NewWall({0, 0}, {1000, 0}));
  straight->GetWallData().SetWidth(0, 100), straight->GetWallData().SetWidth(1, 200);
  AcDbExtents e;
  ASSERT_EQ(straight->getGeomExtents(e), Acad::eOk);
  // For a wall running along +x, width 0 lies to the left, at +y, and width 1 to the right. The
  // band therefore goes from -200 to 100, and the default height of 3000 gives the top.
  EXPECT_NEAR(e.minPoint().y, -200.0, 1e-9);
  EXPECT_NEAR(e.maxPoint().y, 100.0, 1e-9);
  EXPECT_NEAR(e.maxPoint().x, 1000.0, 1e-9);
  EXPECT_NEAR(e.maxPoint().z, 3000.0, 1e-9);
}

// A wall's extents are those of its sides' polygons as sampled, to the bit,
// straight or curved, whatever the numbers (what the import checks for
// overflow is these extents).
TEST(KernelEntities, WallExtentsAreThoseOfItsSampledSides) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    TADSGePoint3d start, end;
    double bulge, left, right, height;
  } cases[] = {
      {{0, 0, 0}, {1000, 0, 0}, 0, 100, 200, 3000},
      {{3600.5, -20.25, -0.0}, {-17.125, 8000.75, -0.0}, 0, 120, 120, 2900},
      {{1e-3, 0, 5}, {0, 1e-3, 5}, 0, -50, 0, -10},  // a negative width, a negative height
      {{7, 7, 0}, {7, 7, 0}, 0, 120, 120, 3000},     // no direction: the baseline alone
      {{0, 0, 0}, {1000, 0, 0}, 1e-12, 100, 100, 3000},  // too little bulge for an arc
      {{0, 0, 0}, {6000, 0, 0}, 0.5, 100, 200, 3000},
      {{0, 0, 0}, {6000, 0, 0}, -1.0, 300, 300, 3000},
      {{0, 0, 0}, {6000, 0, 0}, 0.2, 7000, 100, 3000},  // one side shrinks to nothing
      {{1e308, 0, 0}, {1.7e308, 1e308, 0}, 0, 1e308, 1e308, 3000},  // the sides overflow
      {{0, 0, 0}, {1000, 0, 0}, 0, kNaN, 120, 3000},
      {{0, 0, 0}, {1000, 0, 0}, 0, 120, kInf, 3000},
      {{kNaN, 0, 0}, {1000, 0, 0}, 0, 120, 120, 3000},
      {{0, 0, 0}, {kInf, 0, 0}, 0, 120, 120, 3000},
      {{0, 0, 0}, {1000, 0, 0}, kNaN, 120, 120, 3000},
      {{0, 0, 0}, {1000, 0, kNaN}, 0, 120, 120, kInf},
  };
  // Plain == would call two NaNs different and 0.0 equal to -0.0. Here NaN matches NaN, and zeros
  // must agree in sign, because the extents are promised to the bit.
  auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b); };
  for (const Case& c : cases) {
    std::unique_ptr<TDbWall> wall(NewWall(c.start, c.end, c.height));
    TWallData& d = wall->GetWallData();
    d.SetBulge(c.bulge), d.SetWidth(0, c.left), d.SetWidth(1, c.right);
    AcDbExtents e;
    // Even walls with infinite or NaN numbers report success. The status says nothing about
    // overflow, so a caller has to look at the box itself.
    ASSERT_EQ(wall->getGeomExtents(e), Acad::eOk);
    AcDbExtents expected;
    // The expected box is built step by step from public geometry calls: an open path of two nodes
    // with the wall's bulge, offset to both sides and sampled.
    QZGePoly2D base, side;
    base.AppendNode(d.GetStartPoint(), d.GetBulge()), base.AppendNode(d.GetEndPoint());
    auto add = [&](const QZGePoly2D& poly) {
      for (const TADSGePoint3d& p : poly.Sample(0.2)) expected.addPoint(p.AsAcGePoint3d());
    };
    // A side whose offset fails adds no points and the other still counts. Sampling with the same
    // 0.2 as the wall matters, since another step would give other points on a curve and break the
    // exact match.
    if (base.Offset(d.GetWidth(0), side)) add(side);
    if (base.Offset(-d.GetWidth(1), side)) add(side);
    // With both sides gone, as for the wall from (7,7) to (7,7), the baseline still gives a box
    // instead of an empty one.
    if (expected.isEmpty()) add(base);
    AcGePoint3d lo = expected.minPoint(), hi = expected.maxPoint();
    // A negative height doesn't lower the box: with z = 5 and height -10 the top stays max(5, -5)
    // = 5. The argument order counts too, because std::max returns its first argument when the
    // second is NaN.
    hi.z = std::max(hi.z, lo.z + d.GetHeight());
    const AcGePoint3d got[] = {e.minPoint(), e.maxPoint()}, want[] = {lo, hi};
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(testing::Message() << "wall from " << c.start.x << "," << c.start.y << " to " << c.end.x << ","
                                      << c.end.y << " bulge " << c.bulge << " widths " << c.left << "/" << c.right);
      EXPECT_TRUE(same(got[k].x, want[k].x)) << got[k].x << " " << want[k].x;
      EXPECT_TRUE(same(got[k].y, want[k].y)) << got[k].y << " " << want[k].y;
      EXPECT_TRUE(same(got[k].z, want[k].z)) << got[k].z << " " << want[k].z;
    }
  }
}

TEST(KernelEntities, ElementTextsCarryWhatTheImportReads) {
  Drawing drawing;
  TDbWall* wall = NewWall({0, 0, 0}, {6000, 0, 0}, 2900.0);
  wall->GetWallData().SetBulge(0.5);
  wall->GetWallData().SetWidth(0, 120), wall->GetWallData().SetWidth(1, 180);
  // Side 0 is marked as insulated with a thickness of 0 and side 1 is left unmarked. The text must
  // then have a left entry of 0.000000 and no right entry, so the mark decides and not the
  // thickness.
  wall->GetWallData().SetInsulateOnSide(0, 1), wall->GetWallData().SetInsulateThick(0.0, 0);
  wall->GetWallData().SetStyle(TWallData::kHollowBrick);
  // An empty value is still a value: Fireproof has to appear with empty text, which is different
  // from a missing node.
  wall->GetXDataMap().SetAt(L"Q77s1", L"");
  // Not in a drawing yet: the id is 0.
  auto el = LoadElement(wall->GetXmlText(AcGeMatrix3d::translation({-500, -200, 0})).str());
  ASSERT_TRUE(el);
  EXPECT_EQ(std::wstring(el->GetnodeName().str()), L"QRN_WALL");
  struct Case {
    const wchar_t* path;
    const wchar_t* text;
  };
  // The matrix given to GetXmlText moves the points in the text, so (0,0) reads as (-500,-200) and
  // the end at 6000 as 5500. Central_ang carries the bulge 0.5 as it is, not an angle. TextAt
  // returns <absent> for a path without a node.
  for (const Case& c : {Case{L"./Baseline/Start_point", L"-500.000000,-200.000000,0.000000"},
                        Case{L"./Baseline/End_point", L"5500.000000,-200.000000,0.000000"},
                        Case{L"./Baseline/Central_ang", L"0.500000"}, Case{L"./Width/Left_width", L"120.000000"},
                        Case{L"./Width/Right_width", L"180.000000"}, Case{L"./Height/Net_height", L"2900.000000"},
                        Case{L"./Insulation/Left_Insulation", L"0.000000"},
                        Case{L"./Insulation/Right_Insulation", L"<absent>"}, Case{L"./Fireproof", L""},
                        Case{L"Material", L"空心砖"}, Case{L"Object_ID", L"0"}})
    EXPECT_EQ(TextAt(el, c.path), c.text) << win::Utf8FromWide(c.path);
  // Adding the wall gives it an id, and the text written afterwards must carry that number instead
  // of 0. The wall is opened again through the id rather than through the old pointer.
  AcDbObjectId id = drawing.Add(wall);
  TAcDbObjectPtr<TDbWall> resident(id);
  el = LoadElement(resident->GetXmlText(AcGeMatrix3d()).str());
  EXPECT_EQ(TextAt(el, L"Object_ID"), std::to_wstring(id.asOldId()));
  resident.close();

  // This one stays on the stack and outside the drawing, so its Object_ID is 0. No width is set
  // here, so the 50 below is the curtain wall's own default, and the tag is spelled Left_Width
  // where the plain wall has Left_width.
  TDbCurtainWall curtain;
  curtain.GetWallData().SetPoints({0, 0}, {3000, 0});
  curtain.SetColV(0.0);
  curtain.SetRowNum(3);
  // Entries are numbered from 1 in the text, so the third height, 800, is Cell_height3, and with
  // three rows there is no Cell_height4.
  for (double h : {1000.0, 900.0, 800.0}) curtain.GetRowHeights().Append(new double(h));
  curtain.SetColNum(2);
  for (double v : {1500.0, 1500.0}) curtain.GetColWidths().Append(new double(v));
  el = LoadElement(curtain.GetXmlText(AcGeMatrix3d()).str());
  ASSERT_TRUE(el);
  // Counts read as whole texts stand alone.
  for (const Case& c : {Case{L"./Cell_grid/Cell_rows", L"3"}, Case{L"./Cell_grid/Cell_columns", L"2"},
                        Case{L"./Cell_grid/Cell_rows/Cell_height3", L"800.000000"},
                        Case{L"./Cell_grid/Cell_rows/Cell_height4", L"<absent>"},
                        Case{L"./Cell_grid/Cell_columns/Cell_width2", L"1500.000000"},
                        Case{L"./Cell_grid/Frame_size", L"0.000000"}, Case{L"./Width/Left_Width", L"50.000000"},
                        Case{L"Object_ID", L"0"}})
    EXPECT_EQ(TextAt(el, c.path), c.text) << win::Utf8FromWide(c.path);

  TDbSpace room;
  QZGePoly2D outline = Rect(0, 0, 5000, 5000);
  // Node 2, counted from 0, is the corner (5000,5000) and appears as Point_3 with its bulge in
  // Ang_3. The closing edge doesn't repeat the first corner, so four nodes end at Point_4.
  outline.GetNode(2).bulge = -0.3;
  room.SetOutline(outline, {0, 0, 1});
  room.SetName(L"客厅");
  room.SetAreaTextFlag(1);
  // Area_half must be 12.5, half of the 25.00 in this text. The inward bulge leaves the drawn
  // outline at about 22.5 square metres if its units are millimetres, so the half follows the text
  // and not the geometry.
  room.SetAreaText(L"25.00m^U2^U");
  room.SetAreaThick(80);
  room.SetLabelPosition({1, 2, 3});
  el = LoadElement(room.GetXmlText(AcGeMatrix3d()).str());
  ASSERT_TRUE(el);
  for (const Case& c : {Case{L"./Area/Area_thick", L"80.000000"}, Case{L"./Baseline/Point_3", L"5000.000000,5000.000000,0.000000"},
                        Case{L"./Baseline/Ang_3", L"-0.300000"}, Case{L"./Baseline/Point_5", L"<absent>"},
                        Case{L"./Room/Room_Name1", L"客厅"}, Case{L"./Area/Area_half", L"12.500000"},
                        Case{L"./Room/LabelPosition", L"1.000000,2.000000,3.000000"}, Case{L"Object_ID", L"0"}})
    EXPECT_EQ(TextAt(el, c.path), c.text) << win::Utf8FromWide(c.path);
}

TEST(KernelSelection, PickSetsFilterCrossAndGatherWhatIsAppended) {
  Drawing drawing;
  AcDbObjectId wall = drawing.Add(NewWall({0, 0}, {1000, 0}));
  AcDbObjectId line = drawing.Add(new AcDbLine(AcGePoint3d(5000, 5000, 0), AcGePoint3d(6000, 5000, 0)));
  // This line goes into a block definition, not into model space, so picks of what is drawn must
  // leave it out.
  drawing.Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)), L"BLOCKDEF");

  TPickEntSet all;
  resbuf* filter = acutNewRb(0);
  // The string is allocated with acutNewString because acutRelRb frees the chain together with its
  // strings; a literal here would be handed to the allocator.
  filter->resval.rstring = acutNewString(L"QRN_*");
  ASSERT_EQ(all.Get(L"X", filter), RTNORM);
  ASSERT_EQ(all.Length(), 1);
  EXPECT_TRUE(all[0].Is(L"QRN_WALL"));
  EXPECT_EQ(all[0].GetObjectId(), wall);
  acutRelRb(filter);
  // The window from 4900 to 5100 holds just the line's start at (5000,5000), while the line runs
  // on to x = 6000. A crossing pick takes what it touches; the wall near y = 0 is far away.
  ads_point p1 = {4900, 4900, 0}, p2 = {5100, 5100, 0};
  TPickEntSet crossing;
  ASSERT_EQ(crossing.Get(L"C", p1, p2), RTNORM);
  ASSERT_EQ(crossing.Length(), 1);
  EXPECT_EQ(crossing[0].GetObjectId(), line);

  TPickEntSet outer, inner;
  // Gatherings nest. The outer one is open while both entities are added and the inner one just
  // for the second, so they end with two and one. Ending the inner one must not stop or empty the
  // outer one.
  outer.IncludeBegin();
  AcDbObjectId a = drawing.Add(NewWall({0, 0}, {1, 0}));
  inner.IncludeBegin();
  AcDbObjectId b = drawing.Add(new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 0, 0)));
  drawing.Add(new AcDbLine(AcGePoint3d(), AcGePoint3d(2, 0, 0)), L"BLOCKDEF");  // not a layout
  inner.IncludeEnd();
  outer.IncludeEnd();
  ASSERT_EQ(inner.Length(), 1);
  EXPECT_EQ(inner[0].GetObjectId(), b);
  ASSERT_EQ(outer.Length(), 2);
  EXPECT_EQ(outer[0].GetObjectId(), a);
  EXPECT_EQ(outer[1].GetObjectId(), b);

  // A set holds each entity once, in the order first appended, whether
  // they come in handle order or not; a gathering adds to what it holds.
  TPickEntSet mixed;
  // First appearances give wall, line, b, a. Since b was made after a, this order is not that of
  // the handles, and a set that assumed rising ids would miss a duplicate or reorder them.
  for (const AcDbObjectId& id : {wall, line, wall, line, b, a, wall, b, a, line}) mixed.Append(id);
  // The set already holds four entities when gathering starts, and c has to join them as the
  // fifth. The two appends that follow are repeats and change nothing.
  mixed.IncludeBegin();
  AcDbObjectId c = drawing.Add(new AcDbLine(AcGePoint3d(), AcGePoint3d(3, 0, 0)));
  mixed.IncludeEnd();
  mixed.Append(c);
  mixed.Append(a);
  const AcDbObjectId order[] = {wall, line, b, a, c};
  ASSERT_EQ(mixed.Length(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(mixed[i].GetObjectId(), order[i]) << i;
  // Freeing must also forget which ids were seen. Otherwise the appends below would be taken for
  // duplicates and the set would stay short.
  mixed.Free();
  for (const AcDbObjectId& id : {wall, line, a, a, b, wall, c}) mixed.Append(id);
  const AcDbObjectId again[] = {wall, line, a, b, c};
  ASSERT_EQ(mixed.Length(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(mixed[i].GetObjectId(), again[i]) << i;

  // The id is valid but belongs to a line, so opening it as a wall gives a pointer that tests
  // false. The status tells this case apart from a missing object.
  TAcDbObjectPtr<TDbWall> notAWall(line);
  EXPECT_FALSE(notAWall);
  EXPECT_EQ(notAWall.openStatus(), Acad::eNotThatKindOfClass);
}

// A drawing with building entities opens cleanly in an independent reader.
TEST(KernelEntities, DrawingWithBuildingEntitiesOpensInEzdxf) {
  // CI installs Debian's python3-ezdxf; another python3 may come first.
  std::string python;
  // The first interpreter that can import the module wins; after that the emptiness test skips the
  // rest. Trying the import, and not just looking for python3, matters because an interpreter
  // without ezdxf would fail later in a less clear way.
  for (const char* candidate : {"python3", "/usr/bin/python3"})
    if (python.empty() && std::system((std::string(candidate) + " -c 'import ezdxf' >/dev/null 2>&1").c_str()) == 0)
      python = candidate;
  ASSERT_FALSE(python.empty()) << "python3 with ezdxf is needed";
  TempFolder folder;
  {
    // The block ends the drawing's life before the other reader starts, so what is checked is the
    // file alone.
    Drawing drawing;
    TDbWall* wall = NewWall({0, 0}, {1000, 0});
    wall->GetXDataMap().SetAt(L"Q77s1", L"甲级");
    drawing.Add(wall);
    auto* space = new TDbSpace();
    space->SetOutline(Rect(0, 0, 10, 10), {0, 0, 1});
    space->SetName(L"厨房");
    drawing.Add(space);
    auto* curtain = new TDbCurtainWall();
    curtain->GetRowHeights().Append(new double(100));
    drawing.Add(curtain);
    auto* labels = new TDbAxisLabelSet();
    labels->AddAxis(QZGeCurveSegment({0, 0}, {0, 10}), 0, L"A", 1);
    drawing.Add(labels);
    drawing.Add(new TDbText());
    // The drawing takes over each stair by release(), which leaves the unique_ptr empty. Without
    // it both would own the same object.
    for (auto& stair : StairOfEachKind()) drawing.Add(stair.release());
    const QZGePoly2D circle = HoleCircle(600);
    drawing.Add(NewHole(&circle));
    // The settings object is opened and closed at once with nothing changed. Its presence is what
    // counts, as its class name is looked for in the reader's output.
    GetDwgGlobal(drawing.db(), AcDb::kForWrite)->close();
    ASSERT_TRUE(drawing.SaveAs(folder.File("building.dwg")));
  }
  const std::string script = (folder.path() / "check.py").string();
  FILE* f = std::fopen(script.c_str(), "w");
  // The script marks audit errors and repairs with words of their own, then prints the entity
  // types in model space order on one line and the class names on another. The checks below search
  // for exactly these words.
  std::fputs(
      "import sys, ezdxf\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "auditor = doc.audit()\n"
      "for e in auditor.errors: print('ERROR', e.message)\n"
      "for e in auditor.fixes: print('FIXED', e.message)\n"
      "print(' '.join(e.dxftype() for e in doc.modelspace()))\n"
      "print('CLASSES', ' '.join(sorted(c.dxf.name for c in doc.classes)))\n",
      f);
  std::fclose(f);
  // Sending stderr to stdout puts a Python traceback into the text that is searched. The quotes
  // keep paths with spaces whole.
  std::string command = python + " '" + script + "' '" + (folder.path() / "building.dwg").string() + "' 2>&1";
  std::string out;
  // If the command can't be started, the text stays empty. The checks for missing words would then
  // pass, but those that need the entity names fail, so it does not go unnoticed.
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  EXPECT_EQ(out.find("FIXED"), std::string::npos) << out;
  EXPECT_EQ(out.find("Traceback"), std::string::npos) << out;
  // The names are searched as one string in the order of adding, so this checks the order and that
  // nothing stands between them, not just that they occur.
  EXPECT_NE(out.find("QRN_WALL QRN_SPACE QRN_CURTAIN_WALL QRN_AXIS_LABEL QRN_TEXT"), std::string::npos) << out;
  EXPECT_NE(out.find("QRN_DWGCONFIG"), std::string::npos) << out;
  EXPECT_NE(out.find("QRN_DBLMULSTAIR QRN_SCISSORSTAIR"), std::string::npos) << out;
  // The multi stair is the last of the stair kinds and the hole is added right after it, so the
  // two names must be neighbours.
  EXPECT_NE(out.find("QRN_MULTISTAIR QRN_OPENING"), std::string::npos) << out;
}

TEST(KernelSelection, UsersPickEntitiesByTheHostsSelection) {
  // The text is declared before the session because the session's callback writes to it by
  // reference; in this order the text outlives the session.
  std::string transcript;
  host::Session session([&transcript](const std::string& text) { transcript += text; });
  Drawing drawing;
  AcDbObjectId wall = drawing.Add(NewWall({0, 0}, {1000, 0}));
  AcDbObjectId line = drawing.Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
  const std::wstring wallHandle = L"#" + AcDbHandle(wall.value()).text();
  const std::wstring lineHandle = L"#" + AcDbHandle(line.value()).text();
  // The selections below use up this script in turn. The first takes both handles and an empty
  // line to finish, the second the line and an empty line, the third the escape, and the fourth a
  // single handle, which needs no finishing line.
  session.SetScript({wallHandle + L" " + lineHandle, L"", lineHandle, L"", L"<esc>", lineHandle});
  TPickEntSet set;
  resbuf* filter = acutNewRb(0);
  filter->resval.rstring = acutNewString(L"QRN_*");
  EXPECT_EQ(SelectEntities(L"\n选择墙<退出>: ", set, filter), RTNORM);
  // Both entities were picked, but the filter lets through just QRN_ types, so the plain line is
  // dropped without failing the selection.
  ASSERT_EQ(set.Length(), 1);
  EXPECT_EQ(set[0].GetObjectId(), wall);
  EXPECT_NE(transcript.find("选择墙<退出>: "), std::string::npos) << transcript;
  // Only a line picked: nothing passes the filter.
  EXPECT_NE(SelectEntities(nullptr, set, filter), RTNORM);
  // The set still held the wall from the first selection. A selection that ends with nothing has
  // to empty it, or a caller would go on with old entities.
  EXPECT_EQ(set.Length(), 0);
  acutRelRb(filter);
  // Escape gives RTCAN, so a cancelled pick can be told from a finished one. This call goes
  // without a filter, since the chain has just been released.
  EXPECT_EQ(SelectEntities(nullptr, set), RTCAN);
  TEntitySet picked;
  EXPECT_EQ(SelectEntity(L"\n选择对象: ", picked), RTNORM);
  EXPECT_EQ(picked.GetObjectId(), line);
  // The name is given in lower case while the host's own name for the type is LINE, so the match
  // must not depend on case.
  EXPECT_TRUE(picked.Is(L"line"));
}

TEST(KernelLayers, LayersAndStylesAreMadeOnceAndMadeReady) {
  Drawing drawing;
  AcDbObjectId axis = InitLayer(LAY_AXIS, 0);
  ASSERT_FALSE(axis.isNull());
  // A layer's colour can be asked for by id or by name, and both ways must agree.
  EXPECT_EQ(QrnExport::GetLayerColor(axis), 1);
  EXPECT_EQ(QrnExport::GetLayerColor(LAY_AXIS), 1);
  {
    // The inner block closes the layer record, which is open for write, before InitLayer has to
    // open it again.
    TAcDbObjectPtr<AcDbLayerTableRecord> layer(axis, AcDb::kForWrite);
    layer->setIsFrozen(true);
    layer->setIsLocked(true);
  }
  EXPECT_EQ(InitLayer(LAY_AXIS, 0), axis);
  EXPECT_TRUE(TAcDbObjectPtr<AcDbLayerTableRecord>(axis)->isFrozen());  // flag 0 leaves it
  // With flag 1 the same layer is returned and also thawed and unlocked, so that entities can be
  // drawn on it and changed.
  EXPECT_EQ(InitLayer(LAY_AXIS, 1), axis);
  TAcDbObjectPtr<AcDbLayerTableRecord> ready(axis);
  EXPECT_FALSE(ready->isFrozen());
  EXPECT_FALSE(ready->isLocked());
  ready.close();
  // An unknown layer name is no error and no new layer: the answer is colour 7.
  EXPECT_EQ(QrnExport::GetLayerColor(L"no such layer"), 7);
  AcDbObjectId style = InitTextStyle(7);
  EXPECT_FALSE(style.isNull());
  // Asking again for the same style number must find the existing record; another number has to
  // lead to a different one.
  EXPECT_EQ(InitTextStyle(7), style);
  EXPECT_NE(InitTextStyle(1), style);

  auto* wall = new TDbWall();
  // The wall passes to the drawing here, and the id is the proof that it was taken. The current
  // space of a new drawing is model space, where the wall must be last in the list.
  AcDbObjectId id = QrnExport::AddToCurrentSpace(wall);
  ASSERT_FALSE(id.isNull());
  EXPECT_EQ(ModelSpaceIds(drawing.db()).back(), id);
}

TEST(KernelSelection, PickSetsMoveGroupMeasureAndErase) {
  Drawing drawing;
  TPickEntSet set;
  set.Append(drawing.Add(NewWall({0, 0}, {1000, 0})));
  set.Append(drawing.Add(new AcDbLine(AcGePoint3d(0, 500, 0), AcGePoint3d(2000, 500, 0))));
  AcGePoint3d lo, hi;
  ASSERT_TRUE(set.GetExtend(lo, hi));
  // The box joins both entities: the lowest y comes from the wall's default 120 on its right side,
  // and the highest x from the line's end.
  EXPECT_NEAR(lo.y, -120.0, 1e-9);
  EXPECT_NEAR(hi.x, 2000.0, 1e-9);
  // The result is the number of entities moved. Moving up by 100 brings the lowest y from -120 to
  // -20, which also shows that the extents are worked out afresh and not kept from before.
  EXPECT_EQ(set.Transform(AcGeMatrix3d::translation({0, 100, 0})), 2);
  ASSERT_TRUE(set.GetExtend(lo, hi));
  EXPECT_NEAR(lo.y, -20.0, 1e-9);
  AcDbObjectId group = set.MakeUnnamedGroup();
  ASSERT_FALSE(group.isNull());
  TAcDbObjectPtr<AcDbGroup> g(group);
  EXPECT_TRUE(g->isAnonymous());
  EXPECT_EQ(g->numEntities(), 2);
  g.close();
  // The id is copied out first because erasing empties the set, after which there is no item 0 to
  // ask.
  const AcDbObjectId wall = set[0].GetObjectId();
  EXPECT_EQ(set.Erase(), 2);
  EXPECT_EQ(set.Length(), 0);
  EXPECT_TRUE(wall.isErased());
  EXPECT_TRUE(ModelSpaceIds(drawing.db()).empty());
}

// An element text without the object's own number.
std::wstring Members(const TDbQrnEntity& e) {
  // Object_ID differs between a stair outside a drawing, where it is 0, and the same stair in a
  // file. Cutting it out leaves the members, so the texts can be compared directly.
  std::wstring t = e.GetXmlText(AcGeMatrix3d()).GetString();
  // The cut runs from the opening tag through the closing one, whose length is the 12 added below.
  // If either tag is missing, the text is returned whole.
  size_t a = t.find(L"<Object_ID"), b = t.find(L"</Object_ID>");
  return a == std::wstring::npos || b == std::wstring::npos ? t : t.erase(a, b + 12 - a);
}

// Every stair kind keeps its members through a drawing file, a copy and a
// transform; its element text names it and carries them.
TEST(KernelEntities, StairKindsSurviveFilesCopiesAndTransforms) {
  TempFolder folder;
  CapturedConsole console;
  std::vector<std::wstring> texts;
  std::vector<std::wstring> names;
  {
    Drawing drawing;
    for (auto& stair : StairOfEachKind({1000, 2000, 0}, 0.5)) {
      // Bit 21 is set by hand so that the check after reading, GetFlag(21), shows the flag word is
      // filed whole, including its high bits.
      stair->m_flags |= 1u << 21;
      // The text and the name are taken before release() gives the stair to the drawing, since the
      // unique_ptr is empty after that.
      texts.push_back(Members(*stair));
      names.push_back(stair->isA()->dxfName());
      drawing.Add(stair.release());
    }
    ASSERT_TRUE(drawing.SaveAs(folder.File("stairs.dwg")));
  }
  // The order of the kinds is fixed here because the code below picks them by index and casts
  // without a check: 2 is the rectangular stair, 5 the double one, 10 the multi stair.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"QRN_LINESTAIR", L"QRN_ARCSTAIR", L"QRN_RECTSTAIR", L"QRN_PARALSTAIR",
                                              L"QRN_CORNERSTAIR", L"QRN_DBLMULSTAIR", L"QRN_SCISSORSTAIR",
                                              L"QRN_CROSSSTAIR", L"QRN_TRIANGLESTAIR", L"QRN_RCCORNERSTAIR",
                                              L"QRN_MULTISTAIR"}));
  auto read = ReadDrawing(folder.File("stairs.dwg"));
  ASSERT_TRUE(read);
  std::vector<AcDbObjectId> ids = ModelSpaceIds(read.get());
  ASSERT_EQ(ids.size(), texts.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    TAcDbObjectPtr<TDbStair> stair(ids[i]);
    ASSERT_TRUE(stair) << i;
    // Equal texts stand for equal members, so one comparison covers a whole stair without naming
    // the fields of each kind.
    EXPECT_EQ(Members(*stair), texts[i]) << i;
    EXPECT_TRUE(stair->GetFlag(21)) << i;
    EXPECT_NE(texts[i].find(L"<" + names[i]), std::wstring::npos) << i;
    std::unique_ptr<TDbStair> copy(static_cast<TDbStair*>(stair->clone()));
    ASSERT_TRUE(copy) << i;
    EXPECT_EQ(Members(*copy), texts[i]) << i;
  }
  TAcDbObjectPtr<TDbDoubleMulStair> dbl(ids[5]);
  ASSERT_TRUE(dbl);
  EXPECT_EQ(dbl->GetStepNum3(), 4);
  EXPECT_EQ(dbl->GetStairWidth2(), 1200.0);
  EXPECT_EQ(dbl->GetSlabSizeM(), 1300.0);
  TAcDbObjectPtr<TDbMultiStair> multi(ids[10]);
  ASSERT_TRUE(multi);
  ASSERT_EQ(multi->m_path.GetCount(), 3);
  // Path points are stored as pointers, so the point is dereferenced; comparing the pointers would
  // compare addresses.
  EXPECT_EQ(*multi->m_path[2], TADSGePoint3d(5000, 6000, 0));
  EXPECT_EQ(multi->GetTotalStepNum(), 20);

  // Moved and turned, then mirrored: a flight stair starts from its other
  // side, a multi stair extends to its other side.
  auto kinds = StairOfEachKind({1000, 0, 0}, 0.0);
  auto* rect = static_cast<TDbRectStair*>(kinds[2].get());
  // The right-hand matrix acts first: the quarter turn takes (1000,0) to (0,1000), and then the
  // stair rises by 3000. A turn alone must leave the start side as it was.
  rect->transformBy(AcGeMatrix3d::translation({0, 0, 3000}) * AcGeMatrix3d::rotation(kPi / 2, {0, 0, 1}, {}));
  EXPECT_NEAR(rect->GetLocation().y, 1000.0, 1e-9);
  EXPECT_NEAR(rect->GetRotation(), kPi / 2, 1e-12);
  EXPECT_DOUBLE_EQ(rect->GetElevation(), 3000.0);
  EXPECT_EQ(rect->GetStartSide(), 0);
  // The mirror flips x. A rotation can't express that, so the change of hand has to be kept in the
  // start side, which goes from 0 to 1.
  rect->transformBy(AcGeMatrix3d().setToMirroring(AcGePoint3d(), AcGeVector3d(1, 0, 0)));
  EXPECT_EQ(rect->GetStartSide(), 1);
  auto* m = static_cast<TDbMultiStair*>(kinds[10].get());
  m->transformBy(AcGeMatrix3d().setToMirroring(AcGePoint3d(), AcGeVector3d(1, 0, 0)));
  EXPECT_EQ(m->m_side, 1);
  EXPECT_EQ(*m->m_path[1], TADSGePoint3d(-5000, 0, 0));

  // A straight and an arc flight move with a floor inserted below ground
  // and turned, and have a plan that a floor's frame can hold.
  const AcGeMatrix3d insert =
      AcGeMatrix3d::translation({100, 0, -3000}) * AcGeMatrix3d::rotation(kPi / 2, {0, 0, 1}, {});
  auto* line = static_cast<TDbLineStair*>(kinds[0].get());
  // An elevation of 50 shows that the move is added and not assigned: 50 - 3000 = -2950, while the
  // location's z goes from 0 to -3000.
  line->SetElevation(50);
  ASSERT_EQ(line->transformBy(insert), Acad::eOk);
  EXPECT_NEAR(line->GetLocation().x, 100.0, 1e-9);
  EXPECT_NEAR(line->GetLocation().y, 1000.0, 1e-9);
  EXPECT_DOUBLE_EQ(line->GetLocation().z, -3000.0);
  EXPECT_NEAR(line->GetRotation(), kPi / 2, 1e-12);
  EXPECT_DOUBLE_EQ(line->GetElevation(), -2950.0);
  AcDbExtents e;
  // Turned to pi/2 it rises to the west: 10 steps of 280, 1200 wide to
  // the right (north) of that.
  ASSERT_EQ(line->getGeomExtents(e), Acad::eOk);
  // Ten steps of 280 are 2800, measured west from x = 100, which gives -2700. The width of 1200
  // takes y from 1000 to 2200.
  EXPECT_NEAR(e.minPoint().x, -2700.0, 1e-9);
  EXPECT_NEAR(e.maxPoint().x, 100.0, 1e-9);
  EXPECT_NEAR(e.minPoint().y, 1000.0, 1e-9);
  EXPECT_NEAR(e.maxPoint().y, 2200.0, 1e-9);
  auto* arc = static_cast<TDbArcStair*>(kinds[1].get());
  ASSERT_EQ(arc->transformBy(insert), Acad::eOk);
  EXPECT_NEAR(arc->GetCenter().y, 1000.0, 1e-9);
  EXPECT_DOUBLE_EQ(arc->GetCenter().z, -3000.0);
  EXPECT_NEAR(arc->GetStartAngle(), kPi / 2, 1e-12);
  EXPECT_DOUBLE_EQ(arc->GetElevation(), -3000.0);
  AcDbExtents a;
  ASSERT_EQ(arc->getGeomExtents(a), Acad::eOk);  // the quarter ring from 90 to 180 degrees
  // The turned centre is (100, 1000) and the outer radius is 2500, so the quarter reaches x =
  // -2400 and y = 3500. The centre's own x and y close the box on the other two sides.
  EXPECT_NEAR(a.minPoint().x, 100.0 - 2500.0, 1e-6);
  EXPECT_NEAR(a.maxPoint().x, 100.0, 1e-6);
  EXPECT_NEAR(a.minPoint().y, 1000.0, 1e-6);
  EXPECT_NEAR(a.maxPoint().y, 3500.0, 1e-6);
  // Mirrored across the Y axis, the quarter runs from 0 to 90 degrees.
  ASSERT_EQ(arc->transformBy(AcGeMatrix3d().setToMirroring(AcGePoint3d(100, 0, 0), AcGeVector3d(1, 0, 0))), Acad::eOk);
  // An angle of 0 may also come back as a full turn or a hair below 0. The remainder folds these
  // together before the comparison.
  EXPECT_NEAR(std::remainder(arc->GetStartAngle(), 2 * kPi), 0.0, 1e-12);
  AcDbExtents mirrored;
  ASSERT_EQ(arc->getGeomExtents(mirrored), Acad::eOk);
  // The mirror plane passes through the centre at x = 100, so the centre stays and the ring now
  // reaches 100 + 2500 = 2600 to the other side.
  EXPECT_NEAR(mirrored.minPoint().x, 100.0, 1e-6);
  EXPECT_NEAR(mirrored.maxPoint().x, 2600.0, 1e-6);
  EXPECT_NEAR(mirrored.minPoint().y, 1000.0, 1e-6);
}

// Columns keep their rotation; their sizes come from the outline's edges.
TEST(KernelEntities, ColumnRotationSizesAndNames) {
  TDbColumn column;
  // This is a reference to the column's own data, so the transform below is visible through it
  // without fetching the data again.
  TColumnData& c = column.GetColumnData();
  c.SetOutlinePoly(Rect(0, 0, 500, 400));
  c.SetRotation(0.25);
  c.SetMaterial(TColumnData::kConcrete);
  // The sizes are read off the outline: its sides of 500 and 400 become x and y. The rotation set
  // above doesn't enter into them.
  EXPECT_EQ(c.GetParameters(), TADSGePoint3d(500, 400, 0));
  CString shape, material;
  EXPECT_EQ(c.GetSectionShape(shape), TColumnData::kRectangle);
  EXPECT_EQ(shape, L"矩形");
  EXPECT_EQ(c.GetMaterial(material), TColumnData::kConcrete);
  EXPECT_EQ(material, L"钢筋砼");
  column.transformBy(AcGeMatrix3d::rotation(0.5, {0, 0, 1}, {}));
  // The turn adds to the rotation already there, 0.25 + 0.5. The angle has to be kept apart
  // because the sizes say nothing about it.
  EXPECT_NEAR(c.GetRotation(), 0.75, 1e-12);
  QZGePoly2D round;
  round.AppendNode({-300, 0}, 1.0), round.AppendNode({300, 0}, 1.0);
  round.SetClosed();
  c.SetOutlinePoly(round);
  c.SetSectionShape(TColumnData::kCircle);
  // For a round column, x is the diameter: the nodes at -300 and 300 are 600 apart.
  EXPECT_NEAR(c.GetParameters().x, 600.0, 1e-9);
  // A shape number without a name is kept and returned as it is, and the name comes back empty, so
  // the text left from the earlier call must be cleared.
  c.SetSectionShape(40);
  EXPECT_EQ(c.GetSectionShape(shape), 40);
  EXPECT_TRUE(shape.IsEmpty());
}


// A hole's outline is filed with it, copied and kept through transforms
// (it lies in the opening's own face); openings filed without one read as
// plain rectangles, and a damaged outline is dropped rather than kept.
TEST(KernelEntities, HoleOutlinesSurviveFilesCopiesAndTransforms) {
  TempFolder folder;
  CapturedConsole console;
  const QZGePoly2D circle = HoleCircle(600), rect = Rect(-400, 0, 400, 500);
  {
    Drawing drawing;
    drawing.Add(NewHole(&circle));
    drawing.Add(NewHole(&rect));
    drawing.Add(NewHole(nullptr));
    ASSERT_TRUE(drawing.SaveAs(folder.File("holes.dwg")));
  }
  auto read = ReadDrawing(folder.File("holes.dwg"));
  ASSERT_TRUE(read);
  std::vector<AcDbObjectId> ids = ModelSpaceIds(read.get());
  ASSERT_EQ(ids.size(), 3u);
  TAcDbObjectPtr<TDbOpening> round(ids[0]), square(ids[1]), plain(ids[2]);
  ASSERT_TRUE(round && square && plain);
  EXPECT_EQ(round->GetOpeningData().GetOutline(), circle);
  EXPECT_EQ(round->GetOpeningData().GetOutlineGeKind(), TOpeningData::kGeCircle);
  EXPECT_EQ(square->GetOpeningData().GetOutline(), rect);
  EXPECT_EQ(square->GetOpeningData().GetOutlineGeKind(), TOpeningData::kGeOther);
  EXPECT_EQ(plain->GetOpeningData().GetOutline().GetNodeNum(), 0);
  // No outline and a rectangular one both give kGeOther, so the kind alone can't tell them apart;
  // the number of nodes does.
  EXPECT_EQ(plain->GetOpeningData().GetOutlineGeKind(), TOpeningData::kGeOther);

  std::unique_ptr<TDbOpening> copy(static_cast<TDbOpening*>(round->clone()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetOpeningData().GetOutline(), circle);
  copy->transformBy(AcGeMatrix3d::translation({0, 0, 3000}) * AcGeMatrix3d::rotation(kPi / 3, {0, 0, 1}, {}));
  copy->transformBy(AcGeMatrix3d().setToMirroring(AcGePoint3d(), AcGeVector3d(1, 0, 0)));
  // A turn of 60 degrees takes x = 1000 to 500, and the mirror makes it -500. The outline is
  // measured in the opening's own face, so it must not be turned or mirrored along with the
  // position.
  EXPECT_NEAR(copy->GetPosition().x, -500.0, 1e-9);
  EXPECT_EQ(copy->GetOpeningData().GetOutline(), circle);
  EXPECT_EQ(copy->GetOpeningData().GetOutlineGeKind(), TOpeningData::kGeCircle);
  // Copying an opening without an outline over one with it clears it.
  ASSERT_EQ(copy->copyFrom(plain.object()), Acad::eOk);
  EXPECT_EQ(copy->GetOpeningData().GetOutline().GetNodeNum(), 0);

  // Damaged outlines in the groups: a non-finite node, a non-finite bulge.
  for (int damage = 0; damage < 2; ++damage) {
    // The opening is written to groups in memory, one value is spoiled, and a new opening is read
    // from the same groups. This gives damage that a normal save would not produce.
    AcDbMemoryDxfFiler filer(read.get());
    ASSERT_EQ(round->dxfOutFields(&filer), Acad::eOk);
    bool hit = false;
    for (AcDbDxfGroup& g : filer.groups()) {
      if (hit) break;
      // Code 12 carries an outline node and real[1] is its y; code 42 below carries a bulge. The
      // loop stops after the first hit, so a single bad value is enough to lose the outline.
      if (damage == 0 && g.code == 12) g.real[1] = std::nan(""), hit = true;
      if (damage == 1 && g.code == 42) g.real[0] = HUGE_VAL, hit = true;
    }
    // Without this check a change of group codes would leave the data undamaged, and the failure
    // would point at the wrong place.
    ASSERT_TRUE(hit) << damage;
    // Writing leaves the filer at its end, so it has to go back to the start before it can be
    // read.
    filer.rewind();
    TDbOpening damaged;
    // Reading still succeeds with a damaged outline: just the outline is dropped, and the opening
    // stays usable as a plain rectangle.
    ASSERT_EQ(damaged.dxfInFields(&filer), Acad::eOk) << damage;
    EXPECT_EQ(damaged.GetOpeningData().GetOutline().GetNodeNum(), 0) << damage;
    EXPECT_EQ(damaged.GetKind(), TOpeningData::kHole) << damage;
  }
}

// Which outlines are circles: only closed runs of arcs about one centre,
// turning one way, a full turn together.
TEST(KernelEntities, HoleOutlineIsACircleOnlyWhenItClosesOneFullTurn) {
  auto poly = [](std::initializer_list<std::pair<TADSGePoint3d, double>> nodes, bool closed = true) {
    QZGePoly2D p;
    for (const auto& [point, bulge] : nodes) p.AppendNode(point, bulge);
    p.SetClosed(closed);
    return p;
  };
  // The tangent of a quarter of the angle, here a quarter of pi/2, so four such arcs close one
  // full turn.
  const double q = std::tan(kPi / 8);  // a quarter turn
  struct Case {
    const char* what;
    QZGePoly2D outline;
    bool circle;
  } cases[] = {
      {"two half arcs", HoleCircle(600), true},
      {"two half arcs clockwise", poly({{{-300, 300}, -1.0}, {{300, 300}, -1.0}}), true},
      {"four quarter arcs", poly({{{300, 0}, q}, {{0, 300}, q}, {{-300, 0}, q}, {{0, -300}, q}}), true},
      {"no outline", QZGePoly2D(), false},
      {"rectangle", Rect(0, 0, 800, 500), false},
      {"half arc closed by a line", poly({{{-300, 300}, 1.0}, {{300, 300}, 0.0}}), false},
      {"open circle", poly({{{-300, 300}, 1.0}, {{300, 300}, 1.0}}, false), false},
      {"one half traced back", poly({{{-300, 300}, 1.0}, {{300, 300}, -1.0}}), false},
      {"two radii", poly({{{300, 0}, q}, {{0, 300}, q}, {{-300, 0}, q}, {{0, -310}, q}}), false},
  };
  for (const Case& c : cases) {
    TOpeningData data;
    // Setting succeeds for every shape in the table, even the empty and the open one. Being a
    // circle is a separate question from being acceptable.
    EXPECT_TRUE(data.SetOutline(c.outline)) << c.what;
    EXPECT_EQ(data.GetOutlineGeKind() == TOpeningData::kGeCircle, c.circle) << c.what;
  }
  TOpeningData data;
  // A good outline is set first so that the refused one has something to clear. After a refusal
  // the opening holds no outline, neither the old nor the new.
  ASSERT_TRUE(data.SetOutline(HoleCircle(600)));
  EXPECT_FALSE(data.SetOutline(poly({{{-300, 300}, std::nan("")}, {{300, 300}, 1.0}})));
  EXPECT_EQ(data.GetOutline().GetNodeNum(), 0);
}

// The roofs without a face per edge keep their outline, thickness and
// first slope through a save and a read.
TEST(KernelEntities, PlainRoofsSurviveSaveAndReadBack) {
  TempFolder folder;
  CapturedConsole console;
  Drawing drawing;
  std::vector<TDbPlainRoof*> roofs = {new TDbDualSlopeRoof(), new TDbCuspRoof(), new TDbMountRoof()};
  for (size_t i = 0; i < roofs.size(); ++i) {
    // The numbers grow with the index, widths 6000, 7000, 8000 and thicknesses 100, 101, 102, so a
    // roof read back in the wrong place or as the wrong kind is noticed.
    QZGePoly2D outline = Rect(0, 0, 6000 + 1000.0 * i, 4000);
    outline.GetNode(1).bulge = 0.2;
    roofs[i]->SetOutlinePoly(outline);
    roofs[i]->SetThickness(100 + i);
    roofs[i]->SetSlopeAngle1(0.5 + i);
    // The drawing takes the roof here. The vector keeps plain pointers and frees nothing.
    drawing.Add(roofs[i]);
  }
  ASSERT_TRUE(drawing.SaveAs(folder.File("roofs.dwg")));
  auto read = ReadDrawing(folder.File("roofs.dwg"));
  ASSERT_TRUE(read);
  std::vector<AcDbObjectId> ids = ModelSpaceIds(read.get());
  ASSERT_EQ(ids.size(), 3u);
  TAcDbObjectPtr<TDbDualSlopeRoof> dual(ids[0]);
  TAcDbObjectPtr<TDbCuspRoof> cusp(ids[1]);
  TAcDbObjectPtr<TDbMountRoof> mount(ids[2]);
  ASSERT_TRUE(dual && cusp && mount);
  // The three typed pointers keep the roofs open while the common base pointers are used, so they
  // have to stay in scope through the loop.
  const TDbPlainRoof* back[] = {dual.object(), cusp.object(), mount.object()};
  for (size_t i = 0; i < 3; ++i) {
    QZGePoly2D outline = Rect(0, 0, 6000 + 1000.0 * i, 4000);
    outline.GetNode(1).bulge = 0.2;
    EXPECT_EQ(back[i]->GetOutlinePoly(), outline) << i;
    EXPECT_EQ(back[i]->GetThickness(), 100.0 + i);
    EXPECT_EQ(back[i]->GetSlopeAngle1(), 0.5 + i);
  }
  EXPECT_EQ(mount->GetPolyPath(), mount->GetOutlinePoly());
}

TEST(KernelOpenings, WallTakesAnOpeningOnItsBandAndWithinItsEnds) {
  Drawing drawing;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A straight wall 6000 long and 240 thick, and a half circle of radius
  // 1000 about (1000, 0) bulging to -y: 3141.6 along its arc, 2000 across.
  TDbWall* straight = NewWall({0, 0, 0}, {6000, 0, 0});
  TDbWall* arc = NewWall({0, 0, 0}, {2000, 0, 0});
  arc->GetWallData().SetBulge(1.0);
  struct Case {
    TDbWall* wall;
    double x, y, width;
    bool taken;
  };
  // The arc starts at angle pi seen from its centre, so these points lie 600 and 400 along it at
  // radius 1000. An opening 1000 wide needs 500 on each side, so the first fits and the second
  // runs past the start.
  const double a6 = kPi + 0.6, a4 = kPi + 0.4;
  // The limits count as inside: 120 off the axis and 500 from an end with width 1000 are taken,
  // 121 and 499 are not. On the arc the length is measured along the curve, so 3000 fits although
  // the ends are 2000 apart, and 3200 does not. NaN in the position or the width is refused.
  for (const Case& c : {Case{straight, 3000, 0, 1000, true}, Case{straight, 3000, 120, 1000, true},
                        Case{straight, 3000, -121, 1000, false}, Case{straight, 500, 0, 1000, true},
                        Case{straight, 499, 0, 1000, false}, Case{straight, 5500, 50, 1000, true},
                        Case{straight, 5501, 0, 1000, false}, Case{straight, 3000, 0, 6001, false},
                        Case{straight, nan, 0, 1000, false}, Case{straight, 3000, 0, nan, false},
                        Case{arc, 1000, -1000, 3000, true}, Case{arc, 1000, -1000, 3200, false},
                        Case{arc, 1000, 1000, 100, false}, Case{arc, 1000, -1110, 100, true},
                        Case{arc, 1000, -1200, 100, false},
                        Case{arc, 1000 + 1000 * std::cos(a6), 1000 * std::sin(a6), 1000, true},
                        Case{arc, 1000 + 1000 * std::cos(a4), 1000 * std::sin(a4), 1000, false}}) {
    TDbOpening opening;
    // The z of 900 differs from the wall's base at 0 and must not affect the answer, which depends
    // on the plan alone.
    opening.SetPosition({c.x, c.y, 900});
    opening.GetOpeningData().SetWidth(c.width);
    EXPECT_EQ(c.wall->CanInsertOpening(opening), c.taken)
        << (c.wall == arc ? "arc " : "straight ") << c.x << "," << c.y << " width " << c.width;
  }
  // The curved wall was not added to the drawing and is freed here, after the cases that point to
  // it. The straight one is added next, so the drawing takes that.
  delete arc;

  // Inserted, each names the other, in the drawing and in the element
  // texts the export writes; a refused opening changes nothing.
  const AcDbObjectId wallId = drawing.Add(straight);
  auto* door = new TDbOpening();
  door->SetKind(TOpeningData::kDoor);
  door->SetPosition({1000, 0, 0});
  door->GetOpeningData().SetWidth(900);
  const AcDbObjectId doorId = drawing.Add(door);
  auto* far = new TDbOpening();
  far->SetPosition({1000, 2000, 0});
  const AcDbObjectId farId = drawing.Add(far);
  // The link is made by id after both are in the drawing, because each side stores the other's id.
  EXPECT_TRUE(InsertOpeningInWall(wallId, doorId));
  EXPECT_TRUE(InsertOpeningInWall(wallId, doorId));  // once is enough
  EXPECT_FALSE(InsertOpeningInWall(wallId, farId));
  // With the arguments the wrong way round the first id is no wall, so the call returns false.
  EXPECT_FALSE(InsertOpeningInWall(doorId, wallId));

  TempFolder folder;
  ASSERT_TRUE(drawing.SaveAs(folder.File("walls.dwg")));
  auto read = ReadDrawing(folder.File("walls.dwg"));
  ASSERT_TRUE(read);
  const std::vector<AcDbObjectId> ids = ModelSpaceIds(read.get());
  ASSERT_EQ(ids.size(), 3u);
  TAcDbObjectPtr<TDbWall> w(ids[0]);
  ASSERT_TRUE(w);
  // One entry, although the door was inserted twice: a repeat reports success without listing the
  // door again.
  ASSERT_EQ(w->GetOpenings().size(), 1u);
  EXPECT_EQ(w->GetOpenings()[0].value(), doorId.value());
  auto el = LoadElement(w->GetXmlText(AcGeMatrix3d()).str());
  ASSERT_TRUE(el);
  EXPECT_EQ(TextAt(el, L"./Link_WinDoor/Link_ID"), std::to_wstring(doorId.asOldId()));
  w.close();
  TAcDbObjectPtr<TDbOpening> d(ids[1]);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->GetWallId().value(), wallId.value());
  TAcDbObjectPtr<TDbOpening> f(ids[2]);
  ASSERT_TRUE(f);
  // The refused opening is 2000 away from the wall and must not have been left with a half-made
  // link.
  EXPECT_TRUE(f->GetWallId().isNull());
  // Made as a plain opening.
  EXPECT_EQ(f->GetKind(), TOpeningData::kHole);
  EXPECT_EQ(TextAt(LoadElement(f->GetXmlText(AcGeMatrix3d()).str()), L"Property"), L"洞口");

  // A corner window names its walls as links the export renumbers.
  TDbCornerWin corner;
  corner.SetWallLink(0, wallId);
  // The text repeats whatever ids the links hold, here a wall and a door, so two different numbers
  // show that the order is kept. Link 0 is Link_ID[1], as XPath counts from 1.
  corner.SetWallLink(1, doorId);
  el = LoadElement(corner.GetXmlText(AcGeMatrix3d()).str());
  ASSERT_TRUE(el);
  EXPECT_EQ(TextAt(el, L"./Link_WALL/Link_ID[1]"), std::to_wstring(wallId.asOldId()));
  EXPECT_EQ(TextAt(el, L"./Link_WALL/Link_ID[2]"), std::to_wstring(doorId.asOldId()));
}

// Every stair kind has extents, so that a floor framed in its drawing keeps
// the stairs inside its frame and drops those outside.
TEST(KernelEntities, StairsOfEveryKindHaveExtentsThatAFrameKeeps) {
  Drawing drawing;
  std::vector<AcDbObjectId> inside, outside;
  // The stairs are turned by 30 degrees, so their boxes have to be worked out from turned shapes
  // and not just from sizes along the axes.
  for (auto& stair : qztest::StairOfEachKind({20000, 20000, 0}, kPi / 6)) inside.push_back(drawing.Add(stair.release()));
  for (auto& stair : qztest::StairOfEachKind({90000, 20000, 0})) outside.push_back(drawing.Add(stair.release()));
  for (const AcDbObjectId& id : inside) {
    TAcDbObjectPtr<AcDbEntity> e(id);
    ASSERT_TRUE(e);
    AcDbExtents box;
    ASSERT_EQ(e->getGeomExtents(box), Acad::eOk) << e->isA()->dxfName();
    // A success status with an empty box would not do, since an empty box has no place that a
    // frame could be compared with.
    EXPECT_FALSE(box.isEmpty()) << e->isA()->dxfName();
  }
  // The frame reaches to x = 50000, so the stairs at 20000 stay and those at 90000 go. The result
  // is the number erased and must be just the outside ones; a kind without usable extents would
  // change it.
  EXPECT_EQ(QrnExport::EraseEntityFromDatabase(drawing.db(), AcGePoint3d(0, 0, 0), AcGePoint3d(50000, 40000, 0)),
            static_cast<int>(outside.size()));
  // An erased object can't be opened in the normal way, so opening it by id is enough to show that
  // it was kept.
  for (const AcDbObjectId& id : inside) EXPECT_TRUE(TAcDbObjectPtr<AcDbEntity>(id)) << "erased";
}
