/*
 * Rebuilds the route of a laid cable as 3D points, each with a bulge, from data kept on the
 * drawing's entities. A lead polyline is cloned, reversed on request, and combined with its
 * elevation records or, when it has none, with its vertical points. A path polyline holds numbered
 * records per cable name; these are resolved to end points, split at a corner where two heights
 * meet, and then flattened into route points. Numbered data is read from 0 up to the first missing
 * number, so a gap hides whatever follows it.
 */
#include "export/cable_route.h"

#include <cmath>
#include <memory>

#include "host/acedads.h"
#include "host/adsdef.h"
#include "utility/cablelay.h"
#include "win/number_formats.h"

namespace {

struct ChangeElRecord {
  int Index = 0;
  // 0 makes a vertical step at the vertex; any other value leaves the route to slope towards the
  // next vertex.
  int BeSlope = 0;
  double NewEl = 0.0;
  double LastEl = 0.0;
};

std::vector<ChangeElRecord> ReadChangeElRecords(AcDbObjectId leadId) {
  std::vector<ChangeElRecord> records;
  for (int i = 0;; ++i) {
    CString name;
    name.Format(L"%s_%d", L"ChangeEl", i);
    TDbXDataMap map;
    if (!ReadCableMap(leadId, name, map)) break;
    ChangeElRecord r;
    map.GetAt(L"Index", r.Index);
    map.GetAt(L"BeSlope", r.BeSlope);
    map.GetAt(L"NewEl", r.NewEl);
    map.GetAt(L"LastEl", r.LastEl);
    records.push_back(r);
  }
  return records;
}

std::vector<AcGePoint3d> ReadVerticalPoints(AcDbObjectId leadId) {
  std::vector<AcGePoint3d> points;
  TDbXDataMap map;
  if (!ReadCableMap(leadId, L"CabVerPoint", map)) return points;
  for (int i = 0;; ++i) {
    CString key;
    key.Format(L"%s_%d", L"VerPoint", i);
    double xyz[3] = {0, 0, 0};
    if (!map.GetAt(key, xyz)) break;
    AcGePoint3d p(xyz[0], xyz[1], xyz[2]);
    // A point stored twice is kept once, so the route does not gain it twice.
    bool seen = false;
    for (const AcGePoint3d& q : points) seen = seen || q.isEqualTo(p);
    if (!seen) points.push_back(p);
  }
  return points;
}

// Compares x and y only, so a point straight above or below another one matches.
bool SamePlan(const AcGePoint3d& a, const AcGePoint3d& b) {
  return std::hypot(a.x - b.x, a.y - b.y) < win::kLengthTolerance;
}

AcGePoint3d Vertex(const AcDbPolyline& pl, unsigned i) {
  AcGePoint3d p;
  pl.getPointAt(i, p);
  return p;
}

double Bulge(const AcDbPolyline& pl, unsigned i) {
  double b = 0.0;
  pl.getBulgeAt(i, b);
  return b;
}

// Gives the origin when the id does not open as a polyline or the polyline has no point at that
// parameter.
AcGePoint3d PointAtParam(AcDbObjectId id, double param) {
  AcGePoint3d p(0, 0, 0);
  AcDbObjectPointer<AcDbPolyline> pl(id, AcDb::kForRead);
  if (pl.openStatus() != Acad::eOk) return p;
  AcGePoint3d at;
  if (pl->getPointAtParam(param, at) == Acad::eOk) p = at;
  return p;
}

bool IsPolyline(AcDbObjectId id) {
  AcDbObjectPointer<AcDbPolyline> pl(id, AcDb::kForRead);
  return pl.openStatus() == Acad::eOk;
}

// Sets the two points only. The bulge stays 0, so the segment is straight, and ids and cable
// number stay empty.
CablePathRecord Segment(const AcGePoint3d& from, const AcGePoint3d& to) {
  CablePathRecord r;
  r.ptStart = from;
  r.ptEnd = to;
  return r;
}

}  // namespace

// Points and bulges are parallel lists: both must grow and shrink at the same end, or every later
// bulge would belong to the wrong point.
void CableRoute::Add(const AcGePoint3d& point, double bulge, bool atFront) {
  if (atFront) {
    points.insert(points.begin(), point);
    bulges.insert(bulges.begin(), bulge);
  } else {
    points.push_back(point);
    bulges.push_back(bulge);
  }
}

void CableRoute::DropLast() {
  if (points.empty()) return;
  points.pop_back();
  bulges.pop_back();
}

