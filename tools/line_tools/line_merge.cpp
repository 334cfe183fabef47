// TMakeLinesMerge: a first line connected with any number of second lines:
// merged when they lie on one line, trimmed or extended to their meeting
// point, or bridged by an arc when they are parallel.
#include <cmath>

#include "common/ucs.h"
#include "frame/commands.h"
#include "host/acedads.h"
#include "host/dbintersect.h"
#include "kernel/qrngelib.h"
#include "tools/line_tools/line_tool.h"

namespace {
// d1 is no farther than d2; distances within the snap distance count as equal.
bool NoFarther(double d1, double d2) { return d1 < d2 || std::fabs(d1 - d2) < QrnGeLib::_DIST_SNAP; }

bool MatchesFilter(const AcDbObjectId& id) {
  TEntitySet e(id);
  return e.Is(L"LINE") || e.Is(L"ARC") || e.Is(L"LWPOLYLINE") || e.Is(L"POLYLINE");
}

// One entity of the line tools' kinds and where it was picked (world
// coordinates); other picks ask again.
int SelectEntity1(const wchar_t* prompt, AcDbObjectId& id, AcGePoint3d& pickPoint) {
  for (;;) {
    ads_name name;
    ads_point point = {0, 0, 0};
    int rc = acedEntSel(prompt, name, point);
    if (rc != RTNORM) return rc;
    if (acdbGetObjectId(id, name) != Acad::eOk) return RTERROR;
    if (!MatchesFilter(id)) continue;
    pickPoint = UcsToWcs(AcGePoint3d(point[0], point[1], point[2]), 0);
    return RTNORM;
  }
}

void AppendNewLine(TLineTool& tool, const AcGePoint3d& a, const AcGePoint3d& b, const AcDbLine* from) {
  auto* line = new AcDbLine(a, b);
  line->setPropertiesFrom(from);
  AcDbObjectId id;
  AppendToModelSpace(tool, id, line, from->blockId());
  if (id.isNull()) delete line;
  else line->close();
}

// Parameter of q along the line from s to e.
double ParamOn(const AcGePoint3d& s, const AcGePoint3d& e, const AcGePoint3d& q) {
  AcGeVector3d d = e - s;
  double l2 = d.lengthSqrd();
  return l2 > 0 ? (q - s).dotProduct(d) / l2 : 0;
}

// The part of a line that a join keeps: from P to the side of the pick when
// P lies on the line (the end side when picked at P), else the line
// extended from its far end to P.
void KeptPart(TLineTool& tool, const AcGePoint3d& s, const AcGePoint3d& e, const AcGePoint3d& p,
              const AcGePoint3d& pick, AcGePoint3d& from, AcGePoint3d& to) {
  if (p.isEqualTo(e)) {
    from = s, to = p;  // meeting at an end keeps the whole line
  } else if (p.isEqualTo(s)) {
    from = p, to = e;
  } else if (tool.IsPointOnSegment(s, p, e)) {
    if (ParamOn(s, e, pick) >= ParamOn(s, e, p)) from = p, to = e;
    else from = s, to = p;
  } else if (NoFarther(p.distanceTo(e), p.distanceTo(s))) {
    from = s, to = p;
  } else {
    from = p, to = e;
  }
}

// Whether the projection of `point` on the line falls on its segment.
bool ProjectsOnto(const AcDbLine* line, const AcGePoint3d& point, AcGePoint3d& foot) {
  line->getClosestPointTo(point, foot, true);
  AcGePoint3d onSegment;
  line->getClosestPointTo(foot, onSegment, false);
  return foot.isEqualTo(onSegment);
}

// Merges L2 into L1 when it lies on L1's line; true when it did.
bool DispatchConnectedPair(AcDbLine* l1, AcDbLine* l2) {
  const AcGePoint3d s1 = l1->startPoint(), e1 = l1->endPoint(), s2 = l2->startPoint(), e2 = l2->endPoint();
  AcGePoint3d f;
  l1->getClosestPointTo(s2, f, true);
  if (!f.isEqualTo(s2)) return false;
  l1->getClosestPointTo(e2, f, true);
  if (!f.isEqualTo(e2)) return false;
  l2->erase();
  l2->close();
  // One line over the full extent of the four ends, in L1's direction: a
  // second line that overlaps the first lengthens it, one inside it leaves
  // it as it is.
  AcGePoint3d start = s1, end = e1;
  double lo = 0, hi = 1;
  for (const AcGePoint3d& q : {s2, e2}) {
    const double t = ParamOn(s1, e1, q);
    if (t < lo) lo = t, start = q;
    if (t > hi) hi = t, end = q;
  }
  l1->setStartPoint(start);
  l1->setEndPoint(end);
  l1->close();
  return true;
}
}  // namespace

