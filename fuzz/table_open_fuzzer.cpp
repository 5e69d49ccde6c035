// libFuzzer target over the open path and field decoding: arbitrary bytes as a table file
// (and a memo file), opened, every field of every record read, and fields assigned.
//
// Input: byte 0 chooses the mode (bit 0 shared, bit 1 deleted filter, bit 2 read-only,
// bits 3-4 driver); bytes 1-2 the length of the table file's bytes (little-endian); the table
// file follows, and whatever remains is the memo file (none when nothing remains).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/memory/memory_platform.h"
#include "runtime/core/error_record.h"
#include "runtime/core/process.h"
#include "table/commands.h"
#include "table/traversal.h"
#include "table/work_area.h"

using namespace przelicz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  uint8_t mode = data[0];
  size_t tableBytes = data[1] | (size_t{data[2]} << 8);
  data += 3;
  size -= 3;
  if (tableBytes > size) tableBytes = size;

  MemoryPlatform mem;
  Process proc{mem.platform};
  // Defaults where allowed; anything else quits, as the program's handling would.
  ERRORBLOCK(proc, Value::block([&proc](std::span<const Value> args) {
               if (!args[0].asObject()->canDefault) proc.quitRequested = true;
               return Value::logical(false);
             }));
  mem.files.writeFile("as.dbf", std::string(reinterpret_cast<const char*>(data), tableBytes));
  if (size > tableBytes) {
    mem.files.writeFile(
        "as.dbt", std::string(reinterpret_cast<const char*>(data) + tableBytes, size - tableBytes));
  }
  proc.settings.deleted = mode & 2;
  static const char* kDrivers[] = {"", "DBF", "DBFDBT", "DBFNTX"};
  try {
    DBUSEAREA(proc, false, kDrivers[(mode >> 3) & 3], "as", "", mode & 1, mode & 4);
    if (WorkArea* area = currentWorkArea(proc)) {
      if (mode & 1) area->lockBytes(LockOp::FileLock);
      DBEVAL(proc, [&] {
        const auto& fields = area->table().fields;
        for (size_t i = 1; i <= fields.size(); ++i) {
          Value v = area->readField(static_cast<int>(i));
          // Memo texts are not written back: a damaged "next free block" may point anywhere,
          // and the memory file system would have to hold the gap.
          if (fields[i - 1].kind == FieldKind::Memo) continue;
          area->writeField(static_cast<int>(i), v);
          area->writeField(static_cast<int>(i), Value::floating(-12345.678, 3));
          area->writeField(static_cast<int>(i), Value::text("fuzz"));
        }
      });
    }
  } catch (const QuitSignal&) {
  }
  proc.quitRequested = false;
  try {
    closeAllTables(proc);
  } catch (const QuitSignal&) {
  }
  return 0;
}
