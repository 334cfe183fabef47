// TImportXml through the console host, as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "import/xml_dom_file.h"
#include "import_fixture.h"
#include "kernel/dbarch.h"
#include "kernel/dbfloorrect.h"
#include "support/host_run.h"
#include "win/path.h"
#include "win/wstr.h"

using namespace importtest;

namespace {
// Drives the TImportXml command through the console host and judges it by what a user gets: the
// transcript, the exit code and the drawing saved afterwards. Apart from the cancel test, a test
// writes a model file into a temporary profile, hands the host a script whose lines are the
// command and its answers, and searches the transcript for exact text. Put returns the C:\in path
// that a script names, while ReadSaved opens the same directory by its real path. DamagedCipher
// works the same way with enciphered files, on the shared ImportTest fixture.
class ImportCommand : public ::testing::Test {
 protected:
  // Writes a model file below the profile's drive c as the export writes it.
  std::string Put(const std::string& name, const std::wstring& xml) {
    // The text goes out as GBK bytes. The returned path is the one a script has to name, with
    // drives/c of the profile standing for drive C.
    profile.WriteFile("drives/c/in/" + name, win::GbkFromWide(xml));
    return "C:\\in\\" + name;
  }
  qztest::HostRun Run(const std::string& script) { return qztest::RunCadhost(profile, script); }
  // A drawing the host saved below drive c.
  void ReadSaved(const std::string& name, AcDbDatabase& db) {
    // The database here is read outside the host, so it needs the real path on disk; C:\in means
    // something to host scripts alone.
    std::wstring path = win::WideFromUtf8((profile.path() / "drives/c/in" / name).string());
    EXPECT_EQ(db.readDwgFile(path.c_str()), Acad::eOk);
  }
  // Its model space's entities of one DXF name, open for read.
  static std::vector<AcDbEntity*> EntitiesOf(AcDbDatabase& db, const wchar_t* dxfName) {
    // The caller closes each entity it gets; those of another name are closed here. A space that
    // does not open gives an empty list and an entity that does not open is passed over, so
    // compare the whole result to notice a lost one.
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
  // Floors 2 and 3 both point at collection 2, which is why they share one record named 2-3层,
  // while floor 1 has its own.
  std::wstring floors = FloorXml(1, {{1}}) + FloorXml(2, {{2}}) + FloorXml(3, {{2}});
  // QRN_BLOCK is the object whose name is not recognised and QRN_WELL the one that yields no
  // entity. Together they make the 2 objects of the report below, one under each reason.
  std::wstring collections =
      CollectionXml(1, WallXml(0, 0, 0, 1000) + L"<QRN_BLOCK/><QRN_WELL/>") + CollectionXml(2, WallXml(0, 0, 0, 2000));
  auto run = Run("TImportXml\n" + Put("m.xml", DocumentXml(floors, collections)) + "\nSAVEAS\nC:\\in\\out.dxf\n");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  // Searched for as one piece, so the order of the messages is fixed as well as their wording.
  const std::string expected =
      "\n实体创建完成！\n未重建的对象 2 个：名称无法识别 1 个，未生成实体 1 个。\n楼层布局完成！"
      "\n正在构建构件关系，实体较多时可能需要较长时间，请耐心等待!\n";
  EXPECT_NE(run.transcript.find(expected), std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("[打开文件 支持文件(*.xml,*.qzl)]"), std::string::npos) << run.transcript;

  // Two records (floor 1; floors 2 and 3), the second 3000 + 10000 along +X.
  AcDbDatabase db(false, true);
  ReadSaved("out.dxf", db);
  // Both walls start at x 0 in their own collections, so the values read back show the layout
  // alone. The vector also fixes the order of the walls in model space.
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
  // An empty line and an Esc at the file prompt both have to end the command quietly.
  for (const char* answer : {"\n", "<esc>\n"}) {
    auto run = Run(std::string("TImportXml\n") + answer);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.transcript.find("实体创建完成"), std::string::npos);
    EXPECT_EQ(run.transcript.find("[MessageBox]"), std::string::npos);
  }
}

TEST_F(ImportCommand, FailuresSayWhy) {
  // The document breaks off inside Floor_Table, so it is not well formed and the parser has
  // something to report.
  std::string bad = Put("bad.xml", L"<?xml version=\"1.0\" encoding=\"GB2312\"?><Quorlen_obj_data><Floor_Table>");
  auto run = Run("TImportXml\n" + bad + "\n");
  // The parser's reason, then the command's own message.
  size_t reason = run.transcript.find("[MessageBox] ");
  size_t failed = run.transcript.find("[MessageBox] 载入文件 C:\\in\\bad.xml 失败!");
  ASSERT_NE(reason, std::string::npos) << run.transcript;
  ASSERT_NE(failed, std::string::npos) << run.transcript;
  // The first search finds whichever box comes first. If the command's own message were the only
  // one, both positions would be equal and this strict comparison would fail.
  EXPECT_LT(reason, failed);
  EXPECT_EQ(run.transcript.find("实体创建完成"), std::string::npos);

  // The content is well formed and the name ends in .txt, so there is no parser reason to show:
  // one box, the command's own.
  std::string txt = Put("m.txt", DocumentXml(FloorXml(1, {{1}}), CollectionXml(1, WallXml(0, 0, 0, 1))));
  run = Run("TImportXml\n" + txt + "\n");
  EXPECT_EQ(qztest::CountOf(run.transcript, "[MessageBox]"), 1u) << run.transcript;
  EXPECT_NE(run.transcript.find("载入文件 C:\\in\\m.txt 失败!"), std::string::npos);

  // The floor points at collection 4 and the document has just collection 1. The text under the
  // .qzl name is plain XML, and getting as far as the floor table shows that it was read as such.
  std::string orphan = Put("o.qzl", DocumentXml(FloorXml(1, {{4}}), CollectionXml(1, WallXml(0, 0, 0, 1))));
  run = Run("TImportXml\n" + orphan + "\n");
  EXPECT_NE(run.transcript.find("楼层表没有指向任何可读的实体集合"), std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("载入文件 C:\\in\\o.qzl 失败!"), std::string::npos);
}

namespace {
// Each floor the import leaves out is named with the reason; the others
// are built.
TEST_F(ImportCommand, SkippedFloorsAreNamedWithTheirReason) {
  const std::wstring elevation = L"<Floor_Elevation> 0.000 </Floor_Elevation>";
  // Floor 2 lacks its index, floor 3 its elevation, and the fourth its number, so the message
  // calls it by its position. Floor 5 names collections 2 and 9, of which 9 does not exist, and
  // floor 6 names just the missing 8.
  const std::wstring floors =
      FloorXml(1, {{1}}) + L"<Floor><Floor_Num> 2 </Floor_Num>" + elevation + L"</Floor>" +
      L"<Floor><Entities_Index> 1 </Entities_Index><Floor_Num> 3 </Floor_Num></Floor>" +
      L"<Floor><Entities_Index> 2 </Entities_Index>" + elevation + L"</Floor>" + FloorXml(5, {{2}, {9}}) +
      FloorXml(6, {{8}});
  const std::wstring collections = CollectionXml(1, WallXml(0, 0, 0, 1000)) + CollectionXml(2, WallXml(0, 0, 0, 2000));
  auto run = Run("TImportXml\n" + Put("m.xml", DocumentXml(floors, collections)) + "\n");
  const std::string& t = run.transcript;
  for (const char* line : {"\n楼层 2 没有实体集合索引(Entities_Index), 该楼层未导入。",
                           "\n楼层 3 缺少楼层标高(Floor_Elevation), 该楼层未导入。",
                           "\n第4个楼层 缺少层号(Floor_Num), 该楼层未导入。",
                           "\n楼层 5 的实体集合 9 不存在, 其实体未导入。",
                           "\n楼层 6 的实体集合 8 不存在, 其实体未导入。"})
    EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
  // The five lines above share this ending, so the count shows that no further floor was reported.
  EXPECT_EQ(qztest::CountOf(t, "未导入。"), 5u) << t;
  EXPECT_NE(t.find("\n实体创建完成！"), std::string::npos) << t;
}

// A damaged enciphered file: the import and __DecryptQZL say the same,
// and neither shows the parser's reason about the deciphered text nor
// writes a deciphered file.
class DamagedCipher : public ImportTest {};

TEST_F(DamagedCipher, EveryReaderGivesTheSameMessage) {
  const std::wstring xml = DocumentXml(FloorXml(1, {{1}}), CollectionXml(1, WallXml(0, 0, 0, 1000)));
  WriteCipher("good.qzl", xml);
  const std::string good = profile.ReadFile("drives/c/in/good.qzl");
  ASSERT_GT(good.size(), 16u);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"odd", good.substr(0, good.size() - 1)},             // cut inside a unit
      {"cut", good.substr(0, good.size() - 8)},             // deciphers to a cut-off document
      {"foreign", good.substr(0, 6) + "  " + good.substr(8)},  // bytes no cipher has
      {"empty", ""},
  };
  std::string script;
  for (const Case& c : cases) {
    WriteBytes(std::string(c.name) + ".qzl", c.bytes);
    script += std::string("TImportXml\nC:\\in\\") + c.name + ".qzl\n__DecryptQZL\nC:\\in\\" + c.name + ".qzl\n";
  }
  // Enciphered text that is no document at all.
  WriteCipher("text.qzl", L"just some words");
  script += "TImportXml\nC:\\in\\text.qzl\n__DecryptQZL\nC:\\in\\text.qzl\n";
  auto run = qztest::RunCadhost(profile, script);
  const std::string& t = run.transcript;
  for (const std::string name : {"odd", "cut", "foreign", "empty", "text"}) {
    SCOPED_TRACE(name);
    const std::string path = "C:\\in\\" + name + ".qzl";
    EXPECT_EQ(qztest::CountOf(t, "\n文件 " + path + " 不是有效的模型文件!"), 2u) << t;
    EXPECT_NE(t.find("[MessageBox] 载入文件 " + path + " 失败!"), std::string::npos) << t;
    EXPECT_FALSE(std::filesystem::exists(profile.path() / "drives/c/in" / (name + ".xml")));
  }
  EXPECT_EQ(qztest::CountOf(t, "[MessageBox]"), 5u) << "no parser reason box\n" << t;
  EXPECT_EQ(t.find("实体创建完成"), std::string::npos);
}
// A file saved as UTF-8 with its mark keeps its GB2312 declaration: the
// mark decides. A text longer than the parser takes is refused by name, in
// either form.
TEST_F(DamagedCipher, MarkedFilesReadByTheMarkAndTheTextLimitIsSaid) {
  const std::wstring wall = WallXml(0, 0, 0, 1000, L"<LAYER>墙体层</LAYER>");
  WriteBytes("marked.xml", "\xEF\xBB\xBF" + win::Utf8FromWide(DocumentXml(FloorXml(1, {{1}}), CollectionXml(1, wall))));
  const std::wstring huge =
      DocumentXml(FloorXml(1, {{1}}), CollectionXml(1, WallXml(0, 0, 0, 1000, L"<Note>" + std::wstring(10000001, L'x') + L"</Note>")));
  WritePlain("huge.xml", huge);
  WriteCipher("huge.qzl", huge);
  auto run = qztest::RunCadhost(profile, "TImportXml\nC:\\in\\marked.xml\nTImportXml\nC:\\in\\huge.xml\n"
                                         "TImportXml\nC:\\in\\huge.qzl\n");
  const std::string& t = run.transcript;
  EXPECT_EQ(qztest::CountOf(t, "实体创建完成"), 1u) << t;
  EXPECT_EQ(qztest::CountOf(t, "[MessageBox] 文件中有一段文本超过 10 MB 的上限，未读取。"), 2u) << t;
  for (const char* name : {"huge.xml", "huge.qzl"})
    EXPECT_NE(t.find(std::string("[MessageBox] 载入文件 C:\\in\\") + name + " 失败!"), std::string::npos) << t;
  EXPECT_EQ(t.find("不是有效的模型文件"), std::string::npos) << t;
}
// A cipher text is deciphered as the parser reads it: damage after the
// first pieces read (and a text that stops parsing before the damage) is
// still told as a damaged file, nothing built.
TEST_F(DamagedCipher, DamageLateInALargeFileIsTheSameMessage) {
  std::wstring walls;
  for (int i = 0; walls.size() < (size_t{3} << 18); ++i) walls += WallXml(i * 4000.0, 0, 0, (i + 1) * 1000);
  WriteCipher("late.qzl", DocumentXml(FloorXml(1, {{1}}), CollectionXml(1, walls)));
  std::string bytes = profile.ReadFile("drives/c/in/late.qzl");
  ASSERT_GT(bytes.size(), size_t{3} << 20);
  bytes[bytes.size() - 4096] = ' ';
  WriteBytes("late.qzl", bytes);
  WriteCipher("early.qzl", L"<a></b>" + walls);
  bytes = profile.ReadFile("drives/c/in/early.qzl");
  bytes[bytes.size() - 4096] = ' ';
  WriteBytes("early.qzl", bytes);
  auto run = qztest::RunCadhost(profile, "TImportXml\nC:\\in\\late.qzl\nTImportXml\nC:\\in\\early.qzl\n");
  const std::string& t = run.transcript;
  for (const char* name : {"late", "early"})
    EXPECT_EQ(qztest::CountOf(t, std::string("\n文件 C:\\in\\") + name + ".qzl 不是有效的模型文件!"), 1u) << t;
  EXPECT_EQ(qztest::CountOf(t, "[MessageBox]"), 2u) << "no parser reason box\n" << t;
  EXPECT_EQ(t.find("实体创建完成"), std::string::npos) << t;
}
// A project whose collections, but the last, give up their tree while the
// file is read (a low bound of elements held) builds the same drawing, and
// says the same, as one held whole: the sample's export, whose floor 1 also
// names the axis-grid collection written last.
TEST_F(ImportTest, CollectionsReadAgainFromTheirTextBuildTheSameDrawing) {
  const std::string sample = std::string(QZ_SOURCE_DIR) + "/tests/golden/sample/Tower.xml";
  std::ifstream in(sample, std::ios::binary);
  WriteBytes("Tower.xml", std::string(std::istreambuf_iterator<char>(in), {}));
  auto import = [&](size_t held, const std::string& saved) {
    AcDbDatabase drawing(true, false);
    acdbHostApplicationServices()->setWorkingDatabase(&drawing);
    console.out.clear();
    CXMLDOMFile::SetHeldElements(held);
    CXMLDOMFile reader;
    EXPECT_TRUE(reader.Open(Win("Tower.xml")));
    CXMLDOMFile::SetHeldElements(1000000);
    std::vector<FloorRecord> floors;
    reader.GetFloorRecords(floors);
    std::string records;
    for (const FloorRecord& f : floors)
      records += std::to_string(f.entities.Length()) + "/" + std::to_string(f.floorNumbers.size()) + "/" +
                 std::to_string(f.height) + " ";
    const std::wstring path = win::WidePath((profile.path() / saved).string());
    EXPECT_EQ(drawing.saveAs(path.c_str()), Acad::eOk);
    acdbHostApplicationServices()->setWorkingDatabase(db);
    return records + "\n" + win::Utf8FromWide(console.out) + "\n" + profile.ReadFile(saved);
  };
  const std::string whole = import(1000000, "whole.dxf");
  const std::string pieces = import(0, "pieces.dxf");
  EXPECT_GT(whole.size(), 20000u);
  EXPECT_TRUE(whole == pieces) << whole.substr(0, 400) << "\n---\n" << pieces.substr(0, 400);
}
}  // namespace
