/*
 * Implements file calls on numeric handles over the platform's file layer. Opening enters the file
 * in the process's handle table with its access rights and a position. Reads and writes pass that
 * position explicitly and advance it by the bytes transferred, so seeking changes only the table
 * entry. Failures are not raised here: the result signals them and the reason goes into the
 * table's lastError. The next call overwrites that code, so FERROR has to be read before it.
 */
#include "util/file_functions.h"

#include <algorithm>
#include <cmath>

#include "core/process.h"
#include "util/file_handles.h"

namespace przelicz {

namespace {

constexpr int kOsNegativeSeek = 131;

Value number(int64_t n) { return Value::longInteger(n); }

// The open file a numeric handle names, or nullptr (then FERROR is 6).
OpenFile* lookUp(Process& proc, const Value& handle) {
  FileHandleTable& table = fileHandles(proc);
  OpenFile* file = nullptr;
  // The finite test comes before the conversion, so a NaN or infinite handle counts as unknown.
  if (handle.isNumeric() && std::isfinite(handle.asDouble())) file = table.find(handle.asInt64());
  // Success resets the code too, so a caller that fails later must set its own error after this.
  table.lastError = file ? kOsOk : kOsInvalidHandle;
  return file;
}

// Anything not a finite number counts as the fallback.
int64_t numberOr(const Value& v, int64_t fallback) {
  return v.isNumeric() && std::isfinite(v.asDouble()) ? v.asInt64() : fallback;
}

Value openedHandle(Process& proc, OpenResult opened, bool canRead, bool canWrite) {
  FileHandleTable& table = fileHandles(proc);
  table.lastError = opened.error;
  if (opened.error != kOsOk || !opened.file) return number(-1);
  // The table takes over the file; its position starts at 0.
  return number(table.add({std::move(opened.file), canRead, canWrite, 0}));
}

}  // namespace

Value FOPEN(Process& proc, const Value& name, const Value& mode) {
  if (!name.isText()) {
    fileHandles(proc).lastError = kOsFileNotFound;
    return number(-1);
  }
  // Only the two low bits choose the access: 0 reads, 1 writes, 2 and 3 do both, so 66 acts as 2.
  // Mode 1 still opens the file ReadWrite; canRead is what makes FREAD refuse it.
  const int64_t access = numberOr(mode, 0) & 3;
  const bool canRead = access != 1, canWrite = access != 0;
  return openedHandle(proc,
                      proc.platform.files.open(
                          name.asText(), canWrite ? FileAccess::ReadWrite : FileAccess::ReadOnly,
                          FileShare::Shared),
                      canRead, canWrite);
}

Value FCREATE(Process& proc, const Value& name, const Value& /*attribute*/) {
  if (!name.isText()) {
    fileHandles(proc).lastError = kOsFileNotFound;
    return number(-1);
  }
  return openedHandle(proc, proc.platform.files.create(name.asText()), true, true);
}

Value FSEEK(Process& proc, const Value& handle, const Value& offset, const Value& origin) {
  OpenFile* file = lookUp(proc, handle);
  if (!file) return number(0);
  const int64_t delta = numberOr(offset, 0);
  int64_t base = 0;
  switch (numberOr(origin, 0)) {
    case 1:
      base = static_cast<int64_t>(file->position);
      break;
    case 2: {
      uint64_t size = 0;
      if (int error = file->file->size(size); error != kOsOk) {
        fileHandles(proc).lastError = error;
        return number(static_cast<int64_t>(file->position));
      }
      base = static_cast<int64_t>(size);
      break;
    }
    // Any other origin counts from the start of the file.
    default:
      break;
  }
  // A negative target leaves the position alone: at 10, an offset of -15 from origin 1 gives -5,
  // sets the error and returns 10. There is no upper check against the file size.
  const int64_t target = base + delta;
  if (target < 0) {
    fileHandles(proc).lastError = kOsNegativeSeek;
  } else {
    file->position = static_cast<uint64_t>(target);
  }
  return number(static_cast<int64_t>(file->position));
}

Value FREAD(Process& proc, const Value& handle, Value& buffer, const Value& count) {
  OpenFile* file = lookUp(proc, handle);
  if (!file || !buffer.isText()) return number(0);
  if (!file->canRead) {
    fileHandles(proc).lastError = kOsAccessDenied;
    return number(0);
  }
  std::string bytes = buffer.asText();
  // Bounded by the buffer, which receives the bytes: 10 characters with a count of 4096 read at
  // most 10.
  const int64_t wanted =
      std::clamp<int64_t>(numberOr(count, 0), 0, static_cast<int64_t>(bytes.size()));
  IoResult r = file->file->readAt(file->position, bytes.data(), static_cast<size_t>(wanted));
  fileHandles(proc).lastError = r.error;
  file->position += r.bytes;
  // The text keeps its length after a short read, so only the returned count tells how much is
  // new.
  buffer = Value::text(bytes);
  return number(static_cast<int64_t>(r.bytes));
}

Value FWRITE(Process& proc, const Value& handle, const Value& text, const Value& count) {
  OpenFile* file = lookUp(proc, handle);
  if (!file || !text.isText()) return number(0);
  if (!file->canWrite) {
    fileHandles(proc).lastError = kOsAccessDenied;
    return number(0);
  }
  const std::string& bytes = text.asText();
  const int64_t length = static_cast<int64_t>(bytes.size());
  // Without a numeric count the whole text is written; a negative one is clamped to 0 and writes
  // nothing.
  const int64_t wanted =
      count.isNumeric() ? std::clamp<int64_t>(numberOr(count, 0), 0, length) : length;
  IoResult r = file->file->writeAt(file->position, bytes.data(), static_cast<size_t>(wanted));
  fileHandles(proc).lastError = r.error;
  file->position += r.bytes;
  return number(static_cast<int64_t>(r.bytes));
}

Value FCLOSE(Process& proc, const Value& handle) {
  // An unknown handle ends here, with its error code already set by lookUp.
  if (!lookUp(proc, handle)) return Value::logical(false);
  return Value::logical(fileHandles(proc).close(handle.asInt64()));
}

Value FERASE(Process& proc, const Value& name) {
  FileHandleTable& table = fileHandles(proc);
  table.lastError = name.isText() ? proc.platform.files.erase(name.asText()) : kOsFileNotFound;
  return number(table.lastError == kOsOk ? 0 : -1);
}

Value FRENAME(Process& proc, const Value& oldName, const Value& newName) {
  FileHandleTable& table = fileHandles(proc);
  // Both names must be text, or the platform is not called at all.
  table.lastError = oldName.isText() && newName.isText()
                        ? proc.platform.files.rename(oldName.asText(), newName.asText())
                        : kOsFileNotFound;
  return number(table.lastError == kOsOk ? 0 : -1);
}

Value FERROR(Process& proc) { return number(fileHandles(proc).lastError); }

}  // namespace przelicz
