// Tables created by DBCREATE read by the other DBF tools (dbfread and python3-dbf through
// /usr/bin/python3, shapelib's dbfdump, GDAL's ogrinfo), and a table python3-dbf wrote
// appended to by us and read back by python3-dbf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/memory/memory_platform.h"
#include "platform/posix/posix_files.h"
#include "runtime/core/error_record.h"
#include "runtime/core/process.h"
#include "support/shell_commands.h"
#include "support/temp_folder.h"
#include "table/commands.h"
#include "table/create_commands.h"
#include "table/field_access.h"
#include "table/lock_commands.h"

namespace przelicz::testing {
namespace {

// A command whose error output belongs with its output (Python's tracebacks).
std::string runMerged(const std::string& command) {
  return testing::checkedShellOutput(command + " 2>&1");
}

Value entry(const char* name, const char* type, int length, int decimals = 0) {
  return Value::array(
      {Value::text(name), Value::text(type), Value::integer(length), Value::integer(decimals)});
}

class CreateInteropTest : public ::testing::Test {
 protected:
  CreateInteropTest() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "przelicz-create-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    proc.settings.defaultDir = dir;
    ERRORBLOCK(proc, Value::block([this](std::span<const Value> args) {
                 const ErrorRecord& e = *args[0].asObject();
                 errors.push_back(std::to_string(e.genCode) + "/" + std::to_string(e.subCode));
                 proc.quitRequested = !e.canDefault;
                 return Value::logical(false);
               }));
  }
  ~CreateInteropTest() override { std::filesystem::remove_all(dir); }

  std::string python(const std::string& script) {
    std::ofstream(dir + "/script.py") << script;
    return runMerged("cd " + dir + " && /usr/bin/python3 script.py");
  }

  std::string dir;
  std::vector<std::string> errors;
  MemoryPlatform mem;
  PosixFileSystem files;
  Platform platform{files, mem.console, mem.clock, mem.system};
  Process proc{platform};
};

TEST_F(CreateInteropTest, CreatedTablesAreReadByEveryPeer) {
  DBCREATE(proc, Value::text("x"), Value::array({entry("CODE", "C", 10)}));
  DBCREATE(proc, Value::text("plain"),
           Value::array({entry("NAME", "C", 30), entry("PRICE", "F", 8, 2), entry("DAY", "D", 8),
                         entry("OK", "L", 1), entry("QTY", "N", 5)}));
  DBCREATE(proc, Value::text("wide"), Value::array({entry("TEXT", "C", 300), entry("N", "N", 3)}));
  DBCREATE(proc, Value::text("memo"),
           Value::array({entry("NAME", "C", 4), entry("NOTE", "M", 10)}));
  DBCREATE(proc, Value::text("ints"),
           Value::array({entry("I4", "4", 0), entry("I2", "I", 4), entry("D", "8", 8, 2)}));
  ASSERT_TRUE(errors.empty());

  EXPECT_EQ(python(R"(import dbfread, dbf
for name in ['x', 'plain', 'wide', 'memo', 'ints']:
    # dbfread takes a B field for a memo reference unless told there is no memo file.
    t = dbfread.DBF(name + '.dbf', ignore_missing_memofile=True)
    print(name, len(t), [(f.name, f.type, f.length, f.decimal_count) for f in t.fields])
# python3-dbf knows neither character fields over 255 nor I and B fields in these tables.
for name in ['x', 'plain', 'memo']:
    t = dbf.Table(name + '.dbf')
    t.open()
    print(name, len(t), t.field_names)
    t.close()
)"),
            "x 0 [('CODE', 'C', 10, 0)]\n"
            "plain 0 [('NAME', 'C', 30, 0), ('PRICE', 'N', 8, 2), ('DAY', 'D', 8, 0), "
            "('OK', 'L', 1, 0), ('QTY', 'N', 5, 0)]\n"
            "wide 0 [('TEXT', 'C', 300, 0), ('N', 'N', 3, 0)]\n"
            "memo 0 [('NAME', 'C', 4, 0), ('NOTE', 'M', 10, 0)]\n"
            "ints 0 [('I4', 'I', 4, 0), ('I2', 'I', 4, 0), ('D', 'B', 8, 2)]\n"
            "x 0 ['code']\n"
            "plain 0 ['name', 'price', 'day', 'ok', 'qty']\n"
            "memo 0 ['name', 'note']\n");
  for (const char* name : {"x", "plain", "wide", "memo", "ints"}) {
    std::string dumped = runMerged("dbfdump -h " + dir + "/" + name + ".dbf");
    EXPECT_NE(dumped.find("Field 0: Type="), std::string::npos) << dumped;
    std::string info = runMerged(std::string("ogrinfo -ro -so ") + dir + "/" + name + ".dbf " + name);
    EXPECT_NE(info.find("Feature Count: 0"), std::string::npos) << info;
  }
}

TEST_F(CreateInteropTest, OurAppendToATablePythonDbfWroteIsReadBackByIt) {
  python(R"(import dbf
t = dbf.Table('peer.dbf', 'NAME C(10); QTY N(5,0); NOTE M', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('first', 1, 'memo one'))
t.close()
)");
  DBUSEAREA(proc, false, "", "peer", "", true, false);
  ASSERT_TRUE(USED(proc));
  DBAPPEND(proc);
  ASSERT_FALSE(NETERR(proc));
  FIELDPUT(proc, "NAME", Value::text("second"));
  FIELDPUT(proc, "QTY", Value::integer(2));
  FIELDPUT(proc, "NOTE", Value::text("memo two"));
  DBCLOSEAREA(proc);
  ASSERT_TRUE(errors.empty());
  EXPECT_EQ(python(R"(import dbf
t = dbf.Table('peer.dbf')
t.open()
for r in t: print(r.name.strip(), r.qty, r.note.strip())
t.close()
)"),
            "first 1 memo one\nsecond 2 memo two\n");
}

}  // namespace
}  // namespace przelicz::testing
