/*
 * Erases from model space whatever does not lie wholly within a rectangle, and returns how many
 * entities went. The extents of each entity are compared with the rectangle in x and y only; z
 * plays no part. Entities that cannot be opened for writing are skipped and not counted.
 */
#include <algorithm>

#include "host/acdb.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "kernel/qrnexport.h"

namespace QrnExport {
int EraseEntityFromDatabase(AcDbDatabase* db, const AcGePoint3d& corner1, const AcGePoint3d& corner2) {
  if (!db) return 0;
  const double tol = 1e-6;
  // The corners may come in any order. The tolerance widens the frame so that an entity touching
  // its edge still counts as inside.
  const double x0 = std::min(corner1.x, corner2.x) - tol, x1 = std::max(corner1.x, corner2.x) + tol;
  const double y0 = std::min(corner1.y, corner2.y) - tol, y1 = std::max(corner1.y, corner2.y) + tol;
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return 0;
  AcDbBlockTableRecord* space = nullptr;
  Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForRead);
  table->close();
  if (es != Acad::eOk) return 0;
  AcDbBlockTableRecordIterator* it = nullptr;
  es = space->newIterator(it);
  space->close();
  if (es != Acad::eOk) return 0;
  int erased = 0;
  for (it->start(); !it->done(); it->step()) {
    AcDbEntity* entity = nullptr;
    if (it->getEntity(entity, AcDb::kForWrite) != Acad::eOk) continue;
    AcDbExtents e;
    // An entity without extents cannot be shown to be inside: it goes.
    bool inside = entity->getGeomExtents(e) == Acad::eOk && !e.isEmpty() && e.minPoint().x >= x0 &&
                  e.maxPoint().x <= x1 && e.minPoint().y >= y0 && e.maxPoint().y <= y1;
    // Crossing the frame is not enough to stay: with a frame from 0 to 10, extents from 8 to 12
    // are erased.
    if (!inside && entity->erase() == Acad::eOk) ++erased;
    entity->close();
  }
  delete it;
  return erased;
}
}  // namespace QrnExport
