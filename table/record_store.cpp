#include "table/record_store.h"

#include <algorithm>
#include <cstring>

namespace przelicz {

namespace {

constexpr size_t kBlockBytes = 256 * 1024;
// Page and folio boundaries are all multiples of this.
constexpr uint64_t kPageBytes = 4096;

uint64_t pageOf(uint64_t offset) { return offset / kPageBytes; }

uint64_t load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The index of the first byte where `a` and `b` differ, or `length`; eight bytes at a time,
// the differing byte found from the lowest set bit of their difference (little-endian).
uint32_t firstDifference(const uint8_t* a, const uint8_t* b, uint32_t length) {
  uint32_t i = 0;
  for (; i + 8 <= length; i += 8) {
    if (const uint64_t d = load8(a + i) ^ load8(b + i)) {
      return i + static_cast<uint32_t>(__builtin_ctzll(d)) / 8;
    }
  }
  while (i < length && a[i] == b[i]) ++i;
  return i;
}

// One past the last byte where `a` and `b` differ; they differ at `from`.
uint32_t endOfDifference(const uint8_t* a, const uint8_t* b, uint32_t from, uint32_t length) {
  uint32_t end = length;
  for (; end >= from + 8; end -= 8) {
    if (const uint64_t d = load8(a + end - 8) ^ load8(b + end - 8)) {
      return end - static_cast<uint32_t>(__builtin_clzll(d)) / 8;
    }
  }
  while (a[end - 1] == b[end - 1]) --end;
  return end;
}

// memcpy for the few bytes of a changed field, without a library call when they fit in 16.
void copyBytes(uint8_t* to, const uint8_t* from, uint32_t length) {
  if (length >= 8 && length <= 16) {
    const uint64_t head = load8(from), tail = load8(from + length - 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + length - 8, &tail, 8);
  } else {
    std::memcpy(to, from, length);
  }
}

}  // namespace

void RecordStore::attach(File* file, uint64_t headerLength, uint32_t recordLength, bool exclusive) {
  file_ = file;
  headerLength_ = headerLength;
  recordLength_ = recordLength == 0 ? 1 : recordLength;
  exclusive_ = exclusive;
  first_ = count_ = 0;
  pending_ = false;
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

void RecordStore::dropCache() {
  if (!pending_) first_ = count_ = 0;
}

IoResult RecordStore::fillBlock(uint32_t n, uint32_t recordCount) {
  size_t capacity = changed_.size();
  size_t wanted = recordCount >= n ? std::min<size_t>(capacity, size_t{recordCount} - n + 1) : 1;
  IoResult got = file_->readAt(offsetOf(n), cache_.data(), wanted * recordLength_);
  size_t whole = got.bytes / recordLength_;
  first_ = whole == 0 ? 0 : n;
  count_ = static_cast<uint32_t>(whole);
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

uint8_t* RecordStore::loadBlock(uint32_t n, uint32_t recordCount) {
  if (!exclusive_ || pending_) return nullptr;
  fillBlock(n, recordCount);
  return count_ == 0 ? nullptr : cache_.data();
}

bool RecordStore::noteDifference(size_t index, const uint8_t* a, const uint8_t* b, uint32_t from,
                                 uint32_t to) {
  const uint32_t lo = from + firstDifference(a + from, b + from, to - from);
  if (lo == to) return false;
  const uint32_t hi = from + endOfDifference(a + from, b + from, lo - from, to - from);
  ChangedBytes& c = changed_[index];
  if (c.lo == c.hi) {
    c = {lo, hi};
  } else {
    c = {std::min(c.lo, lo), std::max(c.hi, hi)};
  }
  pending_ = true;
  return true;
}

IoResult RecordStore::write(uint32_t n, const uint8_t* in, uint32_t from, uint32_t to) {
  if (covers(n)) {
    const size_t index = n - first_;
    uint8_t* record = cache_.data() + index * recordLength_;
    to = std::min(to, recordLength_);
    if (from >= to) return {kOsOk, recordLength_};  // nothing touched
    // The touched bytes outside the difference are equal: copying them too changes nothing.
    if (noteDifference(index, in, record, from, to)) {
      copyBytes(record + from, in + from, to - from);
    }
    return {kOsOk, recordLength_};
  }
  return file_->writeAt(offsetOf(n), in, recordLength_);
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
  bool havePiece = false;
  uint64_t pieceStart = 0, pieceEnd = 0;
  for (uint32_t i = 0; i < count_; ++i) {
    const ChangedBytes c = changed_[i];
    if (c.lo == c.hi) continue;
    const uint64_t recordStart = blockStart + uint64_t{i} * recordLength_;
    const uint64_t spanStart = recordStart + c.lo, spanEnd = recordStart + c.hi;
    if (havePiece && pageOf(spanStart) != pageOf(spanEnd - 1)) {
      // A record that a cut could tear begins a write of its own (see the header).
      if (int e = writePiece(pieceStart, pieceEnd)) return e;
      havePiece = false;
    }
    if (!havePiece) {
      havePiece = true;
      pieceStart = spanStart;
    }
    // The bytes between are the file's own (unchanged records or unchanged parts).
    pieceEnd = spanEnd;
  }
  if (havePiece) {
    if (int e = writePiece(pieceStart, pieceEnd)) return e;
  }
  std::fill(changed_.begin(), changed_.begin() + count_, ChangedBytes{});
  pending_ = false;
  return kOsOk;
}

}  // namespace przelicz
