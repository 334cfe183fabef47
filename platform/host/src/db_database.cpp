// The database: object storage, default drawing, well-known objects,
// copying between databases, the working database and file search.
#include <algorithm>
#include <iterator>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "host/dbpoly2d.h"
#include "db_internal.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "host/session.h"
#include "win/path.h"
#include "win/wstr.h"

namespace {
// Registry of constructed databases, keyed by address. The constructor adds an entry and the
// destructor removes it, which lets isLive test a stale pointer without dereferencing it. The set
// is allocated once and never freed, so a database destroyed during static destruction can still
// reach it.
std::set<const AcDbDatabase*>& LiveDatabases() {
  static auto* live = new std::set<const AcDbDatabase*>();
  return *live;
}
// Not owned. The database's destructor resets it when the working database goes away, so it must
// stay a plain pointer.
AcDbDatabase* g_working = nullptr;
}  // namespace

namespace host {
// The list is walked once, in the initializer of a static, so later calls do nothing. The database
// constructor calls this first, so the marks are in place before any database holds an object.
void InitBuiltInClasses() {
  static bool done = [] {
    AcRxClass* classes[] = {
        AcDbObject::desc(), AcDbProxyObject::desc(), AcDbDictionary::desc(), AcDbXrecord::desc(),
        AcDbGroup::desc(), AcDbSymbolTable::desc(), AcDbBlockTable::desc(), AcDbLayerTable::desc(),
        AcDbLinetypeTable::desc(), AcDbTextStyleTable::desc(), AcDbDimStyleTable::desc(), AcDbRegAppTable::desc(),
        AcDbSymbolTableRecord::desc(), AcDbBlockTableRecord::desc(), AcDbLayerTableRecord::desc(),
        AcDbLinetypeTableRecord::desc(), AcDbTextStyleTableRecord::desc(), AcDbDimStyleTableRecord::desc(),
        AcDbRegAppTableRecord::desc(), AcDbProxySymbolTableRecord::desc(), AcDbEntity::desc(), AcDbCurve::desc(),
        AcDbLine::desc(), AcDbCircle::desc(), AcDbArc::desc(), AcDbPolyline::desc(), AcDbSpline::desc(),
        AcDbPoint::desc(), AcDbText::desc(), AcDbAttributeDefinition::desc(), AcDbAttribute::desc(),
        AcDbMText::desc(), AcDbBlockReference::desc(), AcDbProxyEntity::desc(), AcDb2dPolyline::desc()};
    for (AcRxClass* c : classes) c->setBuiltIn(true);
    return true;
  }();
  (void)done;
}

// A proxy answers with the name recorded on it, unchanged, not with that of its own class; for
// other objects the class name is upper-cased. copyObjects carries the recorded name over to its
// copies, so they give the same answer here.
std::wstring DxfNameOf(const AcDbObject* obj) {
  if (auto* p = AcDbProxyEntity::cast(obj)) return p->originalDxfName();
  if (auto* p = AcDbProxyObject::cast(obj)) return p->originalDxfName();
  if (auto* p = AcDbProxySymbolTableRecord::cast(obj)) return p->originalDxfName();
  return win::ToUpper(obj->isA()->dxfName());
}
}  // namespace host

// Compares addresses only and gives false for null. A new database built at the address of a
// destroyed one counts as live, so true does not prove it is the same database.
bool AcDbDatabase::isLive(const AcDbDatabase* db) { return db && LiveDatabases().count(db) != 0; }

// The database is registered before the default drawing is built, so isLive already holds while
// buildDefault adds its objects. Without buildDefaultDrawing, the well-known handles are not
// filled in here.
AcDbDatabase::AcDbDatabase(bool buildDefaultDrawing, bool noDocument) : noDocument_(noDocument) {
  host::InitBuiltInClasses();
  LiveDatabases().insert(this);
  if (buildDefaultDrawing) buildDefault();
}

// The working pointer and the registry entry go first, so isLive already answers false while
// clear() destroys the objects.
AcDbDatabase::~AcDbDatabase() {
  if (g_working == this) g_working = nullptr;
  LiveDatabases().erase(this);
  clear();
}

void AcDbDatabase::clear() {
  // Attributes not yet resident belong to their references.
  objects_.clear();
  byHandle_.clear();
  blockTable_ = layerTable_ = linetypeTable_ = styleTable_ = dimStyleTable_ = regAppTable_ = 0;
  nod_ = groupDict_ = modelSpace_ = paperSpace_ = 0;
  otherTables_.clear();
  extraHeader_.clear();
  classRecords_.clear();
  codePage_ = 936;
  handseed_ = 1;
}

