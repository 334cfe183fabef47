#pragma once
// The document manager: the open drawing as a document, and its lock.
#include "host/acdb.h"

namespace AcAp {
enum DocLockMode { kNone = 0, kAutoWrite = 1, kNotLocked = 2, kWrite = 4, kProtectedAutoWrite = 20, kRead = 32, kXWrite = 64 };
}  // namespace AcAp

class AcApDocument {
 public:
  AcDbDatabase* database() const;
  const wchar_t* fileName() const;
  const wchar_t* docTitle() const;
  AcAp::DocLockMode lockMode() const;
  bool isReadOnly() const { return false; }
};

class AcApDocManager {
 public:
  AcApDocument* curDocument() const;
  AcApDocument* mdiActiveDocument() const { return curDocument(); }
  int documentCount() const { return curDocument() ? 1 : 0; }
  // Locks nest; every lock is undone by one unlock.
  Acad::ErrorStatus lockDocument(AcApDocument* doc, AcAp::DocLockMode mode = AcAp::kWrite, const wchar_t* globalCmdName = nullptr,
                                 const wchar_t* localCmdName = nullptr, bool prompt = true);
  Acad::ErrorStatus unlockDocument(AcApDocument* doc);
  // Commands run in the context of the current document.
  bool isApplicationContext() const { return false; }
};

AcApDocManager* acDocManagerPtr();
#define acDocManager acDocManagerPtr()
inline AcApDocument* curDoc() { return acDocManager->curDocument(); }
