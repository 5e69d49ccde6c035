/*
 * Turns console events into key codes, using up at most one event per call and never waiting. The
 * events come from a batch in the screen's reader state, and a new batch is read only when the old
 * one is used up, so the place in the batch, the repeat count and a half-typed Alt number survive
 * between calls. A result of 0 can also mean that an event was used up without giving a key.
 */
#include "screen/key_reader.h"

#include "screen/key_codes.h"
#include "screen/key_translation.h"
#include "screen/screen_context.h"
#include "screen/screen_state.h"

namespace przelicz {

namespace {

constexpr uint16_t kAltScanCode = 56;
// A modifier-state bit that marks the Alt release ending an entry by number as complete.
constexpr uint32_t kAltEntryComplete = 1u << 26;

// The digit of a keypad key by its scan code, or -1.
int keypadDigit(const KeyEventRecord& key) {
  // The separate arrow and editing keys share these scan codes and differ by this flag; they must
  // not count as digits.
  if (key.modifiers & kEnhancedKey) return -1;
  switch (key.scanCode) {
    case 71:
      return 7;
    case 72:
      return 8;
    case 73:
      return 9;
    case 75:
      return 4;
    case 76:
      return 5;
    case 77:
      return 6;
    case 79:
      return 1;
    case 80:
      return 2;
    case 81:
      return 3;
    case 82:
      return 0;
    default:
      return -1;
  }
}

bool isAltPress(const ConsoleEvent& e) {
  return e.type == ConsoleEvent::Type::Key && e.key.keyDown && e.key.scanCode == kAltScanCode;
}

int mouseCode(KeyReaderState& r, const MouseEventRecord& m, int mask) {
  r.mouseRow = m.row;
  r.mouseCol = m.col;
  const bool doubleClick = m.flags & kMouseDoubleClick;
  if ((mask & kEventMouseMove) && (m.flags & kMouseMoved)) return kMouseMove;
  if ((mask & kEventLeftDown) && (m.buttons & kLeftButtonDown)) {
    // Remembered because the release is recognised by a record with no buttons down, which cannot
    // tell which button it was.
    r.lastButtonCode = kMouseLeftDown;
    return doubleClick ? kMouseLeftDouble : kMouseLeftDown;
  }
  if ((mask & kEventRightDown) && (m.buttons & kRightButtonDown)) {
    r.lastButtonCode = kMouseRightDown;
    return doubleClick ? kMouseRightDouble : kMouseRightDown;
  }
  if (m.flags == 0 && m.buttons == 0) {
    if ((mask & kEventLeftUp) && r.lastButtonCode == kMouseLeftDown) return kMouseLeftUp;
    if ((mask & kEventRightUp) && r.lastButtonCode == kMouseRightDown) return kMouseRightUp;
  }
  return 0;
}

}  // namespace

int readConsoleKey(ScreenRef screen, int mask) {
  Console& console = screen->console();
  ScreenState& s = screen->state();
  KeyReaderState& r = s.reader;
  // Tested before hasInput, so a break is reported even without console input.
  if (console.takeBreak()) return kKeyBreak;
  if (!s.hasInput) return 0;

  if (r.next >= r.count && r.repeat == 0) {
    r.count = r.next = 0;
    if (console.pendingEvents() > 0) {
      r.count = console.readEvents(r.events.data(), KeyReaderState::kBatch);
      if (r.count > 0 && isAltPress(r.events[0])) {
        r.altKeypad = true;
        r.altValue = 0;
        r.next = 1;  // the Alt press itself gives nothing
      }
    }
  }
  if (r.next >= r.count) return 0;
  ConsoleEvent& e = r.events[r.next];

  if (r.altKeypad) {
    if (e.type == ConsoleEvent::Type::Key) {
      if (int digit = keypadDigit(e.key); digit >= 0) {
        // Digits count on release, so a held key adds one digit. Releasing 6 and then 5 gives 65;
        // the value is kept to one byte, so 300 becomes 44.
        if (!e.key.keyDown) r.altValue = static_cast<uint8_t>(r.altValue * 10 + digit);
        ++r.next;
        return 0;
      }
      if (!e.key.keyDown && e.key.scanCode == kAltScanCode) {
        r.altKeypad = false;
        ++r.next;
        if (e.key.modifiers & kAltEntryComplete) return r.altValue;
        // Without the completion mark the Alt release is translated as if it were a press, because
        // translateKey expects key-down events.
        KeyEventRecord asPress = e.key;
        asPress.keyDown = true;
        return translateKey(asPress);
      }
    }
    r.altKeypad = false;  // anything else ends the entry and is handled as usual
  }

  switch (e.type) {
    case ConsoleEvent::Type::Key: {
      if (!e.key.keyDown) {
        ++r.next;
        return 0;
      }
      // A held key stays the current event until its count runs out: a count of 3 gives the same
      // code on three calls. A count of 0 still gives one.
      if (r.repeat == 0) r.repeat = e.key.repeatCount;
      --r.repeat;
      int code = translateKey(e.key);
      if (r.repeat <= 0) {
        r.repeat = 0;
        ++r.next;
      }
      return code;
    }
    case ConsoleEvent::Type::Mouse:
      ++r.next;
      // Only a mask asking for something besides keys (128) and the break (256) sees mice.
      if ((mask & ~(128 | 256)) == 0 || !s.mouseInput) return 0;
      return mouseCode(r, e.mouse, mask);
    default:
      ++r.next;
      return 0;
  }
}

}  // namespace przelicz
