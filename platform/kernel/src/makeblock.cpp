/*
 * Builds a block from copies of picked entities and returns its id; the originals stay unchanged.
 * The empty record enters the block table first, and then each copy is moved and appended.
 * Entities that fail to open, copy or move are left out, so the block may hold fewer than were
 * picked, or none.
 */
#include "kernel/makeblock.h"

#include <memory>

#include "host/dbents.h"
#include "host/dbsymtb.h"

namespace QrnExport {
AcDbObjectId MakeBlock(const wchar_t* name, const TPickEntSet& entities, const AcGePoint3d& base) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!db || !name || !*name) return AcDbObjectId();
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk) return AcDbObjectId();
  auto* record = new AcDbBlockTableRecord();
  // Any name starting with "*" asks for an anonymous block, which the
  // block table names *U<n> itself.
  record->setName(name[0] == L'*' ? L"*U" : name);
  record->setOrigin(AcGePoint3d::kOrigin);
  AcDbObjectId blockId;
  Acad::ErrorStatus es = table->add(blockId, record);
  table->close();
  if (es != Acad::eOk) {
    // The table took no ownership, so the record has to be freed here.
    delete record;
    return AcDbObjectId();
  }
  // The base point becomes the block's origin.
  AcGeMatrix3d toBlock = AcGeMatrix3d::translation(AcGePoint3d::kOrigin - base);
  for (int i = 0; i < entities.Length(); ++i) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, entities[i], AcDb::kForRead) != Acad::eOk) continue;
    std::unique_ptr<AcDbEntity> copy(AcDbEntity::cast(entity->clone()));
    entity->close();
    if (!copy || copy->transformBy(toBlock) != Acad::eOk) continue;
    // After a successful append the database owns the copy, so it is released and closed;
    // otherwise the unique_ptr deletes it.
    if (record->appendAcDbEntity(copy.get()) == Acad::eOk) copy.release()->close();
  }
  record->close();
  return blockId;
}
}  // namespace QrnExport
