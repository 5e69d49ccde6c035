// The exclusive open on Linux keeps out every other program, also one that knows nothing of
// the sentinel lock: the job takes a write lease, refused while anybody has the table open
// and making a later opener wait until the job has closed the table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "e2e_support.h"

namespace przelicz::e2e {
namespace {

const char* const kPython = "/usr/bin/python3";

bool havePython() { return ::access(kPython, X_OK) == 0; }

// A python program in `dir` that runs `holding` (which prints "ready" once it has the table),
// then waits for its standard input to end and runs `after`.
testing::ChildProcess startPython(const std::string& dir, const std::string& holding,
                                  const std::string& after = "") {
  std::string script =
      "import sys\n" + holding + "print('ready', flush=True)\nsys.stdin.read()\n" + after;
  return testing::ChildProcess({.argv = {kPython, "-c", script}, .dir = dir, .inputPipe = true});
}

TEST(RunExclusiveLeaseE2eTest, AProgramWithoutLocksHoldingTheTableKeepsTheJobOut) {
  if (!havePython()) GTEST_SKIP() << "needs " << kPython;
  const std::vector<PriceRecord> records = {{false, "Kawa", "12.35", "", "22", ""},
                                            {false, "Herbata", "3.10", "", "7", ""}};
  const std::string before = priceTableBytes(records);

  // A plain open, no lock at all.
  {
    TempDir dir;
    writeFile(dir.file("AS.DBF"), before);
    testing::ChildProcess holder = startPython(dir.path(), "f = open('AS.DBF', 'rb')\n");
    ASSERT_EQ(holder.readLine(), "ready");
    RunResult run = runPrzelicz(dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "NIE ktos pracuje\n");
    EXPECT_EQ(readFile(dir.file("AS.DBF")), before);
    holder.closeInput();
    EXPECT_EQ(holder.wait(), 0);
  }

  // Another DBF library holding the table for writing, and writing after the job's attempt:
  // its write is the last word, and nothing of the job's is lost or put back.
  {
    TempDir dir;
    writeFile(dir.file("AS.DBF"), before);
    testing::ChildProcess holder = startPython(dir.path(),
                                               "import dbf\n"
                                               "t = dbf.Table('AS.DBF')\n"
                                               "t.open(dbf.READ_WRITE)\n",
                                               "with t[0] as r:\n"
                                               "    r.cenam = 99.99\n"
                                               "t.close()\n");
    ASSERT_EQ(holder.readLine(), "ready");
    RunResult run = runPrzelicz(dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "NIE ktos pracuje\n");
    holder.closeInput();
    EXPECT_EQ(holder.wait(), 0);
    std::vector<StoredRecord> stored = readPriceTable(readFile(dir.file("AS.DBF")));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].fields[2], "     99.99");
    EXPECT_EQ(stored[1].fields[2], std::string(10, ' ')) << "the job wrote while refused";

    // Once the other program is gone the job does its work.
    run = runPrzelicz(dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    stored = readPriceTable(readFile(dir.file("AS.DBF")));
    EXPECT_EQ(stored[1].fields[2], expectedCenam("3.10"));
  }
}

// A program that opens the table while the job rewrites it gets it only when the job has
// closed it, finished; and the lease-break signal the kernel sends the job does not end it.
TEST(RunExclusiveLeaseE2eTest, ALaterOpenerWaitsForTheFinishedTable) {
  if (!havePython()) GTEST_SKIP() << "needs " << kPython;
  std::vector<PriceRecord> records = manyRecords(300000);
  const std::string before = priceTableBytes(records);
  TempDir dir;
  // The opener tries first without waiting: refused (EWOULDBLOCK), it met the job's lease,
  // and then opens as any program does, waiting; it copies what it reads at once.
  const std::string opener =
      "import os, errno, sys\n"
      "sys.stdin.readline()\n"
      "try:\n"
      "    os.close(os.open('AS.DBF', os.O_RDONLY | os.O_NONBLOCK))\n"
      "    print('not leased', flush=True)\n"
      "except OSError as e:\n"
      "    print('leased' if e.errno == errno.EWOULDBLOCK else 'error', flush=True)\n"
      "with open('AS.DBF', 'rb') as f:\n"
      "    data = f.read()\n"
      "with open('seen.dbf', 'wb') as f:\n"
      "    f.write(data)\n";
  int delayUs = 40000;
  for (int attempt = 0; attempt < 8; ++attempt) {
    writeFile(dir.file("AS.DBF"), before);
    testing::ChildProcess reader(
        {.argv = {kPython, "-c", opener}, .dir = dir.path(), .inputPipe = true});
    auto job = startPrzelicz(dir.path(), {.args = {"//INFO"}});
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    reader.closeInput();  // go
    const std::string seen = reader.readLine();
    EXPECT_EQ(reader.wait(), 0);
    std::string out, err;
    job->collectOutput(60000, out, err);
    const int code = job->wait();
    if (seen != "leased") {
      // Too early (the job had not opened the table yet, and the opener's own open may have
      // kept it out) or too late (done already).
      delayUs = err.find("NIE ktos pracuje") != std::string::npos ? delayUs * 2 : delayUs / 2;
      continue;
    }
    EXPECT_EQ(code, 0) << err;
    EXPECT_NE(err.find(".dbf: lease ("), std::string::npos) << err;
    const std::string after = readFile(dir.file("AS.DBF"));
    EXPECT_TRUE(readFile(dir.file("seen.dbf")) == after) << "read before the job had finished";
    std::vector<StoredRecord> stored = readPriceTable(after);
    ASSERT_EQ(stored.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      if (records[i].deleted) continue;
      ASSERT_EQ(stored[i].fields[2], expectedCenam(records[i].cenaPz)) << "record " << i + 1;
      ASSERT_EQ(stored[i].fields[4], expectedCena2m(stored[i].fields[2], records[i].podatek0))
          << "record " << i + 1;
    }
    return;
  }
  GTEST_SKIP() << "the opener never came while the job had the table";
}

// Two runs started at the same moment (a scheduler overlapping itself): exactly one of them
// gets the table, however their opens, sentinels and leases interleave, and the table ends as
// after one run. The loser waits out its message before it ends, so all the pairs go at once,
// each in a folder of its own.
TEST(RunExclusiveLeaseE2eTest, OfTwoRunsStartedAtOnceOneRecalculatesTheTable) {
  const std::string example = readFile(PRZELICZ_SOURCE_DIR "/examples/AS.DBF");
  ASSERT_FALSE(example.empty());
  TempDir reference;
  writeFile(reference.file("AS.DBF"), example);
  ASSERT_EQ(runPrzelicz(reference.path()).exitCode, 0);
  const std::string once = readFile(reference.file("AS.DBF"));
  ASSERT_NE(once, example);

  constexpr int kPairs = 50;
  int refusals[3] = {0, 0, 0};  // pairs by how many of the two were refused
  {
    std::vector<std::unique_ptr<TempDir>> dirs;
    std::vector<std::unique_ptr<testing::ChildProcess>> runs;
    for (int pair = 0; pair < kPairs; ++pair) {
      dirs.push_back(std::make_unique<TempDir>());
      writeFile(dirs.back()->file("AS.DBF"), example);
      for (int i = 0; i < 2; ++i) {
        // Each waits for its go on a pipe, then becomes the job with nothing on its input.
        runs.push_back(std::make_unique<testing::ChildProcess>(testing::ChildOptions{
            .argv = {"/bin/sh", "-c", "read go; exec \"$0\" </dev/null", PRZELICZ_BINARY},
            .dir = dirs.back()->path(),
            .inputPipe = true}));
      }
    }
    for (int pair = 0; pair < kPairs; ++pair) {
      runs[2 * pair]->writeInput("go\n");
      runs[2 * pair + 1]->writeInput("go\n");
    }
    for (int pair = 0; pair < kPairs; ++pair) {
      SCOPED_TRACE("pair " + std::to_string(pair + 1));
      int refused = 0;
      for (int i = 0; i < 2; ++i) {
        std::string out, err;
        runs[2 * pair + i]->collectOutput(60000, out, err);
        EXPECT_EQ(runs[2 * pair + i]->wait(), 0) << err;
        if (err.find("NIE ktos pracuje") != std::string::npos) ++refused;
      }
      ++refusals[refused];
      EXPECT_LT(refused, 2) << "both runs were refused";
      EXPECT_TRUE(readFile(dirs[pair]->file("AS.DBF")) == once) << "not the table of one run";
    }
  }
  std::printf("%d pairs started at once: one refused %d, neither refused %d, both refused %d\n",
              kPairs, refusals[1], refusals[0], refusals[2]);
}

// Runs `argv` (a mount or umount) and says whether it succeeded.
bool runCommand(const std::vector<std::string>& argv) {
  testing::ChildProcess command({.argv = argv});
  std::string out, err;
  command.collectOutput(60000, out, err);
  return command.wait() == 0;
}

// The mounts a case made, taken down in reverse order.
struct Mounts {
  std::vector<std::string> points;
  bool mount(const std::vector<std::string>& argv) {
    if (!runCommand(argv)) return false;
    points.push_back(argv.back());
    return true;
  }
  ~Mounts() {
    for (auto it = points.rbegin(); it != points.rend(); ++it) runCommand({"/bin/umount", *it});
  }
};

// A program that holds the table under a write lease and gives the lease up when the kernel
// tells it that somebody opens the file (as Samba does): the job is refused without waiting,
// the table stays as it was, and the holder is told and runs on. Where the table lies and
// where the job runs must not matter: a plain folder, the job in a pid namespace of its own
// (a container, which sees no process of the holder's), a btrfs file system (whose files
// carry another device number than the file system's), and an overlay whose lower layer is a
// tmpfs (two file systems under one name).
enum class Where { Folder, PidNamespace, Btrfs, Overlay };
struct Setting {
  const char* what;
  Where where;
};
void PrintTo(const Setting& setting, std::ostream* out) { *out << setting.what; }

// Each set-up is a test of its own: a refused run waits out its message, and the set-ups run
// side by side.
class LeaseHolderTest : public ::testing::TestWithParam<Setting> {};

TEST_P(LeaseHolderTest, IsToldAndKeepsTheJobOut) {
  if (!havePython()) GTEST_SKIP() << "needs " << kPython;
  const bool root = ::geteuid() == 0;
  const std::string before = priceTableBytes({{false, "Kawa", "12.35", "", "22", ""}});
  const Setting& c = GetParam();
  {
    TempDir top;
    Mounts mounts;
    std::string tables = top.path();
    std::vector<std::string> job = {PRZELICZ_BINARY};
    std::string cannot;  // why the case cannot be set up here
    switch (c.where) {
      case Where::Folder:
        writeFile(tables + "/AS.DBF", before);
        break;
      case Where::PidNamespace:
        if (!root || ::access("/usr/bin/unshare", X_OK) != 0) {
          cannot = "needs root and unshare";
          break;
        }
        writeFile(tables + "/AS.DBF", before);
        job = {"/usr/bin/unshare", "-p", "-f", "--mount-proc", PRZELICZ_BINARY};
        break;
      case Where::Btrfs: {
        const std::string image = top.file("btrfs.img");
        tables = top.file("btrfs");
        ::mkdir(tables.c_str(), 0755);
        if (!root || ::access("/sbin/mkfs.btrfs", X_OK) != 0) {
          cannot = "needs root and mkfs.btrfs (btrfs-progs, .ci/run installs it)";
        } else if (!runCommand({"/usr/bin/truncate", "-s", "128M", image}) ||
                   !runCommand({"/sbin/mkfs.btrfs", "-q", image}) ||
                   !mounts.mount({"/bin/mount", "-o", "loop", image, tables})) {
          cannot = "btrfs could not be made or mounted on a loop device here";
        } else {
          writeFile(tables + "/AS.DBF", before);
        }
        break;
      }
      case Where::Overlay: {
        const std::string lower = top.file("lower"), layers = top.file("layers");
        tables = top.file("merged");
        for (const std::string& d : {lower, layers, tables}) ::mkdir(d.c_str(), 0755);
        if (!root || !mounts.mount({"/bin/mount", "-t", "tmpfs", "tmpfs", lower})) {
          cannot = "needs root, to mount a tmpfs and an overlay";
          break;
        }
        writeFile(lower + "/AS.DBF", before);
        ::mkdir((layers + "/upper").c_str(), 0755);
        ::mkdir((layers + "/work").c_str(), 0755);
        if (!mounts.mount(
                {"/bin/mount", "-t", "overlay", "overlay", "-o",
                 "lowerdir=" + lower + ",upperdir=" + layers + "/upper,workdir=" + layers + "/work",
                 tables})) {
          cannot = "overlayfs could not be mounted here";
        }
        break;
      }
    }
    if (!cannot.empty()) GTEST_SKIP() << c.what << ": " << cannot;
    testing::ChildProcess holder = startPython(
        tables,
        "import fcntl, os, signal\n"
        "told = 0\n"
        "def broken(sig, frame):\n"
        "    global told\n"
        "    told += 1\n"
        "    fcntl.fcntl(fd, fcntl.F_SETLEASE, fcntl.F_UNLCK)\n"
        "signal.signal(signal.SIGIO, broken)\n"
        "fd = os.open('AS.DBF', os.O_RDWR)\n"
        "fcntl.fcntl(fd, fcntl.F_SETLEASE, fcntl.F_WRLCK)\n",
        "print('told' if told else 'not told', len(os.pread(fd, 100000, 0)), flush=True)\n");
    ASSERT_EQ(holder.readLine(), "ready");
    testing::ChildProcess run({.argv = job, .dir = tables});
    std::string out, err;
    run.collectOutput(60000, out, err);
    EXPECT_EQ(run.wait(), 0) << err;
    EXPECT_EQ(err, "NIE ktos pracuje\n");
    EXPECT_TRUE(readFile(tables + "/AS.DBF") == before) << "the table was changed";
    holder.closeInput();
    EXPECT_EQ(holder.readLine(), "told " + std::to_string(before.size()));
    EXPECT_EQ(holder.wait(), 0);
  }
}

std::string settingName(const ::testing::TestParamInfo<Setting>& info) {
  switch (info.param.where) {
    case Where::Folder:
      return "PlainFolder";
    case Where::PidNamespace:
      return "PidNamespace";
    case Where::Btrfs:
      return "Btrfs";
    case Where::Overlay:
      break;
  }
  return "OverlayOverTmpfs";
}

INSTANTIATE_TEST_SUITE_P(RunExclusiveLeaseE2eTest, LeaseHolderTest,
                         ::testing::Values(Setting{"a plain folder", Where::Folder},
                                           Setting{"the job in a pid namespace",
                                                   Where::PidNamespace},
                                           Setting{"btrfs on a loop device", Where::Btrfs},
                                           Setting{"overlay over a tmpfs", Where::Overlay}),
                         settingName);

// Only the file's owner (or a holder of CAP_LEASE) gets a lease; anybody else who may write
// the table still recalculates it, guarded by the sentinel alone, and INFO says so.
TEST(RunExclusiveLeaseE2eTest, ATableOfAnotherUserIsGuardedByTheSentinelAlone) {
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs root and setpriv, to run the job as a user who does not own the table";
  }
  std::vector<PriceRecord> records = {{false, "Kawa", "12.35", "", "22", ""}};
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  writeFile(dir.file("AS.DBF"), priceTableBytes(records));
  ASSERT_EQ(::chmod(dir.file("AS.DBF").c_str(), 0666), 0);  // owned by root

