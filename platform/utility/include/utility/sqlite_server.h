#pragma once
// The package's SQLite access layer: a database file opened by path,
// statements run with their values bound as parameters (never pasted into
// the statement text), selections read into a value table.
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "win/cstring.h"

struct sqlite3;
struct sqlite3_stmt;
class CUIISQLiteServer;

// Rows of a selection: column names and, per row, one text per column (a
// NULL value reads as an empty text).
class CUIIValueTable {
 public:
  int GetColCount() const { return static_cast<int>(m_columns.size()); }
  int GetRowCount() const { return static_cast<int>(m_rows.size()); }
  const CString& GetColName(int col) const { return m_columns.at(static_cast<size_t>(col)); }
  // Index of a column (compared without regard to case); -1 when absent.
  int FindCol(const wchar_t* name) const;
  const CString& GetValue(int row, int col) const;
  const CString& GetValue(int row, const wchar_t* column) const;
  void RemoveAll() {
    m_columns.clear();
    m_rows.clear();
  }

  std::vector<CString> m_columns;
  std::vector<std::vector<CString>> m_rows;
};

// One statement prepared for many runs, its values bound typed. Values stay
// bound from one run to the next until bound again. Finalized when
// destroyed or prepared again; finalize it before closing its server.
class CUIISQLiteStatement {
 public:
  CUIISQLiteStatement() = default;
  ~CUIISQLiteStatement() { Finalize(); }
  CUIISQLiteStatement(const CUIISQLiteStatement&) = delete;
  CUIISQLiteStatement& operator=(const CUIISQLiteStatement&) = delete;

  bool IsPrepared() const { return m_statement != nullptr; }
  int GetParameterCount() const;
  // Parameters are numbered from 1. False when the number is out of range
  // or the statement is not prepared.
  bool BindInt64(int parameter, int64_t value);
  bool BindDouble(int parameter, double value);
  // UTF-8 bytes, kept by reference: they must stay unchanged until the
  // next Execute has run.
  bool BindTextRef(int parameter, std::string_view utf8);
  bool BindNull(int parameter);
  // Runs the statement with the values bound now and makes it ready for
  // the next run; nonzero on success.
  int Execute();
  // One step of a selection: 1 with a row to read, 0 when done (the
  // statement is then ready for the next run), -1 on failure.
  int Step();
  int GetColumnCount() const;
  CString GetColumnName(int column) const;
  // The value of a column of the current row as UTF-8 text, up to its
  // first NUL; empty for NULL. Valid until the next step.
  std::string_view GetColumnText(int column);
  bool IsColumnNull(int column) const;
  // The value's own type (SQLite's: 1 integer, 2 real, 3 text, 4 blob, 5
  // NULL) and its number, unconverted.
  int GetColumnType(int column) const;
  int64_t GetColumnInt64(int column) const;
  double GetColumnDouble(int column) const;
  void Finalize();

 private:
  friend class CUIISQLiteServer;
  sqlite3_stmt* m_statement = nullptr;
  CUIISQLiteServer* m_server = nullptr;
};

class CUIISQLiteServer {
 public:
  CUIISQLiteServer() = default;
  ~CUIISQLiteServer() { CloseADOServer(); }
  CUIISQLiteServer(const CUIISQLiteServer&) = delete;
  CUIISQLiteServer& operator=(const CUIISQLiteServer&) = delete;

  // Opens an existing database file (a Windows path); nonzero when open.
  int InitADOServer(const wchar_t* path);
  // Opens an existing regular database file (a Windows path) for reading
  // only: nothing the connection runs can change the file or its
  // write-ahead log, and the schema runs no function that is not harmless.
  // Nonzero when open.
  int InitReadOnlyServer(const wchar_t* path);
  // Bounds every later statement to about `instructions` steps of the
  // database's engine; a statement that runs past it fails, and so does
  // every statement after it (0: no bound).
  void SetStatementBound(uint64_t instructions);
  bool StatementBoundReached() const { return m_boundReached; }
  // The largest text or value a statement may make, in bytes.
  void SetValueBound(int bytes);
  // Opens a copy of an existing database file (a Windows path, at most
  // 1 GiB) in memory; nothing reaches a file until SaveCopyAs. Nonzero when
  // open.
  int InitCopyServer(const wchar_t* basePath);
  // Replaces `target` with the database as it is now (through the safe
  // replacement of win/safewrite.h); false, the target untouched, on failure.
  bool SaveCopyAs(const wchar_t* target);
  bool IsOpen() const { return m_db != nullptr; }
  // Runs one statement; `values` are bound to its parameters (?) in order,
  // as texts. Nonzero on success. Prepared statements are kept per
  // statement text until the database is closed.
  int ExecuteSQL(const wchar_t* statement, const std::vector<CString>& values = {});
  // Prepares one statement (no values bound yet) into `prepared`, which
  // finalizes what it held before; nonzero on success.
  int PrepareStatement(const wchar_t* statement, CUIISQLiteStatement& prepared);
  // Runs a selection into `table` (emptied first); nonzero on success.
  int GetSelData(const wchar_t* statement, CUIIValueTable& table, const std::vector<CString>& values = {});
  // Whether the database holds a table of that name.
  bool IsDbTableExist(const wchar_t* table);
  // The last error text of the database, and its code (SQLITE_BUSY for a
  // database that another program holds locked).
  CString GetLastError() const;
  int GetLastErrorCode() const;
  void CloseADOServer();

 private:
  friend class CUIISQLiteStatement;
  sqlite3_stmt* Prepare(const wchar_t* statement, const std::vector<CString>& values);
  // A statement starts: its count of steps from 0.
  void StartStatement() { m_ticks = 0; }
  static int OnProgress(void* server);

  sqlite3* m_db = nullptr;
  uint64_t m_tickBound = 0;  // in thousands of steps
  uint64_t m_ticks = 0;
  bool m_boundReached = false;
  std::map<CString, sqlite3_stmt*> m_statements;
};
