// Run-time classes, objects with their open state, extended data,
// dictionaries, extended records and groups.
#include <dlfcn.h>

#include <algorithm>
#include <cwchar>
#include <set>

#include "db_internal.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "win/format.h"
#include "win/wstr.h"

// ---- handles and ids -------------------------------------------------------

namespace {
// An entity on a locked layer opens for read only.
bool OnLockedLayer(const AcDbObject* o) {
  // Anything that is not an entity in a database counts as unlocked, and so does an entity whose
  // layer cannot be found. The table and the record are fetched with objectAt, so their own open
  // state is neither checked nor changed.
  const AcDbEntity* e = AcDbEntity::cast(o);
  AcDbDatabase* db = o->database();
  if (!e || !db) return false;
  auto* table = AcDbLayerTable::cast(db->objectAt(db->layerTableId().value()));
  AcDbObjectId id;
  if (!table || table->getAt(e->layer(), id) != Acad::eOk) return false;
  auto* layer = AcDbLayerTableRecord::cast(db->objectAt(id.value()));
  return layer && layer->isLocked();
}
}  // namespace

// Reads hexadecimal digits of either case: "1F" gives 1 * 16 + 15 = 31. value_ is assigned at the
// very end, so an empty or malformed text leaves it at its initial value.
AcDbHandle::AcDbHandle(const wchar_t* hex) {
  if (!hex || !*hex) return;
  uint64_t v = 0;
  for (const wchar_t* p = hex; *p; ++p) {
    int d;
    if (*p >= L'0' && *p <= L'9') d = *p - L'0';
    else if (*p >= L'a' && *p <= L'f') d = *p - L'a' + 10;
    else if (*p >= L'A' && *p <= L'F') d = *p - L'A' + 10;
    else return;
    // With one of the top four bits in use another digit would overflow 64 bits. Leading zeros do
    // no harm.
    if (v >> 60) return;
    v = v * 16 + d;
  }
  value_ = v;
}

std::wstring AcDbHandle::text() const { return win::Format(L"%llX", static_cast<unsigned long long>(value_)); }

void AcDbHandle::getIntoAsciiBuffer(wchar_t* buffer, size_t size) const {
  if (!buffer || !size) return;
  std::wstring t = text();
  // wcsncpy writes no terminator when the text fills the space, hence the explicit zero below. A
  // long handle is cut off.
  wcsncpy(buffer, t.c_str(), size - 1);
  buffer[size - 1] = 0;
}

const AcDbObjectId AcDbObjectId::kNull;

// isLive comes before objectAt, because the database of an old id may be gone and must not be
// touched. An erased object still has a valid id.
bool AcDbObjectId::isValid() const { return value_ && AcDbDatabase::isLive(db_) && db_->objectAt(value_); }

bool AcDbObjectId::isErased() const {
  AcDbObject* o = isValid() ? db_->objectAt(value_) : nullptr;
  return o && o->isErased();
}

// The step through uint32_t stops sign extension: -1 becomes 0xFFFFFFFF, not a handle with all 64
// bits set.
AcDbObjectId AcDbObjectId::fromOldId(AcDbDatabase* db, int32_t oldId) {
  return AcDbObjectId(db, static_cast<uint32_t>(oldId));
}

// ---- run-time classes ------------------------------------------------------

namespace {
// Class names are looked up exactly as given, DXF names by an upper-case key. `owned` holds the
// classes made by newAcRxClass, the ones deleteAcRxClass may delete.
struct ClassRegistry {
  std::map<std::wstring, AcRxClass*> byName;
  std::map<std::wstring, AcRxClass*> byDxf;
  std::set<AcRxClass*> owned;
};
ClassRegistry& Registry() {
  static ClassRegistry* r = new ClassRegistry();  // lives until exit: classes outlive every database
  return *r;
}
}  // namespace

AcRxClass::AcRxClass(const wchar_t* name, AcRxClass* parent, const wchar_t* dxfName, CreateFn create,
                     const wchar_t* appName, int proxyFlags)
    : name_(name ? name : L""), dxfName_(dxfName ? dxfName : L""), appName_(appName ? appName : L""),
      parent_(parent), create_(create), proxyFlags_(proxyFlags) {}

// A class counts as derived from itself.
bool AcRxClass::isDerivedFrom(const AcRxClass* other) const {
  for (const AcRxClass* c = this; c; c = c->parent_)
    if (c == other) return true;
  return false;
}

AcRxClass* AcRxClass::find(const wchar_t* name) {
  auto& r = Registry();
  auto it = r.byName.find(name ? name : L"");
  return it == r.byName.end() ? nullptr : it->second;
}

AcRxClass* AcRxClass::findByDxfName(const wchar_t* dxfName) {
  auto& r = Registry();
  auto it = r.byDxf.find(win::ToUpper(dxfName ? dxfName : L""));
  return it == r.byDxf.end() ? nullptr : it->second;
}

bool AcRxClass::add(AcRxClass* cls) {
  auto& r = Registry();
  auto it = r.byName.find(cls->name_);
  // Adding the same class again succeeds; another class under a taken name is refused.
  if (it != r.byName.end()) return it->second == cls;
  r.byName[cls->name_] = cls;
  // emplace keeps the first class registered for a DXF name; a later one can still be found by its
  // class name.
  if (!cls->dxfName_.empty()) r.byDxf.emplace(win::ToUpper(cls->dxfName_), cls);
  return true;
}

void AcRxClass::remove(AcRxClass* cls) {
  auto& r = Registry();
  auto it = r.byName.find(cls->name_);
  // The pointer is compared so that removing a class cannot take out another one registered under
  // the same name. The DXF entry below is treated likewise.
  if (it != r.byName.end() && it->second == cls) r.byName.erase(it);
  auto d = r.byDxf.find(win::ToUpper(cls->dxfName_));
  if (d != r.byDxf.end() && d->second == cls) r.byDxf.erase(d);
}

AcRxClass* newAcRxClass(const wchar_t* className, const wchar_t* parentClassName, const wchar_t* dxfName,
                        AcRxClass::CreateFn create, const wchar_t* appName, int proxyFlags) {
  // An existing class is returned as it is and the other arguments are ignored.
  if (AcRxClass* existing = AcRxClass::find(className)) return existing;
  // The parent has to be registered first. Otherwise the parent is null and isDerivedFrom ends at
  // the new class.
  AcRxClass* parent = AcRxClass::find(parentClassName);
  auto* cls = new AcRxClass(className, parent, dxfName, create, appName, proxyFlags);
  AcRxClass::add(cls);
  Registry().owned.insert(cls);
  return cls;
}

void deleteAcRxClass(AcRxClass* cls) {
  if (!cls) return;
  AcRxClass::remove(cls);
  // erase returns how many entries it removed, so a class not made by newAcRxClass is unregistered
  // but not deleted.
  if (Registry().owned.erase(cls)) delete cls;
}

namespace host {
void ForgetClassesOfClosedLibraries() {
  // Collected first, because deleteAcRxClass erases from `owned` and would invalidate the iterator
  // of the loop.
  std::vector<AcRxClass*> gone;
  for (AcRxClass* cls : Registry().owned) {
    Dl_info info;
    AcRxClass::CreateFn create = cls->createFunction();
    // dladdr returns 0 when an address lies in no loaded library, which marks a create function
    // whose code is gone. Classes without a create function cannot be judged this way and stay.
    if (create && !dladdr(reinterpret_cast<void*>(create), &info)) gone.push_back(cls);
  }
  for (AcRxClass* cls : gone) deleteAcRxClass(cls);
}
}  // namespace host

AcRxClass* AcDbObjectBase::desc() {
  // The root of the class tree, made on the first call.
  static AcRxClass* cls = [] {
    AcRxClass* c = newAcRxClass(L"AcRxObject", L"", L"", nullptr);
    c->setBuiltIn(true);
    return c;
  }();
  return cls;
}

ACRX_DXF_DEFINE_MEMBERS(AcDbObject, AcDbObjectBase, L"")
ACRX_DXF_DEFINE_MEMBERS(AcDbProxyObject, AcDbObject, L"ACAD_PROXY_OBJECT")
ACRX_DXF_DEFINE_MEMBERS(AcDbDictionary, AcDbObject, L"DICTIONARY")
ACRX_DXF_DEFINE_MEMBERS(AcDbXrecord, AcDbObject, L"XRECORD")
ACRX_DXF_DEFINE_MEMBERS(AcDbGroup, AcDbObject, L"GROUP")

// ---- objects ---------------------------------------------------------------

AcDbObject::~AcDbObject() = default;

AcDbObjectId AcDbObject::objectId() const { return AcDbObjectId(db_, handle_); }
AcDbObjectId AcDbObject::ownerId() const { return AcDbObjectId(db_, owner_); }

// Keeps the handle alone; ownerId() pairs it with this object's own database.
Acad::ErrorStatus AcDbObject::setOwnerId(AcDbObjectId owner) {
  owner_ = owner.value();
  return Acad::eOk;
}

// Ends one opening: the write one if there is one, else one of the readers. An object opened three
// times for read needs three closes.
Acad::ErrorStatus AcDbObject::close() {
  if (!db_) return Acad::eNotInDatabase;
  if (writer_) {
    writer_ = false;
    return Acad::eOk;
  }
  if (readers_ > 0) {
    --readers_;
    return Acad::eOk;
  }
  return Acad::eNotOpenForRead;
}

