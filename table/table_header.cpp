#include "table/table_header.h"

#include <algorithm>
#include <vector>

namespace przelicz {

TableHeader::Read TableHeader::read(File& file, TableDescription& table) {
  uint8_t header[kHeaderSize];
  IoResult got = file.readAt(0, header, kHeaderSize);
  if (got.bytes != kHeaderSize || !versionAccepted(header[0])) return Read::Unreadable;
  parseHeader(header, table);
  std::vector<uint8_t> area(descriptorSlots(table) * kDescriptorSize, 0);
  got = file.readAt(kHeaderSize, area.data(), area.size());
  if (got.bytes != area.size()) return Read::Unreadable;
  if (parseDescriptors(area.data(), area.size() / kDescriptorSize, table) != DescriptorCheck::Ok) {
    return Read::Corrupt;
  }
  // A record-length word that disagrees with the fields is taken as a damaged word, unless
  // the file shows that another program laid the records out by it (bytes of its own after
  // the fields). Records read and written at the computed length would then be shifted by
  // the difference at every step: each write would land across two records.
  uint64_t size = 0;
  if (file.size(size) == kOsOk && recordsLaidOutByStoredLength(table, size)) {
    table.recordLength = table.storedRecordLength;
  }
  return Read::Ok;
}

uint32_t TableHeader::countFromSize(File* file, const TableDescription& table) const {
  uint64_t size = 0;
  if (!file || file->size(size) != kOsOk) return recordCount_;
  // A file shorter than its header has no records (not a negative count taken as a huge
  // unsigned one).
  if (size <= table.headerLength) return 0;
  uint64_t count = (size - table.headerLength) / table.recordLength;
  return count > UINT32_MAX - 1 ? UINT32_MAX - 1 : static_cast<uint32_t>(count);
}

void TableHeader::compose(const TableDescription& table, LocalDate today, uint8_t* header) const {
  std::fill(header, header + kHeaderSize, uint8_t{0});
  uint8_t version = table.version;
  if (table.memo && version != 0x30 && version != 0x31) version = kVersionWithMemo;
  header[0] = version;
  header[1] = static_cast<uint8_t>(((today.year - 1900) % 256 + 256) % 256);
  header[2] = static_cast<uint8_t>(today.month);
  header[3] = static_cast<uint8_t>(today.day);
  writeU32(header + 4, recordCount_);
  writeU16(header + 8, table.headerLength);
  // A record longer than 65535 bytes (character fields of up to 65535 each allow it) has no
  // 16-bit form: the word stays as it was read rather than become its low 16 bits, which
  // would tell other programs a record length that matches nothing.
  writeU16(header + 10, table.recordLength <= UINT16_MAX ? static_cast<uint16_t>(table.recordLength)
                                                         : table.storedRecordLength);
  header[28] = static_cast<uint8_t>((table.productionIndex ? 1 : 0) |
                                    (table.memo && version == kVersion30 ? 2 : 0));
  header[29] = table.codePage;
}

bool TableHeader::writeEndMark(File& file, const TableDescription& table) const {
  uint64_t end = table.headerLength + uint64_t{recordCount_} * table.recordLength;
  uint8_t mark = kEndOfFileMark;
  IoResult wrote = file.writeAt(end, &mark, 1);
  return wrote.bytes == 1 && file.truncate(end + 1) == kOsOk;
}

bool TableHeader::rewrite(File& file, const TableDescription& table, LocalDate today) {
  uint8_t header[kHeaderSize];
  compose(table, today, header);
  if (file.writeAt(0, header, kHeaderSize).bytes != kHeaderSize) return false;
  outOfDate_ = false;
  return true;
}

}  // namespace przelicz
