#include "platform/windows/windows_console.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/windows/console_control.h"
#include "platform/windows/win32_api.h"
#include "platform/windows/windows_system.h"

namespace przelicz {

namespace {

// Cells per ReadConsoleOutput/WriteConsoleOutput call: the console moves a call's cells
// through a buffer of limited size and refuses larger rectangles, so big ones go in bands.
constexpr int kCellsPerCall = 4096;

// Calls `band(top, bottom)` for the row bands of `rect` in order, each at most
// kCellsPerCall cells, until one returns false.
template <class Band>
void forEachBand(const CellRect& rect, Band band) {
  // A width of 80 gives 51 rows a call, so rows 0 to 119 go as 0-50, 51-101 and 102-119. The
  // minimum of 1 keeps the loop moving for very wide rectangles. The width must not be zero; both
  // callers return early on an empty rectangle.
  const int rows = std::max(1, kCellsPerCall / rect.width());
  for (int top = rect.top; top <= rect.bottom; top += rows) {
    if (!band(top, std::min<int>(top + rows - 1, rect.bottom))) return;
  }
}

HANDLE handleOf(void* h) { return static_cast<HANDLE>(h); }

// Copies one system record into the platform's event form. Key releases and repeat counts are
// passed on, so the reader has to check keyDown.
ConsoleEvent fromInputRecord(const INPUT_RECORD& record) {
  ConsoleEvent event;
  switch (record.EventType) {
    case KEY_EVENT: {
      const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
      event.type = ConsoleEvent::Type::Key;
      event.key.keyDown = k.bKeyDown != FALSE;
      event.key.repeatCount = k.wRepeatCount;
      event.key.virtualKey = k.wVirtualKeyCode;
      event.key.scanCode = k.wVirtualScanCode;
      // Where char is signed, bytes above 127 arrive negative; the cast brings them back, -91 to
      // 165 for example.
      event.key.character = static_cast<uint8_t>(k.uChar.AsciiChar);
      event.key.modifiers = k.dwControlKeyState;
      break;
    }
    case MOUSE_EVENT: {
      const MOUSE_EVENT_RECORD& m = record.Event.MouseEvent;
      event.type = ConsoleEvent::Type::Mouse;
      event.mouse.row = m.dwMousePosition.Y;
      event.mouse.col = m.dwMousePosition.X;
      event.mouse.buttons = m.dwButtonState;
      event.mouse.flags = m.dwEventFlags;
      event.mouse.modifiers = m.dwControlKeyState;
      break;
    }
    default:
      event.type = ConsoleEvent::Type::Other;  // window, focus and menu events
      break;
  }
  return event;
}

}  // namespace

// Each step does nothing if its part was not opened or installed, so the destructor is correct in
// whatever state the object was left.
WindowsConsole::~WindowsConsole() {
  closeOutput();
  closeInput();
  removeBreakHandler();
}

bool WindowsConsole::openOutput() {
  if (output_) return true;
  // CONOUT$ reaches the console even when standard output is redirected. Read access is needed
  // too, for readCells and the screen information.
  HANDLE h = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  output_ = h;
  return true;
}

void WindowsConsole::closeOutput() {
  if (!output_) return;
  CloseHandle(handleOf(output_));
  output_ = nullptr;
}

bool WindowsConsole::screenInfo(ConsoleScreenInfo& info) {
  CONSOLE_SCREEN_BUFFER_INFO csbi;
  if (!output_ || !GetConsoleScreenBufferInfo(handleOf(output_), &csbi)) return false;
  info.rows = csbi.dwSize.Y;
  info.cols = csbi.dwSize.X;
  info.cursorRow = csbi.dwCursorPosition.Y;
  info.cursorCol = csbi.dwCursorPosition.X;
  // CellRect takes top, left, bottom, right, while the system's SMALL_RECT runs left, top, right,
  // bottom; setWindow converts the other way.
  info.window =
      CellRect{csbi.srWindow.Top, csbi.srWindow.Left, csbi.srWindow.Bottom, csbi.srWindow.Right};
  return true;
}

void WindowsConsole::setWindow(CellRect window) {
  if (!output_) return;
  SMALL_RECT rect{window.left, window.top, window.right, window.bottom};
  // TRUE makes the coordinates absolute in the screen buffer instead of relative to the present
  // window.
  SetConsoleWindowInfo(handleOf(output_), TRUE, &rect);
}

void WindowsConsole::setBufferSize(int16_t rows, int16_t cols) {
  if (!output_) return;
  // COORD holds X before Y, so columns come first here and in the calls below.
  SetConsoleScreenBufferSize(handleOf(output_), COORD{cols, rows});
}

// Limits a rectangle to the buffer's size at this moment, which is asked anew each time: with 25
// rows, 20 to 30 becomes 20 to 24. Without an open console it gives a default CellRect, and the
// callers then test for empty.
CellRect WindowsConsole::clipToBuffer(CellRect rect) {
  ConsoleScreenInfo info;
  if (!screenInfo(info)) return CellRect{};
  rect.top = std::max<int16_t>(rect.top, 0);
  rect.left = std::max<int16_t>(rect.left, 0);
  rect.bottom = std::min<int16_t>(rect.bottom, info.rows - 1);
  rect.right = std::min<int16_t>(rect.right, info.cols - 1);
  return rect;
}

void WindowsConsole::readCells(CellRect rect, ConsoleCell* dest, int destCols) {
  const CellRect clipped = clipToBuffer(rect);
  if (clipped.empty()) return;
  const int width = clipped.width();
  // Declared outside the lambda so that the bands reuse one allocation.
  std::vector<CHAR_INFO> cells;
  forEachBand(clipped, [&](int top, int bottom) {
    const int height = bottom - top + 1;
    cells.assign(static_cast<size_t>(width) * height, CHAR_INFO{});
    SMALL_RECT region{clipped.left, static_cast<SHORT>(top), clipped.right,
                      static_cast<SHORT>(bottom)};
    // A failed read ends the transfer; cells of this and the later bands stay untouched in dest.
    if (!ReadConsoleOutputA(handleOf(output_), cells.data(),
                            COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)},
                            COORD{0, 0}, &region)) {
      return false;
    }
    // `region` now holds the rectangle actually read.
    for (int r = region.Top; r <= region.Bottom; ++r) {
      for (int c = region.Left; c <= region.Right; ++c) {
        const CHAR_INFO& from = cells[static_cast<size_t>(r - top) * width + (c - clipped.left)];
        // The target index counts from the caller's rectangle, not the clipped one. If rect.left
        // is -2, screen column 0 lands in column 2 of dest, and the two places before it keep
        // their contents.
        ConsoleCell& to = dest[static_cast<size_t>(r - rect.top) * destCols + (c - rect.left)];
        to.ch = static_cast<uint8_t>(from.Char.AsciiChar);
        // Only the low byte holds the colours; the flags above it do not fit a ConsoleCell.
        to.attr = static_cast<uint8_t>(from.Attributes & 0xFF);
      }
    }
    return true;
  });
}

