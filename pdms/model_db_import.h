#pragma once
// The model database import: a building written by the PDMS side into an
// SQLite database, one table per element kind, rebuilt in the current
// drawing with its levels laid out side by side, five to a row.
#include <map>
#include <vector>

#include "host/acdb.h"
#include "host/acge.h"
#include "common/db_rows.h"
#include "win/cstring.h"

class CUIISQLiteServer;

// Spacing of the level cells, set by GetWallExtents on every import of a
// database with walls and kept until the next.
extern int g_levelSpacingX;
extern int g_levelSpacingY;

// Sets g_levelSpacingX/Y from the middle of the walls' start points.
void GetWallExtents(const std::vector<DbRow>& walls);

// Moves the points into the cell of the level: the number of levels met so
// far in the list, five cells to a row; every z becomes 0.
void PlaceByLevel(const CString& levelId, const std::vector<AcGePoint3d*>& points, std::vector<CString>& levels);

// Builds everything the open database holds in the current drawing; false
// when a table was left out (the import is then incomplete).
bool ImportModelDbFrom(CUIISQLiteServer& server);
// pdms2qz after its file dialog: the file opened and checked, imported.
void ImportModelDbFile(const CString& path);
void ImportModelDb();
