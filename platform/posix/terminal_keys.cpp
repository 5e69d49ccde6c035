/*
 * Turns raw terminal bytes into console key and mouse events with the help of libtermkey. feed
 * only stores bytes; drain moves them into the library's buffer, asks it for keys and hands each
 * to emit, which appends the matching event to the caller's queue. Between calls the decoder keeps
 * the bytes not yet taken, the time an incomplete sequence was first seen and the mouse buttons
 * held down. drain has to be called again as time passes, even without new input, or a lone Esc
 * would stay held.
 */
#include "platform/posix/terminal_keys.h"

#include <termkey.h>

#include <string>

#include "platform/console_code_page.h"

namespace przelicz {

namespace {

// The terminal's modifier bits do not tell left from right, so Alt and Ctrl are reported as the
// left keys.
uint32_t modifierState(int termkeyMods) {
  uint32_t m = 0;
  if (termkeyMods & TERMKEY_KEYMOD_SHIFT) m |= kShiftPressed;
  if (termkeyMods & TERMKEY_KEYMOD_ALT) m |= kLeftAltPressed;
  if (termkeyMods & TERMKEY_KEYMOD_CTRL) m |= kLeftCtrlPressed;
  return m;
}

// Builds a key press with a repeat count of 1; key releases are not produced. Callers pass
// character 0 for keys that have none, such as the arrows, so a reader must go by the virtual key
// there.
ConsoleEvent keyEvent(uint16_t vk, uint8_t ch, uint32_t modifiers) {
  ConsoleEvent e;
  e.type = ConsoleEvent::Type::Key;
  e.key.keyDown = true;
  e.key.repeatCount = 1;
  e.key.virtualKey = vk;
  e.key.character = ch;
  e.key.modifiers = modifiers;
  return e;
}

bool isAsciiLetter(long cp) { return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'); }

}  // namespace

TerminalKeyDecoder::TerminalKeyDecoder(std::string_view term) {
  // The copy supplies the terminated string that the library expects; an empty name is taken as
  // xterm.
  std::string name(term.empty() ? "xterm" : term);
  // If this fails, tk_ stays null: drain then returns without events and waitMs answers 50.
  tk_ = termkey_new_abstract(name.c_str(), TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_NOTERMIOS);
  if (tk_) termkey_set_buffer_size(tk_, 4096);
}

TerminalKeyDecoder::~TerminalKeyDecoder() {
  if (tk_) termkey_destroy(tk_);
}

int TerminalKeyDecoder::waitMs() const { return tk_ ? termkey_get_waittime(tk_) : 50; }

void TerminalKeyDecoder::feed(std::string_view bytes) { backlog_.append(bytes); }

// Each round pushes what the library will take, decodes all complete keys, then goes on, holds an
// incomplete sequence or stops.
void TerminalKeyDecoder::drain(uint64_t nowMs, std::deque<ConsoleEvent>& out) {
  if (!tk_) return;
  TermKeyKey key;
  while (true) {
    size_t taken = 0;
    if (!backlog_.empty()) {
      taken = termkey_push_bytes(tk_, backlog_.data(), backlog_.size());
      // The library reports failure as -1. Counting it as zero bytes taken keeps erase from
      // emptying the backlog.
      if (taken == static_cast<size_t>(-1)) taken = 0;
      backlog_.erase(0, taken);
    }
    bool emitted = false;
    TermKeyResult result;
    while ((result = termkey_getkey(tk_, &key)) == TERMKEY_RES_KEY) {
      emit(&key, out);
      emitted = true;
      // A complete key ends the hold, so the wait for a partial sequence behind it starts afresh.
      heldSinceMs_ = 0;
    }
    if (result == TERMKEY_RES_AGAIN) {
      // Going round again needs progress, either bytes taken or keys given out; without that
      // condition a full library buffer would make this loop spin.
      if (!backlog_.empty() && (taken > 0 || emitted)) continue;  // the rest may be waiting
      // 0 stands for "nothing held", so a clock reading of 0 is stored as 1.
      if (heldSinceMs_ == 0) heldSinceMs_ = nowMs == 0 ? 1 : nowMs;
      // With a wait of 50 and a hold begun at 1000, a call at 1049 returns and keeps the bytes,
      // while one at 1050 forces them out as they stand. The loop then decodes whatever follows.
      if (nowMs >= heldSinceMs_ + static_cast<uint64_t>(waitMs())) {
        if (termkey_getkey_force(tk_, &key) == TERMKEY_RES_KEY) emit(&key, out);
        heldSinceMs_ = 0;
        continue;
      }
      return;
    }
    heldSinceMs_ = 0;
    // Nothing more to decode, or libtermkey takes no more bytes: what it refuses is lost.
    if (backlog_.empty() || (taken == 0 && !emitted)) {
      backlog_.clear();
      return;
    }
  }
}

// Appends at most one event for a decoded key. The key comes as a void pointer because the header
// declares only TermKey, not the library's key type.
void TerminalKeyDecoder::emit(const void* termkeyKey, std::deque<ConsoleEvent>& out) {
  const TermKeyKey& key = *static_cast<const TermKeyKey*>(termkeyKey);
  uint32_t mods = modifierState(key.modifiers);
  switch (key.type) {
    case TERMKEY_TYPE_UNICODE: {
      const long cp = key.code.codepoint;
      // Ctrl+C arrives as 'c' (0x63) with the Ctrl bit and becomes virtual key 0x43 with character
      // 0x03. Ctrl+[ gives character 0x1B with virtual key 0, as it is no letter.
      if ((key.modifiers & TERMKEY_KEYMOD_CTRL) && cp >= 0x40 && cp <= 0x7F) {
        // A control character, reported as the console does: the control byte with Ctrl.
        uint16_t vk = isAsciiLetter(cp) ? static_cast<uint16_t>(cp & ~0x20) : 0;
        out.push_back(keyEvent(vk, static_cast<uint8_t>(cp & 0x1F), mods));
        return;
      }
      const int byte = codePage852Byte(static_cast<char32_t>(cp));
      if (byte <= 0) return;  // a character the code page does not have
      uint16_t vk = 0;
      // Virtual keys of letters are the capital's code, whatever the case typed: 'a' (0x61) gives
      // 0x41, while the character byte keeps the case.
      if (isAsciiLetter(cp)) vk = static_cast<uint16_t>(cp & ~0x20);
      if (cp >= '0' && cp <= '9') vk = static_cast<uint16_t>(cp);
      if (cp == ' ') vk = kVkSpace;
      out.push_back(keyEvent(vk, static_cast<uint8_t>(byte), mods));
      return;
    }
    case TERMKEY_TYPE_FUNCTION: {
      // Modifier bits beyond Shift, Alt and Ctrl: not a key (a late cursor-position reply).
      if (key.modifiers & ~(TERMKEY_KEYMOD_SHIFT | TERMKEY_KEYMOD_ALT | TERMKEY_KEYMOD_CTRL)) {
        return;
      }
      int n = key.code.number;
      // Only a key without modifiers is remapped; one that has both a number above 12 and a
      // modifier is dropped by the range check below.
      if (n > 12 && n <= 63 && key.modifiers == 0) {
        // xterm-like terminfo entries name modified F1-F12 as F13-F63.
        static constexpr uint32_t kGroups[] = {0,
                                               kShiftPressed,
                                               kLeftCtrlPressed,
                                               kLeftCtrlPressed | kShiftPressed,
                                               kLeftAltPressed,
                                               kLeftAltPressed | kShiftPressed};
        // F13 gives group 1 and n 1, so Shift+F1; F25 gives Ctrl+F1; F63 gives group 5 and n 3, so
        // Alt+Shift+F3. The limit of 63 keeps the index within the table.
        mods = kGroups[(n - 1) / 12];
        n = (n - 1) % 12 + 1;
      }
      if (n < 1 || n > 12) return;
      out.push_back(keyEvent(static_cast<uint16_t>(kVkF1 + n - 1), 0, mods));
      return;
    }
    case TERMKEY_TYPE_KEYSYM: {
      // The enhanced bit marks the separate arrow and editing keys, and the keypad's Enter and
      // slash, as the Windows console does.
      const uint32_t enhanced = mods | kEnhancedKey;
      switch (key.code.sym) {
        case TERMKEY_SYM_BACKSPACE:
        case TERMKEY_SYM_DEL:
          out.push_back(keyEvent(kVkBack, 8, mods));
          return;
        case TERMKEY_SYM_TAB:
          out.push_back(keyEvent(kVkTab, 9, mods));
          return;
        case TERMKEY_SYM_ENTER:
          out.push_back(keyEvent(kVkReturn, 13, mods));
          return;
        case TERMKEY_SYM_ESCAPE:
          out.push_back(keyEvent(kVkEscape, 27, mods));
          return;
        case TERMKEY_SYM_SPACE:
          out.push_back(keyEvent(kVkSpace, ' ', mods));
          return;
        case TERMKEY_SYM_UP:
          out.push_back(keyEvent(kVkUp, 0, enhanced));
          return;
        case TERMKEY_SYM_DOWN:
          out.push_back(keyEvent(kVkDown, 0, enhanced));
          return;
        case TERMKEY_SYM_LEFT:
          out.push_back(keyEvent(kVkLeft, 0, enhanced));
          return;
        case TERMKEY_SYM_RIGHT:
          out.push_back(keyEvent(kVkRight, 0, enhanced));
          return;
        case TERMKEY_SYM_INSERT:
          out.push_back(keyEvent(kVkInsert, 0, enhanced));
          return;
        case TERMKEY_SYM_DELETE:
          out.push_back(keyEvent(kVkDelete, 0, enhanced));
          return;
        case TERMKEY_SYM_HOME:
        case TERMKEY_SYM_FIND:
          out.push_back(keyEvent(kVkHome, 0, enhanced));
          return;
        case TERMKEY_SYM_END:
        case TERMKEY_SYM_SELECT:
          out.push_back(keyEvent(kVkEnd, 0, enhanced));
          return;
        case TERMKEY_SYM_PAGEUP:
          out.push_back(keyEvent(kVkPrior, 0, enhanced));
          return;
        case TERMKEY_SYM_PAGEDOWN:
          out.push_back(keyEvent(kVkNext, 0, enhanced));
          return;
        case TERMKEY_SYM_BEGIN:
          out.push_back(keyEvent(kVkClear, 0, mods));
          return;
        // The Linux console's terminfo names Ctrl+Z the suspend key.
        case TERMKEY_SYM_SUSPEND:
          // The symbol itself carries no Ctrl, so the bit is added here; 0x1A is 'Z' (0x5A) masked
          // with 0x1F.
          out.push_back(keyEvent('Z', 0x1A, mods | kLeftCtrlPressed));
          return;
        case TERMKEY_SYM_KPENTER:
          // Only the enhanced bit tells this key from the main Enter.
          out.push_back(keyEvent(kVkReturn, 13, enhanced));
          return;
        case TERMKEY_SYM_KPPLUS:
          out.push_back(keyEvent(kVkAdd, '+', mods));
          return;
        case TERMKEY_SYM_KPMINUS:
          out.push_back(keyEvent(kVkSubtract, '-', mods));
          return;
        case TERMKEY_SYM_KPMULT:
          out.push_back(keyEvent(kVkMultiply, '*', mods));
          return;
        case TERMKEY_SYM_KPDIV:
          out.push_back(keyEvent(kVkDivide, '/', enhanced));
          return;
        case TERMKEY_SYM_KPPERIOD:
          out.push_back(keyEvent(kVkDecimal, '.', mods));
          return;
        case TERMKEY_SYM_KPCOMMA:
          out.push_back(keyEvent(kVkSeparator, ',', mods));
          return;
        case TERMKEY_SYM_KPEQUALS:
          out.push_back(keyEvent(0, '=', mods));
          return;
        default:
          // The ten keypad digits have consecutive symbols, so the offset serves both codes: KP7
          // gives kVkNumpad0 + 7 and '7'.
          if (key.code.sym >= TERMKEY_SYM_KP0 && key.code.sym <= TERMKEY_SYM_KP9) {
            const int d = key.code.sym - TERMKEY_SYM_KP0;
            out.push_back(keyEvent(static_cast<uint16_t>(kVkNumpad0 + d),
                                   static_cast<uint8_t>('0' + d), mods));
          }
          return;
      }
    }
    case TERMKEY_TYPE_MOUSE: {
      TermKeyMouseEvent event;
      int button = 0, line = 0, col = 0;
      if (termkey_interpret_mouse(tk_, &key, &event, &button, &line, &col) != TERMKEY_RES_KEY) {
        return;
      }
      ConsoleEvent e;
      e.type = ConsoleEvent::Type::Mouse;
      // The library counts lines and columns from 1, console events from 0.
      e.mouse.row = static_cast<int16_t>(line - 1);
      e.mouse.col = static_cast<int16_t>(col - 1);
      e.mouse.modifiers = mods;
      switch (event) {
        case TERMKEY_MOUSE_PRESS:
          // Pressed buttons stay set in mouseButtons_ so that later drag events still report them.
          // Buttons 4 and 5 are the wheel: they set a flag for this event and are not held.
          if (button == 1) mouseButtons_ |= kLeftButtonDown;
          if (button == 3) mouseButtons_ |= kRightButtonDown;
          if (button == 4 || button == 5) e.mouse.flags = kMouseWheeled;
          break;
        case TERMKEY_MOUSE_DRAG:
          e.mouse.flags = kMouseMoved;
          break;
        case TERMKEY_MOUSE_RELEASE:
          // The report does not say which button; all are up afterwards.
          mouseButtons_ = 0;
          break;
        default:
          return;
      }
      e.mouse.buttons = mouseButtons_;
      out.push_back(e);
      return;
    }
    default:
      return;  // position and mode reports, unknown sequences
  }
}

}  // namespace przelicz
