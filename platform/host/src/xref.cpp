// External references over drawing files.
#include <filesystem>
#include <memory>

#include "db_internal.h"
#include "host/acedxref.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "win/path.h"
#include "win/wstr.h"

namespace {

// Can still be null when there is no working database, so callers test the result.
AcDbDatabase* HostDb(AcDbDatabase* db) { return db ? db : acdbHostApplicationServices()->workingDatabase(); }

AcDbBlockTableRecord* FindBlock(AcDbDatabase* db, const wchar_t* name) {
  auto* bt = AcDbBlockTable::cast(db->objectAt(db->blockTableId().value()));
  AcDbObjectId id;
  if (!bt || !name || bt->getAt(name, id) != Acad::eOk) return nullptr;
  return AcDbBlockTableRecord::cast(db->objectAt(id.value()));
}

// Compares resolved paths, so links and relative spellings of one file match. A path that cannot
// be resolved counts as different.
bool SameFile(const std::wstring& a, const std::wstring& b) {
  std::error_code ec1, ec2;
  auto pa = std::filesystem::weakly_canonical(win::MapPath(a), ec1);
  auto pb = std::filesystem::weakly_canonical(win::MapPath(b), ec2);
  return !ec1 && !ec2 && pa == pb;
}

// Fills the block with the model space of the referenced drawing.
Acad::ErrorStatus Load(AcDbDatabase* db, AcDbBlockTableRecord* btr) {
  std::wstring found;
  // A missing file empties the block, whereas one that is found but cannot be read keeps the
  // entities loaded earlier.
  if (acdbHostApplicationServices()->findFile(found, btr->pathName(), db) != Acad::eOk) {
    btr->eraseEntities();
    btr->setXrefStatus(AcDb::kXrfFileNotFound);
    return Acad::eFileNotFound;
  }
  // A drawing that has no file name yet cannot be compared, so the check is skipped for it.
  if (!db->filename().empty() && SameFile(found, db->filename())) return Acad::eSelfReference;
  AcDbDatabase side(false, true);
  Acad::ErrorStatus es = side.readDwgFile(found.c_str(), _SH_DENYNO);
  if (es != Acad::eOk) {
    btr->setXrefStatus(AcDb::kXrfUnresolved);
    return es;
  }
  // Done only after a successful read, so old content is replaced and not mixed with the new.
  btr->eraseEntities();
  // The insertion base of the referenced drawing becomes the block origin, so references place
  // that point at their position.
  btr->setOrigin(side.insbase());
  auto* ms = AcDbBlockTableRecord::cast(side.objectAt(side.modelSpaceId().value()));
  std::vector<uint64_t> roots;
  if (ms)
    for (const auto& id : ms->entityIds()) roots.push_back(id.value());
  db->copyObjects(&side, roots, btr->objectId(), nullptr, true, btr->getName());
  btr->setXrefStatus(AcDb::kXrfResolved);
  return Acad::eOk;
}

}  // namespace

// An existing external reference of the same name is reused as it stands: path is not read again,
// and just another block reference is added. The ids are cleared up front, so an early failure
// leaves them null.
Acad::ErrorStatus acedXrefAttach(const wchar_t* path, const wchar_t* blockName, AcDbObjectId* blockId,
                                 AcDbObjectId* referenceId, const AcGePoint3d* position, const AcGeScale3d* scale,
                                 const double* rotation, bool, AcDbDatabase* hostDb, const wchar_t*) {
  AcDbDatabase* db = HostDb(hostDb);
  if (blockId) *blockId = AcDbObjectId();
  if (referenceId) *referenceId = AcDbObjectId();
  if (!db || !path || !*path) return Acad::eInvalidInput;
  std::wstring name = blockName && *blockName ? blockName : L"";
  if (name.empty()) {
    // The file's name without folder and extension.
    std::wstring p = path;
    size_t cut = p.find_last_of(L"\\/");
    name = cut == std::wstring::npos ? p : p.substr(cut + 1);
    // Only the last extension is cut: "plan.v2.dwg" gives "plan.v2". A leading dot is kept, so
    // ".dwg" does not become an empty name.
    size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0) name.resize(dot);
  }
  AcDbBlockTableRecord* btr = FindBlock(db, name.c_str());
  if (btr && !btr->isFromExternalReference()) return Acad::eDuplicateRecordName;
  if (!btr) {
    auto* bt = AcDbBlockTable::cast(db->objectAt(db->blockTableId().value()));
    if (!bt) return Acad::eInvalidInput;
    auto fresh = std::make_unique<AcDbBlockTableRecord>();
    if (fresh->setName(name.c_str()) != Acad::eOk) return Acad::eInvalidBlockName;
    fresh->setPathName(path);
    fresh->setXrefStatus(AcDb::kXrfUnresolved);
    // Read first: a file that does not read leaves the drawing unchanged.
    std::wstring found;
    if (acdbHostApplicationServices()->findFile(found, path, db) != Acad::eOk) return Acad::eFileNotFound;
    if (!db->filename().empty() && SameFile(found, db->filename())) return Acad::eSelfReference;
    {
      // The inner scope destroys this trial database before Load reads the file again.
      AcDbDatabase probe(false, true);
      Acad::ErrorStatus es = probe.readDwgFile(found.c_str(), _SH_DENYNO);
      if (es != Acad::eOk) return es;
    }
    // The table comes from objectAt and was not opened for writing, so the writer flag is raised
    // for this one call. It is put back before the error check, so that a failure restores it too.
    bool wasWriter = DbAccess::isWriter(bt);
    DbAccess::setWriter(bt, true);
    AcDbObjectId id;
    Acad::ErrorStatus es = bt->add(id, fresh.get());
    DbAccess::setWriter(bt, wasWriter);
    if (es != Acad::eOk) return es;
    // From here the database owns the record. That is why the failure path below marks it erased
    // instead of deleting it.
    btr = fresh.release();
    btr->close();
    es = Load(db, btr);
    if (es != Acad::eOk) {
      DbAccess::setErased(btr, true);
      return es;
    }
  }
  if (blockId) *blockId = btr->objectId();
  auto* ref = new AcDbBlockReference(position ? *position : AcGePoint3d::kOrigin, btr->objectId());
  if (scale) ref->setScaleFactors(*scale);
  if (rotation) ref->setRotation(*rotation);
  ref->setDatabaseDefaults(db);
  auto* ms = AcDbBlockTableRecord::cast(db->objectAt(db->modelSpaceId().value()));
  bool wasWriter = DbAccess::isWriter(ms);
  DbAccess::setWriter(ms, true);
  AcDbObjectId rid;
  Acad::ErrorStatus es = ms->appendAcDbEntity(rid, ref);
  DbAccess::setWriter(ms, wasWriter);
  // An entity that was not appended still belongs to this function and has to be deleted.
  if (es != Acad::eOk) {
    delete ref;
    return es;
  }
  ref->close();
  if (referenceId) *referenceId = rid;
  return Acad::eOk;
}