namespace {
// Handles indexed directly: the index grows with the objects, not with a
// handle far beyond them (a drawing's file names its own).
bool IndexedHandle(uint64_t handle, size_t objects) { return handle < 2 * static_cast<uint64_t>(objects) + 4096; }
}  // namespace

// Tries the direct index first, then the map, and indexes what the map found. An empty slot
// therefore means "not indexed yet", not "no such object"; copyObjects stores its copies in the
// map without indexing them and relies on this. Erased objects are returned too, so callers that
// care must test isErased().
AcDbObject* AcDbDatabase::objectAt(uint64_t handle) const {
  if (handle < byHandle_.size() && byHandle_[handle]) return byHandle_[handle]->second.get();
  auto it = objects_.find(handle);
  if (it == objects_.end()) return nullptr;
  Index(*it);
  return it->second.get();
}

// Gives an entry a direct slot if its handle is below twice the object count plus 4096. With 10
// objects the limit is 4116: handle 4115 gets a slot, 4116 stays reachable through the map alone.
// The stored pointer stays valid because map entries do not move on insertion; code that removes a
// single entry would have to empty its slot as well.
void AcDbDatabase::Index(const std::pair<const uint64_t, std::unique_ptr<AcDbObject>>& entry) const {
  if (!IndexedHandle(entry.first, objects_.size())) return;
  if (byHandle_.size() <= entry.first) byHandle_.resize(entry.first + 1, nullptr);
  byHandle_[entry.first] = &entry;
}

uint64_t AcDbDatabase::allocateHandle() {
  // Mostly above every object; a handle taken (a file's own above its
  // seed) is passed over: the object there stays.
  while (!objects_.empty() && handseed_ <= objects_.rbegin()->first && objects_.count(handseed_)) ++handseed_;
  return handseed_++;
}

// Handles come in ascending order, the map's own. Erased objects are included, so the result can
// be longer than objectCount().
std::vector<uint64_t> AcDbDatabase::handles() const {
  std::vector<uint64_t> out;
  out.reserve(objects_.size());
  for (const auto& kv : objects_) out.push_back(kv.first);
  return out;
}

// Walks the whole map on each call, because erased objects stay in it and its size would count
// them.
size_t AcDbDatabase::objectCount() const {
  size_t n = 0;
  for (const auto& kv : objects_)
    if (!kv.second->isErased()) ++n;
  return n;
}

// Takes ownership of obj on success and leaves it open for writing, so the caller still has to
// close it. On an error the object has not been touched and remains the caller's.
Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObjectId& id, AcDbObject* obj) {
  if (!obj) return Acad::eNullObjectPointer;
  if (obj->database()) return Acad::eAlreadyInDb;
  // Allocated only after both checks, so a refused object uses up no handle.
  uint64_t h = allocateHandle();
  DbAccess::attach(obj, this, h);
  DbAccess::setWriter(obj, true);
  auto at = objects_.empty() || std::prev(objects_.end())->first < h  // the newest handle: at the map's end
                ? objects_.emplace_hint(objects_.end(), h, nullptr)
                : objects_.try_emplace(h).first;
  // The entry is created empty and filled here; from this point the map owns the object.
  at->second.reset(obj);
  Index(*at);
  id = AcDbObjectId(this, h);
  // Attributes appended before the reference was resident follow it now.
  if (auto* ref = AcDbBlockReference::cast(obj)) {
    // Each attribute is added by a recursive call and gets its own handle after that of the
    // reference. Its owner is set while it is still open from that call, and only then is it
    // closed.
    for (AcDbAttribute* a : ref->pendingAttributes_) {
      AcDbObjectId aid;
      addAcDbObject(aid, a);
      a->setOwnerId(id);
      a->close();
      ref->attributes_.push_back(aid.value());
    }
    // The attributes now belong to objects_. Leaving them in the pending list would give them two
    // owners.
    ref->pendingAttributes_.clear();
  }
  return Acad::eOk;
}

// Leaves id null when the handle is unknown. An erased object still yields its id, since objectAt
// does not filter, and createIfNotFound has no effect.
Acad::ErrorStatus AcDbDatabase::getAcDbObjectId(AcDbObjectId& id, bool createIfNotFound, const AcDbHandle& handle) const {
  (void)createIfNotFound;
  id = AcDbObjectId();
  if (!objectAt(handle.value())) return Acad::eKeyNotFound;
  id = AcDbObjectId(const_cast<AcDbDatabase*>(this), handle.value());
  return Acad::eOk;
}

namespace {
// Creates an empty table, adds it and closes it, then stores its handle in slot, the database
// member through which the getters and id functions find it.
template <typename Table>
Table* NewTable(AcDbDatabase* db, uint64_t& slot, const wchar_t* name) {
  auto* t = new Table();
  t->setTableName(name);
  AcDbObjectId id;
  db->addAcDbObject(id, t);
  t->close();
  slot = id.value();
  return t;
}

// Puts a new record into an existing table and closes both. The table is marked as open for
// writing directly, without acdbOpenObject. The handle must name a symbol table: the cast result
// is used unchecked, so buildDefault creates the tables before any record.
template <typename Record>
AcDbObjectId AddRecord(AcDbDatabase* db, uint64_t table, Record* r) {
  auto* t = AcDbSymbolTable::cast(db->objectAt(table));
  AcDbObjectId id;
  DbAccess::setWriter(t, true);
  t->add(id, r);
  t->close();
  r->close();
  return id;
}
}  // namespace

// Order matters here: records need their table's handle, and the group dictionary needs the root
// dictionary. Objects are closed as soon as they are filled, so a new database is left with none
// of them open.
void AcDbDatabase::buildDefault() {
  // The root dictionary first, so that it gets a small handle as in the host.
  auto* nod = new AcDbDictionary();
  AcDbObjectId nodId;
  addAcDbObject(nodId, nod);
  nod->close();
  nod_ = nodId.value();

  NewTable<AcDbBlockTable>(this, blockTable_, L"BLOCK_RECORD");
  NewTable<AcDbLayerTable>(this, layerTable_, L"LAYER");
  NewTable<AcDbLinetypeTable>(this, linetypeTable_, L"LTYPE");
  NewTable<AcDbTextStyleTable>(this, styleTable_, L"STYLE");
  NewTable<AcDbDimStyleTable>(this, dimStyleTable_, L"DIMSTYLE");
  NewTable<AcDbRegAppTable>(this, regAppTable_, L"APPID");

  // byLayerLinetype() and continuousLinetype() look two of these up by name, so the spelling here
  // and there must agree.
  for (const wchar_t* n : {L"ByBlock", L"ByLayer", L"Continuous"}) {
    auto* lt = new AcDbLinetypeTableRecord();
    lt->setName(n);
    // Compared as a string, since comparing the two pointers would compare addresses instead of
    // text.
    if (std::wstring(n) == L"Continuous") lt->setComments(L"Solid line");
    AddRecord(this, linetypeTable_, lt);
  }
  auto* dash = new AcDbLinetypeTableRecord();
  dash->setName(L"DASH");
  dash->setComments(L"__ __ __ __ __ __ __ __ __ __ __ __ __ _");
  // A positive length is drawn and a negative one is a gap: 0.5 of line, then 0.25 of space,
  // repeating every 0.75 units.
  dash->setDashes({0.5, -0.25});
  AddRecord(this, linetypeTable_, dash);

  // Copies made with an xref prefix leave entities on layer "0" under that plain name, so they
  // count on it being here.
  auto* layer0 = new AcDbLayerTableRecord();
  layer0->setName(L"0");
  AddRecord(this, layerTable_, layer0);

  auto* standard = new AcDbTextStyleTableRecord();
  standard->setName(L"Standard");
  AddRecord(this, styleTable_, standard);

  auto* dimstd = new AcDbDimStyleTableRecord();
  dimstd->setName(L"Standard");
  AddRecord(this, dimStyleTable_, dimstd);

  auto* acad = new AcDbRegAppTableRecord();
  acad->setName(L"ACAD");
  AddRecord(this, regAppTable_, acad);

  // The handles of both spaces are kept as members, so modelSpaceId() and paperSpaceId() need no
  // search by name; both forms of insert read the source's modelSpace_ directly.
  auto* ms = new AcDbBlockTableRecord();
  ms->setName(ACDB_MODEL_SPACE);
  modelSpace_ = AddRecord(this, blockTable_, ms).value();
  auto* ps = new AcDbBlockTableRecord();
  ps->setName(ACDB_PAPER_SPACE);
  paperSpace_ = AddRecord(this, blockTable_, ps).value();

  auto* groups = new AcDbDictionary();
  AcDbObjectId gid;
  // The root dictionary was closed above, so it is marked for writing again around setAt, which
  // hands back the id of the new entry in gid.
  DbAccess::setWriter(nod, true);
  nod->setAt(L"ACAD_GROUP", groups, gid);
  nod->close();
  groups->close();
  groupDict_ = gid.value();
}

namespace {
// Shared by the getters below. A handle of 0 means the object was never created or was cleared,
// and is answered without trying to open anything, with out set to null. After eOk the caller has
// an open object and must close it, as acdbRegApp does.
template <typename T>
Acad::ErrorStatus OpenWellKnown(AcDbDatabase* db, uint64_t handle, T*& out, AcDb::OpenMode mode) {
  out = nullptr;
  if (!handle) return Acad::eKeyNotFound;
  return acdbOpenObject(out, AcDbObjectId(db, handle), mode);
}
}  // namespace

Acad::ErrorStatus AcDbDatabase::getBlockTable(AcDbBlockTable*& t, AcDb::OpenMode m) { return OpenWellKnown(this, blockTable_, t, m); }
Acad::ErrorStatus AcDbDatabase::getLayerTable(AcDbLayerTable*& t, AcDb::OpenMode m) { return OpenWellKnown(this, layerTable_, t, m); }
Acad::ErrorStatus AcDbDatabase::getLinetypeTable(AcDbLinetypeTable*& t, AcDb::OpenMode m) { return OpenWellKnown(this, linetypeTable_, t, m); }
Acad::ErrorStatus AcDbDatabase::getTextStyleTable(AcDbTextStyleTable*& t, AcDb::OpenMode m) { return OpenWellKnown(this, styleTable_, t, m); }
Acad::ErrorStatus AcDbDatabase::getDimStyleTable(AcDbDimStyleTable*& t, AcDb::OpenMode m) { return OpenWellKnown(this, dimStyleTable_, t, m); }
Acad::ErrorStatus AcDbDatabase::getRegAppTable(AcDbRegAppTable*& t, AcDb::OpenMode m) { return OpenWellKnown(this, regAppTable_, t, m); }
Acad::ErrorStatus AcDbDatabase::getNamedObjectsDictionary(AcDbDictionary*& d, AcDb::OpenMode m) { return OpenWellKnown(this, nod_, d, m); }
Acad::ErrorStatus AcDbDatabase::getGroupDictionary(AcDbDictionary*& d, AcDb::OpenMode m) { return OpenWellKnown(this, groupDict_, d, m); }
// The id functions open nothing and check nothing; they only pair the stored handle with this
// database. The const_cast is needed because an id refers to a non-const database.
AcDbObjectId AcDbDatabase::blockTableId() const { return AcDbObjectId(const_cast<AcDbDatabase*>(this), blockTable_); }
AcDbObjectId AcDbDatabase::layerTableId() const { return AcDbObjectId(const_cast<AcDbDatabase*>(this), layerTable_); }
AcDbObjectId AcDbDatabase::linetypeTableId() const { return AcDbObjectId(const_cast<AcDbDatabase*>(this), linetypeTable_); }
AcDbObjectId AcDbDatabase::textStyleTableId() const { return AcDbObjectId(const_cast<AcDbDatabase*>(this), styleTable_); }
AcDbObjectId AcDbDatabase::dimStyleTableId() const { return AcDbObjectId(const_cast<AcDbDatabase*>(this), dimStyleTable_); }
AcDbObjectId AcDbDatabase::regAppTableId() const { return AcDbObjectId(const_cast<AcDbDatabase*>(this), regAppTable_); }
AcDbObjectId AcDbDatabase::namedObjectsDictionaryId() const { return AcDbObjectId(const_cast<AcDbDatabase*>(this), nod_); }
AcDbObjectId AcDbDatabase::groupDictionaryId() const { return AcDbObjectId(const_cast<AcDbDatabase*>(this), groupDict_); }
AcDbObjectId AcDbDatabase::modelSpaceId() const { return AcDbObjectId(const_cast<AcDbDatabase*>(this), modelSpace_); }
AcDbObjectId AcDbDatabase::paperSpaceId() const { return AcDbObjectId(const_cast<AcDbDatabase*>(this), paperSpace_); }

namespace {
// Finds a record without opening the table. A missing table or an unknown name leaves the id null,
// which copyObjects uses to tell whether a block has to be copied.
AcDbObjectId RecordByName(const AcDbDatabase* db, uint64_t table, const wchar_t* name) {
  auto* t = AcDbSymbolTable::cast(db->objectAt(table));
  AcDbObjectId id;
  if (t) t->getAt(name, id);
  return id;
}
}  // namespace

// The current layer is stored by name and looked up on each call, so the result is null when the
// table has no such layer.
AcDbObjectId AcDbDatabase::clayer() const { return RecordByName(this, layerTable_, clayer_.c_str()); }
AcDbObjectId AcDbDatabase::textstyle() const { return RecordByName(this, styleTable_, L"Standard"); }
AcDbObjectId AcDbDatabase::byLayerLinetype() const { return RecordByName(this, linetypeTable_, L"ByLayer"); }
AcDbObjectId AcDbDatabase::continuousLinetype() const { return RecordByName(this, linetypeTable_, L"Continuous"); }

// The id's database is compared before its handle is used, because the same handle value in
// another database names a different object. On eInvalidInput the current layer stays as it was.
Acad::ErrorStatus AcDbDatabase::setClayer(AcDbObjectId layerId) {
  auto* r = layerId.database() == this ? AcDbLayerTableRecord::cast(objectAt(layerId.value())) : nullptr;
  if (!r || r->isErased()) return Acad::eInvalidInput;
  clayer_ = r->getName();
  return Acad::eOk;
}

// Hands out a pointer into filename_ itself, valid only until the name changes or the database is
// destroyed. It is an empty string, not null, when no name is set.
Acad::ErrorStatus AcDbDatabase::getFilename(const wchar_t*& fileName) const {
  fileName = filename_.c_str();
  return Acad::eOk;
}

// ---- copying between databases ----------------------------------------------

namespace {
// Objects owned by `h` that travel with it.
void CollectOwned(AcDbDatabase* db, uint64_t h, std::vector<uint64_t>& out, std::unordered_set<uint64_t>& seen) {
  if (!h || seen.count(h)) return;
  AcDbObject* o = db->objectAt(h);
  if (!o || o->isErased()) return;
  seen.insert(h);
  out.push_back(h);
  if (auto* ref = AcDbBlockReference::cast(o))
    for (const auto& a : ref->attributeIds()) CollectOwned(db, a.value(), out, seen);
  if (auto* btr = AcDbBlockTableRecord::cast(o))
    for (const auto& e : btr->entityIds()) CollectOwned(db, e.value(), out, seen);
  if (uint64_t x = DbAccess::xdict(o)) {
    CollectOwned(db, x, out, seen);
    if (auto* d = AcDbDictionary::cast(db->objectAt(x))) {
      std::unique_ptr<AcDbDictionaryIterator> it(d->newIterator());
      for (; !it->done(); it->next()) CollectOwned(db, it->objectId().value(), out, seen);
    }
  }
}

// Clones a named record into dest unless a record of that name is there already; the destination's
// definition wins and is left alone. An empty name, a missing table or a name unknown to the
// source means nothing is copied. A non-empty destName makes the record arrive under another name.
template <typename TableT, typename RecordT>
void CopyMissingRecord(AcDbDatabase* dest, AcDbDatabase* src, AcDbObjectId destTable, AcDbObjectId srcTable,
                       const std::wstring& name, const std::wstring& destName = L"") {
  if (name.empty()) return;
  auto* dt = TableT::cast(dest->objectAt(destTable.value()));
  auto* st = TableT::cast(src->objectAt(srcTable.value()));
  // The destination is checked for the new name, the source searched for the old one. With name
  // "WALL" and destName "SITE|WALL", an existing "WALL" in the destination does not stop the copy.
  std::wstring newName = destName.empty() ? name : destName;
  if (!dt || !st || dt->has(newName.c_str())) return;
  AcDbObjectId sid;
  if (st->getAt(name.c_str(), sid) != Acad::eOk) return;
  auto* srec = RecordT::cast(src->objectAt(sid.value()));
  if (!srec) return;
  auto* copy = static_cast<RecordT*>(srec->clone());
  if (!copy) return;
  copy->setName(newName.c_str());
  // The caller may already have the table open for writing, so its former state is put back at the
  // end instead of simply clearing it.
  bool wasWriter = DbAccess::isWriter(dt);
  DbAccess::setWriter(dt, true);
  AcDbObjectId nid;
  // The table takes the copy only if add succeeds; otherwise it is still ours to delete.
  if (dt->add(nid, copy) == Acad::eOk) copy->close();
  else delete copy;
  DbAccess::setWriter(dt, wasWriter);
}
}  // namespace

std::vector<std::pair<uint64_t, uint64_t>> AcDbDatabase::copyObjects(AcDbDatabase* source, const std::vector<uint64_t>& roots,
                                                                       AcDbObjectId newOwner, const AcGeMatrix3d* xform,
                                                                       bool copyMissingSymbols, const std::wstring& xrefPrefix) {
  std::vector<uint64_t> order;
  std::unordered_set<uint64_t> seen;
  for (uint64_t r : roots) CollectOwned(source, r, order, seen);

  std::unordered_map<uint64_t, uint64_t> map;
  // Blocks used by copied references: the one of the same name here, or a copy.
  std::vector<uint64_t> blockCopies;
  for (size_t i = 0; i < order.size(); ++i) {
    auto* ref = AcDbBlockReference::cast(source->objectAt(order[i]));
    if (!ref) continue;
    uint64_t bh = ref->blockTableRecord().value();
    if (map.count(bh)) continue;
    auto* sb = AcDbBlockTableRecord::cast(source->objectAt(bh));
    if (!sb) continue;
    AcDbObjectId existing = RecordByName(this, blockTable_, sb->getName());
    if (!existing.isNull()) {
      map[bh] = existing.value();
      continue;
    }
    map[bh] = 0;  // placeholder: a copy follows
    blockCopies.push_back(bh);
    std::vector<uint64_t> inner;
    for (const auto& e : sb->entityIds()) CollectOwned(source, e.value(), order, seen);
  }
  for (uint64_t bh : blockCopies) map[bh] = allocateHandle();
  for (uint64_t h : order) map[h] = allocateHandle();
  std::vector<std::pair<uint64_t, uint64_t>> sorted(map.begin(), map.end());
  std::sort(sorted.begin(), sorted.end());

  // Symbols looked up per entity: the name last handled in each table is
  // skipped, since copying it again finds it here (or again not there).
  struct LastSymbol {
    uint64_t table = 0;
    std::wstring name, destName;
    bool set = false;
  };
  LastSymbol lastSymbols[4];
  auto seenLast = [&](size_t slot, uint64_t table, const wchar_t* name, const std::wstring& destName) {
    LastSymbol& last = lastSymbols[slot];
    if (last.set && last.table == table && last.name == name && last.destName == destName) return true;
    last.table = table;
    last.name = name;
    last.destName = destName;
    last.set = true;
    return false;
  };
  DxfGroups groupBuffer;
  auto copyOne = [&](uint64_t sh) -> AcDbObject* {
    AcDbObject* s = source->objectAt(sh);
    auto* d = dynamic_cast<AcDbObject*>(s->isA()->create());
    if (!d) return nullptr;
    // One buffer of groups serves every object, so it stops growing early.
    groupBuffer.clear();
    AcDbMemoryDxfFiler out(source, std::move(groupBuffer));
    s->dxfOutFields(&out);
    AcDbMemoryDxfFiler in(this, std::move(out.groups()));
    in.setHandleMap(&sorted);
    uint64_t nh = map[sh];
    DbAccess::attach(d, this, nh);
    d->dxfInFields(&in);
    groupBuffer = std::move(in.groups());
    if (auto* p = AcDbProxyEntity::cast(s)) static_cast<AcDbProxyEntity*>(d)->setOriginalDxfName(p->originalDxfName());
    if (auto* p = AcDbProxyObject::cast(s)) static_cast<AcDbProxyObject*>(d)->setOriginalDxfName(p->originalDxfName());
    if (auto* p = AcDbProxySymbolTableRecord::cast(s))
      static_cast<AcDbProxySymbolTableRecord*>(d)->setOriginalDxfName(p->originalDxfName());
    if (auto* t = AcDbSymbolTable::cast(s)) static_cast<AcDbSymbolTable*>(d)->setTableName(t->tableName());
    DbAccess::setXdata(d, DbAccess::xdata(s));
    for (const auto& g : DbAccess::xdata(s))
      if (g.code == 1001 && copyMissingSymbols)
        CopyMissingRecord<AcDbRegAppTable, AcDbRegAppTableRecord>(this, source, regAppTableId(), source->regAppTableId(), g.text);
    auto remap = [&](uint64_t h) -> uint64_t {
      auto it = map.find(h);
      return it == map.end() ? 0 : it->second;
    };
    DbAccess::setOwner(d, remap(DbAccess::owner(s)));
    DbAccess::setXdict(d, remap(DbAccess::xdict(s)));
    for (uint64_t r : DbAccess::reactors(s))
      if (uint64_t nr = remap(r)) DbAccess::reactorsToChange(d).push_back(nr);
    objects_[nh].reset(d);
    if (auto* sref = AcDbBlockReference::cast(s)) {
      auto* dref = static_cast<AcDbBlockReference*>(d);
      dref->attributes_.clear();
      for (uint64_t a : sref->attributes_)
        if (uint64_t na = remap(a)) dref->attributes_.push_back(na);
    }
    if (auto* spoly = AcDb2dPolyline::cast(s)) {
      auto* dpoly = static_cast<AcDb2dPolyline*>(d);
      dpoly->verts_ = spoly->verts_;
      for (auto& v : dpoly->verts_) v.handle = 0;
    }
    if (auto* ent = AcDbEntity::cast(s); ent && !xrefPrefix.empty() && std::wstring(ent->layer()) != L"0") {
      std::wstring dependent = xrefPrefix + L"|" + ent->layer();
      if (!seenLast(0, layerTable_, ent->layer(), dependent))
        CopyMissingRecord<AcDbLayerTable, AcDbLayerTableRecord>(this, source, layerTableId(), source->layerTableId(),
                                                                ent->layer(), dependent);
      static_cast<AcDbEntity*>(d)->setLayer(dependent.c_str());
    }
    if (copyMissingSymbols)
      if (auto* ent = AcDbEntity::cast(s)) {
        static const std::wstring kSameName;
        if (xrefPrefix.empty() && !seenLast(1, layerTable_, ent->layer(), kSameName))
          CopyMissingRecord<AcDbLayerTable, AcDbLayerTableRecord>(this, source, layerTableId(), source->layerTableId(), ent->layer());
        if (!seenLast(2, linetypeTable_, ent->linetype(), kSameName))
          CopyMissingRecord<AcDbLinetypeTable, AcDbLinetypeTableRecord>(this, source, linetypeTableId(), source->linetypeTableId(), ent->linetype());
        const wchar_t* style = nullptr;
        if (auto* t = AcDbText::cast(s)) style = t->textStyleName();
        if (auto* t = AcDbMText::cast(s)) style = t->textStyleName();
        if (style && !seenLast(3, styleTable_, style, kSameName))
          CopyMissingRecord<AcDbTextStyleTable, AcDbTextStyleTableRecord>(this, source, textStyleTableId(), source->textStyleTableId(), style);
      }
    return d;
  };

  // Copied blocks: the record, its entities follow in `order`.
  auto* destTable = AcDbBlockTable::cast(objectAt(blockTable_));
  for (uint64_t bh : blockCopies) {
    auto* sb = AcDbBlockTableRecord::cast(source->objectAt(bh));
    AcDbObject* d = copyOne(bh);
    auto* db = AcDbBlockTableRecord::cast(d);
    db->entities_.clear();
    for (uint64_t e : sb->entities_)
      if (map.count(e)) db->entities_.push_back(map[e]);
    DbAccess::setOwner(db, blockTable_);
    if (destTable) destTable->adoptRecord(map[bh]);
  }
  std::unordered_set<uint64_t> rootSet(roots.begin(), roots.end());
  for (uint64_t h : order) {
    AcDbObject* d = copyOne(h);
    if (!d) continue;
    if (rootSet.count(h)) {
      DbAccess::setOwner(d, newOwner.value());
      if (auto* owner = AcDbBlockTableRecord::cast(objectAt(newOwner.value()))) owner->entities_.push_back(map[h]);
      if (xform)
        if (auto* ent = AcDbEntity::cast(d)) ent->transformBy(*xform);
    }
  }
  return sorted;
}

