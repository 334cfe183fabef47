#include "import/xml_dom_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "host/adsdef.h"
#include "host/dbents.h"
#include "import/xml_access.h"
#include "kernel/dbconfig.h"
#include "kernel/dbrail.h"
#include "modelfile/qzl_cipher.h"
#include "utility/dbwell.h"
#include "win/afx.h"
#include "win/path.h"
#include "win/wstr.h"

namespace {
constexpr DWORD kDocumentContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER |
                                   CLSCTX_REMOTE_SERVER;  // 23

// Finite numbers can still add up beyond the doubles (1e308 + 1e308).
bool ExtentsFinite(const AcDbEntity& e) {
  AcDbExtents extents;
  if (e.getGeomExtents(extents) != Acad::eOk) return true;
  const AcGePoint3d& a = extents.minPoint();
  const AcGePoint3d& b = extents.maxPoint();
  for (double v : {a.x, a.y, a.z, b.x, b.y, b.z})
    if (!std::isfinite(v)) return false;
  return true;
}

bool NameIs(const IXMLDOMNodePtr& node, const wchar_t* name) {
  return _wcsicmp(node->GetnodeName(), name) == 0;
}

IXMLDOMDocument2Ptr CreateDocument() {
  CoInitialize(nullptr);
  IUnknown* unknown = nullptr;
  if (FAILED(CoCreateInstance(CLSID_DOMDocument60, nullptr, kDocumentContext, IID_IUnknown,
                              reinterpret_cast<void**>(&unknown))))
    return nullptr;
  _com_ptr_t<IUnknown> owner(unknown, false);
  if (FAILED(OleRun(unknown))) return nullptr;
  MSXML2::IXMLDOMDocument2* doc = nullptr;
  if (FAILED(unknown->QueryInterface(IID_IXMLDOMDocument2, reinterpret_cast<void**>(&doc)))) return nullptr;
  return IXMLDOMDocument2Ptr(doc, false);
}

size_t g_heldElements = 1000000;  // some 80 000 walls, 300 MB as parsed

// Memory of the next element asked for while this one is built: a wall's
// subtree as parsed spans some 3.5 KB.
constexpr size_t kPrefetchedBytes = 4096;

// A cipher text's deciphered text as UTF-8, a piece at a time as the
// parser asks for it.
struct TCipherSource {
  TQzlReader& reader;
  std::wstring text;
  std::string utf8;
  size_t at = 0;
  bool invalid = false;

  static int Read(void* self, char* out, int size) { return static_cast<TCipherSource*>(self)->Give(out, size); }
  // Each read filled whole, but at the end: the parser reads the text in
  // the steps it would take through the text held whole.
  int Give(char* out, int size) {
    int given = 0;
    while (given < size) {
      if (at == utf8.size()) {
        if (invalid) return -1;
        if (reader.AtEnd()) break;
        if (!reader.Next(text)) {
          invalid = true;
          return -1;
        }
        utf8 = win::Utf8FromWide(text);
        at = 0;
        continue;
      }
      const size_t n = std::min(utf8.size() - at, static_cast<size_t>(size - given));
      std::memcpy(out + given, utf8.data() + at, n);
      at += n;
      given += static_cast<int>(n);
    }
    return given;
  }
  // Whether the file, read on to its end, is no cipher text of the key.
  bool Invalid() {
    while (!invalid && !reader.AtEnd())
      if (!reader.Next(text)) invalid = true;
    return invalid;
  }
};

// The kinds the fix-ups after the import look at.
bool IsRailOrWell(const AcDbObject* object) { return TDbHandRail::cast(object) || TDbWell::cast(object); }

const wchar_t* const kSkipWords[] = {L"名称无法识别", L"墙起点标高高于1000", L"未生成实体", L"数值无效"};
}  // namespace

void CXMLDOMFile::SetHeldElements(size_t elements) { g_heldElements = elements; }

void AppendAll(TPickEntSet& to, const TPickEntSet& from) {
  for (int i = 0; i < from.Length(); ++i) to.Append(from[i]);
}

bool Includes(const TPickEntSet& set, const AcDbObjectId& id) {
  for (int i = 0; i < set.Length(); ++i)
    if (set[i].GetObjectId() == id) return true;
  return false;
}

FloorRecord::FloorRecord() : entities(0) {}
FloorRecord::FloorRecord(const FloorRecord& other)
    : entities(0), floorNumbers(other.floorNumbers), collectionIndexes(other.collectionIndexes), height(other.height) {
  AppendAll(entities, other.entities);
}
FloorRecord& FloorRecord::operator=(const FloorRecord& other) {
  if (this != &other) {
    entities.Free();
    AppendAll(entities, other.entities);
    floorNumbers = other.floorNumbers;
    collectionIndexes = other.collectionIndexes;
    height = other.height;
  }
  return *this;
}

