// The hand-offs of the export through the console host: the result dialog
// and the walkthrough viewer it starts, TFloor's floor update sent to the
// running viewer, the Revit hand-off of TToRevit, and the Navisworks
// commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "kernel/dbconfig.h"
#include "kernel/dbfloorrect.h"
#include "kernel/entity.h"
#include "kernel/regprop.h"
#include "samples/sample_drawings.h"
#include "support/host_run.h"
#include "support/xml_query.h"
#include "win/path.h"
#include "win/wstr.h"

namespace fs = std::filesystem;
using qztest::CountOf;
using qztest::HostRun;
using qztest::TempProfile;
using Strings = std::vector<std::string>;

namespace {

// Texts of the nodes at `xpath` in a file; "<unreadable>" when it does not parse.
Strings XPathTexts(const fs::path& file, const std::string& xpath) {
  const qztest::ModelXml xml(file);
  return xml.ok() ? xml.Texts(xpath) : Strings{"<unreadable>"};
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const char kViewer[] = "C:\\Viewer\\Viewer.exe";

class Handoffs : public ::testing::Test {
 protected:
  void SetUp() override {
    sample_ = qztest::CopySampleProject(profile_);
    profile_.WriteFile("drives/c/Viewer/Viewer.exe", "stand-in");
  }
  fs::path Support() const { return profile_.path() / "drives" / "c" / "Quorlen" / "sys"; }
  void PlainModelFiles() const { profile_.WriteFile("drives/c/Quorlen/sys/qrn.ini", "[BIM]\r\nXML=1\r\n"); }
  HostRun Run(const std::string& script, std::vector<std::string> args = {}) const {
    args.insert(args.end(), {"/l", QZ_VIEWER_MODULE});
    HostRun run = qztest::RunCadhost(profile_, script, args);
    EXPECT_EQ(run.exitCode, 0) << run.errors << run.transcript;
    return run;
  }
  // The viewer location the profile's registry holds; "<none>" without one.
  std::string Location() const {
    win::SetProfileFolder(profile_.path().string());
    TRegProperty key(L"SOFTWARE\\Quorlen", L"ZRovan");
    key.SetTopRootKey(HKEY_LOCAL_MACHINE);
    CString value;
    return key.GetValue(L"Location", value) ? win::Utf8FromWide(value.str()) : "<none>";
  }

  // Floor frames side by side, 20000 apart, each 10000 x 8000 around one
  // wall from (1000,1000) to (9000,1000) of its own; one wall outside
  // them all. The frames' handles by name.
  std::map<std::string, std::string> MakeFloors(const fs::path& file,
                                                const std::vector<std::pair<std::wstring, double>>& frames) const {
    sample::FloorDrawing drawing;
    std::map<std::string, std::string> handles;
    drawing.Wall(-9000, 1000, -1000, 1000, 3000);
    double x = 0;
    for (const auto& [name, height] : frames) {
      drawing.Wall(x + 1000, 1000, x + 9000, 1000, 3000);
      auto* frame = new TDbFloorRect();
      frame->SetLowLeft(TADSGePoint3d(x, 0, 0));
      frame->SetWidth(10000);
      frame->SetHeight(8000);
      frame->SetName(name.c_str());
      frame->SetFloorHeight(height);
      AcDbBlockTableRecord* space = nullptr;
      AcDbObjectId id;
      acdbOpenObject(space, drawing.Database()->modelSpaceId(), AcDb::kForWrite);
      space->appendAcDbEntity(id, frame);
      frame->close();
      space->close();
      handles[win::Utf8FromWide(name)] = win::Utf8FromWide(id.handle().text());
      x += 20000;
    }
    fs::create_directories(file.parent_path());
    EXPECT_TRUE(drawing.Save(win::WidePath(file.string())));
    return handles;
  }

  TempProfile profile_;
  fs::path sample_;
};

// Exports the whole drawing and starts the viewer from the result dialog.
std::string StartViewerFromDialog(const std::string& output, bool askProgram) {
  return "TGetXml\nA\n\n" + output + "\n@click 三维漫游\n" + (askProgram ? std::string(kViewer) + "\n" : "");
}

TEST_F(Handoffs, ViewerStartsFromTheDialogAndTheCommandLineAndTakesFloorUpdates) {
  const fs::path floors = profile_.path() / "drives" / "d" / "Floors" / "floors.dwg";
  auto frames = MakeFloors(floors, {{L"2-5", 3.3}});
  const std::string floorFile = "C:\\Quorlen\\sys\\floor.qzl";
  HostRun run = Run(std::string("QZVIEWER\n") + kViewer + "\n" +
                        // No viewer started yet: the file is written, nothing sent.
                        "TFloor\n#" + frames["2-5"] + "\n" + StartViewerFromDialog("D:/Floors/all.qzl", true) +
                        "TFloor\n#" + frames["2-5"] + "\n"
                        // Not a floor frame, then no pick: nothing happens.
                        "TFloor\n-5000,1000\nTFloor\n\n"
                        // The viewer closed: nothing is sent.
                        "QZVIEWEREND\nTFloor\n#" + frames["2-5"] + "\n"
                        // The command-line export starts it at once, with the known program.
                        "(IExportXml \"D:/Sample/Tower.zpr\" \"D:/Sample/x.qzl\")\nTGetPrjXml\n"
                        "TFloor\n#" + frames["2-5"] + "\n",
                    {"/i", floors.string()});
  const std::string& t = run.transcript;
  EXPECT_NE(t.find("[对话框 导出]"), std::string::npos) << t;
  EXPECT_NE(t.find("[打开文件 漫游软件(*.exe)] 文件名: C:\\Viewer\\Viewer.exe"), std::string::npos) << t;
  EXPECT_EQ(CountOf(t, "[打开文件 漫游软件(*.exe)]"), 1u) << t;
  EXPECT_NE(t.find("[CreateProcess C:\\Viewer\\Viewer.exe | D:/Floors/all.qzl | C:\\Viewer\\]"), std::string::npos)
      << t;
  EXPECT_NE(t.find("XML导出成功!\n[CreateProcess C:\\Viewer\\Viewer.exe | D:/Sample/Tower.qzl | C:\\Viewer\\]"),
            std::string::npos)
      << t;
  // Sent twice: once to the viewer the dialog started, once to the one
  // the command-line export started; never while none ran.
  EXPECT_EQ(CountOf(t, "[WM_COPYDATA " + floorFile + "]"), 2u) << t;
  EXPECT_EQ(CountOf(t, "[WM_COPYDATA"), 2u) << t;
  EXPECT_EQ(Location(), kViewer);
  EXPECT_TRUE(fs::exists(Support() / "floor.qzl"));
}

TEST_F(Handoffs, FloorRangesHeightsAndTheMovedEntities) {
  PlainModelFiles();
  const fs::path floors = profile_.path() / "drives" / "d" / "Floors" / "floors.dwg";
  auto frames = MakeFloors(floors, {{L"2-5", 3.3},
                                    {L"3层", 1000.0},
                                    {L"5-2", 3000.0},
                                    {L"-1", 3000.0},
                                    {L"1-2147483647层", 3000.0},
                                    {L"1-10001层", 3000.0},
                                    {L"地下1层", 3000.0},
                                    {L"地下2-地下1层", 2800.0}});
  struct Case {
    std::string frame;
    Strings numbers, elevations, heights;
    std::string refusal;  // when nothing is written
  } cases[] = {
      {"2-5", {"2", "3", "4", "5"}, {"0.000", "3300.000", "6600.000", "9900.000"}, Strings(4, "3300.000"), ""},
      {"3层", {"3"}, {"0.000"}, {"1000.000"}, ""},
      {"5-2", {}, {}, {}, "无法获取标准层信息!"},
      {"-1", {}, {}, {}, "无法获取标准层信息!"},
      // Ranges of more floors than a project file may name.
      {"1-2147483647层", {}, {}, {}, "楼层范围 1-2147483647层 超过 10000 层，未导出。"},
      {"1-10001层", {}, {}, {}, "楼层范围 1-10001层 超过 10000 层，未导出。"},
      // Basements as the import names their frames.
      {"地下1层", {"-1"}, {"0.000"}, {"3000.000"}, ""},
      {"地下2-地下1层", {"-2", "-1"}, {"0.000", "2800.000"}, Strings(2, "2800.000"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    fs::remove(Support() / "floor.qzl");
    HostRun run = Run("TFloor\n#" + frames[c.frame] + "\n", {"/i", floors.string()});
    if (!c.refusal.empty()) {
      EXPECT_NE(run.transcript.find(c.refusal), std::string::npos) << run.transcript;
      EXPECT_FALSE(fs::exists(Support() / "floor.qzl"));
      continue;
    }
    const fs::path file = Support() / "floor.qzl";
    EXPECT_EQ(XPathTexts(file, "//Project_name/@comment"), Strings{"Floor"});
    EXPECT_EQ(XPathTexts(file, "//Floor/Floor_Num"), c.numbers);
    EXPECT_EQ(XPathTexts(file, "//Floor/Floor_Elevation"), c.elevations);
    EXPECT_EQ(XPathTexts(file, "//Floor/Floor_Height"), c.heights);
    EXPECT_EQ(XPathTexts(file, "//Floor/Entities_Index"), Strings(c.numbers.size(), "1"));
    // Only the frame's own wall, moved by the frame's base point.
    EXPECT_EQ(XPathTexts(file, "//QRN_WALL/Baseline/Start_point"), Strings{"1000.000000,1000.000000,0.000000"});
  }
  // A floor file that cannot be written.
  fs::remove(Support() / "floor.qzl");
  fs::create_directories(Support() / "floor.qzl");
  HostRun run = Run("TFloor\n#" + frames["2-5"] + "\n", {"/i", floors.string()});
  EXPECT_NE(run.transcript.find("\n无法生成qzl文件!"), std::string::npos) << run.transcript;
}

TEST_F(Handoffs, PathsUpTo1027CharactersAreSent) {
  // The floor file's path is the support folder's + "floor.qzl"; the
  // support folder is the drawing-library folder less "dwb\" and "\sys\".
  const std::string settings = profile_.ReadFile("settings.ini");
  const fs::path floors = profile_.path() / "drives" / "d" / "Floors" / "floors.dwg";
  auto frames = MakeFloors(floors, {{L"1", 3000.0}});
  bool ask = true;
  for (size_t length : {1027u, 1028u}) {
    SCOPED_TRACE(length);
    std::string folder;  // components of 200 characters at most
    const size_t inner = length - 17;  // "C:\" + folder + "\sys\floor.qzl"
    while (folder.size() < inner) {
      if (!folder.empty()) folder += "\\";
      folder += std::string(std::min<size_t>(200, inner - folder.size()), 'a');
    }
    ASSERT_EQ(folder.size(), inner);
    std::string dwb = "C:\\" + folder + "\\dwb\\";
    std::string s = settings;
    s.replace(s.find("DwbPath=C:\\Quorlen\\dwb\\"), 23, "DwbPath=" + dwb);
    profile_.WriteFile("settings.ini", s);
    std::string linuxFolder = folder;
    std::replace(linuxFolder.begin(), linuxFolder.end(), '\\', '/');
    const fs::path support = profile_.path() / "drives" / "c" / linuxFolder / "sys";
    fs::create_directories(support);
    fs::copy_file(Support() / "getxmlcfg.ini", support / "getxmlcfg.ini", fs::copy_options::overwrite_existing);
    fs::copy_file(Support() / "qrn.ini", support / "qrn.ini", fs::copy_options::overwrite_existing);

    HostRun run = Run(std::string("QZVIEWER\n") + kViewer + "\n" + StartViewerFromDialog("D:/Floors/all.qzl", ask) +
                          "TFloor\n#" + frames["1"] + "\n",
                      {"/i", floors.string()});
    ask = false;  // the program is known from now on
    EXPECT_TRUE(fs::exists(support / "floor.qzl"));
    const std::string sent = "[WM_COPYDATA C:\\" + folder + "\\sys\\floor.qzl]";
    EXPECT_EQ(CountOf(run.transcript, sent), length <= 1027 ? 1u : 0u) << run.transcript.substr(0, 3000);
  }
}

TEST_F(Handoffs, ViewerThatDoesNotStartIsForgotten) {
  const fs::path floors = profile_.path() / "drives" / "d" / "Floors" / "floors.dwg";
  MakeFloors(floors, {{L"1", 3000.0}});
  HostRun run = Run("TGetXml\nA\n\nD:/Floors/all.qzl\n@click 三维漫游\nC:\\Nowhere\\Viewer.exe\n"
                    "TGetXml\nA\n\nD:/Floors/all.qzl\n@click 三维漫游\n\n"
                    "TGetXml\nA\n\nD:/Floors/all.qzl\n@click 退出\n",
                    {"/i", floors.string()});
  const std::string& t = run.transcript;
  EXPECT_EQ(CountOf(t, "[MessageBox] 导航软件打开失败！"), 1u) << t;
  // The location was cleared, so the next start asks again; cancelled.
  EXPECT_EQ(CountOf(t, "[打开文件 漫游软件(*.exe)]"), 2u) << t;
  EXPECT_EQ(t.find("[CreateProcess"), std::string::npos) << t;
  EXPECT_EQ(Location(), "");
}

TEST_F(Handoffs, RevitGetsTheManifestTheFileAndItsModel) {
  // Without Revit 2013 nothing is exported.
  HostRun none = Run("(IExportXml \"D:/Sample/Tower.zpr\" \"D:/Sample/x.qzl\")\nTToRevit\n\n@click 数据检查\n@click 导出\n@close\n");
  EXPECT_NE(none.transcript.find("[MessageBox] 没检测到Revit2013版本"), std::string::npos) << none.transcript;
  EXPECT_FALSE(fs::exists(sample_ / "Tower.qzl"));
  EXPECT_FALSE(fs::exists(sample_ / "Tower.rvt"));

  const fs::path addins = profile_.path() / "drives" / "c" / "ProgramData" / "Autodesk" / "Revit" / "Addins" / "2013";
  fs::create_directories(addins);
  profile_.WriteFile("drives/c/Quorlen/sys/Quorlen.rvt", "template model");
  // A project file whose extension is in capitals.
  fs::copy_file(sample_ / "Tower.zpr", sample_ / "House.ZPR");
  HostRun run = Run("(IExportXml \"D:/Sample/House.ZPR\" \"D:/Sample/x.qzl\")\nTToRevit\n\n@click 数据检查\n@click 导出\n");
  const std::string& t = run.transcript;
  EXPECT_NE(t.find("@click 导出\n[ShellExecute open D:/Sample/House.rvt]\n[关闭 岚峤模型导出到QZL]"), std::string::npos) << t;
  EXPECT_EQ(t.find("[对话框 导出]"), std::string::npos) << t;
  EXPECT_EQ(Slurp(sample_ / "House.rvt"), "template model");
  EXPECT_EQ(Slurp(sample_ / "House.ZPR"), Slurp(sample_ / "Tower.zpr"));
  ASSERT_TRUE(fs::exists(sample_ / "House.qzl"));
  EXPECT_EQ(Slurp(Support() / "revit.xml"), Slurp(sample_ / "House.qzl"));
  const std::string manifest = win::Utf8FromWide(win::WideFromGbk(Slurp(addins / "QuorlenImport.addin")));
  EXPECT_EQ(manifest,
            "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<RevitAddIns>\r\n<AddIn Type=\"Application\">\r\n"
            "<Name>导入岚峤建筑</Name>\r\n<Assembly>C:\\Quorlen\\sys\\QuorlenImport.dll</Assembly>\r\n"
            "<AddInId>6F1D3C2A-8B47-4E95-A0C3-5D27E914B68F</AddInId>\r\n"
            "<FullClassName>QuorlenImport.QzApp</FullClassName>\r\n<VendorId>ADSK</VendorId>\r\n"
            "<VendorDescription>岚峤软件</VendorDescription>\r\n</AddIn>\r\n</RevitAddIns>\r\n");

  // A second export keeps the model the user has worked on and opens it.
  {
    std::ofstream own(sample_ / "House.rvt", std::ios::binary | std::ios::trunc);
    own << "the user's own model";
  }
  HostRun again = Run("(IExportXml \"D:/Sample/House.ZPR\" \"D:/Sample/x.qzl\")\nTToRevit\n\n@click 数据检查\n@click 导出\n");
  EXPECT_NE(again.transcript.find("[ShellExecute open D:/Sample/House.rvt]"), std::string::npos) << again.transcript;
  EXPECT_EQ(Slurp(sample_ / "House.rvt"), "the user's own model");
  EXPECT_EQ(Slurp(Support() / "revit.xml"), Slurp(sample_ / "House.qzl"));
}

// A drawing of two walls with a remark field each and a line.
void MakeNavisDrawing(const fs::path& file, const std::vector<std::wstring>& remarks) {
  sample::FloorDrawing drawing;
  for (size_t i = 0; i < remarks.size(); ++i) {
    AcDbObjectId id = drawing.Wall(0, i * 1000.0, 5000, i * 1000.0, 3000);
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForWrite) == Acad::eOk) {
      TEntityBase::Cast(e)->GetXDataMap().SetAt(L"备注", remarks[i].c_str());
      e->close();
    }
  }
  auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0));
  AcDbBlockTableRecord* space = nullptr;
  acdbOpenObject(space, drawing.Database()->modelSpaceId(), AcDb::kForWrite);
  space->appendAcDbEntity(line);
  line->close();
  space->close();
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(drawing.Save(win::WidePath(file.string())));
}

