// How the bytes of a field become a Value and a Value becomes bytes, for every field kind;
// and the blank record. Memo fields hold only a block number here: their text lives in the
// memo file (memo_file.h).
#pragma once

#include <cstdint>

#include "core/value.h"
#include "table/table_description.h"
#include "value/field_text.h"

namespace przelicz {

enum class EncodeStatus { Done, DataTypeError, DataWidthError };

// The Value of a field (not a memo field) of the record at `record`:
// character: its bytes, trailing spaces included; numeric: the text-to-number rule, as a
// floating-point number of width length - decimals - 1 when the field has decimals, else a
// floating-point number of width length when length >= 10, else an integer of width length
// (a fraction cut toward zero); integer: the signed little-endian integer; double: the IEEE
// double; date: the day number (0 for anything that is not a valid date); logical: true for
// T, t, Y or y.
//
// A table pass reads a field or two per record: the usual numeric field with decimals and the
// short character field are read without further calls.
Value decodeFieldBytes(const FieldDescription& field, const uint8_t* record);

// Stores `value` into a field (not a memo field) of the record at `record`. A data type
// error leaves the field as it was; a data width error leaves a numeric field filled with
// "*" and an integer field as it was. Does not touch the deletion flag.
inline EncodeStatus encodeFieldBytes(const FieldDescription& field, uint8_t* record,
                                     const Value& value);
// encodeFieldBytes for every field and value the inline part does not finish.
EncodeStatus encodeFieldBytesOtherwise(const FieldDescription& field, uint8_t* record,
                                       const Value& value);

// The memo block number a memo field holds (0: no text), and storing one.
uint64_t memoBlockNumber(const FieldDescription& field, const uint8_t* record);
void storeMemoBlockNumber(const FieldDescription& field, uint8_t* record, uint32_t block);

// Fills `record` (recordLength bytes) with the blank record: the flag a space, every field
// spaces except the fields holding raw numbers (memo of length 4, date of length 3,
// integer and double fields), which get zero bytes.
void blankRecordBytes(const TableDescription& table, uint8_t* record);

// Whether a deletion-flag byte marks the record as deleted ("*" or "D").
inline bool flagDeleted(uint8_t flag) { return flag == kFlagDeleted || flag == kFlagMarkedDeleted; }

// Inline for numeric fields: every record of a price pass writes one. numberToFieldText
// writes nothing for a value that is not a number, so the type check waits for the rare road.
inline EncodeStatus encodeFieldBytes(const FieldDescription& field, uint8_t* record,
                                     const Value& value) {
  if (field.kind == FieldKind::Numeric) [[likely]] {
    if (numberToFieldText(value, reinterpret_cast<char*>(record + field.offset),
                          static_cast<int>(field.length), static_cast<int>(field.decimals)))
        [[likely]] {
      return EncodeStatus::Done;
    }
    return value.isNumeric() ? EncodeStatus::DataWidthError : EncodeStatus::DataTypeError;
  }
  return encodeFieldBytesOtherwise(field, record, value);
}

}  // namespace przelicz
