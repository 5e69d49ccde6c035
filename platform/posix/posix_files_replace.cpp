// The whole-file replacement of the POSIX file layer (PosixFileSystem::replaceWhole).
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/file_names.h"
#include "platform/posix/posix_descriptor.h"
#include "platform/posix/posix_file_lookup.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_files_errors.h"
#include "platform/posix/posix_files_locks.h"
#include "platform/posix/posix_files_walk.h"

namespace przelicz {

using namespace posix_files;

namespace {

// A name for a temporary file beside `last` that nobody can guess: 64 random bits.
std::string unguessableName(const std::string& last) {
  unsigned char bits[8] = {};
  size_t got = 0;
  while (got < sizeof bits) {
    ssize_t n = ::getrandom(bits + got, sizeof bits - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got < sizeof bits) {  // no random source: the clock's nanoseconds and the process
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    uint64_t mixed = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ULL ^
                     static_cast<uint64_t>(now.tv_sec) ^ (static_cast<uint64_t>(::getpid()) << 40);
    std::memcpy(bits, &mixed, sizeof bits);
  }
  static const char digits[] = "0123456789abcdef";
  std::string name = "." + last + ".";
  for (unsigned char b : bits) {
    name += digits[b >> 4];
    name += digits[b & 15];
  }
  return name;
}

int writeAll(int fd, std::string_view data) {
  uint64_t offset = 0;
  while (!data.empty()) {
    ssize_t n = ::pwrite(fd, data.data(), data.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? osCodeFromErrno(errno, Io::Write) : kOsDiskFull;
    data.remove_prefix(static_cast<size_t>(n));
    offset += static_cast<uint64_t>(n);
  }
  return kOsOk;
}

int syncWhole(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return osCodeFromErrno(errno, Io::Write);
  }
  return kOsOk;
}

// The new text as a file of `folder` that has no name yet (O_TMPFILE), written and on the
// disk; none (errno set) when the file system cannot make one, or the folder may not be
// written. A run killed before the file has a name leaves nothing behind.
Descriptor writeNameless(int folder, std::string_view data, int& error) {
  Descriptor fd(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (!fd.isOpen()) return fd;
  error = writeAll(fd.get(), data);
  // On the disk before it takes the name: a crash never leaves a short file in its place.
  if (error == kOsOk) error = syncWhole(fd.get());
  return fd;
}

// Gives the nameless file `fd` an unguessable name in `folder`; 0 or an OsCode.
int nameNameless(int fd, int folder, const std::string& last, std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = unguessableName(last);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return kOsOk;
    }
    if (errno == ENOENT && ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) {
      return kOsOk;  // no /proc: the descriptor itself, where the system lets us
    }
    if (errno != EEXIST) return osCodeFromErrno(errno);
  }
  return kOsAlreadyExists;
}

// Where the file system has no nameless files: a new file under an unguessable name, created
// with O_EXCL (never through a link) and then written and flushed; none (errno set) on
// failure.
Descriptor createBeside(int folder, const std::string& last, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = unguessableName(last);
    Descriptor fd(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.isOpen() || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return Descriptor();
}

// The existing file `last` of `folder` (the one looked at, `looked`) rewritten in place, for
// a folder in which we may make no file: room for all of `data` first (a disk that is full
// leaves the old text whole), then the text from the start, the rest cut off, and a flush.
int rewriteInPlace(int folder, const std::string& last, const struct stat& looked,
                   std::string_view data) {
  Descriptor held(::openat(folder, last.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (held.get() < 0) return lastPartOpenCode(errno);
  struct stat st;
  if (::fstat(held.get(), &st) != 0) return osCodeFromErrno(errno);
  if (!S_ISREG(st.st_mode) || keyOf(st) != keyOf(looked)) return kOsAccessDenied;
  ::fcntl(held.get(), F_SETFL, ::fcntl(held.get(), F_GETFL) & ~O_NONBLOCK);
  if (!data.empty() &&
      ::fallocate(held.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(data.size())) != 0 &&
      errno != EOPNOTSUPP && errno != EINTR) {
    return osCodeFromErrno(errno, Io::Write);
  }
  if (int error = writeAll(held.get(), data); error != kOsOk) return error;
  while (::ftruncate(held.get(), static_cast<off_t>(data.size())) != 0) {
    if (errno != EINTR) return osCodeFromErrno(errno, Io::Write);
  }
  return syncWhole(held.get());
}

}  // namespace

// The name is walked as an open walks it (trusted links only, in the folders and at the name),
// so the file replaced is the one an open would reach. The new text is written to a file of
// the same folder that has no name yet, flushed, given an unguessable name and renamed over
// the old one: the rename replaces the entry itself and never writes through a link, so what
// stands at the name after the walk does not matter, and nothing of ours is left in the folder
// whenever the run ends. Only where the folder may not be written and the old file may is the
// old file rewritten in place (`way` says so).
int PosixFileSystem::replaceWhole(std::string_view name, std::string_view data, ReplaceWay* way) {
  if (way) *way = ReplaceWay::NewFile;
  if (int unusable = unusableNameCode(name)) return unusable;
  int turnsLeft = kMaxTurns;
  Reached reached = reachLastPart(resolvePosixPath(name), turnsLeft);
  if (reached.error != kOsOk) return reached.error;
  const bool exists = reached.look.error == kOsOk;
  if (!exists && reached.look.error != kOsFileNotFound) return reached.look.error;
  if (exists && !S_ISREG(reached.look.st.st_mode)) return kOsAccessDenied;
  const int folder = reached.walked.folder.get();
  const std::string& last = reached.walked.last;

  int error = kOsOk;
  std::string temporary;
  Descriptor fd = writeNameless(folder, data, error);
  bool named = false;
  if (fd.isOpen()) {
    if (error == kOsOk) error = nameNameless(fd.get(), folder, last, temporary);
    fd.reset();
    named = error == kOsOk;
    // Not named: 2 when there is no /proc to name the file by, then a named one after all.
    if (!named && error != kOsFileNotFound) return error;
    error = kOsOk;
  } else if (errno == EACCES || errno == EPERM) {
    if (!exists) return osCodeFromErrno(errno);
    int refused = osCodeFromErrno(errno);
    error = rewriteInPlace(folder, last, reached.look.st, data);
    if (error == kOsOk && way) *way = ReplaceWay::InPlace;
    return error == kOsAccessDenied ? refused : error;
  }
  if (!named) {
    fd = createBeside(folder, last, temporary);
    if (!fd.isOpen()) return osCodeFromErrno(errno);
    error = writeAll(fd.get(), data);
    if (error == kOsOk) error = syncWhole(fd.get());
    if (fd.close() != 0 && error == kOsOk) error = osCodeFromErrno(errno, Io::Write);
  }
  if (error == kOsOk && ::renameat(folder, temporary.c_str(), folder, last.c_str()) != 0) {
    error = osCodeFromErrno(errno);
  }
  if (error != kOsOk) ::unlinkat(folder, temporary.c_str(), 0);
  return error;
}

}  // namespace przelicz
