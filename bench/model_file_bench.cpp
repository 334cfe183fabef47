// Post-processing and enciphering of generated model files of about 11, 27
// and 55 MB (GBK), beside what libxml2 alone needs to parse and save the
// same document, and the cipher beside a plain copy of the bytes it writes.
// Ours and the reference are timed in pairs, in turns (the order swapped
// every pair, so that neither side always inherits the other's heap); the
// counter "ratio" is the median of the pairs' ratios, "ratio_lo" and
// "ratio_hi" their least and greatest; "cpu_ratio" is the median ratio of
// the processor times (the disk's waits left out). Each side pays for the
// heap it leaves: the freed chunks are merged before its time is taken,
// lest the next side's first large allocation pay for them; the heap's
// thresholds are fixed (see paired_timing.h).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "export/export_config.h"
#include "modelfile/model_document.h"
#include "modelfile/model_names.h"
#include "modelfile/post_process.h"
#include "modelfile/qzl_cipher.h"
#include "win/path.h"
#include "win/wstr.h"

#include "paired_timing.h"

namespace {
using qzbench::Median;
using qzbench::PinHeapThresholds;
using qzbench::TimePairs;
using qzbench::Settle;
using qzbench::ThreadSeconds;
namespace fs = std::filesystem;

struct Fixture {
  fs::path folder;
  CString path;
  CString text;       // the document as the writers compose it
  std::string bytes;  // as written (GBK, CR LF)
  CString xml;        // the post-processed document's xml text
  std::string cipher;  // the post-processed file's bytes

