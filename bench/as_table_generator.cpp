/*
 * Builds a DBF table in memory and writes it to disk in one piece. makeAsTable lays down the
 * header, the five field descriptors, the fixed-length records and the end mark, and writeAsTable
 * saves them. The descriptors, the record format and the length constants describe one layout and
 * must change together.
 */
#include "bench/as_table_generator.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace przelicz::bench {

namespace {

void descriptor(std::string& out, const char* name, char type, int length, int decimals) {
  char d[32] = {};
  // At most 10 characters are copied into the zeroed array, so the name stays zero-terminated.
  std::strncpy(d, name, 10);
  d[11] = type;
  d[16] = static_cast<char>(length);
  d[17] = static_cast<char>(decimals);
  out.append(d, 32);
}

}  // namespace

std::string makeAsTable(const AsTableOptions& options) {
  std::string out(32, '\0');
  out[0] = 0x03;
  out[1] = 124;  // 2024-01-15
  out[2] = 1;
  out[3] = 15;
  // The record count goes lowest byte first: 1000 (0x3E8) is stored as E8 03 00 00.
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>(options.records >> (8 * i));
  out[8] = static_cast<char>(kAsHeaderLength & 0xFF);
  out[9] = static_cast<char>(kAsHeaderLength >> 8);
  out[10] = static_cast<char>(kAsRecordLength);
  descriptor(out, "NAZWA", 'C', 30, 0);
  descriptor(out, "CENA_PZ", 'N', 10, 2);
  descriptor(out, "CENAM", 'N', 10, 2);
  descriptor(out, "PODATEK0", 'C', 2, 0);
  descriptor(out, "CENA2M", 'N', 10, 2);
  out += '\x0D';
  out += '\0';

  static const char* kRates[] = {"22", "7 ", "0 ", "3 ", "5 ", "8 ", "23", "zw"};
  std::mt19937 random(options.seed);
  std::uniform_int_distribution<int> cents(1, 200000);
  std::uniform_real_distribution<double> share(0.0, 1.0);
  out.reserve(out.size() + size_t{options.records} * kAsRecordLength + 1);
  // The extra byte holds snprintf's terminating zero, which is not appended to the table.
  char record[kAsRecordLength + 1];
  for (uint32_t n = 1; n <= options.records; ++n) {
    int price = cents(random);
    bool deleted = share(random) < options.deletedShare;
    // The widths must add up to the record length: 1 + 6 + 24 + 10 + 10 + 2 + 10 = 63.
    std::snprintf(record, sizeof record, "%cTOWAR %-24u%10.2f%10.2f%s%10.2f", deleted ? '*' : ' ',
                  n, price / 100.0, 0.0, kRates[random() % 8], 0.0);
    out.append(record, kAsRecordLength);
  }
  out += '\x1A';
  return out;
}

bool writeAsTable(const std::string& path, const AsTableOptions& options) {
  std::string bytes = makeAsTable(options);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; its own result counts
  // because buffered bytes may only be written then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace przelicz::bench
