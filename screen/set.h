// SET: every process setting by its number. The settings are one record of the process
// (core/settings.h) that the layers consult; the colour specification and the cursor style
// are the console's own state, the same that SETCOLOR and SETCURSOR read and change.
// The output settings (alternate and printer output and their files, the device) are kept
// and reported; this system writes to the console only and opens no file for them.
#pragma once

#include "core/value.h"
#include "screen/screen_context.h"

namespace przelicz {

// The numbers of the settings, with the kind of value each one holds (L logical, N number,
// C text) and its value in a freshly started process.
enum SetNumber : int {
  kSetExact = 1,        // L off: `=` on texts is the exact comparison (core/text_compare.h)
  kSetFixed = 2,        // L off
  kSetDecimals = 3,     // N 2, from 0 to 99
  kSetDateFormat = 4,   // C "mm/dd/yy"
  kSetEpoch = 5,        // N 1900, from 0 to 9999
  kSetPath = 6,         // C "": the search path, directories separated by ";" or ","
  kSetDefault = 7,      // C "": the default directory
  kSetExclusive = 8,    // L on: a table opened without a stated mode is opened exclusively
  kSetSoftSeek = 9,     // L off
  kSetUnique = 10,      // L off
  kSetDeleted = 11,     // L off: records marked deleted are invisible to navigation
  kSetCancel = 12,      // L on: the cancel keys end the run (as SETCANCEL)
  kSetDebug = 13,       // L off
  kSetTypeAhead = 14,   // N 50, from 0 to 4096: slots of the key queue
  kSetColor = 15,       // C "W/N,N/W,N/N,N/N,N/W" (as SETCOLOR)
  kSetCursor = 16,      // N 1, from 0 to 4 (as SETCURSOR)
  kSetConsole = 17,     // L on
  kSetAlternate = 18,   // L off
  kSetAltFile = 19,     // C "": no alternate file
  kSetDevice = 20,      // C "SCREEN"
  kSetPrinter = 23,     // L off
  kSetPrintFile = 24,   // C "": no printer file
  kSetMargin = 25,      // N 0, from 0
  kSetBell = 26,        // L off
  kSetConfirm = 27,     // L off
  kSetEscape = 28,      // L on
  kSetInsert = 29,      // L off
  kSetIntensity = 31,   // L on
  kSetScoreboard = 32,  // L on
  kSetDelimiters = 33,  // L off
  kSetDelimChars = 34,  // C "::"
  kSetWrap = 35,        // L off
  kSetMessage = 36,     // N 0, from 0: the message row
  kSetMCenter = 37,     // L off
  // The settings beyond those above, numbered by this system from 101.
  kSetEventMask = 101,       // N 128, from 0 to 255: which events count as keys (INKEY)
  kSetErrorLog = 102,        // C "error.log": the file the error log is written to
  kSetErrorLogAppend = 103,  // L off: the error log is added to that file, not written anew
  kSetErrorNesting = 104,    // N 8, from 1 to 64: error handler calls that may be in progress
  kSetHardCommit = 105,      // L on: commits and closes ask the system to write tables to disk
  kSetCentury = 106,         // L off: dates are shown with the century
};

// SET(number [, value]): the setting's value before the call, in the setting's kind (above).
// With a value of the setting's kind, the setting then becomes that value: a number is taken
// without its fraction, and a number outside the setting's range changes nothing; texts are
// taken as they are, and the colour text is applied as SETCOLOR applies it. A value of any
// other kind (NIL included) changes nothing. A number that names no setting (21, 22, 30, 0,
// any number not listed above, a value that is not a number) gives NIL and changes nothing.
// Never raises an error.
Value SET(ScreenRef screen, int number);
Value SET(ScreenRef screen, int number, const Value& value);
// The same with the number as a value, as the routines pass it.
Value SET(ScreenRef screen, const Value& number);
Value SET(ScreenRef screen, const Value& number, const Value& value);

}  // namespace przelicz
