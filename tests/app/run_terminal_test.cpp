// przelicz in a real terminal (tmux, 80 x 25): the absent-table window where and how it
// should be, a key ending its wait at once, and the terminal as a user expects it after;
// a background job, a job sent to the background and a terminal that changes size.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

#include "e2e_support.h"
#include "support/tmux_session.h"

namespace przelicz::e2e {
namespace {

using testing::cellCount;
using testing::cells;
using testing::eventually;
using testing::shellQuote;

// przelicz started by a shell in a tmux server of our own, in `dir`; the shell writes the
// exit code to `status` and keeps the pane open.
class PrzeliczInTmux : public testing::TmuxSession {
 public:
  explicit PrzeliczInTmux(const std::string& dir)
      : TmuxSession("run", "cd " + shellQuote(dir) + " && " + shellQuote(PRZELICZ_BINARY) +
                               "; echo $? > status; exec sleep 600"),
        dir_(dir) {}

  bool finished() const { return !readFile(dir_ + "/status").empty(); }
  std::string status() const {
    std::string s = readFile(dir_ + "/status");
    return s.substr(0, s.find('\n'));
  }

 private:
  std::string dir_;
};

TEST(RunTerminalTest, AbsentTableWindowThenAKeyEndsItAtOnce) {
  TempDir dir;
  // From before the program starts: the window may be seen late, but its wait of five
  // seconds cannot have begun before this.
  auto start = std::chrono::steady_clock::now();
  PrzeliczInTmux run(dir.path());
  ASSERT_TRUE(
      eventually([&] { return run.screen()[17].find("NIE brak as.dbf") != std::string::npos; }));

  std::vector<std::string> rows = run.screen();
  // Columns count in cells; the frame characters are multi-byte in UTF-8.
  for (int r = 15; r <= 19; ++r) {
    EXPECT_EQ(cellCount(rows[r]), 73u) << r;
    EXPECT_EQ(cells(rows[r], 0, 30), std::string(30, ' ')) << r;
    EXPECT_NE(cells(rows[r], 30, 1), " ") << r;
  }
  EXPECT_EQ(rows[15].substr(30, 3), "╔");
  EXPECT_EQ(rows[19].substr(30, 3), "╚");
  EXPECT_EQ(cells(rows[17], 44, 15), "NIE brak as.dbf");
  // Frame bright white on red, message bright red.
  std::vector<std::string> coloured = run.screen(true);
  EXPECT_NE(coloured[15].find("\x1b[97m\x1b[41m╔"), std::string::npos) << coloured[15];
  EXPECT_NE(coloured[17].find("\x1b[91mNIE brak as.dbf"), std::string::npos) << coloured[17];

  run.keys("x");
  ASSERT_TRUE(eventually([&] { return run.finished(); }));
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::milliseconds(4500));  // not the full five seconds
  EXPECT_EQ(run.status(), "0");
  // A blank screen and a visible cursor.
  for (const std::string& row : run.screen())
    EXPECT_EQ(row.find_first_not_of(' '), std::string::npos) << row;
  EXPECT_EQ(run.pane("#{cursor_flag}"), "1");
}

// An interactive shell with job control in the pane, in `dir`.
class ShellInTmux : public testing::TmuxSession {
 public:
  explicit ShellInTmux(const std::string& dir)
      : TmuxSession("shell",
                    "cd " + shellQuote(dir) + " && PS1='$ ' exec bash --norc --noprofile -i"),
        dir_(dir) {}
  // Types a command line and Enter.
  void type(const std::string& line) const {
    keys("-l " + shellQuote(line));
    keys("Enter");
  }
  std::string note(const std::string& name) const {
    std::string s = readFile(dir_ + "/" + name);
    return s.substr(0, s.find('\n'));
  }

 private:
  std::string dir_;
};

void expectRecalculated(const std::string& table) {
  std::vector<StoredRecord> stored = readPriceTable(readFile(table));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].fields[2], expectedCenam("12.35"));
  EXPECT_EQ(stored[0].fields[4], expectedCena2m(expectedCenam("12.35"), "22"));
}

// Started with & from a shell, the job is not the terminal's foreground job: it runs as
// without a terminal and ends by itself, however the shell's terminal is set.
TEST(RunTerminalTest, BackgroundJobRunsWithoutTheTerminalAndEnds) {
  for (const char* tostop : {"-tostop", "tostop"}) {
    SCOPED_TRACE(tostop);
    TempDir dir;
    writeFile(dir.file("AS.DBF"), priceTableBytes({{false, "Kawa", "12.35", "", "22", ""}}));
    ShellInTmux shell(dir.path());
    shell.type(std::string("stty ") + tostop + "; " + shellQuote(PRZELICZ_BINARY) +
               " </dev/null >log 2>&1 & wait $!; echo $? > status");
    ASSERT_TRUE(eventually([&] { return !shell.note("status").empty(); }))
        << shell.tmux("capture-pane -p -t 0");
    EXPECT_EQ(shell.note("status"), "0");
    EXPECT_EQ(readFile(dir.file("log")), "");
    expectRecalculated(dir.file("AS.DBF"));
  }
}

// Stopped (SIGTSTP) while its window is up and continued in the background (bg), the run
// does not stop again on the terminal, and ends by itself.
TEST(RunTerminalTest, JobSentToTheBackgroundWhileRunningEndsByItself) {
  TempDir dir;
  ShellInTmux shell(dir.path());
  shell.type(shellQuote(PRZELICZ_BINARY));
  ASSERT_TRUE(
      eventually([&] { return shell.screen()[17].find("NIE brak as.dbf") != std::string::npos; }));
  // The stop a user asks for with Ctrl+Z (in the program's raw mode Ctrl+Z is a key).
  const std::string job = testing::shellOutput("ps -o pid= --ppid " + shell.pane("#{pane_pid}"));
  ASSERT_GT(std::atoi(job.c_str()), 0) << job;
  ::kill(std::atoi(job.c_str()), SIGTSTP);
  ASSERT_TRUE(eventually(
      [&] { return shell.tmux("capture-pane -p -t 0").find("Stopped") != std::string::npos; }));
  shell.type("bg; wait %1; echo $? > status");
  ASSERT_TRUE(eventually([&] { return !shell.note("status").empty(); }))
      << shell.tmux("capture-pane -p -t 0");
  EXPECT_EQ(shell.note("status"), "0");
  // The shell reads its lines as before: the terminal was not left in the program's mode.
  shell.type("echo back-$((40 + 2)) > echoed");
  ASSERT_TRUE(eventually([&] { return !shell.note("echoed").empty(); }));
  EXPECT_EQ(shell.note("echoed"), "back-42");
}