void WindowsConsole::writeCells(const ConsoleCell* grid, int gridCols, CellRect rect) {
  const CellRect clipped = clipToBuffer(rect);
  if (clipped.empty()) return;
  const int width = clipped.width();
  std::vector<CHAR_INFO> cells;
  forEachBand(clipped, [&](int top, int bottom) {
    const int height = bottom - top + 1;
    cells.resize(static_cast<size_t>(width) * height);
    for (int r = top; r <= bottom; ++r) {
      for (int c = clipped.left; c <= clipped.right; ++c) {
        // The grid covers the whole screen, so it is indexed by screen row and column, unlike dest
        // in readCells.
        const ConsoleCell& from = grid[static_cast<size_t>(r) * gridCols + c];
        CHAR_INFO& to = cells[static_cast<size_t>(r - top) * width + (c - clipped.left)];
        to.Char.AsciiChar = static_cast<CHAR>(from.ch);
        to.Attributes = from.attr;
      }
    }
    SMALL_RECT region{clipped.left, static_cast<SHORT>(top), clipped.right,
                      static_cast<SHORT>(bottom)};
    WriteConsoleOutputA(handleOf(output_), cells.data(),
                        COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)}, COORD{0, 0},
                        &region);
    // The result of the write is not looked at, so a band that fails does not keep the next ones
    // from being tried.
    return true;
  });
}

void WindowsConsole::setCursorShape(int sizePercent, bool visible) {
  if (!output_) return;
  // The system accepts sizes from 1 to 100 only and would refuse the whole call for a 0,
  // visibility included.
  CONSOLE_CURSOR_INFO info{static_cast<DWORD>(std::clamp(sizePercent, 1, 100)),
                           visible ? TRUE : FALSE};
  SetConsoleCursorInfo(handleOf(output_), &info);
}

