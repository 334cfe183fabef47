// The document object's load of a generated model file (GBK, indented, some
// 25 MB) beside libxml2's own parse of the same file
// (xmlReadFile(path, nullptr, XML_PARSE_NOBLANKS | XML_PARSE_NONET)), the
// load alone: neither side's tree is freed on its time. Timed in pairs, in
// turns (the order swapped every pair); the counter "ratio" is the median
// of the pairs' ratios, "ratio_lo" and "ratio_hi" their least and greatest;
// "cpu_ratio" (and its "cpu_lo", "cpu_hi") the same of the processor times,
// steadier where other work shares the machine.
// The heap's thresholds are fixed (see paired_timing.h).
// The argument 1 traces the paths to the link elements, as post-processing
// loads.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "win/format.h"
#include "win/msxml.h"
#include "win/wstr.h"

#include "paired_timing.h"

namespace {
using qzbench::PinHeapThresholds;
using qzbench::TimePairs;
using qzbench::Settle;
using qzbench::ThreadSeconds;
namespace fs = std::filesystem;

struct GeneratedFile {
  fs::path path;
  GeneratedFile() {
    path = fs::temp_directory_path() / ("qzdomload-bench-" + std::to_string(::getpid()) + ".xml");
    std::ofstream out(path, std::ios::binary);
    out << win::GbkFromWide(
        L"<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Quorlen_obj_data name=\"岚峤对象接口\" comment=\"\">\r\n"
        L"  <Entity_Table name=\"实体区域\">\r\n    <Entity_Collection name=\"自然层索引\">\r\n"
        L"      <Collection_Index>1</Collection_Index>\r\n      <Content name=\"岚峤建筑专业对象\">\r\n");
    for (int i = 0; i < 60000; ++i) {
      out << win::GbkFromWide(win::Format(
          L"        <QRN_WALL name=\"墙\" comment=\"岚峤对象名称\">\r\n"
          L"          <Object_ID name=\"ID\">%d</Object_ID>\r\n"
          L"          <Start_Point name=\"起点\">%d.000000,%d.000000,0.000000</Start_Point>\r\n"
          L"          <End_Point name=\"终点\">%d.000000,%d.000000,0.000000</End_Point>\r\n"
          L"          <Width name=\"宽度\">240.000</Width>\r\n          <Material name=\"材料\">钢筋混凝土</Material>\r\n"
          L"          <Link_WinDoor name=\"门窗\">\r\n            <Link_ID>%d</Link_ID>\r\n"
          L"            <Link_ID>%d</Link_ID>\r\n          </Link_WinDoor>\r\n"
          L"          <Remark name=\"备注\">生成的测试墙体 &amp; 速度</Remark>\r\n        </QRN_WALL>\r\n",
          100000 + i, i * 10, i % 97 * 100, i * 10 + 3000, i % 97 * 100, 99999 + i, 100001 + i));
    }
    out << win::GbkFromWide(L"      </Content>\r\n    </Entity_Collection>\r\n  </Entity_Table>\r\n</Quorlen_obj_data>\r\n");
  }
  ~GeneratedFile() { fs::remove(path); }
};

const GeneratedFile& File() {
  static GeneratedFile file;
  return file;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void BM_DomLoad(benchmark::State& state) {
  const std::string path = File().path.string();
  const std::wstring widePath = win::WideFromUtf8(path);
  const bool traced = state.range(0) != 0;
  PinHeapThresholds();
  bool failed = false;
  double cpu = 0;  // the last side's processor time
  auto ours = [&] {
    IXMLDOMDocument2Ptr doc;
    doc.CreateInstance(CLSID_DOMDocument60);
    doc->Putasync(VARIANT_FALSE);
    if (traced) doc->TracePathsTo("Link_ID");
    Settle();
    const auto start = Clock::now();
    const double cpuStart = ThreadSeconds();
    if (doc->load(_variant_t(widePath.c_str())) != VARIANT_TRUE) failed = true;
    cpu = ThreadSeconds() - cpuStart;
    const double t = Seconds(start);
    doc = nullptr;
    Settle();
    return t;
  };
  auto reference = [&] {
    Settle();
    const auto start = Clock::now();
    const double cpuStart = ThreadSeconds();
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NOBLANKS | XML_PARSE_NONET);
    cpu = ThreadSeconds() - cpuStart;
    const double t = Seconds(start);
    if (!doc) failed = true;
    xmlFreeDoc(doc);
    Settle();
    return t;
  };
  TimePairs(state, ours, reference, cpu, failed, "the file does not load", "libxml2");
  state.counters["MB"] = static_cast<double>(fs::file_size(File().path)) / 1e6;
}
}  // namespace

BENCHMARK(BM_DomLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(15)->UseManualTime();
