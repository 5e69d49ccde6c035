// The lock commands of a work area on a shared table: which locks a request takes and
// releases, storing the pending record and refreshing the cursor on the way.
#include "table/work_area.h"

namespace przelicz {

bool WorkArea::lockBytes(LockOp op, uint32_t n) {
  if (!shared_ || !dataFile_) return true;
  return locks_.apply(*dataFile_, op, n);
}

void WorkArea::releaseRecordLocks() {
  if (locks_.records().empty()) return;
  storeRecord();
  for (uint32_t record : locks_.records()) lockBytes(LockOp::RecordUnlock, record);
  locks_.clearRecords();
}

void WorkArea::refreshAfterLock() {
  // Another program may have appended or changed records while we held no lock: a cursor
  // at the end recounts (so an appended record becomes reachable), and an unchanged record
  // is read again from the file.
  if (atEnd_) {
    moveToRecord(recordNumber_);
  } else if (!record_.changed()) {
    record_.invalidate();
  }
}

bool WorkArea::lockRecord(uint32_t n, bool releaseOthers) {
  if (locks_.fileLocked()) return true;
  if (n == 0) n = recordNumber_;
  if (releaseOthers) releaseRecordLocks();
  if (locks_.holdsRecord(n)) return true;
  if (!lockBytes(LockOp::RecordLock, n)) return false;
  locks_.addRecord(n);
  refreshAfterLock();
  return true;
}

bool WorkArea::lockFile() {
  if (locks_.fileLocked()) return true;
  releaseRecordLocks();
  lockBytes(LockOp::FileLock);
  refreshAfterLock();
  return locks_.fileLocked();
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
    if (!locks_.records().empty()) {
      ok = storeRecord();
      for (uint32_t record : locks_.records()) lockBytes(LockOp::RecordUnlock, record);
      locks_.clearRecords();
    }
    if (locks_.fileLocked()) {
      ok = storeRecord() && ok;
      ok = lockBytes(LockOp::FileUnlock) && ok;
    }
    return ok;
  }
  if (!locks_.holdsRecord(n)) return true;
  ok = storeRecord();
  lockBytes(LockOp::RecordUnlock, n);
  locks_.dropRecord(n);
  return ok;
}

}  // namespace przelicz
