// The model file reader: file forms, the entity and floor tables, floor
// records, offsets, object-id records and the count of what was not built.
#include "import/xml_dom_file.h"
#include "import_fixture.h"
#include "kernel/dbarch.h"

using namespace importtest;

namespace {
// Baseline start of a wall of the drawing.
AcGePoint3d WallStart(AcDbObjectId id) {
  TDbWall* wall = nullptr;
  // The check only records a failure and lets the test go on, so the null test below is what keeps
  // a failed open from being dereferenced; the caller then gets the origin.
  EXPECT_EQ(acdbOpenObject(wall, id, AcDb::kForRead), Acad::eOk);
  if (!wall) return AcGePoint3d();
  AcGePoint3d p = wall->GetWallData().GetStartPoint();
  // An object opened for read must be closed again, or a later open of the same wall for write
  // would be refused.
  wall->close();
  return p;
}

// Floor 1 names collection 1, which holds a single wall, so a successful open adds exactly one
// wall to the drawing.
std::wstring OneWallFile() {
  return DocumentXml(FloorXml(1, {{1}}), CollectionXml(1, WallXml(0, 0, 0, 1000)));
}

class Reader : public ImportTest {};
}  // namespace

TEST_F(Reader, FileFormsAreToldApartByContent) {
  struct Case {
    const char* name;
    // Whether the content is written enciphered, independently of what the extension suggests.
    bool cipher;
    bool opens;
  };
  const Case cases[] = {
      {"a.xml", false, true}, {"b.qzl", true, true},  {"c.qzl", false, true},  // plain under .qzl
      {"d.QZL", true, true},  {"e.Xml", false, true}, {"f.xml", true, true},   // cipher under .xml
      {"g.txt", false, false},
  };
  for (const Case& c : cases) {
    CString path = c.cipher ? WriteCipher(c.name, OneWallFile()) : WritePlain(c.name, OneWallFile());
    // All cases build into the same drawing and walls pile up, so each case compares against the
    // count taken just before its own open.
    size_t before = ModelSpaceOf(L"QRN_WALL").size();
    CXMLDOMFile reader;
    EXPECT_EQ(reader.Open(path), c.opens) << c.name;
    EXPECT_EQ(ModelSpaceOf(L"QRN_WALL").size(), before + (c.opens ? 1 : 0)) << c.name;
  }
  EXPECT_EQ(Out(), "");  // a wrong extension says nothing of its own
  CXMLDOMFile missing;
  EXPECT_FALSE(missing.Open(Win("none.qzl")));
}

TEST_F(Reader, UnparsableFilesSayWhyAndBuildNothing) {
  // Entity_Table is never closed, so the end tag of the root does not match and parsing fails.
  CString path = WritePlain("bad.xml", L"<Quorlen_obj_data><Entity_Table></Quorlen_obj_data>");
  CXMLDOMFile reader;
  EXPECT_FALSE(reader.Open(path));
  EXPECT_NE(Out().find("[MessageBox]"), std::string::npos);
  // The prefix is 14 characters, so at least 16 are required: a box with an empty reason and a
  // line end would not pass.
  EXPECT_GT(Out().size(), std::string("\n[MessageBox] ").size() + 1);  // the parser's reason
  WriteBytes("garbage.qzl", std::string("\x41\x41\x42\x42", 4));  // cipher-looking bytes that do not decipher
  // Without this, the message of the first file would satisfy the search made for the second.
  console.out.clear();
  CXMLDOMFile second;
  EXPECT_FALSE(second.Open(Win("garbage.qzl")));
  EXPECT_NE(Out().find("[MessageBox]"), std::string::npos);
  EXPECT_TRUE(ModelSpace().empty());
  // A missing .xml is the parser's to explain; a missing .qzl fails quietly.
  console.out.clear();
  CXMLDOMFile third;
  EXPECT_FALSE(third.Open(Win("none.xml")));
  EXPECT_NE(Out().find("[MessageBox]"), std::string::npos);
}

