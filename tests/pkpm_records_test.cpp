// The PKPM records: key texts, inserts, the order and merging of the
// record sets, the database writer; storeys, standard storeys and the
// look-ups, from project files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "pkpm/pkpm_storeys.h"
#include "pkpm_support.h"
#include "support/host_run.h"
#include "utility/project.h"
#include "win/console.h"
#include "win/path.h"
#include "win/wstr.h"

namespace {
namespace fs = std::filesystem;
using namespace PKRECORD;
using pkpmtest::Query;
using pkpmtest::Rows;

// Keeps everything written to the console in one string, with nothing added between writes, so a
// test can compare the whole output at once. ReadLine gives no line, so code that prompts gets no
// answer. The text grows until a test clears it.
class Capture : public win::UserConsole {
 public:
  void Write(std::wstring_view text) override { out.append(text); }
  std::optional<std::wstring> ReadLine() override { return std::nullopt; }
  std::wstring out;
};

std::string U8(const CString& s) { return win::Utf8FromWide(s.str()); }

// The database pointer is a made-up non-null number. Such an id can be compared and turned into a
// key text, but nothing may follow the pointer.
AcDbObjectId Id(uint64_t value) { return AcDbObjectId(reinterpret_cast<AcDbDatabase*>(0x10), value); }

// Reads in binary so that line ends and UTF-8 bytes arrive unchanged. A file that cannot be opened
// gives an empty string.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A database built from the committed schema.
fs::path MakeTemplate(const fs::path& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  char* error = nullptr;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
  // function that returns a path. On success the error pointer stays null, which sqlite3_free
  // accepts.
  EXPECT_EQ(sqlite3_exec(db, ReadText(QZ_PKPM_SCHEMA).c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
  sqlite3_free(error);
  sqlite3_close(db);
  return path;
}

// Gives each test its own temporary profile, whose drives/c folder stands for drive C:. The
// profile folder, the console and g_project are global, so the tests share them and depend on
// SetUp and TearDown to reset them. g_pkpmCounters is not reset here; a test that uses it must
// measure from its current value.
class PkpmRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    win::SetProfileFolder(profile.path().string());
    win::SetConsole(&console);
  }
  // Runs before the members are destroyed, so the global console pointer is cleared while the
  // console it points to still exists.
  void TearDown() override {
    g_project.Close();
    win::SetConsole(nullptr);
  }
  // Opens a project of these floor sections (after [工程]).
  void OpenProject(const std::string& floors) {
    // The path written here and the path loaded below name the same file: drives/c/p/T.zpr in the
    // profile is C:\p\T.zpr to the program.
    profile.WriteFile("drives/c/p/T.zpr", "[工程]\n版本=1\n" + floors);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(g_project.Load(L"C:\\p\\T.zpr"));
  }
  fs::path Db(const std::string& name) const { return profile.path() / name; }

  qztest::TempProfile profile;
  Capture console;
};

TEST_F(PkpmRecords, KeyTexts) {
  STWallTypeRecord wallType;
  wallType.Name = L"砖";
  // The key takes the whole part, cut and not rounded: 240.9 gives 240. For the negative copy the
  // separator and the minus sign stand side by side, which makes "砖--240-6".
  wallType.Thickness = 240.9;
  wallType.PBMaterialsID = 6;
  STWallTypeRecord negative = wallType;
  negative.Thickness = -240.9;
  // Only the name is set, so the second part of the key is empty and its separator stays at the
  // end: "砖-".
  STMatrialRecord material;
  material.Name = L"砖";
  STWallRecord wall;
  // An element's key is its source id in upper-case hexadecimal without padding, so 0x1A0 gives
  // "1A0". The record's own ID plays no part in it.
  wall.SourceId = Id(0x1A0);
  STWallRecord high;
  high.SourceId = Id(0x100000020ull);  // only the low 32 bits count
  STAxisRecord axis;
  axis.Name = L"A";
  axis.ID = 3;
  STStdStorey std;
  // The name may hold the separator itself. The key "1-6-1--1" is the name 1-6, the storey list 1
  // and the number -1.
  std.Name = L"1-6";
  std.PBStoreyListID = 1;
  std.Num = -1;
  STStoreyRecord storey;
  storey.Name = storey.Num = L"3";
  STColumnTypeRecord columnType;
  columnType.Name = L"矩形-钢筋混凝土";
  columnType.PBProfileID = 4;
  columnType.PBMaterialsID = 3;
  STProfileRecord profileRecord;
  profileRecord.Name = L"门窗洞截面";
  profileRecord.GeometryType = L"Rectangle";
  profileRecord.ParameterText = L"{}";
  profileRecord.RelComponentType = L"windowDoorHold";

  // The records are held by base pointer, so each key comes from the override of the actual record
  // type, as it does for code that knows only STBaseRecord.
  const std::pair<const STBaseRecord*, const char*> cases[] = {
      {&wallType, "砖-240-6"}, {&negative, "砖--240-6"}, {&material, "砖-"},     {&wall, "1A0"},
      {&high, "20"},           {&axis, "A-3"},            {&std, "1-6-1--1"}, {&storey, "3-3"},
      {&columnType, "矩形-钢筋混凝土-4-3"}, {&profileRecord, "门窗洞截面-Rectangle-{}-windowDoorHold"}};
  for (const auto& [record, key] : cases) EXPECT_EQ(U8(record->GetKey()), key);
  // Keys compare as texts, not as numbers: 0x1A0 is greater than 0x20, yet "1A0" comes first
  // because '1' sorts before '2'.
  EXPECT_TRUE(CompareRecordKeys(wall, high));  // "1A0" < "20"
}

TEST_F(PkpmRecords, InsertsGiveTheirStatementAndValueTexts) {
  STWallRecord wall;
  wall.ID = 7;
  wall.IsArc = true;
  // The apostrophe must come out single and unescaped in the values, since the statement holds
  // only placeholders and the text is bound to one of them.
  wall.Name = L"外墙'";
  wall.PBWallTypeID = 2;
  wall.StartPoint = {0, 0, 3000};
  wall.EndPoint = {6000, 0, 3000};
  wall.MiddlePoint = {3000, 0, 3000};
  wall.Height = 3000;
  wall.Offset = -0.5;
  EXPECT_EQ(U8(wall.GetInsertSQL()),
            "insert into [PBWall] ([ID],[IsArc],[Name],[PBWallTypeID],[PBStoreyID],[PBStdStoreyID],[StartPointX],"
            "[StartPointY],[StartPointZ],[EndPointX],[EndPointY],[EndPointZ],[MiddlePointX],[MiddlePointY],"
            "[MiddlePointZ],[Height],[SlantAngle],[IsFireWall],[Offset]) values "
            "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
  std::string values;
  // The values must come in the order of the statement's 19 columns, as binding goes by position.
  // Flags become 0 or 1, ids plain integers and reals six decimals; members left unset still give
  // a value.
  for (const CString& v : wall.GetInsertValues()) values += U8(v) + "|";
  EXPECT_EQ(values,
            "7|1|外墙'|2|0|0|0.000000|0.000000|3000.000000|6000.000000|0.000000|3000.000000|3000.000000|0.000000|"
            "3000.000000|3000.000000|0.000000|0|-0.500000|");
  // The always-empty outline column.
  STSlabRecord slab;
  // Index 9 below is the tenth of eleven columns. It is checked by name as well as value, so a
  // column moved in the row is noticed even when its neighbour is also empty.
  const auto row = slab.GetInsertRow();
  ASSERT_EQ(row.columns.size(), 11u);
  EXPECT_EQ(CString(row.columns[9].first), L"CurveBorder");
  EXPECT_EQ(row.columns[9].second, PKRECORD::TInsertValue(CString()));
}

// Every value of a table's rows as sqlite3 holds it: its storage class and
// its exact bytes (reals as hexadecimal floats).
Rows StoredValues(const fs::path& db, const std::string& table) {
  // An unreadable file or a missing table gives no rows and no error. Callers must therefore check
  // the row count, or two empty results would compare as equal.
  Rows rows;
  sqlite3* h = nullptr;
  sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  // Ordering by rowid returns the rows as they were inserted, which lets two files be compared row
  // by row.
  if (sqlite3_prepare_v2(h, ("select * from [" + table + "] order by rowid").c_str(), -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        char buffer[64];
        // The storage class is asked for before the value is fetched, because fetching through
        // another type may convert it. The letter in front keeps the integer 5 ("i5") apart from
        // the text 5 ("t5").
        switch (sqlite3_column_type(st, c)) {
          case SQLITE_INTEGER: row += "i" + std::to_string(sqlite3_column_int64(st, c)); break;
          case SQLITE_FLOAT:
            // %a shows each bit of the double: 0.5 is "r0x1p-1", and -0.0 differs from 0.0, which
            // a plain comparison would treat as equal.
            std::snprintf(buffer, sizeof buffer, "r%a", sqlite3_column_double(st, c));
            row += buffer;
            break;
          case SQLITE_TEXT: row += "t" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c))); break;
          case SQLITE_NULL: row += "null"; break;
          default: row += "blob"; break;
        }
        row += "|";
      }
      rows.push_back(row);
    }
  sqlite3_finalize(st);
  sqlite3_close(h);
  return rows;
}

