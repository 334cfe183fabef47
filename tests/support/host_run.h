#pragma once
// Runs cadhost on a script in a private copy of the sample profile.
#include <filesystem>
#include <string>
#include <vector>

namespace qztest {

// A fresh copy of the bundled profile, removed when the test ends.
class TempProfile {
 public:
  TempProfile();
  ~TempProfile();
  TempProfile(const TempProfile&) = delete;
  TempProfile& operator=(const TempProfile&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // A file below the profile folder (parents created), written as bytes.
  void WriteFile(const std::string& relative, const std::string& bytes) const;
  std::string ReadFile(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

// Copies the sample project (samples/project) to the profile's D:\Sample;
// that folder.
std::filesystem::path CopySampleProject(const TempProfile& profile);

struct HostRun {
  int exitCode = -1;
  std::string transcript;  // standard output, UTF-8
  std::string errors;      // standard error
  long peakKiB = 0;        // the process's peak resident memory
};

// Runs cadhost with the script's lines (UTF-8) and extra arguments.
HostRun RunCadhost(const TempProfile& profile, const std::string& script,
                   const std::vector<std::string>& extraArgs = {});

// Number of times `needle` occurs in `text`.
size_t CountOf(const std::string& text, const std::string& needle);
// A file's bytes (empty when it cannot be read).
std::string Slurp(const std::filesystem::path& file);

}  // namespace qztest
