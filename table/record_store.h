// Moving whole records between a table file and memory.
//
// A table opened shared is written by other processes too, so each record is read with one
// positioned read of the record length when it is needed, and written with one positioned
// write when it was changed.
//
// A table opened exclusively can be seen by no other process while we hold it, so reading
// and writing it one system call per record would only cost time: its records are read in
// blocks of about 256 KiB, and changed records are written back when the cursor leaves the
// block (and at commit, close and in an emergency). The bytes that reach the file are the
// same either way; only the number of system calls differs.
//
// Writing back a block must not tear a record if the process is killed. Linux may end a
// write early at a page boundary when the process gets SIGKILL (the page cache copies a
// write page by page and looks for a fatal signal before each page), and the kill leaves
// what had been copied. A cut at a boundary tears only the record that straddles it, and
// only when that record has changed bytes on both sides of it. So a block is written back
// whole, from its first changed record to the end of its last (the unchanged records between
// are the file's own bytes: rewriting them changes nothing, whenever a cut comes), except
// that a record whose changed bytes straddle a 4 KiB boundary (page and folio boundaries are
// multiples of it) always begins a write at its first changed byte: that write's first
// piece is then the few bytes up to the boundary, and no other write contains a boundary
// with changed bytes of one record on both sides. Such a record still has a window of a few
// hundred nanoseconds (copying those few bytes) in which a kill would tear it; one write per
// record (the shared path) has the same window. A record longer than a page keeps its later
// boundaries inside the write it begins, so its window is the copy of its own pages, as with
// the shared path again. (This relies on the cache being resident: a write also stops early
// where its source memory would have to be paged in.)
//
// Only a record that straddles a boundary needs its changed bytes known exactly; for the
// others the store keeps just whether they changed, as the range of changed records. So a
// changed record costs one comparison of its touched bytes, and the write-back looks at one
// record per page instead of every record of the block.
//
// System calls, not bytes, are what the block cache saves (each costs microseconds on a
// virtual machine), so a block is 256 KiB and a changed record costs no call of its own
// unless it straddles a boundary that way.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/files.h"

namespace przelicz {

namespace bytes {

inline uint64_t load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The index of the first byte where `a` and `b` differ, or `length`; eight bytes at a time,
// the differing byte found from the lowest set bit of their difference (little-endian).
inline uint32_t firstDifference(const uint8_t* a, const uint8_t* b, uint32_t length) {
  if (length >= 8 && length <= 16) {
    // A field's few bytes: two words that may overlap.
    if (const uint64_t d = load8(a) ^ load8(b))
      return static_cast<uint32_t>(__builtin_ctzll(d)) / 8;
    const uint64_t d = load8(a + length - 8) ^ load8(b + length - 8);
    return d ? length - 8 + static_cast<uint32_t>(__builtin_ctzll(d)) / 8 : length;
  }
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
inline uint32_t endOfDifference(const uint8_t* a, const uint8_t* b, uint32_t from,
                                uint32_t length) {
  if (length >= 8 && length <= 16) {
    // A field's few bytes: the last word, else the first, which then holds `from`. No loop
    // over bytes, whose end would depend on the digits and be mispredicted half the time.
    if (const uint64_t d = load8(a + length - 8) ^ load8(b + length - 8)) {
      return length - static_cast<uint32_t>(__builtin_clzll(d)) / 8;
    }
    const uint64_t d = load8(a) ^ load8(b);
    return 8 - static_cast<uint32_t>(__builtin_clzll(d)) / 8;
  }
  uint32_t end = length;
  for (; end >= from + 8; end -= 8) {
    if (const uint64_t d = load8(a + end - 8) ^ load8(b + end - 8)) {
      return end - static_cast<uint32_t>(__builtin_clzll(d)) / 8;
    }
  }
  while (a[end - 1] == b[end - 1]) --end;
  return end;
}

// Whether `a` and `b` differ in their first `length` bytes; for a field's 8 to 16 bytes two
// words that may overlap, compared without a branch on where they differ.
inline bool differ(const uint8_t* a, const uint8_t* b, uint32_t length) {
  if (length >= 8 && length <= 16) {
    return ((load8(a) ^ load8(b)) | (load8(a + length - 8) ^ load8(b + length - 8))) != 0;
  }
  return firstDifference(a, b, length) != length;
}

// memcpy for the few bytes of a changed field, without a library call when they fit in 16.
inline void copy(uint8_t* to, const uint8_t* from, uint32_t length) {
  if (length >= 8 && length <= 16) {
    const uint64_t head = load8(from), tail = load8(from + length - 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + length - 8, &tail, 8);
  } else {
    std::memcpy(to, from, length);
  }
}

}  // namespace bytes

// A record of the cached block as the block holds it (bytes nullptr: none). It stays valid
// until the store reads another block, which it does only when asked for a record outside
// the block.
struct BlockRecord {
  uint8_t* bytes = nullptr;
  uint32_t index = 0;  // its place in the block
  explicit operator bool() const { return bytes != nullptr; }
};

class RecordStore {
 public:
  // Starts using `file` (not owned) for records of `recordLength` bytes from `headerLength`
  // on. `exclusive` selects the block cache.
  void attach(File* file, uint64_t headerLength, uint32_t recordLength, bool exclusive);
  // Forgets the file and the cache (pending writes are dropped: flush first).
  void detach();

  uint64_t offsetOf(uint32_t recordNumber) const {
    return headerLength_ + uint64_t{recordNumber - 1} * recordLength_;
  }

