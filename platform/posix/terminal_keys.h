// Terminal input as console events: the bytes a terminal sends for keys and mouse clicks,
// turned into the key events (virtual key, character byte, modifier state) and mouse events
// that the console model delivers.
//
// The escape sequences are decoded by libtermkey (Debian's libtermkey), not by hand: it
// knows the CSI and SS3 forms with xterm's modifier parameters, the terminfo entry of the
// terminal, UTF-8, the X10 mouse reports, and tells a lone Esc from the start of a
// sequence by a short wait. We feed it bytes ourselves (an "abstract" instance), so it never
// touches the terminal. Around it we only normalise what it reports: F13-F63 of xterm-like
// terminfo entries back to modified F1-F12, Find/Select (VT220 names of the keys that
// today's terminals send for Home/End) to Home/End, DEL to Backspace, Unicode characters to
// their code page 852 bytes.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/console.h"

struct TermKey;

namespace przelicz {

class TerminalKeyDecoder {
 public:
  // `term` names the terminal type for its terminfo entry (the TERM variable); an unknown
  // or empty name leaves the CSI/SS3 forms, which every current terminal sends.
  explicit TerminalKeyDecoder(std::string_view term);
  ~TerminalKeyDecoder();
  TerminalKeyDecoder(const TerminalKeyDecoder&) = delete;
  TerminalKeyDecoder& operator=(const TerminalKeyDecoder&) = delete;

  // Adds bytes read from the terminal.
  void feed(std::string_view bytes);

  // Appends the events that the bytes fed so far make up. A byte sequence that may still
  // grow (a lone Esc) is held until `nowMs` is the decoder's wait time past the moment it
  // was first seen; then it is given out as it stands (the Esc key).
  void drain(uint64_t nowMs, std::deque<ConsoleEvent>& out);

  // True while bytes are held for the rest of a sequence.
  bool holding() const { return heldSinceMs_ != 0; }
  int waitMs() const;

 private:
  void emit(const void* termkeyKey, std::deque<ConsoleEvent>& out);

  TermKey* tk_ = nullptr;
  std::string backlog_;        // bytes not yet taken by libtermkey
  uint64_t heldSinceMs_ = 0;   // when an incomplete sequence was first seen; 0 when none
  uint32_t mouseButtons_ = 0;  // MouseButtonState bits held down
};

}  // namespace przelicz
