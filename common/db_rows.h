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
// The longest value the exports write (a curve text of the most segments
// a reader takes); a row with a longer field is left out.
constexpr int kDbMaxFieldBytes = 1 << 20;

// One row: column name to value text (NULL reads as empty). The rows of a
// table share their column names; the values are held as UTF-8.
class DbRow {
 public:
  using Columns = std::map<std::wstring, int, std::less<>>;
  DbRow() = default;
  DbRow(std::initializer_list<std::pair<CString, CString>> values);
  // The value of a column (its name as the row spells it); false when the
  // row has no such column.
  bool Find(std::wstring_view column, std::string_view& value) const;

 private:
  friend bool QueryDbRows(CUIISQLiteServer&, const wchar_t*, std::vector<DbRow>&, DbSkipTally*,
                          const std::vector<const wchar_t*>*);
  std::shared_ptr<const Columns> columns_;
  std::string values_;
  std::vector<uint32_t> ends_;  // where each column's value ends in values_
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
// table's rows ("（表无 id 列）") or names the table. Rows without an id, or
// with a field beyond kDbMaxFieldBytes, are tallied. Column names that
// match one of `spellings` without regard to case take its spelling.
bool QueryDbRows(CUIISQLiteServer& server, const wchar_t* table, std::vector<DbRow>& rows,
                 DbSkipTally* skips = nullptr, const std::vector<const wchar_t*>* spellings = nullptr);

// A value of a row as a number: false for a text that is not a whole
// finite number within the coordinate bound. A missing or empty value is 0.
bool DbRowReal(const DbRow& row, const wchar_t* column, double& value);
CString DbRowText(const DbRow& row, const wchar_t* column);
// Whether the row's value of the column is missing, empty or only blanks.
bool DbRowEmpty(const DbRow& row, const wchar_t* column);

// Opens the database file of an import for reading only and checks it
// whole before a row is read: a regular, non-empty SQLite file, not locked
// by another program, passing its quick check; its statements bounded in
// time by the file's size. False, with the reason on the command line,
// when it cannot be read.
bool OpenImportDatabase(const CString& path, CUIISQLiteServer& server);
