/*
 * Opens a SQLite file for an import, reads its tables into compact rows and converts single values
 * to text or numbers. OpenImportDatabase comes first, since it sets the statement and value bounds
 * the later reads run under; CheckDbTable can then vet a table and QueryDbRows load it. Rows of
 * one read share a DbRowBlock, which holds the column names once and the values as packed bytes,
 * and each row keeps that block alive. Whatever is left out goes to a DbSkipTally; once a
 * statement overruns its bound the tally is stopped, and later checks and reads given that tally
 * return at once.
 */
#include "common/db_rows.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwchar>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "host/aced.h"
#include "utility/sqlite_server.h"
#include "win/path.h"
#include "win/wstr.h"

namespace {
// Packs one value as its kind byte followed by its raw bytes, with no padding. A number may
// therefore start at any address, which is why DbRow::Find copies it out with memcpy instead of
// casting the pointer.
void AppendValue(std::string& values, DbValue::Kind kind, const void* bytes, size_t size) {
  values += static_cast<char>(kind);
  values.append(static_cast<const char*>(bytes), size);
}
}  // namespace

// FNV-1a taken over whole characters. The final shift folds high bits into the low ones, because
// the callers keep only the low bits as a slot number.
size_t DbColumns::Hash(std::wstring_view name) {
  uint64_t h = 1469598103934665603ull;
  for (wchar_t c : name) h = (h ^ static_cast<uint32_t>(c)) * 1099511628211ull;
  return static_cast<size_t>(h ^ (h >> 29));
}

// Doubles the slot count from a first 16, so it stays a power of two and "size - 1" works as the
// probe mask. Places depend on that mask, so each name is hashed again; names are already unique
// and need no comparison here.
void DbColumns::Grow() {
  std::vector<std::pair<std::wstring, int>> old = std::move(slots_);
  slots_.assign(old.empty() ? 16 : old.size() * 2, {std::wstring(), -1});
  used_ = 0;
  for (auto& [name, index] : old)
    if (index >= 0) {
      size_t at = Hash(name) & (slots_.size() - 1);
      while (slots_[at].second >= 0) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = {std::move(name), index};
      ++used_;
    }
}

bool DbColumns::Add(const std::wstring& name, int index) {
  if (Find(name) >= 0) return false;
  // Keeps the table at most half full: with 16 slots the ninth name (2 * 9 > 16) grows it to 32.
  // The empty slots this leaves are what ends the probe loops here and in Find.
  if (2 * (used_ + 1) > static_cast<int>(slots_.size())) Grow();
  size_t at = Hash(name) & (slots_.size() - 1);
  while (slots_[at].second >= 0) at = (at + 1) & (slots_.size() - 1);
  slots_[at] = {name, index};
  ++used_;
  return true;
}

int DbColumns::Find(std::wstring_view name) const {
  // Without slots the mask "size - 1" would wrap around and the loop would read past the vector.
  if (slots_.empty()) return -1;
  for (size_t at = Hash(name) & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
    const auto& [slot, index] = slots_[at];
    if (index < 0) return -1;
    // The comparison is exact, case included; QueryDbRows respells columns beforehand for callers
    // that need fixed names.
    if (slot.size() == name.size() && std::wmemcmp(slot.data(), name.data(), name.size()) == 0) return index;
  }
}

const char* DbRow::Append(DbRowBlock& block, const std::vector<uint32_t>& ends, const std::string& values) {
  const size_t head = ends.size() * sizeof(uint32_t), size = head + values.size();
  // A row is never split between pieces: when the rest of the last piece is too short it is left
  // unused and a new piece begins. A row above 1 MiB gets a piece of just its own size. Growing
  // one buffer instead would move the bytes that earlier rows point to.
  if (block.pieces.empty() || block.capacity - block.used < size) {
    block.capacity = std::max(size_t{1} << 20, size);
    block.pieces.push_back(std::make_unique_for_overwrite<char[]>(block.capacity));
    block.used = 0;
  }
  char* at = block.pieces.back().get() + block.used;
  if (head) std::memcpy(at, ends.data(), head);
  if (!values.empty()) std::memcpy(at + head, values.data(), values.size());
  block.used += size;
  return at;
}

// Builds a single row with a block of its own, all values as text. {"ID","7"}, {"NAME","W1"} gives
// value bytes of 2 and 3, kind byte included, so the stored ends are 2 and 5.
DbRow::DbRow(std::initializer_list<std::pair<CString, CString>> values) {
  auto block = std::make_shared<DbRowBlock>();
  std::vector<uint32_t> ends;
  std::string bytes;
  for (const auto& [name, value] : values) {
    // A repeated name is dropped with its value, so the indices stay dense and match the entries
    // in `ends`.
    if (!block->columns.Add(name.str(), static_cast<int>(ends.size()))) continue;
    const std::string text = win::Utf8FromWide(value.str());
    AppendValue(bytes, DbValue::kText, text.data(), std::strlen(text.c_str()));
    ends.push_back(static_cast<uint32_t>(bytes.size()));
  }
  block->columns.SetWidth(static_cast<int>(ends.size()));
  data_ = Append(*block, ends, bytes);
  block_ = std::move(block);
}

// Resets `value` before looking, so a missing column reads as kNull even when the caller ignores
// the result. A text is a view into the block and is valid only while some row still holds that
// block.
bool DbRow::Find(std::wstring_view column, DbValue& value) const {
  value = DbValue();
  if (!block_) return false;
  const int i = block_->columns.Find(column);
  if (i < 0) return false;
  const char* data = data_;
  uint32_t begin = 0, end = 0;
  // A value begins where the previous column's ends, and the first at 0. With ends 2 and 5, column
  // 1 spans bytes 2 to 5 after the table of ends: one kind byte and a text of 5 - 2 - 1 = 2 bytes.
  if (i > 0) std::memcpy(&begin, data + (i - 1) * sizeof(uint32_t), sizeof begin);
  std::memcpy(&end, data + i * sizeof(uint32_t), sizeof end);
  const char* v = data + block_->columns.Width() * sizeof(uint32_t) + begin;
  value.kind = static_cast<DbValue::Kind>(*v);
  if (value.kind == DbValue::kInteger)
    std::memcpy(&value.integer, v + 1, sizeof value.integer);
  else if (value.kind == DbValue::kReal)
    std::memcpy(&value.real, v + 1, sizeof value.real);
  else if (value.kind == DbValue::kText)
    value.text = std::string_view(v + 1, end - begin - 1);
  return true;
}

// Linear searches keep tables and reasons in the order they first occurred, which is the order
// Report prints them in.
void DbSkipTally::Add(const wchar_t* table, const wchar_t* reason, int count) {
  auto t = tables_.begin();
  while (t != tables_.end() && t->first != table) ++t;
  if (t == tables_.end()) t = tables_.insert(tables_.end(), {CString(table), {}});
  auto r = t->second.begin();
  while (r != t->second.end() && r->first != reason) ++r;
  if (r == t->second.end())
    t->second.push_back({CString(reason), count});
  else
    r->second += count;
}

// Only the first problem of a table is kept, so a table that fails repeatedly is listed and
// counted once.
void DbSkipTally::AddTable(const wchar_t* table, const CString& problem) {
  for (const auto& [name, text] : badTables_)
    if (name == table) return;
  badTables_.push_back({CString(table), problem});
}

// The first table stopped at stays the one reported.
void DbSkipTally::Stop(const wchar_t* table) {
  if (stoppedAt_.IsEmpty()) stoppedAt_ = table;
}

// Joins up to three independent lines: skipped rows, skipped tables, and the stop. Three rows of
// WALL without an id give "未导入的行 3 个：WALL 3 行（无 id）。".
CString DbSkipTally::Report() const {
  int total = 0;
  CString parts;
  for (const auto& [table, reasons] : tables_) {
    for (const auto& [reason, count] : reasons) {
      total += count;
      if (!parts.IsEmpty()) parts += L"，";
      parts.AppendFormat(L"%s %d 行%s", table.GetString(), count, reason.GetString());
    }
  }
  CString lines;
  if (total > 0) lines.Format(L"\n未导入的行 %d 个：%s。", total, parts.GetString());
  if (!badTables_.empty()) {
    CString names;
    for (const auto& [table, problem] : badTables_) {
      if (!names.IsEmpty()) names += L"，";
      names.AppendFormat(L"%s %s", table.GetString(), problem.GetString());
    }
    lines.AppendFormat(L"\n未导入的表 %d 个：%s。", static_cast<int>(badTables_.size()), names.GetString());
  }
  if (Stopped()) lines.AppendFormat(L"\n读取表 %s 的语句超出运行限度，导入中止。", stoppedAt_.GetString());
  return lines;
}

CString DbRowText(const DbRow& row, const wchar_t* column) {
  DbValue value;
  if (!row.Find(column, value)) return CString();
  switch (value.kind) {
    case DbValue::kNull: return CString();
    case DbValue::kInteger: {
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, value.integer).ptr;
      return CString(std::wstring(digits, end));
    }
    // The "!" flag keeps a decimal point, so a real 3000 reads "3000.0" while an integer 3000
    // reads "3000".
    case DbValue::kReal: {
      // As the database spells a real as text.
      char* text = sqlite3_mprintf("%!.15g", value.real);
      // sqlite3_mprintf returns null when memory runs out; the text is then empty, and
      // sqlite3_free accepts the null.
      const CString spelt(win::WideFromUtf8(text ? text : ""));
      sqlite3_free(text);
      return spelt;
    }
    case DbValue::kText: break;
  }
  return CString(win::WideFromUtf8(value.text));
}

// Unlike DbRowEmpty, a text of blanks counts as text here, as DbRowText would return those blanks.
bool DbRowNoText(const DbRow& row, const wchar_t* column) {
  DbValue value;
  if (!row.Find(column, value)) return true;
  return value.kind == DbValue::kNull || (value.kind == DbValue::kText && value.text.empty());
}

bool DbRowEmpty(const DbRow& row, const wchar_t* column) {
  DbValue value;
  if (!row.Find(column, value) || value.kind == DbValue::kNull) return true;
  if (value.kind != DbValue::kText) return false;
  for (char c : value.text)
    if (!std::strchr(" \t\r\n\f\v", c)) return false;
  return true;
}

namespace {
// A value as a number; `empty` for a NULL, empty or blank one (0).
bool RealOf(const DbValue& value, double& result, bool& empty) {
  // Set first, so that a refused value also leaves 0 in the caller's variable.
  result = 0.0;
  empty = false;
  double v = 0.0;
  if (value.kind == DbValue::kNull) {
    empty = true;
    return true;
  }
  if (value.kind == DbValue::kInteger) {
    v = static_cast<double>(value.integer);
  } else if (value.kind == DbValue::kReal) {
    v = value.real;
  } else {
    const std::string_view text = value.text;
    size_t at = 0;
    while (at < text.size() && std::strchr(" \t\r\n\f\v", text[at])) ++at;
    if (at == text.size()) {
      empty = true;
      return true;
    }
    // Decimal numbers only: no "nan", "inf" or hexadecimal spellings.
    const std::string number(text.substr(at));
    // This filter only limits the characters; "1.2.3" passes it and is refused below, where strtod
    // stops at the second point and leaves text behind.
    for (char c : number)
      if (!(c >= '0' && c <= '9') && !std::strchr("+-.eE \t", c)) return false;
    char* end = nullptr;
    v = std::strtod(number.c_str(), &end);
    if (end == number.c_str()) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return false;
  }
  // Catches overflow too: "1e400" becomes infinity in strtod. The bound itself, 1e9, is still
  // accepted.
  if (!std::isfinite(v) || std::fabs(v) > kDbMaxCoordinate) return false;
  result = v;
  return true;
}
}  // namespace

bool DbRowReal(const DbRow& row, const wchar_t* column, double& result) {
  DbValue value;
  bool empty = false;
  // The result of Find can be ignored: a missing column leaves kNull, which RealOf takes as an
  // empty value of 0.
  row.Find(column, value);
  return RealOf(value, result, empty);
}

bool DbRowNumber(const DbRow& row, const wchar_t* column, double& result) {
  DbValue value;
  bool empty = false;
  row.Find(column, value);
  // Both "0" and NULL put 0 in `result`; only the empty flag tells them apart, giving true for the
  // first and false for the second.
  return RealOf(value, result, empty) && !empty;
}

CString DbTableProblem(CUIISQLiteServer& server, const wchar_t* table) {
  CUIIValueTable found;
  // The name is matched without regard to case so that a table spelt differently is found and
  // reported under its real spelling, not as missing.
  if (!server.GetSelData(L"select type, name, sql from main.sqlite_master where name = ? collate nocase;", found,
                         {CString(table)}))
    return CString(L"无法读取（") + server.GetLastError() + L"）";
  if (found.GetRowCount() == 0) return L"不存在";
  const CString type = found.GetValue(0, 0), name = found.GetValue(0, 1);
  CString sql = found.GetValue(0, 2);
  if (type == L"view") return L"是视图，不是表";
  if (type != L"table") return CString(L"不是表（") + type + L"）";
  if (name != table) return CString(L"表名写作 ") + name;
  sql.MakeUpper();
  // SQLite lists virtual tables with type "table", so only the SQL tells them apart. The order
  // matters: "CREATE VIRTUAL TABLE" has the word before TABLE, while an ordinary "CREATE TABLE
  // VIRTUAL_WALLS" has it after.
  if (sql.Find(L"VIRTUAL") >= 0 && sql.Find(L"VIRTUAL") < sql.Find(L"TABLE")) return L"是虚拟表，不是表";
  return CString();
}

bool CheckDbTable(CUIISQLiteServer& server, const wchar_t* table, DbSkipTally& skips) {
  if (skips.Stopped()) return false;
  const CString problem = DbTableProblem(server, table);
  if (problem.IsEmpty()) return true;
  // An overrun bound says nothing about the table itself, so it stops the whole import instead of
  // listing the table as bad.
  if (server.StatementBoundReached())
    skips.Stop(table);
  else
    skips.AddTable(table, problem);
  return false;
}

namespace {
// Identifiers cannot be bound as parameters, so they are quoted with inner quotes doubled: a"b
// becomes "a""b". The id column's spelling comes from the file, so this matters there.
CString Quoted(const CString& name) {
  CString q = name;
  q.Replace(L"\"", L"\"\"");
  return L"\"" + q + L"\"";
}

void TableFailed(CUIISQLiteServer& server, const wchar_t* table, DbSkipTally* skips) {
  if (!skips) return;
  if (server.StatementBoundReached())
    skips->Stop(table);
  else
    skips->AddTable(table, CString(L"读取失败（") + server.GetLastError() + L"）");
}
}  // namespace

// Finds the id column, prepares one ordered pass, maps the column names, then packs row after row
// into a shared block. On false `rows` is empty; `skips` may be null, and then nothing is
// reported.
bool QueryDbRows(CUIISQLiteServer& server, const wchar_t* table, std::vector<DbRow>& rows, DbSkipTally* skips,
                 const std::vector<const wchar_t*>* spellings) {
  rows.clear();
  if (skips && skips->Stopped()) return false;
  // The table names are the fixed names of the import, never read from the file.
  const CString name = Quoted(table);
  CUIIValueTable info;
  if (!server.GetSelData(L"select name from pragma_table_info(?);", info, {CString(table)})) {
    TableFailed(server, table, skips);
    return false;
  }
  CString idColumn;
  for (int r = 0; r < info.GetRowCount() && idColumn.IsEmpty(); ++r)
    if (info.GetValue(r, 0).CompareNoCase(L"id") == 0) idColumn = info.GetValue(r, 0);
  if (idColumn.IsEmpty()) {
    CUIIValueTable all;
    if (!server.GetSelData(L"select count(*) from main." + name + L";", all) || all.GetRowCount() != 1) {
      TableFailed(server, table, skips);
      return false;
    }
    const int count = static_cast<int>(std::wcstol(all.GetValue(0, 0), nullptr, 10));
    if (skips && count > 0) skips->Add(table, L"（表无 id 列）", count);
    return false;
  }
  // One pass in id order; rows of one id in the order they were stored
  // (a table without row ids has no repeated key to order).
  CUIISQLiteStatement statement;
  if (!server.PrepareStatement(L"select * from main." + name + L" order by " + Quoted(idColumn) + L", rowid;",
                               statement) &&
      !server.PrepareStatement(L"select * from main." + name + L" order by " + Quoted(idColumn) + L";", statement)) {
    TableFailed(server, table, skips);
    return false;
  }
  const int count = statement.GetColumnCount();
  auto block = std::make_shared<DbRowBlock>();
  int idAt = -1;
  for (int c = 0; c < count; ++c) {
    CString column = statement.GetColumnName(c);
    // Tested before the respelling below, while the name is still the one the file uses.
    if (idAt < 0 && column.CompareNoCase(idColumn) == 0) idAt = c;
    if (spellings)
      for (const wchar_t* spelt : *spellings)
        if (column.CompareNoCase(spelt) == 0) column = spelt;
    // A name given twice names its first column.
    block->columns.Add(column.str(), c);
  }
  if (idAt < 0) {
    TableFailed(server, table, skips);
    return false;
  }
  // The width counts repeated names too, because each row stores an end for every result column,
  // reachable by name or not.
  block->columns.SetWidth(count);
  // The rows see the block as it grows: its pieces stay where they are.
  const std::shared_ptr<const DbRowBlock> shared = block;
  int withoutId = 0, tooLong = 0, beyond = 0, step;
  std::string values;
  std::vector<uint32_t> ends(static_cast<size_t>(count));
  while ((step = statement.Step()) == 1) {
    if (statement.IsColumnNull(idAt)) {
      ++withoutId;
      continue;
    }
    // Past the bound the rows are only counted.
    if (rows.size() >= static_cast<size_t>(kDbMaxRowsPerTable)) {
      ++beyond;
      continue;
    }
    values.clear();
    bool fits = true;
    for (int c = 0; c < count && fits; ++c) {
      switch (statement.GetColumnType(c)) {
        case SQLITE_NULL: AppendValue(values, DbValue::kNull, "", 0); break;
        case SQLITE_INTEGER: {
          const int64_t v = statement.GetColumnInt64(c);
          AppendValue(values, DbValue::kInteger, &v, sizeof v);
          break;
        }
        case SQLITE_FLOAT: {
          const double v = statement.GetColumnDouble(c);
          AppendValue(values, DbValue::kReal, &v, sizeof v);
          break;
        }
        // Texts and blobs both land here and are kept as text.
        default: {
          const std::string_view text = statement.GetColumnText(c);
          // A field over the limit ends the column loop, leaving `ends` only partly updated; the
          // row must therefore be dropped before Append.
          fits = text.size() <= static_cast<size_t>(kDbMaxFieldBytes);
          AppendValue(values, DbValue::kText, text.data(), text.size());
        }
      }
      ends[static_cast<size_t>(c)] = static_cast<uint32_t>(values.size());
    }
    if (!fits) {
      ++tooLong;
      continue;
    }
    rows.emplace_back();
    rows.back().block_ = shared;
    rows.back().data_ = DbRow::Append(*block, ends, values);
  }
  // A read that breaks off midway keeps no rows, so a partial table never passes for a whole one.
  // The rows go before the pieces they point into, and the counts gathered so far are not tallied,
  // since the table itself is named.
  if (step < 0) {
    rows.clear();
    rows.shrink_to_fit();
    block->pieces.clear();
    TableFailed(server, table, skips);
    return false;
  }
  if (skips && withoutId > 0) skips->Add(table, L"（无 id）", withoutId);
  if (skips && tooLong > 0) skips->Add(table, L"（字段过长）", tooLong);
  if (skips && beyond > 0) skips->Add(table, L"（超出行数上限）", beyond);
  return true;
}

