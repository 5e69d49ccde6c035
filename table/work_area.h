// WorkArea: one open table in a numbered work area, with its alias, driver, table
// description, open mode and cursor. The header and record count (TableHeader), the memo
// file (MemoFile), the locks held (LockState) and the current record's bytes and state
// (CurrentRecord) are parts of it.
//
// The current record moves through: not valid -> valid (fetched) -> changed (beginChange)
// -> written back (storeRecord) -> not valid again at the next move. Failures are raised as
// error records through reportError (SUBSYSTEM the driver's name) and then reported to the
// caller as `false`; what a failed step did is not undone (only a failed open closes what it
// opened).
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_record.h"
#include "core/value.h"
#include "platform/files.h"
#include "table/current_record.h"
#include "table/field_codec.h"
#include "table/lock_state.h"
#include "table/memo_file.h"
#include "table/record_store.h"
#include "table/table_context.h"
#include "table/table_description.h"
#include "table/table_header.h"

namespace przelicz {

// The three drivers. DBF: no memo files (a table that needs one cannot be opened, memo
// fields read and write as data type errors). DBFDBT: DBF with memo files. DBFNTX: DBFDBT
// plus an index layer; no index is ever opened, so it behaves as DBFDBT. DBFNTX is the
// default.
enum class Driver { Dbf, DbfDbt, DbfNtx };
inline constexpr std::string_view kDefaultDriverName = "DBFNTX";
std::string_view driverName(Driver driver);
// The driver of an upper-case name, or nothing for a name that is not one of the three.
std::optional<Driver> driverFromName(std::string_view name);

// The driver's facts (tableInfo).
inline constexpr std::string_view kTableExtension = ".dbf";
inline constexpr std::string_view kMemoExtension = ".dbt";

// The methods of lockRequest: the current (or given) record alone, releasing the other
// record locks; one more record, keeping the others; the whole file.
enum class LockMethod { RecordAlone, RecordMore, File };

// What openTable needs.
struct OpenInfo {
  std::string fileName;  // with its extension, before the directory search
  std::string alias;     // upper case, valid
  bool shared = false;
  bool readOnly = false;
};

class WorkArea {
 public:
  WorkArea(TableContext& context, int number, Driver driver);
  // Closes the files. Records still pending are written without raising anything (the
  // orderly way is closeTable, which reports failures).
  ~WorkArea();
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  // --- identity and mode
  int number() const { return number_; }
  const std::string& alias() const { return alias_; }
  Driver driver() const { return driver_; }
  bool shared() const { return shared_; }
  // How the exclusive open of the table file keeps other programs out, in words
  // (File::exclusiveGuard); empty for a shared open and where share modes do it.
  std::string_view exclusiveGuard() const {
    return dataFile_ && !shared_ ? dataFile_->exclusiveGuard() : std::string_view();
  }
  bool readOnly() const { return readOnly_; }
  const TableDescription& table() const { return table_; }
  // Which table, of all this process has opened or described: a number that no other open,
  // close or field list (nor any other work area) has had. The field descriptions of
  // table() stay where they are for as long as it is the same.
  uint64_t tableSerial() const { return tableSerial_; }  // never 0
  const std::string& fileName() const { return fileName_; }
  const std::string& memoFileName() const { return memo_.name(); }

  // --- cursor state
  uint32_t recordCount() const { return header_.recordCount(); }
  uint32_t recordNumber() const { return recordNumber_; }
  bool isAtEnd() const { return atEnd_; }
  bool headerOutOfDate() const { return header_.outOfDate(); }
  // The current record's bytes (record length bytes).
  const uint8_t* recordBuffer() const { return record_.bytes(); }

  // --- lock state of a shared table
  bool fileLocked() const { return locks_.fileLocked(); }
  const std::vector<uint32_t>& lockedRecords() const { return locks_.records(); }

  // Opens the table: registers the alias, opens the data file (retrying while the error
  // handling answers retry), reads the header and descriptors, opens the memo file, makes
  // the record buffer and moves to the first record. Raises the open, corruption and alias
  // errors. On failure everything opened is closed again and the alias is free.
  bool openTable(const OpenInfo& info);
  // Frees the alias, stores the pending record, releases the locks, rewrites the header if
  // it is out of date, commits with the hard-commit switch on and closes the files. Raises
  // what those steps raise; the table is closed whatever happens.
  void closeTable();
  // Stores the pending record, rewrites the header when out of date and, with the
  // hard-commit switch on, asks the system to write the files to disk.
  bool commitTable();

  // Reads and checks the header and descriptors, opens the memo file and counts the
  // records. Raises "Corruption detected" (retried while the answer is retry where the
  // failure may pass) and the memo "Open error".
  bool readTableHeader();
  // Rewrites the 32-byte header: version, today's date, count, lengths and flags. A shared
  // table takes the header lock for it (unless held) and counts the records from the file
  // size; an exclusive one writes the end-of-file mark after the last record and cuts the
  // file after it. Raises "Write error" when the header cannot be written, and for a shared
  // table whose header lock the system refuses outright (nothing is written then). A record
  // length over 65535 leaves bytes 10-11 as they were read.
  bool writeTableHeader();
  // Opens the memo file beside the table file in the table's mode; raises "Open error".
  bool openMemoFile();

  // Cursor moves; each first stores the pending record, and fails when that fails.
  bool moveToRecord(uint32_t n) {
    if (!storeRecord()) return false;
    // A record in the cached block of an exclusive table: nothing to write back or count
    // first, and its bytes are at hand. (Traversal steps here once per record.)
    if (takeFromBlock(n)) {
      recordNumber_ = n;
      atStart_ = atEnd_ = false;
      return true;
    }
    return moveOutsideBlock(n);
  }
  bool moveToFirst();
  bool moveBy(int n) {
    // A traversal's step: the next record in the cached block, not hidden, with the current
    // one (if changed) in that block too. Inline; every other move goes out of line.
    if (n == 1 && stepInBlock()) [[likely]]
      return true;
    return moveByOtherwise(n);
  }
  bool passHidden() {
    if (!settings_.deleted) return true;
    // The usual case, inline: a record at hand that is not deleted (a traversal meets it at
    // nearly every step).
    if (atStart_ || atEnd_ || (record_.valid() && !record_.deleted())) return true;
    return passDeletedRecords();
  }
  bool stepBy(int n) {
    int64_t target = int64_t{recordNumber_} + n;
    if (target < 0) target = 0;
    if (target > UINT32_MAX) target = UINT32_MAX;
    return moveToRecord(static_cast<uint32_t>(target));
  }
  // Whether the current record counts as deleted (fetched if needed).
  bool isDeleted();
  // Reads the current record unless it is valid already. (The checks that pass without
  // reading are inline: a table pass asks several times per record.)
  bool fetchRecord() {
    if (record_.valid() || atEnd_) return true;
    if (takeFromBlock(recordNumber_)) return true;
    return readCurrentRecord();
  }

  // The value of field i (from 1) of the current record; NIL when i is out of range or the
  // record cannot be read.
  Value readField(int i) {
    if (i < 1 || i > static_cast<int>(table_.fields.size())) return Value();
    return readField(table_.fields[i - 1]);
  }
  // readField of a field of table() (the same description, not a copy).
  Value readField(const FieldDescription& field) {
    if (!fetchRecord()) return Value();
    if (field.kind != FieldKind::Memo) return decodeFieldBytes(field, record_.bytes());
    return decodeField(static_cast<int>(&field - table_.fields.data()) + 1);
  }
  // Assigns a value to field i: true when the assignment counts as done (also after a
  // data type or width error, which are raised), false when the record could not be read
  // or changed (those errors are raised too). (Inline, with the rare paths out of line:
  // each record of a pass assigns a field.)
  bool writeField(int i, const Value& value) {
    if (i < 1 || i > static_cast<int>(table_.fields.size())) return false;
    return writeField(table_.fields[i - 1], value);
  }
  // writeField of a field of table() (the same description, not a copy).
  bool writeField(const FieldDescription& field, const Value& value) {
    if (!fetchRecord()) return false;
    if (atEnd_) return true;
    if (!record_.changed() && !beginChange()) return false;
    const EncodeStatus status = encodeField(field, value);
    if (status != EncodeStatus::Done) [[unlikely]] {
      reportEncodeError(status);
    }
    return true;
  }
  // Checks that the current record may be changed and marks it changed; raises "Write not
  // allowed" for a read-only table and "Lock required" for a shared one without a lock.
  bool beginChange() {
    if (readOnly_ || shared_) [[unlikely]] {
      return beginCheckedChange();
    }
    record_.beginChange();
    return true;
  }
  // Writes the current record back if it was changed; raises "Write error" when it cannot.
  // (A record changed in the cached block only tells the block which bytes changed.)
  bool storeRecord() {
    if (!record_.changed()) return true;
    if (record_.inBlock()) {
      assert(blockHoldsCurrentRecord());
      record_.storeInBlock(store_);
      dataWritten_ = true;
      return true;
    }
    return storeChangedRecord();
  }

  // The field's value from the current record, memo text included.
  Value decodeField(int i);
  // Stores a value into a field of table() in the current record, rewriting the deletion
  // flag when done. Memo texts go to the memo file.
  EncodeStatus encodeField(const FieldDescription& field, const Value& value) {
    if (field.kind == FieldKind::Memo) return encodeMemoField(field, value);
    return record_.encode(field, value);
  }
  // The memo text starting at `block` (block 0: the empty text).
  std::string readMemo(uint64_t block);
  // Stores a memo text; returns the block number for the field (0 for the empty text), or
  // nothing when the memo file could not be written ("Write error" raised). Where the text
  // goes: MemoFile::write.
  std::optional<uint32_t> writeMemo(uint64_t oldBlock, std::string_view text);

  // Locks and unlocks of a shared table; an exclusive one succeeds without locking.
  bool lockBytes(LockOp op, uint32_t recordNumber = 0);
  // 0: releases every record lock and the file lock (storing the pending record first).
  bool unlockRequest(uint32_t recordNumber);
  // Takes a record lock (record 0: the current one) or the file lock by `method`; true when
  // the lock is held afterwards. A refused lock raises nothing. An exclusive table: true.
  bool lockRequest(LockMethod method, uint32_t recordNumber = 0);
  // Locks record n (0: the current record; at the end position the record count + 1),
  // first storing the pending record and releasing the other record locks when
  // `releaseOthers`. True when the record is locked afterwards (always under the file
  // lock). A granted lock makes the record be read again from the file at its next use.
  bool lockRecord(uint32_t n, bool releaseOthers);
  // Stores the pending record, releases every record lock and takes the file lock; true
  // when the file is locked afterwards.
  bool lockFile();
  // Appends a blank record and makes it current (locked, for a shared table). A shared
  // table writes it and the header at once, under the append lock; an exclusive one when
  // the record is stored. Raises "Write not allowed" (39/1025) for a read-only table and
  // "Append lock failed" (40/1024, CANDEFAULT) when the new record cannot be locked.
  bool appendBlankRecord(bool unlockOthers);

  // --- creation (the work area is empty: no table open in it)
  // Fills the table description from a field list (an array of arrays {name, type, length,
  // decimals}, checked by the caller): each entry's field kind, length and decimals by its
  // type character. False at the first refused entry (a type it does not know, a numeric
  // length over 255, a name empty after leading spaces or starting with NUL or 0x0D, a
  // record longer than 65535, more
  // fields than a 16-bit header length can hold: 2047 or more).
  bool fieldsFromList(const Value& fieldList);
  // Writes the new table file (".dbf" added to a name without extension; a name without
  // a directory part goes to the default directory), replacing an existing one, and the
  // memo file when a memo field exists. The file stays open in this work area. Raises
  // "Create error" (20/1004, CANRETRY, CANDEFAULT; retried while the answer is retry) and
  // the "Write error" of the header. All or nothing: when any step fails (the memo file
  // cannot be created, say), the table file is closed and erased again.
  bool createTable(const std::string& fileName);
  // Writes a new memo file of one 512-byte block whose first 4 bytes hold 1, replacing an
  // existing one. Raises "Create error" (20/1004, CANRETRY only) while it cannot; a memo file
  // created but not written is erased again.
  bool createMemoFile(const std::string& memoFileName);

  // Fills SEVERITY and SUBSYSTEM (the driver name) and hands the record to the handler.
  ErrorAnswer reportError(ErrorRecord& record);
  ErrorAnswer reportError(const ErrorSpec& raised);

