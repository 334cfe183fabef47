// Pick sets over the drawing, single picks and the gathering of appended
// entities.
#include "kernel/selection.h"

#include <algorithm>
#include <cwctype>
#include <sstream>

#include "host/dbsymtb.h"
#include "host/session.h"
#include "host/aced.h"
#include "kernel/entity.h"
#include "kernel/qrnexport.h"

namespace {
AcDbDatabase* Working() { return acdbHostApplicationServices()->workingDatabase(); }

CString DxfNameOfId(const AcDbObjectId& id) {
  AcDbObject* object = nullptr;
  if (acdbOpenAcDbObject(object, id, AcDb::kForRead) != Acad::eOk) return CString();
  CString name = object->isA()->dxfName();
  object->close();
  return name;
}

// Entities of the layouts (model space first, then paper space).
std::vector<AcDbObjectId> LayoutEntities(AcDbDatabase* db) {
  std::vector<AcDbObjectId> out;
  if (!db) return out;
  for (AcDbObjectId spaceId : {db->modelSpaceId(), db->paperSpaceId()}) {
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, spaceId, AcDb::kForRead) != Acad::eOk) continue;
    for (const AcDbObjectId& id : space->entityIds()) out.push_back(id);
    space->close();
  }
  return out;
}

// Whether an entity passes the filter's DXF name (0) and layer (8) groups.
bool PassesFilter(const AcDbEntity* entity, const resbuf* filter, int kind) {
  if (kind == TPickEntSet::kQrnOnly && !TEntityBase::Cast(entity)) return false;
  for (const resbuf* rb = filter; rb; rb = rb->rbnext) {
    if (rb->restype == 0 && acutWcMatch(entity->isA()->dxfName(), rb->resval.rstring) != RTNORM) return false;
    if (rb->restype == 8 && acutWcMatch(entity->layer(), rb->resval.rstring) != RTNORM) return false;
  }
  return true;
}

bool Crosses(const AcDbEntity* entity, const ads_point p1, const ads_point p2) {
  AcDbExtents e;
  if (entity->getGeomExtents(e) != Acad::eOk || e.isEmpty()) return false;
  const double x0 = std::min(p1[0], p2[0]), x1 = std::max(p1[0], p2[0]);
  const double y0 = std::min(p1[1], p2[1]), y1 = std::max(p1[1], p2[1]);
  return e.minPoint().x <= x1 && e.maxPoint().x >= x0 && e.minPoint().y <= y1 && e.maxPoint().y >= y0;
}

// Begin marks of the gatherings in progress: the database and the first
// handle that was free when each began.
struct Gathering {
  TPickEntSet* set;
  AcDbDatabase* db;
  uint64_t firstHandle;
};
std::vector<Gathering>& Gatherings() {
  static std::vector<Gathering> g;
  return g;
}
}  // namespace

bool TEntitySet::Is(const wchar_t* dxfName) const {
  CString name = DxfNameOfId(id_);
  return !name.IsEmpty() && acutWcMatch(name, dxfName) == RTNORM;
}

CString TEntitySet::GetDxfName() const { return DxfNameOfId(id_); }

TPickEntSet::~TPickEntSet() {
  if (including_) IncludeEnd();
}

void TPickEntSet::Append(const AcDbObjectId& id) {
  if (members_.insert(id).second) items_.push_back(id);
}

int TPickEntSet::Get(const wchar_t* mode, const ads_point p1, const ads_point p2, const resbuf* filter) {
  Free();
  AcDbDatabase* db = Working();
  if (!db) return RTERROR;
  const std::wstring m = mode ? mode : L"";
  const bool crossing = m == L"C" || m == L"c";
  if (!mode) return SelectEntities(L"\n选择对象<退出>: ", *this, filter);
  if (m != L"X" && m != L"x" && !(crossing && p1 && p2)) return RTERROR;
  for (const AcDbObjectId& id : LayoutEntities(db)) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    if (PassesFilter(entity, filter, kind_) && (!crossing || Crosses(entity, p1, p2))) Append(id);
    entity->close();
  }
  return items_.empty() ? RTERROR : RTNORM;
}

int TPickEntSet::Erase() {
  int erased = 0;
  for (const AcDbObjectId& id : items_) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForWrite) != Acad::eOk) continue;
    if (entity->erase() == Acad::eOk) ++erased;
    entity->close();
  }
  Free();
  return erased;
}

void TPickEntSet::IncludeBegin() {
  AcDbDatabase* db = Working();
  if (!db || including_) return;
  including_ = true;
  Gatherings().push_back({this, db, db->handseed()});
}

