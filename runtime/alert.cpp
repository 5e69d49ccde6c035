#include <cmath>

#include "core/process.h"
#include "platform/file_names.h"
#include "runtime/default_error.h"
#include "screen/console_setup.h"
#include "screen/key_codes.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace przelicz {

namespace {

constexpr const char* kDialogColor = "W+/R";
constexpr const char* kSelectedColor = "W+/B";
// The single-line frame (code page 437/852) with a space fill.
constexpr const char* kSingleFrameFilled = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3 ";

Value longInteger(int64_t n) { return Value::longInteger(n); }

// Whether anybody can see the dialog and answer it.
bool consoleAttended(Process& proc) {
  return screenState(proc).hasOutput && consoleInputAlive(proc) && MAXCOL(proc) > 0;
}

// The dialog's lines for a log: the error output, unless that is the screen the dialog is on.
void logLines(Process& proc, const std::vector<std::string>& lines) {
  if (!errorOutputBesideScreen(proc)) return;
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  proc.writeErrorOutput(text);
}

}  // namespace

Value ALERT(Process& proc, const std::string& message, const std::vector<std::string>& given) {
  if (proc.switches.noAlert) return Value();
  std::vector<std::string> lines = alertLines(message);
  logLines(proc, lines);
  // Nobody can answer (a batch job without a terminal, a terminal that hung up): the dialog
  // answers at once, as when it is suppressed.
  if (!consoleAttended(proc)) return Value();
  std::vector<std::string> buttons;
  for (const std::string& b : given) {
    if (!b.empty()) buttons.push_back(b);
  }
  if (buttons.empty()) buttons.push_back("Ok");

  const int n = static_cast<int>(lines.size());
  int m = 0, b = 0;
  for (const std::string& line : lines) m = std::max(m, static_cast<int>(line.size()));
  for (const std::string& button : buttons) b += static_cast<int>(button.size()) + 4;
  const int w = std::max(m + 2 + (n == 1 ? 4 : 0), b + 2);
  const int t = static_cast<int>(std::trunc((MAXROW(proc) - (n + 4)) / 2.0 + 0.5));
  const int l = static_cast<int>(std::trunc((MAXCOL(proc) - (w + 2)) / 2.0 + 0.5));
  const int bottom = t + n + 3, right = l + w + 1;

  // Close the open display batches, so that the dialog is seen, and reopen them after.
  const int batches = DISPCOUNT(proc);
  for (int i = 0; i < batches; ++i) DISPEND(proc);
  const int row = ROW(proc), col = COL(proc);
  const int style = SETCURSOR(proc, longInteger(0));
  const Value saved = Value::text(
      SAVESCREEN(proc, longInteger(t), longInteger(l), longInteger(bottom), longInteger(right)));

  DISPBOX(proc, longInteger(t), longInteger(l), longInteger(bottom), longInteger(right),
          Value::text(kSingleFrameFilled), Value::text(kDialogColor));
  for (int i = 0; i < n; ++i) {
    const int len = static_cast<int>(lines[i].size());
    DEVOUT(proc, Value::text(lines[i]), Value::text(kDialogColor), longInteger(t + 1 + i),
           longInteger(l + 1 + static_cast<int>(std::trunc((w - len) / 2.0 + 0.5))));
  }
  std::vector<int> buttonCols;
  int at = l + (w - b) / 2 + 2;
  for (const std::string& button : buttons) {
    buttonCols.push_back(at);
    at += static_cast<int>(button.size()) + 4;
  }
  const int buttonRow = t + n + 2;
  auto drawButton = [&](size_t i, const char* color) {
    DEVOUT(proc, Value::text(" " + buttons[i] + " "), Value::text(color), longInteger(buttonRow),
           longInteger(buttonCols[i]));
  };
  for (size_t i = 0; i < buttons.size(); ++i) drawButton(i, kDialogColor);

  size_t selected = 0;
  constexpr int kUnanswered = -1, kNobodyLeft = -2;
  int result = kUnanswered;
  while (result == kUnanswered) {
    drawButton(selected, kSelectedColor);
    // Keys and left-button presses, without a time limit.
    const Value waitArgs[] = {longInteger(0), longInteger(128 + 2)};
    const int key = inner::INKEY(proc, waitArgs);
    size_t previous = selected;
    if (key == kKeyEnter || key == ' ') {
      result = static_cast<int>(selected) + 1;
    } else if (key == kKeyEsc) {
      result = 0;
    } else if ((key == kKeyLeft || key == kKeyShiftTab) && buttons.size() > 1) {
      selected = selected == 0 ? buttons.size() - 1 : selected - 1;
    } else if ((key == kKeyRight || key == kKeyTab) && buttons.size() > 1) {
      selected = (selected + 1) % buttons.size();
    } else if (key == 1002) {
      const int mr = mouseRow(proc), mc = mouseCol(proc);
      for (size_t i = 0; i < buttons.size(); ++i) {
        if (mr == buttonRow && mc >= buttonCols[i] &&
            mc < buttonCols[i] + static_cast<int>(buttons[i].size()) + 2)
          result = static_cast<int>(i) + 1;
      }
    } else if (key == 0 && (!consoleInputAlive(proc) || proc.quitRequested)) {
      // The wait ended without a key: the input went away (the terminal hung up) or the
      // process is ending. Asking again would spin; nobody can answer any more.
      result = kNobodyLeft;
    } else if (key > 0 && key < 256) {
      const char hot = upperAscii(static_cast<char>(key));
      for (size_t i = 0; i < buttons.size() && result < 0; ++i) {
        if (upperAscii(buttons[i][0]) == hot) result = static_cast<int>(i) + 1;
      }
    }
    if (previous != selected) drawButton(previous, kDialogColor);
  }

  RESTSCREEN(proc, longInteger(t), longInteger(l), longInteger(bottom), longInteger(right), saved);
  SETCURSOR(proc, longInteger(style));
  SETPOS(proc, longInteger(row), longInteger(col));
  for (int i = 0; i < batches; ++i) DISPBEGIN(proc);
  if (result == kNobodyLeft) return Value();
  return Value::integer(result);
}

}  // namespace przelicz
