#pragma once
// The drawing database: object ids and handles, run-time classes, objects
// with their open/close discipline, extended data, dictionaries, groups,
// and the database itself with its files.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/acarray.h"
#include "host/acge.h"
#include "host/acrx.h"
#include "host/adsdef.h"
#include "host/dxf.h"

namespace Acad {
enum ErrorStatus : int {
  eOk = 0,
  eDuplicateKey = 1,
  eNotImplementedYet = 2,
  eNotApplicable = 3,
  eInvalidInput = 5,
  eNotThatKindOfClass = 20,
  eInvalidIndex = 25,
  eEndOfFile = 37,
  eNullObjectId = 6,
  eWrongDatabase = 50,
  eKeyNotFound = 52,
  eDuplicateRecordName = 55,
  eNotInDatabase = 79,
  eNullObjectPointer = 80,
  eWasErased = 81,
  eWasOpenForRead = 82,
  eWasOpenForWrite = 83,
  eNotOpenForRead = 84,
  eNotOpenForWrite = 85,
  eOnLockedLayer = 87,
  eHadMultipleReaders = 90,
  eAlreadyInDb = 100,
  eInvalidObjectId = 101,
  eInvalidDxfCode = 102,
  eRegappIdNotFound = 115,
  eBadDxfSequence = 120,
  eFileNotFound = 130,
  eFileAccessErr = 131,
  eCantOpenFile = 135,
  eInvalidDwgVersion = 140,
  eBadDwgHeader = 141,
  eInvalidBlockName = 150,
  eSelfReference = 155,
  eXRefDependent = 160,
  eInvalidFileExtension = 165,
  eUndefinedLineType = 168,
  eNotAnEntity = 170,
  eDegenerateGeometry = 175,
  eInvalidExtents = 180,
  eNoDocument = 185,
  eLockViolation = 190,
  eNotInGroup = 195,
};
}  // namespace Acad

namespace AcDb {
enum OpenMode { kForRead = 0, kForWrite = 1, kForNotify = 2 };
enum XrefStatus {
  kXrfNotAnXref = 0,
  kXrfResolved = 1,
  kXrfUnloaded = 2,
  kXrfUnreferenced = 3,
  kXrfFileNotFound = 4,
  kXrfUnresolved = 5,
};
}  // namespace AcDb

// Share modes of readDwgFile (the Windows values).
#ifndef _SH_DENYRW
#define _SH_DENYRW 0x10
#define _SH_DENYWR 0x20
#define _SH_DENYRD 0x30
#define _SH_DENYNO 0x40
#endif

class AcDbDatabase;
class AcDbObject;
class AcDbDictionary;

class AcDbHandle {
 public:
  AcDbHandle() = default;
  AcDbHandle(uint64_t v) : value_(v) {}
  // From hexadecimal text; 0 when the text is not a handle.
  explicit AcDbHandle(const wchar_t* hex);
  bool isNull() const { return value_ == 0; }
  uint64_t value() const { return value_; }
  std::wstring text() const;  // upper-case hex, no leading zeros
  void getIntoAsciiBuffer(wchar_t* buffer, size_t size) const;
  bool operator==(const AcDbHandle& o) const { return value_ == o.value_; }
  bool operator!=(const AcDbHandle& o) const { return value_ != o.value_; }
  bool operator<(const AcDbHandle& o) const { return value_ < o.value_; }

 private:
  uint64_t value_ = 0;
};

// Names one object of one database. Its numeric value is the object's
// handle, so it is stable across save and read-back; the old-style
// integer id is its low 32 bits.
class AcDbObjectId {
 public:
  AcDbObjectId() = default;
  AcDbObjectId(AcDbDatabase* db, uint64_t value) : db_(value ? db : nullptr), value_(value) {}
  static const AcDbObjectId kNull;

