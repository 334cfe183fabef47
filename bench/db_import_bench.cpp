// pkpm2qz and pdms2qz on databases of many wall rows, run through the
// console host as a user would (the host's own start and end, timed on the
// command cancelled at its file dialog, taken off). Beside each, in the same run, the reference:
// sqlite3 selecting the same rows in the same order, every value read as
// its type. "ratio" is the import's time over the reference's.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/host_run.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

enum Kind { kPkpm, kPdms };

std::string FileText(const char* path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A database of `walls` wall rows on one storey (level), 1000 to a row of
// the plan, ids in the order they are written.
void WriteDatabase(Kind kind, const fs::path& path, int walls) {
  fs::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "begin;", nullptr, nullptr, nullptr);
  sqlite3_exec(db, FileText(kind == kPkpm ? QZ_PKPM_SCHEMA : QZ_PDMSDB_SCHEMA).c_str(), nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  if (kind == kPkpm) {
    sqlite3_exec(db,
                 "insert into PBStorey (ID,Name,PBStdStoreyID,PBStoreyListID,Elevation,Height,Num) values "
                 "(0,'1',0,1,0,3000,'1');"
                 "insert into PBWallType values (1,'钢筋混凝土',200,3);",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db,
                       "insert into PBWall values (?,0,'一般墙',1,0,0,?,?,0,?,?,0,?,?,0,3000.0,0.0,0,0.0);", -1,
                       &insert, nullptr);
  } else {
    sqlite3_prepare_v2(db,
                       "insert into Wall (id,\"StartPt.x\",\"StartPt.y\",\"StartPt.z\",\"EndPt.x\",\"EndPt.y\","
                       "\"EndPt.z\",ArcBulge,Thick,Height,LevelId) values (?,?,?,0,?,?,0,0.0,200,3000.0,'L1');",
                       -1, &insert, nullptr);
  }
  for (int i = 0; i < walls; ++i) {
    const double x = (i % 1000) * 7000.0, y = (i / 1000) * 500.0;
    sqlite3_bind_int(insert, 1, i);
    sqlite3_bind_double(insert, 2, x);
    sqlite3_bind_double(insert, 3, y);
    sqlite3_bind_double(insert, 4, x + 6000.0);
    sqlite3_bind_double(insert, 5, y);
    if (kind == kPkpm) {
      sqlite3_bind_double(insert, 6, x + 3000.0);
      sqlite3_bind_double(insert, 7, y);
    }
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// The reference: the wall rows selected in id order, each value read.
double SelectRows(Kind kind, const fs::path& path, int& rows) {
  const auto start = Clock::now();
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, kind == kPkpm ? "select * from PBWall order by ID, rowid;" : "select * from Wall order by id, rowid;",
                     -1, &select, nullptr);
  const int columns = sqlite3_column_count(select);
  double sum = 0.0;
  size_t bytes = 0;
  rows = 0;
  while (sqlite3_step(select) == SQLITE_ROW) {
    ++rows;
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(select, c)) {
        case SQLITE_INTEGER: sum += static_cast<double>(sqlite3_column_int64(select, c)); break;
        case SQLITE_FLOAT: sum += sqlite3_column_double(select, c); break;
        case SQLITE_NULL: break;
        default: bytes += static_cast<size_t>(sqlite3_column_bytes(select, c));
      }
    }
  }
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(bytes);
  sqlite3_finalize(select);
  sqlite3_close(db);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds the console host takes for the script, start to exit.
double RunHost(const qztest::TempProfile& profile, const std::string& script, std::string* transcript = nullptr) {
  const auto start = Clock::now();
  qztest::HostRun run = qztest::RunCadhost(profile, script);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (transcript) *transcript = run.transcript;
  return seconds;
}

void BM_DatabaseImport(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const int walls = static_cast<int>(state.range(1));
  qztest::TempProfile profile;
  const fs::path db = profile.path() / "drives/c/in/walls.db";
  fs::create_directories(db.parent_path());
  WriteDatabase(kind, db, walls);
  const std::string command = kind == kPkpm ? "pkpm2qz" : "pdms2qz";
  const std::string script = command + "\nC:\\in\\walls.db\n";
  const std::string done = kind == kPkpm ? "PKPM数据库导入完成！" : "数据库导入完成！";
  // The host's own start and end: the least of a few runs (the machine is
  // shared, a slow one says nothing of the host).
  auto idleHost = [&] {
    double least = 1e300;
    for (int i = 0; i < 3; ++i) least = std::min(least, RunHost(profile, command + "\n\n"));
    return least;
  };
  std::vector<double> ratios, ours, theirs, idles;
  for (auto _ : state) {
    const double idle = idleHost();
    idles.push_back(idle);
    std::string transcript;
    // In turns, so that neither side always finds the file in the page cache first.
    int selected = 0;
    double reference = 0.0, run = 0.0;
    if (ours.size() % 2 == 0) {
      run = RunHost(profile, script, &transcript) - idle;
      reference = SelectRows(kind, db, selected);
    } else {
      reference = SelectRows(kind, db, selected);
      run = RunHost(profile, script, &transcript) - idle;
    }
    if (selected != walls || transcript.find(done) == std::string::npos ||
        (kind == kPkpm && transcript.find("墙 " + std::to_string(walls) + " 个") == std::string::npos)) {
      state.SkipWithError("the import did not read every wall");
      break;
    }
    ours.push_back(run);
    theirs.push_back(reference);
    ratios.push_back(run / reference);
    state.SetIterationTime(run);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["host_idle_ms"] = median(idles) * 1e3;
  state.counters["ours_ms"] = median(ours) * 1e3;
  state.counters["sqlite3_ms"] = median(theirs) * 1e3;
  state.counters["ratio"] = median(ratios);
  state.SetItemsProcessed(state.iterations() * walls);
  state.SetLabel(command);
}
BENCHMARK(BM_DatabaseImport)
    ->ArgsProduct({{kPkpm, kPdms}, {100000, 1000000}})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
}  // namespace
