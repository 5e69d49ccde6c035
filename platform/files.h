// The file half of the seam: files opened with an access and a share mode, positioned reads
// and writes, size, cut, flush, byte-range locks, the existence test with wildcards, erase,
// rename and the local date.
//
// Errors are reported as the operating-system codes the error records carry in OSCODE, in
// the numbering of the Windows file API (2 file not found, 5 access denied, 32 sharing
// violation, ...). Each platform translates its own errors into these in one place.
//
// File names are given as the program writes them: a backslash or a slash separates
// directories. Where the file system tells case apart, a name of an existing file that is
// not found as written is looked up without regard to ASCII case: the exact name when it
// exists, otherwise the single entry of its directory that matches it without regard to case
// (several such entries and no exact one: not found). This holds for every lookup of an
// existing file (open, exists, erase, rename) and for every directory on the way; create
// replaces the entry that matches so. A name is never cut: one that no file can have (a NUL
// byte, a part longer than 255 bytes) is refused by every operation, 123 or 206, before any
// file is looked at.
//
// Where the file system has symbolic links, open, create, erase and rename follow a link, at
// the name or in the directories of the name, only when it belongs to the user running the
// program or to root; another user's link answers 5 and nothing is opened, created, erased or
// moved through it. Erase and rename do not follow a link at the name itself: they act on it.
//
// "Another handle has the file open", below, means any handle of this process or of another
// program, as Windows share modes see it. Where the system has no share modes (POSIX), a
// program is seen only through the share-mode emulation: a program that takes the POSIX
// sentinel lock always, and any program at all while a write lease can be had on the file
// (the platform's own header says when).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace przelicz {

// The operating-system codes that the layers above see.
enum OsCode : int {
  kOsOk = 0,
  kOsFileNotFound = 2,
  kOsPathNotFound = 3,
  kOsTooManyOpenFiles = 4,
  kOsAccessDenied = 5,
  kOsInvalidHandle = 6,
  kOsNotEnoughMemory = 8,
  kOsWriteProtect = 19,
  kOsWriteFault = 29,
  kOsReadFault = 30,
  kOsGeneralFailure = 31,
  kOsSharingViolation = 32,
  kOsLockViolation = 33,
  kOsFileExists = 80,
  kOsInvalidParameter = 87,
  kOsDiskFull = 112,
  kOsInvalidName = 123,
  kOsNotLocked = 158,
  kOsAlreadyExists = 183,
  kOsFilenameTooLong = 206,
};

enum class FileAccess { ReadWrite, ReadOnly };

// Shared: other handles may read and write the file too, and only an exclusive handle
// keeps this one out. Exclusive: no other handle may have the file open at the same time.
enum class FileShare { Shared, Exclusive };

enum class LockKind { Exclusive, Shared };
enum class LockWait { FailAtOnce, UntilGranted };

// The result of a read or write: `error` is 0 or the OsCode; `bytes` how many bytes moved.
struct IoResult {
  int error = 0;
  size_t bytes = 0;
};

struct LocalDate {
  int year = 0, month = 0, day = 0;
};

// An open file. Destroying it closes the file and releases its locks and its share mode.
class File {
 public:
  virtual ~File() = default;

  // Reads up to `length` bytes at `offset`. Fewer bytes come back only at the end of the
  // file or with an error.
  virtual IoResult readAt(uint64_t offset, void* buffer, size_t length) = 0;
  // Writes `length` bytes at `offset`, extending the file if needed. Fewer bytes are
  // written only with an error. A file opened read-only refuses with 5.
  virtual IoResult writeAt(uint64_t offset, const void* data, size_t length) = 0;
  // The file's size in bytes, or an error.
  virtual int size(uint64_t& bytes) = 0;
  // Cuts (or extends with zeros) the file to `length` bytes.
  virtual int truncate(uint64_t length) = 0;
  // Asks the operating system to write its buffers of this file to the disk.
  virtual int flush() = 0;
  // Locks `length` bytes from `offset`, which may lie beyond the end of the file. A lock
  // held through another handle conflicts (also one of the same process): exclusive
  // against any, shared against exclusive. FailAtOnce answers 33 on a conflict. Locks are
  // not counted: locking a range this handle holds already does not stack.
  virtual int lock(uint64_t offset, uint64_t length, LockKind kind, LockWait wait) = 0;
  // Releases a range locked before through this handle.
  virtual int unlock(uint64_t offset, uint64_t length) = 0;
  // How an exclusive open keeps other programs out, in words for the INFO switch, where the
  // system has more than one way: the guard this handle got and, when it is the weaker one,
  // why. Empty where share modes do it (nothing to tell).
  virtual std::string_view exclusiveGuard() const { return {}; }
};

// How replaceWhole wrote the file: a new file that took the name (the usual way), or the old
// file rewritten in place.
enum class ReplaceWay { NewFile, InPlace };

struct OpenResult {
  int error = 0;  // 0 or the OsCode
  std::unique_ptr<File> file;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file, for reading and for writing alike under the link rule above. An
  // open that the share modes of other handles forbid answers 32; a missing file 2, a
  // missing directory on the way 3, a directory 5.
  virtual OpenResult open(std::string_view name, FileAccess access, FileShare share) = 0;
  // Creates the file for reading and writing, held exclusively, replacing an existing one
  // (which is cut to 0 bytes). A file that another handle has open is left as it is and
  // answers 32. A link of the running user (or root) that leads nowhere creates the file it
  // names; another user's link answers 5 and nothing is created or written through it.
  virtual OpenResult create(std::string_view name) = 0;

  // The existence test: whether `name` names a file (not a directory). The name may hold
  // the wildcards * and ? in its last part; then it exists when any matching entry of the
  // directory is a file. An empty name, or one ending in a separator, does not exist.
  // Hidden and read-only files count. Never fails.
  virtual bool exists(std::string_view name) = 0;
  // The existing file (not a directory) that a lookup of `name` finds, as the directory
  // spells it: on a file system that tells case apart, the exact entry or else the single
  // one that matches without regard to case. Empty when there is none. Where the file
  // system does not tell case apart, `name` itself when it exists.
  virtual std::string actualName(std::string_view name) {
    return exists(name) ? std::string(name) : std::string();
  }
  // Erases a file; a file that another handle has open is not erased and answers 32.
  virtual int erase(std::string_view name) = 0;
  // Renames a file; an existing target answers 183 and is left alone, a file that another
  // handle has open answers 32.
  virtual int rename(std::string_view from, std::string_view to) = 0;

  // Replaces the file `name` whole with `data`, or leaves it as it was: the bytes go to a new
  // file of the same folder, which then takes the name in one step (a rename that replaces
  // the old file, whoever owns it, wherever the folder may be written). Afterwards the file
  // holds all of `data`, or the old file (or none) stands as before and nothing of the new
  // one is left. A symbolic link at the name is treated as by create: one of the running
  // user's is followed and the file it leads to is replaced; another user's answers 5 and
  // nothing is written. Returns 0 or the OsCode (112 when the disk is full). A run ended at
  // any moment leaves no temporary file behind, and the new file's name is one that nobody
  // can guess or take beforehand.
  //
  // Where no new file may be made in the folder but the old file may be written, the old file
  // is rewritten in place instead (room for `data` is made first, so a full disk leaves it
  // whole; a failure later may leave it cut): `way`, when given, is then InPlace.
  virtual int replaceWhole(std::string_view name, std::string_view data, ReplaceWay* way) = 0;

  // Today's date in local time.
  virtual LocalDate today() = 0;
};

}  // namespace przelicz
