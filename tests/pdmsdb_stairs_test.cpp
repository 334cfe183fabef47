// Stairs of the model database: payloads cut into tokens, every kind
// through pdms2qz, the bad payloads counted, the committed fixture, and
// the round trip qz2pdms -> model database -> pdms2qz record by record.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "entities_support.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "kernel/dbarch.h"
#include "kernel/dbopening.h"
#include "kernel/dbstair.h"
#include "pdms/model_db_stairs.h"
#include "pdms/pdms_records.h"
#include "pdms/stair_payload.h"
#include "stair_kinds.h"
#include "support/host_run.h"
#include "win/wstr.h"

namespace {

using Payloads = std::map<std::wstring, std::vector<std::wstring>>;

// Tries an entity as one kind of stair. The build call refuses an entity of another kind, so
// running the kinds in turn files a stair under its own name only.
template <class R>
void Collect(const AcDbEntity* e, Payloads& out) {
  R r{};
  if (BuildPdmsStairRecord(e, r)) out[StairKindName(r)].push_back(StairPayload(r));
}

// Every stair's record, as its payload text (all its fields but the id), by kind.
Payloads StairRecords(AcDbDatabase* db) {
  Payloads out;
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return out;
  // The ids are copied so that the block record can be closed before the entities are opened one
  // by one.
  const std::vector<AcDbObjectId> ids = space->entityIds();
  space->close();
  for (AcDbObjectId id : ids) {
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
    // The eleven record types are listed by hand. A stair kind missing here would silently drop
    // out of the comparisons in the tests below, while walls and other entities match none and are
    // passed over.
    Collect<STPdmsLineStairRecord>(e, out), Collect<STPdmsArcStairRecord>(e, out);
    Collect<STPdmsRectStairRecord>(e, out), Collect<STPdmsParallelStairRecord>(e, out);
    Collect<STPdmsCornerStairRecord>(e, out), Collect<STPdmsDoubleMulStairRecord>(e, out);
    Collect<STPdmsScissorsStairRecord>(e, out), Collect<STPdmsCrossStairRecord>(e, out);
    Collect<STPdmsTriangleStairRecord>(e, out), Collect<STPdmsRectCornerStairRecord>(e, out);
    Collect<STPdmsMultiStairRecord>(e, out);
    e->close();
  }
  return out;
}

std::string RunTool(const std::string& command) {
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return command;
}

// pdms2qz on C:\in\m.db, saved as C:\in\m.dxf and read into `db`.
qztest::HostRun ImportInto(const qztest::TempProfile& profile, AcDbDatabase& db) {
  // The host sees the profile's drives/c as C:, so m.db must lie in its "in" folder before this
  // call. Reading the saved DXF back means that the tests see only what survives saving.
  auto run = qztest::RunCadhost(profile, "pdms2qz\nC:\\in\\m.db\nSAVEAS\nC:\\in\\m.dxf\n");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  std::wstring dxf = win::WideFromUtf8((profile.path() / "drives/c/in/m.dxf").string());
  EXPECT_EQ(db.readDwgFile(dxf.c_str()), Acad::eOk) << run.transcript;
  return run;
}

void WriteStairRows(const qztest::TempProfile& profile, const std::vector<std::pair<std::string, std::string>>& rows) {
  const auto dir = profile.path() / "drives/c/in";
  std::filesystem::create_directories(dir);
  RunTool(std::string(QZ_MAKE_MODEL_DB) + " " QZ_PDMSDB_SCHEMA " " + (dir / "m.db").string());
  sqlite3* db = nullptr;
  // An ASSERT in this helper ends the helper, not the test that called it; the test then goes on
  // with whatever rows were written.
  ASSERT_EQ(sqlite3_open((dir / "m.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO Stair (id, LevelId, type, Pref) VALUES ((SELECT count(*) + 1 FROM Stair), 'L1', ?, ?);", -1, &insert, nullptr),
            SQLITE_OK);
  for (const auto& [type, payload] : rows) {
    // The values are bound and not pasted into the SQL, so a type holding quotes arrives as plain
    // text. SQLITE_TRANSIENT makes SQLite copy the bytes.
    sqlite3_bind_text(insert, 1, type.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, payload.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    // A statement that has been stepped must be reset before new values can be bound for the next
    // row.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

}  // namespace

TEST(PdmsDbStairs, PayloadTokens) {
  // Colon and semicolon separate alike, and a token ends only at a separator. Two separators in a
  // row give an empty token, so "::;" yields three.
  const struct {
    const wchar_t* text;
    std::vector<CString> tokens;
  } cases[] = {
      {L"int:150;BOOL:1;", {L"int", L"150", L"BOOL", L"1"}},
      {L"pt:1:-2:3;double:0.5;", {L"pt", L"1", L"-2", L"3", L"double", L"0.5"}},
      {L"int:150;int:28", {L"int", L"150", L"int"}},  // the text after the last separator is dropped
      {L"::;", {L"", L"", L""}},
      {L"", {}},
  };
  for (const auto& c : cases) {
    std::vector<CString> tokens;
    SplitPayloadTokens(c.text, tokens);
    EXPECT_EQ(tokens, c.tokens) << win::Utf8FromWide(c.text);
  }
  // A short or broken payload leaves the record zero.
  STPdmsLineStairRecord line{};
  std::vector<CString> tokens;
  SplitPayloadTokens(L"int:150;int:280;int:10;int:1200;BOOL:0;BOOL:1;pt:5:6:7;double:1.5;", tokens);
  ASSERT_TRUE(ReadStairRecord(tokens, line));
  EXPECT_EQ(line.stairWidth, 1200);
  EXPECT_EQ(line.sideBeam4, 1);
  EXPECT_EQ(line.location.y, 6.0);
  EXPECT_EQ(line.angle, 1.5);
  // Without its last token the angle has a type name but no value. The record filled just before
  // must come back zeroed, not half overwritten.
  tokens.pop_back();
  EXPECT_FALSE(ReadStairRecord(tokens, line));
  EXPECT_EQ(line.stairWidth, 0);
  tokens.clear();
  // "2x0" starts with a digit but is not a number as a whole, so the read must fail and not take
  // the 2.
  SplitPayloadTokens(L"int:150;int:2x0;int:10;int:1200;BOOL:0;BOOL:1;pt:5:6:7;double:1.5;", tokens);
  EXPECT_FALSE(ReadStairRecord(tokens, line));
  // A multi stair that names more points than it carries.
  STPdmsMultiStairRecord multi{};
  tokens.clear();
  // The last int announces three points and only two follow, so the whole record is refused and
  // its point count stays 0.
  SplitPayloadTokens(L"int:150;int:280;int:1200;int:20;int:0;int:3;pt:0:0:0;pt:10:0:0;", tokens);
  EXPECT_FALSE(ReadStairRecord(tokens, multi));
  EXPECT_EQ(multi.pointCount, 0);
}

// Both spellings of the double-multi kind build one; an unknown kind, a
// short payload, a text among the numbers and too many points build none,
// each counted.
TEST(PdmsDbStairs, KindsAndBadPayloadsThroughTheHost) {
  qztest::TempProfile profile;
  STPdmsDoubleMulStairRecord dbl{};
  dbl.stepNum1 = 8, dbl.stepNum2 = 8, dbl.stepNum3 = 4, dbl.stepHeight = 150, dbl.railDist = 60;
  // The record's angle is the stair's rotation plus a quarter turn, so this stands for a stair
  // turned by 0.3.
  dbl.railDistToSide = 40, dbl.location = AcGePoint3d(1000, 2000, 3000), dbl.angle = 0.3 + M_PI / 2;
  const std::string payload = win::Utf8FromWide(StairPayload(dbl));
  STPdmsLineStairRecord line{};
  line.stairWidth = 1200, line.stepNum = 10, line.location = AcGePoint3d(1000, 2000, 3000);
  const std::string linePayload = win::Utf8FromWide(StairPayload(line));
  // The count of 1000 agrees with the points that follow, so the row is refused for its size and
  // not for a mismatch.
  std::string manyPoints = "int:150;int:280;int:1200;int:20;int:0;int:1000;";
  for (int i = 0; i < 1000; ++i) manyPoints += "pt:0:0:0;";
  // Three rows build a stair: both spellings of the double-multi kind and the whole line payload.
  // The lower-case name and the SQL text are unknown kinds. The halved payload, the "nan" and the
  // 1000 points are bad values. That makes the 2 + 3 = 5 rows reported below.
  WriteStairRows(profile, {{"DBLmULSTAIR", payload},
                           {"DBLMULSTAIR", payload},
                           {"dblmulstair", payload},
                           {"'; DROP TABLE Stair; --", payload},
                           {"LINESTAIR", linePayload},
                           {"LINESTAIR", linePayload.substr(0, linePayload.size() / 2)},
                           {"RECTSTAIR", "int:1;int:nan;"},
                           {"MULTISTAIR", manyPoints}});
  // The first argument asks for no default drawing, as a database that readDwgFile is to fill must
  // be created empty.
  AcDbDatabase db(false, true);
  const auto run = ImportInto(profile, db);
  EXPECT_NE(run.transcript.find("未导入的行 5 个：Stair 2 行（类型未知），Stair 3 行（载荷值缺少或不是数）。"),
            std::string::npos)
      << run.transcript;
  const Payloads got = StairRecords(&db);
  ASSERT_EQ(got.count(kPdmsDoubleMulStairKind), 1u);
  ASSERT_EQ(got.at(kPdmsDoubleMulStairKind).size(), 2u);
  // Rails and rotation come back as they went; the payload's z gives way
  // to the stair's own elevation.
  STPdmsDoubleMulStairRecord back = dbl;
  // The payload says 3000 for z, but the imported stair stands at elevation 0, so the expected
  // record is changed to match.
  back.location.z = 0;
  EXPECT_EQ(got.at(kPdmsDoubleMulStairKind)[0], StairPayload(back));
  ASSERT_EQ(got.count(kPdmsLineStairKind), 1u);
  ASSERT_EQ(got.at(kPdmsLineStairKind).size(), 1u);
}

// The committed fixture: three levels of walls, a window, a door, two
// columns, two axes and one stair of each kind.
TEST(PdmsDbStairs, TheFixtureImported) {
  qztest::TempProfile profile;
  std::filesystem::create_directories(profile.path() / "drives/c/in");
  std::filesystem::copy_file(QZ_PDMSDB_FIXTURE, profile.path() / "drives/c/in/m.db");
  AcDbDatabase db(false, true);
  const auto run = ImportInto(profile, db);
  EXPECT_NE(run.transcript.find("数据库导入完成！"), std::string::npos) << run.transcript;
  // The message about skipped rows appears only when some were refused, so its absence means that
  // the fixture came in whole.
  EXPECT_EQ(run.transcript.find("未导入的行"), std::string::npos) << run.transcript;
  const Payloads stairs = StairRecords(&db);
  for (const wchar_t* kind : {kPdmsLineStairKind, kPdmsArcStairKind, kPdmsRectStairKind, kPdmsParallelStairKind,
                              kPdmsCornerStairKind, kPdmsDoubleMulStairKind, kPdmsScissorsStairKind,
                              kPdmsCrossStairKind, kPdmsTriangleStairKind, kPdmsRectCornerStairKind,
                              kPdmsMultiStairKind})
    EXPECT_EQ(stairs.count(kind) ? stairs.at(kind).size() : 0u, 1u) << win::Utf8FromWide(kind);
  int walls = 0, openings = 0, columns = 0, lines = 0, arcWalls = 0;
  AcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(acdbOpenObject(space, db.modelSpaceId(), AcDb::kForRead), Acad::eOk);
  for (AcDbObjectId id : space->entityIds()) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
    // A cast gives null for an entity of another class, so the checks can run one after the other
    // without counting an entity twice.
    if (auto* w = TDbWall::cast(e)) {
      ++walls;
      if (w->GetWallData().GetBulge() != 0.0) {
        ++arcWalls;
        EXPECT_DOUBLE_EQ(w->GetWallData().GetBulge(), 0.4);
        EXPECT_DOUBLE_EQ(w->GetWallData().GetWidth(1), 120.0);
      }
    }
    if (auto* o = TDbOpening::cast(e)) {
      ++openings;
      // The door's wall is on L2: one cell (6000) right, as the door.
      EXPECT_DOUBLE_EQ(o->GetPosition().x, o->GetKind() == TOpeningData::kWindow ? 3000.0 : 7500.0);
    }
    if (TDbColumn::cast(e)) ++columns;
    if (AcDbLine::cast(e)) ++lines;
    e->close();
  }
  space->close();
  EXPECT_EQ(walls, 5);
  EXPECT_EQ(arcWalls, 1);
  EXPECT_EQ(openings, 2);
  EXPECT_EQ(columns, 2);
  EXPECT_EQ(lines, 2);
}

// A floor of one stair of each kind, turned by 0.3, through qz2pdms, the
// generator's database and pdms2qz: the stairs' records are equal.
TEST(PdmsDbStairs, RoundTripThroughTheMacroKeepsEveryStairRecord) {
  qztest::TempProfile profile;
  const std::string drawingPath = (profile.path() / "stairs.dwg").string();
  Payloads sent;
  {
    qztest::Drawing drawing;
    int i = 0;
    for (auto& stair : qztest::StairOfEachKind({0, 0, 0}, 0.3)) {
      // Spaces the stairs 9000 apart in x, so that their records differ in position too and a
      // mix-up would show.
      stair->transformBy(AcGeMatrix3d::translation({9000.0 * i++, 0, 0}));
      // Ownership passes to the drawing here; the list must not delete the stair afterwards.
      drawing.Add(stair.release());
    }
    ASSERT_TRUE(drawing.SaveAs(win::WideFromUtf8(drawingPath)));
    // Read inside the block, because the database belongs to the drawing and goes with it.
    sent = StairRecords(drawing.db());
  }
  // The loop at the end visits only the kinds found here, so a kind lost at this point would
  // otherwise go unchecked.
  ASSERT_EQ(sent.size(), 11u);
  const std::string macro = (profile.path() / "out.pms").string();
  auto run = qztest::RunCadhost(profile, "qz2pdms\n@click 102\n@click 1\n@click 104\nA\n@click 1\n" + macro + "\n",
                                {"/i", drawingPath});
  ASSERT_TRUE(std::filesystem::exists(macro)) << run.transcript;
  std::filesystem::create_directories(profile.path() / "drives/c/in");
  // With the macro as a further argument, the generator fills the database from it and not from
  // the schema alone.
  RunTool(std::string(QZ_MAKE_MODEL_DB) + " " QZ_PDMSDB_SCHEMA " " + (profile.path() / "drives/c/in/m.db").string() +
      " " + macro);
  AcDbDatabase db(false, true);
  run = ImportInto(profile, db);
  EXPECT_EQ(run.transcript.find("未导入的行"), std::string::npos) << run.transcript;
  const Payloads back = StairRecords(&db);
  for (const auto& [kind, payloads] : sent) {
    SCOPED_TRACE(win::Utf8FromWide(kind));
    ASSERT_EQ(back.count(kind), 1u);
    // The payloads are compared as text, so numbers must survive the macro digit for digit. The
    // stairs are sent at z 0, since import puts the level's elevation in place of the payload's z.
    EXPECT_EQ(back.at(kind), payloads);
  }
}
