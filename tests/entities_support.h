#pragma once
// Drawings for the building-entity tests: a working database of their
// own, entities appended to model space, files saved and read back, and a
// console that keeps what the command line was told.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "win/console.h"
#include "win/msxml.h"
#include "win/wstr.h"

namespace qztest {

class TempFolder {
 public:
  TempFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("qzentities-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::wstring File(const std::string& name) const { return win::WideFromUtf8((path_ / name).string()); }
  // The folder with a trailing separator.
  std::wstring Folder() const { return win::WideFromUtf8(path_.string() + "/"); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Keeps the command-line output while it lives.
class CapturedConsole : public win::UserConsole {
 public:
  CapturedConsole() : previous_(&win::Console()) { win::SetConsole(this); }
  ~CapturedConsole() override { win::SetConsole(previous_); }
  void Write(std::wstring_view text) override { text_ += text; }
  std::optional<std::wstring> ReadLine() override { return std::nullopt; }
  const std::wstring& Text() const { return text_; }

 private:
  win::UserConsole* previous_;
  std::wstring text_;
};

// A drawing that is the working database while it lives.
class Drawing {
 public:
  Drawing() : db_(std::make_unique<AcDbDatabase>(true, false)) {
    previous_ = acdbHostApplicationServices()->workingDatabase();
    acdbHostApplicationServices()->setWorkingDatabase(db_.get());
  }
  ~Drawing() { acdbHostApplicationServices()->setWorkingDatabase(previous_); }
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;
  AcDbDatabase* db() const { return db_.get(); }

  // Appends to model space (or the named block, made when missing).
  AcDbObjectId Add(AcDbEntity* entity, const wchar_t* block = nullptr) {
    AcDbObjectId spaceId = block ? Block(block) : db_->modelSpaceId();
    AcDbBlockTableRecord* space = nullptr;
    AcDbObjectId id;
    if (acdbOpenObject(space, spaceId, AcDb::kForWrite) != Acad::eOk) return id;
    if (space->appendAcDbEntity(id, entity) == Acad::eOk) entity->close();
    space->close();
    return id;
  }
  AcDbObjectId Block(const wchar_t* name) {
    AcDbBlockTable* table = nullptr;
    db_->getBlockTable(table, AcDb::kForWrite);
    AcDbObjectId id;
    if (table->getAt(name, id) != Acad::eOk) {
      auto* record = new AcDbBlockTableRecord();
      record->setName(name);
      table->add(id, record);
      record->close();
    }
    table->close();
    return id;
  }
  // An external reference block to `path` and a reference to it.
  AcDbObjectId AddXref(const wchar_t* name, const std::wstring& path, const AcGeMatrix3d& placement) {
    AcDbObjectId record = Block(name);
    AcDbBlockTableRecord* r = nullptr;
    if (acdbOpenObject(r, record, AcDb::kForWrite) == Acad::eOk) {
      r->setPathName(path.c_str());
      r->setXrefStatus(AcDb::kXrfResolved);
      r->close();
    }
    auto* reference = new AcDbBlockReference(AcGePoint3d(), record);
    reference->setBlockTransform(placement);
    return Add(reference);
  }
  AcDbObjectId Layer(const wchar_t* name, int color = 7) {
    AcDbLayerTable* table = nullptr;
    db_->getLayerTable(table, AcDb::kForWrite);
    AcDbObjectId id;
    if (table->getAt(name, id) != Acad::eOk) {
      auto* layer = new AcDbLayerTableRecord();
      layer->setName(name);
      layer->setColorIndex(color);
      table->add(id, layer);
      layer->close();
    }
    table->close();
    return id;
  }
  bool SaveAs(const std::wstring& path) const { return db_->saveAs(path.c_str()) == Acad::eOk; }

 private:
  std::unique_ptr<AcDbDatabase> db_;
  AcDbDatabase* previous_ = nullptr;
};

// A side database read from a file; null when it does not read.
inline std::unique_ptr<AcDbDatabase> ReadDrawing(const std::wstring& path) {
  auto db = std::make_unique<AcDbDatabase>(false, true);
  if (db->readDwgFile(path.c_str()) != Acad::eOk) return nullptr;
  return db;
}

// The entities of a database's model space in order.
inline std::vector<AcDbObjectId> ModelSpaceIds(AcDbDatabase* db) {
  AcDbBlockTableRecord* ms = nullptr;
  std::vector<AcDbObjectId> ids;
  if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return ids;
  ids = ms->entityIds();
  ms->close();
  return ids;
}

// An element text loaded as a document; its root element.
inline IXMLDOMElementPtr LoadElement(const std::wstring& xml) {
  IXMLDOMDocument2Ptr doc;
  doc.CreateInstance(CLSID_DOMDocument60);
  doc->Putasync(VARIANT_FALSE);
  if (doc->loadXML(xml.c_str()) != VARIANT_TRUE) return nullptr;
  return doc->GetdocumentElement();
}

// The text at a path below an element; "<absent>" when nothing is there.
inline std::wstring TextAt(const IXMLDOMElementPtr& element, const wchar_t* path) {
  IXMLDOMNodePtr node = element->selectSingleNode(path);
  return node ? std::wstring(node->Gettext().str()) : std::wstring(L"<absent>");
}

}  // namespace qztest
