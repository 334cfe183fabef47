// Fix-ups once every floor of a model file is built: corner windows linked
// to the walls they turn around, openings inserted into the walls that
// name them, handrails accompanied by 3-D rails, wells keeping their
// radius as extended data.
#include "common/xdata.h"
#include "host/aced.h"
#include "host/dbents.h"
#include "import/import_layout.h"
#include "import/xml_dom_file.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "kernel/dbcornerwin.h"
#include "kernel/dbopening.h"
#include "kernel/dbrail.h"
#include "kernel/makeblock.h"
#include "utility/dbwell.h"
#include "win/number_formats.h"

namespace {
constexpr double kRailBase = 1000.0;  // base point of the rail's unit block

bool IsWall(const AcDbObjectId& id) {
  TDbWall* wall = nullptr;
  if (acdbOpenObject(wall, id, AcDb::kForRead) != Acad::eOk) return false;
  wall->close();
  return true;
}

// Corner windows linked to the walls they name; walls take the openings
// they name, each opening into the wall that holds it.
void LinkWindowsAndOpenings(CXMLDOMFile& reader) {
  const std::map<int, AcDbObjectId>& objects = reader.ObjectIds();
  int refused = 0;
  for (const auto& [objectId, related] : reader.RelatedIds()) {
    auto found = objects.find(objectId);
    if (found == objects.end()) continue;
    TDbCornerWin* window = nullptr;
    if (acdbOpenObject(window, found->second, AcDb::kForWrite) == Acad::eOk) {
      if (related.size() == 2) {
        for (int link = 0; link < 2; ++link) {
          // Only a wall: a link that names another element links nothing.
          auto wall = objects.find(related[link]);
          if (wall != objects.end() && IsWall(wall->second)) window->SetWallLink(link, wall->second);
        }
      }
      window->Recompute();
      window->close();
      continue;
    }
    if (!IsWall(found->second)) continue;
    for (int id : related) {
      auto opening = id != 0 ? objects.find(id) : objects.end();  // an empty link reads as 0
      if (opening == objects.end()) continue;
      TDbOpening* named = nullptr;
      if (acdbOpenObject(named, opening->second, AcDb::kForRead) != Acad::eOk) continue;
      named->close();
      if (!InsertOpeningInWall(found->second, opening->second)) ++refused;
    }
  }
  if (refused > 0) acutPrintf(L"\n门窗洞口 %d 个不在所在的墙上，未插入墙中。", refused);
}

// A rail whose unit is a square post of the handrail's proportions.
void AddRailForHandrail(CXMLDOMFile& reader, AcDbObjectId handrailId) {
  TDbHandRail* handrail = nullptr;
  if (acdbOpenObject(handrail, handrailId, AcDb::kForRead) != Acad::eOk) return;
  QZGePoly2D path;
  TEntityBase::Cast(handrail)->GetOutline(path);
  double height = handrail->GetHeight(), width = handrail->GetWidth(), thickness = handrail->GetThickness();
  // Everything needed has been copied out by now; the pointer must not be used after close.
  handrail->close();
  // The post's side is 2 * h, half the handrail's width. For a width of 60, h is 15, the corners
  // lie at 985 and 1015, the first distance is 30 and the unit width 150.
  double h = width * 0.25;

  TPickEntSet post(2);
  // The square is never handed to the set directly: it has to be drawn between IncludeBegin and
  // IncludeEnd.
  post.IncludeBegin();
  AcDbPolyline* square = new AcDbPolyline(4);
  const double corners[4][2] = {{kRailBase + h, kRailBase + h},
                                {kRailBase + h, kRailBase - h},
                                {kRailBase - h, kRailBase - h},
                                {kRailBase - h, kRailBase + h}};
  for (int i = 0; i < 4; ++i) square->addVertexAt(i, AcGePoint2d(corners[i][0], corners[i][1]), 0.0, -1.0, -1.0);
  square->setClosed(true);
  // The post stops short of the full height by the handrail's thickness: 900 high and 50 thick
  // gives 850.
  square->setThickness(height - thickness);
  QrnExport::AddToCurrentSpace(square, true, false);
  post.IncludeEnd();

  // The base point is the middle of the square, so the block is inserted by the post's centre. The
  // name *U asks for an anonymous block.
  AcDbObjectId block = QrnExport::MakeBlock(L"*U", post, AcGePoint3d(kRailBase, kRailBase, 0));
  // The square was only the pattern for the block; left alone it would stay in the drawing.
  post.Erase();

  TDbRail* rail = new TDbRail();
  rail->SetUnitId(block);
  rail->SetInitDist(2 * h);
  rail->SetUnitWidth(10 * h);
  rail->SetLeftAlign(1);
  rail->SetAutoExpand(1);
  rail->SetHas2D(0);
  rail->SetHas3D(1);
  TEntityBase::Cast(rail)->SetOutline(path, rail->GetNormal());
  rail->setLayer(InitLayer(LAY_RAIL, 1));
  AcDbObjectId railId = QrnExport::AddToCurrentSpace(rail, true, false);
  if (railId.isNull()) return;
  // The rail joins the floor that holds its handrail, so both are handled together there. It is
  // not added to ObjectIds, which the caller is still looping over.
  for (FloorRecord& record : reader.FloorRecords())
    if (Includes(record.entities, handrailId)) {
      record.entities.Append(railId);
      break;
    }
}

void KeepWellRadius(AcDbObjectId id) {
  TDbWell* well = nullptr;
  if (acdbOpenObject(well, id, AcDb::kForRead) != Acad::eOk) return;
  double radius = well->GetRadius();
  well->close();
  SetAppXDataString(id, L"QZ-WELL-RADIUS", win::RealText(radius, win::kWellRadiusXData));
}
}  // namespace

void FixupImportedEntities(CXMLDOMFile& reader) {
  LinkWindowsAndOpenings(reader);
  if (!reader.MayHoldRailOrWell()) return;
  for (const auto& [objectId, id] : reader.ObjectIds()) {
    // Opened once to tell the few kinds that need more from the rest.
    AcDbObject* object = nullptr;
    if (acdbOpenObject(object, id, AcDb::kForRead) != Acad::eOk) continue;
    const bool handrail = TDbHandRail::cast(object) != nullptr, well = TDbWell::cast(object) != nullptr;
    object->close();
    if (handrail) AddRailForHandrail(reader, id);
    if (well) KeepWellRadius(id);
  }
}
