// TImportXml through the console host, as a user runs it.
#include <gtest/gtest.h>

#include "export/model_file.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "import_fixture.h"
#include "kernel/dbarch.h"
#include "kernel/dbfloorrect.h"
#include "support/host_run.h"
#include "win/path.h"
#include "win/wstr.h"

using namespace importtest;

namespace {
class ImportCommand : public ::testing::Test {
 protected:
  // Writes a model file below the profile's drive c as the export writes it.
  std::string Put(const std::string& name, const std::wstring& xml) {
    profile.WriteFile("drives/c/in/" + name, win::GbkFromWide(xml));
    return "C:\\in\\" + name;
  }
  qztest::HostRun Run(const std::string& script) { return qztest::RunCadhost(profile, script); }
  // A drawing the host saved below drive c.
  void ReadSaved(const std::string& name, AcDbDatabase& db) {
    std::wstring path = win::WideFromUtf8((profile.path() / "drives/c/in" / name).string());
    EXPECT_EQ(db.readDwgFile(path.c_str()), Acad::eOk);
  }
  // Its model space's entities of one DXF name, open for read.
  static std::vector<AcDbEntity*> EntitiesOf(AcDbDatabase& db, const wchar_t* dxfName) {
    std::vector<AcDbEntity*> out;
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db.modelSpaceId(), AcDb::kForRead) != Acad::eOk) return out;
    std::vector<AcDbObjectId> ids = space->entityIds();
    space->close();
    for (AcDbObjectId id : ids) {
      AcDbEntity* e = nullptr;
      if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
      if (std::wstring(e->isA()->dxfName()) == dxfName)
        out.push_back(e);
      else
        e->close();
    }
    return out;
  }
  qztest::TempProfile profile;
};
}  // namespace

TEST_F(ImportCommand, ImportsLaysOutAndReports) {
  RemoveLibraryDrawing(profile, "KvbSys(00000187).dwb");  // the well builds nothing
  std::wstring floors = FloorXml(1, {{1}}) + FloorXml(2, {{2}}) + FloorXml(3, {{2}});
  std::wstring collections =
      CollectionXml(1, WallXml(0, 0, 0, 1000) + L"<QRN_BLOCK/><QRN_WELL/>") + CollectionXml(2, WallXml(0, 0, 0, 2000));
  auto run = Run("TImportXml\n" + Put("m.xml", DocumentXml(floors, collections)) + "\nSAVEAS\nC:\\in\\out.dxf\n");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  const std::string expected =
      "\n实体创建完成！\n未重建的对象 2 个：名称无法识别 1 个，未生成实体 1 个。\n楼层布局完成！"
      "\n正在构建构件关系，实体较多时可能需要较长时间，请耐心等待!\n";
  EXPECT_NE(run.transcript.find(expected), std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("[打开文件 支持文件(*.xml,*.qzl)]"), std::string::npos) << run.transcript;

  // Two records (floor 1; floors 2 and 3), the second 3000 + 10000 along +X.
  AcDbDatabase db(false, true);
  ReadSaved("out.dxf", db);
  std::vector<double> wallStarts;
  for (AcDbEntity* e : EntitiesOf(db, L"QRN_WALL")) {
    wallStarts.push_back(TDbWall::cast(e)->GetWallData().GetStartPoint().x);
    e->close();
  }
  EXPECT_EQ(wallStarts, (std::vector<double>{0.0, 13000.0}));
  std::vector<std::wstring> names;
  for (AcDbEntity* e : EntitiesOf(db, L"QRN_FLOORRECT")) {
    names.push_back(TDbFloorRect::cast(e)->GetName().str());
    e->close();
  }
  EXPECT_EQ(names, (std::vector<std::wstring>{L"1层", L"2-3层"}));
}

TEST_F(ImportCommand, CancelDoesNothing) {
  for (const char* answer : {"\n", "<esc>\n"}) {
    auto run = Run(std::string("TImportXml\n") + answer);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.transcript.find("实体创建完成"), std::string::npos);
    EXPECT_EQ(run.transcript.find("[MessageBox]"), std::string::npos);
  }
}

TEST_F(ImportCommand, FailuresSayWhy) {
  std::string bad = Put("bad.xml", L"<?xml version=\"1.0\" encoding=\"GB2312\"?><Quorlen_obj_data><Floor_Table>");
  auto run = Run("TImportXml\n" + bad + "\n");
  // The parser's reason, then the command's own message.
  size_t reason = run.transcript.find("[MessageBox] ");
  size_t failed = run.transcript.find("[MessageBox] 载入文件 C:\\in\\bad.xml 失败!");
  ASSERT_NE(reason, std::string::npos) << run.transcript;
  ASSERT_NE(failed, std::string::npos) << run.transcript;
  EXPECT_LT(reason, failed);
  EXPECT_EQ(run.transcript.find("实体创建完成"), std::string::npos);

  std::string txt = Put("m.txt", DocumentXml(FloorXml(1, {{1}}), CollectionXml(1, WallXml(0, 0, 0, 1))));
  run = Run("TImportXml\n" + txt + "\n");
  EXPECT_EQ(qztest::CountOf(run.transcript, "[MessageBox]"), 1u) << run.transcript;
  EXPECT_NE(run.transcript.find("载入文件 C:\\in\\m.txt 失败!"), std::string::npos);

  std::string orphan = Put("o.qzl", DocumentXml(FloorXml(1, {{4}}), CollectionXml(1, WallXml(0, 0, 0, 1))));
  run = Run("TImportXml\n" + orphan + "\n");
  EXPECT_NE(run.transcript.find("楼层表没有指向任何可读的实体集合"), std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("载入文件 C:\\in\\o.qzl 失败!"), std::string::npos);
}
