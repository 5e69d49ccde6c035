// The frame around a run on the memory platform: what ends it when memory runs out.
#include "runtime/startup.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/process.h"
#include "platform/memory/memory_platform.h"
#include "table/commands.h"
#include "table/create_commands.h"
#include "table/field_commands.h"
#include "table/lock_commands.h"
#include "table/traversal.h"

namespace przelicz {
namespace {

// Memory running out in the middle of a pass: internal failure 9006 with the routines of
// the moment, after the changed records still held in memory reached the file.
TEST(RunMemoryTest, ExhaustedMemoryMidPassIs9006AfterTheChangesAreWritten) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator ends the process on an impossible request";
#endif
  MemoryPlatform mem;
  constexpr int kRecords = 5;
  {
    Process maker{mem.platform};
    DBCREATE(maker, Value::text("AS.DBF"),
             Value::array({Value::array({Value::text("CENAM"), Value::text("N"), Value::integer(10),
                                         Value::integer(2)})}));
    DBUSEAREA(maker, false, "", "AS", "AS", false, false);
    for (int i = 0; i < kRecords; ++i) DBAPPEND(maker);
    DBCLOSEAREA(maker);
  }
  Process proc{mem.platform};
  int visited = 0;
  auto start = [&](Process& p, const Value&) {
    RoutineFrame frame(p, "MAIN");
    DBUSEAREA(p, false, "", "AS", "AS", false, false);
    DBEVAL(p, [&] {
      if (++visited == 4) {
        // A request no allocator can meet.
        volatile void* block = ::operator new(std::numeric_limits<size_t>::max() / 4);
        (void)block;
      }
      FIELDPUT(p, "CENAM", Value::integer(7));
    });
  };
  try {
    runProcess(proc, {"przelicz"}, start);
    FAIL() << "the run went on";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.code, 1);
  }
  EXPECT_NE(mem.system.errorOutput.find("\nUnrecoverable error 9006: "), std::string::npos)
      << mem.system.errorOutput;
  EXPECT_NE(mem.system.errorOutput.find("Called from MAIN("), std::string::npos);
  // CENAM of each record, read from the file's bytes: the header's length and the record's
  // (little-endian at 8 and 10), then the deletion flag before the field.
  const std::string bytes = mem.files.readFile("AS.DBF").value_or("");
  ASSERT_GT(bytes.size(), 12u);
  auto word = [&](size_t at) {
    return static_cast<size_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<size_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
  };
  const size_t header = word(8), record = word(10);
  ASSERT_GE(bytes.size(), header + kRecords * record);
  for (int i = 0; i < kRecords; ++i) {
    EXPECT_EQ(bytes.substr(header + i * record + 1, 10),
              i < 3 ? "      7.00" : std::string(10, ' '))
        << i;
  }
}

}  // namespace
}  // namespace przelicz