  bool isNull() const { return value_ == 0; }
  // The database is alive and holds the object (erased or not).
  bool isValid() const;
  bool isErased() const;
  AcDbDatabase* database() const { return db_; }
  AcDbHandle handle() const { return AcDbHandle(value_); }
  uint64_t value() const { return value_; }
  int32_t asOldId() const { return static_cast<int32_t>(value_ & 0xffffffffu); }
  // The id of an old-style integer id in a database.
  static AcDbObjectId fromOldId(AcDbDatabase* db, int32_t oldId);

  bool operator==(const AcDbObjectId& o) const { return db_ == o.db_ && value_ == o.value_; }
  bool operator!=(const AcDbObjectId& o) const { return !(*this == o); }
  bool operator<(const AcDbObjectId& o) const { return db_ != o.db_ ? db_ < o.db_ : value_ < o.value_; }
  operator bool() const = delete;

 private:
  AcDbDatabase* db_ = nullptr;
  uint64_t value_ = 0;
};
typedef AcArray<AcDbObjectId> AcDbObjectIdArray;
typedef AcArray<void*> AcDbVoidPtrArray;
typedef AcArray<int> AcDbIntArray;

// Run-time class: C++ name, DXF name, parent and the function that makes an
// empty instance. Classes are found by either name; a module registers its
// own classes when it loads and removes them when it unloads.
class AcRxClass : public AcRxObject {
 public:
  typedef AcRxObject* (*CreateFn)();
  AcRxClass(const wchar_t* name, AcRxClass* parent, const wchar_t* dxfName, CreateFn create,
            const wchar_t* appName = L"", int proxyFlags = 0);
  const wchar_t* name() const { return name_.c_str(); }
  const wchar_t* dxfName() const { return dxfName_.c_str(); }
  const wchar_t* appName() const { return appName_.c_str(); }
  int proxyFlags() const { return proxyFlags_; }
  AcRxClass* myParent() const { return parent_; }
  AcRxObject* create() const { return create_ ? create_() : nullptr; }
  CreateFn createFunction() const { return create_; }
  bool isDerivedFrom(const AcRxClass* other) const;
  // Classes that the host itself defines (written without a CLASSES entry).
  bool isBuiltIn() const { return builtIn_; }
  void setBuiltIn(bool v) { builtIn_ = v; }

  static AcRxClass* find(const wchar_t* name);
  static AcRxClass* findByDxfName(const wchar_t* dxfName);
  // Adds a class to the registry; false when the name is taken by another.
  static bool add(AcRxClass* cls);
  static void remove(AcRxClass* cls);

 private:
  std::wstring name_, dxfName_, appName_;
  AcRxClass* parent_;
  CreateFn create_;
  int proxyFlags_;
  bool builtIn_ = false;
};

// A class made at run time (for example by a module for its entities); it
// lives until deleteAcRxClass.
AcRxClass* newAcRxClass(const wchar_t* className, const wchar_t* parentClassName, const wchar_t* dxfName,
                        AcRxClass::CreateFn create, const wchar_t* appName = L"", int proxyFlags = 0);
void deleteAcRxClass(AcRxClass* cls);

#define ACRX_DECLARE_MEMBERS(CLASS)                                  \
 public:                                                             \
  static AcRxClass* desc();                                          \
  static CLASS* cast(const AcRxObject* obj) {                        \
    auto* o = dynamic_cast<const AcDbObjectBase*>(obj);              \
    return o && o->isKindOf(desc()) ? static_cast<CLASS*>(const_cast<AcRxObject*>(obj)) : nullptr; \
  }                                                                  \
  /* the same without the search through the C++ types */            \
  static CLASS* cast(const AcDbObjectBase* o) {                      \
    return o && o->isKindOf(desc()) ? static_cast<CLASS*>(const_cast<AcDbObjectBase*>(o)) : nullptr; \
  }                                                                  \
  AcRxClass* isA() const override { return desc(); }                 \
  static void rxInit() { desc(); }                                   \
  static AcRxClass* gpDesc

// Defines desc() of a class whose desc is held in CLASS::gpDesc, set by the
// class's rxInit (built-in classes are initialised when the host loads).
#define ACRX_DXF_DEFINE_MEMBERS(CLASS, PARENT, DXFNAME)                                            \
  AcRxClass* CLASS::gpDesc = nullptr;                                                              \
  AcRxClass* CLASS::desc() {                                                                       \
    if (!gpDesc) gpDesc = newAcRxClass(L## #CLASS, PARENT::desc()->name(), DXFNAME,                \
                                       []() -> AcRxObject* { return new CLASS(); });              \
    return gpDesc;                                                                                 \
  }

// Common root of the database's classes (isA / isKindOf).
class AcDbObjectBase : public AcRxObject {
 public:
  static AcRxClass* desc();
  virtual AcRxClass* isA() const { return desc(); }
  bool isKindOf(const AcRxClass* cls) const { return isA()->isDerivedFrom(cls); }
};

class AcDbObject : public AcDbObjectBase {
  ACRX_DECLARE_MEMBERS(AcDbObject);

 public:
  AcDbObject() = default;
  ~AcDbObject() override;
  AcDbObject(const AcDbObject&) = delete;
  AcDbObject& operator=(const AcDbObject&) = delete;

  AcDbObjectId objectId() const;
  AcDbObjectId ownerId() const;
  Acad::ErrorStatus setOwnerId(AcDbObjectId owner);
  AcDbHandle getHandle() const { return AcDbHandle(handle_); }
  void getAcDbHandle(AcDbHandle& h) const { h = AcDbHandle(handle_); }
  AcDbDatabase* database() const { return db_; }
  bool isDatabaseResident() const { return db_ != nullptr; }

  // Open state
  Acad::ErrorStatus close();
  Acad::ErrorStatus upgradeOpen();
  Acad::ErrorStatus downgradeOpen();
  bool isReadEnabled() const { return readers_ > 0 || writer_; }
  bool isWriteEnabled() const { return writer_ || !db_; }
  bool isErased() const { return erased_; }
  // Erases (or with false, brings back) an object open for write.
  Acad::ErrorStatus erase(bool erasing = true);

  // Extended data: the chain of the named application, or all of it.
  // The caller frees the result with acutRelRb.
  resbuf* xData(const wchar_t* regappName = nullptr) const;
  // Replaces the data of every application named in the chain (1001
  // groups); an application followed by nothing loses its data.
  Acad::ErrorStatus setXData(const resbuf* xdata);

  AcDbObjectId extensionDictionary() const;
  Acad::ErrorStatus createExtensionDictionary();
  Acad::ErrorStatus releaseExtensionDictionary();

  void addPersistentReactor(AcDbObjectId id);
  Acad::ErrorStatus removePersistentReactor(AcDbObjectId id);
  AcDbObjectIdArray getPersistentReactors() const;

  // Fields through the DXF filer: every class writes its parent's fields
  // first, then a subclass marker and its own.
  virtual Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const;
  virtual Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer);

  // Copies the fields (not the identity) of an object of the same class.
  virtual Acad::ErrorStatus copyFrom(const AcRxObject* other);
  // A new non-resident object of the same class with the same fields.
  virtual AcRxObject* clone() const;

 protected:
  // Ids among the fields (for remapping on copy into another database).
  friend class AcDbDatabase;
  friend class DbAccess;

 private:
  AcDbDatabase* db_ = nullptr;
  uint64_t handle_ = 0;
  uint64_t owner_ = 0;
  int readers_ = 0;
  bool writer_ = false;
  bool erased_ = false;
  uint64_t xdict_ = 0;
  // Reactors and extended data, which most objects lack, are held apart.
  struct Rare {
    std::vector<uint64_t> reactors;
    DxfGroups xdata;  // 1001 groups followed by their items
  };
  std::unique_ptr<Rare> rare_;
  Rare& rare() {
    if (!rare_) rare_ = std::make_unique<Rare>();
    return *rare_;
  }
  const std::vector<uint64_t>& reactorHandles() const;
  const DxfGroups& xdataGroups() const;
  void setXdataGroups(DxfGroups&& groups);
};

