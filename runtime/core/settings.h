// The process settings: one record of switches and texts that the layers consult, each
// reachable by its number through SET. Initial values are those of a freshly started process.
#pragma once

#include <string>

namespace przelicz {

// Numbers of the settings as SET knows them.
enum SetNumber : int {
  kSetExact = 1,
  kSetFixed = 2,
  kSetDecimals = 3,
  kSetDateFormat = 4,
  kSetEpoch = 5,
  kSetPath = 6,
  kSetDefault = 7,
  kSetExclusive = 8,
  kSetSoftSeek = 9,
  kSetUnique = 10,
  kSetDeleted = 11,
  kSetCancel = 12,
  kSetDebug = 13,
  kSetTypeAhead = 14,
  kSetColor = 15,
  kSetCursor = 16,
  kSetConsole = 17,
  kSetAlternate = 18,
  kSetAltFile = 19,
  kSetDevice = 20,
  kSetExtra = 21,
  kSetExtraFile = 22,
  kSetPrinter = 23,
  kSetPrintFile = 24,
  kSetMargin = 25,
  kSetBell = 26,
  kSetConfirm = 27,
  kSetEscape = 28,
  kSetInsert = 29,
  kSetExit = 30,
  kSetIntensity = 31,
  kSetScoreboard = 32,
  kSetDelimiters = 33,
  kSetDelimChars = 34,
  kSetWrap = 35,
  kSetMessage = 36,
  kSetMCenter = 37,
  kSetScrollBreak = 38,
  kSetEventMask = 39,
  kSetVideoMode = 40,
  kSetMBlockSize = 41,
  kSetMFileExt = 42,
  kSetStrictRead = 43,
  kSetOptimize = 44,
  kSetAutOpen = 45,
  kSetAutOrder = 46,
  kSetAutoShare = 47,
  kSetCentury = 100,  // not a SET number of its own; kept here with the others
};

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
