#include "win/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <mutex>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "win/safewrite.h"
#include "win/console.h"
#include "win/profile.h"
#include "win/wstr.h"

namespace win {
namespace {

// The environment is consulted once, on the first call; after that only an assignment through the
// returned reference changes the folder.
std::string& ProfileStore() {
  static std::string folder = [] {
    const char* env = std::getenv("CADHOST_PROFILE");
    return std::string(env ? env : ".");
  }();
  return folder;
}

enum class ReadFault { None, Missing, NotRegular, TooLarge };

// A regular file's bytes, at most `limit` of them. Opened without blocking
// so that a FIFO does not wait for a writer; what the open file is decides.
// Read straight into a buffer sized by the file's length; only the first
// `head` bytes when that is less.
ReadFault ReadRegularFile(const std::string& p, size_t limit, std::string& bytes, size_t head = SIZE_MAX) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ReadFault::Missing;
  struct stat st;
  // The type and size come from the open descriptor, not the path, so they describe the very file
  // that is read even if the name is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadFault::NotRegular;
  }
  // This applies to head reads too: a file over the limit is refused even when a few bytes are
  // wanted.
  if (static_cast<unsigned long long>(st.st_size) > limit) {
    ::close(fd);
    return ReadFault::TooLarge;
  }
  // A whole read keeps room for one byte past the limit: a file that grew
  // beyond it while read is refused.
  const bool whole = head == SIZE_MAX;
  const size_t cap = whole ? limit + 1 : std::min(head, limit);
  // The spare byte lets end of file show without growing the buffer. With limit 100 and a 40-byte
  // file, the buffer is 41 and the cap 101; the first read fills 40 and the next returns 0.
  std::string out(std::min(static_cast<size_t>(st.st_size) + (whole ? 1 : 0), cap), '\0');
  size_t got = 0;
  for (;;) {
    if (got == out.size()) {
      if (out.size() >= cap) break;
      // Reached when the file holds more than its reported length, including a reported length of
      // 0. Growth at least doubles, by 64 KiB or more, but stops at the cap.
      out.resize(std::min(cap, out.size() + std::max<size_t>(out.size(), 65536)));
    }
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // A failed read shares the fault of a file that cannot be opened, which has no message text.
    if (n < 0) {
      ::close(fd);
      return ReadFault::Missing;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (whole && got > limit) {
    ::close(fd);
    return ReadFault::TooLarge;
  }
  ::close(fd);
  out.resize(got);
  // Assigned only on success, so the caller's string is untouched by any fault.
  bytes = std::move(out);
  return ReadFault::None;
}

// What a reader that holds a file whole takes by default: as much as the
// document parser takes (2 GiB of text). Readers that read a file in
// pieces take any size.
constexpr size_t kDefaultReadLimitMB = 2048;
constexpr size_t kSettingsLimit = 1 << 20;

// settings.ini [Kernel] MaxFileMB of the profile (2048 when absent or not
// a positive number); read here, not through the profile functions, which
// read through ReadFileBytes themselves. Looked at again when the file
// changes.
size_t ReadLimitBytes() {
  static std::mutex lock;
  static std::string knownPath;
  static struct timespec knownTime = {};
  static off_t knownSize = -1;
  static size_t known = kDefaultReadLimitMB << 20;
  const std::string settings = ProfileStore() + "/settings.ini";
  std::lock_guard<std::mutex> hold(lock);
  struct stat st;
  if (::stat(settings.c_str(), &st) != 0) {
    // Forgetting the path forces a fresh read if the file comes back, even with the same time and
    // size.
    knownPath.clear();
    return kDefaultReadLimitMB << 20;
  }
  if (settings == knownPath && st.st_mtim.tv_sec == knownTime.tv_sec && st.st_mtim.tv_nsec == knownTime.tv_nsec &&
      st.st_size == knownSize)
    return known;
  knownPath = settings;
  knownTime = st.st_mtim;
  knownSize = st.st_size;
  // The default goes in first, so an unreadable file or an absent key leaves 512 MB cached until
  // the file changes.
  known = kDefaultReadLimitMB << 20;
  std::string bytes;
  if (ReadRegularFile(settings, kSettingsLimit, bytes) != ReadFault::None) return known;
  for (const IniEntry& e : ParseIni(DecodeTextFile(bytes))) {
    if (CompareNoCase(e.section, L"Kernel") != 0 || CompareNoCase(e.key, L"MaxFileMB") != 0) continue;
    const long long mb = std::wcstoll(e.value.c_str(), nullptr, 10);
    // Values above 1048576 MB are ignored like non-positive ones, which also keeps the shift in
    // range. 64 gives 67108864 bytes. The first matching key decides, even when its value is
    // rejected.
    if (mb > 0 && mb <= (1LL << 20)) known = static_cast<size_t>(mb) << 20;
    break;
  }
  return known;
}

bool Exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// The component of `dir` that equals `name` without regard to case.
std::string MatchNoCase(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  // An unopenable folder or a name without a match returns the name as given, so a file about to
  // be created keeps the caller's spelling.
  if (!d) return name;
  std::wstring want = ToLower(WideFromUtf8(name));
  std::string found = name;
  while (dirent* e = readdir(d)) {
    if (ToLower(WideFromUtf8(e->d_name)) == want) { found = e->d_name; break; }
  }
  closedir(d);
  return found;
}

}  // namespace

std::vector<void (*)()>& ProfileCallbacks() {
  static std::vector<void (*)()> callbacks;
  return callbacks;
}

// The folder is stored before the callbacks run, so they already see the new one. A callback must
// not register another, since growing the list would invalidate this loop.
void SetProfileFolder(const std::string& folder) {
  ProfileStore() = folder;
  for (auto* cb : ProfileCallbacks()) cb();
}

// Runs the callback at once as well, so a late registrant picks up the current folder. Registering
// twice means being called twice.
void OnProfileFolderChanged(void (*callback)()) {
  ProfileCallbacks().push_back(callback);
  callback();
}
const std::string& ProfileFolder() { return ProfileStore(); }

std::string MapPath(std::wstring_view path) {
  std::string base;
  std::wstring_view rest = path;
  if (rest.size() >= 2 && rest[1] == L':' &&
      ((rest[0] >= L'A' && rest[0] <= L'Z') || (rest[0] >= L'a' && rest[0] <= L'z'))) {
    base = ProfileFolder() + "/drives/" + static_cast<char>(std::tolower(static_cast<char>(rest[0])));
    rest.remove_prefix(2);
  } else if (rest.size() >= 2 && rest[0] == L'\\' && rest[1] == L'\\') {
    base = ProfileFolder() + "/unc";  // \\server\share
    rest.remove_prefix(2);
  } else if (!rest.empty() && rest[0] == L'\\') {
    base = ProfileFolder() + "/drives/c";
  } else if (!rest.empty() && rest[0] == L'/') {
    base = "/";
  }
  // Split on both separators, keep "." and ".." for the OS.
  std::vector<std::string> parts;
  std::wstring part;
  for (wchar_t ch : rest) {
    if (ch == L'\\' || ch == L'/') {
      if (!part.empty()) parts.push_back(Utf8FromWide(part));
      part.clear();
    } else {
      part += ch;
    }
  }
  if (!part.empty()) parts.push_back(Utf8FromWide(part));

  std::string out = base;
  for (const std::string& p : parts) {
    std::string next = out.empty() ? p : (out == "/" ? "/" + p : out + "/" + p);
    if (p != "." && p != ".." && !Exists(next)) {
      std::string matched = MatchNoCase(out, p);
      next = out.empty() ? matched : (out == "/" ? "/" + matched : out + "/" + matched);
    }
    out = next;
  }
// GCC 12 sees an overlap in this assignment that cannot happen (its known
// -Wrestrict false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
  if (out.empty()) out = ".";
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  // Keep a trailing separator: callers join names onto folder paths.
  if (!path.empty() && (path.back() == L'\\' || path.back() == L'/') && out.back() != '/') out += '/';
  return out;
}

// True for folders as well as files.
bool FileExists(std::wstring_view path) { return Exists(MapPath(path)); }

bool IsDirectory(std::wstring_view path) {
  struct stat st;
  return ::stat(MapPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::wstring WidePath(const std::string& linuxPath) { return WideFromUtf8(linuxPath); }

bool ReadFileBytes(std::wstring_view path, std::string& bytes) {
  std::wstring why;
  if (ReadFileBytes(path, bytes, &why)) return true;
  if (!why.empty()) Console().Write(L"\n" + why);
  return false;
}

namespace {
// Why a file is not read: empty for a fault that has no text of its own.
std::wstring RefusalText(std::wstring_view path, ReadFault fault, size_t limit) {
  switch (fault) {
    case ReadFault::NotRegular:
      return L"文件 " + std::wstring(path) + L" 不是普通文件，未读取。";
    case ReadFault::TooLarge:
      return L"文件 " + std::wstring(path) + L" 超过 " + std::to_wstring(limit >> 20) +
             L" MB 的读取上限(settings.ini [Kernel] MaxFileMB)，未读取。";
    default:
      return std::wstring();
  }
}
}  // namespace

// Checks type and size only. A path that cannot be examined yields true without a message, leaving
// the later open to fail.
bool IsReadableFile(std::wstring_view path) {
  const std::string p = MapPath(path);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return true;
  const size_t limit = ReadLimitBytes();
  const ReadFault fault = !S_ISREG(st.st_mode)                                       ? ReadFault::NotRegular
                          : static_cast<unsigned long long>(st.st_size) > limit ? ReadFault::TooLarge
                                                                                   : ReadFault::None;
  if (fault == ReadFault::None) return true;
  Console().Write(L"\n" + RefusalText(path, fault, limit));
  return false;
}

bool ReadFileBytes(std::wstring_view path, std::string& bytes, std::wstring* why) {
  // Cleared first, so a missing file returns false with empty text and the two-argument overload
  // prints nothing.
  if (why) why->clear();
  const size_t limit = ReadLimitBytes();
  const ReadFault fault = ReadRegularFile(MapPath(path), limit, bytes);
  if (fault == ReadFault::None) return true;
  if (why) *why = RefusalText(path, fault, limit);
  return false;
}

// A refusal is printed by the check before reading. Success can deliver fewer than count bytes
// when the file is shorter.
bool ReadFileHead(std::wstring_view path, size_t count, std::string& bytes) {
  if (!IsReadableFile(path)) return false;
  return ReadRegularFile(MapPath(path), ReadLimitBytes(), bytes, count) == ReadFault::None;
}

bool WriteFileBytes(std::wstring_view path, std::string_view bytes) { return ReplaceFileBytes(path, bytes); }

TFileReader::~TFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool TFileReader::Open(std::wstring_view path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(MapPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // a FIFO must not wait for a writer
  if (fd_ < 0) return false;
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    Console().Write(L"\n" + RefusalText(path, ReadFault::NotRegular, 0));
    return false;
  }
  return true;
}

long long TFileReader::Read(char* out, size_t size) {
  if (fd_ < 0) return -1;
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd_, out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<long long>(got);
}

}  // namespace win

BOOL CopyFileW(const wchar_t* from, const wchar_t* to, BOOL failIfExists) {
  if (!from || !to) return FALSE;
  if (failIfExists && win::FileExists(to)) return FALSE;
  // A copy onto its own source would read what it is replacing.
  if (win::IsSameFile(from, to)) return FALSE;
  const int in = ::open(win::MapPath(from).c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return FALSE;
  struct stat st;
  win::TSafeFile out;
  // The target is opened last, only once the source is known to be a regular file.
  bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) && out.Open(to);
  char buffer[65536];
  while (ok) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Zero is end of file and counts as success; a read error clears ok, so Commit is never
      // reached.
      ok = n == 0;
      break;
    }
    ok = out.Write(buffer, static_cast<size_t>(n));
  }
  ::close(in);
  return ok && out.Commit() ? TRUE : FALSE;
}

BOOL DeleteFileW(const wchar_t* path) {
  if (!path) return FALSE;
  return ::unlink(win::MapPath(path).c_str()) == 0 ? TRUE : FALSE;
}

BOOL CreateDirectoryW(const wchar_t* path, void*) {
  // Creates the last component only, and fails if the parent is missing or the name already
  // exists.
  if (!path) return FALSE;
  return ::mkdir(win::MapPath(path).c_str(), 0777) == 0 ? TRUE : FALSE;
}

DWORD GetTempPathW(DWORD size, wchar_t* buffer) {
  const char* t = std::getenv("TMPDIR");
  std::wstring p = win::WideFromUtf8(t ? t : "/tmp") + L"/";
  // A null or short buffer gets the needed size including the terminator, while success returns
  // the length without it: for /tmp/ that is 6 against 5.
  if (!buffer || p.size() + 1 > size) return static_cast<DWORD>(p.size() + 1);
  wcscpy_s(buffer, size, p.c_str());
  return static_cast<DWORD>(p.size());
}
