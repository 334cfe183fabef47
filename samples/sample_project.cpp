// The bundled sample project: a small office building of a basement, a
// ground floor, four standard floors drawn once and a roof with its plant
// room's ventilation and heating, holding every kind of building object
// that the model export writes.
#include <cmath>
#include <filesystem>
#include <functional>

#include "host/dbents.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "kernel/dbcornerwin.h"
#include "kernel/dbdimension.h"
#include "kernel/dbopening.h"
#include "kernel/dbrail.h"
#include "kernel/dbslab.h"
#include "kernel/dbstair.h"
#include "samples/sample_drawings.h"
#include "utility/cablelay.h"
#include "utility/dbelec.h"
#include "utility/dbhvac.h"
#include "utility/dbwater.h"
#include "utility/dbwell.h"

namespace sample {
namespace {
// The corners are taken in the order given and not sorted, so the arguments decide the direction.
// With y0 below y1 the outline runs counterclockwise; with y0 above y1 it runs clockwise, which
// the roof below makes use of.
QZGePoly2D Rectangle(double x0, double y0, double x1, double y1) {
  QZGePoly2D outline;
  outline.AppendNode(TADSGePoint3d(x0, y0));
  outline.AppendNode(TADSGePoint3d(x1, y0));
  outline.AppendNode(TADSGePoint3d(x1, y1));
  outline.AppendNode(TADSGePoint3d(x0, y1));
  outline.SetClosed(true);
  return outline;
}

// A door, window or plain opening of `kind` centred at (x, y) in the
// wall `wall` running at `rotation`, inserted into it.
void Opening(FloorDrawing& d, const AcDbObjectId& wall, int kind, double x, double y, double rotation,
             double width, double height, double sill, double thickness, const wchar_t* label,
             AcDbObjectId block2d = AcDbObjectId(), AcDbObjectId block3d = AcDbObjectId()) {
  auto* opening = new TDbOpening();
  opening->SetKind(kind);
  opening->SetPosition(TADSGePoint3d(x, y));
  opening->SetRotation(rotation);
  // The thickness is passed in and not read from the wall; the callers give the width of the wall
  // concerned, 240 for outer walls and 120 for the partition.
  opening->SetThickness(thickness);
  opening->GetOpeningData().SetWidth(width);
  opening->GetOpeningData().SetHeight(height);
  opening->GetOpeningData().SetElevation(sill);
  opening->SetLabel(label);
  // Callers that name no blocks pass null ids here.
  opening->Set2dBlock(block2d);
  opening->Set3dBlock(block3d);
  // The opening has to be in the drawing first, because the link to the wall is made between two
  // object ids.
  InsertOpeningInWall(wall, d.Add(opening));
}

// The outline is in drawing coordinates, not relative to the column's centre, so it has to be
// placed around the same x and y that are passed as the location.
void Column(FloorDrawing& d, int shape, const QZGePoly2D& outline, double x, double y, double height) {
  auto* column = new TDbColumn();
  TColumnData& c = column->GetColumnData();
  c.SetSectionShape(shape);
  c.SetOutlinePoly(outline);
  c.SetLocation(TADSGePoint3d(x, y));
  c.SetHeight(height);
  c.SetMaterial(TColumnData::kConcrete);
  d.Add(column);
}

// A stair core in the corner x0,y0 - x0+3000,y0+4000 of a floor: its
// walls, a straight flight with a handrail, a quarter-turn arc flight.
void StairCore(FloorDrawing& d, double x0, double y0, double height) {
  // Only the south and east sides get walls here, 200 thick; the callers place the core so that
  // its north edge lies on the floor's north wall.
  d.Wall(x0, y0, x0 + 3000, y0, height, 200);
  d.Wall(x0 + 3000, y0, x0 + 3000, y0 + 4000, height, 200);
  auto* flight = new TDbLineStair();
  // Rotation 0: it rises to the north, 1200 wide to the east, along
  // the handrail.
  flight->SetLocation(TADSGePoint3d(x0 + 200, y0 + 200));
  flight->SetRotation(0.0);
  flight->SetStairWidth(1200);
  flight->SetStepWidth(280);
  // Ten steps of 280 cover 2800, from y0 + 200 to y0 + 3000, and ten of 150 climb 1500. The
  // handrail and the arc flight below use these results as fixed numbers, so a change here has to
  // be carried over to them.
  flight->SetStepNum(10);
  flight->SetStepHeight(150);
  d.Add(flight);
  auto* rail = new TDbHandRail();
  QZGePoly2D path;
  // The rail follows the flight's east edge: x0 + 200 plus the width of 1200 is x0 + 1400, over
  // the same 2800 in y.
  path.AppendNode(TADSGePoint3d(x0 + 1400, y0 + 200));
  path.AppendNode(TADSGePoint3d(x0 + 1400, y0 + 3000));
  rail->SetOutline(path, TADSGePoint3d(0, 0, 1));
  rail->SetHeight(900);
  rail->SetWidth(50);
  d.Add(rail);
  auto* arc = new TDbArcStair();
  arc->SetCenter(TADSGePoint3d(x0 + 1600, y0 + 3000));
  arc->SetRadiusIn(200);
  arc->SetRadiusOut(1300);
  arc->SetStartAngle(0);
  arc->SetSweepAngle(M_PI / 2);
  arc->SetStepNum(6);
  arc->SetStepHeight(150);
  // The arc flight starts at the height the straight one reaches, 10 * 150 = 1500, and its six
  // steps add another 900.
  arc->SetElevation(1500);
  d.Add(arc);
}

// Stair halls north of the basement, one per flight-and-landing kind and
// a multi stair along an L-shaped path: each stands at its top landing's
// far corner and descends to the south, 150 high and 280 deep a step.
void StairHalls(FloorDrawing& d) {
  // Sets what the flight-and-landing stairs have in common and adds the stair to the drawing. The
  // sizes particular to a kind must be set before this is called, since the pointer is given up at
  // the end.
  auto flights = [&](TDbFlightStair* s, double x, double y) {
    s->SetLocation(TADSGePoint3d(x, y));
    s->SetStepHeight(150);
    s->SetStepWidth(280);
    s->SetSlabThick(100);
    s->SetRailHeight(900), s->SetRailWidth(50), s->SetRailDist(60);
    s->SetBeamHeight(300), s->SetBeamThick(120);
    s->SetRails(true, false, true);
    s->SetFlag(20, true);
    s->SetFlag(21, true);
    d.Add(s);
  };
  auto* rect = new TDbRectStair();
  // Two flights of ten steps at 150 rise 3000, the basement's wall height. The two widths of 1200
  // leave 200 of the 2600 between them.
  rect->SetStepNums(10, 10), rect->SetStairWidth(1200), rect->SetSpaceWidth(2600), rect->SetSlabSize(1400);
  flights(rect, 1000, 19000);
  auto* parallel = new TDbParallelStair();
  parallel->SetStepNums(10, 10), parallel->SetStairWidth(1100), parallel->SetMStairWidth(1600);
  // The middle width of 1600 and twice 1100 come to 3800, which fits in the 4000 set here.
  parallel->SetSpaceWidth(4000), parallel->SetSlabSize(1600);
  flights(parallel, 5000, 19000);
  auto* corner = new TDbCornerStair();
  corner->SetStepNums(8, 10), corner->SetStairWidth(1200), corner->SetMStairWidth(1500);
  corner->SetSlabSize(1500), corner->SetSlabLength(1500);
  flights(corner, 11000, 19000);
  auto* dbl = new TDbDoubleMulStair();
  dbl->SetStepNums(8, 8, 4), dbl->SetStairWidth(1200), dbl->SetMStairWidth(1500), dbl->SetStairWidth2(1200);
  dbl->SetSlabWidth(1500), dbl->SetSlabSize(1300), dbl->SetSlabWidthM(1500), dbl->SetSlabSizeM(1300);
  dbl->SetSpaceWidth(5500);
  flights(dbl, 17000, 19000);
  auto* scissors = new TDbScissorsStair();
  scissors->SetStepNums(9, 9), scissors->SetStairWidth(1200), scissors->SetSpaceWidth(2600), scissors->SetSlabSize(1400);
  flights(scissors, 1000, 28000);
  auto* cross = new TDbCrossStair();
  cross->SetStepNum(12), cross->SetStairWidth(1200), cross->SetSpaceWidth(2600), cross->SetSlabSize(1400);
  flights(cross, 5000, 30000);
  auto* triangle = new TDbTriangleStair();
  triangle->SetStepNum(6), triangle->SetStairWidth(1200), triangle->SetSlabSize(1200), triangle->SetSpaceWidth(800);
  flights(triangle, 9000, 24000);
  auto* rc = new TDbRectCornerStair();
  // Four flights of five steps make twenty, which at 150 again rise 3000. The loop below gives
  // every listed width and landing size the same 1100.
  rc->SetStepNums(5, 5, 5, 5), rc->SetStairNum(4);
  for (auto k : {TDbFlightStair::kStairWidth, TDbFlightStair::kStairWidth2, TDbFlightStair::kStairWidth3,
                 TDbFlightStair::kStairWidth4, TDbFlightStair::kSlabSize, TDbFlightStair::kSlabSize2,
                 TDbFlightStair::kSlabSize3, TDbFlightStair::kSlabLength, TDbFlightStair::kSlabLength2,
                 TDbFlightStair::kSlabLength3})
    rc->SetSize(k, 1100);
  flights(rc, 17000, 29000);
  auto* multi = new TDbMultiStair();
  // This stair takes its sizes through an array, so it does not go through the lambda above. The
  // 280, 150 and 100 repeat the step and slab sizes used there.
  multi->m_params[0] = 1200, multi->m_params[1] = 3000, multi->m_params[2] = 280, multi->m_params[3] = 150;
  multi->m_params[7] = 100;
  // The path goes 4000 east and then 4000 north. It gives the stair its place, so no location is
  // set.
  multi->AppendPoint(TADSGePoint3d(20000, 31000));
  multi->AppendPoint(TADSGePoint3d(24000, 31000));
  multi->AppendPoint(TADSGePoint3d(24000, 35000));
  multi->SetFlag(20, true);
  d.Add(multi);
}

// The basement's plant: a water main with a sprinkler branch and two
// heads, a well outside, and two cable trays joined by an elbow.
void Services(FloorDrawing& d) {
  // Both ends carry their own height, and the layer is passed on to Add in place of the entity's
  // default.
  auto pipe = [&](const TADSGePoint3d& a, const TADSGePoint3d& b, double dn, const wchar_t* layer) {
    auto* p = new TDbPipe();
    p->SetStartPoint(a, 1, 1);
    p->SetEndPoint(b, 1, 1);
    p->SetDnDiameter(dn);
    p->SetModelType(0);
    d.Add(p, layer);
  };
  // The branch starts at (4000, 2000, 2800), a point on the main, which runs along y = 2000 at the
  // same height. Moving one of them means moving the other.
  pipe(TADSGePoint3d(2000, 2000, 2800), TADSGePoint3d(20000, 2000, 2800), 100, LAY_PIPE_FEED);
  pipe(TADSGePoint3d(4000, 2000, 2800), TADSGePoint3d(4000, 10000, 2800), 50, LAY_PIPE_SPRINKLE);
  // library blocks, named as the import loads them
  const AcDbObjectId head2d = d.BlockRecord(L"KvbSys(00000126)");
  const AcDbObjectId head3d = d.BlockRecord(L"KvbSys(00000365)");
  // The heads sit on the branch, which runs at x = 4000 from y = 2000 to 10000.
  for (double y : {4000.0, 8000.0}) {
    auto* head = new TDbEquipment();
    head->SetLocation(TADSGePoint3d(4000, y, 2800));
    head->SetPipeLength(0);
    head->SetBlock2d(head2d);
    head->SetBlock3d(head3d);
    head->SetScale(1.0);
    head->SetHidePipe(1);
    d.Add(head);
  }
  auto* well = new TDbWell();
  // The basement's east wall is at x = 24000, so the well stands 3000 outside it. The label goes
  // 800 to the north.
  well->SetLocation(TADSGePoint3d(27000, 6000, 0));
  well->SetInsert(TADSGePoint3d(27000, 6000, 0));
  well->SetLabelLocation(TADSGePoint3d(27000, 6800, 0));
  well->SetWellDn(700);
  well->SetWellEleUp(-0.3);
  well->SetWellEleDown(-2.5);
  well->SetBlock2d(d.BlockRecord(L"KvbSys(00000187)"));
  well->SetScale(1.0);
  well->EnableDrawLabel(true, 1.2);
  well->SetWellName(L"J1");
  // the label as the import sets it
  well->GetXDataMap().SetAt(L"LabelLayer", LAY_TEXT_OTHER);
  well->GetXDataMap().SetAt(L"LabelTextStyle", L"Standard");
  well->GetLabelStyle().SetTextHeight(3.5);
  d.Add(well, LAY_WELL_OTHER);
  // A tray is described wholly by the entries of its map. Values are found by the text of the key,
  // so the keys must be kept letter for letter. The El entry takes the start's height only, which
  // suits trays that are level.
  auto tray = [&](const TADSGePoint3d& a, const TADSGePoint3d& b) {
    auto* t = new TDbECabletry();
    TDbXDataMap& map = t->GetXDataMap();
    map.SetAt(L"FitSrv", L"CabFit");
    map.SetAt(L"Runtime", 1);
    map.SetAt(L"Style", 0);
    map.SetAt(L"Start", a.x, a.y, a.z);
    map.SetAt(L"End", b.x, b.y, b.z);
    map.SetAt(L"B", 300.0);
    map.SetAt(L"H", 100.0);
    map.SetAt(L"El", a.z);
    map.SetAt(L"Normal", 0.0, 0.0, 1.0);
    map.SetAt(L"HaveClapboard", 0);
    map.SetAt(L"ShowClapboard", 0);
    map.SetAt(L"ClapboardMainBr", 0.0, 0.0, 0.0);
    map.SetAt(L"Cover", 0);
    d.Add(t);
  };
  // The trays stop short of the corner at (12000, 11000) to leave room for the elbow. Its L of 150
  // gives 12000 - 150 = 11850 for the end of the first and 11000 - 150 = 10850 for the start of
  // the second.
  tray(TADSGePoint3d(2000, 11000, 2600), TADSGePoint3d(11850, 11000, 2600));
  tray(TADSGePoint3d(12000, 10850, 2600), TADSGePoint3d(12000, 4000, 2600));
  // the elbow where they meet
  auto* elbow = new TDbEFitting();
  TDbXDataMap& map = elbow->GetXDataMap();
  map.SetAt(L"FitSrv", L"CabFit");
  map.SetAt(L"Runtime", 2);
  map.SetAt(L"Style", 0);
  map.SetAt(L"Elbow", 2);
  map.SetAt(L"B", 300.0);
  map.SetAt(L"H", 100.0);
  map.SetAt(L"Mid", 12000.0, 11000.0, 2600.0);
  // Both directions point away from the corner: west along the first tray and south along the
  // second.
  map.SetAt(L"MajBr", -1.0, 0.0, 0.0);
  map.SetAt(L"MinBr", 0.0, -1.0, 0.0);
  map.SetAt(L"MajNor", 0.0, 0.0, 1.0);
  map.SetAt(L"L", 150.0);
  map.SetAt(L"HaveClapboard", 0);
  map.SetAt(L"ShowClapboard", 0);
  map.SetAt(L"Cover", 0);
  d.Add(elbow);
}
// The plant room's ventilation and heating: a supply duct run with an
// elbow, a reducer, a tee, a cross and a flange, two air outlets and two
// radiators, their maps written as the import writes them.
void SetDuctWeights(TDbXDataMap& map) {
  // The elbow, the tee and the cross share these entries. The reducer writes its own set, because
  // its EdageWidth is 0.35 and not 0. The key spelling, EdageWeight included, is what the map is
  // searched by.
  map.SetAt(L"I2", 1);
  map.SetAt(L"I27", 1);
  map.SetAt(L"EdageWeight", 0);
  map.SetAt(L"CenWeight", 0);
  map.SetAt(L"EndWeight", 0);
  map.SetAt(L"EdageWidth", 0.0);
  map.SetAt(L"CenLineWidth", 0.0);
  map.SetAt(L"R1", 0.0);
}
void Ventilation(FloorDrawing& d) {
  const AcGeVector3d up(0, 0, 1);
  // The width is the only size that varies between the ducts; the R3 entry is 320 for all of them.
  auto duct = [&](const AcGePoint3d& a, const AcGePoint3d& b, double width) {
    auto* t = new TDbHvacDuct();
    TDbXDataMap& map = t->GetXDataMap();
    map.SetAt(L"FitSrv", L"HvacFit");
    map.SetAt(L"Runtime", 1);
    map.SetAt(L"I2", 1);
    map.SetAt(L"I23", 0);
    map.SetAt(L"R27", 1000.0);
    map.SetAt(L"EdageWeight", 0);
    map.SetAt(L"CenWeight", 0);
    map.SetAt(L"EndWeight", 0);
    map.SetAt(L"EdageWidth", 0.0);
    map.SetAt(L"CenLineWidth", 0.0);
    map.SetAt(L"R1", 0.0);
    map.SetAt(L"Single", 0);
    map.SetAt(L"I27", 1);
    map.SetAt(L"S3", L"送风");
    map.SetAt(L"S2", L"镀锌钢板");
    map.SetAt(L"Normal", up, 0);
    map.SetAt(L"I0", 1);
    map.SetAt(L"AutoOffset", 1);
    map.SetAt(L"AutoSize", 1);
    map.SetAt(L"Start", a, 0);
    map.SetAt(L"End", b, 0);
    map.SetAt(L"R23", 0.0);
    map.SetAt(L"R2", width);
    map.SetAt(L"R3", 320.0);
    map.SetAt(L"I4", 1);
    map.SetAt(L"I26", 0);
    // The object is rebuilt from its map, so this has to follow the last entry. It also has to
    // come before Add, after which the pointer is no longer ours.
    t->ReCreateByXDataMap();
    d.Add(t, L"DUCT-送风管");
  };
  const double z = 2800;
  // The five ducts share one height and leave gaps for fittings. The first ends at x = 60000 and
  // the second starts at 60600, with the reducer from 800 to 500 between them. The fourth starts
  // at y = 4250, where the tee's branch ends, and the fifth at x = 70000, at the cross's east end.
  duct({54000, 4000, z}, {60000, 4000, z}, 800);
  duct({60600, 4000, z}, {66000, 4000, z}, 500);
  duct({54000, 4500, z}, {54000, 10000, z}, 800);
  duct({66000, 4250, z}, {66000, 9000, z}, 250);
  duct({70000, 4000, z}, {74000, 4000, z}, 500);

  // Runtime tells the kinds of fitting apart: 2 elbow, 4 reducer, 5 tee, 7 cross and 9 flange. The
  // callback fills in the entries of one kind between the common ones and the rebuild. It is run
  // at once and not stored, so the lambdas below may capture locals by reference.
  auto fitting = [&](int runtime, const std::function<void(TDbXDataMap&)>& keys, const wchar_t* layer) {
    auto* f = new TDbHvacFitting();
    TDbXDataMap& map = f->GetXDataMap();
    map.SetAt(L"FitSrv", L"HvacFit");
    map.SetAt(L"Runtime", runtime);
    keys(map);
    f->ReCreateByXDataMap();
    d.Add(f, layer);
  };
  // the elbow at the start of the run
  fitting(2, [&](TDbXDataMap& m) {
    m.SetAt(L"I4", 1);
    m.SetAt(L"I0", 1);
    m.SetAt(L"S3", L"送风");
    m.SetAt(L"Normal", up, 0);
    m.SetAt(L"Single", 0);
    SetDuctWeights(m);
    m.SetAt(L"AutoOffset", 1);
    m.SetAt(L"AutoSize", 1);
    // Pt1 and Pt3 are both the corner itself; Pt0 and Pt2 lie 500 from it, to the east and to the
    // north.
    m.SetAt(L"Pt0", AcGePoint3d(54500, 4000, z), 0);
    m.SetAt(L"Pt2", AcGePoint3d(54000, 4500, z), 0);
    m.SetAt(L"Pt1", AcGePoint3d(54000, 4000, z), 0);
    m.SetAt(L"Pt3", AcGePoint3d(54000, 4000, z), 0);
    // Both ends are 800 wide, like the two ducts that meet here.
    m.SetAt(L"R5", 800.0);
    m.SetAt(L"R7", 800.0);
    m.SetAt(L"R3", 320.0);
    m.SetAt(L"R8", 320.0);
    m.SetAt(L"R21", 1.0);
    m.SetAt(L"I5", 4);
  }, L"DUCT-送风管");
  // the reducer from 800 to 500
  fitting(4, [&](TDbXDataMap& m) {
    m.SetAt(L"Normal", up, 0);
    m.SetAt(L"S3", L"送风");
    m.SetAt(L"I2", 1);
    m.SetAt(L"I27", 1);
    m.SetAt(L"EdageWeight", 0);
    m.SetAt(L"CenWeight", 0);
    m.SetAt(L"EndWeight", 0);
    m.SetAt(L"EdageWidth", 0.35);
    m.SetAt(L"CenLineWidth", 0.0);
    m.SetAt(L"R1", 0.0);
    m.SetAt(L"I0", 1);
    m.SetAt(L"I7", 1);
    // The ends are the end of the first duct and the start of the second, and R5 and R7 repeat
    // their widths of 800 and 500.
    m.SetAt(L"Pt0", AcGePoint3d(60000, 4000, z), 0);
    m.SetAt(L"Vt0", AcGeVector3d(1, 0, 0), 0);
    m.SetAt(L"Pt2", AcGePoint3d(60600, 4000, z), 0);
    m.SetAt(L"R5", 800.0);
    m.SetAt(L"R7", 500.0);
    m.SetAt(L"R6", 320.0);
    m.SetAt(L"R8", 320.0);
    m.SetAt(L"Single", 0);
    m.SetAt(L"R0", 0.0);
  }, L"DUCT-送风管");
  // the tee where the branch leaves northwards
  fitting(5, [&](TDbXDataMap& m) {
    m.SetAt(L"R0", 50.0);
    m.SetAt(L"I0", 1);
    m.SetAt(L"Single", 0);
    m.SetAt(L"S3", L"送风");
    SetDuctWeights(m);
    m.SetAt(L"I4", 7);
    // The tee is centred on x = 66000 and reaches 250 each way along the run and 250 north, so Pt3
    // is the start of the branch duct. Vt0, Vt1 and Vt2 point outwards at Pt0, Pt2 and Pt3 in that
    // order.
    m.SetAt(L"Pt0", AcGePoint3d(66000 - 250, 4000, z), 0);
    m.SetAt(L"Pt2", AcGePoint3d(66000 + 250, 4000, z), 0);
    m.SetAt(L"Pt3", AcGePoint3d(66000, 4250, z), 0);
    m.SetAt(L"Vt0", AcGeVector3d(-1, 0, 0), 0);
    m.SetAt(L"Vt1", AcGeVector3d(1, 0, 0), 0);
    m.SetAt(L"Vt2", AcGeVector3d(0, 1, 0), 0);
    m.SetAt(L"R5", 500.0);
    m.SetAt(L"R7", 500.0);
    m.SetAt(L"R9", 250.0);
    m.SetAt(L"R3", 320.0);
    m.SetAt(L"R10", 200.0);
    m.SetAt(L"R21", 1.0);
    m.SetAt(L"I8", 0);
  }, L"DUCT-送风管");
  // the cross further east
  fitting(7, [&](TDbXDataMap& m) {
    m.SetAt(L"I4", 1);
    m.SetAt(L"I0", 1);
    m.SetAt(L"S3", L"送风");
    m.SetAt(L"Normal", up, 0);
    SetDuctWeights(m);
    m.SetAt(L"R0", 50.0);
    m.SetAt(L"Single", 0);
    // The centre is (69750, 4000), with the four ends 250 away from it. The north and south ends
    // use Pt4 and Pt5 with the directions Vt3 and Vt4, so the numbering differs from the tee's,
    // where the branch has Pt3 and Vt2.
    m.SetAt(L"Pt0", AcGePoint3d(69500, 4000, z), 0);
    m.SetAt(L"Pt2", AcGePoint3d(70000, 4000, z), 0);
    m.SetAt(L"Pt4", AcGePoint3d(69750, 4250, z), 0);
    m.SetAt(L"Pt5", AcGePoint3d(69750, 3750, z), 0);
    m.SetAt(L"Vt0", AcGeVector3d(-1, 0, 0), 0);
    m.SetAt(L"Vt1", AcGeVector3d(1, 0, 0), 0);
    m.SetAt(L"Vt3", AcGeVector3d(0, 1, 0), 0);
    m.SetAt(L"Vt4", AcGeVector3d(0, -1, 0), 0);
    m.SetAt(L"R5", 500.0);
    m.SetAt(L"R7", 500.0);
    m.SetAt(L"R11", 250.0);
    m.SetAt(L"R13", 250.0);
    m.SetAt(L"R3", 320.0);
    m.SetAt(L"R8", 320.0);
    m.SetAt(L"R12", 200.0);
    m.SetAt(L"R14", 200.0);
    m.SetAt(L"R21", 1.0);
  }, L"DUCT-送风管");
  // the flange at the end of the branch
  fitting(9, [&](TDbXDataMap& m) {
    m.SetAt(L"Normal", up, 0);
    m.SetAt(L"I0", 1);
    m.SetAt(L"I4", 0);
    // The flange starts where the branch duct stops, at y = 9000, and is 10 long. Its R2 is the
    // branch's width of 250.
    m.SetAt(L"Pt0", AcGePoint3d(66000, 9000, z), 0);
    m.SetAt(L"Pt2", AcGePoint3d(66000, 9010, z), 0);
    m.SetAt(L"R2", 250.0);
    m.SetAt(L"R3", 200.0);
    m.SetAt(L"R22", 30.0);
    m.SetAt(L"S3", L"送风");
    m.SetAt(L"Single", 0);
  }, L"DUCT-送风法兰");

  // air outlets on the branch and the start, with the library's blocks
  const AcDbObjectId outlet = d.BlockRecord(L"风口(00000060)");
  const AcDbObjectId system = d.BlockRecord(L"风口(00000142)");
  // Both points lie on the centre line of a duct: (66000, 7000) on the branch and (54000, 8000) on
  // the duct that runs north from the elbow.
  for (const AcGePoint3d& at : {AcGePoint3d(66000, 7000, z), AcGePoint3d(54000, 8000, z)}) {
    auto* o = new TDbHvacEquipment();
    TDbXDataMap& m = o->GetXDataMap();
    m.SetAt(L"FitSrv", L"HvacFit");
    m.SetAt(L"Runtime", 11);
    m.SetAt(L"Normal", up, 0);
    m.SetAt(L"I0", 0);
    m.SetAt(L"S3", L"送风");
    m.SetAt(L"R27", 500.0);
    m.SetAt(L"S4", L"风口");
    m.SetAt(L"S5", L"方形散流器");
    m.SetAt(L"I11", 0);
    m.SetAt(L"R23", 0.8);
    m.SetAt(L"Pt0", at, 0);
    m.SetAt(L"Vt5", AcGeVector3d(1, 0, 0), 0);
    m.SetAt(L"R28", 400.0);
    m.SetAt(L"R2", 400.0);
    m.SetAt(L"R3", 60.0);
    m.SetAt(L"Vt7", AcGeVector3d(1, 1, 1), 0);
    m.SetAt(L"Vt6", AcGeVector3d(1, 0, 0), 0);
    // One block serves for both the 2-D and the 3-D view; only the system view has its own. The
    // ids belong to this drawing, which is why the records are made in it first.
    m.SetAt(L"Id3", outlet, 0);
    m.SetAt(L"Id4", outlet, 0);
    m.SetAt(L"Id5", system, 0);
    // the reference texts as the import keeps them beside the ids
    m.SetAt(L"Blk2D", L"$风口$00000060");
    // The texts name the same blocks as the ids, in another form: $风口$00000060 stands for
    // 风口(00000060). A change of block has to be made in both places.
    m.SetAt(L"Blk3D", L"$风口$00000060");
    m.SetAt(L"BlkSys", L"$风口$00000142");
    o->ReCreateByXDataMap();
    d.Add(o, L"DUCT-送风管");
  }
  // radiators under the windows
  for (double x : {58000.0, 72000.0}) {
    auto* r = new TDbRadiator();
    r->SetSize(0, 1200);
    r->SetSize(1, 80);
    r->SetSize(2, 600);
    r->SetValve(0);
    r->SetDrawMode(1);
    // The plant room's north wall line is at y = 14000, so the radiators stand 300 south of it.
    r->SetLocation(AcGePoint3d(x, 13700, 0));
    r->SetMNum(1.0);
    r->SetNum(20);
    r->SetRotation(0.0);
    r->GetXDataMap().SetAt(L"LabelLayer", LAYER_HEAT_PIPE_S_BRANCH);
    r->SetWeight(0.35);
    r->SetFactory(TWCString(L"甲厂"));
    d.Add(r, LAYER_HEAT_RADIATOR);
  }
}

// The ground floor's dimensions: a chain along the south wall and the
// arc length of a quarter about the round column.
void Dimensions(FloorDrawing& d) {
  auto* chain = new TDbDimension2();
  // The style is made in this drawing's own database, since its id is only valid there.
  chain->SetStyleId(InitDimStyle(1, d.Database()));
  chain->SetDist2DimLine(1500, 1);
  const TADSGePoint3d p1(0, 0, 0), down(0, -1, 0);
  chain->SetLocation(p1 + down * 1500);
  // The segments add up to the 24000 of the south wall. The division at 8000 is where the
  // partition meets it.
  for (double length : {8000.0, 16000.0}) chain->AppendSegment(length, 1);
  chain->SetRotation(0.0);
  chain->SetFixLinePos(p1 + down * 1500);
  chain->SetDimLinePos(p1);
  d.Add(chain, LAY_DIM);
  auto* arc = new TDbDimension2();
  arc->SetStyleId(InitDimStyle(2, d.Database()));
  arc->SetDist2DimLine(-6.0, 1);
  // The dimension line runs outside the measured arc: 1000 + 100 * 8 = 1800.
  const double r = 1000.0, dimRadius = r + 100 * 8.0;
  arc->SetLocation(TADSGePoint3d(21000 + 200, 3000, 0));
  arc->SetRotation(M_PI / 2);
  arc->SetDimArcLen(1);
  arc->SetObjCenter(TADSGePoint3d(20000, 3000, 0));
  arc->SetDimLinePos(TADSGePoint3d(21000, 3000, 0));
  arc->SetObjRadius(r);
  arc->SetDimRadius(dimRadius);
  // The segment's length is taken along the dimension line and not along the measured arc: a
  // quarter turn at 1800 is about 2827, against about 1571 at 1000.
  arc->AppendSegment(M_PI / 2 * dimRadius, 1);
  // The quarter ends due north of the centre, at (20000, 3000 + 1000); it began due east at
  // (21000, 3000).
  arc->AddSegment(TADSGePoint3d(20000, 4000, 0));
  d.Add(arc, LAY_DIM);
}
// The vertices keep the order of the list, which gives the line its direction. The id is returned
// because Cable attaches its marks to the finished line.
AcDbObjectId Polyline(FloorDrawing& d, std::initializer_list<AcGePoint2d> points, const wchar_t* layer) {
  auto* line = new AcDbPolyline;
  unsigned i = 0;
  for (const AcGePoint2d& p : points) line->addVertexAt(i++, p);
  return d.AddEntity(line, layer);
}

// Cable W1 laid from the switch to the light: its path, the leads at both
// ends and the marks the electrical tools leave on them.
void Cable(FloorDrawing& d, const AcDbObjectId& from) {
  // The coordinates are tied to the ground floor's elements: the switch at (7700, 1000) and the
  // light at (4000, 6000). Each lead joins one of them to an end of the path at y = 1500, so
  // moving an element means changing these points too.
  const AcDbObjectId path = Polyline(d, {{7700, 1500}, {4000, 1500}}, L"CABLELAY");
  const AcDbObjectId startLead = Polyline(d, {{7700, 1000}, {7700, 1500}}, LAY_CABLELAY_LEAD);
  const AcDbObjectId endLead = Polyline(d, {{4000, 6000}, {4000, 1500}}, LAY_CABLELAY_LEAD);
  // The cable's name goes on the switch as well as on the three lines, so the four can be found as
  // one cable.
  for (const AcDbObjectId& id : {path, startLead, endLead, from}) d.SetXDataStrings(id, L"CableLay_XData_Name", {L"W1"});
  d.SetXDataStrings(path, L"Start_No", {L"W1-W1-3"});
  d.SetXDataStrings(path, L"End_No", {L"W1-W1-9"});
  d.SetXDataStrings(startLead, L"Xdata_Cab_Sign", {L"W1Cab_Start"});
  d.SetXDataStrings(endLead, L"Xdata_Cab_Sign", {L"W1Cab_End"});
  d.SetXDataStrings(from, L"Cable_Cnt_Equ", {L"w1-3"});
  // The record can only be filled once the path is in the drawing, since it refers to the path by
  // id. This cable has a single path, so the main and the sub entry hold the same id, and the
  // ports run from 0 to 1.
  TDbXDataMap record;
  SetMapObjectId(record, L"CabMainId", path);
  SetMapObjectId(record, L"CabSubId", path);
  record.SetAt(L"Port_S", 0.0);
  record.SetAt(L"Port_E", 1.0);
  record.SetAt(L"Bugle", 0.0);
  WriteCableMap(path, L"W1_0", record);
}
}  // namespace

// Writes the four drawings one after the other, each in its own scope, so one floor's database is
// freed before the next is built. A failed save adds a line to the error text and the remaining
// floors are still written; the result is false if one or more failed. The error text is added to,
// not cleared.
bool MakeSampleProject(const std::string& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  bool ok = true;
  auto save = [&](FloorDrawing& d, const char* name) {
    if (!d.Save(Join(folder, name))) {
      error += std::string("cannot write ") + name + "\n";
      ok = false;
    }
  };
  {  // basement: walls, a storeroom, the grid
    FloorDrawing d;
    Storey(d, 0, 0, 24000, 12000, 3000, L"地下车库");
    d.Wall(12000, 0, 12000, 12000, 3000);
    // The grid lines run along the centre lines of the outer walls and of the dividing wall at x =
    // 12000.
    d.AxisGrid({0, 12000, 24000}, {0, 12000});
    d.Electric(L"light", 6000, 6000, L"吸顶灯");
    Services(d);
    // the parking grid's columns between the axes
    for (double x : {6000.0, 18000.0})
      for (double y : {4000.0, 8000.0})
        Column(d, TColumnData::kRectangle, Rectangle(x - 300, y - 300, x + 300, y + 300), x, y, 3000);
    StairHalls(d);
    save(d, "B1.dwg");
  }
  {  // ground floor: a low partition that the export raises, a curtain
     // wall, rooms, the electrical blocks and furniture
    FloorDrawing d;
    // The ids are kept because the openings and the corner window refer to these walls: 0 is
    // south, 1 east and 2 north.
    const std::vector<AcDbObjectId> walls = Storey(d, 0, 0, 24000, 12000, 3000, L"大堂");
    // At 2900 it is 100 lower than the outer walls, and at 120 half as thick.
    const AcDbObjectId partition = d.Wall(8000, 0, 8000, 12000, 2900, 120);
    d.CurtainWall(0, -600, 24000, -600, 3000, 2, 6);
    // The east side stays clear of the partition by half its thickness, 8000 - 60 = 7940; the
    // other sides stay 120 inside the outer walls. It lies within the room that Storey has made
    // for the whole floor.
    d.Space(120, 120, 7940, 11880, L"堃门厅");
    d.AxisGrid({0, 12000, 24000}, {0, 6000, 12000});
    d.Electric(L"light", 4000, 6000, L"吸顶灯");
    // The id is needed by the next call, which ties the cable to this switch.
    const AcDbObjectId lightSwitch = d.Electric(L"switch", 7700, 1000, L"单联开关");
    Cable(d, lightSwitch);
    d.Electric(L"socket", 12000, 300, L"五孔插座");
    d.Block(L"SOFA_3D", 18000, 6000, M_PI / 2);
    // the entrance door with its steps, windows, a service opening and a
    // corner window where the east and north walls meet
    Opening(d, walls[0], TOpeningData::kDoor, 4000, 0, 0, 1500, 2400, 0, 240, L"M1524");
    Opening(d, walls[2], TOpeningData::kWindow, 16000, 12000, 0, 1800, 1500, 900, 240, L"C1815",
            d.BlockRecord(L"QRNSYS(WIN2D)"), d.BlockRecord(L"QRNSYS(WIN3D)"));
    // The partition runs along y, so the opening is turned by a quarter and takes the partition's
    // thickness of 120.
    Opening(d, partition, TOpeningData::kHole, 8000, 9000, M_PI / 2, 900, 2100, 0, 120, L"");
    auto* ascent = new TDbAscent();
    // The door is centred at x = 4000 in the south wall. The length of 1200 equals the distance
    // from y = -1200 to the wall line, and the width of 2400 exceeds the door's 1500.
    ascent->SetLocation(TADSGePoint3d(4000, -1200));
    ascent->SetWidth(2400);
    ascent->SetHeight(450);
    ascent->SetLength(1200);
    d.Add(ascent);
    Column(d, TColumnData::kRectangle, Rectangle(11750, 5750, 12250, 6250), 12000, 6000, 3000);
    // A round column's outline: its circle, as two half arcs.
    QZGePoly2D round;
    // A bulge of 1 is the tangent of a quarter of 180 degrees, which makes a half circle. The
    // nodes are 600 apart, so the circle has a radius of 300 about (20000, 3000).
    round.AppendNode(TADSGePoint3d(19700, 3000), 1.0);
    round.AppendNode(TADSGePoint3d(20300, 3000), 1.0);
    // Closing the outline adds the second half arc, from the last node back to the first.
    round.SetClosed();
    Column(d, TColumnData::kCircle, round, 20000, 3000, 3000);
    StairCore(d, 9000, 8000, 3000);
    auto* corner = new TDbCornerWin();
    corner->SetPosition(TADSGePoint3d(24000, 12000));
    corner->SetHeight(1800);
    corner->SetLength(0, 1500);
    corner->SetLength(1, 1500);
    // The link and the length with the same index belong together: 0 is the east wall and 1 the
    // north wall. The position is the corner where the two wall lines meet.
    corner->SetWallLink(0, walls[1]);
    corner->SetWallLink(1, walls[2]);
    corner->SetLabel(L"ZJC1");
    d.Add(corner);
    Dimensions(d);
    save(d, "F1.dwg");
  }
  {  // floors 2 to 5
    FloorDrawing d;
    Storey(d, 0, 0, 24000, 12000, 3300, L"办公室");
    d.Wall(12000, 0, 12000, 12000, 3300, 120);
    d.AxisGrid({0, 12000, 24000}, {0, 12000});
    d.Electric(L"light", 6000, 6000, L"格栅灯");
    d.Block(L"TABLE_3D", 18000, 6000);
    StairCore(d, 9000, 8000, 3300);
    auto* slab = new TDbSlab();
    // The slab covers the floor up to the centre lines of the outer walls.
    slab->SetOutline(Rectangle(0, 0, 24000, 12000));
    slab->SetThickness(120);
    d.Add(slab);
    auto* beam = new TDbVertSlab();
    // The beam spans from the west wall to the dividing wall at x = 12000. Equal heights at both
    // ends keep its depth constant.
    beam->SetStartPoint(TADSGePoint3d(0, 6000));
    beam->SetEndPoint(TADSGePoint3d(12000, 6000));
    beam->SetHeightS(600);
    beam->SetHeightE(600);
    beam->SetThickness(250);
    d.Add(beam);
    // a curved axis of a line and an arc
    d.AxisSegment(new AcDbLine(AcGePoint3d(-3000, -1500, 0), AcGePoint3d(-3000, 6000, 0)));
    // The arc about (0, 6000) ends at the angle of 180 degrees, which is (-3000, 6000), the upper
    // end of the line before it. The two segments therefore join into one axis.
    d.AxisSegment(new AcDbArc(AcGePoint3d(0, 6000, 0), 3000, M_PI / 2, M_PI));
    save(d, "F2-5.dwg");
  }
  {  // roof drawing: the top floor is the frame 50000,0 - 80000,20000;
     // the plan beside it is not part of the floor
    FloorDrawing d;
    Storey(d, 0, 0, 24000, 12000, 3000, L"屋面层平面");
    // The plant room lies inside the frame, and the grid, the roof and the ventilation below are
    // placed by its coordinates, 52000 to 76000 and 2000 to 14000.
    Storey(d, 52000, 2000, 76000, 14000, 3000, L"机房");
    d.AxisGrid({52000, 64000, 76000}, {2000, 14000});
    d.Electric(L"socket", 60000, 3000, L"三孔插座");
    d.Block(L"BED_3D", 70000, 8000);
    auto* roof = new TDbSlopeRoof();
    // clockwise, as the import makes every roof outline
    roof->GetSlopeRoof().InitEqualSlope(Rectangle(52000, 14000, 76000, 2000), M_PI / 6);
    roof->SetThickness(150);
    d.Add(roof);
    Ventilation(d);
    save(d, "Top.dwg");
  }
  return ok;
}

}  // namespace sample