bool CXMLDOMFile::Open(const CString& path) {
  if (path.GetLength() < 3) return false;
  CString extension = path.Right(3);
  bool plainName = extension.CompareNoCase(L"xml") == 0;
  if (!plainName && extension.CompareNoCase(L"qzl") != 0) return false;

  // Either name may hold either form (a .qzl stays plain under [BIM] XML=1
  // or when post-processing failed): the content decides. The document is
  // held whole, so the read limit holds for either form.
  TQzlReader reader;
  QzlForm form = win::IsReadableFile(path.str()) ? reader.Open(path) : QzlForm::Unreadable;
  if (form == QzlForm::Unreadable && !plainName) return false;  // of a missing .xml the parser says why
  if (form == QzlForm::Invalid) {
    ReportInvalidModelFile(path);
    return false;
  }

  IXMLDOMDocument2Ptr doc = CreateDocument();
  if (!doc) return false;
  doc->Putasync(VARIANT_FALSE);
  doc->PutvalidateOnParse(VARIANT_TRUE);
  // A project of many floors is not held whole as parsed: the collections
  // read before the last keep their index and give up the rest for text.
  doc->DropContentPast(g_heldElements, "Entity_Collection", "Collection_Index");
  // A cipher text is deciphered as the parser reads it, never held whole.
  TCipherSource source{reader, {}, {}};
  VARIANT_BOOL loaded = form == QzlForm::Cipher ? doc->loadXMLFrom(TCipherSource::Read, &source)
                                                : doc->load(_variant_t(path.str()));
  if (form == QzlForm::Cipher && (loaded != VARIANT_TRUE || !reader.AtEnd()) && source.Invalid()) {
    ReportInvalidModelFile(path);  // damaged past what the parser read
    return false;
  }
  if (loaded != VARIANT_TRUE) {
    // A damaged cipher deciphers to broken text: the parser's reason about
    // text the user never saw would not help; its limit does.
    IXMLDOMParseErrorPtr error = doc->GetparseError();
    if (form == QzlForm::Cipher && error->GeterrorCode() != MSXML2::kTextTooLong)
      ReportInvalidModelFile(path);
    else
      AfxMessageBox(error->Getreason(), MB_OK);
    return false;
  }

  IXMLDOMElementPtr root = doc->GetdocumentElement();
  if (!root) return false;
  IXMLDOMNodePtr entityTable = root->selectSingleNode(L"Entity_Table");
  if (!entityTable || !ReadEntityTable(entityTable)) return false;
  IXMLDOMNodePtr floorTable = root->selectSingleNode(L"Floor_Table");
  if (!floorTable || !ReadFloorTable(floorTable)) return false;
  if (collectionsNamed_ == 0) {
    acutPrintf(L"\n文件 %s 的楼层表没有指向任何可读的实体集合!", path.GetString());
    return false;
  }
  return true;
}

void CXMLDOMFile::GetFloorRecords(std::vector<FloorRecord>& records) const { records = floors_; }

CString CXMLDOMFile::SkippedReport() const {
  int total = 0;
  CString parts;
  for (int i = 0; i < static_cast<int>(XmlSkipReason::Count); ++i) {
    if (skipped_[i] == 0) continue;
    total += skipped_[i];
    if (!parts.IsEmpty()) parts += L"，";
    parts.AppendFormat(L"%s %d 个", kSkipWords[i], skipped_[i]);
  }
  if (total == 0) return CString();
  CString line;
  line.Format(L"\n未重建的对象 %d 个：%s。", total, parts.GetString());
  return line;
}

bool CXMLDOMFile::ReadEntityTable(const IXMLDOMNodePtr& node) {
  if (!NameIs(node, L"Entity_Table")) return false;
  IXMLDOMNodeListPtr list = node->selectNodes(L"Entity_Collection");
  if (!list) return false;
  for (LONG i = 0; i < list->Getlength(); ++i) ReadEntityCollection(list->Getitem(i));
  return true;
}

bool CXMLDOMFile::ReadEntityCollection(const IXMLDOMNodePtr& node) {
  if (!NameIs(node, L"Entity_Collection")) return false;
  IXMLDOMNodePtr indexNode = node->selectSingleNode(L"Collection_Index");
  if (!indexNode) return false;
  int index = _wtoi(indexNode->Gettext());
  std::string text;
  if (node->GetdroppedXml(text)) {  // parsed again when a floor asks for it
    if (collections_.emplace(index, std::vector<IXMLDOMNodePtr>()).second)
      collectionTexts_.emplace(index, std::move(text));
    return true;
  }
  IXMLDOMNodeListPtr list = node->selectNodes(L"Content");
  if (!list) return false;
  std::vector<IXMLDOMNodePtr> contents;
  for (LONG i = 0; i < list->Getlength(); ++i) {
    IXMLDOMNodePtr content = list->Getitem(i);
    if (content->GetnodeName() == _bstr_t(L"Content")) contents.push_back(content);
  }
  collections_.emplace(index, std::move(contents));  // a repeated index keeps the first
  return true;
}

