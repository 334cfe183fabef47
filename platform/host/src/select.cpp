// Entity picks and selection sets answered from the script, entity names,
// entity groups, coordinate systems and small host utilities.
#include <algorithm>
#include <cstdarg>
#include <cwctype>
#include <map>
#include <memory>
#include <sstream>

#include "db_internal.h"
#include "host/aced.h"
#include "host/acedads.h"
#include "host/dbents.h"
#include "host/dbpoly2d.h"
#include "host/dbsymtb.h"
#include "host/session.h"
#include "input_internal.h"
#include "win/afx.h"
#include "win/filedialog.h"
#include "win/format.h"
#include "win/wstr.h"

namespace {

// Turns scripted answers, window corners and mode strings into lists of entity ids, stores them as
// numbered selection sets, and converts between ids and the two-integer names that callers hold.
// Candidates come from the current space, a window, a point, handles or an earlier set; AddUnique
// then filters them and drops repeats, and MakeSet stores the result. The later set functions find
// that list again through FindSet, while IdOf recovers entities. One process-wide store holds the
// sets, and the session supplies prompts, keywords, the pick-first list and the user coordinate
// system. Points are answered in user coordinates but picked in world coordinates.
host::Session* S() { return host::Session::Current(); }
AcDbDatabase* Db() { return acdbHostApplicationServices()->workingDatabase(); }

// Both kinds of name share one layout: the second slot holds this tag for a set, or a database
// address for an entity. FindSet and IdOf each refuse the other kind by looking at that slot.
constexpr int64_t kSetTag = 0x53534554;  // marks selection-set names

// Keys come from a counter that only grows, so the name of a freed set finds nothing instead of
// reaching a newer set. The previous selection is a separate copy and survives the freeing of the
// set it came from.
struct SetStore {
  std::map<int64_t, std::vector<AcDbObjectId>> sets;
  int64_t next = 1;
  std::vector<AcDbObjectId> previous;
};
SetStore& Sets() {
  static SetStore store;
  return store;
}

// The pointer leads into the map. Adding other sets leaves it valid, but erasing this set ends its
// life.
std::vector<AcDbObjectId>* FindSet(const ads_name ss) {
  if (!ss || ss[1] != kSetTag) return nullptr;
  auto it = Sets().sets.find(ss[0]);
  return it == Sets().sets.end() ? nullptr : &it->second;
}

void NameOf(AcDbObjectId id, ads_name name) {
  name[0] = static_cast<int64_t>(id.value());
  name[1] = static_cast<int64_t>(reinterpret_cast<intptr_t>(id.database()));
}

// The address in the name is checked against the live databases before it is used, so a name that
// outlives its database gives a null id. The object itself is not looked up here; callers must
// still handle an id whose object is missing or erased.
AcDbObjectId IdOf(const ads_name name) {
  if (!name || name[1] == kSetTag) return AcDbObjectId();
  auto* db = reinterpret_cast<AcDbDatabase*>(static_cast<intptr_t>(name[1]));
  if (!AcDbDatabase::isLive(db)) return AcDbObjectId();
  return AcDbObjectId(db, static_cast<uint64_t>(name[0]));
}

// Entities of the current space, in drawing order.
std::vector<AcDbObjectId> SpaceEntities(AcDbDatabase* db) {
  if (!db) return {};
  auto* ms = AcDbBlockTableRecord::cast(db->objectAt(db->currentSpaceId().value()));
  return ms ? ms->entityIds() : std::vector<AcDbObjectId>();
}

// ---- filters ---------------------------------------------------------------------

DxfGroups EntityGroups(const AcDbEntity* e) {
  // The entity writes its own fields into memory as groups, and the filter is then compared with
  // those. The type name, colour and linetype are added by hand around them so that codes 0, 62
  // and 6 can be tested too.
  AcDbMemoryDxfFiler f(e->database());
  AcDbDxfGroup g;
  g.code = 0;
  g.text = host::DxfNameOf(e);
  f.writeItem(g);
  e->dxfOutFields(&f);
  f.writeInt16(62, static_cast<int16_t>(e->colorIndex()));
  f.writeString(6, e->linetype());
  return f.groups();
}

// The wanted group decides how both values are read. Strings are matched as wildcard patterns,
// points within 1e-10, and the rest as numbers, where an empty operator means equality.
bool Compare(const AcDbDxfGroup& have, const AcDbDxfGroup& want, const std::wstring& op) {
  switch (want.kind()) {
    case DxfKind::kString:
      if (op == L"!=" || op == L"/=" || op == L"<>") return !host::WcMatch(have.text, want.text);
      return host::WcMatch(have.text, want.text);
    case DxfKind::kPoint: {
      double d = have.point().distanceTo(want.point());
      return op == L"!=" || op == L"/=" || op == L"<>" ? d > 1e-10 : d <= 1e-10;
    }
    default: {
      double a = want.kind() == DxfKind::kReal ? have.real[0] : static_cast<double>(have.integer);
      double b = want.kind() == DxfKind::kReal ? want.real[0] : static_cast<double>(want.integer);
      if (op == L"*") return true;
      if (op == L"!=" || op == L"/=" || op == L"<>") return a != b;
      if (op == L"<") return a < b;
      if (op == L"<=") return a <= b;
      if (op == L">") return a > b;
      if (op == L">=") return a >= b;
      // One shared bit is enough here, while the next test needs all the wanted bits. With 6 on
      // the entity and 3 wanted, 6 & 3 is 2: this test passes, the next one fails because 2 is not
      // 3.
      if (op == L"&") return (static_cast<int64_t>(a) & static_cast<int64_t>(b)) != 0;
      if (op == L"&=") return (static_cast<int64_t>(a) & static_cast<int64_t>(b)) == static_cast<int64_t>(b);
      return a == b;
    }
  }
}

bool TestOne(const DxfGroups& have, const AcDbDxfGroup& want, const std::wstring& op) {
  for (const auto& h : have)
    if (h.code == want.code && Compare(h, want, op)) return true;
  // A name or layer absent from the entity only matches "not equal" tests.
  return op == L"!=" || op == L"/=" || op == L"<>";
}

// Evaluates filter groups from `i` until the closing operator of `until`.
bool EvalList(const DxfGroups& f, size_t& i, const DxfGroups& have, const std::wstring& until) {
  std::vector<bool> results;
  std::wstring relational;
  while (i < f.size()) {
    const auto& g = f[i++];
    if (g.code == -4) {
      std::wstring t = win::ToUpper(g.text);
      if (t == L"<AND" || t == L"<OR" || t == L"<XOR" || t == L"<NOT") {
        // The nested call advances the same index, so on return it stands just past the nested
        // list's closing operator and this loop goes on from there. Dropping the leading bracket
        // turns "<OR" into "OR", the rule the nested call combines its results by. The whole
        // nested list then counts as one result here.
        results.push_back(EvalList(f, i, have, t.substr(1)));
        continue;
      }
      if (!t.empty() && t.back() == L'>' && t.size() > 1) {
        break;  // closes this list
      }
      relational = t;
      continue;
    }
    results.push_back(TestOne(have, g, relational));
    // An operator applies to the one value group after it; without this reset it would also govern
    // the following groups.
    relational.clear();
  }
  // An empty list is false for OR and XOR but true for NOT and AND. XOR wants exactly one true
  // result, so three true ones fail, and NOT looks at the first result alone.
  if (until == L"OR") return std::any_of(results.begin(), results.end(), [](bool b) { return b; });
  if (until == L"XOR") return std::count(results.begin(), results.end(), true) == 1;
  if (until == L"NOT") return results.empty() || !results[0];
  return std::all_of(results.begin(), results.end(), [](bool b) { return b; });
}

// The id must carry a database, as it is used before any test. Erased entities are refused even
// with an empty filter, which keeps stale ids from an earlier selection out of a new set. Groups
// outside any operator must all hold.
bool PassesFilter(AcDbObjectId id, const DxfGroups& filter) {
  auto* e = AcDbEntity::cast(id.database()->objectAt(id.value()));
  if (!e || e->isErased()) return false;
  if (filter.empty()) return true;
  DxfGroups have = EntityGroups(e);
  size_t i = 0;
  return EvalList(filter, i, have, L"AND");
}

// ---- geometry of picks and windows ----------------------------------------------------

bool Extents(const AcDbEntity* e, AcDbExtents& ext) { return e->getGeomExtents(ext) == Acad::eOk && !ext.isEmpty(); }

// Windows are boxes in the current user system: entities are seen in it.
struct UcsView {
  bool world = true;
  AcGeMatrix3d toUcs;  // world to user coordinates
  // The user system is captured at construction, so a view should be built for each query and not
  // kept across a change of that system. With no session it stays the world view.
  UcsView() {
    auto* s = S();
    if (!s) return;
    const host::Document& d = s->CurrentDocument();
    AcGeVector3d z = d.ucsX.crossProduct(d.ucsY).normal();
    world = d.ucsOrigin == AcGePoint3d::kOrigin && d.ucsX == AcGeVector3d::kXAxis && d.ucsY == AcGeVector3d::kYAxis;
    const AcGeVector3d axes[3] = {d.ucsX, d.ucsY, z};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) toUcs.entry[r][c] = axes[r][c];
      // The rows are the user axes, so each row gives axis · (p − origin), with the origin's share
      // moved into the last column. With origin (10,0,0), X axis (0,1,0) and Y axis (-1,0,0), the
      // world point (10,5,0) becomes (5,0,0). This relies on unit axes at right angles.
      toUcs.entry[r][3] = -d.ucsOrigin.asVector().dotProduct(axes[r]);
    }
  }
  AcGePoint3d operator()(AcGePoint3d p) const { return world ? p : p.transformBy(toUcs); }
  // The entity's extents in the user system: of its transformed copy, or
  // the box round its world extents for kinds that cannot be transformed.
  bool extents(const AcDbEntity* e, AcDbExtents& ext) const {
    if (world) return Extents(e, ext);
    AcDbEntity* copy = nullptr;
    if (auto* p2 = AcDb2dPolyline::cast(e)) {
      // The lightweight twin is transformed in place and freed on return, so the drawing's own
      // polyline is never touched.
      std::unique_ptr<AcDbPolyline> twin(p2->lightweightCopy());
      return twin->transformBy(toUcs) == Acad::eOk && Extents(twin.get(), ext);
    }
    if (e->getTransformedCopy(toUcs, copy) == Acad::eOk) {
      std::unique_ptr<AcDbEntity> owned(copy);
      return Extents(copy, ext);
    }
    AcDbExtents w;
    if (!Extents(e, w)) return false;
    ext = AcDbExtents();
    const AcGePoint3d& a = w.minPoint();
    const AcGePoint3d& b = w.maxPoint();
    // The three bits of i choose the corner: i = 5 takes b.x, a.y and b.z. All eight are needed
    // because after a rotation any of them may be the outermost. The resulting box can be larger
    // than the entity.
    for (int i = 0; i < 8; ++i)
      ext.addPoint((*this)(AcGePoint3d(i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z)));
    return true;
  }
};

// Height is ignored, and the 1e-9 margin keeps an entity that just touches the border from being
// lost to rounding. An entity without extents is never inside.
bool InsideWindow(const AcDbEntity* e, const UcsView& view, const AcGePoint3d& lo, const AcGePoint3d& hi) {
  AcDbExtents ext;
  if (!view.extents(e, ext)) return false;
  return ext.minPoint().x >= lo.x - 1e-9 && ext.minPoint().y >= lo.y - 1e-9 && ext.maxPoint().x <= hi.x + 1e-9 &&
         ext.maxPoint().y <= hi.y + 1e-9;
}

bool SegmentHitsBox(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& lo, const AcGePoint3d& hi) {
  // Liang-Barsky clipping in the XY plane.
  double t0 = 0, t1 = 1, dx = b.x - a.x, dy = b.y - a.y;
  // Each p is the direction towards one edge and each q the distance to it from a. For a segment
  // from (-1,0.5) to (3,0.5) and a box from (0,0) to (2,1), the X edges give 0.25 and 0.75, so the
  // part between those fractions lies in the box.
  double p[4] = {-dx, dx, -dy, dy}, q[4] = {a.x - lo.x, hi.x - a.x, a.y - lo.y, hi.y - a.y};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge, so it is either wholly outside it or not limited by
    // it. Skipping here also avoids a division by zero and lets a zero-length segment work as a
    // point test.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double r = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  return true;
}

bool CrossesWindow(const AcDbEntity* e, const UcsView& view, const AcGePoint3d& lo, const AcGePoint3d& hi) {
  AcDbExtents ext;
  if (!view.extents(e, ext)) return false;
  // This cheap test on the boxes spares most far-off curves the sampling below. For anything that
  // is not a curve, overlap of the boxes is already the answer.
  if (ext.maxPoint().x < lo.x || ext.minPoint().x > hi.x || ext.maxPoint().y < lo.y || ext.minPoint().y > hi.y) return false;
  auto* c = AcDbCurve::cast(e);
  if (!c) return true;
  // A curve crosses when a piece of it lies in the window.
  double s, t;
  c->getStartParam(s);
  c->getEndParam(t);
  // The curve is followed as 256 chords of equal parameter steps, so a bend that dips into the
  // window between two samples can be missed. A curve lying wholly inside counts as crossing, as
  // its first chord is already in the box.
  const int n = 256;
  AcGePoint3d prev;
  c->getPointAtParam(s, prev);
  // Curve points come in world coordinates, while lo and hi are in the user system; each sample
  // must be converted before it is compared.
  prev = view(prev);
  for (int i = 1; i <= n; ++i) {
    AcGePoint3d p;
    c->getPointAtParam(s + (t - s) * i / n, p);
    p = view(p);
    if (SegmentHitsBox(prev, p, lo, hi)) return true;
    prev = p;
  }
  return false;
}

// Measures in the XY plane. A curve is measured to its closest point; other entities, or a curve
// where that fails, are measured to their box.
double PickDistance(const AcDbEntity* e, const AcGePoint3d& p) {
  if (auto* c = AcDbCurve::cast(e)) {
    AcGePoint3d q;
    if (c->getClosestPointTo(p, q) == Acad::eOk) return std::hypot(q.x - p.x, q.y - p.y);
  }
  AcDbExtents ext;
  if (!Extents(e, ext)) return 1e300;
  // The result is zero between the two sides and the overshoot beyond them. For a box from 0 to
  // 10, x = 13 gives 3 and x = 4 gives 0.
  double dx = std::max({ext.minPoint().x - p.x, 0.0, p.x - ext.maxPoint().x});
  double dy = std::max({ext.minPoint().y - p.y, 0.0, p.y - ext.maxPoint().y});
  return std::hypot(dx, dy);
}

// PickAt compares this value directly with a distance in drawing units; no view scale enters. It
// is 3 when there is no session or no such variable.
double PickBox() {
  auto* s = S();
  host::SysVar* v = s ? s->FindSysVar(L"PICKBOX") : nullptr;
  return v ? v->intValue : 3;
}

AcDbObjectId PickAt(AcDbDatabase* db, const AcGePoint3d& world) {
  auto ids = SpaceEntities(db);
  // Goes from the last drawn entity backwards and stops at the first within reach. Where two
  // overlap the later one wins, even if the earlier one is nearer.
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    auto* e = AcDbEntity::cast(db->objectAt(it->value()));
    if (e && PickDistance(e, world) <= PickBox()) return *it;
  }
  return AcDbObjectId();
}

AcDbObjectId ByHandle(AcDbDatabase* db, const std::wstring& token) {
  if (token.size() < 2 || token[0] != L'#' || !db) return AcDbObjectId();
  AcDbHandle h(token.c_str() + 1);
  AcDbObject* o = h.isNull() ? nullptr : db->objectAt(h.value());
  if (!o || o->isErased() || !AcDbEntity::cast(o)) return AcDbObjectId();
  return o->objectId();
}

// Accepts the corners in either order: (5,1) and (2,8) give lo (2,1) and hi (5,8). Height is set
// to zero because the window tests look only at X and Y.
void Corners(const AcGePoint3d& a, const AcGePoint3d& b, AcGePoint3d& lo, AcGePoint3d& hi) {
  lo.set(std::min(a.x, b.x), std::min(a.y, b.y), 0);
  hi.set(std::max(a.x, b.x), std::max(a.y, b.y), 0);
}

// The corners `a` and `b` in the current user system.
std::vector<AcDbObjectId> ByWindow(AcDbDatabase* db, const AcGePoint3d& a, const AcGePoint3d& b, bool crossing) {
  AcGePoint3d lo, hi;
  Corners(a, b, lo, hi);
  // Built once and shared by all entities of this query, so they are all judged in the same user
  // system.
  const UcsView view;
  std::vector<AcDbObjectId> out;
  for (const auto& id : SpaceEntities(db)) {
    auto* e = AcDbEntity::cast(db->objectAt(id.value()));
    if (e && (crossing ? CrossesWindow(e, view, lo, hi) : InsideWindow(e, view, lo, hi))) out.push_back(id);
  }
  return out;
}

std::vector<std::wstring> Tokens(const std::wstring& line) {
  std::vector<std::wstring> out;
  std::wistringstream in(line);
  std::wstring t;
  while (in >> t) out.push_back(t);
  return out;
}

int MakeSet(std::vector<AcDbObjectId> ids, ads_name ss) {
  auto& store = Sets();
  int64_t key = store.next++;
  // The copy must be made before the next line moves the list away, or the previous selection
  // would be left empty.
  store.previous = ids;
  store.sets[key] = std::move(ids);
  ss[0] = key;
  ss[1] = kSetTag;
  return RTNORM;
}

// Keeps the order in which entities were first found. The duplicate test comes first, so the
// costlier filter runs only for ids not yet in the list.
void AddUnique(std::vector<AcDbObjectId>& to, const std::vector<AcDbObjectId>& found, const DxfGroups& filter) {
  for (const auto& id : found)
    if (std::find(to.begin(), to.end(), id) == to.end() && PassesFilter(id, filter)) to.push_back(id);
}

