#include "runtime/default_error.h"

#include "core/process.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "runtime/error_log.h"
#include "runtime/error_message.h"
#include "screen/console_setup.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "table/commands.h"

namespace przelicz {

namespace {

// The report lines go to the screen as teletype lines, and also to the error output whenever
// that is not the screen (no terminal, or standard error sent to a file or a pipe), so that
// a log shows why the run ended.
class Report {
 public:
  explicit Report(Process& proc) : proc_(proc), echo_(errorOutputBesideScreen(proc)) {}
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

// The bytes of an existing file, or none, for a log that is appended to.
// Reads the whole of an existing log into `bytes`: 0, or the code of the failure. A log that
// is not there is empty; one that cannot be read in full is never replaced by a cut copy.
int existingBytes(FileSystem& files, const std::string& name, std::string& bytes) {
  bytes.clear();
  OpenResult existing = files.open(name, FileAccess::ReadOnly, FileShare::Shared);
  if (existing.error == kOsFileNotFound) return kOsOk;
  if (existing.error != kOsOk || !existing.file)
    return existing.error ? existing.error : kOsReadFault;
  uint64_t size = 0;
  if (int error = existing.file->size(size); error != kOsOk) return error;
  bytes.resize(size);
  IoResult read = existing.file->readAt(0, bytes.data(), bytes.size());
  if (read.error != kOsOk) return read.error;
  return read.bytes == size ? kOsOk : kOsReadFault;
}

// Why a file could not be written, in words, with the code as the error records give it.
std::string notWrittenReason(int osCode) {
  std::string words;
  switch (osCode) {
    case kOsDiskFull:
      words = "the disk is full";
      break;
    case kOsAccessDenied:
      words = "access denied";
      break;
    case kOsPathNotFound:
      words = "the folder does not exist";
      break;
    case kOsWriteProtect:
      words = "the disk is write-protected";
      break;
    case kOsWriteFault:
      words = "write fault";
      break;
    case kOsFilenameTooLong:
      words = "the name is too long";
      break;
    default:
      words = "the system refused it";
      break;
  }
  return words + " (DOS Error " + std::to_string(osCode) + ")";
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
  std::string text = buildErrorLog(proc, e, dumpScreen(proc));
  FileSystem& files = proc.platform.files;
  // The log is replaced whole (or not at all), so a run that cannot write it leaves the old
  // log, never an empty or a cut one, and says so.
  const bool append = SET(proc, kSetErrorLogAppend).asLogical();
  ReplaceWay way = ReplaceWay::NewFile;
  auto writeLog = [&](const std::string& name) -> int {
    std::string whole;
    if (append) {
      if (int error = existingBytes(files, name, whole); error != kOsOk) return error;
    }
    whole += text;
    return files.replaceWhole(name, whole, &way);
  };
  std::string name = SET(proc, kSetErrorLog).asText();
  int error = writeLog(name);
  if (error != kOsOk && lowerAscii(name) != "error.log") error = writeLog(name = "error.log");
  if (error != kOsOk) {
    proc.writeErrorOutput(name + " not written: " + notWrittenReason(error) + "\n");
  } else if (way == ReplaceWay::InPlace) {
    // Not replaced whole: a run ended while it wrote may have left the old log cut.
    proc.writeErrorOutput(name +
                          " written into the existing file: no new file may be made "
                          "in its folder\n");
  }
}

}  // namespace przelicz
