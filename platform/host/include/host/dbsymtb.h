#pragma once
// Symbol tables and their records: blocks, layers, linetypes, text styles,
// dimension styles and registered applications.
#include <unordered_map>

#include "host/acdb.h"

class AcDbSymbolTableRecord : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbSymbolTableRecord);

 public:
  Acad::ErrorStatus getName(const wchar_t*& name) const { name = name_.c_str(); return Acad::eOk; }
  Acad::ErrorStatus getName(std::wstring& name) const { name = name_; return Acad::eOk; }
  const wchar_t* getName() const { return name_.c_str(); }
  Acad::ErrorStatus setName(const wchar_t* name);
  // Symbols of an external reference are named "xref|name".
  bool isDependent() const { return name_.find(L'|') != std::wstring::npos; }
  int flags() const { return flags_; }
  void setFlags(int f) { flags_ = f; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 protected:
  // Reads the record's common fields (name, flags) of the subclass section.
  bool readCommon(const AcDbDxfGroup& g);

 private:
  friend class AcDbSymbolTable;
  std::wstring name_;
  int flags_ = 0;
};

class AcDbSymbolTableIterator {
 public:
  explicit AcDbSymbolTableIterator(std::vector<AcDbObjectId> ids) : ids_(std::move(ids)) {}
  void start(bool atBeginning = true, bool skipErased = true) { (void)skipErased; i_ = atBeginning ? 0 : ids_.size() - 1; }
  bool done() const { return i_ >= ids_.size(); }
  void step(bool forward = true, bool skipErased = true) { (void)skipErased; i_ = forward ? i_ + 1 : i_ - 1; }
  Acad::ErrorStatus getRecordId(AcDbObjectId& id) const { id = done() ? AcDbObjectId() : ids_[i_]; return Acad::eOk; }
  template <typename T>
  Acad::ErrorStatus getRecord(T*& record, AcDb::OpenMode mode, bool openErased = false) const {
    return acdbOpenObject(record, done() ? AcDbObjectId() : ids_[i_], mode, openErased);
  }

 private:
  std::vector<AcDbObjectId> ids_;
  size_t i_ = 0;
};
typedef AcDbSymbolTableIterator AcDbBlockTableIterator;
typedef AcDbSymbolTableIterator AcDbLayerTableIterator;
typedef AcDbSymbolTableIterator AcDbLinetypeTableIterator;
typedef AcDbSymbolTableIterator AcDbTextStyleTableIterator;
typedef AcDbSymbolTableIterator AcDbDimStyleTableIterator;
typedef AcDbSymbolTableIterator AcDbRegAppTableIterator;

// A table owns its records; names are unique without regard to case.
class AcDbSymbolTable : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbSymbolTable);

 public:
  Acad::ErrorStatus getAt(const wchar_t* name, AcDbObjectId& id, bool getErased = false) const;
  template <typename T>
  Acad::ErrorStatus getAt(const wchar_t* name, T*& record, AcDb::OpenMode mode, bool openErased = false) const {
    AcDbObjectId id;
    Acad::ErrorStatus es = getAt(name, id, openErased);
    if (es != Acad::eOk) { record = nullptr; return es; }
    return acdbOpenObject(record, id, mode, openErased);
  }
  bool has(const wchar_t* name) const;
  bool has(AcDbObjectId id) const;
  // Adds a new record (the table open for write); it stays open for write.
  // Anonymous block names "*U" get a number.
  Acad::ErrorStatus add(AcDbSymbolTableRecord* record);
  Acad::ErrorStatus add(AcDbObjectId& id, AcDbSymbolTableRecord* record);
  Acad::ErrorStatus newIterator(AcDbSymbolTableIterator*& it, bool atBeginning = true, bool skipErased = true) const;
  std::vector<AcDbObjectId> recordIds(bool skipErased = true) const;
  // DXF table name ("LAYER", "BLOCK_RECORD", ...)
  const wchar_t* tableName() const { return tableName_.c_str(); }
  void setTableName(const std::wstring& n) { tableName_ = n; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  // Keeps a record read from a file in file order.
  void adoptRecord(uint64_t handle) { records_.push_back(handle); }

 private:
  // Records by folded name, in table order (erased ones too).
  const std::vector<uint64_t>* named(const wchar_t* name) const;
  std::wstring tableName_;
  std::vector<uint64_t> records_;
  // Rebuilt when a record was renamed or a record came in another way than add().
  mutable std::unordered_map<std::wstring, std::vector<uint64_t>> index_;
  mutable uint64_t indexEpoch_ = 0;
  mutable size_t indexCount_ = 0;
  int anonymousFrom_ = 0;  // numbers of "*U" blocks below it are taken
  DxfGroups extra_;  // groups of the table object that the host does not model
};

