// Symbol tables and their records.
#include <cwctype>
#include <memory>

#include "db_internal.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "win/wstr.h"

// Keeps symbol table records and block entities as lists of handles, which are resolved through
// the database on use, so erased objects can stay listed and are filtered by the callers' flags.
// Name lookups go through a per-table index of folded names that is rebuilt when g_nameEpoch or
// the record count has moved on. A record or entity joins its container after the database has
// accepted it and given it an id. DXF output runs from base class to derived class, each part
// opened by its group 100 marker, and input follows the same order. The proxy record is the
// exception: it stores and replays its groups whole.
ACRX_DXF_DEFINE_MEMBERS(AcDbSymbolTable, AcDbObject, L"TABLE")
ACRX_DXF_DEFINE_MEMBERS(AcDbBlockTable, AcDbSymbolTable, L"")
ACRX_DXF_DEFINE_MEMBERS(AcDbLayerTable, AcDbSymbolTable, L"")
ACRX_DXF_DEFINE_MEMBERS(AcDbLinetypeTable, AcDbSymbolTable, L"")
ACRX_DXF_DEFINE_MEMBERS(AcDbTextStyleTable, AcDbSymbolTable, L"")
ACRX_DXF_DEFINE_MEMBERS(AcDbDimStyleTable, AcDbSymbolTable, L"")
ACRX_DXF_DEFINE_MEMBERS(AcDbRegAppTable, AcDbSymbolTable, L"")
ACRX_DXF_DEFINE_MEMBERS(AcDbSymbolTableRecord, AcDbObject, L"")
ACRX_DXF_DEFINE_MEMBERS(AcDbBlockTableRecord, AcDbSymbolTableRecord, L"BLOCK_RECORD")
ACRX_DXF_DEFINE_MEMBERS(AcDbLayerTableRecord, AcDbSymbolTableRecord, L"LAYER")
ACRX_DXF_DEFINE_MEMBERS(AcDbLinetypeTableRecord, AcDbSymbolTableRecord, L"LTYPE")
ACRX_DXF_DEFINE_MEMBERS(AcDbTextStyleTableRecord, AcDbSymbolTableRecord, L"STYLE")
ACRX_DXF_DEFINE_MEMBERS(AcDbDimStyleTableRecord, AcDbSymbolTableRecord, L"DIMSTYLE")
ACRX_DXF_DEFINE_MEMBERS(AcDbRegAppTableRecord, AcDbSymbolTableRecord, L"APPID")
ACRX_DXF_DEFINE_MEMBERS(AcDbProxySymbolTableRecord, AcDbSymbolTableRecord, L"")

namespace {
// Changes whenever a record that is in a database gets another name; the
// tables' name indexes are rebuilt then.
uint64_t g_nameEpoch = 1;

// Makes the index key, so names that differ in case share one entry. getAt still compares the
// candidates itself.
std::wstring Folded(std::wstring_view name) {
  std::wstring out(name);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return out;
}
}  // namespace

// ---- records -----------------------------------------------------------------

Acad::ErrorStatus AcDbSymbolTableRecord::setName(const wchar_t* name) {
  // Nothing is changed until the name has passed the checks below, so a rejected name leaves the
  // old one in place.
  if (!name || !*name) return Acad::eInvalidInput;
  std::wstring n = name;
  for (wchar_t c : n)
    if (wcschr(L"<>/\\\":;?,=`", c) && !(c == L'*' && n[0] == L'*')) return Acad::eInvalidInput;
  // Uniqueness is checked here just for a record that already sits in a table; for a new one
  // AcDbSymbolTable::add does it. Finding the record itself is allowed, so \"Walls\" can become
  // \"WALLS\".
  if (database() && ownerId().isValid()) {
    auto* t = AcDbSymbolTable::cast(database()->objectAt(ownerId().value()));
    AcDbObjectId other;
    if (t && t->getAt(name, other) == Acad::eOk && other != objectId()) return Acad::eDuplicateRecordName;
  }
  // A record outside a database is in no index, so its name can change without forcing the tables
  // to rebuild theirs.
  if (database() && name_ != n) ++g_nameEpoch;
  name_ = n;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTableRecord::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbObject::dxfOutFields(filer);
  filer->writeString(100, L"AcDbSymbolTableRecord");
  return Acad::eOk;
}

