// Rooms, railings, stairs and the axis grid of a PKPM database rebuilt as
// the kernel's entities.
#include <cmath>
#include <numbers>

#include "host/dbents.h"
#include "import/arch_builder.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "kernel/dbrail.h"
#include "kernel/dbstair.h"
#include "pkpm/pkpm_curve_read.h"
#include "pkpm/pkpm_import_kinds.h"

using namespace pkpm_kinds;

namespace {
// Steps a stair row may hold; the kernel keeps the count of a flight small.
constexpr int64_t kMaxStairSteps = 1000;
}  // namespace

// A row that fails a check is tallied under the table's name and passed over, so one bad row does
// not stop the rest. Its ID is taken first: a row dropped later has still used it up, and a second
// row with that ID counts as a repeat.
void ReadPkpmRooms(PkpmImportRun& run) {
  const wchar_t* table = L"PBRoom";
  for (const DbRow& row : run.Rows(table)) {
    int64_t id = 0;
    if (!RowId(run, row, table, id)) continue;
    PkpmStorey* storey = run.StoreyOf(row, table);
    // StoreyOf has already tallied the miss; adding a skip here would count the row twice.
    if (!storey) continue;
    QZGePoly2D outline;
    if (!ReadPkpmCurveOutline(DbRowText(row, L"CurveBorderText"), false, outline)) {
      run.Skips().Add(table, kBadOutline);
      continue;
    }
    LowerBy(outline, storey->elevation);
    // Two nodes are enough to go on, since two curved segments can enclose a room; two straight
    // ones enclose nothing and fall to the area test. The area is compared without its sign, so an
    // outline may run either way round.
    if (outline.GetNodeNum() >= 2) outline.SetClosed();
    if (outline.GetNodeNum() < 2 || std::fabs(outline.PathArea()) <= 1e-6) {
      run.Skips().Add(table, kBadSize);
      continue;
    }
    // "AREA-NAME": the room's area text, then its name.
    const CString text = DbRowText(row, L"Name");
    // Only the first dash splits: "25.3-A-1" gives the area "25.3" and the name "A-1". Text
    // without a dash is all name, and "25.3-" leaves the room unnamed.
    const int dash = text.Find(L'-');
    const CString area = dash < 0 ? CString() : text.Left(dash);
    const CString name = dash < 0 ? text : text.Mid(dash + 1);
    auto space = std::make_unique<TDbSpace>();
    static_cast<TEntityBase*>(space.get())->SetOutline(outline, TADSGePoint3d(0, 0, 1));
    space->SetAreaMode(0);
    space->SetFlags(static_cast<unsigned char>(space->GetFlags() | 4));
    space->SetLabelPosition(outline.GetInsidePoint());
    if (!name.IsEmpty()) {
      space->SetName(name);
      space->SetNameTextStyle(InitTextStyle(7, nullptr));
    }
    space->SetDimArea(0);
    if (!area.IsEmpty()) {
      space->SetAreaTextFlag(1);
      space->SetAreaText(area);
    }
    space->SetShowOutline(0);
    space->setLayer(InitLayer(LAY_SPACE, 1));
    // Add takes the entity over, closing it or deleting it, so everything is set before this call
    // and the pointer is not used afterwards.
    run.Add(*storey, space.release(), L"房间", table, id);
  }
}

void ReadPkpmRailings(PkpmImportRun& run) {
  const wchar_t* table = L"PBRailing";
  for (const DbRow& row : run.Rows(table)) {
    int64_t id = 0;
    if (!RowId(run, row, table, id)) continue;
    PkpmStorey* storey = run.StoreyOf(row, table);
    if (!storey) continue;
    double height = 0.0;
    if (!DbRowReal(row, L"Height", height)) {
      run.Skips().Add(table, kBadNumber);
      continue;
    }
    QZGePoly2D path;
    // IsCircle is asked only after the text has been read into the path. A full circle is tallied
    // with the unreadable texts.
    if (!ReadPkpmCurveOutline(DbRowText(row, L"CurveText"), false, path) || path.IsCircle()) {
      run.Skips().Add(table, kBadOutline);
      continue;
    }
    LowerBy(path, storey->elevation);
    double length = 0.0;
    // The length catches a path whose nodes all coincide, which the node count alone would let
    // through.
    for (int i = 0; i < path.GetSegmentNum(); ++i) length += path.GetSegment(i).Length();
    // Written as "not greater than" so that a NaN fails too; a plain "height <= 0.0" would let it
    // pass.
    if (!(height > 0.0) || path.GetNodeNum() < 2 || !(length > 1e-3)) {
      run.Skips().Add(table, kBadSize);
      continue;
    }
    auto rail = std::make_unique<TDbHandRail>();
    rail->SetHeight(height);
    static_cast<TEntityBase*>(rail.get())->SetOutline(path, TADSGePoint3d(0, 0, 1));
    rail->setLayer(InitLayer(LAY_HANDRAIL, 1));
    run.Add(*storey, rail.release(), L"扶手", table, id);
  }
}

