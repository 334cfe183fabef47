// A drawing file read by the host (DXF), then written again and read back:
// whatever the reader accepts, the writer must be able to save.
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Mutations that keep the file's pairs of code and value lines, which byte
// mutations seldom get right: a handle set to one at the edge of the range
// or to another record's, a record copied beside itself, a section left
// out. 0 when the input has no such place or the result does not fit.
size_t MutateDrawing(uint8_t* data, size_t size, size_t maxSize, std::minstd_rand& rng) {
  std::vector<std::string> lines;  // each with its line feed
  for (size_t at = 0; at < size;) {
    const void* nl = std::memchr(data + at, '\n', size - at);
    const size_t end = nl ? static_cast<size_t>(static_cast<const uint8_t*>(nl) - data) + 1 : size;
    lines.emplace_back(reinterpret_cast<const char*>(data) + at, end - at);
    at = end;
  }
  const size_t pairs = lines.size() / 2;
  if (pairs < 2) return 0;
  auto code = [&](size_t pair) { return Trim(lines[2 * pair]); };
  auto value = [&](size_t pair) { return Trim(lines[2 * pair + 1]); };
  std::vector<size_t> handles, records, sections;
  for (size_t p = 0; p < pairs; ++p) {
    const std::string_view c = code(p);
    if (c == "5" || c == "105" || c == "330" || c == "360" || c == "340" || c == "350") handles.push_back(p);
    if (c == "0") {
      records.push_back(p);
      if (value(p) == "SECTION") sections.push_back(p);
    }
  }
  std::vector<std::string> out = lines;
  switch (rng() % 3) {
    case 0: {
      if (handles.empty()) return 0;
      static const char* const kEdges[] = {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFF0", "1000000000000000",
                                           "FFFFFFFFFFFFFFF",  "0",                "1"};
      const size_t p = handles[rng() % handles.size()];
      std::string v = rng() % 3 ? kEdges[rng() % std::size(kEdges)] : std::string(value(handles[rng() % handles.size()]));
      const std::string& old = lines[2 * p + 1];
      if (old.size() >= 2 && old[old.size() - 2] == '\r') v += '\r';
      if (!old.empty() && old.back() == '\n') v += '\n';
      out[2 * p + 1] = v;
      break;
    }
    case 1: {
      if (records.size() < 2) return 0;
      const size_t k = rng() % (records.size() - 1);
      const size_t from = 2 * records[k], to = 2 * records[k + 1];
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(to), lines.begin() + static_cast<std::ptrdiff_t>(from),
                 lines.begin() + static_cast<std::ptrdiff_t>(to));
      break;
    }
    default: {
      if (sections.empty()) return 0;
      const size_t s = sections[rng() % sections.size()];
      size_t e = s + 1;
      while (e < pairs && !(code(e) == "0" && value(e) == "ENDSEC")) ++e;
      if (e >= pairs) return 0;
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(2 * s), out.begin() + static_cast<std::ptrdiff_t>(2 * e + 2));
      break;
    }
  }
  std::string text;
  for (const auto& l : out) text += l;
  if (text.size() > maxSize) return 0;
  std::memcpy(data, text.data(), text.size());
  return text.size();
}

}  // namespace

// Half the mutations are one or two of the drawing's own.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  std::minstd_rand rng(seed);
  if (rng() % 2) {
    if (size_t n = MutateDrawing(data, size, maxSize, rng)) {
      if (rng() % 2)
        if (size_t again = MutateDrawing(data, n, maxSize, rng)) n = again;
      return n;
    }
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzfuzz::Init();
  CString path = qzfuzz::PutFile("drives/c/in/drawing.dxf", {reinterpret_cast<const char*>(data), size});
  AcDbDatabase db(false, true);
  if (db.readDwgFile(path.str().c_str()) != Acad::eOk) return 0;
  std::string saved = db.dxfText();
  AcDbDatabase back(false, true);
  back.readDxfText(saved);
  return 0;
}
