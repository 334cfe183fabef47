// What the console host takes from a script and its arguments: a message
// box question takes only an answer that fits one of its buttons, and the
// profile and script arguments name what they must.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/host_run.h"
#include "tests/dialogs_console.h"
#include "win/afx.h"

namespace fs = std::filesystem;
using qztest::CountOf;
using qztest::RunCadhost;

namespace {

// Lines that fit no button are a script fault, and the question gets what an
// unanswered one gets (No, or Cancel), never the default button.
TEST(ScriptAnswers, MessageBoxTakesOnlyItsButtons) {
  struct Case {
    UINT type;
    const wchar_t* line;
    int expected;
    bool fault;
  };
  const Case cases[] = {
      {MB_YESNO, L"Y", IDYES, false},
      {MB_YESNO, L"否", IDNO, false},
      {MB_YESNO, L"", IDYES, false},  // Enter: the default button
      {MB_YESNO | MB_DEFBUTTON2, L"", IDNO, false},
      {MB_YESNO, L"@close", IDNO, true},
      {MB_YESNO, L"@click 1", IDNO, true},
      {MB_YESNO, L"OK", IDNO, true},
      {MB_YESNO, L"yes please", IDNO, true},
      {MB_YESNOCANCEL, L"@close", IDCANCEL, true},
      {MB_YESNOCANCEL, L"C", IDCANCEL, false},
      {MB_OKCANCEL, L"Y", IDCANCEL, true},
      {MB_OKCANCEL, L"确定", IDOK, false},
      {MB_RETRYCANCEL, L"OK", IDCANCEL, true},
      {MB_RETRYCANCEL, L"R", IDRETRY, false},
  };
  for (const auto& c : cases) {
    qztest::ScriptConsole console({c.line});
    EXPECT_EQ(AfxMessageBox(L"要替换它吗?", c.type), c.expected) << win::Utf8FromWide(c.line);
    EXPECT_EQ(console.faults.size(), c.fault ? 1u : 0u) << win::Utf8FromWide(c.line);
    if (c.fault && !console.faults.empty()) {
      EXPECT_NE(console.faults[0].find(win::Utf8FromWide(c.line)), std::string::npos) << console.faults[0];
    }
  }
}

// The question before a database is replaced: "@close" is no answer, the
// script fails and the database stays.
TEST(ScriptAnswers, NoAnswerToReplaceLeavesTheFileAndFailsTheScript) {
  qztest::TempProfile profile;
  fs::path sample = qztest::CopySampleProject(profile);
  std::ofstream(sample / "tower.db") << "the user's tables";
  auto run = RunCadhost(profile,
                        "qz2pkpm\n@click 1026\n@menu 打开工程...\nD:\\Sample\\Tower.zpr\n@click 数据检查\n"
                        "@click 导出\ntower.db\n@close\n");
  EXPECT_EQ(run.exitCode, 1) << run.transcript;
  EXPECT_EQ(CountOf(run.transcript, "要替换它吗"), 1u) << run.transcript;
  EXPECT_NE(run.errors.find("@close"), std::string::npos) << run.errors;
  EXPECT_EQ(profile.ReadFile("drives/d/Sample/tower.db"), "the user's tables");
}

TEST(ScriptAnswers, ProfileAndScriptArgumentsOfTheWrongKindAreBadArguments) {
  qztest::TempProfile profile;
  fs::path file = profile.path() / "a file";
  std::ofstream(file) << "x";
  fs::path folder = profile.path() / "a folder";
  fs::create_directories(folder);
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"/p", file.string()}, "is not a folder"},
      {{"/s", folder.string()}, "is a folder"},
      {{"/s", (profile.path() / "no such script").string()}, "cannot open script"},
  };
  for (const auto& c : cases) {
    // The later argument wins over the one RunCadhost gives.
    auto run = RunCadhost(profile, "", c.args);
    EXPECT_EQ(run.exitCode, 2) << c.args[1] << "\n" << run.errors;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
  }
  EXPECT_TRUE(fs::is_regular_file(file));
}

}  // namespace
