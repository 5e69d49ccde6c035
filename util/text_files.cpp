/*
 * Reads and appends CR LF text through the numbered handles of the file functions. The handle's
 * position carries the state between calls: FREADLINE reads ahead and then seeks back to where the
 * next line starts, and FDOKLEJ compares that position with the source's size to know when to
 * stop.
 */
#include "util/text_files.h"

#include <string>

#include "core/call_frames.h"
#include "util/file_functions.h"
#include "util/text_helpers.h"

namespace przelicz {

namespace {

constexpr int kReadWindow = 750;  // DLUG_WIER

Value longInteger(int64_t n) { return Value::longInteger(n); }

}  // namespace

Value FREADLINE(Process& proc, const Value& handle, std::source_location where) {
  RoutineFrame frame(proc, "FREADLINE", where);
  // A short read leaves the spaces after its bytes, and these can never look like a line end.
  Value BUFOR = Value::text(std::string(kReadWindow, ' '));
  const int64_t LICZBA_BAJTOW = FREAD(proc, handle, BUFOR, longInteger(kReadWindow)).asInt64();
  const std::string& buffer = BUFOR.asText();
  const size_t crlf = buffer.find("\r\n");
  // One-based place of the CR, or 0 when the window has no CR LF.
  const int64_t KONIEC_WIER = crlf == std::string::npos ? 0 : static_cast<int64_t>(crlf) + 1;
  // The seek is relative to the end of the read. With "AB\r\nCD", 6 bytes are read and the CR is
  // at 3, so the offset is 4 - 6 = -2 and the position lands on "C". Without a CR LF the offset is
  // 1 minus the bytes read.
  FSEEK(proc, handle, longInteger(KONIEC_WIER + 1 - LICZBA_BAJTOW), longInteger(1));
  return Value::text(KONIEC_WIER > 1 ? buffer.substr(0, static_cast<size_t>(KONIEC_WIER - 1))
                                     : std::string());
}

Value FDOKLEJ(Process& proc, std::span<const Value> args, std::source_location where) {
  RoutineFrame frame(proc, "FDOKLEJ", where);
  const Value target = args.size() > 0 ? args[0] : Value();
  const Value source = args.size() > 1 ? args[1] : Value();
  const Value targetHandle = FOPEN(proc, target, longInteger(1));
  if (targetHandle.asInt64() < 0) return Value();
  FSEEK(proc, targetHandle, longInteger(0), longInteger(2));
  const Value sourceHandle = FOPEN(proc, source);
  if (sourceHandle.asInt64() < 0) {
    FCLOSE(proc, targetHandle);
    return Value();
  }
  // FSEEK returns the new position, so seeking to the end yields the size.
  const int64_t size = FSEEK(proc, sourceHandle, longInteger(0), longInteger(2)).asInt64();
  FSEEK(proc, sourceHandle, longInteger(0), longInteger(0));

  // Each FREADLINE moves on by at least one byte, so the loop ends; "below the size" rather
  // than "not at the size" keeps it ending when the source shrinks meanwhile.
  const bool limited = args.size() == 3 && args[2].isNumeric();
  int64_t copied = 0;
  while (FSEEK(proc, sourceHandle, longInteger(0), longInteger(1)).asInt64() < size) {
    const Value line = FREADLINE(proc, sourceHandle);
    // Skipped lines do not count towards the maximum.
    if (EMPTY(line)) continue;
    // The target is open to other writers, so its end is looked up again before each line.
    FSEEK(proc, targetHandle, longInteger(0), longInteger(2));
    FWRITE(proc, targetHandle, Value::text(line.asText() + "\r\n"));
    ++copied;
    if (limited && static_cast<double>(copied) >= args[2].asDouble()) break;
  }
  FCLOSE(proc, sourceHandle);
  FCLOSE(proc, targetHandle);
  return Value();
}

Value DOKLEJ_TXT(Process& proc, const Value& file, const Value& text, std::source_location where) {
  RoutineFrame frame(proc, "DOKLEJ_TXT", where);
  Value handle = FOPEN(proc, file, longInteger(2));
  // Opening is tried first because FCREATE would empty an existing file.
  if (handle.asInt64() < 0) {
    handle = FCREATE(proc, file, longInteger(0));
    if (handle.asInt64() < 0) return Value::logical(false);
    // The handle from FCREATE holds the file exclusively; closing and reopening it makes the file
    // shared.
    FCLOSE(proc, handle);
    handle = FOPEN(proc, file, longInteger(2));
  }
  FSEEK(proc, handle, longInteger(0), longInteger(2));
  FWRITE(proc, handle, text);
  FWRITE(proc, handle, Value::text("\r\n"));
  FCLOSE(proc, handle);
  return Value();
}

}  // namespace przelicz
