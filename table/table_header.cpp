#include "table/table_header.h"

#include <algorithm>
#include <vector>

namespace przelicz {

namespace {

// Whether records of the computed length fill the file after the header (with or without
// the end-of-file mark) and every one of them begins with ' ' or '*'.
bool recordsFitComputedLength(File& file, const TableDescription& table, uint64_t size) {
  const uint64_t bytes = size - table.headerLength;
  const uint32_t length = table.recordLength;
  if (bytes % length > 1) return false;
  const uint64_t count = bytes / length;
  const uint64_t perRead = std::max<uint64_t>(1, (256u << 10) / length);
  std::vector<uint8_t> chunk(std::min(count, perRead) * length);
  for (uint64_t first = 0; first < count; first += perRead) {
    const uint64_t n = std::min(perRead, count - first);
    IoResult got = file.readAt(table.headerLength + first * length, chunk.data(), n * length);
    if (got.error != kOsOk || got.bytes != n * length) return false;
    for (uint64_t k = 0; k < n; ++k) {
      const uint8_t flag = chunk[k * length];
      if (flag != ' ' && flag != '*') return false;
    }
  }
  return true;
}

}  // namespace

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
  // the difference at every step: each write would land across two records. A file that
  // records of the computed length fill just as well, each beginning with a deletion flag,
  // is taken at the computed length: the count is the stale part (65 records of 63 bytes
  // fill what a count of 63 records of 65 would), and records of the stored length would
  // begin inside the fields.
  uint64_t size = 0;
  if (file.size(size) == kOsOk && recordsLaidOutByStoredLength(table, size) &&
      !recordsFitComputedLength(file, table, size)) {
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
