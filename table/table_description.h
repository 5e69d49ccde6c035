// The in-memory description of an open table, and the pure reading of the header and the
// field descriptors from their bytes.
//
// A table file is a 32-byte header, 32-byte field descriptors ended by 0x0D, then
// fixed-length records (a deletion-flag byte and the fields, without separators) and an
// end-of-file mark 0x1A. Multi-byte integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace przelicz {

inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kDescriptorSize = 32;
inline constexpr uint8_t kHeaderTerminator = 0x0D;
inline constexpr uint8_t kEndOfFileMark = 0x1A;
inline constexpr uint8_t kFlagInUse = ' ';
inline constexpr uint8_t kFlagDeleted = '*';
inline constexpr uint8_t kFlagMarkedInUse = 'E';
inline constexpr uint8_t kFlagMarkedDeleted = 'D';

// Version bytes the layer opens.
inline constexpr uint8_t kVersionPlain = 0x03;
inline constexpr uint8_t kVersionWithMemo = 0x83;
inline constexpr uint8_t kVersionF5 = 0xF5;
inline constexpr uint8_t kVersion30 = 0x30;

enum class FieldKind : uint8_t { Character, Numeric, Date, Logical, Memo, Integer, Double };

struct FieldDescription {
  std::string name;  // upper case, at most 10 characters
  char letter = 0;   // the type letter as stored
  FieldKind kind = FieldKind::Character;
  uint32_t length = 0;  // bytes in the record
  uint32_t decimals = 0;
  uint32_t offset = 0;  // within the record; 1 for the first field (0 is the flag byte)
};

struct TableDescription {
  uint8_t version = 0;
  uint8_t codePage = 0;
  bool productionIndex = false;
  uint8_t updateYear = 0, updateMonth = 0, updateDay = 0;  // as stored
  uint32_t storedRecordCount = 0;                          // as stored; not used
  uint16_t headerLength = 0;                               // offset of the first record
  uint16_t storedRecordLength = 0;  // as stored; kept for a record length over 65535
  // 1 + the sum of the field lengths; the stored word when the records are laid out by a
  // longer one (recordsLaidOutByStoredLength).
  uint32_t recordLength = 1;
  bool memo = false;  // the table needs a memo file
  std::vector<FieldDescription> fields;

  // The field number (from 1) of `name`, compared without regard to case; 0 when none.
  int fieldIndex(std::string_view name) const;
};

// Whether the version byte is one the layer opens.
bool versionAccepted(uint8_t version);

// Fills the header part of `table` from the 32 header bytes (the caller has checked the
// version). Sets the memo flag the version and flags byte call for.
void parseHeader(const uint8_t* header, TableDescription& table);

// The number of 32-byte descriptor slots the header length leaves room for (0 when it is
// shorter than one slot).
size_t descriptorSlots(const TableDescription& table);

enum class DescriptorCheck { Ok, NoField, BadType, EmptyName };

// Reads the fields from `slots` descriptor slots of 32 bytes each: up to the first slot that
// starts with 0x0D (or, for version 0x30, whose type byte is 0). Fills the fields, their
// offsets and the record length of `table`, and sets its memo flag for a memo field.
DescriptorCheck parseDescriptors(const uint8_t* area, size_t slots, TableDescription& table);

// Whether the records of a file of `fileSize` bytes lie at the stored record-length word
// and not at the length the descriptors give: the word is longer (bytes after the fields of
// every record), the header's count of records of that length fills the file exactly (with
// or without the end-of-file mark), and the count of records of the computed length does
// not. `table` holds the header and the fields as read.
bool recordsLaidOutByStoredLength(const TableDescription& table, uint64_t fileSize);

// The field's kind, length and decimals from its type letter and descriptor bytes 16 and
// 17; false for a letter the layer does not know.
bool fieldFromLetter(char letter, uint8_t lengthByte, uint8_t decimalsByte,
                     FieldDescription& field);

// Little-endian helpers.
inline uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t readU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void writeU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void writeU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace przelicz
