/*
 * Remembers the document that was current at construction, so the unlock goes to that same one
 * even if another becomes current meanwhile; callers check lockStatus before writing.
 */
#pragma once
// Locks the current document for the scope (write lock).
#include "host/acdocman.h"

class AcAxDocLock {
 public:
  AcAxDocLock() : doc_(curDoc()) {
    if (doc_) status_ = acDocManager->lockDocument(doc_, AcAp::kWrite);
  }
  ~AcAxDocLock() {
    if (doc_ && status_ == Acad::eOk) acDocManager->unlockDocument(doc_);
  }
  // A copy would unlock the same document twice.
  AcAxDocLock(const AcAxDocLock&) = delete;
  AcAxDocLock& operator=(const AcAxDocLock&) = delete;
  Acad::ErrorStatus lockStatus() const { return status_; }

 private:
  AcApDocument* doc_;
  // Stays at this value when no document is current, and the destructor then unlocks nothing.
  Acad::ErrorStatus status_ = Acad::eNoDocument;
};
