#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <utility>

#include "platform/file_names.h"
#include "platform/posix/posix_descriptor.h"
#include "platform/posix/posix_file_lookup.h"
#include "platform/posix/posix_files_errors.h"
#include "platform/posix/posix_files_handle.h"
#include "platform/posix/posix_files_locks.h"
#include "platform/posix/posix_files_walk.h"

namespace przelicz {

using namespace posix_files;

namespace {

// Opens (or, with `create`, creates) `path` for the file layer by the rules of the name walk
// (posix_files_walk.h): never
// blocks on a FIFO or on another program's lease, refuses what is not a regular file (as
// opening a directory is refused with 5) before opening it, answers "in use" for a file this
// process holds under a lease without opening it, and takes the share-mode guard (for an
// exclusive open with `lease`, the write lease too). A create over an existing file cuts it
// under that guard.
OpenResult openWithoutForeignLinks(const std::string& path, bool create, bool readOnly,
                                   FileShare share, bool lease) {
  int turnsLeft = kMaxTurns;
  while (turnsLeft-- > 0) {
    Reached reached = reachLastPart(path, turnsLeft);
    if (reached.error != kOsOk) return OpenResult{reached.error, nullptr};
    const int folder = reached.walked.folder.get();
    const char* last = reached.walked.last.c_str();
    const bool found = reached.look.error == kOsOk;
    if (!found && !(create && reached.look.error == kOsFileNotFound)) {
      return OpenResult{reached.look.error, nullptr};
    }
    if (found) {
      if (!S_ISREG(reached.look.st.st_mode)) return OpenResult{kOsAccessDenied, nullptr};
      if (LeasedFiles::ofProcess().holds(keyOf(reached.look.st))) {
        return OpenResult{kOsSharingViolation, nullptr};
      }
    }
    int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT : 0);
    bool writable = true;
    Descriptor fd(::openat(folder, last, flags, 0666));
    if (!fd.isOpen() && readOnly && (errno == EACCES || errno == EROFS || errno == EPERM)) {
      writable = false;
      fd.reset(::openat(folder, last, (flags & ~O_ACCMODE) | O_RDONLY, 0666));
    }
    if (!fd.isOpen()) {
      if (errno == ELOOP) continue;  // turned into a link after the look: look again
      return OpenResult{lastPartOpenCode(errno), nullptr};
    }
    struct stat st;
    if (found && (::fstat(fd.get(), &st) != 0 || keyOf(st) != keyOf(reached.look.st))) {
      continue;  // another file was put at the name after the look: look again
    }
    // A new file needs no lease: nobody else can have it open yet.
    return adoptDescriptor(std::move(fd), readOnly, writable, share, lease && found,
                           create && found ? Purpose::Cut : Purpose::Use);
  }
  return OpenResult{kOsPathNotFound, nullptr};
}

// The guard held while an existing file is erased or renamed: a descriptor of the file with
// the sentinel's write lock and, where the system gives one, the write lease, so that no
// other program has the file open (a lease proves it; without one, no program that takes the
// sentinel) from the check until the entry is gone or moved. `error` is 32 while another
// handle has the file open (or it is one this process holds under a lease, which we must not
// open again). Nothing stands at the name, or not a regular file (a link, which is erased or
// renamed as the entry it is): no guard is needed, and none is taken.
struct EntryGuard {
  int error = 0;
  Descriptor held;
};

EntryGuard guardEntry(int folder, const std::string& last) {
  EntryGuard out;
  Descriptor look;
  LastPart part = lookAt(folder, last, look);
  if (part.error != kOsOk || !S_ISREG(part.st.st_mode)) return out;
  if (LeasedFiles::ofProcess().holds(keyOf(part.st))) {
    out.error = kOsSharingViolation;
    return out;
  }
  const int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  bool writable = true;
  int fd = ::openat(folder, last.c_str(), O_RDWR | flags);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    writable = false;  // a file we may not write may still be erased from a folder we may
    fd = ::openat(folder, last.c_str(), O_RDONLY | flags);
  }
  if (fd < 0) {
    // Another program's lease refused us (and is being broken), or the name changed under us
    // (the erase or rename then acts on what stands there now, as it would have a moment
    // later); any other refusal leaves the erase or rename to find its own error.
    if (errno == EWOULDBLOCK) out.error = kOsSharingViolation;
    return out;
  }
  out.held.reset(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0 || keyOf(st) != keyOf(part.st)) return out;
  LeaseOutcome outcome = LeaseOutcome::Failed;
  out.error = takeGuard(fd, writable, FileShare::Exclusive, true, outcome);
  return out;
}

bool isDirectory(int dirFd, const char* name) {
  struct stat st;
  return ::fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

OpenResult PosixFileSystem::open(std::string_view name, FileAccess access, FileShare share) {
  if (int unusable = unusableNameCode(name)) return OpenResult{unusable, nullptr};
  std::string path = resolvePosixPath(name);
  return openWithoutForeignLinks(path, false, access == FileAccess::ReadOnly, share, true);
}

OpenResult PosixFileSystem::create(std::string_view name) {
  if (int unusable = unusableNameCode(name)) return OpenResult{unusable, nullptr};
  // The entry that matches the name without regard to case is replaced, and so guarded too.
  std::string path = resolvePosixPath(name);
  return openWithoutForeignLinks(path, true, false, FileShare::Exclusive, true);
}

bool PosixFileSystem::exists(std::string_view name) {
  if (name.empty() || unusableNameCode(name) != kOsOk) return false;
  std::string slashed = withSlashes(name);
  if (slashed.back() == '/') return false;
  NameParts parts = splitName(slashed);
  if (!hasWildcards(parts.last)) return !actualName(slashed).empty();
  // A pattern matches as the Windows directory search does: without regard to case.
  std::string directory =
      parts.directory.empty() ? std::string(".") : resolvePosixPath(parts.directory);
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return false;
  bool found = false;
  while (dirent* entry = ::readdir(dir)) {
    if (matchesWildcards(parts.last, entry->d_name, true) &&
        !isDirectory(::dirfd(dir), entry->d_name)) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Erase and rename walk the folder part as an open does (another user's link on the way is
// 5, and nothing is erased or moved in the folder it leads to). The last part itself is not
// followed: a link there is erased or renamed as the entry it is.
int PosixFileSystem::erase(std::string_view name) {
  if (int unusable = unusableNameCode(name)) return unusable;
  std::string path = resolvePosixPath(name);
  int turnsLeft = kMaxTurns;
  Walked walked = walkToFolder(-1, path, turnsLeft);
  if (walked.error != kOsOk) return walked.error;
  EntryGuard guard = guardEntry(walked.folder.get(), walked.last);
  if (guard.error != kOsOk) return guard.error;
  if (::unlinkat(walked.folder.get(), walked.last.c_str(), 0) == 0) return kOsOk;
  return osCodeFromErrno(errno);
}

int PosixFileSystem::rename(std::string_view from, std::string_view to) {
  if (int unusable = unusableNameCode(from)) return unusable;
  if (int unusable = unusableNameCode(to)) return unusable;
  int turnsLeft = kMaxTurns;
  Walked source = walkToFolder(-1, resolvePosixPath(from), turnsLeft);
  if (source.error != kOsOk) return source.error;
  Walked target = walkToFolder(-1, resolvePosixPath(to), turnsLeft);
  if (target.error != kOsOk) return target.error;
  const int sourceFolder = source.folder.get(), targetFolder = target.folder.get();
  const char* sourceName = source.last.c_str();
  const char* targetName = target.last.c_str();
  struct stat sourceStat, targetStat;
  if (::fstatat(sourceFolder, sourceName, &sourceStat, AT_SYMLINK_NOFOLLOW) != 0) {
    return osCodeFromErrno(errno);
  }
  bool sameFile = ::fstatat(targetFolder, targetName, &targetStat, AT_SYMLINK_NOFOLLOW) == 0 &&
                  targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino;
  EntryGuard guard = guardEntry(sourceFolder, source.last);
  if (guard.error != kOsOk) return guard.error;
  if (sameFile) {
    // Only the case of the name changes, which Windows allows: the new name as written.
    std::string written(splitName(withSlashes(to)).last);
    return ::renameat(sourceFolder, sourceName, targetFolder, written.c_str()) == 0
               ? kOsOk
               : osCodeFromErrno(errno);
  }
  if (::renameat2(sourceFolder, sourceName, targetFolder, targetName, RENAME_NOREPLACE) == 0) {
    return kOsOk;
  }
  if (errno == EEXIST) return kOsAlreadyExists;
  if (errno != EINVAL && errno != ENOSYS) return osCodeFromErrno(errno);
  // The file system cannot refuse to replace by itself: look first.
  if (::fstatat(targetFolder, targetName, &targetStat, AT_SYMLINK_NOFOLLOW) == 0) {
    return kOsAlreadyExists;
  }
  return ::renameat(sourceFolder, sourceName, targetFolder, targetName) == 0
             ? kOsOk
             : osCodeFromErrno(errno);
}

LocalDate PosixFileSystem::today() {
  time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace przelicz
