// make_as_table PATH [RECORDS [DELETED_SHARE [SEED]]]: writes a price table for benchmarks
// and end-to-end tests (see as_table_generator.h).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/as_table_generator.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH [RECORDS [DELETED_SHARE [SEED]]]\n", argv[0]);
    return 2;
  }
  przelicz::bench::AsTableOptions options;
  if (argc > 2) options.records = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  if (argc > 3) options.deletedShare = std::strtod(argv[3], nullptr);
  if (argc > 4) options.seed = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
  if (!przelicz::bench::writeAsTable(argv[1], options)) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
