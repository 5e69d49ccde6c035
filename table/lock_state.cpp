/*
 * Turns lock operations into byte-range locks on the table file and remembers the file and header
 * locks held. Record locks are not noted here: the caller keeps that list in step with addRecord
 * and dropRecord.
 */
#include "table/lock_state.h"

#include <algorithm>

#include "table/table_locks.h"

namespace przelicz {

bool LockState::dropRecord(uint32_t n) {
  auto it = std::find(records_.begin(), records_.end(), n);
  if (it == records_.end()) return false;
  records_.erase(it);
  return true;
}

bool LockState::apply(File& file, LockOp op, uint32_t n) {
  switch (op) {
    case LockOp::FileLock:
      if (fileLocked_) return true;
      if (file.lock(kFileLockOffset, kFileLockLength, LockKind::Exclusive, LockWait::FailAtOnce) !=
          kOsOk) {
        return false;
      }
      fileLocked_ = true;
      return true;
    case LockOp::FileUnlock: {
      if (!fileLocked_) return true;
      fileLocked_ = false;  // cleared also when the release fails
      return file.unlock(kFileLockOffset, kFileLockLength) == kOsOk;
    }
    case LockOp::RecordLock:
      if (fileLocked_) return true;
      return file.lock(kRecordLockBase + n, 1, LockKind::Exclusive, LockWait::FailAtOnce) == kOsOk;
    // Under the file lock no byte is released, so record locks taken earlier must be released
    // before the file lock is taken.
    case LockOp::RecordUnlock:
      if (fileLocked_) return true;
      return file.unlock(kRecordLockBase + n, 1) == kOsOk;
    case LockOp::HeaderLock:
    case LockOp::AppendLock:
      // Header and append lock share one flag, not a count: after two takes, a single unlock of
      // either name releases the byte.
      if (headerLocked_) return true;
      if (file.lock(kHeaderLockOffset, 1, LockKind::Exclusive, LockWait::UntilGranted) != kOsOk) {
        return false;
      }
      headerLocked_ = true;
      return true;
    case LockOp::HeaderUnlock:
    case LockOp::AppendUnlock:
      if (headerLocked_) {
        file.unlock(kHeaderLockOffset, 1);
        headerLocked_ = false;
      }
      return true;
  }
  return false;
}

}  // namespace przelicz
