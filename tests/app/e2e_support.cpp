/*
 * Runs the program as a child process, and builds, reads and checks the table files for its tests.
 * priceTableBytes lays out a table of five fixed fields in 53-byte records, and readPriceTable
 * takes such bytes apart again. Expected prices are computed in whole cents with integer
 * arithmetic, so their rounding does not depend on floating point. expectEveryRecordBeforeOrAfter
 * joins these parts: it compares a table with its earlier bytes and accepts, in records that are
 * not deleted, either the old or the newly computed prices.
 */
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace przelicz::e2e {

namespace {

testing::ChildOptions childOptions(const std::string& dir, const RunOptions& options) {
  testing::ChildOptions child;
  child.argv = {PRZELICZ_BINARY};
  child.argv.insert(child.argv.end(), options.args.begin(), options.args.end());
  child.dir = dir;
  for (const auto& [k, v] : options.env) child.env.push_back(k + "=" + v);
  child.shareConsole = options.shareConsole;
  return child;
}

}  // namespace

RunResult runPrzelicz(const std::string& dir, const RunOptions& options) {
  // The clock starts before the child is created, so elapsedMs covers its start, the collecting of
  // its output and the wait for its exit.
  auto start = std::chrono::steady_clock::now();
  testing::ChildProcess child(childOptions(dir, options));
  RunResult result;
  child.collectOutput(options.timeoutMs, result.out, result.errBytes);
  result.err = withLineFeeds(result.errBytes);
  result.exitCode = child.wait();
  result.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count();
  return result;
}

std::string withLineFeeds(const std::string& text) {
#ifdef _WIN32
  std::string lf;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped; a lone CR stays, so CR CR LF becomes CR LF.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lf += text[i];
  }
  return lf;
#else
  return text;
#endif
}

std::unique_ptr<testing::ChildProcess> startPrzelicz(const std::string& dir,
                                                     const RunOptions& options) {
  return std::make_unique<testing::ChildProcess>(childOptions(dir, options));
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

namespace {

struct FieldDef {
  const char* name;
  char type;
  int length, decimals;
};

// Low byte first, whatever the byte order of the machine: 258 gives the bytes 2 and 1. The brace
// list keeps zero bytes, which a C string would end at.
std::string le16(int v) { return {char(v & 0xff), char((v >> 8) & 0xff)}; }
std::string le32(uint32_t v) {
  return {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
}

std::string rightAligned(const std::string& s, size_t width) {
  // A text that is too long loses its last characters, so the field width holds in either case and
  // the following fields keep their offsets.
  return s.size() >= width ? s.substr(0, width) : std::string(width - s.size(), ' ') + s;
}
std::string leftAligned(const std::string& s, size_t width) {
  return s.size() >= width ? s.substr(0, width) : s + std::string(width - s.size(), ' ');
}

}  // namespace

// cenamDecimals changes only the field's descriptor; the CENAM texts are stored as the caller
// wrote them.
std::string priceTableBytes(const std::vector<PriceRecord>& records, int cenamDecimals) {
  const FieldDef fields[] = {{"NAZWA", 'C', 20, 0},
                             {"CENA_PZ", 'N', 10, 2},
                             {"CENAM", 'N', 10, cenamDecimals},
                             {"PODATEK0", 'C', 2, 0},
                             {"CENA2M", 'N', 10, 2}};
  // One byte for the deletion mark plus the field lengths gives 53; the header takes 194 bytes,
  // with two closing bytes after the five descriptors. Both sums must follow any change to fields.
  int recordLength = 1 + 20 + 10 + 10 + 2 + 10;
  int headerLength = 32 + 32 * 5 + 2;
  std::string b;
  b += char(0x03);
  b += char(126);
  b += char(1);
  b += char(2);
  b += le32(static_cast<uint32_t>(records.size()));
  b += le16(headerLength);
  b += le16(recordLength);
  b += std::string(20, '\0');
  for (const FieldDef& f : fields) {
    std::string name(f.name);
    // Zero padding to 11 bytes makes each descriptor 11 + 1 + 4 + 1 + 1 + 14 = 32 bytes long.
    name.resize(11, '\0');
    b += name;
    b += f.type;
    b += std::string(4, '\0');
    b += char(f.length);
    b += char(f.decimals);
    b += std::string(14, '\0');
  }
  b += "\x0d";
  // Added as a char because the literal "\0" would append nothing, leaving the header one byte
  // shorter than headerLength says.
  b += '\0';
  for (const PriceRecord& r : records) {
    b += r.deleted ? '*' : ' ';
    b += leftAligned(r.name, 20);
    b += rightAligned(r.cenaPz, 10);
    b += rightAligned(r.cenam, 10);
    b += leftAligned(r.podatek0, 2);
    b += rightAligned(r.cena2m, 10);
  }
  b += "\x1a";
  return b;
}

// Offsets come from the header but the field widths are fixed, so this fits only tables laid out
// like those of priceTableBytes. The bytes must hold at least the header's first 12; a record
// starting past their end makes at() throw.
std::vector<StoredRecord> readPriceTable(const std::string& b) {
  std::vector<StoredRecord> out;
  uint32_t count =
      uint8_t(b[4]) | uint8_t(b[5]) << 8 | uint8_t(b[6]) << 16 | uint32_t(uint8_t(b[7])) << 24;
  size_t header = uint8_t(b[8]) | uint8_t(b[9]) << 8;
  size_t length = uint8_t(b[10]) | uint8_t(b[11]) << 8;
  const size_t widths[5] = {20, 10, 10, 2, 10};
  for (uint32_t n = 0; n < count; ++n) {
    size_t at = header + n * length;
    StoredRecord r{b.at(at) == '*', {}};
    at += 1;
    for (int f = 0; f < 5; ++f) {
      r.fields[f] = b.substr(at, widths[f]);
      at += widths[f];
    }
    out.push_back(r);
  }
  return out;
}

namespace {

int64_t cents(const std::string& text) {
  // "12.35" or "  12.35" -> 1235; texts of the tests carry exactly two decimals.
  std::string t;
  for (char c : text) {
    if (c != ' ' && c != '.') t += c;
  }
  // Dropping the point makes the number whole cents, and a minus sign survives: "-0.50" becomes
  // "-050", which is -50. A blank field counts as 0.
  return t.empty() ? 0 : std::stoll(t);
}

std::string centsText(int64_t c) {
  char buf[32];
  // The sign is written separately because -50 / 100 is 0 and would lose it; -50 gives "-0.50".
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", c < 0 ? "-" : "",
                static_cast<long long>(std::llabs(c) / 100),
                static_cast<long long>(std::llabs(c) % 100));
  return rightAligned(buf, 10);
}

int64_t roundedDiv(int64_t num, int64_t den) {
  // Halves round away from zero: 15 by 10 gives 2 and -15 by 10 gives -2. Negative numbers are
  // turned positive first because integer division truncates toward zero. den must be positive.
  return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

}  // namespace

std::string expectedCenam(const std::string& cenaPz) {
  // For "12.35" this is 1235 * 11 = 13585, and a tenth of it, 1358.5, rounds up to 1359: "13.59"
  // right-aligned in 10 characters.
  return centsText(roundedDiv(cents(cenaPz) * 11, 10));
}

std::string expectedCena2m(const std::string& cenam, const std::string& rateText) {
  // The rate is the number the text begins with (digits after optional blanks), else 0.
  size_t i = 0;
  while (i < rateText.size() && rateText[i] == ' ') ++i;
  int64_t rate = 0;
  while (i < rateText.size() && rateText[i] >= '0' && rateText[i] <= '9')
    rate = rate * 10 + (rateText[i++] - '0');
  // "13.59" at rate "22" gives 1359 * 122 = 165798, rounded to 1658, or "16.58". A rate such as
  // "zw" counts as 0 and leaves the price unchanged.
  return centsText(roundedDiv(cents(cenam) * (100 + rate), 100));
}

std::vector<PriceRecord> manyRecords(int n) {
  std::vector<PriceRecord> records;
  records.reserve(n);
  const char* rates[] = {"22", "8", "0", "zw", "5", "23", "7", "3"};
  for (int i = 0; i < n; ++i) {
    char price[16];
    // 7919 shares no factor with 100000, so the whole parts do not repeat within 100000 records.
    // Record 13 gets "2947.13", is deleted and has rate "23". The LL factor keeps the product out
    // of int range limits.
    std::snprintf(price, sizeof price, "%lld.%02d", (i * 7919LL) % 100000, i % 100);
    records.push_back({i % 10 == 3, "R" + std::to_string(i), price, "1.00", rates[i % 8], "2.00"});
  }
  return records;
}

std::string tableOfHugeRecords(int fields) {
  auto putU16 = [](std::string& b, size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
  };
  // This length is stored in 16 bits, so at most 2046 fields fit.
  const size_t headerLength = 32 + 32 * static_cast<size_t>(fields) + 1;
  std::string b(headerLength, '\0');
  b[0] = 0x03;
  b[1] = 126;
  b[2] = 1;
  b[3] = 2;
  putU16(b, 8, static_cast<unsigned>(headerLength));
  // With each field claiming 65535 bytes too, one field and the deletion mark already exceed this
  // record length. The record count stays zero.
  putU16(b, 10, 0xFFFF);
  for (int i = 0; i < fields; ++i) {
    char* d = b.data() + 32 + 32 * i;
    const std::string name = "F" + std::to_string(i);  // at most 10 characters
    std::memcpy(d, name.data(), name.size());
    d[11] = 'C';
    d[16] = char(0xFF);  // length 255 + 256 x 255: the high byte in the decimals byte
    d[17] = char(0xFF);
  }
  b[headerLength - 1] = 0x0D;
  return b + "\x1A";
}

// The records must be those that before was built from, with "1.00" and "2.00" as old prices, as
// manyRecords makes them. A failed ASSERT leaves only this function, so the calling test goes on
// unless it checks for that.
void expectEveryRecordBeforeOrAfter(const std::vector<PriceRecord>& records,
                                    const std::string& before, const std::string& after) {
  ASSERT_EQ(after.size(), before.size());
  // Equal headers also mean equal record counts, which the indexing of stored below relies on.
  ASSERT_EQ(after.substr(0, 32 + 32 * 5 + 2), before.substr(0, 32 + 32 * 5 + 2));
  ASSERT_EQ(after.back(), '\x1a');
  std::vector<StoredRecord> stored = readPriceTable(after);
  for (size_t i = 0; i < records.size(); ++i) {
    const StoredRecord& r = stored[i];
    std::string oldCenam = "      1.00", oldCena2m = "      2.00";
    std::string newCenam = expectedCenam(records[i].cenaPz);
    if (records[i].deleted) {
      ASSERT_EQ(r.fields[2], oldCenam) << i;
      ASSERT_EQ(r.fields[4], oldCena2m) << i;
      continue;
    }
    ASSERT_TRUE(r.fields[2] == oldCenam || r.fields[2] == newCenam) << i << ": " << r.fields[2];
    // The expected value starts from the CENAM actually stored, so a record with only one of its
    // two prices replaced passes too. With CENAM still "1.00" and rate "22", "1.22" is accepted.
    ASSERT_TRUE(r.fields[4] == oldCena2m ||
                r.fields[4] == expectedCena2m(r.fields[2], records[i].podatek0))
        << i << ": " << r.fields[4];
    // 21 skips the deletion mark and the 20-byte name, to check that the source price is
    // unchanged.
    ASSERT_EQ(r.fields[1], before.substr(32 + 32 * 5 + 2 + i * 53 + 21, 10)) << i;
  }
}

}  // namespace przelicz::e2e
