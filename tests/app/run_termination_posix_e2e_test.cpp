// The termination signal of POSIX (SIGTERM) ends a run in order. Windows has no such
// request: a program there is ended by force or not at all.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "e2e_support.h"

namespace przelicz::e2e {
namespace {

TEST(RunE2eTest, TerminationSignalEndsTheRunInOrder) {
  std::vector<PriceRecord> records = manyRecords(400000);
  std::string before = priceTableBytes(records);
  for (int sig : {SIGTERM, SIGHUP}) {
    const std::string name = sig == SIGTERM ? "SIGTERM" : "SIGHUP";
    SCOPED_TRACE(name);
    TempDir dir;
    // The signal has to come while the run is under way: a run that ended first is tried
    // again with less time before the signal, one that was still starting (its handler not
    // yet in place, as in a slow sanitizer build) with more.
    int delayUs = 60000;
    bool underWay = false;
    for (int attempt = 0; attempt < 8 && !underWay; ++attempt) {
      writeFile(dir.file("AS.DBF"), before);
      auto run = startPrzelicz(dir.path());
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
      ::kill(static_cast<pid_t>(run->id()), sig);
      std::string out, err;
      run->collectOutput(60000, out, err);
      const int code = run->wait();
      if (code == 0) {
        delayUs /= 2;
        continue;
      }
      if (code == 256 + sig) {
        EXPECT_EQ(readFile(dir.file("AS.DBF")), before) << "ended by the signal's default action";
        delayUs *= 2;
        continue;
      }
      underWay = true;
      EXPECT_EQ(code, 128 + sig);
      expectEveryRecordBeforeOrAfter(records, before, readFile(dir.file("AS.DBF")));
      // One line says where the run stopped and that another run finishes the work.
      EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
      const std::string start = "Ended by " + name + " ";
      EXPECT_EQ(err.rfind(start, 0), 0u) << err;
      const bool inPass = err.find(" in pass ") != std::string::npos;
      if (inPass) {
        EXPECT_NE(err.find(" records; a new run completes the work (the new prices depend only "
                           "on CENA_PZ and PODATEK0)\n"),
                  std::string::npos)
            << err;
      } else {
        EXPECT_EQ(err, start + "before the recalculation; the table was not changed\n");
      }
    }
    if (!underWay) {
      std::cout << "[ SKIPPED  ] " << name << " never came while the run was under way\n";
      continue;
    }
    // The new run puts everything right, as a run on the untouched table does.
    RunResult again = runPrzelicz(dir.path());
    ASSERT_EQ(again.exitCode, 0) << again.err;
    TempDir fresh;
    writeFile(fresh.file("AS.DBF"), before);
    ASSERT_EQ(runPrzelicz(fresh.path()).exitCode, 0);
    EXPECT_EQ(readFile(dir.file("AS.DBF")), readFile(fresh.file("AS.DBF")));
  }
}

// How far a pass got is counted in records recalculated: the count in the line is that of
// the records whose CENAM (pass 1) or CENA2M (pass 2) is new.
TEST(RunE2eTest, TerminationLineCountsTheRecordsOfItsPass) {
  std::vector<PriceRecord> records = manyRecords(400000);
  const std::string before = priceTableBytes(records);
  TempDir dir;
  int delayUs = 60000;
  for (int attempt = 0; attempt < 8; ++attempt) {
    writeFile(dir.file("AS.DBF"), before);
    auto run = startPrzelicz(dir.path());
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    ::kill(static_cast<pid_t>(run->id()), SIGTERM);
    std::string out, err;
    run->collectOutput(60000, out, err);
    const int code = run->wait();
    int pass = 0;
    long long done = -1;
    if (code != 128 + SIGTERM ||
        std::sscanf(err.c_str(), "Ended by SIGTERM in pass %d of 2 (%*[A-Z0-9]) after %lld", &pass,
                    &done) != 2) {
      delayUs = code == 0 ? delayUs / 2 : delayUs * 2;
      continue;
    }
    // The passes go through the visible records in order: the first `done` of them are
    // new in the pass's field, the next one is not yet.
    const std::vector<StoredRecord> stored = readPriceTable(readFile(dir.file("AS.DBF")));
    const int field = pass == 1 ? 2 : 4;
    long long visible = 0;
    for (size_t i = 0; i < stored.size() && visible <= done; ++i) {
      if (records[i].deleted) continue;
      const std::string cenam = expectedCenam(records[i].cenaPz);
      const std::string fresh = pass == 1 ? cenam : expectedCena2m(cenam, records[i].podatek0);
      if (visible < done) {
        ASSERT_EQ(stored[i].fields[field], fresh) << "record " << i + 1 << "\n" << err;
      } else {
        EXPECT_EQ(stored[i].fields[field], pass == 1 ? "      1.00" : "      2.00")
            << "record " << i + 1 << "\n"
            << err;
      }
      ++visible;
    }
    return;
  }
  GTEST_SKIP() << "the signal never came while a pass was under way";
}

}  // namespace
}  // namespace przelicz::e2e
