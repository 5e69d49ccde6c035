// The termination signal of POSIX (SIGTERM) ends a run in order. Windows has no such
// request: a program there is ended by force or not at all.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "e2e_support.h"

namespace przelicz::e2e {
namespace {

TEST(RunE2eTest, TerminationSignalEndsTheRunInOrder) {
  std::vector<PriceRecord> records = manyRecords(400000);
  std::string before = priceTableBytes(records);
  TempDir dir;
  // The signal has to come while the run is under way: a run that ended first is tried again
  // with less time before the signal, one that was still starting (its handler not yet in
  // place, as in a slow sanitizer build) with more.
  int delayUs = 60000;
  for (int attempt = 0; attempt < 8; ++attempt) {
    writeFile(dir.file("AS.DBF"), before);
    auto run = startPrzelicz(dir.path());
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    ::kill(static_cast<pid_t>(run->id()), SIGTERM);
    const int code = run->wait();
    if (code == 0) {
      delayUs /= 2;
      continue;
    }
    if (code == 256 + SIGTERM) {
      EXPECT_EQ(readFile(dir.file("AS.DBF")), before) << "ended by the signal's default action";
      delayUs *= 2;
      continue;
    }
    EXPECT_EQ(code, 128 + SIGTERM);
    expectEveryRecordBeforeOrAfter(records, before, readFile(dir.file("AS.DBF")));
    return;
  }
  GTEST_SKIP() << "the signal never came while the run was under way";
}

}  // namespace
}  // namespace przelicz::e2e
