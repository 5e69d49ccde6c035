// The Windows console through the real console API: cells, cursor, input modes and events,
// the break and close events, and the screen layer driving it. It needs a console: under
// wine the tests run inside a terminal (script), without one they are skipped. Every test
// program started from that terminal shares its one console, so these tests take turns,
// across processes, through a named mutex.
#include "platform/windows/windows_console.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/process.h"
#include "platform/memory/memory_platform.h"
#include "platform/windows/console_control.h"
#include "platform/windows/win32_api.h"
#include "screen/screen.h"
#include "support/console_turn_windows.h"

namespace przelicz {
namespace {

class WindowsConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(turn.take());
    if (!console.openOutput()) GTEST_SKIP() << "no console: run the tests in a terminal";
    ASSERT_TRUE(console.screenInfo(info));
  }
  void TearDown() override {
    console.closeOutput();
    console.closeInput();
    discardInput();
  }

  // Puts events into the console's input as a keyboard and a mouse would.
  static void typeEvents(const std::vector<INPUT_RECORD>& records) {
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputA(GetStdHandle(STD_INPUT_HANDLE), records.data(),
                                   static_cast<DWORD>(records.size()), &written));
    ASSERT_EQ(written, records.size());
  }
  static INPUT_RECORD key(bool down, WORD virtualKey, WORD scanCode, char ch, DWORD state,
                          WORD repeat = 1) {
    INPUT_RECORD r{};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = down;
    r.Event.KeyEvent.wRepeatCount = repeat;
    r.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    r.Event.KeyEvent.wVirtualScanCode = scanCode;
    r.Event.KeyEvent.uChar.AsciiChar = ch;
    r.Event.KeyEvent.dwControlKeyState = state;
    return r;
  }
  static void discardInput() { FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE)); }

  testing::ConsoleTurn turn;  // declared first: given back after the console is closed
  WindowsConsole console;
  ConsoleScreenInfo info;
};

TEST_F(WindowsConsoleTest, CellsAreWrittenAndReadWithEveryByteAndAttribute) {
  ASSERT_GE(info.rows, 20);
  ASSERT_GE(info.cols, 30);
  // Every character byte once, each with its own attribute, in a 16 x 16 block.
  const int cols = info.cols;
  std::vector<ConsoleCell> grid(static_cast<size_t>(info.rows) * cols);
  for (int b = 0; b < 256; ++b) {
    grid[(2 + b / 16) * cols + 10 + b % 16] =
        ConsoleCell{static_cast<uint8_t>(b), static_cast<uint8_t>(b ^ 0x5A)};
  }
  console.writeCells(grid.data(), cols, CellRect{2, 10, 17, 25});
  std::vector<ConsoleCell> back(16 * 16);
  console.readCells(CellRect{2, 10, 17, 25}, back.data(), 16);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(back[b].ch, b) << "byte " << b;
    EXPECT_EQ(back[b].attr, b ^ 0x5A) << "byte " << b;
  }

  // Rectangles reaching beyond the buffer are cut to it: nothing outside is touched.
  const int16_t lastRow = info.rows - 1, lastCol = info.cols - 1;
  grid[lastRow * cols + lastCol] = ConsoleCell{'Z', 0x1E};
  console.writeCells(grid.data(), cols,
                     CellRect{lastRow, lastCol, static_cast<int16_t>(lastRow + 5),
                              static_cast<int16_t>(lastCol + 5)});
  std::vector<ConsoleCell> corner(4, ConsoleCell{'?', 0x00});
  console.readCells(CellRect{lastRow, lastCol, static_cast<int16_t>(lastRow + 1),
                             static_cast<int16_t>(lastCol + 1)},
                    corner.data(), 2);
  EXPECT_EQ(corner[0], (ConsoleCell{'Z', 0x1E}));
  EXPECT_EQ(corner[1], (ConsoleCell{'?', 0x00}));
  EXPECT_EQ(corner[2], (ConsoleCell{'?', 0x00}));
}

TEST_F(WindowsConsoleTest, CursorPositionAndShape) {
  console.setCursorPosition(3, 7);
  ASSERT_TRUE(console.screenInfo(info));
  EXPECT_EQ(info.cursorRow, 3);
  EXPECT_EQ(info.cursorCol, 7);

  HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  struct Case {
    int size;
    bool visible;
    DWORD expectedSize;
  } cases[] = {{0, false, 1}, {50, true, 50}, {100, true, 100}, {250, true, 100}};
  for (const Case& c : cases) {
    console.setCursorShape(c.size, c.visible);
    CONSOLE_CURSOR_INFO shape{};
    ASSERT_TRUE(GetConsoleCursorInfo(out, &shape));
    EXPECT_EQ(shape.dwSize, c.expectedSize) << c.size;
    EXPECT_EQ(shape.bVisible != FALSE, c.visible) << c.size;
  }
  CloseHandle(out);
}

