// TImportXml run through the console host as a user runs it (process start,
// the import, the drawing's teardown and exit), beside a process of its own
// in which libxml2 parses the same file into its tree and frees it
// (bench/libxml2_parse.c), on one floor of 25 000, 100 000 and 400 000
// walls; QZ_IMPORT_FLOORS=N adds an enciphered project of N floors of
// 20 000 walls each. Timed in pairs, in turns; "ratio" is the median of the
// pairs' ratios (with "ratio_lo", "ratio_hi"), "cpu_ratio" that of the
// processor times; "us_per_wall" shows the growth; "peak_mib" and
// "libxml2_peak_mib" are the processes' peak resident memory (a child
// started by this process counts at least this one's, "bench_peak_mib").
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "modelfile/qzl_cipher.h"
#include "paired_timing.h"
#include "support/host_run.h"
#include "win/format.h"
#include "win/wstr.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::wstring Wall(int i, int floor) {
  const double x = (i % 300) * 4000.0, y = (i / 300) * 4000.0;
  return win::Format(
      L"<QRN_WALL name=\"墙\"><Baseline><Start_point>%.3f,%.3f,0.000</Start_point>"
      L"<End_point>%.3f,%.3f,0.000</End_point><Central_ang>0.000</Central_ang></Baseline>"
      L"<Width><Left_width>120.000</Left_width><Right_width>120.000</Right_width></Width>"
      L"<Height><Net_height>3000.000</Net_height></Height><Material>砖</Material>"
      L"<Object_ID name=\"对象编号\">%d</Object_ID></QRN_WALL>\n",
      x, y, x + 3600.0, y, (floor * 100000 + i + 1) * 1000);
}

// A model file of `floors` floors, each its own collection of `walls` walls,
// as plain GBK text or enciphered; written a collection at a time.
void WriteModelFile(const fs::path& path, int floors, int walls, bool cipher) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  QZRSAEncrypt key(QzlCipherKey());
  std::string bytes;
  auto put = [&](const std::wstring& text) {
    if (cipher) key.EncryptToUtf16le(text, bytes);
    else bytes = win::GbkFromWide(text);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  std::wstring head = cipher ? L"<?xml version=\"1.0\"?>\r\n" : L"<?xml version=\"1.0\" encoding=\"GB2312\"?>\n";
  head += L"<Quorlen_obj_data name=\"岚峤对象接口\" comment=\"\">\n<Project_name name=\"工程项目名称\" comment=\"11\"/>\n"
          L"<Floor_Table  name=\"楼层范围\">";
  for (int f = 1; f <= floors; ++f)
    head += win::Format(L"\t<Floor>\n\t\t<Entities_Index  name=\"实体集合索引号\"> %d </Entities_Index>\n"
                        L"\t\t<Floor_Num  name=\"楼层\"> %d </Floor_Num>\n"
                        L"\t\t<Floor_Elevation  name=\"楼层绝对标高\"> %.3f </Floor_Elevation>\n"
                        L"\t\t<Floor_Height  name=\"本楼层高度\"> 3000.000 </Floor_Height>\n\t</Floor>\n",
                        f, f, 3000.0 * (f - 1));
  head += L"</Floor_Table><Entity_Table  name=\"实体区域\">";
  put(head);
  for (int f = 1; f <= floors; ++f) {
    put(win::Format(L"\t<Entity_Collection  name=\"自然层索引\"><Collection_Index>%d</Collection_Index>"
                    L"<Content name=\"岚峤建筑专业对象\">\n",
                    f));
    std::wstring text;
    for (int i = 0; i < walls; ++i) {
      text += Wall(i, f);
      if (i % 1000 == 999 || i + 1 == walls) {
        put(text);
        text.clear();
      }
    }
    put(L"</Content>\n\t</Entity_Collection>");
  }
  put(L"</Entity_Table></Quorlen_obj_data>");
}

struct Process {
  double seconds = 0, cpu = 0;
  long peakKiB = 0;
  int status = -1;
};

Process Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  Process p;
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    struct rusage usage = {};
    wait4(pid, &p.status, 0, &usage);
    p.peakKiB = usage.ru_maxrss;
    p.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  }
  posix_spawn_file_actions_destroy(&actions);
  p.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return p;
}

void BM_ImportThroughHost(benchmark::State& state) {
  const int floors = static_cast<int>(state.range(0)), walls = static_cast<int>(state.range(1));
  const bool cipher = floors > 1;
  qztest::TempProfile profile;
  const fs::path in = profile.path() / "drives/c/in";
  fs::create_directories(in);
  const std::string name = cipher ? "m.qzl" : "m.xml";
  WriteModelFile(in / name, floors, walls, cipher);
  const fs::path script = profile.path() / "import.scr";
  std::ofstream(script, std::ios::binary) << "TImportXml\nC:\\in\\" << name << "\n";
  const std::vector<std::string> host = {QZ_CADHOST, "/p", profile.path().string(), "/l", QZ_MODULE, "/s",
                                         script.string()};
  // The reference parses the plain text: the deciphered file for a cipher.
  fs::path plain = in / name;
  if (cipher) {
    qztest::RunCadhost(profile, "__DecryptQZL\nC:\\in\\" + name + "\n");
    plain = in / "m.xml";
  }
  const std::vector<std::string> reference = {QZ_LIBXML2_PARSE, plain.string()};
  double cpu = 0;
  bool failed = false;
  long peak = 0, referencePeak = 0;
  auto oursSide = [&] {
    Process p = Spawn(host);
    failed = failed || p.status != 0;
    cpu = p.cpu;
    peak = std::max(peak, p.peakKiB);
    return p.seconds;
  };
  auto referenceSide = [&] {
    Process p = Spawn(reference);
    failed = failed || p.status != 0;
    cpu = p.cpu;
    referencePeak = std::max(referencePeak, p.peakKiB);
    return p.seconds;
  };
  const double ours =
      qzbench::TimePairs(state, oursSide, referenceSide, cpu, failed, "a side failed", "libxml2");
  state.counters["us_per_wall"] = ours * 1e6 / (static_cast<double>(floors) * walls);
  state.counters["peak_mib"] = static_cast<double>(peak) / 1024.0;
  state.counters["libxml2_peak_mib"] = static_cast<double>(referencePeak) / 1024.0;
  struct rusage self = {};
  getrusage(RUSAGE_SELF, &self);
  state.counters["bench_peak_mib"] = static_cast<double>(self.ru_maxrss) / 1024.0;
  state.counters["file_mb"] = static_cast<double>(fs::file_size(in / name)) / 1e6;
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({1, 25000})->Args({1, 100000})->Args({1, 400000});
  if (const char* floors = std::getenv("QZ_IMPORT_FLOORS")) b->Args({std::atoi(floors), 20000});
}
BENCHMARK(BM_ImportThroughHost)->Apply(Sizes)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace
