// przelicz in a real terminal (tmux, 80 x 25): the absent-table window where and how it
// should be, a key ending its wait at once, and the terminal as a user expects it after;
// a background job, a job sent to the background and a terminal that changes size.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "e2e_support.h"
#include "platform/files.h"
#include "support/table_holder.h"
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

// przelicz started by sh in a pane with `redirects` (e.g. "2>err.txt") and SIGHUP ignored, as
// under nohup; the shell notes the exit code and the CPU time of its child when it ends.
class RedirectedInTmux : public testing::TmuxSession {
 public:
  RedirectedInTmux(const std::string& dir, const std::string& redirects)
      : TmuxSession("redirected",
                    "cd " + shellQuote(dir) + " && trap '' HUP; " + shellQuote(PRZELICZ_BINARY) +
                        " " + redirects +
                        "; echo $? > status; times > times; trap - HUP; exec sleep 600"),
        dir_(dir) {}
  bool finished() const { return !readFile(dir_ + "/status").empty(); }
  std::string status() const {
    std::string s = readFile(dir_ + "/status");
    return s.substr(0, s.find('\n'));
  }
  // The user and system CPU seconds of the shell's children, from sh's `times`.
  double childCpuSeconds() const {
    std::string t = readFile(dir_ + "/times");
    int um = 0, sm = 0;
    double us = 0, ss = 0;
    const size_t second = t.find('\n');
    if (second == std::string::npos ||
        std::sscanf(t.c_str() + second + 1, "%dm%lfs %dm%lfs", &um, &us, &sm, &ss) != 4)
      return -1;
    return um * 60 + us + sm * 60 + ss;
  }
  bool shows(const std::string& text) const {
    for (const std::string& row : screen())
      if (row.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  std::string dir_;
};

// The user and system CPU seconds a running process has used, from /proc; -1 when unknown.
double cpuSecondsOf(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  if (end == std::string::npos) return -1;
  std::istringstream fields(stat.substr(end + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string tableTooWideForCenam() {
  return priceTableBytes({{false, "Za szeroka", "9999999.99", "", "22", ""}});
}

// The terminal hangs up while the error dialog waits and SIGHUP is ignored: no key can come
// any more, so the dialog answers as when it is suppressed and the run ends by itself, with
// the report and error.log, without burning the processor meanwhile.
TEST(RunTerminalTest, HangUpWhileTheDialogWaitsEndsTheRunByItself) {
  TempDir dir;
  writeFile(dir.file("AS.DBF"), tableTooWideForCenam());
  RedirectedInTmux run(dir.path(), "2>err.txt");
  ASSERT_TRUE(eventually([&] { return run.shows("Error DBFNTX/1021  Data width error"); }));
  const pid_t shell = std::atoi(run.pane("#{pane_pid}").c_str());
  const pid_t job =
      std::atoi(testing::shellOutput("ps -o pid= --ppid " + std::to_string(shell)).c_str());
  ASSERT_GT(job, 0);
  // What the job used until now (starting on a loaded machine costs what it costs): the
  // hang-up must add well under a second to it.
  const double before = cpuSecondsOf(job);
  ASSERT_GE(before, 0);
  run.tmux("kill-server");
  const bool ended = eventually([&] { return run.finished(); }, 5);
  // The shell survives the hang-up as the job does, with no terminal left to wait on; a job
  // that did not end would spin on.
  ::kill(shell, SIGTERM);
  if (!ended) ::kill(job, SIGKILL);
  ASSERT_TRUE(ended) << "still running after 5 s";
  EXPECT_EQ(run.status(), "1");
  const double cpu = run.childCpuSeconds();
  ASSERT_GE(cpu, 0) << readFile(dir.file("times"));
  EXPECT_LT(cpu - before, 1.0) << "CPU seconds: " << before << " before the hang-up, " << cpu
                               << " in all";
  const std::string log = readFile(dir.file("error.log"));
  EXPECT_NE(log.find("Description .....: Data width error\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" Trace Through:\r\n"), std::string::npos) << log;
  const std::string err = readFile(dir.file("err.txt"));
  EXPECT_NE(err.find("\nError at ...: PRZELICZ("), std::string::npos) << err;
}

// Standard error sent to a file beside the terminal gets every outcome: the message, the
// dialog's line and then the report, each once, while the terminal shows them as always.
TEST(RunTerminalTest, ErrorOutputInAFileBesideTheTerminalGetsEveryOutcome) {
  struct Case {
    const char* name;
    std::string table;  // empty: none
    bool held;
    std::string shown;
  } cases[] = {
      {"absent", "", false, "NIE brak as.dbf"},
      {"held", priceTableBytes({{false, "Kawa", "12.35", "", "22", ""}}), true, "NIE ktos pracuje"},
      {"too wide", tableTooWideForCenam(), false, "Error DBFNTX/1021  Data width error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (!c.table.empty()) writeFile(dir.file("AS.DBF"), c.table);
    std::unique_ptr<testing::TableHolder> holder;
    if (c.held) {
      holder = std::make_unique<testing::TableHolder>(dir.file("AS.DBF"), FileShare::Shared);
      ASSERT_TRUE(holder->holding) << holder->answer;
    }
    RedirectedInTmux run(dir.path(), "2>err.txt");
    ASSERT_TRUE(eventually([&] { return run.shows(c.shown); }));
    // Written while it is on the screen, not only at the end.
    ASSERT_TRUE(eventually([&] { return readFile(dir.file("err.txt")).find(c.shown) == 0; }))
        << readFile(dir.file("err.txt"));
    run.keys(c.held || c.table.empty() ? "x" : "q");
    ASSERT_TRUE(eventually([&] { return run.finished(); }));
    const std::string err = readFile(dir.file("err.txt"));
    if (c.table.empty() || c.held) {
      EXPECT_EQ(run.status(), "0");
      EXPECT_EQ(err, c.shown + "\n");
    } else {
      EXPECT_EQ(run.status(), "1");
      EXPECT_EQ(err.rfind(c.shown + "\n" + c.shown + "\n\nError at ...: PRZELICZ(", 0), 0u) << err;
      EXPECT_NE(err.find("\nCalled from : MAIN("), std::string::npos) << err;
    }
  }
}

// "Quit" on a damaged table in a shell: the report stays on the terminal whole and once, the
// opening notice that the error cut short is gone, and what the shell writes next comes on
// the line after the report's last.
TEST(RunTerminalTest, AfterQuitTheShellGoesOnBelowTheReport) {
  TempDir dir;
  writeFile(dir.file("AS.DBF"), "\x03garbage");
  ShellInTmux shell(dir.path());
  shell.type(shellQuote(PRZELICZ_BINARY) + "; echo marker-$?");
  const std::string first = "Error DBFNTX/1012  Corruption detected: as.dbf";
  ASSERT_TRUE(eventually([&] {
    for (const std::string& row : shell.screen())
      if (row.find(first) != std::string::npos) return true;
    return false;
  })) << shell.tmux("capture-pane -p -t 0");
  shell.keys("q");
  std::vector<std::string> rows;
  size_t marker = 0;
  ASSERT_TRUE(eventually([&] {
    rows = shell.screen();
    for (marker = 0; marker < rows.size(); ++marker)
      if (rows[marker].rfind("marker-", 0) == 0) return true;
    return false;
  })) << shell.tmux("capture-pane -p -t 0");
  EXPECT_EQ(rows[marker].substr(0, rows[marker].find_last_not_of(' ') + 1), "marker-1");
  size_t reportFirst = rows.size(), reportLast = rows.size(), copies = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r].find("Otwieram"), std::string::npos) << r << ": " << rows[r];
    EXPECT_EQ(rows[r].find("╔"), std::string::npos) << r << ": " << rows[r];
    if (rows[r].find(first) != std::string::npos) ++copies;
    if (rows[r].rfind(first, 0) == 0) reportFirst = r;  // from its first column
    if (rows[r].rfind("Called from : MAIN(", 0) == 0) reportLast = r;
  }
  EXPECT_EQ(copies, 1u);
  ASSERT_LT(reportFirst, rows.size()) << shell.tmux("capture-pane -p -t 0");
  ASSERT_LT(reportLast, rows.size()) << shell.tmux("capture-pane -p -t 0");
  EXPECT_LT(reportFirst, reportLast);
  EXPECT_EQ(marker, reportLast + 1) << shell.tmux("capture-pane -p -t 0");
}

}  // namespace
}  // namespace przelicz::e2e