  testing::ChildProcess run({.argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                      "--clear-groups", PRZELICZ_BINARY, "//INFO"},
                             .dir = dir.path()});
  std::string out, err;
  run.collectOutput(60000, out, err);
  EXPECT_EQ(run.wait(), 0) << err;
  EXPECT_NE(err.find(".dbf: sentinel only (no lease: the file belongs to "
                     "another user"),
            std::string::npos)
      << err;
  std::vector<StoredRecord> stored = readPriceTable(readFile(dir.file("AS.DBF")));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].fields[2], expectedCenam("12.35"));
}

// A FUSE mount (bindfs over a folder of ours): the job finishes its work there whatever
// guard the kernel gives. Linux grants leases on FUSE files as on local ones, but a lease
// there sees only the opens made through the mount, not those of the folder underneath.
TEST(RunExclusiveLeaseE2eTest, OnAFuseMountTheJobDoesItsWorkAndSaysWhichGuardItHad) {
  if (::geteuid() != 0 || ::access("/usr/bin/bindfs", X_OK) != 0 ||
      ::access("/dev/fuse", R_OK | W_OK) != 0) {
    GTEST_SKIP() << "needs root, /dev/fuse and Debian's bindfs (.ci/run installs it)";
  }
  TempDir dir;
  const std::string under = dir.file("under"), mount = dir.file("mount");
  ASSERT_EQ(::mkdir(under.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(mount.c_str(), 0755), 0);
  writeFile(under + "/AS.DBF", priceTableBytes({{false, "Kawa", "12.35", "", "22", ""}}));
  testing::ChildProcess bindfs({.argv = {"/usr/bin/bindfs", under, mount}});
  std::string out, err;
  bindfs.collectOutput(30000, out, err);
  if (bindfs.wait() != 0) GTEST_SKIP() << "bindfs could not mount here: " << err;
  struct Unmount {
    std::string at;
    ~Unmount() { testing::ChildProcess({.argv = {"/bin/fusermount", "-u", at}}).wait(); }
  } unmount{mount};

  RunResult run = runPrzelicz(mount, {.args = {"//INFO"}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const bool lease = run.err.find(".dbf: lease (") != std::string::npos;
  const bool sentinel = run.err.find(
                            ".dbf: sentinel only (no lease: the file system or the system has no "
                            "leases)\n") != std::string::npos;
  EXPECT_TRUE(lease || sentinel) << run.err;
  std::vector<StoredRecord> stored = readPriceTable(readFile(under + "/AS.DBF"));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].fields[2], expectedCenam("12.35"));
}

// With leases switched off for the whole system (/proc/sys/fs/leases-enable, as on a file
// system without them), the sentinel alone guards the table, and INFO says why. The switch
// holds for every process of the machine, so this test runs on its own (see CMakeLists).
TEST(RunExclusiveLeaseSystemWideE2eTest, WithoutLeasesTheSentinelAloneGuardsTheTable) {
  const char* const knob = "/proc/sys/fs/leases-enable";
  if (::geteuid() != 0 || ::access(knob, W_OK) != 0) {
    GTEST_SKIP() << "needs root and a writable " << knob << ", to switch leases off";
  }
  const std::string was = readFile(knob);
  struct Restore {
    const char* knob;
    std::string value;
    ~Restore() { writeFile(knob, value); }
  } restore{knob, was};
  writeFile(knob, "0\n");

  TempDir dir;
  writeFile(dir.file("AS.DBF"), priceTableBytes({{false, "Kawa", "12.35", "", "22", ""}}));
  RunResult run = runPrzelicz(dir.path(), {.args = {"//INFO"}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find(".dbf: sentinel only (no lease: the file system or the system has no "
                         "leases)\n"),
            std::string::npos)
      << run.err;
  std::vector<StoredRecord> stored = readPriceTable(readFile(dir.file("AS.DBF")));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].fields[2], expectedCenam("12.35"));
}

