// __DecryptQZL on enciphered model files of growing size, run through the
// console host as a user would (process start and exit included), beside
// `cp` of the same file in the same run. Counters: "ratio" the host's time
// over cp's, "peak_mib_over_host" the host's peak resident memory above
// the peak of the host started on an empty script (a child started by this
// process counts at least this one's, "bench_peak_mib"). QZ_DECRYPT_MB adds one
// file of that many megabytes (1900: the size a 30 × 20 000 export writes).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "modelfile/qzl_cipher.h"
#include "support/host_run.h"
#include "win/path.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A model file of about `mb` megabytes of cipher text (four bytes a
// character): floors of walls, written a piece at a time.
void WriteCipherFile(const fs::path& path, size_t mb) {
  QZRSAEncrypt cipher(QzlCipherKey());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string bytes;
  auto put = [&](const std::wstring& text) {
    cipher.EncryptToUtf16le(text, bytes);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  put(L"<?xml version=\"1.0\"?>\r\n<Quorlen_obj_data name=\"岚峤对象接口\"><Floor_Table  name=\"楼层范围\"></Floor_Table>"
      L"<Entity_Table  name=\"实体区域\">\r\n");
  std::wstring block;
  int id = 0;
  const size_t chars = mb * 1000000 / 4;
  size_t written = 0;
  while (written < chars) {
    block.clear();
    block += L"\t<Entity_Collection  name=\"自然层索引\"><Collection_Index>1</Collection_Index><Content name=\"岚峤建筑专业对象\">\r\n";
    for (int i = 0; i < 2000; ++i)
      block += L"<QRN_WALL name=\"墙\"><Object_ID>" + std::to_wstring(id += 1000) +
               L"</Object_ID><LAYER>墙</LAYER><Start_Point>0.000,0.000,0.000</Start_Point>"
               L"<End_Point>3000.000,0.000,0.000</End_Point></QRN_WALL>\r\n";
    block += L"</Content>\r\n\t</Entity_Collection>";
    put(block);
    written += block.size();
  }
  put(L"</Entity_Table></Quorlen_obj_data>");
}

struct Run {
  double seconds = 0;
  long peakKiB = 0;
};

Run Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return {};
  int status = 0;
  struct rusage usage = {};
  wait4(pid, &status, 0, &usage);
  return {std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss};
}

Run Host(const qztest::TempProfile& profile, const std::string& script) {
  const auto start = Clock::now();
  qztest::HostRun run = qztest::RunCadhost(profile, script);
  return {std::chrono::duration<double>(Clock::now() - start).count(), run.peakKiB};
}

void BM_DecryptQzl(benchmark::State& state) {
  const size_t mb = static_cast<size_t>(state.range(0));
  qztest::TempProfile profile;
  const fs::path folder = profile.path() / "drives/d";
  fs::create_directories(folder);
  WriteCipherFile(folder / "big.qzl", mb);
  const std::string script = "__DecryptQZL\nD:\\big.qzl\n";
  const Run idle = Host(profile, "");
  Host(profile, script);  // the page cache warm for both sides
  double ours = 0, cp = 0;
  long peak = 0;
  for (auto _ : state) {
    const Run o = Host(profile, script);
    const Run r = Spawn({"cp", (folder / "big.qzl").string(), (folder / "copy.qzl").string()});
    ours += o.seconds;
    cp += r.seconds;
    peak = std::max(peak, o.peakKiB);
    state.SetIterationTime(o.seconds);
  }
  if (!fs::exists(folder / "big.xml") || fs::file_size(folder / "big.xml") < mb * 100000)
    state.SkipWithError("no deciphered file written");
  state.counters["file_mb"] = static_cast<double>(fs::file_size(folder / "big.qzl")) / 1e6;
  state.counters["ratio"] = ours / cp;
  state.counters["cp_ms"] = cp * 1e3 / static_cast<double>(state.iterations());
  state.counters["peak_mib_over_host"] = static_cast<double>(peak - idle.peakKiB) / 1024.0;
  struct rusage self = {};
  getrusage(RUSAGE_SELF, &self);
  state.counters["bench_peak_mib"] = static_cast<double>(self.ru_maxrss) / 1024.0;
  state.counters["host_peak_mib"] = static_cast<double>(idle.peakKiB) / 1024.0;
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(64)->Arg(256);
  if (const char* mb = std::getenv("QZ_DECRYPT_MB")) b->Arg(std::atol(mb));
}
BENCHMARK(BM_DecryptQzl)->Apply(Sizes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace
