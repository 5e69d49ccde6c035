// Table files built byte by byte for the tests, without going through the table layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace przelicz::testing {

struct FieldSpec {
  std::string name;
  char type;
  int length;
  int decimals = 0;
};

struct DbfBytes {
  std::vector<FieldSpec> fields;
  uint8_t version = 0x03;
  uint8_t flags28 = 0;
  uint8_t codePage = 0;
  // Records as raw bytes after the flag: each text is cut or padded with spaces to the
  // field's length (by the builder, field by field).
  std::vector<std::pair<char, std::vector<std::string>>> records;
  std::optional<uint32_t> storedCount;   // the header's count; default: the records
  std::optional<uint16_t> storedLength;  // the header's record length; default: computed
  std::string recordPadding;             // bytes after the fields of every record
  bool endMark = true;
  std::string trailing;  // bytes after everything else

  DbfBytes& add(std::vector<std::string> values, char flag = ' ') {
    records.emplace_back(flag, std::move(values));
    return *this;
  }
  int recordLength() const;
  int headerLength() const { return 32 + 32 * static_cast<int>(fields.size()) + 2; }
  std::string bytes() const;
};

// A memo file whose header says `nextFree`, with `texts` placed at the given blocks.
std::string memoBytes(uint32_t nextFree,
                      const std::vector<std::pair<uint32_t, std::string>>& texts);

// The fields of the price table of the run.
std::vector<FieldSpec> priceFields();

}  // namespace przelicz::testing