// Also brings back an unloaded reference: Load refills the same block record, so block references
// in the drawing keep pointing at it.
Acad::ErrorStatus acedXrefReload(const wchar_t* blockName, bool, AcDbDatabase* hostDb) {
  AcDbDatabase* db = HostDb(hostDb);
  if (!db) return Acad::eInvalidInput;
  AcDbBlockTableRecord* btr = FindBlock(db, blockName);
  if (!btr) return Acad::eKeyNotFound;
  if (!btr->isFromExternalReference()) return Acad::eNotApplicable;
  return Load(db, btr);
}

// The record and its path stay, which is what makes a later reload possible.
// LoadExternalReferences skips blocks with this status.
Acad::ErrorStatus acedXrefUnload(const wchar_t* blockName, bool, AcDbDatabase* hostDb) {
  AcDbDatabase* db = HostDb(hostDb);
  if (!db) return Acad::eInvalidInput;
  AcDbBlockTableRecord* btr = FindBlock(db, blockName);
  if (!btr) return Acad::eKeyNotFound;
  if (!btr->isFromExternalReference()) return Acad::eNotApplicable;
  btr->eraseEntities();
  btr->setXrefStatus(AcDb::kXrfUnloaded);
  return Acad::eOk;
}

// Turns the reference into an ordinary block. For block PLAN, layer "PLAN|WALL" becomes "WALL"
// with insertBind and "PLAN$0$WALL" without it.
Acad::ErrorStatus acedXrefBind(const wchar_t* blockName, bool insertBind, bool, AcDbDatabase* hostDb) {
  AcDbDatabase* db = HostDb(hostDb);
  if (!db) return Acad::eInvalidInput;
  AcDbBlockTableRecord* btr = FindBlock(db, blockName);
  if (!btr) return Acad::eKeyNotFound;
  if (!btr->isFromExternalReference()) return Acad::eNotApplicable;
  // Content that is not currently loaded is fetched first; otherwise an unloaded reference would
  // be bound as an empty block.
  if (btr->xrefStatus() != AcDb::kXrfResolved) {
    Acad::ErrorStatus es = Load(db, btr);
    if (es != Acad::eOk) return es;
  }
  std::wstring prefix = std::wstring(btr->getName()) + L"|";
  auto* layers = AcDbLayerTable::cast(db->objectAt(db->layerTableId().value()));
  auto bound = [&](const std::wstring& layer) {
    std::wstring rest = layer.substr(prefix.size());
    return insertBind ? rest : std::wstring(btr->getName()) + L"$0$" + rest;
  };
  // The layers first, so that entities can take the new names.
  if (layers)
    for (const auto& id : layers->recordIds()) {
      auto* rec = AcDbLayerTableRecord::cast(db->objectAt(id.value()));
      std::wstring n = rec->getName();
      if (win::CompareNoCase(n.substr(0, prefix.size()), prefix) != 0) continue;
      std::wstring target = bound(n);
      AcDbObjectId existing;
      // If the target name exists, this record is dropped and the entities move to the existing
      // layer by name in the next loop.
      if (layers->getAt(target.c_str(), existing) == Acad::eOk) DbAccess::setErased(rec, true);  // merged
      else rec->setName(target.c_str());
    }
  for (const auto& id : btr->entityIds()) {
    auto* e = AcDbEntity::cast(db->objectAt(id.value()));
    std::wstring n = e->layer();
    if (win::CompareNoCase(n.substr(0, prefix.size()), prefix) == 0) e->setLayer(bound(n).c_str());
  }
  // With the status and path cleared, later loads no longer treat the block as a reference and
  // leave its content alone.
  btr->setXrefStatus(AcDb::kXrfNotAnXref);
  btr->setPathName(L"");
  return Acad::eOk;
}

namespace host {
// The result of Load is not passed on, so one reference that fails does not keep the others from
// loading.
void LoadExternalReferences(AcDbDatabase* db) {
  auto* bt = db ? AcDbBlockTable::cast(db->objectAt(db->blockTableId().value())) : nullptr;
  if (!bt) return;
  for (const auto& id : bt->recordIds()) {
    auto* btr = AcDbBlockTableRecord::cast(db->objectAt(id.value()));
    if (btr && btr->isFromExternalReference() && btr->xrefStatus() != AcDb::kXrfUnloaded) Load(db, btr);
  }
}
}  // namespace host