bool OpenImportDatabase(const CString& path, CUIISQLiteServer& server) {
  const std::string file = win::MapPath(path.GetString());
  struct stat st {};
  if (path.IsEmpty() || ::stat(file.c_str(), &st) != 0) {
    acutPrintf(L"\n无法打开数据库 %s，未导入。", path.GetString());
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    acutPrintf(L"\n%s 不是普通文件，未导入。", path.GetString());
    return false;
  }
  // SQLite would open an empty file as a valid database without tables, so it has to be turned
  // away here.
  if (st.st_size == 0) {
    acutPrintf(L"\n%s 是空文件，未导入。", path.GetString());
    return false;
  }
  if (!server.InitReadOnlyServer(path)) {
    acutPrintf(L"\n无法打开数据库 %s，未导入。", path.GetString());
    return false;
  }
  // Every statement ends within a bound that grows with the file (and its
  // write-ahead log): what a table of the file holds is read well within
  // it, a statement that would run on without end is stopped.
  struct stat wal {};
  const uint64_t bytes =
      static_cast<uint64_t>(st.st_size) + (::stat((file + "-wal").c_str(), &wal) == 0 ? wal.st_size : 0);
  // A file of 10 MiB without a log gets 100 000 000 + 64 * 10 485 760 = 771 088 640.
  server.SetStatementBound(uint64_t{100000000} + 64 * bytes);
  // Sixteen times the field limit, so a field somewhat too long can still reach QueryDbRows, which
  // skips and counts just its row.
  server.SetValueBound(16 * kDbMaxFieldBytes);
  auto refuse = [&](const wchar_t* otherwise) {
    // The low byte is SQLite's primary code; extended codes add detail above it, as
    // SQLITE_BUSY_SNAPSHOT, 517, masks to 5, SQLITE_BUSY. It is read before the server is closed.
    const int code = server.GetLastErrorCode() & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
      acutPrintf(L"\n数据库 %s 被其他程序锁定（database is locked），未导入。", path.GetString());
    else if (code == SQLITE_CORRUPT)
      acutPrintf(L"\n数据库 %s 已损坏，未导入。", path.GetString());
    else
      acutPrintf(otherwise, path.GetString());
    server.CloseADOServer();
    return false;
  };
  // A file that opens but is no database fails its first statement; a
  // damaged one its check, before any row is read.
  CUIIValueTable check;
  if (!server.GetSelData(L"select count(*) from main.sqlite_master;", check))
    return refuse(L"\n%s 不是SQLite数据库，未导入。");
  if (!server.GetSelData(L"pragma quick_check;", check)) return refuse(L"\n数据库 %s 已损坏，未导入。");
  // quick_check reports damage as result rows while the statement itself succeeds, so the answer
  // must be a single "ok". Testing the row count first keeps GetValue off an empty result.
  if (check.GetRowCount() != 1 || check.GetValue(0, 0).CompareNoCase(L"ok") != 0) {
    acutPrintf(L"\n数据库 %s 已损坏，未导入。", path.GetString());
    server.CloseADOServer();
    return false;
  }
  // The server stays open, with its bounds set, for the reads that follow.
  return true;
}
