// The export commands through the console host: the selection export of
// TGetXml (pick, A, Enter into the dialog, Esc), the project export of the
// sample project by IExportXml and TGetPrjXml, element by element, and the
// ways they fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "kernel/entity.h"
#include "support/host_run.h"
#include "support/xml_query.h"
#include "win/path.h"
#include "win/wstr.h"

namespace fs = std::filesystem;
using qztest::CountOf;
using qztest::HostRun;
using qztest::ModelXml;
using qztest::RunCadhost;
using qztest::TempProfile;
using Strings = std::vector<std::string>;

namespace {

// A profile whose drive D: holds a copy of the sample project.
class ExportCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    sample_ = qztest::CopySampleProject(profile_);
  }
  fs::path File(const std::string& name) const { return sample_ / name; }
  void WriteProject(const std::string& name, const std::string& text) const {
    std::ofstream(File(name), std::ios::binary) << text;
  }
  std::string Bytes(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Gbk(const std::string& name) const { return win::Utf8FromWide(win::WideFromGbk(Bytes(name))); }
  HostRun Run(const std::string& script, std::vector<std::string> args = {}) const {
    HostRun run = RunCadhost(profile_, script, args);
    EXPECT_EQ(run.exitCode, 0) << run.errors << run.transcript;
    return run;
  }
  // Handles (hex) of the entities of a sample drawing with these DXF names.
  Strings Handles(const std::string& drawing, const std::wstring& dxfName) const {
    InitKernelClasses();
    Strings out;
    AcDbDatabase db(false, true);
    if (db.readDwgFile(win::WidePath(File(drawing).string()).c_str()) != Acad::eOk) return out;
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead) != Acad::eOk) return out;
    for (const AcDbObjectId& id : ms->entityIds()) {
      AcDbEntity* e = nullptr;
      if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
      if (dxfName == e->isA()->dxfName()) out.push_back(win::Utf8FromWide(id.handle().text()));
      e->close();
    }
    ms->close();
    return out;
  }

  TempProfile profile_;
  fs::path sample_;
};

Strings Ids(size_t from, size_t to) {
  Strings out;
  for (size_t i = from; i <= to; ++i) out.push_back(std::to_string(i * 1000));
  return out;
}

