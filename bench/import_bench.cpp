// Import of a generated model file of 100 000 walls: elements per second,
// beside the time the XML library alone needs to parse the same file.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/acdb.h"
#include "host/dbsymtb.h"
#include "import/xml_dom_file.h"
#include "win/console.h"
#include "win/format.h"
#include "win/wstr.h"

namespace {
namespace fs = std::filesystem;
constexpr int kWalls = 100000;

class Quiet : public win::UserConsole {
 public:
  void Write(std::wstring_view) override {}
  std::optional<std::wstring> ReadLine() override { return std::nullopt; }
};

struct GeneratedFile {
  fs::path path;
  ~GeneratedFile() { fs::remove(path); }
};

// One floor, one collection of walls on a grid.
const fs::path& ModelFile() {
  static GeneratedFile file{[] {
    fs::path p = fs::temp_directory_path() / ("qzimport-bench-" + std::to_string(::getpid()) + ".xml");
    std::wstring text =
        L"<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Quorlen_obj_data name=\"岚峤对象接口\" comment=\"\">\n"
        L"<Project_name name=\"工程项目名称\" comment=\"11\"/>\n<Floor_Table  name=\"楼层范围\">\t<Floor>\n"
        L"\t\t<Entities_Index  name=\"实体集合索引号\"> 1 </Entities_Index>\n\t\t<Floor_Num  name=\"楼层\"> 1 </Floor_Num>\n"
        L"\t\t<Floor_Elevation  name=\"楼层绝对标高\"> 0.000 </Floor_Elevation>\n"
        L"\t\t<Floor_Height  name=\"本楼层高度\"> 3000.000 </Floor_Height>\n\t</Floor>\n</Floor_Table>"
        L"<Entity_Table  name=\"实体区域\">\t<Entity_Collection  name=\"自然层索引\"><Collection_Index>1</Collection_Index>"
        L"<Content name=\"岚峤建筑专业对象\">\n";
    for (int i = 0; i < kWalls; ++i) {
      double x = (i % 300) * 4000.0, y = (i / 300) * 4000.0;
      text += win::Format(
          L"<QRN_WALL name=\"墙\"><Baseline><Start_point>%.3f,%.3f,0.000</Start_point>"
          L"<End_point>%.3f,%.3f,0.000</End_point><Central_ang>0.000</Central_ang></Baseline>"
          L"<Width><Left_width>120.000</Left_width><Right_width>120.000</Right_width></Width>"
          L"<Height><Net_height>3000.000</Net_height></Height><Material>砖</Material>"
          L"<Object_ID name=\"对象编号\">%d</Object_ID></QRN_WALL>\n",
          x, y, x + 3600.0, y, (i + 1) * 1000);
    }
    text += L"</Content>\n\t</Entity_Collection></Entity_Table></Quorlen_obj_data>";
    std::ofstream(p, std::ios::binary) << win::GbkFromWide(text);
    return p;
  }()};
  return file.path;
}

void BM_LibxmlParse(benchmark::State& state) {
  const std::string path = ModelFile().string();
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NOBLANKS | XML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetItemsProcessed(state.iterations() * kWalls);
}
BENCHMARK(BM_LibxmlParse)->Unit(benchmark::kMillisecond);

void BM_ImportWalls(benchmark::State& state) {
  Quiet quiet;
  win::SetConsole(&quiet);
  const std::wstring path = win::WideFromUtf8(ModelFile().string());
  for (auto _ : state) {
    state.PauseTiming();
    auto* db = new AcDbDatabase(true, false);
    AcDbDatabase* previous = acdbHostApplicationServices()->workingDatabase();
    acdbHostApplicationServices()->setWorkingDatabase(db);
    state.ResumeTiming();
    {
      CXMLDOMFile reader;
      if (!reader.Open(path.c_str())) state.SkipWithError("the model file does not load");
    }
    state.PauseTiming();
    acdbHostApplicationServices()->setWorkingDatabase(previous);
    delete db;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kWalls);
  win::SetConsole(nullptr);
}
BENCHMARK(BM_ImportWalls)->Unit(benchmark::kMillisecond);
}  // namespace
