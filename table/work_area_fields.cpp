// Reading and assigning the fields of the current record.
#include <string>

#include "table/table_errors.h"
#include "table/work_area.h"

namespace przelicz {

Value WorkArea::decodeField(int i) {
  const FieldDescription& field = table_.fields[i - 1];
  if (field.kind != FieldKind::Memo) return decodeFieldBytes(field, record_.bytes());
  if (driver_ == Driver::Dbf) {
    reportError({.genCode = kErrDataType, .subCode = kSubDataType, .flags = kCanDefault});
    return Value();
  }
  return Value::text(readMemo(memoBlockNumber(field, record_.bytes())));
}

EncodeStatus WorkArea::encodeMemoField(const FieldDescription& field, const Value& value) {
  if (driver_ == Driver::Dbf || !value.isText()) return EncodeStatus::DataTypeError;
  std::optional<uint32_t> block =
      writeMemo(memoBlockNumber(field, record_.bytes()), value.asText());
  // A memo file that could not be written has raised its error; the field stays.
  if (!block) return EncodeStatus::Done;
  // A damaged descriptor may give a digit field too short for the number: cut to its last
  // digits it would name another record's text. The field stays as it was.
  if (field.length != 4 && std::to_string(*block).size() > field.length) {
    return EncodeStatus::DataWidthError;
  }
  record_.touch(field.offset, field.offset + field.length);
  storeMemoBlockNumber(field, record_.bytes(), *block);
  record_.markInUse();
  return EncodeStatus::Done;
}

std::string WorkArea::readMemo(uint64_t block) {
  int error = kOsOk;
  std::string text = memo_.read(block, error);
  if (error != kOsOk) {
    reportError(
        {.genCode = kErrRead, .subCode = kSubReadError, .filename = memo_.name(), .osCode = error});
  }
  return text;
}

std::optional<uint32_t> WorkArea::writeMemo(uint64_t oldBlock, std::string_view text) {
  std::optional<uint32_t> block = memo_.write(oldBlock, text);
  if (!block && memo_.isOpen()) reportError({.genCode = kErrWrite, .subCode = kSubWriteError});
  return block;
}

bool WorkArea::beginCheckedChange() {
  if (readOnly_) {
    reportError({.genCode = kErrReadOnly, .subCode = kSubWriteNotAllowed});
    return false;
  }
  if (shared_ && !locks_.fileLocked() && !locks_.holdsRecord(recordNumber_)) {
    reportError({.genCode = kErrUnlocked, .subCode = kSubLockRequired});
    return false;
  }
  record_.beginChange();
  return true;
}

void WorkArea::reportEncodeError(EncodeStatus status) {
  switch (status) {
    case EncodeStatus::Done:
      break;
    case EncodeStatus::DataTypeError:
      reportError({.genCode = kErrDataType, .subCode = kSubDataType, .flags = kCanDefault});
      break;
    case EncodeStatus::DataWidthError:
      reportError({.genCode = kErrDataWidth, .subCode = kSubDataWidth, .flags = kCanDefault});
      break;
  }
}

}  // namespace przelicz