// Copies the source's model space entities into this one's, transformed by xform, along with the
// symbols they use. Entities already here are kept. A null source is answered with eSelfReference,
// just as the database itself is.
Acad::ErrorStatus AcDbDatabase::insert(const AcGeMatrix3d& xform, AcDbDatabase* source, bool preserveSourceDatabase) {
  (void)preserveSourceDatabase;  // the source is left as it was either way
  if (!source || source == this) return Acad::eSelfReference;
  auto* ms = AcDbBlockTableRecord::cast(source->objectAt(source->modelSpace_));
  if (!ms || !modelSpace_) return Acad::eInvalidInput;
  std::vector<uint64_t> roots;
  for (const auto& id : ms->entityIds()) roots.push_back(id.value());
  copyObjects(source, roots, modelSpaceId(), &xform, true);
  return Acad::eOk;
}

// Turns the source's model space into a block here, creating the block or refilling an existing
// one of that name. blockId stays null unless the call succeeds. Names that begin with an asterisk
// are refused, as are those of layout blocks.
Acad::ErrorStatus AcDbDatabase::insert(AcDbObjectId& blockId, const wchar_t* blockName, AcDbDatabase* source,
                                       bool preserveSourceDatabase) {
  (void)preserveSourceDatabase;
  blockId = AcDbObjectId();
  if (!source || source == this) return Acad::eSelfReference;
  if (!blockName || !*blockName || blockName[0] == L'*') return Acad::eInvalidBlockName;
  auto* ms = AcDbBlockTableRecord::cast(source->objectAt(source->modelSpace_));
  auto* table = AcDbBlockTable::cast(objectAt(blockTable_));
  if (!ms || !table) return Acad::eInvalidInput;
  AcDbObjectId id;
  AcDbBlockTableRecord* btr = nullptr;
  if (table->getAt(blockName, id) == Acad::eOk) {
    btr = AcDbBlockTableRecord::cast(objectAt(id.value()));
    if (btr->isLayout()) return Acad::eInvalidBlockName;
    // The record itself stays, with its handle, so references to the block now show the new
    // contents.
    btr->eraseEntities();  // redefined
  } else {
    btr = new AcDbBlockTableRecord();
    btr->setName(blockName);
    bool wasWriter = DbAccess::isWriter(table);
    DbAccess::setWriter(table, true);
    table->add(id, btr);
    DbAccess::setWriter(table, wasWriter);
    btr->close();
  }
  // The source's insertion base becomes the block's origin, which is why the entities below are
  // copied without a transform.
  btr->setOrigin(source->insbase());
  std::vector<uint64_t> roots;
  for (const auto& e : ms->entityIds()) roots.push_back(e.value());
  copyObjects(source, roots, id, nullptr, true);
  blockId = id;
  return Acad::eOk;
}

