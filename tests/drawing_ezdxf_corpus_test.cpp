// Drawings written by ezdxf, opened in the console host and saved with
// SAVEAS, read back in ezdxf: audit clean, $HANDSEED above every handle,
// and every entity of the model space and of each block with the same
// coordinates, texts and flags, angles exactly
// (tests/fixtures/drawing/ezdxf_corpus.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/host_run.h"

namespace fs = std::filesystem;
using qztest::RunCadhost;

namespace {

// Absolute path, since tests may run from any working directory; QZ_SOURCE_DIR comes from the
// build.
const std::string kCorpus = std::string(QZ_SOURCE_DIR) + "/tests/fixtures/drawing/ezdxf_corpus.py";

// Each candidate is tried by importing ezdxf, so an interpreter that lacks the module is passed
// over. An empty result means neither has it, and SetUp turns that into a failure, not a skip.
std::string Python() {
  for (const char* py : {"/usr/bin/python3", "python3"})
    if (std::system((std::string(py) + " -c 'import ezdxf' >/dev/null 2>&1").c_str()) == 0) return py;
  return "";
}

// Standard error is merged into the returned text, so a Python traceback shows up in the failure
// message. If popen fails, rc is left untouched, which is why callers start it at -1; an end by
// signal also gives -1.
std::string Shell(const std::string& cmd, int* rc = nullptr) {
  std::string out;
  if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    if (rc) *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return out;
}

// What each drawing of the corpus holds (see the script).
struct Case {
  const char* file;
  const char* what;
};
const Case kCases[] = {
    {"entities_936.dxf", "every entity kind: 2-D and 3-D polylines with bulges and widths, xdata"},
    {"kept_936.dxf", "kinds kept as they came: hatch, dimension and its block, solid, meshes, ray"},
    {"blocks_936.dxf", "blocks with base points, attribute definitions, nested inserts with attributes"},
    {"texts_1252.dxf", "ANSI_1252 texts, with characters beyond the page"},
    {"texts_1251.dxf", "ANSI_1251 texts, with characters beyond the page"},
    {"texts_936.dxf", "ANSI_936 texts, with characters beyond the page"},
    {"attributes_936.dxf", "attributes with field lengths and vertical alignment"},
    {"attributes_2018.dxf", "attributes of the 2018 format, with their attribute type"},
    {"shapes_936.dxf", "angles kept to the last digit, splines in space and in a plane"},
    {"sections_936.dxf", "a section path sign and its section result"},
};

class EzdxfCorpus : public ::testing::TestWithParam<Case> {
 protected:
  // Runs again for each drawing, so the whole corpus is written afresh into that test's own
  // profile. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    py = Python();
    ASSERT_FALSE(py.empty()) << "python3 with ezdxf is needed (scripts/install-deps)";
    folder = profile.path() / "corpus";
    fs::create_directories(folder);
    int rc = -1;
    std::string out = Shell(py + " '" + kCorpus + "' make '" + folder.string() + "'", &rc);
    ASSERT_EQ(rc, 0) << out;
  }
  qztest::TempProfile profile;
  std::string py;
  fs::path folder;
};

TEST_P(EzdxfCorpus, SavedCopyReadsTheSameInEzdxf) {
  const Case& c = GetParam();
  SCOPED_TRACE(c.what);
  fs::path original = folder / c.file;
  fs::path saved = folder / ("saved_" + std::string(c.file));
  // The line after SAVEAS answers its file name prompt; "/i" names the drawing to open.
  auto run = RunCadhost(profile, "SAVEAS\n" + saved.string() + "\n", {"/i", original.string()});
  ASSERT_EQ(run.exitCode, 0) << run.transcript << run.errors;
  ASSERT_TRUE(fs::exists(saved)) << run.transcript;
  int rc = -1;
  std::string out = Shell(py + " '" + kCorpus + "' compare '" + original.string() + "' '" + saved.string() + "'", &rc);
  EXPECT_EQ(rc, 0) << out;
  // The exit code alone is not enough: the script must also have got as far as its summary line.
  EXPECT_NE(out.find("differences: 0"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Drawings, EzdxfCorpus, ::testing::ValuesIn(kCases), [](const auto& info) {
  // Test names may hold only letters, digits and underscores, so the extension is cut off:
  // "entities_936.dxf" becomes "entities_936". File names must therefore differ before the dot.
  std::string n = info.param.file;
  return n.substr(0, n.find('.'));
});

}  // namespace
