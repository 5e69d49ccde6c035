// The refused exclusive open of the run against a real second process on real files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/memory/memory_platform.h"
#include "platform/posix/posix_files.h"
#include "runtime/error_record.h"
#include "runtime/process.h"
#include "table/commands.h"
#include "table/field_access.h"
#include "tests/table/dbf_bytes.h"

namespace przelicz::testing {
namespace {

TEST(TableInUseTest, AnExclusiveOpenOfATableAnotherProcessHoldsSetsTheNetworkErrorFlag) {
  std::string pattern = (std::filesystem::temp_directory_path() / "przelicz-inuse-XXXXXX").string();
  std::string dir = mkdtemp(pattern.data());
  DbfBytes t;
  t.fields = priceFields();
  t.add({"one", "1.00"});
  std::string bytes = t.bytes();
  std::ofstream(dir + "/AS.DBF", std::ios::binary) << bytes;

  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  if (child == 0) {
    close(done[1]);  // or the read below never sees the end
    PosixFileSystem fs;
    auto held = fs.open(dir + "/AS.DBF", FileAccess::ReadWrite, FileShare::Shared);
    char c = held.file ? '1' : '0';
    (void)!write(ready[1], &c, 1);
    (void)!read(done[0], &c, 1);
    _exit(0);
  }
  close(done[0]);
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, '1');

  MemoryPlatform mem;
  PosixFileSystem files;
  Platform platform{files, mem.console, mem.clock, mem.system};
  Process proc{platform};
  proc.settings.defaultDir = dir;
  std::vector<ErrorRecord> seen;
  ERRORBLOCK(proc, Value::block([&](std::span<const Value> args) {
               seen.push_back(*args[0].asObject());
               // What the default handling does with an open refused for sharing.
               if (seen.back().genCode == 21 && seen.back().osCode == 32) proc.netErr = true;
               return Value::logical(false);
             }));
  for (int attempt = 0; attempt < 2; ++attempt) {
    DBUSEAREA(proc, Value::logical(false), Value(), Value::text("as"), Value::text("as"),
              Value::logical(false), Value::logical(false));
    ASSERT_EQ(seen.size(), size_t(attempt + 1));  // once per call
    EXPECT_EQ(seen.back().genCode, 21);
    EXPECT_EQ(seen.back().subCode, 1001);
    EXPECT_EQ(seen.back().osCode, 32);
    EXPECT_EQ(seen.back().filename, "as.dbf");
    EXPECT_TRUE(NETERR(proc));
    EXPECT_FALSE(USED(proc));
  }

  close(done[1]);
  waitpid(child, nullptr, 0);
  DBUSEAREA(proc, Value::logical(false), Value(), Value::text("as"), Value::text("as"),
            Value::logical(false), Value::logical(false));
  EXPECT_TRUE(USED(proc));
  EXPECT_FALSE(NETERR(proc));
  EXPECT_EQ(FIELDGET(proc, "NAZWA").asText().substr(0, 3), "one");
  DBCLOSEAREA(proc);
  std::ifstream in(dir + "/AS.DBF", std::ios::binary);
  std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, bytes);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace przelicz::testing