  // Reads record n (from 1) into `out`. The result holds the bytes that came (the record
  // length when complete) and the operating system's code of a failure. `recordCount` bounds
  // how far a block read reaches.
  IoResult read(uint32_t n, uint32_t recordCount, uint8_t* out) {
    if (!covers(n)) return readUncached(n, recordCount, out);
    std::memcpy(out, cache_.data() + size_t{n - first_} * recordLength_, recordLength_);
    return {kOsOk, recordLength_};
  }
  // Writes record n from `in`. For an exclusive table a record in the cached block only
  // goes into the cache; it reaches the file at flush(). Bytes of `in` outside [from, to)
  // are as they were read (the caller knows which bytes its changes touched), so only
  // those are compared with the cache.
  IoResult write(uint32_t n, const uint8_t* in, uint32_t from, uint32_t to);
  IoResult write(uint32_t n, const uint8_t* in) { return write(n, in, 0, recordLength_); }

  // Record n where the cached block holds it, to be read and changed where it lies instead
  // of being copied out and back; nothing when no block holds it (always for a shared
  // table). Never reads. The record stays valid until the store reads another block.
  BlockRecord inBlock(uint32_t n) {
    // Unsigned: n below the block wraps round to a large index.
    const uint32_t index = n - first_;
    if (index >= count_) return {};
    return {cache_.data() + size_t{index} * recordLength_, index};
  }
  // inBlock, but when no block holds n and none waits to be written, the block from n on is
  // read first (`recordCount` bounds it). Nothing for a shared table, for a record that could
  // not be read in full (read() then tells why), and while another block still waits to be
  // written.
  BlockRecord readIntoBlock(uint32_t n, uint32_t recordCount) {
    if (const BlockRecord cached = inBlock(n)) return cached;
    return loadBlock(n, recordCount);
  }
  // Records that `record` (from inBlock, still in the block) was changed where it lies
  // within [from, to); `original` holds those bytes as they were before (at the same
  // offsets). Only the bytes that differ count as changed, exactly as when the record comes
  // back through write().
  void changedInPlace(BlockRecord record, const uint8_t* original, uint32_t from, uint32_t to) {
    to = to < recordLength_ ? to : recordLength_;
    if (from < to) noteDifference(record.index, record.bytes, original, from, to);
  }

  // Whether record n is in the cached block (always false for a shared table).
  bool covers(uint32_t n) const { return n >= first_ && n < first_ + count_; }
  bool hasPendingWrites() const { return pending_; }
  // Writes the changed records of the cached block to the file; 0 or the code of the write
  // that failed (the records stay pending then).
  int flush();

 private:
  IoResult readUncached(uint32_t n, uint32_t recordCount, uint8_t* out);
  // Reads the block from record n on (as far as the file and `recordCount` reach); no
  // block is cached when not even record n came in full.
  IoResult fillBlock(uint32_t n, uint32_t recordCount);
  BlockRecord loadBlock(uint32_t n, uint32_t recordCount);
  // Notes where `a` and `b` differ in [from, to) for the cached record `index`: the record
  // joins the changed range, and a record that straddles a page boundary widens its changed
  // bytes; false when they do not differ there.
  // (Most records straddle no boundary: for them only whether the bytes differ counts.)
  [[gnu::always_inline]] bool noteDifference(uint32_t index, const uint8_t* a, const uint8_t* b,
                                             uint32_t from, uint32_t to) {
    if (!bytes::differ(a + from, b + from, to - from)) return false;
    if (index < changedFirst_) changedFirst_ = index;
    if (index >= changedEnd_) changedEnd_ = index + 1;
    pending_ = true;
    if (straddlesPage(index)) [[unlikely]] {
      noteChangedBytes(index, a, b, from, to);
    }
    return true;
  }
  // Widens the changed bytes of the cached record `index`, which straddles a boundary, by
  // where `a` and `b` differ in [from, to) (they do differ there).
  void noteChangedBytes(uint32_t index, const uint8_t* a, const uint8_t* b, uint32_t from,
                        uint32_t to);
  // Whether the cached record `index` has bytes on both sides of a page boundary.
  bool straddlesPage(uint32_t index) const {
    return (blockPageOffset_ + uint64_t{index} * recordLength_) % kPageBytes + recordLength_ >
           kPageBytes;
  }
  int writePiece(uint64_t start, uint64_t end);

  File* file_ = nullptr;
  uint64_t headerLength_ = 0;
  uint32_t recordLength_ = 1;
  bool exclusive_ = false;

  // Page and folio boundaries are all multiples of this.
  static constexpr uint64_t kPageBytes = 4096;

  // The cached block: records first_ to first_ + count_ - 1, as they are meant to be in
  // the file; the records from changedFirst_ to changedEnd_ - 1 may differ from the file
  // (none when pending_ is false), and for each record that straddles a page boundary the
  // bytes [lo, hi) that may differ (lo == hi: none; always none for the other records).
  struct ChangedBytes {
    uint32_t lo = 0, hi = 0;
  };
  uint32_t first_ = 0;
  uint32_t count_ = 0;
  uint64_t blockPageOffset_ = 0;  // where in its page the block begins in the file
  std::vector<uint8_t> cache_;
  std::vector<ChangedBytes> changed_;
  uint32_t changedFirst_ = UINT32_MAX;
  uint32_t changedEnd_ = 0;
  bool pending_ = false;
};

}  // namespace przelicz
