#pragma once
// A drawing built in the test, edited by a command in the console host and
// read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/gcc_restrict.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "support/host_run.h"
#include "win/path.h"
#include "win/wstr.h"

namespace qztest {

class EditDrawing : public ::testing::Test {
 protected:
  static constexpr const wchar_t* kPath = L"C:\\work\\edit.dwg";

  void SetUp() override {
    win::SetProfileFolder(profile.path().string());
    std::filesystem::create_directories(profile.path() / "drives" / "c" / "work");
    db = std::make_unique<AcDbDatabase>(true, true);
  }

  // Appends to model space; the entity's handle as a script pick ("#2F").
  std::string Add(AcDbEntity* entity, const wchar_t* layer = nullptr) {
    if (layer) entity->setLayer(layer);
    AcDbBlockTableRecord* ms = nullptr;
    acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite);
    AcDbObjectId id;
    ms->appendAcDbEntity(id, entity);
    entity->close();
    ms->close();
    QZ_RESTRICT_FALSE_POSITIVE_BEGIN
    return "#" + win::Utf8FromWide(id.handle().text());
    QZ_RESTRICT_FALSE_POSITIVE_END
  }
  std::string AddLine(double x0, double y0, double x1, double y1, const wchar_t* layer = nullptr) {
    return Add(new AcDbLine(AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y1, 0)), layer);
  }

  void AddLayer(const wchar_t* name, bool locked) {
    AcDbLayerTable* table = nullptr;
    db->getLayerTable(table, AcDb::kForWrite);
    auto* layer = new AcDbLayerTableRecord();
    layer->setName(name);
    layer->setIsLocked(locked);
    table->add(layer);
    layer->close();
    table->close();
  }

  // A group of the members (script picks); anonymous when the name starts with "*".
  void AddGroup(const wchar_t* name, const std::vector<std::string>& members) {
    AcDbDictionary* groups = nullptr;
    db->getGroupDictionary(groups, AcDb::kForWrite);
    auto* group = new AcDbGroup(L"", true);
    AcDbObjectId id;
    groups->setAt(name, group, id);
    groups->close();
    for (const auto& m : members) group->append(Id(db.get(), m));
    group->close();
  }

  // Saves the drawing, runs the script on it (".QSAVE" appended) and reads
  // the saved drawing back into `saved`.
  HostRun Run(const std::string& script) {
    EXPECT_EQ(db->saveAs(kPath), Acad::eOk);
    HostRun run = RunCadhost(profile, script + ".QSAVE\n", {"/i", win::MapPath(kPath)});
    saved = std::make_unique<AcDbDatabase>(false, true);
    EXPECT_EQ(saved->readDwgFile(kPath), Acad::eOk);
    return run;
  }

  static AcDbObjectId Id(AcDbDatabase* in, const std::string& pick) {
    AcDbHandle h(win::WideFromUtf8(pick.substr(1)).c_str());
    return AcDbObjectId(in, h.value());
  }
  // An object of the saved drawing by its pick; null when gone or erased.
  template <class T>
  T* Saved(const std::string& pick) const {
    AcDbObject* o = saved->objectAt(Id(saved.get(), pick).value());
    return o && !o->isErased() ? T::cast(o) : nullptr;
  }

  // Groups of the saved drawing by name, each with its members' picks.
  std::vector<std::pair<std::wstring, std::vector<std::string>>> SavedGroups() const {
    std::vector<std::pair<std::wstring, std::vector<std::string>>> out;
    auto* dict = AcDbDictionary::cast(saved->objectAt(saved->groupDictionaryId().value()));
    if (!dict) return out;
    std::unique_ptr<AcDbDictionaryIterator> it(dict->newIterator());
    for (; !it->done(); it->next()) {
      auto* g = AcDbGroup::cast(saved->objectAt(it->objectId().value()));
      if (!g || g->isErased()) continue;
      AcDbObjectIdArray ids;
      g->allEntityIds(ids);
      std::vector<std::string> picks;
      QZ_RESTRICT_FALSE_POSITIVE_BEGIN
      for (const auto& id : ids) picks.push_back("#" + win::Utf8FromWide(id.handle().text()));
      QZ_RESTRICT_FALSE_POSITIVE_END
      out.emplace_back(it->name(), picks);
    }
    return out;
  }

  // Model-space entities of the saved drawing of a class.
  template <class T>
  std::vector<T*> SavedOfClass() const {
    std::vector<T*> out;
    auto* ms = AcDbBlockTableRecord::cast(saved->objectAt(saved->modelSpaceId().value()));
    for (const auto& id : ms->entityIds())
      if (auto* e = T::cast(saved->objectAt(id.value()))) out.push_back(e);
    return out;
  }

  TempProfile profile;
  std::unique_ptr<AcDbDatabase> db;
  std::unique_ptr<AcDbDatabase> saved;
};

}  // namespace qztest
