// Every byte the sample job writes, against the files kept in tests/golden/sample:
// the model files of the sample project's export (.xml kept whole, .qzl as
// digests), the PDMS macro of floor B1 (digests, its time stamps masked) and
// the rows of the PKPM database, table by table (compared through sqlite3,
// not as file bytes).
//
// The jobs are those of scripts/same-outputs. To take the present outputs as
// the new golden files, deliberately: scripts/test --regenerate-golden
// (it runs this program with QZ_GOLDEN_REGENERATE=1).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/gcc_restrict.h"
#include "golden_sha256.h"
#include "support/host_run.h"

namespace {
namespace fs = std::filesystem;
using qztest::HostRun;

// Both the comparison and the regeneration use this folder under the source directory, so
// regenerated files replace the ones the tests read.
const fs::path kGolden = fs::path(QZ_SOURCE_DIR) / "tests" / "golden" / "sample";
// Files kept as digests are checked in blocks of this many bytes, so that a
// failure says where the first difference lies.
constexpr size_t kBlock = 16384;

// Unset, empty and "0" mean compare; any other value, even "false", means regenerate.
bool Regenerating() {
  const char* v = std::getenv("QZ_GOLDEN_REGENERATE");
  return v && *v && std::string(v) != "0";
}

// A file that cannot be opened gives an empty string and no error, so callers for whom absence
// matters check for it themselves.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Creates missing parent folders and replaces an existing file whole. The fatal assertion needs a
// void function, which is why callers can write "return Store(...)" from their own void bodies.
void Store(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << "cannot write " << p;
}

// Bytes shown in a message: printable ASCII as it is, the rest escaped.
std::string Shown(const std::string& bytes, size_t from, size_t count) {
  std::string out;
  // Stops at the end of the bytes, so a start beyond the end, as when one file is shorter, gives
  // an empty excerpt instead of throwing.
  for (size_t i = from; i < bytes.size() && i < from + count; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// One-based line of a byte offset: one more than the newlines before it. An offset past the end
// counts all the newlines.
size_t LineOf(const std::string& bytes, size_t offset) {
  size_t line = 1;
  for (size_t i = 0; i < offset && i < bytes.size(); ++i) line += bytes[i] == '\n';
  return line;
}

// The macro names its site and zones after the time of the export.
std::string MaskTimeStamps(std::string text) {
  // True only when n decimal digits stand from position at; running past the end of the text
  // counts as no match.
  auto digits = [&](size_t at, size_t n) {
    for (size_t i = at; i < at + n; ++i)
      if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    return true;
  };
  // Looks for eight digits, an underscore and six digits, 15 characters in all: "S20240131_101500"
  // becomes "SYYYYMMDD_HHMMSS". The mask is as long as the stamp, so the size, the offsets and the
  // block borders in the digests do not shift.
  for (size_t i = 0; i + 15 <= text.size(); ++i)
    if (digits(i, 8) && text[i + 8] == '_' && digits(i + 9, 6)) {
      text.replace(i, 15, "YYYYMMDD_HHMMSS");
      // Together with the loop's own step this moves 15 characters on, just past the mask.
      i += 14;
    }
  return text;
}

// ---- files kept whole ----

void ExpectSameBytes(const std::string& name, const std::string& actual) {
  const fs::path golden = kGolden / name;
  // Regeneration stores the bytes without comparing them, so it also works when there is no golden
  // file yet.
  if (Regenerating()) return Store(golden, actual);
  ASSERT_TRUE(fs::exists(golden)) << "no golden file " << golden << " (scripts/test --regenerate-golden)";
  const std::string expected = Slurp(golden);
  if (expected == actual) return;
  // Length of the common prefix. When one file is merely a longer version of the other, this is
  // the size of the shorter one.
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  // Starts the excerpt up to 40 bytes before the difference: a difference at byte 100 shows bytes
  // 60 to 179 of both files. Near the start it begins at 0, since the unsigned subtraction would
  // wrap.
  const size_t from = at > 40 ? at - 40 : 0;
  ADD_FAILURE() << name << " differs from " << golden << " first at byte " << at << " (line "
                << LineOf(actual, at) << "); sizes " << expected.size() << " expected, " << actual.size()
                << " written\n  expected: " << Shown(expected, from, 120) << "\n  written:  "
                << Shown(actual, from, 120);
}

// ---- files kept as digests: digests.txt holds, per file, a line
// "NAME SIZE SHA256" and then one line "  BLOCK SHA256" per block ----

using Digests = std::map<std::string, std::vector<std::string>>;  // name: whole, then blocks

// Element 0 is "SIZE SHA256" of the whole; element i + 1 is the hash of block i. 40000 bytes give
// blocks of 16384, 16384 and 7232 bytes, so four elements; empty input gives element 0 alone.
std::vector<std::string> DigestsOf(const std::string& bytes) {
  std::vector<std::string> d{std::to_string(bytes.size()) + " " + goldentest::Sha256Hex(bytes)};
  for (size_t at = 0; at < bytes.size(); at += kBlock)
    d.push_back(goldentest::Sha256Hex(std::string_view(bytes).substr(at, kBlock)));
  return d;
}

// Inverse of WriteDigests. A missing digests.txt reads as empty text and gives an empty map, which
// lets the first regeneration start from nothing.
Digests ReadDigests() {
  Digests all;
  std::istringstream in(Slurp(kGolden / "digests.txt"));
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    // A leading space is what tells a block line from a file line. Fields are split at white
    // space, so a file name must not contain any.
    if (line[0] != ' ') {
      std::string size, hash;
      fields >> current >> size >> hash;
      all[current] = {size + " " + hash};
    } else if (!current.empty()) {
      // The block number is read only to step over it; the order of the lines decides which block
      // a hash belongs to.
      std::string index, hash;
      fields >> index >> hash;
      all[current].push_back(hash);
    }
  }
  return all;
}

void WriteDigests(const Digests& all) {
  std::ostringstream out;
  out << "# NAME SIZE SHA256 of each file, then the SHA256 of each " << kBlock << "-byte block.\n"
      << "# Written by scripts/test --regenerate-golden.\n";
  // The map iterates in name order, so the file comes out the same whichever test wrote its entry
  // last.
  for (const auto& [name, d] : all) {
    out << name << " " << d[0] << "\n";
    for (size_t i = 1; i < d.size(); ++i) out << "  " << (i - 1) << " " << d[i] << "\n";
  }
  Store(kGolden / "digests.txt", out.str());
}

void ExpectSameDigests(const std::string& name, const std::string& actual) {
  const std::vector<std::string> now = DigestsOf(actual);
  Digests all = ReadDigests();
  // Only this file's entry is replaced and the rest are written back as read, because several
  // tests share digests.txt.
  if (Regenerating()) {
    all[name] = now;
    return WriteDigests(all);
  }
  auto it = all.find(name);
  ASSERT_NE(it, all.end()) << "no digests of " << name << " in " << kGolden / "digests.txt"
                           << " (scripts/test --regenerate-golden)";
  const std::vector<std::string>& expected = it->second;
  if (expected == now) return;
  // Counts the leading blocks that agree; the + 1 skips the whole-file element. If one file only
  // has blocks added at its end, this stops at the first added block.
  size_t block = 0;
  while (block + 1 < expected.size() && block + 1 < now.size() && expected[block + 1] == now[block + 1]) ++block;
  const size_t from = block * kBlock;
  // Only hashes of the expected bytes are kept, so the message can show the written side alone,
  // from the start of the block and not from the exact byte.
  ADD_FAILURE() << name << " differs from its digests in " << kGolden / "digests.txt" << ": size and SHA-256 "
                << expected[0] << " expected, " << now[0] << " written; the first differing block is " << block
                << " (bytes " << from << " to " << from + kBlock - 1 << ", from line " << LineOf(actual, from)
                << "), which now starts: " << Shown(actual, from, 160);
}

// ---- the database, row by row: "[NAME]" per table (the schema first),
// then one line per row in rowid order, each value as sqlite3 holds it:
// integers as digits, reals with every digit and a point or exponent,
// texts quoted, NULL ----

std::string ValueText(sqlite3_stmt* st, int c) {
  // The type is asked before any value is fetched, because sqlite3 may convert a value on access
  // and its reported type is then undefined.
  switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
      return std::to_string(sqlite3_column_int64(st, c));
    case SQLITE_FLOAT: {
      char buffer[40];
      // 17 significant digits are enough to tell any two different doubles apart.
      std::snprintf(buffer, sizeof buffer, "%.17g", sqlite3_column_double(st, c));
      std::string t = buffer;
      // Keeps a real distinct from an integer: 3.0 prints as "3" and becomes "3.0", while the
      // integer stays "3". The letters e and n leave "1e+20" and "inf" as they are.
      if (t.find_first_of(".en") == std::string::npos) t += ".0";
      return t;
    }
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      std::string t = "'";
      // Goes by the byte count and not by a terminator, so a zero byte inside a text is kept.
      // Escaping control characters, newlines among them, keeps each row on one line, which
      // ParseRows depends on.
      for (int i = 0; i < sqlite3_column_bytes(st, c); ++i) {
        const unsigned char ch = static_cast<unsigned char>(p[i]);
        if (ch == '\'') t += "''";
        else if (ch == '\\') t += "\\\\";
        else if (ch < 0x20) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", ch);
          t += hex;
        } else t += static_cast<char>(ch);
      }
      return t + "'";
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, c));
      std::string t = "x'";
      for (int i = 0; i < sqlite3_column_bytes(st, c); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", p[i]);
        t += hex;
      }
      return t + "'";
    }
    default:
      return "NULL";
  }
}

