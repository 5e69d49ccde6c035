// Locks and appends between real processes on real files: four processes appending to one
// shared table at once, and the record, file and append locks of another process as our
// lock commands and their retries meet them. The appended table is read by dbfread and
// python3-dbf (through /usr/bin/python3).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/memory/memory_console.h"
#include "platform/memory/memory_system.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_files.h"
#include "runtime/core/process.h"
#include "runtime/default_error.h"
#include "support/shell_commands.h"
#include "support/temp_folder.h"
#include "table/commands.h"
#include "table/create_commands.h"
#include "table/field_access.h"
#include "table/lock_commands.h"
#include "table/table_locks.h"
#include "table/work_area.h"
#include "util/lock_retries.h"

namespace przelicz::testing {
namespace {

// A process of ours on the real files and the real clock; the console is the memory one,
// since no key is ever pressed here.
struct RealProcess {
  PosixFileSystem files;
  PosixClock clock;
  MemoryConsole console;
  MemorySystem system;
  Platform platform{files, console, clock, system};
  Process proc{platform};
};

Value field(const char* name, const char* type, int length, int decimals = 0) {
  return Value::array(
      {Value::text(name), Value::text(type), Value::integer(length), Value::integer(decimals)});
}

class LockProcessesTest : public ::testing::Test {
 protected:
  LockProcessesTest() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "przelicz-locks-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    path = dir + "/SHARED.DBF";
    RealProcess p;
    DBCREATE(p.proc, Value::text(path),
             Value::array({field("ID", "N", 8), field("WORKER", "N", 2), field("SEQ", "N", 4),
                           field("NAME", "C", 60), field("PRICE", "N", 10, 2)}));
  }
  ~LockProcessesTest() override { std::filesystem::remove_all(dir); }

  std::string dir, path;
};

// The text every appended record carries in NAME: long enough to cross page boundaries
// often, and different for every record.
std::string nameFor(int worker, int seq) {
  char part[16];
  std::snprintf(part, sizeof part, "w%d-%04d;", worker, seq);
  std::string name;
  while (name.size() < 60) name += part;
  return name.substr(0, 60);
}

// One appending process: waits for the start signal, then appends `count` records with
// ADD_REC and fills them under the record lock the append leaves. Ends with exit code 0
// when every append succeeded and nothing unexpected was raised.
[[noreturn]] void appendWorker(const std::string& path, int worker, int count, int startFd) {
  RealProcess p;
  Process& proc = p.proc;
  int unexpected = 0;
  ERRORBLOCK(proc, Value::block([&](std::span<const Value> args) {
               const ErrorRecord& e = *args[0].asObject();
               if (e.genCode == 40 && e.canDefault) {
                 proc.netErr = true;
               } else {
                 ++unexpected;
               }
               return Value::logical(false);
             }));
  char go;
  if (read(startFd, &go, 1) != 1) _exit(3);
  DBUSEAREA(proc, false, "", path, "T", true, false);
  if (!USED(proc)) _exit(4);
  for (int seq = 1; seq <= count; ++seq) {
    if (!ADD_REC(proc, Value::integer(30)).asLogical()) _exit(5);
    FIELDPUT(proc, "ID", Value::integer(worker * 1000 + seq));
    FIELDPUT(proc, "WORKER", Value::integer(worker));
    FIELDPUT(proc, "SEQ", Value::integer(seq));
    FIELDPUT(proc, "NAME", Value::text(nameFor(worker, seq)));
    FIELDPUT(proc, "PRICE", Value::floating(seq + worker / 100.0, 2));
  }
  DBCLOSEAREA(proc);
  _exit(unexpected == 0 ? 0 : 6);
}

TEST_F(LockProcessesTest, FourProcessesAppendingAtOnceLoseAndTearNothing) {
  constexpr int kWorkers = 4, kEach = 500;
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int w = 1; w <= kWorkers; ++w) {
    pid_t child = fork();
    if (child == 0) {
      close(start[1]);
      appendWorker(path, w, kEach, start[0]);
    }
    children.push_back(child);
  }
  close(start[0]);
  // All start together: closing the pipe wakes every reader at once.
  char go[kWorkers] = {};
  ASSERT_EQ(write(start[1], go, kWorkers), kWorkers);
  close(start[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "worker status " << status;
  }

  std::string bytes = readWholeFile(path);
  const size_t header = 32 + 5 * 32 + 2, record = 1 + 8 + 2 + 4 + 60 + 10;
  EXPECT_EQ(bytes.size(), header + kWorkers * kEach * record) << "no end-of-file mark when shared";
  uint32_t count = static_cast<uint8_t>(bytes[4]) | static_cast<uint8_t>(bytes[5]) << 8 |
                   static_cast<uint8_t>(bytes[6]) << 16 | static_cast<uint8_t>(bytes[7]) << 24;
  EXPECT_EQ(count, uint32_t{kWorkers * kEach});

  std::ofstream(dir + "/check.py") << R"(import dbfread, dbf
def expected_name(w, s):
    part = 'w%d-%04d;' % (w, s)
    return (part * 10)[:60]
seen = set()
for r in dbfread.DBF('SHARED.DBF'):
    w, s = r['WORKER'], r['SEQ']
    assert r['ID'] == w * 1000 + s, r
    assert r['NAME'] == expected_name(w, s), r
    assert abs(r['PRICE'] - (s + w / 100.0)) < 1e-9, r
    seen.add((w, s))
assert seen == {(w, s) for w in range(1, 5) for s in range(1, 501)}, len(seen)
t = dbf.Table('SHARED.DBF')
t.open()
assert len(t) == 2000, len(t)
for r in t:
    assert r.id == r.worker * 1000 + r.seq
    assert r.name.strip() == expected_name(r.worker, r.seq)
t.close()
print('ok', len(seen))
)";
  EXPECT_EQ(checkedShellOutput("cd " + dir + " && /usr/bin/python3 check.py 2>&1"), "ok 2000\n");
}

// Another program holding a byte range of the table file (the lock contract) until
// release(), or until `holdMs` milliseconds passed when that is not 0.
class Holder {
 public:
  Holder(const std::string& path, uint64_t offset, uint64_t length, int holdMs = 0) {
    int ready[2], done[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(done), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(done[1]);
      PosixFileSystem fs;
      auto opened = fs.open(path, FileAccess::ReadWrite, FileShare::Shared);
      char ok = opened.file && opened.file->lock(offset, length, LockKind::Exclusive,
                                                 LockWait::FailAtOnce) == kOsOk
                    ? '1'
                    : '0';
      (void)!write(ready[1], &ok, 1);
      if (holdMs > 0) {
        usleep(holdMs * 1000);
        _exit(0);
      }
      char c;
      (void)!read(done[0], &c, 1);
      _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    release_ = done[1];
    char ok = '0';
    EXPECT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    EXPECT_EQ(ok, '1') << "the holder could not take its lock";
  }
  ~Holder() { release(); }
  void release() {
    if (pid_ <= 0) return;
    close(release_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

class HeldLocksTest : public LockProcessesTest {
 protected:
  HeldLocksTest() {
    ERRORSYS(p.proc);
    DBUSEAREA(p.proc, false, "", path, "T", true, false);
    for (int i = 0; i < 3; ++i) {
      DBAPPEND(p.proc);
      FIELDPUT(p.proc, "SEQ", Value::integer(i + 1));
    }
    currentWorkArea(p.proc)->unlockRequest(0);
  }
  void go(uint32_t n) { currentWorkArea(p.proc)->moveToRecord(n); }
  RealProcess p;
};

TEST_F(HeldLocksTest, ARecordLockOfAnotherProcessKeepsOutThatRecordAndTheFileLock) {
  Holder other(path, kRecordLockBase + 2, 1);
  go(2);
  EXPECT_FALSE(RLOCK(p.proc));
  go(3);
  EXPECT_TRUE(RLOCK(p.proc));
  EXPECT_FALSE(FLOCK(p.proc));
  EXPECT_FALSE(currentWorkArea(p.proc)->fileLocked());
  other.release();
  EXPECT_TRUE(FLOCK(p.proc));
}

TEST_F(HeldLocksTest, TheFileLockOfAnotherProcessKeepsOutRecordLocksAndAppends) {
  Holder other(path, kFileLockOffset, kFileLockLength);
  go(1);
  EXPECT_FALSE(RLOCK(p.proc));
  // The default handling turns "Append lock failed" into the network-error flag.
  DBAPPEND(p.proc);
  EXPECT_TRUE(NETERR(p.proc));
  EXPECT_EQ(currentWorkArea(p.proc)->recordCount(), 3u);
  EXPECT_EQ(p.proc.exitCode, 0);
  EXPECT_FALSE(p.proc.quitRequested);

  // Bounded retries give up (their attempt and wait counts are checked on the fake clock).
  EXPECT_FALSE(FIL_LOCK(p.proc, Value::integer(-1)).asLogical());
  EXPECT_FALSE(REC_LOCK(p.proc, Value::floating(0.2, 1)).asLogical());
  EXPECT_FALSE(ADD_REC(p.proc, Value::floating(0.2, 1)).asLogical());
  EXPECT_TRUE(NETERR(p.proc));
  EXPECT_EQ(currentWorkArea(p.proc)->recordCount(), 3u);
}

TEST_F(HeldLocksTest, WithoutALimitTheRetriesWaitUntilTheOtherProcessLetsGo) {
  {
    Holder other(path, kFileLockOffset, kFileLockLength, 1200);
    EXPECT_TRUE(ADD_REC(p.proc, Value::integer(0)).asLogical());
  }
  EXPECT_FALSE(NETERR(p.proc));
  EXPECT_EQ(currentWorkArea(p.proc)->recordNumber(), 4u);
  {
    Holder other(path, kRecordLockBase + 2, 1, 700);
    go(2);
    EXPECT_TRUE(REC_LOCK(p.proc, Value::integer(0)).asLogical());
  }
  {
    Holder other(path, kRecordLockBase + 1, 1, 700);
    EXPECT_TRUE(FIL_LOCK(p.proc, Value::integer(0)).asLogical());
  }
  EXPECT_TRUE(currentWorkArea(p.proc)->fileLocked());
}

}  // namespace
}  // namespace przelicz::testing
