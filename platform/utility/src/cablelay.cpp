/*
 * Stores a keyed field map on a database object as a named Xrecord in its extension dictionary,
 * and reads it back. Both directions go from object to dictionary to record, and the object is
 * closed before its dictionary is opened. Object references travel inside such a map as plain
 * handle numbers, which become ids again only with a database to look them up in.
 */
#include "utility/cablelay.h"

#include "host/adsdef.h"

const wchar_t* LAY_CABLELAY_LEAD = L"E-CABLE-LEAD";
const wchar_t* LAY_TEL_LWIRE = L"TEL-LWIRE";

bool ReadCableMap(AcDbObjectId id, const wchar_t* name, TDbXDataMap& map) {
  map.RemoveAll();
  AcDbObjectId dictId;
  {
    AcDbObjectPointer<AcDbObject> object(id, AcDb::kForRead);
    if (object.openStatus() != Acad::eOk) return false;
    dictId = object->extensionDictionary();
  }
  if (dictId.isNull()) return false;
  AcDbObjectId recordId;
  {
    AcDbObjectPointer<AcDbDictionary> dict(dictId, AcDb::kForRead);
    if (dict.openStatus() != Acad::eOk || dict->getAt(name, recordId) != Acad::eOk) return false;
  }
  AcDbObjectPointer<AcDbXrecord> record(recordId, AcDb::kForRead);
  if (record.openStatus() != Acad::eOk) return false;
  resbuf* chain = nullptr;
  if (record->rbChain(&chain) != Acad::eOk) return false;
  bool ok = map.Read(chain);
  // The chain handed out by rbChain belongs to the caller, so it is freed whether or not the map
  // could read it.
  acutRelRb(chain);
  return ok;
}

bool WriteCableMap(AcDbObjectId id, const wchar_t* name, const TDbXDataMap& map) {
  AcDbObjectId dictId;
  {
    AcDbObjectPointer<AcDbObject> object(id, AcDb::kForWrite);
    if (object.openStatus() != Acad::eOk) return false;
    if (object->extensionDictionary().isNull() && object->createExtensionDictionary() != Acad::eOk) return false;
    dictId = object->extensionDictionary();
  }
  AcDbObjectPointer<AcDbDictionary> dict(dictId, AcDb::kForWrite);
  if (dict.openStatus() != Acad::eOk) return false;
  auto* record = new AcDbXrecord;
  resbuf* chain = map.Write();
  record->setFromRbChain(chain);
  acutRelRb(chain);
  AcDbObjectId recordId;
  // Once setAt succeeds the dictionary owns the record and it may only be closed; after a failure
  // nobody owns it, so it is deleted.
  if (dict->setAt(name, record, recordId) != Acad::eOk) {
    delete record;
    return false;
  }
  record->close();
  return true;
}

void SetMapObjectId(TDbXDataMap& map, const wchar_t* key, const AcDbObjectId& value) {
  map.RemoveKey(key);
  TEntityField field(key, TEntityField::kAcDbSoftPointerId);
  field.SetData(static_cast<int64_t>(value.value()));
  map.Fields().Add(field);
}

AcDbObjectId GetMapObjectId(const TDbXDataMap& map, const wchar_t* key, AcDbDatabase* db) {
  const TEntityField* field = map.Fields().Find(key);
  int64_t handle = 0;
  // A missing field, or a zero or negative handle, gives a null id.
  if (!field || !field->GetData(handle) || handle <= 0) return AcDbObjectId();
  return AcDbObjectId(db, static_cast<uint64_t>(handle));
}
