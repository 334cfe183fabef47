// qz2pkpm on projects of many floors, run through the console host as a
// user would: the time grows with the floors. Beside each, the reference:
// sqlite3 inserting the same rows (a storey and five walls a floor) into a
// copy of the same template in one transaction, measured in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/host_run.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A project of floors 1..n, all drawn by the sample's first floor (five walls).
void WriteProject(const qztest::TempProfile& profile, int floors) {
  profile.WriteFile("drives/d/Sample/Many.zpr", "\xEF\xBB\xBF[工程]\r\n版本=1\r\n\r\n[楼层1]\r\n层号=1-" +
                                                    std::to_string(floors) + "\r\n层高=3000\r\n图纸=F1.dwg\r\n");
}

// Seconds the console host takes for the script, start to exit.
double RunHost(const qztest::TempProfile& profile, const std::string& script) {
  const auto start = Clock::now();
  qztest::RunCadhost(profile, script);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The reference: the same rows straight into a copy of the template.
double SqliteInserts(const qztest::TempProfile& profile, int floors) {
  const fs::path db = profile.path() / "reference.db";
  fs::copy_file(profile.path() / "drives/c/Quorlen/sys/QZ2PKPM.db", db, fs::copy_options::overwrite_existing);
  const auto start = Clock::now();
  sqlite3* h = nullptr;
  sqlite3_open(db.c_str(), &h);
  sqlite3_exec(h, "begin;", nullptr, nullptr, nullptr);
  sqlite3_stmt* storey = nullptr;
  sqlite3_stmt* wall = nullptr;
  sqlite3_prepare_v2(h, "insert into PBStorey (ID, Name, Elevation, Height, Num) values (?,?,?,?,?);", -1, &storey,
                     nullptr);
  sqlite3_prepare_v2(h,
                     "insert into PBWall (ID, PBStoreyID, StartPointX, StartPointY, StartPointZ, EndPointX, EndPointY, "
                     "EndPointZ, Height) values (?,?,?,?,?,?,?,?,?);",
                     -1, &wall, nullptr);
  for (int f = 0; f < floors; ++f) {
    const std::string num = std::to_string(f + 1);
    sqlite3_bind_int(storey, 1, f);
    sqlite3_bind_text(storey, 2, num.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(storey, 3, 3000.0 * f);
    sqlite3_bind_double(storey, 4, 3000.0);
    sqlite3_bind_text(storey, 5, num.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(storey);
    sqlite3_reset(storey);
    for (int w = 0; w < 5; ++w) {
      sqlite3_bind_int(wall, 1, f * 5 + w);
      sqlite3_bind_int(wall, 2, f);
      for (int c = 3; c <= 8; ++c) sqlite3_bind_double(wall, c, 1000.0 * w + c);
      sqlite3_bind_double(wall, 9, 3000.0);
      sqlite3_step(wall);
      sqlite3_reset(wall);
    }
  }
  sqlite3_finalize(storey);
  sqlite3_finalize(wall);
  sqlite3_exec(h, "commit;", nullptr, nullptr, nullptr);
  sqlite3_close(h);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_Qz2pkpmFloors(benchmark::State& state) {
  const int floors = static_cast<int>(state.range(0));
  qztest::TempProfile profile;
  qztest::CopySampleProject(profile);
  WriteProject(profile, floors);
  const std::string script =
      "qz2pkpm\n@click 1026\n@menu 打开工程...\nD:\\Sample\\Many.zpr\n@click 数据检查\n@click 导出\nD:\\Sample\\many.db\n";
  // The host started on an empty script: what every run costs anyway.
  const double idle = RunHost(profile, "");
  const double reference = SqliteInserts(profile, floors);
  double spent = 0.0;
  for (auto _ : state) {
    fs::remove(profile.path() / "drives/d/Sample/many.db");
    const double s = RunHost(profile, script);
    spent += s;
    state.SetIterationTime(s);
  }
  const double run = spent / static_cast<double>(state.iterations());
  if (!fs::exists(profile.path() / "drives/d/Sample/many.db")) state.SkipWithError("no database written");
  state.counters["host_idle_ms"] = idle * 1e3;
  state.counters["sqlite3_ms"] = reference * 1e3;
  state.counters["ratio_to_sqlite3"] = (run - idle) / reference;
  state.counters["ms_per_floor"] = (run - idle) * 1e3 / floors;
}
BENCHMARK(BM_Qz2pkpmFloors)->Arg(1000)->Arg(2000)->Arg(4000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
