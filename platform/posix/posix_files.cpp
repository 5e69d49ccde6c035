#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_names.h"
#include "platform/posix/posix_file_lookup.h"

namespace przelicz {

namespace {

enum class Io { Other, Read, Write };

// The one place where errno becomes the code the layers above see.
int osCodeFromErrno(int error, Io io = Io::Other) {
  switch (error) {
    case 0:
      return kOsOk;
    case ENOENT:
      return kOsFileNotFound;
    case ENOTDIR:
    case ELOOP:
      return kOsPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return kOsAccessDenied;
    case EROFS:
      return kOsWriteProtect;
    case EMFILE:
    case ENFILE:
      return kOsTooManyOpenFiles;
    case EBADF:
      return kOsInvalidHandle;
    case ENOMEM:
      return kOsNotEnoughMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kOsDiskFull;
    case EAGAIN:
    case EDEADLK:
    case ENOLCK:
      return kOsLockViolation;
    case EEXIST:
      return kOsAlreadyExists;
    case EINVAL:
      return kOsInvalidParameter;
    case ENAMETOOLONG:
      return kOsFilenameTooLong;
    case EIO:
      return io == Io::Read ? kOsReadFault : io == Io::Write ? kOsWriteFault : kOsGeneralFailure;
    default:
      return kOsGeneralFailure;
  }
}

// Locking, once for the whole platform:
// - Only OFD locks (F_OFD_SETLK/F_OFD_SETLKW), never classic POSIX record locks and never
//   flock. Classic locks belong to the process and vanish when *any* descriptor of the file
//   is closed, and two opens in one process would never conflict; OFD locks belong to the
//   open file description, so two handles of one process conflict exactly as two processes
//   do. flock is emulated with byte-range locks on network file systems and would collide.
// - l_pid must be 0 for OFD requests; a waiting request is restarted after EINTR.
// - A write lock needs a descriptor open for writing. Files are therefore opened read-write
//   whenever the permissions allow, also for read-only use (the handle refuses writes
//   itself); only a file we may not write is opened O_RDONLY, and its exclusive locks fall
//   back to read locks, which still keep every writer's lock out.
// - Descriptors are opened O_CLOEXEC: a child started by the program must not inherit
//   (and so keep alive) a table's open file description with its locks. A fork without
//   exec would share them; the program never does that.
// - The share mode is a lock on the sentinel byte, taken without waiting right after the
//   open. A program that ignores the sentinel is not kept out: Linux has no mandatory
//   share modes.
int setLock(int fd, short type, uint64_t offset, uint64_t length, bool wait) {
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = static_cast<off_t>(offset);
  request.l_len = static_cast<off_t>(length);
  request.l_pid = 0;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &request) == 0) return kOsOk;
    if (errno == EINTR) continue;
    // A conflict without waiting is EAGAIN or EACCES depending on the system.
    if (errno == EAGAIN || errno == EACCES) return kOsLockViolation;
    return osCodeFromErrno(errno);
  }
}

// The files this process holds under a write lease, by device and inode. Opening such a file
// a second time, in any way that counts as an open, would break our own lease: the kernel
// would signal us and, after the lease-break time, take the lease away for good. So every
// open of an existing file looks here first and answers "in use" without opening, which is
// what the sentinel would answer anyway.
//
// The list is the process's, not a file system object's: a lease is the kernel's fact about
// the process, whichever object took it (tests make file system objects of their own).
class LeasedFiles {
 public:
  using Key = std::pair<dev_t, ino_t>;
  static LeasedFiles& ofProcess() {
    static LeasedFiles files;
    return files;
  }
  void add(Key key) { keys_.push_back(key); }
  void remove(Key key) {
    auto it = std::find(keys_.begin(), keys_.end(), key);
    if (it != keys_.end()) keys_.erase(it);
  }
  // Whether `path` (followed to its file) is one of ours.
  bool holds(const std::string& path) const {
    if (keys_.empty()) return false;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    return std::find(keys_.begin(), keys_.end(), Key{st.st_dev, st.st_ino}) != keys_.end();
  }

 private:
  std::vector<Key> keys_;  // a handful at most: the tables of one run and their memo files
};