void ReadPkpmStairs(PkpmImportRun& run) {
  const wchar_t* table = L"PBStair";
  for (const DbRow& row : run.Rows(table)) {
    int64_t id = 0, steps = 0;
    if (!RowId(run, row, table, id)) continue;
    TADSGePoint3d base, direct;
    double width = 0.0, height = 0.0, thickness = 0.0;
    // The chain stops at the first value that fails, so a row is tallied once however many of its
    // values are bad.
    if (!RowPoint(row, L"BasePoint", base) || !RowPoint(row, L"Direct", direct) ||
        !DbRowReal(row, L"Width", width) || !DbRowReal(row, L"Height", height) ||
        !DbRowReal(row, L"Thickness", thickness) || !DbRowInt(row, L"StepNum", steps)) {
      run.Skips().Add(table, kBadNumber);
      continue;
    }
    // The row names no storey: the one its foot stands in.
    PkpmStorey* storey = run.StoreyAtElevation(base.z);
    // StoreyAtElevation falls back to the lowest or highest storey, so it gives null only when the
    // run holds no storey.
    if (!storey) {
      run.Skips().Add(table, L"楼层不存在");
      continue;
    }
    // The bounds on steps must be checked before the narrowing to int and the division below. A
    // thickness of zero is allowed and means that none is given.
    if (!(width > 0.0) || !(height > 0.0) || steps < 1 || steps > kMaxStairSteps || thickness < 0.0) {
      run.Skips().Add(table, kBadSize);
      continue;
    }
    base.z -= storey->elevation;
    auto stair = std::make_unique<TDbLineStair>();
    stair->SetLocation(base);
    stair->SetElevation(base.z);
    stair->SetStepWidth(width);
    stair->SetStepNum(static_cast<int>(steps));
    // Height is that of the whole flight: 3000 over 20 steps gives 150 each.
    stair->SetStepHeight(height / static_cast<double>(steps));
    // At zero the slab keeps the thickness the new stair came with.
    if (thickness > 0.0) stair->SetSlabThick(thickness);
    // A direction in plan is the one the flight rises in (its rotation
    // turned a quarter to the left); an upright one (as written) turns
    // nothing.
    if (std::hypot(direct.x, direct.y) > 1e-9) stair->SetRotation(std::atan2(-direct.x, direct.y));
    stair->setLayer(InitLayer(stair->GetDefaultLayerName(), 1));
    run.Add(*storey, stair.release(), L"楼梯", table, id);
  }
}

// Each axis is built twice: as a host curve that is drawn, and as a kernel segment from which its
// label set is made. Both must describe the same path.
void ReadPkpmAxes(PkpmImportRun& run) {
  const wchar_t* table = L"PBAxis";
  for (const DbRow& row : run.Rows(table)) {
    int64_t id = 0, isArc = 0;
    if (!RowId(run, row, table, id)) continue;
    TADSGePoint3d start, middle, end;
    if (!RowPoint(row, L"StartPoint", start) || !RowPoint(row, L"EndPoint", end) ||
        !RowPoint(row, L"MiddlePoint", middle) || !DbRowInt(row, L"IsArc", isArc)) {
      run.Skips().Add(table, kBadNumber);
      continue;
    }
    // Axes carry no storey: the one at their height.
    PkpmStorey* storey = run.StoreyAtElevation(start.z);
    if (!storey) {
      run.Skips().Add(table, L"楼层不存在");
      continue;
    }
    // On the floor's own level, as every kind.
    for (TADSGePoint3d* p : {&start, &middle, &end}) p->z -= storey->elevation;
    std::unique_ptr<AcDbCurve> curve;
    QZGeCurveSegment segment;
    // Any value but 0 makes an arc. The middle point then shapes the curve; for a straight axis it
    // must still be readable but is otherwise unused.
    if (isArc) {
      if (!PkpmArcThrough(start, middle, end, segment)) {
        run.Skips().Add(table, kBadSize);
        continue;
      }
      TADSGePoint3d c;
      double r = 0.0;
      segment.GetArc(c, r);
      // The host's arc runs counter-clockwise: a clockwise one from its end.
      const TADSGePoint3d& from = segment.GetAngle() > 0 ? start : end;
      const TADSGePoint3d& to = segment.GetAngle() > 0 ? end : start;
      // Both angles are measured at the centre. A clockwise quarter from (0,1) to (1,0) about the
      // origin is swapped, so it is drawn from angle 0 to pi/2.
      curve = std::make_unique<AcDbArc>(AcGePoint3d(c.x, c.y, c.z), r, std::atan2(from.y - c.y, from.x - c.x),
                                        std::atan2(to.y - c.y, to.x - c.x));
      // Rebuilt between the swapped ends with a positive angle, so the label's segment runs the
      // same way as the drawn arc.
      segment = QZGeCurveSegment(from, to, std::fabs(segment.GetAngle()), 1);
    } else {
      // Measured in plan, so two ends that differ only in height count as no axis.
      if (start.Distance2dTo(end) < 1e-3) {
        run.Skips().Add(table, kBadSize);
        continue;
      }
      curve = std::make_unique<AcDbLine>(AcGePoint3d(start.x, start.y, start.z), AcGePoint3d(end.x, end.y, end.z));
      segment = QZGeCurveSegment(start, end);
    }
    curve->setLayer(InitLayer(LAY_AXIS, 1));
    // An axis that could not be added gets no label either.
    if (run.Add(*storey, curve.release(), L"轴线", table, id).isNull()) continue;
    // The label set goes in under a key of its own because Add keeps one entity per table and row:
    // under PBAxis it would replace the axis there.
    const CString label = DbRowText(row, L"Name");
    if (label.IsEmpty()) continue;
    // Remembered apart from the axis itself.
    run.Add(*storey, MakeAxisLabelSet(label, segment).release(), L"轴号", L"PBAxis.Name", id);
  }
}
