// The host's own commands that modules send through acedCommandS and that a
// script may type: QSAVE, SAVEAS, PEDIT (joining curves into polylines) and
// UCS (the user coordinate system by three world points, or the world).
#include <cstdarg>
#include <deque>
#include <memory>
#include <optional>

#include "db_internal.h"
#include "host/aced.h"
#include "host/acedads.h"
#include "host/dbents.h"
#include "host/dbpoly2d.h"
#include "host/dbsymtb.h"
#include "host/session.h"
#include "input_internal.h"
#include "win/wstr.h"

namespace {

// One answer to a command: from the module's list or typed in the script.
struct Answer {
  // Tells which of the fields below is meaningful. A number typed in the script fills both text
  // and real and has the kind kReal.
  enum Kind { kNone, kText, kReal, kSet, kEntity, kPoint } kind = kNone;
  std::wstring text;
  double real = 0;
  ads_name name = {0, 0};
  ads_point point = {0, 0, 0};
};

// Gives the commands one way to ask, whatever the source. A null list means the script; any other
// list, even one that ends at once, means that only its own entries are used.
class Answers {
 public:
  explicit Answers(const resbuf* list) : fromScript_(list == nullptr) {
    // The values are copied, so the list is needed only during construction and stays with the
    // caller.
    for (const resbuf* rb = list; rb && rb->restype != RTNONE; rb = rb->rbnext) {
      Answer a;
      switch (rb->restype) {
        case RTSTR: a.kind = Answer::kText; a.text = rb->resval.rstring ? rb->resval.rstring : L""; break;
        case RTREAL: a.kind = Answer::kReal; a.real = rb->resval.rreal; break;
        // All numeric types become kReal, so a command has one kind to test.
        case RTSHORT: a.kind = Answer::kReal; a.real = rb->resval.rint; break;
        case RTLONG: a.kind = Answer::kReal; a.real = rb->resval.rlong; break;
        case RTPICKS: a.kind = Answer::kSet; a.name[0] = rb->resval.rlname[0]; a.name[1] = rb->resval.rlname[1]; break;
        case RTENAME: a.kind = Answer::kEntity; a.name[0] = rb->resval.rlname[0]; a.name[1] = rb->resval.rlname[1]; break;
        case RTPOINT:
        case RT3DPOINT:
          a.kind = Answer::kPoint;
          for (int i = 0; i < 3; ++i) a.point[i] = rb->resval.rpoint[i];
          break;
        // This continues the loop, not the switch: a type without a case adds no answer, and the
        // ones after it move up.
        default: continue;
      }
      queue_.push_back(a);
    }
  }
  bool fromScript() const { return fromScript_; }
  bool empty() const { return queue_.empty(); }
  // The next answer; from the script, the prompt is shown and a line read.
  std::optional<Answer> next(const wchar_t* prompt) {
    if (!fromScript_) {
      // An exhausted list is reported like a cancelled prompt. Commands take it as cancel or as
      // the end of their input.
      if (queue_.empty()) return std::nullopt;
      Answer a = queue_.front();
      queue_.pop_front();
      return a;
    }
    auto* s = host::Session::Current();
    auto line = s ? s->Prompt(prompt) : std::nullopt;
    if (!line) return std::nullopt;
    Answer a;
    a.kind = Answer::kText;
    a.text = *line;
    wchar_t* end = nullptr;
    double v = std::wcstod(line->c_str(), &end);
    // Only a line that is a number from end to end becomes kReal: "2.5" does, but "2.5,3" stays
    // text so that it can be parsed as a point. An empty line stays text as well, which is how the
    // commands recognize Enter.
    if (!line->empty() && end && !*end) {
      a.kind = Answer::kReal;
      a.real = v;
    }
    return a;
  }

 private:
  bool fromScript_;
  std::deque<Answer> queue_;
};

AcDbDatabase* Db() { return acdbHostApplicationServices()->workingDatabase(); }

// Asks nothing; the parameter is there to fit the signature in the command table.
int QSave(Answers&) {
  AcDbDatabase* db = Db();
  if (!db) return RTERROR;
  const wchar_t* name = nullptr;
  db->getFilename(name);
  if (db->saveAs(name) == Acad::eOk) return RTNORM;
  acutPrintf(L"\n无法保存图形 %s。", name && *name ? name : L"(未命名)");
  return RTERROR;
}

int SaveAs(Answers& answers) {
  AcDbDatabase* db = Db();
  if (!db) return RTERROR;
  auto a = answers.next(L"\n文件名: ");
  if (!a || a->kind != Answer::kText || a->text.empty()) return RTCAN;
  if (db->saveAs(a->text.c_str()) != Acad::eOk) {
    acutPrintf(L"\n无法保存图形 %s。", a->text.c_str());
    return RTERROR;
  }
  // The document takes the new name only after a successful save, so a failure leaves the old one
  // in place.
  if (auto* s = host::Session::Current()) s->CurrentDocument().fileName = a->text;
  return RTNORM;
}

// ---- UCS ---------------------------------------------------------------------------------

// Origin, a point on the X axis and one in the XY plane, all in world
// terms; Enter or W at the origin returns to the world system.
int Ucs(Answers& answers) {
  // The coordinate system is kept in the current document, so a session is needed even when the
  // answers come from a list.
  auto* s = host::Session::Current();
  if (!s) return RTERROR;
  host::Document& d = s->CurrentDocument();
  // Accepts a point value or text with coordinates. A lone number arrives as kReal and gives no
  // point.
  auto point = [&](const wchar_t* prompt) -> std::optional<AcGePoint3d> {
    auto a = answers.next(prompt);
    if (!a) return std::nullopt;
    if (a->kind == Answer::kPoint) return AcGePoint3d(a->point[0], a->point[1], a->point[2]);
    if (a->kind == Answer::kText) return host::ParsePointAnswer(a->text);
    return std::nullopt;
  };
  auto first = answers.next(L"\n指定 UCS 的原点或 [世界(W)] <世界>: ");
  if (!first) return RTCAN;
  if (first->kind == Answer::kText && (first->text.empty() || win::CompareNoCase(first->text, L"W") == 0)) {
    d.ucsOrigin = AcGePoint3d::kOrigin;
    d.ucsX = AcGeVector3d::kXAxis;
    d.ucsY = AcGeVector3d::kYAxis;
    return RTNORM;
  }
  std::optional<AcGePoint3d> origin;
  if (first->kind == Answer::kPoint) origin = AcGePoint3d(first->point[0], first->point[1], first->point[2]);
  else if (first->kind == Answer::kText) origin = host::ParsePointAnswer(first->text);
  if (!origin) return RTERROR;
  auto onX = point(L"\n指定 X 轴上的点: ");
  // Asked only if the X point was given, so a cancel does not use up another answer.
  auto inPlane = onX ? point(L"\n指定 XY 平面上的点: ") : std::nullopt;
  if (!onX || !inPlane) return RTCAN;
  AcGeVector3d x = *onX - *origin, y = *inPlane - *origin;
  AcGeVector3d z = x.crossProduct(y);
  // x is zero when the X point equals the origin, z when the three points lie on one line. Both
  // are refused before anything is normalized or stored, so the old system survives a bad answer.
  if (x.isZeroLength() || z.isZeroLength()) {
    acutPrintf(L"\n无效的坐标系。");
    return RTERROR;
  }
  x = x.normal();
  d.ucsOrigin = *origin;
  d.ucsX = x;
  // The third point only chooses the side; the Y axis is rebuilt at right angles to X. With the
  // origin at 0, X through (2,0,0) and (1,3,0) in the plane, z is (0,0,6) and Y becomes (0,1,0).
  // WorldToUcs relies on these axes being unit length and perpendicular.
  d.ucsY = z.normal().crossProduct(x).normal();
  return RTNORM;
}

// ---- PEDIT ------------------------------------------------------------------------------

// Entities named by one answer (a selection set or an entity name, or in a
// script a selection answer).
std::vector<AcDbObjectId> Picked(const Answer& a) {
  // Names that do not resolve to an object are skipped, so the result may be shorter than the
  // selection or empty.
  std::vector<AcDbObjectId> out;
  if (a.kind == Answer::kSet) {
    int32_t n = 0;
    acedSSLength(a.name, &n);
    for (int32_t i = 0; i < n; ++i) {
      ads_name e;
      AcDbObjectId id;
      if (acedSSName(a.name, i, e) == RTNORM && acdbGetObjectId(id, e) == Acad::eOk) out.push_back(id);
    }
  } else if (a.kind == Answer::kEntity) {
    AcDbObjectId id;
    if (acdbGetObjectId(id, a.name) == Acad::eOk) out.push_back(id);
  } else if (a.kind == Answer::kText && !a.text.empty() && a.text[0] == L'#') {
    AcDbDatabase* db = Db();
    for (size_t i = 0; i < a.text.size();) {
      size_t e = a.text.find(L' ', i);
      if (e == std::wstring::npos) e = a.text.size();
      std::wstring t = a.text.substr(i, e - i);
      AcDbObject* o = t.size() > 1 ? db->objectAt(AcDbHandle(t.c_str() + 1).value()) : nullptr;
      if (o && !o->isErased()) out.push_back(o->objectId());
      i = e + 1;
    }
  }
  return out;
}

// A layer or table that cannot be opened counts as not locked. What was opened is closed again
// before returning.
bool LayerLocked(AcDbDatabase* db, const wchar_t* layer) {
  AcDbLayerTable* t = nullptr;
  bool locked = false;
  if (db->getLayerTable(t) == Acad::eOk) {
    AcDbLayerTableRecord* r = nullptr;
    if (t->getAt(layer, r, AcDb::kForRead) == Acad::eOk) {
      locked = r->isLocked();
      r->close();
    }
    t->close();
  }
  return locked;
}

// A line or an arc as a one-segment polyline in its plane.
AcDbPolyline* AsPolyline(const AcDbCurve* c) {
  // The new polyline belongs to the caller until it is appended to a block.
  auto* pl = new AcDbPolyline();
  pl->setPropertiesFrom(c);
  AcGePoint3d s, e;
  c->getStartPoint(s);
  c->getEndPoint(e);
  double bulge = 0;
  if (auto* arc = AcDbArc::cast(c)) {
    pl->setNormal(arc->normal());
    // The bulge is the tangent of a quarter of the included angle: a half circle gives tan(pi/4) =
    // 1. A line keeps 0.
    bulge = std::tan(arc->totalAngle() / 4);
  }
  // Vertices in the polyline's plane (its elevation from the start point).
  AcGeVector3d n = pl->normal();
  // Derives the X axis of the polyline's plane from its normal. Near world Z the product with Z
  // would shrink to nothing, so Y is used there. For the normal (0,0,1) this gives X (1,0,0) and Y
  // (0,1,0), so the plane coordinates equal the world ones.
  AcGeVector3d x = (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64) ? AcGeVector3d::kYAxis.crossProduct(n).normal()
                                                                           : AcGeVector3d::kZAxis.crossProduct(n).normal();
  AcGeVector3d y = n.crossProduct(x).normal();
  pl->setElevation(s.asVector().dotProduct(n));
  // A bulge belongs to the segment that starts at its vertex, so it goes on the first of the two.
  pl->addVertexAt(0, AcGePoint2d(s.asVector().dotProduct(x), s.asVector().dotProduct(y)), bulge);
  pl->addVertexAt(1, AcGePoint2d(e.asVector().dotProduct(x), e.asVector().dotProduct(y)));
  return pl;
}

// Where a segment ending at a1 (from a0) and one starting at b0 (to b1),
// ends apart by at most `fuzz`, are joined without turning either: two
// straight ones where their lines meet (on one line, at a1), a straight one
// at the end of an arc on its line. None when a straight segment must
// bridge the gap.
std::optional<AcGePoint2d> MeetingPoint(const AcGePoint2d& a0, const AcGePoint2d& a1, bool aStraight,
                                        const AcGePoint2d& b0, const AcGePoint2d& b1, bool bStraight, double fuzz) {
  const double eps = 1e-9 * (1 + std::fabs(a1.x) + std::fabs(a1.y) + a0.distanceTo(a1) + b0.distanceTo(b1));
  // Distance of q from the line through p and r (infinite when p is r).
  auto offLine = [](const AcGePoint2d& p, const AcGePoint2d& r, const AcGePoint2d& q) {
    const double dx = r.x - p.x, dy = r.y - p.y, l = std::hypot(dx, dy);
    return l > 0 ? std::fabs(dx * (q.y - p.y) - dy * (q.x - p.x)) / l : HUGE_VAL;
  };
  if (a1.distanceTo(b0) <= eps) return a1;
  if (aStraight && bStraight) {
    const double rx = a1.x - a0.x, ry = a1.y - a0.y, sx = b1.x - b0.x, sy = b1.y - b0.y;
    const double den = rx * sy - ry * sx, scale = std::hypot(rx, ry) * std::hypot(sx, sy);
    if (scale <= 0) return std::nullopt;
    if (std::fabs(den) <= 1e-12 * scale) {  // parallel: on one line, or beside each other
      if (offLine(a0, a1, b0) > eps) return std::nullopt;
      return a1;
    }
    const double t = ((b0.x - a0.x) * sy - (b0.y - a0.y) * sx) / den;
    const AcGePoint2d meet(a0.x + t * rx, a0.y + t * ry);
    if (meet.distanceTo(a1) > fuzz || meet.distanceTo(b0) > fuzz) return std::nullopt;
    return meet;
  }
  if (aStraight && offLine(a0, a1, b0) <= eps) return b0;
  if (bStraight && offLine(b0, b1, a1) <= eps) return a1;
  return std::nullopt;
}

// Appends b to a when an end of b meets an end of a within `fuzz`.
bool JoinInto(AcDbPolyline* a, AcDbPolyline* b, double fuzz) {
  if (a->isClosed() || b->isClosed() || a->numVerts() < 2 || b->numVerts() < 2) return false;
  if (!a->normal().isEqualTo(b->normal()) || std::fabs(a->elevation() - b->elevation()) > 1e-9) return false;
  auto vertices = [](const AcDbPolyline* p) {
    std::vector<AcDbPolyline::Vertex> v(p->numVerts());
    for (unsigned i = 0; i < p->numVerts(); ++i) {
      p->getPointAt(i, v[i].pt);
      p->getBulgeAt(i, v[i].bulge);
      p->getWidthsAt(i, v[i].startWidth, v[i].endWidth);
    }
    return v;
  };
  auto reverse = [](std::vector<AcDbPolyline::Vertex> v) {
    std::vector<AcDbPolyline::Vertex> r(v.rbegin(), v.rend());
    // Bulges and widths belong to the segment that starts at a vertex.
    for (size_t i = 0; i + 1 < r.size(); ++i) {
      const auto& seg = v[v.size() - 2 - i];
      r[i].bulge = -seg.bulge;
      r[i].startWidth = seg.endWidth;
      r[i].endWidth = seg.startWidth;
    }
    r.back().bulge = 0;
    return r;
  };
  auto va = vertices(a), vb = vertices(b);
  double tol = std::max(fuzz, 1e-8);
  auto near = [&](const AcGePoint2d& p, const AcGePoint2d& q) { return p.distanceTo(q) <= tol; };
  if (near(va.back().pt, vb.front().pt)) {
  } else if (near(va.back().pt, vb.back().pt)) {
    vb = reverse(vb);
  } else if (near(va.front().pt, vb.back().pt)) {
    std::swap(va, vb);
  } else if (near(va.front().pt, vb.front().pt)) {
    va = reverse(va);
  } else {
    return false;
  }
  // Where the chain's last segment (a0 to a1) and the next one (b0 to b1)
  // meet; none when they are to be bridged by a straight segment.
  auto joint = [&](const AcDbPolyline::Vertex& before, const AcDbPolyline::Vertex& last,
                   const AcDbPolyline::Vertex& next, const AcGePoint2d& b1) {
    return MeetingPoint(before.pt, last.pt, before.bulge == 0, next.pt, b1, next.bulge == 0, tol);
  };
  if (auto meet = joint(va[va.size() - 2], va.back(), vb.front(), vb[1].pt)) {
    va.back().pt = *meet;
    va.back().bulge = vb.front().bulge;
    va.back().startWidth = vb.front().startWidth;
    va.back().endWidth = vb.front().endWidth;
    va.insert(va.end(), vb.begin() + 1, vb.end());
  } else {
    va.back().bulge = 0;
    va.back().startWidth = va.back().endWidth = 0;
    va.insert(va.end(), vb.begin(), vb.end());
  }
  // Ends that meet close the polyline, in the same way.
  bool closed = va.size() > 2 && near(va.front().pt, va.back().pt);
  if (closed) {
    if (auto meet = joint(va[va.size() - 2], va.back(), va.front(), va[1].pt)) {
      va.front().pt = *meet;
      va.pop_back();
    } else {
      va.back().bulge = 0;
      va.back().startWidth = va.back().endWidth = 0;
    }
  }
  while (a->numVerts()) a->removeVertexAt(0);
  for (const auto& v : va) a->addVertexAt(a->numVerts(), v.pt, v.bulge, v.startWidth, v.endWidth);
  a->setClosed(closed);
  return true;
}

int Pedit(Answers& answers) {
  AcDbDatabase* db = Db();
  if (!db) return RTERROR;
  auto first = answers.next(L"\n选择多段线或 [多条(M)]: ");
  if (!first) return RTCAN;
  bool multiple = first->kind == Answer::kText && win::CompareNoCase(first->text, L"M") == 0;
  std::vector<AcDbObjectId> ids;
  if (multiple) {
    for (;;) {
      auto a = answers.next(L"\n选择对象: ");
      if (!a) return RTCAN;
      if (a->kind == Answer::kText && a->text.empty()) break;
      for (const auto& id : Picked(*a)) ids.push_back(id);
    }
  } else {
    ids = Picked(*first);
    if (ids.size() > 1) ids.resize(1);
  }
  // Curves that PEDIT takes; locked layers are left alone.
  std::vector<AcDbObjectId> curves;
  bool hasLinesOrArcs = false;
  for (const auto& id : ids) {
    auto* o = AcDbCurve::cast(db->objectAt(id.value()));
    if (!o || o->isErased() || LayerLocked(db, o->layer())) continue;
    if (AcDbLine::cast(o) || AcDbArc::cast(o)) hasLinesOrArcs = true;
    else if (!AcDbPolyline::cast(o) && !AcDb2dPolyline::cast(o)) continue;
    curves.push_back(id);
  }
  bool convert = false;
  if (hasLinesOrArcs) {
    auto a = answers.next(L"\n是否将直线、圆弧和样条曲线转换为多段线? [是(Y)/否(N)]? <Y> ");
    if (!a) return RTCAN;
    convert = a->kind != Answer::kText || a->text.empty() || win::CompareNoCase(a->text, L"Y") == 0;
  }
  auto* ms = AcDbBlockTableRecord::cast(db->objectAt(db->modelSpaceId().value()));
  std::vector<AcDbPolyline*> polys;
  for (const auto& id : curves) {
    auto* c = AcDbCurve::cast(db->objectAt(id.value()));
    if (auto* pl = AcDbPolyline::cast(c)) {
      polys.push_back(pl);
      continue;
    }
    if (AcDb2dPolyline::cast(c)) {
      // Edited as the lightweight polyline that takes over its id; a
      // spline-fit one is left as it is.
      auto* pl = new AcDbPolyline();
      AcDbEntity* old = c;
      DbAccess::setWriter(old, true);
      if (pl->convertFrom(old, true) != Acad::eOk) {
        DbAccess::setWriter(c, false);
        delete pl;
        continue;
      }
      DbAccess::setWriter(pl, false);
      polys.push_back(pl);
      continue;
    }
    if (!convert) continue;
    AcDbPolyline* pl = AsPolyline(c);
    AcDbBlockTableRecord* owner = AcDbBlockTableRecord::cast(db->objectAt(c->ownerId().value()));
    if (!owner) owner = ms;
    DbAccess::setWriter(owner, true);
    AcDbObjectId nid;
    if (owner->appendAcDbEntity(nid, pl) != Acad::eOk) {
      delete pl;
      DbAccess::setWriter(owner, false);
      continue;
    }
    DbAccess::setWriter(owner, false);
    pl->close();
    DbAccess::setErased(c, true);
    polys.push_back(pl);
  }
  // Options until the empty answer: J(oin) with its type and fuzz distance.
  for (;;) {
    auto a = answers.next(L"\n输入选项 [闭合(C)/打开(O)/合并(J)/宽度(W)/放弃(U)]: ");
    if (!a || (a->kind == Answer::kText && a->text.empty())) break;
    if (a->kind != Answer::kText || win::CompareNoCase(a->text, L"J") != 0) continue;
    double fuzz = 0;
    for (;;) {
      auto b = answers.next(L"\n输入模糊距离或 [合并类型(J)] <0.0>: ");
      if (!b || (b->kind == Answer::kText && b->text.empty())) break;
      if (b->kind == Answer::kReal) {
        fuzz = b->real;
        break;
      }
      if (b->kind == Answer::kText && win::CompareNoCase(b->text, L"J") == 0) {
        answers.next(L"\n输入合并类型 [延伸(E)/添加(A)/两者都(B)] <延伸>: ");
      }
    }
    bool joined = true;
    while (joined) {
      joined = false;
      for (size_t i = 0; i < polys.size() && !joined; ++i)
        for (size_t j = 0; j < polys.size() && !joined; ++j) {
          if (i == j || polys[i]->isErased() || polys[j]->isErased()) continue;
          if (JoinInto(polys[i], polys[j], fuzz)) {
            DbAccess::setErased(polys[j], true);
            joined = true;
          }
        }
    }
  }
  return RTNORM;
}

struct BuiltIn {
  const wchar_t* name;
  int (*run)(Answers&);
};
const BuiltIn kBuiltIns[] = {{L"QSAVE", QSave}, {L"SAVEAS", SaveAs}, {L"PEDIT", Pedit}, {L"UCS", Ucs}};

// Takes a copy because the prefixes are stripped from it, in whatever number and order: "._qsave"
// finds QSAVE. The result points into the static table.
const BuiltIn* FindBuiltIn(std::wstring name) {
  while (!name.empty() && (name[0] == L'.' || name[0] == L'_' || name[0] == L'-')) name.erase(0, 1);
  for (const auto& b : kBuiltIns)
    if (win::CompareNoCase(name, b.name) == 0) return &b;
  return nullptr;
}

}  // namespace

