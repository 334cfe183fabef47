// Import of generated model files of 25 000, 100 000 and 400 000 walls,
// and of one spline through 40 000 and 100 000 points, beside the time
// libxml2 alone needs to parse the same file. Ours and the reference are
// timed in pairs, in turns (the order swapped every pair, so that neither
// side always inherits the other's heap), after one untimed pair; the
// counter "ratio" is the median of the pairs' ratios, "ratio_lo" and
// "ratio_hi" their least and greatest, "cpu_ratio" the median ratio of the
// processor times; "ours_ms", "libxml2_ms" and "us_per_wall" (or
// "us_per_point") are from each side's median time, the last showing the
// growth. Each side pays for the heap it leaves: the freed chunks are merged
// before its time is taken (see model_file_bench.cpp); the drawing's
// deletion is not timed. The heap's thresholds are fixed (see
// paired_timing.h).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/acdb.h"
#include "host/dbsymtb.h"
#include "import/xml_dom_file.h"
#include "win/console.h"
#include "win/format.h"
#include "win/wstr.h"

#include "paired_timing.h"

namespace {
using qzbench::PinHeapThresholds;
using qzbench::TimePairs;
using qzbench::Settle;
using qzbench::ThreadSeconds;
namespace fs = std::filesystem;

class Quiet : public win::UserConsole {
 public:
  void Write(std::wstring_view) override {}
  std::optional<std::wstring> ReadLine() override { return std::nullopt; }
};

struct GeneratedFile {
  fs::path path;
  ~GeneratedFile() {
    if (!path.empty()) fs::remove(path);
  }
};

// A model file of one floor and one collection, generated once per name for
// the run: `content` writes what its first content category holds.
template <typename Content>
const fs::path& OneFloorFile(const std::string& name, Content content) {
  static std::map<std::string, GeneratedFile> files;
  GeneratedFile& file = files[name];
  if (!file.path.empty()) return file.path;
  file.path = fs::temp_directory_path() / ("qzimport-bench-" + std::to_string(::getpid()) + "-" + name + ".xml");
  std::ofstream out(file.path, std::ios::binary);
  out << win::GbkFromWide(
      L"<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Quorlen_obj_data name=\"岚峤对象接口\" comment=\"\">\n"
      L"<Project_name name=\"工程项目名称\" comment=\"11\"/>\n<Floor_Table  name=\"楼层范围\">\t<Floor>\n"
      L"\t\t<Entities_Index  name=\"实体集合索引号\"> 1 </Entities_Index>\n\t\t<Floor_Num  name=\"楼层\"> 1 </Floor_Num>\n"
      L"\t\t<Floor_Elevation  name=\"楼层绝对标高\"> 0.000 </Floor_Elevation>\n"
      L"\t\t<Floor_Height  name=\"本楼层高度\"> 3000.000 </Floor_Height>\n\t</Floor>\n</Floor_Table>"
      L"<Entity_Table  name=\"实体区域\">\t<Entity_Collection  name=\"自然层索引\"><Collection_Index>1</Collection_Index>"
      L"<Content name=\"岚峤建筑专业对象\">\n");
  content(out);
  out << win::GbkFromWide(L"</Content>\n\t</Entity_Collection></Entity_Table></Quorlen_obj_data>");
  return file.path;
}

// One floor, one collection of `walls` walls on a grid.
const fs::path& ModelFile(int walls) {
  return OneFloorFile(std::to_string(walls), [walls](std::ofstream& out) {
    for (int i = 0; i < walls; ++i) {
      double x = (i % 300) * 4000.0, y = (i / 300) * 4000.0;
      out << win::GbkFromWide(win::Format(
          L"<QRN_WALL name=\"墙\"><Baseline><Start_point>%.3f,%.3f,0.000</Start_point>"
          L"<End_point>%.3f,%.3f,0.000</End_point><Central_ang>0.000</Central_ang></Baseline>"
          L"<Width><Left_width>120.000</Left_width><Right_width>120.000</Right_width></Width>"
          L"<Height><Net_height>3000.000</Net_height></Height><Material>砖</Material>"
          L"<Object_ID name=\"对象编号\">%d</Object_ID></QRN_WALL>\n",
          x, y, x + 3600.0, y, (i + 1) * 1000));
    }
  });
}

// One floor, one Revit 3-D block whose face is bounded by one spline
// through `points` points.
const fs::path& SplineFile(int points) {
  return OneFloorFile("spline-" + std::to_string(points), [points](std::ofstream& out) {
    out << win::GbkFromWide(
        L"<QRN_REVIT_BLOCK_3D><Block_3d><Geo_type1 type=\"面域\"><Boundary1 type=\"\"><Curve_type1 type=\"样条曲线\">");
    for (int i = 1; i <= points; ++i)
      out << win::GbkFromWide(win::Format(L"<ControlPoint_%d>%.3f,%.3f,0.000</ControlPoint_%d>", i, 10.0 * (i - 1),
                                          100 * std::sin((i - 1) / 5.0), i));
    out << win::GbkFromWide(L"</Curve_type1></Boundary1></Geo_type1></Block_3d></QRN_REVIT_BLOCK_3D>\n");
  });
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }
// libxml2's parse alone of the file, its tree freed.
void LibxmlParse(const std::string& path) {
  xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NOBLANKS | XML_PARSE_NONET);
  benchmark::DoNotOptimize(doc);
  xmlFreeDoc(doc);
}

