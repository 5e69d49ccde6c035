// What the numeric operations (arithmetic, ROUND, INT, VAL, STR) need of the process: the
// decimals setting, a way to hand the errors they raise to the error handler, and the call
// frames in which a routine's call records its line. The process is one; the operations take
// nothing more of it.
#pragma once

#include <source_location>

#include "core/call_frames.h"
#include "core/error_record.h"
#include "core/value.h"

namespace przelicz {

class NumericContext {
 public:
  // The decimals setting (SET DECIMALS) as it stands. Read where the setting lives, with no
  // call: a division reads it once per record of a table pass.
  int decimalsSetting() const { return decimals_; }

  // Raises the error that `raised` states as a substitutable one: the record is filled as
  // makeError fills it, CANSUBSTITUTE set, and handed to the current handler. Returns the
  // handler's answer, which becomes the operation's result. BREAK and the quit request
  // propagate from the handler.
  virtual Value raiseSubstitutable(const ErrorSpec& raised) = 0;

  // Records the line of the routine's statement that calls an operation (CallFrames).
  void markLine(std::source_location where) { frames_.markLine(where); }

 protected:
  // `decimals` is where the owner keeps the decimals setting; it outlives this view.
  NumericContext(CallFrames& frames, const int& decimals) : frames_(frames), decimals_(decimals) {}
  ~NumericContext() = default;

 private:
  CallFrames& frames_;
  const int& decimals_;
};

}  // namespace przelicz
