// The program's base routines, which both the program's own routines (app/) and the further
// library routines (util/) use: the file test, the table opening and the message window.
// Like every routine they keep their loose contracts: they take Values (and count their
// arguments where the routine does), because what they do depends on argument kinds. Each
// takes its caller's statement `where` last, recorded in the caller's call frame
// (call_frames.h).
#pragma once

#include <source_location>
#include <span>

#include "core/value.h"

namespace przelicz {

class Process;

// USUN_SPACJE(text): the text without its spaces (code 32); other blanks stay.
Value USUN_SPACJE(Process& proc, const Value& text,
                  std::source_location where = std::source_location::current());

// FILE_X(name): whether the file exists, under the name without spaces in upper case, or
// else in lower case.
Value FILE_X(Process& proc, const Value& name,
             std::source_location where = std::source_location::current());

// The existence test: a name that is not text, is 255 characters or longer, is empty or
// ends in a backslash does not exist; wildcards allowed; directories do not count.
bool fileExists(Process& proc, const Value& name);

// NET_USE(FILE, NAZWA, EX_USE, WAIT): opens a table in the current work area, exclusively
// or shared, retrying once a second while another process holds it; WAIT 0 tries without
// limit. True when open.
Value NET_USE(Process& proc, const Value& FILE, const Value& NAZWA, const Value& EX_USE, Value WAIT,
              std::source_location where = std::source_location::current());

// _OKNO_(text [, mode]): the message window at rows 15-19, columns 30-72. One argument or
// mode 1: brief (up to a second); mode 0 or another number: the red alarm (waits for a key,
// or mode seconds); a mode that is not a number, or three or more arguments: left on the
// screen. Always true.
Value _OKNO_(Process& proc, std::span<const Value> args,
             std::source_location where = std::source_location::current());

}  // namespace przelicz
