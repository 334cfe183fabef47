/*
 * Runs SQL on a SQLite database and hands results back as text tables or row by row through a
 * prepared statement. One server holds one connection, opened for writing, read-only, or as a
 * private in-memory copy of a file, and each opening routine first closes the previous connection.
 * ExecuteSQL and GetSelData share a cache of statements keyed by their SQL text, which the server
 * finalizes on close. A CUIISQLiteStatement instead owns its handle and tells the server when a
 * run begins. Failures come back as 0, false, null or -1, with details from the last-error calls
 * while the connection is open.
 */
#include "utility/sqlite_server.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "win/path.h"
#include "win/safewrite.h"
#include "win/wstr.h"

namespace {
// Out-of-range cells are returned as a reference to this object, so it has to outlive every call.
const CString kEmpty;
}

// Ignores case and returns the first match, so with columns "id" and "ID" both names give 0 and
// the second is reachable by index only.
int CUIIValueTable::FindCol(const wchar_t* name) const {
  for (size_t i = 0; i < m_columns.size(); ++i)
    if (m_columns[i].CompareNoCase(name) == 0) return static_cast<int>(i);
  return -1;
}

// An unknown column name arrives here as -1 from FindCol and reads as empty text, so callers can't
// tell a missing cell from an empty one.
const CString& CUIIValueTable::GetValue(int row, int col) const {
  if (row < 0 || row >= GetRowCount() || col < 0 || col >= GetColCount()) return kEmpty;
  return m_rows[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

const CString& CUIIValueTable::GetValue(int row, const wchar_t* column) const { return GetValue(row, FindCol(column)); }

// SQLite reads the file lazily, so a 1 here doesn't prove that it is a database; a wrong file
// shows up at the first statement.
int CUIISQLiteServer::InitADOServer(const wchar_t* path) {
  CloseADOServer();
  if (!path || !*path) return 0;
  const std::string file = win::MapPath(path);
  // A file without write permission is read-only for everyone, as a file
  // with the read-only attribute is (the superuser would write it anyway).
  struct stat st {};
  // Mode 0444 has no write bit and gives a read-only connection, while 0644 gives a writable one.
  // If stat fails the flag stays false, and the open then fails for a missing file.
  const bool readOnly = ::stat(file.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
  // An existing file only: a mistyped path must not leave an empty database behind.
  if (sqlite3_open_v2(file.c_str(), &m_db, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it must be closed to release
    // it.
    sqlite3_close(m_db);
    m_db = nullptr;
    return 0;
  }
  sqlite3_busy_timeout(m_db, 2000);
  return 1;
}

int CUIISQLiteServer::InitReadOnlyServer(const wchar_t* path) {
  CloseADOServer();
  if (!path || !*path) return 0;
  const std::string file = win::MapPath(path);
  // A regular file only: a pipe or a device would block the open or never
  // end its reads.
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  // One thread uses a connection: no lock around each call of a row's read.
  if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close(m_db);
    m_db = nullptr;
    return 0;
  }
  // The file's schema is outside input: no view, no function with side
  // effects in it, no write through a damaged page, and the log of a
  // database in write-ahead mode left as it is when the connection closes.
  sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // With no attached databases allowed, a statement cannot reach a second file through ATTACH.
  sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_busy_timeout(m_db, 2000);
  return 1;
}

// Needs an open connection, and closing clears the bound, so set it again after each opening. The
// limit is approximate: 5000 instructions give a tick bound of 6, and the seventh call of the
// handler, near 7000, stops the run. Zero removes the handler.
void CUIISQLiteServer::SetStatementBound(uint64_t instructions) {
  if (!m_db) return;
  // The handler runs every thousand steps.
  m_tickBound = instructions / 1000 + 1;
  m_ticks = 0;
  m_boundReached = false;
  sqlite3_progress_handler(m_db, instructions ? 1000 : 0, instructions ? &OnProgress : nullptr, this);
}

void CUIISQLiteServer::SetValueBound(int bytes) {
  if (m_db && bytes > 0) sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, bytes);
}

// A nonzero result makes SQLite interrupt the running statement. The flag keeps later calls
// failing at once until it is cleared.
int CUIISQLiteServer::OnProgress(void* server) {
  auto* s = static_cast<CUIISQLiteServer*>(server);
  if (s->m_boundReached || ++s->m_ticks > s->m_tickBound) {
    s->m_boundReached = true;
    return 1;
  }
  return 0;
}

int CUIISQLiteServer::InitCopyServer(const wchar_t* basePath) {
  CloseADOServer();
  if (!basePath || !*basePath || win::IsDirectory(basePath)) return 0;
  // The copy is held in memory: a database beyond any template is refused.
  constexpr uintmax_t kMaxCopyBytes = uintmax_t(1) << 30;
  std::error_code ec;
  // The size is checked before reading, so an oversized file is never loaded; a missing one is
  // caught through the error code.
  const uintmax_t fileSize = std::filesystem::file_size(win::MapPath(basePath), ec);
  if (ec || fileSize > kMaxCopyBytes) return 0;
  std::string bytes;
  // The signature is 16 bytes with its closing zero, hence the explicit length. An empty or
  // shorter file simply compares unequal.
  if (!win::ReadFileBytes(basePath, bytes) || bytes.compare(0, 16, std::string("SQLite format 3\0", 16)) != 0)
    return 0;
  // A file in write-ahead mode is read as a plain one: its content is whole.
  if (bytes.size() > 19 && bytes[18] == 2 && bytes[19] == 2) bytes[18] = bytes[19] = 1;
  // The copy is one caller's alone: its calls need no lock.
  if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(m_db);
    m_db = nullptr;
    return 0;
  }
  // SQLite will resize and free this buffer itself, so it has to come from its own allocator and
  // not from the string.
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
  if (!copy) {
    CloseADOServer();
    return 0;
  }
  std::memcpy(copy, bytes.data(), bytes.size());
  const auto size = static_cast<sqlite3_int64>(bytes.size());
  if (sqlite3_deserialize(m_db, "main", copy, size, size,
                          SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) != SQLITE_OK) {
    // The buffer is not freed here: with the free-on-close flag SQLite releases it even when
    // deserializing fails.
    CloseADOServer();
    return 0;
  }
  // A damaged file is refused here, not half way through the rows.
  CUIIValueTable check;
  // A sound database answers with the single row "ok"; otherwise the rows describe the problems.
  if (!GetSelData(L"pragma quick_check;", check) || check.GetRowCount() != 1 ||
      check.GetValue(0, 0).CompareNoCase(L"ok") != 0) {
    CloseADOServer();
    return 0;
  }
  return 1;
}

// The no-copy call returns the connection's own memory, which must not be freed here. It gives
// null for a database in a file, and then a second call allocates a copy that this method frees
// after writing.
bool CUIISQLiteServer::SaveCopyAs(const wchar_t* target) {
  if (!m_db || !target) return false;
  sqlite3_int64 size = 0;
  // A database held in memory is written from its own bytes, not a copy.
  unsigned char* bytes = sqlite3_serialize(m_db, "main", &size, SQLITE_SERIALIZE_NOCOPY);
  const bool copied = !bytes;
  if (copied) bytes = sqlite3_serialize(m_db, "main", &size, 0);
  if (!bytes) return false;
  const bool ok = win::ReplaceFileBytes(target, std::string_view(reinterpret_cast<const char*>(bytes),
                                                                 static_cast<size_t>(size)));
  if (copied) sqlite3_free(bytes);
  return ok;
}

// Does nothing harmful without a connection, which lets every opening routine call it first.
// Cached statements are finalized before the close because they belong to this connection.
void CUIISQLiteServer::CloseADOServer() {
  for (auto& [text, statement] : m_statements) sqlite3_finalize(statement);
  m_statements.clear();
  // A prepared statement still held elsewhere keeps the connection until it
  // is finalized, instead of leaving it open for good.
  if (m_db) sqlite3_close_v2(m_db);
  m_db = nullptr;
  m_tickBound = m_ticks = 0;
  m_boundReached = false;
}

int CUIISQLiteServer::PrepareStatement(const wchar_t* statement, CUIISQLiteStatement& prepared) {
  // Releases whatever the object held before, since the prepare call below overwrites the handle.
  prepared.Finalize();
  prepared.m_server = this;
  if (!m_db || !statement) return 0;
  const std::string text = win::Utf8FromWide(statement);
  if (sqlite3_prepare_v3(m_db, text.c_str(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT,
                         &prepared.m_statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(prepared.m_statement);
    prepared.m_statement = nullptr;
  }
  return prepared.IsPrepared() ? 1 : 0;  // null also for only blanks or a comment
}

int CUIISQLiteStatement::GetParameterCount() const {
  return m_statement ? sqlite3_bind_parameter_count(m_statement) : 0;
}

bool CUIISQLiteStatement::BindInt64(int parameter, int64_t value) {
  return m_statement && sqlite3_bind_int64(m_statement, parameter, value) == SQLITE_OK;
}

bool CUIISQLiteStatement::BindDouble(int parameter, double value) {
  return m_statement && sqlite3_bind_double(m_statement, parameter, value) == SQLITE_OK;
}

// The bytes are not copied: the caller keeps them alive and unchanged until the parameter is bound
// again or the statement is finalized. A view with a null pointer is bound as "", because SQLite
// would take the null pointer as SQL NULL.
bool CUIISQLiteStatement::BindTextRef(int parameter, std::string_view utf8) {
  return m_statement && utf8.size() <= 0x7fffffff &&
         sqlite3_bind_text(m_statement, parameter, utf8.data() ? utf8.data() : "", static_cast<int>(utf8.size()),
                           SQLITE_STATIC) ==
             SQLITE_OK;
}

bool CUIISQLiteStatement::BindNull(int parameter) {
  return m_statement && sqlite3_bind_null(m_statement, parameter) == SQLITE_OK;
}

// Discards any rows. The reset keeps the bindings, so a caller can change some parameters and run
// again.
int CUIISQLiteStatement::Execute() {
  if (!m_statement) return 0;
  if (m_server) m_server->StartStatement();
  int rc;
  while ((rc = sqlite3_step(m_statement)) == SQLITE_ROW) {
  }
  sqlite3_reset(m_statement);
  return rc == SQLITE_DONE ? 1 : 0;
}

// Returns 1 for a row, 0 at the end and -1 on failure. The statement is busy between rows, so the
// server is told of a start only before the first one. After the end or a failure it is reset, and
// another call begins again.
int CUIISQLiteStatement::Step() {
  if (!m_statement) return -1;
  if (m_server && !sqlite3_stmt_busy(m_statement)) m_server->StartStatement();
  const int rc = sqlite3_step(m_statement);
  if (rc == SQLITE_ROW) return 1;
  sqlite3_reset(m_statement);
  return rc == SQLITE_DONE ? 0 : -1;
}

int CUIISQLiteStatement::GetColumnCount() const { return m_statement ? sqlite3_column_count(m_statement) : 0; }

CString CUIISQLiteStatement::GetColumnName(int column) const {
  const char* name = m_statement ? sqlite3_column_name(m_statement, column) : nullptr;
  return CString(win::WideFromUtf8(name ? name : ""));
}

// The view lasts only until the next step, reset or finalize, and ends at the first zero byte.
// NULL and empty text look alike here; ask IsColumnNull before this call, since reading as text
// may convert the value.
std::string_view CUIISQLiteStatement::GetColumnText(int column) {
  const unsigned char* text = m_statement ? sqlite3_column_text(m_statement, column) : nullptr;
  return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

int CUIISQLiteStatement::GetColumnType(int column) const {
  return m_statement ? sqlite3_column_type(m_statement, column) : SQLITE_NULL;
}

int64_t CUIISQLiteStatement::GetColumnInt64(int column) const {
  return m_statement ? sqlite3_column_int64(m_statement, column) : 0;
}

double CUIISQLiteStatement::GetColumnDouble(int column) const {
  return m_statement ? sqlite3_column_double(m_statement, column) : 0.0;
}

bool CUIISQLiteStatement::IsColumnNull(int column) const {
  return !m_statement || sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

void CUIISQLiteStatement::Finalize() {
  if (m_statement) sqlite3_finalize(m_statement);
  m_statement = nullptr;
}

// The returned statement stays owned by the cache, so callers reset it and never finalize it. A
// cached one is reset before its bindings are cleared because SQLite refuses to bind while a run
// is under way.
sqlite3_stmt* CUIISQLiteServer::Prepare(const wchar_t* statement, const std::vector<CString>& values) {
  if (!m_db || !statement) return nullptr;
  sqlite3_stmt* prepared = nullptr;
  auto it = m_statements.find(CString(statement));
  if (it != m_statements.end()) {
    prepared = it->second;
    sqlite3_reset(prepared);
    sqlite3_clear_bindings(prepared);
  } else {
    const std::string text = win::Utf8FromWide(statement);
    if (sqlite3_prepare_v2(m_db, text.c_str(), static_cast<int>(text.size()), &prepared, nullptr) != SQLITE_OK)
      return nullptr;
    if (!prepared) return nullptr;  // only blanks or a comment
    m_statements.emplace(CString(statement), prepared);
  }
  StartStatement();
  // The counts must match exactly: one "?" with two values is refused, instead of running with a
  // parameter left NULL.
  if (static_cast<int>(values.size()) != sqlite3_bind_parameter_count(prepared)) return nullptr;
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string value = win::Utf8FromWide(values[i].GetString());
    // SQLite copies the text, as the local string is gone by the next turn. Parameters count from
    // 1, so values[0] goes to parameter 1.
    if (sqlite3_bind_text(prepared, static_cast<int>(i + 1), value.c_str(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
      return nullptr;
  }
  return prepared;
}

int CUIISQLiteServer::ExecuteSQL(const wchar_t* statement, const std::vector<CString>& values) {
  sqlite3_stmt* prepared = Prepare(statement, values);
  if (!prepared) return 0;
  int rc;
  while ((rc = sqlite3_step(prepared)) == SQLITE_ROW) {
  }
  sqlite3_reset(prepared);
  return rc == SQLITE_DONE ? 1 : 0;
}

// Column names are filled even when no row matches, and NULL becomes empty text. A failure part
// way returns 0 but leaves the rows read so far in the table, so check the result before using
// them.
int CUIISQLiteServer::GetSelData(const wchar_t* statement, CUIIValueTable& table, const std::vector<CString>& values) {
  table.RemoveAll();
  sqlite3_stmt* prepared = Prepare(statement, values);
  if (!prepared) return 0;
  const int columns = sqlite3_column_count(prepared);
  for (int c = 0; c < columns; ++c) {
    const char* name = sqlite3_column_name(prepared, c);
    table.m_columns.emplace_back(win::WideFromUtf8(name ? name : ""));
  }
  int rc;
  while ((rc = sqlite3_step(prepared)) == SQLITE_ROW) {
    std::vector<CString> row;
    row.reserve(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      const unsigned char* text = sqlite3_column_text(prepared, c);
      row.emplace_back(win::WideFromUtf8(text ? reinterpret_cast<const char*>(text) : ""));
    }
    table.m_rows.push_back(std::move(row));
  }
  sqlite3_reset(prepared);
  return rc == SQLITE_DONE ? 1 : 0;
}

// Views don't count, and the name is compared with case, unlike SQLite's own table lookup: "Users"
// is not found as "users".
bool CUIISQLiteServer::IsDbTableExist(const wchar_t* table) {
  CUIIValueTable rows;
  return GetSelData(L"select name from sqlite_master where type='table' and name=?;", rows, {CString(table)}) &&
         rows.GetRowCount() > 0;
}

// Without a connection, which includes the time after a failed opening, the misuse code stands in
// for an SQLite result.
int CUIISQLiteServer::GetLastErrorCode() const { return m_db ? sqlite3_errcode(m_db) : SQLITE_MISUSE; }

CString CUIISQLiteServer::GetLastError() const {
  return m_db ? CString(win::WideFromUtf8(sqlite3_errmsg(m_db))) : CString(L"database not open");
}
