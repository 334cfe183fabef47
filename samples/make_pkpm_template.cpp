// Builds the PKPM template database from its schema:
//   make_pkpm_template [schema.sql [output.db]]
// Defaults: pkpm/QZ2PKPM.sql into the bundled profile's support folder.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  const std::string schemaPath = argc > 1 ? argv[1] : QZ_PKPM_SCHEMA;
  const std::string outputPath = argc > 2 ? argv[2] : QZ_PKPM_TEMPLATE;
  std::ifstream in(schemaPath, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_pkpm_template: cannot read %s\n", schemaPath.c_str());
    return 1;
  }
  std::stringstream schema;
  schema << in.rdbuf();
  // A fresh file: the schema alone, no leftover rows.
  const std::string temporary = outputPath + ".new";
  std::error_code ec;
  std::filesystem::remove(temporary, ec);
  sqlite3* db = nullptr;
  char* error = nullptr;
  bool ok = sqlite3_open(temporary.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, schema.str().c_str(), nullptr, nullptr, &error) == SQLITE_OK;
  if (!ok) std::fprintf(stderr, "make_pkpm_template: %s\n", error ? error : sqlite3_errmsg(db));
  sqlite3_free(error);
  sqlite3_close(db);
  if (ok) std::filesystem::rename(temporary, outputPath, ec);
  if (!ok || ec) {
    std::filesystem::remove(temporary, ec);
    if (ok) std::fprintf(stderr, "make_pkpm_template: cannot write %s\n", outputPath.c_str());
    return 1;
  }
  std::printf("%s\n", outputPath.c_str());
  return 0;
}
