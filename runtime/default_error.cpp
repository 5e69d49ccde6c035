#include "runtime/default_error.h"

#include "platform/files.h"
#include "runtime/core/process.h"
#include "runtime/error_log.h"
#include "runtime/error_message.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "table/commands.h"

namespace przelicz {

namespace {

// The report lines go to the screen as teletype lines; when nobody can see the screen (a
// batch job without a terminal) also to the error output.
class Report {
 public:
  explicit Report(Process& proc) : proc_(proc) {
    echo_ = !(screenState(proc).hasOutput && screenState(proc).hasInput && MAXCOL(proc) > 0);
  }
  void line(std::initializer_list<std::string> parts) {
    std::vector<Value> values;
    std::string text;
    for (const std::string& p : parts) {
      values.push_back(Value::text(p));
      text += (text.empty() ? "" : " ") + p;
    }
    QOUT(proc_, std::span<const Value>(values));
    if (echo_) proc_.writeErrorOutput(text + "\n");
  }

 private:
  Process& proc_;
  bool echo_;
};

std::string place(std::string_view name, int line) {
  return std::string(name) + "(" + std::to_string(line) + ")";
}

ScreenDump dumpScreen(Process& proc) {
  ScreenDump dump;
  dump.colorSpec = SETCOLOR(proc);
  dump.cursorStyle = SETCURSOR(proc);
  dump.maxCol = MAXCOL(proc);
  dump.maxRow = MAXROW(proc);
  const ScreenBuffer& buffer = screenState(proc).buffer;
  if (dump.maxCol > 0 && buffer.hasCells()) {
    for (int r = 0; r <= dump.maxRow && r < buffer.rows(); ++r) {
      std::string row;
      for (int c = 0; c <= dump.maxCol && c < buffer.cols(); ++c) {
        row += static_cast<char>(buffer.cell(r, c).ch);
      }
      dump.rows.push_back(row);
    }
  }
  return dump;
}

std::string lowerCase(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

}  // namespace

void ERRORSYS(Process& proc) {
  Process* p = &proc;
  proc.errorHandler = Value::block([p](std::span<const Value> args) -> Value {
    if (args.empty() || !args[0].isObject()) return Value::logical(false);
    return DEFERROR(*p, *args[0].asObject());
  });
}

int ERRORLEVEL(Process& proc) { return proc.exitCode; }

int ERRORLEVEL(Process& proc, const Value& code) {
  int previous = proc.exitCode;
  proc.exitCode = code.isNumeric() ? static_cast<int>(code.asInt64()) : 0;
  return previous;
}

Value DEFERROR(Process& proc, ErrorRecord& e) {
  if (e.genCode == kErrZeroDiv) return Value::integer(0);
  if ((e.genCode == kErrOpen && e.osCode == 32 && e.canDefault) ||
      (e.genCode == kErrAppendLock && e.canDefault)) {
    NETERR(proc, Value::logical(true));
    return Value::logical(false);
  }

  std::string message = ERRORMESSAGE(e);
  const std::string osText =
      e.osCode != 0 ? "(DOS Error " + std::to_string(e.osCode) + ")" : std::string();
  if (e.args.isArray()) message += " Arguments: (" + errorArgumentList(proc, e.args) + ")";

  if (MAXCOL(proc) > 0) {
    std::vector<std::string> buttons = {"Quit"};
    if (e.canRetry) buttons.push_back("Retry");
    if (e.canDefault) buttons.push_back("Default");
    const std::string shown = osText.empty() ? message : message + ";" + osText;
    Value choice;
    do {
      choice = ALERT(proc, shown, buttons);
    } while (choice.isNumeric() && choice.asInt64() == 0);
    if (choice.isNumeric()) {
      const std::string& chosen = buttons[static_cast<size_t>(choice.asInt64()) - 1];
      if (chosen == "Retry") return Value::logical(true);
      if (chosen == "Default") return Value::logical(false);
    }
  } else {
    std::string shown = message;
    if (!osText.empty()) shown += ";" + osText;
    shown += ";" + place(e.procName, e.procLine) + " in module: " + e.moduleName;
    ALERT(proc, shown, {});
  }

  // Quit: the report, the log, exit code 1, and the request to quit.
  if (!osText.empty()) message += " " + osText;
  Report report(proc);
  report.line({message});
  report.line({""});
  report.line({"Error at ...:", place(e.procName, e.procLine) + " in Module:", e.moduleName});
  for (int level = 1; const CallFrame* f = proc.frames.at(level); ++level) {
    if (f->name.empty()) break;
    report.line({"Called from :", place(f->name, f->line) + " in Module:", std::string(f->module)});
  }
  LOGERROR(proc, e);
  ERRORLEVEL(proc, Value::integer(1));
  QOUT(proc);
  proc.quitRequested = true;
  return Value::logical(false);
}

void LOGERROR(Process& proc, const ErrorRecord& e) {
  const std::string text = buildErrorLog(proc, e, dumpScreen(proc));
  FileSystem& files = proc.platform.files;
  auto openLog = [&](const std::string& name) -> OpenResult {
    if (proc.settings.errorLogAppend) {
      OpenResult existing = files.open(name, FileAccess::ReadWrite, FileShare::Exclusive);
      if (existing.error == 0) return existing;
    }
    return files.create(name);
  };
  OpenResult log = openLog(proc.settings.errorLog);
  if (log.error != 0 && lowerCase(proc.settings.errorLog) != "error.log")
    log = openLog("error.log");
  if (log.error != 0 || !log.file) return;  // nothing can be written; the report stands
  uint64_t end = 0;
  if (proc.settings.errorLogAppend) log.file->size(end);
  log.file->writeAt(end, text.data(), text.size());
}

}  // namespace przelicz