// The write lease of an exclusive open: Linux's nearest thing to a share mode.
//
// The sentinel lock keeps out only the programs that take it. A write lease is granted only
// while no other open file description of the file exists anywhere on the machine (whoever
// opened it, with or without locks), and while we hold it, another process's open() of the
// file waits until we give it up or until the system's lease-break time
// (/proc/sys/fs/lease-break-time, 45 s by default) runs out; an open with O_NONBLOCK is
// refused with EWOULDBLOCK instead. The lease belongs to the open file description and ends
// when the file is closed.
//
// - Refused with EAGAIN or EBUSY: somebody has the file open. That is "in use", as a refused
//   sentinel is.
// - Refused with EACCES or EPERM: only the file's owner, or a holder of CAP_LEASE, may take a
//   lease. Refused with EINVAL: the file system has none (NFS, CIFS, FUSE), or leases are
//   switched off (/proc/sys/fs/leases-enable). Then the sentinel alone guards the file, as
//   it did before leases; the INFO switch says so.
// - A lease break is announced with SIGIO, whose default action ends the process. The
//   program has nothing to do about a break but finish and close, so the signal is ignored
//   (only when nobody installed a handler for it); a blocking system call then never sees it.
enum class LeaseOutcome { Granted, InUse, NotOwner, NoLeases, Failed };

void ignoreLeaseBreakSignal() {
  struct sigaction current {};
  if (::sigaction(SIGIO, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGIO, &ignore, nullptr);
  }
}

LeaseOutcome takeWriteLease(int fd) {
  ignoreLeaseBreakSignal();  // before the lease exists, so no break can find it unhandled
  for (;;) {
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) return LeaseOutcome::Granted;
    switch (errno) {
      case EINTR:
        continue;
      case EAGAIN:
      case EBUSY:
        return LeaseOutcome::InUse;
      case EACCES:
      case EPERM:
        return LeaseOutcome::NotOwner;
      case EINVAL:
        return LeaseOutcome::NoLeases;
      default:
        return LeaseOutcome::Failed;
    }
  }
}

std::string_view guardText(LeaseOutcome outcome) {
  switch (outcome) {
    case LeaseOutcome::Granted:
      return "lease";
    case LeaseOutcome::NotOwner:
      return "sentinel only (no lease: the file belongs to another user and the program "
             "lacks CAP_LEASE)";
    case LeaseOutcome::NoLeases:
      return "sentinel only (no lease: the file system or the system has no leases)";
    case LeaseOutcome::InUse:
    case LeaseOutcome::Failed:
      break;
  }
  return "sentinel only (no lease: the system refused one)";
}

class PosixFile final : public File {
 public:
  PosixFile(int fd, bool readOnly, bool writableDescriptor)
      : fd_(fd), readOnly_(readOnly), writableDescriptor_(writableDescriptor) {}
  ~PosixFile() override {
    ::close(fd_);  // ends the lease too
    if (leased_) LeasedFiles::ofProcess().remove(leaseKey_);
  }

  // Records the lease this handle holds, so that the process never opens the file again.
  void holdLease(LeasedFiles::Key key) {
    LeasedFiles::ofProcess().add(key);
    leased_ = true;
    leaseKey_ = key;
  }
  void setGuard(std::string_view guard) { guard_ = guard; }
  std::string_view exclusiveGuard() const override { return guard_; }

  IoResult readAt(uint64_t offset, void* buffer, size_t length) override {
    IoResult result;
    auto* out = static_cast<char*>(buffer);
    while (result.bytes < length) {
      ssize_t n = ::pread(fd_, out + result.bytes, length - result.bytes,
                          static_cast<off_t>(offset + result.bytes));
      if (n < 0) {
        if (errno == EINTR) continue;
        result.error = osCodeFromErrno(errno, Io::Read);
        break;
      }
      if (n == 0) break;  // end of file
      result.bytes += static_cast<size_t>(n);
    }
    return result;
  }

  IoResult writeAt(uint64_t offset, const void* data, size_t length) override {
    IoResult result;
    if (readOnly_) {
      result.error = kOsAccessDenied;
      return result;
    }
    auto* in = static_cast<const char*>(data);
    while (result.bytes < length) {
      ssize_t n = ::pwrite(fd_, in + result.bytes, length - result.bytes,
                           static_cast<off_t>(offset + result.bytes));
      if (n < 0) {
        if (errno == EINTR) continue;
        result.error = osCodeFromErrno(errno, Io::Write);
        break;
      }
      if (n == 0) {
        result.error = kOsDiskFull;
        break;
      }
      result.bytes += static_cast<size_t>(n);
    }
    return result;
  }

  int size(uint64_t& bytes) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return osCodeFromErrno(errno);
    bytes = static_cast<uint64_t>(st.st_size);
    return kOsOk;
  }

  int truncate(uint64_t length) override {
    if (readOnly_) return kOsAccessDenied;
    while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
      if (errno != EINTR) return osCodeFromErrno(errno, Io::Write);
    }
    return kOsOk;
  }

  int flush() override {
    while (::fdatasync(fd_) != 0) {
      if (errno != EINTR) return osCodeFromErrno(errno, Io::Write);
    }
    return kOsOk;
  }

  int lock(uint64_t offset, uint64_t length, LockKind kind, LockWait wait) override {
    short type = (kind == LockKind::Exclusive && writableDescriptor_) ? F_WRLCK : F_RDLCK;
    return setLock(fd_, type, offset, length, wait == LockWait::UntilGranted);
  }

  int unlock(uint64_t offset, uint64_t length) override {
    return setLock(fd_, F_UNLCK, offset, length, false);
  }

 private:
  int fd_;
  bool readOnly_;
  bool writableDescriptor_;
  std::string_view guard_ = "sentinel";
  bool leased_ = false;
  LeasedFiles::Key leaseKey_{};
};

// The code for a failed open of `path`. Every open here carries O_NONBLOCK, so an open of a
// regular file refused with EWOULDBLOCK met another program's write lease: the file is in use.
int openErrorCode(const std::string& path, int error) {
  if (error == EWOULDBLOCK) return kOsSharingViolation;
  return error == ENOENT && !parentDirectoryExists(path) ? kOsPathNotFound : osCodeFromErrno(error);
}

// Takes over a descriptor opened with O_NONBLOCK: refuses what is not a regular file, and
// takes the share-mode guard: the sentinel lock, and for an exclusive open with `lease`, the
// write lease. The descriptor is closed on failure.
OpenResult adoptDescriptor(int fd, bool readOnly, bool writable, FileShare share,
                           bool lease = false) {
  OpenResult result;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    result.error = kOsAccessDenied;
    return result;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  short type = share == FileShare::Exclusive && writable ? F_WRLCK : F_RDLCK;
  int guard = setLock(fd, type, kShareModeSentinelOffset, 1, false);
  if (guard != kOsOk) {
    ::close(fd);
    result.error = guard == kOsLockViolation ? kOsSharingViolation : guard;
    return result;
  }
  auto file = std::make_unique<PosixFile>(fd, readOnly, writable);
  if (share == FileShare::Exclusive && lease) {
    LeaseOutcome outcome = takeWriteLease(fd);
    if (outcome == LeaseOutcome::InUse) {
      result.error = kOsSharingViolation;  // `file` closes the descriptor and the sentinel
      return result;
    }
    if (outcome == LeaseOutcome::Granted) file->holdLease({st.st_dev, st.st_ino});
    file->setGuard(guardText(outcome));
  }
  result.file = std::move(file);
  return result;
}

// Opens `path` for the file layer: never blocks on a FIFO or on another program's lease,
// refuses what is not a regular file (as opening a directory is refused with 5), and takes
// the share-mode guard.
OpenResult openGuarded(const std::string& path, int flags, mode_t mode, bool readOnly,
                       FileShare share) {
  bool writable = (flags & O_ACCMODE) == O_RDWR;
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0 && readOnly && writable && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    writable = false;
    fd = ::open(path.c_str(), (flags & ~O_ACCMODE) | O_RDONLY | O_CLOEXEC | O_NONBLOCK, mode);
  }
  if (fd < 0) return OpenResult{openErrorCode(path, errno), nullptr};
  return adoptDescriptor(fd, readOnly, writable, share, true);
}

