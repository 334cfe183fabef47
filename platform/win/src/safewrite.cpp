/*
 * Replaces a file by filling a temporary one in the same folder, flushing it and renaming it over
 * the target, so the target name leads to either the old content or the new. TSafeFile expects
 * Open, then Write as often as needed, then Commit. A failed write clears good_, and Commit then
 * aborts instead of renaming. ReplaceFileBytes runs the sequence for one block of bytes, and
 * IsSameFile tells whether two paths mean one file.
 */
#include "win/safewrite.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "win/path.h"

namespace win {
namespace {

// write may take fewer bytes than asked, so the loop goes on from where it stopped. An interrupted
// call is simply repeated.
bool WriteAll(int fd, const char* p, size_t n) {
  while (n) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

std::atomic<unsigned> g_serial{0};

}  // namespace

bool TSafeFile::Open(std::wstring_view target) {
  // Reusing an object must first close the old descriptor and remove its temporary file.
  Abort();
  written_ = 0;
  target_ = MapPath(target);
  if (target_.empty() || target_.back() == '/') {
    errno = EISDIR;
    return false;
  }
  // Replacing a link replaces the file it points to, not the link.
  struct stat st;
  if (::lstat(target_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(target_.c_str(), resolved)) target_ = resolved;
  }
  if (::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  const size_t slash = target_.rfind('/');
  // The temporary file must share the target's folder because rename does not work across file
  // systems. "/a/b" gives "/a" and "b", "/b" gives "/" and "b", and a bare "b" gives ".".
  folder_ = slash == std::string::npos ? "." : (slash == 0 ? "/" : target_.substr(0, slash));
  base_ = slash == std::string::npos ? target_ : target_.substr(slash + 1);

  // QZ_WRITE_FAULT simulates a failed write as kind:bytes:suffix. "fail:4096:.reg" refuses the
  // write that would pass 4096 bytes for targets ending in ".reg"; "kill" ends the process at that
  // point. Without a suffix it applies to every target.
  faultKind_ = 0;
  if (const char* fault = std::getenv("QZ_WRITE_FAULT")) {
    std::string f = fault;
    const size_t c1 = f.find(':');
    if (c1 != std::string::npos) {
      const std::string kind = f.substr(0, c1);
      const size_t c2 = f.find(':', c1 + 1);
      const std::string at = f.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
      const std::string suffix = c2 == std::string::npos ? "" : f.substr(c2 + 1);
      const bool applies = target_.size() >= suffix.size() &&
                           target_.compare(target_.size() - suffix.size(), suffix.size(), suffix) == 0;
      if (applies && (kind == "fail" || kind == "kill")) {
        faultKind_ = kind == "fail" ? 1 : 2;
        faultAt_ = static_cast<size_t>(std::strtoull(at.c_str(), nullptr, 10));
      }
    }
  }

#ifdef O_TMPFILE
  fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  unnamed_ = fd_ >= 0;
#endif
  // Also taken when the file system refuses O_TMPFILE; the temporary file then has a name from the
  // start.
  if (fd_ < 0) {
    if (!Name(named_)) return false;
  }
  good_ = true;
  return true;
}

// Makes a fresh temporary file with a name beside the target.
bool TSafeFile::Name(std::string& named) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = folder_ + "/." + base_ + ".~" + std::to_string(::getpid()) + "-" +
                       std::to_string(g_serial.fetch_add(1)) + ".tmp";
    // O_EXCL refuses to open an existing file. Only that clash is retried, with the next serial
    // number.
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (fd_ >= 0) {
        // Carry what the unnamed file holds over into the named one.
        char buffer[65536];
        off_t at = 0;
        bool ok = true;
        for (;;) {
          // pread takes its own offset, so the copy starts at byte 0 even though earlier writes
          // moved the file position.
          ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) { ok = false; break; }
          if (n == 0) break;
          if (!WriteAll(fd, buffer, static_cast<size_t>(n))) { ok = false; break; }
          at += n;
        }
        ::close(fd_);
        // The switch happens even after a failed copy, so that Abort can close and unlink the
        // partial file.
        fd_ = fd;
        unnamed_ = false;
        named = path;
        return ok;
      }
      fd_ = fd;
      named = path;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool TSafeFile::Account(size_t size) {
  if (!good_) return false;
  // Reaching the limit exactly is allowed: with a limit of 10, writes of 6 and 4 pass and the next
  // byte fails.
  if (faultKind_ && written_ + size > faultAt_) {
    if (faultKind_ == 2) ::kill(::getpid(), SIGKILL);
    good_ = false;
    errno = ENOSPC;
    return false;
  }
  written_ += size;
  return true;
}

bool TSafeFile::Write(const void* data, size_t size) {
  if (fd_ < 0) return false;
  if (!Account(size)) return false;
  if (size && !WriteAll(fd_, static_cast<const char*>(data), size)) good_ = false;
  return good_;
}

bool TSafeFile::Commit() {
  if (fd_ < 0 || !good_) {
    // Closing and unlinking can change errno, so the first cause is kept across Abort.
    int saved = errno;
    Abort();
    errno = saved ? saved : EIO;
    return false;
  }
  // A replaced file keeps its permissions.
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0) ::fchmod(fd_, st.st_mode & 07777);
  else {
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives a
    // new file 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
  }
  // The content must reach the disk before the rename, or a crash could leave the target name on
  // incomplete data.
  bool ok = ::fsync(fd_) == 0;
  if (ok && unnamed_) {
    // The name exists only from here to the rename.
    for (int attempt = 0; attempt < 100 && named_.empty(); ++attempt) {
      std::string path = folder_ + "/." + base_ + ".~" + std::to_string(::getpid()) + "-" +
                         std::to_string(g_serial.fetch_add(1)) + ".tmp";
      std::string proc = "/proc/self/fd/" + std::to_string(fd_);
      // The second form is tried when linking through /proc fails. If neither works for a reason
      // other than a name clash, Name copies the content into a named file.
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
          ::linkat(fd_, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) {
        named_ = path;
      } else if (errno != EEXIST) {
        break;
      }
    }
    // The copy is a different file, so it needs its own fsync.
    if (named_.empty()) ok = Name(named_) && ::fsync(fd_) == 0;
  }
  if (ok) ok = ::rename(named_.c_str(), target_.c_str()) == 0;
  const int saved = errno;
  if (!ok) {
    Abort();
    errno = saved;
    return false;
  }
  // The temporary name is gone after the rename, so a later Abort must not try to unlink it.
  named_.clear();
  ::close(fd_);
  fd_ = -1;
  good_ = false;
  // The rename itself reaches the disk with the folder.
  int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void TSafeFile::Abort() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!named_.empty()) ::unlink(named_.c_str());
  named_.clear();
  good_ = false;
}

bool ReplaceFileBytes(std::wstring_view target, std::string_view bytes) {
  TSafeFile file;
  return file.Open(target) && file.Write(bytes.data(), bytes.size()) && file.Commit();
}

bool IsSameFile(std::wstring_view a, std::wstring_view b) {
  const std::string pa = MapPath(a), pb = MapPath(b);
  struct stat sa, sb;
  const bool ea = ::stat(pa.c_str(), &sa) == 0, eb = ::stat(pb.c_str(), &sb) == 0;
  // Device and inode together identify a file, so links to the same file count as equal.
  if (ea && eb) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (ea != eb) return false;
  std::error_code ec;
  // Neither path exists here, so normalized paths are compared, by text alone if resolving fails.
  auto na = std::filesystem::weakly_canonical(pa, ec);
  if (ec) na = std::filesystem::path(pa).lexically_normal();
  auto nb = std::filesystem::weakly_canonical(pb, ec);
  if (ec) nb = std::filesystem::path(pb).lexically_normal();
  return na == nb;
}

}  // namespace win
