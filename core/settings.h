// The process settings: one record of switches and texts that the layers consult. Initial
// values are those of a freshly started process. The routines reach each by its number with
// SET (screen/set.h); the layers read the fields. `=` on texts follows `exact`
// (core/text_compare.h).
#pragma once

#include <string>

namespace przelicz {

struct Settings {
  bool exact = false;
  bool fixed = false;
  int decimals = 2;
  std::string dateFormat = "mm/dd/yy";
  int epoch = 1900;
  std::string path;
  std::string defaultDir;
  bool exclusive = true;
  bool softSeek = false;
  bool unique = false;
  bool deleted = false;
  // Tables are written to disk (not only to the system's cache) at commit and close.
  bool hardCommit = true;
  bool cancel = true;
  bool debug = false;
  int typeAhead = 50;
  // The colour specification and the cursor style live with the screen (SETCOLOR,
  // SETCURSOR); SET reaches them there.
  bool console = true;
  bool alternate = false;
  std::string altFile;
  std::string device = "SCREEN";
  bool printer = false;
  std::string printFile;
  int margin = 0;
  bool bell = false;
  bool confirm = false;
  bool escape = true;
  bool insert = false;
  bool intensity = true;
  bool scoreboard = true;
  bool delimiters = false;
  std::string delimChars = "::";
  bool wrap = false;
  int message = 0;
  bool mcenter = false;
  int eventMask = 128;  // keyboard events only
  bool century = false;
  std::string errorLog = "error.log";
  bool errorLogAppend = false;
  int errorNestingLimit = 8;
};

}  // namespace przelicz
