#pragma once
// Rows of a database table read for an import: every value as its text,
// read by fixed table names with every value bound, counts bounded.
#include <map>
#include <utility>
#include <vector>

#include "win/cstring.h"

class CUIISQLiteServer;

// The bounds of what a row may hold: rows per table, and the magnitude of a
// coordinate.
constexpr int kDbMaxRowsPerTable = 20000;
constexpr double kDbMaxCoordinate = 1e9;

// One row: column name to value text (NULL reads as empty).
using DbRow = std::map<CString, CString>;

// Rows of a table that the import left out, by reason, for the one line
// that closes the run.
class DbSkipTally {
 public:
  void Add(const wchar_t* table, const wchar_t* reason, int count = 1);
  // "" when nothing was left out.
  CString Report() const;

 private:
  std::vector<std::pair<CString, std::vector<std::pair<CString, int>>>> tables_;
};

// Every row of `table` in the order of its ids; the row statement takes
// each id as a bound value. False (rows empty) when the table has no id
// column or cannot be read; rows without an id, or beyond `maxRows`,
// are tallied.
bool QueryDbRows(CUIISQLiteServer& server, const wchar_t* table, std::vector<DbRow>& rows,
                 DbSkipTally* skips = nullptr, int maxRows = kDbMaxRowsPerTable);

// A value of a row as a number: false for a text that is not a whole
// finite number within the coordinate bound. A missing or empty value is 0.
bool DbRowReal(const DbRow& row, const wchar_t* column, double& value);
CString DbRowText(const DbRow& row, const wchar_t* column);

