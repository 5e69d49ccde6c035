// Files on POSIX: share modes emulated with an OFD lock on a sentinel byte (and, for an
// exclusive open, a create over an existing file, an erase and a rename, a write lease where
// the system gives one: the owner of the file or CAP_LEASE, on a file system with leases),
// byte-range locks as OFD locks,
// the Windows rule for names of existing files (case-insensitive fallback), and names walked
// part by part so that only links of the running user or root are followed. Every errno
// becomes an OsCode in one place (posix_files_errors.cpp). The parts live in posix_files_*:
// errors, locks (sentinel, OFD locks, leases), walk (names through trusted links), handle
// (the file class), replace (whole-file replacement).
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
