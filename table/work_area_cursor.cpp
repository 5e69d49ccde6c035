// The cursor of a work area: moves, fetching the current record and writing it back.
#include <cstring>

#include "table/table_errors.h"
#include "table/work_area.h"

namespace przelicz {

// The result is false whatever the error handler answers, so a caller can return this call
// directly, as readCurrentRecord does.
bool WorkArea::reportReadError(const IoResult& got) {
  reportError(
      {.genCode = kErrRead, .subCode = kSubReadError, .filename = fileName_, .osCode = got.error});
  return false;
}

bool WorkArea::reportWriteError() {
  reportError({.genCode = kErrWrite, .subCode = kSubWriteError});
  return false;
}

void WorkArea::goToEnd() {
  const uint32_t count = header_.recordCount();
  // The end is one past the last record: 10 records give 11. At UINT32_MAX the sum would wrap to
  // 0, so the number stays there.
  recordNumber_ = count == UINT32_MAX ? UINT32_MAX : count + 1;
  atStart_ = atEnd_ = true;
  record_.takeBlank(table_, false);
}

bool WorkArea::storeChangedRecord() {
  const IoResult wrote =
      store_.write(recordNumber_, record_.bytes(), record_.touchedFrom(), record_.touchedTo());
  if (wrote.error != kOsOk || wrote.bytes != table_.recordLength) return reportWriteError();
  dataWritten_ = true;
  // An exclusive table only marks its header here; commitTable or closeTable rewrites it later. On
  // a shared table the rewrite follows at once.
  if (record_.stored()) {
    header_.setOutOfDate(true);
    if (shared_) writeTableHeader();
  }
  return true;
}

bool WorkArea::moveOutsideBlock(uint32_t n) {
  // Leaving the cached block of an exclusive table: its changed records go to the file now.
  if (store_.hasPendingWrites() && !store_.covers(n)) {
    if (int error = store_.flush(); error != kOsOk) {
      reportError({.genCode = kErrWrite, .subCode = kSubWriteError});
      return false;
    }
  }
  if (shared_ && n > header_.recordCount()) recountRecords();
  if (n >= 1 && n <= header_.recordCount()) {
    recordNumber_ = n;
    record_.invalidate();
    atStart_ = atEnd_ = false;
  } else {
    goToEnd();
  }
  return true;
}

bool WorkArea::passDeletedRecords() {
  while (!atStart_ && !atEnd_) {
    if (!fetchRecord()) return false;
    // A fetch can land at the end of the table without failing, as readCurrentRecord does, so
    // atEnd_ is tested before the deletion flag.
    if (atEnd_ || !record_.deleted()) break;
    if (!moveToRecord(recordNumber_ + 1)) return false;
  }
  return true;
}

bool WorkArea::readCurrentRecord() {
  if (shared_ && recordNumber_ > header_.recordCount()) recountRecords();
  if (recordNumber_ > header_.recordCount()) {
    goToEnd();
    return true;
  }
  const IoResult got = record_.fetch(store_, recordNumber_, header_.recordCount());
  return record_.valid() || reportReadError(got);
}

bool WorkArea::moveByOtherwise(int n) {
  const bool ok = stepBy(n) && passHidden();
  // goToEnd sets both flags, so a step that ran past the last record would otherwise leave
  // atStart_ set beside atEnd_.
  atStart_ = false;
  return ok;
}

// A failed fetch also answers false, the same as a record that is not deleted.
bool WorkArea::isDeleted() { return fetchRecord() && record_.deleted(); }

bool WorkArea::moveToFirst() { return moveToRecord(1) && passHidden(); }

}  // namespace przelicz
