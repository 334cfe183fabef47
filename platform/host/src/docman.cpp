// The document manager over the session's one document.
#include <string>

#include "host/acdocman.h"
#include "host/session.h"

namespace {
// Serves the current session's document through one shared AcApDocument: queries and lock calls
// look it up afresh through Doc(), so without a session they yield null, empty text, unlocked or
// eNoDocument.
host::Document* Doc() {
  auto* s = host::Session::Current();
  return s ? &s->CurrentDocument() : nullptr;
}
AcApDocument g_document;
}  // namespace

AcDbDatabase* AcApDocument::database() const {
  host::Document* d = Doc();
  return d ? d->database.get() : nullptr;
}

const wchar_t* AcApDocument::fileName() const {
  host::Document* d = Doc();
  return d ? d->fileName.c_str() : L"";
}

const wchar_t* AcApDocument::docTitle() const {
  // Keeps the returned pointer valid after the call, until the same thread asks for a title again.
  static thread_local std::wstring title;
  std::wstring f = fileName();
  size_t cut = f.find_last_of(L"\\/");
  title = cut == std::wstring::npos ? f : f.substr(cut + 1);
  return title.c_str();
}

AcAp::DocLockMode AcApDocument::lockMode() const {
  host::Document* d = Doc();
  return d && d->lockCount > 0 ? AcAp::kWrite : AcAp::kNotLocked;
}

AcApDocument* AcApDocManager::curDocument() const { return Doc() ? &g_document : nullptr; }

Acad::ErrorStatus AcApDocManager::lockDocument(AcApDocument* doc, AcAp::DocLockMode, const wchar_t*, const wchar_t*, bool) {
  host::Document* d = Doc();
  if (!doc || doc != &g_document || !d) return Acad::eNoDocument;
  // Locks nest: after two locks and one unlock the count is 1, and lockMode() still reports
  // kWrite, whatever mode was requested.
  ++d->lockCount;
  return Acad::eOk;
}

Acad::ErrorStatus AcApDocManager::unlockDocument(AcApDocument* doc) {
  host::Document* d = Doc();
  if (!doc || doc != &g_document || !d) return Acad::eNoDocument;
  // An unlock without a matching lock is refused before the count could drop below zero.
  if (d->lockCount == 0) return Acad::eNotApplicable;
  --d->lockCount;
  return Acad::eOk;
}

AcApDocManager* acDocManagerPtr() {
  static AcApDocManager manager;
  return &manager;
}
