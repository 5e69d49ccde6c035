// The console state: the screen copy, the colours, the output position, the key queue and
// the state of the key reader. Each screen context owns one (the process's is made with its
// context, on first use); it holds nothing of the platform, which every operation reaches
// through the context.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "screen/color_table.h"
#include "screen/key_queue.h"
#include "screen/screen_buffer.h"
#include "screen/screen_context.h"

namespace przelicz {

// Where the next text goes, as the drawing primitives see it. It may lie outside the screen
// (one row below, one column right of the last, or further right after long text); the
// console cursor then stays hidden.
struct OutputPosition {
  int16_t row = 0, col = 0;
  bool offScreen = false;
  int cursorStyle = 1;  // the style last accepted by SETCURSOR
};

// What the key reader keeps between two reads: the batch of console events in hand, the
// repeat of a held key, the mouse, and the Alt+keypad entry of a character by its number.
struct KeyReaderState {
  static constexpr int kBatch = 32;
  std::array<ConsoleEvent, kBatch> events;
  int count = 0;   // events in the batch
  int next = 0;    // the event to handle next
  int repeat = 0;  // further codes still due from the event at `next`
  int16_t mouseRow = 0, mouseCol = 0;
  int lastButtonCode = 0;  // 1002 or 1004 once a button was reported
  bool altKeypad = false;  // an Alt press began the entry of a character by number
  uint8_t altValue = 0;
};

struct ScreenState {
  ScreenBuffer buffer;
  ColorTable colors;
  // The colour text of the settings (at most 63 bytes): the text form that SETCOLOR last
  // reported.
  std::string colorText{kDefaultColorText};
  OutputPosition output;

  KeyQueue keys;
  KeyReaderState reader;
  uint64_t workSteps = 0;  // counted by the periodic cancel check

  // The console set-up and what the release needs from it.
  bool setUp = false;
  bool hasOutput = false;
  bool hasInput = false;
  bool mouseInput = false;
  bool errorOutputOnScreen = false;  // the error output is the console's own screen
  ConsoleScreenInfo keptInfo;
  int notedMaxRow = 0, notedMaxCol = 0;
  std::string lineBreak = "\n";  // CR LF while the console is set up
  bool emergencyHookAdded = false;
};

// The console state of the context (or of the process, made on first use).
inline ScreenState& screenState(ScreenRef screen) { return screen->state(); }

}  // namespace przelicz
