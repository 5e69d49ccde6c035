// FIL_LOCK, REC_LOCK and ADD_REC against a lock that another handle holds, on the memory
// platform: attempts are counted as lock requests reaching the file system, waits as the
// fake clock sees them, and the order as the number of attempts made before each wait.
#include "util/lock_retries.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/error_record.h"
#include "core/process.h"
#include "platform/memory/memory_platform.h"
#include "support/process_fixture.h"
#include "table/commands.h"
#include "table/lock_commands.h"
#include "table/work_area.h"
#include "table/work_area_registry.h"

namespace przelicz::testing {
namespace {

enum class Routine { FilLock, RecLock, AddRec };

class LockRetriesTest : public ::testing::Test {
 protected:
  LockRetriesTest() {
    // Header of a table with one field NAME C 4 and two records.
    std::string t(32, '\0');
    t[0] = 0x03;
    t[4] = 2;
    t[8] = 66;
    t[10] = 5;
    std::string d(32, '\0');
    d.replace(0, 4, "NAME");
    d[11] = 'C';
    d[16] = 4;
    mem.files.writeFile("t.dbf", t + d + "\x0d" + std::string(1, '\0') + " aaaa bbbb\x1a");
    handler.script = [this](const ErrorRecord& e) {
      if (e.genCode == 40) proc.netErr = true;
      return Answer::Default;
    };
    handler.install(proc);
    mem.clock.onSleep = [this](uint64_t) {
      int attempts = lockRequests();
      if (waitsAfter.empty() || waitsAfter.back() != attempts) waitsAfter.push_back(attempts);
      if (onWait) onWait(static_cast<int>(waitsAfter.size()));
    };
  }
  void openBoth() {
    tables(proc).select(2);
    DBUSEAREA(proc, false, "", "t", "OTHER", true, false);
    tables(proc).select(1);
    DBUSEAREA(proc, false, "", "t", "OURS", true, false);
    ASSERT_TRUE(USED(proc));
  }
  void otherTakesFileLock() {
    tables(proc).select(2);
    ASSERT_TRUE(FLOCK(proc));
    tables(proc).select(1);
  }
  void otherLetsGo() { tables(proc).at(2)->unlockRequest(0); }

  int requestsPerAttempt(Routine r) const { return r == Routine::AddRec ? 2 : 1; }
  // Lock requests made since start(), in attempts of the routine under test.
  int lockRequests() const {
    return (mem.files.count(FileOp::Lock) - requestsBefore) / requestsPerAttempt(routine);
  }
  bool call(Routine r, const Value& seconds) {
    routine = r;
    requestsBefore = mem.files.count(FileOp::Lock);
    waitsAfter.clear();
    startMs = mem.clock.tickMs();
    switch (r) {
      case Routine::FilLock:
        return FIL_LOCK(proc, seconds).asLogical();
      case Routine::RecLock:
        return REC_LOCK(proc, seconds).asLogical();
      case Routine::AddRec:
        return ADD_REC(proc, seconds).asLogical();
    }
    return false;
  }
  uint64_t elapsedMs() { return mem.clock.tickMs() - startMs; }

  RecordingHandler handler;  // outlives the process
  MemoryPlatform mem;
  Process proc{mem.platform};
  Routine routine = Routine::FilLock;
  int requestsBefore = 0;
  uint64_t startMs = 0;
  std::vector<int> waitsAfter;  // per wait: the attempts made before it
  std::function<void(int)> onWait;
};

TEST_F(LockRetriesTest, RefusedAttemptsAndWaitsFollowEachRoutinesOrder) {
  struct Case {
    Routine routine;
    double seconds;
    int attempts;
    std::vector<int> waitsAfter;
  } cases[] = {
      {Routine::FilLock, 1, 3, {1, 2}},  // attempt, then (wait, attempt) twice
      {Routine::RecLock, 1, 3, {2, 3}},  // attempt, then (attempt, wait) twice
      {Routine::AddRec, 1, 3, {2, 3}},
      {Routine::FilLock, 0.2, 2, {1}},  // one loop turn: 0.2 > 0, then -0.3 is not
      {Routine::RecLock, 0.2, 2, {2}},
      {Routine::AddRec, 0.2, 2, {2}},
      {Routine::FilLock, 2.5, 6, {1, 2, 3, 4, 5}},
      {Routine::FilLock, -1, 1, {}},
      {Routine::RecLock, -1, 1, {}},
      {Routine::AddRec, -1, 1, {}},
  };
  openBoth();
  otherTakesFileLock();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.routine));
    SCOPED_TRACE(c.seconds);
    EXPECT_FALSE(call(c.routine, Value::floating(c.seconds, 1)));
    EXPECT_EQ(lockRequests(), c.attempts);
    EXPECT_EQ(waitsAfter, c.waitsAfter);
    EXPECT_EQ(elapsedMs(), 500 * c.waitsAfter.size()) << "half a second per wait";
  }
  // Every refused append was "Append lock failed" turned into the flag; nothing else.
  EXPECT_EQ(handler.codes(), std::vector<std::string>(6, "40/1024"));
  EXPECT_TRUE(NETERR(proc));
  EXPECT_EQ(tables(proc).at(1)->recordCount(), 2u);
}

TEST_F(LockRetriesTest, AFreeLockIsTakenAtTheFirstAttemptWithoutWaitingForAnyAllowance) {
  openBoth();
  for (Routine r : {Routine::RecLock, Routine::AddRec, Routine::FilLock}) {
    for (double seconds : {1.0, 0.0, -3.0}) {
      EXPECT_TRUE(call(r, Value::floating(seconds, 1)));
      EXPECT_EQ(elapsedMs(), 0u);
      EXPECT_TRUE(waitsAfter.empty());
    }
  }
  // ADD_REC leaves the new blank record current and locked: three appends made 3, 4, 5.
  WorkArea* ours = tables(proc).at(1);
  EXPECT_EQ(ours->recordNumber(), 5u);
  EXPECT_TRUE(ours->fileLocked());
  // An allowance that is not a number is never looked at when the first attempt succeeds.
  EXPECT_TRUE(call(Routine::RecLock, Value::text("x")));
  EXPECT_TRUE(handler.codes().empty());
}

TEST_F(LockRetriesTest, WithoutALimitTheRoutinesWaitUntilTheLockIsFree) {
  openBoth();
  for (Routine r : {Routine::FilLock, Routine::RecLock, Routine::AddRec}) {
    SCOPED_TRACE(static_cast<int>(r));
    otherTakesFileLock();
    onWait = [this](int waits) {
      if (waits == 40) otherLetsGo();
    };
    EXPECT_TRUE(call(r, Value::integer(0)));
    EXPECT_EQ(waitsAfter.size(), 40u);
    tables(proc).at(1)->unlockRequest(0);
  }
}

TEST_F(LockRetriesTest, AnAllowanceThatIsNotANumberIsAnArgumentErrorAfterARefusal) {
  openBoth();
  otherTakesFileLock();
  EXPECT_FALSE(call(Routine::RecLock, Value::text("5")));
  EXPECT_EQ(handler.codes(), std::vector<std::string>{"1/1071"});
  EXPECT_EQ(lockRequests(), 1);
}

}  // namespace
}  // namespace przelicz::testing