// Reads the groups of this subclass section; derived classes call this first and then move on to
// their own marker.
Acad::ErrorStatus AcDbSymbolTableRecord::dxfInFields(AcDbDxfFiler* filer) {
  AcDbObject::dxfInFields(filer);
  filer->atSubclassData(L"AcDbSymbolTableRecord");
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) readCommon(g);
  return Acad::eOk;
}

// Takes the name and flags, and returns true if the group was used, so that derived readers can
// skip it. The name is stored as read, without the checks of setName, but the epoch must still
// move or lookups would use the old name.
bool AcDbSymbolTableRecord::readCommon(const AcDbDxfGroup& g) {
  if (g.code == 2) {
    if (database() && name_ != g.text) ++g_nameEpoch;
    name_ = g.text;
  } else if (g.code == 70) {
    flags_ = static_cast<int>(g.integer);
  } else {
    return false;
  }
  return true;
}

// ---- tables ------------------------------------------------------------------

const std::vector<uint64_t>* AcDbSymbolTable::named(const wchar_t* name) const {
  // The index is rebuilt on the first lookup after a change. The epoch is shared by all tables, so
  // a rename in one also makes the others rebuild. Callers must have checked database(). The
  // returned list belongs to index_ and is gone after the next rebuild.
  if (indexEpoch_ != g_nameEpoch || indexCount_ != records_.size()) {
    index_.clear();
    // Erased records are indexed too, because getAt may be asked for them.
    for (uint64_t h : records_)
      if (auto* r = AcDbSymbolTableRecord::cast(database()->objectAt(h))) index_[Folded(r->name_)].push_back(h);
    indexEpoch_ = g_nameEpoch;
    indexCount_ = records_.size();
  }
  auto it = index_.find(Folded(name));
  return it == index_.end() ? nullptr : &it->second;
}

// A live record wins over an erased one of the same name. With getErased an erased match is
// remembered in id while the search goes on, and it is returned if no live record follows. On
// failure id is null.
Acad::ErrorStatus AcDbSymbolTable::getAt(const wchar_t* name, AcDbObjectId& id, bool getErased) const {
  id = AcDbObjectId();
  if (!name || !database()) return Acad::eKeyNotFound;
  const std::vector<uint64_t>* candidates = named(name);
  if (!candidates) return Acad::eKeyNotFound;
  for (uint64_t h : *candidates) {
    auto* r = AcDbSymbolTableRecord::cast(database()->objectAt(h));
    if (!r || (r->isErased() && !getErased)) continue;
    if (win::CompareNoCase(r->getName(), name) == 0) {
      id = r->objectId();
      if (!r->isErased()) return Acad::eOk;
    }
  }
  return id.isNull() ? Acad::eKeyNotFound : Acad::eOk;
}

bool AcDbSymbolTable::has(const wchar_t* name) const {
  AcDbObjectId id;
  return getAt(name, id) == Acad::eOk;
}

// Handle values may repeat between databases, so a matching value counts only if the id comes from
// this table's database. An erased id is not found.
bool AcDbSymbolTable::has(AcDbObjectId id) const {
  for (uint64_t h : records_)
    if (h == id.value() && !id.isErased()) return id.database() == database();
  return false;
}

Acad::ErrorStatus AcDbSymbolTable::add(AcDbSymbolTableRecord* record) {
  AcDbObjectId id;
  return add(id, record);
}