  // Writes every record that is changed but not yet in the file (the cached block and the
  // current record), raising "Write error" on failure.
  bool flushPending();
  // The same without raising anything: for emergencies and destructors.
  void emergencyFlush();

  // Set a count or an out-of-date header directly, as a test needs it before the file
  // holds such a state; the commands themselves never call these.
  void setHeaderOutOfDate(bool outOfDate) { header_.setOutOfDate(outOfDate); }
  void setRecordCount(uint32_t count) { header_.setRecordCount(count); }

 private:
  // The memo part of encodeField.
  EncodeStatus encodeMemoField(const FieldDescription& field, const Value& value);
  // Tells the memo file the blocks every record's memo fields name (before its first write).
  void noteMemoBlockNames();
  // beginChange of a read-only or shared table, with its checks.
  bool beginCheckedChange();
  // Raises the data type or width error of an assignment.
  void reportEncodeError(EncodeStatus status);
  // Raises "Read error" for a record that came short; returns false.
  bool reportReadError(const IoResult& got);
  // Raises "Write error"; returns false.
  bool reportWriteError();
  bool readCurrentRecord();
  // Stores a record changed in its own buffer (not in the block).
  bool storeChangedRecord();
  // moveToRecord beyond the cached block: writes the block's changes first.
  bool moveOutsideBlock(uint32_t n);
  // Makes record n current where the cached block holds it, for records within the count
  // only (whatever else the block holds); false, and nothing changes, when it does not.
  bool takeFromBlock(uint32_t n) {
    return n <= header_.recordCount() && record_.takeFromBlock(store_, n);
  }
  // Whether the cached block still holds the current record where it was taken, as it must
  // for as long as that record is current in the block (checked in debug builds).
  bool blockHoldsCurrentRecord() {
    const BlockRecord cached = store_.inBlock(recordNumber_);
    return cached && cached.bytes == record_.bytes();
  }
  // moveBy(1) where the block holds the next record, which is not hidden by the DELETED
  // switch, and the current record is unchanged or changed in that block: the same steps as
  // moveByOtherwise takes then (store the current record in the block, take the next one
  // from it, pass no hidden record), with nothing to check twice. False, with nothing
  // changed, otherwise.
  bool stepInBlock() {
    if (recordNumber_ >= header_.recordCount() || (record_.changed() && !record_.inBlock()))
      return false;
    const uint32_t next = recordNumber_ + 1;
    const BlockRecord cached = store_.inBlock(next);
    if (!cached ||
        (cached.bytes[0] != kFlagInUse && settings_.deleted && flagDeleted(cached.bytes[0])))
      return false;
    if (record_.changed()) {
      assert(blockHoldsCurrentRecord());
      record_.storeInBlock(store_);
      dataWritten_ = true;
    }
    record_.takeInBlock(cached);
    recordNumber_ = next;
    atStart_ = atEnd_ = false;
    return true;
  }
  bool moveByOtherwise(int n);
  // passHidden beyond its inline case: moves on over the deleted records.
  bool passDeletedRecords();
  void goToEnd();
  void closeFiles();
  bool openDataFile(const OpenInfo& info);
  void releaseRecordLocks();
  void refreshAfterLock();
  // Counts the records from the size of the data file.
  void recountRecords() { header_.recount(dataFile_.get(), table_); }
  // table() is another table from now on.
  void newTableSerial();

  TableContext& context_;
  // context_.settings(), at hand: a table pass reads DELETED at every move.
  const Settings& settings_;
  int number_;
  Driver driver_;
  std::string alias_;
  bool aliasRegistered_ = false;

  TableDescription table_;
  uint64_t tableSerial_;
  std::unique_ptr<File> dataFile_;
  MemoFile memo_;
  std::string fileName_;
  bool shared_ = false;
  bool readOnly_ = false;
  RecordStore store_;

  TableHeader header_;
  // The position: the record number (the record count + 1 at the end), and whether a move
  // went before the first record (atStart_) or past the last (atEnd_: the current record is
  // then the blank one).
  uint32_t recordNumber_ = 1;
  bool atStart_ = false;
  bool atEnd_ = false;
  // Whether the data file was written since the last commit (which asks the system to put
  // it on disk only then).
  bool dataWritten_ = false;

  LockState locks_;
  CurrentRecord record_;
};

}  // namespace przelicz
