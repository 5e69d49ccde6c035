#include "util/creation_log.h"

#include <cstdio>
#include <optional>
#include <string>

#include "base/routines.h"
#include "core/call_frames.h"
#include "core/error_record.h"
#include "core/process.h"
#include "platform/file_names.h"
#include "platform/system.h"
#include "runtime/error_log.h"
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

// The whole of a file, or nothing when it cannot be opened.
std::optional<std::string> readWholeFile(Process& proc, const Value& name) {
  const Value handle = FOPEN(proc, name);
  if (handle.asInt64() < 0) return std::nullopt;
  std::string bytes;
  Value buffer = Value::text(std::string(4096, ' '));
  for (int64_t n; (n = FREAD(proc, handle, buffer, Value::integer(4096)).asInt64()) > 0;) {
    bytes.append(buffer.asText(), 0, static_cast<size_t>(n));
  }
  FCLOSE(proc, handle);
  return bytes;
}

// The first `maximum` lines of `text` (lines end in CR LF) that are not EMPTY, each with its
// CR LF: what FDOKLEJ would append from a file of that text.
std::string nonBlankLines(const std::string& text, int maximum) {
  std::string out;
  size_t start = 0;
  for (int taken = 0; taken < maximum && start < text.size();) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (!EMPTY(Value::text(line))) {
      out += line + "\r\n";
      ++taken;
    }
    start = end + 2;
  }
  return out;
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

void writeCreationLog(Process& proc, const std::string& entry, std::source_location where) {
  const Value log = Value::text(kLogName), previous = Value::text(kPreviousLogName);
  // When the log cannot be moved aside (its predecessor held open by another program, say),
  // emptying it would lose the history: its lines are carried over from memory instead,
  // and the predecessor stays as it is.
  std::optional<std::string> unmoved;
  if (FILE_X(proc, log, where).asLogical()) {
    FERASE(proc, previous);
    if (FRENAME(proc, log, previous).asInt64() != 0) unmoved = readWholeFile(proc, log);
  }
  Value handle = FCREATE(proc, log, Value::integer(0));
  while (handle.asInt64() < 0) {
    ErrorRecord e = routineError(proc,
                                 {.genCode = kErrCreate,
                                  .subCode = 2011,
                                  .operation = "FCREATE",
                                  .flags = kCanRetry | kCanDefault,
                                  .filename = kLogName,
                                  .osCode = static_cast<int>(FERROR(proc).asInt64())},
                                 where);
    if (raiseError(proc, e) != ErrorAnswer::Retry) return;
    handle = FCREATE(proc, log, Value::integer(0));
  }
  FWRITE(proc, handle, Value::text(entry + "\r\n\r\n"));
  if (unmoved) FWRITE(proc, handle, Value::text(nonBlankLines(*unmoved, kCarriedLines)));
  FCLOSE(proc, handle);
  if (!unmoved && FILE_X(proc, previous, where).asLogical()) {
    const Value args[] = {log, previous, Value::integer(kCarriedLines)};
    FDOKLEJ(proc, args, where);
  }
}

}  // namespace przelicz
