// TableHeader: the record count and the 32-byte header of an open table file: reading the
// header and the field descriptors, counting the records from the file size, and rewriting
// the header with today's date and the count.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "table/table_description.h"

namespace przelicz {

class TableHeader {
 public:
  // What reading the header and the descriptors came to. Unreadable: the file is too short
  // for them or its version byte is not one of a table (may pass on a retry); Corrupt: the
  // descriptors do not describe a table (will not pass).
  enum class Read { Ok, Unreadable, Corrupt };
  // Reads the header and the descriptors of `file` into `table`. The record length is the
  // one the fields give, or the stored word when the file is laid out by it
  // (recordsLaidOutByStoredLength).
  static Read read(File& file, TableDescription& table);

  uint32_t recordCount() const { return recordCount_; }
  void setRecordCount(uint32_t count) { recordCount_ = count; }
  // Whether the header in the file no longer tells the count (a record was appended).
  bool outOfDate() const { return outOfDate_; }
  void setOutOfDate(bool outOfDate) { outOfDate_ = outOfDate; }

  // (size of the file - header length) / record length: bytes after the last whole record
  // do not count. A file shorter than its header has no records; a file whose size cannot
  // be had keeps the count as it was.
  uint32_t countFromSize(File* file, const TableDescription& table) const;
  void recount(File* file, const TableDescription& table) {
    recordCount_ = countFromSize(file, table);
  }

  // The header bytes for the count: version (0x83 for a memo table of a version without
  // memo), the date, count, lengths and flags. A record length over 65535 keeps the word
  // read from the file.
  void compose(const TableDescription& table, LocalDate today, uint8_t* header) const;
  // An exclusive table: writes the end-of-file mark after the last record and cuts the file
  // after it.
  bool writeEndMark(File& file, const TableDescription& table) const;
  // Writes the composed header; it is up to date afterwards. False when it could not be
  // written (it stays out of date then).
  bool rewrite(File& file, const TableDescription& table, LocalDate today);

 private:
  uint32_t recordCount_ = 0;
  bool outOfDate_ = false;
};

}  // namespace przelicz
