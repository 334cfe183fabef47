// The PKPM writer: wall rows keyed, ordered and written into a fresh copy
// of the template in one transaction.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "pkpm/pkpm_records.h"
#include "win/wstr.h"

namespace {
namespace fs = std::filesystem;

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
    TPkpmExportData data;
    for (int i = 0; i < walls; ++i) {
      PKRECORD::STWallRecord w;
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
}  // namespace
