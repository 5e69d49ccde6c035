// The POSIX console on a real pseudo-terminal: what it writes to the terminal, what it reads
// from it, and how it leaves it.
#include "platform/posix/posix_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/process.h"
#include "platform/memory/memory_platform.h"
#include "platform/posix/posix_clock.h"
#include "screen/screen.h"

namespace przelicz {
namespace {

Value longInteger(int64_t v) { return Value::longInteger(v); }
Value txt(std::string_view s) { return Value::text(s); }

// A pseudo-terminal of 25 x 80 cells; the test plays the terminal on the master side.
class Pty {
 public:
  // On any failure slave_ stays -1, so ok() is false, and the destructor still closes a master
  // that did open. O_NOCTTY keeps the pair from becoming the controlling terminal of the test
  // process.
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    path_ = ptsname(master_);
    // The size is set before any console looks at the terminal. It is where the fixture's MAXROW
    // of 24 and MAXCOL of 79 come from, both counted from 0.
    winsize ws{25, 80, 0, 0};
    ioctl(master_, TIOCSWINSZ, &ws);
    slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~Pty() {
    // The answering thread polls master_, and destroying a joinable std::thread ends the program,
    // so it is joined before the descriptors are closed.
    stopAnswering();
    if (slave_ >= 0) close(slave_);
    closeMaster();
  }
  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  const std::string& path() const { return path_; }
  int slave() const { return slave_; }
  void closeMaster() {
    if (master_ >= 0) close(master_);
    // The -1 keeps the destructor from closing the same number twice after a test has hung up.
    master_ = -1;
  }

  // Answers the cursor-position request with (row, col), 1-based, from a thread, as a
  // terminal does; everything read meanwhile is kept for read().
  void answerCursorRequest(int row, int col) {
    // Set before the thread starts, or its loop could see false and leave at once. A second call
    // needs stopAnswering() first, since assigning to a joinable thread terminates the program.
    answering_ = true;
    answerer_ = std::thread([this, row, col] {
      std::string seen;
      while (answering_) {
        // The short wait lets the loop look at answering_ again soon, so stopAnswering() is not
        // held up on a quiet terminal.
        std::string got = readFor(20);
        // The search runs over all bytes so far, because a request may be split between two reads.
        seen += got;
        if (seen.find("\x1b[6n") != std::string::npos) {
          std::string reply = "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "R";
          (void)!write(master_, reply.data(), reply.size());
          break;
        }
      }
      // Reached after a reply and after a stop alike, so the request itself also turns up in the
      // next read().
      std::lock_guard lock(mutex_);
      early_ += seen;
    });
  }
  void stopAnswering() {
    answering_ = false;
    if (answerer_.joinable()) answerer_.join();
  }

  // Everything the program wrote to the terminal until it has been quiet for `quietMs`.
  std::string read(int quietMs = 100) {
    // Joining first leaves one reader on the master and makes early_ complete. Its bytes are
    // older, so they go in front of what is read now.
    stopAnswering();
    std::string out;
    {
      std::lock_guard lock(mutex_);
      out.swap(early_);
    }
    return out + readFor(quietMs);
  }
  void type(std::string_view bytes) { (void)!write(master_, bytes.data(), bytes.size()); }

 private:
  std::string readFor(int quietMs) {
    std::string out;
    char buf[4096];
    while (true) {
      // The wait starts afresh after each chunk, so quietMs measures silence, not total time. poll
      // skips a descriptor of -1, so after closeMaster() this times out and gives an empty string.
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, quietMs) <= 0 || !(p.revents & POLLIN)) break;
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

  int master_ = -1, slave_ = -1;
  std::string path_;
  std::thread answerer_;
  std::atomic<bool> answering_{false};
  std::mutex mutex_;
  std::string early_;
};

// Members are destroyed in reverse order: the process goes before the platform it was built on,
// then the console, and the terminal last.
class PosixConsoleTest : public ::testing::Test {
 protected:
  Pty pty;
  MemoryPlatform mem;
  PosixClock realClock;
  std::unique_ptr<PosixConsole> console;
  std::unique_ptr<Platform> platform;
  std::unique_ptr<Process> proc;
  termios before{};

