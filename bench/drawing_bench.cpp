// Drawing database: saving and reading a drawing as DXF, a drawing file
// read and saved again beside python3-ezdxf doing the same with the same
// file, and a window selection over it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "win/wstr.h"

#include "host/acedads.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"

namespace {

// Each benchmark here first fills a drawing through this function and then times one operation on
// it: writing DXF text, parsing it, a round trip through files, or a selection. Entity i stands at
// x = i and cycles by i % 3 through a line, a circle and a text, so x grows with the count while y
// stays within a narrow band. Model space is opened for write, and each appended entity is closed
// before the next is made, then model space itself.
void Fill(AcDbDatabase& db, int n) {
  AcDbBlockTableRecord* ms = nullptr;
  acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite);
  for (int i = 0; i < n; ++i) {
    AcDbEntity* e = i % 3 == 0 ? static_cast<AcDbEntity*>(new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 10, 0)))
                    : i % 3 == 1 ? static_cast<AcDbEntity*>(new AcDbCircle(AcGePoint3d(i, 5, 0), AcGeVector3d::kZAxis, 1))
                                 : static_cast<AcDbEntity*>(new AcDbText(AcGePoint3d(i, 20, 0), L"墙体 wall"));
    ms->appendAcDbEntity(e);
    e->close();
  }
  ms->close();
}

void BM_SaveDxf(benchmark::State& state) {
  AcDbDatabase db(true, true);
  Fill(db, static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(db.dxfText());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveDxf)->Arg(10000)->Unit(benchmark::kMillisecond);

// The text is composed once before the loop. Each iteration parses it into a new database, whose
// construction and destruction therefore count in the time.
void BM_ReadDxf(benchmark::State& state) {
  AcDbDatabase db(true, true);
  Fill(db, static_cast<int>(state.range(0)));
  std::string text = db.dxfText();
  for (auto _ : state) {
    AcDbDatabase back(false, true);
    benchmark::DoNotOptimize(back.readDxfText(text));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadDxf)->Arg(10000)->Unit(benchmark::kMillisecond);

// A file of N entities read and saved to another file: by the host, and by
// python3-ezdxf (readfile and saveas, timed inside Python, so that the
// interpreter's start and the module's import are not counted). "faster"
// is ezdxf's time over ours (medians); read_faster and save_faster the same
// for each half.
void BM_DxfFileReadAndSaveVsEzdxf(benchmark::State& state) {
  namespace fs = std::filesystem;
  const int n = static_cast<int>(state.range(0));
  const fs::path folder = fs::temp_directory_path() / ("drawingbench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path source = folder / "source.dxf", ours = folder / "ours.dxf", theirs = folder / "ezdxf.dxf";
  {
    // The inner scope destroys this database before either side is timed; both then start from the
    // file alone.
    AcDbDatabase db(true, true);
    Fill(db, n);
    if (db.saveAs(win::WideFromUtf8(source.string()).c_str()) != Acad::eOk) {
      state.SkipWithError("cannot write the drawing");
      return;
    }
  }
  // ezdxf first: the same file, two runs, the faster kept per half.
  const std::string script =
      "import sys, time, ezdxf\n"
      "best = [1e9, 1e9]\n"
      "for _ in range(2):\n"
      "    t0 = time.perf_counter(); doc = ezdxf.readfile(sys.argv[1]); t1 = time.perf_counter()\n"
      "    doc.saveas(sys.argv[2]); t2 = time.perf_counter()\n"
      "    best = [min(best[0], t1 - t0), min(best[1], t2 - t1)]\n"
      "print(best[0], best[1])\n";
  const fs::path scriptFile = folder / "ezdxf_round.py";
  if (FILE* f = std::fopen(scriptFile.c_str(), "w")) {
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  double ezRead = 0, ezSave = 0;
  // The script receives the source as argv[1] and its own output as argv[2], so the source stays
  // unchanged for the host's turn.
  const std::string command = "/usr/bin/python3 " + scriptFile.string() + " " + source.string() + " " + theirs.string();
  if (FILE* p = ::popen(command.c_str(), "r")) {
    // The read blocks until the script prints its two numbers. Anything else, such as a failed
    // import, zeroes both and leads to the skip below.
    if (std::fscanf(p, "%lf %lf", &ezRead, &ezSave) != 2) ezRead = ezSave = 0;
    ::pclose(p);
  }
  if (ezRead <= 0 || ezSave <= 0) {
    state.SkipWithError("python3-ezdxf did not read and save the file");
    fs::remove_all(folder);
    return;
  }
  using Clock = std::chrono::steady_clock;
  std::vector<double> reads, saves;
  const std::wstring wsource = win::WideFromUtf8(source.string()), wours = win::WideFromUtf8(ours.string());
  for (auto _ : state) {
    const auto t0 = Clock::now();
    // Constructing the database falls between t0 and t1 and counts as reading; its destruction at
    // the end of the iteration falls after t2 and is not counted.
    AcDbDatabase db(false, true);
    const bool read = db.readDwgFile(wsource.c_str()) == Acad::eOk;
    const auto t1 = Clock::now();
    const bool saved = db.saveAs(wours.c_str()) == Acad::eOk;
    const auto t2 = Clock::now();
    if (!read || !saved) {
      state.SkipWithError("the host did not read and save the file");
      break;
    }
    reads.push_back(std::chrono::duration<double>(t1 - t0).count());
    saves.push_back(std::chrono::duration<double>(t2 - t1).count());
    state.SetIterationTime(reads.back() + saves.back());
  }
  // Takes its vector by value, so sorting leaves the caller's order alone. Three samples give
  // index 1, the middle one; no samples give 0, which keeps the counters below from being set.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  const double read = median(reads), save = median(saves);
  if (read > 0 && save > 0) {
    state.counters["ezdxf_s"] = ezRead + ezSave;
    // Above 1 the host is faster: 6 s + 2 s for ezdxf against 1.5 s + 0.5 s gives 4.
    state.counters["faster"] = (ezRead + ezSave) / (read + save);
    state.counters["read_faster"] = ezRead / read;
    state.counters["save_faster"] = ezSave / save;
  }
  state.SetItemsProcessed(state.iterations() * n);
  fs::remove_all(folder);
}
BENCHMARK(BM_DxfFileReadAndSaveVsEzdxf)->Arg(100000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_WindowSelection(benchmark::State& state) {
  AcDbDatabase db(true, true);
  Fill(db, static_cast<int>(state.range(0)));
  // acedSSGet is passed no database, so the filled one has to be made the working database first.
  acdbHostApplicationServices()->setWorkingDatabase(&db);
  // For 10000 entities the window spans x 0 to 5000 and y -1 to 30, taking in about half of them,
  // of all three kinds.
  ads_point a = {0, -1, 0}, b = {static_cast<double>(state.range(0)) / 2, 30, 0};
  for (auto _ : state) {
    ads_name ss;
    acedSSGet(L"C", a, b, nullptr, ss);
    acedSSFree(ss);
  }
  // db is local to this function, so the working database is reset before it goes out of scope.
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
}
BENCHMARK(BM_WindowSelection)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
