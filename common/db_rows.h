#pragma once
// Rows of a database table read for an import: every value as its text,
// read by fixed table names with every value bound, in one ordered pass
// per table; sizes bounded.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win/cstring.h"

class CUIISQLiteServer;
class DbSkipTally;

// The magnitude of a coordinate beyond which a value is no building's.
constexpr double kDbMaxCoordinate = 1e9;
// The rows of one table an import holds, twice the million it is built to
// read at speed: memory stays bounded, and the rows beyond are counted.
constexpr int kDbMaxRowsPerTable = 2000000;
// The longest value the exports write (a curve text of the most segments
// a reader takes); a row with a longer field is left out.
constexpr int kDbMaxFieldBytes = 1 << 20;

// One value of a row as the database holds it.
struct DbValue {
  enum Kind : char { kNull, kInteger, kReal, kText };
  Kind kind = kNull;
  int64_t integer = 0;
  double real = 0.0;
  std::string_view text;  // UTF-8, up to its first NUL
};

// The column names of a table's rows, each to its place in a row.
class DbColumns {
 public:
  // False when the name is there already (it names its first column).
  bool Add(const std::wstring& name, int index);
  // The place of a column, -1 when there is none.
  int Find(std::wstring_view name) const;
  // The number of values a row holds (names given twice included).
  int Width() const { return width_; }
  void SetWidth(int width) { width_ = width; }

 private:
  static size_t Hash(std::wstring_view name);
  void Grow();
  std::vector<std::pair<std::wstring, int>> slots_;  // open addressing; index -1 is empty
  int used_ = 0, width_ = 0;
};

// The rows of one read of a table: their column names, and their values
// one row after the other.
struct DbRowBlock {
  DbColumns columns;
  // Pieces that never move once made: a row points into one.
  std::vector<std::unique_ptr<char[]>> pieces;
  size_t used = 0, capacity = 0;  // of the last piece
};

// One row: column name to value (NULL reads as empty). The rows of a table
// share their column names and one block of values; numbers are kept as
// numbers, texts as UTF-8.
class DbRow {
 public:
  DbRow() = default;
  DbRow(std::initializer_list<std::pair<CString, CString>> values);
  // The value of a column (its name as the row spells it); false when the
  // row has no such column.
  bool Find(std::wstring_view column, DbValue& value) const;

 private:
  friend bool QueryDbRows(CUIISQLiteServer&, const wchar_t*, std::vector<DbRow>&, DbSkipTally*,
                          const std::vector<const wchar_t*>*);
  // Appends a row to the block: the end of each column's value (uint32
  // each), then per column its kind and its number or text.
  static const char* Append(DbRowBlock& block, const std::vector<uint32_t>& ends, const std::string& values);
  std::shared_ptr<const DbRowBlock> block_;
  const char* data_ = nullptr;  // the row's bytes in the block
};

// Rows and tables that the import left out, by reason, for the lines that
// close the run.
class DbSkipTally {
 public:
  void Add(const wchar_t* table, const wchar_t* reason, int count = 1);
  // A table read not at all or not to its end ("不存在", "读取失败（…）").
  void AddTable(const wchar_t* table, const CString& problem);
  // A statement ran past its bound while reading `table`: nothing more is read.
  void Stop(const wchar_t* table);
  bool Stopped() const { return !stoppedAt_.IsEmpty(); }
  // Whether a table was left out (the run is then no complete import).
  bool Incomplete() const { return Stopped() || !badTables_.empty(); }
  // "" when nothing was left out.
  CString Report() const;

 private:
  std::vector<std::pair<CString, std::vector<std::pair<CString, int>>>> tables_;
  std::vector<std::pair<CString, CString>> badTables_;
  CString stoppedAt_;
};

// What keeps `table` from being read as a table of that very name ("不存在",
// "是视图，不是表", "表名写作 WALL"); empty when it is one.
CString DbTableProblem(CUIISQLiteServer& server, const wchar_t* table);
// Whether `table` can be read; when not, the tally names the table.
bool CheckDbTable(CUIISQLiteServer& server, const wchar_t* table, DbSkipTally& skips);

// Every row of `table` in the order of its ids (as the database orders the
// values of its id column), read in one pass. False (rows empty) when the
// table has no id column or its read fails: the tally then counts the
// table's rows ("（表无 id 列）") or names the table. Rows without an id,
// with a field beyond kDbMaxFieldBytes or beyond kDbMaxRowsPerTable are
// tallied with their number. Column names that
// match one of `spellings` without regard to case take its spelling.
bool QueryDbRows(CUIISQLiteServer& server, const wchar_t* table, std::vector<DbRow>& rows,
                 DbSkipTally* skips = nullptr, const std::vector<const wchar_t*>* spellings = nullptr);

// A value of a row as a number: false for a text that is not a whole
// finite number within the coordinate bound. A missing or empty value is 0.
bool DbRowReal(const DbRow& row, const wchar_t* column, double& value);
// A value that must be given: as DbRowReal, but false also for a missing,
// empty or blank one.
bool DbRowNumber(const DbRow& row, const wchar_t* column, double& value);
CString DbRowText(const DbRow& row, const wchar_t* column);
// Whether the row's value of the column is missing, empty or only blanks.
bool DbRowEmpty(const DbRow& row, const wchar_t* column);
// Whether DbRowText gives the empty text (missing, NULL or ""), without
// spelling the value.
bool DbRowNoText(const DbRow& row, const wchar_t* column);

// Opens the database file of an import for reading only and checks it
// whole before a row is read: a regular, non-empty SQLite file, not locked
// by another program, passing its quick check; its statements bounded in
// time by the file's size. False, with the reason on the command line,
// when it cannot be read.
bool OpenImportDatabase(const CString& path, CUIISQLiteServer& server);