// Open an object of the database by id. Erased objects open only with
// openErased; an object open for write opens no more; an object open for
// read opens for read again but not for write.
Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false);
template <typename T>
Acad::ErrorStatus acdbOpenObject(T*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) {
  obj = nullptr;
  AcDbObject* o = nullptr;
  Acad::ErrorStatus es = acdbOpenAcDbObject(o, id, mode, openErased);
  if (es != Acad::eOk) return es;
  T* t = T::cast(o);
  if (!t) {
    o->close();
    return Acad::eNotThatKindOfClass;
  }
  obj = t;
  return Acad::eOk;
}

// Closes on scope end; the host's smart pointer for short opens.
template <typename T>
class AcDbObjectPointer {
 public:
  AcDbObjectPointer() = default;
  AcDbObjectPointer(AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) { open(id, mode, openErased); }
  ~AcDbObjectPointer() { close(); }
  AcDbObjectPointer(const AcDbObjectPointer&) = delete;
  AcDbObjectPointer& operator=(const AcDbObjectPointer&) = delete;
  Acad::ErrorStatus open(AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) {
    close();
    status_ = acdbOpenObject(p_, id, mode, openErased);
    return status_;
  }
  Acad::ErrorStatus openStatus() const { return status_; }
  Acad::ErrorStatus close() {
    if (!p_) return Acad::eOk;
    Acad::ErrorStatus es = p_->close();
    p_ = nullptr;
    return es;
  }
  T* object() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
  Acad::ErrorStatus status_ = Acad::eNullObjectPointer;
};

// An object of a class unknown when the drawing was read: its groups are
// kept and written back unchanged.
class AcDbProxyObject : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbProxyObject);

 public:
  const wchar_t* originalDxfName() const { return dxfName_.c_str(); }
  void setOriginalDxfName(const std::wstring& n) { dxfName_ = n; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  const DxfGroups& groups() const { return groups_; }

 private:
  std::wstring dxfName_;
  DxfGroups groups_;
};

class AcDbDictionaryIterator;

class AcDbDictionary : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbDictionary);

 public:
  Acad::ErrorStatus getAt(const wchar_t* key, AcDbObjectId& id) const;
  Acad::ErrorStatus getAt(const wchar_t* key, AcDbObject*& obj, AcDb::OpenMode mode) const;
  bool has(const wchar_t* key) const;
  bool has(AcDbObjectId id) const;
  // Adds a new object (made resident, owned by the dictionary) or replaces
  // the entry of an existing key. Anonymous keys ("*A", "*U", ...) get a number.
  Acad::ErrorStatus setAt(const wchar_t* key, AcDbObject* obj, AcDbObjectId& id);
  Acad::ErrorStatus remove(const wchar_t* key);
  Acad::ErrorStatus remove(AcDbObjectId id);
  Acad::ErrorStatus nameAt(AcDbObjectId id, std::wstring& key) const;
  int numEntries() const;
  AcDbDictionaryIterator* newIterator() const;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  friend class AcDbDictionaryIterator;
  friend class AcDbDatabase;
  friend class DxfReader;
  std::vector<std::pair<std::wstring, uint64_t>> entries_;  // insertion order
  int hardOwner_ = 1;
};

class AcDbDictionaryIterator {
 public:
  explicit AcDbDictionaryIterator(std::vector<std::pair<std::wstring, AcDbObjectId>> entries)
      : entries_(std::move(entries)) {}
  bool done() const { return i_ >= entries_.size(); }
  bool next() { ++i_; return !done(); }
  const wchar_t* name() const { return done() ? L"" : entries_[i_].first.c_str(); }
  AcDbObjectId objectId() const { return done() ? AcDbObjectId() : entries_[i_].second; }
  Acad::ErrorStatus getObject(AcDbObject*& obj, AcDb::OpenMode mode) const {
    return acdbOpenAcDbObject(obj, objectId(), mode);
  }

 private:
  std::vector<std::pair<std::wstring, AcDbObjectId>> entries_;
  size_t i_ = 0;
};

// Extended record: a chain of groups kept in a dictionary.
class AcDbXrecord : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbXrecord);

 public:
  // The caller frees the chain with acutRelRb.
  Acad::ErrorStatus rbChain(resbuf** chain) const;
  Acad::ErrorStatus setFromRbChain(const resbuf* chain);
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  DxfGroups data_;
};

// A group of entities: the members carry the group as a persistent reactor.
class AcDbGroup : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbGroup);

 public:
  AcDbGroup() = default;
  explicit AcDbGroup(const wchar_t* description, bool selectable = true)
      : description_(description ? description : L""), selectable_(selectable) {}
  const wchar_t* name() const { return name_.c_str(); }
  const wchar_t* description() const { return description_.c_str(); }
  Acad::ErrorStatus setDescription(const wchar_t* d);
  bool isSelectable() const { return selectable_; }
  Acad::ErrorStatus setSelectable(bool v);
  bool isAnonymous() const { return anonymous_; }
  Acad::ErrorStatus setAnonymous();
  Acad::ErrorStatus append(AcDbObjectId id);
  Acad::ErrorStatus append(const AcDbObjectIdArray& ids);
  Acad::ErrorStatus remove(AcDbObjectId id);
  Acad::ErrorStatus remove(const AcDbObjectIdArray& ids);
  Acad::ErrorStatus clear();
  bool has(const AcDbObject* entity) const;
  bool has(AcDbObjectId id) const;
  int numEntities() const;
  int allEntityIds(AcDbObjectIdArray& ids) const;
  Acad::ErrorStatus setHighlight(bool on);
  bool isHighlighted() const { return highlighted_; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  friend class AcDbDictionary;
  friend class AcDbObject;
  friend class DxfReader;
  std::wstring name_;
  std::wstring description_;
  bool selectable_ = true;
  bool anonymous_ = false;
  bool highlighted_ = false;
  std::vector<uint64_t> members_;
};

class AcDbBlockTable;
class AcDbLayerTable;
class AcDbLinetypeTable;
class AcDbTextStyleTable;
class AcDbDimStyleTable;
class AcDbRegAppTable;
class AcDbSymbolTable;
class AcDbBlockTableRecord;
class AcDbEntity;

class AcDbDatabase : public AcRxObject {
 public:
  // buildDefaultDrawing: the tables, model and paper space, layer 0, the
  // standard linetypes and styles. noDocument: a side database.
  explicit AcDbDatabase(bool buildDefaultDrawing = true, bool noDocument = false);
  ~AcDbDatabase() override;
  AcDbDatabase(const AcDbDatabase&) = delete;
  AcDbDatabase& operator=(const AcDbDatabase&) = delete;

  // Drawing files: DXF text, whatever the file is called. The share mode
  // and code-page flag are accepted as the host takes them; a password is
  // not needed.
  Acad::ErrorStatus readDwgFile(const wchar_t* fileName, int shareMode = _SH_DENYWR,
                                bool allowCPConversion = false, const wchar_t* password = nullptr);
  Acad::ErrorStatus saveAs(const wchar_t* fileName);
  Acad::ErrorStatus getFilename(const wchar_t*& fileName) const;
  // DXF text of the whole drawing, and a drawing read from such text.
  std::string dxfText() const;
  Acad::ErrorStatus readDxfText(const std::string& bytes);
  // The line at which the last read found the file damaged (eBadDwgHeader;
  // 1: the file is no DXF text at all); 0 after any other outcome.
  size_t damagedLine() const { return damagedLine_; }
  // Whether the last read was refused for a handle (or handle seed) at or
  // above kHandleLimit.
  bool handleOverLimit() const { return handleOverLimit_; }

