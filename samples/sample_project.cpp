// The bundled sample project: a small office building of a basement, a
// ground floor, four standard floors drawn once and a roof, holding every
// kind of building object that the model export writes.
#include <cmath>
#include <filesystem>

#include "host/dbents.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "kernel/dbcornerwin.h"
#include "kernel/dbopening.h"
#include "kernel/dbrail.h"
#include "kernel/dbslab.h"
#include "kernel/dbstair.h"
#include "samples/sample_drawings.h"
#include "utility/cablelay.h"
#include "utility/dbelec.h"
#include "utility/dbwater.h"
#include "utility/dbwell.h"

namespace sample {
namespace {
QZGePoly2D Rectangle(double x0, double y0, double x1, double y1) {
  QZGePoly2D outline;
  outline.AppendNode(TADSGePoint3d(x0, y0));
  outline.AppendNode(TADSGePoint3d(x1, y0));
  outline.AppendNode(TADSGePoint3d(x1, y1));
  outline.AppendNode(TADSGePoint3d(x0, y1));
  outline.SetClosed(true);
  return outline;
}

// A door, window or plain opening of `kind` centred at (x, y) in a wall
// running at `rotation`.
void Opening(FloorDrawing& d, int kind, double x, double y, double rotation, double width, double height,
             double sill, double thickness, const wchar_t* label, AcDbObjectId block2d = AcDbObjectId(),
             AcDbObjectId block3d = AcDbObjectId()) {
  auto* opening = new TDbOpening();
  opening->SetKind(kind);
  opening->SetPosition(TADSGePoint3d(x, y));
  opening->SetRotation(rotation);
  opening->SetThickness(thickness);
  opening->GetOpeningData().SetWidth(width);
  opening->GetOpeningData().SetHeight(height);
  opening->GetOpeningData().SetElevation(sill);
  opening->SetLabel(label);
  opening->Set2dBlock(block2d);
  opening->Set3dBlock(block3d);
  d.Add(opening);
}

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
  d.Wall(x0, y0, x0 + 3000, y0, height, 200);
  d.Wall(x0 + 3000, y0, x0 + 3000, y0 + 4000, height, 200);
  auto* flight = new TDbLineStair();
  flight->SetLocation(TADSGePoint3d(x0 + 200, y0 + 200));
  flight->SetRotation(M_PI / 2);
  flight->SetStairWidth(1200);
  flight->SetStepWidth(280);
  flight->SetStepNum(10);
  flight->SetStepHeight(150);
  d.Add(flight);
  auto* rail = new TDbHandRail();
  QZGePoly2D path;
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
  arc->SetElevation(1500);
  d.Add(arc);
}

// Stair halls north of the basement, one per flight-and-landing kind and
// a multi stair along an L-shaped path: each stands at its top landing's
// far corner and descends to the south, 150 high and 280 deep a step.
void StairHalls(FloorDrawing& d) {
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
  rect->SetStepNums(10, 10), rect->SetStairWidth(1200), rect->SetSpaceWidth(2600), rect->SetSlabSize(1400);
  flights(rect, 1000, 19000);
  auto* parallel = new TDbParallelStair();
  parallel->SetStepNums(10, 10), parallel->SetStairWidth(1100), parallel->SetMStairWidth(1600);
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
  rc->SetStepNums(5, 5, 5, 5), rc->SetStairNum(4);
  for (auto k : {TDbFlightStair::kStairWidth, TDbFlightStair::kStairWidth2, TDbFlightStair::kStairWidth3,
                 TDbFlightStair::kStairWidth4, TDbFlightStair::kSlabSize, TDbFlightStair::kSlabSize2,
                 TDbFlightStair::kSlabSize3, TDbFlightStair::kSlabLength, TDbFlightStair::kSlabLength2,
                 TDbFlightStair::kSlabLength3})
    rc->SetSize(k, 1100);
  flights(rc, 17000, 29000);
  auto* multi = new TDbMultiStair();
  multi->m_params[0] = 1200, multi->m_params[1] = 3000, multi->m_params[2] = 280, multi->m_params[3] = 150;
  multi->m_params[7] = 100;
  multi->AppendPoint(TADSGePoint3d(20000, 31000));
  multi->AppendPoint(TADSGePoint3d(24000, 31000));
  multi->AppendPoint(TADSGePoint3d(24000, 35000));
  multi->SetFlag(20, true);
  d.Add(multi);
}

// The basement's plant: a water main with a sprinkler branch and two
// heads, a well outside, and two cable trays joined by an elbow.
void Services(FloorDrawing& d) {
  auto pipe = [&](const TADSGePoint3d& a, const TADSGePoint3d& b, double dn, const wchar_t* layer) {
    auto* p = new TDbPipe();
    p->SetStartPoint(a, 1, 1);
    p->SetEndPoint(b, 1, 1);
    p->SetDnDiameter(dn);
    p->SetModelType(0);
    d.Add(p, layer);
  };
  pipe(TADSGePoint3d(2000, 2000, 2800), TADSGePoint3d(20000, 2000, 2800), 100, LAY_PIPE_FEED);
  pipe(TADSGePoint3d(4000, 2000, 2800), TADSGePoint3d(4000, 10000, 2800), 50, LAY_PIPE_SPRINKLE);
  // library blocks, named as the import loads them
  const AcDbObjectId head2d = d.BlockRecord(L"KvbSys(00000126)");
  const AcDbObjectId head3d = d.BlockRecord(L"KvbSys(00000365)");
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
  map.SetAt(L"MajBr", -1.0, 0.0, 0.0);
  map.SetAt(L"MinBr", 0.0, -1.0, 0.0);
  map.SetAt(L"MajNor", 0.0, 0.0, 1.0);
  map.SetAt(L"L", 150.0);
  map.SetAt(L"HaveClapboard", 0);
  map.SetAt(L"ShowClapboard", 0);
  map.SetAt(L"Cover", 0);
  d.Add(elbow);
}
AcDbObjectId Polyline(FloorDrawing& d, std::initializer_list<AcGePoint2d> points, const wchar_t* layer) {
  auto* line = new AcDbPolyline;
  unsigned i = 0;
  for (const AcGePoint2d& p : points) line->addVertexAt(i++, p);
  return d.AddEntity(line, layer);
}

// Cable W1 laid from the switch to the light: its path, the leads at both
// ends and the marks the electrical tools leave on them.
void Cable(FloorDrawing& d, const AcDbObjectId& from) {
  const AcDbObjectId path = Polyline(d, {{7700, 1500}, {4000, 1500}}, L"CABLELAY");
  const AcDbObjectId startLead = Polyline(d, {{7700, 1000}, {7700, 1500}}, LAY_CABLELAY_LEAD);
  const AcDbObjectId endLead = Polyline(d, {{4000, 6000}, {4000, 1500}}, LAY_CABLELAY_LEAD);
  for (const AcDbObjectId& id : {path, startLead, endLead, from}) d.SetXDataStrings(id, L"CableLay_XData_Name", {L"W1"});
  d.SetXDataStrings(path, L"Start_No", {L"W1-W1-3"});
  d.SetXDataStrings(path, L"End_No", {L"W1-W1-9"});
  d.SetXDataStrings(startLead, L"Xdata_Cab_Sign", {L"W1Cab_Start"});
  d.SetXDataStrings(endLead, L"Xdata_Cab_Sign", {L"W1Cab_End"});
  d.SetXDataStrings(from, L"Cable_Cnt_Equ", {L"w1-3"});
  TDbXDataMap record;
  SetMapObjectId(record, L"CabMainId", path);
  SetMapObjectId(record, L"CabSubId", path);
  record.SetAt(L"Port_S", 0.0);
  record.SetAt(L"Port_E", 1.0);
  record.SetAt(L"Bugle", 0.0);
  WriteCableMap(path, L"W1_0", record);
}
}  // namespace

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
    const std::vector<AcDbObjectId> walls = Storey(d, 0, 0, 24000, 12000, 3000, L"大堂");
    d.Wall(8000, 0, 8000, 12000, 2900, 120);
    d.CurtainWall(0, -600, 24000, -600, 3000, 2, 6);
    d.Space(120, 120, 7940, 11880, L"门厅");
    d.AxisGrid({0, 12000, 24000}, {0, 6000, 12000});
    d.Electric(L"light", 4000, 6000, L"吸顶灯");
    const AcDbObjectId lightSwitch = d.Electric(L"switch", 7700, 1000, L"单联开关");
    Cable(d, lightSwitch);
    d.Electric(L"socket", 12000, 300, L"五孔插座");
    d.Block(L"SOFA_3D", 18000, 6000, M_PI / 2);
    // the entrance door with its steps, windows, a service opening and a
    // corner window where the east and north walls meet
    Opening(d, TOpeningData::kDoor, 4000, 0, 0, 1500, 2400, 0, 240, L"M1524");
    Opening(d, TOpeningData::kWindow, 16000, 12000, 0, 1800, 1500, 900, 240, L"C1815",
            d.BlockRecord(L"QRNSYS(WIN2D)"), d.BlockRecord(L"QRNSYS(WIN3D)"));
    Opening(d, 2, 8000, 9000, M_PI / 2, 900, 2100, 0, 120, L"");
    auto* ascent = new TDbAscent();
    ascent->SetLocation(TADSGePoint3d(4000, -1200));
    ascent->SetWidth(2400);
    ascent->SetHeight(450);
    ascent->SetLength(1200);
    d.Add(ascent);
    Column(d, TColumnData::kRectangle, Rectangle(11750, 5750, 12250, 6250), 12000, 6000, 3000);
    QZGePoly2D round;
    round.AppendNode(TADSGePoint3d(19700, 3000));
    round.AppendNode(TADSGePoint3d(20300, 3000));
    Column(d, TColumnData::kCircle, round, 20000, 3000, 3000);
    StairCore(d, 9000, 8000, 3000);
    auto* corner = new TDbCornerWin();
    corner->SetPosition(TADSGePoint3d(24000, 12000));
    corner->SetHeight(1800);
    corner->SetLength(0, 1500);
    corner->SetLength(1, 1500);
    corner->SetWallLink(0, walls[1]);
    corner->SetWallLink(1, walls[2]);
    corner->SetLabel(L"ZJC1");
    d.Add(corner);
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
    slab->SetOutline(Rectangle(0, 0, 24000, 12000));
    slab->SetThickness(120);
    d.Add(slab);
    auto* beam = new TDbVertSlab();
    beam->SetStartPoint(TADSGePoint3d(0, 6000));
    beam->SetEndPoint(TADSGePoint3d(12000, 6000));
    beam->SetHeightS(600);
    beam->SetHeightE(600);
    beam->SetThickness(250);
    d.Add(beam);
    // a curved axis of a line and an arc
    d.AxisSegment(new AcDbLine(AcGePoint3d(-3000, -1500, 0), AcGePoint3d(-3000, 6000, 0)));
    d.AxisSegment(new AcDbArc(AcGePoint3d(0, 6000, 0), 3000, M_PI / 2, M_PI));
    save(d, "F2-5.dwg");
  }
  {  // roof drawing: the top floor is the frame 50000,0 - 80000,20000;
     // the plan beside it is not part of the floor
    FloorDrawing d;
    Storey(d, 0, 0, 24000, 12000, 3000, L"屋面层平面");
    Storey(d, 52000, 2000, 76000, 14000, 3000, L"机房");
    d.AxisGrid({52000, 64000, 76000}, {2000, 14000});
    d.Electric(L"socket", 60000, 3000, L"三孔插座");
    d.Block(L"BED_3D", 70000, 8000);
    auto* roof = new TDbSlopeRoof();
    // clockwise, as the import makes every roof outline
    roof->GetSlopeRoof().InitEqualSlope(Rectangle(52000, 14000, 76000, 2000), M_PI / 6);
    roof->SetThickness(150);
    d.Add(roof);
    save(d, "Top.dwg");
  }
  return ok;
}

}  // namespace sample
