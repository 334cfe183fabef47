// The PKPM writer: wall rows keyed, ordered and written into a fresh copy
// of the template in one transaction; the writer alone beside sqlite3's own
// typed inserts of the same rows; and a floor of columns and stairs through
// their fillers, beside as many plain wall rows written.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "kernel/dbstair.h"
#include "kernel/entity.h"
#include "kernel/selection.h"
#include "pkpm/pkpm_fillers.h"
#include "pkpm/pkpm_records.h"
#include "win/wstr.h"

namespace {
namespace fs = std::filesystem;

// Times the PKPM writer in three settings: with the wall rows built on the clock, alone against
// hand-bound sqlite3 inserts, and behind the fillers that turn columns and stairs into records.
// Records are inserted into a TPkpmExportData, which WritePkpmDatabase then writes to the target
// file. The template is copied over that file before each write, so no pass meets the rows of the
// one before. The second and third benchmarks keep their own clocks and report manual time,
// because their loops also run the reference.
void BM_WritePkpmWalls(benchmark::State& state) {
  const int walls = static_cast<int>(state.range(0));
  const fs::path folder = fs::temp_directory_path() / ("pkpmbench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path target = folder / "out.db";
  const fs::path templ = fs::path(QZ_SAMPLE_PROFILE) / "drives/c/Quorlen/sys/QZ2PKPM.db";
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(templ, target, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    // Built on the clock, so inserting the rows and releasing them at the end of the pass count
    // along with the write.
    TPkpmExportData data;
    for (int i = 0; i < walls; ++i) {
      PKRECORD::STWallRecord w;
      // The database address is made up and only serves to give each row a distinct id, numbered
      // from 1. No drawing stands behind it, so such an id must not be opened.
      w.SourceId = AcDbObjectId(reinterpret_cast<AcDbDatabase*>(0x10), static_cast<uint64_t>(i + 1));
      w.ID = i;
      w.Name = L"外墙";
      w.EndPoint = {6000.0 + i, 0, 0};
      data.m_walls.Insert(w);
    }
    WritePkpmDatabase(data, win::WideFromUtf8(target.string()).c_str());
  }
  state.SetItemsProcessed(state.iterations() * walls);
  fs::remove_all(folder);
}
BENCHMARK(BM_WritePkpmWalls)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The writer on wall rows made ahead (coordinates with fractions), against
// the reference: sqlite3 inserting the same rows, bound typed through one
// prepared statement in one transaction, into a copy of the same template
// on disk. "ratio" is the writer's time over the reference's.
void BM_PkpmWriterVsSqliteTypedInserts(benchmark::State& state) {
  const int walls = static_cast<int>(state.range(0));
  const fs::path folder = fs::temp_directory_path() / ("pkpmbench-ref-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path target = folder / "out.db", reference = folder / "reference.db";
  const std::wstring wtarget = win::WideFromUtf8(target.string());
  const fs::path templ = fs::path(QZ_SAMPLE_PROFILE) / "drives/c/Quorlen/sys/QZ2PKPM.db";
  // Filled once and handed to every pass, which keeps the cost of the inserts out of the writer's
  // time.
  TPkpmExportData data;
  for (int i = 0; i < walls; ++i) {
    PKRECORD::STWallRecord w;
    w.SourceId = AcDbObjectId(reinterpret_cast<AcDbDatabase*>(0x10), static_cast<uint64_t>(i + 1));
    w.ID = i;
    w.Name = L"外墙";
    // Row 1234 gets type 1 + 1 = 2, storey 1, y = 34 * 1200.25 = 40808.5 and offset 2 * 0.1 = 0.2.
    w.PBWallTypeID = 1 + i % 3;
    w.PBStoreyID = i / 1000;
    w.StartPoint = {0.37 * i, 1200.25 * (i % 50), -3000.0};
    // A seventh has no exact binary form, so the coordinates carry full-length fractions; the
    // midpoint below uses 3000 / 7, half this length.
    w.EndPoint = {0.37 * i + 6000.0 / 7.0, 1200.25 * (i % 50), -3000.0};
    w.MiddlePoint = {0.37 * i + 3000.0 / 7.0, 1200.25 * (i % 50), -3000.0};
    w.Height = 3000.0;
    w.Offset = i % 7 * 0.1;
    data.m_walls.Insert(w);
  }
  // The reference's rows: the same values, typed, texts already UTF-8.
  struct Row {
    int64_t id, isArc, type, storey, stdStorey, fire;
    std::string name;
    // The nine coordinates, the height and the slant angle in column order, then the offset last,
    // since the fire wall flag comes between it and the others in the statement.
    double reals[12];
  };
  std::vector<Row> rows;
  rows.reserve(static_cast<size_t>(walls));
  // Read back from the table rather than from the loop above, so the reference gets the very rows
  // the writer is given.
  data.m_walls.ForEach([&](const PKRECORD::STWallRecord& w) {
    rows.push_back({w.ID, w.IsArc, w.PBWallTypeID, w.PBStoreyID, w.PBStdStoreyID, w.IsFireWall,
                    win::Utf8FromWide(w.Name.GetString()),
                    {w.StartPoint.x, w.StartPoint.y, w.StartPoint.z, w.EndPoint.x, w.EndPoint.y, w.EndPoint.z,
                     w.MiddlePoint.x, w.MiddlePoint.y, w.MiddlePoint.z, w.Height, w.SlantAngle, w.Offset}});
  });
  auto insertReference = [&] {
    sqlite3* db = nullptr;
    // Opened without the create flag: the template must already have been copied here, as it also
    // supplies the PBWall table.
    sqlite3_open_v2(reference.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // One transaction for all rows; otherwise sqlite3 would commit after each insert and the disk
    // would dominate the reference's time.
    sqlite3_exec(db, "begin;", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into [PBWall] ([ID],[IsArc],[Name],[PBWallTypeID],[PBStoreyID],[PBStdStoreyID],"
                       "[StartPointX],[StartPointY],[StartPointZ],[EndPointX],[EndPointY],[EndPointZ],"
                       "[MiddlePointX],[MiddlePointY],[MiddlePointZ],[Height],[SlantAngle],[IsFireWall],[Offset]) "
                       "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
                       -1, &st, nullptr);
    for (const Row& r : rows) {
      sqlite3_bind_int64(st, 1, r.id);
      sqlite3_bind_int64(st, 2, r.isArc);
      // SQLITE_STATIC makes sqlite3 keep the pointer instead of copying the text. That holds
      // because the strings live in `rows`, which is unchanged until the statement is done.
      sqlite3_bind_text(st, 3, r.name.data(), static_cast<int>(r.name.size()), SQLITE_STATIC);
      sqlite3_bind_int64(st, 4, r.type);
      sqlite3_bind_int64(st, 5, r.storey);
      sqlite3_bind_int64(st, 6, r.stdStorey);
      // Parameters 7 to 17 take reals 0 to 10; 18 is the integer flag, and the offset, reals[11],
      // follows as 19.
      for (int c = 0; c < 11; ++c) sqlite3_bind_double(st, 7 + c, r.reals[c]);
      sqlite3_bind_int64(st, 18, r.fire);
      sqlite3_bind_double(st, 19, r.reals[11]);
      sqlite3_step(st);
      // A stepped statement has to be reset before it takes new values; the old bindings stay, but
      // all 19 are overwritten for the next row.
      sqlite3_reset(st);
    }
    // Finalized before the close, because sqlite3_close refuses a connection that still has a live
    // statement.
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  };
  using Clock = std::chrono::steady_clock;
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    fs::copy_file(templ, target, fs::copy_options::overwrite_existing);
    const auto t0 = Clock::now();
    WritePkpmDatabase(data, wtarget.c_str());
    const auto t1 = Clock::now();
    // This copy lies between t1 and t2, so neither side is charged for it.
    fs::copy_file(templ, reference, fs::copy_options::overwrite_existing);
    const auto t2 = Clock::now();
    insertReference();
    const auto t3 = Clock::now();
    ours.push_back(std::chrono::duration<double>(t1 - t0).count());
    theirs.push_back(std::chrono::duration<double>(t3 - t2).count());
    state.SetIterationTime(ours.back());
  }
  // Takes its vector by value: sorting the caller's would break the pairing by index further down.
  // With nine runs it picks v[4], the true middle; an even count gives the upper of the two.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  // Each run beside its own reference, the median of those ratios: the
  // machine's load drifts less within a pair than across the runs.
  std::vector<double> ratios;
  // Both vectors grow once per pass, so index i names the same pass in each. A reference time of
  // zero is left out rather than divided by.
  for (size_t i = 0; i < ours.size(); ++i)
    if (theirs[i] > 0) ratios.push_back(ours[i] / theirs[i]);
  state.counters["sqlite3_ms"] = median(theirs) * 1e3;
  state.counters["ratio"] = median(ratios);
  state.SetItemsProcessed(state.iterations() * walls);
  fs::remove_all(folder);
}
// Manual time makes the library use the writer's seconds set in the loop; the template copies and
// the reference would otherwise be counted.
BENCHMARK(BM_PkpmWriterVsSqliteTypedInserts)
    ->Arg(100000)
    ->Arg(400000)
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

// Gives the new entity's id, or a default one if model space does not open. An appended entity
// belongs to the database and is closed here, so that the fillers can open it later by id.
AcDbObjectId AddToModelSpace(AcDbDatabase& db, AcDbEntity* entity) {
  AcDbBlockTableRecord* space = nullptr;
  AcDbObjectId id;
  if (acdbOpenObject(space, db.modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return id;
  if (space->appendAcDbEntity(id, entity) == Acad::eOk) entity->close();
  space->close();
  return id;
}

// One floor of 5 000 columns (50 sections) and 200 stairs of four kinds,
// filled and written; the reference writes as many wall rows made ahead.
// "ratio" is the floor's time over the reference's.
void BM_PkpmFloorOfColumnsAndStairs(benchmark::State& state) {
  const int columns = 5000, stairs = 200;
  InitKernelClasses();
  AcDbDatabase db(true, false);
  // Remembered so it can be put back at the end: `db` is a local and must not stay the working
  // database once it is gone.
  AcDbDatabase* previous = acdbHostApplicationServices()->workingDatabase();
  acdbHostApplicationServices()->setWorkingDatabase(&db);
  std::vector<AcDbObjectId> ids;
  for (int i = 0; i < columns; ++i) {
    auto* c = new TDbColumn();
    TColumnData& d = c->GetColumnData();
    // Half sides run from 200 to 690 in steps of 10: column 73 has 73 % 50 = 23, so 430, a square
    // of 860. Each section serves 100 columns.
    const double half = 200.0 + 10.0 * (i % 50);
    QZGePoly2D outline;
    // The corners go round the origin; the location set below puts the column in its place.
    outline.AppendNode({-half, -half, 0});
    outline.AppendNode({half, -half, 0});
    outline.AppendNode({half, half, 0});
    outline.AppendNode({-half, half, 0});
    outline.SetClosed();
    d.SetOutlinePoly(outline);
    d.SetLocation({1000.0 * (i % 100), 1000.0 * (i / 100), 0});
    d.SetHeight(3000);
    d.SetMaterial(TColumnData::kConcrete);
    ids.push_back(AddToModelSpace(db, c));
  }
  for (int i = 0; i < stairs; ++i) {
    TDbStair* s = nullptr;
    // The remainder deals the kinds out evenly, 50 stairs of each.
    switch (i % 4) {
      case 0: s = new TDbLineStair(); break;
      case 1: s = new TDbRectStair(); break;
      case 2: s = new TDbRectCornerStair(); break;
      default: s = new TDbTriangleStair(); break;
    }
    s->SetStepNum(18);
    s->SetStepHeight(160);
    ids.push_back(AddToModelSpace(db, s));
  }
  const fs::path folder = fs::temp_directory_path() / ("pkpmbench-floor-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path target = folder / "out.db";
  const std::wstring wtarget = win::WideFromUtf8(target.string());
  const fs::path templ = fs::path(QZ_SAMPLE_PROFILE) / "drives/c/Quorlen/sys/QZ2PKPM.db";
  using Clock = std::chrono::steady_clock;
  double floorSeconds = 0.0, referenceSeconds = 0.0;
  for (auto _ : state) {
    fs::copy_file(templ, target, fs::copy_options::overwrite_existing);
    const auto t0 = Clock::now();
    {
      // The inner block destroys the data before t1 is read, so releasing the records counts, as
      // it does for the reference below.
      TPkpmExportData data;
      PKRECORD::STStoreyRecord storey;
      storey.Num = L"1";
      data.m_storeys.Insert(storey);
      // An id is offered to the column filler first and goes to the stair filler only when that
      // returns false, so each stair also pays for the column attempt.
      for (const AcDbObjectId& id : ids)
        if (!AddColumnRecord(data, 0, TEntitySet(id))) AddStairRecord(data, 0, TEntitySet(id));
      WritePkpmDatabase(data, wtarget.c_str());
    }
    const auto t1 = Clock::now();
    fs::copy_file(templ, target, fs::copy_options::overwrite_existing);
    const auto t2 = Clock::now();
    {
      // The wall rows are built within the timed span, so both sides pay for filling and writing.
      TPkpmExportData data;
      for (int i = 0; i < columns + stairs; ++i) {
        PKRECORD::STWallRecord w;
        w.SourceId = AcDbObjectId(reinterpret_cast<AcDbDatabase*>(0x10), static_cast<uint64_t>(i + 1));
        w.ID = i;
        w.Name = L"外墙";
        data.m_walls.Insert(w);
      }
      WritePkpmDatabase(data, wtarget.c_str());
    }
    const auto t3 = Clock::now();
    floorSeconds += std::chrono::duration<double>(t1 - t0).count();
    referenceSeconds += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  // A ratio of total times, unlike the median of pairs above; it is 0 when no reference time was
  // gathered.
  state.counters["ratio"] = referenceSeconds > 0 ? floorSeconds / referenceSeconds : 0.0;
  state.SetItemsProcessed(state.iterations() * (columns + stairs));
  acdbHostApplicationServices()->setWorkingDatabase(previous);
  fs::remove_all(folder);
}
BENCHMARK(BM_PkpmFloorOfColumnsAndStairs)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace
