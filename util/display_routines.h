// The library's screen routines: the yes/no confirmation window and three display helpers.
#pragma once

#include <source_location>
#include <span>

#include "core/value.h"

namespace przelicz {

class Process;

// OKNO(question, default answer [, automatic answer]): asks a yes/no question in the
// message window's place (frame rows 15-19, columns 30-72, answer box rows 18-20, columns
// 37-65) and waits for T, t, N or n, or Enter while the default answer is not EMPTY.
// Exactly three arguments with an automatic answer beginning with "T": true at once, with
// nothing shown. Restores the region rows 15-20, columns 30-72, the colours and the output
// position; leaves the cursor shown. True when the answer begins with "T". When no key can
// ever arrive (no console input, or the quit request is set) the default answer stands.
// A question that is not text raises the argument error of LEN (1111).
Value OKNO(Process& proc, std::span<const Value> args,
           std::source_location where = std::source_location::current());

// MONITOR([any]): colours "W,W+" without arguments, "N/W" with one or more. Always true.
Value MONITOR(Process& proc, std::span<const Value> args,
              std::source_location where = std::source_location::current());

// CENTRUJ(text): INT((80 - LEN(text)) / 2) spaces, then the text. A text that is not text
// raises the argument error of LEN (1111).
Value CENTRUJ(Process& proc, const Value& text,
              std::source_location where = std::source_location::current());

// MIESIAC(month, year): the 11-character Polish month name for a month text beginning with
// "01" to "13" ("nieznany   " for any other), then " '" and the year text. A month that is
// not text raises the argument error of `=` (1071), a year that is not text that of `+`
// (1081).
Value MIESIAC(Process& proc, const Value& month, const Value& year,
              std::source_location where = std::source_location::current());

}  // namespace przelicz
