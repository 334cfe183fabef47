#pragma once
// Group editing: make an unnamed group of picked objects, add objects to a
// group, remove objects from it, or dissolve groups; one operation per run.
#include "host/acdb.h"

class CGroupEditContext {
 public:
  enum State { kAsk = 0, kCreate = 1, kPickGroup = 2, kAdd = 3, kRemove = 4, kExplode = 5, kDone = 6, kCancelled = 7 };
  enum Operation { kOpCreate = 0, kOpAdd = 1, kOpRemove = 2, kOpExplode = 3 };

  CGroupEditContext() = default;
  virtual ~CGroupEditContext() = default;

  int GetState() const { return m_nState; }
  void SetState(int state) { m_nState = state; }
  int GetOperation() const { return m_nOperation; }
  void SetOperation(int op) { m_nOperation = op; }

  // The work of each state; each moves the machine on.
  void PromptGroupOperation();
  void CreateGroup();
  void PickGroup();
  void AddToGroup();
  void RemoveFromGroup();
  void ExplodeGroups();
  // Runs the work of the current state.
  void Step();

  // Appends the groups among the entity's persistent reactors; the count of `groups`.
  static int GetEntityGroups(const AcDbObjectId& entityId, AcDbObjectIdArray& groups);
  // The one group of the entity, or the one the user accepts among several.
  static bool ConfirmGroup(const AcDbObjectId& entityId, AcDbObjectId& groupId);
  // Groups whose every member is among `ids`, each once, in order of discovery.
  static void CollectSelectedGroups(const AcDbObjectIdArray& ids, AcDbObjectIdArray& groups);
  // Appends the ids that are not members yet; false when none is left or the
  // append fails. `appended` gets their number.
  static bool AppendNewMembers(AcDbGroup* group, const AcDbObjectIdArray& ids, int& appended);
  // Removes the ids that are members; false when none is or the remove fails.
  static bool RemoveMembers(AcDbGroup* group, const AcDbObjectIdArray& ids, int& removed);
  static Acad::ErrorStatus EraseGroup(const AcDbObjectId& groupId);

 private:
  template <class Work>
  void WithChosenGroup(Work work);

  AcDbObjectId m_idGroup;
  int m_nState = kAsk;
  int m_nOperation = kOpCreate;
};
