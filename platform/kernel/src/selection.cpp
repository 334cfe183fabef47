// Pick sets over the drawing, single picks and the gathering of appended
// entities.
#include "kernel/selection.h"

#include <algorithm>

#include "host/dbsymtb.h"
#include "host/acedads.h"
#include "host/aced.h"
#include "kernel/entity.h"
#include "kernel/qrnexport.h"

namespace {
AcDbDatabase* Working() { return acdbHostApplicationServices()->workingDatabase(); }

// An id that cannot be opened gives an empty name, which Is() turns down before matching, so even
// the pattern * does not accept it.
CString DxfNameOfId(const AcDbObjectId& id) {
  AcDbObject* object = nullptr;
  if (acdbOpenAcDbObject(object, id, AcDb::kForRead) != Acad::eOk) return CString();
  CString name = object->isA()->dxfName();
  object->close();
  return name;
}

// The ids of a host selection set, which is freed; kind kQrnOnly keeps
// the building entities only.
int TakeSelection(int rc, ads_name ss, int kind, std::vector<AcDbObjectId>& ids) {
  // Any other code means there is no set to read or free, so it goes straight back to the caller.
  if (rc != RTNORM) return rc;
  int32_t length = 0;
  acedSSLength(ss, &length);
  for (int32_t i = 0; i < length; ++i) {
    ads_name name;
    AcDbObjectId id;
    if (acedSSName(ss, i, name) != RTNORM || acdbGetObjectId(id, name) != Acad::eOk) continue;
    if (kind == TPickEntSet::kQrnOnly) {
      AcDbEntity* entity = nullptr;
      if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
      const bool building = TEntityBase::Cast(entity) != nullptr;
      entity->close();
      if (!building) continue;
    }
    ids.push_back(id);  // a selection set holds each entity once
  }
  acedSSFree(ss);
  // RTNORM promises at least one id. A set whose members were all filtered out or failed to open
  // reports RTERROR instead.
  return ids.empty() ? RTERROR : RTNORM;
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

// Past this many handles made during a gathering, its end walks the layouts.
constexpr uint64_t kLongestHandleWalk = 1u << 20;

// Begin marks of the gatherings in progress: the database and the first
// handle that was free when each began.
struct Gathering {
  // The address of the set is the key by which IncludeEnd finds its mark, so the set has to stay
  // in place while it gathers.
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
  // Without this a mark would stay in the list with a pointer to a destroyed set.
  if (including_) IncludeEnd();
}

// Leaves the ascending state. From here on members_ has to hold the same ids as items_, since
// Append then looks for duplicates there alone.
void TPickEntSet::IndexMembers() {
  ascending_ = false;
  members_.insert(items_.begin(), items_.end());
}

// Keeps each id once and in order of arrival. While ids arrive ascending, items_ itself can be
// searched and members_ is not filled. After 3, 7, 9, a second 7 is found by binary search and
// ignored; a 5 breaks the order, so the index is built and the items become 3, 7, 9, 5.
void TPickEntSet::Append(const AcDbObjectId& id) {
  if (ascending_) {
    if (items_.empty() || items_.back() < id) {
      items_.push_back(id);
      return;
    }
    if (std::binary_search(items_.begin(), items_.end(), id)) return;
    IndexMembers();
  }
  if (members_.insert(id).second) items_.push_back(id);
}

int TPickEntSet::Get(const wchar_t* mode, const ads_point p1, const ads_point p2, const resbuf* filter) {
  Free();
  if (!mode) return SelectEntities(nullptr, *this, filter);
  ads_name ss;
  int status = TakeSelection(acedSSGet(mode, p1, p2, filter, ss), ss, kind_, items_);
  // TakeSelection fills items_ directly in the host's order, which need not ascend. Without
  // indexing, a later Append would run a binary search over an unsorted list.
  IndexMembers();
  return status;
}

int TPickEntSet::Get(const wchar_t* mode, const wchar_t* const (&prompts)[2], const ads_point pt, const resbuf* filter) {
  Free();
  ads_name ss;
  int status = TakeSelection(acedSSGet(mode, prompts, pt, filter, ss), ss, kind_, items_);
  IndexMembers();
  return status;
}

// Mode 3 highlights, 4 removes the highlight and any other value draws. The result counts the
// entities that could be opened.
int TPickEntSet::Redraw(int mode) const {
  int reached = 0;
  for (const AcDbObjectId& id : items_) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    if (mode == 3) entity->highlight();
    else if (mode == 4) entity->unhighlight();
    else entity->draw();
    entity->close();
    ++reached;
  }
  return reached;
}

// Takes over the entities picked before the command and returns how many there are. The ids pass
// through Append, and the host's own pick is cleared afterwards even if nothing was read.
int DocGetPickFirst(TPickEntSet& set) {
  set.Free();
  resbuf* first = nullptr;
  if (acedSSGetFirst(nullptr, &first) == RTNORM && first) {
    ads_name ss = {first->resval.rlname[0], first->resval.rlname[1]};
    std::vector<AcDbObjectId> ids;
    TakeSelection(RTNORM, ss, TPickEntSet::kAny, ids);
    for (const AcDbObjectId& id : ids) set.Append(id);
  }
  if (first) acutRelRb(first);
  acedSSSetFirst(nullptr, nullptr);
  return set.Length();
}

// The set is emptied even when some entities could not be erased; the result counts only those
// that were.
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
  // A second begin during a gathering is ignored, so the first mark stands and nothing made since
  // then is missed.
  if (!db || including_) return;
  including_ = true;
  Gatherings().push_back({this, db, db->handseed()});
}

