#include "platform/posix/posix_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/posix/console_signals.h"
#include "platform/posix/posix_descriptor.h"

namespace przelicz {

namespace {

uint64_t nowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

int16_t sizeFromEnvironment(const char* name, int16_t fallback) {
  const char* v = std::getenv(name);
  if (!v) return fallback;
  long n = std::strtol(v, nullptr, 10);
  return n > 0 && n <= 32767 ? static_cast<int16_t>(n) : fallback;
}

// Whether the terminal on fd belongs to this process's job: only the foreground job may
// draw on it, read it or change its mode (anything else would stop a background job with
// SIGTTOU or SIGTTIN, or take keys and the screen from the shell). A terminal that is not
// the process's controlling terminal has no job control for it and counts as ours, and so
// does one that hung up (its reads and writes fail and tell the console so).
bool ownsTerminal(int fd) {
  const pid_t foreground = tcgetpgrp(fd);
  return foreground < 0 || foreground == getpgrp();
}

// The terminal's size now, or false when it cannot tell.
bool terminalSize(int fd, int& rows, int& cols) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = std::min<int>(ws.ws_row, 32767);
  cols = std::min<int>(ws.ws_col, 32767);
  return true;
}

// Whether two descriptors are one terminal. /dev/tty is a device of its own that stands for
// the controlling terminal: a descriptor of that terminal, under whatever name it was
// opened, tells the session it controls.
bool sameTerminal(int a, int b) {
  struct stat sa, sb;
  if (a < 0 || b < 0 || !isatty(a) || !isatty(b) || fstat(a, &sa) != 0 || fstat(b, &sb) != 0)
    return false;
  if (sa.st_rdev == sb.st_rdev) return true;
  const pid_t session = getsid(0);
  return session >= 0 && tcgetsid(a) == session && tcgetsid(b) == session;
}

// Finds the terminal's answer to a cursor-position request (ESC [ row ; col R) in `bytes`,
// takes it out and returns true with the 0-based position.
bool takePositionReport(std::string& bytes, int& row, int& col) {
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    size_t i = at + 2;
    auto number = [&](int& out) {
      size_t start = i;
      out = 0;
      while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i - start < 6) {
        out = out * 10 + (bytes[i++] - '0');
      }
      return i > start;
    };
    int r, c;
    if (!number(r) || i >= bytes.size() || bytes[i++] != ';' || !number(c) || i >= bytes.size() ||
        bytes[i] != 'R') {
      continue;
    }
    bytes.erase(at, i + 1 - at);
    row = r - 1;
    col = c - 1;
    return true;
  }
  return false;
}

}  // namespace

PosixConsole::PosixConsole() : PosixConsole(PosixConsoleOptions{}) {}

PosixConsole::PosixConsole(PosixConsoleOptions options) : options_(std::move(options)) {}

PosixConsole::~PosixConsole() {
  closeOutput();
  closeInput();
  removeBreakHandler();
}

void PosixConsole::send(const std::string& bytes) {
  if (outFd_ < 0 || outputBroken_ || bytes.empty() || !ownsTerminal(outFd_)) return;
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(outFd_, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{outFd_, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      outputBroken_ = true;  // the terminal went away; the run goes on without it
      return;
    }
    data += n;
    left -= static_cast<size_t>(n);
    ++writesSent_;
  }
}