  void SetUp() override {
    ASSERT_TRUE(pty.ok()) << "no pseudo-terminal";
    // Taken before the console exists, as the settings that release has to bring back.
    tcgetattr(pty.slave(), &before);
    console = std::make_unique<PosixConsole>(PosixConsoleOptions{.outputDevice = pty.path(),
                                                                 .inputFd = pty.slave(),
                                                                 .queryCursor = true,
                                                                 .cursorAnswerWaitMs = 10000,
                                                                 .installSignals = false});
    platform = std::make_unique<Platform>(Platform{mem.files, *console, realClock, mem.system});
    proc = std::make_unique<Process>(*platform);
    // The answerer must be running before consoleSetup, which asks for the cursor position and
    // waits up to 10000 ms for the reply.
    pty.answerCursorRequest(5, 10);
    consoleSetup(*proc);
  }
  // Runs after each test, including the one that has already released the console itself, so a
  // second release must do no harm.
  void TearDown() override { consoleRelease(*proc); }
};

TEST_F(PosixConsoleTest, SetUpTakesTheTerminalAndReleaseGivesItBack) {
  EXPECT_EQ(MAXROW(*proc), 24);
  EXPECT_EQ(MAXCOL(*proc), 79);
  EXPECT_EQ(ROW(*proc), 4);  // where the terminal said its cursor was
  EXPECT_EQ(COL(*proc), 9);
  std::string setUp = pty.read();
  EXPECT_NE(setUp.find("\x1b[6n"), std::string::npos);
  EXPECT_NE(setUp.find("\x1b[?1000h"), std::string::npos);  // mouse clicks reported

  termios during{};
  tcgetattr(pty.slave(), &during);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(during.c_iflag & (ICRNL | IXON), 0u);

  SETCURSOR(*proc, longInteger(0));
  DEVOUT(*proc, txt("x"), Value(), longInteger(1), longInteger(1));
  EXPECT_NE(pty.read().find("\x1b[?25l"), std::string::npos);
  consoleRelease(*proc);
  std::string released = pty.read();
  EXPECT_NE(released.find("\x1b[?1000l"), std::string::npos);
  EXPECT_NE(released.find("\x1b[?25h"), std::string::npos);
  // The cursor at the start of the line after the last one written ("x" on row 1), where the
  // shell goes on, whatever the terminal's cursor was at the start.
  EXPECT_NE(released.find("\x1b[3;1H"), std::string::npos);
  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
}

TEST_F(PosixConsoleTest, MessageWindowCostsBytesByItsCellsNotTheScreens) {
  SETCURSOR(*proc, longInteger(0));  // as the program runs: the cursor hidden
  // Drops the set-up output, so the next read counts the bytes of SCROLL alone.
  pty.read();
  SCROLL(*proc);
  const size_t wholeScreen = pty.read().size();

  // The message window on an otherwise unchanged screen, drawn as the program draws it.
  const uint64_t writesBefore = console->writesSent();
  const std::string saved =
      SAVESCREEN(*proc, longInteger(15), longInteger(30), longInteger(20), longInteger(72));
  SETCOLOR(*proc, txt(""));
  SCROLL(*proc, longInteger(15), longInteger(30), longInteger(19), longInteger(72));
  SETCOLOR(*proc, txt("W+/R"));
  DISPBOX(*proc, longInteger(15), longInteger(30), longInteger(19), longInteger(72),
          longInteger(2));
  SETCOLOR(*proc, txt("\"R+/N\""));
  DEVOUT(*proc, txt("NIE ktos pracuje"), Value(), longInteger(17), longInteger(43));
  const uint64_t drawWrites = console->writesSent() - writesBefore;
  const std::string drawn = pty.read();
  RESTSCREEN(*proc, longInteger(15), longInteger(30), longInteger(20), longInteger(72), txt(saved));
  const std::string removed = pty.read();

  // Rows 15 to 19 and columns 30 to 72 make 215 cells, so each limit below is 860 bytes, against
  // at least 2000 for the whole screen. Frame characters take three bytes each in UTF-8, which
  // uses up much of the allowance of four.
  const size_t windowCells = 5 * 43;
  std::printf(
      "bytes: whole screen %zu, window drawn %zu, removed %zu (%zu cells, %.2f and "
      "%.2f bytes per cell), %llu writes\n",
      wholeScreen, drawn.size(), removed.size(), windowCells, double(drawn.size()) / windowCells,
      double(removed.size()) / windowCells, static_cast<unsigned long long>(drawWrites));
  EXPECT_GE(wholeScreen, 25u * 80u);
  EXPECT_LE(drawn.size(), 4 * windowCells);
  EXPECT_LE(removed.size(), 4 * windowCells);
  EXPECT_EQ(drawWrites, 2u);  // the frame in one write, the text in another
  // The terminal counts from 1, so the corner at 15,30 is addressed as 16;31.
  EXPECT_NE(drawn.find("\x1b[16;31H\x1b[97;41m╔═══"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("\x1b[91;40mNIE ktos pracuje"), std::string::npos);
}

TEST_F(PosixConsoleTest, CodePageBytesShowAsUtf8) {
  pty.read();
  // Each byte above 0x7F must come out as one Polish letter of two UTF-8 bytes, as 0xBE does for
  // ż.
  DEVOUT(*proc, txt("Za\xBE\xA2\x88\x86 g\xA9\x98l\xA5 ja\xAB\xE4"), Value(), longInteger(2),
         longInteger(0));
  EXPECT_NE(pty.read().find("Zażółć gęślą jaźń"), std::string::npos);
}

TEST_F(PosixConsoleTest, TypedKeysArriveAsKeyCodes) {
  SETCANCEL(*proc, Value::logical(false));
  pty.read();
  // All keys arrive in one burst, so the console has to find where each sequence ends: the three
  // bytes of the up arrow give the single code 5, and ESC with x gives 301.
  pty.type("T\r\x1b[A\x1bOP\x1bx\x1b[Z\x03");
  const int expected[] = {84, 13, 5, 28, 301, 271, 3};
  for (int code : expected) EXPECT_EQ(INKEY(*proc, longInteger(2)), code);
  pty.type("\x1b");  // Esc alone: told from a sequence by the short wait
  EXPECT_EQ(INKEY(*proc, longInteger(2)), 27);
}

TEST_F(PosixConsoleTest, ATerminalThatGoesAwayEndsAnUnlimitedWait) {
  // Also joins the answering thread, which must not be using the master when it is closed.
  pty.read();
  pty.closeMaster();
  const auto start = std::chrono::steady_clock::now();
  // A wait of 0 has no time limit, so only the hang-up can end it, and the result is 0 for no key.
  // The 30 seconds below are a loose bound for slow machines.
  EXPECT_EQ(INKEY(*proc, longInteger(0)), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
}  // namespace przelicz