void BM_LibxmlParse(benchmark::State& state) {
  const std::string path = ModelFile(static_cast<int>(state.range(0))).string();
  for (auto _ : state) LibxmlParse(path);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LibxmlParse)->Arg(100000)->Unit(benchmark::kMillisecond);

// The calling thread's processor time: what a side costs when others take
// turns on the processor.
// The import of the file into a fresh drawing beside libxml2's parse of
// it; one timed pair per iteration.
void ImportBeside(benchmark::State& state, const fs::path& file, int items, const char* perItem) {
  Quiet quiet;
  win::SetConsole(&quiet);
  const std::wstring path = win::WideFromUtf8(file.string());
  const std::string bytesPath = file.string();
  PinHeapThresholds();
  bool failed = false;
  double cpu = 0;  // the last side's processor time
  auto ours = [&] {
    auto* db = new AcDbDatabase(true, false);
    AcDbDatabase* previous = acdbHostApplicationServices()->workingDatabase();
    acdbHostApplicationServices()->setWorkingDatabase(db);
    Settle();
    const auto start = Clock::now();
    const double cpuStart = ThreadSeconds();
    {
      CXMLDOMFile reader;
      if (!reader.Open(path.c_str())) failed = true;
    }
    Settle();
    cpu = ThreadSeconds() - cpuStart;
    const double t = Seconds(start);
    acdbHostApplicationServices()->setWorkingDatabase(previous);
    delete db;
    return t;
  };
  auto reference = [&] {
    Settle();
    const auto start = Clock::now();
    const double cpuStart = ThreadSeconds();
    LibxmlParse(bytesPath);
    Settle();
    cpu = ThreadSeconds() - cpuStart;
    return Seconds(start);
  };
  const double oursSeconds = TimePairs(state, ours, reference, cpu, failed, "the model file does not load", "libxml2");
  state.SetItemsProcessed(state.iterations() * items);
  state.counters[perItem] = oursSeconds / items * 1e6;
  win::SetConsole(nullptr);
}

void BM_ImportWalls(benchmark::State& state) {
  const int walls = static_cast<int>(state.range(0));
  ImportBeside(state, ModelFile(walls), walls, "us_per_wall");
}
// A spline's fit grows with its points as the file does.
void BM_ImportSpline(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  ImportBeside(state, SplineFile(points), points, "us_per_point");
}
// More pairs where they are quick.
BENCHMARK(BM_ImportWalls)->Arg(25000)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportWalls)->Arg(100000)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportWalls)->Arg(400000)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportSpline)->Arg(40000)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportSpline)->Arg(100000)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace
