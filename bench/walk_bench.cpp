// Walking a generated floor drawing of building entities into the
// category texts of the model file.
#include <benchmark/benchmark.h>

#include <memory>

#include "export/drawing_walkers.h"
#include "host/dbsymtb.h"
#include "kernel/dbarch.h"

namespace {
// Parsed anew in every pass of the benchmark, so the work of reading its four entries counts in
// the measured time.
const wchar_t* kConfig =
    L"[岚峤建筑专业对象]\n墙 QRN_WALL\n幕墙 QRN_CURTAIN_WALL\n房间 QRN_SPACE\n[岚峤轴网信息]\n轴号 QRN_AXIS_LABEL\n";

// Walls, curtain walls, rooms and axis label sets in turn.
std::unique_ptr<AcDbDatabase> MakeFloor(int count) {
  auto db = std::make_unique<AcDbDatabase>(true, true);
  AcDbBlockTableRecord* ms = nullptr;
  acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite);
  for (int i = 0; i < count; ++i) {
    // Cells lie 300 to a row and 4000 apart, so i = 301 gives x = 4000 and y = 4000. As 300 is a
    // multiple of 4, each row starts with a wall and the kinds line up in columns.
    const double x = (i % 300) * 4000.0, y = (i / 300) * 4000.0;
    AcDbEntity* e = nullptr;
    switch (i % 4) {
      case 0: {
        auto* wall = new TDbWall();
        wall->GetWallData().SetPoints({x, y}, {x + 4000, y});
        wall->GetWallData().SetHeight(2900.0);
        wall->GetXDataMap().SetAt(L"Q77s1", L"二级");
        e = wall;
        break;
      }
      case 1: {
        auto* curtain = new TDbCurtainWall();
        curtain->GetWallData().SetPoints({x, y}, {x, y + 4000});
        // The counts must agree with the two loops below, which append 2 heights (3000 in total)
        // and 3 widths (3999 in total).
        curtain->SetRowNum(2), curtain->SetColNum(3);
        for (int k = 0; k < 2; ++k) curtain->GetRowHeights().Append(new double(1500));
        for (int k = 0; k < 3; ++k) curtain->GetColWidths().Append(new double(1333));
        e = curtain;
        break;
      }
      case 2: {
        auto* room = new TDbSpace();
        QZGePoly2D outline;
        outline.AppendNode({x, y}), outline.AppendNode({x + 4000, y}), outline.AppendNode({x + 4000, y + 4000});
        outline.AppendNode({x, y + 4000});
        // Joins the fourth corner back to the first, which is therefore not repeated as a node.
        outline.SetClosed();
        room->SetOutline(outline, {0, 0, 1});
        room->SetName(L"房间");
        e = room;
        break;
      }
      default: {
        auto* labels = new TDbAxisLabelSet();
        labels->AddAxis(QZGeCurveSegment({x, y}, {x, y + 4000}, 0.0, 1), 0, L"1", 1);
        e = labels;
        break;
      }
    }
    // Appending hands the entity over to the database, so it is closed here and not deleted.
    ms->appendAcDbEntity(e);
    e->close();
  }
  ms->close();
  return db;
}

// The drawing is built once, outside the timed loop. Each pass gets a fresh context and fresh
// buffers, so no text piles up from one pass to the next.
void BM_WalkFloor(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::unique_ptr<AcDbDatabase> db = MakeFloor(count);
  size_t bytes = 0;
  for (auto _ : state) {
    TXmlExportContext dialog;
    dialog.m_config.Parse(kConfig);
    dialog.m_bSingleFloor = false;  // walls are raised to the floor
    TContentCategories buffers;
    InitContentCategories(buffers);
    WriteModelSpaceXml(dialog, db.get(), {AcGeMatrix3d::translation({-1000, -1000, 0})}, L"/tmp/", buffers,
                       L"floor.dwg", 3000.0);
    // Reset in each pass, so the counter reports the text of one pass; GetLength() counts
    // characters, not bytes.
    bytes = 0;
    for (const CString& name : buffers.Order()) bytes += buffers.Get(name).GetLength();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["text_chars"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WalkFloor)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
