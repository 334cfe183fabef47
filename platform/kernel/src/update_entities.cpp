/*
 * Opens each model space entity for writing, closes it again and returns how many of those opened
 * are of the TDbEntity kind.
 */
#include "kernel/updateent.h"

#include "host/dbsymtb.h"
#include "kernel/entity.h"
#include "kernel/qrngelib.h"

namespace QrnGeLib {
LONG g_bSaveProxyGraph = 0;
}

int UpdateTDbEntity(AcDbDatabase* database) {
  AcDbDatabase* db = database ? database : acdbHostApplicationServices()->workingDatabase();
  if (!db) return 0;
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return 0;
  // The ids are copied so that the space can be closed before its entities are opened for writing.
  const auto ids = space->entityIds();
  space->close();
  int refreshed = 0;
  for (const AcDbObjectId& id : ids) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForWrite) != Acad::eOk) continue;
    if (TDbEntity::cast(entity)) ++refreshed;
    entity->close();
  }
  return refreshed;
}
