#pragma once
// Database inputs for the fuzz targets of the database imports: one input
// line is one row, its first character naming the table, the rest its
// values in the table's column order, split at tabs and bound as texts.
#include <span>
#include <string_view>

#include "win/cstring.h"

namespace qzfuzz {

struct RowTable {
  char letter;
  const char* name;
};

// Opens the database file at `path` (a Windows path), runs `schema` (may be
// null), then inserts the rows of the first 400 lines of `rows` in one
// transaction. A line whose letter names no table, or that the table
// refuses, is passed over.
//
// A line starting with '!' changes the schema once the rows are in: "!r"
// and a table's letter renames the table (to its name in capitals), "!d"
// drops it, "!v" turns it into a view of its rows, "!g" gives it a column
// generated too long to read; "!p" and a page number overwrites that page
// of the file with the rest of the line (0xff bytes when it is empty).
void FillDatabase(const CString& path, const char* schema, std::span<const RowTable> tables, std::string_view rows);

}  // namespace qzfuzz
