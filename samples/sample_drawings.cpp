/*
 * Builds drawings in memory, each in a host database of its own, and writes them out as files.
 * Entities are made on the heap, filled in, and handed to an append step that puts them in model
 * space and then closes or deletes them, so callers go on with the returned id and not the
 * pointer. Floors use a class that also handles layers, blocks and extended data; library symbols
 * use a barer one, driven by a table of draw functions. A generator of projects of a chosen size
 * builds on the floor class. Nothing reaches the disk before Save.
 */
#include "samples/sample_drawings.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "win/format.h"
#include "win/path.h"
#include "win/wstr.h"

namespace sample {

// The kernel classes are set up here, so a caller may create kernel entities as soon as it has a
// FloorDrawing. A program that builds several drawings makes this call once for each of them.
FloorDrawing::FloorDrawing() : db_(new AcDbDatabase(true, true)) { InitKernelClasses(); }

FloorDrawing::~FloorDrawing() { delete db_; }

// Takes over the entity: it is closed once model space has accepted it and deleted otherwise. The
// pointer must not be used after this call, so set its properties first and work through the id
// later. The id stays null when model space cannot be opened.
AcDbObjectId FloorDrawing::Append(AcDbEntity* entity, const wchar_t* layer) {
  AcDbObjectId layerId = InitLayer(layer, 1, db_);
  // Without a layer id the entity is still added, on whatever layer it already has.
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

// The two points give the line between the wall's sides, with half the width on either side of it:
// the default of 240 becomes 120 and 120. Code that fits things against a wall, such as Storey,
// relies on this.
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
  // The panels are equal parts of the whole: 24000 long and 3000 high with 2 rows and 6 columns
  // gives two heights of 1500 and six widths of 4000. The list lengths must agree with the row and
  // column numbers set above.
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
  // The closing edge comes from this flag, so the first corner is not appended again.
  outline.SetClosed(true);
  space->SetOutline(outline, TADSGePoint3d(0, 0, 1));
  space->SetKind(TDbSpace::kKindRoom);
  space->SetName(name);
  space->SetLabelPosition(TADSGePoint3d((x0 + x1) / 2, (y0 + y1) / 2));
  return Append(space, LAY_SPACE);
}

// Neither list may be empty, because the lines of one direction take their ends from the first and
// last position of the other. With xs 0, 12000, 24000 and ys 0, 12000, the lines across x run from
// y = -1500 to 13500 and are labelled 1 to 3; those across y run from x = -1500 to 25500 and are
// labelled A and B.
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
  // Letters are counted up by character code, so the labels are letters for up to 26 y positions.
  wchar_t letter = L'A';
  for (double y : ys)
    axis(TADSGePoint3d(xs.front() - overhang, y), TADSGePoint3d(xs.back() + overhang, y), 1,
         CString(std::wstring(1, letter++)));
  // The label set goes in last, since Append closes or deletes it and the loops above still add
  // axes to it.
  Append(labels, LAY_AXIS_TEXT);
}

// A name that exists already gives back its id and leaves the record untouched, so calling this
// repeatedly for one block is harmless. A null id means that the table could not be opened or the
// record not added.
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
  // Until the table accepts the record it still belongs to this method, which therefore has to
  // delete it on failure.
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
// Extended data may only name an application that is listed in the drawing's table, so both
// writers of extended data call this before setXData. A name that is present is left alone.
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
  // The mark also selects the block: "light" gives LIGHT_2D, the name of a drawing in the library
  // table below.
  const CString blockName = CString(win::ToUpper(mark)) + L"_2D";
  AcDbObjectId id = Block(blockName, x, y);
  AcDbEntity* entity = nullptr;
  if (id.isNull() || acdbOpenObject(entity, id, AcDb::kForWrite) != Acad::eOk) return id;
  RegisterApp(db_, mark);
  // The list is an application name (group 1001) followed by one string (group 1000) with the
  // value T.
  resbuf* xdata = acutNewRb(1001);
  xdata->resval.rstring = acutNewString(mark);
  xdata->rbnext = acutNewRb(1000);
  xdata->rbnext->resval.rstring = acutNewString(L"T");
  entity->setXData(xdata);
  // The entity keeps its own copy of the extended data, so the list is released here.
  acutRelRb(xdata);
  if (auto* reference = AcDbBlockReference::cast(entity))
    reference->appendAttribute(new AcDbAttribute(AcGePoint3d(x, y + 400, 0), type, L"A"));
  entity->close();
  return id;
}

