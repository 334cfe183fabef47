// The project export of generated projects (walls and rooms).
//
// BM_ExportScaling: floors of 1 000, 5 000 and 20 000 entities (QZ_BENCH_FLOORS
// floors each, 4 unless set), each export run in a child process so that its
// peak memory is its own: time per entity, peak memory against the output's
// size and against one floor's plain text, and the time against writing the
// same bytes with fwrite (and fsync, as the export does) measured in the
// same run; beside them the same export without post-processing ([BIM]
// XML=1) and the peak of one floor drawing read into memory, which the
// export holds while it walks that floor. The last one prints the growth
// exponent of the time over the entities per floor (1.0: linear).
//
// BM_ProjectExport and friends: 30 floors of 5 000 entities, the whole
// export, the export without post-processing ([BIM] XML=1), and
// PostProcessQzl alone of the plain file.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "export/export_commands.h"
#include "host/acdb.h"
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
  fs::path profile;
  std::unique_ptr<host::Session> session;
  std::map<int, std::string> projects;  // entities per floor -> folder name under D:/

  Fixture() {
    profile = fs::temp_directory_path() / ("qzexportbench-" + std::to_string(::getpid()));
    fs::remove_all(profile);
    fs::copy(QZ_SAMPLE_PROFILE, profile, fs::copy_options::recursive);
    win::SetProfileFolder(profile.string());
    session = std::make_unique<host::Session>([](const std::string&) {});
  }
  ~Fixture() {
    session.reset();
    std::error_code ec;
    fs::remove_all(profile, ec);
  }
  fs::path Drive() const { return profile / "drives" / "d"; }
  // Makes (once) and opens the project of `floors` x `entities`; its folder name.
  std::string Open(int floors, int entities) {
    std::string name = "p";  // built up in place: GCC 12 warns falsely of "p" + text
    name += std::to_string(floors) + "x" + std::to_string(entities);
    if (!fs::exists(Drive() / name / "Tower.zpr")) {
      std::string error;
      if (sample::MakeLargeProject((Drive() / name).string(), floors, entities, error).empty())
        std::fprintf(stderr, "export_bench: %s\n", error.c_str());
    }
    if (!g_project.Load(win::WideFromUtf8("D:/" + name + "/Tower.zpr").c_str()))
      std::fprintf(stderr, "export_bench: cannot open %s\n", name.c_str());
    return name;
  }
  void PlainXml(bool on) const {
    std::ofstream(profile / "drives" / "c" / "Quorlen" / "sys" / "qrn.ini") << "[BIM]\nXML=" << (on ? 1 : 0) << "\n";
  }
  static void Export(const std::wstring& output) {
    CQZ2QzlDlg dialog;
    dialog.m_strOutputName = output.c_str();
    dialog.m_bShowResultDlg = false;
    LoadGetXmlConfig(dialog.m_config);
    ExportProjectXml(dialog);
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

long StatusKib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
  return -1;
}

struct Run {
  double seconds = 0;
  double peakBytes = 0;  // above the memory the process held when the export began
};

// `work` in a child process, its peak measured from the child's own start.
template <class Work>
Run InChild(Work work) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // The heap the parent freed is resident still: given back first, it
    // would otherwise take the child's first allocations unseen.
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const long before = StatusKib("VmRSS");
    const auto t0 = std::chrono::steady_clock::now();
    work();
    Run r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peakBytes = static_cast<double>(StatusKib("VmHWM") - before) * 1024.0;
    (void)!::write(fds[1], &r, sizeof r);
    ::_exit(0);
  }
  ::close(fds[1]);
  Run r;
  if (::read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = {};
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return r;
}

Run ExportInChild(const std::wstring& output) {
  return InChild([&output] { Fixture::Export(output); });
}

// One floor drawing read into memory, as the export holds it while it walks.
Run ReadDrawingInChild(const std::wstring& drawing) {
  return InChild([&drawing] {
    AcDbDatabase db(false, true);
    db.readDwgFile(drawing.c_str(), _SH_DENYNO, false, nullptr);
  });
}