TEST_F(WindowsConsoleTest, InputModesAndEvents) {
  ASSERT_TRUE(console.openInput());
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  console.setInputMode(ConsoleInputMode::KeysAndMouse);
  ASSERT_TRUE(GetConsoleMode(in, &mode));
  EXPECT_EQ(mode, DWORD{ENABLE_MOUSE_INPUT});  // no line input, no echo, Ctrl+C a key
  SetConsoleMode(in, ENABLE_PROCESSED_INPUT | ENABLE_MOUSE_INPUT);
  console.setInputMode(ConsoleInputMode::KeysOnly);
  ASSERT_TRUE(GetConsoleMode(in, &mode));
  EXPECT_EQ(mode, DWORD{ENABLE_PROCESSED_INPUT});  // only the mouse bit goes

  discardInput();
  ConsoleEvent events[32];
  EXPECT_EQ(console.pendingEvents(), 0);
  EXPECT_EQ(console.readEvents(events, 32), 0);  // returns at once with nothing there

  INPUT_RECORD mouse{};
  mouse.EventType = MOUSE_EVENT;
  mouse.Event.MouseEvent.dwMousePosition = COORD{12, 4};
  mouse.Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
  mouse.Event.MouseEvent.dwEventFlags = DOUBLE_CLICK;
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  typeEvents({key(true, 'T', 20, 'T', SHIFT_PRESSED | NUMLOCK_ON, 3),
              key(false, 'T', 20, 'T', SHIFT_PRESSED), mouse, focus,
              key(true, VK_RETURN, 28, '\r', LEFT_ALT_PRESSED)});
  ASSERT_EQ(console.pendingEvents(), 5);
  ASSERT_EQ(console.readEvents(events, 2), 2);
  EXPECT_EQ(events[0].type, ConsoleEvent::Type::Key);
  EXPECT_TRUE(events[0].key.keyDown);
  EXPECT_EQ(events[0].key.repeatCount, 3);
  EXPECT_EQ(events[0].key.virtualKey, 'T');
  EXPECT_EQ(events[0].key.scanCode, 20);
  EXPECT_EQ(events[0].key.character, 'T');
  EXPECT_EQ(events[0].key.modifiers, uint32_t{kShiftPressed | kNumLockOn});
  EXPECT_FALSE(events[1].key.keyDown);
  ASSERT_EQ(console.readEvents(events, 32), 3);
  EXPECT_EQ(events[0].type, ConsoleEvent::Type::Mouse);
  EXPECT_EQ(events[0].mouse.row, 4);
  EXPECT_EQ(events[0].mouse.col, 12);
  EXPECT_EQ(events[0].mouse.buttons, uint32_t{kLeftButtonDown});
  EXPECT_EQ(events[0].mouse.flags, uint32_t{kMouseDoubleClick});
  EXPECT_EQ(events[1].type, ConsoleEvent::Type::Other);
  EXPECT_EQ(events[2].key.virtualKey, VK_RETURN);
  EXPECT_EQ(events[2].key.modifiers, uint32_t{kLeftAltPressed});
  EXPECT_EQ(console.pendingEvents(), 0);
}

TEST_F(WindowsConsoleTest, BreakAndCloseEventsRaiseTheFlagAndNothingElseDoes) {
  struct Case {
    DWORD event;
    bool handled;
  } cases[] = {{CTRL_BREAK_EVENT, true},
               {CTRL_CLOSE_EVENT, true},
               {CTRL_C_EVENT, false},
               {CTRL_LOGOFF_EVENT, false},
               {CTRL_SHUTDOWN_EVENT, false}};
  console.installBreakHandler();
  EXPECT_FALSE(console.takeBreak());
  for (const Case& c : cases) {
    EXPECT_EQ(console_control::onControlEvent(c.event), c.handled) << c.event;
    EXPECT_EQ(console.takeBreak(), c.handled) << c.event;
    EXPECT_FALSE(console.takeBreak()) << c.event;  // once per event
  }
  // Without the handler installed the flag is not the console's business.
  console.removeBreakHandler();
  console_control::onControlEvent(CTRL_BREAK_EVENT);
  EXPECT_FALSE(console.takeBreak());
}

TEST_F(WindowsConsoleTest, TheScreenLayerDrawsOnTheConsoleAndReadsItsKeys) {
  console.closeOutput();
  MemoryPlatform mem;
  Platform platform{mem.files, console, mem.clock, mem.system};
  Process proc{platform};
  consoleSetup(proc);
  ASSERT_EQ(MAXROW(proc), info.rows - 1);
  ASSERT_EQ(MAXCOL(proc), info.cols - 1);

  auto longInteger = [](int64_t v) { return Value::longInteger(v); };
  DISPBOX(proc, longInteger(15), longInteger(30), longInteger(19), longInteger(72), longInteger(2),
          Value::text("W+/R"));
  DEVOUT(proc, Value::text("NIE ktos pracuje"), Value::text("W+/R"), longInteger(17),
         longInteger(43));
  std::vector<ConsoleCell> row(16);
  console.readCells(CellRect{17, 43, 17, 58}, row.data(), 16);
  std::string text;
  for (const ConsoleCell& cell : row) {
    text += static_cast<char>(cell.ch);
    EXPECT_EQ(cell.attr, 0x4F);  // bright white on red
  }
  EXPECT_EQ(text, "NIE ktos pracuje");
  ConsoleCell corner;
  console.readCells(CellRect{15, 30, 15, 30}, &corner, 1);
  EXPECT_EQ(corner.ch, 0xC9);  // the double frame's top-left corner

  discardInput();
  typeEvents({key(true, 'T', 20, 't', 0), key(false, 'T', 20, 't', 0),
              key(true, VK_RETURN, 28, '\r', SHIFT_PRESSED), key(true, VK_SHIFT, 42, 0, 0),
              key(true, VK_ESCAPE, 1, 27, 0)});
  EXPECT_EQ(INKEY(proc, longInteger(1)), 't');
  EXPECT_EQ(INKEY(proc, longInteger(1)), 434);  // Shift+Enter is not Enter
  EXPECT_EQ(INKEY(proc, longInteger(1)), 27);   // the Shift key alone gave nothing
  EXPECT_EQ(INKEY(proc), 0);
  consoleRelease(proc);
}

}  // namespace
}  // namespace przelicz