bool PosixConsole::openOutput() {
  if (outFd_ >= 0) return true;
  Descriptor output(::open(options_.outputDevice.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!output.isOpen()) return false;
  // A background job (started with &, nohup) runs as without a terminal.
  if (!isatty(output.get()) || !ownsTerminal(output.get())) return false;
  outFd_ = output.release();
  outputBroken_ = false;
  int rows = sizeFromEnvironment("LINES", 25), cols = sizeFromEnvironment("COLUMNS", 80);
  terminalSize(outFd_, rows, cols);
  screen_.resize(rows, cols);
  inputSameTerminal_ = sameTerminal(inFd_, outFd_);
  startRow_ = startCol_ = 0;
  if (options_.queryCursor) queryCursorPosition(startRow_, startCol_);
  screen_.setCursorPosition(startRow_, startCol_);
  armEmergencyRestore();
  return true;
}

void PosixConsole::queryCursorPosition(int16_t& row, int16_t& col) {
  termios orig;
  if (tcgetattr(outFd_, &orig) != 0) return;
  termios quiet = orig;
  quiet.c_lflag &= ~(ICANON | ECHO);
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  if (tcsetattr(outFd_, TCSANOW, &quiet) != 0) return;
  send("\x1b[6n");
  std::string got;
  int r = 0, c = 0;
  bool answered = false;
  const uint64_t deadline = nowMs() + static_cast<uint64_t>(options_.cursorAnswerWaitMs);
  for (uint64_t now = nowMs(); now < deadline && !answered; now = nowMs()) {
    pollfd p{outFd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(deadline - now)) <= 0) continue;
    char buf[256];
    ssize_t n = ::read(outFd_, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
    answered = takePositionReport(got, r, c);
  }
  tcsetattr(outFd_, TCSANOW, &orig);
  if (answered) {
    row = static_cast<int16_t>(std::clamp(r, 0, screen_.rows() - 1));
    col = static_cast<int16_t>(std::clamp(c, 0, screen_.cols() - 1));
  }
  // Keys typed before the answer belong to the program.
  if (inputSameTerminal_) earlyInput_ += got;
}

void PosixConsole::closeOutput() {
  if (outFd_ < 0) return;
  mouseReports(false);
  send(screen_.restoreSequence());
  // Closed only after the emergency restore no longer names it.
  Descriptor output(std::exchange(outFd_, -1));
  armEmergencyRestore();
}

bool PosixConsole::screenInfo(ConsoleScreenInfo& info) {
  if (outFd_ < 0) return false;
  info.rows = static_cast<int16_t>(screen_.rows());
  info.cols = static_cast<int16_t>(screen_.cols());
  info.cursorRow = static_cast<int16_t>(screen_.cursorRow());
  info.cursorCol = static_cast<int16_t>(screen_.cursorCol());
  info.window =
      CellRect{0, 0, static_cast<int16_t>(info.rows - 1), static_cast<int16_t>(info.cols - 1)};
  return true;
}

void PosixConsole::readCells(CellRect rect, ConsoleCell* dest, int destCols) {
  if (outFd_ >= 0) screen_.read(rect, dest, destCols);
}

void PosixConsole::writeCells(const ConsoleCell* grid, int gridCols, CellRect rect) {
  if (outFd_ >= 0) screen_.write(grid, gridCols, rect);
}

void PosixConsole::setCursorShape(int sizePercent, bool visible) {
  if (outFd_ >= 0) screen_.setCursorShape(sizePercent, visible);
}

void PosixConsole::setCursorPosition(int16_t row, int16_t col) {
  if (outFd_ >= 0) screen_.setCursorPosition(row, col);
}

void PosixConsole::present() {
  if (outFd_ < 0) return;
  if (!ownsTerminal(outFd_)) {
    // Moved to the background while running: the cells wait, and everything is drawn
    // again once the job is in the foreground (the shell will have drawn meanwhile).
    awayFromForeground_ = true;
    return;
  }
  if (awayFromForeground_) {
    awayFromForeground_ = false;
    screen_.invalidate();
  }
  repaintIfAsked();
  std::string out;
  screen_.render(out);
  send(out);
  armEmergencyRestore();
}

void PosixConsole::repaintIfAsked() {
  if (outFd_ < 0 || !ownsTerminal(outFd_) || !console_signals::takeRepaint()) return;
  // The terminal may have changed size: the grid keeps its size, and what the terminal can
  // show of it is drawn anew.
  int rows = 0, cols = 0;
  if (terminalSize(outFd_, rows, cols)) screen_.setVisibleSize(rows, cols);
  screen_.invalidate();
  if (mouseOn_) send("\x1b[?1000h");
  std::string out;
  screen_.render(out);
  send(out);
}

bool PosixConsole::openInput() {
  if (inFd_ >= 0) return true;
  const int fd = options_.inputFd;
  if (fd < 0 || !isatty(fd) || !ownsTerminal(fd) || tcgetattr(fd, &savedInput_) != 0) {
    return false;
  }
  inFd_ = fd;
  inputLost_ = false;
  const char* term = std::getenv("TERM");
  decoder_ = std::make_unique<TerminalKeyDecoder>(term ? term : "");
  inputSameTerminal_ = sameTerminal(inFd_, outFd_);
  return true;
}

void PosixConsole::setInputMode(ConsoleInputMode mode) {
  if (inFd_ < 0) return;
  // Raw keys in both modes: a terminal in line mode would hold keys until Enter and echo
  // them over the screen. The modes differ in Ctrl+C (and Ctrl+Z, Ctrl+\): keys, or the
  // terminal's own signals.
  termios t = savedInput_;
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  if (mode == ConsoleInputMode::KeysAndMouse) {
    t.c_lflag &= ~ISIG;
  } else {
    t.c_lflag |= ISIG;
  }
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (ownsTerminal(inFd_) && tcsetattr(inFd_, TCSANOW, &t) == 0) {
    takenInput_ = t;
    inputTaken_ = true;
  }
  mouseReports(mode == ConsoleInputMode::KeysAndMouse && inputSameTerminal_);
  armEmergencyRestore();
}

// Clicks are asked for in xterm's X10 encoding (mode 1000), not the SGR one (1006): the
// terminfo entries of xterm name "\e[<" as the mouse prefix of the X10 form, so libtermkey
// would misread SGR reports there. X10 limits click positions to column 222.
void PosixConsole::mouseReports(bool on) {
  if (on == mouseOn_) return;
  if (outFd_ < 0) {
    mouseOn_ = false;
    return;
  }
  send(on ? "\x1b[?1000h" : "\x1b[?1000l");
  mouseOn_ = on;
}

void PosixConsole::closeInput() {
  if (inFd_ < 0) return;
  mouseReports(false);
  // In the background the mode is the foreground job's now (a stop gave ours back).
  if (inputTaken_ && ownsTerminal(inFd_)) tcsetattr(inFd_, TCSANOW, &savedInput_);
  inputTaken_ = false;
  inFd_ = -1;
  decoder_.reset();
  events_.clear();
  earlyInput_.clear();
  armEmergencyRestore();
}

bool PosixConsole::inputAlive() { return inFd_ >= 0 && !inputLost_; }

void PosixConsole::readInput() {
  // Keys typed while the job is in the background belong to the foreground job.
  if (inFd_ < 0 || !decoder_ || !ownsTerminal(inFd_)) return;
  if (!earlyInput_.empty()) {
    decoder_->feed(earlyInput_);
    earlyInput_.clear();
  }
  // A bounded number of reads per look, so that a flood of input cannot stall the caller.
  for (int reads = 0; reads < 16 && !inputLost_; ++reads) {
    pollfd p{inFd_, POLLIN, 0};
    int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (p.revents & POLLIN) {
      char buf[4096];
      ssize_t n = ::read(inFd_, buf, sizeof buf);
      if (n > 0) {
        decoder_->feed(std::string_view(buf, static_cast<size_t>(n)));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        inputLost_ = true;  // end of input or a hung-up terminal: no key will come
      }
    } else if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      inputLost_ = true;
    }
  }
  decoder_->drain(nowMs(), events_);
}

int PosixConsole::pendingEvents() {
  repaintIfAsked();
  readInput();
  return static_cast<int>(std::min<size_t>(events_.size(), 1 << 20));
}

int PosixConsole::readEvents(ConsoleEvent* out, int max) {
  int n = 0;
  while (n < max && !events_.empty()) {
    out[n++] = events_.front();
    events_.pop_front();
  }
  return n;
}

void PosixConsole::installBreakHandler() {
  if (!options_.installSignals || handlersInstalled_) return;
  console_signals::install();
  handlersInstalled_ = true;
}

void PosixConsole::removeBreakHandler() {
  if (!handlersInstalled_) return;
  console_signals::remove();
  handlersInstalled_ = false;
}

bool PosixConsole::takeBreak() { return handlersInstalled_ && console_signals::takeBreak(); }

std::string PosixConsole::driverName() {
  if (outFd_ < 0) return "Console driver: POSIX terminal (none: no terminal, no screen)";
  return "Console driver: POSIX terminal " + options_.outputDevice + " (" +
         std::to_string(screen_.cols()) + "x" + std::to_string(screen_.rows()) +
         ", UTF-8, code page 852)";
}

bool PosixConsole::errorOutputIsConsole(int target) {
  const int fd = target < 0 ? STDERR_FILENO : target == 0 ? STDOUT_FILENO : target;
  return outFd_ >= 0 && sameTerminal(fd, outFd_);
}

void PosixConsole::armEmergencyRestore() {
  if (!options_.installSignals) return;
  if (outFd_ < 0 && !inputTaken_) {
    console_signals::disarmRestore();
    return;
  }
  std::string sequence;
  if (outFd_ >= 0) {
    sequence = "\x1b[0m";
    if (mouseOn_) sequence += "\x1b[?1000l";
    if (screen_.cursorShapeChanged()) sequence += "\x1b[0 q";
    sequence += "\x1b[?25h\r\n";
  }
  console_signals::armRestore(outFd_, sequence, inputTaken_ ? inFd_ : -1,
                              inputTaken_ ? &savedInput_ : nullptr,
                              inputTaken_ ? &takenInput_ : nullptr);
}

}  // namespace przelicz