// The script's answer of one selection round: what it adds, or nothing
// when the answer is not a selection.
std::optional<std::vector<AcDbObjectId>> Answered(AcDbDatabase* db, const std::wstring& answer) {
  auto tokens = Tokens(answer);
  if (tokens.empty()) return std::nullopt;
  std::wstring head = win::ToUpper(tokens[0]);
  if ((head == L"ALL") && tokens.size() == 1) return SpaceEntities(db);
  // The line is split at blanks, so each corner must be written without any, as in "W 0,0 10,5".
  // The corners stay in user coordinates, which is what ByWindow expects.
  if ((head == L"W" || head == L"C") && tokens.size() == 3) {
    auto a = host::ParsePointAnswer(tokens[1]);
    auto b = host::ParsePointAnswer(tokens[2]);
    if (!a || !b) return std::nullopt;
    return ByWindow(db, *a, *b, head == L"C");
  }
  if (tokens[0][0] == L'#') {
    std::vector<AcDbObjectId> out;
    for (const auto& t : tokens) {
      AcDbObjectId id = ByHandle(db, t);
      // One bad handle rejects the whole answer; the good ones before it are dropped as well.
      if (id.isNull()) return std::nullopt;
      out.push_back(id);
    }
    return out;
  }
  if (auto p = host::ParsePointAnswer(answer)) {
    AcDbObjectId id = PickAt(db, host::UcsToWorld(*p));
    // A point that hits nothing is still a valid answer that adds no entity. Returning nothing
    // here would make the caller report an invalid selection instead.
    return id.isNull() ? std::vector<AcDbObjectId>() : std::vector<AcDbObjectId>{id};
  }
  return std::nullopt;
}

}  // namespace

// ---- entity picks --------------------------------------------------------------------

int acedEntSel(const wchar_t* prompt, ads_name entity, ads_point point) {
  auto* s = S();
  AcDbDatabase* db = Db();
  if (!s || !db) return RTERROR;
  // Flags and keywords are fetched once before the loop, so each new attempt is matched against
  // the same list.
  s->TakeInitFlags();
  std::wstring keywords = s->TakeKeywords();
  for (;;) {
    auto answer = s->Prompt(prompt ? prompt : L"\n选择对象: ");
    if (!answer) return RTCAN;
    if (answer->empty()) return RTERROR;  // no pick
    if (auto k = host::MatchInitKeyword(*answer, keywords)) {
      s->SetLastInput(*k);
      return RTKWORD;
    }
    AcDbObjectId id;
    AcGePoint3d at;
    if (auto p = host::ParsePointAnswer(*answer)) {
      at = *p;
      id = PickAt(db, host::UcsToWorld(*p));
    } else {
      id = ByHandle(db, *answer);
      // A handle carries no pick point, so a curve's start point stands in for it, converted
      // because the caller receives user coordinates.
      if (auto* c = AcDbCurve::cast(id.isNull() ? nullptr : db->objectAt(id.value()))) {
        AcGePoint3d sp;
        c->getStartPoint(sp);
        at = host::WorldToUcs(sp);
      }
    }
    if (id.isNull()) {
      s->Write(L"\n未选择对象。");
      continue;
    }
    if (entity) NameOf(id, entity);
    if (point) {
      point[0] = at.x;
      point[1] = at.y;
      point[2] = at.z;
    }
    return RTNORM;
  }
}

// ---- selection sets -------------------------------------------------------------------

int acedSSGet(const wchar_t* modeIn, const void* pt1, const void* pt2, const resbuf* filterRb, ads_name ss) {
  auto* s = S();
  AcDbDatabase* db = Db();
  if (!db || !ss) return RTERROR;
  DxfGroups filter = host::GroupsFromRb(filterRb);
  std::wstring mode = modeIn ? win::ToUpper(modeIn) : L"";
  std::vector<AcDbObjectId> picked;
  // An empty result returns an error without creating a set, so the caller's name and the previous
  // selection stay as they were. The list is taken by value because MakeSet overwrites the
  // previous selection, which mode P passes in.
  auto finish = [&](std::vector<AcDbObjectId> found) {
    AddUnique(picked, found, filter);
    return picked.empty() ? RTERROR : MakeSet(picked, ss);
  };
  auto point = [](const void* p) {
    auto* a = static_cast<const double*>(p);
    return AcGePoint3d(a[0], a[1], a[2]);
  };
  if (mode == L"X" || mode == L"A" || mode == L"ALL") return finish(SpaceEntities(db));
  if ((mode == L"W" || mode == L"C") && pt1 && pt2) return finish(ByWindow(db, point(pt1), point(pt2), mode == L"C"));
  if (mode == L"I") {
    std::vector<AcDbObjectId> first = s ? s->CurrentDocument().pickFirst : std::vector<AcDbObjectId>();
    return finish(first);
  }
  if (mode == L"P") return finish(Sets().previous);
  // Only the very last entity is tried. If the filter refuses it, the call fails and does not look
  // further back.
  if (mode == L"L") {
    auto all = SpaceEntities(db);
    return finish(all.empty() ? all : std::vector<AcDbObjectId>{all.back()});
  }
  // The modes above prompt for nothing, so they can work without a session; from here on the
  // script must answer.
  if (!s) return RTERROR;
  if (!mode.empty() && mode[0] != L':' && mode != L"_") return RTERROR;
  // Interactive: one answer per round until Enter.
  bool single = mode.find(L":S") != std::wstring::npos;
  const wchar_t* prompt = L"\n选择对象: ";
  // With this mode the first point argument is really an array of prompt strings, of which the
  // first is used if it is not empty.
  if (mode.find(L":$") != std::wstring::npos && pt1) {
    auto* prompts = static_cast<const wchar_t* const*>(pt1);
    if (prompts[0] && *prompts[0]) prompt = prompts[0];
  }
  s->TakeInitFlags();
  std::wstring keywords = s->TakeKeywords();
  for (;;) {
    auto answer = s->Prompt(prompt);
    // A cancelled prompt discards all that was picked in earlier rounds; no set is made.
    if (!answer) return RTCAN;
    if (answer->empty()) break;
    if (auto k = host::MatchInitKeyword(*answer, keywords)) {
      s->SetLastInput(*k);
      return RTKWORD;
    }
    auto found = Answered(db, *answer);
    if (!found) {
      s->Write(L"\n*无效选择*");
      continue;
    }
    size_t before = picked.size();
    AddUnique(picked, *found, filter);
    // Reports only what this round added, so repeats and filtered entities are not counted.
    s->Write(win::Format(L"\n找到 %d 个", static_cast<int>(picked.size() - before)));
    // Single mode ends after the first round that leaves something selected, which may be several
    // entities if a window was given. A round that adds nothing asks again.
    if (single && !picked.empty()) break;
  }
  return picked.empty() ? RTERROR : MakeSet(picked, ss);
}