  AcGePoint3d insbase() const { return insbase_; }
  Acad::ErrorStatus setInsbase(const AcGePoint3d& p) { insbase_ = p; return Acad::eOk; }
  const wchar_t* clayerName() const { return clayer_.c_str(); }
  AcDbObjectId clayer() const;
  Acad::ErrorStatus setClayer(AcDbObjectId layerId);

  // Copies the model space of `source` into this database's model space,
  // moved by `xform`; symbols missing here are copied too.
  Acad::ErrorStatus insert(const AcGeMatrix3d& xform, AcDbDatabase* source, bool preserveSourceDatabase = true);
  // Copies the model space of `source` into a new block `blockName`.
  Acad::ErrorStatus insert(AcDbObjectId& blockId, const wchar_t* blockName, AcDbDatabase* source,
                           bool preserveSourceDatabase = true);

  Acad::ErrorStatus getBlockTable(AcDbBlockTable*& table, AcDb::OpenMode mode = AcDb::kForRead);
  Acad::ErrorStatus getLayerTable(AcDbLayerTable*& table, AcDb::OpenMode mode = AcDb::kForRead);
  Acad::ErrorStatus getLinetypeTable(AcDbLinetypeTable*& table, AcDb::OpenMode mode = AcDb::kForRead);
  Acad::ErrorStatus getTextStyleTable(AcDbTextStyleTable*& table, AcDb::OpenMode mode = AcDb::kForRead);
  Acad::ErrorStatus getDimStyleTable(AcDbDimStyleTable*& table, AcDb::OpenMode mode = AcDb::kForRead);
  Acad::ErrorStatus getRegAppTable(AcDbRegAppTable*& table, AcDb::OpenMode mode = AcDb::kForRead);
  Acad::ErrorStatus getNamedObjectsDictionary(AcDbDictionary*& dict, AcDb::OpenMode mode = AcDb::kForRead);
  Acad::ErrorStatus getGroupDictionary(AcDbDictionary*& dict, AcDb::OpenMode mode = AcDb::kForRead);
  AcDbObjectId blockTableId() const;
  AcDbObjectId layerTableId() const;
  AcDbObjectId linetypeTableId() const;
  AcDbObjectId textStyleTableId() const;
  AcDbObjectId dimStyleTableId() const;
  AcDbObjectId regAppTableId() const;
  AcDbObjectId namedObjectsDictionaryId() const;
  AcDbObjectId groupDictionaryId() const;
  AcDbObjectId modelSpaceId() const;
  AcDbObjectId paperSpaceId() const;
  AcDbObjectId currentSpaceId() const { return modelSpaceId(); }
  AcDbObjectId textstyle() const;      // current text style (STANDARD)
  AcDbObjectId byLayerLinetype() const;
  AcDbObjectId continuousLinetype() const;

  // Makes a new object resident (owned by nothing yet); it stays open for write.
  Acad::ErrorStatus addAcDbObject(AcDbObjectId& id, AcDbObject* obj);
  Acad::ErrorStatus addAcDbObject(AcDbObject* obj) { AcDbObjectId id; return addAcDbObject(id, obj); }
  Acad::ErrorStatus getAcDbObjectId(AcDbObjectId& id, bool createIfNotFound, const AcDbHandle& handle) const;
  uint64_t handseed() const { return handseed_; }
  // Number of live (not erased) objects.
  size_t objectCount() const;

