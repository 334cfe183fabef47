#include "samples/sample_drawings.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "kernel/dbarch.h"
#include "kernel/dbcornerwin.h"
#include "kernel/dbopening.h"
#include "kernel/dbrail.h"
#include "kernel/dbslab.h"
#include "kernel/dbstair.h"
#include "kernel/dbconfig.h"
#include "win/format.h"
#include "win/path.h"
#include "win/wstr.h"

namespace sample {

FloorDrawing::FloorDrawing() : db_(new AcDbDatabase(true, true)) { InitKernelClasses(); }

FloorDrawing::~FloorDrawing() { delete db_; }

AcDbObjectId FloorDrawing::Append(AcDbEntity* entity, const wchar_t* layer) {
  AcDbObjectId layerId = InitLayer(layer, 1, db_);
  if (!layerId.isNull()) entity->setLayer(layerId);
  AcDbBlockTableRecord* modelSpace = nullptr;
  AcDbObjectId id;
  if (acdbOpenObject(modelSpace, db_->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) {
    delete entity;
    return id;
  }
  if (modelSpace->appendAcDbEntity(id, entity) == Acad::eOk) entity->close();
  else delete entity;
  modelSpace->close();
  return id;
}

AcDbObjectId FloorDrawing::Wall(double x0, double y0, double x1, double y1, double height, double width) {
  auto* wall = new TDbWall();
  TWallData& d = wall->GetWallData();
  d.SetPoints(TADSGePoint3d(x0, y0), TADSGePoint3d(x1, y1));
  d.SetWidth(0, width / 2);
  d.SetWidth(1, width / 2);
  d.SetHeight(height);
  return Append(wall, LAY_WALL);
}

AcDbObjectId FloorDrawing::CurtainWall(double x0, double y0, double x1, double y1, double height, int rows,
                                       int columns) {
  auto* wall = new TDbCurtainWall();
  TWallData& d = wall->GetWallData();
  d.SetPoints(TADSGePoint3d(x0, y0), TADSGePoint3d(x1, y1));
  d.SetWidth(0, 50.0);
  d.SetWidth(1, 50.0);
  d.SetHeight(height);
  d.SetStyle(TWallData::kCurtain);
  wall->SetRowNum(rows);
  wall->SetColNum(columns);
  const double length = std::hypot(x1 - x0, y1 - y0);
  for (int i = 0; i < rows; ++i) wall->GetRowHeights().Append(new double(height / rows));
  for (int i = 0; i < columns; ++i) wall->GetColWidths().Append(new double(length / columns));
  return Append(wall, LAY_CURTWALL);
}

AcDbObjectId FloorDrawing::Space(double x0, double y0, double x1, double y1, const wchar_t* name) {
  auto* space = new TDbSpace();
  QZGePoly2D outline;
  outline.AppendNode(TADSGePoint3d(x0, y0));
  outline.AppendNode(TADSGePoint3d(x1, y0));
  outline.AppendNode(TADSGePoint3d(x1, y1));
  outline.AppendNode(TADSGePoint3d(x0, y1));
  outline.SetClosed(true);
  space->SetOutline(outline, TADSGePoint3d(0, 0, 1));
  space->SetKind(TDbSpace::kKindRoom);
  space->SetName(name);
  space->SetLabelPosition(TADSGePoint3d((x0 + x1) / 2, (y0 + y1) / 2));
  return Append(space, LAY_SPACE);
}

void FloorDrawing::AxisGrid(const std::vector<double>& xs, const std::vector<double>& ys) {
  auto* labels = new TDbAxisLabelSet();
  const double overhang = 1500.0;
  auto axis = [&](const TADSGePoint3d& start, const TADSGePoint3d& end, int kind, const CString& text) {
    Append(new AcDbLine(start, end), LAY_AXIS);
    labels->AddAxis(QZGeCurveSegment(start, end), kind, text, 1);
  };
  int number = 1;
  for (double x : xs)
    axis(TADSGePoint3d(x, ys.front() - overhang), TADSGePoint3d(x, ys.back() + overhang), 0,
         win::Format(L"%d", number++).c_str());
  wchar_t letter = L'A';
  for (double y : ys)
    axis(TADSGePoint3d(xs.front() - overhang, y), TADSGePoint3d(xs.back() + overhang, y), 1,
         CString(std::wstring(1, letter++)));
  Append(labels, LAY_AXIS_TEXT);
}

AcDbObjectId FloorDrawing::BlockRecord(const wchar_t* name) {
  AcDbBlockTable* table = nullptr;
  AcDbObjectId id;
  if (db_->getBlockTable(table, AcDb::kForWrite) != Acad::eOk) return id;
  if (table->getAt(name, id) == Acad::eOk) {
    table->close();
    return id;
  }
  auto* record = new AcDbBlockTableRecord();
  record->setName(name);
  if (table->add(id, record) != Acad::eOk) {
    delete record;
    table->close();
    return AcDbObjectId();
  }
  // A square of 600 around the block's origin stands for its geometry.
  record->appendAcDbEntity(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 300.0));
  record->close();
  table->close();
  return id;
}

namespace {
void RegisterApp(AcDbDatabase* db, const wchar_t* name) {
  AcDbRegAppTable* table = nullptr;
  if (db->getRegAppTable(table, AcDb::kForWrite) != Acad::eOk) return;
  if (!table->has(name)) {
    auto* record = new AcDbRegAppTableRecord();
    record->setName(name);
    if (table->add(record) == Acad::eOk) record->close();
    else delete record;
  }
  table->close();
}
}  // namespace

AcDbObjectId FloorDrawing::Electric(const wchar_t* mark, double x, double y, const wchar_t* type) {
  const CString blockName = CString(win::ToUpper(mark)) + L"_2D";
  AcDbObjectId id = Block(blockName, x, y);
  AcDbEntity* entity = nullptr;
  if (id.isNull() || acdbOpenObject(entity, id, AcDb::kForWrite) != Acad::eOk) return id;
  RegisterApp(db_, mark);
  resbuf* xdata = acutNewRb(1001);
  xdata->resval.rstring = acutNewString(mark);
  xdata->rbnext = acutNewRb(1000);
  xdata->rbnext->resval.rstring = acutNewString(L"T");
  entity->setXData(xdata);
  acutRelRb(xdata);
  if (auto* reference = AcDbBlockReference::cast(entity))
    reference->appendAttribute(new AcDbAttribute(AcGePoint3d(x, y + 400, 0), type, L"A"));
  entity->close();
  return id;
}

AcDbObjectId FloorDrawing::Block(const wchar_t* blockName, double x, double y, double rotation) {
  AcDbObjectId record = BlockRecord(blockName);
  if (record.isNull()) return record;
  auto* reference = new AcDbBlockReference(AcGePoint3d(x, y, 0), record);
  reference->setRotation(rotation);
  return Append(reference, L"0");
}

AcDbObjectId FloorDrawing::Add(TDbQrnEntity* entity) { return Append(entity, entity->GetDefaultLayerName()); }

AcDbObjectId FloorDrawing::AxisSegment(AcDbCurve* curve) { return Append(curve, LAY_AXIS); }

bool FloorDrawing::Save(const std::wstring& path) { return db_->saveAs(path.c_str()) == Acad::eOk; }

namespace {
// Outer walls of a rectangle, a room inside, and an axis grid on it.
// The walls' ids, south, east, north, west.
std::vector<AcDbObjectId> Storey(FloorDrawing& d, double x0, double y0, double x1, double y1, double height,
                                 const wchar_t* room) {
  std::vector<AcDbObjectId> walls{d.Wall(x0, y0, x1, y0, height), d.Wall(x1, y0, x1, y1, height),
                                  d.Wall(x1, y1, x0, y1, height), d.Wall(x0, y1, x0, y0, height)};
  d.Space(x0 + 120, y0 + 120, x1 - 120, y1 - 120, room);
  return walls;
}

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
             double sill, double thickness, const wchar_t* label) {
  auto* opening = new TDbOpening();
  opening->SetKind(kind);
  opening->SetPosition(TADSGePoint3d(x, y));
  opening->SetRotation(rotation);
  opening->SetThickness(thickness);
  opening->GetOpeningData().SetWidth(width);
  opening->GetOpeningData().SetHeight(height);
  opening->GetOpeningData().SetElevation(sill);
  opening->SetLabel(label);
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

std::wstring Join(const std::string& folder, const char* name) {
  return win::WidePath((std::filesystem::path(folder) / name).string());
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
    d.Electric(L"switch", 7700, 1000, L"单联开关");
    d.Electric(L"socket", 12000, 300, L"五孔插座");
    d.Block(L"SOFA_3D", 18000, 6000, M_PI / 2);
    // the entrance door with its steps, windows, a service opening and a
    // corner window where the east and north walls meet
    Opening(d, TOpeningData::kDoor, 4000, 0, 0, 1500, 2400, 0, 240, L"M1524");
    Opening(d, TOpeningData::kWindow, 16000, 12000, 0, 1800, 1500, 900, 240, L"C1815");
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

std::string MakeLargeProject(const std::string& folder, int floors, int entities, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::wstring zpr = L"[工程]\n版本=1\n";
  // A grid of rooms: per room four walls and a space (the walls shared
  // with neighbours are drawn by each room, as plans often are).
  const int rooms = std::max(1, entities / 5);
  const int perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(rooms))));
  for (int f = 1; f <= floors; ++f) {
    FloorDrawing d;
    for (int r = 0; r < rooms; ++r) {
      const double x = (r % perRow) * 6000.0, y = (r / perRow) * 6000.0;
      Storey(d, x, y, x + 6000, y + 6000, f == 1 ? 2900 : 3000, L"房间");
    }
    const std::string name = "F" + std::to_string(f) + ".dwg";
    if (!d.Save(Join(folder, name.c_str()))) {
      error = "cannot write " + name;
      return "";
    }
    zpr += win::Format(L"\n[楼层%d]\n层号=%d\n层高=3000\n图纸=%s\n", f, f, win::WideFromUtf8(name).c_str());
  }
  const std::string path = (std::filesystem::path(folder) / "Tower.zpr").string();
  std::ofstream out(path, std::ios::binary);
  out << "\xEF\xBB\xBF" << win::Utf8FromWide(zpr);
  if (!out) error = "cannot write " + path;
  return out ? path : "";
}

}  // namespace sample