// Names the record if it is an anonymous block, registers it with the database, then lists it
// here. The table must be in a database and open for write, and the record must not belong to a
// database yet.
Acad::ErrorStatus AcDbSymbolTable::add(AcDbObjectId& id, AcDbSymbolTableRecord* record) {
  id = AcDbObjectId();
  if (!record) return Acad::eNullObjectPointer;
  if (!database()) return Acad::eNotInDatabase;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (record->database()) return Acad::eAlreadyInDb;
  std::wstring name = record->name_;
  if (name.empty()) return Acad::eInvalidInput;
  // The name *U asks for a number. If the search starts at 3 and *U3 is taken, the block becomes
  // *U4 and the next search starts at 5.
  if (AcDbBlockTableRecord::cast(record) && win::CompareNoCase(name, L"*U") == 0) {
    // Anonymous blocks get the next free number.
    int n = anonymousFrom_;
    while (has((L"*U" + std::to_wstring(n)).c_str())) ++n;
    anonymousFrom_ = n + 1;
    // Written directly rather than through setName: the record is not in a database yet, so no
    // index can hold its old name.
    record->name_ = L"*U" + std::to_wstring(n);
    record->flags_ |= 1;
  } else if (has(name.c_str())) {
    return Acad::eDuplicateRecordName;
  }
  // Must be taken before the record is added, since push_back changes the count that the test
  // compares.
  bool indexed = indexEpoch_ == g_nameEpoch && indexCount_ == records_.size();
  Acad::ErrorStatus es = database()->addAcDbObject(id, record);
  if (es != Acad::eOk) return es;
  // setName relies on this owner to find the table when it looks for duplicates.
  record->setOwnerId(objectId());
  records_.push_back(id.value());
  // If the index was stale before, or a name changed during the add, it is left alone and the next
  // lookup rebuilds it.
  if (indexed && indexEpoch_ == g_nameEpoch) {  // kept up to date, not rebuilt per record
    index_[Folded(record->name_)].push_back(id.value());
    indexCount_ = records_.size();
  }
  return Acad::eOk;
}

// Handles that no longer resolve to an object are left out, and a table without a database gives
// an empty list.
std::vector<AcDbObjectId> AcDbSymbolTable::recordIds(bool skipErased) const {
  std::vector<AcDbObjectId> out;
  for (uint64_t h : records_) {
    AcDbObject* o = database() ? database()->objectAt(h) : nullptr;
    if (!o || (skipErased && o->isErased())) continue;
    out.push_back(o->objectId());
  }
  return out;
}

// The iterator gets its own list of ids, so records added later are not visited. Starting at the
// end is done by reversing that list. The caller receives a new iterator and has to delete it.
Acad::ErrorStatus AcDbSymbolTable::newIterator(AcDbSymbolTableIterator*& it, bool atBeginning, bool skipErased) const {
  auto ids = recordIds(skipErased);
  if (!atBeginning) std::reverse(ids.begin(), ids.end());
  it = new AcDbSymbolTableIterator(std::move(ids));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTable::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbObject::dxfOutFields(filer);
  filer->writeString(100, L"AcDbSymbolTable");
  filer->writeInt16(70, static_cast<int16_t>(recordIds().size()));
  // Groups that the reader did not interpret go back out in the order they came in.
  for (const auto& g : extra_) filer->writeItem(g);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTable::dxfInFields(AcDbDxfFiler* filer) {
  AcDbObject::dxfInFields(filer);
  extra_.clear();
  filer->atSubclassData(L"AcDbSymbolTable");
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk)
    if (g.code != 70) extra_.push_back(g);  // the count is rewritten
  return Acad::eOk;
}

// ---- block table records -------------------------------------------------------

Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntity(AcDbEntity*& entity, AcDb::OpenMode mode, bool openErased) const {
  // A finished iterator passes a null id, so ids_ is never read past its end.
  return acdbOpenObject(entity, done() ? AcDbObjectId() : ids_[i_], mode, openErased);
}

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbEntity* entity) {
  AcDbObjectId id;
  return appendAcDbEntity(id, entity);
}

// Works like AcDbSymbolTable::add, without names: the database assigns the id, then the entity
// gets this block as owner and goes to the end of the list. An entity that already belongs to a
// database is refused, which keeps it from being listed in two blocks this way.
Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbObjectId& id, AcDbEntity* entity) {
  id = AcDbObjectId();
  if (!entity) return Acad::eNullObjectPointer;
  if (!database()) return Acad::eNotInDatabase;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (entity->database()) return Acad::eAlreadyInDb;
  Acad::ErrorStatus es = database()->addAcDbObject(id, entity);
  if (es != Acad::eOk) return es;
  entity->setOwnerId(objectId());
  entities_.push_back(id.value());
  return Acad::eOk;
}

