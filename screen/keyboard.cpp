#include "screen/keyboard.h"

#include <algorithm>
#include <string>

#include "core/call_frames.h"
#include "core/error_record.h"
#include "core/process.h"
#include "platform/clock.h"
#include "screen/key_codes.h"
#include "screen/key_reader.h"
#include "screen/screen_state.h"

namespace przelicz {

namespace {

constexpr uint32_t kIdlePauseMs = 20;
constexpr uint64_t kCancelCheckInterval = 65536;

// Writes the cancel report to the error output, sets the quit request and unwinds.
[[noreturn]] void cancelRun(Process& proc) {
  ScreenState& s = screenState(proc);
  s.buffer.flush(proc.platform.console);
  std::string report = "\nCancelled at: " + std::string(PROCNAME(proc)) + " (" +
                       std::to_string(PROCLINE(proc)) + ")\n";
  for (int level = 1; !PROCNAME(proc, level).empty(); ++level) {
    report +=
        std::string(PROCNAME(proc, level)) + " (" + std::to_string(PROCLINE(proc, level)) + ")\n";
  }
  proc.writeErrorOutput(report);
  proc.quitRequested = true;
  throw QuitSignal{};
}

void queueKey(Process& proc, int code) {
  KeyQueue& keys = screenState(proc).keys;
  // A changed type-ahead size gives a new, empty queue.
  if (keys.slots() != std::max(proc.settings.typeAhead, 2)) keys.resize(proc.settings.typeAhead);
  keys.push(code);
}

// One look at the keyboard: at most one key goes to the queue.
void poll(Process& proc, int mask) {
  const int code = readConsoleKey(proc, mask);
  if (code == kKeyBreak) {
    if (proc.settings.cancel) cancelRun(proc);
    return;  // swallowed
  }
  if (code == kKeyAltC && proc.settings.cancel) cancelRun(proc);
  if (code != 0) queueKey(proc, code);
}

// One look for the cancel keys of long work: Ctrl+Break and Alt+C cancel, Alt+D is
// dropped, any other key goes to the queue.
void lookForCancelKeys(Process& proc) {
  const int code = readConsoleKey(proc, proc.settings.eventMask);
  if (code == kKeyBreak || code == kKeyAltC) cancelRun(proc);
  if (code != 0 && code != kKeyAltD) queueKey(proc, code);
}

}  // namespace

bool consoleInputAlive(Process& proc) {
  return screenState(proc).hasInput && proc.platform.console.inputAlive();
}

int INKEY(Process& proc, std::span<const Value> args, std::source_location where) {
  proc.frames.markLine(where);
  return inner::INKEY(proc, args);
}

int inner::INKEY(Process& proc, std::span<const Value> args) {
  ScreenState& s = screenState(proc);
  Clock& clock = proc.platform.clock;
  const int mask =
      args.size() >= 2 && args[1].isNumeric()
          ? static_cast<int>(std::clamp<int64_t>(args[1].asInt64(), INT32_MIN, INT32_MAX))
          : proc.settings.eventMask;
  const bool waits = args.size() == 1 || (args.size() >= 2 && args[0].isNumeric());
  proc.pollTermination();

  if (waits) {
    const long double seconds = args[0].isNumeric() ? args[0].asDouble() : 0.0L;
    const long double ms = seconds * 1000.0L;
    if (ms >= 1.0L) {
      const uint64_t start = clock.tickMs();
      const uint64_t room = UINT64_MAX - start;
      const uint64_t deadline =
          start + (ms >= static_cast<long double>(room) ? room : static_cast<uint64_t>(ms));
      while (true) {
        poll(proc, mask);
        if (!s.keys.empty() || clock.tickMs() >= deadline) break;
        if (proc.quitRequested) return 0;
        clock.sleepMs(kIdlePauseMs);
        proc.pollTermination();
      }
    } else if (mask & 511) {
      while (true) {
        poll(proc, mask);
        if (!s.keys.empty()) break;
        if (proc.quitRequested) return 0;
        // Nothing could ever end this wait: a batch run without a terminal must not hang.
        if (!consoleInputAlive(proc)) return 0;
        clock.sleepMs(kIdlePauseMs);
        proc.pollTermination();
      }
    }
  }
  poll(proc, mask);
  return s.keys.pop();
}

int INKEY(Process& proc, std::source_location where) {
  return INKEY(proc, std::span<const Value>(), where);
}

int INKEY(Process& proc, const Value& seconds, std::source_location where) {
  return INKEY(proc, std::span<const Value>(&seconds, 1), where);
}

int INKEY(Process& proc, const Value& seconds, const Value& mask, std::source_location where) {
  const Value args[] = {seconds, mask};
  return INKEY(proc, std::span<const Value>(args), where);
}

bool SETCANCEL(Process& proc, const Value& on) {
  bool before = proc.settings.cancel;
  if (on.isLogical()) proc.settings.cancel = on.asLogical();
  return before;
}

void pollCancelKeys(Process& proc) {
  if (!proc.settings.cancel) return;
  if (screenState(proc).workSteps++ % kCancelCheckInterval != 0) return;
  lookForCancelKeys(proc);
}

CancelPoll::CancelPoll(Process& proc) : proc_(proc), steps_(screenState(proc).workSteps) {
  // The next step whose number is a multiple of the interval.
  nextLook_ = (steps_ + kCancelCheckInterval - 1) / kCancelCheckInterval * kCancelCheckInterval;
}

CancelPoll::~CancelPoll() { screenState(proc_).workSteps = steps_; }

void CancelPoll::look() {
  nextLook_ += kCancelCheckInterval;
  if (!proc_.settings.cancel) return;
  screenState(proc_).workSteps = steps_;
  lookForCancelKeys(proc_);
}

int mouseRow(Process& proc) { return screenState(proc).reader.mouseRow; }
int mouseCol(Process& proc) { return screenState(proc).reader.mouseCol; }

}  // namespace przelicz
