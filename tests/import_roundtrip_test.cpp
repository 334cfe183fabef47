// Walls and curtain walls survive export, import, save as DXF and export
// again: their elements are the same, ids aside.
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <utility>
#include <algorithm>
#include <cwchar>
#include <iterator>

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "import/xml_dom_file.h"
#include "import_fixture.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "modelfile/qzl_cipher.h"
#include "win/format.h"
#include "win/path.h"
#include "win/wstr.h"

using namespace importtest;

namespace {
namespace fs = std::filesystem;

// An element's text as the document model writes it, its ids emptied.
std::wstring WithoutIds(const CString& text) {
  IXMLDOMDocument2Ptr doc;
  doc.CreateInstance(CLSID_DOMDocument60);
  if (doc->loadXML(_bstr_t(text.str())) != VARIANT_TRUE) return L"unparsable: " + text.str();
  IXMLDOMNodeListPtr ids = doc->selectNodes(L"//Object_ID");
  for (LONG i = 0; i < ids->Getlength(); ++i) ids->Getitem(i)->Puttext(L"");
  return doc->GetdocumentElement()->Getxml().str();
}

// The element with its ids and its colour emptied, and its baseline
// as the start's y and z and the vector to the end, so that a move along X
// leaves it alike.
std::wstring AlongX(const std::wstring& element) {
  IXMLDOMDocument2Ptr doc;
  doc.CreateInstance(CLSID_DOMDocument60);
  if (doc->loadXML(_bstr_t(WithoutIds(element))) != VARIANT_TRUE) return L"unparsable: " + element;
  // The colour is the layer's, and the import's layers take the kernel's colours.
  if (IXMLDOMNodePtr color = doc->selectSingleNode(L"/*/COLOR")) color->Puttext(L"");
  // Links name elements by ids of their own file: which element each
  // names is compared by the round-trip verdict.
  IXMLDOMNodeListPtr links = doc->selectNodes(L"//Link_WinDoor/Link_ID");
  for (LONG i = 0; i < links->Getlength(); ++i) links->Getitem(i)->Puttext(L"");
  IXMLDOMNodePtr start = doc->selectSingleNode(L"//Baseline/Start_point");
  IXMLDOMNodePtr end = doc->selectSingleNode(L"//Baseline/End_point");
  if (start && end) {
    double s[3] = {0, 0, 0}, e[3] = {0, 0, 0};
    swscanf(start->Gettext(), L"%lf,%lf,%lf", &s[0], &s[1], &s[2]);
    swscanf(end->Gettext(), L"%lf,%lf,%lf", &e[0], &e[1], &e[2]);
    start->Puttext(win::Format(L"%.3f,%.3f", s[1], s[2]));
    end->Puttext(win::Format(L"%.3f,%.3f,%.3f", e[0] - s[0], e[1] - s[1], e[2] - s[2]));
  }
  return doc->GetdocumentElement()->Getxml().str();
}

// Element texts of the walls and curtain walls of a database's model space.
std::vector<std::wstring> WallElements(AcDbDatabase* db) {
  std::vector<std::wstring> out;
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return out;
  std::vector<AcDbObjectId> ids = space->entityIds();
  space->close();
  for (AcDbObjectId id : ids) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    if (TDbWall::cast(entity) || TDbCurtainWall::cast(entity))
      out.push_back(WithoutIds(TDbEntity::cast(entity)->GetXmlText(AcGeMatrix3d::kIdentity)));
    entity->close();
  }
  return out;
}

class RoundTrip : public ImportTest {
 protected:
  // Imports the file into the working drawing, then saves it as DXF and
  // reads it back: the walls' elements of both.
  void ImportSaveAndRead(const CString& path, std::vector<std::wstring>& imported, std::vector<std::wstring>& reread) {
    CXMLDOMFile reader;
    ASSERT_TRUE(reader.Open(path)) << Out();
    imported = WallElements(db);
    std::wstring dxf = win::WideFromUtf8((profile.path() / "drives/c/in/saved.dxf").string());
    ASSERT_EQ(db->saveAs(dxf.c_str()), Acad::eOk);
    AcDbDatabase side(false, true);
    ASSERT_EQ(side.readDwgFile(dxf.c_str()), Acad::eOk);
    reread = WallElements(&side);
  }
};
}  // namespace

TEST_F(RoundTrip, WallsKeepTheirElements) {
  // Walls as a drawing holds them, their elements as the export writes them.
  AcDbDatabase source(true, true);
  acdbHostApplicationServices()->setWorkingDatabase(&source);
  std::wstring elements;
  {
    auto* wall = new TDbWall();
    TWallData& d = wall->GetWallData();
    d.SetPoints(TADSGePoint3d(0, 0, 0), TADSGePoint3d(6000, 1000, 0));
    d.SetBulge(0.2);
    d.SetWidth(0, 100), d.SetWidth(1, 140), d.SetHeight(2900), d.SetStyle(60);
    d.SetInsulateOnSide(1, 1), d.SetInsulateThick(30, 1);
    wall->GetXDataMap().SetAt(L"Q77s1", L"A1");
    auto* curtain = new TDbCurtainWall();
    TWallData& c = curtain->GetWallData();
    c.SetPoints(TADSGePoint3d(0, 5000, 0), TADSGePoint3d(9000, 5000, 0));
    c.SetWidth(0, 60), c.SetWidth(1, 40), c.SetHeight(3000);
    curtain->SetColV(80), curtain->SetRowNum(2), curtain->SetColNum(3);
    curtain->GetRowHeights().Append(new double(1400));
    curtain->GetRowHeights().Append(new double(1600));
    curtain->GetColWidths().Append(new double(3000));
    wall->setLayer(InitLayer(wall->GetDefaultLayerName(), 1));
    curtain->setLayer(InitLayer(curtain->GetDefaultLayerName(), 1));
    QrnExport::AddToCurrentSpace(wall, true, false);
    QrnExport::AddToCurrentSpace(curtain, true, false);
    for (const std::wstring& e : WallElements(&source)) elements += e + L"\n";
  }
  std::vector<std::wstring> exported = WallElements(&source);
  acdbHostApplicationServices()->setWorkingDatabase(db);
  ASSERT_EQ(exported.size(), 2u);

  CString path = WritePlain("walls.xml", DocumentXml(FloorXml(1, {{1}}), CollectionXml(1, elements)));
  std::vector<std::wstring> imported, reread;
  ImportSaveAndRead(path, imported, reread);
  EXPECT_EQ(imported, exported);
  EXPECT_EQ(reread, exported);
}