int acedSSFree(const ads_name ss) {
  if (!FindSet(ss)) return RTERROR;
  Sets().sets.erase(ss[0]);
  return RTNORM;
}

int acedSSLength(const ads_name ss, int32_t* length) {
  auto* set = FindSet(ss);
  if (!set || !length) return RTERROR;
  *length = static_cast<int32_t>(set->size());
  return RTNORM;
}

int acedSSName(const ads_name ss, int32_t index, ads_name entity) {
  auto* set = FindSet(ss);
  if (!set || index < 0 || index >= static_cast<int32_t>(set->size()) || !entity) return RTERROR;
  NameOf((*set)[index], entity);
  return RTNORM;
}

// Without a set, a new one is made, empty if the entity name is not usable, and it does not become
// the previous selection as one from MakeSet would. With a set, the list is changed in place and
// the same name is returned, even when nothing was added.
int acedSSAdd(const ads_name entity, const ads_name ss, ads_name result) {
  if (!result) return RTERROR;
  AcDbObjectId id = IdOf(entity);
  if (!ss) {
    std::vector<AcDbObjectId> ids;
    if (!id.isNull()) ids.push_back(id);
    auto& store = Sets();
    int64_t key = store.next++;
    store.sets[key] = ids;
    result[0] = key;
    result[1] = kSetTag;
    return RTNORM;
  }
  auto* set = FindSet(ss);
  if (!set) return RTERROR;
  if (!id.isNull() && std::find(set->begin(), set->end(), id) == set->end()) set->push_back(id);
  result[0] = ss[0];
  result[1] = ss[1];
  return RTNORM;
}

int acedSSDel(const ads_name entity, const ads_name ss) {
  auto* set = FindSet(ss);
  AcDbObjectId id = IdOf(entity);
  if (!set) return RTERROR;
  auto it = std::find(set->begin(), set->end(), id);
  if (it == set->end()) return RTERROR;
  // Later entities move down by one index, so a caller that deletes while walking the set by index
  // should go from the end.
  set->erase(it);
  return RTNORM;
}

int acedSSMemb(const ads_name entity, const ads_name ss) {
  auto* set = FindSet(ss);
  AcDbObjectId id = IdOf(entity);
  return set && std::find(set->begin(), set->end(), id) != set->end() ? RTNORM : RTERROR;
}

int acedSSGetFirst(resbuf** gripSet, resbuf** pickSet) {
  auto* s = S();
  if (gripSet) *gripSet = nullptr;
  if (!pickSet) return RTNORM;
  *pickSet = nullptr;
  if (!s || s->CurrentDocument().pickFirst.empty()) return RTNORM;
  resbuf* rb = acutNewRb(RTPICKS);
  ads_name name;
  // Each call stores a fresh copy of the pick-first list under a new name and makes it the
  // previous selection. The caller has both the set and the result buffer to release.
  MakeSet(s->CurrentDocument().pickFirst, name);
  rb->resval.rlname[0] = name[0];
  rb->resval.rlname[1] = name[1];
  *pickSet = rb;
  return RTNORM;
}

int acedSSSetFirst(const ads_name pickSet, const ads_name) {
  auto* s = S();
  if (!s) return RTERROR;
  auto& first = s->CurrentDocument().pickFirst;
  // Cleared before the name is checked, so a null or unknown set leaves nothing selected. A valid
  // set is copied, and later changes to it do not show here.
  first.clear();
  if (!pickSet) return RTNORM;
  auto* set = FindSet(pickSet);
  if (!set) return RTERROR;
  first = *set;
  return RTNORM;
}

// ---- entity names ---------------------------------------------------------------------

Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name entity) {
  // The output is always overwritten, with a null id on failure, so an older value does not
  // survive a failed call.
  id = IdOf(entity);
  return id.isValid() ? Acad::eOk : Acad::eInvalidInput;
}

Acad::ErrorStatus acdbGetAdsName(ads_name entity, AcDbObjectId id) {
  if (!entity || !id.isValid()) return Acad::eInvalidInput;
  NameOf(id, entity);
  return Acad::eOk;
}

resbuf* acdbEntGet(const ads_name entity) {
  AcDbObjectId id = IdOf(entity);
  if (!id.isValid()) return nullptr;
  AcDbObject* o = id.database()->objectAt(id.value());
  if (!o || o->isErased()) return nullptr;
  AcDbMemoryDxfFiler f(id.database());
  o->dxfOutFields(&f);
  DxfGroups head;
  AcDbDxfGroup g;
  g.code = 0;
  g.text = host::DxfNameOf(o);
  head.push_back(g);
  resbuf* first = acutNewRb(-1);
  NameOf(id, first->resval.rlname);
  resbuf* tail = first;
  // Walks on to the real end after each addition, because one call may hand over a chain of
  // several buffers. The list starts with the entity's own name, then type, owner and handle, then
  // its fields.
  auto link = [&](resbuf* rb) {
    tail->rbnext = rb;
    while (tail->rbnext) tail = tail->rbnext;
  };
  link(host::RbFromGroups(head));
  resbuf* owner = acutNewRb(330);
  NameOf(o->ownerId(), owner->resval.rlname);
  link(owner);
  AcDbDxfGroup hg;
  hg.code = 5;
  hg.integer = static_cast<int64_t>(id.value());
  link(host::RbFromGroups({hg}));
  // Ids among the fields come as entity names.
  for (const auto& fg : f.groups()) {
    if (fg.kind() == DxfKind::kHandle) {
      resbuf* rb = acutNewRb(fg.code);
      NameOf(AcDbObjectId(id.database(), static_cast<uint64_t>(fg.integer)), rb->resval.rlname);
      link(rb);
    } else {
      link(host::RbFromGroups({fg}));
    }
  }
  return first;
}

int acdbEntDel(const ads_name entity) {
  AcDbObjectId id = IdOf(entity);
  AcDbObject* o = nullptr;
  // Opened with erased objects allowed, since the call is a toggle: a second call on the same name
  // brings the entity back.
  if (acdbOpenAcDbObject(o, id, AcDb::kForWrite, true) != Acad::eOk) return RTERROR;
  Acad::ErrorStatus es = o->erase(!o->isErased());
  o->close();
  return es == Acad::eOk ? RTNORM : RTERROR;
}

int acdbEntLast(ads_name entity) {
  auto ids = SpaceEntities(Db());
  if (ids.empty() || !entity) return RTERROR;
  NameOf(ids.back(), entity);
  return RTNORM;
}

// ---- coordinate systems -------------------------------------------------------------------

