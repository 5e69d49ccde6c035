// What the screen (drawing, colours, keys, timed waits, SET) needs of the process: the
// settings it reads and changes, the console, the clock, the call frames (a routine's line,
// the cancel report), error raising for the numbers it writes as text, the quit request and
// termination signals, the error output, and the console state it owns. The process provides
// it through an adapter of this layer (screenContext(proc), screen_context.cpp); a test gives
// a small one of its own and needs no process.
//
// The settings, the console, the clock and the state are plain references: a wait looks at
// them every 20 milliseconds and a drawing call at every cell run. What is rare (the quit
// request, a termination signal, a line of error output, an emergency hook) goes through the
// virtual members.
#pragma once

#include <functional>
#include <string_view>

#include "core/numeric_context.h"
#include "core/settings.h"

namespace przelicz {

class Console;
class Clock;
class Process;
struct ScreenState;

class ScreenContext : public NumericContext {
 public:
  // The settings as they stand: the cancel switch, the type-ahead, the event mask and the
  // console switch, and every one of them for SET.
  Settings& settings() const { return settings_; }
  Console& console() const { return console_; }
  Clock& clock() const { return clock_; }
  // The routine frames: where a routine's statement is recorded, and what the cancel report
  // names.
  CallFrames& frames() const { return frames_; }
  // The console state: the screen copy, colours, output position, key queue and reader.
  ScreenState& state() const { return state_; }

  // Whether the quit request is set, and setting it (a cancel key sets it, then unwinds).
  virtual bool quitRequested() const = 0;
  virtual void requestQuit() = 0;
  // Raises QuitSignal when a termination signal asked for the orderly shutdown (the process's
  // pollTermination).
  virtual void pollTermination() = 0;
  // The error output chosen at start-up (-1 standard error, 0 standard output, n a file
  // handle), and writing to it.
  virtual int errorOutput() const = 0;
  virtual void writeErrorOutput(std::string_view text) = 0;
  // The start-up switches the console set-up reads: no mouse, and //INFO's notes.
  virtual bool mouseWanted() const = 0;
  virtual bool infoWanted() const = 0;
  // Something that must happen even when the run ends without its shutdown (the terminal is
  // put back).
  virtual void addEmergencyHook(std::function<void()> hook) = 0;

 protected:
  ScreenContext(Settings& settings, Console& console, Clock& clock, CallFrames& frames,
                ScreenState& state)
      : NumericContext(frames, settings.decimals),
        settings_(settings),
        console_(console),
        clock_(clock),
        frames_(frames),
        state_(state) {}
  ~ScreenContext() = default;

 private:
  Settings& settings_;
  Console& console_;
  Clock& clock_;
  CallFrames& frames_;
  ScreenState& state_;
};

// What the screen's routines and commands are called with: a screen context, or the process,
// whose context screenContext(proc) gives. Callers pass either, as they passed the process.
class ScreenRef {
 public:
  ScreenRef(ScreenContext& context) : context_(context) {}  // NOLINT: converts on purpose
  ScreenRef(Process& proc);                                 // NOLINT: through screenContext
  operator ScreenContext&() const { return context_; }
  ScreenContext& operator*() const { return context_; }
  ScreenContext* operator->() const { return &context_; }

 private:
  ScreenContext& context_;
};

// The process as the screen sees it, made on first use; it owns the process's console state.
ScreenContext& screenContext(Process& proc);

}  // namespace przelicz