using TableRows = std::vector<std::pair<std::string, std::vector<std::string>>>;  // in file order

// Gives one string per result row, its values joined by "|".
std::vector<std::string> Select(sqlite3* db, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3_stmt* st = nullptr;
  // A statement that does not compile becomes a single "<error>" row, so the problem shows up in
  // the comparison. sqlite3 leaves the statement null in that case, so there is nothing to
  // finalize.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    rows.push_back(std::string("<error> ") + sqlite3_errmsg(db));
    return rows;
  }
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string row;
    QZ_RESTRICT_FALSE_POSITIVE_BEGIN
    for (int c = 0; c < sqlite3_column_count(st); ++c) row += (c ? "|" : "") + ValueText(st, c);
    QZ_RESTRICT_FALSE_POSITIVE_END
    rows.push_back(row);
  }
  sqlite3_finalize(st);
  return rows;
}

// Opened read-only, so a missing database is not created by looking at it.
TableRows RowsOf(const fs::path& file) {
  TableRows tables;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // sqlite3 usually hands back a connection even when opening fails, and it must still be
    // closed.
    sqlite3_close(db);
    return {{"<cannot open>", {}}};
  }
  tables.emplace_back("schema", Select(db, "select type, name, tbl_name, sql from sqlite_master order by name"));
  sqlite3_stmt* st = nullptr;
  std::vector<std::string> names;
  if (sqlite3_prepare_v2(db, "select name from sqlite_master where type='table' order by name", -1, &st,
                         nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  // The names come from the database itself, so an added or dropped table is noticed. Ordering by
  // rowid fixes the row order, which SQL otherwise leaves open.
  for (const std::string& name : names) tables.emplace_back(name, Select(db, "select * from [" + name + "] order by rowid"));
  sqlite3_close(db);
  return tables;
}

std::string RowsText(const TableRows& tables) {
  std::string out;
  for (const auto& [name, rows] : tables) {
    out += "[" + name + "]\n";
    for (const std::string& r : rows) out += r + "\n";
  }
  return out;
}

// Inverse of RowsText. A row cannot pass for a "[NAME]" line, since the values from ValueText
// start with a digit, a sign, a quote, a letter or, for an error, "<".
TableRows ParseRows(const std::string& text) {
  TableRows tables;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > 1 && line.front() == '[' && line.back() == ']')
      tables.emplace_back(line.substr(1, line.size() - 2), std::vector<std::string>{});
    else if (!tables.empty())
      tables.back().second.push_back(line);
  }
  return tables;
}

void ExpectSameRows(const std::string& name, const fs::path& db) {
  const TableRows actual = RowsOf(db);
  const fs::path golden = kGolden / (name + ".rows");
  if (Regenerating()) return Store(golden, RowsText(actual));
  ASSERT_TRUE(fs::exists(golden)) << "no golden file " << golden << " (scripts/test --regenerate-golden)";
  const TableRows expected = ParseRows(Slurp(golden));
  // Tables are matched by position and must agree in name. Running to the longer of the two lists
  // reports a surplus table on either side, with "none" for the other.
  for (size_t t = 0; t < expected.size() || t < actual.size(); ++t) {
    if (t >= expected.size() || t >= actual.size() || expected[t].first != actual[t].first) {
      ADD_FAILURE() << name << ": the tables differ from " << golden << " at table " << t + 1 << ": expected "
                    << (t < expected.size() ? expected[t].first : "none") << ", written "
                    << (t < actual.size() ? actual[t].first : "none");
      return;
    }
    const auto& [table, want] = expected[t];
    const auto& got = actual[t].second;
    // Stops at the first differing row, because one inserted row would make the rows after it
    // differ too. A row past the end of the shorter side counts as a difference.
    for (size_t r = 0; r < want.size() || r < got.size(); ++r) {
      if (r < want.size() && r < got.size() && want[r] == got[r]) continue;
      ADD_FAILURE() << name << ": table " << table << " differs from " << golden << " first at row " << r + 1
                    << " (of " << want.size() << " expected, " << got.size() << " written)\n  expected: "
                    << (r < want.size() ? want[r] : "no row") << "\n  written:  " << (r < got.size() ? got[r] : "no row");
      return;
    }
  }
}

