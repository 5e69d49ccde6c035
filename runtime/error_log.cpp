/*
 * Builds the error log as one string and leaves the writing of it to the caller. buildErrorLog
 * goes through its sections in a fixed order: facts of the run and the build, the settings as SET
 * gives them, the fields of the error record, the call trace and the screen dump. The settings
 * come from a table whose values settingText turns into words, while the other helpers lay out
 * headings, dates and line numbers. The screen contents arrive ready-made, so the caller takes the
 * dump first.
 */
#include "runtime/error_log.h"

#include <cstdio>

#include "core/process.h"
#include "platform/system.h"
#include "runtime/build_info.h"
#include "runtime/error_message.h"
#include "screen/set.h"

namespace przelicz {

// Text as long as the field or longer comes back whole, never cut. An odd filling puts the extra
// character on the right: the 16 characters of the log's title in a field of 79 leave 63, so 31 go
// before and 32 after.
std::string centred(std::string_view text, int width, char fill) {
  int filling = width - static_cast<int>(text.size());
  if (filling <= 0) return std::string(text);
  int left = filling / 2;
  return std::string(left, fill) + std::string(text) + std::string(filling - left, fill);
}

// Walks the format in runs of the same letter, ignoring case. Day and month give two digits
// however long their run is; a year gives four from a run of four or more, otherwise its last two.
// For 5 March 2024, mm/dd/yy gives 03/05/24 and dd.mm.yyyy gives 05.03.2024.
std::string formatDate(std::string_view format, int year, int month, int day) {
  std::string out;
  for (size_t i = 0; i < format.size();) {
    char c = format[i] | 0x20;
    size_t run = 1;
    while (i + run < format.size() && (format[i + run] | 0x20) == c) ++run;
    char buf[16];
    if (c == 'y') {
      std::snprintf(buf, sizeof buf, "%04d", year);
      out += run >= 4 ? std::string(buf) : std::string(buf + 2, 2);
    } else if (c == 'm') {
      std::snprintf(buf, sizeof buf, "%02d", month);
      out += buf;
    } else if (c == 'd') {
      std::snprintf(buf, sizeof buf, "%02d", day);
      out += buf;
    } else {
      out.append(run, format[i]);
    }
    i += run;
  }
  return out;
}

// At most one comma goes in, and a result longer than seven characters is not cut: 42 gets five
// blanks before it, 12345 becomes 12,345 after one blank, and 1234567 becomes 1234,567.
std::string traceLineNumber(int line) {
  std::string digits = std::to_string(line);
  if (digits.size() > 3) digits.insert(digits.size() - 3, ",");
  if (digits.size() < 7) digits.insert(0, 7 - digits.size(), ' ');
  return digits;
}

namespace {

const char* trueFalse(bool b) { return b ? "True" : "False"; }

// How the log shows a setting: a switch as On or Off, a logical as True or False, numbers
// without leading spaces, texts as they are.
enum class Shown { OnOff, TrueFalse, Plain };

struct SettingLine {
  std::string_view label;
  int number;
  Shown shown;
};

// The order here is the order of the lines in the log, and a setting is logged only if it has a
// row. The labels share one width so that the values line up.
constexpr SettingLine kSettingLines[] = {
    {"Exact is ........: ", kSetExact, Shown::OnOff},
    {"Fixed is ........: ", kSetFixed, Shown::OnOff},
    {"Decimals is at ..: ", kSetDecimals, Shown::Plain},
    {"Date Format is ..: ", kSetDateFormat, Shown::Plain},
    {"Epoch is ........: ", kSetEpoch, Shown::Plain},
    {"Path is .........: ", kSetPath, Shown::Plain},
    {"Default is ......: ", kSetDefault, Shown::Plain},
    {"Exclusive is ....: ", kSetExclusive, Shown::OnOff},
    {"SoftSeek is .....: ", kSetSoftSeek, Shown::OnOff},
    {"Unique is .......: ", kSetUnique, Shown::OnOff},
    {"Deleted is ......: ", kSetDeleted, Shown::OnOff},
    {"Cancel is .......: ", kSetCancel, Shown::OnOff},
    {"Debug is ........: ", kSetDebug, Shown::TrueFalse},
    {"Color is ........: ", kSetColor, Shown::Plain},
    {"Cursor is .......: ", kSetCursor, Shown::Plain},
    {"Console is ......: ", kSetConsole, Shown::OnOff},
    {"Alternate is ....: ", kSetAlternate, Shown::OnOff},
    {"AltFile is ......: ", kSetAltFile, Shown::Plain},
    {"Device is .......: ", kSetDevice, Shown::Plain},
    {"Printer is ......: ", kSetPrinter, Shown::TrueFalse},
    {"PrintFile is ....: ", kSetPrintFile, Shown::Plain},
    {"Margin is .......: ", kSetMargin, Shown::Plain},
    {"Bell is .........: ", kSetBell, Shown::OnOff},
    {"Confirm is ......: ", kSetConfirm, Shown::OnOff},
    {"Escape is .......: ", kSetEscape, Shown::OnOff},
    {"Insert is .......: ", kSetInsert, Shown::OnOff},
    {"Intensity is ....: ", kSetIntensity, Shown::OnOff},
    {"Scoreboard is ...: ", kSetScoreboard, Shown::OnOff},
    {"Delimeters is ...: ", kSetDelimiters, Shown::OnOff},
    {"Delimchars is ...: ", kSetDelimChars, Shown::Plain},
    {"Wrap is .........: ", kSetWrap, Shown::OnOff},
    {"Message is ......: ", kSetMessage, Shown::Plain},
    {"MCenter is ......: ", kSetMCenter, Shown::OnOff},
};

// A setting's value as its line shows it; NIL shows nothing.
std::string settingText(const Value& value, Shown shown) {
  // The type of the value decides first; `shown` matters only for logicals, where anything but
  // OnOff gives True or False.
  if (value.isLogical()) {
    const bool on = value.asLogical();
    return shown == Shown::OnOff ? (on ? "On" : "Off") : trueFalse(on);
  }
  if (value.isNumeric()) return std::to_string(value.asInt64());
  if (value.isText()) return value.asText();
  return {};
}

}  // namespace

std::string buildErrorLog(Process& proc, const ErrorRecord& e, const ScreenDump& screen) {
  std::string log;
  auto line = [&log](std::string_view text = {}) {
    log += text;
    log += "\r\n";
  };
  SystemServices& sys = proc.platform.system;
  LocalDateTime now = sys.localDateTime();
  char buf[64];

  line(centred(" Error log file ", 79, '*'));
  line();
  line("Date ............: " +
       formatDate(SET(proc, kSetDateFormat).asText(), now.year, now.month, now.day));
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", now.hour, now.minute, now.second);
  line(std::string("Time ............: ") + buf);
  line("Available Memory : " + std::to_string(sys.availablePhysicalKB()));
  line("Multi Threading  : No");
  line(std::string("Optimisation     : ") + kBuildOptimisation + " 0");
  // The program's path is the first argument; with no arguments the field stays blank.
  line("Application      : " + (proc.arguments.empty() ? std::string() : proc.arguments[0]));
  line("Operating System : " + sys.operatingSystemName());
  line(std::string("Compiler         : ") + kCompilerDescription);
  line(std::string("Przelicz Version : ") + kVersionText);
  line(std::string("Build Date       : ") + kBuildDate);
  line();
  line(centred(" Environmental Information ", 79, '-'));
  line();
  for (const SettingLine& setting : kSettingLines) {
    line(std::string(setting.label) + settingText(SET(proc, setting.number), setting.shown));
  }
  line();
  // The number of the last column, -1 unless the caller set it; the headings below are centred
  // only when it is above 0.
  int c = screen.maxCol;
  line(c > 0 ? centred("Detailed Work Area Items", c, '=') : "Detailed Work Area Items ");
  line();
  line();
  const char* internal = " Internal Error Handling Information  ";
  line(c > 0 ? centred(internal, c, '+') : std::string(internal));
  line();
  line("Subsystem Call ..: " + e.subsystem);
  line("System Code .....: " + std::to_string(e.subCode));
  line(std::string("Default Status ..: ") + trueFalse(e.canDefault));
  line("Description .....: " + e.description);
  line("Operation .......: " + e.operation);
  line("Arguments .......: " + errorArgumentList(proc, e.args));
  line("Involved File ...: " + e.filename);
  line("Dos Error Code ..: " + std::to_string(e.osCode));
  line();
  line(" Trace Through:");
  line("----------------");
  auto traceLine = [](std::string_view name, int procLine, std::string_view module) {
    std::string t(name);
    if (t.size() < 21) t.append(21 - t.size(), ' ');
    return t + " : " + traceLineNumber(procLine) + " in Module: " + std::string(module);
  };
  line(traceLine(e.procName, e.procLine, e.moduleName));
  // Level 0 is left out because the record's own place has just been written as the first trace
  // line. The walk ends past the outermost frame or at the first frame without a name.
  for (int level = 1; const CallFrame* f = proc.frames.at(level); ++level) {
    if (f->name.empty()) break;
    line(traceLine(f->name, f->line, f->module));
  }
  line();
  line();
  if (!screen.rows.empty()) {
    line(centred(" Video Screen Dump ", c, '#'));
    line();
    // Columns run from 0 to maxCol, so a full row has one character more than `c`: 79 gives 80
    // dashes between the corners.
    std::string border = "+" + std::string(c + 1, '-') + "+";
    line(border);
    for (const std::string& row : screen.rows) line("|" + row + "|");
    line(border);
    line();
    line();
  } else {
    line(" Video Screen Dump not available");
  }
  return log;
}

}  // namespace przelicz
