// Import of one room whose outline has many points: the time grows with
// the points, as the XML library's parse of the same file does. Prints the
// import's time beside libxml2's at each size and their ratio.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "host/acdb.h"
#include "host/dbsymtb.h"
#include "import/xml_dom_file.h"
#include "win/console.h"
#include "win/format.h"
#include "win/wstr.h"

namespace {
namespace fs = std::filesystem;

// Times the import of a generated XML file holding a single room, beside one libxml2 parse of the
// same file. The file for a given point count is written on first request and kept until the
// process exits, so generating it stays off both clocks. Each import runs against a new database
// made the working one for that pass. During the run the console is replaced by one that drops
// output and answers reads with nothing.
class Quiet : public win::UserConsole {
 public:
  void Write(std::wstring_view) override {}
  std::optional<std::wstring> ReadLine() override { return std::nullopt; }
};

// Owns the file on disk and removes it when destroyed. A copy would delete the file while the
// other still names it, so these live in place inside the map.
struct GeneratedFile {
  fs::path path;
  ~GeneratedFile() { fs::remove(path); }
};

// One floor holding one room: `points` points on a circle.
const fs::path& RoomFile(int points) {
  // Map entries do not move when others are added, so the returned reference stays good until the
  // static map is destroyed at exit.
  static std::map<int, GeneratedFile> files;
  GeneratedFile& file = files[points];
  // A size asked for the first time gets a new entry with an empty path, which marks its file as
  // not yet written.
  if (!file.path.empty()) return file.path;
  file.path = fs::temp_directory_path() / ("qzroom-bench-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(points) + ".xml");
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorlen_obj_data>\n<Project_name comment=\"11\"/>\n"
      "<Floor_Table><Floor><Entities_Index>1</Entities_Index><Floor_Num>1</Floor_Num>"
      "<Floor_Elevation>0</Floor_Elevation><Floor_Height>3000</Floor_Height></Floor></Floor_Table>\n"
      "<Entity_Table><Entity_Collection><Collection_Index>1</Collection_Index><Content>\n"
      "<QRN_SPACE name=\"房间\"><Baseline>\n";
  // Counting from 1 puts the last point at the full turn, so the start is not repeated: four
  // points give (0, 1e6), (-1e6, 0), (0, -1e6), (1e6, 0).
  for (int k = 1; k <= points; ++k) {
    const double a = 2 * M_PI * k / points;
    text += win::Utf8FromWide(win::Format(L"<Point_%d>%.3f,%.3f,0</Point_%d><Ang_%d>0</Ang_%d>\n", k,
                                          1e6 * std::cos(a), 1e6 * std::sin(a), k, k, k));
  }
  text += "</Baseline><Area><Area_thick>100</Area_thick></Area></QRN_SPACE>\n"
          "</Content></Entity_Collection></Entity_Table></Quorlen_obj_data>\n";
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is handed out.
  std::ofstream(file.path, std::ios::binary) << text;
  return file.path;
}

using Clock = std::chrono::steady_clock;

// Seconds libxml2 takes to parse the file (the reference), with the
// options the document uses.
double LibxmlParseSeconds(const fs::path& file) {
  const auto start = Clock::now();
  xmlDocPtr doc = xmlReadFile(file.string().c_str(), nullptr, XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NODICT);
  benchmark::DoNotOptimize(doc);
  // Freeing the tree is timed too, as the reader's destruction is in the import.
  xmlFreeDoc(doc);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ImportRoom(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  Quiet quiet;
  win::SetConsole(&quiet);
  const std::wstring path = win::WideFromUtf8(RoomFile(points).string());
  const double reference = LibxmlParseSeconds(RoomFile(points));
  double spent = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* db = new AcDbDatabase(true, false);
    AcDbDatabase* previous = acdbHostApplicationServices()->workingDatabase();
    acdbHostApplicationServices()->setWorkingDatabase(db);
    state.ResumeTiming();
    const auto start = Clock::now();
    {
      CXMLDOMFile reader;
      if (!reader.Open(path.c_str())) state.SkipWithError("the model file does not load");
    }
    spent += std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    // The former database is put back before the delete, so the host does not keep a pointer to a
    // destroyed one.
    acdbHostApplicationServices()->setWorkingDatabase(previous);
    delete db;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * points);
  state.counters["libxml2_ms"] = reference * 1e3;
  // Mean import time over the single parse: 0.9 s against 0.3 s gives 3.
  state.counters["ratio_to_libxml2"] = spent / static_cast<double>(state.iterations()) / reference;
  // `quiet` is a local, so it is taken off before it goes out of scope.
  win::SetConsole(nullptr);
}

BENCHMARK(BM_ImportRoom)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace
