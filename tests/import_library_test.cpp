// The bundled profile's drawing library: the generator's output, readable
// by an independent reader, and what a fresh install imports with.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "import/entity_builder.h"
#include "import_fixture.h"
#include "kernel/dbopening.h"
#include "kernel/dwbblock.h"
#include "kernel/qrngelib.h"
#include "samples/sample_drawings.h"
#include "support/host_run.h"
#include "utility/dbwater.h"
#include "utility/dbwell.h"
#include "win/path.h"
#include "win/wstr.h"

namespace fs = std::filesystem;
using namespace importtest;

namespace {
// Checks the bundled drawing library from three sides: byte for byte against what the generator
// makes now, through ezdxf as an independent reader, and by importing elements that depend on its
// blocks. The first two read the folder named here directly. The import tests go through the
// console host and a saved DXF, or build entities in this process. The generator's own file list
// is the reference for which drawings must exist.
const fs::path kBundled = fs::path(QZ_SAMPLE_PROFILE) / "drives/c/Quorlen/dwb";

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, so
// two missing files would compare equal; the comparison of the file names covers that case.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Looks at this one folder without descending. The set makes the result independent of the order
// in which the directory lists its files.
std::set<std::string> DwbFiles(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".dwb") names.insert(entry.path().filename().string());
  return names;
}

// The attributes go straight after the tag name, so they have to bring their own leading space.
std::wstring Element(const wchar_t* dxfName, const std::wstring& inner, const wchar_t* attributes = L"") {
  return std::wstring(L"<") + dxfName + attributes + L">" + inner + L"</" + dxfName + L">";
}

// The name is copied into a string before the record is closed. A block that cannot be opened
// gives an empty name.
std::wstring BlockName(AcDbObjectId block) {
  AcDbBlockTableRecord* record = nullptr;
  if (acdbOpenObject(record, block, AcDb::kForRead) != Acad::eOk) return L"";
  std::wstring name = record->getName();
  record->close();
  return name;
}

// Zero stands for a block that cannot be opened as well as for an empty one, so a check for more
// than zero entities covers both.
size_t BlockEntityCount(AcDbObjectId block) {
  AcDbBlockTableRecord* record = nullptr;
  if (acdbOpenObject(record, block, AcDb::kForRead) != Acad::eOk) return 0;
  size_t n = record->entityIds().size();
  record->close();
  return n;
}
}  // namespace

// Regenerate with `make_sample` when the symbols change.
TEST(ImportLibrary, TheBundledDrawingsAreTheGeneratorsOutput) {
  qztest::TempProfile scratch;
  // Set before the generator runs, so that work depending on the profile in this process uses the
  // scratch folder.
  win::SetProfileFolder(scratch.path().string());
  const fs::path made = scratch.path() / "made";
  std::string error;
  ASSERT_TRUE(sample::MakeDrawingLibrary(made.string(), error)) << error;
  const std::vector<std::string> files = sample::DrawingLibraryFiles();
  const std::set<std::string> expected(files.begin(), files.end());
  // Comparing whole sets catches a surplus drawing as well as a missing one.
  EXPECT_EQ(DwbFiles(made), expected);
  EXPECT_EQ(DwbFiles(kBundled), expected);
  // The equality is tested inside EXPECT_TRUE so that a difference reports the file name and not
  // two binary dumps.
  for (const std::string& name : expected)
    EXPECT_TRUE(Bytes(made / name) == Bytes(kBundled / name)) << name << " differs from the generator's";
}