void ReverseLeadPolyline(AcDbPolyline* polyline) {
  if (!polyline || !polyline->isWriteEnabled()) return;
  const unsigned n = polyline->numVerts();
  // Points and bulges are read out in full first, because the vertices are removed before they are
  // added again.
  std::vector<AcGePoint2d> points(n);
  std::vector<double> bulges(n, 0.0);
  for (unsigned i = 0; i < n; ++i) {
    polyline->getPointAt(i, points[i]);
    polyline->getBulgeAt(i, bulges[i]);
  }
  while (polyline->numVerts() > 0) polyline->removeVertexAt(polyline->numVerts() - 1);
  for (unsigned j = 0; j < n; ++j) {
    // A bulge sits on the vertex that starts its segment, so reversing shifts it by one and flips
    // its sign. With 4 vertices and bulges b0, b1, b2, the new vertices 0, 1, 2 take -b2, -b1, -b0
    // and the last takes 0.
    double bulge = 0.0;
    if (j + 1 < n) {
      bulge = bulges[n - 2 - j];
      if (std::fabs(bulge) > 1e-5) bulge = -bulge;
    }
    polyline->addVertexAt(j, points[n - 1 - j], bulge, -1.0, -1.0);
  }
}

void ReadLeadPath(AcDbObjectId leadId, CableRoute& route, bool reverse) {
  route.points.clear();
  route.bulges.clear();
  std::unique_ptr<AcDbPolyline> copy;
  {
    AcDbObjectPointer<AcDbPolyline> lead(leadId, AcDb::kForRead);
    if (lead.openStatus() != Acad::eOk) return;
    // Reversal needs a polyline it may change; the clone leaves the drawn lead as it is and allows
    // it to be closed at the end of this block.
    copy.reset(static_cast<AcDbPolyline*>(lead->clone()));
  }
  if (!copy) return;
  const std::vector<ChangeElRecord> changes = ReadChangeElRecords(leadId);
  if (reverse) ReverseLeadPolyline(copy.get());
  const unsigned n = copy->numVerts();
  if (n == 0) return;

  if (changes.empty()) {
    for (unsigned i = 0; i < n; ++i) route.Add(Vertex(*copy, i), Bulge(*copy, i));
    const AcGePoint3d start = Vertex(*copy, 0), end = Vertex(*copy, n - 1);
    // The copy may already be reversed, so a and b pick out the start and end of the lead as
    // drawn, whichever way the route runs.
    const AcGePoint3d a = reverse ? end : start;
    const AcGePoint3d b = reverse ? start : end;
    const bool arcs = copy->hasBulges();
    for (const AcGePoint3d& v : ReadVerticalPoints(leadId)) {
      // A vertical point above or below the drawn start extends the route at the end where that
      // start now lies: the front when forwards, the back when reversed. Points within 1.0 of the
      // vertex would add nothing and are skipped. Forwards, a start (0,0,0) with a vertical point
      // (0,0,3000) makes the route begin at z 3000.
      if (SamePlan(v, a) && v.distanceTo(a) > 1.0)
        route.Add(v, 0.0, !reverse);
      else if (!arcs && SamePlan(v, b) && v.distanceTo(b) > 1.0)
        route.Add(v, 0.0, reverse);
    }
    return;
  }

  const ChangeElRecord& c0 = changes.front();
  double el = c0.LastEl;
  // A change at vertex 0 gives a riser there: two points with the same plan position, first at the
  // old height, then at the new.
  if (c0.Index == 0 && std::fabs(c0.LastEl - c0.NewEl) > win::kLengthTolerance) {
    const AcGePoint3d s = Vertex(*copy, reverse ? n - 1 : 0);
    route.Add(AcGePoint3d(s.x, s.y, c0.LastEl * 1000.0), 0.0);
    route.Add(AcGePoint3d(s.x, s.y, c0.NewEl * 1000.0), 0.0);
    el = c0.NewEl;
  }
  if (n < 3) return;
  // Only inner vertices are added here. Each takes the height in force before its own record is
  // applied. Forwards, with el 3.0 and a record at vertex 2 with NewEl 3.5 and BeSlope 0, vertex 2
  // gives z 3000 and z 3500, and vertex 3 gives z 3500.
  for (unsigned i = 1; i + 1 < n; ++i) {
    AcGePoint3d v = Vertex(*copy, i);
    v.z = el * 1000.0;
    route.Add(v, 0.0, reverse);
    // Records number the vertices of the lead as drawn.
    const int index = static_cast<int>(reverse ? n - 1 - i : i);
    for (const ChangeElRecord& c : changes) {
      if (c.Index != index) continue;
      el = c.NewEl;
      if (c.BeSlope == 0) route.Add(AcGePoint3d(v.x, v.y, c.NewEl * 1000.0), 0.0, reverse);
      break;
    }
  }
}

