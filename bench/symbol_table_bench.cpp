// Opening drawings of 5 000, 10 000 and 20 000 blocks, each inserted once:
// the time per block stays flat when names are looked up through the
// tables' index. Each run prints its ratio to one scan of the same text
// (lines and group codes), measured in the same run. Adding anonymous
// blocks is measured beside adding named ones.
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <string>
#include <vector>

#include "host/dbents.h"
#include "host/dbsymtb.h"

namespace {

std::string BlocksDrawing(int n) {
  AcDbDatabase db(true, true);
  AcDbBlockTable* bt = nullptr;
  db.getBlockTable(bt, AcDb::kForWrite);
  std::vector<AcDbObjectId> blocks;
  for (int i = 0; i < n; ++i) {
    auto* b = new AcDbBlockTableRecord();
    b->setName((L"BLK" + std::to_wstring(i)).c_str());
    AcDbObjectId id;
    bt->add(id, b);
    b->appendAcDbEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(i, 1, 0)));
    b->close();
    blocks.push_back(id);
  }
  bt->close();
  AcDbBlockTableRecord* ms = nullptr;
  acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite);
  for (int i = 0; i < n; ++i) {
    auto* ref = new AcDbBlockReference(AcGePoint3d(i * 10.0, i * 5.0, 1), blocks[static_cast<size_t>(i)]);
    ms->appendAcDbEntity(ref);
    ref->close();
  }
  ms->close();
  return db.dxfText();
}

// The reference: one pass over the bytes that finds every line and reads
// each group code (the least any reader of the file does).
double ScanSeconds(const std::string& text) {
  double best = 1e9;
  for (int k = 0; k < 3; ++k) {
    auto t0 = std::chrono::steady_clock::now();
    long sum = 0;
    bool code = true;
    for (size_t pos = 0; pos < text.size();) {
      size_t e = text.find('\n', pos);
      if (e == std::string::npos) e = text.size();
      if (code) {
        int c = 0;
        size_t b = text.find_first_not_of(' ', pos);
        std::from_chars(text.data() + b, text.data() + e, c);
        sum += c;
      }
      code = !code;
      pos = e + 1;
    }
    benchmark::DoNotOptimize(sum);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void BM_OpenBlocksWithInserts(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string text = BlocksDrawing(n);
  const double reference = ScanSeconds(text);
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    AcDbDatabase db(false, true);
    if (db.readDxfText(text) != Acad::eOk) state.SkipWithError("the drawing does not read");
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double each = total / static_cast<double>(state.iterations());
  state.counters["us_per_block"] = each * 1e6 / n;
  state.counters["ratio_to_scan"] = each / reference;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_OpenBlocksWithInserts)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Seconds to add n blocks, anonymous ("*U", numbered by the table) or named.
double AddBlocksSeconds(int n, bool anonymous) {
  AcDbDatabase db(true, true);
  auto t0 = std::chrono::steady_clock::now();
  AcDbBlockTable* bt = nullptr;
  db.getBlockTable(bt, AcDb::kForWrite);
  for (int i = 0; i < n; ++i) {
    auto* b = new AcDbBlockTableRecord();
    b->setName(anonymous ? L"*U" : (L"B" + std::to_wstring(i)).c_str());
    bt->add(b);
    b->close();
  }
  bt->close();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The import makes an anonymous block per rail: numbering one costs as much
// as adding a named block (the reference).
void BM_AddAnonymousBlocks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const double reference = AddBlocksSeconds(n, false);
  double total = 0;
  for (auto _ : state) total += AddBlocksSeconds(n, true);
  const double each = total / static_cast<double>(state.iterations());
  state.counters["us_per_block"] = each * 1e6 / n;
  state.counters["ratio_to_named"] = each / reference;
}
BENCHMARK(BM_AddAnonymousBlocks)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