// Each drawing opens in ezdxf and holds lines, circles and arcs around
// the origin, the base point the references are inserted at.
TEST(ImportLibrary, EveryDrawingOpensInEzdxfAroundItsBasePoint) {
  std::string py;
  for (const char* candidate : {"python3", "/usr/bin/python3"})
    if (std::system((std::string(candidate) + " -c 'import ezdxf' >/dev/null 2>&1").c_str()) == 0) {
      py = candidate;
      break;
    }
  ASSERT_FALSE(py.empty()) << "python3 with ezdxf is needed (scripts/install-deps)";
  qztest::TempProfile scratch;
  const fs::path script = scratch.path() / "check.py";
  // Prints one line for a drawing: name, entity count, kinds and position. The kinds are joined by
  // commas without spaces, so the line splits into exactly four fields when it is read back. A
  // drawing without extents counts as away.
  std::ofstream(script) << R"(import sys, os, ezdxf
from ezdxf import bbox
folder = sys.argv[1]
for name in sorted(os.listdir(folder)):
    if not name.endswith('.dwb'):
        continue
    doc = ezdxf.readfile(os.path.join(folder, name))
    msp = doc.modelspace()
    kinds = sorted({e.dxftype() for e in msp})
    box = bbox.extents(msp)
    around = box.has_data and box.extmin.x <= 0 <= box.extmax.x and box.extmin.y <= 0 <= box.extmax.y
    print(name, len(msp), ','.join(kinds), 'around' if around else 'away')
)";
  std::string out;
  const std::string cmd = py + " " + script.string() + " '" + kBundled.string() + "' 2>&1";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  std::map<std::string, std::string> lines;
  std::istringstream in(out);
  // Indexed by the first word. Lines of a traceback land here too, but under keys that match no
  // drawing, and the assertion below then prints the whole output.
  for (std::string line; std::getline(in, line);) lines[line.substr(0, line.find(' '))] = line;
  for (const std::string& name : sample::DrawingLibraryFiles()) {
    ASSERT_TRUE(lines.count(name)) << name << "\n" << out;
    std::istringstream fields(lines[name]);
    std::string file, kinds, where;
    int count = 0;
    fields >> file >> count >> kinds >> where;
    EXPECT_GE(count, 2) << lines[name];
    // This tests letters, not words: LINE, CIRCLE and ARC need just these, while TEXT or INSERT is
    // caught by its T.
    EXPECT_EQ(kinds.find_first_not_of("ARCLINEIRC,"), std::string::npos) << lines[name];
    EXPECT_EQ(where, "around") << lines[name];
  }
}

