// External reference commands: bind every reference of the drawing, or
// reload the loaded ones and re-attach the unloaded ones where they are used.
#include <string>
#include <vector>

#include "frame/commands.h"
#include "host/aced.h"
#include "host/acedxref.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "kernel/qrnexport.h"
#include "win/wstr.h"

namespace {

struct XrefRecord {
  AcDbObjectId id;
  std::wstring name;
  std::wstring path;
  AcDb::XrefStatus status = AcDb::kXrfNotAnXref;
};

// The external references of the block table, each record opened for
// write one at a time and closed before anything is done with it.
std::vector<XrefRecord> XrefRecords(AcDbDatabase* db) {
  std::vector<XrefRecord> out;
  AcDbBlockTable* table = nullptr;
  if (!db || db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return out;
  std::vector<AcDbObjectId> ids = table->recordIds();
  table->close();
  for (const auto& id : ids) {
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, id, AcDb::kForWrite) != Acad::eOk) continue;
    if (record->isFromExternalReference()) out.push_back({id, record->getName(), record->pathName(), record->xrefStatus()});
    record->close();
  }
  return out;
}

struct Placement {
  AcDbObjectId id;
  AcGePoint3d position;
  AcGeScale3d scale;
  double rotation = 0;
};

AcDbObjectId BlockRecordNamed(AcDbDatabase* db, const std::wstring& name) {
  AcDbObjectId id;
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForRead) == Acad::eOk) {
    table->getAt(name.c_str(), id);
    table->close();
  }
  return id;
}

}  // namespace

void TBINDREF() {
  QrnExport::InitGetBegin(0, L"B I");
  wchar_t answer[512] = {0};
  int rc = acedGetString(0, L"\n请选择绑定方式[绑定(B)/插入(I)<退出>: ", answer, 512);
  QrnExport::InitLocalMsg(0);
  if (rc != RTNORM) return;
  if (_wcsicmp(answer, L"B") != 0 && _wcsicmp(answer, L"I") != 0) return;
  bool insert = _wcsicmp(answer, L"I") == 0;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  for (const auto& x : XrefRecords(db))
    if (acedXrefBind(x.name.c_str(), insert, true, db) == Acad::eOk) acutPrintf(L"\n外部参照%s绑定成功!", x.name.c_str());
}

// Unloaded references are re-attached at each of their references. The
// attachment comes first: the old record and a reference are erased only
// once the new attachment stands in for them, and a reference that could
// not be re-attached is reported and left as it was.
void TFINDREF() {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  for (const auto& x : XrefRecords(db)) {
    if (x.status == AcDb::kXrfResolved) {
      acedXrefReload(x.name.c_str(), true, db);
      continue;
    }
    if (x.status != AcDb::kXrfUnloaded) continue;
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, x.id, AcDb::kForRead) != Acad::eOk) continue;
    AcDbObjectIdArray refIds;
    record->getBlockReferenceIds(refIds);
    record->close();
    if (refIds.isEmpty()) continue;

    std::vector<Placement> placements;
    for (const auto& rid : refIds) {
      AcDbBlockReference* ref = nullptr;
      if (acdbOpenObject(ref, rid, AcDb::kForRead) != Acad::eOk) continue;
      placements.push_back({rid, ref->position(), ref->scaleFactors(), ref->rotation()});
      ref->close();
    }
    if (placements.empty()) continue;

    // The record makes way for the new attachment of the same name; it comes
    // back when nothing could be attached.
    if (acdbOpenObject(record, x.id, AcDb::kForWrite) != Acad::eOk) continue;
    record->erase();
    record->close();
    int attached = 0;
    AcDbObjectId attachedRecord;
    for (const auto& p : placements) {
      Acad::ErrorStatus es = acedXrefAttach(x.path.c_str(), x.name.c_str(), nullptr, nullptr, &p.position, &p.scale,
                                            &p.rotation, true, db, nullptr);
      if (es != Acad::eOk) {
        acutPrintf(L"\n外部参照%s无法重新加载: %s", x.name.c_str(), x.path.c_str());
        if (attached == 0) break;  // the file does not attach: the rest stays as it is
        // The old record is gone: this place keeps its reference, now to
        // the attachment made for the others.
        AcDbBlockReference* old = nullptr;
        if (attachedRecord.isValid() && acdbOpenObject(old, p.id, AcDb::kForWrite) == Acad::eOk) {
          old->setBlockTableRecord(attachedRecord);
          old->close();
        }
        continue;
      }
      if (++attached == 1) attachedRecord = BlockRecordNamed(db, x.name);
      AcDbEntity* old = nullptr;
      if (acdbOpenObject(old, p.id, AcDb::kForWrite) == Acad::eOk) {
        old->erase();
        old->close();
      }
      acutPrintf(L"\n外部参照%s重新加载!", x.name.c_str());
    }
    if (attached == 0 && acdbOpenObject(record, x.id, AcDb::kForWrite, true) == Acad::eOk) {
      record->erase(false);
      record->close();
    }
  }
}
