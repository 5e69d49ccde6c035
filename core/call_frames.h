// The stack of call frames behind PROCNAME, PROCLINE and MODULENAME.
//
// Each routine of the program pushes a frame on entry (RoutineFrame, RAII) with its own name
// as the program knows it (MAIN, NET_USE, _OKNO_) and its source file as the module. The line
// is the source line of the call in progress, and no routine writes it by hand: every
// routine-level entry point (the Value-taking commands of the layers, the value operations,
// the library and program routines themselves) takes `std::source_location where` as its last
// parameter, defaulted to its caller's statement, and records `where.line()` in the innermost
// frame before it can raise. A report then points at the statement that failed. A routine
// records its caller's line as it pushes its own frame, so the lines further out are the
// calls in progress too.
//
// Only the routine's own call may record a line: a command that runs another command inside
// a layer runs its `inner::` form, which takes no location, so a line inside a layer never
// overwrites the routine's.
#pragma once

#include <source_location>
#include <string_view>
#include <vector>

namespace przelicz {

class Process;

struct CallFrame {
  std::string_view name;
  std::string_view module;
  int line = 0;
};

class CallFrames {
 public:
  CallFrames() = default;
  CallFrames(const CallFrames&) = delete;
  CallFrames& operator=(const CallFrames&) = delete;

  void push(CallFrame frame) {
    frames_.push_back(frame);
    line_ = &frames_.back().line;
  }
  void pop() {
    frames_.pop_back();
    line_ = frames_.empty() ? &lineWithoutFrame_ : &frames_.back().line;
  }
  bool empty() const { return frames_.empty(); }
  size_t depth() const { return frames_.size(); }
  // Frame `level` counted from the innermost (0); nullptr past the outermost.
  const CallFrame* at(size_t level) const {
    return level < frames_.size() ? &frames_[frames_.size() - 1 - level] : nullptr;
  }

  // Records `where` as the line of the innermost frame's call in progress. One store: the
  // entry points on the passes' hot path call it once per call. Without a frame the line
  // goes nowhere that is read.
  void markLine(std::source_location where) { markLine(static_cast<int>(where.line())); }
  void markLine(int line) { *line_ = line; }

 private:
  std::vector<CallFrame> frames_;
  int lineWithoutFrame_ = 0;
  int* line_ = &lineWithoutFrame_;
};

// PROCNAME(level), PROCLINE(level), MODULENAME(level): "" / 0 past the outermost frame.
std::string_view PROCNAME(const Process& proc, int level = 0);
int PROCLINE(const Process& proc, int level = 0);
std::string_view MODULENAME(const Process& proc, int level = 0);

class RoutineFrame {
 public:
  // Records `calledFrom` as the line of the caller's frame (the routine's own `where`), then
  // pushes the routine's frame, whose module and first line are those of `self`.
  RoutineFrame(Process& proc, std::string_view name,
               std::source_location calledFrom = std::source_location::current(),
               std::source_location self = std::source_location::current());
  ~RoutineFrame();
  RoutineFrame(const RoutineFrame&) = delete;
  RoutineFrame& operator=(const RoutineFrame&) = delete;

 private:
  Process& proc_;
};

}  // namespace przelicz