void TPickEntSet::IncludeEnd() {
  auto& all = Gatherings();
  auto it = std::find_if(all.begin(), all.end(), [this](const Gathering& g) { return g.set == this; });
  including_ = false;
  if (it == all.end()) return;
  // A copy is needed, because erasing the mark invalidates the iterator.
  const Gathering g = *it;
  all.erase(it);
  // The database may have been closed since the gathering began, and its pointer must not be used
  // then. The set keeps what it already holds.
  if (!AcDbDatabase::isLive(g.db)) return;
  // Handles are handed out in increasing order: what a layout holds from
  // the first free handle on was appended since IncludeBegin. Looking at
  // the handles handed out since costs what was made, not what the
  // drawing holds (the PKPM export gathers each of thousands of floors).
  const uint64_t end = g.db->handseed();
  // The range is half open: with a first handle of 100 and an end of 105, the handles 100 to 104
  // are looked up. A span above 1,048,576, or a seed lower than at the start, falls back to
  // walking the layouts.
  if (end < g.firstHandle || end - g.firstHandle > kLongestHandleWalk) {
    for (const AcDbObjectId& id : LayoutEntities(g.db))
      if (id.value() >= g.firstHandle) Append(id);
    return;
  }
  const AcDbObjectId spaces[] = {g.db->modelSpaceId(), g.db->paperSpaceId()};
  // Handles of both spaces can alternate, so they are sorted into two lists to keep model space
  // ahead of paper space.
  std::vector<AcDbObjectId> found[2];
  for (uint64_t h = g.firstHandle; h < end; ++h) {
    AcDbObject* o = g.db->objectAt(h);
    // Handles also go to objects that are not entities, and some are erased again. The owner test
    // below leaves out entities inside block definitions.
    if (!o || o->isErased() || !AcDbEntity::cast(o)) continue;
    const AcDbObjectId owner = o->ownerId();
    for (int i = 0; i < 2; ++i)
      if (owner == spaces[i]) found[i].push_back(o->objectId());
  }
  for (const auto& ids : found)  // model space first, as the layouts are walked
    for (const AcDbObjectId& id : ids) Append(id);
}

// Entities that do not open or have no extents are passed over. If none contributes, the result is
// false and both points keep their old values.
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

// An entity that refuses the transform stays in the set but is not counted.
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
  // The empty test comes before the dictionary is opened, so this early return has nothing to
  // close.
  if (!db || items_.empty() || db->getGroupDictionary(groups, AcDb::kForWrite) != Acad::eOk) return AcDbObjectId();
  auto* group = new AcDbGroup(L"", true);
  AcDbObjectId id;
  // The dictionary takes ownership only when setAt succeeds: before that the group must be
  // deleted, afterwards it is closed. The name *A asks the host for an anonymous one.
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

// The set is cleared before asking, so a cancelled pick leaves it empty. The :$ mode makes the
// host show the two given prompts instead of its own.
int SelectEntities(const wchar_t* prompt, TPickEntSet& set, const resbuf* filter) {
  set.Free();
  const wchar_t* prompts[2] = {prompt ? prompt : L"\n选择对象<退出>: ", L""};
  ads_name ss;
  std::vector<AcDbObjectId> ids;
  int rc = TakeSelection(acedSSGet(L":$", prompts, nullptr, filter, ss), ss, TPickEntSet::kAny, ids);
  for (const AcDbObjectId& id : ids) set.Append(id);
  return rc;
}

int SelectEntities(const wchar_t* prompt, TPickEntSet& set, const resbuf* filter, const wchar_t* keywords,
                   CString* keyword) {
  // The keywords hold for the next input call only, so they must be set right before the
  // selection.
  if (keywords) acedInitGet(0, keywords);
  int rc = SelectEntities(prompt, set, filter);
  if (rc == RTKWORD && keyword) {
    // The host keeps the typed keyword only until the next input, so it is fetched at once.
    wchar_t answer[256] = L"";
    acedGetInput(answer, 256);
    *keyword = answer;
  }
  return rc;
}

// Neither the entity nor the pick point is written unless the result is RTNORM.
int SelectEntity(const wchar_t* prompt, TEntitySet& entity, AcGePoint3d* pickPoint) {
  ads_name name;
  ads_point point = {0, 0, 0};
  int rc = acedEntSel(prompt ? prompt : L"\n选择对象<退出>: ", name, point);
  if (rc != RTNORM) return rc;
  AcDbObjectId id;
  if (acdbGetObjectId(id, name) != Acad::eOk) return RTERROR;
  entity = TEntitySet(id);
  if (pickPoint) *pickPoint = AcGePoint3d(point[0], point[1], point[2]);
  return RTNORM;
}
