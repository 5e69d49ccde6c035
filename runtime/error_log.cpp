/*
 * Composes the error log as one string in memory; LOGERROR takes that string and writes the file.
 * buildErrorLog appends line after line: a dated header, the settings, the error record, the call
 * trace and the screen contents. Settings and call frames are read from the process during the
 * call, so the frames of the failing routines must still be on the stack. The colour, cursor and
 * screen rows come from the ScreenDump that the caller took beforehand. The remaining functions
 * are text helpers that depend on nothing but their arguments.
 */
#include "runtime/error_log.h"

#include <cstdio>

#include "core/process.h"
#include "platform/system.h"
#include "runtime/build_info.h"
#include "runtime/error_message.h"

namespace przelicz {

// Text as long as the field or longer comes back uncut, so a result can exceed `width`. For "
// Error log file " (16 characters) in 79, the filling is 63: 31 on the left, 32 on the right.
std::string centred(std::string_view text, int width, char fill) {
  int filling = width - static_cast<int>(text.size());
  if (filling <= 0) return std::string(text);
  int left = filling / 2;
  return std::string(left, fill) + std::string(text) + std::string(filling - left, fill);
}

// Works through the format in runs of one letter, upper and lower case alike. With 5 March 2024,
// "dd.mm.yyyy" gives "05.03.2024" and "mm/dd/yy" gives "03/05/24".
std::string formatDate(std::string_view format, int year, int month, int day) {
  std::string out;
  for (size_t i = 0; i < format.size();) {
    // Setting bit 0x20 folds ASCII capitals to small letters, so "DD" and "dd" count as the same
    // run.
    char c = format[i] | 0x20;
    size_t run = 1;
    while (i + run < format.size() && (format[i + run] | 0x20) == c) ++run;
    char buf[16];
    if (c == 'y') {
      std::snprintf(buf, sizeof buf, "%04d", year);
      // Four or more y's print the full year; a shorter run prints the last two of its four
      // digits. The length of an m or d run makes no difference.
      out += run >= 4 ? std::string(buf) : std::string(buf + 2, 2);
    } else if (c == 'm') {
      std::snprintf(buf, sizeof buf, "%02d", month);
      out += buf;
    } else if (c == 'd') {
      std::snprintf(buf, sizeof buf, "%02d", day);
      out += buf;
    } else {
      // Separators are copied from the format itself, not from the folded `c`, which may differ
      // from the character written there.
      out.append(run, format[i]);
    }
    i += run;
  }
  return out;
}

// The comma goes in before the padding, so it counts towards the 7 characters: 1234 becomes
// "1,234" and then gets two leading spaces. A longer result is not cut.
std::string traceLineNumber(int line) {
  std::string digits = std::to_string(line);
  if (digits.size() > 3) digits.insert(digits.size() - 3, ",");
  if (digits.size() < 7) digits.insert(0, 7 - digits.size(), ' ');
  return digits;
}

namespace {

const char* onOff(bool b) { return b ? "On" : "Off"; }
const char* trueFalse(bool b) { return b ? "True" : "False"; }

}  // namespace

std::string buildErrorLog(Process& proc, const ErrorRecord& e, const ScreenDump& screen) {
  std::string log;
  // Each line of the log goes through this lambda, which keeps the CR LF ending uniform; called
  // without an argument it gives a blank line.
  auto line = [&log](std::string_view text = {}) {
    log += text;
    log += "\r\n";
  };
  const Settings& s = proc.settings;
  SystemServices& sys = proc.platform.system;
  LocalDateTime now = sys.localDateTime();
  char buf[64];

  line(centred(" Error log file ", 79, '*'));
  line();
  line("Date ............: " + formatDate(s.dateFormat, now.year, now.month, now.day));
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", now.hour, now.minute, now.second);
  line(std::string("Time ............: ") + buf);
  line("Available Memory : " + std::to_string(sys.availablePhysicalKB()));
  line("Multi Threading  : No");
  line(std::string("Optimisation     : ") + kBuildOptimisation + " 0");
  // The first argument stands for the application; the check keeps an empty argument list from
  // being indexed.
  line("Application      : " + (proc.arguments.empty() ? std::string() : proc.arguments[0]));
  line("Operating System : " + sys.operatingSystemName());
  line(std::string("Compiler         : ") + kCompilerDescription);
  line(std::string("Przelicz Version : ") + kVersionText);
  line(std::string("Build Date       : ") + kBuildDate);
  line();
  line(centred(" Environmental Information ", 79, '-'));
  line();
  line(std::string("Exact is ........: ") + onOff(s.exact));
  line(std::string("Fixed is ........: ") + onOff(s.fixed));
  line("Decimals is at ..: " + std::to_string(s.decimals));
  line("Date Format is ..: " + s.dateFormat);
  line("Epoch is ........: " + std::to_string(s.epoch));
  line("Path is .........: " + s.path);
  line("Default is ......: " + s.defaultDir);
  line(std::string("Exclusive is ....: ") + onOff(s.exclusive));
  line(std::string("SoftSeek is .....: ") + onOff(s.softSeek));
  line(std::string("Unique is .......: ") + onOff(s.unique));
  line(std::string("Deleted is ......: ") + onOff(s.deleted));
  line(std::string("Cancel is .......: ") + onOff(s.cancel));
  line(std::string("Debug is ........: ") + trueFalse(s.debug));
  line("Color is ........: " + screen.colorSpec);
  line("Cursor is .......: " + std::to_string(screen.cursorStyle));
  line(std::string("Console is ......: ") + onOff(s.console));
  line(std::string("Alternate is ....: ") + onOff(s.alternate));
  line("AltFile is ......: " + s.altFile);
  line("Device is .......: " + s.device);
  line(std::string("Printer is ......: ") + trueFalse(s.printer));
  line("PrintFile is ....: " + s.printFile);
  line("Margin is .......: " + std::to_string(s.margin));
  line(std::string("Bell is .........: ") + onOff(s.bell));
  line(std::string("Confirm is ......: ") + onOff(s.confirm));
  line(std::string("Escape is .......: ") + onOff(s.escape));
  line(std::string("Insert is .......: ") + onOff(s.insert));
  line(std::string("Intensity is ....: ") + onOff(s.intensity));
  line(std::string("Scoreboard is ...: ") + onOff(s.scoreboard));
  line(std::string("Delimeters is ...: ") + onOff(s.delimiters));
  line("Delimchars is ...: " + s.delimChars);
  line(std::string("Wrap is .........: ") + onOff(s.wrap));
  line("Message is ......: " + std::to_string(s.message));
  line(std::string("MCenter is ......: ") + onOff(s.mcenter));
  line();
  // The highest column number, not a count: an 80-column screen has 79 here. Zero or less means
  // there is no usable width, and the two headings below are then written without filling.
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
  // Names are padded to 21 characters so that the colons line up; a longer name is kept whole and
  // shifts the rest of its line.
  auto traceLine = [](std::string_view name, int procLine, std::string_view module) {
    std::string t(name);
    if (t.size() < 21) t.append(21 - t.size(), ' ');
    return t + " : " + traceLineNumber(procLine) + " in Module: " + std::string(module);
  };
  // The place of the error comes from the record, so the loop starts at level 1, the caller of the
  // innermost routine. It ends when at() returns nullptr past the outermost frame, or at a frame
  // without a name.
  line(traceLine(e.procName, e.procLine, e.moduleName));
  for (int level = 1; const CallFrame* f = proc.frames.at(level); ++level) {
    if (f->name.empty()) break;
    line(traceLine(f->name, f->line, f->module));
  }
  line();
  line();
  if (!screen.rows.empty()) {
    line(centred(" Video Screen Dump ", c, '#'));
    line();
    // Columns run from 0 to `c`, hence c + 1 dashes: with 79, 80 dashes between the plus signs,
    // matching a full row between its bars.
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
