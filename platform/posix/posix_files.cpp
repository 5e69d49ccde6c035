#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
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
  // Whether the file of `key` is one of ours. Asked with the device and inode of a file looked
  // at through an O_PATH descriptor, which opens nothing that could break the lease.
  bool holds(Key key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }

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
// refused with EWOULDBLOCK instead. Either open starts the break: the kernel tells the holder
// (a signal) and takes the lease away once the break time is over. That is the contract of
// leases with every program, ours too: an open of ours of a file that another program holds
// under a lease is refused at once ("in use") and tells that program to give its lease up, as
// Samba and the NFS server do when told; a run of ours that is told keeps its sentinel, goes
// on and closes the table when done. The lease belongs to the open file description and ends
// when the file is closed.
//
// - Refused with EAGAIN or EBUSY: somebody has the file open. Right after our own open that
//   may be another opener that is about to give up (one that lost the sentinel to us closes
//   its descriptor at once), so the holder of the sentinel asks again for a short, bounded
//   time (kLeaseRetry) before it counts the file as in use: of several simultaneous exclusive
//   opens exactly one wins, and a program that keeps the file open keeps us out after that
//   short time.
// - Refused with EACCES or EPERM: only the file's owner, or a holder of CAP_LEASE, may take a
//   lease. Refused with EINVAL: the file system has none (NFS, CIFS), or leases are switched
//   off (/proc/sys/fs/leases-enable). Then the sentinel alone guards the file, as it did
//   before leases; the INFO switch says so.
// - A lease break is announced with SIGIO, whose default action ends the process. The
//   program has nothing to do about a break but finish and close, so the signal is ignored
//   (only when nobody installed a handler for it); a blocking system call then never sees it.
enum class LeaseOutcome { Granted, InUse, NotOwner, NoLeases, Failed };

// How long the holder of the sentinel keeps asking for the lease while somebody else has the
// file open, and the longest pause between two asks.
constexpr std::chrono::milliseconds kLeaseRetry{200};
constexpr std::chrono::milliseconds kLeaseRetryPauseMax{8};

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

LeaseOutcome askForWriteLease(int fd) {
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

// Takes the write lease on `fd`, whose sentinel this handle holds already (see above).
LeaseOutcome takeWriteLease(int fd) {
  ignoreLeaseBreakSignal();  // before the lease exists, so no break can find it unhandled
  const auto giveUp = std::chrono::steady_clock::now() + kLeaseRetry;
  std::chrono::milliseconds pause{1};
  for (;;) {
    LeaseOutcome outcome = askForWriteLease(fd);
    if (outcome != LeaseOutcome::InUse || std::chrono::steady_clock::now() >= giveUp) {
      return outcome;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLeaseRetryPauseMax);
  }
}

std::string_view guardText(LeaseOutcome outcome) {
  switch (outcome) {
    case LeaseOutcome::Granted:
      return "lease (a program that opens the file all the same breaks it: after the "
             "lease-break time the sentinel alone guards the file, and the run goes on)";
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

// The share-mode guard on a descriptor that this handle has just opened: the sentinel lock,
// without waiting (a write lock for an exclusive open where the descriptor may write, else a
// read lock), and then, for an exclusive open with `lease`, the write lease. 0, or 32 when
// another handle keeps us out, or the OsCode of a failed lock; `outcome` is the lease's.
int takeGuard(int fd, bool writable, FileShare share, bool lease, LeaseOutcome& outcome) {
  short type = share == FileShare::Exclusive && writable ? F_WRLCK : F_RDLCK;
  int guard = setLock(fd, type, kShareModeSentinelOffset, 1, false);
  if (guard != kOsOk) return guard == kOsLockViolation ? kOsSharingViolation : guard;
  outcome = share == FileShare::Exclusive && lease ? takeWriteLease(fd) : LeaseOutcome::Failed;
  return outcome == LeaseOutcome::InUse ? kOsSharingViolation : kOsOk;
}

// What an open is for: using the file, or (create) cutting an existing file to 0 bytes.
enum class Purpose { Use, Cut };

// Takes over a descriptor opened with O_NONBLOCK: refuses what is not a regular file, and
// takes the share-mode guard (takeGuard). To cut the file, the guard includes the write lease
// (where the system gives one) while the file is cut, and only then; a file that somebody
// else has open is left whole. The descriptor is closed on failure.
OpenResult adoptDescriptor(int fd, bool readOnly, bool writable, FileShare share, bool lease,
                           Purpose purpose) {
  OpenResult result;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    result.error = kOsAccessDenied;
    return result;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  LeaseOutcome outcome = LeaseOutcome::Failed;
  int error = takeGuard(fd, writable, share, lease, outcome);
  if (error == kOsOk && purpose == Purpose::Cut) {
    while (::ftruncate(fd, 0) != 0 && error == kOsOk) {
      if (errno != EINTR) error = osCodeFromErrno(errno, Io::Write);
    }
    // Cut: what follows is the new file's, guarded as any exclusive handle of a new file.
    if (outcome == LeaseOutcome::Granted) ::fcntl(fd, F_SETLEASE, F_UNLCK);
    lease = false;
  }
  if (error != kOsOk) {
    ::close(fd);  // ends the sentinel lock and the lease too
    result.error = error;
    return result;
  }
  auto file = std::make_unique<PosixFile>(fd, readOnly, writable);
  if (share == FileShare::Exclusive && lease) {
    if (outcome == LeaseOutcome::Granted) file->holdLease({st.st_dev, st.st_ino});
    file->setGuard(guardText(outcome));
  }
  result.file = std::move(file);
  return result;
}

// Symbolic links in folders that other users may write to.
//
// The tables, their memo files, error.log and the creation log all live in the folder of the
// tables, which the whole office may write to. The kernel follows whatever symbolic link it
// meets, at the name or in any folder on the way, so anyone who can write to the folder could
// make a run started by another user (an administrator's scheduled job) recalculate, append
// to, cut, erase or copy out a file of the link's choosing. So a link is followed only when it
// belongs to the user running the program or to root (the system's own links, /var/run and
// the like), the rule Linux applies in shared sticky folders; another user's link, at the name
// or in the folder part, is a file that cannot be opened or created (5), and nothing is opened,
// created, erased or renamed through it. A link of ours that leads to somebody else's link is
// refused the same way: every link of the chain must be trusted. The rule holds for reads too:
// a file opened for reading gets a writable descriptor where the permissions allow (for its
// locks), and what is read is often copied where others can read it (the creation log carries
// lines of its predecessor over).
//
// Races, and why none is left open:
// - Nothing is looked at by name and then opened by name. The name is walked one part at a
//   time from a descriptor of the folder reached so far (openat), every part opened with
//   O_NOFOLLOW, so the kernel never follows a link by itself: whatever stands at a part at
//   that moment is a folder we now hold, or a file, or a link that we look at ourselves.
// - A link is looked at through a descriptor of the link itself (O_PATH | O_NOFOLLOW). Its
//   owner (fstat) and its target (readlinkat with an empty name) both come from that one
//   link, which nobody can change: a link swapped in or moved aside afterwards does not
//   matter, and a link of ours cannot be forged by anyone else. Its target is then walked by
//   the same rules from the folder that holds the link (or from / when it is absolute).
// - Folders are held by descriptor, so a folder renamed or replaced by a link behind us does
//   not move the rest of the walk.
// - The last part is looked at with O_PATH first, which opens nothing that counts: it breaks
//   no lease and starts no device. Only then is it opened for real, again with O_NOFOLLOW, and
//   the file opened must be the one looked at (device and inode), else the name changed in
//   between and we look again. So the files this process holds under a lease are recognised
//   before any real open of them (a real open would break our own lease).
// - A name that keeps changing makes us look again; after as many turns as Linux allows links
//   in a chain we give up, as on a chain of links (3).
constexpr int kMaxTurns = 40;  // the kernel's own limit for a chain of links

bool trustedLinkOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// A descriptor that closes itself.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// The parts of a slash-separated name, in order; a name ending in a slash ends in ".", so
// that its last part is the folder itself.
std::vector<std::string> nameParts(std::string_view path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > i) parts.emplace_back(path.substr(i, slash - i));
    i = slash + 1;
  }
  if (!path.empty() && path.back() == '/') parts.emplace_back(".");
  return parts;
}

// Reads the target of a link through a descriptor of the link itself; 0 or an OsCode.
int linkTarget(int link, std::string& target) {
  char buffer[PATH_MAX];
  ssize_t length = ::readlinkat(link, "", buffer, sizeof buffer);
  if (length < 0) return osCodeFromErrno(errno);
  if (static_cast<size_t>(length) >= sizeof buffer) return kOsFilenameTooLong;
  target.assign(buffer, static_cast<size_t>(length));
  return target.empty() ? kOsPathNotFound : kOsOk;
}

// Whether the link `link` (an O_PATH descriptor of the link itself, `st` its fstat) may be
// followed, and its target: only a trusted owner's link (else 5), and each link uses up one
// of `turnsLeft` (a chain longer than the kernel's limit is 3, as a loop would be).
int linkToFollow(int link, const struct stat& st, int& turnsLeft, std::string& target) {
  if (!trustedLinkOwner(st.st_uid)) return kOsAccessDenied;
  if (--turnsLeft < 0) return kOsPathNotFound;
  return linkTarget(link, target);
}

// A name walked to the folder that holds its last part.
struct Walked {
  int error = 0;
  Descriptor folder;  // O_PATH descriptor of that folder
  std::string last;   // the last part, not yet looked at
};

// Walks the folder part of `path`, starting at `from` (a folder descriptor, or -1 for the
// current directory; an absolute path starts at /), following only trusted links, each of
// which uses up one of `turnsLeft`. A missing folder or a file on the way is 3.
Walked walkToFolder(int from, std::string_view path, int& turnsLeft) {
  Walked out;
  if (path.empty()) {
    out.error = kOsFileNotFound;
    return out;
  }
  if (path.size() >= PATH_MAX) {  // what the kernel would refuse to take as one name
    out.error = kOsFilenameTooLong;
    return out;
  }
  std::vector<std::string> parts = nameParts(path);
  std::reverse(parts.begin(), parts.end());  // the next part at the back
  const char* root = path[0] == '/' ? "/" : ".";
  int base = path[0] == '/' || from < 0 ? AT_FDCWD : from;
  out.folder.reset(::openat(base, root, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (out.folder.get() < 0) {
    out.error = osCodeFromErrno(errno);
    return out;
  }
  if (parts.empty()) parts.emplace_back(".");  // "/" itself
  while (parts.size() > 1) {
    std::string part = std::move(parts.back());
    parts.pop_back();
    if (part == ".") continue;
    Descriptor next(::openat(out.folder.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) {
      out.error = errno == ENOENT ? kOsPathNotFound : osCodeFromErrno(errno);
      return out;
    }
    struct stat st;
    if (::fstat(next.get(), &st) != 0) {
      out.error = osCodeFromErrno(errno);
      return out;
    }
    if (S_ISDIR(st.st_mode)) {
      out.folder = std::move(next);
      continue;
    }
    if (!S_ISLNK(st.st_mode)) {
      out.error = kOsPathNotFound;  // a file where a folder should be
      return out;
    }
    std::string target;
    if ((out.error = linkToFollow(next.get(), st, turnsLeft, target)) != kOsOk) return out;
    // The target's parts come next, walked from the folder that holds the link.
    if (target[0] == '/') {
      out.folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (out.folder.get() < 0) {
        out.error = osCodeFromErrno(errno);
        return out;
      }
    }
    std::vector<std::string> inner = nameParts(target);
    parts.insert(parts.end(), inner.rbegin(), inner.rend());
  }
  out.last = parts.empty() ? "." : std::move(parts.back());
  return out;
}

// What stands at the last part of a walked name, looked at without opening it.
struct LastPart {
  int error = 0;  // 0, or the OsCode of the look (2 when nothing stands there)
  struct stat st {};
};

LastPart lookAt(int folder, const std::string& last, Descriptor& held) {
  LastPart out;
  held.reset(::openat(folder, last.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (held.get() < 0) {
    out.error = osCodeFromErrno(errno);
    return out;
  }
  if (::fstat(held.get(), &out.st) != 0) out.error = osCodeFromErrno(errno);
  return out;
}

LeasedFiles::Key keyOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// Walks `path` to its last part, following trusted links at the name too, and gives the
// folder, the part (never a link: a link is followed or refused) and what stands there
// (`look.error` 2 when nothing does). A link whose target is missing ends at that target.
struct Reached {
  int error = 0;
  Walked walked;
  LastPart look;
};

Reached reachLastPart(const std::string& path, int& turnsLeft) {
  Reached out;
  out.walked = walkToFolder(-1, path, turnsLeft);
  for (;;) {
    if ((out.error = out.walked.error) != kOsOk) return out;
    Descriptor held;
    out.look = lookAt(out.walked.folder.get(), out.walked.last, held);
    if (out.look.error != kOsOk || !S_ISLNK(out.look.st.st_mode)) return out;
    std::string target;
    if ((out.error = linkToFollow(held.get(), out.look.st, turnsLeft, target)) != kOsOk) {
      return out;
    }
    Descriptor linkFolder = std::move(out.walked.folder);
    out.walked = walkToFolder(linkFolder.get(), target, turnsLeft);
  }
}

// The open errors of a last part; every open here carries O_NONBLOCK, so a regular file
// refused with EWOULDBLOCK met another program's write lease: the file is in use.
int lastPartOpenCode(int error) {
  return error == EWOULDBLOCK ? kOsSharingViolation : osCodeFromErrno(error);
}

// Opens (or, with `create`, creates) `path` for the file layer by the rules above: never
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
    int fd = ::openat(folder, last, flags, 0666);
    if (fd < 0 && readOnly && (errno == EACCES || errno == EROFS || errno == EPERM)) {
      writable = false;
      fd = ::openat(folder, last, (flags & ~O_ACCMODE) | O_RDONLY, 0666);
    }
    if (fd < 0) {
      if (errno == ELOOP) continue;  // turned into a link after the look: look again
      return OpenResult{lastPartOpenCode(errno), nullptr};
    }
    struct stat st;
    if (found && (::fstat(fd, &st) != 0 || keyOf(st) != keyOf(reached.look.st))) {
      ::close(fd);  // another file was put at the name after the look: look again
      continue;
    }
    // A new file needs no lease: nobody else can have it open yet.
    return adoptDescriptor(fd, readOnly, writable, share, lease && found,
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
// disk; -1 with errno when the file system cannot make one, or the folder may not be
// written. A run killed before the file has a name leaves nothing behind.
int writeNameless(int folder, std::string_view data, int& error) {
  int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  error = writeAll(fd, data);
  // On the disk before it takes the name: a crash never leaves a short file in its place.
  if (error == kOsOk) error = syncWhole(fd);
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
// with O_EXCL (never through a link) and then written and flushed; -1 with errno on failure.
int createBeside(int folder, const std::string& last, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = unguessableName(last);
    int fd =
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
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
  int fd = writeNameless(folder, data, error);
  bool named = false;
  if (fd >= 0) {
    if (error == kOsOk) error = nameNameless(fd, folder, last, temporary);
    ::close(fd);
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
    if (fd < 0) return osCodeFromErrno(errno);
    error = writeAll(fd, data);
    if (error == kOsOk) error = syncWhole(fd);
    if (::close(fd) != 0 && error == kOsOk) error = osCodeFromErrno(errno, Io::Write);
  }
  if (error == kOsOk && ::renameat(folder, temporary.c_str(), folder, last.c_str()) != 0) {
    error = osCodeFromErrno(errno);
  }
  if (error != kOsOk) ::unlinkat(folder, temporary.c_str(), 0);
  return error;
}

LocalDate PosixFileSystem::today() {
  time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace przelicz