bool CXMLDOMFile::ReadFloorTable(const IXMLDOMNodePtr& node) {
  if (!NameIs(node, L"Floor_Table")) return false;
  IXMLDOMNodeListPtr list = node->selectNodes(L"Floor");
  if (!list) return false;
  for (LONG i = 0; i < list->Getlength(); ++i) ReadFloor(list->Getitem(i), static_cast<int>(i) + 1);
  FixupImportedEntities(*this);
  return true;
}

void CXMLDOMFile::ReadFloor(const IXMLDOMNodePtr& node, int ordinal) {
  if (!NameIs(node, L"Floor")) return;
  IXMLDOMNodePtr numberNode = node->selectSingleNode(L"Floor_Num");
  // The floor as the user knows it: its number, else its place in the table.
  CString label;
  if (numberNode) {
    CString text(numberNode->Gettext().str());
    text.Trim();
    label.Format(L"楼层 %s", text.GetString());
  } else {
    label.Format(L"第%d个楼层", ordinal);
  }
  IXMLDOMNodeListPtr list = node->selectNodes(L"Entities_Index");
  if (!list) return;
  std::vector<int> indexes;
  std::vector<double> offsets;
  std::set<int> indexSet;
  for (LONG i = 0; i < list->Getlength(); ++i) {
    IXMLDOMNodePtr item = list->Getitem(i);
    int index = _wtoi(item->Gettext());
    indexes.push_back(index);
    indexSet.insert(index);
    offsets.push_back(_wtof(GetXmlAttribute(item, L"Dispersion")));
  }
  if (indexes.empty()) {
    acutPrintf(L"\n%s 没有实体集合索引(Entities_Index), 该楼层未导入。", label.GetString());
    return;
  }
  // The elevation moves nothing: the floors are laid out side by side.
  if (!node->selectSingleNode(L"Floor_Elevation")) {
    acutPrintf(L"\n%s 缺少楼层标高(Floor_Elevation), 该楼层未导入。", label.GetString());
    return;
  }
  if (!numberNode) {
    acutPrintf(L"\n%s 缺少层号(Floor_Num), 该楼层未导入。", label.GetString());
    return;
  }
  int number = _wtoi(numberNode->Gettext());

  if (FloorRecord* same = FindFloorRecord(indexSet)) {
    same->floorNumbers.insert(number);
    return;
  }

  // Made in place and gathered into directly: a copy of a set copies every
  // entity of it. Nothing adds a record while the floor is read.
  FloorRecord& record = floors_.emplace_back();
  record.entities.IncludeBegin();
  for (size_t i = 0; i < indexes.size(); ++i) {
    auto collection = collections_.find(indexes[i]);
    if (collection == collections_.end()) {
      acutPrintf(L"\n%s 的实体集合 %d 不存在, 其实体未导入。", label.GetString(), indexes[i]);
      continue;
    }
    ++collectionsNamed_;
    for (const IXMLDOMNodePtr& content : Contents(collection->first, collection->second))
      ReadCollectionEntities(content, offsets[i]);
  }
  record.entities.IncludeEnd();

  record.floorNumbers.insert(number);
  record.collectionIndexes = indexSet;
  if (IXMLDOMNodePtr heightNode = node->selectSingleNode(L"Floor_Height"))
    record.height = static_cast<double>(_wtoi(heightNode->Gettext()));
}

const std::vector<IXMLDOMNodePtr>& CXMLDOMFile::Contents(int index, const std::vector<IXMLDOMNodePtr>& held) {
  auto text = collectionTexts_.find(index);
  if (text == collectionTexts_.end()) return held;
  if (parsed_ && parsedIndex_ == index) return parsedContents_;
  parsedContents_.clear();  // one collection's tree at a time
  parsed_ = nullptr;
  IXMLDOMDocument2Ptr doc = CreateDocument();
  if (!doc) return parsedContents_;
  doc->Putasync(VARIANT_FALSE);
  doc->PutvalidateOnParse(VARIANT_TRUE);
  struct Bytes {
    const std::string& text;
    size_t at = 0;
    static int Read(void* self, char* out, int size) {
      auto* b = static_cast<Bytes*>(self);
      const size_t n = std::min(b->text.size() - b->at, static_cast<size_t>(size));
      std::memcpy(out, b->text.data() + b->at, n);
      b->at += n;
      return static_cast<int>(n);
    }
  } bytes{text->second};
  IXMLDOMElementPtr root;
  if (doc->loadXMLFrom(Bytes::Read, &bytes) == VARIANT_TRUE) root = doc->GetdocumentElement();
  if (IXMLDOMNodeListPtr list = root ? root->selectNodes(L"Content") : nullptr)
    for (LONG i = 0; i < list->Getlength(); ++i) {
      IXMLDOMNodePtr content = list->Getitem(i);
      if (content->GetnodeName() == _bstr_t(L"Content")) parsedContents_.push_back(content);
    }
  parsed_ = doc;
  parsedIndex_ = index;
  return parsedContents_;
}

