// The console on POSIX: the controlling terminal as a grid of cells.
//
// Output goes to the terminal device itself (/dev/tty), whatever standard output is
// redirected to; without one the console has no output. Cells reach the terminal through a
// front/back diff, only changed cells and all of one present() in a single write, as UTF-8
// (code page 852 for the bytes 0x80-0xFF, box drawing as the PC shows it, control bytes as
// glyphs) with SGR colours. The terminal cannot be read back: the first contents are blank
// cells, and the cursor position is asked of the terminal at open.
//
// Input is standard input when it is a terminal, read in raw mode without echo and decoded
// by TerminalKeyDecoder. Ctrl+C is a key, unless the input mode keeps the terminal's own
// handling (then it is SIGINT, the break). Mouse clicks are reported (xterm's X10 mouse
// mode, coordinates up to column 222) while the mode asks for them.
//
// Only the terminal's foreground job owns it: opened from a background job the console has
// no cells and no keys, and a job moved to the background while it runs neither draws nor
// reads until it is in the foreground again. After a resize (SIGWINCH) the grid keeps its
// size and only what fits in the terminal is drawn.
//
// Everything changed on the terminal is undone in reverse order at closeOutput/closeInput,
// and by an async-signal-safe emergency path on fatal signals, on a stop and at exit().
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/posix/terminal_keys.h"
#include "platform/posix/terminal_screen.h"

namespace przelicz {

struct PosixConsoleOptions {
  std::string outputDevice = "/dev/tty";
  int inputFd = 0;  // standard input
  // Ask the terminal where its cursor is at open, waiting at most this long for the
  // answer (a terminal that never answers costs this much at start).
  bool queryCursor = true;
  int cursorAnswerWaitMs = 300;
  // Install the process's signal handlers with the break handler. A test driving a
  // console on a pseudo-terminal of its own leaves the process's signals alone.
  bool installSignals = true;
};

class PosixConsole final : public Console {
 public:
  PosixConsole();
  explicit PosixConsole(PosixConsoleOptions options);
  ~PosixConsole() override;
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  bool openOutput() override;
  void closeOutput() override;
  bool screenInfo(ConsoleScreenInfo& info) override;
  void setWindow(CellRect) override {}  // a terminal's window is the whole screen
  void setBufferSize(int16_t, int16_t) override {}
  void readCells(CellRect rect, ConsoleCell* dest, int destCols) override;
  void writeCells(const ConsoleCell* grid, int gridCols, CellRect rect) override;
  void setCursorShape(int sizePercent, bool visible) override;
  void setCursorPosition(int16_t row, int16_t col) override;
  void present() override;

  bool openInput() override;
  void setInputMode(ConsoleInputMode mode) override;
  void closeInput() override;
  bool inputAlive() override;
  int pendingEvents() override;
  int readEvents(ConsoleEvent* out, int max) override;

  void installBreakHandler() override;
  void removeBreakHandler() override;
  bool takeBreak() override;
  std::string driverName() override;
  bool errorOutputIsConsole(int target) override;

  // The write(2) calls that carried what reached the terminal so far.
  uint64_t writesSent() const { return writesSent_; }

 private:
  void send(const std::string& bytes);
  void queryCursorPosition(int16_t& row, int16_t& col);
  void readInput();
  void repaintIfAsked();
  void mouseReports(bool on);
  void armEmergencyRestore();

  PosixConsoleOptions options_;
  int outFd_ = -1;
  bool outputBroken_ = false;
  bool awayFromForeground_ = false;  // present() found the job in the background
  TerminalScreen screen_;
  int16_t startRow_ = 0, startCol_ = 0;

  int inFd_ = -1;
  bool inputSameTerminal_ = false;
  bool inputTaken_ = false;  // raw mode set
  bool inputLost_ = false;
  bool mouseOn_ = false;
  termios savedInput_{};
  termios takenInput_{};
  std::unique_ptr<TerminalKeyDecoder> decoder_;
  std::deque<ConsoleEvent> events_;
  std::string earlyInput_;  // keys typed before the cursor-position answer
  bool handlersInstalled_ = false;
  uint64_t writesSent_ = 0;
};

}  // namespace przelicz