// ---- application services --------------------------------------------------

AcDbDatabase* AcDbHostApplicationServices::workingDatabase() const { return g_working; }
// Takes no ownership, and null is accepted to mean that there is no working database.
void AcDbHostApplicationServices::setWorkingDatabase(AcDbDatabase* db) { g_working = db; }

// Tries the name as given, then the drawing's folder. found is empty whenever the result is
// eFileNotFound, and directories never count as a match.
Acad::ErrorStatus AcDbHostApplicationServices::findFile(std::wstring& found, const wchar_t* fileName, AcDbDatabase* db) const {
  found.clear();
  if (!fileName || !*fileName) return Acad::eFileNotFound;
  std::wstring name = fileName;
  if (win::FileExists(name) && !win::IsDirectory(name)) {
    found = name;
    return Acad::eOk;
  }
  // There may be no working database either; the folder search is then skipped.
  if (!db) db = workingDatabase();
  // Beside the drawing: the name as given, then its file-name part.
  if (db && !db->filename().empty()) {
    std::wstring folder = db->filename();
    size_t cut = folder.find_last_of(L"\\/");
    // The separator is kept so that names can be appended directly. For drawing "C:\jobs\plan.dwg"
    // and name "refs\a.dwg" the candidates are "C:\jobs\refs\a.dwg" and then "C:\jobs\a.dwg".
    folder = cut == std::wstring::npos ? L"" : folder.substr(0, cut + 1);
    size_t nameCut = name.find_last_of(L"\\/");
    std::wstring base = nameCut == std::wstring::npos ? name : name.substr(nameCut + 1);
    // A drive colon in second place or a leading slash makes the name absolute; only its file-name
    // part is then looked for beside the drawing. The length test keeps name[1] from being read in
    // a one-character name.
    bool relative = name.size() < 2 || (name[1] != L':' && name[0] != L'\\' && name[0] != L'/');
    for (const std::wstring& cand : {relative ? folder + name : std::wstring(), folder + base}) {
      if (!cand.empty() && win::FileExists(cand) && !win::IsDirectory(cand)) {
        found = cand;
        return Acad::eOk;
      }
    }
  }
  return Acad::eFileNotFound;
}

// One shared instance, built on the first call and owned here; callers must not delete it.
AcDbHostApplicationServices* acdbHostApplicationServices() {
  static AcDbHostApplicationServices services;
  return &services;
}

// Registers an application name in the working database. A name that is already there counts as
// success and changes nothing; no working database or an empty name gives RTERROR.
int acdbRegApp(const wchar_t* appName) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!db || !appName || !*appName) return RTERROR;
  AcDbRegAppTable* t = nullptr;
  if (db->getRegAppTable(t, AcDb::kForWrite) != Acad::eOk) return RTERROR;
  int rc = RTNORM;
  if (!t->has(appName)) {
    auto* r = new AcDbRegAppTableRecord();
    r->setName(appName);
    if (t->add(r) == Acad::eOk) r->close();
    else {
      delete r;
      rc = RTERROR;
    }
  }
  // Reached on success and on a failed add alike, so the table is not left open for writing.
  t->close();
  return rc;
}
