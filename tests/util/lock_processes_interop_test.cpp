// Locks and appends between real processes on real files: four processes appending to one
// shared table at once, and the record, file and append locks of another process as our
// lock commands and their retries meet them. The appended table is read by dbfread and
// python3-dbf (through /usr/bin/python3).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/process.h"
#include "platform/posix/posix_files.h"
#include "runtime/default_error.h"
#include "support/real_files_fixture.h"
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

Value field(const char* name, const char* type, int length, int decimals = 0) {
  return Value::array(
      {Value::text(name), Value::text(type), Value::integer(length), Value::integer(decimals)});
}

// The table SHARED.DBF in a folder of its own, created by a process of ours whose waits take
// real time, as they must while other processes hold locks.
class LockProcessesTest : public RealFilesTest {
 protected:
  LockProcessesTest() : RealFilesTest({.folderPrefix = "przelicz-locks-", .realClock = true}) {
    path = dir + "/SHARED.DBF";
    DBCREATE(proc, Value::text(path),
             Value::array({field("ID", "N", 8), field("WORKER", "N", 2), field("SEQ", "N", 4),
                           field("NAME", "C", 60), field("PRICE", "N", 10, 2)}));
  }

  std::string path;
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
  RecordingHandler handler;
  RealFilesProcess p(/*realClock=*/true);
  Process& proc = p.proc;
  int unexpected = 0;
  handler.script = [&](const ErrorRecord& e) {
    if (e.genCode == 40 && e.canDefault) {
      proc.netErr = true;
    } else {
      ++unexpected;
    }
    return Answer::Default;
  };
  handler.install(proc);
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
    ERRORSYS(proc);
    DBUSEAREA(proc, false, "", path, "T", true, false);
    for (int i = 0; i < 3; ++i) {
      DBAPPEND(proc);
      FIELDPUT(proc, "SEQ", Value::integer(i + 1));
    }
    currentWorkArea(proc)->unlockRequest(0);
  }
  void go(uint32_t n) { currentWorkArea(proc)->moveToRecord(n); }
};

TEST_F(HeldLocksTest, ARecordLockOfAnotherProcessKeepsOutThatRecordAndTheFileLock) {
  Holder other(path, kRecordLockBase + 2, 1);
  go(2);
  EXPECT_FALSE(RLOCK(proc));
  go(3);
  EXPECT_TRUE(RLOCK(proc));
  EXPECT_FALSE(FLOCK(proc));
  EXPECT_FALSE(currentWorkArea(proc)->fileLocked());
  other.release();
  EXPECT_TRUE(FLOCK(proc));
}

TEST_F(HeldLocksTest, TheFileLockOfAnotherProcessKeepsOutRecordLocksAndAppends) {
  Holder other(path, kFileLockOffset, kFileLockLength);
  go(1);
  EXPECT_FALSE(RLOCK(proc));
  // The default handling turns "Append lock failed" into the network-error flag.
  DBAPPEND(proc);
  EXPECT_TRUE(NETERR(proc));
  EXPECT_EQ(currentWorkArea(proc)->recordCount(), 3u);
  EXPECT_EQ(proc.exitCode, 0);
  EXPECT_FALSE(proc.quitRequested);

  // Bounded retries give up (their attempt and wait counts are checked on the fake clock).
  EXPECT_FALSE(FIL_LOCK(proc, Value::integer(-1)).asLogical());
  EXPECT_FALSE(REC_LOCK(proc, Value::floating(0.2, 1)).asLogical());
  EXPECT_FALSE(ADD_REC(proc, Value::floating(0.2, 1)).asLogical());
  EXPECT_TRUE(NETERR(proc));
  EXPECT_EQ(currentWorkArea(proc)->recordCount(), 3u);
}

TEST_F(HeldLocksTest, WithoutALimitTheRetriesWaitUntilTheOtherProcessLetsGo) {
  {
    Holder other(path, kFileLockOffset, kFileLockLength, 1200);
    EXPECT_TRUE(ADD_REC(proc, Value::integer(0)).asLogical());
  }
  EXPECT_FALSE(NETERR(proc));
  EXPECT_EQ(currentWorkArea(proc)->recordNumber(), 4u);
  {
    Holder other(path, kRecordLockBase + 2, 1, 700);
    go(2);
    EXPECT_TRUE(REC_LOCK(proc, Value::integer(0)).asLogical());
  }
  {
    Holder other(path, kRecordLockBase + 1, 1, 700);
    EXPECT_TRUE(FIL_LOCK(proc, Value::integer(0)).asLogical());
  }
  EXPECT_TRUE(currentWorkArea(proc)->fileLocked());
}

// Another program in another language that knows the lock bytes only as numbers: Python's
// fcntl with open-file-description locks. It answers one command per line:
//   probe r|w START LENGTH   "free", or "held r|w START LENGTH" (the lock in the way)
//   take r|w START LENGTH    "taken" or "refused" (never waits)
//   drop START LENGTH        "dropped"
//   size                     the table file's size in bytes
//   close                    "closed": the table file is closed
//   open                     "opened", or "refused" and the error's name (never waits)
constexpr const char* kPeerScript = R"(import errno, fcntl, os, struct, sys
GETLK, SETLK = fcntl.F_OFD_GETLK, fcntl.F_OFD_SETLK
fd = os.open(sys.argv[1], os.O_RDWR)
kinds = {'r': fcntl.F_RDLCK, 'w': fcntl.F_WRLCK}
names = {fcntl.F_RDLCK: 'r', fcntl.F_WRLCK: 'w'}
def flock(kind, start, length):
    return struct.pack('@hhqqi4x', kind, os.SEEK_SET, start, length, 0)
for line in sys.stdin:
    w = line.split()
    if w[0] == 'probe':
        t, _, start, length, _ = struct.unpack('@hhqqi4x', fcntl.fcntl(
            fd, GETLK, flock(kinds[w[1]], int(w[2]), int(w[3]))))
        print('free' if t == fcntl.F_UNLCK else 'held %s %d %d' % (names[t], start, length))
    elif w[0] == 'take':
        try:
            fcntl.fcntl(fd, SETLK, flock(kinds[w[1]], int(w[2]), int(w[3])))
            print('taken')
        except OSError:
            print('refused')
    elif w[0] == 'drop':
        fcntl.fcntl(fd, SETLK, flock(fcntl.F_UNLCK, int(w[1]), int(w[2])))
        print('dropped')
    elif w[0] == 'size':
        print(os.fstat(fd).st_size)
    elif w[0] == 'close':
        os.close(fd)
        print('closed')
    elif w[0] == 'open':
        try:
            fd = os.open(sys.argv[1], os.O_RDWR | os.O_NONBLOCK)
            print('opened')
        except OSError as e:
            print('refused', errno.errorcode[e.errno])
    sys.stdout.flush()
)";

class PeerLocks {
 public:
  PeerLocks(const std::string& dir, const std::string& table) {
    std::ofstream(dir + "/peer.py") << kPeerScript;
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      std::string script = dir + "/peer.py";
      execl("/usr/bin/python3", "python3", script.c_str(), table.c_str(), nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  ~PeerLocks() {
    fclose(to_);
    fclose(from_);
    waitpid(pid_, nullptr, 0);
  }
  std::string ask(const std::string& command) {
    std::fprintf(to_, "%s\n", command.c_str());
    std::fflush(to_);
    char line[128] = {};
    if (!std::fgets(line, sizeof line, from_)) return "(no answer)";
    std::string answer(line);
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

class PeerLocksTest : public HeldLocksTest {
 protected:
  PeerLocks peer{dir, path};
};

TEST_F(PeerLocksTest, OurLocksSitAtTheBytesOtherProgramsKnow) {
  // The share sentinel: read-locked by a shared open, so other shared opens may join.
  EXPECT_EQ(peer.ask("probe w 4000000000 1"), "held r 4000000000 1");
  EXPECT_EQ(peer.ask("probe r 4000000000 1"), "free");
  // A record lock: one byte at 1000000000 + the record number.
  go(2);
  ASSERT_TRUE(RLOCK(proc));
  EXPECT_EQ(peer.ask("probe w 1000000002 1"), "held w 1000000002 1");
  EXPECT_EQ(peer.ask("probe w 1000000001 1"), "free");
  EXPECT_EQ(peer.ask("probe w 1000000003 1"), "free");
  // The file lock: 1000000000 bytes from 1000000001, clear of the header byte.
  ASSERT_TRUE(FLOCK(proc));
  EXPECT_EQ(peer.ask("probe w 1000000001 1"), "held w 1000000001 1000000000");
  EXPECT_EQ(peer.ask("probe w 2000000000 1"), "held w 1000000001 1000000000");
  EXPECT_EQ(peer.ask("probe w 2000000001 1"), "free");
  EXPECT_EQ(peer.ask("probe w 1000000000 1"), "free");
  // The header lock, also the append lock: the byte 1000000000. (Beside the file lock the
  // system would report the two as one range.)
  WorkArea& area = *currentWorkArea(proc);
  area.unlockRequest(0);
  ASSERT_TRUE(area.lockBytes(LockOp::HeaderLock));
  EXPECT_EQ(peer.ask("probe w 1000000000 1"), "held w 1000000000 1");
  area.lockBytes(LockOp::HeaderUnlock);
  EXPECT_EQ(peer.ask("probe w 1000000000 1"), "free");
  // An exclusive open takes, besides the sentinel's write lock, a write lease (the tests run
  // as the table's owner or as root): refused while the peer merely has the file open, and
  // while held, it refuses the peer's open in turn.
  DBCLOSEAREA(proc);
  EXPECT_EQ(peer.ask("probe r 4000000000 1"), "free");
  DBUSEAREA(proc, false, "", path, "T", false, false);
  EXPECT_FALSE(USED(proc));
  EXPECT_TRUE(NETERR(proc));
  EXPECT_EQ(peer.ask("close"), "closed");
  DBUSEAREA(proc, false, "", path, "T", false, false);
  ASSERT_TRUE(USED(proc));
  EXPECT_EQ(peer.ask("open"), "refused EAGAIN");
  DBCLOSEAREA(proc);
  EXPECT_EQ(peer.ask("open"), "opened");
  EXPECT_EQ(peer.ask("probe r 4000000000 1"), "free");
}

TEST_F(PeerLocksTest, TheLocksOtherProgramsTakeAtThoseBytesRefuseOurs) {
  ASSERT_EQ(peer.ask("take w 1000000002 1"), "taken");
  go(2);
  EXPECT_FALSE(RLOCK(proc));
  go(3);
  EXPECT_TRUE(RLOCK(proc));
  EXPECT_FALSE(FLOCK(proc));
  peer.ask("drop 1000000002 1");

  ASSERT_EQ(peer.ask("take w 1000000001 1000000000"), "taken");
  go(1);
  EXPECT_FALSE(RLOCK(proc));
  DBAPPEND(proc);
  EXPECT_TRUE(NETERR(proc));
  peer.ask("drop 1000000001 1000000000");

  // The header lock is waited for: the append writes nothing while the peer holds it, and
  // goes on once it is let go.
  const std::string sizeBefore = peer.ask("size");
  ASSERT_EQ(peer.ask("take w 1000000000 1"), "taken");
  std::atomic<bool> appended{false};
  std::thread append([&] {
    DBAPPEND(proc);
    appended = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(peer.ask("size"), sizeBefore);
  EXPECT_FALSE(appended);
  peer.ask("drop 1000000000 1");
  append.join();
  EXPECT_FALSE(NETERR(proc));
  EXPECT_EQ(currentWorkArea(proc)->recordCount(), 4u);
  DBCLOSEAREA(proc);

  // The share sentinel: a peer's read lock keeps out our exclusive open, its write lock
  // every open.
  ASSERT_EQ(peer.ask("take r 4000000000 1"), "taken");
  DBUSEAREA(proc, false, "", path, "T", false, false);
  EXPECT_FALSE(USED(proc));
  DBUSEAREA(proc, false, "", path, "T", true, false);
  EXPECT_TRUE(USED(proc));
  DBCLOSEAREA(proc);
  peer.ask("drop 4000000000 1");
  ASSERT_EQ(peer.ask("take w 4000000000 1"), "taken");
  DBUSEAREA(proc, false, "", path, "T", true, false);
  EXPECT_FALSE(USED(proc));
  EXPECT_TRUE(NETERR(proc));
}

}  // namespace
}  // namespace przelicz::testing