// ---- the jobs ----

class GoldenSample : public ::testing::Test {
 protected:
  // Runs before each test with a fresh fixture, so every job starts from its own copy of the
  // sample project.
  void SetUp() override { sample_ = qztest::CopySampleProject(profile_); }
  void Run(const std::string& script, const std::vector<std::string>& args = {}) {
    // A fatal assertion leaves only this helper, so the tests wrap their calls in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    const HostRun run = qztest::RunCadhost(profile_, script, args);
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.transcript;
  }
  std::string Written(const std::string& name) {
    const fs::path p = sample_ / name;
    // Non-fatal because a function that returns a value cannot use ASSERT; a missing file is
    // reported and then read as an empty string.
    EXPECT_TRUE(fs::exists(p)) << name << " was not written";
    return Slurp(p);
  }
  qztest::TempProfile profile_;
  fs::path sample_;
};

TEST_F(GoldenSample, ModelFilesOfTheProjectExport) {
  // One run of the script writes all four files compared below.
  ASSERT_NO_FATAL_FAILURE(Run(Slurp(fs::path(QZ_SOURCE_DIR) / "samples" / "sample.scr")));
  for (const char* name : {"Tower.xml", "Tower-lisp.xml"}) ExpectSameBytes(name, Written(name));
  for (const char* name : {"Tower.qzl", "Tower-lisp.qzl"}) ExpectSameDigests(name, Written(name));
}

TEST_F(GoldenSample, PdmsMacroOfFloorB1) {
  const fs::path macro = sample_ / "Tower-B1.pms";
  ASSERT_NO_FATAL_FAILURE(Run("qz2pdms\n@click 102\n@click 1\n@click 104\nA\n@click 1\n" + macro.string() + "\n",
                              {"/i", (sample_ / "B1.dwg").string()}));
  const std::string text = Written("Tower-B1.pms");
  // Without this stop, regeneration would record the digests of an empty text when the macro is
  // missing.
  ASSERT_FALSE(text.empty());
  ExpectSameDigests("Tower-B1.pms", MaskTimeStamps(text));  // its time stamps masked
}

TEST_F(GoldenSample, PkpmDatabaseRows) {
  ASSERT_NO_FATAL_FAILURE(Run("qz2pkpm\n@click 1026\n@menu 打开工程...\nD:\\Sample\\Tower.zpr\n@click 数据检查\n"
                              "@click 导出\nD:\\Sample\\Tower-pkpm\n"));
  // Checked before the rows are read, so that a missing database cannot be stored as golden rows
  // holding only "<cannot open>".
  ASSERT_TRUE(fs::exists(sample_ / "Tower-pkpm.db"));
  ExpectSameRows("Tower-pkpm.db", sample_ / "Tower-pkpm.db");
}

}  // namespace
