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

// Tries one record type on `e`. A stair for which BuildPdmsStairRecord returns false adds nothing,
// so the caller can offer every type to the same entity without first asking what kind it is.
template <class R>
void Collect(const AcDbEntity* e, Payloads& out) {
  R r{};
  if (BuildPdmsStairRecord(e, r)) out[StairKindName(r)].push_back(StairPayload(r));
}

// Every stair's record, as its payload text (all its fields but the id), by kind.
Payloads StairRecords(AcDbDatabase* db) {
  Payloads out;
  AcDbBlockTableRecord* space = nullptr;
  // A model space that does not open gives an empty map, which the tests then see as missing
  // kinds.
  if (acdbOpenObject(space, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return out;
  // The ids are copied so that the block table record can be closed before the entities are opened
  // one by one.
  const std::vector<AcDbObjectId> ids = space->entityIds();
  space->close();
  for (AcDbObjectId id : ids) {
    AcDbEntity* e = nullptr;
    // A stair that cannot be opened is left out without a failure here; it shows up later as a
    // count that is one short.
    if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
    // All eleven record types are tried. A new stair kind needs its own Collect call here, or its
    // stairs go unseen by every comparison built on this map.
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
  // A non-zero exit status is a non-fatal failure with the command as its message, so the caller
  // goes on and later checks may fail as a result.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return command;
}

// pdms2qz on C:\in\m.db, saved as C:\in\m.dxf and read into `db`.
qztest::HostRun ImportInto(const qztest::TempProfile& profile, AcDbDatabase& db, const std::string& before = "") {
  // `before` is host input typed ahead of pdms2qz and must end its own lines with a newline, as
  // the UCS answers further down do.
  auto run = qztest::RunCadhost(profile, before + "pdms2qz\nC:\\in\\m.db\nSAVEAS\nC:\\in\\m.dxf\n");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  // The host's C:\in is the directory drives/c/in below the profile, so the saved drawing is read
  // here by its real path.
  std::wstring dxf = win::WideFromUtf8((profile.path() / "drives/c/in/m.dxf").string());
  EXPECT_EQ(db.readDwgFile(dxf.c_str()), Acad::eOk) << run.transcript;
  return run;
}

// Makes the database with the generator, then inserts the rows in the order given. An ASSERT in
// here leaves only this helper, not the test that called it.
void WriteStairRows(const qztest::TempProfile& profile, const std::vector<std::pair<std::string, std::string>>& rows) {
  const auto dir = profile.path() / "drives/c/in";
  std::filesystem::create_directories(dir);
  RunTool(std::string(QZ_MAKE_MODEL_DB) + " " QZ_PDMSDB_SCHEMA " " + (dir / "m.db").string());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "m.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* insert = nullptr;
  // The id is the row count before the insert plus one, so a table that starts empty gets 1, 2, 3
  // in the order of `rows`. All rows share level L1. Type and payload are bound, not pasted in, so
  // quotes or SQL inside them stay data.
  ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO Stair (id, LevelId, type, Pref) VALUES ((SELECT count(*) + 1 FROM Stair), 'L1', ?, ?);", -1, &insert, nullptr),
            SQLITE_OK);
  for (const auto& [type, payload] : rows) {
    sqlite3_bind_text(insert, 1, type.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, payload.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    // A stepped statement must be reset before values can be bound to it again; without this the
    // second row's binds would fail.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

}  // namespace

TEST(PdmsDbStairs, PayloadTokens) {
  // Both ':' and ';' end a token, and an empty token is kept: "::;" has three separators and gives
  // three empty tokens.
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
  // Eighteen tokens: six tag and value pairs, a point of four tokens and a closing pair. The
  // fourth int is the stair width, the second BOOL is sideBeam4, and the point's middle number is
  // y.
  SplitPayloadTokens(L"int:150;int:280;int:10;int:1200;BOOL:0;BOOL:1;pt:5:6:7;double:1.5;", tokens);
  ASSERT_TRUE(ReadStairRecord(tokens, line));
  EXPECT_EQ(line.stairWidth, 1200);
  EXPECT_EQ(line.sideBeam4, 1);
  EXPECT_EQ(line.location.y, 6.0);
  EXPECT_EQ(line.angle, 1.5);
  // Drops the "1.5" and leaves its "double" tag without a value. The width was 1200 from the read
  // before, so the 0 expected below shows that a failed read clears the record instead of keeping
  // old fields.
  tokens.pop_back();
  EXPECT_FALSE(ReadStairRecord(tokens, line));
  EXPECT_EQ(line.stairWidth, 0);
  tokens.clear();
  // The token count is right this time; only "2x0" is no number, and that alone must refuse the
  // payload.
  SplitPayloadTokens(L"int:150;int:2x0;int:10;int:1200;BOOL:0;BOOL:1;pt:5:6:7;double:1.5;", tokens);
  EXPECT_FALSE(ReadStairRecord(tokens, line));
  // A multi stair that names more points than it carries.
  STPdmsMultiStairRecord multi{};
  tokens.clear();
  // The last int names three points and two follow. The count must come back as 0 too, so that
  // nobody walks points that were never read.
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
  dbl.railDistToSide = 40, dbl.location = AcGePoint3d(1000, 2000, 3000), dbl.angle = 0.3 + M_PI / 2;
  const std::string payload = win::Utf8FromWide(StairPayload(dbl));
  STPdmsLineStairRecord line{};
  line.stairWidth = 1200, line.stepNum = 10, line.location = AcGePoint3d(1000, 2000, 3000);
  const std::string linePayload = win::Utf8FromWide(StairPayload(line));
  // The count of 1000 agrees with the points that follow, so this payload is complete and can only
  // be refused for having too many of them.
  std::string manyPoints = "int:150;int:280;int:1200;int:20;int:0;int:1000;";
  for (int i = 0; i < 1000; ++i) manyPoints += "pt:0:0:0;";
  // Eight rows, three of them good: the two accepted spellings and the whole line stair. The
  // all-lowercase spelling is not accepted, so the kind is compared with regard to case.
  WriteStairRows(profile, {{"DBLmULSTAIR", payload},
                           {"DBLMULSTAIR", payload},
                           {"dblmulstair", payload},
                           {"'; DROP TABLE Stair; --", payload},
                           {"LINESTAIR", linePayload},
                           {"LINESTAIR", linePayload.substr(0, linePayload.size() / 2)},
                           {"RECTSTAIR", "int:1;int:nan;"},
                           {"MULTISTAIR", manyPoints}});
  AcDbDatabase db(false, true);
  const auto run = ImportInto(profile, db);
  // The two rows of unknown type are the lowercase spelling and the SQL text. The three with bad
  // values are the halved line stair, the "nan" and the thousand points.
  EXPECT_NE(run.transcript.find("未导入的行 5 个：Stair 2 行（类型未知），Stair 3 行（载荷值缺少或不是数）。"),
            std::string::npos)
      << run.transcript;
  const Payloads got = StairRecords(&db);
  ASSERT_EQ(got.count(kPdmsDoubleMulStairKind), 1u);
  // Both spellings are filed under one kind when read back, hence two records under a single key.
  ASSERT_EQ(got.at(kPdmsDoubleMulStairKind).size(), 2u);
  // Rails and rotation come back as they went; the payload's z gives way
  // to the stair's own elevation.
  STPdmsDoubleMulStairRecord back = dbl;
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
  // The host works on a copy in the profile, so the committed fixture stays out of its reach.
  std::filesystem::copy_file(QZ_PDMSDB_FIXTURE, profile.path() / "drives/c/in/m.db");
  AcDbDatabase db(false, true);
  const auto run = ImportInto(profile, db);
  EXPECT_NE(run.transcript.find("数据库导入完成！"), std::string::npos) << run.transcript;
  EXPECT_EQ(run.transcript.find("未导入的行"), std::string::npos) << run.transcript;
  const Payloads stairs = StairRecords(&db);
  // The count is asked before at(), which would throw for a missing kind; this way each lost kind
  // is reported by name and the loop goes on.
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
    if (auto* w = TDbWall::cast(e)) {
      ++walls;
      // A bulge of 0 is a straight wall. Arc walls are counted among the walls as well, so the
      // five walls expected below include the one arc.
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
    // The drawing lives only in this block and is gone before the host opens the saved file. What
    // outlives it is `sent`, which holds payload texts and no entity pointers.
    qztest::Drawing drawing;
    int i = 0;
    // The stairs are made at z 0. The import replaces a payload's z with the stair's elevation, so
    // another height here could not come back equal.
    for (auto& stair : qztest::StairOfEachKind({0, 0, 0}, 0.3)) {
      // Each stair is moved 9000 further along x than the one before: the first stays at 0, the
      // eleventh stands at 90000.
      stair->transformBy(AcGeMatrix3d::translation({9000.0 * i++, 0, 0}));
      drawing.Add(stair.release());
    }
    ASSERT_TRUE(drawing.SaveAs(win::WideFromUtf8(drawingPath)));
    sent = StairRecords(drawing.db());
  }
  // The map's size is the number of kinds, not of stairs. It guards the comparison at the end,
  // which walks `sent` and would pass unnoticed over a kind that was never collected.
  ASSERT_EQ(sent.size(), 11u);
  const std::string macro = (profile.path() / "out.pms").string();
  // The last line of input is the path the macro is written to; nothing after this step can run
  // without that file.
  auto run = qztest::RunCadhost(profile, "qz2pdms\n@click 102\n@click 1\n@click 104\nA\n@click 1\n" + macro + "\n",
                                {"/i", drawingPath});
  ASSERT_TRUE(std::filesystem::exists(macro)) << run.transcript;
  std::filesystem::create_directories(profile.path() / "drives/c/in");
  // The third argument is the macro that fills the database; WriteStairRows leaves it out and
  // inserts its rows itself.
  RunTool(std::string(QZ_MAKE_MODEL_DB) + " " QZ_PDMSDB_SCHEMA " " + (profile.path() / "drives/c/in/m.db").string() +
      " " + macro);
  AcDbDatabase db(false, true);
  run = ImportInto(profile, db);
  EXPECT_EQ(run.transcript.find("未导入的行"), std::string::npos) << run.transcript;
  const Payloads back = StairRecords(&db);
  for (const auto& [kind, payloads] : sent) {
    SCOPED_TRACE(win::Utf8FromWide(kind));
    ASSERT_EQ(back.count(kind), 1u);
    // Compares the number of stairs and their full payload texts, so a field that shifts in its
    // last written digit fails the test.
    EXPECT_EQ(back.at(kind), payloads);
  }
}

namespace {
// Name of the layer or text style record `id` names ("" for none).
bool Near(const TADSGePoint3d& p, const AcGePoint3d& q) {
  // Each axis is compared by itself, and a coordinate that is NaN makes the result false.
  return std::fabs(p.x - q.x) < 1e-6 && std::fabs(p.y - q.y) < 1e-6 && std::fabs(p.z - q.z) < 1e-6;
}

std::wstring RecordName(const AcDbObjectId& id) {
  AcDbSymbolTableRecord* record = nullptr;
  // The record is opened through the base class of symbol table records, so one helper serves
  // layers and text styles. A null id is caught before the open, and the empty name then fails the
  // comparison in the test.
  if (id.isNull() || acdbOpenObject(record, id, AcDb::kForRead) != Acad::eOk) return L"";
  std::wstring name = record->getName();
  record->close();
  return name;
}
}  // namespace

// Built in a user system turned a quarter and raised by 500, saved, opened
// again in another host and saved there: every stair keeps the flags and
// layers it was built with, stands at its own elevation in that system, and
// the kinds laid out by it turn with its X axis. Stairs with negative or
// absurd sizes are refused and counted.
TEST(PdmsDbStairs, RebuiltStairsCarryTheirFlagsAndLayers) {
  qztest::TempProfile profile;
  // The height of 3000 differs from the user system's 500, so the checks below can tell which of
  // the two a stair took.
  const AcGePoint3d at(1000, 2000, 3000);
  STPdmsLineStairRecord line{};
  line.stepHeight = 150, line.stepWidth = 280, line.stepNum = 10, line.stairWidth = 1200, line.location = at;
  line.angle = 0.3 + M_PI / 2;
  STPdmsArcStairRecord arc{};
  arc.stepHeight = 150, arc.stepNum = 8, arc.radiusIn = 1000, arc.radiusOut = 2500, arc.center = at;
  arc.sweepAngle = 1.5;
  STPdmsRectStairRecord rect{};
  rect.stepNum1 = rect.stepNum2 = 10, rect.stepHeight = 150, rect.stepWidth = 280, rect.spaceWidth = 2600;
  rect.stairWidth = 1200, rect.slabSize = 1400, rect.slabThick = 100, rect.location = at, rect.angle = 0.3 + M_PI / 2;
  STPdmsCornerStairRecord corner{};
  corner.stepNum1 = 8, corner.stepNum2 = 10, corner.stepHeight = 150, corner.stepWidth = 280;
  corner.stairWidth = 1200, corner.mStairWidth = 1500, corner.slabSize = corner.slabLength = 1500;
  corner.location = at, corner.angle = M_PI / 2;
  STPdmsMultiStairRecord multi{};
  // points[0] keeps the zero from the initialiser and is the first of the three points counted
  // here.
  multi.stepHeight = 150, multi.stepWidth = 280, multi.param0 = 1200, multi.stepCount = 20, multi.pointCount = 3;
  multi.points[1] = AcGePoint3d(5000, 0, 0), multi.points[2] = AcGePoint3d(5000, 6000, 0);
  auto text = [](const auto& r) { return win::Utf8FromWide(StairPayload(r)); };
  // Each refused record differs from an accepted one in a single field: a negative step count, a
  // billion steps, a negative width, a billion for the outer radius. The refusal can therefore
  // only come from that size.
  STPdmsLineStairRecord down = line, many = line;
  down.stepNum = -20, many.stepNum = 1000000000;
  STPdmsRectStairRecord narrow = rect;
  narrow.stairWidth = -1200;
  STPdmsArcStairRecord wide = arc;
  wide.radiusOut = 1000000000;
  WriteStairRows(profile, {{"LINESTAIR", text(line)},
                           {"ARCSTAIR", text(arc)},
                           {"RECTSTAIR", text(rect)},
                           {"CORNERSTAIR", text(corner)},
                           {"MULTISTAIR", text(multi)},
                           {"LINESTAIR", text(down)},
                           {"LINESTAIR", text(many)},
                           {"RECTSTAIR", text(narrow)},
                           {"ARCSTAIR", text(wide)}});
  // X along the world's Y, 500 up.
  AcDbDatabase first(false, true);
  // The three answers are the origin, a point on the X axis and one on the Y side. X runs along
  // the world's Y and Y along its negative X, so Z still points up.
  auto run = ImportInto(profile, first, "UCS\n0,0,500\n0,1,500\n-1,0,500\n");
  EXPECT_NE(run.transcript.find("未导入的行 4 个：Stair 4 行（尺寸无效）。"), std::string::npos) << run.transcript;
  const auto again = profile.path() / "drives/c/in/again.dxf";
  // The second host loads m.dxf and saves it again without the UCS command, so what is checked
  // below has been through two saves and two loads.
  run = qztest::RunCadhost(profile, "SAVEAS\nC:\\in\\again.dxf\n",
                           {"/i", (profile.path() / "drives/c/in/m.dxf").string()});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  AcDbDatabase db(false, true);
  ASSERT_EQ(db.readDwgFile(win::WideFromUtf8(again.string()).c_str()), Acad::eOk) << run.transcript;
  int seen = 0;
  AcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(acdbOpenObject(space, db.modelSpaceId(), AcDb::kForRead), Acad::eOk);
  for (AcDbObjectId id : space->entityIds()) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
    auto* stair = dynamic_cast<TDbStair*>(e);
    // Entities that are no stairs are passed over, but must still be closed before the loop goes
    // on.
    if (!stair) {
      e->close();
      continue;
    }
    ++seen;
    SCOPED_TRACE(win::Utf8FromWide(e->isA()->dxfName()));
    EXPECT_STREQ(e->layer(), L"STAIR");
    const auto* f = dynamic_cast<const TDbFlightStair*>(e);
    const bool flight = f != nullptr, isMulti = TDbMultiStair::cast(e) != nullptr;
    // The elevation stays 0 although the line stair's location below has z 500: the height of the
    // user system goes into the position, not into the elevation.
    if (TDbLineStair::cast(e) || TDbArcStair::cast(e)) {
      EXPECT_EQ(stair->Get2DFlag(), 1);
      EXPECT_EQ(stair->Get3DFlag(), 1);
      EXPECT_EQ(stair->GetOnGround(), 1);
      EXPECT_EQ(stair->GetAscent(), 0);
      EXPECT_EQ(stair->GetSlant(), 1);
      EXPECT_DOUBLE_EQ(stair->GetElevation(), 0.0);
      EXPECT_DOUBLE_EQ(stair->GetLayoutRotation(), 0.0);
    }
    if (auto* l = TDbLineStair::cast(e)) {
      // x and y are the payload's own numbers, not turned with the user system; only z changes,
      // from 3000 to 500.
      EXPECT_TRUE(Near(l->GetLocation(), {1000, 2000, 500})) << l->GetLocation().z;
      EXPECT_NEAR(l->GetRotation(), 0.3, 1e-5);
    }
    if (auto* a = TDbArcStair::cast(e)) {
      // Unlike the line stair, the arc stair's centre keeps the payload's z of 3000.
      EXPECT_TRUE(Near(a->GetCenter(), at));
    }
    // The multi stair is tested apart from the flight stairs: it shares the two rail layers with
    // them, while text, arrow and location are checked for flight stairs only.
    if (flight || isMulti) {
      EXPECT_EQ(RecordName(stair->GetLayerHand3d()), L"HANDRAIL");
      EXPECT_EQ(RecordName(stair->GetLayerRail3d()), L"RAIL");
    }
    if (flight) {
      EXPECT_EQ(RecordName(stair->GetLayerText()), L"PUB_TEXT");
      EXPECT_EQ(RecordName(stair->GetTextStyle()), L"_TEXT");
      EXPECT_EQ(RecordName(stair->GetLayerArrow()), L"DIM_OTHER");
      EXPECT_TRUE(Near(f->GetLocation(), {1000, 2000, 500})) << f->GetLocation().z;
    }
    if (TDbRectStair::cast(e)) {
      // Flag 18 and a turned layout go opposite ways here: the rect stair has the flag and a
      // layout rotation of 0, the corner and multi stairs lack it and are turned.
      EXPECT_TRUE(stair->GetFlag(18));
      EXPECT_DOUBLE_EQ(stair->GetLayoutRotation(), 0.0);
      EXPECT_NEAR(TDbRectStair::cast(e)->GetRotation(), 0.3, 1e-5);
    }
    if (TDbCornerStair::cast(e) || isMulti) {
      // The quarter turn is the angle from the world's X axis to the X axis of the user system.
      EXPECT_NEAR(stair->GetLayoutRotation(), M_PI / 2, 1e-9);
      EXPECT_FALSE(stair->GetFlag(18));
    }
    e->close();
  }
  space->close();
  // Nine rows less the four refused. Without this count the loop would also pass on a drawing with
  // no stairs in it.
  EXPECT_EQ(seen, 5);
}
