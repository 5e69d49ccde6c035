// The stack of call frames behind PROCNAME, PROCLINE and MODULENAME.
//
// Each routine of the program pushes a frame on entry (RoutineFrame, RAII) with its own name
// as the program knows it (MAIN, NET_USE, _OKNO_) and its source file as the module. The line
// is the source line of the call in progress: a routine marks it with `at()` before a call
// that may raise, so a report points at the statement that failed.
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
  void push(CallFrame frame) { frames_.push_back(frame); }
  void pop() { frames_.pop_back(); }
  bool empty() const { return frames_.empty(); }
  size_t depth() const { return frames_.size(); }
  // Frame `level` counted from the innermost (0); nullptr past the outermost.
  const CallFrame* at(size_t level) const {
    return level < frames_.size() ? &frames_[frames_.size() - 1 - level] : nullptr;
  }
  CallFrame* innermost() { return frames_.empty() ? nullptr : &frames_.back(); }

 private:
  std::vector<CallFrame> frames_;
};

// PROCNAME(level), PROCLINE(level), MODULENAME(level): "" / 0 past the outermost frame.
std::string_view PROCNAME(const Process& proc, int level = 0);
int PROCLINE(const Process& proc, int level = 0);
std::string_view MODULENAME(const Process& proc, int level = 0);

class RoutineFrame {
 public:
  RoutineFrame(Process& proc, std::string_view name,
               std::source_location where = std::source_location::current());
  ~RoutineFrame();
  RoutineFrame(const RoutineFrame&) = delete;
  RoutineFrame& operator=(const RoutineFrame&) = delete;

  // Marks the source line of the call about to be made.
  void at(std::source_location where = std::source_location::current());

 private:
  Process& proc_;
};

}  // namespace przelicz