// The order is that of appending. Erased entities keep their place in entities_ and appear again
// when skipErased is false.
std::vector<AcDbObjectId> AcDbBlockTableRecord::entityIds(bool skipErased) const {
  std::vector<AcDbObjectId> out;
  for (uint64_t h : entities_) {
    AcDbObject* o = database() ? database()->objectAt(h) : nullptr;
    if (!o || (skipErased && o->isErased())) continue;
    out.push_back(o->objectId());
  }
  return out;
}

// Iterates over a copy of the ids, so appending to the block meanwhile does not disturb the loop.
Acad::ErrorStatus AcDbBlockTableRecord::newIterator(AcDbBlockTableRecordIterator*& it, bool atBeginning,
                                                    bool skipErased) const {
  auto ids = entityIds(skipErased);
  if (!atBeginning) std::reverse(ids.begin(), ids.end());
  it = new AcDbBlockTableRecordIterator(std::move(ids));
  return Acad::eOk;
}

// Finds the references by going through every handle in the database, so the cost grows with the
// drawing and not with the number of references. References nested through other blocks are not
// followed, whatever directOnly says.
Acad::ErrorStatus AcDbBlockTableRecord::getBlockReferenceIds(AcDbObjectIdArray& ids, bool directOnly, bool forceValidity) const {
  (void)directOnly;
  (void)forceValidity;
  ids.clear();
  if (!database()) return Acad::eNotInDatabase;
  for (uint64_t h : database()->handles()) {
    auto* ref = AcDbBlockReference::cast(database()->objectAt(h));
    if (ref && !ref->isErased() && ref->blockTableRecord() == objectId()) {
      // Only references that live in a block (not detached copies).
      auto* owner = AcDbBlockTableRecord::cast(database()->objectAt(ref->ownerId().value()));
      if (owner && !owner->isErased()) ids.push_back(ref->objectId());
    }
  }
  return Acad::eOk;
}

bool AcDbBlockTableRecord::isLayout() const {
  // Model space must match in full, but paper space by its first 12 characters, the length of
  // *Paper_Space, so that numbered ones such as *Paper_Space0 count as well.
  return win::CompareNoCase(getName(), ACDB_MODEL_SPACE) == 0 ||
         win::CompareNoCase(std::wstring(getName()).substr(0, 12), ACDB_PAPER_SPACE) == 0;
}

// Layout blocks also start with an asterisk and have to be excluded.
bool AcDbBlockTableRecord::isAnonymous() const { return getName()[0] == L'*' && !isLayout(); }

// entityIds is empty without a database, so the loop body can use database() unchecked.
bool AcDbBlockTableRecord::hasAttributeDefinitions() const {
  for (const auto& id : entityIds())
    if (AcDbAttributeDefinition::cast(database()->objectAt(id.value()))) return true;
  return false;
}

// Marks the entities as erased and also empties the list, so entityIds(false) no longer returns
// them, unlike entities erased one by one.
void AcDbBlockTableRecord::eraseEntities() {
  if (!database()) return;
  for (uint64_t h : entities_)
    if (AcDbObject* o = database()->objectAt(h)) DbAccess::setErased(o, true);
  entities_.clear();
}

Acad::ErrorStatus AcDbBlockTableRecord::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbSymbolTableRecord::dxfOutFields(filer);
  filer->writeString(100, L"AcDbBlockTableRecord");
  filer->writeString(2, getName());
  // The id is built for the filer's database, which need not be the one this record is in.
  filer->writeObjectId(340, AcDbObjectId(filer->database(), layout_));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::dxfInFields(AcDbDxfFiler* filer) {
  AcDbSymbolTableRecord::dxfInFields(filer);
  filer->atSubclassData(L"AcDbBlockTableRecord");
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk) {
    if (readCommon(g)) continue;
    // The filer translates the group to an id first, and the handle of that id is what is kept.
    if (g.code == 340) layout_ = filer->objectId(g).value();
  }
  return Acad::eOk;
}

// ---- layers, linetypes, styles, applications ---------------------------------------

