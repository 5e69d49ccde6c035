// Table creation on real files: the new table read by dbfread, and a temporary file that a
// second process holds open, which moves the creation on to the next number.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/error_record.h"
#include "support/real_files_fixture.h"
#include "support/shell_commands.h"
#include "util/table_creation.h"

namespace przelicz {
namespace {

// A command whose error output belongs with its output (Python's tracebacks).
std::string runMerged(const std::string& command) {
  return testing::checkedShellOutput(command + " 2>&1");
}

class TworzInteropTest : public testing::RealFilesTest {
 protected:
  TworzInteropTest() : RealFilesTest({.folderPrefix = "przelicz-tworz-"}) {
    handler.otherwise = testing::Answer::Default;
  }
};

TEST_F(TworzInteropTest, CreatedTableIsReadByDbfreadAndAHeldTemporaryFileIsPassedBy) {
  std::ofstream("strukt07.dbf") << "held";
  // A second process keeps strukt07.dbf open under the shared-open guard (a read lock on the
  // sentinel byte) until it is told to let go.
  std::ofstream(dir + "/hold.py") << R"(import fcntl, os, struct, sys, time
fd = os.open("strukt07.dbf", os.O_RDWR)
fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack("hhxxxxqqixxxx", fcntl.F_RDLCK, 0, 4000000000, 1, 0))
open("held", "w").close()
while not os.path.exists("release"):
    time.sleep(0.02)
)";
  FILE* holder = popen(("cd " + dir + " && /usr/bin/python3 hold.py").c_str(), "r");
  ASSERT_NE(holder, nullptr);
  for (int i = 0; i < 500 && !std::filesystem::exists("held"); ++i) usleep(10000);
  ASSERT_TRUE(std::filesystem::exists("held"));

  const Value args[] = {Value::text("TOWARY,NAZWA,C,10,0,CENA,N,8,2,DATA,D,8,0"), Value(),
                        Value::integer(7)};
  EXPECT_TRUE(TWORZ(proc, args).asLogical());
  std::ofstream("release").close();
  EXPECT_EQ(pclose(holder), 0);
  EXPECT_TRUE(handler.codes().empty());

  std::ifstream stale("strukt07.dbf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stale), {}), "held");
  EXPECT_FALSE(std::filesystem::exists("strukt08.dbf"));
  std::ofstream(dir + "/read.py") << R"(import dbfread
t = dbfread.DBF("TOWARY.dbf")
print(len(t), [(f.name, f.type, f.length, f.decimal_count) for f in t.fields])
)";
  EXPECT_EQ(runMerged("cd " + dir + " && /usr/bin/python3 read.py"),
            "0 [('NAZWA', 'C', 10, 0), ('CENA', 'N', 8, 2), ('DATA', 'D', 8, 0)]\n");
}

}  // namespace
}  // namespace przelicz
