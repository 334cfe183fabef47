// The PDMS floor writer on a floor of 200 stairs (every kind in turn) and
// 5 000 columns, beside a plain write of the same bytes measured in the
// same run (ratio_to_plain_write).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "pdms/floor_writer.h"
#include "pdms/pdms_records.h"
#include "tests/stair_kinds.h"
#include "win/file.h"
#include "win/path.h"
#include "win/wstr.h"

namespace {
namespace fs = std::filesystem;
// Fills the global PDMS record tables with a floor, times the floor writer over it, and divides
// the mean by the time plain stdio takes to write the same bytes. The tables are refilled before
// each pass with the clock paused, and the file left by the last pass is read back to supply the
// reference's bytes. These two constants set both the fill and the divisor of the per-element
// figure.
constexpr int kStairs = 200, kColumns = 5000;

void Collect() {
  ClearPdmsRecordTables();
  // 200 / 11 + 1 = 19 rounds, enough when a round yields one stair for each of the eleven tables
  // summed below (209). That sum stops the export at exactly kStairs.
  for (int i = 0; i < kStairs / 11 + 1; ++i)
    for (auto& s : qztest::StairOfEachKind({i * 8000.0, 0, 0}, 0.3 * i))
      if (g_pdmsLineStairs.length() + g_pdmsArcStairs.length() + g_pdmsRectStairs.length() +
              g_pdmsParallelStairs.length() + g_pdmsCornerStairs.length() + g_pdmsDoubleMulStairs.length() +
              g_pdmsScissorsStairs.length() + g_pdmsCrossStairs.length() + g_pdmsTriangleStairs.length() +
              g_pdmsRectCornerStairs.length() + g_pdmsMultiStairs.length() <
          kStairs)
        ExportPdmsEntity(s.get());
  for (int i = 0; i < kColumns; ++i) {
    STPdmsColumnRecord c{};
    // A grid of 100 columns to a row: number 4999 lands at 99 * 6000 = 594000 by 49 * 6000 =
    // 294000.
    c.location = {(i % 100) * 6000.0, (i / 100) * 6000.0, 0};
    c.shapeCode = i % 3 == 0 ? 1 : 4;
    c.size1 = 600, c.size2 = 500 + i % 2 * 100;
    c.height = 3000;
    c.rotationDeg = 90;
    g_pdmsColumns.append(c);
  }
}

void BM_PdmsFloorOfStairsAndColumns(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("pdmsbench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::wstring path = win::WideFromUtf8((folder / "floor.pms").string());
  double writerSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Collect();  // the writer changes the records it writes
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    TPdmsExportContext context;
    context.SetFloor(1, 0);
    CStdioFile file;
    file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    WritePdmsFloor(context, &file);
    // Closing falls inside the timed span, so output still held in the file's buffer is paid for
    // too.
    file.Close();
    writerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // The reference: the same bytes written by plain stdio, line by line.
  std::string bytes;
  win::ReadFileBytes(path, bytes);
  auto start = std::chrono::steady_clock::now();
  FILE* f = std::fopen((folder / "plain.pms").c_str(), "wb");
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\n', at);
    // The newline goes out with its line; a last line without one runs to the end of the bytes, so
    // the loop always advances.
    end = end == std::string::npos ? bytes.size() : end + 1;
    std::fwrite(bytes.data() + at, 1, end - at, f);
    at = end;
  }
  std::fclose(f);
  double plain = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Mean seconds per pass spread over 5200 elements: 0.0156 s in three passes gives 0.0052 s a
  // pass, or 1 us each.
  state.counters["us_per_element"] = writerSeconds / state.iterations() / (kStairs + kColumns) * 1e6;
  state.counters["ratio_to_plain_write"] = writerSeconds / state.iterations() / plain;
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
  ClearPdmsRecordTables();
  fs::remove_all(folder);
}
BENCHMARK(BM_PdmsFloorOfStairsAndColumns)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
