// Appending a blank record.
#include "table/table_errors.h"
#include "table/work_area.h"

namespace przelicz {

namespace {

// Releases the append lock when the scope is left, also when the error handling unwinds
// the stack while it is held: another program waiting for it would otherwise wait as long
// as this process lives.
class AppendLockGuard {
 public:
  explicit AppendLockGuard(WorkArea& area) : area_(area) {}
  ~AppendLockGuard() { release(); }
  void release() {
    if (held_) area_.lockBytes(LockOp::AppendUnlock);
    held_ = false;
  }

 private:
  WorkArea& area_;
  bool held_ = true;
};

}  // namespace

bool WorkArea::appendBlankRecord(bool unlockOthers) {
  if (readOnly_) {
    reportError({.genCode = kErrReadOnly, .subCode = kSubWriteNotAllowed});
    return false;
  }
  if (!storeRecord()) return false;
  uint32_t newRecord = header_.recordCount() + 1;
  std::optional<AppendLockGuard> appendLock;
  if (shared_) {
    bool granted = lockBytes(LockOp::AppendLock);
    if (granted) appendLock.emplace(*this);
    // Records appended by other programs count, so the new one goes after them.
    recountRecords();
    newRecord = header_.recordCount() + 1;
    // A header lock that could not be had at all (the system failed it) leaves the new
    // record unguarded: treated as a refused record lock, never as a blind write.
    bool locked = granted && (locks_.fileLocked() || locks_.holdsRecord(newRecord) ||
                              lockRecord(newRecord, unlockOthers));
    if (!locked) {
      if (appendLock) appendLock->release();
      reportError({.genCode = kErrAppendLock, .subCode = kSubAppendLock, .flags = kCanDefault});
      return false;
    }
  }
  record_.takeBlank(table_, true);
  header_.setRecordCount(newRecord);
  recordNumber_ = newRecord;
  header_.setOutOfDate(true);
  atStart_ = atEnd_ = false;
  if (!shared_) return true;
  // The record and the header reach the file now, while the append lock (also the header
  // lock) is held, so no other program can place its record at the same number.
  return storeRecord();
}

}  // namespace przelicz
