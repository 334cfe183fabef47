#pragma once
// What the readers of the PKPM element tables share: the reasons a row is
// left out, and the values of a row read with their bounds.
#include "kernel/qzge.h"
#include "pkpm/pkpm_import.h"

namespace pkpm_kinds {
extern const wchar_t* const kBadNumber;   // a value is no finite number within bounds
extern const wchar_t* const kBadOutline;  // a curve text that cannot be read
extern const wchar_t* const kBadSize;     // a size that is not positive
extern const wchar_t* const kNoType;      // the type or profile row it names is missing

// PREFIXX, PREFIXY, PREFIXZ of the row (DbRowPoint: none of them empty).
bool RowPoint(const DbRow& row, const wchar_t* prefix, TADSGePoint3d& p);
// The row's ID (PkpmImportRun::TakeRowId: tallied when it is no whole
// number or repeats an earlier row's).
bool RowId(PkpmImportRun& run, const DbRow& row, const wchar_t* table, int64_t& id);
// Every node of the outline lowered by the storey's elevation: a floor's
// entities stand at its own level, as the model import builds them.
void LowerBy(QZGePoly2D& outline, double elevation);
// Every node of the outline at z.
void SetOutlineZ(QZGePoly2D& outline, double z);
}  // namespace pkpm_kinds
