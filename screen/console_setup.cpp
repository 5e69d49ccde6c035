#include "screen/console_setup.h"

#include <algorithm>

#include "core/settings.h"
#include "screen/colors.h"
#include "screen/screen_context.h"
#include "screen/screen_state.h"

namespace przelicz {

namespace {

// Light grey on black, the colours of a console nobody has painted.
constexpr uint8_t kEmergencyBlank = 0x07;

// The end of the run on the screen: the rows from the line after the last one written down
// to the bottom are cleared, and the console cursor goes to the start of that line. A
// hidden cursor is not sent by the screen copy, so it is put there here directly.
void leaveScreenAfterLastLine(ScreenState& s, Console& console) {
  if (!s.buffer.hasCells()) return;
  int row = s.output.row, col = s.output.col;
  if (!s.output.offScreen) {
    row = s.buffer.cursorRow();
    col = s.buffer.cursorCol();
  }
  const int rows = s.buffer.rows(), cols = s.buffer.cols();
  const int next = std::clamp(col > 0 ? row + 1 : row, 0, rows);
  if (next >= rows) {
    // The last line holds text: the shell goes on after it, as after any command's output.
    console.setCursorPosition(static_cast<int16_t>(rows - 1),
                              static_cast<int16_t>(std::clamp(col, 0, cols - 1)));
    return;
  }
  s.buffer.beginBatch();
  for (int r = next; r < rows; ++r) s.buffer.fill(console, r, 0, ' ', cols, kEmergencyBlank);
  s.buffer.endBatch(console);
  console.setCursorPosition(static_cast<int16_t>(next), 0);
}

}  // namespace

bool errorOutputBesideScreen(ScreenRef screen) {
  const ScreenState& s = screen->state();
  return !(s.setUp && s.errorOutputOnScreen);
}

void consoleSetup(ScreenRef screen) {
  ScreenState& s = screen->state();
  Console& console = screen->console();
  if (s.setUp) return;

  console.installBreakHandler();
  s.hasInput = console.openInput();
  s.hasOutput = console.openOutput();

  ConsoleScreenInfo info;
  if (s.hasOutput && console.screenInfo(info) && info.rows > 0 && info.cols > 0) {
    s.keptInfo = info;
    // The window goes to the top of the buffer, keeping its right and bottom edges where
    // the buffer allows.
    console.setWindow(CellRect{0, 0, std::min<int16_t>(info.window.bottom, info.rows - 1),
                               std::min<int16_t>(info.window.right, info.cols - 1)});
    console.setBufferSize(info.rows, info.cols);
    console.screenInfo(info);
    s.buffer.create(info.rows, info.cols, info.cursorRow, info.cursorCol);
    // What the window shows becomes the first contents, from row 0, column 0.
    CellRect shown = info.window;
    shown.top = std::max<int16_t>(shown.top, 0);
    shown.left = std::max<int16_t>(shown.left, 0);
    shown.bottom = std::min<int16_t>(shown.bottom, shown.top + info.rows - 1);
    shown.right = std::min<int16_t>(shown.right, shown.left + info.cols - 1);
    if (!shown.empty()) console.readCells(shown, s.buffer.grid(), info.cols);
  } else {
    if (s.hasOutput) console.closeOutput();
    s.hasOutput = false;
    s.buffer.create(0, 0, 0, 0);
  }

  s.errorOutputOnScreen =
      s.hasOutput && s.buffer.hasCells() && console.errorOutputIsConsole(screen->errorOutput());

  if (s.hasInput) {
    s.mouseInput = screen->mouseWanted();
    console.setInputMode(s.mouseInput ? ConsoleInputMode::KeysAndMouse
                                      : ConsoleInputMode::KeysOnly);
  }
  s.reader = KeyReaderState{};
  s.keys.resize(screen->settings().typeAhead);

  s.lineBreak = "\r\n";
  s.colors = ColorTable();
  s.colors.apply(s.colorText);
  s.output = OutputPosition{};
  s.output.row = s.buffer.cursorRow();
  s.output.col = s.buffer.cursorCol();
  s.buffer.setCursorStyle(console, 1);
  s.notedMaxRow = MAXROW(screen);
  s.notedMaxCol = MAXCOL(screen);

  if (!s.emergencyHookAdded) {
    screen->addEmergencyHook([&context = *screen] { consoleEmergencyRelease(context); });
    s.emergencyHookAdded = true;
  }
  s.setUp = true;
  if (screen->infoWanted()) screen->writeErrorOutput(console.driverName() + "\n");
}

void consoleRelease(ScreenRef screen) {
  ScreenState& s = screen->state();
  Console& console = screen->console();
  if (!s.setUp) return;
  s.setUp = false;

  // No routine changes the screen size, so there is no size to put back.
  s.lineBreak = "\n";
  while (s.buffer.batchDepth() > 0) s.buffer.endBatch(console);
  s.buffer.flush(console);
  leaveScreenAfterLastLine(s, console);
  console.present();
  s.buffer.release();
  if (s.hasOutput) {
    const ConsoleScreenInfo& kept = s.keptInfo;
    console.setBufferSize(kept.rows, kept.cols);
    console.setWindow(CellRect{0, 0, static_cast<int16_t>(kept.window.height() - 1),
                               static_cast<int16_t>(kept.window.width() - 1)});
    console.closeOutput();
  }
  if (s.hasInput) console.closeInput();
  console.removeBreakHandler();
  s.hasOutput = s.hasInput = s.errorOutputOnScreen = false;
}

void consoleEmergencyRelease(ScreenRef screen) {
  ScreenState& s = screen->state();
  if (s.setUp && s.buffer.hasCells()) {
    Console& console = screen->console();
    while (s.buffer.batchDepth() > 0) s.buffer.endBatch(console);
    s.buffer.beginBatch();
    for (int row = 0; row < s.buffer.rows(); ++row)
      s.buffer.fill(console, row, 0, ' ', s.buffer.cols(), kEmergencyBlank);
    s.buffer.setCursorPosition(console, 0, 0);
    s.buffer.endBatch(console);
  }
  consoleRelease(screen);
}

}  // namespace przelicz
