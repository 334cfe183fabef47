#pragma once
// Builds floor drawings of building entities through the host's drawing
// database and the kernel's classes: the bundled sample project, and
// generated projects for the export benchmark.
#include <string>
#include <vector>

#include "host/acdb.h"
#include "kernel/entity.h"

namespace sample {

// A floor drawing being built; the database is saved by Save.
class FloorDrawing {
 public:
  FloorDrawing();
  ~FloorDrawing();
  FloorDrawing(const FloorDrawing&) = delete;
  FloorDrawing& operator=(const FloorDrawing&) = delete;
  AcDbDatabase* Database() { return db_; }

  AcDbObjectId Wall(double x0, double y0, double x1, double y1, double height, double width = 240.0);
  AcDbObjectId CurtainWall(double x0, double y0, double x1, double y1, double height, int rows, int columns);
  // A room with the rectangle as its outline.
  AcDbObjectId Space(double x0, double y0, double x1, double y1, const wchar_t* name);
  // Axis lines on the axis layer at the x and y positions (ascending),
  // running 1500 past the outer ones, labelled 1, 2, ... and A, B, ... by
  // one axis label set.
  void AxisGrid(const std::vector<double>& xs, const std::vector<double>& ys);
  // A block reference marked as a light, switch or socket ("light",
  // "switch", "socket"), with the attribute A.
  AcDbObjectId Electric(const wchar_t* mark, double x, double y, const wchar_t* type);
  // A reference of a block that the export configuration lists.
  AcDbObjectId Block(const wchar_t* blockName, double x, double y, double rotation = 0.0);
  // A kernel entity on its own default layer, or on `layer`.
  AcDbObjectId Add(TDbQrnEntity* entity, const wchar_t* layer = nullptr);
  // A plain line or arc on the axis layer (a segment of an axis).
  AcDbObjectId AxisSegment(AcDbCurve* curve);
  // The block table record of that name, made (a circle of 300) when new.
  AcDbObjectId BlockRecord(const wchar_t* name);
  // Any host entity on `layer`.
  AcDbObjectId AddEntity(AcDbEntity* entity, const wchar_t* layer) { return Append(entity, layer); }
  // Extended data of the application (registered here): its string items.
  void SetXDataStrings(const AcDbObjectId& id, const wchar_t* application, const std::vector<const wchar_t*>& items);
  // Writes the drawing file (a Windows or Linux path).
  bool Save(const std::wstring& path);

 private:
  AcDbObjectId Append(AcDbEntity* entity, const wchar_t* layer);
  AcDbDatabase* db_;
};

// Outer walls of a rectangle and a room inside; the walls' ids, south,
// east, north, west.
std::vector<AcDbObjectId> Storey(FloorDrawing& d, double x0, double y0, double x1, double y1, double height,
                                 const wchar_t* room);
std::wstring Join(const std::string& folder, const char* name);

// Writes B1.dwg, F1.dwg, F2-5.dwg and Top.dwg of the sample project
// (samples/project/Tower.zpr) into `folder`; false with a reason. Built
// into make_sample only (sample_project.cpp), with the building-services
// library.
bool MakeSampleProject(const std::string& folder, std::string& error);

// Writes the block drawings of the drawing library (NAME.dwb, each
// drawing's model space the block NAME) that the import takes its default
// blocks from and that the sample's elements name, into `folder`; false
// with a reason.
bool MakeDrawingLibrary(const std::string& folder, std::string& error);
// The file names MakeDrawingLibrary writes (UTF-8).
std::vector<std::string> DrawingLibraryFiles();

// A project of `floors` floors (F1.dwg ... and Tower.zpr), each drawing
// holding about `entities` building entities; its .zpr path.
std::string MakeLargeProject(const std::string& folder, int floors, int entities, std::string& error);

}  // namespace sample
