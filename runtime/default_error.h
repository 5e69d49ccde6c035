// The default error handling that start-up installs: DEFERROR and its dialog, report and
// log, plus ERRORSYS and ERRORLEVEL.
#pragma once

#include <string>
#include <vector>

#include "core/error_record.h"

namespace przelicz {

// ERRORSYS(): installs the default handler, a block that calls DEFERROR with the record.
void ERRORSYS(Process& proc);

// DEFERROR(e): a zero divisor gives the integer 0; a refused open (21 with OS code 32) and
// a failed append lock (40), when they allow default, set the network-error flag and answer
// default; every other error goes to the dialog, whose "Quit" writes the report and the log,
// sets the exit code to 1 and requests the quit.
Value DEFERROR(Process& proc, ErrorRecord& e);

// ERRORLEVEL([code]): the exit code; an argument sets it (truncated; 0 when not a number).
int ERRORLEVEL(Process& proc);
int ERRORLEVEL(Process& proc, const Value& code);

// ALERT(message, buttons): the error dialog. ";" starts a new line; returns the number of
// the chosen button (from 1), 0 for Esc, NIL when the NOALERT switch suppresses it and when
// nobody can answer it (no screen, no console input, or the input gone while it waits, as
// when the terminal hangs up). Its lines also go to the error output whenever that is not
// the screen the dialog is on.
Value ALERT(Process& proc, const std::string& message, const std::vector<std::string>& buttons);

// The lines of a dialog message: cut at ";", longer lines broken at the last blank at or
// before column 58 (or at 58).
std::vector<std::string> alertLines(const std::string& message);

// LOGERROR(e): writes the error log named by the settings (error.log), anew or appended.
void LOGERROR(Process& proc, const ErrorRecord& e);

}  // namespace przelicz
