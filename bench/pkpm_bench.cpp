// The PKPM writer: wall rows keyed, ordered and written into a fresh copy
// of the template in one transaction; and a floor of columns and stairs
// through their fillers, beside as many plain wall rows written.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "kernel/dbstair.h"
#include "kernel/entity.h"
#include "kernel/selection.h"
#include "pkpm/pkpm_fillers.h"
#include "pkpm/pkpm_records.h"
#include "win/wstr.h"

namespace {
namespace fs = std::filesystem;

void BM_WritePkpmWalls(benchmark::State& state) {
  const int walls = static_cast<int>(state.range(0));
  const fs::path folder = fs::temp_directory_path() / ("pkpmbench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path target = folder / "out.db";
  const fs::path templ = fs::path(QZ_SAMPLE_PROFILE) / "drives/c/Quorlen/sys/QZ2PKPM.db";
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(templ, target, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    TPkpmExportData data;
    for (int i = 0; i < walls; ++i) {
      PKRECORD::STWallRecord w;
      w.SourceId = AcDbObjectId(reinterpret_cast<AcDbDatabase*>(0x10), static_cast<uint64_t>(i + 1));
      w.ID = i;
      w.Name = L"外墙";
      w.EndPoint = {6000.0 + i, 0, 0};
      data.m_walls.Insert(w);
    }
    WritePkpmDatabase(data, win::WideFromUtf8(target.string()).c_str());
  }
  state.SetItemsProcessed(state.iterations() * walls);
  fs::remove_all(folder);
}
BENCHMARK(BM_WritePkpmWalls)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

AcDbObjectId AddToModelSpace(AcDbDatabase& db, AcDbEntity* entity) {
  AcDbBlockTableRecord* space = nullptr;
  AcDbObjectId id;
  if (acdbOpenObject(space, db.modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return id;
  if (space->appendAcDbEntity(id, entity) == Acad::eOk) entity->close();
  space->close();
  return id;
}

// One floor of 5 000 columns (50 sections) and 200 stairs of four kinds,
// filled and written; the reference writes as many wall rows made ahead.
// "ratio" is the floor's time over the reference's.
void BM_PkpmFloorOfColumnsAndStairs(benchmark::State& state) {
  const int columns = 5000, stairs = 200;
  InitKernelClasses();
  AcDbDatabase db(true, false);
  AcDbDatabase* previous = acdbHostApplicationServices()->workingDatabase();
  acdbHostApplicationServices()->setWorkingDatabase(&db);
  std::vector<AcDbObjectId> ids;
  for (int i = 0; i < columns; ++i) {
    auto* c = new TDbColumn();
    TColumnData& d = c->GetColumnData();
    const double half = 200.0 + 10.0 * (i % 50);
    QZGePoly2D outline;
    outline.AppendNode({-half, -half, 0});
    outline.AppendNode({half, -half, 0});
    outline.AppendNode({half, half, 0});
    outline.AppendNode({-half, half, 0});
    outline.SetClosed();
    d.SetOutlinePoly(outline);
    d.SetLocation({1000.0 * (i % 100), 1000.0 * (i / 100), 0});
    d.SetHeight(3000);
    d.SetMaterial(TColumnData::kConcrete);
    ids.push_back(AddToModelSpace(db, c));
  }
  for (int i = 0; i < stairs; ++i) {
    TDbStair* s = nullptr;
    switch (i % 4) {
      case 0: s = new TDbLineStair(); break;
      case 1: s = new TDbRectStair(); break;
      case 2: s = new TDbRectCornerStair(); break;
      default: s = new TDbTriangleStair(); break;
    }
    s->SetStepNum(18);
    s->SetStepHeight(160);
    ids.push_back(AddToModelSpace(db, s));
  }
  const fs::path folder = fs::temp_directory_path() / ("pkpmbench-floor-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path target = folder / "out.db";
  const std::wstring wtarget = win::WideFromUtf8(target.string());
  const fs::path templ = fs::path(QZ_SAMPLE_PROFILE) / "drives/c/Quorlen/sys/QZ2PKPM.db";
  using Clock = std::chrono::steady_clock;
  double floorSeconds = 0.0, referenceSeconds = 0.0;
  for (auto _ : state) {
    fs::copy_file(templ, target, fs::copy_options::overwrite_existing);
    const auto t0 = Clock::now();
    {
      TPkpmExportData data;
      PKRECORD::STStoreyRecord storey;
      storey.Num = L"1";
      data.m_storeys.Insert(storey);
      for (const AcDbObjectId& id : ids)
        if (!AddColumnRecord(data, 0, TEntitySet(id))) AddStairRecord(data, 0, TEntitySet(id));
      WritePkpmDatabase(data, wtarget.c_str());
    }
    const auto t1 = Clock::now();
    fs::copy_file(templ, target, fs::copy_options::overwrite_existing);
    const auto t2 = Clock::now();
    {
      TPkpmExportData data;
      for (int i = 0; i < columns + stairs; ++i) {
        PKRECORD::STWallRecord w;
        w.SourceId = AcDbObjectId(reinterpret_cast<AcDbDatabase*>(0x10), static_cast<uint64_t>(i + 1));
        w.ID = i;
        w.Name = L"外墙";
        data.m_walls.Insert(w);
      }
      WritePkpmDatabase(data, wtarget.c_str());
    }
    const auto t3 = Clock::now();
    floorSeconds += std::chrono::duration<double>(t1 - t0).count();
    referenceSeconds += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["ratio"] = referenceSeconds > 0 ? floorSeconds / referenceSeconds : 0.0;
  state.SetItemsProcessed(state.iterations() * (columns + stairs));
  acdbHostApplicationServices()->setWorkingDatabase(previous);
  fs::remove_all(folder);
}
BENCHMARK(BM_PkpmFloorOfColumnsAndStairs)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace
