/*
 * Turns drawing entities into plain records and gathers them in global tables, one table for each
 * kind of building part. ExportPdmsEntity is the way in: it tries the builders one after another,
 * and the first that recognises the entity's class fills a record, which is appended to its table.
 * Most stair lengths are cut to whole numbers on the way, while walls, openings and columns keep
 * their doubles. The tables grow until ClearPdmsRecordTables empties them, so a caller clears them
 * before each floor. LinkPdmsWallRecords then joins walls to openings and columns, and needs the
 * tables to be filled first.
 */
#include "pdms/pdms_records.h"

#include <algorithm>
#include <cmath>

#include "host/dbents.h"
#include "kernel/dbarch.h"
#include "kernel/dbopening.h"
#include "kernel/dbstair.h"
#include "win/wstr.h"

AcArray<STPdmsWallRecord> g_pdmsWalls;
AcArray<STPdmsOpeningRecord> g_pdmsOpenings;
AcArray<STPdmsColumnRecord> g_pdmsColumns;
AcArray<STPdmsLineStairRecord> g_pdmsLineStairs;
AcArray<STPdmsArcStairRecord> g_pdmsArcStairs;
AcArray<STPdmsRectStairRecord> g_pdmsRectStairs;
AcArray<STPdmsParallelStairRecord> g_pdmsParallelStairs;
AcArray<STPdmsCornerStairRecord> g_pdmsCornerStairs;
AcArray<STPdmsDoubleMulStairRecord> g_pdmsDoubleMulStairs;
AcArray<STPdmsScissorsStairRecord> g_pdmsScissorsStairs;
AcArray<STPdmsCrossStairRecord> g_pdmsCrossStairs;
AcArray<STPdmsTriangleStairRecord> g_pdmsTriangleStairs;
AcArray<STPdmsRectCornerStairRecord> g_pdmsRectCornerStairs;
AcArray<STPdmsMultiStairRecord> g_pdmsMultiStairs;
AcArray<STPdmsAxisLineRecord> g_pdmsAxisLines;

// Has to name each table declared above. A new table that is not added here would carry its
// records from one floor into the next.
void ClearPdmsRecordTables() {
  g_pdmsWalls.removeAll();
  g_pdmsOpenings.removeAll();
  g_pdmsColumns.removeAll();
  g_pdmsLineStairs.removeAll();
  g_pdmsArcStairs.removeAll();
  g_pdmsRectStairs.removeAll();
  g_pdmsParallelStairs.removeAll();
  g_pdmsCornerStairs.removeAll();
  g_pdmsDoubleMulStairs.removeAll();
  g_pdmsScissorsStairs.removeAll();
  g_pdmsCrossStairs.removeAll();
  g_pdmsTriangleStairs.removeAll();
  g_pdmsRectCornerStairs.removeAll();
  g_pdmsMultiStairs.removeAll();
  g_pdmsAxisLines.removeAll();
}

// Cuts toward zero, so 2999.7 gives 2999 and -0.5 gives 0. Converting a double outside the int
// range is undefined in C++, so such values are held at the nearest limit, and NaN becomes 0.
int PdmsTrunc(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

namespace {

AcGePoint3d ToPoint(const TADSGePoint3d& p) { return AcGePoint3d(p.x, p.y, p.z); }

// The rising direction: the stair's rotation turned a quarter, in [0, 2 pi).
double StairAngle(double rotation) {
  constexpr double kTwoPi = 6.283185307179586;
  // fmod keeps the sign of its first argument, so the result can be negative. A rotation of -pi
  // gives -pi/2 here, and adding a full turn below makes it 3 pi/2.
  double a = std::fmod(rotation + kTwoPi / 4, kTwoPi);
  // An infinite or NaN rotation reaches this point as NaN and is taken as 0.
  if (!std::isfinite(a)) return 0.0;
  if (a < 0) a += kTwoPi;
  // A tiny negative angle plus a full turn can round to exactly 2 pi, which lies outside the
  // promised range, so it becomes 0.
  return a >= kTwoPi ? 0.0 : a;
}

int Bit(uint32_t flags, int bit) { return static_cast<int>(flags >> bit & 1u); }

template <class Kind>
const Kind* AsKind(const AcDbEntity* entity) {
  // Gives null for a null entity and for one of another class, which the builders turn into false.
  // isKindOf also accepts derived classes, so among related kinds the builder tried first takes
  // the entity.
  return entity && entity->isKindOf(Kind::desc()) ? static_cast<const Kind*>(entity) : nullptr;
}

// What every flight stair record shares: steps, rails, beams, the flags,
// angle and location.
template <class Record>
void FillFlightCommon(const TDbFlightStair& s, Record& r) {
  // Resets the whole record passed in, so a builder must call this before it sets the fields of
  // its own kind; values set earlier would be lost.
  r = Record{};
  r.id = s.objectId();
  r.stepHeight = PdmsTrunc(s.GetStepHeight());
  r.stepWidth = PdmsTrunc(s.GetStepWidth());
  r.startSide = s.GetStartSide();
  r.railHeight = PdmsTrunc(s.GetRailHeight());
  r.railWidth = PdmsTrunc(s.GetRailWidth());
  r.railDist = PdmsTrunc(s.GetRailDist());
  r.railDistToSide = PdmsTrunc(s.GetRailDistToSide());
  r.beamHeight = PdmsTrunc(s.GetBeamHeight());
  r.beamThick = PdmsTrunc(s.GetBeamThick());
  r.flag20 = Bit(s.m_flags, 20);
  r.flag21 = Bit(s.m_flags, 21);
  r.outRail = s.IsOutRail() ? 1 : 0;
  r.autoOutRail = s.IsAutoOutRail() ? 1 : 0;
  r.autoOutRail2 = s.IsAutoOutRail() ? 1 : 0;
  r.autoRail = s.IsAutoRail() ? 1 : 0;
  r.angle = StairAngle(s.GetRotation());
  r.location = ToPoint(s.GetLocation());
}

// Leaves z out, so points at different elevations compare by their position in plan.
double PlanDistance(const AcGePoint3d& a, const AcGePoint3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The direction in plan in which the wall runs from its start, at `p`
// (an arc wall's tangent there); false without a wall.
bool WallDirectionAt(const AcDbObjectId& wallId, const AcGePoint3d& p, double& dx, double& dy) {
  TDbWall* wall = nullptr;
  // A wall that cannot be opened counts as no wall, and the caller then keeps the opening's own
  // direction.
  if (wallId.isNull() || acdbOpenObject(wall, wallId, AcDb::kForRead) != Acad::eOk) return false;
  const TWallData& data = wall->GetWallData();
  const TADSGePoint3d s = data.GetStartPoint(), e = data.GetEndPoint();
  TADSGePoint3d c;
  double radius = 0.0;
  // If the arc cannot be obtained, the straight line from start to end serves as the direction.
  if (data.IsArc() && data.GetArc(c, radius)) {
    // Counter-clockwise arcs run to the left of the radius.
    const double turn = data.GetAngle() > 0 ? 1.0 : -1.0;
    // The radius turned a quarter gives the tangent. With the centre at (0, 0), p at (10, 0) and a
    // positive angle the result is (0, 10), the counter-clockwise direction. The length is not 1,
    // so callers may rely on the sign of a dot product but not on its size.
    dx = -(p.y - c.y) * turn, dy = (p.x - c.x) * turn;
  } else {
    dx = e.x - s.x, dy = e.y - s.y;
  }
  // The wall data is a reference into the open wall, so it must not be used after this close.
  wall->close();
  return std::hypot(dx, dy) > 0.0;
}

}  // namespace

// Returns false and leaves the record alone unless the entity is a TDbWall. Straight walls take
// the baseline as it is; arc walls are moved to the middle of the wall body first.
bool BuildPdmsWallRecord(const AcDbEntity* entity, STPdmsWallRecord& record) {
  if (!entity || !entity->isKindOf(TDbWall::desc())) return false;
  const auto* wall = static_cast<const TDbWall*>(entity);
  const TWallData& data = wall->GetWallData();
  record = STPdmsWallRecord{};
  record.id = wall->objectId();
  AcGePoint3d s = ToPoint(data.GetStartPoint()), e = ToPoint(data.GetEndPoint());
  // The wall body is the baseline widened by its two side widths.
  double left = data.GetWidth(0), right = data.GetWidth(1);
  double thickness = left + right;
  if (!data.IsArc()) {
    // The sides are offsets of the baseline, so their ends project onto
    // the baseline's own ends.
    record.startPoint = s;
    record.endPoint = e;
    record.midPoint = AcGePoint3d((s.x + e.x) / 2, (s.y + e.y) / 2, (s.z + e.z) / 2);
    record.width = thickness;
    record.height = data.GetHeight();
    return true;
  }
  TADSGePoint3d c;
  double radius = 0.0;
  data.GetArc(c, radius);
  AcGePoint3d center = ToPoint(c);
  AcGePoint3d mid = ToPoint(data.MidPoint());
  // The two side arcs' radii differ by the thickness; one that does not
  // show (1.0 or less) is taken as the usual 360.
  if (std::fabs(thickness) <= 1.0) thickness = 360.0;
  // Which side lies outward depends on the arc's turn.
  double offset = data.GetAngle() > 0 ? (right - left) / 2 : (left - right) / 2;
  // The radius of the middle of the wall body. With radius 5000, left 100, right 140 and a
  // positive angle, the body reaches from 4900 to 5140; the offset is 20 and r is 5020, halfway
  // between.
  double r = radius + offset;
  // Moves a baseline point along its radius to distance r and keeps its z. In the example above,
  // (5000, 0) around a centre at (0, 0) becomes (5020, 0).
  auto onCentreLine = [&](const AcGePoint3d& p) {
    double d = PlanDistance(p, center);
    // A point on the centre has no radial direction, and scaling it would divide by zero.
    if (d < 1e-12) return p;
    return AcGePoint3d(center.x + (p.x - center.x) * r / d, center.y + (p.y - center.y) * r / d, p.z);
  };
  record.startPoint = onCentreLine(s);
  record.endPoint = onCentreLine(e);
  record.midPoint = onCentreLine(mid);
  record.center = center;
  record.width = thickness;
  // The wall's own height, not a fixed storey height.
  record.height = data.GetHeight();
  // The bulge is the tangent of a quarter of the sweep, so a half circle gives 1. The sign is
  // dropped, so the side to which the arc curves has to be read from midPoint or center.
  record.bulge = std::tan(std::fabs(data.GetAngle()) / 4.0);
  return true;
}

bool BuildPdmsOpeningRecord(const AcDbEntity* entity, STPdmsOpeningRecord& record) {
  if (!entity || !entity->isKindOf(TDbOpening::desc())) return false;
  const auto* opening = static_cast<const TDbOpening*>(entity);
  const TOpeningData& data = opening->GetOpeningData();
  // Clears the fields that only some kinds set, so a window that is not an arc window keeps
  // arcAngle at its initial value.
  record = STPdmsOpeningRecord{};
  record.id = opening->objectId();
  int kind = opening->GetKind();
  record.isDoor = kind == TOpeningData::kDoor ? 1 : 0;
  AcGePoint3d p = ToPoint(opening->GetPosition());
  if (record.isDoor) {
    // The door's second side point on its base line, the side points
    // ordered along the wall: a door turned against its wall still gives
    // the point farther from the wall's start.
    const double a = opening->GetRotation();
    double dx = std::cos(a), dy = std::sin(a);
    double wx = 0.0, wy = 0.0;
    // A negative dot product means the door points against its wall. With a rotation of pi and a
    // wall running along +x, dx turns from -1 to 1. For a door at x 1000 with width 900, the
    // recorded point is then x 1450, not 550.
    if (WallDirectionAt(opening->GetWallId(), p, wx, wy) && dx * wx + dy * wy < 0.0) dx = -dx, dy = -dy;
    p.x += dx * data.GetWidth() / 2;
    p.y += dy * data.GetWidth() / 2;
  }
  // Positions are kept in plan only; the height above the floor is carried by the elevation field.
  p.z = 0.0;
  record.position = p;
  record.width = data.GetWidth();
  record.height = data.GetHeight();
  record.thickness = opening->GetThickness();
  record.elevation = data.GetElevation();
  record.wallId = opening->GetWallId();
  if (kind == TOpeningData::kArcWindow) record.arcAngle = opening->GetAngle();
  record.isHole = kind == TOpeningData::kHole ? 1 : 0;
  // Only a hole can be marked circular; for a door or window the outline is not even looked at.
  record.isCircular = record.isHole && data.GetOutlineGeKind() == TOpeningData::kGeCircle ? 1 : 0;
  return true;
}

bool BuildPdmsColumnRecord(const AcDbEntity* entity, STPdmsColumnRecord& record) {
  const auto* column = AsKind<TDbColumn>(entity);
  if (!column) return false;
  const TColumnData& data = column->GetColumnData();
  record = STPdmsColumnRecord{};
  record.id = column->objectId();
  record.location = ToPoint(data.GetLocation());
  record.height = data.GetHeight();
  // Converts radians to degrees and adds a quarter turn: pi/2 becomes 180. The result is not
  // brought back into one turn, so it can go beyond 360.
  record.rotationDeg = data.GetRotation() * 180.0 / 3.141592653589793 + 90.0;
  const QZGePoly2D& outline = data.GetOutline();
  // An index past the end of the outline yields a default segment instead of reading outside it,
  // so short or empty outlines get through.
  auto edge = [&](int i) { return i < outline.GetSegmentNum() ? outline.GetSegment(i) : QZGeCurveSegment(); };
  static const int kCodes[] = {0, 4, 1, 8, 6, 3, 5, 12, 0, 4, 7, 9, 10, 11};
  int shape = data.GetSectionShape();
  // The section shape is the index into kCodes, so the table's order must follow the shape values:
  // shape 2 gives code 1. The upper limit 13 matches the fourteen entries and has to move with
  // them; shapes outside the range get 0.
  record.shapeCode = shape >= 0 && shape <= 13 ? kCodes[shape] : 0;
  if (shape == TColumnData::kRectangle) {
    record.size1 = edge(0).Length();
    record.size2 = edge(1).Length();
  } else if (shape == TColumnData::kCircle) {
    TADSGePoint3d c;
    double radius = 0.0;
    if (edge(0).GetArc(c, radius))
      record.size1 = 2 * radius;
    else if (outline.GetNodeNum() == 2)  // a round section kept as its diameter's two ends
      record.size1 = PlanDistance(ToPoint(outline.GetPoint(0)), ToPoint(outline.GetPoint(1)));
  } else if (record.shapeCode != 0) {
    // Other shapes with a code are sized by their first edge alone, and size2 keeps its initial
    // value. Shapes whose code is 0 get no size, so LinkPdmsWallRecords finds them only when a
    // wall ends practically on their location.
    record.size1 = edge(0).Length();
  }
  return true;
}

// The straight stair does not go through FillFlightCommon, so it resets the record and sets id,
// steps, angle and location itself.
bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsLineStairRecord& r) {
  const auto* s = AsKind<TDbLineStair>(entity);
  if (!s) return false;
  r = STPdmsLineStairRecord{};
  r.id = s->objectId();
  r.stairWidth = PdmsTrunc(s->GetStairWidth());
  r.stepHeight = PdmsTrunc(s->GetStepHeight());
  r.stepWidth = PdmsTrunc(s->GetStepWidth());
  r.stepNum = s->GetStepNum();
  r.sideBeam2 = s->GetSideBeam(0);
  r.sideBeam4 = s->GetSideBeam(1);
  r.location = ToPoint(s->GetLocation());
  r.angle = StairAngle(s->GetRotation());
  return true;
}

bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsArcStairRecord& r) {
  const auto* s = AsKind<TDbArcStair>(entity);
  if (!s) return false;
  r = STPdmsArcStairRecord{};
  r.id = s->objectId();
  r.stepHeight = PdmsTrunc(s->GetStepHeight());
  r.stepNum = s->GetStepNum();
  r.radiusIn = PdmsTrunc(s->GetRadiusIn());
  r.radiusOut = PdmsTrunc(s->GetRadiusOut());
  r.center = ToPoint(s->GetCenter());
  // Start and sweep are stored as the stair gives them. Unlike the angle of the other stairs, they
  // are neither turned by a quarter nor brought into one turn.
  r.startAngle = s->GetStartAngle();
  r.sweepAngle = s->GetSweepAngle();
  r.sideBeam2 = s->GetSideBeam(0);
  r.sideBeam4 = s->GetSideBeam(1);
  return true;
}

namespace {
template <class Kind>
bool BuildRectLike(const AcDbEntity* entity, STPdmsRectStairRecord& r) {
  // Serves both the rectangular and the scissors stair, whose builders differ only in the class
  // they ask for. This compiles because a scissors record can be passed as a rectangular one, so
  // the two types must stay related.
  const auto* s = AsKind<Kind>(entity);
  if (!s) return false;
  FillFlightCommon(*s, r);
  r.stepNum1 = s->GetStepNum1();
  r.stepNum2 = s->GetStepNum2();
  r.spaceWidth = PdmsTrunc(s->GetSpaceWidth());
  r.stairWidth = PdmsTrunc(s->GetStairWidth());
  // The gap left between two flights: a space of 2600 with flights of 1200 leaves 200. It is
  // worked out from the values already cut, so the record's numbers agree with each other, and in
  // double, so twice a large width cannot overflow an int. It is negative when the flights are
  // wider than the space.
  r.wellWidth = PdmsTrunc(static_cast<double>(r.spaceWidth) - 2.0 * r.stairWidth);
  r.slabSize = PdmsTrunc(s->GetSlabSize());
  r.alignment = s->GetAlignment();
  r.railDistMid = PdmsTrunc(s->GetRailDistMid());
  r.slabThick = PdmsTrunc(s->GetSlabThick());
  return true;
}
}  // namespace

bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsRectStairRecord& r) {
  return BuildRectLike<TDbRectStair>(entity, r);
}

bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsScissorsStairRecord& r) {
  return BuildRectLike<TDbScissorsStair>(entity, r);
}

bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsParallelStairRecord& r) {
  const auto* s = AsKind<TDbParallelStair>(entity);
  if (!s) return false;
  FillFlightCommon(*s, r);
  r.stepNum1 = s->GetStepNum1();
  r.stepNum2 = s->GetStepNum2();
  r.spaceWidth = PdmsTrunc(s->GetSpaceWidth());
  r.stairWidth = PdmsTrunc(s->GetStairWidth());
  r.mStairWidth = PdmsTrunc(s->GetMStairWidth());
  // Two outer flights and a middle one leave two equal gaps, hence the half. A space of 5000 with
  // outer flights of 1200 and a middle one of 1800 leaves 800, which is 400 for each gap.
  r.wellWidth = PdmsTrunc((static_cast<double>(r.spaceWidth) - 2.0 * r.stairWidth - r.mStairWidth) * 0.5);
  r.slabSize = PdmsTrunc(s->GetSlabSize());
  r.alignment = s->GetAlignment();
  r.railDistMid = PdmsTrunc(s->GetRailDistMid());
  r.slabThick = PdmsTrunc(s->GetSlabThick());
  return true;
}

bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsCornerStairRecord& r) {
  const auto* s = AsKind<TDbCornerStair>(entity);
  if (!s) return false;
  FillFlightCommon(*s, r);
  r.stepNum1 = s->GetStepNum1();
  r.stepNum2 = s->GetStepNum2();
  r.stairWidth = PdmsTrunc(s->GetStairWidth());
  r.mStairWidth = PdmsTrunc(s->GetMStairWidth());
  r.slabSize = PdmsTrunc(s->GetSlabSize());
  r.slabLength = PdmsTrunc(s->GetSlabLength());
  r.railDistMid = PdmsTrunc(s->GetRailDistMid());
  r.slabThick = PdmsTrunc(s->GetSlabThick());
  return true;
}

bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsDoubleMulStairRecord& r) {
  const auto* s = AsKind<TDbDoubleMulStair>(entity);
  if (!s) return false;
  FillFlightCommon(*s, r);
  r.stepNum1 = s->GetStepNum1();
  r.stepNum2 = s->GetStepNum2();
  r.stepNum3 = s->GetStepNum3();
  r.stairWidth = PdmsTrunc(s->GetStairWidth());
  r.mStairWidth = PdmsTrunc(s->GetMStairWidth());
  r.stairWidth2 = PdmsTrunc(s->GetStairWidth2());
  r.spaceWidth = PdmsTrunc(s->GetSpaceWidth());
  r.slabWidth = PdmsTrunc(s->GetSlabWidth());
  r.slabSize = PdmsTrunc(s->GetSlabSize());
  r.slabWidthM = PdmsTrunc(s->GetSlabWidthM());
  r.slabSizeM = PdmsTrunc(s->GetSlabSizeM());
  r.railDistSide = PdmsTrunc(s->GetRailDistSide());
  r.slabThick = PdmsTrunc(s->GetSlabThick());
  return true;
}

bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsCrossStairRecord& r) {
  const auto* s = AsKind<TDbCrossStair>(entity);
  if (!s) return false;
  FillFlightCommon(*s, r);
  r.stepNum = s->GetStepNum();
  r.spaceWidth = PdmsTrunc(s->GetSpaceWidth());
  r.stairWidth = PdmsTrunc(s->GetStairWidth());
  r.slabSize = PdmsTrunc(s->GetSlabSize());
  // Uses the same rule as the rectangular stair: the space less two flight widths.
  r.wellWidth = PdmsTrunc(static_cast<double>(r.spaceWidth) - 2.0 * r.stairWidth);
  r.slabThick = PdmsTrunc(s->GetSlabThick());
  return true;
}

bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsTriangleStairRecord& r) {
  const auto* s = AsKind<TDbTriangleStair>(entity);
  if (!s) return false;
  FillFlightCommon(*s, r);
  r.stepNum = s->GetStepNum();
  r.stairWidth = PdmsTrunc(s->GetStairWidth());
  r.slabSize = PdmsTrunc(s->GetSlabSize());
  r.spaceWidth = PdmsTrunc(s->GetSpaceWidth());
  r.slabThick = PdmsTrunc(s->GetSlabThick());
  return true;
}

bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsRectCornerStairRecord& r) {
  const auto* s = AsKind<TDbRectCornerStair>(entity);
  if (!s) return false;
  FillFlightCommon(*s, r);
  // The values of all four flights and three slabs are copied whatever the stair number is;
  // stairNum goes along for the reader of the record to interpret.
  r.stairWidth1 = PdmsTrunc(s->GetStairWidth1());
  r.stairWidth2 = PdmsTrunc(s->GetStairWidth2());
  r.stairWidth3 = PdmsTrunc(s->GetStairWidth3());
  r.stairWidth4 = PdmsTrunc(s->GetStairWidth4());
  r.slabSize1 = PdmsTrunc(s->GetSlabSize1());
  r.slabSize2 = PdmsTrunc(s->GetSlabSize2());
  r.slabSize3 = PdmsTrunc(s->GetSlabSize3());
  r.slabLength1 = PdmsTrunc(s->GetSlabLength1());
  r.slabLength2 = PdmsTrunc(s->GetSlabLength2());
  r.slabLength3 = PdmsTrunc(s->GetSlabLength3());
  r.stepNum1 = s->GetStepNum1();
  r.stepNum2 = s->GetStepNum2();
  r.stepNum3 = s->GetStepNum3();
  r.stepNum4 = s->GetStepNum4();
  r.stairNum = s->GetStairNum();
  r.slabThick = PdmsTrunc(s->GetSlabThick());
  return true;
}

bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsMultiStairRecord& r) {
  const auto* s = AsKind<TDbMultiStair>(entity);
  if (!s) return false;
  r = STPdmsMultiStairRecord{};
  r.id = s->objectId();
  // The sizes of this stair come from a plain array read by index up to 9, so it must hold at
  // least ten values.
  const double* p = s->m_params;
  // The height is cut before it is used as a divisor, so a height of 0.5 counts as 0 and gives no
  // steps. Otherwise the step count is p[1] divided by it with the remainder dropped: 3100 over
  // 150 gives 20.
  r.stepHeight = PdmsTrunc(p[3]);
  r.stepWidth = PdmsTrunc(p[2]);
  r.param0 = PdmsTrunc(p[0]);
  // No step height, no steps (rather than a division by zero).
  r.stepCount = r.stepHeight == 0 ? 0 : static_cast<int>(static_cast<long long>(PdmsTrunc(p[1])) / r.stepHeight);
  r.sideFlag = s->m_side;
  for (const TADSGePoint3d* point : s->m_path) {
    // The record has room for 100 points; the rest of a longer path is dropped.
    if (r.pointCount == 100) break;
    r.points[r.pointCount++] = ToPoint(*point);
  }
  r.param4 = PdmsTrunc(p[4]), r.param5 = PdmsTrunc(p[5]), r.param6 = PdmsTrunc(p[6]);
  r.param8 = PdmsTrunc(p[8]), r.param9 = PdmsTrunc(p[9]), r.param7 = PdmsTrunc(p[7]);
  r.flag20 = Bit(s->m_flags, 20), r.flag21 = Bit(s->m_flags, 21), r.flag13 = Bit(s->m_flags, 13);
  r.flag15 = Bit(s->m_flags, 15), r.flag15b = Bit(s->m_flags, 15), r.flag4 = Bit(s->m_flags, 4);
  return true;
}

