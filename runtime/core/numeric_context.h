// What the numeric operations (arithmetic, ROUND, INT, VAL, STR) need of the process: the
// decimals setting, and a way to hand the errors they raise to the error handler. The
// process is one; the operations take nothing more of it.
#pragma once

#include "runtime/core/error_record.h"
#include "value/value.h"

namespace przelicz {

class NumericContext {
 public:
  // The decimals setting (SET DECIMALS) as it stands.
  virtual int decimalsSetting() const = 0;

  // Raises the error that `raised` states as a substitutable one: the record is filled as
  // makeError fills it, CANSUBSTITUTE set, and handed to the current handler. Returns the
  // handler's answer, which becomes the operation's result. BREAK and the quit request
  // propagate from the handler.
  virtual Value raiseSubstitutable(const ErrorSpec& raised) = 0;

 protected:
  ~NumericContext() = default;
};

}  // namespace przelicz