// The writer binds numbers typed; what the columns store must be what the
// texts of the numbers ("%f" for reals) stored, under every affinity a
// column can declare: the sixth decimal's rounding, its ties, signed zeros,
// magnitudes past the exact range.
TEST_F(PkpmRecords, TypedValuesAreStoredAsTheirTextsWere) {
  // Picked around the edges of six decimals. 0.0078125 is exactly 7812.5 millionths, 1e-7 rounds
  // to nothing, and 8589934591.75 and 8589934592.5 lie on either side of 2^33, a value for which
  // Fixed6StoredDouble gives no answer.
  std::vector<double> reals = {0.0, -0.0, 1e-7, -1e-7, 5e-7, -5e-7, 6e-7, 0.0078125, -0.0078125, 0.1, 1.0 / 3,
                               -2121.3203440000002, 8121.3203439999997, 0.5235987755982988, 2.5e-6, 123456.7890125,
                               8589934591.75, 8589934592.5, -8589934593.25, 1e20, 1e300, -1e300, 5e-324, 1e308,
                               std::numeric_limits<double>::max(), 3000.0, -0.5, 0.0000015};
  // Adds 120 repeatable values of both signs, with scales from 1e-4 to 1e8. With the 28 above this
  // makes 148.
  for (int i = 1; i <= 120; ++i) reals.push_back(std::sin(i) * std::pow(10.0, i % 13 - 4));
  // The last value is 2^53 + 1, the smallest positive integer a double cannot hold, so an integer
  // passed through a double on the way would show.
  const int64_t ints[] = {0, 1, -1, 7, INT64_MAX, INT64_MIN, int64_t(1) << 53 | 1};
  TPkpmExportData data;
  // Each wall takes four neighbouring reals and uses all four, so 148 reals need 37 walls and none
  // is left out. The source ids differ, since walls with equal keys would be dropped by the set.
  for (size_t i = 0; i < reals.size(); i += 4) {
    auto at = [&](size_t k) { return reals[(i + k) % reals.size()]; };
    STWallRecord w;
    w.SourceId = Id(0x100 + i);
    // Although i moves in steps of 4, i % 7 still reaches all seven integers, as 4 and 7 share no
    // factor.
    w.ID = ints[i % 7];
    w.PBWallTypeID = ints[(i + 1) % 7];
    w.PBStoreyID = ints[(i + 2) % 7];
    w.PBStdStoreyID = ints[(i + 3) % 7];
    w.IsArc = i % 2;
    w.Name = i % 3 ? L"外墙" : L"";
    w.StartPoint = {at(0), at(1), at(2)};
    w.EndPoint = {at(3), at(1), at(0)};
    w.MiddlePoint = {at(2), at(3), at(1)};
    w.Height = at(0);
    w.SlantAngle = at(1);
    w.Offset = at(2);
    data.m_walls.Insert(w);
  }
  // The committed schema, and the wall table declared with every affinity.
  const fs::path plain = MakeTemplate(Db("plain.db")), mixed = MakeTemplate(Db("mixed.db"));
  {
    sqlite3* h = nullptr;
    sqlite3_open(mixed.c_str(), &h);
    // sqlite3 derives a column's affinity from parts of its declared type. FLOATING POINT contains
    // "INT" and so counts as INTEGER; VARCHAR and CLOB give TEXT, DOUBLE and float give REAL,
    // DATE, BOOLEAN and decimal give NUMERIC, and no type at all converts nothing.
    ASSERT_EQ(sqlite3_exec(h,
                           "drop table PBWall; create table PBWall (ID TEXT, IsArc, Name TEXT, PBWallTypeID NUMERIC, "
                           "PBStoreyID REAL, PBStdStoreyID BLOB, StartPointX REAL, StartPointY TEXT, StartPointZ, "
                           "EndPointX NUMERIC, EndPointY INTEGER, EndPointZ VARCHAR(20), MiddlePointX DOUBLE PRECISION, "
                           "MiddlePointY float, MiddlePointZ decimal(10,5), Height BOOLEAN, SlantAngle DATE, "
                           "IsFireWall CLOB, Offset [FLOATING POINT]);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(h);
  }
  for (const fs::path& base : {plain, mixed}) {
    // The rows as texts, bound as texts, the way the writer used to.
    const fs::path texts = Db("texts-" + base.filename().string()), typed = Db("typed-" + base.filename().string());
    // Only the copy is written to. The base must stay empty, because the writer builds the second
    // file from it.
    fs::copy_file(base, texts);
    {
      CUIISQLiteServer server;
      ASSERT_TRUE(server.InitADOServer(win::WideFromUtf8(texts.string()).c_str()));
      // ForEach goes through the walls in key order, the order in which the writer inserts them
      // too, so row r of one file belongs to row r of the other.
      data.m_walls.ForEach([&](const STWallRecord& w) {
        EXPECT_TRUE(server.ExecuteSQL(w.GetInsertSQL(), w.GetInsertValues())) << U8(server.GetLastError());
      });
    }
    ASSERT_TRUE(WritePkpmDatabase(data, win::WideFromUtf8(typed.string()).c_str(),
                                  win::WideFromUtf8(base.string()).c_str()));
    const Rows want = StoredValues(texts, "PBWall"), got = StoredValues(typed, "PBWall");
    // The expected count is the number of reals divided by four and rounded up: (148 + 3) / 4 =
    // 37.
    ASSERT_EQ(want.size(), (reals.size() + 3) / 4) << base;
    // at() throws when the writer's file has fewer rows, so a short result fails the test instead
    // of being read past its end.
    for (size_t r = 0; r < want.size(); ++r) EXPECT_EQ(got.at(r), want[r]) << base << " row " << r;
  }
}

// The statement is made for the first row; a later row of other columns
// still reaches its own columns.
TEST_F(PkpmRecords, WriterRunsARowOfOtherColumnsOnItsOwn) {
  const fs::path db = MakeTemplate(Db("columns.db"));
  CUIISQLiteServer server;
  ASSERT_TRUE(server.InitADOServer(win::WideFromUtf8(db.string()).c_str()));
  TInsertWriter writer(server);
  // The second row has no Name. If its values were bound by position to the first row's statement,
  // "b" would land in Name and not in OmiClassCode.
  TInsertRow first{L"PBMaterials"}, other{L"PBMaterials"}, unknown{L"NoSuchTable"};
  first.Int(L"ID", 1).Text(L"Name", L"砖").Text(L"OmiClassCode", L"a");
  other.Int(L"ID", 2).Text(L"OmiClassCode", L"b");
  unknown.Int(L"ID", 3);
  EXPECT_TRUE(writer.Insert(first));
  EXPECT_TRUE(writer.Insert(other));
  // The refused row must leave the writer usable: the first shape of row is inserted once more
  // after it.
  EXPECT_FALSE(writer.Insert(unknown));
  EXPECT_TRUE(writer.Insert(first));
  server.CloseADOServer();
  // ID 1 comes back twice, as neither the writer nor this table rejects a repeated row. Equal keys
  // are dropped earlier, in the record sets.
  EXPECT_EQ(Query(db, "select ID, Name, OmiClassCode from PBMaterials order by rowid"),
            (Rows{"1|砖|a", "2||b", "1|砖|a"}));
}

TEST(PkpmFixed6, StoredDoublesOfTheSixthDecimal) {
  // When known is false the function gives no answer and stored is not checked. When it is true,
  // stored is the double nearest to the six-decimal text, as 0.333333 is for 1.0 / 3.
  struct Case {
    double value;
    bool known;
    double stored;
  } cases[] = {
      {12.5, true, 12.5},
      {-2121.3203440000002, true, -2121.320344},
      {1e-7, true, 0.0},
      {0.0078125, false, 0},  // 7812.5 millionths: a tie
      {8589934592.0, false, 0},
      {std::numeric_limits<double>::quiet_NaN(), false, 0},
      {1.0 / 3, true, 0.333333},
  };
  for (const Case& c : cases) {
    // Starts at a value that no case expects, so an output left unset cannot pass for a result.
    double stored = -1;
    EXPECT_EQ(Fixed6StoredDouble(c.value, stored), c.known) << c.value;
    if (c.known) { EXPECT_EQ(stored, c.stored) << c.value; }
  }
  double stored = 1;
  ASSERT_TRUE(Fixed6StoredDouble(-1e-9, stored));
  // Comparing with 0 accepts both zeros, so the sign bit has to be tested as well.
  EXPECT_TRUE(stored == 0 && std::signbit(stored));  // "-0.000000"
}

TEST_F(PkpmRecords, SetsOrderByKeyAndKeepTheFirstOfEqualKeys) {
  TPkpmRecordSet<STWallRecord> walls;
  STWallRecord a, b, again;
  a.SourceId = Id(0x20);
  a.ID = 0;
  b.SourceId = Id(0x1A0);
  b.ID = 1;
  again.SourceId = Id(0x20);
  again.ID = 9;
  EXPECT_TRUE(walls.Insert(a).second);
  EXPECT_TRUE(walls.Insert(b).second);
  // A refused insert returns the record already stored under the key "20", with ID 0, so the
  // caller can refer to it in place of the new one with ID 9.
  auto [stored, added] = walls.Insert(again);
  EXPECT_FALSE(added);
  EXPECT_EQ(stored->ID, 0);
  std::vector<int64_t> order;
  walls.ForEach([&](const STWallRecord& w) { order.push_back(w.ID); });
  EXPECT_EQ(order, (std::vector<int64_t>{1, 0}));

  TPkpmStoreySet storeys;
  for (const wchar_t* num : {L"10", L"2", L"-1", L"x", L"2"}) {
    STStoreyRecord s;
    s.Num = num;
    // The count before the insert serves as the id. The second "2" would have had id 4, but it is
    // dropped and the count stays at 4.
    s.ID = storeys.GetCount();
    storeys.Insert(s);
  }
  std::string nums;
  storeys.ForEach([&](const STStoreyRecord& s) { nums += U8(s.Num) + ","; });
  EXPECT_EQ(nums, "-1,x,2,10,");  // by number; "x" counts as 0; the second 2 is not stored
}

TEST_F(PkpmRecords, WriterWritesEverySetInOneTransaction) {
  const fs::path db = MakeTemplate(Db("out.db"));
  TPkpmExportData data;
  // w2 is inserted last but written first, because its key "1A0" sorts before "20".
  STWallRecord w1, w2;
  w1.SourceId = Id(0x20);
  w1.ID = 0;
  w1.Name = L"it's";
  w2.SourceId = Id(0x1A0);
  w2.ID = 1;
  data.m_walls.Insert(w1);
  data.m_walls.Insert(w2);
  STProjectInfoRecord info;
  info.ID = 1;
  // Quotes, a semicolon and an SQL statement inside a name must arrive as plain text, which shows
  // that the value is bound and not pasted into the statement.
  info.ProjectName = L"O'Brien \"塔\"; drop table PBWall;--";
  data.m_projectInfos.Insert(info);
  ASSERT_TRUE(WritePkpmDatabase(data, win::WideFromUtf8(db.string()).c_str()));
  EXPECT_EQ(win::Utf8FromWide(console.out), "\n导出完成。");
  EXPECT_EQ(Query(db, "select ID, Name from PBWall order by rowid"), (Rows{"1|", "0|it's"}));
  EXPECT_EQ(Query(db, "select ProjectName from PBProjectInfo"), Rows{"O'Brien \"塔\"; drop table PBWall;--"});
  // No material was added above: a new TPkpmExportData already holds 14 of them, and the one
  // storey list entry checked next.
  EXPECT_EQ(Query(db, "select count(*) from PBMaterials"), Rows{"14"});
  EXPECT_EQ(Query(db, "select ID, Name, Description from PBStoreyList"), Rows{"1|建筑|建筑图元"});
  EXPECT_EQ(Query(db, "select count(*) from PBRoof"), Rows{"0"});
  // Materials go in the order of their key texts.
  EXPECT_EQ(Query(db, "select ID from PBMaterials order by rowid limit 4"), (Rows{"13", "12", "11", "0"}));
}

// The database is built from the base in memory and replaces the target
// only when whole: a base that is no database, or a target that cannot be
// replaced, leaves the target as it was.
TEST_F(PkpmRecords, WriterReplacesTheTargetOnlyWithAWholeDatabase) {
  const fs::path base = MakeTemplate(Db("template.db"));
  std::string whole;
  {
    std::ifstream in(base, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  const fs::path target = Db("target.db");
  // Each case fails at a different point. Plain text has no database header; sqlite3 opens an
  // empty file as a database without tables; the cut-off file begins like a real one, so its first
  // bytes alone do not give it away.
  struct Case {
    const char* what;
    std::string base;  // bytes of the base file
  } cases[] = {
      {"text", "not a database"},
      {"empty", ""},
      {"cut off", whole.substr(0, whole.size() / 2)},
  };
  TPkpmExportData data;
  for (const Case& c : cases) {
    // The temporary stream is closed at the end of the statement, so all bytes are on disk before
    // the writer opens the file.
    std::ofstream(Db("base.db"), std::ios::binary) << c.base;
    std::ofstream(target, std::ios::binary) << "the user's tables";
    console.out.clear();
    EXPECT_FALSE(WritePkpmDatabase(data, win::WideFromUtf8(target.string()).c_str(),
                                   win::WideFromUtf8(Db("base.db").string()).c_str()))
        << c.what;
    EXPECT_NE(win::Utf8FromWide(console.out).find("未写入任何数据。"), std::string::npos) << c.what;
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's tables") << c.what;
  }
  // The template itself is only read.
  ASSERT_TRUE(WritePkpmDatabase(data, win::WideFromUtf8(target.string()).c_str(),
                                win::WideFromUtf8(base.string()).c_str()));
  EXPECT_EQ(Query(target, "select count(*) from PBMaterials"), Rows{"14"});
  EXPECT_EQ(Query(base, "select count(*) from PBMaterials"), Rows{"0"});
}

TEST_F(PkpmRecords, RecordsWithNumbersNotFiniteAreNotWritten) {
  // One such value in a record is enough to leave that record out, in a point's coordinates as
  // well as in a plain member. 1e308 is huge but finite, so its wall is written.
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  struct Case {
    TADSGePoint3d end;
    double height;
    bool written;
  } cases[] = {
      {{6000, 0, 0}, 3000, true},
      {{inf, 0, 0}, 3000, false},
      {{6000, -inf, 0}, 3000, false},
      {{6000, 0, nan}, 3000, false},
      {{6000, 0, 0}, nan, false},
      {{1e308, 0, 0}, 3000, true},
  };
  const fs::path db = MakeTemplate(Db("finite.db"));
  TPkpmExportData data;
  int64_t id = 0, kept = 0;
  for (const Case& c : cases) {
    STWallRecord w;
    // The id is used before it is raised on the next line, so each wall gets its own key and none
    // is lost as a duplicate before the writer sees it.
    w.SourceId = Id(0x100 + static_cast<uint64_t>(id));
    w.ID = id++;
    w.EndPoint = c.end;
    w.Height = c.height;
    data.m_walls.Insert(w);
    kept += c.written;
  }
  STStoreyRecord s;
  s.ID = 0;
  s.Num = L"1";
  s.Height = inf;
  data.m_storeys.Insert(s);
  // Records left out do not make the export fail. Four walls and one storey are skipped, which
  // gives the counts 4, 1 and 5 in the messages, and the call still returns true.
  ASSERT_TRUE(WritePkpmDatabase(data, win::WideFromUtf8(db.string()).c_str()));
  const std::string out = win::Utf8FromWide(console.out);
  EXPECT_NE(out.find("\n表 PBWall 有 4 条记录的数值无效，未写入。"), std::string::npos) << out;
  EXPECT_NE(out.find("\n表 PBStorey 有 1 条记录的数值无效，未写入。"), std::string::npos) << out;
  EXPECT_NE(out.find("\n有 5 条记录未能写入数据库。"), std::string::npos) << out;
  EXPECT_EQ(Query(db, "select count(*) from PBWall"), Rows{std::to_string(kept)});
  EXPECT_EQ(Query(db, "select count(*) from PBStorey"), Rows{"0"});
  // sqlite reads what was written as numbers, none of them "nan" or "inf".
  EXPECT_EQ(Query(db, "select count(*) from PBWall where lower(EndPointX || EndPointY || EndPointZ || Height) like "
                      "'%nan%' or lower(EndPointX || EndPointY || EndPointZ || Height) like '%inf%'"),
            Rows{"0"});
}

TEST_F(PkpmRecords, WriterKeepsTheRowsTheDatabaseTakesAndSaysWhatItRefused) {
  const fs::path db = MakeTemplate(Db("broken.db"));
  {
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    // Removes one table from an otherwise complete database, so that exactly the single storey
    // list row has nowhere to go.
    sqlite3_exec(h, "drop table PBStoreyList;", nullptr, nullptr, nullptr);
    sqlite3_close(h);
  }
  TPkpmExportData data;
  // No base is named, and the target's own tables are used: the missing PBStoreyList stays
  // missing, its row is counted as refused, and the materials are still written.
  ASSERT_TRUE(WritePkpmDatabase(data, win::WideFromUtf8(db.string()).c_str()));
  EXPECT_EQ(win::Utf8FromWide(console.out), "\n导出完成。\n有 1 条记录未能写入数据库。");
  EXPECT_EQ(Query(db, "select count(*) from PBMaterials"), Rows{"14"});

  console.out.clear();
  EXPECT_FALSE(WritePkpmDatabase(data, L"C:\\no\\such\\folder\\x.db"));
  EXPECT_EQ(win::Utf8FromWide(console.out), "\n无法打开数据库文件 C:\\no\\such\\folder\\x.db，未写入任何数据。");
  // A failed export must not create the folders of the path it was given.
  EXPECT_FALSE(fs::exists(profile.path() / "drives/c/no"));
}

TEST_F(PkpmRecords, BundledTemplateHoldsTheSchema) {
  const fs::path fresh = MakeTemplate(Db("fresh.db"));
  // sqlite_master keeps the text of each create statement, so the comparison covers columns and
  // declared types as well as table names.
  const std::string q = "select name, sql from sqlite_master order by name";
  const Rows expected = Query(fresh, q);
  // Guards against two empty results being equal, as they would be if the schema had not run.
  EXPECT_EQ(expected.size(), 24u);
  EXPECT_EQ(Query(profile.path() / "drives/c/Quorlen/sys/QZ2PKPM.db", q), expected)
      << "run make_pkpm_template after changing pkpm/QZ2PKPM.sql";
  EXPECT_EQ(Query(profile.path() / "drives/c/Quorlen/sys/QZ2PKPM.db", "select count(*) from PBMaterials"), Rows{"0"});
}

// Floor number:height pairs -> elevations of the stored storeys, ascending.
TEST_F(PkpmRecords, StoreyElevations) {
  struct Case {
    std::string floors;  // one section per floor: number, height
    std::vector<double> elevations;
  };
  // Floor 1 stands at 0 and the floors above add up the heights below them; basements count down,
  // so -1 is at -3000 and -2 at -3000 - 3500 = -6500. A gap in the numbers adds nothing: 5
  // directly after 2 is at 6000. The height of a dropped duplicate, 5000, does not count either.
  const Case cases[] = {
      {"1:3000 2:3300 3:3000", {0, 3000, 6300}},
      {"-2:3500 -1:3000 1:4000 2:3000", {-6500, -3000, 0, 4000}},
      {"1:3000 2:3000 5:3000", {0, 3000, 6000}},
      {"1:3000 1:5000 2:3000", {0, 3000}},  // the same number twice: the first stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.floors);
    std::istringstream in(c.floors);
    std::string item, text;
    int i = 0;
    while (in >> item) {
      const size_t colon = item.find(':');
      // The section is numbered by position and not by floor number, so two floors with the same
      // number still get separate sections.
      ++i;
      text += "[楼层" + std::to_string(i) + "]\n层号=" + item.substr(0, colon) + "\n层高=" + item.substr(colon + 1) +
              "\n图纸=F" + std::to_string(i) + ".dwg\n";
    }
    OpenProject(text);
    TPkpmExportData data;
    EXPECT_TRUE(AddStoreyRecords(data));
    std::vector<double> got;
    data.m_storeys.ForEach([&](const STStoreyRecord& s) { got.push_back(s.Elevation); });
    EXPECT_EQ(got, c.elevations);
  }
  // The first of two equal numbers keeps its position as its id.
  TPkpmExportData data;
  // The project of the last case is still open: floors 1, 1 and 2 at positions 0, 1 and 2. Only
  // two storeys are stored, yet floor 2 keeps id 2, so an id must not be used as an index into the
  // set.
  AddStoreyRecords(data);
  EXPECT_EQ(FindStoreyById(data, 2).Num, L"2");
  EXPECT_EQ(FindStoreyById(data, 2).ID, 2);
  EXPECT_EQ(FindStoreyIdByFloorNumber(data, 1), 0);
}

TEST_F(PkpmRecords, StandardStoreysOfFloorsSharingTheirFrame) {
  const std::string framed = "区域=1\n基点=50000,0,0\n角点1=50000,0,0\n角点2=80000,20000,0\n";
  const std::string other = "区域=1\n基点=0,0,0\n角点1=0,0,0\n角点2=30000,20000,0\n";
  // Floors 1, 2, 3; floors 2 and 3 share their frame.
  OpenProject("[楼层1]\n层号=1\n层高=3000\n图纸=A.dwg\n" + other + "[楼层2]\n层号=2-3\n层高=3300\n图纸=B.dwg\n" + framed);
  // The counter is global and runs on from one export to the next, so the ids are checked relative
  // to its value before the call.
  const int64_t first = g_pkpmCounters.nextStdStorey;
  TPkpmExportData data;
  AddStoreyRecords(data);
  AddStdStoreyRecords(data);
  std::string rows;
  data.m_stdStoreys.ForEach([&](const STStdStorey& s) {
    rows += std::to_string(s.ID - first) + " " + U8(s.Name) + " " + std::to_string(s.Num) + " " +
            std::to_string(static_cast<int>(s.Elevation)) + ";";
  });
  // The section "2-3" gives two storeys with one name and their own numbers. Floor 2 starts at
  // 3000, floor 3 at 3000 + 3300 = 6300.
  EXPECT_EQ(rows, "0 2-3 2 3000;1 2-3 3 6300;");
  // Floor 1 shares its frame with no other, so it gets 0, the same answer as for a storey that
  // does not exist.
  EXPECT_EQ(GetStdStoreyIdOfStorey(data, 0), 0);
  EXPECT_EQ(GetStdStoreyIdOfStorey(data, 1), first);
  EXPECT_EQ(GetStdStoreyIdOfStorey(data, 2), first + 1);
  EXPECT_EQ(g_pkpmCounters.nextStdStorey, first + 2);

  // A, B, A': one group "1-2" of A and A'; B is never a group start.
  OpenProject("[楼层1]\n层号=1\n层高=3000\n图纸=A.dwg\n" + framed + "[楼层2]\n层号=2\n层高=3000\n图纸=B.dwg\n" + other +
              "[楼层3]\n层号=3\n层高=3000\n图纸=A.dwg\n" + framed);
  TPkpmExportData abc;
  AddStoreyRecords(abc);
  AddStdStoreyRecords(abc);
  std::string names;
  abc.m_stdStoreys.ForEach([&](const STStdStorey& s) { names += U8(s.Name) + ":" + std::to_string(s.Num) + ";"; });
  // Both records have the same name. They stay apart in the set because the key also holds the
  // number, 1 and 3.
  EXPECT_EQ(names, "1-2:1;1-2:3;");
  EXPECT_EQ(GetStdStoreyIdOfStorey(abc, 1), 0);
}

TEST_F(PkpmRecords, LookUpsAndTheirDefaults) {
  TPkpmExportData data;
  EXPECT_EQ(FindMaterialId(data, L"砖"), 6);
  EXPECT_EQ(FindMaterialId(data, L"塑形钢"), 13);
  EXPECT_EQ(FindMaterialId(data, L"混凝土"), 0);
  EXPECT_EQ(GetFirstStoreyListId(data), 1);
  // No storeys: elevation 0, standard storey 0, an empty record.
  EXPECT_EQ(GetStdStoreyIdOfStorey(data, 3), 0);
  EXPECT_EQ(FindStoreyIdByFloorNumber(data, 1), 0);
  EXPECT_TRUE(FindStoreyById(data, 0).Num.IsEmpty());
  // A point keeps its height above its floor.
  TADSGePoint3d p(1, 2, 50);
  SetPointToStoreyElevation(data, p, 0);
  EXPECT_EQ(p.z, 50.0);
  EXPECT_FALSE(AddStoreyRecords(data));  // no project open

  OpenProject("[楼层1]\n层号=-1\n层高=3000\n图纸=A.dwg\n[楼层2]\n层号=1\n层高=3000\n图纸=B.dwg\n");
  AddStoreyRecords(data);
  // An unknown id falls back to the first storey.
  EXPECT_EQ(GetStoreyElevation(data, 7), -3000.0);
  SetPointToStoreyElevation(data, p, 1);
  EXPECT_EQ(p.z, 50.0);
  QZGePoly2D outline;
  SetOutlineElevation(data, outline, 0);  // no nodes: unchanged
  // The first node decides for the whole outline: it is 100 above the floor, so all nodes go to
  // -3000 + 100 = -2900 and the second node's own 7 is lost.
  outline.AppendNode({0, 0, 100});
  outline.AppendNode({10, 0, 7});
  SetOutlineElevation(data, outline, 0);
  EXPECT_EQ(outline.GetPoint(0).z, -2900.0);
  EXPECT_EQ(outline.GetPoint(1).z, -2900.0);
  // A floor inserted at the bottom of the basement: heights from there.
  data.m_floorLevel = -3000.0;
  // The height is measured from m_floorLevel: -2950 is 50 above -3000, and the storey with id 1
  // stands at 0, so the point goes to 50.
  p.z = -2950.0;
  SetPointToStoreyElevation(data, p, 1);
  EXPECT_EQ(p.z, 50.0);
  EXPECT_EQ(GetStoreyZ(data, 0, -3000.0), -3000.0);
  // Again 100 above the floor level, so the outline moves to 0 + 100 on the upper storey.
  outline.GetNode(0).point.z = -2900.0;
  SetOutlineElevation(data, outline, 1);
  EXPECT_EQ(outline.GetPoint(1).z, 100.0);
  data.m_floorLevel = 0.0;

  // The software name from qrn.ini [Product] CName, the project's name.
  AddProjectInfoRecord(data);
  data.m_projectInfos.ForEach([](const STProjectInfoRecord& r) {
    EXPECT_EQ(r.ProjectName, L"T.zpr");
    EXPECT_TRUE(r.SoftWare.IsEmpty());
  });
  // Written only now, so the record above found no CName and its SoftWare is empty. The text is
  // stored as GBK and must come back as the same wide characters; the [BIM] section in front makes
  // the reader look for the right section.
  profile.WriteFile("drives/c/Quorlen/sys/qrn.ini", win::GbkFromWide(L"[BIM]\r\nXML=0\r\n[Product]\r\nCName=岚峤建筑\r\n"));
  EXPECT_EQ(ReadIniValue(L"Product", L"CName"), L"岚峤建筑");
  EXPECT_TRUE(ReadIniValue(L"Product", L"None").IsEmpty());
}

}  // namespace
