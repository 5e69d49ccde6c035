/*
 * Holds the current record's bytes either in its own buffer or in a cached block of the record
 * store; fetch tries the block first and reads into the buffer otherwise.
 */
#include "table/current_record.h"

namespace przelicz {

void CurrentRecord::reset(uint32_t recordLength) {
  own_.assign(recordLength, ' ');
  useOwnBuffer();
  valid_ = changed_ = appended_ = false;
  touchedFrom_ = touchedTo_ = 0;
}

void CurrentRecord::release() {
  reset(0);
  own_.shrink_to_fit();
}

IoResult CurrentRecord::fetch(RecordStore& store, uint32_t n, uint32_t recordCount) {
  if (const BlockRecord cached = store.readIntoBlock(n, recordCount)) {
    becomeInBlock(cached);
    return {kOsOk, own_.size()};
  }
  useOwnBuffer();
  touchedFrom_ = touchedTo_ = 0;
  const IoResult got = store.read(n, recordCount, bytes_);
  // A short read leaves the record invalid; the caller learns the reason from the returned result.
  valid_ = got.bytes == own_.size();
  return got;
}

void CurrentRecord::takeBlank(const TableDescription& table, bool appended) {
  own_.resize(table.recordLength);
  useOwnBuffer();
  blankRecordBytes(table, bytes_);
  valid_ = true;
  changed_ = appended_ = appended;
  touchedFrom_ = 0;
  // An appended blank counts as touched over its full length, any other blank as untouched.
  touchedTo_ = appended ? table.recordLength : 0;
}

}  // namespace przelicz