namespace host {
// True means that the name is a built-in command, not that it succeeded.
bool RunBuiltInCommand(const std::wstring& name) {
  const BuiltIn* b = FindBuiltIn(name);
  if (!b) return false;
  // The null list makes the command read its answers from the script.
  Answers answers(nullptr);
  b->run(answers);
  return true;
}
}  // namespace host

int acedCmdS(const resbuf* args) {
  // The first entry must be the command name; the rest are its answers.
  if (!args || args->restype != RTSTR || !args->resval.rstring) return RTERROR;
  const BuiltIn* b = FindBuiltIn(args->resval.rstring);
  if (!b) {
    acutPrintf(L"\n未知命令“%s”。", win::ToUpper(args->resval.rstring).c_str());
    return RTERROR;
  }
  // The answers come from the list only, never from the script.
  static const resbuf none = {nullptr, RTNONE, {}};
  // A null list would select the script, so a name without answers gets a list that ends at once.
  // The command's first question then goes unanswered.
  Answers answers(args->rbnext ? args->rbnext : &none);
  // Only a cancel is passed on; other results of the command, RTERROR included, return RTNORM.
  return b->run(answers) == RTCAN ? RTCAN : RTNORM;
}

int acedCommandS(int type, ...) {
  // Builds the list until RTNONE (or 0), then runs it.
  resbuf* head = nullptr;
  resbuf* tail = nullptr;
  va_list ap;
  va_start(ap, type);
  // Arguments come as a type followed by its value. The type decides how the value is fetched, so
  // a mismatched pair is undefined behaviour.
  for (int t = type; t != RTNONE && t != 0; t = va_arg(ap, int)) {
    resbuf* rb = acutNewRb(t);
    switch (t) {
      case RTSTR: rb->resval.rstring = acutNewString(va_arg(ap, const wchar_t*)); break;
      case RTREAL:
      case RTANG: rb->resval.rreal = va_arg(ap, double); break;
      // A short is promoted to int when passed through the ellipsis and must be fetched as int.
      case RTSHORT: rb->resval.rint = static_cast<short>(va_arg(ap, int)); break;
      case RTLONG: rb->resval.rlong = va_arg(ap, int32_t); break;
      case RTPICKS:
      case RTENAME: {
        const int64_t* n = va_arg(ap, const int64_t*);
        rb->resval.rlname[0] = n[0];
        rb->resval.rlname[1] = n[1];
        break;
      }
      case RTPOINT:
      case RT3DPOINT: {
        const double* p = va_arg(ap, const double*);
        for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = p[i];
        break;
      }
      default:
        // The size of an unknown value is not known, so reading cannot go on. This node is not
        // linked yet and is released apart from the chain.
        acutRelRb(rb);
        acutRelRb(head);
        va_end(ap);
        return RTERROR;
    }
    if (tail) tail->rbnext = rb;
    else head = rb;
    tail = rb;
  }
  va_end(ap);
  int rc = acedCmdS(head);
  // Answers has made its own copies, and acedCmdS leaves the list with its caller.
  acutRelRb(head);
  return rc;
}
