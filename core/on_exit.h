// Undo on unwind: runs an action when the scope is left, unless dismissed first. Keeps a table
// or the process consistent when the error handling unwinds the stack (quit or BREAK) in the
// middle of an operation, and on every early return of a failed one.
#pragma once

#include <utility>

namespace przelicz {

template <typename Fn>
class OnExit {
 public:
  explicit OnExit(Fn fn) : fn_(std::move(fn)) {}
  ~OnExit() {
    if (armed_) fn_();
  }
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;

  // The operation succeeded: nothing is undone.
  void dismiss() { armed_ = false; }

 private:
  Fn fn_;
  bool armed_ = true;
};

}  // namespace przelicz
