// Writes the floor drawings of the sample project into a folder
// (default: samples/project beside this file's source).
#include <cstdio>
#include <string>

#include "samples/sample_drawings.h"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : QZ_SAMPLE_PROJECT_DIR;
  std::string error;
  if (!sample::MakeSampleProject(folder, error)) {
    std::fprintf(stderr, "make_sample: %s", error.c_str());
    return 1;
  }
  std::printf("sample drawings written to %s\n", folder.c_str());
  return 0;
}
