// The project export of a generated project of 30 floors with 5 000
// building entities each (walls and rooms): the whole export, the export
// without post-processing ([BIM] XML=1), and the post-processing alone.
// The share of post-processing is the third over the first.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "export/export_commands.h"
#include "host/session.h"
#include "modelfile/post_process.h"
#include "samples/sample_drawings.h"
#include "utility/project.h"
#include "win/path.h"
#include "win/wstr.h"

namespace {
namespace fs = std::filesystem;
constexpr int kFloors = 30;
constexpr int kEntities = 5000;

struct Fixture {
  fs::path profile, project;
  std::unique_ptr<host::Session> session;

  Fixture() {
    profile = fs::temp_directory_path() / ("qzexportbench-" + std::to_string(::getpid()));
    fs::remove_all(profile);
    fs::copy(QZ_SAMPLE_PROFILE, profile, fs::copy_options::recursive);
    win::SetProfileFolder(profile.string());
    session = std::make_unique<host::Session>([](const std::string&) {});
    std::string error;
    project = sample::MakeLargeProject((profile / "drives" / "d" / "big").string(), kFloors, kEntities, error);
    if (project.empty() || !g_project.Load(L"D:/big/Tower.zpr")) std::fprintf(stderr, "export_bench: %s\n", error.c_str());
  }
  ~Fixture() {
    session.reset();
    std::error_code ec;
    fs::remove_all(profile, ec);
  }
  void PlainXml(bool on) const {
    std::ofstream(profile / "drives" / "c" / "Quorlen" / "sys" / "qrn.ini") << "[BIM]\nXML=" << (on ? 1 : 0) << "\n";
  }
  static void Export(const wchar_t* output) {
    CQZ2QzlDlg dialog;
    dialog.m_strOutputName = output;
    dialog.m_bShowResultDlg = false;
    LoadGetXmlConfig(dialog.m_config);
    ExportProjectXml(dialog);
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void Report(benchmark::State& state) {
  state.counters["floors"] = kFloors;
  state.counters["entities"] = kFloors * kEntities;
  // Seconds per floor.
  state.counters["per_floor"] =
      benchmark::Counter(kFloors, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ProjectExport(benchmark::State& state) {
  Fixture& f = Shared();
  f.PlainXml(false);
  for (auto _ : state) Fixture::Export(L"D:/big/out.qzl");
  Report(state);
}
BENCHMARK(BM_ProjectExport)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ProjectExportWithoutPostProcessing(benchmark::State& state) {
  Fixture& f = Shared();
  f.PlainXml(true);
  for (auto _ : state) Fixture::Export(L"D:/big/plain.qzl");
  f.PlainXml(false);
  Report(state);
}
BENCHMARK(BM_ProjectExportWithoutPostProcessing)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PostProcessing(benchmark::State& state) {
  Fixture& f = Shared();
  f.PlainXml(true);
  Fixture::Export(L"D:/big/written.qzl");
  f.PlainXml(false);
  const fs::path written = f.profile / "drives" / "d" / "big" / "written.qzl";
  const fs::path copy = f.profile / "drives" / "d" / "big" / "processed.qzl";
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(written, copy, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    PostProcessQzl(L"D:/big/processed.qzl");
  }
  state.counters["file_MB"] = static_cast<double>(fs::file_size(written)) / 1e6;
  Report(state);
}
BENCHMARK(BM_PostProcessing)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace
