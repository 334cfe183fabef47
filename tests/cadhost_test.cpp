// The console host as people run it: its help, a script typed at a
// terminal, a new profile folder, the registry at start, and an installed
// copy moved to another folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/host_run.h"

namespace fs = std::filesystem;
using qztest::CountOf;
using qztest::Slurp;
using qztest::TempProfile;

namespace {

// A command line run by the shell, standard input from /dev/null: its exit
// code, standard output and standard error.
struct Shell {
  int exitCode = -1;
  std::string out, err;
};
Shell Sh(const std::string& command, const fs::path& scratch) {
  const fs::path out = scratch / "sh-out.txt", err = scratch / "sh-err.txt";
  std::string line = command;
  line.append(" </dev/null >'").append(out.string()).append("' 2>'").append(err.string()).append("'");
  const int status = std::system(line.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
}

std::string Quoted(const fs::path& p) { return std::string("'").append(p.string()).append("'"); }

// A folder of its own below the temporary folder, removed at the end.
struct Scratch {
  fs::path path;
  Scratch() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("qzhost-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(path);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

TEST(ConsoleHost, HelpInEachSpellingAndBadArguments) {
  Scratch scratch;
  for (const char* option : {"--help", "-h", "'/?'"}) {
    Shell run = Sh(std::string(QZ_CADHOST) + " " + option, scratch.path);
    EXPECT_EQ(run.exitCode, 0) << option << run.err;
    EXPECT_EQ(run.out.rfind("usage: cadhost [/i drawing] [/s script|-] [/p profile] [/l module.so]... [/trace]\n", 0), 0u)
        << option << run.out;
    for (const char* said : {"/i drawing", "/s script", "/p profile", "/l module", "/trace", "Exit codes: 0"})
      EXPECT_NE(run.out.find(said), std::string::npos) << option << ": " << said << "\n" << run.out;
    EXPECT_EQ(run.err, "");
  }
  Shell bad = Sh(std::string(QZ_CADHOST) + " /x", scratch.path);
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("cadhost: unknown argument /x\nusage: cadhost"), std::string::npos) << bad.err;
}

// A profile folder whose parents do not exist yet is made with them, as a
// copy of the bundled profile.
TEST(ConsoleHost, NewProfileFolderIsMadeWithItsParents) {
  Scratch scratch;
  const fs::path profile = scratch.path / "a" / "b" / "profile";
  Shell run = Sh(std::string(QZ_CADHOST) + " /p " + Quoted(profile) + " /l " + QZ_MODULE + " /s -", scratch.path);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::is_regular_file(profile / "settings.ini"));
  EXPECT_TRUE(fs::is_regular_file(profile / "drives/c/Quorlen/sys/getxmlcfg.ini"));
}

// The first start writes the module's demand-load entries; a later one,
// whose values are all there, does not write the registry again.
TEST(ConsoleHost, StartsWriteTheRegistryOnlyWhenAValueChanges) {
  TempProfile profile;
  auto run = qztest::RunCadhost(profile, "");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const fs::path registry = profile.path() / "registry.reg";
  const std::string written = Slurp(registry);
  EXPECT_NE(written.find("QRN_TOOLCMD"), std::string::npos) << written;
  struct stat before {};
  ASSERT_EQ(stat(registry.c_str(), &before), 0);
  run = qztest::RunCadhost(profile, "");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  struct stat after {};
  ASSERT_EQ(stat(registry.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the registry was written again";
  EXPECT_EQ(Slurp(registry), written);
}

// cadhost /s - at a terminal runs each line as it is typed, after its
// prompt; a mistyped command is said and the session goes on.
TEST(ConsoleHost, LinesTypedAtATerminalRunAsTheyAreTyped) {
  TempProfile profile;
  const std::string folder = profile.path().string();
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(QZ_CADHOST, QZ_CADHOST, "/p", folder.c_str(), "/l", QZ_MODULE, "/s", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string seen;
  // Reads what the host writes until `want` has come `times` times (or 60 s
  // have passed, or the host closed the terminal).
  auto awaitText = [&](const std::string& want, size_t times = 1) {
    for (int waited = 0; CountOf(seen, want) < times && waited < 600; ++waited) {
      pollfd p{terminal, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(terminal, buffer, sizeof buffer);
      if (n <= 0) break;
      seen.append(buffer, static_cast<size_t>(n));
    }
    return CountOf(seen, want) >= times;
  };
  auto type = [&](const std::string& text) { ASSERT_EQ(write(terminal, text.data(), text.size()), ssize_t(text.size())); };
  EXPECT_TRUE(awaitText("命令: ")) << seen;
  type("CMDECHO\n");
  // The command asks before any more input has come, let alone its end.
  EXPECT_TRUE(awaitText("输入 CMDECHO 的新值 <1>: ")) << seen;
  type("0\n");
  EXPECT_TRUE(awaitText("命令: ", 2)) << seen;
  type("NOSUCHCMD\n");
  EXPECT_TRUE(awaitText("未知命令“NOSUCHCMD”。")) << seen;
  EXPECT_TRUE(awaitText("命令: ", 3)) << seen;
  type("CMDECHO\n");
  EXPECT_TRUE(awaitText("输入 CMDECHO 的新值 <0>: ")) << seen;
  type("\n\x04");  // Enter, then the end of input
  awaitText("\x01never");
  int status = 0;
  waitpid(pid, &status, 0);
  close(terminal);
  EXPECT_TRUE(WIFEXITED(status)) << seen;
  EXPECT_EQ(WEXITSTATUS(status), 0) << seen;
}

// cmake --install to a prefix, the prefix moved, and one export run there:
// the host finds its libraries through run paths relative to its own file,
// and the module and profile beside its folder.
TEST(ConsoleHost, InstalledAndMovedItStillRuns) {
  Scratch scratch;
  const fs::path first = scratch.path / "first", moved = scratch.path / "moved";
  Shell install = Sh(std::string("'") + QZ_CMAKE + "' --install '" + QZ_BINARY_DIR + "' --prefix " + Quoted(first),
                     scratch.path);
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  fs::rename(first, moved);
  for (const char* file : {"bin/cadhost", "lib/libqrntool.so", "lib/libqzutility.so", "lib/libqzkernel.so",
                           "lib/libqzhost.so", "lib/libqzwin.so", "lib/resources/dialog/111.dlg",
                           "profile/settings.ini", "profile/registry.reg"})
    EXPECT_TRUE(fs::exists(moved / file)) << file;
  Shell paths = Sh("readelf -d " + Quoted(moved / "bin/cadhost") + " " + Quoted(moved / "lib/libqrntool.so"),
                   scratch.path);
  EXPECT_NE(paths.out.find("[$ORIGIN/../lib:$ORIGIN]"), std::string::npos) << paths.out;
  EXPECT_EQ(paths.out.find(QZ_BINARY_DIR), std::string::npos) << paths.out;

  const fs::path sample = moved / "profile/drives/d/Sample";
  fs::create_directories(sample);
  fs::copy_file(fs::path(QZ_SOURCE_DIR) / "samples/project/B1.dwg", sample / "B1.dwg");
  std::ofstream(scratch.path / "export.scr")
      << "TGetXml\nA\n\nD:/Sample/B1.qzl\n@click 退出\n__DecryptQZL\nD:/Sample/B1.qzl\n";
  Shell run = Sh("env -u LD_LIBRARY_PATH " + Quoted(moved / "bin/cadhost") + " /i " + Quoted(sample / "B1.dwg") +
                     " /s " + Quoted(scratch.path / "export.scr"),
                 scratch.path);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string xml = Slurp(sample / "B1.xml");
  EXPECT_EQ(CountOf(xml, "<QRN_PIPE"), 2u) << run.out;
  EXPECT_EQ(CountOf(xml, "<QRN_WALL"), 5u) << run.out;
}

}  // namespace