FloorRecord* CXMLDOMFile::FindFloorRecord(const std::set<int>& indexes) {
  for (FloorRecord& record : floors_)
    if (record.collectionIndexes == indexes) return &record;
  return nullptr;
}

void CXMLDOMFile::ReadCollectionEntities(const IXMLDOMNodePtr& content, double z) {
  CXmlEntityBuilder builder;
  std::vector<int> related;
  std::vector<AcDbObjectId> added;  // the element's entities
  for (IXMLDOMNodePtr child = content->GetfirstChild(); child; child = child->GetnextSibling()) {
    if (child->GetnodeType() != MSXML2::NODE_ELEMENT) continue;
    const MSXML2::XmlNodeView view = child->View();
    view.NextSibling().Prefetch(kPrefetchedBytes);
    if (!std::isfinite(z)) {  // the collection's offset would carry into every entity
      ++skipped_[static_cast<int>(XmlSkipReason::NotFinite)];
      continue;
    }
    // GetnodeName's text, from the tree's own for a name without a prefix.
    CString name(view.Prefix().empty() ? win::WideFromUtf8(view.Name()) : child->GetnodeName().str());
    TakeXmlNonFinite();
    XmlEntityList entities = BuildEntitiesFromXml(builder, name, child, related, z);
    XmlSkipReason reason = XmlSkipReason::NothingBuilt;
    bool noted = builder.TakeSkip(reason);
    bool drawn = builder.TakeDrawn();
    if (TakeXmlNonFinite()) {  // nothing not finite may reach the drawing
      ++skipped_[static_cast<int>(XmlSkipReason::NotFinite)];
      continue;
    }
    if (entities.empty()) {
      if (!drawn) ++skipped_[static_cast<int>(noted ? reason : XmlSkipReason::NothingBuilt)];
      continue;
    }
    int objectId = -1;
    if (!GetXmlNodeInt(child, L"./Object_ID", objectId)) objectId = -1;
    // Extents are known once the entities are in the drawing.
    // Each is measured while still open from being added.
    added.clear();
    bool finite = true;
    bool railOrWell = false;  // looked at while open, not opened again to be recorded
    for (std::unique_ptr<AcDbEntity>& entity : entities) {
      AcDbEntity* e = entity.release();
      AcDbObjectId id = QrnExport::AddToCurrentSpace(e, false, false);
      if (id.isNull()) {
        delete e;
        continue;
      }
      if (finite) finite = ExtentsFinite(*e);
      if (!mayHoldRailOrWell_ && !railOrWell) railOrWell = IsRailOrWell(e);
      e->close();
      added.push_back(id);
    }
    if (!finite) {
      for (const AcDbObjectId& id : added) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForWrite) != Acad::eOk) continue;
        e->erase();
        e->close();
      }
      ++skipped_[static_cast<int>(XmlSkipReason::NotFinite)];
      continue;
    }
    if (objectId != -1 && !added.empty()) {
      if (railOrWell) mayHoldRailOrWell_ = true;
      for (const AcDbObjectId& id : added) RecordEntityId(objectId, id, related);
    }
  }
}

void CXMLDOMFile::RecordEntity(int objectId, AcDbObjectId id, const std::vector<int>& related) {
  if (!mayHoldRailOrWell_) {  // one that cannot be looked at may be one
    AcDbObject* object = nullptr;
    if (acdbOpenObject(object, id, AcDb::kForRead) != Acad::eOk) {
      mayHoldRailOrWell_ = true;
    } else {
      mayHoldRailOrWell_ = IsRailOrWell(object);
      object->close();
    }
  }
  RecordEntityId(objectId, id, related);
}

void CXMLDOMFile::RecordEntityId(int objectId, AcDbObjectId id, const std::vector<int>& related) {
  // The element's last entity; a later element with this id wins. Ids
  // mostly come in ascending order: those go in at the map's end.
  if (objectIds_.empty() || objectIds_.rbegin()->first < objectId)
    objectIds_.emplace_hint(objectIds_.end(), objectId, id);
  else
    objectIds_[objectId] = id;
  if (!related.empty()) relatedIds_.emplace(objectId, related);
}
