// The console on Windows: the console's own screen buffer and input.
//
// Output goes to the device "CONOUT$", opened on its own, whatever standard output is
// redirected to; a process without a console has no output. Cells are read and written as
// the console holds them (one character byte and one attribute byte each), in the console's
// own output code page, which the program never changes: the office's consoles show code
// page 852. Every operation reaches the screen at once, so present() does nothing.
//
// Input is standard input when it is a console. Its key and mouse events come as the console
// reports them; the modifier bits are the console's own, which the screen layer's key
// translation reads. The input mode is set once by the screen layer and is not put back at
// the end: the shell that started the program sets its own again.
#pragma once

#include <string>

#include "platform/console.h"

namespace przelicz {

class WindowsConsole final : public Console {
 public:
  WindowsConsole() = default;
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  bool openOutput() override;
  void closeOutput() override;
  bool screenInfo(ConsoleScreenInfo& info) override;
  void setWindow(CellRect window) override;
  void setBufferSize(int16_t rows, int16_t cols) override;
  void readCells(CellRect rect, ConsoleCell* dest, int destCols) override;
  void writeCells(const ConsoleCell* grid, int gridCols, CellRect rect) override;
  void setCursorShape(int sizePercent, bool visible) override;
  void setCursorPosition(int16_t row, int16_t col) override;
  void present() override {}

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

 private:
  // The part of `rect` that lies inside the screen buffer (empty without an output).
  CellRect clipToBuffer(CellRect rect);

  void* output_ = nullptr;  // the CONOUT$ handle, closed by closeOutput
  void* input_ = nullptr;   // standard input, which belongs to the process and stays open
  bool inputLost_ = false;  // the console's input went away (its window closed)
  bool handlerInstalled_ = false;
};

}  // namespace przelicz
