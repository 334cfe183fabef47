// Post-processing and enciphering of a generated model file of about 55 MB (GBK),
// beside what libxml2 alone needs to parse and save the same document.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <filesystem>

#include "export/export_config.h"
#include "modelfile/model_document.h"
#include "modelfile/model_names.h"
#include "modelfile/post_process.h"
#include "modelfile/qzl_cipher.h"
#include "win/path.h"
#include "win/wstr.h"

namespace {
namespace fs = std::filesystem;

struct Fixture {
  fs::path folder;
  CString path;
  CString text;       // the document as the writers compose it
  std::string bytes;  // as written (GBK, CR LF)
  CString xml;        // the post-processed document's xml text
  CString cipher;

  Fixture() {
    folder = fs::temp_directory_path() / ("qzbench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    win::SetProfileFolder(folder.string());  // no qrn.ini: enciphered; the default key
    path = CString(win::WideFromUtf8((folder / "model.qzl").string()));
    text = XmlDocumentHead(L"bench") + XmlFloorTable({ModelFloor{}}) + XmlEntityTableStart(true);
    long id = 100000;
    for (int c = 1; c <= 10; ++c) {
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
    QZRSAEncrypt(QzlCipherKey()).EncryptWithPubKey_MULTI(xml, cipher);
  }
  ~Fixture() { fs::remove_all(folder); }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

void Report(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Data().bytes.size()));
  state.counters["MB"] = static_cast<double>(Data().bytes.size()) / 1e6;
}

void BM_PostProcessQzl(benchmark::State& state) {
  Fixture& f = Data();
  for (auto _ : state) {
    state.PauseTiming();
    win::WriteFileBytes(f.path.str(), f.bytes);
    state.ResumeTiming();
    if (!PostProcessQzl(f.path)) state.SkipWithError("post-processing failed");
  }
  Report(state);
}

void BM_Encipher(benchmark::State& state) {
  Fixture& f = Data();
  QZRSAEncrypt cipher(QzlCipherKey());
  for (auto _ : state) {
    CString out;
    cipher.EncryptWithPubKey_MULTI(f.xml, out);
    benchmark::DoNotOptimize(out);
  }
  Report(state);
}

void BM_Decipher(benchmark::State& state) {
  Fixture& f = Data();
  QZRSAEncrypt cipher(QzlCipherKey());
  for (auto _ : state) {
    CString out;
    cipher.DecryptWithPriKey_MULTI(f.cipher, out);
    benchmark::DoNotOptimize(out);
  }
  Report(state);
}

// libxml2 alone: parse the written bytes and save them in the same encoding.
void BM_Libxml2ParseSave(benchmark::State& state) {
  Fixture& f = Data();
  std::string out = (f.folder / "libxml2.xml").string();
  IXMLDOMDocument2Ptr warm;  // registers the code page's converter with libxml2
  warm.CreateInstance(CLSID_DOMDocument60);
  warm->loadXML(L"<a/>");
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(f.bytes.data(), static_cast<int>(f.bytes.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    if (!doc) state.SkipWithError("libxml2 could not parse");
    xmlSaveFileEnc(out.c_str(), doc, "GB2312");
    xmlFreeDoc(doc);
  }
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

BENCHMARK(BM_PostProcessQzl)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Encipher)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Decipher)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Libxml2ParseSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DomLoadSave)->Unit(benchmark::kMillisecond)->Iterations(3);
