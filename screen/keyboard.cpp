#include "screen/keyboard.h"

#include <algorithm>
#include <string>

#include "core/call_frames.h"
#include "core/error_record.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "screen/key_codes.h"
#include "screen/key_reader.h"
#include "screen/screen_context.h"
#include "screen/screen_state.h"

namespace przelicz {

namespace {

constexpr uint32_t kIdlePauseMs = 20;
constexpr uint64_t kCancelCheckInterval = 65536;

// Writes the cancel report to the error output, sets the quit request and unwinds.
[[noreturn]] void cancelRun(ScreenRef screen) {
  ScreenState& s = screen->state();
  s.buffer.flush(screen->console());
  // The routine in progress (PROCNAME and PROCLINE), then each routine that called it.
  const CallFrames& frames = screen->frames();
  auto frame = [&frames](size_t level) {
    const CallFrame* f = frames.at(level);
    return f ? *f : CallFrame{};
  };
  auto place = [](const CallFrame& f) {
    return std::string(f.name) + " (" + std::to_string(f.line) + ")\n";
  };
  std::string report = "\nCancelled at: " + place(frame(0));
  for (size_t level = 1; !frame(level).name.empty(); ++level) report += place(frame(level));
  screen->writeErrorOutput(report);
  screen->requestQuit();
  throw QuitSignal{};
}

void queueKey(ScreenRef screen, int code) {
  KeyQueue& keys = screen->state().keys;
  // A changed type-ahead size gives a new, empty queue.
  if (keys.slots() != std::max(screen->settings().typeAhead, 2))
    keys.resize(screen->settings().typeAhead);
  keys.push(code);
}

// One look at the keyboard: at most one key goes to the queue.
void poll(ScreenRef screen, int mask) {
  const int code = readConsoleKey(screen, mask);
  if (code == kKeyBreak) {
    if (screen->settings().cancel) cancelRun(screen);
    return;  // swallowed
  }
  if (code == kKeyAltC && screen->settings().cancel) cancelRun(screen);
  if (code != 0) queueKey(screen, code);
}

// One look for the cancel keys of long work: Ctrl+Break and Alt+C cancel, Alt+D is
// dropped, any other key goes to the queue.
void lookForCancelKeys(ScreenRef screen) {
  const int code = readConsoleKey(screen, screen->settings().eventMask);
  if (code == kKeyBreak || code == kKeyAltC) cancelRun(screen);
  if (code != 0 && code != kKeyAltD) queueKey(screen, code);
}

}  // namespace

bool consoleInputAlive(ScreenRef screen) {
  return screen->state().hasInput && screen->console().inputAlive();
}

int INKEY(ScreenRef screen, std::span<const Value> args, std::source_location where) {
  screen->markLine(where);
  return inner::INKEY(screen, args);
}

int inner::INKEY(ScreenRef screen, std::span<const Value> args) {
  ScreenState& s = screen->state();
  Clock& clock = screen->clock();
  const int mask =
      args.size() >= 2 && args[1].isNumeric()
          ? static_cast<int>(std::clamp<int64_t>(args[1].asInt64(), INT32_MIN, INT32_MAX))
          : screen->settings().eventMask;
  const bool waits = args.size() == 1 || (args.size() >= 2 && args[0].isNumeric());
  screen->pollTermination();

  if (waits) {
    const long double seconds = args[0].isNumeric() ? args[0].asDouble() : 0.0L;
    const long double ms = seconds * 1000.0L;
    if (ms >= 1.0L) {
      const uint64_t start = clock.tickMs();
      const uint64_t room = UINT64_MAX - start;
      const uint64_t deadline =
          start + (ms >= static_cast<long double>(room) ? room : static_cast<uint64_t>(ms));
      while (true) {
        poll(screen, mask);
        if (!s.keys.empty() || clock.tickMs() >= deadline) break;
        if (screen->quitRequested()) return 0;
        clock.sleepMs(kIdlePauseMs);
        screen->pollTermination();
      }
    } else if (mask & 511) {
      while (true) {
        poll(screen, mask);
        if (!s.keys.empty()) break;
        if (screen->quitRequested()) return 0;
        // Nothing could ever end this wait: a batch run without a terminal must not hang.
        if (!consoleInputAlive(screen)) return 0;
        clock.sleepMs(kIdlePauseMs);
        screen->pollTermination();
      }
    }
  }
  poll(screen, mask);
  return s.keys.pop();
}

int INKEY(ScreenRef screen, std::source_location where) {
  return INKEY(screen, std::span<const Value>(), where);
}

int INKEY(ScreenRef screen, const Value& seconds, std::source_location where) {
  return INKEY(screen, std::span<const Value>(&seconds, 1), where);
}

int INKEY(ScreenRef screen, const Value& seconds, const Value& mask, std::source_location where) {
  const Value args[] = {seconds, mask};
  return INKEY(screen, std::span<const Value>(args), where);
}

bool SETCANCEL(ScreenRef screen, const Value& on) {
  bool before = screen->settings().cancel;
  if (on.isLogical()) screen->settings().cancel = on.asLogical();
  return before;
}

void pollCancelKeys(ScreenRef screen) {
  if (!screen->settings().cancel) return;
  if (screen->state().workSteps++ % kCancelCheckInterval != 0) return;
  lookForCancelKeys(screen);
}

CancelPoll::CancelPoll(ScreenRef screen) : screen_(screen), steps_(screen->state().workSteps) {
  // The next step whose number is a multiple of the interval.
  nextLook_ = (steps_ + kCancelCheckInterval - 1) / kCancelCheckInterval * kCancelCheckInterval;
}

CancelPoll::~CancelPoll() { screen_->state().workSteps = steps_; }

void CancelPoll::look() {
  nextLook_ += kCancelCheckInterval;
  if (!screen_->settings().cancel) return;
  screen_->state().workSteps = steps_;
  lookForCancelKeys(screen_);
}

int mouseRow(ScreenRef screen) { return screen->state().reader.mouseRow; }
int mouseCol(ScreenRef screen) { return screen->state().reader.mouseCol; }

}  // namespace przelicz
