// The whole run of przelicz on generated AS.DBF tables, next to (a) the I/O floor: reading
// and rewriting the file in 64 KiB blocks twice, the second time with fsync, and (b) the
// same two passes in C with shapelib. Runs are interleaved; medians of several runs; peak
// resident memory of przelicz.
//
//   przelicz_run_bench [RUNS] [--10m]
//
// RUNS (default 5) runs of each at 100,000 and 1,000,000 records; --10m adds 10,000,000
// records (630 MB, twice on disk while it runs), without shapelib there (minutes per run), to
// show that time grows linearly and peak memory stays flat.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/as_table_generator.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Measure {
  double seconds;
  long maxRssKB;
};

Measure runProgram(const std::string& dir, const std::vector<std::string>& argv) {
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(devNull, 1);
    setsid();  // no terminal: the run as a scheduled job does it
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  double s = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    std::exit(1);
  }
  return {s, usage.ru_maxrss};
}

// Reads and rewrites the file in 64 KiB blocks, twice, the second time with fsync.
double ioFloor(const std::string& path) {
  auto start = Clock::now();
  std::vector<char> block(65536);
  for (int pass = 0; pass < 2; ++pass) {
    int fd = open(path.c_str(), O_RDWR);
    off_t at = 0;
    ssize_t n;
    while ((n = pread(fd, block.data(), block.size(), at)) > 0) {
      if (pwrite(fd, block.data(), static_cast<size_t>(n), at) != n) std::exit(1);
      at += n;
    }
    if (pass == 1) fsync(fd);
    close(fd);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Figures {
  uint32_t records;
  long maxRssKB;
};

Figures measure(uint32_t records, int runs, bool withPeer) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("przelicz-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string table = (dir / "AS.DBF").string();
  const std::string pristine = (dir / "pristine.dbf").string();
  przelicz::bench::writeAsTable(pristine, {.records = records});
  std::vector<double> ours, floor, peer;
  long rss = 0;
  for (int i = 0; i < runs; ++i) {
    fs::copy_file(pristine, table, fs::copy_options::overwrite_existing);
    Measure m = runProgram(dir.string(), {PRZELICZ_BINARY});
    ours.push_back(m.seconds);
    rss = std::max(rss, m.maxRssKB);
    fs::copy_file(pristine, table, fs::copy_options::overwrite_existing);
    floor.push_back(ioFloor(table));
    if (withPeer) {
      fs::copy_file(pristine, table, fs::copy_options::overwrite_existing);
      peer.push_back(runProgram(dir.string(), {SHAPELIB_PASSES, table}).seconds);
    }
  }
  fs::remove_all(dir);
  double o = median(ours), f = median(floor);
  std::printf("%9u records (%6.1f MB): przelicz %7.3f s  floor %7.3f s  ", records,
              (194.0 + 63.0 * records) / 1e6, o, f);
  if (withPeer) {
    std::printf("shapelib %7.3f s  ", median(peer));
  } else {
    std::printf("shapelib    -      ");
  }
  std::printf("przelicz/floor %5.2f  ", o / f);
  if (withPeer) {
    std::printf("shapelib/przelicz %5.1f  ", median(peer) / o);
  }
  std::printf("peak RSS %ld KB  %.0f ns/record\n", rss, o * 1e9 / records);
  std::fflush(stdout);
  return {records, rss};
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  bool tenMillion = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--10m") {
      tenMillion = true;
    } else {
      runs = std::atoi(argv[i]);
    }
  }
  if (runs < 1) runs = 1;
  std::printf("medians of %d interleaved runs\n", runs);
  std::vector<Figures> all;
  all.push_back(measure(100000, runs, true));
  all.push_back(measure(1000000, runs, true));
  if (tenMillion) all.push_back(measure(10000000, runs, false));
  long least = all.front().maxRssKB, most = least;
  for (const Figures& f : all) {
    least = std::min(least, f.maxRssKB);
    most = std::max(most, f.maxRssKB);
  }
  std::printf("peak RSS from %u to %u records: %ld to %ld KB\n", all.front().records,
              all.back().records, least, most);
  return 0;
}
