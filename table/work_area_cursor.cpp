// The cursor of a work area: moves, fetching the current record and writing it back.
#include <cstring>

#include "runtime/core/process.h"
#include "table/table_errors.h"
#include "table/work_area.h"

namespace przelicz {

bool WorkArea::reportReadError(const IoResult& got) {
  reportError(
      {.genCode = kErrRead, .subCode = kSubReadError, .filename = fileName_, .osCode = got.error});
  return false;
}

bool WorkArea::reportWriteError() {
  reportError({.genCode = kErrWrite, .subCode = kSubWriteError});
  return false;
}

void WorkArea::blankRecord() {
  buffer_.resize(table_.recordLength);
  useOwnBuffer();
  blankRecordBytes(table_, record_);
}

void WorkArea::goToEnd() {
  const uint32_t count = header_.recordCount();
  recordNumber_ = count == UINT32_MAX ? UINT32_MAX : count + 1;
  atStart_ = atEnd_ = true;
  positioned_ = false;
  deleted_ = marked_ = false;
  blankRecord();
  bufferValid_ = true;
}

bool WorkArea::storeChangedRecord() {
  if (!writeRecordBytes(recordNumber_, record_, touchedFrom_, touchedTo_)) return false;
  recordChanged_ = false;
  touchedFrom_ = touchedTo_ = 0;
  dataWritten_ = true;
  if (appended_) {
    appended_ = false;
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
    bufferValid_ = false;
    atStart_ = atEnd_ = false;
    positioned_ = true;
  } else {
    goToEnd();
  }
  return true;
}

bool WorkArea::readCurrentRecord() {
  if (shared_ && recordNumber_ > header_.recordCount()) recountRecords();
  if (recordNumber_ > header_.recordCount()) {
    goToEnd();
    return true;
  }
  if (uint8_t* cached = store_.cachedRecord(recordNumber_, header_.recordCount())) {
    useCachedRecord(cached);
    return true;
  }
  useOwnBuffer();
  if (!readRecordBytes(recordNumber_, record_)) return false;
  touchedFrom_ = touchedTo_ = 0;
  bufferValid_ = true;
  positioned_ = true;
  deleted_ = flagDeleted(record_[0]);
  marked_ = flagMarked(record_[0]);
  return true;
}

bool WorkArea::isDeleted() { return fetchRecord() && deleted_; }

bool WorkArea::moveToFirst() { return moveToRecord(1) && passHidden(); }

}  // namespace przelicz
