// The byte ranges of the table file that the locks occupy: a contract with the other
// programs that share the tables (they lock the same bytes).
#pragma once

#include <cstdint>

namespace przelicz {

// The header lock, also the append lock.
inline constexpr uint64_t kHeaderLockOffset = 1000000000ULL;
// The record lock of record n is the byte kHeaderLockOffset + n.
inline constexpr uint64_t kRecordLockBase = 1000000000ULL;
// The file lock: 1000000000 bytes from 1000000001, covering the record locks of records 1 to
// 1000000000 (but not the header lock).
inline constexpr uint64_t kFileLockOffset = 1000000001ULL;
inline constexpr uint64_t kFileLockLength = 1000000000ULL;

}  // namespace przelicz
