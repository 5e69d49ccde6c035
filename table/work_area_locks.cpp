// Locks of a shared table: the byte-range locks behind the file, record and header locks.
#include "table/table_locks.h"

#include <algorithm>

#include "table/work_area.h"

namespace przelicz {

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
      if (fileLocked_) return true;
      return file.lock(kRecordLockBase + n, 1, LockKind::Exclusive, LockWait::FailAtOnce) == kOsOk;
    case LockOp::RecordUnlock:
      if (fileLocked_) return true;
      return file.unlock(kRecordLockBase + n, 1) == kOsOk;
    case LockOp::HeaderLock:
    case LockOp::AppendLock:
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

void WorkArea::releaseRecordLocks() {
  if (lockedRecords_.empty()) return;
  storeRecord();
  for (uint32_t record : lockedRecords_) lockBytes(LockOp::RecordUnlock, record);
  lockedRecords_.clear();
}

void WorkArea::refreshAfterLock() {
  // Another program may have appended or changed records while we held no lock: a cursor
  // at the end recounts (so an appended record becomes reachable), and an unchanged record
  // is read again from the file.
  if (!positioned_) {
    moveToRecord(recordNumber_);
  } else if (!recordChanged_) {
    bufferValid_ = false;
  }
}

bool WorkArea::lockRecord(uint32_t n, bool releaseOthers) {
  if (fileLocked_) return true;
  if (n == 0) n = recordNumber_;
  if (releaseOthers) releaseRecordLocks();
  if (hasRecordLock(n)) return true;
  if (!lockBytes(LockOp::RecordLock, n)) return false;
  lockedRecords_.push_back(n);
  refreshAfterLock();
  return true;
}

bool WorkArea::lockFile() {
  if (fileLocked_) return true;
  releaseRecordLocks();
  lockBytes(LockOp::FileLock);
  refreshAfterLock();
  return fileLocked_;
}

bool WorkArea::lockRequest(LockMethod method, uint32_t n) {
  if (!shared_) return true;
  switch (method) {
    case LockMethod::RecordAlone:
      return lockRecord(n, true);
    case LockMethod::RecordMore:
      return lockRecord(n, false);
    case LockMethod::File:
      return lockFile();
  }
  return false;
}

bool WorkArea::unlockRequest(uint32_t n) {
  if (!shared_) return true;
  bool ok = true;
  if (n == 0) {
    if (!lockedRecords_.empty()) {
      ok = storeRecord();
      for (uint32_t record : lockedRecords_) lockBytes(LockOp::RecordUnlock, record);
      lockedRecords_.clear();
    }
    if (fileLocked_) {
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