void LinkPdmsWallRecords() {
  // A column stands on a wall's end when the end lies within half its
  // larger size of the column's location.
  auto columnAt = [](const AcGePoint3d& end) {
    // The first match in table order wins, even if a later column is nearer. A column of 400 by
    // 600 takes wall ends up to 300 from its location; the small extra term lets an end exactly on
    // that limit pass despite rounding.
    for (const STPdmsColumnRecord& c : g_pdmsColumns)
      if (PlanDistance(c.location, end) <= std::max(c.size1, c.size2) * 0.5 + 1e-6) return c.id;
    // A null id says that no column stands at this end.
    return AcDbObjectId();
  };
  for (STPdmsWallRecord& wall : g_pdmsWalls) {
    int n = 0;
    // An opening belongs to the wall whose id it carries. The null test keeps openings without a
    // wall from attaching themselves to a wall record without an id. Openings beyond the hundredth
    // are left out.
    for (const STPdmsOpeningRecord& o : g_pdmsOpenings)
      if (n < 100 && !wall.id.isNull() && o.wallId == wall.id) wall.openingIds[n++] = o.id;
    // Clears the unused slots, so running the linking again leaves no ids from an earlier run.
    for (; n < 100; ++n) wall.openingIds[n] = AcDbObjectId();
    wall.startColumnId = columnAt(wall.startPoint);
    wall.endColumnId = columnAt(wall.endPoint);
  }
}

namespace {
// Builds a record of the table's type and appends it when the builder
// takes the entity.
template <class Record>
bool Collect(const AcDbEntity* entity, AcArray<Record>& table) {
  Record record;
  // The type of the table selects the BuildPdmsStairRecord overload at compile time, so a new
  // stair kind needs a table, an overload and a place in ExportPdmsEntity.
  if (!BuildPdmsStairRecord(entity, record)) return false;
  table.append(record);
  return true;
}
}  // namespace

// Adds an entity to one table at most, as each success ends the search. Entities that no builder
// takes are passed over without a message.
void ExportPdmsEntity(const AcDbEntity* entity) {
  if (!entity) return;
  STPdmsWallRecord wall;
  if (BuildPdmsWallRecord(entity, wall)) {
    g_pdmsWalls.append(wall);
    return;
  }
  STPdmsColumnRecord column;
  if (BuildPdmsColumnRecord(entity, column)) {
    g_pdmsColumns.append(column);
    return;
  }
  STPdmsOpeningRecord opening;
  if (BuildPdmsOpeningRecord(entity, opening)) {
    g_pdmsOpenings.append(opening);
    return;
  }
  // The || chain stops at the first table that accepts the entity, so the order of the calls is
  // the order in which the kinds are tried.
  if (Collect(entity, g_pdmsLineStairs) || Collect(entity, g_pdmsArcStairs) || Collect(entity, g_pdmsRectStairs) ||
      Collect(entity, g_pdmsParallelStairs) || Collect(entity, g_pdmsCornerStairs) ||
      Collect(entity, g_pdmsDoubleMulStairs) || Collect(entity, g_pdmsScissorsStairs) ||
      Collect(entity, g_pdmsCrossStairs) || Collect(entity, g_pdmsTriangleStairs) ||
      Collect(entity, g_pdmsRectCornerStairs) || Collect(entity, g_pdmsMultiStairs))
    return;
  // Only plain lines on layer DOTE become axis lines, whatever the letter case of the layer name.
  // The class name is compared before the cast to AcDbLine, which is not checked at run time.
  if (_wcsicmp(entity->isA()->name(), L"AcDbLine") == 0 && _wcsicmp(entity->layer(), L"DOTE") == 0) {
    const auto* line = static_cast<const AcDbLine*>(entity);
    g_pdmsAxisLines.append({line->startPoint(), line->endPoint()});
  }
}
