// cadhost: the headless console host. Loads the tool module, opens a
// drawing, runs a script of commands and answers and prints the
// command-line transcript.
//
//   cadhost [/i drawing] [/s script|-] [/p profile] [/l module.so]... [/trace]
//
// Module and profile are found beside the program's own folder (bin/), so
// that an installed host runs wherever its folder is moved.
#include <malloc.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "host/session.h"
#include "win/path.h"

namespace fs = std::filesystem;

namespace {
fs::path ExeDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}

const char kUsage[] =
    "usage: cadhost [/i drawing] [/s script|-] [/p profile] [/l module.so]... [/trace]\n";
const char kHelp[] =
    "Runs the tool module headless: opens a drawing, runs a script of commands\n"
    "and answers, and prints the command-line transcript.\n"
    "\n"
    "  /i drawing   the drawing to work on (ASCII DXF, whatever its name ends with)\n"
    "  /s script    the script, one input a line; - or none: standard input\n"
    "               (from a terminal each line runs as it is typed)\n"
    "  /p profile   the profile folder: settings.ini, registry.reg and the drive\n"
    "               folders (drives/c, drives/d, ...); a new folder starts as a copy\n"
    "               of the bundled profile. Default: profile/ beside bin/\n"
    "  /l module    a module to load (may be repeated). Default: lib/libqrntool.so\n"
    "               beside bin/\n"
    "  /trace       print each change of a system variable\n"
    "  /?, -h, --help  this text\n"
    "\n"
    "Exit codes: 0 the script ran; 1 the script is malformed (the line is named);\n"
    "2 bad arguments, or a drawing, script, profile or module that cannot be used.\n";

// The profile a new profile folder starts from: the one installed beside
// bin/, else the source tree's.
fs::path BundledProfile() {
  std::error_code ec;
  fs::path installed = ExeDir().parent_path() / "profile";
  return fs::is_directory(installed / "drives", ec) ? installed : fs::path(QZ_SAMPLE_PROFILE);
}

// A profile folder that does not exist yet starts as a copy of the bundled
// one, its missing parents made.
bool PrepareProfile(const fs::path& folder, std::string& error) {
  std::error_code ec;
  if (fs::exists(folder, ec)) {
    if (fs::is_directory(folder, ec)) return true;
    error = "profile " + folder.string() + " is not a folder";
    return false;
  }
  if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
  if (!ec) fs::copy(BundledProfile(), folder, fs::copy_options::recursive, ec);
  if (ec) {
    error = "cannot create profile " + folder.string() + ": " + ec.message();
    return false;
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  // Freed small blocks are merged as they are freed, not all at once at the
  // next large request: a drawing or a document of millions of objects would
  // pay for its frees again at every such request, and once more at exit.
  mallopt(M_MXFAST, 0);
  std::setlocale(LC_ALL, "C.UTF-8");
  host::HostOptions options;
  std::string error;
  if (!host::ParseHostArgs(argc, argv, options, error)) {
    std::cerr << "cadhost: " << error << "\n" << kUsage << "(cadhost --help says more)\n";
    return 2;
  }
  if (options.help) {
    std::cout << kUsage << "\n" << kHelp;
    return 0;
  }
  fs::path profile = options.profile.empty() ? ExeDir().parent_path() / "profile" : fs::path(options.profile);
  if (!PrepareProfile(profile, error)) {
    std::cerr << "cadhost: " << error << "\n";
    return 2;
  }
  win::SetProfileFolder(fs::absolute(profile).string());
  if (options.modules.empty()) options.modules.push_back((ExeDir().parent_path() / "lib" / "libqrntool.so").string());

  int rc = 0;
  {
    host::Session session;
    session.SetTraceSysVars(options.traceSysVars);
    if (!options.drawing.empty() && !session.OpenDrawing(options.drawing, &error)) {
      std::cerr << "cadhost: " << error << "\n";
      return 2;
    }
    if (!session.LoadScriptFile(options.script.empty() ? "-" : options.script, &error)) {
      std::cerr << "cadhost: " << error << "\n";
      return 2;
    }
    for (const auto& m : options.modules) {
      if (!session.LoadModule(m, &error)) {
        std::cerr << "cadhost: cannot load " << m << ": " << error << "\n";
        return 2;
      }
    }
    rc = session.RunScript();
    if (rc != 0) std::cerr << "cadhost: " << session.ScriptError() << "\n";
    session.Shutdown();
  }
  std::fflush(stdout);
  return rc;
}