// Writes one 1000 group per item, in the order given, behind the 1001 group with the application
// name. If the entity cannot be opened, nothing is written and the caller is not told.
void FloorDrawing::SetXDataStrings(const AcDbObjectId& id, const wchar_t* application,
                                   const std::vector<const wchar_t*>& items) {
  AcDbEntity* entity = nullptr;
  if (acdbOpenObject(entity, id, AcDb::kForWrite) != Acad::eOk) return;
  RegisterApp(db_, application);
  resbuf* xdata = acutNewRb(1001);
  xdata->resval.rstring = acutNewString(application);
  // The tail pointer appends at the end of the chain, while xdata keeps its head for setXData and
  // for the release.
  resbuf* tail = xdata;
  for (const wchar_t* item : items) {
    tail->rbnext = acutNewRb(1000);
    tail = tail->rbnext;
    tail->resval.rstring = acutNewString(item);
  }
  entity->setXData(xdata);
  acutRelRb(xdata);
  entity->close();
}

// The rotation is in radians. A null id comes back when the block's record could not be found or
// made, and Electric checks for that before it adds its mark.
AcDbObjectId FloorDrawing::Block(const wchar_t* blockName, double x, double y, double rotation) {
  AcDbObjectId record = BlockRecord(blockName);
  if (record.isNull()) return record;
  auto* reference = new AcDbBlockReference(AcGePoint3d(x, y, 0), record);
  reference->setRotation(rotation);
  return Append(reference, L"0");
}

AcDbObjectId FloorDrawing::Add(TDbQrnEntity* entity, const wchar_t* layer) {
  return Append(entity, layer ? layer : entity->GetDefaultLayerName());
}

AcDbObjectId FloorDrawing::AxisSegment(AcDbCurve* curve) { return Append(curve, LAY_AXIS); }

bool FloorDrawing::Save(const std::wstring& path) { return db_->saveAs(path.c_str()) == Acad::eOk; }

// The walls follow one another around the rectangle, each starting where the last one ended.
// Callers pick walls out of the result by index, so the order must stay. The room is drawn 120
// inside the wall lines, half the default width of 240: a rectangle from 0 to 24000 gives a room
// from 120 to 23880.
std::vector<AcDbObjectId> Storey(FloorDrawing& d, double x0, double y0, double x1, double y1, double height,
                                 const wchar_t* room) {
  std::vector<AcDbObjectId> walls{d.Wall(x0, y0, x1, y0, height), d.Wall(x1, y0, x1, y1, height),
                                  d.Wall(x1, y1, x0, y1, height), d.Wall(x0, y1, x0, y0, height)};
  d.Space(x0 + 120, y0 + 120, x1 - 120, y1 - 120, room);
  return walls;
}

std::wstring Join(const std::string& folder, const char* name) {
  return win::WidePath((std::filesystem::path(folder) / name).string());
}

namespace {
// A library drawing: symbol geometry in model space around the block's
// base point, the origin.
class LibraryDrawing {
 public:
  LibraryDrawing() : db_(true, true) {}
  void Line(double x0, double y0, double x1, double y1, double z0 = 0.0, double z1 = 0.0) {
    Add(new AcDbLine(AcGePoint3d(x0, y0, z0), AcGePoint3d(x1, y1, z1)));
  }
  void Circle(double x, double y, double r, double z = 0.0) {
    Add(new AcDbCircle(AcGePoint3d(x, y, z), AcGeVector3d(0, 0, 1), r));
  }
  void Arc(double x, double y, double r, double from, double to) {
    Add(new AcDbArc(AcGePoint3d(x, y, 0), r, from, to));
  }
  // The edges of a box between two corners.
  void Box(double x0, double y0, double z0, double x1, double y1, double z1) {
    // Four edges at the lower height and four at the upper one; the four uprights after the loop
    // make twelve lines.
    for (double z : {z0, z1}) {
      Line(x0, y0, x1, y0, z, z);
      Line(x1, y0, x1, y1, z, z);
      Line(x1, y1, x0, y1, z, z);
      Line(x0, y1, x0, y0, z, z);
    }
    Line(x0, y0, x0, y0, z0, z1);
    Line(x1, y0, x1, y0, z0, z1);
    Line(x1, y1, x1, y1, z0, z1);
    Line(x0, y1, x0, y1, z0, z1);
  }
  bool Save(const std::wstring& path) { return db_.saveAs(path.c_str()) == Acad::eOk; }

 private:
  // Owns the entity from here on, as FloorDrawing::Append does, but sets no layer. A failure is
  // silent and the symbol then lacks that entity.
  void Add(AcDbEntity* entity) {
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db_.modelSpaceId(), AcDb::kForWrite) != Acad::eOk) {
      delete entity;
      return;
    }
    if (space->appendAcDbEntity(entity) == Acad::eOk) entity->close();
    else delete entity;
    space->close();
  }
  AcDbDatabase db_;
};

