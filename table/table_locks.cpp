// Locks of a shared table: the byte-range locks behind the file, record and header locks.
#include "table/table_locks.h"

#include <algorithm>

#include "table/work_area.h"

namespace przelicz {

// The flags make repeated requests harmless, but they are not counters: one unlock ends a file or
// header lock however often it was asked for.
bool WorkArea::lockBytes(LockOp op, uint32_t n) {
  if (!shared_ || !dataFile_) return true;
  File& file = *dataFile_;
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
      // The file lock already covers this byte: record 5 is byte 1000000005, inside 1000000001 to
      // 2000000000. No lock of its own is taken here, so RecordUnlock releases none under the file
      // lock either.
      if (fileLocked_) return true;
      return file.lock(kRecordLockBase + n, 1, LockKind::Exclusive, LockWait::FailAtOnce) == kOsOk;
    case LockOp::RecordUnlock:
      if (fileLocked_) return true;
      return file.unlock(kRecordLockBase + n, 1) == kOsOk;
    case LockOp::HeaderLock:
    case LockOp::AppendLock:
      if (headerLocked_) return true;
      // Waits for the header byte, unlike the file and record locks, which fail at once when
      // refused.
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

bool WorkArea::unlockRequest(uint32_t n) {
  if (!shared_) return true;
  bool ok = true;
  if (n == 0) {
    if (!lockedRecords_.empty()) {
      // Stored before the locks go, so that no other program can lock the record ahead of the
      // write. A failed store makes the result false, but the locks are released all the same.
      ok = storeRecord();
      for (uint32_t record : lockedRecords_) lockBytes(LockOp::RecordUnlock, record);
      lockedRecords_.clear();
    }
    if (fileLocked_) {
      // storeRecord stands first so that it runs even when ok is already false.
      ok = storeRecord() && ok;
      ok = lockBytes(LockOp::FileUnlock) && ok;
    }
    return ok;
  }
  auto it = std::find(lockedRecords_.begin(), lockedRecords_.end(), n);
  if (it == lockedRecords_.end()) return true;
  ok = storeRecord();
  lockBytes(LockOp::RecordUnlock, n);
  lockedRecords_.erase(it);
  return ok;
}

}  // namespace przelicz