void WindowsConsole::setCursorPosition(int16_t row, int16_t col) {
  if (!output_) return;
  SetConsoleCursorPosition(handleOf(output_), COORD{col, row});
}

bool WindowsConsole::openInput() {
  if (input_) return true;
  HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  // A redirected standard input (a file, a pipe, NUL) is no console: no key will arrive.
  if (h == nullptr || h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) return false;
  // A console in a window station nobody sees (a scheduled task that runs whether its user is
  // logged on or not) has input that no key ever reaches: waiting on it would never end.
  if (!desktopVisible()) return false;
  input_ = h;
  inputLost_ = false;
  return true;
}

void WindowsConsole::setInputMode(ConsoleInputMode mode) {
  if (!input_) return;
  HANDLE h = handleOf(input_);
  if (mode == ConsoleInputMode::KeysAndMouse) {
    // Mouse input alone: no line input, no echo, and Ctrl+C is an ordinary key.
    SetConsoleMode(h, ENABLE_MOUSE_INPUT);
    return;
  }
  DWORD current = 0;
  // Leaving the mouse mode clears that one bit and keeps the others as they are at this moment.
  if (GetConsoleMode(h, &current)) SetConsoleMode(h, current & ~DWORD{ENABLE_MOUSE_INPUT});
}

// Only forgets the handle. It is the process's standard input, not one opened here, so it must not
// be closed.
void WindowsConsole::closeInput() { input_ = nullptr; }

bool WindowsConsole::inputAlive() { return input_ != nullptr && !inputLost_; }

int WindowsConsole::pendingEvents() {
  DWORD count = 0;
  if (!input_ || inputLost_) return 0;
  if (!GetNumberOfConsoleInputEvents(handleOf(input_), &count)) {
    // The console is gone (its window closed, the session ended): no key will come.
    inputLost_ = true;
    return 0;
  }
  return static_cast<int>(std::min<DWORD>(count, 1u << 20));
}

// Returns how many events were stored in `out`, at most `max`; 0 means that nothing was queued, no
// input is open or the read failed.
int WindowsConsole::readEvents(ConsoleEvent* out, int max) {
  // ReadConsoleInput waits while the input is empty: ask only for what is there.
  const int wanted = std::min(max, pendingEvents());
  if (wanted <= 0) return 0;
  std::vector<INPUT_RECORD> records(static_cast<size_t>(wanted));
  DWORD got = 0;
  if (!ReadConsoleInputA(handleOf(input_), records.data(), static_cast<DWORD>(wanted), &got)) {
    return 0;
  }
  // `got` may be smaller than the number asked for, so only that many records are converted.
  for (DWORD i = 0; i < got; ++i) out[i] = fromInputRecord(records[i]);
  return static_cast<int>(got);
}

void WindowsConsole::installBreakHandler() {
  // The member keeps installing and removing paired, however often either is called.
  if (handlerInstalled_) return;
  console_control::install();
  handlerInstalled_ = true;
}

void WindowsConsole::removeBreakHandler() {
  if (!handlerInstalled_) return;
  console_control::remove();
  handlerInstalled_ = false;
}

// Without an installed handler the shared flag is neither read nor cleared.
bool WindowsConsole::takeBreak() { return handlerInstalled_ && console_control::takeBreak(); }

std::string WindowsConsole::driverName() {
  ConsoleScreenInfo info;
  if (!screenInfo(info)) return "Console driver: Windows console (none: no console, no screen)";
  return "Console driver: Windows console CONOUT$ (" + std::to_string(info.cols) + "x" +
         std::to_string(info.rows) + ", code page " + std::to_string(GetConsoleOutputCP()) + ")";
}

bool WindowsConsole::errorOutputIsConsole(int target) {
  if (!output_) return false;
  HANDLE h = target < 0    ? GetStdHandle(STD_ERROR_HANDLE)
             : target == 0 ? GetStdHandle(STD_OUTPUT_HANDLE)
                           : reinterpret_cast<HANDLE>(static_cast<intptr_t>(target));
  // Only a console screen buffer has an output mode: a file or a pipe (a scheduled task's
  // redirect beside its hidden console) has none.
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

}  // namespace przelicz
