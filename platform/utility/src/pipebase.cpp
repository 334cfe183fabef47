/*
 * Remembers marked databases by address in one shared set; null is refused, and marking a database
 * twice changes nothing.
 */
#include "utility/pipebase.h"

#include <set>

namespace {
std::set<const AcDbDatabase*>& Reactors() {
  static std::set<const AcDbDatabase*> databases;
  return databases;
}
}  // namespace

bool MakeSureDbHasAssocReactor(AcDbDatabase* database, TPipeToolKit*) {
  if (!database) return false;
  Reactors().insert(database);
  return true;
}

bool DbHasAssocReactor(const AcDbDatabase* database) { return Reactors().count(database) != 0; }