class AcDbBlockTable : public AcDbSymbolTable {
  ACRX_DECLARE_MEMBERS(AcDbBlockTable);
};
class AcDbLayerTable : public AcDbSymbolTable {
  ACRX_DECLARE_MEMBERS(AcDbLayerTable);
};
class AcDbLinetypeTable : public AcDbSymbolTable {
  ACRX_DECLARE_MEMBERS(AcDbLinetypeTable);
};
class AcDbTextStyleTable : public AcDbSymbolTable {
  ACRX_DECLARE_MEMBERS(AcDbTextStyleTable);
};
class AcDbDimStyleTable : public AcDbSymbolTable {
  ACRX_DECLARE_MEMBERS(AcDbDimStyleTable);
};
class AcDbRegAppTable : public AcDbSymbolTable {
  ACRX_DECLARE_MEMBERS(AcDbRegAppTable);
};

#define ACDB_MODEL_SPACE L"*Model_Space"
#define ACDB_PAPER_SPACE L"*Paper_Space"

class AcDbBlockTableRecordIterator {
 public:
  explicit AcDbBlockTableRecordIterator(std::vector<AcDbObjectId> ids) : ids_(std::move(ids)) {}
  void start(bool atBeginning = true, bool skipErased = true) { (void)skipErased; i_ = atBeginning ? 0 : ids_.size() - 1; }
  bool done() const { return i_ >= ids_.size(); }
  void step(bool forward = true, bool skipErased = true) { (void)skipErased; i_ = forward ? i_ + 1 : i_ - 1; }
  Acad::ErrorStatus getEntityId(AcDbObjectId& id) const { id = done() ? AcDbObjectId() : ids_[i_]; return Acad::eOk; }
  Acad::ErrorStatus getEntity(AcDbEntity*& entity, AcDb::OpenMode mode, bool openErased = false) const;

 private:
  std::vector<AcDbObjectId> ids_;
  size_t i_ = 0;
};

class AcDbBlockTableRecord : public AcDbSymbolTableRecord {
  ACRX_DECLARE_MEMBERS(AcDbBlockTableRecord);

 public:
  // Appends a new entity (the record open for write); the database owns
  // it from now on and it stays open for write.
  Acad::ErrorStatus appendAcDbEntity(AcDbObjectId& id, AcDbEntity* entity);
  Acad::ErrorStatus appendAcDbEntity(AcDbEntity* entity);
  Acad::ErrorStatus newIterator(AcDbBlockTableRecordIterator*& it, bool atBeginning = true, bool skipErased = true) const;
  std::vector<AcDbObjectId> entityIds(bool skipErased = true) const;
  // Block references (not erased) that use this block directly.
  Acad::ErrorStatus getBlockReferenceIds(AcDbObjectIdArray& ids, bool directOnly = true, bool forceValidity = false) const;