// On a fresh profile, lights, switches, sockets (by default and by the
// sample's block names), sprinkler heads and wells find their blocks.
TEST(ImportLibrary, AFreshProfileImportsEquipmentWithItsBlocks) {
  qztest::TempProfile profile;
  // The first three elements name no block and must get the defaults; the next three name theirs.
  // The sprinkler heads differ in Style, and the well gives just a place and a diameter.
  const std::wstring elements =
      Element(L"QRN_BLOCK_LIGHT", L"<Center_point>1000,1000,2800</Center_point>") +
      Element(L"QRN_BLOCK_SWITCH", L"<Center_point>2000,1000,1200</Center_point>") +
      Element(L"QRN_BLOCK_SOCKET", L"<Center_point>3000,1000,300</Center_point>") +
      Element(L"QRN_BLOCK_LIGHT", L"<Block_2D>LIGHT_2D</Block_2D><Center_point>1000,3000,2800</Center_point>") +
      Element(L"QRN_BLOCK_SWITCH", L"<Block_2D>SWITCH_2D</Block_2D><Center_point>2000,3000,1200</Center_point>") +
      Element(L"QRN_BLOCK_SOCKET", L"<Block_2D>SOCKET_2D</Block_2D><Center_point>3000,3000,300</Center_point>") +
      Element(L"QRN_EQUIPMENTKVB", L"<Center_point>10,10,2800</Center_point><Style>闭式</Style>",
              L" name=\"喷头\"") +
      Element(L"QRN_EQUIPMENTKVB",
              L"<Center_point>500,10,2800</Center_point><Style>侧喷</Style><Length>150</Length>", L" name=\"喷头\"") +
      Element(L"QRN_WELL", L"<Location>300,300,0</Location><Diameter>700</Diameter>");
  profile.WriteFile("drives/c/in/e.xml",
                    win::GbkFromWide(DocumentXml(FloorXml(1, {{1, L"0"}}), CollectionXml(1, elements))));
  auto run = qztest::RunCadhost(profile, "TImportXml\nC:\\in\\e.xml\nSAVEAS\nC:\\in\\e.dxf\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.transcript.find("实体创建完成"), std::string::npos) << run.transcript;
  EXPECT_EQ(run.transcript.find("未生成实体"), std::string::npos) << run.transcript;

  AcDbDatabase db(false, true);
  std::map<std::wstring, int> blocks;  // block name: references and equipment using it
  for (AcDbObjectId id : ReadSavedModelSpace(db, profile, "drives/c/in/e.dxf")) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
    // One entity can use several blocks: a reference has its own, and equipment may name a 2D and
    // a 3D one in its data map. So the nine elements lead to eleven uses in the expected map.
    std::vector<AcDbObjectId> used;
    if (auto* ref = AcDbBlockReference::cast(e)) used.push_back(ref->blockTableRecord());
    for (const wchar_t* key : {L"Block2d", L"Block3d"}) {
      CString text;
      // Cast gives null for entities of other kinds, and an absent key is skipped. The name is
      // looked up in the database just read, not in the current one.
      if (TEntityBase* base = TEntityBase::Cast(e); base && base->GetXDataMap().GetAt(key, text))
        used.push_back(QrnExport::GetBlockIdFromString(text, &db));
    }
    e->close();
    for (AcDbObjectId block : used) {
      // A reference can exist while its block is empty, as when the library drawing was not
      // loaded, so the content is checked too.
      EXPECT_GT(BlockEntityCount(block), 0u) << win::Utf8FromWide(BlockName(block));
      ++blocks[BlockName(block)];
    }
  }
  const std::map<std::wstring, int> expected = {
      {L"equip(00001147)", 1}, {L"equip(00001221)", 1}, {L"equip(00001764)", 1},
      {L"LIGHT_2D", 1},        {L"SWITCH_2D", 1},       {L"SOCKET_2D", 1},
      {L"KvbSys(00000126)", 1}, {L"KvbSys(00000365)", 1}, {L"KvbSys(00000131)", 1},
      {L"KvbSys(00000366)", 1}, {L"KvbSys(00000187)", 1}};
  // Equality of the maps also rules out blocks that nobody expected.
  EXPECT_EQ(blocks, expected);
}

// Windows and doors without library blocks of their own.
class ImportLibraryOpenings : public LibraryImportTest {};

TEST_F(ImportLibraryOpenings, AFreshProfileGivesWindowsTheirDefaultBlocks) {
  CXmlEntityBuilder builder;
  std::vector<int> related;
  // The element says just that it is a window (窗) and names no block, so both views have to come
  // from the defaults.
  XmlEntityList list = BuildArchEntities(builder, L"QRN_OPENING",
                                         ParseElement(L"<QRN_OPENING><Property>窗</Property></QRN_OPENING>"), related, 0.0);
  ASSERT_EQ(list.size(), 1u);
  // The list keeps ownership of the window, which is why it is neither closed nor deleted here.
  auto* window = TDbOpening::cast(list[0].get());
  ASSERT_TRUE(window);
  EXPECT_EQ(BlockName(window->Get2dBlock()), L"QRNSYS(WIN2D)");
  EXPECT_EQ(BlockName(window->Get3dBlock()), L"QRNSYS(WIN3D)");
  EXPECT_GT(BlockEntityCount(window->Get2dBlock()), 0u);
  EXPECT_GT(BlockEntityCount(window->Get3dBlock()), 0u);
  // LibBlockToBlockName rewrites the name in place into the one the library folder uses, so a copy
  // is passed. The lookup afterwards takes the original spelling and finds the block because the
  // load has come first.
  for (const wchar_t* door : {L"$QRNSYS$DOOR2D", L"$QRNSYS$DOOR3D"}) {
    CString name = door;
    LibBlockToBlockName(name);
    EXPECT_TRUE(QrnExport::LoadDwbBlock(QrnGeLib::g_sDwbPath + name)) << win::Utf8FromWide(door);
    EXPECT_GT(BlockEntityCount(QrnExport::GetBlockIdFromString(door)), 0u) << win::Utf8FromWide(door);
  }
}
