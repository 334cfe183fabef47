// TGetXml A (the whole drawing into one collection) on a drawing of
// 300 000 walls (QZ_GETXML_WALLS changes the count), run through the
// console host as a user runs it (/i, the command, the result dialog
// closed). Beside it in the same run: the host opening the same drawing
// (/i, an empty script) and the same export left plain ([BIM] XML=1), whose
// file is the collection's plain text. "peak_over_plain" is the export's
// peak resident memory over that text's size, "ratio" its time over the
// opening's, "plain_ratio" over the plain export's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/host_run.h"
#include "wall_model.h"
#include "win/format.h"
#include "win/wstr.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A drawing of `walls` walls, made by the host: the walls imported from a
// model file, the drawing saved.
void MakeDrawing(const qztest::TempProfile& profile, int walls) {
  std::string text = qzbench::WallModelText(walls, 500);
  profile.WriteFile("drives/d/P/walls.xml", text);
  text = std::string();
  qztest::RunCadhost(profile, "TImportXml\nD:\\P\\walls.xml\nSAVEAS\nD:\\P\\walls.dwg\n");
  fs::remove(profile.path() / "drives/d/P/walls.xml");
}

void BM_GetXmlWholeDrawing(benchmark::State& state) {
  const char* count = std::getenv("QZ_GETXML_WALLS");
  const int walls = count ? std::atoi(count) : 300000;
  qztest::TempProfile profile;
  const fs::path folder = profile.path() / "drives/d/P";
  fs::create_directories(folder);
  MakeDrawing(profile, walls);
  const fs::path ini = profile.path() / "drives/c/Quorlen/sys/qrn.ini";
  const std::string drawing = (folder / "walls.dwg").string();
  auto exportTo = [&](const char* name) {
    fs::remove(folder / name);
    return qztest::RunCadhost(profile, std::string("TGetXml\nA\n\nD:\\P\\") + name + "\n@click 退出\n",
                              {"/i", drawing});
  };

  // The references: the plain export (its file the collection's plain
  // text) and the host opening the drawing.
  fs::remove(ini);
  profile.WriteFile("drives/c/Quorlen/sys/qrn.ini", "[BIM]\r\nXML=1\r\n");
  auto start = Clock::now();
  const qztest::HostRun plainRun = exportTo("plain.qzl");
  const double plainSeconds = Seconds(start);
  const double plainBytes = fs::exists(folder / "plain.qzl") ? static_cast<double>(fs::file_size(folder / "plain.qzl")) : 0;
  fs::remove(ini);
  start = Clock::now();
  const qztest::HostRun opened = qztest::RunCadhost(profile, "", {"/i", drawing});
  const double openSeconds = Seconds(start);

  double ours = 0;
  long peak = 0;
  for (auto _ : state) {
    start = Clock::now();
    const qztest::HostRun run = exportTo("all.qzl");
    const double t = Seconds(start);
    peak = std::max(peak, run.peakKiB);
    ours += t;
    state.SetIterationTime(t);
  }
  if (plainBytes == 0 || !fs::exists(folder / "all.qzl")) {
    state.SkipWithError("no model file written");
    return;
  }
  const double run = ours / static_cast<double>(state.iterations());
  state.counters["walls"] = walls;
  state.counters["plain_mb"] = plainBytes / 1e6;
  state.counters["qzl_mb"] = static_cast<double>(fs::file_size(folder / "all.qzl")) / 1e6;
  state.counters["peak_mib"] = static_cast<double>(peak) / 1024.0;
  state.counters["peak_over_plain"] = static_cast<double>(peak) * 1024.0 / plainBytes;
  state.counters["open_peak_mib"] = static_cast<double>(opened.peakKiB) / 1024.0;
  state.counters["plain_peak_mib"] = static_cast<double>(plainRun.peakKiB) / 1024.0;
  state.counters["ratio"] = run / openSeconds;
  state.counters["plain_ratio"] = run / plainSeconds;
}
BENCHMARK(BM_GetXmlWholeDrawing)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace
