// The low-level file functions over the platform's files: handles are small numbers kept in
// the process's FileHandleTable. Names are taken relative to the current directory, with no
// search path. None of them raises: failures show in the result and in FERROR().
#pragma once

#include "core/value.h"

namespace przelicz {

class Process;

// FOPEN(name, [mode]): opens an existing file, shared with other handles and processes.
// Mode 0 or not numeric: read only; 1: write only; 2: read and write (only the low two bits
// count). The handle, or -1 when the name is not text or the open fails.
Value FOPEN(Process& proc, const Value& name, const Value& mode = Value());

// FCREATE(name, [attribute]): creates the file, or empties an existing one, open for reading
// and writing and for this handle alone until it is closed. The handle, or -1.
Value FCREATE(Process& proc, const Value& name, const Value& attribute = Value());

// FSEEK(handle, offset, [origin]): moves the position; origin 0 (or not numeric) from the
// start, 1 from the current position, 2 from the end. Positions past the end are allowed; a
// position before the start is refused (FERROR 131) and the position stays. Returns the
// position after the move; 0 for a handle that names no open file.
Value FSEEK(Process& proc, const Value& handle, const Value& offset, const Value& origin = Value());

// FREAD(handle, buffer, count): reads up to `count` bytes (never more than the buffer holds)
// at the position into the start of the text `buffer`, whose further bytes stay as they
// were. The number of bytes read: fewer at the end of the file, 0 there, on a write-only
// handle, for a buffer that is not text and for a handle that names no open file.
Value FREAD(Process& proc, const Value& handle, Value& buffer, const Value& count);

// FWRITE(handle, text, [count]): writes the text (or its first `count` bytes) at the
// position. The number of bytes written; 0 on a read-only handle, for a value that is not
// text and for a handle that names no open file.
Value FWRITE(Process& proc, const Value& handle, const Value& text, const Value& count = Value());

// FCLOSE(handle): closes the file. False when the handle names no open file.
Value FCLOSE(Process& proc, const Value& handle);

// FERASE(name): erases a file. 0, or -1 when it could not be erased (FERROR tells why).
Value FERASE(Process& proc, const Value& name);

// FRENAME(old, new): renames a file. 0, or -1 (an existing new name is left alone).
Value FRENAME(Process& proc, const Value& oldName, const Value& newName);

// FERROR(): the operating-system code of the last file function, 0 after success.
Value FERROR(Process& proc);

}  // namespace przelicz