AcDbObjectId AcDbLayerTableRecord::linetypeObjectId() const {
  // The layer stores its linetype by name, so the id is looked up on each call. It stays null if
  // the layer has no database or the table has no such linetype.
  AcDbLinetypeTable* t = nullptr;
  AcDbObjectId id;
  if (database() && database()->getLinetypeTable(t) == Acad::eOk) {
    t->getAt(linetype_.c_str(), id);
    // getLinetypeTable hands over an open table, which has to be closed again.
    t->close();
  }
  return id;
}

// Resolves the id in its own database and keeps just the name. An id that is invalid or is not a
// linetype leaves the layer unchanged.
Acad::ErrorStatus AcDbLayerTableRecord::setLinetypeObjectId(AcDbObjectId id) {
  auto* r = id.isValid() ? AcDbLinetypeTableRecord::cast(id.database()->objectAt(id.value())) : nullptr;
  if (!r) return Acad::eInvalidInput;
  linetype_ = r->getName();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLayerTableRecord::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbSymbolTableRecord::dxfOutFields(filer);
  filer->writeString(100, L"AcDbLayerTableRecord");
  filer->writeString(2, getName());
  filer->writeInt16(70, static_cast<int16_t>(flags()));
  filer->writeInt16(62, static_cast<int16_t>(color_));
  filer->writeString(6, linetype_);
  // Written only when plotting is off; on reading, a missing group 290 leaves the member as it is.
  if (!plottable_) filer->writeBool(290, false);
  filer->writeInt16(370, static_cast<int16_t>(lineWeight_));
  if (plotStyle_) filer->writeObjectId(390, AcDbObjectId(filer->database(), plotStyle_));
  for (const auto& g : extra_) filer->writeItem(g);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLayerTableRecord::dxfInFields(AcDbDxfFiler* filer) {
  AcDbSymbolTableRecord::dxfInFields(filer);
  filer->atSubclassData(L"AcDbLayerTableRecord");
  // Unknown groups are appended below, so a second read would otherwise double them.
  extra_.clear();
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk) {
    if (readCommon(g)) continue;
    switch (g.code) {
      case 62: color_ = static_cast<int>(g.integer); break;
      case 6: linetype_ = g.text; break;
      case 290: plottable_ = g.integer != 0; break;
      case 370: lineWeight_ = static_cast<int>(g.integer); break;
      case 390: plotStyle_ = filer->objectId(g).value(); break;
      default:
        // Ids among them follow the object into another database.
        if (g.kind() == DxfKind::kHandle) g.integer = static_cast<int64_t>(filer->objectId(g).value());
        // Kept so that dxfOutFields can write back groups this class does not interpret.
        extra_.push_back(g);
        break;
    }
  }
  return Acad::eOk;
}

double AcDbLinetypeTableRecord::patternLength() const {
  double s = 0;
  for (double d : dashes_) s += std::fabs(d);
  return s;
}

Acad::ErrorStatus AcDbLinetypeTableRecord::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbSymbolTableRecord::dxfOutFields(filer);
  filer->writeString(100, L"AcDbLinetypeTableRecord");
  filer->writeString(2, getName());
  filer->writeInt16(70, static_cast<int16_t>(flags()));
  filer->writeString(3, comments_);
  filer->writeInt16(72, 65);
  // The dash count and the pattern length are worked out from dashes_ here; dxfInFields ignores
  // both and collects the group 49 values.
  filer->writeInt16(73, static_cast<int16_t>(dashes_.size()));
  filer->writeDouble(40, patternLength());
  for (double d : dashes_) {
    filer->writeDouble(49, d);
    filer->writeInt16(74, 0);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLinetypeTableRecord::dxfInFields(AcDbDxfFiler* filer) {
  AcDbSymbolTableRecord::dxfInFields(filer);
  filer->atSubclassData(L"AcDbLinetypeTableRecord");
  dashes_.clear();
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk) {
    if (readCommon(g)) continue;
    if (g.code == 3) comments_ = g.text;
    else if (g.code == 49) dashes_.push_back(g.real[0]);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbTextStyleTableRecord::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbSymbolTableRecord::dxfOutFields(filer);
  filer->writeString(100, L"AcDbTextStyleTableRecord");
  filer->writeString(2, getName());
  filer->writeInt16(70, static_cast<int16_t>(flags()));
  filer->writeDouble(40, size_);
  filer->writeDouble(41, xScale_);
  filer->writeDouble(50, oblique_);
  filer->writeInt16(71, static_cast<int16_t>(generation_));
  filer->writeDouble(42, prior_);
  filer->writeString(3, file_);
  filer->writeString(4, bigFont_);
  if (!typeface_.empty()) filer->writeString(1, typeface_);  // the host's own group for the Windows face
  return Acad::eOk;
}

Acad::ErrorStatus AcDbTextStyleTableRecord::dxfInFields(AcDbDxfFiler* filer) {
  AcDbSymbolTableRecord::dxfInFields(filer);
  filer->atSubclassData(L"AcDbTextStyleTableRecord");
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk) {
    // Groups 2 and 70 are used up here and never reach the switch.
    if (readCommon(g)) continue;
    switch (g.code) {
      case 40: size_ = g.real[0]; break;
      case 41: xScale_ = g.real[0]; break;
      case 50: oblique_ = g.real[0]; break;
      case 71: generation_ = static_cast<int>(g.integer); break;
      case 42: prior_ = g.real[0]; break;
      case 3: file_ = g.text; break;
      case 4: bigFont_ = g.text; break;
      case 1: typeface_ = g.text; break;
      default: break;
    }
  }
  return Acad::eOk;
}

