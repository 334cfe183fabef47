#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "kernel/qrngelib.h"
#include "win/console.h"
#include "win/path.h"
#include "win/wstr.h"

namespace fs = std::filesystem;

namespace qzfuzz {
namespace {

// Discards the transcript (QZ_FUZZ_VERBOSE=1 shows it) and has no input,
// so every question takes its default.
class QuietConsole : public win::UserConsole {
 public:
  void Write(std::wstring_view text) override {
    if (verbose) std::fputs(win::Utf8FromWide(std::wstring(text)).c_str(), stderr);
  }
  std::optional<std::wstring> ReadLine() override { return std::nullopt; }
  bool verbose = false;
};

fs::path g_profile;

void RemoveProfile() {
  // The error_code overload keeps a failed removal from throwing during exit.
  std::error_code ec;
  if (!g_profile.empty()) fs::remove_all(g_profile, ec);
}

}  // namespace

void Init() {
  static bool done = false;
  if (done) return;
  done = true;
  std::random_device rd;
  // Process id and random number keep parallel runs in separate folders.
  g_profile = fs::temp_directory_path() / ("qzfuzz-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
  fs::copy(QZ_SAMPLE_PROFILE, g_profile, fs::copy_options::recursive);
  // Registered after g_profile was constructed, so it runs before that path is destroyed.
  std::atexit(RemoveProfile);
  win::SetProfileFolder(g_profile.string());
  // Static, because the console is registered by address and must outlive this call.
  static QuietConsole console;
  console.verbose = std::getenv("QZ_FUZZ_VERBOSE") != nullptr;
  win::SetConsole(&console);
  QrnGeLib::g_sDwbPath = L"C:\\Quorlen\\dwb\\";
}

CString PutFile(const std::string& relative, std::string_view bytes) {
  fs::path p = g_profile / relative;
  fs::create_directories(p.parent_path());
  {
    // The inner scope closes the stream, so the bytes are flushed before a caller opens the file.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string windows = relative;
  // "drives/c/in/model.xml" becomes "C:" plus "/in/model.xml", and the slashes are turned
  // afterwards. Other paths stay relative.
  if (windows.rfind("drives/", 0) == 0 && windows.size() > 8) {
    windows = std::string(1, static_cast<char>(std::toupper(windows[7]))) + ":" + windows.substr(8);
  }
  for (char& c : windows)
    if (c == '/') c = '\\';
  return CString(win::WideFromUtf8(windows));
}

CString SupportFile(const wchar_t* name) { return CString(L"C:\\Quorlen\\sys\\") + name; }

ScratchDrawing::ScratchDrawing() {
  db_ = new AcDbDatabase(true, false);
  acdbHostApplicationServices()->setWorkingDatabase(db_);
}

ScratchDrawing::~ScratchDrawing() {
  // Cleared before the delete so the host does not keep a pointer to a freed drawing.
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  delete db_;
}

// Both results are views into data and live only as long as it does. Later marks stay in the
// second part.
void SplitInput(std::string_view data, std::string_view& first, std::string_view& second) {
  static constexpr std::string_view kMark = "\n----\n";
  size_t at = data.find(kMark);
  if (at == std::string_view::npos) {
    first = data;
    second = {};
    return;
  }
  first = data.substr(0, at);
  second = data.substr(at + kMark.size());
}

}  // namespace qzfuzz
