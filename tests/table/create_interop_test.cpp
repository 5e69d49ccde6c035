// Tables created by DBCREATE, empty and with records of every kind, read by the other DBF
// tools (dbfread and python3-dbf through /usr/bin/python3, shapelib's dbfdump, GDAL's
// ogrinfo), and a table python3-dbf wrote appended to by us and read back by python3-dbf.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "core/error_record.h"
#include "support/real_files_fixture.h"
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

class CreateInteropTest : public RealFilesTest {
 protected:
  CreateInteropTest() : RealFilesTest({.folderPrefix = "przelicz-create-"}) {}

  std::string python(const std::string& script) {
    std::ofstream(dir + "/script.py") << script;
    return runMerged("cd " + dir + " && /usr/bin/python3 script.py");
  }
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
  ASSERT_TRUE(handler.codes().empty());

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
    std::string info =
        runMerged(std::string("ogrinfo -ro -so ") + dir + "/" + name + ".dbf " + name);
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
  ASSERT_TRUE(handler.codes().empty());
  EXPECT_EQ(python(R"(import dbf
t = dbf.Table('peer.dbf')
t.open()
for r in t: print(r.name.strip(), r.qty, r.note.strip())
t.close()
)"),
            "first 1 memo one\nsecond 2 memo two\n");
}

TEST_F(CreateInteropTest, RecordsOfCreatedTablesReadTheSameInEveryPeer) {
  // The kinds every peer reads: character up to 254, numeric, date, logical, memo.
  DBCREATE(proc, Value::text("kinds"),
           Value::array({entry("NAME", "C", 20), entry("PRICE", "N", 8, 2), entry("QTY", "N", 5),
                         entry("DAY", "D", 8), entry("OK", "L", 1), entry("NOTE", "M", 10)}),
           Value(), Value::logical(true));
  ASSERT_TRUE(USED(proc));
  struct Row {
    const char* name;
    double price;
    int qty;
    int32_t day;  // day number; 0: the empty date
    bool ok;
    std::string note;
  } rows[] = {
      {"first", 12.35, 7, 2460448, true, "memo one"},  // 2024-05-17
      {"second record here", -0.5, -42, 0, false, std::string(600, 'm')},
      {"", 99999.99, 0, 2451545, false, ""},  // 2000-01-01
  };
  for (const Row& r : rows) {
    DBAPPEND(proc);
    FIELDPUT(proc, "NAME", Value::text(r.name));
    FIELDPUT(proc, "PRICE", Value::floating(r.price, 2));
    FIELDPUT(proc, "QTY", Value::integer(r.qty));
    FIELDPUT(proc, "DAY", Value::date(r.day));
    FIELDPUT(proc, "OK", Value::logical(r.ok));
    FIELDPUT(proc, "NOTE", Value::text(r.note));
  }
  DBCLOSEAREA(proc);
  ASSERT_TRUE(handler.codes().empty());
  const std::string expected =
      "first|12.35|7|2024-05-17|T|memo one\n"
      "second record here|-0.50|-42||F|m*600\n"
      "|99999.99|0|2000-01-01|F|\n";
  // Each peer's rows in one form: trailing spaces cut, numbers with their decimals, dates
  // as YYYY-MM-DD, logicals as T/F, a memo of repeated letters as letter*count.
  const std::string helpers = R"(def memo(t):
    t = (t or '').rstrip()
    return t[0] + '*' + str(len(t)) if len(t) > 50 and t == t[0] * len(t) else t
def line(name, price, qty, day, ok, note):
    print('%s|%.2f|%d|%s|%s|%s' % ((name or '').rstrip(), price, qty, day, 'T' if ok else 'F', memo(note)))
)";
  EXPECT_EQ(python(helpers + R"(import dbfread
for r in dbfread.DBF('kinds.dbf'):
    line(r['NAME'], r['PRICE'], r['QTY'], r['DAY'] or '', r['OK'], r['NOTE'])
)"),
            expected)
      << "dbfread";
  EXPECT_EQ(python(helpers + R"(import dbf
t = dbf.Table('kinds.dbf')
t.open()
for r in t:
    line(r.name, r.price, r.qty, r.day.strftime('%Y-%m-%d') if r.day else '', r.ok, r.note)
t.close()
)"),
            expected)
      << "python3-dbf";
  // dbfdump and ogrinfo print "FIELD: value" and "  FIELD (Kind) = value" lines per record;
  // neither reads the memo file, so NOTE shows the block number. dbfdump prints only
  // character and numeric values (its D and L lines stay empty), and ogrinfo an empty
  // character field as (null).
  const std::string tools = R"(import re, subprocess
def records(command, pattern, start, keys=('NAME', 'PRICE', 'QTY', 'DAY', 'OK', 'NOTE')):
    rows, row = [], None
    for text in subprocess.run(command, capture_output=True, text=True, check=True).stdout.splitlines():
        if text.startswith(start):
            row = {}
            rows.append(row)
        m = re.match(pattern, text)
        if m and row is not None:
            v = m.group(2).strip()
            row[m.group(1)] = '' if v in ('(NULL)', '(null)') else v
    for r in rows:
        print('|'.join(r.get(k, '').replace('/', '-') for k in keys))
)";
  EXPECT_EQ(
      python(tools + R"(records(['dbfdump', '-m', 'kinds.dbf'], r'^(\w+): ?(.*)$', 'Record:'))"),
      "first|12.35|7|||1\n"
      "second record here|-0.50|-42|||2\n"
      "|99999.99|0|||\n")
      << "dbfdump";
  EXPECT_EQ(python(tools + R"(records(['ogrinfo', '-ro', '-al', 'kinds.dbf'],
        r'^  (\w+) \(\w+\) = (.*)$', 'OGRFeature'))"),
            "first|12.35|7|2024-05-17|T|1\n"
            "second record here|-0.50|-42||F|2\n"
            "|99999.99|0|2000-01-01|F|\n")
      << "ogrinfo";

  // Kinds only some peers read: a character field over 255 (its length goes on in the
  // decimals byte) and integer fields of lengths 2 and 4 in a 0x03 table.
  DBCREATE(proc, Value::text("wide"),
           Value::array({entry("TEXT", "C", 300), entry("I4", "I", 4), entry("I2", "2", 0)}),
           Value(), Value::logical(true));
  ASSERT_TRUE(USED(proc));
  DBAPPEND(proc);
  FIELDPUT(proc, "TEXT", Value::text(std::string(280, 'w') + "end"));
  FIELDPUT(proc, "I4", Value::integer(-123456));
  FIELDPUT(proc, "I2", Value::integer(-1234));
  DBCLOSEAREA(proc);
  ASSERT_TRUE(handler.codes().empty());
  // dbfread reads the long text and the I of length 4 but refuses I of other lengths;
  // python3-dbf takes neither I fields nor character fields over 255 in such a table;
  // GDAL (ogrinfo) takes only the low length byte of a character field, so it reads TEXT as
  // its first 44 bytes and the fields after it from the wrong offsets: it cannot read such
  // a table, which the line below shows rather than hides.
  EXPECT_EQ(python(R"(import dbfread
try:
    dbfread.DBF('wide.dbf')
except ValueError as e:
    print(e)
)"),
            "Field type I must have length 4 (was 2)\n");
  EXPECT_EQ(python(tools + R"(records(['ogrinfo', '-ro', '-al', 'wide.dbf'],
        r'^  (\w+) \(\w+\) = (.*)$', 'OGRFeature', ('TEXT', 'I4', 'I2')))"),
            std::string(44, 'w') + "|wwww|ww\n");
}

}  // namespace
}  // namespace przelicz::testing
