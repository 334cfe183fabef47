// qz2pkpm on a project of 30 floors, each its own drawing of 20 000 walls
// (QZ_ASSEMBLE_WALLS changes the count), run through the console host as a
// user runs it, beside the host opening the same floor drawings one after
// another (one process each, /i). "ratio" is qz2pkpm's time over the
// openings' together; "peak_mib" qz2pkpm's peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/host_run.h"
#include "wall_model.h"
#include "win/format.h"
#include "win/wstr.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFloors = 30;

// "F<n>.dwg", built up in place (GCC 12 warns falsely of "F" + text).
std::string FloorFile(int f) {
  std::string name = "F";
  name += std::to_string(f);
  name += ".dwg";
  return name;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A floor drawing of `walls` walls, made by the host: the walls imported
// from a model file, the drawing saved.
void MakeFloorDrawing(const qztest::TempProfile& profile, int walls) {
  std::string text = qzbench::WallModelText(walls, 300);
  profile.WriteFile("drives/d/P/floor.xml", text);
  qztest::RunCadhost(profile, "TImportXml\nD:\\P\\floor.xml\nSAVEAS\nD:\\P\\F1.dwg\n");
}

void BM_Qz2pkpmAssembly(benchmark::State& state) {
  const char* count = std::getenv("QZ_ASSEMBLE_WALLS");
  const int walls = count ? std::atoi(count) : 20000;
  qztest::TempProfile profile;
  const fs::path folder = profile.path() / "drives/d/P";
  fs::create_directories(folder);
  MakeFloorDrawing(profile, walls);
  std::string project = "\xEF\xBB\xBF[工程]\r\n版本=1\r\n";
  for (int f = 1; f <= kFloors; ++f) {
    if (f > 1) fs::copy_file(folder / "F1.dwg", folder / FloorFile(f));
    project += "\r\n[楼层" + std::to_string(f) + "]\r\n层号=" + std::to_string(f) + "\r\n层高=3000\r\n图纸=" + FloorFile(f) + "\r\n";
  }
  profile.WriteFile("drives/d/P/P.zpr", project);
  const std::string script =
      "qz2pkpm\n@click 1026\n@menu 打开工程...\nD:\\P\\P.zpr\n@click 数据检查\n@click 导出\nD:\\P\\p.db\n";
  double ours = 0, opening = 0;
  long peak = 0;
  for (auto _ : state) {
    fs::remove(folder / "p.db");
    auto start = Clock::now();
    const qztest::HostRun run = qztest::RunCadhost(profile, script);
    const double t = Seconds(start);
    peak = std::max(peak, run.peakKiB);
    start = Clock::now();
    for (int f = 1; f <= kFloors; ++f)
      qztest::RunCadhost(profile, "", {"/i", (folder / FloorFile(f)).string()});
    opening += Seconds(start);
    ours += t;
    state.SetIterationTime(t);
  }
  if (!fs::exists(folder / "p.db")) state.SkipWithError("no database written");
  state.counters["ratio"] = ours / opening;
  state.counters["opening_ms"] = opening * 1e3 / static_cast<double>(state.iterations());
  state.counters["peak_mib"] = static_cast<double>(peak) / 1024.0;
  state.counters["walls"] = walls;
}
BENCHMARK(BM_Qz2pkpmAssembly)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace
