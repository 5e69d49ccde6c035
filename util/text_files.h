// The library's text-file routines (lines end in CR LF; a line feed alone ends no line) and
// its number-text routines.
#pragma once

#include <source_location>
#include <span>

#include "core/value.h"

namespace przelicz {

class Process;

// FREADLINE(handle): the next line of a file the caller opened, without its CR LF. Reads a
// window of 750 bytes from the position and leaves the position just after the first CR LF
// in it; without one, one byte after where the read began (so a line longer than 748 bytes
// comes back as its last 748 bytes after one empty text per byte before them, and a last line
// without CR LF only as empty texts). A handle that names no open file gives an empty text.
Value FREADLINE(Process& proc, const Value& handle,
                std::source_location where = std::source_location::current());

// FDOKLEJ(target, source, [maximum]): appends the lines of `source` that are not EMPTY to
// `target`, each followed by CR LF; with a third, numeric argument at most that many. Both
// files must exist; when either cannot be opened nothing happens. Returns NIL.
Value FDOKLEJ(Process& proc, std::span<const Value> args,
              std::source_location where = std::source_location::current());

// DOKLEJ_TXT(file, text): appends the text and CR LF to the file, creating it when it cannot
// be opened. False when it can be neither opened nor created, NIL otherwise.
Value DOKLEJ_TXT(Process& proc, const Value& file, const Value& text,
                 std::source_location where = std::source_location::current());

// STR2(number): two digits with a leading zero: "05", "42"; "00" for 0 and above 99. Negative
// numbers keep their sign ("-5", "**" from -10 on). Raises STR's argument error (1099) for a
// value that is not a number.
Value STR2(Process& proc, const Value& number,
           std::source_location where = std::source_location::current());

// STR3(number): STR(number, 3) with every space replaced by "0": "005", "0-5", "***" above 999.
// Raises STR's argument error (1099) for a value that is not a number.
Value STR3(Process& proc, const Value& number,
           std::source_location where = std::source_location::current());

}  // namespace przelicz