namespace {
AcGeVector3d ArbitraryX(const AcGeVector3d& n) {
  // Near the Z axis the cross product with Z would be almost zero, so Y is used instead. For n =
  // (0,0,1) this gives (1,0,0); for n = (1,0,0) the line below gives (0,1,0). AsPolyline applies
  // the same rule and limit, so plane coordinates from both agree.
  if (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64) return AcGeVector3d::kYAxis.crossProduct(n).normal();
  return AcGeVector3d::kZAxis.crossProduct(n).normal();
}

// The normal of an entity's own system.
bool EntityNormal(const ads_name name, AcGeVector3d& n) {
  AcDbObjectId id = IdOf(name);
  if (!id.isValid()) return false;
  AcDbObject* o = id.database()->objectAt(id.value());
  n = AcGeVector3d::kZAxis;
  if (auto* c = AcDbCircle::cast(o)) n = c->normal();
  else if (auto* p = AcDbPolyline::cast(o)) n = p->normal();
  else if (auto* t = AcDbText::cast(o)) n = t->normal();
  else if (auto* r = AcDbBlockReference::cast(o)) n = r->normal();
  else if (auto* l = AcDbLine::cast(o)) (void)l;  // lines are in world coordinates
  return true;
}

bool ToWorld(const resbuf* from, AcGePoint3d& p, bool disp) {
  if (!from) return false;
  if (from->restype == RTSHORT) {
    if (from->resval.rint == 0) return true;
    // Codes 1 to 3 are all treated as the user system, and 0 leaves the point in world
    // coordinates. Other codes fail with the point unchanged.
    if (from->resval.rint >= 1 && from->resval.rint <= 3) {
      p = host::UcsToWorld(p, disp);
      return true;
    }
    return false;
  }
  AcGeVector3d n;
  if (from->restype == RT3DPOINT) n = AcGeVector3d(from->resval.rpoint[0], from->resval.rpoint[1], from->resval.rpoint[2]);
  else if (from->restype == RTENAME) {
    if (!EntityNormal(from->resval.rlname, n)) return false;
  } else {
    return false;
  }
  n = n.normal();
  if (n.isZeroLength()) return false;
  AcGeVector3d x = ArbitraryX(n), y = n.crossProduct(x).normal();
  // These systems share the world origin, so points and displacements convert alike. With n =
  // (1,0,0) the axes are x = (0,1,0) and y = (0,0,1), and (2,3,4) becomes (4,2,3).
  AcGeVector3d v = x * p.x + y * p.y + n * p.z;
  p = AcGePoint3d(v.x, v.y, v.z);
  return true;
}

bool FromWorld(const resbuf* to, AcGePoint3d& p, bool disp) {
  if (!to) return false;
  if (to->restype == RTSHORT) {
    if (to->resval.rint == 0) return true;
    if (to->resval.rint >= 1 && to->resval.rint <= 3) {
      p = host::WorldToUcs(p, disp);
      return true;
    }
    return false;
  }
  AcGeVector3d n;
  if (to->restype == RT3DPOINT) n = AcGeVector3d(to->resval.rpoint[0], to->resval.rpoint[1], to->resval.rpoint[2]);
  else if (to->restype == RTENAME) {
    if (!EntityNormal(to->resval.rlname, n)) return false;
  } else {
    return false;
  }
  n = n.normal();
  if (n.isZeroLength()) return false;
  AcGeVector3d x = ArbitraryX(n), y = n.crossProduct(x).normal();
  AcGeVector3d v = p.asVector();
  // The reverse of ToWorld by projection on the same axes: with n = (1,0,0), (4,2,3) gives back
  // (2,3,4).
  p = AcGePoint3d(v.dotProduct(x), v.dotProduct(y), v.dotProduct(n));
  return true;
}
}  // namespace

int acedTrans(const ads_point pt, const resbuf* from, const resbuf* to, int displacement, ads_point result) {
  if (!pt || !result) return RTERROR;
  AcGePoint3d p(pt[0], pt[1], pt[2]);
  // Every conversion goes through world coordinates on a local copy. The result is written only
  // after both halves succeed, and it may be the same array as the input.
  if (!ToWorld(from, p, displacement != 0) || !FromWorld(to, p, displacement != 0)) return RTERROR;
  result[0] = p.x;
  result[1] = p.y;
  result[2] = p.z;
  return RTNORM;
}

ads_real acutAngle(const ads_point p1, const ads_point p2) {
  double a = std::atan2(p2[1] - p1[1], p2[0] - p1[0]);
  // Brings the negative half of the range up by a full turn, so straight down is 3π/2 and not
  // -π/2. Height is ignored.
  return a < 0 ? a + 2 * M_PI : a;
}

ads_real acutDistance(const ads_point p1, const ads_point p2) {
  return std::sqrt((p2[0] - p1[0]) * (p2[0] - p1[0]) + (p2[1] - p1[1]) * (p2[1] - p1[1]) + (p2[2] - p1[2]) * (p2[2] - p1[2]));
}

void acutPolar(const ads_point pt, ads_real angle, ads_real dist, ads_point result) {
  result[0] = pt[0] + dist * std::cos(angle);
  result[1] = pt[1] + dist * std::sin(angle);
  result[2] = pt[2];
}


int acutWcMatch(const wchar_t* text, const wchar_t* pattern) {
  return host::WcMatch(text ? text : L"", pattern ? pattern : L"") ? RTNORM : RTERROR;
}

// ---- files ------------------------------------------------------------

int acedGetFileD(const wchar_t* title, const wchar_t* defaultName, const wchar_t* ext, int flags, resbuf* result) {
  if (!result) return RTERROR;
  bool save = (flags & 1) != 0;
  DWORD dlgFlags = OFN_HIDEREADONLY;
  // Bit 32 turns off the question about replacing an existing file, and it matters only when bit 1
  // asks for a save dialog.
  if (save && !(flags & 32)) dlgFlags |= OFN_OVERWRITEPROMPT;
  CFileDialog dlg(save ? FALSE : TRUE, ext && *ext ? ext : nullptr, defaultName, dlgFlags);
  dlg.m_ofn.lpstrTitle = title;
  if (dlg.DoModal() != IDOK) return RTCAN;
  result->restype = RTSTR;
  // The path is copied into a string that the result buffer owns, as the dialog and its text end
  // with this function. On cancel the buffer is left untouched.
  result->resval.rstring = acutNewString(dlg.GetPathName().str().c_str());
  return RTNORM;
}