// For the listed block names and layers the answer is the entity's first group 10 point; for other
// block references it is the centre of their extents.
AcGePoint3d GetCableEndPoint(AcDbObjectId id) {
  AcGePoint3d origin(0, 0, 0);
  if (!id.isValid()) return origin;
  ads_name name;
  if (acdbGetAdsName(name, id) != Acad::eOk) return origin;
  resbuf* groups = acdbEntGet(name);
  CString block, layer;
  AcGePoint3d at = origin;
  bool hasAt = false;
  for (const resbuf* rb = groups; rb; rb = rb->rbnext) {
    if (rb->restype == 2 && rb->resval.rstring) block = rb->resval.rstring;
    if (rb->restype == 8 && rb->resval.rstring) layer = rb->resval.rstring;
    if (rb->restype == 10 && !hasAt) {
      at = AcGePoint3d(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]);
      hasAt = true;
    }
  }
  // The strings and the point have been copied out by now, so the list can be released before the
  // branches return.
  acutRelRb(groups);
  if (block.CompareNoCase(L"$VemloSys$00000099") == 0 || block.CompareNoCase(L"$VemloSys$00000100") == 0 ||
      layer.CompareNoCase(LAY_CABLELAY_LEAD) == 0 || layer.CompareNoCase(LAY_TEL_LWIRE) == 0)
    return at;
  AcDbObjectPointer<AcDbBlockReference> ref(id, AcDb::kForRead);
  if (ref.openStatus() != Acad::eOk) return origin;
  AcDbExtents ext;
  if (ref->getGeomExtents(ext) != Acad::eOk || ext.isEmpty()) return origin;
  const AcGePoint3d lo = ext.minPoint(), hi = ext.maxPoint();
  return AcGePoint3d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
}

void ReadCablePathRecords(AcDbObjectId pathId, const CString& name, std::vector<CablePathRecord>& records) {
  if (!IsPolyline(pathId)) return;
  AcDbDatabase* db = pathId.database();
  for (int i = 0;; ++i) {
    CString mapName;
    mapName.Format(L"%s_%d", static_cast<const wchar_t*>(name), i);
    TDbXDataMap map;
    if (!ReadCableMap(pathId, mapName, map)) break;
    CablePathRecord r;
    double normal[3] = {0, 0, 1};
    if (map.GetAt(L"Path_Nor", normal)) r.pathNormal = AcGeVector3d(normal[0], normal[1], normal[2]);
    int value = 0;
    if (map.GetAt(L"LType", value)) r.lineType = static_cast<int16_t>(value);
    value = 0;
    if (map.GetAt(L"CellRcord", value)) r.cellRecord = static_cast<int16_t>(value);
    value = 0;
    if (map.GetAt(L"LeadSign", value)) r.leadSign = static_cast<int16_t>(value);
    value = 0;
    if (map.GetAt(L"MultiSign", value)) r.multiSign = static_cast<int16_t>(value);
    CString cableNo;
    map.GetAt(L"Cab_No", cableNo);
    // The array starts zeroed, so copying at most 254 characters keeps a terminator.
    wcsncpy(r.cableNo, cableNo, 254);  // longer numbers are cut; nothing reads them
    double portS = 0, portE = 0;
    map.GetAt(L"Port_S", portS);
    map.GetAt(L"Port_E", portE);
    r.mainId = GetMapObjectId(map, L"CabMainId", db);
    r.subId = GetMapObjectId(map, L"CabSubId", db);
    map.GetAt(L"Bugle", r.bulge);
    if (r.leadSign != 1) {
      r.ptStart = PointAtParam(r.mainId, portS);
      r.ptEnd = PointAtParam(r.subId, portE);
    }

    if (r.leadSign == 1) {
      // The horizontal run lies at the lower height and the vertical piece stands at the higher
      // end. For (0,0,0) and (1000,0,3000) the corner is (1000,0,0). At equal heights the vertical
      // piece is left out.
      const AcGePoint3d p = GetCableEndPoint(r.mainId), q = GetCableEndPoint(r.subId);
      const AcGePoint3d& h = q.z > p.z ? q : p;
      const AcGePoint3d& l = q.z > p.z ? p : q;
      const AcGePoint3d corner(h.x, h.y, l.z);
      records.push_back(Segment(l, corner));
      if (std::fabs(h.z - l.z) > win::kLengthTolerance) records.push_back(Segment(h, corner));
    } else if (r.multiSign == 1) {
      // Here the run lies at the higher height and the vertical piece stands at the lower end: the
      // same two points give the corner (0,0,3000).
      const AcGePoint3d& h = r.ptEnd.z > r.ptStart.z ? r.ptEnd : r.ptStart;
      const AcGePoint3d& l = r.ptEnd.z > r.ptStart.z ? r.ptStart : r.ptEnd;
      const AcGePoint3d corner(l.x, l.y, h.z);
      records.push_back(Segment(h, corner));
      if (std::fabs(h.z - l.z) > win::kLengthTolerance) records.push_back(Segment(l, corner));
    } else {
      records.push_back(r);
    }
  }
}

// N records give N + 1 points; the closing 0.0 keeps the bulges as long as the points.
void CablePathPoints(const std::vector<CablePathRecord>& records, CableRoute& route) {
  if (records.empty()) return;
  for (const CablePathRecord& r : records) route.Add(r.ptStart, r.bulge);
  route.Add(records.back().ptEnd, 0.0);
}