// Lights: a circle with a cross, centred on the insertion point.
void LightSymbol(LibraryDrawing& d) {
  // The factor sqrt(0.5) puts the ends of the cross on the circle: 300 * 0.7071 is about 212.1 in
  // x and in y.
  const double r = 300.0, c = r * std::sqrt(0.5);
  d.Circle(0, 0, r);
  d.Line(-c, -c, c, c);
  d.Line(-c, c, c, -c);
}
// Switches: a small circle and the lever with its tick.
void SwitchSymbol(LibraryDrawing& d) {
  d.Circle(0, 0, 100.0);
  // The lever starts on the circle, as 100 / sqrt(2) is about 70.7, and the tick turns off it at a
  // right angle.
  d.Line(70.7, 70.7, 350.0, 350.0);
  d.Line(350.0, 350.0, 420.0, 280.0);
}
// Sockets: a half circle open downwards on its base line, with the stem.
void SocketSymbol(LibraryDrawing& d) {
  d.Arc(0, 0, 300.0, 0.0, M_PI);
  d.Line(-300.0, 0, 300.0, 0);
  d.Line(0, 300.0, 0, 450.0);
}
// Sprinkler heads in plan (paper units): a circle with a mark of the kind.
void SprinklerSymbol(LibraryDrawing& d, int kind) {
  d.Circle(0, 0, 1.5);
  if (kind == 0) {  // closed: filled look by a cross
    d.Line(-1.5, 0, 1.5, 0);
    d.Line(0, -1.5, 0, 1.5);
  } else if (kind == 1) {  // open: the circle alone and a dot
    d.Circle(0, 0, 0.3);
  } else if (kind == 2) {  // side wall: the half against the wall
    d.Line(-1.5, 0, 1.5, 0);
  } else {  // side spray: the direction of the spray
    d.Line(0, 0, 2.5, 0);
    d.Line(2.5, 0, 2.0, 0.4);
    d.Line(2.5, 0, 2.0, -0.4);
  }
}
// A sprinkler head in 3-D, hanging below its base point; with a drop
// pipe above when `withPipe`.
void SprinklerBody(LibraryDrawing& d, bool withPipe) {
  // The body reaches from z = -2 up to the base point at 0, and the optional pipe goes on from
  // there to 3.
  d.Box(-0.5, -0.5, -2.0, 0.5, 0.5, 0.0);
  d.Circle(0, 0, 1.5, -2.0);
  if (withPipe) d.Box(-0.3, -0.3, 0.0, 0.3, 0.3, 3.0);
}
// Wells: a unit circle (the well's scale gives its size) with a cross.
void WellSymbol(LibraryDrawing& d) {
  d.Circle(0, 0, 0.5);
  d.Line(-0.35, -0.35, 0.35, 0.35);
  d.Line(-0.35, 0.35, 0.35, -0.35);
}
// Openings of unit width and thickness, centred on the base point.
void Window2d(LibraryDrawing& d) {
  // The inner lines at -0.17 and 0.17 split the unit thickness into three nearly equal strips.
  d.Line(-0.5, -0.5, 0.5, -0.5);
  d.Line(-0.5, 0.5, 0.5, 0.5);
  d.Line(-0.5, -0.17, 0.5, -0.17);
  d.Line(-0.5, 0.17, 0.5, 0.17);
  d.Line(-0.5, -0.5, -0.5, 0.5);
  d.Line(0.5, -0.5, 0.5, 0.5);
}
void Window3d(LibraryDrawing& d) {
  d.Box(-0.5, -0.5, 0.0, 0.5, 0.5, 1.0);
  d.Line(0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
}
void Door2d(LibraryDrawing& d) {
  d.Line(-0.5, 0.0, -0.5, 1.0);
  // The leaf stands open along y from the hinge at (-0.5, 0). The arc about that hinge runs from
  // the closed position (0.5, 0) to the leaf's tip at (-0.5, 1).
  d.Arc(-0.5, 0.0, 1.0, 0.0, M_PI / 2);
  d.Line(-0.5, -0.5, -0.5, 0.5);
  d.Line(0.5, -0.5, 0.5, 0.5);
}
void Door3d(LibraryDrawing& d) {
  d.Box(-0.5, -0.05, 0.0, 0.5, 0.05, 1.0);
  d.Circle(0.4, 0.1, 0.03, 0.5);
}
// Air outlets: a square with its diagonals.
void OutletSymbol(LibraryDrawing& d) {
  d.Line(-0.5, -0.5, 0.5, -0.5);
  d.Line(0.5, -0.5, 0.5, 0.5);
  d.Line(0.5, 0.5, -0.5, 0.5);
  d.Line(-0.5, 0.5, -0.5, -0.5);
  d.Line(-0.5, -0.5, 0.5, 0.5);
  d.Line(-0.5, 0.5, 0.5, -0.5);
}

// The draw member is a plain function pointer, so a lambda in the table can convert to it only
// without captures.
struct LibraryBlock {
  const char* file;  // UTF-8
  void (*draw)(LibraryDrawing&);
};
// A file's name without .dwb is the block's name, and the sample project asks for some of these
// blocks by that name. The writer and the file list both walk this table, so a new row reaches
// both.
const LibraryBlock kLibrary[] = {
    // lights, switches and sockets: the import's defaults, and the blocks
    // of the sample's electrical elements
    {"equip(00001147).dwb", LightSymbol},
    {"equip(00001221).dwb", SwitchSymbol},
    {"equip(00001764).dwb", SocketSymbol},
    {"LIGHT_2D.dwb", LightSymbol},
    {"SWITCH_2D.dwb", SwitchSymbol},
    {"SOCKET_2D.dwb", SocketSymbol},
    // sprinkler heads by style (closed, open, side wall, side spray), and
    // their 3-D bodies without and with a drop pipe
    {"KvbSys(00000126).dwb", [](LibraryDrawing& d) { SprinklerSymbol(d, 0); }},
    {"KvbSys(00000125).dwb", [](LibraryDrawing& d) { SprinklerSymbol(d, 1); }},
    {"KvbSys(00000130).dwb", [](LibraryDrawing& d) { SprinklerSymbol(d, 2); }},
    {"KvbSys(00000131).dwb", [](LibraryDrawing& d) { SprinklerSymbol(d, 3); }},
    {"KvbSys(00000365).dwb", [](LibraryDrawing& d) { SprinklerBody(d, false); }},
    {"KvbSys(00000366).dwb", [](LibraryDrawing& d) { SprinklerBody(d, true); }},
    // wells
    {"KvbSys(00000187).dwb", WellSymbol},
    // windows and doors without library blocks of their own
    {"QRNSYS(WIN2D).dwb", Window2d},
    {"QRNSYS(WIN3D).dwb", Window3d},
    {"QRNSYS(DOOR2D).dwb", Door2d},
    {"QRNSYS(DOOR3D).dwb", Door3d},
    // air outlets: 2-D/3-D block and system block
    {"风口(00000060).dwb", OutletSymbol},
    {"风口(00000142).dwb", OutletSymbol},
};
}  // namespace