// Creating or replacing a file in a folder that other users may write to.
//
// The program creates its own files (error.log, the creation log, new tables and memo files)
// in the folder of the tables, which the whole office may write to. An ordinary open follows
// whatever symbolic link stands at the name, so anyone who can write to the folder could make
// a run started by another user (an administrator's scheduled job) truncate and write a file
// of the link's choosing, or create one where the link points. So a link at the name is
// followed only when it belongs to the user running the program, the rule Linux applies in
// shared sticky folders; another user's link answers 5, a file that cannot be created, and
// nothing is opened through it. A link of ours that leads to somebody else's link is refused
// the same way: every link of the chain must be ours.
//
// Races, and why none is left open:
// - No look at the name comes before the open that decides. The open carries O_NOFOLLOW, so
//   whatever stands at the name at that moment is created, or opened as a file of its own,
//   or refused with ELOOP because it is a link, however late the link was put there.
// - Only a refused open looks at the link, and it does so through a descriptor of that link
//   itself (O_PATH | O_NOFOLLOW). Its owner (fstat) and its target (readlinkat with an empty
//   name) both come from that one link, which nobody can change: a link swapped in or moved
//   aside after that does not matter, and a link of ours cannot be forged by anyone else.
//   Checking with lstat and then opening with the kernel following the name would leave a
//   window in which, in a folder without the sticky bit, another user renames our link away
//   and puts theirs in its place.
// - The target read from our link is then opened by the same rules, again with O_NOFOLLOW,
//   so the kernel never follows a link at the last part of a name; a link of ours pointing
//   at a missing file creates that file, as an administrator who points error.log elsewhere
//   expects, and never creates one where somebody else's link points.
// - A name that keeps turning from a link into a file and back makes us look again; after
//   as many turns as Linux allows links in a chain we give up, as on a chain of links (3).
// Links in the directory part of a name are followed as the operating system follows them;
// only the last part, the file itself, is guarded.
OpenResult createWithoutForeignLinks(std::string path) {
  constexpr int kMaxTurns = 40;  // the kernel's own limit for a chain of links
  const uid_t self = ::geteuid();
  for (int turn = 0; turn < kMaxTurns; ++turn) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd >= 0) return adoptDescriptor(fd, false, true, FileShare::Exclusive);
    if (errno != ELOOP) return OpenResult{openErrorCode(path, errno), nullptr};

    // The last part is a link (or the directory part loops, which the next open tells).
    int link = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0) {
      if (errno == ENOENT) continue;  // gone meanwhile: look again
      return OpenResult{openErrorCode(path, errno), nullptr};
    }
    struct stat st;
    if (::fstat(link, &st) != 0) {
      int error = errno;
      ::close(link);
      return OpenResult{osCodeFromErrno(error), nullptr};
    }
    if (!S_ISLNK(st.st_mode)) {  // replaced by a file meanwhile: look again
      ::close(link);
      continue;
    }
    if (st.st_uid != self) {
      ::close(link);
      return OpenResult{kOsAccessDenied, nullptr};
    }
    char target[PATH_MAX];
    ssize_t length = ::readlinkat(link, "", target, sizeof target);
    int error = errno;
    ::close(link);
    if (length < 0) return OpenResult{osCodeFromErrno(error), nullptr};
    if (static_cast<size_t>(length) >= sizeof target)
      return OpenResult{kOsFilenameTooLong, nullptr};
    std::string next(target, static_cast<size_t>(length));
    // A relative target is read from the folder that holds the link.
    if (next.empty() || next[0] != '/') next = std::string(splitName(path).directory) + next;
    path = std::move(next);
  }
  return OpenResult{kOsPathNotFound, nullptr};
}

// Whether another handle has the file open, as far as the share-mode guard tells: the
// write lock on the sentinel is refused while any guarded handle exists, and a file under
// a write lease (ours, which we must not open again, or another program's) is held too.
bool openElsewhere(const std::string& path) {
  if (LeasedFiles::ofProcess().holds(path)) return true;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == EWOULDBLOCK;
  bool held = setLock(fd, F_WRLCK, kShareModeSentinelOffset, 1, false) == kOsLockViolation;
  ::close(fd);
  return held;
}

int missingFileCode(const std::string& path) {
  return parentDirectoryExists(path) ? kOsFileNotFound : kOsPathNotFound;
}