// A sole reader can become the writer. An object outside a database has no open state to change
// and reports success.
Acad::ErrorStatus AcDbObject::upgradeOpen() {
  if (!db_ || writer_) return Acad::eOk;
  if (readers_ > 1) return Acad::eHadMultipleReaders;
  if (readers_ == 0) return Acad::eNotOpenForRead;
  if (OnLockedLayer(this)) return Acad::eOnLockedLayer;
  // The read opening turns into the write one, so a single close() still ends it.
  readers_ = 0;
  writer_ = true;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::downgradeOpen() {
  if (!db_) return Acad::eOk;
  if (!writer_) return Acad::eNotOpenForWrite;
  writer_ = false;
  readers_ = 1;
  return Acad::eOk;
}

// Erasing sets a flag and the object keeps its slot in the database, so erase(false) can bring it
// back. Erasing twice reports eWasErased, while reviving a live object is no error.
Acad::ErrorStatus AcDbObject::erase(bool erasing) {
  if (!db_) return Acad::eNotInDatabase;
  if (!writer_) return Acad::eNotOpenForWrite;
  if (erasing == erased_) return erasing ? Acad::eWasErased : Acad::eOk;
  erased_ = erasing;
  // Members of an erased group are no longer in it.
  if (auto* g = AcDbGroup::cast(this)) {
    // members_ stays as it is and just the link back from each member goes. That lets erase(false)
    // put the same links in place again.
    for (uint64_t h : g->members_)
      if (AcDbObject* m = db_->objectAt(h)) {
        if (erasing) DbAccess::removeReactor(m, handle_);
        else m->addPersistentReactor(objectId());
      }
  }
  // An erased block reference takes its attributes along.
  if (auto* ref = AcDbBlockReference::cast(this))
    for (uint64_t h : ref->attributes_)
      if (AcDbObject* a = db_->objectAt(h)) a->erased_ = erasing;
  return Acad::eOk;
}

const std::vector<uint64_t>& AcDbObject::reactorHandles() const {
  // One shared empty list serves objects without rare data. It is never freed, so the reference
  // stays good until exit.
  static const std::vector<uint64_t>* none = new std::vector<uint64_t>;
  return rare_ ? rare_->reactors : *none;
}

const DxfGroups& AcDbObject::xdataGroups() const {
  static const DxfGroups* none = new DxfGroups;
  return rare_ ? rare_->xdata : *none;
}

void AcDbObject::setXdataGroups(DxfGroups&& groups) {
  // Empty data does not create the rare block, but if the block exists it must still overwrite the
  // old data.
  if (!groups.empty() || rare_) rare().xdata = std::move(groups);
}

resbuf* AcDbObject::xData(const wchar_t* regappName) const {
  DxfGroups out;
  bool take = false;
  for (const auto& g : xdataGroups()) {
    // Code 1001 names an application and opens its section. The choice made here holds for the
    // groups that follow, up to the next 1001. A null name takes all sections.
    if (g.code == 1001) take = !regappName || win::CompareNoCase(g.text, regappName) == 0;
    if (take) out.push_back(g);
  }
  return out.empty() ? nullptr : host::RbFromGroups(out);
}

// The checks run before anything is stored, so refused data leaves the object unchanged. Sections
// of applications that are not named in the input are kept.
Acad::ErrorStatus AcDbObject::setXData(const resbuf* xdata) {
  DxfGroups in = host::GroupsFromRb(xdata);
  if (!in.empty() && in[0].code != 1001) return Acad::eBadDxfSequence;
  for (const auto& g : in)
    if (g.code < 1000 || g.code > 1071) return Acad::eInvalidDxfCode;
  // Applications must be registered in the database.
  if (db_) {
    // An object that is not yet in a database skips this check, as there is no table to ask.
    AcDbRegAppTable* apps = nullptr;
    AcDbObject* t = db_->objectAt(db_->regAppTable_);
    apps = t ? AcDbRegAppTable::cast(t) : nullptr;
    for (const auto& g : in)
      if (g.code == 1001 && (!apps || !apps->has(g.text.c_str()))) return Acad::eRegappIdNotFound;
  }
  // Replace the sections of the named applications, keep the others.
  std::vector<std::wstring> named;
  for (const auto& g : in)
    if (g.code == 1001) named.push_back(win::ToUpper(g.text));
  DxfGroups kept;
  bool drop = false;
  for (const auto& g : xdataGroups()) {
    // The decision made at a 1001 group covers its whole section, names being compared without
    // regard to case.
    if (g.code == 1001) drop = std::find(named.begin(), named.end(), win::ToUpper(g.text)) != named.end();
    if (!drop) kept.push_back(g);
  }
  for (size_t i = 0; i < in.size(); ++i) {
    // A name without data deletes that section: with A and B stored, passing just the name A
    // leaves B. The old section was already left out of `kept` above.
    if (in[i].code == 1001 && (i + 1 == in.size() || in[i + 1].code == 1001)) continue;  // no data: removed
    kept.push_back(in[i]);
  }
  setXdataGroups(std::move(kept));
  return Acad::eOk;
}

AcDbObjectId AcDbObject::extensionDictionary() const { return AcDbObjectId(db_, xdict_); }

Acad::ErrorStatus AcDbObject::createExtensionDictionary() {
  if (!db_) return Acad::eNotInDatabase;
  if (xdict_) {
    AcDbObject* d = db_->objectAt(xdict_);
    // A dictionary that is still alive blocks a new one; an erased or vanished one is replaced.
    if (d && !d->isErased()) return Acad::eAlreadyInDb;
  }
  auto* dict = new AcDbDictionary();
  AcDbObjectId id;
  db_->addAcDbObject(id, dict);
  // Owner and reactor are set while the dictionary is still open. After close() it is reached
  // through its id like other objects.
  dict->setOwnerId(objectId());
  dict->addPersistentReactor(objectId());
  dict->close();
  xdict_ = id.value();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::releaseExtensionDictionary() {
  if (!xdict_) return Acad::eOk;
  auto* d = db_ ? AcDbDictionary::cast(db_->objectAt(xdict_)) : nullptr;
  // numEntries counts live entries, so a dictionary holding nothing but erased objects can be
  // released.
  if (d && d->numEntries() > 0) return Acad::eNotApplicable;
  if (d) d->erased_ = true;
  xdict_ = 0;
  return Acad::eOk;
}

void AcDbObject::addPersistentReactor(AcDbObjectId id) {
  // A handle is listed once, however often it is added.
  auto& reactors = rare().reactors;
  if (std::find(reactors.begin(), reactors.end(), id.value()) == reactors.end()) reactors.push_back(id.value());
}

Acad::ErrorStatus AcDbObject::removePersistentReactor(AcDbObjectId id) {
  if (!rare_) return Acad::eKeyNotFound;
  auto& reactors = rare_->reactors;
  auto it = std::find(reactors.begin(), reactors.end(), id.value());
  if (it == reactors.end()) return Acad::eKeyNotFound;
  reactors.erase(it);
  return Acad::eOk;
}

AcDbObjectIdArray AcDbObject::getPersistentReactors() const {
  AcDbObjectIdArray out;
  for (uint64_t h : reactorHandles()) out.push_back(AcDbObjectId(db_, h));
  return out;
}

Acad::ErrorStatus AcDbObject::dxfOutFields(AcDbDxfFiler*) const { return Acad::eOk; }
Acad::ErrorStatus AcDbObject::dxfInFields(AcDbDxfFiler*) { return Acad::eOk; }

// Copies by writing the source as DXF groups to memory and reading them back, so a field that a
// class does not write is not copied. Both objects must be of exactly the same class; a derived
// one is refused.
Acad::ErrorStatus AcDbObject::copyFrom(const AcRxObject* other) {
  auto* src = dynamic_cast<const AcDbObject*>(other);
  if (!src) return Acad::eNullObjectPointer;
  if (src->isA() != isA()) return Acad::eNotThatKindOfClass;
  // The filer works with this object's database, or the source's when this one has none yet.
  AcDbMemoryDxfFiler filer(db_ ? db_ : src->db_);
  Acad::ErrorStatus es = src->dxfOutFields(&filer);
  if (es != Acad::eOk) return es;
  filer.rewind();
  es = dxfInFields(&filer);
  // AcDbObject::dxfOutFields writes nothing, so the extended data is carried over separately.
  if (es == Acad::eOk) setXdataGroups(DxfGroups(src->xdataGroups()));
  return es;
}

// The caller owns the copy. If the copying fails, the half-filled object is deleted and null is
// returned.
AcRxObject* AcDbObject::clone() const {
  AcRxObject* o = isA()->create();
  auto* obj = dynamic_cast<AcDbObject*>(o);
  if (!obj) {
    delete o;
    return nullptr;
  }
  if (obj->copyFrom(this) != Acad::eOk) {
    delete obj;
    return nullptr;
  }
  return obj;
}

// Keeps the rule that an object has either one writer or any number of readers. obj is null after
// each failure.
Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  obj = nullptr;
  if (id.isNull()) return Acad::eNullObjectId;
  // Tested before the database pointer is used, since an id can outlive its database.
  if (!AcDbDatabase::isLive(id.database())) return Acad::eInvalidObjectId;
  AcDbObject* o = id.database()->objectAt(id.value());
  if (!o) return Acad::eInvalidObjectId;
  if (o->isErased() && !openErased) return Acad::eWasErased;
  // A writer shuts out further readers as well as writers.
  if (DbAccess::isWriter(o)) return Acad::eWasOpenForWrite;
  if (mode == AcDb::kForWrite) {
    if (DbAccess::readers(o) > 0) return Acad::eWasOpenForRead;
    // A locked layer stops writing only; reading goes on below.
    if (OnLockedLayer(o)) return Acad::eOnLockedLayer;
    DbAccess::setWriter(o, true);
  } else {
    DbAccess::addReader(o);
  }
  obj = o;
  return Acad::eOk;
}

// ---- proxy -----------------------------------------------------------------

Acad::ErrorStatus AcDbProxyObject::dxfOutFields(AcDbDxfFiler* filer) const {
  // The groups go out in the order they were read, with no marker of the proxy's own.
  for (const auto& g : groups_) filer->writeItem(g);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbProxyObject::dxfInFields(AcDbDxfFiler* filer) {
  // No subclass marker is looked for, so the markers of the unknown class are stored with the
  // rest.
  groups_.clear();
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk) groups_.push_back(g);
  return Acad::eOk;
}

// ---- dictionaries ------------------------------------------------------------

namespace {
// A star and one more character, such as "*A", asks setAt for a numbered name.
bool IsAnonymousKey(const std::wstring& key) { return key.size() == 2 && key[0] == L'*'; }
}  // namespace

Acad::ErrorStatus AcDbDictionary::getAt(const wchar_t* key, AcDbObjectId& id) const {
  id = AcDbObjectId();
  for (const auto& e : entries_)
    if (win::CompareNoCase(e.first, key ? key : L"") == 0) {
      AcDbObject* o = database() ? database()->objectAt(e.second) : nullptr;
      // Goes on instead of giving up, as a later entry with the same key may hold a live object.
      if (!o || o->isErased()) continue;
      id = AcDbObjectId(database(), e.second);
      return Acad::eOk;
    }
  return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcDbDictionary::getAt(const wchar_t* key, AcDbObject*& obj, AcDb::OpenMode mode) const {
  obj = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus es = getAt(key, id);
  return es == Acad::eOk ? acdbOpenAcDbObject(obj, id, mode) : es;
}

bool AcDbDictionary::has(const wchar_t* key) const {
  AcDbObjectId id;
  return getAt(key, id) == Acad::eOk;
}

bool AcDbDictionary::has(AcDbObjectId id) const {
  // Entries whose object is erased do not count.
  for (const auto& e : entries_)
    if (e.second == id.value() && !id.isErased()) return true;
  return false;
}

// Puts an object under a key, adding it to the database if it is in none. The checks of the key
// and the database come before the entries are touched.
Acad::ErrorStatus AcDbDictionary::setAt(const wchar_t* keyIn, AcDbObject* obj, AcDbObjectId& id) {
  if (!obj) return Acad::eNullObjectPointer;
  if (!database()) return Acad::eNotInDatabase;
  std::wstring key = keyIn ? keyIn : L"";
  if (key.empty()) return Acad::eInvalidInput;
  if (IsAnonymousKey(key)) {
    // Takes the lowest free number: with *A1 and *A2 in use, "*A" becomes "*A3". has() ignores
    // erased objects, so their numbers are used again.
    int n = 1;
    while (has((key + std::to_wstring(n)).c_str())) ++n;
    key += std::to_wstring(n);
  }
  if (!obj->database()) {
    Acad::ErrorStatus es = database()->addAcDbObject(id, obj);
    if (es != Acad::eOk) return es;
  } else if (obj->database() != database()) {
    return Acad::eWrongDatabase;
  }
  // From here on the object has a handle, which owner, reactor and entry rely on.
  id = obj->objectId();
  obj->setOwnerId(objectId());
  obj->addPersistentReactor(objectId());
  if (auto* g = AcDbGroup::cast(obj)) {
    // A group carries its own copy of the key, so it has to follow the dictionary.
    g->name_ = key;
    g->anonymous_ = key.size() > 1 && key[0] == L'*';
  }
  for (auto& e : entries_)
    if (win::CompareNoCase(e.first, key) == 0) {
      // The object replaced under this key is erased. Setting the same object again must not erase
      // it, hence the comparison.
      if (e.second != id.value())
        if (AcDbObject* old = database()->objectAt(e.second)) DbAccess::setErased(old, true);
      // The entry keeps its place in the order but takes the new spelling of the key.
      e = {key, id.value()};
      return Acad::eOk;
    }
  entries_.emplace_back(key, id.value());
  return Acad::eOk;
}

// Takes out the entry and nothing more: the object is not erased and keeps its owner and reactors.
Acad::ErrorStatus AcDbDictionary::remove(const wchar_t* key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (win::CompareNoCase(it->first, key ? key : L"") == 0) {
      entries_.erase(it);
      return Acad::eOk;
    }
  return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcDbDictionary::remove(AcDbObjectId id) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (it->second == id.value()) {
      entries_.erase(it);
      return Acad::eOk;
    }
  return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcDbDictionary::nameAt(AcDbObjectId id, std::wstring& key) const {
  // Looks at the handles alone, so unlike getAt it also names an erased object.
  for (const auto& e : entries_)
    if (e.second == id.value()) {
      key = e.first;
      return Acad::eOk;
    }
  return Acad::eKeyNotFound;
}

// Erased objects stay in entries_, so the count can be lower than the number of entries and rises
// again when one is revived.
int AcDbDictionary::numEntries() const {
  int n = 0;
  for (const auto& e : entries_) {
    AcDbObject* o = database() ? database()->objectAt(e.second) : nullptr;
    if (o && !o->isErased()) ++n;
  }
  return n;
}

AcDbDictionaryIterator* AcDbDictionary::newIterator() const {
  // The iterator gets its own list of the live entries, so later changes to the dictionary do not
  // disturb a walk. The caller owns the iterator.
  std::vector<std::pair<std::wstring, AcDbObjectId>> live;
  for (const auto& e : entries_) {
    AcDbObject* o = database() ? database()->objectAt(e.second) : nullptr;
    if (o && !o->isErased()) live.emplace_back(e.first, AcDbObjectId(database(), e.second));
  }
  return new AcDbDictionaryIterator(std::move(live));
}

Acad::ErrorStatus AcDbDictionary::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbObject::dxfOutFields(filer);
  filer->writeString(100, L"AcDbDictionary");
  if (hardOwner_ != 0) filer->writeInt16(280, static_cast<int16_t>(hardOwner_ ? 1 : 0));
  for (const auto& e : entries_) {
    AcDbObject* o = database() ? database()->objectAt(e.second) : nullptr;
    // Without a database nothing can be looked up, so then the entries are written unchecked.
    if (database() && (!o || o->isErased())) continue;
    // Each key goes directly before its handle; dxfInFields depends on that order.
    filer->writeString(3, e.first);
    filer->writeObjectId(350, AcDbObjectId(filer->database(), e.second));
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::dxfInFields(AcDbDxfFiler* filer) {
  AcDbObject::dxfInFields(filer);
  entries_.clear();
  filer->atSubclassData(L"AcDbDictionary");
  AcDbDxfGroup g;
  std::wstring key;
  while (filer->readItem(g) == Acad::eOk) {
    // A key is held until the handle after it arrives, and the two then form one entry. Both
    // handle codes, 350 and 360, are accepted.
    if (g.code == 280) hardOwner_ = static_cast<int>(g.integer);
    else if (g.code == 3) key = g.text;
    else if (g.code == 350 || g.code == 360) entries_.emplace_back(key, filer->objectId(g).value());
  }
  return Acad::eOk;
}

// ---- extended records --------------------------------------------------------

Acad::ErrorStatus AcDbXrecord::rbChain(resbuf** chain) const {
  // An empty record is no error: the chain is then null and the result eOk.
  if (!chain) return Acad::eNullObjectPointer;
  *chain = data_.empty() ? nullptr : host::RbFromGroups(data_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbXrecord::setFromRbChain(const resbuf* chain) {
  // Replaces the whole content; nothing of the old data is merged.
  data_ = host::GroupsFromRb(chain);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbXrecord::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbObject::dxfOutFields(filer);
  filer->writeString(100, L"AcDbXrecord");
  // Written ahead of the data and skipped again by dxfInFields, so it never becomes part of the
  // content.
  filer->writeInt16(280, 1);
  for (const auto& g : data_) filer->writeItem(g);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbXrecord::dxfInFields(AcDbDxfFiler* filer) {
  AcDbObject::dxfInFields(filer);
  data_.clear();
  filer->atSubclassData(L"AcDbXrecord");
  AcDbDxfGroup g;
  bool first = true;
  while (filer->readItem(g) == Acad::eOk) {
    // Just a 280 in first place is the record's own. With 280, 280, 1 in the file, the second 280
    // and the 1 are kept as data.
    if (first && g.code == 280) { first = false; continue; }
    first = false;
    data_.push_back(g);
  }
  return Acad::eOk;
}

// ---- groups ------------------------------------------------------------------

Acad::ErrorStatus AcDbGroup::setDescription(const wchar_t* d) {
  description_ = d ? d : L"";
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::setSelectable(bool v) {
  selectable_ = v;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::setAnonymous() {
  anonymous_ = true;
  return Acad::eOk;
}

// Membership is stored on both sides: the member's handle here and the group as a reactor on the
// member. The two must change together.
Acad::ErrorStatus AcDbGroup::append(AcDbObjectId id) {
  if (!database()) return Acad::eNotInDatabase;
  if (id.database() != database()) return Acad::eWrongDatabase;
  AcDbObject* m = database()->objectAt(id.value());
  // Only entities can be members, so a layer or a dictionary is refused.
  if (!m || !AcDbEntity::cast(m)) return Acad::eNotAnEntity;
  if (m->isErased()) return Acad::eWasErased;
  if (std::find(members_.begin(), members_.end(), id.value()) != members_.end()) return Acad::eAlreadyInDb;
  members_.push_back(id.value());
  m->addPersistentReactor(objectId());
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::append(const AcDbObjectIdArray& ids) {
  // The list is gone through once for checks before the first member is added. An id listed twice
  // is added once, as the second append fails.
  for (const auto& id : ids) {
    if (id.database() != database()) return Acad::eWrongDatabase;
    AcDbObject* m = database() ? database()->objectAt(id.value()) : nullptr;
    if (!m || !AcDbEntity::cast(m)) return Acad::eNotAnEntity;
    if (has(id)) return Acad::eAlreadyInDb;
  }
  for (const auto& id : ids) append(id);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::remove(AcDbObjectId id) {
  auto it = std::find(members_.begin(), members_.end(), id.value());
  if (it == members_.end() || id.database() != database()) return Acad::eNotInGroup;
  members_.erase(it);
  // A member that is no longer in the database has no reactor left to remove; its handle is
  // dropped all the same.
  if (AcDbObject* m = database()->objectAt(id.value())) DbAccess::removeReactor(m, getHandle().value());
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::remove(const AcDbObjectIdArray& ids) {
  // An id that is not a member stops the call before the first removal.
  for (const auto& id : ids)
    if (!has(id)) return Acad::eNotInGroup;
  for (const auto& id : ids) remove(id);
  return Acad::eOk;
}

// Goes through remove(), from the back, so that each member also loses its reactor to this group.
Acad::ErrorStatus AcDbGroup::clear() {
  while (!members_.empty()) remove(AcDbObjectId(database(), members_.back()));
  return Acad::eOk;
}

bool AcDbGroup::has(const AcDbObject* entity) const { return entity && has(entity->objectId()); }

bool AcDbGroup::has(AcDbObjectId id) const {
  // The same handle can occur in two databases, so the database has to match too.
  return id.database() == database() && std::find(members_.begin(), members_.end(), id.value()) != members_.end();
}

// Erased members are counted, as erasing an entity does not take its handle out of members_.
int AcDbGroup::numEntities() const { return static_cast<int>(members_.size()); }

int AcDbGroup::allEntityIds(AcDbObjectIdArray& ids) const {
  ids.clear();
  for (uint64_t h : members_) ids.push_back(AcDbObjectId(database(), h));
  return static_cast<int>(ids.size());
}

Acad::ErrorStatus AcDbGroup::setHighlight(bool on) {
  highlighted_ = on;
  // Handles that lead to no entity are passed over.
  for (uint64_t h : members_)
    if (auto* e = AcDbEntity::cast(database() ? database()->objectAt(h) : nullptr)) on ? e->highlight() : e->unhighlight();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbObject::dxfOutFields(filer);
  filer->writeString(100, L"AcDbGroup");
  filer->writeString(300, description_);
  filer->writeInt16(70, anonymous_ ? 1 : 0);
  filer->writeInt16(71, selectable_ ? 1 : 0);
  for (uint64_t h : members_) {
    AcDbObject* m = database() ? database()->objectAt(h) : nullptr;
    // Leaves erased members out of the drawing although members_ still lists them. A group without
    // a database writes them all.
    if (database() && (!m || m->isErased())) continue;
    filer->writeObjectId(340, AcDbObjectId(filer->database(), h));
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::dxfInFields(AcDbDxfFiler* filer) {
  AcDbObject::dxfInFields(filer);
  // Fills the list directly instead of through append(), so the members need not exist yet and
  // their reactors are left alone.
  members_.clear();
  filer->atSubclassData(L"AcDbGroup");
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk) {
    if (g.code == 300) description_ = g.text;
    else if (g.code == 70) anonymous_ = g.integer != 0;
    else if (g.code == 71) selectable_ = g.integer != 0;
    else if (g.code == 340) members_.push_back(filer->objectId(g).value());
  }
  return Acad::eOk;
}
