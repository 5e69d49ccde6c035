// Files on POSIX: share modes emulated with an OFD lock on a sentinel byte (and, for an
// exclusive open, a create over an existing file, an erase and a rename, a write lease where
// the system gives one: the owner of the file or CAP_LEASE, on a file system with leases),
// byte-range locks as OFD locks, the Windows rule for names of existing files
// (case-insensitive fallback), and names walked part by part so that only links of the
// running user or root are followed. One file a job: posix_files_errors (errno to OsCode),
// posix_files_locks (the sentinel, OFD locks, leases), posix_files_walk (names through
// trusted links), posix_files_handle (the file class), posix_files_replace (the whole-file
// replacement), and here the file system's operations that use them. An errno becomes an
// OsCode in posix_files_errors.cpp, except where a call's errno means something of its own
// (a lock conflict, another program's lease, a name taken), which the call's place says.
#pragma once

#include "platform/files.h"

namespace przelicz {

// The byte of every table file that carries its share mode: a shared open holds a read
// lock on it, an exclusive open a write lock, both taken without waiting. Other programs
// that share the tables on POSIX must honour it; it lies far beyond the table lock ranges
// (1000000000 to 2000000000).
inline constexpr uint64_t kShareModeSentinelOffset = 4000000000ULL;

class PosixFileSystem final : public FileSystem {
 public:
  OpenResult open(std::string_view name, FileAccess access, FileShare share) override;
  OpenResult create(std::string_view name) override;
  bool exists(std::string_view name) override;
  std::string actualName(std::string_view name) override;
  int erase(std::string_view name) override;
  int rename(std::string_view from, std::string_view to) override;
  int replaceWhole(std::string_view name, std::string_view data, ReplaceWay* way) override;
  LocalDate today() override;
};

}  // namespace przelicz
