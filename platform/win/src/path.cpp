#include "win/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "win/safewrite.h"
#include "win/wstr.h"

namespace win {
namespace {

std::string& ProfileStore() {
  static std::string folder = [] {
    const char* env = std::getenv("CADHOST_PROFILE");
    return std::string(env ? env : ".");
  }();
  return folder;
}

bool Exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// The component of `dir` that equals `name` without regard to case.
std::string MatchNoCase(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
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

void SetProfileFolder(const std::string& folder) {
  ProfileStore() = folder;
  for (auto* cb : ProfileCallbacks()) cb();
}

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
  if (out.empty()) out = ".";
  // Keep a trailing separator: callers join names onto folder paths.
  if (!path.empty() && (path.back() == L'\\' || path.back() == L'/') && out.back() != '/') out += '/';
  return out;
}

bool FileExists(std::wstring_view path) { return Exists(MapPath(path)); }

bool IsDirectory(std::wstring_view path) {
  struct stat st;
  return ::stat(MapPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::wstring WidePath(const std::string& linuxPath) { return WideFromUtf8(linuxPath); }

bool ReadFileBytes(std::wstring_view path, std::string& bytes) {
  std::ifstream in(MapPath(path), std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  bytes = ss.str();
  return !in.bad();
}

bool WriteFileBytes(std::wstring_view path, std::string_view bytes) { return ReplaceFileBytes(path, bytes); }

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
  bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) && out.Open(to);
  char buffer[65536];
  while (ok) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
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
  if (!path) return FALSE;
  return ::mkdir(win::MapPath(path).c_str(), 0777) == 0 ? TRUE : FALSE;
}

DWORD GetTempPathW(DWORD size, wchar_t* buffer) {
  const char* t = std::getenv("TMPDIR");
  std::wstring p = win::WideFromUtf8(t ? t : "/tmp") + L"/";
  if (!buffer || p.size() + 1 > size) return static_cast<DWORD>(p.size() + 1);
  wcscpy_s(buffer, size, p.c_str());
  return static_cast<DWORD>(p.size());
}
