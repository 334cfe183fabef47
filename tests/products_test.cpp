// Whether the sibling analysis programs are installed, read from the registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/host_run.h"

namespace {

using qztest::RunCadhost;
using qztest::TempProfile;

// Each test prepares a temporary profile, runs the console host on it with one or more commands,
// and looks for the expected message in the transcript. Install turns Version rows into registry
// text and places dummy start executables where the locations point. The registry text and the
// executables must be on disk before RunCadhost is called, because the host gets its data from the
// profile.
struct Version {
  std::string key;        // version subkey
  std::string location;   // empty: no Location value
  std::string exe;        // start executable that exists there, empty: none
};

// Writes the versions under HKLM\SOFTWARE\Quorlen\<product> and creates
// their start executables.
void Install(const TempProfile& profile, const std::string& product, const std::vector<Version>& versions,
             std::string& reg) {
  for (const auto& v : versions) {
    reg += "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorlen\\" + product + "\\" + v.key + "]\r\n";
    // A version without a location still gets its key above, so the search meets it and has to
    // pass over it.
    if (!v.location.empty()) {
      std::string escaped;
      // Registry files write a backslash inside a string as two, so C:\N becomes C:\\N.
      for (char c : v.location) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
      reg += "\"Location\"=\"" + escaped + "\"\r\n";
      if (!v.exe.empty()) {
        // The location must begin with a drive C prefix of three characters. C:\N\v7 becomes N/v7,
        // and the executable lands in drives/c/N/v7.
        std::string folder = v.location.substr(3);  // below "C:\"
        for (char& c : folder) c = c == '\\' ? '/' : c;
        profile.WriteFile("drives/c/" + folder + "/" + v.exe, "exe");
      }
    }
  }
}

const char kNarvInstalled[] = "本机已安装节能分析软件";
const char kNarvMissing[] = "本机尚未安装节能分析软件";
const char kFeskInstalled[] = "本机已安装日照分析软件";
const char kFeskMissing[] = "本机尚未安装日照分析软件";

TEST(SiblingPrograms, VersionSearchTable) {
  // The first two cases differ by the 7.0 row alone, which shows that neither 8.0 with
  // QZStart64.exe nor 2014 with QZStart.exe counts for ZNARV. At 8.0 the products need opposite
  // names: QZStart.exe for ZNARV and QZStart64.exe for ZFesk. OpenFesk_ also finds the product key
  // Q77-Fesk.
  struct Case {
    const char* name;
    std::string product;
    std::vector<Version> versions;
    const char* command;
    const char* expected;
  } cases[] = {
      {"greatest number tried first, 2014 as named old release, down to 7.0", "ZNARV",
       {{"7.0", "C:\\N\\v7", "QZStart64.exe"}, {"8.0", "C:\\N\\v8", "QZStart64.exe"},
        {"2014", "C:\\N\\v2014", "QZStart.exe"}},
       "OpenNarv_", kNarvInstalled},
      {"nothing usable", "ZNARV",
       {{"8.0", "C:\\N\\v8", "QZStart64.exe"}, {"2014", "C:\\N\\v2014", "QZStart.exe"}},
       "OpenNarv_", kNarvMissing},
      {"energy program at the threshold uses QZStart.exe", "ZNARV", {{"8.0", "C:\\N\\v8", "QZStart.exe"}},
       "OpenNarv_", kNarvInstalled},
      {"insolation program at the threshold uses QZStart64.exe", "ZFesk", {{"8.0", "C:\\F\\v8", "QZStart.exe"}},
       "OpenFesk_", kFeskMissing},
      {"insolation program at the threshold found as QZStart64.exe", "ZFesk",
       {{"8.0", "C:\\F\\v8", "QZStart64.exe"}}, "OpenFesk_", kFeskInstalled},
      {"insolation program above the threshold uses QZStart.exe", "Q77-Fesk",
       {{"8.5", "C:\\F\\v85", "QZStart.exe"}}, "OpenFesk_", kFeskInstalled},
      {"version without Location skipped", "ZNARV",
       {{"9.0", "", ""}, {"7.0", "C:\\N\\v7", "QZStart64.exe"}}, "OpenNarv_", kNarvInstalled},
      {"no product key", "OTHER", {}, "OpenNarv_", kNarvMissing},
  };
  for (const auto& c : cases) {
    // A new profile for each case keeps executables of earlier cases from satisfying a later
    // search.
    TempProfile profile;
    std::string reg = "Windows Registry Editor Version 5.00\r\n";
    Install(profile, c.product, c.versions, reg);
    profile.WriteFile("registry.reg", reg);
    auto run = RunCadhost(profile, std::string(c.command) + "\n");
    ASSERT_EQ(run.exitCode, 0) << c.name << run.errors;
    EXPECT_NE(run.transcript.find(c.expected), std::string::npos) << c.name << "\n" << run.transcript;
  }
}

TEST(SiblingPrograms, PromptTextReplacedFromQrnIni) {
  TempProfile profile;
  profile.WriteFile("drives/c/Quorlen/sys/qrn.ini",
                    "[BIM]\r\nXML=0\r\n[NoProductPrompt]\r\nNoZFESK=\xC7\xEB\xB0\xB2\xD7\xB0\r\n");  // 请安装 in GBK
  // No registry file is written here, so both commands report a missing program, and one run shows
  // the replaced and the built-in prompt together.
  auto run = RunCadhost(profile, "OpenFesk_\nOpenNarv_\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.transcript.find("[MessageBox] 请安装\n"), std::string::npos) << run.transcript;
  // The text from the ini file must take the place of the built-in one, not appear beside it.
  EXPECT_EQ(run.transcript.find(kFeskMissing), std::string::npos);
  EXPECT_NE(run.transcript.find(kNarvMissing), std::string::npos);  // no override for ZNARV
}

}  // namespace
