// TLineBk: curves cut where they cross each other inside a dragged
// rectangle; lightweight polylines also where they cross themselves. Circles
// and ellipses cut others but stay whole. Pieces stay in their curve's space.
#include <algorithm>
#include <cmath>
#include <memory>

#include "common/ucs.h"
#include "host/acedads.h"
#include "host/dbintersect.h"
#include "host/dbpoly2d.h"
#include "host/dbsymtb.h"
#include "kernel/qrngelib.h"
#include "tools/commands.h"
#include "tools/line_tools/line_tool.h"

namespace {

// For entities that no database owns, such as exploded or split pieces. Pieces that were appended
// must not come here, which is why AppendPieces empties its array.
void ReleaseEntSet(AcDbVoidPtrArray& entities) {
  for (void* p : entities) delete static_cast<AcDbEntity*>(p);
  entities.removeAll();
}

// Measured as the distance at the end point; 0 when the curve gives no end point.
double CurveLength(const AcDbCurve* c) {
  AcGePoint3d end;
  double d = 0;
  if (c->getEndPoint(end) == Acad::eOk) c->getDistAtPoint(end, d);
  return d;
}

// Appends the split pieces to the space of the curve they were cut from;
// their ids. Pieces that cannot be appended are freed.
AcDbObjectIdArray AppendPieces(TLineTool& tool, AcDbVoidPtrArray& pieces, const AcDbEntity* from) {
  AcDbObjectIdArray ids;
  for (void* p : pieces) {
    auto* piece = static_cast<AcDbEntity*>(p);
    AcDbObjectId id;
    // A null id is the sign of failure. On success the database owns the piece, which is then
    // closed; on failure it is still ours to delete.
    AppendToModelSpace(tool, id, piece, from->blockId());
    if (id.isNull()) {
      delete piece;
      continue;
    }
    piece->close();
    ids.append(id);
  }
  pieces.removeAll();
  return ids;
}

// A region segment as a host curve in plan.
std::unique_ptr<AcDbCurve> SegmentCurve(const QZGeCurveSegment& s) {
  AcGePoint3d a = s.GetStartPoint(), b = s.GetEndPoint();
  a.z = b.z = 0;
  if (!s.IsArc()) return std::make_unique<AcDbLine>(a, b);
  auto pl = std::make_unique<AcDbPolyline>();
  // The bulge of the first vertex shapes the segment up to the second, so two vertices are enough
  // for an arc.
  pl->addVertexAt(0, AcGePoint2d(a.x, a.y), s.GetBulge());
  pl->addVertexAt(1, AcGePoint2d(b.x, b.y));
  return pl;
}

// Points are equal within the tolerance in proportion to their coordinates:
// far from the origin a computed crossing is off by more than gTol, and an
// absolute test would leave slivers of rounding or miss an end.
AcGeTol TolAt(const AcGePoint3d& p) {
  AcGeTol tol = AcGeContext::gTol;
  // With an equalPoint of 1e-10, a point at x = 500000 is compared within 5e-5. The factor is at
  // least 1, so near the origin the tolerance does not shrink.
  tol.setEqualPoint(tol.equalPoint() * std::max({1.0, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}));
  return tol;
}

bool Same(const AcGePoint3d& a, const AcGePoint3d& b) { return a.isEqualTo(b, TolAt(a)); }

double PlanDistance(const AcDbCurve* c, const AcGePoint3d& p) {
  AcGePoint3d q;
  // A curve that gives no closest point counts as very far away, so no nearness test takes it for
  // a hit.
  if (c->getClosestPointTo(p, q) != Acad::eOk) return 1e300;
  return std::hypot(q.x - p.x, q.y - p.y);
}
}  // namespace

// The distances are not compared: the same place on the same pieces is the same crossing.
bool PlPtInfo::operator==(const PlPtInfo& o) const {
  if (!Same(point, o.point) || indices.GetSize() != o.indices.GetSize()) return false;
  for (int i = 0; i < indices.GetSize(); ++i)
    if (indices[i] != o.indices[i]) return false;
  return true;
}

// A null space means model space. The id stays null on failure, and the entity then still belongs
// to the caller; on success it is left open for the caller to close.
void AppendToModelSpace(TLineTool&, AcDbObjectId& id, AcDbEntity* entity, const AcDbObjectId& space) {
  id = AcDbObjectId();
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!db || !entity) return;
  AcDbBlockTableRecord* owner = nullptr;
  if (acdbOpenObject(owner, space.isNull() ? db->modelSpaceId() : space, AcDb::kForWrite) != Acad::eOk) return;
  AcDbObjectId added;
  if (owner->appendAcDbEntity(added, entity) == Acad::eOk) id = added;
  owner->close();
}

// Even-odd test in plan: 3 is inside, 5 on the outline or within the snap distance of it, 0
// outside. A region of fewer than two segments and a failed intersection also give 0. The callers
// here cut at 3 alone, so a crossing on the rectangle's edge is left as it is.
int PointInRegion(const AcGePoint3d& point, const QZGePoly2D& region) {
  const int segments = region.GetSegmentNum();
  if (segments < 2) return 0;
  const double snap = QrnGeLib::_DIST_SNAP;
  ads_point p = {point.x, point.y, 0};
  ads_point first = {region.GetPoint(0).x, region.GetPoint(0).y, 0};
  // The ray starts 23.4 degrees off the direction to the first node, so that it does not aim
  // straight at it; each further try turns it by 19.8 degrees.
  double angle = acutAngle(p, first) + 0.13 * M_PI;
  ads_point end;
  // A ray through a node counts that node twice or not at all: turn it.
  for (int attempt = 0; attempt < 6; ++attempt) {
    acutPolar(p, angle, 1e10, end);
    AcDbLine ray(AcGePoint3d(p[0], p[1], 0), AcGePoint3d(end[0], end[1], 0));
    bool clear = true;
    for (int i = 0; i < region.GetNodeNum() && clear; ++i) {
      AcGePoint3d node = region.GetPoint(i);
      node.z = 0;
      if (Same(node, AcGePoint3d(p[0], p[1], 0))) return 5;
      if (PlanDistance(&ray, node) <= snap) clear = false;
    }
    // The sixth direction is used even when it passes near a node, so the search ends.
    if (clear || attempt == 5) break;
    angle += 0.11 * M_PI;
  }
  AcDbLine ray(AcGePoint3d(p[0], p[1], 0), AcGePoint3d(end[0], end[1], 0));
  int crossings = 0;
  for (int i = 0; i < segments; ++i) {
    std::unique_ptr<AcDbCurve> seg = SegmentCurve(region.GetSegment(i));
    if (PlanDistance(seg.get(), AcGePoint3d(p[0], p[1], 0)) <= snap) return 5;
    AcGePoint3dArray hits;
    if (acdbIntersectWith(&ray, seg.get(), AcDb::kOnBothOperands, hits) != Acad::eOk) return 0;
    crossings += hits.length();
  }
  // From inside a rectangle the ray crosses one side, an odd count; from outside it crosses none
  // or two.
  return crossings % 2 ? 3 : 0;
}

// False when a prompt is cancelled or nothing is selected, which ends the command's loop.
bool PickBreakRegion(TLineTool& tool, AcDbObjectIdArray& ids) {
  ads_point p1, p2;
  if (acedGetPoint(nullptr, L"\n请框选需要打断交点的范围：", p1) != RTNORM) return false;
  if (acedGetCorner(p1, L"\n指定对角点: ", p2) != RTNORM) return false;
  // The rectangle lies in the user system's plane; its outline in world terms.
  const double xs[4] = {std::min(p1[0], p2[0]), std::max(p1[0], p2[0]), std::max(p1[0], p2[0]), std::min(p1[0], p2[0])};
  // Together with xs this walks round the rectangle whichever way it was dragged: corners (5,8)
  // and (1,2) give (1,2), (5,2), (5,8), (1,8).
  const double ys[4] = {std::min(p1[1], p2[1]), std::min(p1[1], p2[1]), std::max(p1[1], p2[1]), std::max(p1[1], p2[1])};
  // The tool keeps one outline for all rounds, so the vertices of the round before have to go
  // first.
  AcDbPolyline& outline = tool.m_regionOutline;
  while (outline.numVerts()) outline.removeVertexAt(0);
  for (int i = 0; i < 4; ++i) {
    AcGePoint3d w = UcsToWcs(AcGePoint3d(xs[i], ys[i], p1[2]), 0);
    outline.addVertexAt(static_cast<unsigned>(i), AcGePoint2d(w.x, w.y));
  }
  outline.setClosed(true);
  tool.m_regionPolygon.SetAcDbCurve(&outline);
  resbuf* filter = LineToolFilter(true);
  TPickEntSet picked(TPickEntSet::kAny);
  // A crossing window also takes curves that lie partly outside it, so each intersection is tested
  // against the region again before a cut.
  int rc = picked.Get(L"C", p1, p2, filter);
  acutRelRb(filter);
  if (rc != RTNORM) return false;
  for (int i = 0; i < picked.Length(); ++i)
    if (!picked[i].IsNull()) ids.append(picked[i].GetObjectId());
  return !ids.isEmpty();
}

