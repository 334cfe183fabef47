#pragma once
// Shared set-up of the fuzz targets: a private copy of the bundled profile
// (removed at exit), a console that answers nothing, a fresh working
// drawing per input, and the input written where the reader looks for it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/acdb.h"
#include "win/cstring.h"

namespace qzfuzz {

// Once per process; later calls do nothing.
void Init();

// Writes the bytes to a file below the profile folder (parents created);
// the Windows path of it ("C:\\..." for "drives/c/...").
CString PutFile(const std::string& relative, std::string_view bytes);
// The support folder C:\Quorlen\sys\ as the module names it.
CString SupportFile(const wchar_t* name);

// A fresh working drawing for one input, dropped with the scope.
class ScratchDrawing {
 public:
  ScratchDrawing();
  ~ScratchDrawing();
  ScratchDrawing(const ScratchDrawing&) = delete;
  ScratchDrawing& operator=(const ScratchDrawing&) = delete;
  AcDbDatabase* db() const { return db_; }

 private:
  AcDbDatabase* db_ = nullptr;
};

// Splits the input at the first "\n----\n" (whole input, empty rest when
// there is none): lets one input carry two files.
void SplitInput(std::string_view data, std::string_view& first, std::string_view& second);

}  // namespace qzfuzz