TEST_F(ExportCommands, SelectionExportByPickAllDialogAndEsc) {
  const Strings walls = Handles("F1.dwg", L"QRN_WALL");
  ASSERT_EQ(walls.size(), 7u);  // the outer four, the low partition, the stair core's two
  const Strings labels = Handles("F1.dwg", L"QRN_AXIS_LABEL");
  const Strings lines = Handles("F1.dwg", L"LINE");
  ASSERT_EQ(labels.size(), 1u);
  ASSERT_FALSE(lines.empty());
  // The outer south wall, the low partition, the label set and the first axis.
  const std::string picks = "#" + walls[0] + " #" + walls[4] + " #" + labels[0] + "\n#" + lines[0] + "\n\n";
  HostRun run = Run("TGetXml\n" + picks +
                        "1000,2000\nD:/Sample/pick.qzl\n@click 退出\n__DecryptQZL\nD:/Sample/pick.qzl\n"
                        "TGetXml\nA\n\nD:/Sample/all.qzl\n@click 退出\n"
                        "TGetXml\nA\n\n\n@click 退出\n"
                        "TGetXml\nA\n\nD:/NoSuchFolder/x.qzl\n"
                        "TGetXml\n<esc>\n"
                        "(IExportXml \"D:/Sample/Tower.zpr\" \"D:/Sample/Tower-lisp.qzl\")\n"
                        "TGetXml\n\n@click 数据检查\n@click 导出\n@click 退出\n"
                        "__DecryptQZL\nD:/Sample/all.qzl\n",
                    {"/i", File("F1.dwg").string()});
  const std::string& t = run.transcript;
  // The default output file is the remembered one after the first export.
  EXPECT_NE(t.find("请选择楼层对齐点<坐标原点>: 1000,2000"), std::string::npos) << t;
  EXPECT_NE(t.find("[请指定导出文件目录及名称:] 文件名 <d:\\导出模型.qzl>: D:/Sample/pick.qzl"), std::string::npos);
  EXPECT_NE(t.find("文件名 <D:/Sample/pick.qzl>: D:/Sample/all.qzl"), std::string::npos) << t;
  EXPECT_NE(t.find("文件名 <D:/Sample/all.qzl>: \n"), std::string::npos) << t;
  EXPECT_EQ(CountOf(t, "[ShellExecute open D:/Sample/]"), 3u) << t;
  EXPECT_NE(t.find("无法创建文件 D:/NoSuchFolder/x.qzl, XML文件创建失败!"), std::string::npos) << t;
  EXPECT_NE(t.find("<选择工程>:*取消*"), std::string::npos);
  // Enter opens the dialog on the open project; its export button writes
  // the project file and closes it.
  EXPECT_NE(t.find("[对话框 岚峤模型导出到QZL]\n  1026 组合框: Tower"), std::string::npos) << t;
  EXPECT_NE(t.find("[关闭 岚峤模型导出到QZL]"), std::string::npos);
  EXPECT_TRUE(fs::exists(File("Tower.qzl")));

  ModelXml pick(File("pick.xml"));
  ASSERT_TRUE(pick.ok());
  EXPECT_EQ(pick.Texts("//Project_name/@comment"), Strings{"11"});
  EXPECT_EQ(pick.Texts("//Floor/Floor_Num"), Strings{"1"});
  EXPECT_EQ(pick.Texts("//Floor/Floor_Height"), Strings{"3000.000"});
  EXPECT_EQ(pick.Texts("//Floor/Floor_Elevation"), Strings{"0.000"});
  EXPECT_EQ(pick.Texts("//Entity_Collection/Collection_Index"), Strings{"1"});
  // Moved by the alignment point; a selection never raises walls.
  EXPECT_EQ(pick.Texts("//QRN_WALL/Baseline/Start_point"),
            (Strings{"-1000.000000,-2000.000000,0.000000", "7000.000000,-2000.000000,0.000000"}));
  EXPECT_EQ(pick.Texts("//QRN_WALL/Height/Net_height"), (Strings{"3000.000000", "2900.000000"}));
  // The picked label set labels the picked axis after the same move.
  EXPECT_EQ(pick.Texts("//QRN_AXIS_CURVE/Label"), Strings{"1"});
  EXPECT_EQ(pick.Texts("//QRN_AXIS_CURVE/Position/Start_Point"), Strings{"-1000.000000,-3500.000000,0.000000"});
  EXPECT_EQ(pick.Texts("//Object_ID"), Ids(1, 3));

  // A: every entity of the drawing, at the origin.
  ModelXml all(File("all.xml"));
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all.Count("//QRN_WALL"), 7u);
  EXPECT_EQ(all.Texts("//QRN_AXIS_CURVE/Label"), (Strings{"1", "2", "3", "A", "B", "C"}));
  EXPECT_EQ(all.Texts("//QRN_WALL/Baseline/Start_point")[0], "0.000000,0.000000,0.000000");
  EXPECT_EQ(all.Texts("//Content/@name"),
            (Strings{"岚峤建筑专业对象", "岚峤轴网信息", "岚峤电气专业对象", "岚峤图块"}));
  EXPECT_EQ(all.Texts("//QRN_BLOCK_LIGHT/Center_point"), Strings{"4000.000,6000.000,3000.000"});
  // The cable laid from the switch to the light.
  EXPECT_EQ(all.Texts("//QRN_CABLELAY/CableNo"), Strings{"W1"});
  EXPECT_EQ(all.Texts("//Object_ID"), Ids(1, 33));  // with the two dimensions
}

TEST_F(ExportCommands, ProjectExportOfTheSampleElementByElement) {
  HostRun run = Run(
      "(IExportXml \"D:/Sample/Tower.zpr\" \"D:/Sample/Tower-lisp.qzl\")\n"
      "(IExportXml \"D:/Sample/Tower.zpr\" \"D:/Sample/Plain.XML\")\n"
      "TGetPrjXml\n\n__DecryptQZL\nD:/Sample/Tower.qzl\n__DecryptQZL\nD:/Sample/Plain.XML\n");
  const std::string& t = run.transcript;
  EXPECT_EQ(CountOf(t, "\n正在导出xml...\n导出成功！"), 2u) << t;
  EXPECT_NE(t.find("\n正在导出XML...'\nXML导出成功!"), std::string::npos) << t;

  // Every output is enciphered, one named .xml too; its deciphered text
  // goes beside it, as that of TGetPrjXml's file does.
  EXPECT_NE(Bytes("Tower-lisp.qzl").rfind("<?xml", 0), 0u);
  EXPECT_EQ(Bytes("Tower-lisp.qzl"), Bytes("Tower.qzl"));
  EXPECT_EQ(Bytes("Plain.XML"), Bytes("Tower.qzl"));
  EXPECT_EQ(t.find("已是XML文件"), std::string::npos) << t;

  for (const char* name : {"Tower.xml", "Plain.XML.xml"}) {
    SCOPED_TRACE(name);
    ModelXml x(File(name));
    ASSERT_TRUE(x.ok());
    EXPECT_EQ(x.Texts("//Project_name/@comment"), Strings{"tower"});
    EXPECT_EQ(x.Texts("//Floor/Floor_Num"), (Strings{"-1", "1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(x.Texts("//Floor/Floor_Elevation"),
              (Strings{"-3000.000", "0.000", "3000.000", "6300.000", "9600.000", "12900.000", "16200.000"}));
    EXPECT_EQ(x.Texts("//Floor/Floor_Height"),
              (Strings{"3000.000", "3000.000", "3300.000", "3300.000", "3300.000", "3300.000", "3000.000"}));
    // Floors 2-5 share the third item's collection; floor 1 also names
    // the axis-grid collection.
    EXPECT_EQ(x.Texts("//Floor/Entities_Index"), (Strings{"1", "2", "5", "3", "3", "3", "3", "4"}));
    EXPECT_EQ(x.Texts("//Floor[Floor_Num=' 1 ']/Entities_Index"), (Strings{"2", "5"}));
    EXPECT_EQ(x.Texts("//Entity_Collection/Collection_Index"), (Strings{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(x.Texts("//Entity_Collection[Collection_Index='2']/Content/@name"),
              (Strings{"岚峤建筑专业对象", "岚峤电气专业对象", "岚峤图块"}));
    // Axis curves only in the axis-grid collection, one block per floor
    // drawing that has axes.
    EXPECT_EQ(x.Count("//Entity_Collection[Collection_Index!='5']//QRN_AXIS_CURVE"), 0u);
    EXPECT_EQ(x.Texts("//Entity_Collection[Collection_Index='5']/Content/@name"),
              (Strings(4, "岚峤轴网信息")));
    EXPECT_EQ(x.Texts("//Entity_Collection[Collection_Index='5']/Content[1]/QRN_AXIS_CURVE/Label"),
              (Strings{"1", "2", "3", "A", "B"}));
    // The low ground-floor partition is raised to the floor height.
    EXPECT_EQ(x.Texts("//Entity_Collection[Collection_Index='2']//QRN_WALL/Height/Net_height"),
              Strings(7, "3000.000000"));
    // The top floor is the frame of its drawing, moved to its base point.
    EXPECT_EQ(x.Texts("//Entity_Collection[Collection_Index='4']//QRN_WALL/Baseline/Start_point")[0],
              "2000.000000,2000.000000,0.000000");
    EXPECT_EQ(x.Texts("//Entity_Collection[Collection_Index='4']//Room_Name1"), Strings{"机房"});
    // The plant room's ventilation and heating in their own category.
    EXPECT_EQ(x.Count("//Entity_Collection[Collection_Index='4']/Content[@name='岚峤暖通专业对象']/*"), 14u);
    EXPECT_EQ(x.Texts("//QRN_BLOCK_LIGHT/Center_point"),
              (Strings{"6000.000,6000.000,3000.000", "4000.000,6000.000,3000.000", "6000.000,6000.000,3300.000"}));
    EXPECT_EQ(x.Texts("//QRN_BLOCK_SWITCH/Center_point"), Strings{"7700.000,1000.000,1200.000"});
    EXPECT_EQ(x.Texts("//QRN_BLOCK_SOCKET/Center_point"),
              (Strings{"12000.000,300.000,300.000", "10000.000,3000.000,300.000"}));
    EXPECT_EQ(x.Texts("//QRN_BLOCK/@name"), (Strings{"沙发", "餐桌", "床"}));
    // Ids renumbered over the whole document.
    const Strings ids = x.Texts("//Content/*/Object_ID");
    EXPECT_EQ(ids, Ids(1, ids.size()));
    // With the basement's four columns and the plant room; each axis once
    // (the basement's and floors 2-5's grids are five axes of the ground
    // floor's).
    EXPECT_EQ(ids.size(), 95u);
    EXPECT_EQ(x.Count("//QRN_AXIS_CURVE"), 13u);
  }
}

TEST_F(ExportCommands, ExportedXmlIsWellFormedForAnIndependentReader) {
  Run("(IExportXml \"D:/Sample/Tower.zpr\" \"D:/Sample/Tower.qzl\")\n__DecryptQZL\nD:/Sample/Tower.qzl\n");
  ASSERT_TRUE(fs::exists(File("Tower.xml")));
  // The reader is one of the build's packages (scripts/install-deps): its absence is a failure.
  ASSERT_EQ(std::system("command -v xmllint >/dev/null 2>&1"), 0) << "xmllint is not installed";
  const std::string cmd = "xmllint --noout '" + File("Tower.xml").string() + "' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST_F(ExportCommands, KeysInTextOrderFirstItemWinsAndNoFloorOneNamesNoAxisGrid) {
  // 2 twice (the check fails, the project stays open), 10 after 2 in the
  // table but before it as text, a floor whose drawing is missing.
  WriteProject("Odd.zpr",
               "[工程]\n版本=1\n\n[楼层1]\n层号=2\n层高=3000\n图纸=F1.dwg\n\n[楼层2]\n层号=10\n层高=2800\n图纸=F2-5.dwg\n"
               "\n[楼层3]\n层号=2\n层高=3500\n图纸=B1.dwg\n\n[楼层4]\n层号=3\n层高=3000\n图纸=Missing.dwg\n");
  HostRun run = Run("(IExportXml \"D:/Sample/Odd.zpr\" \"D:/Sample/odd.qzl\")\nTGetPrjXml\n\n__DecryptQZL\nD:/Sample/Odd.qzl\n");
  const std::string& t = run.transcript;
  // The failing check: report beside the output name, no model file.
  EXPECT_NE(t.find("[MessageBox] 工程文件有误具体情况请查看文件D:/Sample/odd.chk"), std::string::npos) << t;
  EXPECT_EQ(Gbk("odd.chk"), "缺少层号3对应的标准层文件D:/Sample/Missing.dwg！\r\n");
  EXPECT_FALSE(fs::exists(File("odd.qzl")));
  EXPECT_EQ(t.find("导出成功！"), std::string::npos);
  // The unreadable drawing is named and the file said to be incomplete.
  EXPECT_NE(t.find("楼层 3 的图纸 D:/Sample/Missing.dwg 无法读取, 该楼层未导出。"), std::string::npos) << t;
  EXPECT_NE(t.find("XML文件 D:/Sample/Odd.qzl 不完整: 楼层 3 的图纸无法读取, 其实体未导出!"), std::string::npos);
  EXPECT_EQ(t.find("XML导出成功!"), std::string::npos);

  ModelXml x(File("Odd.xml"));
  ASSERT_TRUE(x.ok());
  EXPECT_EQ(x.Texts("//Project_name/@comment"), Strings{"odd"});
  EXPECT_EQ(x.Texts("//Floor/Floor_Num"), (Strings{"2", "3", "10"}));
  EXPECT_EQ(x.Texts("//Floor/Entities_Index"), (Strings{"1", "4", "2"}));
  EXPECT_EQ(x.Texts("//Floor/Floor_Elevation"), (Strings{"0.000", "3000.000", "6000.000"}));
  EXPECT_EQ(x.Texts("//Floor/Floor_Height"), (Strings{"3000.000", "3000.000", "2800.000"}));
  // "10" < "2" < "3": collection 2 first; floor 3's is left out; the
  // axis grid after the largest index, named by no floor.
  EXPECT_EQ(x.Texts("//Entity_Collection/Collection_Index"), (Strings{"2", "1", "5"}));
  // Only the first item of floor 2 (F1.dwg, with its curtain wall) is exported.
  EXPECT_EQ(x.Count("//QRN_CURTAIN_WALL"), 1u);
  EXPECT_EQ(x.Texts("//Entity_Collection[Collection_Index='1']//Room_Name1"), (Strings{"大堂", "堃门厅"}));
}

// Floor items the export cannot take are named, both by the check before
// the Lisp export and by TGetPrjXml, which runs no check; neither says
// success, and a project left with no floor writes no file.
TEST_F(ExportCommands, UnreadableDuplicateAndMissingFloorsAreNamed) {
  struct Case {
    std::string name;
    std::string floors;  // [楼层n] sections
    std::string report;  // the check's report
    Strings printed;     // by TGetPrjXml
    bool written;        // whether TGetPrjXml writes a model file
  } cases[] = {
      {"Texts",
       "[楼层1]\n层号=1\n层高=3000\n图纸=F1.dwg\n[楼层2]\n层号=abc\n层高=3000\n图纸=B1.dwg\n"
       "[楼层3]\n层号=\n层高=3000\n图纸=B1.dwg\n[楼层4]\n层号=２\n层高=3000\n图纸=B1.dwg\n"
       "[楼层5]\n层号=-1--3\n层高=3000\n图纸=B1.dwg\n[楼层6]\n层号=1234567890\n层高=3000\n图纸=B1.dwg\n",
       "层号“abc”，“”，“２”，“-1--3”，“1234567890”无法识别！\r\n",
       {"楼层 abc 的层号无法识别, 该楼层未导出。", "楼层  的层号无法识别, 该楼层未导出。",
        "楼层 ２ 的层号无法识别, 该楼层未导出。", "楼层 -1--3 的层号无法识别, 该楼层未导出。",
        "楼层 1234567890 的层号无法识别, 该楼层未导出。",
        "XML文件 D:/Sample/Texts.qzl 不完整: 楼层 abc，，２，-1--3，1234567890 的层号无法识别或重复!"},
       true},
      {"Twice",
       "[楼层1]\n层号=1-2\n层高=3000\n图纸=F1.dwg\n[楼层2]\n层号=2\n层高=3000\n图纸=B1.dwg\n"
       "[楼层3]\n层号=1-2\n层高=3000\n图纸=B1.dwg\n",
       "层号1，2出现重复定义！\r\n层号2（B1.dwg）中的层号2与前面的楼层重复！\r\n"
       "层号1-2（B1.dwg）中的层号1，2与前面的楼层重复！\r\n",
       {"楼层 2 的层号 2 与前面的楼层重复, 重复的层未按该楼层导出。",
        "楼层 1-2 的层号 1，2 与前面的楼层重复, 重复的层未按该楼层导出。", "XML文件 D:/Sample/Twice.qzl 不完整: 楼层 2，1-2 的层号无法识别或重复!"},
       true},
      {"NoNumber", "[楼层1]\n层号=一层\n层高=3000\n图纸=F1.dwg\n", "层号“一层”无法识别！\r\n",
       {"楼层 一层 的层号无法识别, 该楼层未导出。", "工程没有可导出的楼层, XML文件未创建!"}, false},
      {"NoFloor", "", "无法获取楼层信息！\r\n", {"工程没有可导出的楼层, XML文件未创建!"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteProject(c.name + ".zpr", "[工程]\n版本=1\n" + c.floors);
    const std::string zpr = "D:/Sample/" + c.name + ".zpr";
    HostRun run = Run("(IExportXml \"" + zpr + "\" \"D:/Sample/" + c.name + "-lisp.qzl\")\nTGetPrjXml\n\n");
    const std::string& t = run.transcript;
    EXPECT_FALSE(fs::exists(File(c.name + "-lisp.qzl")));
    EXPECT_EQ(t.find("导出成功"), std::string::npos) << t;
    if (!c.report.empty()) { EXPECT_EQ(Gbk(c.name + "-lisp.chk"), c.report); }
    for (const std::string& line : c.printed) EXPECT_NE(t.find("\n" + line), std::string::npos) << line << "\n" << t;
    EXPECT_EQ(fs::exists(File(c.name + ".qzl")), c.written);
  }
  // The unreadable items' drawing (B1) is not exported under any floor.
  Run("__DecryptQZL\nD:/Sample/Texts.qzl\n");
  ModelXml x(File("Texts.xml"));
  ASSERT_TRUE(x.ok());
  EXPECT_EQ(x.Texts("//Floor/Floor_Num"), Strings{"1"});
  // Floor 1's collection and the axis grid after it, nothing of the others.
  EXPECT_EQ(x.Texts("//Entity_Collection/Collection_Index"), (Strings{"1", "2"}));
  EXPECT_EQ(x.Texts("//Entity_Collection[Collection_Index='2']/Content/@name"), Strings{"岚峤轴网信息"});
}

TEST_F(ExportCommands, LispArgumentsAndNoOpenProject) {
  WriteProject("Bad.zpr", "[工程]\n版本=1\n\n[楼层1]\n层号=1\n层高=abc\n图纸=F1.dwg\n");
  HostRun run = Run("TGetPrjXml\n(IExportXml)\n(IExportXml 1 \"b.qzl\")\n(IExportXml \"a.zpr\")\n"
                    "(IExportXml \"a.zpr\" nil)\n(IExportXml \"D:/Sample/None.zpr\" \"D:/Sample/x.qzl\")\n"
                    "(IExportXml \"D:/Sample/Bad.zpr\" \"D:/Sample/x.qzl\")\n");
  const std::string& t = run.transcript;
  EXPECT_NE(t.find("命令: TGetPrjXml\n请打开当前工程文件!"), std::string::npos) << t;
  EXPECT_NE(t.find("(IExportXml)\n无法获取参数信息!"), std::string::npos) << t;
  EXPECT_EQ(CountOf(t, "无法获得工程名或xml文件名!"), 3u) << t;
  EXPECT_NE(t.find("无法打开工程文件 D:/Sample/None.zpr! (文件无法读取)"), std::string::npos) << t;
  EXPECT_NE(t.find("无法打开工程文件 D:/Sample/Bad.zpr! (第6行: "), std::string::npos) << t;  // the reason is given
  EXPECT_FALSE(fs::exists(File("x.qzl")));
}

TEST_F(ExportCommands, FailedPostProcessingIsNoSuccess) {
  std::string settings = profile_.ReadFile("settings.ini");
  settings.replace(settings.find("Key=16381"), 9, "Key=4");
  profile_.WriteFile("settings.ini", settings);
  HostRun run = Run("(IExportXml \"D:/Sample/Tower.zpr\" \"D:/Sample/Tower.qzl\")\nTGetPrjXml\n");
  const std::string& t = run.transcript;
  EXPECT_EQ(CountOf(t, "后处理失败"), 2u) << t;
  EXPECT_EQ(t.find("导出成功！"), std::string::npos) << t;
  EXPECT_EQ(t.find("XML导出成功!"), std::string::npos) << t;
}

// Each sample floor opened with /i in a new process and exported whole
// (TGetXml A): every entity the drawing holds, counted by its DXF name by a
// reader we did not write, is in the model file; the drawing saved again
// keeps every CLASS record it was read with.
TEST_F(ExportCommands, EachFloorOpenedWithIKeepsEveryEntity) {
  std::string py;
  for (const char* candidate : {"/usr/bin/python3", "python3"})
    if (py.empty() && std::system((std::string(candidate) + " -c 'import ezdxf' >/dev/null 2>&1").c_str()) == 0)
      py = candidate;
  ASSERT_FALSE(py.empty()) << "python3 with ezdxf is needed (scripts/install-deps)";
  const fs::path check = File("check.py");
  std::ofstream(check) << R"(import sys, re, collections, ezdxf
drawing, saved, xml = sys.argv[1:4]
doc = ezdxf.readfile(drawing)
text = open(xml, encoding="gbk").read()
tags = collections.Counter(re.findall(r"<(QRN_[A-Z0-9_]+)[ >/]", text))
# What the model export writes under other names, or leaves to other exports.
other = {"QRN_AXIS_LABEL": "labels of the axes' elements", "QRN_RECTSTAIR": "PDMS only",
         "QRN_PARALSTAIR": "PDMS only", "QRN_CORNERSTAIR": "PDMS only", "QRN_DBLMULSTAIR": "PDMS only",
         "QRN_SCISSORSTAIR": "PDMS only", "QRN_CROSSSTAIR": "PDMS only", "QRN_TRIANGLESTAIR": "PDMS only",
         "QRN_RCCORNERSTAIR": "PDMS only", "QRN_MULTISTAIR": "PDMS only"}
want = collections.Counter()
for e in doc.modelspace():
    name = e.dxftype()
    layer = e.dxf.layer if name in ("LINE", "ARC", "LWPOLYLINE") else ""
    if name in other: continue
    elif name in ("LINE", "ARC") and layer == "AXIS": want["QRN_AXIS_CURVE"] += 1
    elif name == "INSERT": want["QRN_BLOCK*"] += 1
    elif name == "LWPOLYLINE" and layer in ("CABLELAY", "E-CABLE-LEAD"): want["QRN_CABLELAY"] = 1
    elif name.startswith("QRN_"): want[name] += 1
    else: print("not known to the test:", name, "on", layer)
tags["QRN_BLOCK*"] = sum(n for t, n in tags.items() if t.startswith("QRN_BLOCK"))
for name, n in sorted(want.items()):
    if tags[name] != n: print(f"{name}: {n} in the drawing, {tags[name]} in the model file")
    else: print("kept", name, n)
names = lambda d: sorted(c.dxf.name for c in d.classes)
if names(doc) != names(ezdxf.readfile(saved)):
    print("CLASS records:", names(doc), "saved as", names(ezdxf.readfile(saved)))
)";
  const struct {
    const char* floor;
    Strings kinds;  // among those checked
  } floors[] = {
      {"B1", {"QRN_PIPE 2", "QRN_EQUIPMENTKVB 2", "QRN_WELL 1", "QRN_CABLETRY 2", "QRN_EFITTING 1", "QRN_COLUMN 4"}},
      {"F1", {"QRN_OPENING 3", "QRN_CURTAIN_WALL 1", "QRN_DIMENSION2 2", "QRN_CABLELAY 1", "QRN_BLOCK* 4"}},
      {"F2-5", {"QRN_SLAB 1", "QRN_VERTSLAB 1", "QRN_AXIS_CURVE 7"}},
      {"Top", {"QRN_DBHVACDUCT 5", "QRN_DBHFITTING 5", "QRN_DBHEQUIPMENT 2", "QRN_RADIATOR 2", "QRN_SLOPEROOF 1"}},
  };
  for (const auto& f : floors) {
    const std::string name = f.floor;
    HostRun run = Run("TGetXml\nA\n\nD:/Sample/" + name + "-all.qzl\n@click 退出\n__DecryptQZL\nD:/Sample/" + name +
                          "-all.qzl\nSAVEAS\nD:/Sample/" + name + "-saved.dxf\n",
                      {"/i", File(name + ".dwg").string()});
    ASSERT_TRUE(fs::exists(File(name + "-all.xml"))) << run.transcript << run.errors;
    std::string out;
    const std::string command = py + " '" + check.string() + "' '" + File(name + ".dwg").string() + "' '" +
                                File(name + "-saved.dxf").string() + "' '" + File(name + "-all.xml").string() + "' 2>&1";
    if (FILE* p = popen(command.c_str(), "r")) {
      char buffer[4096];
      while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
      pclose(p);
    }
    std::istringstream lines(out);
    size_t kept = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("kept ", 0) == 0) ++kept;
      else ADD_FAILURE() << name << ": " << line;
    }
    EXPECT_GT(kept, 3u) << name << ": " << out;
    for (const std::string& kind : f.kinds) EXPECT_NE(out.find("kept " + kind + "\n"), std::string::npos) << name << ": " << kind << "\n" << out;
  }
}

}  // namespace

// A character that GB2312 does not hold (堃, a GBK one) is written as a
// character reference, by the selection export and by the project export
// alike: a reader of the declared encoding takes the file, and the import
// reads the character back.
TEST_F(ExportCommands, CharactersOutsideGb2312AreCharacterReferences) {
  InitKernelClasses();
  {
    AcDbDatabase db(true, false);
    AcDbDatabase* previous = acdbHostApplicationServices()->workingDatabase();
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    auto* wall = new TDbWall();
    wall->GetWallData().SetPoints(TADSGePoint3d(0, 0, 0), TADSGePoint3d(6000, 0, 0));
    wall->setLayer(InitLayer(L"墙堃", 1));
    auto* room = new TDbSpace();
    QZGePoly2D outline;
    outline.AppendNode(TADSGePoint3d(0, 0)), outline.AppendNode(TADSGePoint3d(6000, 0));
    outline.AppendNode(TADSGePoint3d(6000, 4000));
    outline.SetClosed();
    room->SetOutline(outline, TADSGePoint3d(0, 0, 1));
    room->SetName(L"堃厅");
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    for (AcDbEntity* e : std::initializer_list<AcDbEntity*>{wall, room}) {
      AcDbObjectId id;
      ms->appendAcDbEntity(id, e);
      e->close();
    }
    ms->close();
    acdbHostApplicationServices()->setWorkingDatabase(previous);
    ASSERT_EQ(db.saveAs(win::WidePath(File("kun.dwg").string()).c_str()), Acad::eOk);
  }
  WriteProject("Kun.zpr", "[工程]\n版本=1\n\n[楼层1]\n层号=1\n层高=3000\n图纸=kun.dwg\n");
  Run("TGetXml\nA\n\nD:/Sample/kun-all.qzl\n@click 退出\n__DecryptQZL\nD:/Sample/kun-all.qzl\n"
      "(IExportXml \"D:/Sample/Kun.zpr\" \"D:/Sample/kun-prj.qzl\")\n__DecryptQZL\nD:/Sample/kun-prj.qzl\n",
      {"/i", File("kun.dwg").string()});
  for (const char* name : {"kun-all.xml", "kun-prj.xml"}) {
    SCOPED_TRACE(name);
    const std::string bytes = Bytes(name);
    EXPECT_NE(bytes.find("\xC7\xBD&#22531;"), std::string::npos);  // 墙 stays GB2312
    EXPECT_NE(bytes.find(">&#22531;\xCC\xFC"), std::string::npos);  // and so does 厅
    const std::string lint = "xmllint --noout \"" + File(name).string() + "\" 2>&1";
    EXPECT_EQ(std::system(lint.c_str()), 0) << lint;
    ModelXml x(File(name));
    ASSERT_TRUE(x.ok());
    EXPECT_EQ(x.Texts("//QRN_WALL/LAYER"), Strings{"墙堃"});
    EXPECT_EQ(x.Texts("//QRN_SPACE/Room/Room_Name1"), Strings{"堃厅"});
  }
  HostRun run = Run("TImportXml\nD:/Sample/kun-prj.qzl\nTGetXml\nA\n\nD:/Sample/kun-again.qzl\n@click 退出\n"
                    "__DecryptQZL\nD:/Sample/kun-again.qzl\n");
  ModelXml again(File("kun-again.xml"));
  ASSERT_TRUE(again.ok()) << run.transcript;
  EXPECT_EQ(again.Texts("//QRN_SPACE/Room/Room_Name1"), Strings{"堃厅"});
}