// The reference: the same bytes written with fwrite, flushed to disk.
double FwriteSeconds(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto t0 = std::chrono::steady_clock::now();
  FILE* f = std::fopen(to.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fflush(f);
  ::fsync(::fileno(f));
  std::fclose(f);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  fs::remove(to);
  return s;
}

int BenchFloors() {
  const char* v = std::getenv("QZ_BENCH_FLOORS");
  const int n = v ? std::atoi(v) : 4;
  return n > 0 ? n : 4;
}

std::map<int, double> g_secondsPerEntity;

void BM_ExportScaling(benchmark::State& state) {
  Fixture& f = Shared();
  const int floors = BenchFloors(), entities = static_cast<int>(state.range(0));
  const std::string name = f.Open(floors, entities);
  f.PlainXml(true);
  const Run unprocessed = ExportInChild(win::WideFromUtf8("D:/" + name + "/plain.qzl"));
  f.PlainXml(false);
  const double plain = static_cast<double>(fs::file_size(f.Drive() / name / "plain.qzl"));
  Run run;
  for (auto _ : state) {
    run = ExportInChild(win::WideFromUtf8("D:/" + name + "/out.qzl"));
    state.SetIterationTime(run.seconds);
  }
  const fs::path out = f.Drive() / name / "out.qzl";
  const double size = fs::exists(out) ? static_cast<double>(fs::file_size(out)) : 0.0;
  const double reference = FwriteSeconds(out, f.Drive() / name / "fwrite.bin");
  // Entities as the generator makes them: five per room.
  const double total = static_cast<double>(floors) * std::max(1, entities / 5) * 5;
  g_secondsPerEntity[entities] = run.seconds / total;
  state.counters["floors"] = floors;
  state.counters["us_per_entity"] = run.seconds / total * 1e6;
  // The same export without post-processing ([BIM] XML=1).
  state.counters["us_per_entity_unprocessed"] = unprocessed.seconds / total * 1e6;
  state.counters["peak_MB_unprocessed"] = unprocessed.peakBytes / 1e6;
  // Of the peak, what one floor drawing read into memory takes.
  state.counters["peak_MB_drawing"] =
      ReadDrawingInChild(win::WideFromUtf8("D:/" + name + "/F2.dwg")).peakBytes / 1e6;
  state.counters["out_MB"] = size / 1e6;
  state.counters["peak_MB"] = run.peakBytes / 1e6;
  state.counters["peak_per_out"] = size > 0 ? run.peakBytes / size : 0.0;
  state.counters["peak_per_floor_plain"] = plain > 0 ? run.peakBytes / (plain / floors) : 0.0;
  state.counters["vs_fwrite"] = reference > 0 ? run.seconds / reference : 0.0;
  if (g_secondsPerEntity.count(1000) && g_secondsPerEntity.count(20000) && entities == 20000) {
    const double t1 = g_secondsPerEntity[1000] * 1000, t20 = g_secondsPerEntity[20000] * 20000;
    state.counters["growth_exponent"] = std::log(t20 / t1) / std::log(20.0);
  }
  fs::remove(out);
  fs::remove(f.Drive() / name / "plain.qzl");
}
BENCHMARK(BM_ExportScaling)->Arg(1000)->Arg(5000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void Report(benchmark::State& state) {
  state.counters["floors"] = kFloors;
  state.counters["entities"] = kFloors * kEntities;
  // Seconds per floor.
  state.counters["per_floor"] =
      benchmark::Counter(kFloors, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ProjectExport(benchmark::State& state) {
  Fixture& f = Shared();
  f.Open(kFloors, kEntities);
  f.PlainXml(false);
  for (auto _ : state) Fixture::Export(L"D:/p30x5000/out.qzl");
  Report(state);
}
BENCHMARK(BM_ProjectExport)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ProjectExportWithoutPostProcessing(benchmark::State& state) {
  Fixture& f = Shared();
  f.Open(kFloors, kEntities);
  f.PlainXml(true);
  for (auto _ : state) Fixture::Export(L"D:/p30x5000/plain.qzl");
  f.PlainXml(false);
  Report(state);
}
BENCHMARK(BM_ProjectExportWithoutPostProcessing)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PostProcessing(benchmark::State& state) {
  Fixture& f = Shared();
  f.Open(kFloors, kEntities);
  f.PlainXml(true);
  Fixture::Export(L"D:/p30x5000/written.qzl");
  f.PlainXml(false);
  const fs::path written = f.Drive() / "p30x5000" / "written.qzl";
  const fs::path copy = f.Drive() / "p30x5000" / "processed.qzl";
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(written, copy, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    PostProcessQzl(L"D:/p30x5000/processed.qzl");
  }
  state.counters["file_MB"] = static_cast<double>(fs::file_size(written)) / 1e6;
  Report(state);
}
BENCHMARK(BM_PostProcessing)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace
