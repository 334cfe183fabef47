// The model exchange file: skeleton, the module's elements, configuration,
// post-processing and __DecryptQZL.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "export/export_config.h"
#include "export/own_elements.h"
#include "modelfile/model_document.h"
#include "modelfile/model_names.h"
#include "modelfile/post_process.h"
#include "modelfile/qzl_cipher.h"
#include "support/host_run.h"
#include "win/console.h"
#include "win/path.h"
#include "win/wstr.h"

namespace {
namespace fs = std::filesystem;

// Stands in for the user's console. Text written to it piles up in one string that tests search
// for messages, and a prompt gets no line back, so code that asks for input sees it end at once.
class Capture : public win::UserConsole {
 public:
  void Write(std::wstring_view text) override { out.append(text); }
  std::optional<std::wstring> ReadLine() override { return std::nullopt; }
  std::wstring out;
};

// gtest builds a new fixture for each test, so the temporary profile and the captured text start
// fresh. Relative names such as "out/m.qzl" stand for one file seen two ways: Bytes and Put reach
// it below drives/c of the profile, Win gives the path the tested code uses.
class ModelFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The section is appended rather than written alone because the existing settings are still
    // needed: they hold the cipher key that a later test replaces. The notice comes back as the
    // comment attribute of the document's root element.
    profile.WriteFile("settings.ini", profile.ReadFile("settings.ini") + "[ModelFile]\r\nRightsNotice=(c) Test\r\n");
    win::SetProfileFolder(profile.path().string());
    win::SetConsole(&console);
  }
  // The console is a member of the fixture, so it is detached before the fixture is destroyed and
  // the global pointer cannot dangle into the next test.
  void TearDown() override { win::SetConsole(nullptr); }

  // A file below the profile's drive c, and its Windows path.
  std::string Bytes(const std::string& rel) const { return profile.ReadFile("drives/c/" + rel); }
  void Put(const std::string& rel, const std::string& bytes) const { profile.WriteFile("drives/c/" + rel, bytes); }
  static CString Win(const std::string& rel) {
    std::string p = "C:\\" + rel;
    for (char& c : p)
      if (c == '/') c = '\\';
    return CString(win::WideFromUtf8(p));
  }
  // Writes qrn.ini with this one setting as its whole content. PostProcessQzl called without an
  // explicit flag goes by it: 1 leaves the file as plain XML, 0 has it enciphered.
  void SetPlainXml(bool on) const {
    Put("Quorlen/sys/qrn.ini", std::string("[BIM]\r\nXML=") + (on ? "1" : "0") + "\r\n");
  }

  // Post-processes a document written as the writers do, then reads the
  // deciphered text back into a document.
  IXMLDOMDocument2Ptr RoundTrip(const CString& text) {
    CString path = Win("out/m.qzl");
    // Made beforehand, so the write below does not depend on the folder being there.
    fs::create_directories(profile.path() / "drives/c/out");
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function returning void.
    // After a failure the function runs on, and the caller may get an empty document.
    EXPECT_TRUE(WriteModelFileText(path, text));
    EXPECT_TRUE(PostProcessQzl(path)) << win::Utf8FromWide(console.out);
    CString xml;
    // The form is checked as well as the text: a file left as plain XML would come back as
    // PlainXml with no text at all.
    EXPECT_EQ(ReadModelFile(path, xml), QzlForm::Cipher);
    IXMLDOMDocument2Ptr doc;
    doc.CreateInstance(CLSID_DOMDocument60);
    EXPECT_EQ(doc->loadXML(_bstr_t(xml.str())), VARIANT_TRUE) << win::Utf8FromWide(xml.str());
    return doc;
  }

  qztest::TempProfile profile;
  Capture console;
};

// The id and the inner text are pasted in unescaped, so inner can carry raw XML such as links.
// Object_ID is a direct child of the object, which is where renumbering looks for it.
CString Element(const wchar_t* id, const CString& inner = CString()) {
  return CString(L"<QRN_WALL><Object_ID>") + id + L"</Object_ID>" + inner + L"</QRN_WALL>\n";
}
// Link(L"WALL", L"10") gives <Link_WALL><Link_ID>10</Link_ID></Link_WALL>. The kind decides
// whether the id is remapped: WALL, WinDoor and Column are, Other is left alone.
CString Link(const wchar_t* kind, const wchar_t* id) {
  return CString(L"<Link_") + kind + L"><Link_ID>" + id + L"</Link_ID></Link_" + kind + L">";
}
// One call makes one block. Blocks matter to link remapping, since a link can reach ids in its own
// block and in earlier ones of the same collection, but not in later ones.
CString Content(const CString& elements) { return L"<Content name=\"岚峤建筑专业对象\">\n" + elements + L"</Content>\n"; }
// The true asks for line breaks between the opening tags; with false they run together on one
// line, as the selection skeleton expects.
CString Collection(int index, const CString& contents) {
  return XmlCollectionStart(index, true) + contents + XmlCollectionEnd();
}
CString Document(const CString& collections, const CString& project = L"p") {
  return XmlDocumentHead(project) + XmlFloorTable({ModelFloor{}}) + XmlEntityTableStart(true) + collections +
         XmlDocumentEnd();
}
// Values come in document order. Gettext joins the text of all descendants, and an emptied element
// still yields an entry, the empty string, so a cleared link shows up in the lists instead of
// vanishing.
std::vector<std::wstring> Texts(const IXMLDOMDocument2Ptr& doc, const wchar_t* xpath) {
  std::vector<std::wstring> out;
  IXMLDOMNodeListPtr list = doc->selectNodes(xpath);
  for (LONG i = 0; i < list->Getlength(); ++i) out.push_back(list->Getitem(i)->Gettext().str());
  return out;
}
using Strings = std::vector<std::wstring>;
}  // namespace

// Puts the skeleton together piece by piece with the false variants instead of using Document,
// whose true variants lay the tags out differently.
TEST_F(ModelFile, SelectionSkeletonIsWrittenByteForByte) {
  TContentCategories categories;
  InitContentCategories(categories);
  // Only this category is filled, so only its Content block may appear in the file.
  categories.Append(kCategoryArchitecture, Element(L"7"));
  CString doc = XmlDocumentHead(L"11") + XmlFloorTable({ModelFloor{1, 1, 0.0, 3000.0}}) +
                XmlEntityTableStart(false) + XmlCollectionStart(1, false);
  AppendContentCategories(doc, categories);
  doc += XmlCollectionEnd() + XmlDocumentEnd();
  ASSERT_TRUE(WriteModelFileText(Win("sel.qzl"), doc));
  // Element ends in a bare newline, yet the expected text has \r\n there: the writer turns line
  // ends into CR LF on the way to disk.
  std::wstring expected =
      L"<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
      L"<Quorlen_obj_data name=\"岚峤对象接口\" comment=\"(c) Test\">\r\n"
      L"<Project_name name=\"工程项目名称\" comment=\"11\"/>\r\n"
      L"<Floor_Table  name=\"楼层范围\">\t<Floor>\r\n"
      L"\t\t<Entities_Index  name=\"实体集合索引号\"> 1 </Entities_Index>\r\n"
      L"\t\t<Floor_Num  name=\"楼层\"> 1 </Floor_Num>\r\n"
      L"\t\t<Floor_Elevation  name=\"楼层绝对标高\"> 0.000 </Floor_Elevation>\r\n"
      L"\t\t<Floor_Height  name=\"本楼层高度\"> 3000.000 </Floor_Height>\r\n"
      L"\t</Floor>\r\n"
      L"</Floor_Table><Entity_Table  name=\"实体区域\">\t<Entity_Collection  name=\"自然层索引\">"
      L"<Collection_Index>1</Collection_Index><Content name=\"岚峤建筑专业对象\">\r\n"
      L"<QRN_WALL><Object_ID>7</Object_ID></QRN_WALL>\r\n</Content>\r\n"
      L"\t</Entity_Collection></Entity_Table></Quorlen_obj_data>";
  std::string bytes = Bytes("sel.qzl");
  EXPECT_EQ(bytes, win::GbkFromWide(expected));
  // The comparison above passes through GbkFromWide on the expected side. These literal bytes
  // check the encoding without relying on that helper.
  EXPECT_NE(bytes.find("\xE1\xB0\xE1\xBD\xB6\xD4\xCF\xF3\xBD\xD3\xBF\xDA"), std::string::npos);  // 岚峤对象接口 in GBK
}

TEST_F(ModelFile, ProjectFloorTableAndAxisGridIndex) {
  // The values are floor number, entities index, elevation and height. Floors are given as 2, -1,
  // 1 and must come out as -1, 1, 2, sorted by number.
  CString table = XmlFloorTable({{2, 2, 3000, 3300}, {-1, 3, -2800, 2800}, {1, 1, 0, 3000}});
  EXPECT_LT(table.Find(L"> -1 </Floor_Num>"), table.Find(L"> 1 </Floor_Num>"));
  EXPECT_LT(table.Find(L"> 1 </Floor_Num>"), table.Find(L"> 2 </Floor_Num>"));
  EXPECT_GE(table.Find(L"> -2800.000 </Floor_Elevation>"), 0);
  // The extra index goes to the floor numbered 1, straight after the index it already has, even
  // though floor -1 stands before it in the table.
  ASSERT_TRUE(InsertAxisGridIndex(table, 4));
  EXPECT_GE(table.Find(L"> 1 </Entities_Index>\n<Entities_Index  name=\"实体集合索引号\"> 4 </Entities_Index>\n\n"
                       L"\t\t<Floor_Num  name=\"楼层\"> 1 </Floor_Num>"),
            0);
  // Here the floor number is 2 and the entities index is 1. The insertion must fail, which shows
  // that the match is on Floor_Num and not on the index, and must leave the table untouched.
  CString noFirst = XmlFloorTable({{2, 1, 0, 3000}});
  EXPECT_FALSE(InsertAxisGridIndex(noFirst, 4));
  EXPECT_EQ(noFirst, XmlFloorTable({{2, 1, 0, 3000}}));
  EXPECT_EQ(XmlCollectionStart(3, true).str(),
            L"\t<Entity_Collection  name=\"自然层索引\">\n<Collection_Index>3</Collection_Index>\n");
}

TEST_F(ModelFile, ModuleElementsHoldTheirValuesEscaped) {
  AxisCurveValues axis;
  // The z values are not set and are expected as 0.000000 in the positions below.
  axis.start[0] = -500, axis.start[1] = -200, axis.end[0] = 500, axis.end[1] = -200;
  axis.hasLabel = true, axis.label = L"A<1>", axis.objectId = -5, axis.layer = L"AXIS&1", axis.color = 255;
  BlockValues block;
  // The insertion height of 55 is there to tell the builders apart: the electric blocks replace it
  // with a mounting height, while the 3D block keeps it.
  block.blockName = L"灯&具", block.typeText = L"T\"1\"", block.insertion[0] = 1.23456, block.insertion[2] = 55;
  block.rotation = 1.5707963, block.scale[2] = 2, block.objectId = 42, block.layer = L"E-LIGHT";
  // The root r is needed because loadXML accepts only one top-level element. Parsing the result
  // also proves that the special characters in names, label and layer were escaped, since a raw &
  // or < would make it fail.
  CString xml = L"<r>" + BuildAxisCurveXml(axis) + BuildElectricBlockXml(ElectricBlockKind::Light, block, 3000.0) +
                BuildElectricBlockXml(ElectricBlockKind::Socket, block, 3000.0) +
                BuildElectricBlockXml(ElectricBlockKind::Switch, block, 3000.0) + Build3dBlockXml(L"沙发", block) +
                L"</r>";
  IXMLDOMDocument2Ptr doc;
  doc.CreateInstance(CLSID_DOMDocument60);
  ASSERT_EQ(doc->loadXML(_bstr_t(xml.str())), VARIANT_TRUE) << win::Utf8FromWide(xml.str());
  EXPECT_EQ(Texts(doc, L"//QRN_AXIS_CURVE/*").size(), 6u);  // type, label, position, id, layer, colour
  EXPECT_EQ(Texts(doc, L"//QRN_AXIS_CURVE/Curve_type"), Strings{L"直线"});
  EXPECT_EQ(Texts(doc, L"//QRN_AXIS_CURVE/COLOR"), Strings{L"255"});
  EXPECT_EQ(Texts(doc, L"//QRN_AXIS_CURVE/Position/*"),
            (Strings{L"-500.000000,-200.000000,0.000000", L"500.000000,-200.000000,0.000000"}));
  EXPECT_EQ(Texts(doc, L"//QRN_AXIS_CURVE/Label"), Strings{L"A<1>"});
  EXPECT_EQ(Texts(doc, L"//QRN_AXIS_CURVE/LAYER"), Strings{L"AXIS&1"});
  // Numbers are rounded to three decimals, 1.23456 to 1.235 and 1.5707963 to 1.571. The light sits
  // at the 3000 passed in, not at its own 55. The last entry is an identity matrix with a blank
  // after each value, the final one included.
  EXPECT_EQ(Texts(doc, L"//QRN_BLOCK_LIGHT/*"),
            (Strings{L"T\"1\"", L"灯&具", L"1.235,0.000,3000.000", L"1.571", L"1.000,1.000,2.000", L"42", L"E-LIGHT",
                     L"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 "}));
  // The same block and the same 3000 give 300 for a socket and 1200 for a switch, so these two
  // heights do not follow the value passed in.
  EXPECT_EQ(Texts(doc, L"//QRN_BLOCK_SOCKET/Center_point"), Strings{L"1.235,0.000,300.000"});
  EXPECT_EQ(Texts(doc, L"//QRN_BLOCK_SWITCH/Center_point"), Strings{L"1.235,0.000,1200.000"});
  // The 3D block has neither type nor rotation among its children, and its z stays 55.
  EXPECT_EQ(Texts(doc, L"//QRN_BLOCK/*"), (Strings{L"灯&具", L"1.235,0.000,55.000", L"1.000,1.000,2.000", L"42",
                                                   L"E-LIGHT", L"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 "}));
  IXMLDOMElementPtr block3d = doc->selectSingleNode(L"//QRN_BLOCK");
  EXPECT_EQ(block3d->getAttribute(L"name").ToString().str(), L"沙发");
  IXMLDOMElementPtr id3d = doc->selectSingleNode(L"//QRN_BLOCK/Object_ID");
  EXPECT_EQ(id3d->getAttribute(L"comment").ToString().str(), L"沙发ID");
  // The writers' id replacement finds the id text right after the tag.
  axis.objectId = 0;
  EXPECT_GE(BuildAxisCurveXml(axis).Find(kCopyObjectIdText), 0);
  // Covers the formatting's edge cases: six significant digits, so 123456789 becomes 1.23457e+08,
  // an exponent for tiny values, and a negative zero that keeps its sign.
  double m[16] = {0.5, -1e-7, 123456789, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.0, 0, 0, 1};
  EXPECT_EQ(FormatMatrixValues(m).str(), L"0.5 -1e-07 1.23457e+08 0 0 1 0 0 0 0 1 0 -0 0 0 1 ");
}

TEST_F(ModelFile, RenumbersIdsAcrossCollections) {
  // Collections of 2, 0 and 3 id-bearing elements; the second one's only
  // element has its Object_ID below a child, which is not renumbered.
  CString nested = L"<QRN_X><Sub><Object_ID>77</Object_ID></Sub></QRN_X>\n";
  // Numbering goes up in steps of 1000 through the whole document and does not restart: the first
  // collection takes 1000 and 2000, the third goes on at 3000 across both its blocks. Old id 10
  // occurs in both collections and gets a different number in each.
  auto doc = RoundTrip(Document(Collection(1, Content(Element(L"10") + Element(L"11"))) +
                                Collection(2, Content(nested)) +
                                Collection(3, Content(Element(L"10")) + Content(Element(L"12") + Element(L"13")))));
  EXPECT_EQ(Texts(doc, L"//Content/*/Object_ID"), (Strings{L"1000", L"2000", L"3000", L"4000", L"5000"}));
  EXPECT_EQ(Texts(doc, L"//Sub/Object_ID"), Strings{L"77"});
}

TEST_F(ModelFile, RemapsLinksWithinACollection) {
  // The first link names its own object. The second names 20, which stands only in the next block.
  CString a = Element(L"10", Link(L"WALL", L"10")) + Element(L"11", Link(L"WinDoor", L"20"));
  // The first link points back to 11 in the earlier block. The second has its Link_ID below
  // another child, where it is still found, but 30 belongs to another collection and so it is
  // emptied. The two objects with id 5 become 4000 and 5000, and the link to 5 gets 4000.
  CString b = Element(L"20", Link(L"Column", L"11") + L"<Link_WALL><Deep><Link_ID>30</Link_ID></Deep></Link_WALL>") +
              Element(L"5") + Element(L"5") + Element(L"6", Link(L"WALL", L"5") + Link(L"Other", L"5"));
  // Id 10 exists in the first collection only, so from here the link finds nothing and is emptied.
  CString other = Element(L"30", Link(L"WALL", L"10"));
  auto doc = RoundTrip(Document(Collection(1, Content(a) + Content(b)) + Collection(2, Content(other))));
  EXPECT_EQ(Texts(doc, L"//Content/*/Object_ID"),
            (Strings{L"1000", L"2000", L"3000", L"4000", L"5000", L"6000", L"7000"}));
  // Same block: resolved. Later block: empty, and the id keeps the empty
  // value for the collection. Earlier block: resolved. Another collection:
  // empty. A duplicate old id: links get the first one's number.
  EXPECT_EQ(Texts(doc, L"//Link_ID"), (Strings{L"1000", L"", L"2000", L"", L"4000", L"5", L""}));
}

TEST_F(ModelFile, LinksHeldByTwoKindsAreRemappedOnceForEach) {
  // 10 -> 1000 -> 2000: held by windows and walls, the link is remapped
  // twice. A block's child that is itself a link group is no holder; a
  // Link_ID inside a Link_ID goes with the outer one.
  CString twice = Element(L"10", L"<Link_WinDoor><Link_WALL><Link_ID>10</Link_ID></Link_WALL></Link_WinDoor>");
  // Stands directly in the Content block and not inside an object, so its link keeps the old value
  // 10.
  CString top = L"<Link_WALL><Link_ID>10</Link_ID></Link_WALL>\n";
  // The outer Link_ID's joined text is 100010, which matches no object, so it is emptied. Setting
  // its text drops the inner Link_ID, which is why the two give a single entry in the expected
  // list.
  CString nested = Element(L"7", L"<Link_Column><Link_ID>1000<Link_ID>10</Link_ID></Link_ID></Link_Column>");
  auto doc = RoundTrip(Document(Collection(1, Content(twice + Element(L"1000") + top + nested))));
  EXPECT_EQ(Texts(doc, L"//Content/*/Object_ID"), (Strings{L"1000", L"2000", L"3000"}));
  EXPECT_EQ(Texts(doc, L"//Link_ID"), (Strings{L"2000", L"10", L""}));
}

TEST_F(ModelFile, ThousandsOfIdsInABlockAreAllFound) {
  // Ids 0, 17, 34, ... each linking to another's id, before and after it
  // in the block: each link gets its object's new number.
  constexpr int kObjects = 3000;
  CString objects;
  Strings expected;
  for (int k = 0; k < kObjects; ++k) {
    // 7 and 3000 have no common factor, so each object is the target of exactly one link. Object 0
    // links to object 11, written as id 187 and expected as 12000; object 428 wraps round to
    // object 7 and so links backwards.
    const int target = (k * 7 + 11) % kObjects;
    objects += Element(std::to_wstring(k * 17).c_str(), Link(L"WALL", std::to_wstring(target * 17).c_str()));
    expected.push_back(std::to_wstring((target + 1) * 1000));
  }
  auto doc = RoundTrip(Document(Collection(1, Content(objects))));
  EXPECT_EQ(Texts(doc, L"//Link_ID"), expected);
}

TEST_F(ModelFile, IdsAreMatchedAsWrittenNotAsNumbers) {
  // "7" and "007" are two ids; a link must spell an id as its object does.
  // A name with a prefix is not the plain name; a collection nested in
  // another's object is renumbered after it.
  CString nested = XmlEntityTableStart(false) + Collection(2, Content(Element(L"1"))) + L"</Entity_Table>";
  // 18446744073709551616 is 2 to the 64th, one more than an unsigned 64-bit integer can hold. Code
  // that parsed ids as numbers would lose it or mix it up with another; as text it becomes 3000.
  CString objects = Element(L"7") + Element(L"007") + Element(L"18446744073709551616") +
                    Element(L"8", Link(L"WALL", L"007") + Link(L"WALL", L"7") + Link(L"WALL", L" 7") +
                                      Link(L"WALL", L"18446744073709551616") +
                                      L"<Link_WALL xmlns:p=\"u\"><p:Link_ID>7</p:Link_ID></Link_WALL>") +
                    L"<QRN_X><Quorlen_obj_data>" + nested + L"</Quorlen_obj_data></QRN_X>\n";
  auto doc = RoundTrip(Document(Collection(1, Content(objects))));
  EXPECT_EQ(Texts(doc, L"//Content/*/Object_ID"), (Strings{L"1000", L"2000", L"3000", L"4000", L"5000"}));
  // A plain //Link_ID would miss the prefixed element, so the query goes by local name. The values
  // in order: 007 finds the second object, 7 the first, the one with a leading blank nothing, the
  // long id the third, and the prefixed one stays 7.
  EXPECT_EQ(Texts(doc, L"//*[local-name()='Link_ID']"), (Strings{L"2000", L"1000", L"", L"3000", L"7"}));
}

// A document of many pieces (characters of several bytes falling across
// their ends, one of four bytes among them) is enciphered whole: the file
// holds the cipher of its deciphered text, each character intact.
TEST_F(ModelFile, LargeDocumentsAreEncipheredWholeAcrossPieces) {
  CString objects;
  const int walls = 20000;
  for (int i = 0; i < walls; ++i) {
    CString remark;
    // The run of 0 to 6 letters varies the length of the remarks, so the characters of several
    // bytes fall at shifting offsets and some are bound to straddle the end of a piece.
    remark.Format(L"<Remark>%s岚峤墙体\U0001F600 %d</Remark>", std::wstring(i % 7, L'x').c_str(), i);
    objects += Element(std::to_wstring(i).c_str(), remark);
  }
  auto doc = RoundTrip(Document(Collection(1, Content(objects))));
  EXPECT_EQ(doc->selectNodes(L"//Remark")->Getlength(), walls);
  CString xml;
  ASSERT_EQ(ReadModelFile(Win("out/m.qzl"), xml), QzlForm::Cipher);
  // U+FFFD is the usual replacement for a broken sequence, so finding one would mean a character
  // was cut in two.
  EXPECT_EQ(xml.str().find(L'\xFFFD'), std::wstring::npos);
  // The last wall is number 19999, which is 7 * 2857, so its remark has no leading letters.
  EXPECT_EQ(doc->selectSingleNode(L"//QRN_WALL[last()]/Remark")->Gettext().str(),
            std::wstring((walls - 1) % 7, L'x') + L"岚峤墙体\U0001F600 " + std::to_wstring(walls - 1));
  std::string expected;
  // Enciphering the deciphered text again in a single call with the same key must give the file's
  // bytes exactly, whatever pieces the file was written in.
  ASSERT_TRUE(QZRSAEncrypt(QzlCipherKey()).EncryptToUtf16le(xml.str(), expected));
  // Keeps the test meaningful: if the document shrank below 4 MiB, it might no longer span many
  // pieces.
  EXPECT_GT(expected.size(), size_t{4} << 20);
  // Compared with == inside EXPECT_TRUE, so a mismatch does not print two strings of several
  // megabytes.
  EXPECT_TRUE(Bytes("out/m.qzl") == expected);
}

// The bytes of a small processed document, as files written before hold
// them (their size and FNV-1a hash): renumbered, remapped, enciphered.
TEST_F(ModelFile, ProcessesASmallDocumentToTheKnownBytes) {
  CString path = Win("golden.qzl");
  // The link points forward to 11 within its block, so it becomes 2000. The project name adds a
  // character outside the code page and an ampersand to the bytes that are hashed.
  CString text = Document(Collection(1, Content(Element(L"10", Link(L"WALL", L"11")) + Element(L"11"))),
                          L"岚 \U00020000 &");
  ASSERT_TRUE(WriteModelFileText(path, text));
  ASSERT_TRUE(PostProcessQzl(path)) << win::Utf8FromWide(console.out);
  const std::string bytes = Bytes("golden.qzl");
  uint64_t hash = 14695981039346656037ull;
  // The bytes are taken as unsigned char because a signed one of 0x80 or more would be
  // sign-extended and change the upper bits in the xor. The multiplication wraps modulo 2 to the
  // 64th, as the hash requires.
  for (unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ull;
  EXPECT_EQ(bytes.size(), 2808u);
  // The hash depends on the key and the rights notice in the settings as well as on the code, so a
  // change to the fixture's profile alters it too.
  EXPECT_EQ(hash, 6188335081455684733ull);
}

// A model file is told by its first bytes; white space longer than those
// is looked past.
TEST_F(ModelFile, FormIsToldByTheFirstBytes) {
  const std::string blank(5000, ' ');
  const struct {
    std::string bytes;
    QzlForm form;
  } cases[] = {
      {blank + "<a/>", QzlForm::PlainXml}, {"\xEF\xBB\xBF<a/>", QzlForm::PlainXml}, {"\r\n<a/>", QzlForm::PlainXml},
      {blank, QzlForm::Invalid},           {"", QzlForm::Invalid},                  {"hello <a/>", QzlForm::Invalid},
      {"@@@@@@", QzlForm::Invalid},        {"@@@@" + blank, QzlForm::Invalid},
  };
  for (const auto& c : cases) {
    Put("form.qzl", c.bytes);
    // Starts with old text to show that the call clears it. Plain XML is reported by the form
    // alone and yields no text either, so a caller has to read such a file itself.
    CString xml = L"stale";
    EXPECT_EQ(ReadModelFile(Win("form.qzl"), xml), c.form) << c.bytes.substr(0, 12) << " " << c.bytes.size();
    EXPECT_TRUE(xml.IsEmpty());
  }
  CString xml;
  // A file that is not there is Unreadable, while an empty one is Invalid.
  EXPECT_EQ(ReadModelFile(Win("missing.qzl"), xml), QzlForm::Unreadable);
}

TEST_F(ModelFile, PlainXmlSettingLeavesTheFileAsWritten) {
  SetPlainXml(true);
  CString text = Document(Collection(1, Content(Element(L"10") + Element(L"11", Link(L"WALL", L"10")))));
  CString path = Win("plain.qzl");
  ASSERT_TRUE(WriteModelFileText(path, text));
  std::string before = Bytes("plain.qzl");
  // Leaving the file alone on request counts as success, not as failure.
  EXPECT_TRUE(PostProcessQzl(path));
  EXPECT_EQ(Bytes("plain.qzl"), before);
  CString xml;
  EXPECT_EQ(ReadModelFile(path, xml), QzlForm::PlainXml);
  // The setting is read at each call and not kept: the same file, still plain, is enciphered as
  // soon as the value changes.
  SetPlainXml(false);
  EXPECT_TRUE(PostProcessQzl(path));
  EXPECT_EQ(ReadModelFile(path, xml), QzlForm::Cipher);
  std::string cipher = Bytes("plain.qzl");
  // The cipher is a run of 16-bit units, so its size is even. It has no zero byte and no byte
  // order mark at the front.
  EXPECT_EQ(cipher.size() % 2, 0u);
  EXPECT_EQ(cipher.find(std::string("\0", 1)), std::string::npos);
  EXPECT_NE(cipher.compare(0, 2, "\xFF\xFE"), 0);
  // The text was written with encoding="GB2312", but the processed document declares no encoding.
  EXPECT_EQ(xml.Left(23).str(), L"<?xml version=\"1.0\"?>\r\n");
}

TEST_F(ModelFile, ProjectNameIsEscapedAndReadsBack) {
  // Also characters outside the code page (won sign, an extension-B ideograph).
  const wchar_t* project = L"a&b<c>\"d\" 岚\u20A9\U00020000";
  auto doc = RoundTrip(Document(Collection(1, CString()), project));
  IXMLDOMElementPtr name = doc->selectSingleNode(L"/Quorlen_obj_data/Project_name");
  // Stops the test here if the element is missing, since the next line goes through the pointer.
  ASSERT_TRUE(name);
  // Parsing undoes the escaping, so the attribute has to equal the raw name, quotes and characters
  // outside the code page included.
  EXPECT_EQ(name->getAttribute(L"comment").ToString().str(), project);
}

// Written in one step from memory, the file is what writing it plain and
// post-processing it gave, in both forms and on failure.
TEST_F(ModelFile, WrittenFromMemoryAsWrittenThenProcessed) {
  const CString doc = Document(Collection(1, Content(Element(L"10") + Element(L"20"))), L"楼 café");
  struct Case {
    const wchar_t* name;
    bool encipher;
    CString text;
    ModelFileResult result;
  };
  const Case cases[] = {
      {L"a.qzl", true, doc, ModelFileResult::Written},
      {L"a.xml", false, doc, ModelFileResult::Written},
      {L"bad.qzl", true, L"<Quorlen_obj_data><a></Quorlen_obj_data>", ModelFileResult::NotProcessed},
  };
  for (const Case& c : cases) {
    const std::string name = win::Utf8FromWide(c.name);
    ASSERT_TRUE(WriteModelFileText(Win(name), c.text));
    // The result is ignored because the last case is meant to fail; what counts is the file left
    // behind. The explicit flag takes the place of the setting in qrn.ini.
    PostProcessQzl(Win(name), c.encipher);
    const std::string twoSteps = Bytes(name);
    // Without the removal, a WriteModelFile that wrote nothing would still pass on the file of the
    // two-step way.
    fs::remove(profile.path() / "drives/c" / name);
    // A copy, because WriteModelFile empties the string it is given, even when processing fails.
    CString text = c.text;
    EXPECT_EQ(WriteModelFile(Win(name), text, c.encipher), c.result) << name;
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(Bytes(name), twoSteps) << name;
  }
}

TEST_F(ModelFile, FailuresAreReportedAndLeaveThePlainFile) {
  CString path = Win("bad.qzl");
  ASSERT_TRUE(WriteModelFileText(path, L"<Quorlen_obj_data><a></Quorlen_obj_data>"));
  std::string before = Bytes("bad.qzl");
  EXPECT_FALSE(PostProcessQzl(path));
  EXPECT_NE(console.out.find(L"后处理失败"), std::wstring::npos);
  EXPECT_EQ(Bytes("bad.qzl"), before);

  // A key that is no key: renumbered, saved, not enciphered, and said so.
  std::string settings = profile.ReadFile("settings.ini");
  // Nine characters are replaced, exactly the length of the text searched for; the rest of the old
  // line stays behind the semicolon. Should the search text no longer occur in the settings,
  // replace throws std::out_of_range and the test fails at this point.
  settings.replace(settings.find("Key=16381"), 9, "Key=4,6,1,1;");
  profile.WriteFile("settings.ini", settings);
  // Drops the first failure's message so that it cannot satisfy the checks that follow.
  console.out.clear();
  ASSERT_TRUE(WriteModelFileText(path, Document(Collection(1, Content(Element(L"10"))))));
  EXPECT_FALSE(PostProcessQzl(path));
  EXPECT_NE(console.out.find(L"Key"), std::wstring::npos);
  CString xml;
  EXPECT_EQ(ReadModelFile(path, xml), QzlForm::PlainXml);
  // Renumbering is saved before enciphering is tried, so after a bad key the file is plain XML
  // with 10 already turned into 1000. This differs from a parse failure, which leaves the bytes as
  // they were.
  EXPECT_NE(Bytes("bad.qzl").find("<Object_ID>1000</Object_ID>"), std::string::npos);

  console.out.clear();
  EXPECT_FALSE(PostProcessQzl(Win("missing.qzl")));
  EXPECT_NE(console.out.find(L"后处理失败"), std::wstring::npos);
}

TEST_F(ModelFile, CategoriesWriteOnlyFilledOnesInOrder) {
  TContentCategories categories;
  InitContentCategories(categories);
  EXPECT_EQ(categories.Order().size(), 6u);
  // Blocks are appended before architecture, yet architecture comes first in the output: the order
  // is the categories' own and not that of the calls.
  categories.Append(kCategoryBlocks, L"<B/>\n");
  categories.Append(kCategoryArchitecture, L"<A/>\n");
  // Text for an unknown category is dropped without an error, and X appears in neither output
  // string.
  categories.Append(L"not a category", L"<X/>\n");
  categories.Append(kCategoryAxisGrid, L"<G/>");
  // A category that was set up but got no text counts as unfilled, as does a plain empty string.
  EXPECT_FALSE(IsContentFilled(categories.Get(kCategoryWater)));
  EXPECT_FALSE(IsContentFilled(CString()));
  CString doc, axis;
  // With the third argument the axis grid block goes to its own string and is left out of the main
  // one.
  AppendContentCategories(doc, categories, &axis);
  EXPECT_EQ(doc.str(), L"<Content name=\"岚峤建筑专业对象\">\n<A/>\n</Content>\n<Content name=\"岚峤图块\">\n<B/>\n</Content>\n");
  EXPECT_EQ(axis.str(), L"<Content name=\"岚峤轴网信息\">\n<G/></Content>\n");
}

TEST_F(ModelFile, ConfigurationLinesAndLookups) {
  TGetXmlConfig config;
  // The keys stand before a blank and the element names after it. A semicolon starts a comment
  // only at the beginning of a line, blanks aside: after a value it stays part of the value, so
  // the slab is found only under its name with the comment attached.
  config.Parse(
      L"orphan QRN_PIPE\r\n; comment\r\n   ; indented comment QRN_HANDRAIL\r\n[[岚峤建筑专业对象]]\r\n"
      L"墙 qrn_wall\r\nQRN_COLUMN\r\nQRN_OPENING\r\n板 QRN_SLAB ; 注释\r\n\r\n"
      L"[岚峤图块]\r\n沙发   SOFA_3D  \r\n[岚峤电气专业对象]]\r\n灯 QRN_BLOCK_LIGHT\r\n");
  struct Case {
    const wchar_t* name;
    const wchar_t* section;  // null: not configured
  } cases[] = {
      {L"QRN_WALL", L"岚峤建筑专业对象"},  // lower case in the file, doubled brackets
      {L"QRN_COLUMN", nullptr},           // replaced by the next key-less line
      {L"QRN_OPENING", L"岚峤建筑专业对象"},
      {L"QRN_SLAB", nullptr},
      {L"QRN_SLAB ; 注释", L"岚峤建筑专业对象"},
      {L"QRN_HANDRAIL", nullptr},
      {L"QRN_PIPE", nullptr},  // before any section
      {L"qrn_block_light", L"岚峤电气专业对象"},
  };
  for (const Case& c : cases) {
    // The lookup overwrites its argument with the section on success, so each case needs a fresh
    // copy.
    CString name = c.name;
    EXPECT_EQ(FindConfigCategory(config, name), c.section != nullptr) << win::Utf8FromWide(c.name);
    if (c.section) {
      EXPECT_EQ(name.str(), std::wstring(c.section));
    }
  }
  CString key, value, section;
  // The search ignores case, but the value comes back as spelled in the file, without the blanks
  // around it.
  ASSERT_TRUE(Find3dBlockConfig(config, L"sofa_3d", key, value, section));
  EXPECT_EQ(key.str(), L"沙发");
  EXPECT_EQ(value.str(), L"SOFA_3D");
  EXPECT_EQ(section.str(), L"岚峤图块");
  // A section met again starts empty.
  config.Parse(L"[岚峤图块]\n床 BED_3D\n");
  // The second Parse reopened the section, so the sofa entry from the first is gone.
  EXPECT_FALSE(Find3dBlockConfig(config, L"SOFA_3D", key, value, section));
  EXPECT_TRUE(Find3dBlockConfig(config, L"BED_3D", key, value, section));
}

TEST_F(ModelFile, BundledConfigurationNamesEveryElementKind) {
  TGetXmlConfig config;
  ASSERT_TRUE(LoadGetXmlConfig(config));
  const wchar_t* kinds[] = {L"QRN_WALL", L"QRN_OPENING", L"QRN_COLUMN", L"QRN_CORNER_WINDOW", L"QRN_CURTAIN_WALL",
                            L"QRN_AXIS_CURVE", L"QRN_AXIS_MULTISEGMENTCURVE", L"QRN_SLOPEROOF", L"QRN_SPACE",
                            L"QRN_DIMENSION2", L"QRN_LINESTAIR", L"QRN_ARCSTAIR", L"QRN_HANDRAIL", L"QRN_SLAB",
                            L"QRN_ASCENT", L"QRN_WallSweep", L"QRN_REVIT_BLOCK_2D", L"QRN_REVIT_BLOCK_3D",
                            L"QRN_VERTSLAB", L"QRN_LINE", L"QRN_ARC", L"QRN_CIRCLE", L"QRN_PIPE",
                            L"QRN_EQUIPMENTKVB", L"QRN_WELL", L"QRN_DBHVACDUCT", L"QRN_DBHFITTING",
                            L"QRN_DBHEQUIPMENT", L"QRN_RADIATOR", L"QRN_CABLETRY", L"QRN_EFITTING",
                            L"QRN_BLOCK_LIGHT", L"QRN_BLOCK_SOCKET", L"QRN_BLOCK_SWITCH", L"QRN_CABLELAY"};
  for (const wchar_t* kind : kinds) {
    CString name = kind;
    ASSERT_TRUE(FindConfigCategory(config, name)) << win::Utf8FromWide(kind);
    // A section that is not one of the content categories would make Append drop the element's
    // text silently, so finding a section is not enough.
    bool known = false;
    for (const wchar_t* c : kContentCategories) known |= name == c;
    EXPECT_TRUE(known) << win::Utf8FromWide(kind);
  }
  // This kind must land in the axis grid category, the one AppendContentCategories can split off
  // from the rest.
  CString name = L"QRN_AXIS_CURVE";
  FindConfigCategory(config, name);
  EXPECT_EQ(name.str(), kCategoryAxisGrid);
}

TEST_F(ModelFile, MissingConfigurationIsSaidAndConfiguresNothing) {
  // Taken from this test's own profile, so other tests keep their configuration.
  fs::remove(profile.path() / "drives/c/Quorlen/sys/getxmlcfg.ini");
  TGetXmlConfig config;
  EXPECT_FALSE(LoadGetXmlConfig(config));
  EXPECT_NE(console.out.find(L"[MessageBox] 没有发现sys\\getxmlcfg.ini!"), std::wstring::npos);
  CString name = L"QRN_WALL";
  EXPECT_FALSE(FindConfigCategory(config, name));
  TContentCategories categories;
  InitContentCategories(categories);
  CString doc = XmlCollectionStart(1, false);
  AppendContentCategories(doc, categories);
  doc += XmlCollectionEnd();
  // With no category filled, the collection has no Content tag at all, not even an empty one.
  EXPECT_EQ(doc.Find(L"<Content"), -1);
}

TEST_F(ModelFile, DecryptCommandWritesXmlBesideAndRefusesPlainXml) {
  fs::create_directories(profile.path() / "drives/c/data");
  CString text = Document(Collection(1, Content(Element(L"10") + Element(L"11")))) ;
  ASSERT_TRUE(WriteModelFileText(Win("data/a.b.qzl"), text));
  ASSERT_TRUE(PostProcessQzl(Win("data/a.b.qzl")));
  Put("data/a.b.xml", "old");
  Put("data/p.xml", "<p/>");
  // Switched on only after the first file was processed, because with this setting PostProcessQzl
  // would have left that one plain.
  SetPlainXml(true);
  ASSERT_TRUE(WriteModelFileText(Win("data/plain.qzl"), text));

  // Five runs of the command, each followed by its answer: an enciphered file, an XML file to be
  // refused, a plain .qzl, a name without extension that is tried as none.qzl, and a cancelled
  // prompt. None of the refusals may end the host with an error code.
  auto run = qztest::RunCadhost(profile, "__DecryptQZL\nC:\\data\\a.b.qzl\n__DecryptQZL\nC:\\data\\p.xml\n"
                                         "__DecryptQZL\nC:\\data\\plain.qzl\n__DecryptQZL\nC:\\data\\none\n"
                                         "__DecryptQZL\n<esc>\n");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  // Only the last extension is replaced, so a.b.qzl gives a.b.xml, and the old content there is
  // overwritten.
  std::string xml = Bytes("data/a.b.xml");
  // The written file declares GB2312 again, although the deciphered text itself carries no
  // encoding.
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Quorlen_obj_data", 0), 0u) << xml.substr(0, 80);
  EXPECT_EQ(qztest::CountOf(xml, "\r\n"), qztest::CountOf(xml, "\n"));
  EXPECT_NE(xml.find(win::GbkFromWide(L"岚峤对象接口")), std::string::npos);
  IXMLDOMDocument2Ptr doc;
  doc.CreateInstance(CLSID_DOMDocument60);
  // Loaded from disk and not from a string, so the declared encoding and the actual bytes have to
  // agree for the parser to accept it.
  ASSERT_EQ(doc->load(_variant_t(Win("data/a.b.xml").str())), VARIANT_TRUE);
  EXPECT_EQ(Texts(doc, L"//Object_ID"), (Strings{L"1000", L"2000"}));

  EXPECT_EQ(Bytes("data/p.xml"), "<p/>");
  EXPECT_NE(run.transcript.find("已是XML文件"), std::string::npos) << run.transcript;
  // A .qzl that is already plain XML is copied byte for byte.
  EXPECT_EQ(Bytes("data/plain.xml"), Bytes("data/plain.qzl"));
  EXPECT_NE(run.transcript.find("无法打开文件 C:\\data\\none.qzl"), std::string::npos) << run.transcript;
}

// __DecryptQZL reads a cipher text a piece (2^18 characters) at a time; what
// it writes or refuses is what deciphering the whole file, checking the
// text and writing it in one piece gives. Texts of several pieces, with a
// surrogate pair, CR LF and CR CR LF across piece ends, and damage late in
// the file.
TEST_F(ModelFile, DecryptCommandInPiecesWritesWhatTheWholeTextGives) {
  fs::create_directories(profile.path() / "drives/c/d");
  constexpr size_t kPiece = size_t{1} << 18;  // characters (UTF-16 units) a piece
  // A document of three pieces; `at` marks units that end the first and the
  // second piece.
  auto big = [&](const std::wstring& declaration, const std::wstring& tail) {
    std::wstring text = declaration + L"<Quorlen_obj_data name=\"岚峤对象接口\"><Project_name comment=\"a&amp;b\"/>";
    std::wstring fill;
    while (text.size() + fill.size() < kPiece - 100) fill += L"<QRN_WALL><LAYER>墙</LAYER></QRN_WALL>\r\n";
    text += fill;
    text.append(kPiece - 40 - text.size(), L' ');
    text += L"<T>";
    text.append(kPiece - 1 - text.size(), L'x');
    text += L"\U0001F600";  // its high surrogate ends the first piece
    text += L"</T>\n<T>";
    text.append(2 * kPiece - 1 - (text.size() + 1), L'y');  // the pair took two units
    text += L"\r\n\r\r\n";  // CR ends the second piece
    text += L"</T>" + fill + L"€€&#x41;" + tail + L"</Quorlen_obj_data>\r\n";
    return text;
  };
  QZRSAEncrypt cipher(QzlCipherKey());
  auto encipher = [&](const std::wstring& text) {
    std::string bytes;
    EXPECT_TRUE(cipher.EncryptToUtf16le(text, bytes));
    return bytes;
  };
  // What the command wrote when it held the text whole.
  auto whole = [](const std::wstring& deciphered) {
    CString text(deciphered);
    text.Replace(L"\r\n", L"\n");
    const CString decl = L"<?xml version=\"1.0\" encoding=\"GB2312\"?>";
    if (text.Left(5) != L"<?xml") text = decl + L"\n" + text;
    else if (int end = text.Find(L"?>"); end >= 0) text = decl + text.Mid(end + 2);
    return ModelFileBytes(text);
  };
  const std::wstring good = big(L"<?xml version=\"1.0\"?>\r\n", L"");
  const std::string goodBytes = encipher(good);
  ASSERT_GT(goodBytes.size(), 8 * kPiece);
  std::string foreign = goodBytes;
  foreign[9 * kPiece + 2] = ' ';  // in the third piece
  std::string odd = goodBytes.substr(0, goodBytes.size() - 2);  // half a unit short
  struct Case {
    const char* name;
    std::string bytes;
    std::wstring text;  // deciphered (empty: no cipher text of the key)
  } cases[] = {
      {"good", goodBytes, good},
      {"nodecl", encipher(big(L"", L"")), big(L"", L"")},
      {"spaced", encipher(big(L"<?xml version='1.0'   standalone='yes' ?>", L"")),
       big(L"<?xml version='1.0'   standalone='yes' ?>", L"")},
      {"short", encipher(L"<a/>"), L"<a/>"},
      {"tiny", encipher(L"<a>"), L"<a>"},
      {"late", encipher(big(L"", L"<open>")), big(L"", L"<open>")},  // not closed, at the very end
      {"dtd", encipher(L"<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>"), L"<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>"},
      {"twice", encipher(L"<a/><b/>"), L"<a/><b/>"},
      {"foreign", foreign, L""},
      {"odd", odd, L""},
  };
  std::string script;
  for (const Case& c : cases) {
    Put(std::string("d/") + c.name + ".qzl", c.bytes);
    Put(std::string("d/") + c.name + ".xml", "old");
    script += std::string("__DecryptQZL\nC:\\d\\") + c.name + ".qzl\n";
  }
  auto run = qztest::RunCadhost(profile, script);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool taken = !c.text.empty() && IsWellFormedXml(CString(c.text));
    const std::string said = std::string("文件 C:\\d\\") + c.name + ".qzl 不是有效的模型文件!";
    EXPECT_EQ(run.transcript.find(said) == std::string::npos, taken) << run.transcript;
    const std::string out = Bytes(std::string("d/") + c.name + ".xml");
    if (taken) EXPECT_TRUE(out == whole(c.text)) << out.size() << " " << whole(c.text).size();
    else EXPECT_EQ(out, "old");
  }
  // The cases take both sides.
  EXPECT_TRUE(IsWellFormedXml(CString(good)));
  EXPECT_FALSE(IsWellFormedXml(CString(big(L"", L"<open>"))));
}
