// The error log written after an error ended with "Quit" (error.log by default).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/error_record.h"

namespace przelicz {

// What the log shows of the console: the characters of every row (attributes left out)
// with MAXCOL() and MAXROW() at the moment of writing. (The colour and cursor settings are
// read with the other settings.)
struct ScreenDump {
  int maxCol = -1;
  int maxRow = -1;
  std::vector<std::string> rows;  // empty when the screen has no cells
};

// The whole log text, every line ending with CR LF.
std::string buildErrorLog(Process& proc, const ErrorRecord& e, const ScreenDump& screen);

// `text` in the middle of a field of `width` characters filled with `fill`; the left side
// gets half of the filling, rounded down.
std::string centred(std::string_view text, int width, char fill);

// A date in a date format such as "dd.mm.yyyy" or "mm/dd/yy".
std::string formatDate(std::string_view format, int year, int month, int day);

// A line number right-aligned in 7 characters, with a comma before the last three digits
// when it has more than three.
std::string traceLineNumber(int line);

}  // namespace przelicz
