// Reading and assigning the fields of the current record.
#include <algorithm>
#include <string>
#include <vector>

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
  if (memo_.isOpen() && !memo_.blockNamesKnown()) noteMemoBlockNames();
  const uint64_t oldBlock = memoBlockNumber(field, record_.bytes());
  std::optional<uint32_t> block = writeMemo(oldBlock, value.asText());
  // A memo file that could not be written has raised its error; the field stays.
  if (!block) return EncodeStatus::Done;
  // A damaged descriptor may give a digit field too short for the number: cut to its last
  // digits it would name another record's text. The field stays as it was.
  if (field.length != 4 && std::to_string(*block).size() > field.length) {
    return EncodeStatus::DataWidthError;
  }
  record_.touch(field.offset, field.offset + field.length);
  storeMemoBlockNumber(field, record_.bytes(), *block);
  memo_.renamed(oldBlock, *block);
  record_.markInUse();
  return EncodeStatus::Done;
}

void WorkArea::noteMemoBlockNames() {
  std::vector<uint64_t> blocks;
  std::vector<const FieldDescription*> memoFields;
  for (const FieldDescription& field : table_.fields) {
    if (field.kind == FieldKind::Memo) memoFields.push_back(&field);
  }
  auto note = [&](const uint8_t* bytes) {
    for (const FieldDescription* field : memoFields)
      blocks.push_back(memoBlockNumber(*field, bytes));
  };
  // The records as the file holds them, read a few hundred KiB at a time; where a record's
  // bytes are newer in memory (the current record, the cached block of an exclusive
  // table), those count. The open counted the records from the file's size, so records
  // past its end are only those appended since, which are in memory.
  if (!dataFile_) {
    memo_.noteBlockNames({}, false);
    return;
  }
  const uint32_t length = table_.recordLength;
  const uint32_t count = header_.recordCount();
  const uint32_t perRead = std::max<uint32_t>(1, (256u << 10) / std::max<uint32_t>(length, 1));
  std::vector<uint8_t> chunk(size_t{std::min(perRead, std::max<uint32_t>(count, 1))} * length);
  bool complete = true;
  for (uint64_t first = 1; first <= count && !memoFields.empty(); first += perRead) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(perRead, count - first + 1));
    IoResult got = dataFile_->readAt(store_.offsetOf(static_cast<uint32_t>(first)), chunk.data(),
                                     size_t{n} * length);
    if (got.error != kOsOk) complete = false;
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t rec = static_cast<uint32_t>(first + k);
      if (rec == recordNumber_ && record_.valid()) {
        note(record_.bytes());
      } else if (const BlockRecord cached = store_.inBlock(rec)) {
        note(cached.bytes);
      } else if (size_t{k + 1} * length <= got.bytes) {
        note(chunk.data() + size_t{k} * length);
      } else {
        complete = false;  // cut short under us: its names are not known
      }
    }
  }
  // The current record may be a new one past the count (an append not yet stored).
  if (recordNumber_ > count && record_.valid()) note(record_.bytes());
  memo_.noteBlockNames(blocks, complete);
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