  // Whether the database is still alive (ids keep a plain pointer).
  static bool isLive(const AcDbDatabase* db);
  // Object storage for the database's own code.
  AcDbObject* objectAt(uint64_t handle) const;
  std::vector<uint64_t> handles() const;  // in handle order
  // A handle no object holds, from the counter up. Files may name handles
  // below kHandleLimit only (the reader refuses others), so the counter
  // never wraps round to handles in use.
  uint64_t allocateHandle();
  static constexpr uint64_t kHandleLimit = uint64_t{1} << 60;
  // Where the drawing came from (folder used to find external references).
  const std::wstring& filename() const { return filename_; }
  void setFilename(const std::wstring& f) { filename_ = f; }
  bool isSideDatabase() const { return noDocument_; }
  // Extra header variables read from a file (written back unchanged).
  DxfGroups& extraHeader() { return extraHeader_; }
  // The CLASS records read from a file, one per record name, written back
  // with the drawing: other readers need those of objects kept as proxies.
  const std::vector<DxfGroups>& classRecords() const { return classRecords_; }
  // The ANSI code page of the drawing's texts in the file ($DWGCODEPAGE).
  unsigned codePage() const { return codePage_; }

  // Copies objects (with their owned objects) of `source` into this
  // database. Returns the handle map (source -> new). With a prefix, the
  // layers of copied entities are named "prefix|layer" (external references).
  std::vector<std::pair<uint64_t, uint64_t>> copyObjects(AcDbDatabase* source, const std::vector<uint64_t>& roots,
                                                           AcDbObjectId newOwner, const AcGeMatrix3d* xform,
                                                           bool copyMissingSymbols, const std::wstring& xrefPrefix = L"");

 private:
  friend class AcDbObject;
  friend class DbAccess;
  void buildDefault();
  void clear();
  void Index(const std::pair<const uint64_t, std::unique_ptr<AcDbObject>>& entry) const;  // into byHandle_

  std::map<uint64_t, std::unique_ptr<AcDbObject>> objects_;
  // The entries of objects_ by handle, for handles up to about twice the
  // objects' count (null: not known here). An entry stays where it is
  // while the object in it is replaced, and objects are never taken out
  // one by one: they stay valid until clear().
  mutable std::vector<const std::pair<const uint64_t, std::unique_ptr<AcDbObject>>*> byHandle_;
  uint64_t handseed_ = 1;
  std::wstring filename_;
  bool noDocument_ = false;
  AcGePoint3d insbase_;
  std::wstring clayer_ = L"0";
  // Well-known objects by handle
  uint64_t blockTable_ = 0, layerTable_ = 0, linetypeTable_ = 0, styleTable_ = 0, dimStyleTable_ = 0,
           regAppTable_ = 0, nod_ = 0, groupDict_ = 0, modelSpace_ = 0, paperSpace_ = 0;
  std::vector<uint64_t> otherTables_;  // tables of kinds the host does not model (kept)
  DxfGroups extraHeader_;
  std::vector<DxfGroups> classRecords_;
  size_t damagedLine_ = 0;
  bool handleOverLimit_ = false;
  unsigned codePage_ = 936;
  friend class DxfReader;
  friend class DxfWriter;
};

// Registers an application name for extended data; RTNORM when it is (or
// already was) registered in the working database.
int acdbRegApp(const wchar_t* appName);

class AcDbHostApplicationServices {
 public:
  AcDbDatabase* workingDatabase() const;
  void setWorkingDatabase(AcDbDatabase* db);
  // Finds a drawing or support file: as given, then beside the working
  // drawing. Acad::eOk with the found path.
  Acad::ErrorStatus findFile(std::wstring& found, const wchar_t* fileName, AcDbDatabase* db = nullptr) const;
};
AcDbHostApplicationServices* acdbHostApplicationServices();

// Extended data helpers shared by the database and the input layer.
namespace host {
// Groups of a result-buffer chain (DXF codes) and back.
DxfGroups GroupsFromRb(const resbuf* rb);
resbuf* RbFromGroups(const DxfGroups& groups);
}  // namespace host
