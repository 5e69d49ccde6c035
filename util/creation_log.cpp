#include "util/creation_log.h"

#include <cstdio>

#include "app/routines.h"
#include "platform/system.h"
#include "runtime/call_frames.h"
#include "runtime/error_log.h"
#include "runtime/error_record.h"
#include "runtime/process.h"
#include "util/file_functions.h"
#include "util/text_files.h"
#include "util/text_helpers.h"
#include "value/numeric_text.h"

namespace przelicz {

namespace {

constexpr std::string_view kLogName = "DOWOD.LOG";
constexpr std::string_view kPreviousLogName = "dowod_.txt";
constexpr int kCarriedLines = 10;

// LTRIM(STR(line, 6)).
std::string lineText(Process& proc, int line) {
  std::string s = STR(proc, Value::integer(line), Value::integer(6)).asText();
  return s.substr(std::min(s.find_first_not_of(' '), s.size()));
}

std::string caller(Process& proc, int level) {
  return std::string(PROCNAME(proc, level)) + "(" + lineText(proc, PROCLINE(proc, level)) + ")";
}

}  // namespace

bool isDocumentTable(std::string_view tableName) {
  const std::string upper = upperAscii(tableName);
  return upper.find("\\DOWOD") != std::string::npos &&
         upper.find("ROB\\DOWOD") == std::string::npos;
}

std::string creationLogEntry(Process& proc, std::string_view tableName, int level) {
  // One reading of the clock for both, so that an entry made at midnight stays consistent.
  const LocalDateTime now = proc.platform.system.localDateTime();
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", now.hour, now.minute, now.second);
  return formatDate(proc.settings.dateFormat, now.year, now.month, now.day) + "," + time +
         ", plik: " + std::string(tableName) + ", " + caller(proc, level) + ", " +
         caller(proc, level + 1);
}

void writeCreationLog(Process& proc, const std::string& entry) {
  const Value log = Value::text(kLogName), previous = Value::text(kPreviousLogName);
  if (FILE_X(proc, log).asLogical()) {
    FERASE(proc, previous);
    FRENAME(proc, log, previous);
  }
  Value handle = FCREATE(proc, log, Value::integer(0));
  while (handle.asInt64() < 0) {
    ErrorRecord e = makeError(proc, {.genCode = kErrCreate,
                                     .subCode = 2011,
                                     .operation = "FCREATE",
                                     .flags = kCanRetry | kCanDefault,
                                     .filename = kLogName,
                                     .osCode = static_cast<int>(FERROR(proc).asInt64())});
    if (raiseError(proc, e) != ErrorAnswer::Retry) return;
    handle = FCREATE(proc, log, Value::integer(0));
  }
  FWRITE(proc, handle, Value::text(entry + "\r\n\r\n"));
  FCLOSE(proc, handle);
  if (FILE_X(proc, previous).asLogical()) {
    const Value args[] = {log, previous, Value::integer(kCarriedLines)};
    FDOKLEJ(proc, args);
  }
}

}  // namespace przelicz
