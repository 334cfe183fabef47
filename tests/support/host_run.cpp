/*
 * Gives a test its own copy of the sample profile and runs the host program on it as a child
 * process. A run writes its script into the profile, sends the child's standard output and error
 * to files there, waits for the child to end and reads both files back. The script and output
 * names are fixed, so a second run on the same profile overwrites those files, while other changes
 * the child made stay for it to find.
 */
#include "support/host_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace fs = std::filesystem;

namespace qztest {
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TempProfile::TempProfile() {
  std::random_device rd;
  // The process id and a random number keep test processes that run side by side out of each
  // other's folders.
  path_ = fs::temp_directory_path() / ("qzprofile-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
  fs::copy(QZ_SAMPLE_PROFILE, path_, fs::copy_options::recursive);
}

TempProfile::~TempProfile() {
  // With an error code remove_all reports failure instead of throwing, which in a destructor would
  // end the program.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TempProfile::WriteFile(const std::string& relative, const std::string& bytes) const {
  fs::path p = path_ / relative;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TempProfile::ReadFile(const std::string& relative) const { return Slurp(path_ / relative); }

fs::path CopySampleProject(const TempProfile& profile) {
  const fs::path sample = profile.path() / "drives" / "d" / "Sample";
  fs::create_directories(sample);
  for (const auto& e : fs::directory_iterator(fs::path(QZ_SOURCE_DIR) / "samples" / "project"))
    fs::copy_file(e.path(), sample / e.path().filename(), fs::copy_options::overwrite_existing);
  return sample;
}

HostRun RunCadhost(const TempProfile& profile, const std::string& script, const std::vector<std::string>& extraArgs) {
  fs::path scriptFile = profile.path() / "test-script.scr";
  fs::path outFile = profile.path() / "test-out.txt";
  fs::path errFile = profile.path() / "test-err.txt";
  {
    // The block closes the stream, which flushes the script to disk before the child reads it.
    std::ofstream s(scriptFile, std::ios::binary | std::ios::trunc);
    s << script;
  }
  std::vector<std::string> args = {QZ_CADHOST, "/p", profile.path().string(), "/l", QZ_MODULE, "/s",
                                   scriptFile.string()};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  // These pointers lead into the strings of args, which must stay unchanged until the spawn; the
  // list has to end in a null pointer.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start cadhost");
  int status = 0;
  struct rusage usage = {};
  wait4(pid, &status, 0, &usage);
  HostRun run;
  run.peakKiB = usage.ru_maxrss;
  // A child killed by a signal has no exit code and gets 128 plus the signal number, as in a
  // shell: signal 11 gives 139.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.transcript = Slurp(outFile);
  run.errors = Slurp(errFile);
  return run;
}

size_t CountOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + needle.size())) ++n;
  return n;
}

}  // namespace qztest