// Adds the lengths of the pieces before this one to the distance within it: after pieces of 10 and
// 4, a point 3 into the third lies at 17. The pieces must be in the order of the polyline's
// segments, since the index serves for both.
double DistanceAlongPolyline(TLineTool&, AcDbPolyline* polyline, int pieceIndex, const AcGePoint3d& point,
                             const AcDbVoidPtrArray& pieces) {
  double before = 0;
  for (int i = 0; i < pieceIndex; ++i) before += CurveLength(static_cast<AcDbCurve*>(pieces[i]));
  auto* piece = static_cast<AcDbCurve*>(pieces[pieceIndex]);
  double within = 0;
  piece->getDistAtPoint(point, within);
  double bulge = 0;
  polyline->getBulgeAt(static_cast<unsigned>(pieceIndex), bulge);
  if (bulge != 0) {
    // An exploded arc may run from the segment's end to its start.
    AcGePoint3d start, vertex;
    piece->getStartPoint(start);
    polyline->getPointAt(static_cast<unsigned>(pieceIndex), vertex);
    // On a reversed arc of length 5, a point 2 from the arc's own start lies 3 along the
    // polyline's segment.
    if (!Same(start, vertex)) within = CurveLength(piece) - within;
  }
  return before + within;
}

// Folds records of the same place into the first of them. Indices stay ascending and without
// duplicates, with the distances in step: pieces (0, 2) and (2, 5) become (0, 2, 5).
void MergeCoincidentCrossings(TLineTool&, TArray<PlPtInfo>& records) {
  for (int i = 0; i < records.GetSize(); ++i) {
    for (int j = i + 1; j < records.GetSize();) {
      if (!Same(records[i].point, records[j].point)) {
        ++j;
        continue;
      }
      PlPtInfo& into = records[i];
      const PlPtInfo& from = records[j];
      for (int k = 0; k < from.indices.GetSize(); ++k) {
        int index = from.indices[k];
        int at = 0;
        while (at < into.indices.GetSize() && into.indices[at] < index) ++at;
        if (at < into.indices.GetSize() && into.indices[at] == index) continue;
        into.indices.InsertAt(at, index);
        into.distances.InsertAt(at, from.distances[k]);
      }
      // The next record moves into place j, so j is not advanced.
      records.RemoveAt(j);
    }
  }
}

// Intersects the exploded pieces pair by pair, keeps the real crossings inside the region, and
// turns their distances along the polyline into sorted split parameters.
void CollectSelfCrossingParams(TLineTool& tool, AcDbPolyline* polyline, const AcDbVoidPtrArray& pieces,
                               TArray<PlPtInfo>& records, TArray<double>& params) {
  const int n = pieces.length();
  auto record = [&](const AcGePoint3d& p, int a, int b) {
    PlPtInfo info;
    info.point = p;
    for (int index : {a, b}) {
      if (index < 0) continue;
      info.indices.Add(index);
      info.distances.Add(DistanceAlongPolyline(tool, polyline, index, p, pieces));
    }
    if (info.indices.GetSize() == 2 && info.indices[0] > info.indices[1]) {
      std::swap(info.indices[0], info.indices[1]);
      std::swap(info.distances[0], info.distances[1]);
    }
    records.Add(info);
  };
  double total = 0;
  for (void* p : pieces) total += CurveLength(static_cast<AcDbCurve*>(p));
  AcGePoint3d first;
  polyline->getStartPoint(first);
  // Distances are sums over many pieces, so their tolerance grows with the total length as well as
  // with the coordinates.
  const double tol = std::max(AcGeContext::gTol.equalPoint() * (1 + total), TolAt(first).equalPoint());
  for (int i = 0; i < n; ++i) {
    auto* a = static_cast<AcDbCurve*>(pieces[i]);
    for (int k = i + 1; k < n; ++k) {
      auto* b = static_cast<AcDbCurve*>(pieces[k]);
      AcGePoint3dArray hits;
      if (acdbIntersectWith(a, b, AcDb::kOnBothOperands, hits) != Acad::eOk) continue;
      for (const AcGePoint3d& p : hits) {
        if (PointInRegion(p, tool.m_regionPolygon) != 3) continue;
        // Two pieces meeting at one place of the polyline (the vertex they
        // share, the closing vertex included) are no crossing: the
        // polyline passes there once.
        const double da = DistanceAlongPolyline(tool, polyline, i, p, pieces);
        const double db = DistanceAlongPolyline(tool, polyline, k, p, pieces);
        const double apart = std::fabs(da - db);
        // In a closed square with sides of 10, pieces 0 and 1 meet at 10 and 10, which is 0 apart;
        // pieces 0 and 3 meet at 0 and 40, the whole length apart. Both are skipped. A true
        // crossing lies at two distances that differ otherwise.
        if (apart <= tol || (polyline->isClosed() && std::fabs(apart - total) <= tol)) continue;
        record(p, i, k);
      }
    }
  }
  MergeCoincidentCrossings(tool, records);
  std::vector<double> distances;
  for (const PlPtInfo& r : records)
    for (double d : r.distances) distances.push_back(d);
  // Sorted because std::unique below drops equal neighbours and no others.
  std::stable_sort(distances.begin(), distances.end());
  // An open polyline ends its last piece at its end; a closed one opens at
  // its first cut, and its closing vertex is no cut.
  if (!polyline->isClosed()) distances.push_back(total);
  // A crossing at a vertex comes from both pieces that share it: one cut.
  distances.erase(std::unique(distances.begin(), distances.end(),
                              [tol](double x, double y) { return std::fabs(x - y) <= tol; }),
                  distances.end());
  for (double d : distances) {
    double param = 0;
    if (polyline->getParamAtDist(d, param) == Acad::eOk) params.Add(param);
  }
}

