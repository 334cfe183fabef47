#pragma once
// Access of the database's own code to the private state of objects.
#include <algorithm>
#include <cmath>
#include <memory>

#include "host/acdb.h"

class DbAccess {
 public:
  static bool isWriter(const AcDbObject* o) { return o->writer_; }
  static int readers(const AcDbObject* o) { return o->readers_; }
  static void setWriter(AcDbObject* o, bool w) { o->writer_ = w; }
  static void addReader(AcDbObject* o) { ++o->readers_; }
  static void setErased(AcDbObject* o, bool e) { o->erased_ = e; }
  static void removeReactor(AcDbObject* o, uint64_t h) {
    if (!o->rare_) return;
    auto& r = o->rare_->reactors;
    r.erase(std::remove(r.begin(), r.end(), h), r.end());
  }
  static void attach(AcDbObject* o, AcDbDatabase* db, uint64_t handle) {
    o->db_ = db;
    o->handle_ = handle;
  }
  static void resetOpenState(AcDbObject* o) {
    o->writer_ = false;
    o->readers_ = 0;
  }
  static uint64_t owner(const AcDbObject* o) { return o->owner_; }
  static void setOwner(AcDbObject* o, uint64_t h) { o->owner_ = h; }
  static uint64_t xdict(const AcDbObject* o) { return o->xdict_; }
  static void setXdict(AcDbObject* o, uint64_t h) { o->xdict_ = h; }
  static const std::vector<uint64_t>& reactors(const AcDbObject* o) { return o->reactorHandles(); }
  static std::vector<uint64_t>& reactorsToChange(AcDbObject* o) { return o->rare().reactors; }
  static void setReactors(AcDbObject* o, std::vector<uint64_t> r) {
    if (!r.empty() || o->rare_) o->rare().reactors = std::move(r);
  }
  static void setXdata(AcDbObject* o, DxfGroups groups) { o->setXdataGroups(std::move(groups)); }
  // Puts `o` in the database's slot of handle `h`; the object that held it
  // is handed back.
  static std::unique_ptr<AcDbObject> swapObject(AcDbDatabase* db, uint64_t h, AcDbObject* o) {
    auto& slot = db->objects_[h];
    std::unique_ptr<AcDbObject> old = std::move(slot);
    slot.reset(o);
    return old;
  }
  static const DxfGroups& xdata(const AcDbObject* o) { return o->xdataGroups(); }
};

namespace host {
// Drops the classes whose code went with a closed library, so that no
// later drawing is read through them.
void ForgetClassesOfClosedLibraries();
// Upper-case name of the DXF class an object is written as.
std::wstring DxfNameOf(const AcDbObject* obj);
// Wildcard match without regard to case ('*', '?', '#', '@', '.', '~',
// '[...]', ',' separating alternatives, '`' escaping).
bool WcMatch(const std::wstring& text, const std::wstring& pattern);
// Registers the host's own classes once.
void InitBuiltInClasses();
// Angles are degrees in a file and radians in an object. Radians do not
// turn back into the same degrees exactly, so the degrees read are kept and
// written again while the angle still is what they gave; other angles are
// written as the shortest degrees near them that give them back.
inline double DxfRadians(double degrees) { return degrees * M_PI / 180.0; }
double DxfDegrees(double radians, double degreesRead);
}  // namespace host
