// One DBEVAL pass over a price table of 1,000,000 records (about 10% deleted) that reads
// CENA_PZ, computes ROUND(1.1 * CENA_PZ, 2) and assigns CENAM, against the floor of reading
// and rewriting the same file in 64 KiB blocks, measured side by side in one run.
//
//   table_pass_bench [RECORDS [RUNS]]
//
// Prints the medians of RUNS runs of each and their ratio. The file is put back before each
// run (outside the timing), so every pass really changes every visible record.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/as_table_generator.h"
#include "core/error_record.h"
#include "core/process.h"
#include "platform/memory/memory_platform.h"
#include "platform/posix/posix_files.h"
#include "table/commands.h"
#include "table/field_access.h"
#include "table/traversal_loop.h"
#include "tests/support/price_formulas.h"
#include "value/arithmetic.h"

using namespace przelicz;
using Steady = std::chrono::steady_clock;

namespace {

double secondsSince(Steady::time_point since) {
  return std::chrono::duration<double>(Steady::now() - since).count();
}

// Takes its own copy, so the caller's samples keep their run order. An even count gives the upper
// of the two middle values: 1, 2, 3, 4 yields v[2] = 3. Needs at least one sample.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Opens without O_CREAT, so the file must exist already; main writes it once before the first
// call. A short write counts as a failure and ends the program.
void restore(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror(path.c_str());
    std::exit(1);
  }
  ::close(fd);
}

// Reads and rewrites the file in 64 KiB blocks.
double blockFloor(const std::string& path) {
  std::vector<char> block(64 * 1024);
  auto start = Steady::now();
  int fd = ::open(path.c_str(), O_RDWR);
  off_t offset = 0;
  for (;;) {
    ssize_t n = ::pread(fd, block.data(), block.size(), offset);
    if (n <= 0) break;
    // Writes n bytes, not the block size, so the last partial block leaves the file's length
    // alone: 150,000 bytes go as 65,536, 65,536 and 18,928.
    if (::pwrite(fd, block.data(), n, offset) != n) std::exit(1);
    offset += n;
  }
  ::close(fd);
  return secondsSince(start);
}

struct PassTimes {
  double pass, close;
};

// The same traversal with more work per record at each step, so the differences between the times
// show what computing and storing add.
enum class Work { TraverseOnly, ComputeOnly, Full };

// Opens the table in a fresh Process each time, so no work area carries over between runs. Set-up
// and opening stay outside both clocks.
PassTimes recalculationPass(const std::string& dir, Work work = Work::Full) {
  MemoryPlatform mem;
  // Real files under an otherwise in-memory platform: the table's reads and writes reach the file
  // system.
  PosixFileSystem files;
  Platform platform{files, mem.console, mem.clock, mem.system};
  Process proc{platform};
  proc.settings.defaultDir = dir;
  proc.settings.deleted = true;
  // Ends the program on a run-time error, so a failed pass never yields a time.
  ERRORBLOCK(proc, Value::block([](std::span<const Value> args) {
               std::fprintf(stderr, "error %d/%d\n", args[0].asObject()->genCode,
                            args[0].asObject()->subCode);
               std::exit(1);
               return Value();
             }));
  DBUSEAREA(proc, Value::logical(false), Value(), Value::text("as"), Value::text("as"),
            Value::logical(false), Value::logical(false));
  if (NETERR(proc) || !USED(proc)) std::exit(1);
  // Looked up once before the clock starts; the record loop then goes by position, not by name.
  int cenaPz = FIELDPOS(proc, "CENA_PZ"), cenam = FIELDPOS(proc, "CENAM");
  const PriceLiterals k;
  auto start = Steady::now();
  double sink = 0;
  switch (work) {
    case Work::TraverseOnly:
      DBEVAL(proc, [] {});
      break;
    case Work::ComputeOnly:
      DBEVAL(proc, [&] { sink += cenamFormula(proc, k, FIELDGET(proc, cenaPz)).asDouble(); });
      break;
    case Work::Full:
      DBEVAL(proc, [&] { FIELDPUT(proc, cenam, cenamFormula(proc, k, FIELDGET(proc, cenaPz))); });
      break;
  }
  // Gives the sum a use, so the compiler cannot drop the ComputeOnly work as dead.
  if (sink == -1) std::puts("");
  double pass = secondsSince(start);
  start = Steady::now();
  DBCLOSEAREA(proc);
  return {pass, secondsSince(start)};
}

}  // namespace

int main(int argc, char** argv) {
  bench::AsTableOptions options;
  if (argc > 1) options.records = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  std::string dir = (std::filesystem::temp_directory_path() / "przelicz-table-bench").string();
  std::filesystem::create_directories(dir);
  std::string path = dir + "/AS.DBF";
  std::string original = bench::makeAsTable(options);
  if (!bench::writeAsTable(path, options)) return 1;

  std::vector<double> floors, passes, closes, traversals, computes;
  for (int run = 0; run < runs; ++run) {
    restore(path, original);
    floors.push_back(blockFloor(path));
    // Gives the pass the same freshly written file that the floor started from.
    restore(path, original);
    PassTimes t = recalculationPass(dir);
    passes.push_back(t.pass);
    closes.push_back(t.close);
    // No restore before these two: their blocks read fields at most and assign none.
    traversals.push_back(recalculationPass(dir, Work::TraverseOnly).pass);
    computes.push_back(recalculationPass(dir, Work::ComputeOnly).pass);
  }
  double floor = median(floors), pass = median(passes);
  std::printf("records: %u (%.1f MB), runs: %d, medians:\n", options.records, original.size() / 1e6,
              runs);
  std::printf("  read+rewrite in 64 KiB blocks: %8.1f ms\n", floor * 1e3);
  // Divides by all records, deleted ones included: 0.2 s over 1,000,000 gives 200 ns.
  std::printf("  DBEVAL pass (CENAM = ROUND(1.1 * CENA_PZ, 2)): %8.1f ms  (%.0f ns/record)\n",
              pass * 1e3, pass * 1e9 / options.records);
  std::printf("  of which: traversal alone %.1f ms, traversal + read + compute %.1f ms\n",
              median(traversals) * 1e3, median(computes) * 1e3);
  std::printf("  DBCLOSEAREA (incl. flush to disk):   %8.1f ms\n", median(closes) * 1e3);
  // The closing time stays out of this ratio; it has its own line above.
  std::printf("  ratio pass / floor: %.2f (goal: at most 4)\n", pass / floor);
  std::filesystem::remove_all(dir);
  return 0;
}