TEST_F(Reader, MissingTablesFail) {
  const std::wstring collections = CollectionXml(1, WallXml(0, 0, 0, 1000));
  const std::wstring floors = FloorXml(1, {{1}});
  // The first text lacks the entity table, the second the floor table; either gap alone must fail
  // the open.
  const std::wstring texts[] = {
      L"<Quorlen_obj_data><Floor_Table>" + floors + L"</Floor_Table></Quorlen_obj_data>",
      L"<Quorlen_obj_data><Entity_Table>" + collections + L"</Entity_Table></Quorlen_obj_data>",
  };
  for (const std::wstring& text : texts) {
    CXMLDOMFile reader;
    EXPECT_FALSE(reader.Open(WritePlain("m.xml", text)));
  }
  EXPECT_TRUE(ModelSpace().empty());
  // A floor table that names no collection of the file says so.
  CXMLDOMFile reader;
  // Floor 1 asks for index 7 while the file holds only collection 1.
  EXPECT_FALSE(reader.Open(WritePlain("n.xml", DocumentXml(FloorXml(1, {{7}}), collections))));
  EXPECT_NE(Out().find("没有指向任何可读的实体集合"), std::string::npos);
}

TEST_F(Reader, FloorsSharingCollectionsFormOneRecord) {
  // Floors are grouped by their set of indexes: 2, 3 and 4 share {1}, and 5 and 6 share {1, 5}
  // whatever the order. Floor 7 lists 5 twice and gets a record of its own.
  std::wstring floors = FloorXml(2, {{1}}, L" 2999.900 ") + FloorXml(3, {{1}}, L" 3600.000 ") + FloorXml(4, {{1}}) +
                        FloorXml(5, {{1}, {5}}, nullptr) + FloorXml(6, {{5}, {1}}) + FloorXml(7, {{5}, {5}});
  std::wstring collections = CollectionXml(1, WallXml(0, 0, 0, 1000)) + CollectionXml(5, WallXml(0, 5000, 0, 2000)) +
                             CollectionXml(1, WallXml(0, 9000, 0, 3000));  // a second index 1 is dropped
  CXMLDOMFile reader;
  ASSERT_TRUE(reader.Open(WritePlain("f.xml", DocumentXml(floors, collections))));
  std::vector<FloorRecord> records;
  reader.GetFloorRecords(records);
  // Stops the test here on a wrong count, since the checks below index the records.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].floorNumbers, (std::set<int>{2, 3, 4}));
  // The first floor of a group sets the height, so floor 3's 3600 is ignored; 2999.900 loses its
  // surrounding blanks and its fraction.
  EXPECT_EQ(records[0].height, 2999.0);
  EXPECT_EQ(records[0].entities.Length(), 1);
  EXPECT_EQ(records[1].floorNumbers, (std::set<int>{5, 6}));
  // Floor 5 passes a null height, and its record is expected to hold 3300.
  EXPECT_EQ(records[1].height, 3300.0);
  EXPECT_EQ(records[1].collectionIndexes, (std::set<int>{1, 5}));
  EXPECT_EQ(records[1].entities.Length(), 2);
  EXPECT_EQ(records[2].floorNumbers, (std::set<int>{7}));
  EXPECT_EQ(records[2].entities.Length(), 2);  // an index listed twice builds twice
  // 1 + 2 + 2 walls, none from the dropped collection.
  auto walls = ModelSpaceOf(L"QRN_WALL");
  EXPECT_EQ(walls.size(), 5u);
  // Only the wall of the second collection with index 1 starts at y 9000, so that value would
  // betray it.
  for (AcDbObjectId id : walls) EXPECT_NE(WallStart(id).y, 9000.0);
}

