#include "tools/linetype_width/linetype_width.h"

#include <cmath>
#include <cwchar>

#include "common/support.h"
#include "frame/commands.h"
#include "host/aced.h"
#include "host/acedads.h"
#include "host/adsdef.h"
#include "host/dbsymtb.h"
#include "kernel/dbconfig.h"
#include "kernel/linetype.h"
#include "kernel/selection.h"

double g_dPolyGlobalWidth = 50.0;

namespace {
AcDbDatabase* Working() { return acdbHostApplicationServices()->workingDatabase(); }

// Kinds of entity that take a global width.
const wchar_t* const kWidthKinds = L"LINE,ARC,CIRCLE,LWPOLYLINE,POLYLINE";

// A world point in the plane system of `normal` (the arbitrary axis rule
// of lightweight polylines): x and y in the plane, z its elevation.
bool ToPlane(const AcGePoint3d& world, const AcGeVector3d& normal, AcGePoint3d& plane) {
  resbuf from{}, to{};
  from.restype = RTSHORT;
  from.resval.rint = 0;
  to.restype = RT3DPOINT;
  to.resval.rpoint[0] = normal.x;
  to.resval.rpoint[1] = normal.y;
  to.resval.rpoint[2] = normal.z;
  ads_point in = {world.x, world.y, world.z}, out = {0, 0, 0};
  if (acedTrans(in, &from, &to, 0, out) != RTNORM) return false;
  plane.set(out[0], out[1], out[2]);
  return std::isfinite(plane.x) && std::isfinite(plane.y) && std::isfinite(plane.z);
}

// A new polyline of the source's properties, plane and thickness with the
// vertices and the width replaces the source, which is open for read. It
// goes to the space (or block) that holds the source. The source is made
// writable first, so that one on a locked layer is left alone and gets no
// double.
Acad::ErrorStatus ReplaceByPolyline(AcDbEntity* source, AcDbPolyline* polyline, const AcGeVector3d& normal,
                                    double elevation, double thickness, double width) {
  Acad::ErrorStatus es = source->upgradeOpen();
  if (es != Acad::eOk) {
    delete polyline;
    return es;
  }
  polyline->setPropertiesFrom(source);
  polyline->setNormal(normal);
  polyline->setElevation(elevation);
  polyline->setThickness(thickness);
  polyline->setConstantWidth(width);
  AcDbBlockTableRecord* owner = nullptr;
  es = acdbOpenObject(owner, source->blockId(), AcDb::kForWrite);
  if (es != Acad::eOk) {
    delete polyline;
    return es;
  }
  AcDbObjectId id;
  es = owner->appendAcDbEntity(id, polyline);
  owner->close();
  if (es != Acad::eOk) {
    delete polyline;
    return es;
  }
  polyline->close();
  return source->erase(true);
}
}  // namespace

bool EnsureLinetype(const wchar_t* name) {
  AcDbDatabase* db = Working();
  if (!db) return false;
  AcDbLinetypeTable* table = nullptr;
  if (db->getLinetypeTable(table, AcDb::kForRead) == Acad::eOk) {
    AcDbObjectId id;
    const bool has = table->getAt(name, id) == Acad::eOk;
    table->close();
    if (has) return true;
  }
  CString file = GetSupportFolder() + g_strLinName;
  return acdbLoadLineTypeFile(name, file, db) == Acad::eOk;
}

void TChDash() {
  TPickEntSet set;
  if (SelectEntities(L"\n请选择要变换线型的对象<退出>:", set, nullptr) != RTNORM) return;
  // The first object decides the direction of the toggle.
  const wchar_t* linetype = L"DASH";
  AcDbEntity* first = nullptr;
  if (acdbOpenObject(first, set[0].GetObjectId(), AcDb::kForRead) == Acad::eOk) {
    if (std::wcsstr(first->linetype(), L"DASH")) linetype = L"ByLayer";
    first->close();
  }
  const bool dash = std::wcscmp(linetype, L"DASH") == 0;
  if (dash && !EnsureLinetype(L"DASH")) {
    acutPrintf(L"\n加载%s失败!", g_strLinName);
    return;
  }
  bool locked = false;
  for (int i = 0; i < set.Length(); ++i) {
    AcDbEntity* entity = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(entity, set[i].GetObjectId(), AcDb::kForWrite);
    if (es == Acad::eOnLockedLayer) locked = true;
    if (es != Acad::eOk) continue;
    entity->setLinetype(linetype);
    if (dash) entity->setLinetypeScale(1.0);
    entity->close();
  }
  if (locked) acutPrintf(L"\n图元所在层已被锁定，请先解锁!");
}

bool SelectWidthEntities(AcDbObjectIdArray& ids) {
  // The kinds are sorted out after the pick, so that a pick of other
  // objects only is told apart from no pick at all.
  TPickEntSet set;
  if (SelectEntities(L"\n请指定加粗的线段<退出>:", set, nullptr) != RTNORM) return false;
  for (int i = 0; i < set.Length(); ++i)
    if (set[i].Is(kWidthKinds)) ids.push_back(set[i].GetObjectId());
  if (ids.empty()) {
    acutPrintf(L"\n未选中符合条件的实体!");
    return false;
  }
  return true;
}