// Runs the shared round-trip comparer on the two plain model files; its
// verdict line and exit status. The comparer names every field it sets
// aside and why (--set-aside lists them): ids (links are compared by the
// elements they name), colours; a room's outline and area (the export
// shrinks a room each time); a vertical slab's layer (the import sets
// none); a light's height (the drawing's export has one floor of 3000)
// and the height of the electrical blocks' matrices (the import places
// them at the height the export wrote); the axis grid once per floor (the
// project export gathers all axes into floor 1, each once, and the import
// copies them to each floor without axes).
std::pair<int, std::string> RoundTripVerdict(const fs::path& exported, const fs::path& again,
                                             const std::string& options = "--details") {
  const std::string command = "python3 \"" + (fs::path(QZ_SOURCE_DIR) / "scripts/roundtrip-verdict").string() +
                              "\" \"" + exported.string() + "\" \"" + again.string() + "\" " + options + " 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, "cannot run " + command};
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The bundled sample project exported by the module's own export, imported
// into an empty drawing and saved; the saved drawing opened with /i in a
// second process and exported again, all through the host as
// samples/roundtrip.scr and roundtrip-reopened.scr do it for
// scripts/run-sample. The layout moves each floor along +X, so the
// baselines are compared by their direction and their y and z.
TEST_F(RoundTrip, SampleProjectThroughTheHost) {
  const fs::path sample = qztest::CopySampleProject(profile);
  auto script = [](const char* name) {
    std::ifstream in(fs::path(QZ_SOURCE_DIR) / "samples" / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  ASSERT_FALSE(script("roundtrip.scr").empty());
  auto run = qztest::RunCadhost(profile, script("roundtrip.scr"));
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // An export that writes nothing fails here: there is nothing to carry back.
  ASSERT_TRUE(fs::exists(sample / "Tower-export.qzl")) << run.transcript << run.errors;
  ASSERT_GT(fs::file_size(sample / "Tower-export.qzl"), 0u) << run.transcript;
  ASSERT_NE(run.transcript.find("实体创建完成"), std::string::npos) << run.transcript;
  EXPECT_EQ(run.transcript.find("未生成实体"), std::string::npos) << run.transcript;

  CString xml;
  const CString qzl = win::WidePath((sample / "Tower-export.qzl").string()).c_str();
  QzlForm form = ReadModelFile(qzl, xml);
  ASSERT_TRUE(form == QzlForm::Cipher || form == QzlForm::PlainXml);
  IXMLDOMDocument2Ptr doc;
  doc.CreateInstance(CLSID_DOMDocument60);
  ASSERT_EQ(form == QzlForm::Cipher ? doc->loadXML(_bstr_t(xml.str())) : doc->load(_variant_t(qzl.str())),
            VARIANT_TRUE);
  // Each collection is built once: the file's walls come back one for one
  // in the saved drawing.
  std::vector<std::wstring> exported;
  for (const wchar_t* path : {L"//QRN_WALL", L"//QRN_CURTAIN_WALL"}) {
    IXMLDOMNodeListPtr list = doc->selectNodes(path);
    for (LONG i = 0; i < list->Getlength(); ++i)
      exported.push_back(AlongX(list->Getitem(i)->Getxml().str()));
  }
  ASSERT_FALSE(exported.empty());
  AcDbDatabase saved(false, true);
  std::wstring dxf = win::WideFromUtf8((sample / "Tower-rebuilt.dxf").string());
  ASSERT_EQ(saved.readDwgFile(dxf.c_str()), Acad::eOk);
  std::vector<std::wstring> reread;
  for (const std::wstring& e : WallElements(&saved)) reread.push_back(AlongX(e));
  std::sort(exported.begin(), exported.end());
  std::sort(reread.begin(), reread.end());
  EXPECT_EQ(reread.size(), exported.size());
  std::vector<std::wstring> missing, extra;
  std::set_difference(exported.begin(), exported.end(), reread.begin(), reread.end(), std::back_inserter(missing));
  std::set_difference(reread.begin(), reread.end(), exported.begin(), exported.end(), std::back_inserter(extra));
  for (const std::wstring& e : missing) ADD_FAILURE() << "not rebuilt: " << win::Utf8FromWide(e);
  for (const std::wstring& e : extra) ADD_FAILURE() << "not in the file: " << win::Utf8FromWide(e);

  // Every kind the import rebuilds comes back, element for element, from
  // the saved drawing opened again in a new process.
  ASSERT_FALSE(script("roundtrip-reopened.scr").empty());
  auto again = qztest::RunCadhost(profile, script("roundtrip-reopened.scr"), {"/i", (sample / "Tower-rebuilt.dxf").string()});
  ASSERT_EQ(again.exitCode, 0) << again.errors;
  ASSERT_TRUE(fs::exists(sample / "Tower-again.xml")) << again.transcript << again.errors;
  auto [status, verdict] = RoundTripVerdict(sample / "Tower-export.xml", sample / "Tower-again.xml");
  EXPECT_EQ(status, 0) << verdict;
  EXPECT_NE(verdict.find("round trip: kept"), std::string::npos) << verdict;
  for (const char* kind : {"QRN_WALL ", "QRN_OPENING ", "QRN_CORNER_WINDOW ", "QRN_COLUMN ", "QRN_LINESTAIR ",
                           "QRN_ARCSTAIR ", "QRN_ASCENT ", "QRN_HANDRAIL ", "QRN_SLAB ", "QRN_VERTSLAB ",
                           "QRN_SLOPEROOF ", "QRN_CURTAIN_WALL ", "QRN_SPACE ", "QRN_AXIS_CURVE ",
                           "QRN_BLOCK_LIGHT ", "QRN_BLOCK_SWITCH ", "QRN_BLOCK_SOCKET ", "QRN_PIPE ",
                           "QRN_EQUIPMENTKVB ", "QRN_WELL ", "QRN_CABLETRY ", "QRN_EFITTING ", "QRN_DBHVACDUCT ",
                           "QRN_DBHFITTING ", "QRN_DBHEQUIPMENT ", "QRN_RADIATOR ", "QRN_DIMENSION2 "})
    EXPECT_NE(verdict.find(kind), std::string::npos) << kind << "missing from the verdict: " << verdict;
}

// The comparer behind the verdict: a move along X is the layout's, any
// other change, a lost element or an import that built nothing is named.
TEST_F(RoundTrip, VerdictNamesWhatDiffers) {
  auto write = [&](const char* name, const std::string& content) {
    const fs::path path = profile.path() / name;
    std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Quorlen_obj_data>"
                                          << "<Entity_Table><Entity_Collection><Content>" << content
                                          << "</Content></Entity_Collection></Entity_Table></Quorlen_obj_data>";
    return path;
  };
  auto wall = [](double x, double height, int id) {
    return "<QRN_WALL><Baseline><Start_point>" + std::to_string(x) + ",0,0</Start_point><End_point>" +
           std::to_string(x + 6000) + ",0,0</End_point></Baseline><Height>" + std::to_string(height) +
           "</Height><Object_ID>" + std::to_string(id) + "</Object_ID></QRN_WALL>";
  };
  const std::string pipe = "<QRN_PIPE><Position><Start_point1>0,0,2800</Start_point1></Position></QRN_PIPE>";
  const fs::path exported = write("a.xml", wall(0, 3000, 1000) + pipe + "<QRN_BLOCK/>");
  struct Case {
    std::string again;
    std::string log;
    int status;
    std::string says;
  } cases[] = {
      {wall(40500, 3000, 7000) + pipe, "", 0, "round trip: kept 2 kinds, 2 elements"},
      {wall(40500, 3100, 7000) + pipe, "", 1, "DIFFERS: QRN_WALL 1 differ of 1"},
      {wall(40500, 3000, 7000), "", 1, "DIFFERS: QRN_PIPE 1→0"},
      {wall(40500, 3000, 7000) + pipe, "未重建的对象 1 个：未生成实体 1 个。\n", 1,
       "DIFFERS: the import: 未重建的对象 1 个：未生成实体 1 个。"},
  };
  for (const Case& c : cases) {
    const fs::path again = write("b.xml", c.again);
    std::ofstream(profile.path() / "import.log", std::ios::binary) << c.log;
    auto [status, out] =
        RoundTripVerdict(exported, again, "--import-log \"" + (profile.path() / "import.log").string() + "\"");
    EXPECT_EQ(status, c.status) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_NE(out.find("not rebuilt by the import: QRN_BLOCK"), std::string::npos) << out;
  }
}