TEST_F(Reader, DispersionRaisesItsCollection) {
  std::wstring floors = FloorXml(1, {{1, L"600"}}) + FloorXml(2, {{2}}) + FloorXml(3, {{3, L"abc"}});
  std::wstring collections = CollectionXml(1, WallXml(0, 0, 100, 1000)) + CollectionXml(2, WallXml(0, 0, 100, 2000)) +
                             CollectionXml(3, WallXml(0, 0, 100, 3000));
  CXMLDOMFile reader;
  ASSERT_TRUE(reader.Open(WritePlain("d.xml", DocumentXml(floors, collections))));
  auto walls = ModelSpaceOf(L"QRN_WALL");
  ASSERT_EQ(walls.size(), 3u);
  // The wall's own z of 100 plus the floor's 600 gives 700; no value, or the non-numeric abc, adds
  // nothing.
  EXPECT_DOUBLE_EQ(WallStart(walls[0]).z, 700.0);
  EXPECT_DOUBLE_EQ(WallStart(walls[1]).z, 100.0);
  EXPECT_DOUBLE_EQ(WallStart(walls[2]).z, 100.0);
}

TEST_F(Reader, ObjectIdsAndSkippedElements) {
  RemoveLibraryDrawing(profile, "KvbSys(00000187).dwb");  // the well builds nothing
  // Four walls are to be built: id 0, no id at all, 3000.9 and 5000. The one at z 1000.5 is too
  // high, while exactly 1000.0 still passes. The comment and the loose text are not counted as
  // skipped.
  std::wstring elements = L"<!-- a comment -->text" + WallXml(0, 0, 0, 0, L"") +  // Object_ID 0
                          L"<QRN_WALL><Baseline><Start_point>0,0,0</Start_point></Baseline></QRN_WALL>" +
                          L"<QRN_WALL><Object_ID>3000.9</Object_ID></QRN_WALL>" + WallXml(0, 0, 1000.5, 4000) +
                          WallXml(0, 0, 1000.0, 5000) + L"<QRN_BLOCK><Object_ID>6000</Object_ID></QRN_BLOCK>" +
                          L"<qrn_wall/><QRN_CABLELAY/><QRN_WELL><Object_ID>7000</Object_ID></QRN_WELL>";
  CXMLDOMFile reader;
  ASSERT_TRUE(reader.Open(WritePlain("o.xml", DocumentXml(FloorXml(1, {{1}}), CollectionXml(1, elements)))));
  EXPECT_EQ(ModelSpaceOf(L"QRN_WALL").size(), 4u);
  std::vector<int> keys;
  for (const auto& entry : reader.ObjectIds()) keys.push_back(entry.first);
  // 3000.9 is cut to 3000, the wall without an id adds no key of its own, and skipped elements
  // leave none.
  EXPECT_EQ(keys, (std::vector<int>{0, 3000, 5000}));
  EXPECT_TRUE(reader.RelatedIds().empty());
  // QRN_BLOCK, QRN_CABLELAY and the lower-case qrn_wall: element names are matched with regard to
  // case.
  EXPECT_EQ(reader.SkippedCount(XmlSkipReason::UnknownName), 3);
  EXPECT_EQ(reader.SkippedCount(XmlSkipReason::WallTooHigh), 1);
  EXPECT_EQ(reader.SkippedCount(XmlSkipReason::NothingBuilt), 1);
  // The total is the sum of the three reasons, 3 + 1 + 1 = 5.
  EXPECT_EQ(reader.SkippedReport(),
            L"\n未重建的对象 5 个：名称无法识别 3 个，墙起点标高高于1000 1 个，未生成实体 1 个。");
}

TEST_F(Reader, EntityTableIsReadFirstWhateverTheOrder) {
  // Spelled out by hand to put the floor table first: floor 1 refers to collection 1, which
  // appears only later in the text.
  std::wstring text = L"<?xml version=\"1.0\" encoding=\"GB2312\"?><Quorlen_obj_data><Floor_Table>" +
                      FloorXml(1, {{1}}) + L"</Floor_Table><Entity_Table>" +
                      CollectionXml(1, WallXml(0, 0, 0, 1000)) + L"</Entity_Table></Quorlen_obj_data>";
  CXMLDOMFile reader;
  ASSERT_TRUE(reader.Open(WritePlain("r.xml", text)));
  EXPECT_EQ(ModelSpaceOf(L"QRN_WALL").size(), 1u);
}
