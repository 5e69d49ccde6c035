/*
 * Turns the bytes at the front of a table file into a TableDescription and judges the result.
 * parseHeader has to run first: descriptorSlots needs the header length it stores, and
 * parseDescriptors the version. parseDescriptors then adds the fields with their running offsets,
 * and recordsLaidOutByStoredLength weighs the stored record length against the computed one, so it
 * needs both. No file is touched here; the caller passes in the bytes and the file size.
 */
#include "table/table_description.h"

#include <string_view>

#include "platform/file_names.h"

namespace przelicz {

namespace {

bool blankName(const std::string& name) { return name.find_first_not_of(' ') == std::string::npos; }

}  // namespace

// Only the argument is upper-cased, so a field whose stored name had a lower-case letter would not
// be found. Among duplicate names the first field wins.
int TableDescription::fieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& f = fields[i].name;
    if (f.size() != name.size()) continue;
    bool same = true;
    for (size_t j = 0; j < f.size() && same; ++j) same = f[j] == upperAscii(name[j]);
    if (same) return static_cast<int>(i + 1);
  }
  return 0;
}

bool versionAccepted(uint8_t version) {
  return version == kVersionPlain || version == kVersion30 || version == kVersionWithMemo ||
         version == kVersionF5;
}

void parseHeader(const uint8_t* header, TableDescription& table) {
  table.version = header[0];
  table.updateYear = header[1];
  table.updateMonth = header[2];
  table.updateDay = header[3];
  table.storedRecordCount = readU32(header + 4);
  table.headerLength = readU16(header + 8);
  table.storedRecordLength = readU16(header + 10);
  table.productionIndex = (header[28] & 0x01) != 0;
  table.codePage = header[29];
  // Version 0x30 tells of a memo file by a flag bit, 0x83 and 0xF5 by the version byte alone. For
  // the others a memo field can still set this later; parseDescriptors never clears it.
  table.memo = table.version == kVersionWithMemo || table.version == kVersionF5 ||
               (table.version == kVersion30 && (header[28] & 0x02) != 0);
  table.fields.clear();
  table.recordLength = 1;
}

size_t descriptorSlots(const TableDescription& table) {
  // Keeps the unsigned subtraction below from wrapping for a length under 32. A header length of
  // 97 gives 65 / 32 = 2 slots; the odd byte is dropped.
  if (table.headerLength < kHeaderSize + kDescriptorSize) return 0;
  return (table.headerLength - kHeaderSize) / kDescriptorSize;
}

bool recordsLaidOutByStoredLength(const TableDescription& table, uint64_t fileSize) {
  if (table.storedRecordLength <= table.recordLength || fileSize < table.headerLength) {
    return false;
  }
  const uint64_t records = fileSize - table.headerLength;
  auto fills = [&](uint64_t length) {
    // Multiplied in 64 bits, as count times length can pass 32. With 10 records, a stored length
    // of 20 and a computed one of 18, 200 or 201 bytes after the header mean the stored layout.
    const uint64_t bytes = uint64_t{table.storedRecordCount} * length;
    return records == bytes || records == bytes + 1;
  };
  // Both filling it (no records, say) is no sign of another layout.
  return fills(table.storedRecordLength) && !fills(table.recordLength);
}

bool fieldFromLetter(char letter, uint8_t lengthByte, uint8_t decimalsByte,
                     FieldDescription& field) {
  field.letter = letter;
  field.decimals = 0;
  switch (letter) {
    case 'C':
      field.kind = FieldKind::Character;
      // The decimals byte is the high byte here: bytes 44 and 1 give 44 + 256 = 300 characters.
      field.length = lengthByte | (static_cast<uint32_t>(decimalsByte) << 8);
      return true;
    case 'N':
    case 'F':
      field.kind = FieldKind::Numeric;
      field.length = lengthByte;
      field.decimals = decimalsByte;
      return true;
    case 'D':
      field.kind = FieldKind::Date;
      field.length = lengthByte == 3 ? 3 : 8;
      return true;
    case 'L':
      field.kind = FieldKind::Logical;
      field.length = 1;
      return true;
    case 'M':
      field.kind = FieldKind::Memo;
      field.length = lengthByte;
      return true;
    case 'I':
      field.kind = FieldKind::Integer;
      // Another width is read as 4 rather than refused; the choice shifts the offset of each later
      // field.
      field.length = (lengthByte == 1 || lengthByte == 2 || lengthByte == 3 || lengthByte == 4 ||
                      lengthByte == 8)
                         ? lengthByte
                         : 4;
      return true;
    case '2':
    case '4':
      field.kind = FieldKind::Integer;
      field.length = static_cast<uint32_t>(letter - '0');
      return true;
    case 'B':
    case '8':
      field.kind = FieldKind::Double;
      field.length = 8;
      field.decimals = decimalsByte;
      return true;
    default:
      return false;
  }
}

DescriptorCheck parseDescriptors(const uint8_t* area, size_t slots, TableDescription& table) {
  // Without a terminator all slots are taken as descriptors.
  size_t count = slots;
  for (size_t i = 0; i < slots; ++i) {
    if (area[i * kDescriptorSize] == kHeaderTerminator) {
      count = i;
      break;
    }
  }
  if (count == 0) return DescriptorCheck::NoField;

  table.fields.clear();
  table.recordLength = 1;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* d = area + i * kDescriptorSize;
    // Byte 10 ends the name whatever it holds.
    std::string name;
    for (size_t j = 0; j < 10 && d[j] != 0; ++j) name += upperAscii(static_cast<char>(d[j]));
    char letter = static_cast<char>(d[11]);
    if (table.version == kVersion30 && letter == 0) break;
    FieldDescription field;
    // A failure here or below leaves the earlier fields and a partial record length in `table`, so
    // its fields count only after Ok.
    if (!fieldFromLetter(letter, d[16], d[17], field)) return DescriptorCheck::BadType;
    if (blankName(name)) return DescriptorCheck::EmptyName;
    field.name = std::move(name);
    // The length so far is the next offset: fields of 10 and 8 bytes get offsets 1 and 11, and the
    // record length ends at 19.
    field.offset = table.recordLength;
    table.recordLength += field.length;
    if (field.kind == FieldKind::Memo) table.memo = true;
    table.fields.push_back(std::move(field));
  }
  // A version-0x30 list ended by a type byte 0 at its start holds no field either.
  if (table.fields.empty()) return DescriptorCheck::NoField;
  return DescriptorCheck::Ok;
}

}  // namespace przelicz
