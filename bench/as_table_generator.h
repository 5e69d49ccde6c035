// Large price tables for benchmarks and end-to-end tests: AS.DBF with the four fields of the
// run and a name, a share of the records deleted, written byte by byte (not through the
// table layer, so that it can check the layer).
#pragma once

#include <cstdint>
#include <string>

namespace przelicz::bench {

struct AsTableOptions {
  uint32_t records = 1000000;
  double deletedShare = 0.10;  // about this share of the records is marked deleted
  uint32_t seed = 1;           // the same seed gives the same file
};

// The fields, in order: NAZWA C(30), CENA_PZ N(10,2), CENAM N(10,2), PODATEK0 C(2),
// CENA2M N(10,2). Header length 194, record length 63.
inline constexpr uint32_t kAsHeaderLength = 32 + 32 * 5 + 2;
inline constexpr uint32_t kAsRecordLength = 1 + 30 + 10 + 10 + 2 + 10;

// The bytes of such a table (header, records, end-of-file mark).
std::string makeAsTable(const AsTableOptions& options);

// Writes it to `path`; false when the file cannot be written.
bool writeAsTable(const std::string& path, const AsTableOptions& options);

}  // namespace przelicz::bench