void TPickEntSet::IncludeEnd() {
  auto& all = Gatherings();
  auto it = std::find_if(all.begin(), all.end(), [this](const Gathering& g) { return g.set == this; });
  including_ = false;
  if (it == all.end()) return;
  const Gathering g = *it;
  all.erase(it);
  if (!AcDbDatabase::isLive(g.db)) return;
  // Handles are handed out in increasing order: what a layout holds from
  // the first free handle on was appended since IncludeBegin.
  for (const AcDbObjectId& id : LayoutEntities(g.db))
    if (id.value() >= g.firstHandle) Append(id);
}

bool TPickEntSet::GetExtend(AcGePoint3d& minPoint, AcGePoint3d& maxPoint) const {
  AcDbExtents all;
  for (const AcDbObjectId& id : items_) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    AcDbExtents e;
    if (entity->getGeomExtents(e) == Acad::eOk && !e.isEmpty()) all.addExt(e);
    entity->close();
  }
  if (all.isEmpty()) return false;
  minPoint = all.minPoint();
  maxPoint = all.maxPoint();
  return true;
}

int TPickEntSet::Transform(const AcGeMatrix3d& m) {
  int moved = 0;
  for (const AcDbObjectId& id : items_) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForWrite) != Acad::eOk) continue;
    if (entity->transformBy(m) == Acad::eOk) ++moved;
    entity->close();
  }
  return moved;
}

AcDbObjectId TPickEntSet::MakeUnnamedGroup() const {
  AcDbDatabase* db = Working();
  AcDbDictionary* groups = nullptr;
  if (!db || items_.empty() || db->getGroupDictionary(groups, AcDb::kForWrite) != Acad::eOk) return AcDbObjectId();
  auto* group = new AcDbGroup(L"", true);
  AcDbObjectId id;
  if (groups->setAt(L"*A", group, id) != Acad::eOk) {
    groups->close();
    delete group;
    return AcDbObjectId();
  }
  groups->close();
  group->setAnonymous();
  for (const AcDbObjectId& member : items_) group->append(member);
  group->close();
  return id;
}

namespace {
// A user's answer to a selection prompt: "ALL", or handles separated by
// blanks or commas.
int ReadPicks(const wchar_t* prompt, std::vector<AcDbObjectId>& ids) {
  host::Session* session = host::Session::Current();
  if (!session) return RTERROR;
  std::optional<std::wstring> answer = session->Prompt(prompt ? prompt : L"\n选择对象<退出>: ");
  if (!answer) return RTCAN;
  std::wstring text = *answer;
  std::replace(text.begin(), text.end(), L',', L' ');
  std::wistringstream in(text);
  std::wstring token;
  AcDbDatabase* db = Working();
  bool any = false;
  while (in >> token) {
    any = true;
    std::wstring upper = token;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    if (upper == L"ALL") {
      for (const AcDbObjectId& id : LayoutEntities(db)) ids.push_back(id);
      continue;
    }
    AcDbObjectId id;
    AcDbHandle handle(token.c_str());
    if (!db || handle.isNull() || db->getAcDbObjectId(id, false, handle) != Acad::eOk) continue;
    ids.push_back(id);
  }
  return any ? RTNORM : RTNONE;
}
}  // namespace

int SelectEntities(const wchar_t* prompt, TPickEntSet& set, const resbuf* filter) {
  std::vector<AcDbObjectId> ids;
  set.Free();
  int rc = ReadPicks(prompt, ids);
  if (rc != RTNORM) return rc;
  for (const AcDbObjectId& id : ids) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    if (PassesFilter(entity, filter, TPickEntSet::kAny)) set.Append(id);
    entity->close();
  }
  return set.Length() ? RTNORM : RTERROR;
}

int SelectEntity(const wchar_t* prompt, TEntitySet& entity, AcGePoint3d* pickPoint) {
  std::vector<AcDbObjectId> ids;
  int rc = ReadPicks(prompt ? prompt : L"\n选择对象<退出>: ", ids);
  if (rc != RTNORM) return rc;
  for (const AcDbObjectId& id : ids) {
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
    if (pickPoint) {
      AcDbExtents ext;
      *pickPoint = e->getGeomExtents(ext) == Acad::eOk && !ext.isEmpty() ? ext.minPoint() : AcGePoint3d();
    }
    e->close();
    entity = TEntitySet(id);
    return RTNORM;
  }
  return RTERROR;
}