  AcGePoint3d origin() const { return origin_; }
  Acad::ErrorStatus setOrigin(const AcGePoint3d& p) { origin_ = p; return Acad::eOk; }
  const wchar_t* comments() const { return comments_.c_str(); }
  Acad::ErrorStatus setComments(const wchar_t* c) { comments_ = c ? c : L""; return Acad::eOk; }
  bool isLayout() const;
  bool isAnonymous() const;
  bool hasAttributeDefinitions() const;

  // External references
  bool isFromExternalReference() const { return xrefStatus_ != AcDb::kXrfNotAnXref; }
  AcDb::XrefStatus xrefStatus() const { return xrefStatus_; }
  void setXrefStatus(AcDb::XrefStatus s) { xrefStatus_ = s; }
  Acad::ErrorStatus pathName(const wchar_t*& path) const { path = path_.c_str(); return Acad::eOk; }
  const wchar_t* pathName() const { return path_.c_str(); }
  Acad::ErrorStatus setPathName(const wchar_t* path) { path_ = path ? path : L""; return Acad::eOk; }
  bool isOverlaid() const { return overlaid_; }
  void setIsOverlaid(bool v) { overlaid_ = v; }
  // Drops every entity of the block (they are erased).
  void eraseEntities();

  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  friend class DxfReader;
  friend class DxfWriter;
  friend class AcDbDatabase;
  std::vector<uint64_t> entities_;
  AcGePoint3d origin_;
  std::wstring comments_;
  std::wstring path_;
  AcDb::XrefStatus xrefStatus_ = AcDb::kXrfNotAnXref;
  bool overlaid_ = false;
  uint64_t layout_ = 0;
  uint64_t beginHandle_ = 0, endHandle_ = 0;  // the BLOCK and ENDBLK of the file
  DxfGroups beginExtra_;  // fields of the BLOCK entity the host does not model
};

class AcDbLayerTableRecord : public AcDbSymbolTableRecord {
  ACRX_DECLARE_MEMBERS(AcDbLayerTableRecord);

 public:
  int colorIndex() const { return color_ < 0 ? -color_ : color_; }
  void setColorIndex(int c) { color_ = isOff() ? -c : c; }
  bool isOff() const { return color_ < 0; }
  void setIsOff(bool off) { color_ = off ? -colorIndex() : colorIndex(); }
  bool isFrozen() const { return (flags() & 1) != 0; }
  void setIsFrozen(bool v) { setFlags(v ? flags() | 1 : flags() & ~1); }
  bool isLocked() const { return (flags() & 4) != 0; }
  void setIsLocked(bool v) { setFlags(v ? flags() | 4 : flags() & ~4); }
  const wchar_t* linetypeName() const { return linetype_.c_str(); }
  void setLinetypeName(const wchar_t* n) { linetype_ = n ? n : L"CONTINUOUS"; }
  AcDbObjectId linetypeObjectId() const;
  Acad::ErrorStatus setLinetypeObjectId(AcDbObjectId id);
  int lineWeight() const { return lineWeight_; }
  void setLineWeight(int w) { lineWeight_ = w; }
  bool isPlottable() const { return plottable_; }
  void setIsPlottable(bool v) { plottable_ = v; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  int color_ = 7;
  std::wstring linetype_ = L"Continuous";
  int lineWeight_ = -3;
  bool plottable_ = true;
  uint64_t plotStyle_ = 0;
  DxfGroups extra_;  // fields the host does not model (material, ...), kept
};

class AcDbLinetypeTableRecord : public AcDbSymbolTableRecord {
  ACRX_DECLARE_MEMBERS(AcDbLinetypeTableRecord);

 public:
  const wchar_t* comments() const { return comments_.c_str(); }
  void setComments(const wchar_t* c) { comments_ = c ? c : L""; }
  double patternLength() const;
  int numDashes() const { return static_cast<int>(dashes_.size()); }
  double dashLengthAt(int i) const { return dashes_[i]; }
  void setDashes(const std::vector<double>& d) { dashes_ = d; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  std::wstring comments_;
  std::vector<double> dashes_;
};

class AcDbTextStyleTableRecord : public AcDbSymbolTableRecord {
  ACRX_DECLARE_MEMBERS(AcDbTextStyleTableRecord);

