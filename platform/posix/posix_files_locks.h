// Locks and leases of the POSIX file layer: the share-mode sentinel and byte-range locks as OFD
// locks, and the write lease that an exclusive open takes where the system gives one.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace przelicz::posix_files {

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
int setLock(int fd, short type, uint64_t offset, uint64_t length, bool wait);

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

inline LeasedFiles::Key keyOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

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

// Takes the write lease on `fd`, whose sentinel this handle holds already (see above).
LeaseOutcome takeWriteLease(int fd);
// What guards a file opened exclusively, for the INFO switch.
std::string_view guardText(LeaseOutcome outcome);

// The share-mode guard on a descriptor that this handle has just opened: the sentinel lock,
// without waiting (a write lock for an exclusive open where the descriptor may write, else a
// read lock), and then, for an exclusive open with `lease`, the write lease. 0, or 32 when
// another handle keeps us out, or the OsCode of a failed lock; `outcome` is the lease's.
int takeGuard(int fd, bool writable, FileShare share, bool lease, LeaseOutcome& outcome);

}  // namespace przelicz::posix_files
