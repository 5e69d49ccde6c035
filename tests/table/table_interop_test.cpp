// Tables written by other DBF tools read field for field, and tables changed by our field
// assignments read back by those tools. The peers: python3-dbf and dbfread (through
// /usr/bin/python3), shapelib's dbfcreate/dbfadd/dbfdump and GDAL's ogrinfo.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/error_record.h"
#include "support/real_files_fixture.h"
#include "support/shell_commands.h"
#include "support/temp_folder.h"
#include "table/commands.h"
#include "table/day_number.h"
#include "table/field_access.h"
#include "table/traversal.h"
#include "table/work_area.h"

namespace przelicz::testing {
namespace {

// Exchanges real DBF files with other tools in both directions. For reading, a peer writes tables
// into the temporary folder, open() selects one and dump() turns its records into lines to
// compare. For writing, a peer creates the table, field assignments change it, and the peers print
// what they find after DBCLOSEAREA. The table has to be closed first, because changed records may
// still be pending in memory until then.
class TableInteropTest : public RealFilesTest {
 protected:
  TableInteropTest() : RealFilesTest({.folderPrefix = "przelicz-interop-"}) {}

  // The stream is a temporary, so the script is flushed and closed before the command starts.
  // Python runs inside the folder, so the bare file names in a script land where open() looks for
  // them.
  void python(const std::string& script) {
    std::ofstream(dir + "/script.py") << script;
    checkedShellOutput("cd " + dir + " && /usr/bin/python3 script.py");
  }
  void open(const std::string& name) {
    // False as the first argument stays in the current work area, so a test can open t3, t83 and
    // t30 in turn without closing them.
    DBUSEAREA(proc, false, "", name, "", false, false);
    ASSERT_TRUE(USED(proc)) << name;
  }
  // Every record, deleted ones included, as "flag|field=value|..." lines.
  std::vector<std::string> dump() {
    std::vector<std::string> lines;
    WorkArea& area = *currentWorkArea(proc);
    DBEVAL(proc, [&] {
      std::string line(1, area.isDeleted() ? '*' : ' ');
      for (size_t i = 1; i <= area.table().fields.size(); ++i) {
        // readField counts fields from 1, the description's vector from 0.
        Value v = area.readField(static_cast<int>(i));
        line += "|" + area.table().fields[i - 1].name + "=";
        if (v.isText()) {
          line += v.asText();
        } else if (v.isLogical()) {
          line += v.asLogical() ? "T" : "F";
        } else if (v.isDate()) {
          int y = 0, m = 0, d = 0;
          // A blank date has no calendar day, so the conversion returns false and "empty" is
          // printed. Month and day are not padded: 2024-5-17.
          line += dateFromDayNumber(v.asDate(), y, m, d)
                      ? std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d)
                      : "empty";
        } else {
          std::ostringstream number;
          // The width is that of the whole part: N(8,2) less two decimals and the point gives 5,
          // so 12.35 prints as 12.35/5/2, while N(5,0) keeps all 5.
          number << v.asDouble() << "/" << v.width() << "/" << v.decimals();
          line += number.str();
        }
      }
      lines.push_back(line);
    });
    return lines;
  }
};

TEST_F(TableInteropTest, TablesWrittenByPythonDbfReadFieldForField) {
  python(R"(
import dbf
t = dbf.Table('t3.dbf', 'name C(10); price N(8,2); qty N(5,0); born D; ok L', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('abc', 12.35, 7, dbf.Date(2024, 5, 17), True))
t.append(('del', 1.5, -3, None, False))
t.append(('xyz', None, None, None, None))
dbf.delete(t[1])
t.close()
t = dbf.Table('t83.dbf', 'name C(10); note M', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('a', 'memo text ' * 80))
t.append(('b', ''))
t.append(('c', 'short'))
t.close()
t = dbf.Table('t30.dbf', 'name C(10); price N(8,2); born D; ok L', dbf_type='vfp')
t.open(dbf.READ_WRITE)
t.append(('vfp', 3.25, dbf.Date(2001, 2, 3), True))
t.close()
)");
  // The version bytes are checked first, so that each later part is known to run on the format it
  // is meant for.
  ASSERT_EQ(readWholeFile(dir + "/t3.dbf")[0], '\x03');
  ASSERT_EQ(readWholeFile(dir + "/t83.dbf")[0], '\x83');
  ASSERT_EQ(readWholeFile(dir + "/t30.dbf")[0], '\x30');

  open("t3");
  EXPECT_EQ(dump(), (std::vector<std::string>{
                        " |NAME=abc       |PRICE=12.35/5/2|QTY=7/5/0|BORN=2024-5-17|OK=T",
                        "*|NAME=del       |PRICE=1.5/5/2|QTY=-3/5/0|BORN=empty|OK=F",
                        " |NAME=xyz       |PRICE=0/5/2|QTY=0/5/0|BORN=empty|OK=F"}));
  open("t83");
  std::vector<std::string> memo = dump();
  ASSERT_EQ(memo.size(), 3u);
  std::string long_text;
  // Ten characters 80 times make 800, more than one 512-byte memo block, so the text must be read
  // across a block boundary.
  for (int i = 0; i < 80; ++i) long_text += "memo text ";
  EXPECT_EQ(memo[0], " |NAME=a         |NOTE=" + long_text);
  EXPECT_EQ(memo[1], " |NAME=b         |NOTE=");
  EXPECT_EQ(memo[2], " |NAME=c         |NOTE=short");
  open("t30");
  EXPECT_EQ(dump(),
            (std::vector<std::string>{" |NAME=vfp       |PRICE=3.25/5/2|BORN=2001-2-3|OK=T"}));
  EXPECT_TRUE(handler.codes().empty());
}

TEST_F(TableInteropTest, TablesWrittenByShapelibReadFieldForField) {
  checkedShellOutput("cd " + dir + " && dbfcreate s.dbf -s NAME 10 -n PRICE 10 2 -n QTY 6 0" +
                     " && dbfadd s.dbf abc 12.35 7 && dbfadd s.dbf 'd e f' 7 -12");
  open("s");
  // PRICE is 10 wide with 2 decimals, which leaves 7 for the whole part; QTY has no point and
  // keeps its 6.
  EXPECT_EQ(dump(), (std::vector<std::string>{" |NAME=abc       |PRICE=12.35/7/2|QTY=7/6/0",
                                              " |NAME=d e f     |PRICE=7/7/2|QTY=-12/6/0"}));
  EXPECT_TRUE(handler.codes().empty());
}

TEST_F(TableInteropTest, OurAssignmentsAreReadByThePeersAndTheHeaderStaysAsItWas) {
  python(R"(
import dbf
t = dbf.Table('AS.DBF', 'nazwa C(30); cena_pz N(10,2); cenam N(10,2); podatek0 C(2); cena2m N(10,2)', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('first', 12.35, 0, '22', 0))
t.append(('gone', 1.00, 5.55, '7', 5.55))
t.append(('third', 29.15, 0, 'zw', 0))
dbf.delete(t[1])
t.close()
)");
  std::string before = readWholeFile(dir + "/AS.DBF");
  // With this set DBEVAL passes over the deleted record "gone". Otherwise its price of 1.00 would
  // take the second arm of each choice below and its 5.55 would be overwritten with 32.07.
  proc.settings.deleted = true;
  open("as");
  DBEVAL(proc, [this] {
    double price = FIELDGET(proc, "CENA_PZ").asDouble();
    FIELDPUT(proc, "CENAM", Value::floating(price == 12.35 ? 13.59 : 32.07, 10, 2));
    FIELDPUT(proc, "CENA2M", Value::floating(price == 12.35 ? 16.58 : 32.07, 10, 2));
    FIELDPUT(proc, "NAZWA", Value::text(price == 12.35 ? "first changed" : "third changed"));
  });
  DBCLOSEAREA(proc);
  EXPECT_TRUE(handler.codes().empty());
  std::string after = readWholeFile(dir + "/AS.DBF");
  // Assignments add no record, so the length, the first 32 bytes and the last byte must all
  // survive.
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 32), before.substr(0, 32));
  EXPECT_EQ(after.back(), before.back());

  std::string byDbf = checkedShellOutput(
      "cd " + dir + " && /usr/bin/python3 -c \"" +
      "import dbf\n"
      "t = dbf.Table('AS.DBF'); t.open()\n"
      "for r in t: print(r.nazwa.strip(), r.cenam, r.cena2m, dbf.is_deleted(r))\n"
      "\"");
  // This peer also lists deleted records, which shows that "gone" kept its old prices and its
  // mark.
  EXPECT_EQ(
      byDbf,
      "first changed 13.59 16.58 False\ngone 5.55 5.55 True\nthird changed 32.07 32.07 False\n");
  std::string byDbfread = checkedShellOutput(
      "cd " + dir + " && /usr/bin/python3 -c \"" +
      "import dbfread\n"
      "for r in dbfread.DBF('AS.DBF'): print(r['NAZWA'], r['CENAM'], r['CENA2M'])\n"
      "\"");
  // dbfread leaves deleted records out by default, so two lines remain.
  EXPECT_EQ(byDbfread, "first changed 13.59 16.58\nthird changed 32.07 32.07\n");
  std::string byDbfdump = checkedShellOutput("cd " + dir + " && dbfdump AS.DBF");
  // Only the values are looked for, since the layout around them belongs to each tool; a failure
  // prints the whole output.
  EXPECT_NE(byDbfdump.find("first changed"), std::string::npos) << byDbfdump;
  EXPECT_NE(byDbfdump.find("13.59"), std::string::npos) << byDbfdump;
  EXPECT_NE(byDbfdump.find("32.07"), std::string::npos) << byDbfdump;
  std::string byOgr = checkedShellOutput("cd " + dir + " && ogrinfo -q -al AS.DBF");
  EXPECT_NE(byOgr.find("CENAM (Real) = 13.59"), std::string::npos) << byOgr;
  EXPECT_NE(byOgr.find("CENA2M (Real) = 16.58"), std::string::npos) << byOgr;
  EXPECT_NE(byOgr.find("NAZWA (String) = third changed"), std::string::npos) << byOgr;
}

}  // namespace
}  // namespace przelicz::testing