 public:
  Acad::ErrorStatus fileName(const wchar_t*& n) const { n = file_.c_str(); return Acad::eOk; }
  const wchar_t* fileName() const { return file_.c_str(); }
  void setFileName(const wchar_t* n) { file_ = n ? n : L""; }
  Acad::ErrorStatus bigFontFileName(const wchar_t*& n) const { n = bigFont_.c_str(); return Acad::eOk; }
  const wchar_t* bigFontFileName() const { return bigFont_.c_str(); }
  void setBigFontFileName(const wchar_t* n) { bigFont_ = n ? n : L""; }
  // The Windows (TrueType) face of the style; empty for SHX fonts.
  Acad::ErrorStatus font(const wchar_t*& typeface, bool& bold, bool& italic, int& charset, int& pitchAndFamily) const {
    typeface = typeface_.c_str();
    bold = italic = false;
    charset = pitchAndFamily = 0;
    return Acad::eOk;
  }
  Acad::ErrorStatus setFont(const wchar_t* typeface, bool, bool, int, int) {
    typeface_ = typeface ? typeface : L"";
    return Acad::eOk;
  }
  double textSize() const { return size_; }
  void setTextSize(double v) { size_ = v; }
  double xScale() const { return xScale_; }
  void setXScale(double v) { xScale_ = v; }
  double obliquingAngle() const { return oblique_; }
  void setObliquingAngle(double v) { oblique_ = v; }
  double priorSize() const { return prior_; }
  void setPriorSize(double v) { prior_ = v; }
  bool isShapeFile() const { return (flags() & 1) != 0; }
  bool isVertical() const { return (flags() & 4) != 0; }
  void setIsVertical(bool v) { setFlags(v ? flags() | 4 : flags() & ~4); }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  std::wstring file_ = L"txt", bigFont_, typeface_;
  double size_ = 0, xScale_ = 1, oblique_ = 0, prior_ = 2.5;
  int generation_ = 0;
};

// Dimension style: the name plus its variables as groups, kept as read.
class AcDbDimStyleTableRecord : public AcDbSymbolTableRecord {
  ACRX_DECLARE_MEMBERS(AcDbDimStyleTableRecord);

 public:
  double dimscale() const { return real(40, 1.0); }
  double dimtxt() const { return real(140, 2.5); }
  double dimasz() const { return real(41, 2.5); }
  void setDimscale(double v) { setReal(40, v); }
  void setDimtxt(double v) { setReal(140, v); }
  void setDimasz(double v) { setReal(41, v); }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  double real(int code, double def) const;
  void setReal(int code, double v);
  DxfGroups vars_;
};

class AcDbRegAppTableRecord : public AcDbSymbolTableRecord {
  ACRX_DECLARE_MEMBERS(AcDbRegAppTableRecord);

 public:
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
};

// A record of a table kind the host keeps without modelling (views, ...).
class AcDbProxySymbolTableRecord : public AcDbSymbolTableRecord {
  ACRX_DECLARE_MEMBERS(AcDbProxySymbolTableRecord);

 public:
  const wchar_t* originalDxfName() const { return dxfName_.c_str(); }
  void setOriginalDxfName(const std::wstring& n) { dxfName_ = n; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  std::wstring dxfName_;
  DxfGroups groups_;
};

// Loads the linetypes matching `linetypeName` (wildcards as the host
// matches them) from a linetype file into the database's linetype table.
// eFileNotFound when the file cannot be read, eUndefinedLineType when it
// defines no such linetype, eDuplicateRecordName when every match is in
// the table already.
Acad::ErrorStatus acdbLoadLineTypeFile(const wchar_t* linetypeName, const wchar_t* fileName, AcDbDatabase* db);