bool isDirectory(int dirFd, const char* name) {
  struct stat st;
  return ::fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

OpenResult PosixFileSystem::open(std::string_view name, FileAccess access, FileShare share) {
  std::string path = resolvePosixPath(name);
  // Our own exclusive handle keeps this open out in any case; opening would break its lease.
  if (LeasedFiles::ofProcess().holds(path)) return OpenResult{kOsSharingViolation, nullptr};
  return openGuarded(path, O_RDWR, 0, access == FileAccess::ReadOnly, share);
}

OpenResult PosixFileSystem::create(std::string_view name) {
  // The entry that matches the name without regard to case is replaced, and so guarded too.
  std::string path = resolvePosixPath(name);
  if (LeasedFiles::ofProcess().holds(path)) return OpenResult{kOsSharingViolation, nullptr};
  OpenResult result = createWithoutForeignLinks(std::move(path));
  // Cut only once the file is held: a file that another handle has open stays intact.
  if (result.file) {
    int error = result.file->truncate(0);
    if (error != kOsOk) return OpenResult{error, nullptr};
  }
  return result;
}

bool PosixFileSystem::exists(std::string_view name) {
  if (name.empty()) return false;
  std::string slashed = withSlashes(name);
  if (slashed.back() == '/') return false;
  NameParts parts = splitName(slashed);
  if (!hasWildcards(parts.last)) {
    struct stat st;
    return ::stat(resolvePosixPath(slashed).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  }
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

int PosixFileSystem::erase(std::string_view name) {
  std::string path = resolvePosixPath(name);
  if (openElsewhere(path)) return kOsSharingViolation;
  if (::unlink(path.c_str()) == 0) return kOsOk;
  return errno == ENOENT ? missingFileCode(path) : osCodeFromErrno(errno);
}

int PosixFileSystem::rename(std::string_view from, std::string_view to) {
  std::string source = resolvePosixPath(from);
  std::string target = resolvePosixPath(to);
  struct stat sourceStat, targetStat;
  if (::lstat(source.c_str(), &sourceStat) != 0) {
    return errno == ENOENT ? missingFileCode(source) : osCodeFromErrno(errno);
  }
  bool sameFile = ::lstat(target.c_str(), &targetStat) == 0 &&
                  targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino;
  if (openElsewhere(source)) return kOsSharingViolation;
  if (sameFile) {
    // Only the case of the name changes, which Windows allows.
    std::string renamed = withSlashes(to);
    return ::rename(source.c_str(), renamed.c_str()) == 0 ? kOsOk : osCodeFromErrno(errno);
  }
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return kOsOk;
  }
  if (errno == EEXIST) return kOsAlreadyExists;
  if (errno != EINVAL && errno != ENOSYS) return osCodeFromErrno(errno);
  // The file system cannot refuse to replace by itself: look first.
  if (::lstat(target.c_str(), &targetStat) == 0) return kOsAlreadyExists;
  return ::rename(source.c_str(), target.c_str()) == 0 ? kOsOk : osCodeFromErrno(errno);
}

namespace {

// The file that replacing `path` replaces: the name itself, or, where a symbolic link of the
// running user stands at it, the file at the end of the chain of such links (the rule of
// createWithoutForeignLinks). Another user's link on the chain answers 5. The look is made
// through a descriptor of each link, as there; what stands at the final name later does not
// matter, since the rename that follows replaces the entry itself and never writes through
// a link.
int replacedPath(std::string& path) {
  constexpr int kMaxTurns = 40;
  const uid_t self = ::geteuid();
  for (int turn = 0; turn < kMaxTurns; ++turn) {
    int link = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0) return errno == ENOENT ? kOsOk : osCodeFromErrno(errno);
    struct stat st;
    if (::fstat(link, &st) != 0) {
      int error = errno;
      ::close(link);
      return osCodeFromErrno(error);
    }
    if (!S_ISLNK(st.st_mode)) {
      ::close(link);
      return S_ISDIR(st.st_mode) ? kOsAccessDenied : kOsOk;
    }
    if (st.st_uid != self) {
      ::close(link);
      return kOsAccessDenied;
    }
    char target[PATH_MAX];
    ssize_t length = ::readlinkat(link, "", target, sizeof target);
    int error = errno;
    ::close(link);
    if (length < 0) return osCodeFromErrno(error);
    if (static_cast<size_t>(length) >= sizeof target) return kOsFilenameTooLong;
    std::string next(target, static_cast<size_t>(length));
    if (next.empty() || next[0] != '/') next = std::string(splitName(path).directory) + next;
    path = std::move(next);
  }
  return kOsPathNotFound;
}

// A new file beside `path` under a name nobody else uses (created with O_EXCL), for `path`
// to be replaced by; -1 with errno on failure.
int createBeside(const std::string& path, std::string& name) {
  static unsigned counter = 0;
  const std::string stem =
      std::string(splitName(path).directory) + "." + std::string(splitName(path).last) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = stem + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

int PosixFileSystem::replaceWhole(std::string_view name, std::string_view data) {
  std::string path = resolvePosixPath(name);
  if (int error = replacedPath(path); error != kOsOk) return error;
  std::string temporary;
  int fd = createBeside(path, temporary);
  if (fd < 0) return openErrorCode(path, errno);
  int error = kOsOk;
  while (!data.empty() && error == kOsOk) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? osCodeFromErrno(errno, Io::Write) : kOsDiskFull;
      break;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  // On the disk before it takes the name: a crash never leaves a short file in its place.
  if (error == kOsOk && ::fsync(fd) != 0) error = osCodeFromErrno(errno, Io::Write);
  if (::close(fd) != 0 && error == kOsOk) error = osCodeFromErrno(errno, Io::Write);
  if (error == kOsOk && ::rename(temporary.c_str(), path.c_str()) != 0)
    error = osCodeFromErrno(errno);
  if (error != kOsOk) ::unlink(temporary.c_str());
  return error;
}

LocalDate PosixFileSystem::today() {
  time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace przelicz