  // `collections` collections of 7000 walls each.
  explicit Fixture(int collections) {
    folder = fs::temp_directory_path() / ("qzbench-" + std::to_string(::getpid()) + "-" + std::to_string(collections));
    fs::create_directories(folder);
    win::SetProfileFolder(folder.string());  // no qrn.ini: enciphered; the default key
    path = CString(win::WideFromUtf8((folder / "model.qzl").string()));
    text = XmlDocumentHead(L"bench") + XmlFloorTable({ModelFloor{}}) + XmlEntityTableStart(true);
    long id = 100000;
    for (int c = 1; c <= collections; ++c) {
      TContentCategories categories;
      InitContentCategories(categories);
      for (int k = 0; k < 7000; ++k, ++id) {
        CString e;
        e.Format(
            L"<QRN_WALL name=\"墙\" comment=\"岚峤对象名称\"><Object_ID name=\"ID\">%ld</Object_ID>"
            L"<LAYER name=\"图层名\">WALL-%d</LAYER><Start_Point name=\"起点\">%d.000000,%d.000000,0.000000"
            L"</Start_Point><End_Point name=\"终点\">%d.000000,%d.000000,0.000000</End_Point>"
            L"<Width name=\"宽度\">240.000</Width><Height name=\"高度\">3000.000</Height>"
            L"<Material name=\"材料\">钢筋混凝土</Material><Catalog name=\"类别\">1</Catalog>"
            L"<Link_WinDoor name=\"门窗\"><Link_ID>%ld</Link_ID><Link_ID>%ld</Link_ID></Link_WinDoor>"
            L"<Link_WALL name=\"相连墙\"><Link_ID>%ld</Link_ID></Link_WALL>"
            L"<Link_Column name=\"柱\"><Link_ID>%ld</Link_ID></Link_Column>"
            L"<Outline name=\"轮廓\">0,0 240,0 240,3000 0,3000 0,0 120,1500 60,750 180,2250</Outline>"
            L"<Remark name=\"备注\">生成的测试墙体，用于测量后处理的速度</Remark></QRN_WALL>\n",
            id, c, k * 10, c * 100, k * 10 + 3000, c * 100, id - 1, id - 2, id - 3, id + 1);
        categories.Append(kCategoryArchitecture, e);
      }
      text += XmlCollectionStart(c, true);
      AppendContentCategories(text, categories);
      text += XmlCollectionEnd();
    }
    text += XmlDocumentEnd();
    WriteModelFileText(path, text);
    win::ReadFileBytes(path.str(), bytes);
    PostProcessQzl(path);
    ReadModelFile(path, xml);
    win::ReadFileBytes(path.str(), cipher);
  }
  ~Fixture() { fs::remove_all(folder); }
};

constexpr int kLargest = 10;  // collections of the largest file

Fixture& Data(int collections = kLargest) {
  static std::map<int, std::unique_ptr<Fixture>> fixtures;
  std::unique_ptr<Fixture>& f = fixtures[collections];
  if (!f) f = std::make_unique<Fixture>(collections);
  return *f;
}

void Report(benchmark::State& state, const Fixture& f) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.bytes.size()));
  state.counters["MB"] = static_cast<double>(f.bytes.size()) / 1e6;
}
void Report(benchmark::State& state) { Report(state, Data()); }

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The calling thread's processor time: what a side costs when others take
// turns on the processor (its waits on the disk not included).
// libxml2 alone: parse the written bytes and save them in the same encoding.
void Libxml2ParseSave(const Fixture& f, const std::string& out) {
  xmlDocPtr doc = xmlReadMemory(f.bytes.data(), static_cast<int>(f.bytes.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  if (!doc) return;
  xmlSaveFileEnc(out.c_str(), doc, "GB2312");
  xmlFreeDoc(doc);
}

// Post-processing of the written file beside libxml2's parse and save of
// the same bytes; the argument is the file's collections of 7000 walls.
// One pair untimed first (the heap and the page cache at their working
// size), then one timed pair per iteration.
void BM_PostProcessQzl(benchmark::State& state) {
  Fixture& f = Data(static_cast<int>(state.range(0)));
  PinHeapThresholds();
  std::string out = (f.folder / "libxml2.xml").string();
  IXMLDOMDocument2Ptr warm;  // registers the code page's converter with libxml2
  warm.CreateInstance(CLSID_DOMDocument60);
  warm->loadXML(L"<a/>");
  bool failed = false;
  double cpu = 0;  // the last side's processor time
  auto ours = [&] {
    win::WriteFileBytes(f.path.str(), f.bytes);  // the file as written, untimed
    Settle();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadSeconds();
    if (!PostProcessQzl(f.path)) failed = true;
    Settle();
    cpu = ThreadSeconds() - cpuStart;
    return Seconds(start);
  };
  auto reference = [&] {
    Settle();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadSeconds();
    Libxml2ParseSave(f, out);
    Settle();
    cpu = ThreadSeconds() - cpuStart;
    return Seconds(start);
  };
  TimePairs(state, ours, reference, cpu, failed, "post-processing failed", "libxml2");
  Report(state, f);
}

// The cipher pass over the document's text beside copying as many bytes
// as it writes; MB/s of output, the medians of the iterations.
void BM_Encipher(benchmark::State& state) {
  Fixture& f = Data();
  QZRSAEncrypt cipher(QzlCipherKey());
  std::string warm;
  cipher.EncryptToUtf16le(L"a", warm);  // the tables are built once per key
  const std::string source(f.cipher.size(), 'x');
  std::vector<double> rates, copyRates, ratios;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::string out;
    cipher.EncryptToUtf16le(f.xml.str(), out);
    benchmark::DoNotOptimize(out.data());
    const double t = Seconds(start);
    start = std::chrono::steady_clock::now();
    std::string copy(source);
    benchmark::DoNotOptimize(copy.data());
    const double r = Seconds(start);
    rates.push_back(static_cast<double>(out.size()) / 1e6 / t);
    copyRates.push_back(static_cast<double>(copy.size()) / 1e6 / r);
    ratios.push_back(t / r);
    state.SetIterationTime(t);
  }
  state.counters["MB_out"] = static_cast<double>(f.cipher.size()) / 1e6;
  state.counters["MBps"] = Median(rates);
  state.counters["copy_MBps"] = Median(copyRates);
  state.counters["ratio"] = Median(ratios);
}

void BM_Decipher(benchmark::State& state) {
  Fixture& f = Data();
  QZRSAEncrypt cipher(QzlCipherKey());
  for (auto _ : state) {
    std::wstring out;
    cipher.DecryptUtf16le(f.cipher, out);
    benchmark::DoNotOptimize(out.data());
  }
  Report(state);
}

void BM_Libxml2ParseSave(benchmark::State& state) {
  Fixture& f = Data();
  std::string out = (f.folder / "libxml2.xml").string();
  IXMLDOMDocument2Ptr warm;
  warm.CreateInstance(CLSID_DOMDocument60);
  warm->loadXML(L"<a/>");
  for (auto _ : state) Libxml2ParseSave(f, out);
  Report(state);
}

// The document object's load and save with nothing changed between.
void BM_DomLoadSave(benchmark::State& state) {
  Fixture& f = Data();
  CString out = CString(win::WideFromUtf8((f.folder / "dom.xml").string()));
  win::WriteFileBytes(f.path.str(), f.bytes);
  for (auto _ : state) {
    IXMLDOMDocument2Ptr doc;
    doc.CreateInstance(CLSID_DOMDocument60);
    doc->Putasync(VARIANT_FALSE);
    doc->load(_variant_t(f.path.GetString()));
    doc->save(_variant_t(out.GetString()));
  }
  Report(state);
}
}  // namespace

// More pairs where they are quick: each size's median from some 20 s.
BENCHMARK(BM_PostProcessQzl)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(15)->UseManualTime();
BENCHMARK(BM_PostProcessQzl)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();
BENCHMARK(BM_PostProcessQzl)->Arg(kLargest)->Unit(benchmark::kMillisecond)->Iterations(7)->UseManualTime();
BENCHMARK(BM_Encipher)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();
BENCHMARK(BM_Decipher)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Libxml2ParseSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DomLoadSave)->Unit(benchmark::kMillisecond)->Iterations(3);
