// Creating a table file and its memo file from a field list.
#include <algorithm>
#include <cstring>

#include "core/on_exit.h"
#include "platform/file_names.h"
#include "table/table_errors.h"
#include "table/table_names.h"
#include "table/work_area.h"

namespace przelicz {

namespace {

// The header's record length and header length are 16-bit numbers.
constexpr uint32_t kMaxRecordLength = 65535;
constexpr uint64_t kMaxHeaderLength = 65535;

uint32_t wholeNumber(const Value& v) {
  int64_t n = v.asInt64();
  if (n < 0) return 0;
  return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

// The descriptor name: leading spaces and tabs skipped, cut at the next space or tab, at
// most 10 characters, letters a to z upper-cased.
std::string descriptorName(const std::string& given) {
  size_t start = given.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  size_t end = given.find_first_of(" \t", start);
  size_t length = end == std::string::npos ? given.size() - start : end - start;
  return upperAscii(std::string_view(given).substr(start, std::min<size_t>(length, 10)));
}

// The field of one entry by its type character; false when refused.
bool fieldFromEntry(const ValueArray& entry, FieldDescription& field) {
  const std::string& type = entry[1].asText();
  const char letter = type.empty() ? '\0' : upperAscii(type[0]);
  uint32_t length = wholeNumber(entry[2]);
  uint32_t decimals = wholeNumber(entry[3]);
  switch (letter) {
    case 'C':
      field = {.letter = 'C', .kind = FieldKind::Character, .length = length};
      break;
    case 'N':
    case 'F':
      // A decimals byte cannot hold more than 255 either.
      if (length > 255 || decimals > 255) return false;
      field = {.letter = 'N', .kind = FieldKind::Numeric, .length = length, .decimals = decimals};
      break;
    case 'D':
      field = {.letter = 'D', .kind = FieldKind::Date, .length = length == 3 ? 3u : 8u};
      break;
    case 'L':
      field = {.letter = 'L', .kind = FieldKind::Logical, .length = 1};
      break;
    case 'M':
      field = {.letter = 'M', .kind = FieldKind::Memo, .length = length == 4 ? 4u : 10u};
      break;
    case 'I': {
      bool allowed = length == 1 || length == 2 || length == 3 || length == 4 || length == 8;
      field = {.letter = 'I', .kind = FieldKind::Integer, .length = allowed ? length : 4u};
      break;
    }
    case '2':
    case '4':
      field = {.letter = 'I', .kind = FieldKind::Integer, .length = uint32_t(letter - '0')};
      break;
    case 'B':
    case '8':
      if (decimals > 255) return false;
      field = {.letter = 'B', .kind = FieldKind::Double, .length = 8, .decimals = decimals};
      break;
    default:
      return false;
  }
  field.name = descriptorName(entry[0].asText());
  // A name that starts with NUL reads back empty, and one that starts with 0x0D ends the
  // field list: either would make a table that does not open again.
  return !field.name.empty() && field.name[0] != '\0' && field.name[0] != kHeaderTerminator;
}

}  // namespace

bool WorkArea::fieldsFromList(const Value& fieldList) {
  const ValueArray& list = fieldList.asArray();
  newTableSerial();
  table_ = TableDescription{};
  table_.version = kVersionPlain;
  table_.fields.reserve(list.size());
  uint64_t recordLength = 1;
  for (const Value& entry : list) {
    FieldDescription field;
    if (!fieldFromEntry(entry.asArray(), field)) return false;
    field.offset = static_cast<uint32_t>(recordLength);
    recordLength += field.length;
    if (recordLength > kMaxRecordLength) return false;
    if (field.kind == FieldKind::Memo) table_.memo = true;
    table_.fields.push_back(std::move(field));
  }
  // More fields than the 16-bit header length can reach (2047 and up) would leave a header
  // whose stated length ends inside the descriptors.
  const uint64_t headerLength = kHeaderSize + uint64_t{kDescriptorSize} * table_.fields.size() + 2;
  if (headerLength > kMaxHeaderLength) return false;
  table_.recordLength = static_cast<uint32_t>(recordLength);
  table_.headerLength = static_cast<uint16_t>(headerLength);
  return true;
}

namespace {

// Creates `name`, retrying while the error handling answers retry.
std::unique_ptr<File> createFile(TableContext& context, WorkArea& area, const std::string& name,
                                 bool withOsCode) {
  std::optional<ErrorRecord> error;
  for (;;) {
    OpenResult created = context.files().create(name);
    if (created.file) return std::move(created.file);
    if (!error) {
      error = context.makeError({.genCode = kErrCreate,
                                 .subCode = kSubCreateError,
                                 .flags = withOsCode ? kCanRetry | kCanDefault : kCanRetry,
                                 .filename = name});
    }
    if (withOsCode) error->osCode = created.error;
    if (area.reportError(*error) != ErrorAnswer::Retry) return nullptr;
  }
}

}  // namespace

bool WorkArea::createTable(const std::string& fileName) {
  std::string name = hasExtension(fileName) ? fileName : fileName + std::string(kTableExtension);
  if (!hasDirectoryPart(name) && !context_.settings().defaultDir.empty()) {
    name = inDirectory(context_.settings().defaultDir, name);
  }
  dataFile_ = createFile(context_, *this, name, true);
  if (!dataFile_) return false;
  // All or nothing: a table whose memo file (or header) could not be written would open
  // later as a table with a memo field and no memo file of its own, and the next memo write
  // would go to whatever then stands at the memo name. So on any failure from here on, also
  // when the error handling unwinds the stack, the table file is closed and erased again.
  OnExit undo([this, &name] {
    closeFiles();
    context_.files().erase(name);
  });
  fileName_ = name;
  shared_ = readOnly_ = false;
  header_.setRecordCount(0);

  size_t count = table_.fields.size();
  std::vector<uint8_t> descriptors(kDescriptorSize * count + 3, 0);
  for (size_t i = 0; i < count; ++i) {
    const FieldDescription& field = table_.fields[i];
    uint8_t* d = descriptors.data() + kDescriptorSize * i;
    std::memcpy(d, field.name.data(), field.name.size());
    d[11] = static_cast<uint8_t>(field.letter);
    // A character field's length beyond 255 goes on in the decimals byte.
    uint32_t lengthByte = field.length, decimalsByte = field.decimals;
    if (field.kind == FieldKind::Character) {
      lengthByte = field.length % 256;
      decimalsByte = field.length / 256;
    }
    d[16] = static_cast<uint8_t>(lengthByte);
    d[17] = static_cast<uint8_t>(decimalsByte);
  }
  uint8_t* end = descriptors.data() + kDescriptorSize * count;
  end[0] = kHeaderTerminator;
  end[1] = 0x00;
  end[2] = kEndOfFileMark;

  if (!writeTableHeader()) return false;
  IoResult wrote = dataFile_->writeAt(kHeaderSize, descriptors.data(), descriptors.size());
  if (wrote.bytes != descriptors.size()) return false;
  if (table_.memo && !createMemoFile(withExtension(name, kMemoExtension))) return false;
  undo.dismiss();
  return true;
}

bool WorkArea::createMemoFile(const std::string& memoFileName) {
  std::unique_ptr<File> memo = createFile(context_, *this, memoFileName, false);
  if (!memo) return false;
  uint8_t block[kMemoBlockSize] = {};
  writeU32(block, 1);
  IoResult wrote = memo->writeAt(0, block, kMemoBlockSize);
  if (wrote.bytes != kMemoBlockSize || memo->truncate(kMemoBlockSize) != kOsOk) {
    memo.reset();  // closed first: an open file is not erased
    context_.files().erase(memoFileName);
    return false;
  }
  memo_.attach(std::move(memo), shared_);
  memo_.setName(memoFileName);
  return true;
}

}  // namespace przelicz