Acad::ErrorStatus CircleToWidthPolyline(AcDbCircle* circle, double width) {
  const AcGeVector3d n = circle->normal();
  AcGePoint3d c;
  if (!ToPlane(circle->center(), n, c)) return Acad::eInvalidInput;
  const double r = circle->radius();
  auto* polyline = new AcDbPolyline(3);
  polyline->addVertexAt(0, AcGePoint2d(c.x + r, c.y), 1.0);
  polyline->addVertexAt(1, AcGePoint2d(c.x - r, c.y), 1.0);
  polyline->addVertexAt(2, AcGePoint2d(c.x + r, c.y), 1.0);
  return ReplaceByPolyline(circle, polyline, n, c.z, circle->thickness(), width);
}

Acad::ErrorStatus LineToWidthPolyline(AcDbLine* line, double width) {
  const AcGeVector3d n = line->normal();
  AcGePoint3d s, e;
  if (!ToPlane(line->startPoint(), n, s) || !ToPlane(line->endPoint(), n, e)) return Acad::eInvalidInput;
  // A polyline lies in one plane: a line that leaves its own plane cannot
  // become one.
  const double size = std::fmax(std::fabs(s.z), std::fabs(e.z));
  if (std::fabs(s.z - e.z) > AcGeContext::gTol.equalPoint() * (1 + size)) return Acad::eNotApplicable;
  auto* polyline = new AcDbPolyline(2);
  polyline->addVertexAt(0, AcGePoint2d(s.x, s.y), 0.0);
  polyline->addVertexAt(1, AcGePoint2d(e.x, e.y), 0.0);
  return ReplaceByPolyline(line, polyline, n, s.z, line->thickness(), width);
}

Acad::ErrorStatus ArcToWidthPolyline(AcDbArc* arc, double width) {
  const AcGeVector3d n = arc->normal();
  AcGePoint3d c;
  if (!ToPlane(arc->center(), n, c)) return Acad::eInvalidInput;
  const double r = arc->radius();
  const double a0 = arc->startAngle();
  double a1 = arc->endAngle();
  if (a0 - a1 > 1e-8) a1 += 6.283185307179586;
  auto* polyline = new AcDbPolyline(2);
  polyline->addVertexAt(0, AcGePoint2d(c.x + r * std::cos(a0), c.y + r * std::sin(a0)), std::tan((a1 - a0) / 4));
  polyline->addVertexAt(1, AcGePoint2d(c.x + r * std::cos(a1), c.y + r * std::sin(a1)), 0.0);
  return ReplaceByPolyline(arc, polyline, n, c.z, arc->thickness(), width);
}

Acad::ErrorStatus SetPolylineWidth(AcDbPolyline* polyline, double width) {
  Acad::ErrorStatus es = polyline->upgradeOpen();
  if (es == Acad::eOk) es = polyline->setConstantWidth(width);
  return es;
}

Acad::ErrorStatus Convert2dPolylineWidth(AcDb2dPolyline* polyline, double width) {
  Acad::ErrorStatus es = polyline->upgradeOpen();
  if (es != Acad::eOk) {
    polyline->close();
    return es;
  }
  auto* converted = new AcDbPolyline();
  AcDbEntity* source = polyline;
  es = converted->convertFrom(source, true);
  if (es == Acad::eOk) {
    converted->setConstantWidth(width);
    converted->close();
  } else {
    delete converted;
    polyline->close();
  }
  return es;
}

Acad::ErrorStatus ApplyWidth(const AcDbObjectId& id, double width) {
  AcDbEntity* entity = nullptr;
  Acad::ErrorStatus es = acdbOpenObject(entity, id, AcDb::kForRead);
  if (es != Acad::eOk) return es;
  // Arcs are circles to this host's classes: they are told apart first.
  if (auto* arc = AcDbArc::cast(entity)) es = ArcToWidthPolyline(arc, width);
  else if (auto* circle = AcDbCircle::cast(entity)) es = CircleToWidthPolyline(circle, width);
  else if (auto* line = AcDbLine::cast(entity)) es = LineToWidthPolyline(line, width);
  else if (auto* polyline = AcDbPolyline::cast(entity)) es = SetPolylineWidth(polyline, width);
  else if (auto* old = AcDb2dPolyline::cast(entity)) return Convert2dPolylineWidth(old, width);
  else es = Acad::eOk;
  entity->close();
  return es;
}

void TPolyGlobleWidth_OLD() {
  AcDbObjectIdArray ids;
  if (!SelectWidthEntities(ids)) return;
  acutPrintf(L"\n线段宽<%0.2lf>:", g_dPolyGlobalWidth);
  acedInitGet(RSG_NONEG, nullptr);
  const int rc = acedGetReal(nullptr, &g_dPolyGlobalWidth);
  if (rc != RTNORM && rc != RTNONE) return;
  for (const AcDbObjectId& id : ids)
    if (ApplyWidth(id, g_dPolyGlobalWidth) != Acad::eOk) acutPrintf(L"\n操作不成功!");
}
