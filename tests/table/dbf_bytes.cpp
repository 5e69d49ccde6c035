/*
 * Lays out a table file in one string, in file order: header, field descriptors, terminator,
 * records, end mark. The field list sizes both the header's numbers and each stored text, so they
 * agree unless an override or padding makes them differ. Memo files are built apart, so the caller
 * keeps the block numbers of the two in step.
 */
#include "tests/table/dbf_bytes.h"

#include <cstring>

namespace przelicz::testing {

// Starts at 1 for the flag byte and leaves out recordPadding; priceFields() gives 1 + 30 + 10 + 10
// + 2 + 10 = 63.
int DbfBytes::recordLength() const {
  int length = 1;
  for (const auto& f : fields) length += f.length;
  return length;
}

std::string DbfBytes::bytes() const {
  std::string out(32, '\0');
  out[0] = static_cast<char>(version);
  out[1] = 124;
  out[2] = 5;
  out[3] = 17;
  uint32_t count = storedCount.value_or(static_cast<uint32_t>(records.size()));
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>(count >> (8 * i));
  int header = headerLength();
  out[8] = static_cast<char>(header & 0xFF);
  out[9] = static_cast<char>(header >> 8);
  int length = storedLength.value_or(static_cast<uint16_t>(recordLength()));
  out[10] = static_cast<char>(length & 0xFF);
  out[11] = static_cast<char>(length >> 8);
  out[28] = static_cast<char>(flags28);
  out[29] = static_cast<char>(codePage);
  for (const auto& f : fields) {
    std::string d(32, '\0');
    std::memcpy(d.data(), f.name.data(), std::min<size_t>(f.name.size(), 11));
    d[11] = f.type;
    // Character fields carry their length over into the decimals byte: 300 is stored as 44 and 1,
    // since 44 + 256 x 1 = 300.
    if (f.type == 'C') {
      d[16] = static_cast<char>(f.length & 0xFF);
      d[17] = static_cast<char>(f.length >> 8);
    } else {
      d[16] = static_cast<char>(f.length);
      d[17] = static_cast<char>(f.decimals);
    }
    out += d;
  }
  out += '\x0D';
  out += '\0';
  for (const auto& [flag, values] : records) {
    out += flag;
    for (size_t i = 0; i < fields.size(); ++i) {
      std::string v = i < values.size() ? values[i] : std::string();
      v.resize(fields[i].length, ' ');
      out += v;
    }
    out += recordPadding;
  }
  if (endMark) out += '\x1A';
  out += trailing;
  return out;
}

std::string memoBytes(uint32_t nextFree,
                      const std::vector<std::pair<uint32_t, std::string>>& texts) {
  std::string out(512, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(nextFree >> (8 * i));
  for (const auto& [block, text] : texts) {
    size_t at = size_t{block} * 512;
    std::string stored = text + '\x1A';
    // Only grows the file, so texts may come in any block order and gaps stay zero; block 0 would
    // overwrite the header.
    if (out.size() < at + stored.size()) out.resize(at + stored.size(), '\0');
    std::memcpy(out.data() + at, stored.data(), stored.size());
  }
  if (out.size() % 512) out.resize(out.size() + 512 - out.size() % 512, '\0');
  return out;
}

std::vector<FieldSpec> priceFields() {
  return {{"NAZWA", 'C', 30},
          {"CENA_PZ", 'N', 10, 2},
          {"CENAM", 'N', 10, 2},
          {"PODATEK0", 'C', 2},
          {"CENA2M", 'N', 10, 2}};
}

}  // namespace przelicz::testing
