// Drawing database: saving and reading a drawing as DXF, and a window
// selection over it.
#include <benchmark/benchmark.h>

#include "host/acedads.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"

namespace {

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

void BM_WindowSelection(benchmark::State& state) {
  AcDbDatabase db(true, true);
  Fill(db, static_cast<int>(state.range(0)));
  acdbHostApplicationServices()->setWorkingDatabase(&db);
  ads_point a = {0, -1, 0}, b = {static_cast<double>(state.range(0)) / 2, 30, 0};
  for (auto _ : state) {
    ads_name ss;
    acedSSGet(L"C", a, b, nullptr, ss);
    acedSSFree(ss);
  }
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
}
BENCHMARK(BM_WindowSelection)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
