// Writes the floor drawings of the sample project and the drawing
// library of the bundled profile into two folders (default: samples/project
// and profile/drives/c/Quorlen/dwb of the source tree).
#include <cstdio>
#include <string>

#include "samples/sample_drawings.h"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : QZ_SAMPLE_PROJECT_DIR;
  const std::string library = argc > 2 ? argv[2] : QZ_DRAWING_LIBRARY_DIR;
  std::string error;
  if (!sample::MakeSampleProject(folder, error)) {
    std::fprintf(stderr, "make_sample: %s", error.c_str());
    return 1;
  }
  std::printf("sample drawings written to %s\n", folder.c_str());
  if (!sample::MakeDrawingLibrary(library, error)) {
    std::fprintf(stderr, "make_sample: %s", error.c_str());
    return 1;
  }
  std::printf("drawing library written to %s\n", library.c_str());
  return 0;
}
