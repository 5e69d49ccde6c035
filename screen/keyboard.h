// The timed key wait (INKEY), the cancel keys (SETCANCEL) and the periodic cancel check of
// long work.
#pragma once

#include <cstdint>
#include <source_location>
#include <span>

#include "core/value.h"
#include "screen/screen_context.h"

namespace przelicz {

// INKEY([seconds], [event mask]): the next key code, 0 when there is none.
//
// It waits when given exactly one argument (of any kind), or two or more with a numeric
// first one. A time of one millisecond or more waits up to that long (whole milliseconds),
// looking at the keyboard every 20 milliseconds; a shorter time (0, negative, non-numeric)
// waits for a key without limit when the mask has any of its low nine bits set. A key typed
// before the call ends the wait at once. The key that ends a wait is taken from the queue.
// The mask (default: the event mask setting, keyboard only) decides which mouse events
// count as keys.
//
// Without console input (no terminal) no key can ever arrive: an unlimited wait returns 0
// at once instead of hanging, and a timed wait lets its time pass.
//
// Raises QuitSignal (with the quit request and exit code set) when a termination signal
// asked the process to end, and when a cancel key is pressed with the cancel setting on.
// With the quit request already set a wait returns 0 at once.
//
// The routine's statement `where` is recorded in the innermost call frame first
// (call_frames.h): the cancel report names it. `inner::INKEY` is the same wait for the
// layers' own use (the error dialog), without a line.
int INKEY(ScreenRef screen, std::span<const Value> args,
          std::source_location where = std::source_location::current());
int INKEY(ScreenRef screen, std::source_location where = std::source_location::current());
int INKEY(ScreenRef screen, const Value& seconds,
          std::source_location where = std::source_location::current());
int INKEY(ScreenRef screen, const Value& seconds, const Value& mask,
          std::source_location where = std::source_location::current());
namespace inner {
int INKEY(ScreenRef screen, std::span<const Value> args);
}  // namespace inner

// SETCANCEL([logical]): the cancel setting before the call; a logical argument sets it.
// While it is on, Ctrl+Break, the console's close event and Alt+C cancel the run; while it
// is off Ctrl+Break is swallowed and Alt+C is an ordinary key (302).
bool SETCANCEL(ScreenRef screen, const Value& on = Value());

// For long work, called at each of its steps: while the cancel setting is on, looks at the
// keyboard at the first step and then once every 65,536 steps, so that a cancel key ends the
// work without an INKEY. Other keys found then go to the key queue. Raises QuitSignal on a
// cancel.
void pollCancelKeys(ScreenRef screen);

// The same periodic check for a loop that steps very many times (a pass over every record):
// step() costs a counter step, and the look itself happens out of line, at the first step
// and then once every 65,536 steps, counted on from the steps of earlier long work. Raises
// QuitSignal on a cancel.
class CancelPoll {
 public:
  explicit CancelPoll(ScreenRef screen);
  ~CancelPoll();
  CancelPoll(const CancelPoll&) = delete;
  CancelPoll& operator=(const CancelPoll&) = delete;

  void step() {
    if (steps_++ == nextLook_) [[unlikely]] {
      look();
    }
  }

 private:
  void look();
  ScreenRef screen_;
  uint64_t steps_;
  uint64_t nextLook_;
};

// Whether a key can still come from the console: its input was taken at the set-up and has
// not gone away since (no terminal, or a terminal that hung up, gives none).
bool consoleInputAlive(ScreenRef screen);

// The position of the last mouse event that INKEY looked at under a mouse event mask.
int mouseRow(ScreenRef screen);
int mouseCol(ScreenRef screen);

}  // namespace przelicz
