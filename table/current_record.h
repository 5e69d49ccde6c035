// CurrentRecord: the bytes of a work area's current record, where they lie, and what has
// been done to them since they were read.
//
// The bytes are either in a buffer of the record's own or, for an exclusive table, the
// record's copy in the block that the RecordStore caches, read and changed where it lies
// ("in the block"). A changed record in the block costs no copy at all: storing it only
// tells the store which of its bytes differ, and they reach the file when the block does.
//
// The invariant, which every operation below keeps:
//   - Not valid: the bytes must be fetched before they are used; nothing is changed.
//   - Valid: the bytes are the record's, in the own buffer or in the block.
//   - Changed implies valid; appended implies changed and in the own buffer.
//   - Only the bytes in the touched range may differ from what the record was when it became
//     current or was last stored. In the block, the own buffer holds those bytes as they
//     were (at the same offsets), so storing can tell which of them really changed.
//   - A record in the block stays where it is while it is current: the store replaces its
//     block only when a record outside it is fetched, and a record becomes current only
//     after the previous one was stored (invalidate() and the take operations require it).
//   - Whether the record is deleted is its flag byte; nothing else keeps it.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "core/value.h"
#include "platform/files.h"
#include "table/field_codec.h"
#include "table/record_store.h"
#include "table/table_description.h"

namespace przelicz {

class CurrentRecord {
 public:
  // --- what it is
  bool valid() const { return valid_; }
  bool changed() const { return changed_; }
  bool inBlock() const { return inBlock_; }
  // Whether the record counts as deleted ("*" or "D"); valid records only.
  bool deleted() const {
    checkValid();
    return flagDeleted(bytes_[0]);
  }
  // The record's bytes (record length bytes); valid records only.
  const uint8_t* bytes() const {
    checkValid();
    return bytes_;
  }
  uint8_t* bytes() {
    checkValid();
    return bytes_;
  }
  // The bytes that changes may have touched since the record was read or last stored:
  // [touchedFrom, touchedTo), empty when from >= to.
  uint32_t touchedFrom() const { return touchedFrom_; }
  uint32_t touchedTo() const { return touchedTo_; }

  // --- becoming current (each requires the previous record stored: not changed)
  // A table was opened: an own buffer of `recordLength` spaces, not valid.
  void reset(uint32_t recordLength);
  // The table is closed: the own buffer is freed, not valid.
  void release();
  // The record is to be read again at its next use.
  void invalidate() { valid_ = false; }
  // Makes record n current where the cached block holds it; false (and nothing changes)
  // when no block holds it. Never reads. (A table pass takes each record this way.)
  bool takeFromBlock(RecordStore& store, uint32_t n) {
    const BlockRecord cached = store.inBlock(n);
    if (!cached) return false;
    becomeInBlock(cached);
    return true;
  }
  // takeFromBlock with the record already found in the block (store.inBlock).
  void takeInBlock(BlockRecord cached) {
    assert(cached && !changed_);
    becomeInBlock(cached);
  }
  // Makes record n current, read from the file if the block does not hold it (`recordCount`
  // bounds the block read). The result is that of the read: the record is valid when it came
  // in full (record length bytes).
  IoResult fetch(RecordStore& store, uint32_t n, uint32_t recordCount);
  // Makes the blank record current in the own buffer: the phantom record at the end, or a
  // new record being appended (then changed, the whole record touched).
  void takeBlank(const TableDescription& table, bool appended);

  // --- changing (valid records only)
  // The record is about to change (the caller has checked that it may).
  void beginChange() {
    checkValid();
    changed_ = true;
  }
  // Stores `value` into a field (not a memo field) and, when done, rewrites the deletion flag.
  EncodeStatus encode(const FieldDescription& field, const Value& value) {
    touch(field.offset, field.offset + field.length);
    const EncodeStatus status = encodeFieldBytes(field, bytes_, value);
    if (status == EncodeStatus::Done) markInUse();
    return status;
  }
  // Widens the touched range by [from, to); called before those bytes change.
  void touch(uint32_t from, uint32_t to) {
    checkValid();
    if (touchedFrom_ >= touchedTo_) {
      keepOriginal(from, to);
      touchedFrom_ = from;
      touchedTo_ = to;
      return;
    }
    if (from < touchedFrom_) {
      keepOriginal(from, touchedFrom_);
      touchedFrom_ = from;
    }
    if (to > touchedTo_) {
      keepOriginal(touchedTo_, to);
      touchedTo_ = to;
    }
  }
  // Rewrites the deletion flag of a changed record as "in use" or "deleted" (a marked
  // record loses its mark).
  void markInUse() {
    if (bytes_[0] == kFlagInUse) [[likely]]
      return;  // in use already, as nearly every record is
    const uint8_t flag = deleted() ? kFlagDeleted : kFlagInUse;
    if (bytes_[0] != flag) {
      touch(0, 1);
      bytes_[0] = flag;
    }
  }

  // --- storing (changed records only)
  // Stores a record changed in the block: tells the store which bytes changed. Never fails.
  void storeInBlock(RecordStore& store) {
    assert(changed_ && inBlock_);
    checkValid();
    store.changedInPlace({bytes_, blockIndex_}, own_.data(), touchedFrom_, touchedTo_);
    unchanged();
  }
  // The own buffer's record has been written (its touched range): unchanged again. Returns
  // whether it was a new record, whose count the header must take.
  bool stored() {
    assert(changed_ && !inBlock_);
    checkValid();
    unchanged();
    const bool wasAppended = appended_;
    appended_ = false;
    return wasAppended;
  }

 private:
  // The invariant above, checked in debug and sanitizer builds (never in release builds: a
  // table pass asks for the bytes several times per record).
  void checkInvariant() const {
    assert(!changed_ || valid_);
    assert(!appended_ || (changed_ && !inBlock_));
    assert(inBlock_ || bytes_ == own_.data());
    assert(touchedFrom_ >= touchedTo_ || touchedTo_ <= own_.size());
  }
  void checkValid() const {
    assert(valid_);
    checkInvariant();
  }
  void becomeInBlock(BlockRecord cached) {
    bytes_ = cached.bytes;
    blockIndex_ = cached.index;
    inBlock_ = true;
    valid_ = true;
    touchedFrom_ = touchedTo_ = 0;
  }
  void unchanged() {
    changed_ = false;
    touchedFrom_ = touchedTo_ = 0;
  }
  void useOwnBuffer() {
    bytes_ = own_.data();
    inBlock_ = false;
  }
  // In the block, keeps bytes [from, to) as they are before they change.
  void keepOriginal(uint32_t from, uint32_t to) {
    if (inBlock_) bytes::copy(own_.data() + from, bytes_ + from, to - from);
  }

  uint8_t* bytes_ = nullptr;
  bool valid_ = false;
  bool changed_ = false;
  bool inBlock_ = false;
  bool appended_ = false;
  uint32_t touchedFrom_ = 0;
  uint32_t touchedTo_ = 0;
  uint32_t blockIndex_ = 0;  // in the block: the record's place there
  std::vector<uint8_t> own_;
};

}  // namespace przelicz
