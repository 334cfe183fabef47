/*
 * Reads a table in two stages, first its distinct ids as text and then the rows of each id through
 * a bound parameter, and turns each row into a map from column name to text. What is left out on
 * the way goes into a DbSkipTally, which groups counts by table and reason for one closing line.
 * DbRowText and DbRowReal then take single values out of a row, the latter refusing text that is
 * not a plain number.
 */
#include "common/db_rows.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>

#include "utility/sqlite_server.h"

// Finds the table and then the reason by linear search and adds to an existing count, so the
// report keeps the order in which they first came up.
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
  // The total decides, not an empty list: a table without an id column can be tallied with 0 rows.
  if (total == 0) return CString();
  CString line;
  line.Format(L"\n未导入的行 %d 个：%s。", total, parts.GetString());
  return line;
}

CString DbRowText(const DbRow& row, const wchar_t* column) {
  auto it = row.find(CString(column));
  return it == row.end() ? CString() : it->second;
}

bool DbRowReal(const DbRow& row, const wchar_t* column, double& value) {
  // Set before any check, so a refused text leaves 0 in value together with the false result.
  value = 0.0;
  const CString text = DbRowText(row, column);
  const wchar_t* s = text.GetString();
  while (std::iswspace(*s)) ++s;
  if (!*s) return true;
  // Decimal numbers only: no "nan", "inf" or hexadecimal spellings.
  for (const wchar_t* c = s; *c; ++c)
    if (!std::iswdigit(*c) && !std::wcschr(L"+-.eE \t", *c)) return false;
  wchar_t* end = nullptr;
  const double v = std::wcstod(s, &end);
  if (end == s) return false;
  while (std::iswspace(*end)) ++end;
  // Text left over after the number is refused here: "1-2" passes the character check, but wcstod
  // stops at the minus. "1e999" overflows to infinity and fails the finite test.
  if (*end || !std::isfinite(v) || std::fabs(v) > kDbMaxCoordinate) return false;
  value = v;
  return true;
}

bool QueryDbRows(CUIISQLiteServer& server, const wchar_t* table, std::vector<DbRow>& rows, DbSkipTally* skips, int maxRows) {
  rows.clear();
  // The table names are the fixed names of the import, never read from the file.
  const CString name(table);
  CString idQuery;
  // Grouping gives each id once, since the row query below fetches all rows that share it. The
  // limit asks for one id more than allowed: with 20000, a 20001st id shows that the table is too
  // long, and it is not read.
  idQuery.Format(L"select CAST(id AS TEXT) from \"%s\" where id is not null group by id order by id limit %d;",
                 name.GetString(), maxRows + 1);
  CUIIValueTable ids;
  if (!server.GetSelData(idQuery, ids)) {
    CString countQuery;
    countQuery.Format(L"select count(*) from \"%s\";", name.GetString());
    CUIIValueTable all;
    if (skips && server.GetSelData(countQuery, all) && all.GetRowCount() == 1)
      skips->Add(table, L"（表无 id 列）", static_cast<int>(std::wcstol(all.GetValue(0, 0).GetString(), nullptr, 10)));
    return false;
  }
  CString nullQuery;
  nullQuery.Format(L"select count(*) from \"%s\" where id is null;", name.GetString());
  CUIIValueTable nulls;
  if (skips && server.GetSelData(nullQuery, nulls) && nulls.GetRowCount() == 1) {
    const int n = static_cast<int>(std::wcstol(nulls.GetValue(0, 0).GetString(), nullptr, 10));
    if (n > 0) skips->Add(table, L"（无 id）", n);
  }
  if (ids.GetRowCount() > maxRows && skips) skips->Add(table, L"（超出行数上限）");
  CString rowQuery;
  rowQuery.Format(L"select * from \"%s\" where CAST(id AS TEXT) = ?;", name.GetString());
  const int count = std::min(ids.GetRowCount(), maxRows);
  CUIIValueTable one;
  for (int i = 0; i < count; ++i) {
    // An id whose query fails is passed over, and the rows of the others are still returned.
    if (!server.GetSelData(rowQuery, one, {ids.GetValue(i, 0)})) continue;
    for (int r = 0; r < one.GetRowCount(); ++r) {
      DbRow row;
      for (int c = 0; c < one.GetColCount(); ++c) row[one.GetColName(c)] = one.GetValue(r, c);
      rows.push_back(std::move(row));
    }
  }
  return true;
}