// Dimension variables are kept as raw groups and searched by group code. The first match counts,
// and def is returned when the style does not hold the variable.
double AcDbDimStyleTableRecord::real(int code, double def) const {
  for (const auto& g : vars_)
    if (g.code == code) return g.real[0];
  return def;
}

// Changes the same first match that real() finds, so the new value is the one read back. A
// variable not yet present is added at the end.
void AcDbDimStyleTableRecord::setReal(int code, double v) {
  for (auto& g : vars_)
    if (g.code == code) {
      g.real[0] = v;
      return;
    }
  AcDbDxfGroup g;
  g.code = code;
  g.real[0] = v;
  vars_.push_back(g);
}

Acad::ErrorStatus AcDbDimStyleTableRecord::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbSymbolTableRecord::dxfOutFields(filer);
  filer->writeString(100, L"AcDbDimStyleTableRecord");
  filer->writeString(2, getName());
  filer->writeInt16(70, static_cast<int16_t>(flags()));
  for (const auto& g : vars_) filer->writeItem(g);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDimStyleTableRecord::dxfInFields(AcDbDxfFiler* filer) {
  AcDbSymbolTableRecord::dxfInFields(filer);
  filer->atSubclassData(L"AcDbDimStyleTableRecord");
  vars_.clear();
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk)
    if (!readCommon(g)) vars_.push_back(g);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRegAppTableRecord::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbSymbolTableRecord::dxfOutFields(filer);
  filer->writeString(100, L"AcDbRegAppTableRecord");
  filer->writeString(2, getName());
  filer->writeInt16(70, static_cast<int16_t>(flags()));
  return Acad::eOk;
}

// An application record consists of its name and flags, so other groups are read past and dropped.
Acad::ErrorStatus AcDbRegAppTableRecord::dxfInFields(AcDbDxfFiler* filer) {
  AcDbSymbolTableRecord::dxfInFields(filer);
  filer->atSubclassData(L"AcDbRegAppTableRecord");
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk) readCommon(g);
  return Acad::eOk;
}

// The base class is not called: groups_ already holds what was read, and base output would add to
// it.
Acad::ErrorStatus AcDbProxySymbolTableRecord::dxfOutFields(AcDbDxfFiler* filer) const {
  for (const auto& g : groups_) filer->writeItem(g);
  return Acad::eOk;
}

// Takes the groups as they come, without looking for a subclass marker, so the markers themselves
// are stored too.
Acad::ErrorStatus AcDbProxySymbolTableRecord::dxfInFields(AcDbDxfFiler* filer) {
  groups_.clear();
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk) {
    // The name is also set on the record so that the table can find it. Unlike readCommon this
    // goes through setName, so a name with forbidden characters or a duplicate is not taken, while
    // its group is still stored.
    if (g.code == 2) setName(g.text.c_str());
    groups_.push_back(g);
  }
  return Acad::eOk;
}
