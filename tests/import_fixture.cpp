/*
 * Gives import tests a drawing, console and file system of their own. Set-up points the host at a
 * new working database and a temporary profile, and tear-down undoes this in an order that leaves
 * no global pointing at a dead object. A file written under the profile's drives/c/in/ is the one
 * the import opens as C:\in\. The XML functions nest: elements go into a collection, and
 * collections and floors into a document. They insert their arguments as they stand, so callers
 * must pass well-formed markup.
 */
#include "import_fixture.h"

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "kernel/qrngelib.h"
#include "modelfile/model_document.h"
#include "modelfile/qzl_cipher.h"
#include "utility/qzrsa.h"
#include "win/format.h"
#include "win/path.h"
#include "win/wstr.h"

namespace importtest {

void ImportTest::SetUp() {
  win::SetProfileFolder(profile.path().string());
  win::SetConsole(&console);
  db = new AcDbDatabase(true, false);
  // The former working database is remembered before it is replaced, so that TearDown can put it
  // back.
  previous = acdbHostApplicationServices()->workingDatabase();
  acdbHostApplicationServices()->setWorkingDatabase(db);
}

void ImportTest::TearDown() {
  // The host lets go of `db` before it is deleted. The console is detached because it is a member
  // of the test object and dies with it.
  acdbHostApplicationServices()->setWorkingDatabase(previous);
  delete db;
  win::SetConsole(nullptr);
}

// "sub/a.xml" becomes "C:\in\sub\a.xml".
CString ImportTest::Win(const std::string& relative) {
  std::string p = "C:\\in\\" + relative;
  for (char& c : p)
    if (c == '/') c = '\\';
  return CString(win::WideFromUtf8(p));
}

void ImportTest::WriteBytes(const std::string& relative, const std::string& bytes) const {
  profile.WriteFile("drives/c/in/" + relative, bytes);
}

CString ImportTest::WritePlain(const std::string& relative, const std::wstring& xml) const {
  WriteBytes(relative, "");
  EXPECT_TRUE(WriteModelFileText(Win(relative), CString(xml)));
  return Win(relative);
}

CString ImportTest::WriteCipher(const std::string& relative, const std::wstring& xml) const {
  QZRSAEncrypt cipher(QzlCipherKey());
  CString out;
  EXPECT_TRUE(cipher.EncryptWithPubKey_MULTI(CString(xml), out));
  WriteBytes(relative, win::Utf16leFromWide(out.str()));
  return Win(relative);
}

std::vector<AcDbObjectId> ImportTest::ModelSpace() const {
  AcDbBlockTableRecord* space = nullptr;
  std::vector<AcDbObjectId> ids;
  if (acdbOpenObject(space, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return ids;
  // The ids are copied out while the record is open. A record that cannot be opened gives an empty
  // list, the same as an empty model space.
  ids = space->entityIds();
  space->close();
  return ids;
}

std::vector<AcDbObjectId> ImportTest::ModelSpaceOf(const wchar_t* dxfName) const {
  std::vector<AcDbObjectId> out;
  for (AcDbObjectId id : ModelSpace()) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    // Building a wstring makes this compare the texts, not the two pointers.
    if (std::wstring(entity->isA()->dxfName()) == dxfName) out.push_back(id);
    entity->close();
  }
  return out;
}

std::string ImportTest::Out() const { return win::Utf8FromWide(console.out); }

std::wstring FloorXml(int number, std::vector<Index> indexes, const wchar_t* height) {
  std::wstring s = L"\t<Floor>\n";
  for (const Index& i : indexes) {
    s += L"\t\t<Entities_Index  name=\"实体集合索引号\"";
    if (i.dispersion) s += win::Format(L" Dispersion=\"%s\"", i.dispersion);
    s += win::Format(L"> %d </Entities_Index>\n", i.collection);
  }
  s += win::Format(L"\t\t<Floor_Num  name=\"楼层\"> %d </Floor_Num>\n", number);
  s += L"\t\t<Floor_Elevation  name=\"楼层绝对标高\"> 0.000 </Floor_Elevation>\n";
  if (height) s += win::Format(L"\t\t<Floor_Height  name=\"本楼层高度\">%s</Floor_Height>\n", height);
  return s + L"\t</Floor>\n";
}

std::wstring CollectionXml(int index, const std::wstring& elements) {
  return win::Format(L"\t<Entity_Collection  name=\"自然层索引\"><Collection_Index>%d</Collection_Index>\n", index) +
         L"<Content name=\"岚峤建筑专业对象\">\n" + elements + L"</Content>\n\t</Entity_Collection>";
}

// The declaration says GB2312, but the result is still wide text; whoever writes it to a file must
// encode the bytes to match.
std::wstring DocumentXml(const std::wstring& floors, const std::wstring& collections) {
  return L"<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Quorlen_obj_data name=\"岚峤对象接口\" comment=\"\">\n"
         L"<Project_name name=\"工程项目名称\" comment=\"t\"/>\n<Floor_Table  name=\"楼层范围\">" +
         floors + L"</Floor_Table>\n<Entity_Table  name=\"实体区域\">" + collections +
         L"</Entity_Table></Quorlen_obj_data>";
}

IXMLDOMNodePtr ParseElement(const std::wstring& xml) {
  IXMLDOMDocument2Ptr doc;
  EXPECT_TRUE(SUCCEEDED(doc.CreateInstance(CLSID_DOMDocument60)));
  // Loading must be synchronous, otherwise the document element could be asked for before the text
  // is parsed.
  doc->Putasync(VARIANT_FALSE);
  EXPECT_EQ(doc->loadXML(_bstr_t(xml)), VARIANT_TRUE) << win::Utf8FromWide(xml);
  return doc->GetdocumentElement();
}

// The wall runs 3000 along X from the given start: x = 100 ends at 3100, with y and z unchanged.
std::wstring WallXml(double x, double y, double z, int objectId, const std::wstring& extra) {
  return win::Format(L"<QRN_WALL name=\"墙\"><Baseline><Start_point>%.3f,%.3f,%.3f</Start_point>"
                     L"<End_point>%.3f,%.3f,%.3f</End_point><Central_ang>0</Central_ang></Baseline>"
                     L"<Width><Left_width>120</Left_width><Right_width>120</Right_width></Width>"
                     L"<Height><Net_height>3000</Net_height></Height><Object_ID>%d</Object_ID>%s</QRN_WALL>\n",
                     x, y, z, x + 3000.0, y, z, objectId, extra.c_str());
}

void PutLibraryDrawing(const qztest::TempProfile& profile, const std::string& name) {
  std::filesystem::create_directories(profile.path() / "drives/c/Quorlen/dwb");
  AcDbDatabase library(true, true);
  auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
  AcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(acdbOpenObject(space, library.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  space->appendAcDbEntity(line);
  // Once appended, the line belongs to the database, so it is closed here and not deleted.
  line->close();
  space->close();
  std::wstring path = win::WideFromUtf8((profile.path() / "drives/c/Quorlen/dwb" / name).string());
  ASSERT_EQ(library.saveAs(path.c_str()), Acad::eOk);
}

void RemoveLibraryDrawing(const qztest::TempProfile& profile, const std::string& name) {
  std::error_code ec;
  // With the error code a failed removal does not throw; the assertion below checks that the file
  // is gone.
  std::filesystem::remove(profile.path() / "drives/c/Quorlen/dwb" / name, ec);
  ASSERT_FALSE(std::filesystem::exists(profile.path() / "drives/c/Quorlen/dwb" / name));
}

// The returned ids belong to `db` and are of use only while it lives.
std::vector<AcDbObjectId> ReadSavedModelSpace(AcDbDatabase& db, const qztest::TempProfile& profile,
                                              const std::string& relative) {
  std::wstring path = win::WideFromUtf8((profile.path() / relative).string());
  EXPECT_EQ(db.readDwgFile(path.c_str()), Acad::eOk);
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, db.modelSpaceId(), AcDb::kForRead) != Acad::eOk) return {};
  std::vector<AcDbObjectId> ids = space->entityIds();
  space->close();
  return ids;
}

void LibraryImportTest::SetUp() {
  ImportTest::SetUp();
  // The library path is a global shared by the whole process, so it is kept here and restored in
  // TearDown.
  keptDwbPath_ = QrnGeLib::g_sDwbPath;
  QrnGeLib::g_sDwbPath = L"C:\\Quorlen\\dwb\\";
}

void LibraryImportTest::TearDown() {
  QrnGeLib::g_sDwbPath = keptDwbPath_;
  ImportTest::TearDown();
}
}  // namespace importtest