// The terminal shrinks and grows while the message is up: nothing is drawn past its edges
// at any size, the window stays where it is, and after the end nothing of it is left in
// any row of the pane. (What tmux itself moves into its history when it rewraps rows on a
// resize is the terminal's business, not drawing of ours.)
TEST(RunTerminalTest, ResizedWhileTheMessageIsUpLeavesNothingBehind) {
  TempDir dir;
  PrzeliczInTmux run(dir.path());
  ASSERT_TRUE(
      eventually([&] { return run.screen()[17].find("NIE brak as.dbf") != std::string::npos; }));
  auto rowsOfPane = [&] {
    std::stringstream s(run.tmux("capture-pane -p -t 0"));
    std::vector<std::string> rows;
    for (std::string line; std::getline(s, line);) rows.push_back(line);
    return rows;
  };
  struct Size {
    int cols, rows;
  };
  for (Size size : {Size{60, 20}, Size{70, 25}, Size{100, 30}}) {
    SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
    run.tmux("resize-window -t 0 -x " + std::to_string(size.cols) + " -y " +
             std::to_string(size.rows));
    // Drawn again at the new size: the message where it was, cut at the right edge.
    const std::string expected = cells("NIE brak as.dbf", 0, std::min(15, size.cols - 44));
    ASSERT_TRUE(eventually(
        [&] {
          std::vector<std::string> rows = rowsOfPane();
          return rows.size() >= 18 && cells(rows[17], 44, 15).find(expected) == 0;
        },
        4))
        << run.tmux("capture-pane -p -t 0");
    std::vector<std::string> rows = rowsOfPane();
    EXPECT_EQ(rows.size(), static_cast<size_t>(size.rows));
    for (const std::string& row : rows) EXPECT_LE(cellCount(row), static_cast<size_t>(size.cols));
    // The frame's corners where the width allows them.
    EXPECT_EQ(cells(rows[15], 30, 1), "╔");
    if (size.cols > 72) {
      EXPECT_EQ(cells(rows[15], 72, 1), "╗");
    }
  }
  ASSERT_TRUE(eventually([&] { return run.finished(); }));
  EXPECT_EQ(run.status(), "0");
  for (const std::string& row : rowsOfPane()) {
    EXPECT_EQ(row.find_first_not_of(' '), std::string::npos) << row;
  }
  EXPECT_EQ(run.pane("#{cursor_flag}"), "1");
}

// Help and version print to the terminal as any command does: the screen is not cleared,
// the table not touched.
TEST(RunTerminalTest, HelpAndVersionLeaveTheTerminalAsItWas) {
  TempDir dir;
  const std::string table = priceTableBytes({{false, "Kawa", "12.35", "", "22", ""}});
  writeFile(dir.file("AS.DBF"), table);
  ShellInTmux shell(dir.path());
  shell.type("echo marker-before; " + shellQuote(PRZELICZ_BINARY) + " -V; echo $? > status");
  ASSERT_TRUE(eventually([&] { return !shell.note("status").empty(); }))
      << shell.tmux("capture-pane -p -t 0");
  EXPECT_EQ(shell.note("status"), "0");
  const std::vector<std::string> rows = shell.screen();
  size_t marker = rows.size(), version = rows.size();
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].rfind("marker-before", 0) == 0) marker = r;
    if (rows[r].rfind("przelicz ", 0) == 0) version = r;
  }
  ASSERT_LT(marker, rows.size()) << "the screen was cleared";
  EXPECT_EQ(version, marker + 1);
  EXPECT_EQ(readFile(dir.file("AS.DBF")), table);
}

// An internal failure (memory exhausted while the table is opened) ends the run inside
// NET_USE with its notice up: the notice goes as on every other end, and the failure's
// lines stand on the released terminal.
TEST(RunTerminalTest, InternalFailureLeavesNoWindowBehind) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory needs the address space";
  TempDir dir;
  writeFile(dir.file("AS.DBF"), tableOfHugeRecords(2000));
  testing::TmuxSession run("fail", "cd " + shellQuote(dir.path()) + " && ulimit -v 100000; " +
                                       shellQuote(PRZELICZ_BINARY) +
                                       "; echo $? > status; exec sleep 600");
  ASSERT_TRUE(eventually([&] { return !readFile(dir.file("status")).empty(); }));
  EXPECT_EQ(readFile(dir.file("status")), "1\n");
  const std::vector<std::string> rows = run.screen();
  bool failureShown = false;
  for (const std::string& row : rows) {
    EXPECT_EQ(row.find("Otwieram"), std::string::npos) << row;
    EXPECT_EQ(row.find("╔"), std::string::npos) << row;
    if (row.rfind("Unrecoverable error 9006: ", 0) == 0) failureShown = true;
  }
  EXPECT_TRUE(failureShown);
  EXPECT_EQ(run.pane("#{cursor_flag}"), "1");
}

}  // namespace
}  // namespace przelicz::e2e
