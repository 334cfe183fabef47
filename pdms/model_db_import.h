#pragma once
// The model database import: a building written by the PDMS side into an
// SQLite database, one table per element kind, rebuilt in the current
// drawing with its levels laid out side by side, five to a row.
#include <map>
#include <vector>

#include "host/acdb.h"
#include "host/acge.h"
#include "win/cstring.h"

class CUIISQLiteServer;

// One row: column name to value text (NULL reads as empty).
using DbRow = std::map<CString, CString>;

// Spacing of the level cells, set by GetWallExtents on every import of a
// database with walls and kept until the next.
extern int g_levelSpacingX;
extern int g_levelSpacingY;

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
// column or cannot be read; rows without an id, or beyond the row bound,
// are tallied.
bool QueryDbRows(CUIISQLiteServer& server, const wchar_t* table, std::vector<DbRow>& rows,
                 DbSkipTally* skips = nullptr);

// Sets g_levelSpacingX/Y from the middle of the walls' start points.
void GetWallExtents(CUIISQLiteServer& server);

// Moves the points into the cell of the level: the number of levels met so
// far in the list, five cells to a row; every z becomes 0.
void PlaceByLevel(const CString& levelId, const std::vector<AcGePoint3d*>& points, std::vector<CString>& levels);

// A value of a row as a number: false for a text that is not a whole
// finite number within the coordinate bound. A missing or empty value is 0.
bool DbRowReal(const DbRow& row, const wchar_t* column, double& value);
CString DbRowText(const DbRow& row, const wchar_t* column);

// Builds everything the open database holds in the current drawing.
void ImportModelDbFrom(CUIISQLiteServer& server);
void ImportModelDb();