bool TLineTool::IsPointOnSegment(const AcGePoint3d& a, const AcGePoint3d& p, const AcGePoint3d& b) const {
  const double snap = QrnGeLib::_DIST_SNAP;
  const double cross = (a.x - p.x) * (b.y - p.y) - (b.x - p.x) * (a.y - p.y);
  const double px = (p.x - b.x) * (p.x - a.x), py = (p.y - a.y) * (p.y - b.y);
  return std::fabs(cross) < 1e-6 && (px < 0 || std::fabs(px) < snap) && (py < 0 || std::fabs(py) < snap);
}

double DirectionAngle(TLineTool&, const AcGePoint3d& from, const AcGePoint3d& to) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return 0;
  const double cosine = dx * 100 / (length * 100);
  if (cosine >= 1) return 0;
  if (cosine <= -1) return -3.1415926;
  const double angle = std::acos(cosine);
  return dy > 0 ? angle : -angle;
}

void MidPoint3d(TLineTool&, AcGePoint3d& out, const AcGePoint3d& a, const AcGePoint3d& b) {
  out.set(a.x + (b.x - a.x) * 0.5, a.y + (b.y - a.y) * 0.5, a.z + (b.z - a.z) * 0.5);
}

void BridgeParallelLines(TLineTool& tool, AcDbLine* l1, AcDbLine* l2) {
  const AcGePoint3d s1 = l1->startPoint(), e1 = l1->endPoint();
  AcGePoint3d A, B, C, D;
  const bool a = ProjectsOnto(l1, l2->startPoint(), A);
  const bool b = ProjectsOnto(l1, l2->endPoint(), B);
  const bool c = ProjectsOnto(l2, s1, C);
  const bool d = ProjectsOnto(l2, e1, D);
  enum { kNone, kStart, kEnd } bridge = kNone;
  if (a != b) bridge = d ? kEnd : c ? kStart : kNone;
  else if (a) bridge = kEnd;
  else if (c && d) bridge = kEnd;
  if (bridge != kNone) {
    const AcGePoint3d p = bridge == kEnd ? e1 : s1;
    const AcGePoint3d q = bridge == kEnd ? D : C;
    // L2 reaches the bridge from its end nearer to it.
    const bool fromStart = NoFarther(q.distanceTo(l2->startPoint()), q.distanceTo(l2->endPoint()));
    acdbExtendLine(l2, fromStart, q);
    AcGePoint3d centre;
    MidPoint3d(tool, centre, p, q);
    const double radius = p.distanceTo(q) / 2;
    // The half circle beyond the bridged end, away from the lines.
    const double theta = DirectionAngle(tool, s1, e1) + (bridge == kEnd ? 0 : M_PI);
    if (radius > 0) {
      auto* arc = new AcDbArc(centre, radius, theta - M_PI / 2, theta + M_PI / 2);
      arc->setPropertiesFrom(l1);
      AcDbObjectId id;
      AppendToModelSpace(tool, id, arc, l1->blockId());
      if (id.isNull()) delete arc;
      else arc->close();
    }
  }
  l1->close();
  l2->close();
}

void JoinLines(TLineTool& tool, AcDbLine* l1, AcDbLine* l2) {
  if (DispatchConnectedPair(l1, l2)) return;
  AcGePoint3dArray points;
  acdbIntersectWith(l1, l2, AcDb::kExtendBoth, points);
  if (points.isEmpty()) {
    BridgeParallelLines(tool, l1, l2);
    return;
  }
  const AcGePoint3d p = points.first();
  AcGePoint3d from1, to1, from2, to2;
  KeptPart(tool, l1->startPoint(), l1->endPoint(), p, tool.m_firstPick, from1, to1);
  KeptPart(tool, l2->startPoint(), l2->endPoint(), p, tool.m_secondPick, from2, to2);
  AppendNewLine(tool, from1, to1, l1);
  AppendNewLine(tool, from2, to2, l2);
  l1->erase();
  l2->erase();
  l1->close();
  l2->close();
}

int TLineTool::PickTwoLinesAndJoin() {
  AcDbObjectId firstId;
  int rc = SelectEntity1(L"\n请选第一条线 <退出>:", firstId, m_firstPick);
  if (rc != RTNORM) return rc;
  for (;;) {
    AcDbObjectId secondId;
    rc = SelectEntity1(L"\n请选第二条线 <退出>:", secondId, m_secondPick);
    if (rc != RTNORM) return rc;
    AcDbLine* first = nullptr;
    AcDbLine* second = nullptr;
    // The same line twice does not open for write twice: nothing happens.
    // So does a pick after a join that erased the first line.
    if (acdbOpenObject(first, firstId, AcDb::kForWrite) != Acad::eOk) continue;
    if (acdbOpenObject(second, secondId, AcDb::kForWrite) != Acad::eOk) {
      first->close();
      continue;
    }
    // A line of no length has no direction to join along.
    if (first->startPoint().isEqualTo(first->endPoint()) || second->startPoint().isEqualTo(second->endPoint())) {
      first->close();
      second->close();
      continue;
    }
    JoinLines(*this, first, second);  // closes both
  }
}

int TLineTool::MergeTwoLines() {
  PickTwoLinesAndJoin();
  return 0;
}

void TMakeLinesMerge() {
  TLineTool tool;
  tool.MergeTwoLines();
}
