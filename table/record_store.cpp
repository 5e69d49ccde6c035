#include "table/record_store.h"

#include <algorithm>
#include <cstring>

namespace przelicz {

namespace {

constexpr size_t kBlockBytes = 256 * 1024;

}  // namespace

void RecordStore::attach(File* file, uint64_t headerLength, uint32_t recordLength, bool exclusive) {
  file_ = file;
  headerLength_ = headerLength;
  recordLength_ = recordLength == 0 ? 1 : recordLength;
  exclusive_ = exclusive;
  first_ = count_ = 0;
  pending_ = false;
  changedFirst_ = UINT32_MAX;
  changedEnd_ = 0;
  if (exclusive_) {
    size_t records = std::max<size_t>(1, kBlockBytes / recordLength_);
    cache_.assign(records * recordLength_, 0);
    changed_.assign(records, {});
  }
}

void RecordStore::detach() {
  file_ = nullptr;
  first_ = count_ = 0;
  pending_ = false;
  cache_.clear();
  changed_.clear();
}

IoResult RecordStore::fillBlock(uint32_t n, uint32_t recordCount) {
  size_t capacity = changed_.size();
  size_t wanted = recordCount >= n ? std::min<size_t>(capacity, size_t{recordCount} - n + 1) : 1;
  IoResult got = file_->readAt(offsetOf(n), cache_.data(), wanted * recordLength_);
  size_t whole = got.bytes / recordLength_;
  first_ = whole == 0 ? 0 : n;
  count_ = static_cast<uint32_t>(whole);
  blockPageOffset_ = offsetOf(n) % kPageBytes;
  return got;
}

IoResult RecordStore::readUncached(uint32_t n, uint32_t recordCount, uint8_t* out) {
  // Shared tables, and an exclusive one whose block still waits to be written (the cursor
  // jumped without leaving it): one read of the record.
  if (!exclusive_ || pending_) return file_->readAt(offsetOf(n), out, recordLength_);

  IoResult got = fillBlock(n, recordCount);
  if (count_ == 0) {
    std::memcpy(out, cache_.data(), std::min<size_t>(got.bytes, recordLength_));
    return {got.error, std::min<size_t>(got.bytes, recordLength_)};
  }
  std::memcpy(out, cache_.data(), recordLength_);
  return {kOsOk, recordLength_};
}

BlockRecord RecordStore::loadBlock(uint32_t n, uint32_t recordCount) {
  if (!exclusive_ || pending_) return {};
  fillBlock(n, recordCount);
  if (count_ == 0) return {};
  return {cache_.data(), 0};
}

IoResult RecordStore::write(uint32_t n, const uint8_t* in, uint32_t from, uint32_t to) {
  if (covers(n)) {
    const uint32_t index = n - first_;
    uint8_t* record = cache_.data() + size_t{index} * recordLength_;
    to = std::min(to, recordLength_);
    if (from >= to) return {kOsOk, recordLength_};  // nothing touched
    // The touched bytes outside the difference are equal: copying them too changes nothing.
    if (noteDifference(index, in, record, from, to)) {
      bytes::copy(record + from, in + from, to - from);
    }
    return {kOsOk, recordLength_};
  }
  return file_->writeAt(offsetOf(n), in, recordLength_);
}

void RecordStore::noteChangedBytes(uint32_t index, const uint8_t* a, const uint8_t* b,
                                   uint32_t from, uint32_t to) {
  const uint32_t lo = from + bytes::firstDifference(a + from, b + from, to - from);
  const uint32_t hi = from + bytes::endOfDifference(a + from, b + from, lo - from, to - from);
  ChangedBytes& c = changed_[index];
  if (c.lo == c.hi) {
    c = {lo, hi};
  } else {
    c = {c.lo < lo ? c.lo : lo, c.hi > hi ? c.hi : hi};
  }
}

int RecordStore::writePiece(uint64_t start, uint64_t end) {
  uint64_t blockStart = offsetOf(first_);
  IoResult r = file_->writeAt(start, cache_.data() + (start - blockStart), end - start);
  if (r.error == kOsOk && r.bytes != end - start) return kOsWriteFault;
  return r.error;
}

int RecordStore::flush() {
  if (!pending_) return kOsOk;
  const uint64_t blockStart = offsetOf(first_);
  uint64_t pieceStart = blockStart + uint64_t{changedFirst_} * recordLength_;
  const uint64_t end = blockStart + uint64_t{changedEnd_} * recordLength_;
  // The records that straddle a boundary, one per boundary (a record longer than a page is
  // met at each of its boundaries, and begins one write).
  auto straddlingAt = [&](uint64_t boundary) {
    return static_cast<uint32_t>((boundary - blockStart) / recordLength_);
  };
  const uint64_t firstBoundary = (pieceStart / kPageBytes + 1) * kPageBytes;
  for (uint64_t boundary = firstBoundary; boundary < end; boundary += kPageBytes) {
    const uint32_t i = straddlingAt(boundary);
    const ChangedBytes c = changed_[i];
    if (c.lo == c.hi) continue;
    const uint64_t recordStart = blockStart + uint64_t{i} * recordLength_;
    const uint64_t spanStart = recordStart + c.lo, spanEnd = recordStart + c.hi;
    if (spanStart / kPageBytes == (spanEnd - 1) / kPageBytes || spanStart <= pieceStart) continue;
    // A record that a cut could tear begins a write of its own (see the header); when it is
    // the first changed record, the bytes before its first changed byte need no write.
    if (i != changedFirst_) {
      if (int e = writePiece(pieceStart, spanStart)) return e;
    }
    pieceStart = spanStart;
  }
  if (int e = writePiece(pieceStart, end)) return e;
  for (uint64_t boundary = firstBoundary; boundary < end; boundary += kPageBytes) {
    changed_[straddlingAt(boundary)] = {};
  }
  changedFirst_ = UINT32_MAX;
  changedEnd_ = 0;
  pending_ = false;
  return kOsOk;
}

}  // namespace przelicz