TEST_F(Handoffs, NavisworksPropertyFileBesideTheDrawing) {
  const fs::path plan = profile_.path() / "drives" / "d" / "a" / "PLAN.DWG";
  MakeNavisDrawing(plan, {std::wstring(199, L'长'), std::wstring(200, L'长'), L"a \"quoted\" <b> & c"});
  Run("TTonavis\n", {"/i", plan.string()});
  const fs::path file = plan.parent_path() / "PLAN.xml";
  ASSERT_TRUE(fs::exists(file));
  const std::string text = win::Utf8FromWide(win::WideFromGbk(Slurp(file)));
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<qzbim name=\"岚峤对象BIM信息\" comment=\"", 0), 0u);
  const Strings ids = XPathTexts(file, "//qzobj/@id");
  ASSERT_EQ(ids.size(), 3u);  // the walls; the line is no building entity
  // Per wall: its four values, then its fields.
  EXPECT_EQ(XPathTexts(file, "//qzobj[1]/entinfo/@lab"), (Strings{"墙高", "左宽", "右宽", "材料", "备注"}));
  const Strings remarks = XPathTexts(file, "//entinfo[@lab='备注']/@val");
  ASSERT_EQ(remarks.size(), 3u);
  EXPECT_EQ(remarks[0], win::Utf8FromWide(std::wstring(199, L'长')));
  EXPECT_EQ(remarks[1], "");
  EXPECT_EQ(remarks[2], "a \"quoted\" <b> & c");
  EXPECT_NE(text.find("\r\n</qzobj>\r\n</qzbim>\r\n"), std::string::npos);

  // No building entity: the declaration and the empty root.
  const fs::path empty = plan.parent_path() / "empty.dwg";
  MakeNavisDrawing(empty, {});
  Run("TTonavis\n", {"/i", empty.string()});
  const std::string bare = win::Utf8FromWide(win::WideFromGbk(Slurp(plan.parent_path() / "empty.xml")));
  EXPECT_EQ(bare.substr(bare.find("\r\n") + 2).find("<qzobj"), std::string::npos);
  EXPECT_EQ(bare.substr(bare.size() - 10), "</qzbim>\r\n") << bare;

  // A property file that cannot be written.
  fs::create_directories(plan.parent_path() / "broken.xml");
  fs::copy_file(empty, plan.parent_path() / "broken.dwg");
  HostRun broken = Run("TTonavis\n", {"/i", (plan.parent_path() / "broken.dwg").string()});
  EXPECT_NE(broken.transcript.find("命令: TTonavis\nXML文件创建失败!'"), std::string::npos) << broken.transcript;
}

TEST_F(Handoffs, ProxyGraphicsOnSavesAndOffDoesNot) {
  const fs::path plan = profile_.path() / "drives" / "d" / "a" / "plan.dwg";
  MakeNavisDrawing(plan, {L"x"});
  auto modeOf = [&]() -> int {
    InitKernelClasses();
    AcDbDatabase db(false, true);
    if (db.readDwgFile(win::WidePath(plan.string()).c_str()) != Acad::eOk) return -1;
    TDbConfig* config = GetDwgGlobal(&db, AcDb::kForRead);
    if (!config) return 0;
    const int mode = static_cast<int>(config->GetModeWord());
    config->close();
    return mode;
  };
  const std::string before = Slurp(plan);
  Run("Tnvoff\n", {"/i", plan.string()});
  EXPECT_EQ(Slurp(plan), before);
  Run("Tnvon\nTnvoff\n", {"/i", plan.string()});
  EXPECT_EQ(modeOf(), 2);  // saved by Tnvon; Tnvoff's 3 was not saved
}

}  // namespace


// The basement of an imported project, updated with TFloor from its frame
// (地下1层): floor -1, its walls where the project export put them.
TEST_F(Handoffs, FloorUpdateOfAnImportedBasementStandsWhereTheProjectPutsIt) {
  PlainModelFiles();
  const std::string model = (sample_ / "m.qzl").string(), rebuilt = (sample_ / "rebuilt.dxf").string();
  Run("(IExportXml \"" + (sample_ / "Tower.zpr").string() + "\" \"" + model + "\")\nTImportXml\n" + model +
      "\nSAVEAS\n" + rebuilt + "\n");
  InitKernelClasses();
  std::string frame;
  {
    AcDbDatabase db(false, true);
    ASSERT_EQ(db.readDwgFile(win::WidePath(rebuilt).c_str()), Acad::eOk);
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead), Acad::eOk);
    for (const AcDbObjectId& id : ms->entityIds()) {
      TDbFloorRect* f = nullptr;
      if (acdbOpenObject(f, id, AcDb::kForRead) != Acad::eOk) continue;
      if (f->GetName() == L"地下1层") frame = win::Utf8FromWide(id.handle().text());
      f->close();
    }
    ms->close();
  }
  ASSERT_FALSE(frame.empty());
  Run("TFloor\n#" + frame + "\n", {"/i", rebuilt});
  const fs::path file = Support() / "floor.qzl";
  EXPECT_EQ(XPathTexts(file, "//Floor/Floor_Num"), Strings{"-1"});
  Strings updated = XPathTexts(file, "//QRN_WALL/Baseline/Start_point");
  Strings exported = XPathTexts(model, "//Entity_Collection[Collection_Index='1']//QRN_WALL/Baseline/Start_point");
  std::sort(updated.begin(), updated.end());
  std::sort(exported.begin(), exported.end());
  EXPECT_FALSE(exported.empty());
  EXPECT_EQ(updated, exported);
}