// The median time of `runs` runs of the job on `dir`, in microseconds.
double medianRunMicroseconds(const std::string& dir, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    RunResult run = runPrzelicz(dir);
    times.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
    EXPECT_EQ(run.exitCode, 0) << run.err;
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The job's opens never look through the machine's locks, so another program holding very
// many of them (a busy file server: every client's lock is a kernel lock) costs a run
// nothing. The figures are printed; an strace of the run shows that /proc/locks is not read.
// The locks weigh on every program of the machine that does read that list (lslocks, or an
// older build of this program), so this test runs on its own (see CMakeLists).
TEST(RunExclusiveLeaseSystemWideE2eTest, ARunCostsNoMoreWhileAnotherProgramHoldsManyLocks) {
  if (!havePython()) GTEST_SKIP() << "needs " << kPython;
  TempDir dir, theirs;
  writeFile(dir.file("AS.DBF"), priceTableBytes(manyRecords(200)));

  if (::access("/usr/bin/strace", X_OK) == 0) {
    const std::string trace = theirs.file("trace");
    testing::ChildProcess traced(
        {.argv = {"/usr/bin/strace", "-f", "-qq", "-o", trace, PRZELICZ_BINARY},
         .dir = dir.path()});
    std::string out, err;
    traced.collectOutput(60000, out, err);
    EXPECT_EQ(traced.wait(), 0) << err;
    const std::string calls = readFile(trace);
    EXPECT_NE(calls.find("AS.DBF"), std::string::npos) << "no trace of the run";
    EXPECT_EQ(calls.find("/proc/locks"), std::string::npos);
  } else {
    std::cout << "[ SKIPPED  ] the trace of the run: needs /usr/bin/strace\n";
  }

  const double quiet = medianRunMicroseconds(dir.path(), 15);
  // 100,000 locks on separate bytes of 100 files of the holder's own, 1,000 to a file (the
  // kernel checks a new lock against those of its file, so one file would take minutes).
  testing::ChildProcess holder =
      startPython(theirs.path(),
                  "import fcntl, os\n"
                  "held = []\n"
                  "for f in range(100):\n"
                  "    fd = os.open('locks%d' % f, os.O_RDWR | os.O_CREAT)\n"
                  "    held.append(fd)\n"
                  "    for i in range(1000):\n"
                  "        fcntl.lockf(fd, fcntl.LOCK_EX, 1, 2 * i)\n");
  ASSERT_EQ(holder.readLine(), "ready");
  const double busy = medianRunMicroseconds(dir.path(), 15);
  holder.closeInput();
  EXPECT_EQ(holder.wait(), 0);
  std::printf(
      "a run on 200 records, median of 15: %.2f ms; with 100,000 locks held elsewhere "
      "on the machine: %.2f ms (%+.2f ms)\n",
      quiet / 1000, busy / 1000, (busy - quiet) / 1000);
}

// Whether some process has `path` open for writing: a read lease is refused then. The probe
// opens the file read-only and does not disturb the other program.
bool openForWritingElsewhere(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0 && errno == EAGAIN;
  ::close(fd);
  return held;
}

// A Samba server of its own on the loopback port 4450, sharing one folder with guests.
class SambaServer {
 public:
  explicit SambaServer(const std::string& shared) {
    const std::string conf = state_.file("smb.conf");
    std::string text =
        "[global]\n  server role = standalone server\n  interfaces = lo\n"
        "  bind interfaces only = yes\n  smb ports = 4450\n"
        "  map to guest = Bad User\n  disable netbios = yes\n"
        "  load printers = no\n  printcap name = /dev/null\n"
        "  disable spoolss = yes\n  log file = " +
        state_.file("log.smbd") + "\n";
    for (const char* key : {"pid directory", "lock directory", "state directory", "cache directory",
                            "private dir", "ncalrpc dir"}) {
      text += std::string("  ") + key + " = " + state_.path() + "\n";
    }
    text += "[share]\n  path = " + shared + "\n  guest ok = yes\n  read only = no\n";
    writeFile(conf, text);
    testing::ChildProcess smbd({.argv = {"/usr/sbin/smbd", "-s", conf, "-D"}});
    std::string out, err;
    smbd.collectOutput(30000, out, err);
    started_ = smbd.wait() == 0;
    conf_ = conf;
  }
  ~SambaServer() {
    // smbd writes its pid file once it serves; wait for it a little, then stop it.
    for (int i = 0; i < 100 && pid() <= 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (pid_t p = pid(); p > 0) ::kill(p, SIGTERM);
  }
  bool started() const { return started_; }
  const std::string& conf() const { return conf_; }

 private:
  pid_t pid() const {
    std::string text = readFile(state_.file("smbd.pid"));
    return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
  }
  TempDir state_;
  std::string conf_;
  bool started_ = false;
};

// A Windows workstation (here Samba's own client) holding the table open through a Samba
// server keeps the job out: the server opens the file for it, which the lease sees.
TEST(RunExclusiveLeaseE2eTest, AClientOfASambaServerHoldingTheTableKeepsTheJobOut) {
  if (::geteuid() != 0 || ::access("/usr/sbin/smbd", X_OK) != 0 ||
      ::access("/usr/bin/smbclient", X_OK) != 0) {
    GTEST_SKIP() << "needs root and Debian's samba and smbclient (.ci/run installs them)";
  }
  const std::vector<PriceRecord> records = {{false, "Kawa", "12.35", "", "22", ""}};
  const std::string before = priceTableBytes(records);
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  writeFile(dir.file("AS.DBF"), before);
  ASSERT_EQ(::chmod(dir.file("AS.DBF").c_str(), 0666), 0);
  SambaServer samba(dir.path());
  ASSERT_TRUE(samba.started());

  // The client may need a moment until the server listens: it is asked again until the
  // server has the file open for it.
  std::unique_ptr<testing::ChildProcess> client;
  for (int attempt = 0; attempt < 50 && !client; ++attempt) {
    auto candidate = std::make_unique<testing::ChildProcess>(testing::ChildOptions{
        .argv = {"/usr/bin/smbclient", "-p", "4450", "-N", "-s", samba.conf(), "//127.0.0.1/share"},
        .inputPipe = true});
    candidate->writeInput("open AS.DBF\n");
    for (int i = 0; i < 40 && !openForWritingElsewhere(dir.file("AS.DBF")); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (openForWritingElsewhere(dir.file("AS.DBF"))) client = std::move(candidate);
  }
  ASSERT_TRUE(client) << "the Samba client never opened the table";

  RunResult run = runPrzelicz(dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "NIE ktos pracuje\n");
  EXPECT_EQ(readFile(dir.file("AS.DBF")), before);

  // The client gone, the server closes the file and the job does its work.
  client->closeInput();
  client->wait();
  for (int i = 0; i < 100 && openForWritingElsewhere(dir.file("AS.DBF")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  run = runPrzelicz(dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<StoredRecord> stored = readPriceTable(readFile(dir.file("AS.DBF")));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].fields[2], expectedCenam("12.35"));
}

}  // namespace
}  // namespace przelicz::e2e