// The answer comes from the records, not from params: an open polyline of two or more pieces gets
// its end as a parameter even when it crosses itself nowhere.
bool FindSelfCrossingParams(TLineTool& tool, AcDbEntity* curve, TArray<double>& params) {
  auto* polyline = AcDbPolyline::cast(curve);
  if (!polyline) return false;
  AcDbVoidPtrArray pieces;
  if (polyline->explode(pieces) != Acad::eOk) return false;
  TArray<PlPtInfo> records;
  if (pieces.length() >= 2) CollectSelfCrossingParams(tool, polyline, pieces, records, params);
  ReleaseEntSet(pieces);
  return !records.IsEmpty();
}

void SplitSelfCrossingPolylines(TLineTool& tool, AcDbObjectIdArray& ids) {
  for (int i = 0; i < ids.length();) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, ids[i], AcDb::kForWrite) != Acad::eOk) {
      ++i;
      continue;
    }
    TArray<double> params;
    if (!FindSelfCrossingParams(tool, entity, params)) {
      entity->close();
      ++i;
      continue;
    }
    auto* polyline = AcDbPolyline::cast(entity);
    AcGeDoubleArray cuts;
    for (double p : params) cuts.append(p);
    AcDbVoidPtrArray pieces;
    polyline->getSplitCurves(cuts, pieces);
    // A split into one piece cuts nothing: keeping the polyline also keeps
    // the walk from taking the same curve again and again.
    if (pieces.length() < 2) {
      ReleaseEntSet(pieces);
      entity->close();
      ++i;
      continue;
    }
    AcDbObjectIdArray made = AppendPieces(tool, pieces, entity);
    // With no piece in the drawing the original must stay, or the curve would be lost.
    if (made.isEmpty()) {
      entity->close();
      ++i;
      continue;
    }
    // The next id moves into place i, so i stays. The new pieces join the end of the list and are
    // examined in their turn.
    ids.removeAt(i);
    ids.append(made);
    entity->erase();
    entity->close();
  }
}

// Cuts lines, arcs and polylines; other curves give false. The curve must be open for write and
// stays open, erased after a cut, for the caller to close.
bool BreakCurveAtPoint(TLineTool& tool, const AcGePoint3d& point, AcDbEntity*& curve, AcDbObjectIdArray& newIds,
                       int& replaced) {
  replaced = 0;
  if (AcDb2dPolyline::cast(curve)) {
    // Cut as the lightweight polyline that takes over its id (and stays,
    // cut or not); a spline-fit one has no such twin and is left whole.
    auto* twin = new AcDbPolyline();
    AcDbEntity* old = curve;
    if (twin->convertFrom(old, true) != Acad::eOk) {
      delete twin;
      return false;
    }
    // The caller's pointer moves to the twin, because the caller goes on to use and close what it
    // points to. This holds even when no cut follows.
    curve = twin;
    replaced = 1;
  }
  auto* c = AcDbCurve::cast(curve);
  if (!c || !(AcDbLine::cast(c) || AcDbArc::cast(c) || AcDbPolyline::cast(c))) return false;
  AcGePoint3d start, end;
  if (c->getStartPoint(start) != Acad::eOk || c->getEndPoint(end) != Acad::eOk) return false;
  // Pieces of an earlier cut still meet at the cut point. Refusing a curve's ends avoids empty
  // pieces and also lets BreakMutualCrossings come to an end.
  if (Same(point, start) || Same(point, end)) return false;
  AcGePoint3dArray cuts;
  // Lines and arcs list their start too, polylines do not: for a cut at 4 on a length of 10 the
  // points lie at 0, 4, 10 or at 4, 10.
  if (!AcDbPolyline::cast(c)) cuts.append(start);
  cuts.append(point);
  cuts.append(end);
  AcDbVoidPtrArray pieces;
  if (c->getSplitCurves(cuts, pieces) != Acad::eOk || pieces.length() < 2) {
    ReleaseEntSet(pieces);
    return false;
  }
  newIds = AppendPieces(tool, pieces, curve);
  if (newIds.isEmpty()) return false;
  c->erase();
  return true;
}

// Cuts both curves at the first crossing in the region where at least one of them can be cut, and
// puts the pieces in ids in place of the curve. False when nothing was cut.
bool BreakPairAtCrossing(TLineTool& tool, AcDbObjectId& first, AcDbObjectId& second, AcDbObjectIdArray& ids) {
  AcDbEntity* f = nullptr;
  AcDbEntity* g = nullptr;
  if (acdbOpenObject(f, first, AcDb::kForWrite) != Acad::eOk) return false;
  if (acdbOpenObject(g, second, AcDb::kForWrite) != Acad::eOk) {
    f->close();
    return false;
  }
  AcGePoint3dArray points;
  acdbIntersectWith(f, g, AcDb::kOnBothOperands, points);
  bool cut = false;
  for (const AcGePoint3d& p : points) {
    if (PointInRegion(p, tool.m_regionPolygon) != 3) continue;
    // Each curve is tried on its own: where one ends on the middle of the other, just the other is
    // cut. The pairs hold the addresses of f and g, so that a twin put in place of a curve is what
    // gets closed below.
    for (auto [entity, id] : {std::pair{&f, first}, std::pair{&g, second}}) {
      AcDbObjectIdArray pieces;
      int replaced = 0;
      if (!BreakCurveAtPoint(tool, p, *entity, pieces, replaced)) continue;
      int at = 0;
      if (ids.find(id, at)) ids.removeAt(at);
      ids.append(pieces);
      cut = true;
    }
    // A cut curve is erased, so the remaining points no longer apply to it; its pieces are in ids
    // and meet those crossings in a later pass.
    if (cut) break;
  }
  f->close();
  g->close();
  return cut;
}

// Uses up the list: a head that cuts with no other curve is dropped, and after a cut the search
// starts again. Crossing lines A and B become A1, A2, B1, B2, which then drop out one by one
// because they meet at their ends.
bool BreakMutualCrossings(TLineTool& tool, AcDbObjectIdArray& ids) {
  if (ids.length() < 2) return false;
  bool any = false;
  while (!ids.isEmpty()) {
    AcDbObjectId head = ids[0];
    bool cut = false;
    for (int j = 1; j < ids.length() && !cut; ++j) {
      // Head and other are copies, since the call takes ids by reference and also edits the list
      // they came from.
      AcDbObjectId other = ids[j];
      cut = BreakPairAtCrossing(tool, head, other, ids);
    }
    if (cut) {
      any = true;
      continue;
    }
    ids.removeAt(0);
  }
  return any;
}

int TLineTool::BreakInRegion() {
  for (;;) {
    AcDbObjectIdArray ids;
    if (!PickBreakRegion(*this, ids)) break;
    // Self-crossings come first, because the pass over pairs compares different curves and would
    // not find a polyline's crossing with itself.
    SplitSelfCrossingPolylines(*this, ids);
    if (BreakMutualCrossings(*this, ids)) acutPrintf(L"\n区域内交点已打断");
  }
  return 0;
}

void TLineBk() {
  TLineTool tool;
  tool.BreakInRegion();
}
