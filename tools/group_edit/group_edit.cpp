/*
 * Runs one group command as a small state machine: TGroupEdit asks for the operation, then calls
 * Step until the state is kDone or kCancelled. Creating and dissolving each take a single step,
 * while adding and removing first pass through kPickGroup, which stores the chosen group in
 * m_idGroup for the next step to open. Between steps only ids are kept, never open objects. Which
 * groups an entity belongs to is read from its persistent reactors, and the static helpers do the
 * membership work on id arrays.
 */
#include "tools/group_edit/group_edit.h"

#include <algorithm>

#include "host/aced.h"
#include "host/acedads.h"
#include "host/dbents.h"
#include "kernel/qrnexport.h"
#include "kernel/selection.h"
#include "tools/commands.h"
#include "win/wstr.h"

namespace {
// A pick must not take up objects selected before the command.
void EmptyPickFirst() {
  TPickEntSet first;
  DocGetPickFirst(first);
  first.Free();
}

// Keeps the selection order and does not drop repeated ids; AppendNewMembers and RemoveMembers do
// that themselves.
AcDbObjectIdArray IdsOf(const TPickEntSet& set) {
  AcDbObjectIdArray ids;
  for (int i = 0; i < set.Length(); ++i) ids.push_back(set[i].GetObjectId());
  return ids;
}

bool Contains(const AcDbObjectIdArray& ids, const AcDbObjectId& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}
}  // namespace

void CGroupEditContext::PromptGroupOperation() {
  wchar_t answer[512] = L"";
  // The flag value 0 leaves empty input allowed, so Enter comes back as RTNONE and takes the
  // default N.
  acedInitGet(0, L"N A R X");
  QrnExport::InitGetBegin(0, L"N A R X");
  int rc = acedGetKword(L"\n请选择操作[创建(N)/添加(A)/移除(R)/分解(X)] <N>:", answer, 512);
  QrnExport::InitLocalMsg(0);
  if (rc == RTNONE) {
    SetOperation(kOpCreate);
    SetState(kCreate);
    return;
  }
  if (rc != RTNORM && rc != RTKWORD) {
    SetState(kCancelled);
    return;
  }
  if (_wcsicmp(answer, L"N") == 0) {
    SetOperation(kOpCreate);
    SetState(kCreate);
  } else if (_wcsicmp(answer, L"A") == 0) {
    SetOperation(kOpAdd);
    SetState(kPickGroup);
  } else if (_wcsicmp(answer, L"R") == 0) {
    SetOperation(kOpRemove);
    SetState(kPickGroup);
  } else if (_wcsicmp(answer, L"X") == 0) {
    // Dissolving skips kPickGroup, because the groups are derived from the objects selected in
    // ExplodeGroups.
    SetOperation(kOpExplode);
    SetState(kExplode);
  } else {
    SetState(kCancelled);
  }
}

void CGroupEditContext::CreateGroup() {
  EmptyPickFirst();
  TPickEntSet set;
  if (SelectEntities(L"\n选择对象<退出>: ", set, nullptr) != RTNORM) {
    SetState(kCancelled);
    return;
  }
  if (set.MakeUnnamedGroup().isNull()) {  // the group dictionary could not be had
    SetState(kCancelled);
    return;
  }
  acutPrintf(L"\n%d个对象成功编组!", set.Length());
  SetState(kDone);
}

void CGroupEditContext::PickGroup() {
  for (;;) {
    ads_name name;
    ads_point point;
    // Any result but RTNORM ends the command. An entity without a group, or one whose groups the
    // user turns down, only asks for another pick.
    if (acedEntSel(L"\n请选择编组<退出>:", name, point) != RTNORM) {
      SetState(kCancelled);
      return;
    }
    AcDbObjectId entityId, groupId;
    if (acdbGetObjectId(entityId, name) != Acad::eOk || !ConfirmGroup(entityId, groupId)) continue;
    m_idGroup = groupId;
    // Opened for read only to make sure the group can be had before the state moves on. It is
    // closed again here, as WithChosenGroup opens it anew for write.
    AcDbGroup* group = nullptr;
    if (acdbOpenObject(group, m_idGroup, AcDb::kForRead) != Acad::eOk) {
      SetState(kCancelled);
      return;
    }
    SetState(GetOperation() == kOpAdd ? kAdd : kRemove);
    group->close();
    return;
  }
}

// Runs `work` on the chosen group, open for write and highlighted for the
// span of the step; a group that cannot be opened cancels.
template <class Work>
void CGroupEditContext::WithChosenGroup(Work work) {
  AcDbGroup* group = nullptr;
  if (acdbOpenObject(group, m_idGroup, AcDb::kForWrite) != Acad::eOk) {
    SetState(kCancelled);
    return;
  }
  group->setHighlight(true);
  EmptyPickFirst();
  // An early return inside `work` leaves only the lambda, so the highlight is taken off and the
  // group closed whichever way the step ends.
  work(group);
  group->setHighlight(false);
  group->close();
}

void CGroupEditContext::AddToGroup() {
  WithChosenGroup([this](AcDbGroup* group) {
    TPickEntSet set;
    if (SelectEntities(L"\n请选择要添加到该组的对象<退出>: ", set, nullptr) != RTNORM) {
      SetState(kCancelled);
      return;
    }
    int appended = 0;
    // The number reported is that of the new members: of 5 objects picked with 2 already in the
    // group, 3 are counted. If all 5 were members, the step reports failure and cancels.
    if (AppendNewMembers(group, IdsOf(set), appended)) {
      acutPrintf(L"\n%d个对象成功添加到编组!", appended);
      SetState(kDone);
    } else {
      acutPrintf(L"\n实体添加失败!");
      SetState(kCancelled);
    }
  });
}

void CGroupEditContext::RemoveFromGroup() {
  WithChosenGroup([this](AcDbGroup* group) {
    const wchar_t* prompts[2] = {L"\n请选择要从该组移除的对象<退出>: ", L""};
    TPickEntSet collected, pass;
    int rc;
    // ":S" makes each pass a single selection and ":$" takes the prompts from the array, the first
    // for adding and the second for removing. Passes are gathered until one returns something
    // other than RTNORM.
    while ((rc = pass.Get(L":S:$", prompts, nullptr, nullptr)) == RTNORM) {
      for (int i = 0; i < pass.Length(); ++i) collected.Append(pass[i].GetObjectId());
      pass.Redraw(4);
    }
    // Esc drops everything gathered so far and leaves the group unchanged; any other end of the
    // loop, such as Enter, removes what was gathered.
    if (rc == RTCAN) {
      collected.Free();
      SetState(kCancelled);
      return;
    }
    int removed = 0;
    if (RemoveMembers(group, IdsOf(collected), removed)) {
      acutPrintf(L"\n%d个对象成功从编组移除!", removed);
      SetState(kDone);
    } else {
      acutPrintf(L"\n编组内实体移除失败!");
      SetState(kCancelled);
    }
  });
}

void CGroupEditContext::ExplodeGroups() {
  EmptyPickFirst();
  TPickEntSet set;
  if (SelectEntities(L"\n请选择要分解的编组<退出>: ", set, nullptr) != RTNORM) {
    SetState(kCancelled);
    return;
  }
  AcDbObjectIdArray groups;
  CollectSelectedGroups(IdsOf(set), groups);
  for (const AcDbObjectId& id : groups) EraseGroup(id);
  if (groups.empty()) acutPrintf(L"\n没有编组被选中!");
  else acutPrintf(L"\n%d个编组成功分解!", static_cast<int>(groups.size()));
  // Finding no wholly selected group prints its own message but still counts as a finished run,
  // not a cancelled one.
  SetState(kDone);
}

void CGroupEditContext::Step() {
  switch (GetState()) {
    case kAsk: PromptGroupOperation(); break;
    case kCreate: CreateGroup(); break;
    case kPickGroup: PickGroup(); break;
    case kAdd: AddToGroup(); break;
    case kRemove: RemoveFromGroup(); break;
    case kExplode: ExplodeGroups(); break;
    // SetState takes any int, so a value without work of its own is turned into kCancelled, which
    // ends the loop in TGroupEdit.
    default: SetState(kCancelled); break;
  }
}

int CGroupEditContext::GetEntityGroups(const AcDbObjectId& entityId, AcDbObjectIdArray& groups) {
  AcDbObject* entity = nullptr;
  // An entity that cannot be opened adds nothing; the result is then the number of groups the
  // caller already had in the array.
  if (acdbOpenAcDbObject(entity, entityId, AcDb::kForRead) != Acad::eOk) return static_cast<int>(groups.size());
  AcDbObjectIdArray reactors = entity->getPersistentReactors();
  entity->close();
  for (const AcDbObjectId& id : reactors) {
    AcDbGroup* group = nullptr;
    // A group is a persistent reactor of its members, but other objects can be too. Opening as
    // AcDbGroup fails for those, which filters them out.
    if (acdbOpenObject(group, id, AcDb::kForRead) != Acad::eOk) continue;
    group->close();
    groups.push_back(id);
  }
  return static_cast<int>(groups.size());
}

bool CGroupEditContext::ConfirmGroup(const AcDbObjectId& entityId, AcDbObjectId& groupId) {
  AcDbObjectIdArray groups;
  int count = GetEntityGroups(entityId, groups);
  if (count == 0) return false;
  if (count == 1) {
    groupId = groups[0];
    return true;
  }
  // Several groups are offered one by one, each highlighted while its question stands. Enter or Y
  // accepts it and N goes on to the next; Esc, or refusing them all, returns false, and PickGroup
  // then asks for another entity.
  for (const AcDbObjectId& id : groups) {
    AcDbGroup* group = nullptr;
    if (acdbOpenObject(group, id, AcDb::kForWrite) != Acad::eOk) return false;
    group->setHighlight(true);
    wchar_t answer[512] = L"";
    QrnExport::InitGetBegin(0, L"Y N");
    int rc = acedGetKword(L"\n是否是这个组?[是(Y)/否(N)]<Y>: ", answer, 512);
    QrnExport::InitLocalMsg(0);
    group->setHighlight(false);
    group->close();
    if (rc == RTNONE || (rc == RTNORM && _wcsicmp(answer, L"Y") == 0)) {
      groupId = id;
      return true;
    }
    if (rc == RTCAN) return false;
  }
  return false;
}

void CGroupEditContext::CollectSelectedGroups(const AcDbObjectIdArray& ids, AcDbObjectIdArray& groups) {
  for (const AcDbObjectId& id : ids) {
    AcDbObjectIdArray own;
    GetEntityGroups(id, own);
    for (const AcDbObjectId& g : own)
      if (!Contains(groups, g)) groups.push_back(g);
  }
  // Only groups selected whole are dissolved.
  for (size_t i = groups.size(); i-- > 0;) {
    // Walking from the back lets an entry be erased without moving those still to be visited. With
    // a and b selected, group {a, b} stays and group {b, c} is dropped because c is missing.
    // Erased members do not count as missing, and a group that cannot be opened is dropped.
    AcDbGroup* group = nullptr;
    bool whole = false;
    if (acdbOpenObject(group, groups[i], AcDb::kForRead) == Acad::eOk) {
      AcDbObjectIdArray members;
      group->allEntityIds(members);
      group->close();
      whole = std::all_of(members.begin(), members.end(),
                          [&](const AcDbObjectId& m) { return m.isErased() || Contains(ids, m); });
    }
    if (!whole) groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

bool CGroupEditContext::AppendNewMembers(AcDbGroup* group, const AcDbObjectIdArray& ids, int& appended) {
  appended = 0;
  AcDbObjectIdArray fresh;
  for (const AcDbObjectId& id : ids)
    if (!group->has(id) && !Contains(fresh, id)) fresh.push_back(id);
  // The empty test comes first, so the group is not touched when there is nothing new to append.
  if (fresh.empty() || group->append(fresh) != Acad::eOk) return false;
  appended = static_cast<int>(fresh.size());
  return true;
}

bool CGroupEditContext::RemoveMembers(AcDbGroup* group, const AcDbObjectIdArray& ids, int& removed) {
  removed = 0;
  AcDbObjectIdArray members;
  for (const AcDbObjectId& id : ids)
    if (group->has(id) && !Contains(members, id)) members.push_back(id);
  // Ids that are not members are filtered out beforehand, so the count covers only objects that
  // were in the group.
  if (members.empty() || group->remove(members) != Acad::eOk) return false;
  removed = static_cast<int>(members.size());
  return true;
}

Acad::ErrorStatus CGroupEditContext::EraseGroup(const AcDbObjectId& groupId) {
  AcDbGroup* group = nullptr;
  Acad::ErrorStatus es = acdbOpenObject(group, groupId, AcDb::kForWrite);
  if (es != Acad::eOk) return es;
  // Erases the group object alone; its member entities stay in the drawing.
  es = group->erase(true);
  group->close();
  return es;
}

void TGroupEdit() {
  CGroupEditContext context;
  context.PromptGroupOperation();
  // The work of each state sets a next state before it returns, and this is what brings the loop
  // to an end.
  while (context.GetState() != CGroupEditContext::kDone && context.GetState() != CGroupEditContext::kCancelled)
    context.Step();
}
