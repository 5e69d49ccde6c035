// LockState: the locks one work area holds on a shared table file (the file lock, the
// header lock, the record locks) and the byte-range locks behind them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/files.h"

namespace przelicz {

// The kinds of lock and unlock (the append lock is the header lock).
enum class LockOp {
  FileLock,
  FileUnlock,
  RecordLock,
  RecordUnlock,
  HeaderLock,
  HeaderUnlock,
  AppendLock,
  AppendUnlock
};

class LockState {
 public:
  bool fileLocked() const { return fileLocked_; }
  bool headerLocked() const { return headerLocked_; }
  // The records locked one by one, in the order they were locked.
  const std::vector<uint32_t>& records() const { return records_; }
  bool holdsRecord(uint32_t n) const {
    for (uint32_t locked : records_) {
      if (locked == n) return true;
    }
    return false;
  }
  void addRecord(uint32_t n) { records_.push_back(n); }
  // Forgets record n (false when it was not held); the caller releases its byte.
  bool dropRecord(uint32_t n);
  void clearRecords() { records_.clear(); }
  // Forgets every lock (the file is closed: the system has released them).
  void clear() {
    fileLocked_ = headerLocked_ = false;
    records_.clear();
  }

  // Takes or releases the bytes of `op` in `file`. The file and header locks are noted (and
  // taking one held already succeeds without asking); under the file lock a record lock or
  // unlock succeeds without asking, since the file lock covers the record bytes. The file
  // lock and record locks fail at once when busy; the header lock waits. The record list is
  // the caller's.
  bool apply(File& file, LockOp op, uint32_t recordNumber = 0);

 private:
  bool fileLocked_ = false;
  bool headerLocked_ = false;
  std::vector<uint32_t> records_;
};

}  // namespace przelicz
