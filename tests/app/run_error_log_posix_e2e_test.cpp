// error.log after "Quit" in the folders an office really has: another user's old log in a
// folder shared by a group, a folder the run may not write, a full file system, an error
// output chosen with //STDERR that is not open. The log is replaced whole or not at all, and
// a log that could not be written is said on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <thread>

#include "e2e_support.h"

namespace przelicz::e2e {
namespace {

// A price that x 1.1 needs 11 characters: the run ends in the error dialog, which answers
// "Quit" at once without a terminal, and writes error.log.
std::string tableEndingInQuit() {
  return priceTableBytes({{false, "Kawa", "9999999.99", "", "22", ""}});
}

const std::string kOldLog = "the log of an earlier run\r\n";

std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool written(const std::string& log) {
  return log.find("System Code .....: 1021\r\n") != std::string::npos;
}

constexpr uid_t kNobody = 65534;

// Runs przelicz in `dir` as the user nobody, without a terminal: its exit status, with its
// standard error in `err`.
int runAsNobody(const std::string& dir, std::string& err) {
  testing::ChildProcess run({.argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                      "--clear-groups", PRZELICZ_BINARY},
                             .dir = dir});
  std::string out;
  run.collectOutput(60000, out, err);
  return run.wait();
}

TEST(RunErrorLogE2eTest, AnotherUsersLogInAGroupFolderIsReplacedWhole) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv, to run as a member of the folder's group while "
                    "the old log belongs to another user";
  struct Case {
    const char* what;
    mode_t folderMode;
    bool replaced;
  };
  for (const Case& c : {Case{"group may write the folder", 02770, true},
                        Case{"group may not write the folder", 02750, false}}) {
    SCOPED_TRACE(c.what);
    TempDir top;
    ASSERT_EQ(chmod(top.path().c_str(), 0711), 0);
    const std::string office = top.file("office");
    ASSERT_EQ(mkdir(office.c_str(), 0700), 0);
    writeFile(office + "/AS.DBF", tableEndingInQuit());
    ASSERT_EQ(chown((office + "/AS.DBF").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod((office + "/AS.DBF").c_str(), 0660), 0);
    writeFile(office + "/error.log", kOldLog);  // root's, 0644: nobody may not write it
    ASSERT_EQ(chmod((office + "/error.log").c_str(), 0644), 0);
    ASSERT_EQ(chown(office.c_str(), 0, kNobody), 0);
    ASSERT_EQ(chmod(office.c_str(), c.folderMode), 0);

    std::string err;
    EXPECT_EQ(runAsNobody(office, err), 1) << err;
    const std::string log = readFile(office + "/error.log");
    struct stat st;
    ASSERT_EQ(stat((office + "/error.log").c_str(), &st), 0);
    if (c.replaced) {
      EXPECT_TRUE(written(log)) << log;
      EXPECT_EQ(st.st_uid, kNobody);
      EXPECT_EQ(err.find("not written"), std::string::npos) << err;
    } else {
      EXPECT_EQ(log, kOldLog);
      EXPECT_EQ(st.st_uid, 0u);
      EXPECT_EQ(occurrences(err, "error.log not written"), 1u) << err;
      EXPECT_NE(err.find("\nerror.log not written: access denied (DOS Error 5)\n"),
                std::string::npos)
          << err;
    }
    EXPECT_EQ(entries(office), (std::set<std::string>{"AS.DBF", "error.log"}));
  }
}

// A folder the user may not make files in, with an error.log that anybody may write (as it
// was before logs were replaced whole): the report goes into that file, and standard error
// says it was written so.
TEST(RunErrorLogE2eTest, InAFolderThatMayNotBeWrittenAWritableLogTakesTheReport) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv, to run as a user who may not write the folder";
  TempDir top;
  ASSERT_EQ(chmod(top.path().c_str(), 0711), 0);
  const std::string office = top.file("office");
  ASSERT_EQ(mkdir(office.c_str(), 0755), 0);  // root's: nobody may make no file here
  writeFile(office + "/AS.DBF", tableEndingInQuit());
  ASSERT_EQ(chown((office + "/AS.DBF").c_str(), kNobody, kNobody), 0);
  writeFile(office + "/error.log", kOldLog + std::string(4000, '.'));  // longer than the new
  ASSERT_EQ(chmod((office + "/error.log").c_str(), 0666), 0);

  std::string err;
  EXPECT_EQ(runAsNobody(office, err), 1) << err;
  const std::string log = readFile(office + "/error.log");
  EXPECT_TRUE(written(log)) << log;
  EXPECT_EQ(log.find("earlier run"), std::string::npos) << "the old log's text was left";
  EXPECT_EQ(log.find('.' + std::string(100, '.')), std::string::npos) << "the old tail was left";
  EXPECT_EQ(occurrences(err, "error.log written into the existing file"), 1u) << err;
  EXPECT_EQ(err.find("not written"), std::string::npos) << err;
  EXPECT_EQ(entries(office), (std::set<std::string>{"AS.DBF", "error.log"}));
}

// Nothing that another user can prepare stands in the way of the log, and nothing of it is
// left behind when the run dies while the new log goes to the disk: the names the run would
// use beside error.log cannot be guessed (here the 100 that a name made of the process id and
// a count would try are taken beforehand), and until the new log is on the disk it has no
// name at all.
TEST(RunErrorLogE2eTest, TheNewLogCanBeNeitherKeptOutNorLeftBehind) {
  {
    SCOPED_TRACE("names taken beforehand");
    TempDir dir;
    writeFile(dir.file("AS.DBF"), tableEndingInQuit());
    writeFile(dir.file("error.log"), kOldLog);
    // The shell takes the names for its own process id, which the job keeps (exec).
    testing::ChildProcess run(
        {.argv = {"/bin/sh", "-c",
                  "i=0; while [ $i -lt 100 ]; do i=$((i+1)); : > .error.log.$$-$i; "
                  ": > .error.log.$$.$i; done; exec \"$0\" </dev/null",
                  PRZELICZ_BINARY},
         .dir = dir.path()});
    std::string out, err;
    run.collectOutput(60000, out, err);
    EXPECT_EQ(run.wait(), 1) << err;
    EXPECT_TRUE(written(readFile(dir.file("error.log"))));
    EXPECT_EQ(err.find("not written"), std::string::npos) << err;
    EXPECT_EQ(entries(dir.path()).size(), 202u) << "the taken names, the table and the log only";
  }
  if (access("/usr/bin/strace", X_OK) != 0) {
    std::cout << "[ SKIPPED  ] a run killed while its log goes to the disk: needs strace\n";
    return;
  }
  SCOPED_TRACE("killed while the new log goes to the disk");
  TempDir dir, aside;
  writeFile(dir.file("AS.DBF"), tableEndingInQuit());
  writeFile(dir.file("error.log"), kOldLog);
  const std::string trace = aside.file("trace");
  // Every fsync is held up for a minute; the run is killed once it has come to one.
  testing::ChildProcess run(
      {.argv = {"/usr/bin/strace", "-f", "-qq", "-o", trace, "-e", "trace=fsync", "-e",
                "inject=fsync:delay_enter=60000000", PRZELICZ_BINARY},
       .dir = dir.path()});
  bool inFsync = false;
  for (int i = 0; i < 600 && !inFsync; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    inFsync = readFile(trace).find("fsync(") != std::string::npos;
  }
  ::kill(-static_cast<pid_t>(run.id()), SIGKILL);  // strace and the job: one session
  run.wait();
  ASSERT_TRUE(inFsync) << "the run never came to an fsync";
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"AS.DBF", "error.log"}));
  EXPECT_EQ(readFile(dir.file("error.log")), kOldLog);
}

// A small tmpfs of our own, filled up: only root may mount one.
class FullFileSystem {
 public:
  explicit FullFileSystem(const std::string& where) : where_(where) {
    mkdir(where.c_str(), 0755);
    mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~FullFileSystem() {
    if (mounted_) ::umount(where_.c_str());
  }
  bool mounted() const { return mounted_; }
  // Writes into a filler file until the file system refuses.
  void fill() const {
    int fd = ::open((where_ + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
  }

 private:
  std::string where_;
  bool mounted_ = false;
};

TEST(RunErrorLogE2eTest, ALogThatDoesNotFitLeavesTheOldOneAndSaysSo) {
  // Two honest ways to run out of room: a file system that is full, and a limit on the size
  // of the files the run may write (RLIMIT_FSIZE, with SIGXFSZ ignored so that the write
  // fails instead of the process dying), which needs no privilege.
  for (bool fullFileSystem : {true, false}) {
    for (bool oldLog : {true, false}) {
      SCOPED_TRACE(std::string(fullFileSystem ? "full file system" : "file size limit") +
                   (oldLog ? ", old log" : ", no old log"));
      TempDir top;
      std::string folder = top.path();
      std::unique_ptr<FullFileSystem> full;
      if (fullFileSystem) {
        full = std::make_unique<FullFileSystem>(top.file("small"));
        if (!full->mounted()) {
          std::cout << "[ SKIPPED  ] the full file system: mounting a tmpfs needs root\n";
          continue;
        }
        folder = top.file("small");
      }
      writeFile(folder + "/AS.DBF", tableEndingInQuit());
      if (oldLog) writeFile(folder + "/error.log", kOldLog);
      std::set<std::string> before = entries(folder);
      if (full) {
        full->fill();
        before = entries(folder);
      }

      std::vector<std::string> argv = {PRZELICZ_BINARY};
      if (!fullFileSystem) {
        // 1 block: 512 or 1024 bytes, above the table and far below the log.
        argv = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\"", PRZELICZ_BINARY};
      }
      testing::ChildProcess run({.argv = argv, .dir = folder});
      std::string out, err;
      run.collectOutput(60000, out, err);
      EXPECT_EQ(run.wait(), 1) << err;
      EXPECT_NE(err.find("Error DBFNTX/1021  Data width error"), std::string::npos) << err;
      EXPECT_EQ(occurrences(err, "error.log not written"), 1u) << err;
      EXPECT_NE(err.find("\nerror.log not written: the disk is full (DOS Error 112)\n"),
                std::string::npos)
          << err;
      EXPECT_EQ(entries(folder), before);  // no empty, partial or temporary file
      if (oldLog) {
        EXPECT_EQ(readFile(folder + "/error.log"), kOldLog);
      }
    }
  }
}

TEST(RunErrorLogE2eTest, AnErrorOutputThatIsNotOpenGivesWayToStandardError) {
  TempDir dir;
  writeFile(dir.file("AS.DBF"), tableEndingInQuit());
  RunResult run = runPrzelicz(dir.path(), {.args = {"//STDERR:250"}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("Error DBFNTX/1021  Data width error"), std::string::npos) << run.err;
  EXPECT_TRUE(written(readFile(dir.file("error.log"))));
}

}  // namespace
}  // namespace przelicz::e2e