std::vector<std::string> DrawingLibraryFiles() {
  std::vector<std::string> files;
  for (const LibraryBlock& b : kLibrary) files.push_back(b.file);
  return files;
}

// A drawing that fails adds a line to the error text and the loop goes on, so one run reports
// every failure. The result of creating the folder is not looked at here; a missing folder shows
// up as failed saves.
bool MakeDrawingLibrary(const std::string& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  bool ok = true;
  for (const LibraryBlock& b : kLibrary) {
    // A new drawing for each row keeps one symbol's lines out of the next.
    LibraryDrawing d;
    b.draw(d);
    if (!d.Save(Join(folder, b.file))) {
      error += std::string("cannot write ") + b.file + "\n";
      ok = false;
    }
  }
  return ok;
}

// Stops at the first file that cannot be written and returns an empty path; the floors saved
// before it stay in the folder. The project text grows with the loop and is written last.
std::string MakeLargeProject(const std::string& folder, int floors, int entities, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::wstring zpr = L"[工程]\n版本=1\n";
  // A grid of rooms: per room four walls and a space (the walls shared
  // with neighbours are drawn by each room, as plans often are).
  const int rooms = std::max(1, entities / 5);
  // 100 entities make 100 / 5 = 20 rooms, and the root of 20 rounded up gives 5 to a row. Room 7
  // then stands at x = 2 * 6000 and y = 1 * 6000. Fewer than five entities still give one room.
  const int perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(rooms))));
  for (int f = 1; f <= floors; ++f) {
    FloorDrawing d;
    for (int r = 0; r < rooms; ++r) {
      const double x = (r % perRow) * 6000.0, y = (r / perRow) * 6000.0;
      Storey(d, x, y, x + 6000, y + 6000, f == 1 ? 2900 : 3000, L"房间");
    }
// GCC 12 sees an overlap in "literal" + string that cannot happen (its
// known -Wrestrict false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
    const std::string name = "F" + std::to_string(f) + ".dwg";
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    if (!d.Save(Join(folder, name.c_str()))) {
      error = "cannot write " + name;
      return "";
    }
    // The section number, the storey number and the drawing name all come from f, so they stay in
    // step with the files.
    zpr += win::Format(L"\n[楼层%d]\n层号=%d\n层高=3000\n图纸=%s\n", f, f, win::WideFromUtf8(name).c_str());
  }
  const std::string path = (std::filesystem::path(folder) / "Tower.zpr").string();
  // The text is written as UTF-8 behind a byte order mark.
  if (!win::WriteFileBytes(win::WidePath(path), "\xEF\xBB\xBF" + win::Utf8FromWide(zpr))) {
    error = "cannot write " + path;
    return "";
  }
  return path;
}

}  // namespace sample
