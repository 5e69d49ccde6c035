// DBEVAL, field reads and assignments by name, and when changed records reach the file.
#include "table/traversal.h"

#include <gtest/gtest.h>

#include <string>

#include "table/commands.h"
#include "table/field_access.h"
#include "table/work_area.h"
#include "tests/support/price_formulas.h"
#include "tests/table/dbf_bytes.h"
#include "tests/table/table_fixture.h"
#include "value/arithmetic.h"
#include "value/numeric_text.h"

namespace przelicz::testing {
namespace {

class TraversalTest : public TableFixture {
 protected:
  // Five records, the third deleted.
  DbfBytes prices() {
    DbfBytes t;
    t.fields = priceFields();
    t.add({"one", "     12.35", "      0.00", "22", "      0.00"})
        .add({"two", "      0.95", "      0.00", "7", "      0.00"})
        .add({"three", "     29.15", "      9.99", "22", "      9.99"}, '*')
        .add({"four", "      1.15", "      0.00", "zw", "      0.00"})
        .add({"five", "     10.00", "      0.00", "22", "      0.00"}, 'E');
    return t;
  }
  std::vector<uint32_t> visited() {
    std::vector<uint32_t> seen;
    DBEVAL(proc, [&] { seen.push_back(currentWorkArea(proc)->recordNumber()); });
    return seen;
  }
  // The two passes of the run.
  void passes() {
    const PriceLiterals k;
    DBEVAL(proc,
           [&] { FIELDPUT(proc, "CENAM", cenamFormula(proc, k, FIELDGET(proc, "CENA_PZ"))); });
    DBEVAL(proc, [&] {
      FIELDPUT(proc, "CENA2M",
               cena2mFormula(proc, k, FIELDGET(proc, "CENAM"), FIELDGET(proc, "PODATEK0")));
    });
  }
  std::string recordText(const std::string& bytes, int n) {
    DbfBytes t = prices();
    return bytes.substr(t.headerLength() + (n - 1) * t.recordLength(), t.recordLength());
  }
};

TEST_F(TraversalTest, TheDeletedFilterDecidesWhichRecordsAreVisited) {
  inEachOpenMode([&] {
    mem.files.writeFile("as.dbf", prices().bytes());
    open();
    EXPECT_EQ(visited(), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(currentWorkArea(proc)->isAtEnd());
    EXPECT_EQ(currentWorkArea(proc)->recordNumber(), 6u);
    proc.settings.deleted = true;
    EXPECT_EQ(visited(), (std::vector<uint32_t>{1, 2, 4, 5}));  // "E" is in use
    EXPECT_TRUE(currentWorkArea(proc)->isAtEnd());

    // All deleted, or none there: nothing is evaluated and nothing written.
    DbfBytes gone = prices();
    for (auto& r : gone.records) r.first = '*';
    DbfBytes empty = prices();
    empty.records.clear();
    for (const std::string& bytes : {gone.bytes(), empty.bytes()}) {
      mem.files.writeFile("as.dbf", bytes);
      open();
      // Counted after the open and compared after the close, so that a write made by either the
      // pass or the closing would show.
      int writes = mem.files.count(FileOp::Write);
      EXPECT_TRUE(visited().empty());
      DBCLOSEAREA(proc);
      EXPECT_EQ(mem.files.count(FileOp::Write), writes);
      EXPECT_EQ(file("as.dbf"), bytes);
    }
    EXPECT_TRUE(errors.empty());
  });
}

TEST_F(TraversalTest, ScopeArguments) {
  inEachOpenMode([&] {
    mem.files.writeFile("as.dbf", prices().bytes());
    open();
    proc.settings.deleted = true;
    auto numbers = [&](Value forC, Value whileC, Value next, Value record, Value rest) {
      std::vector<uint32_t> seen;
      DBEVAL(proc, Value::block([&](std::span<const Value>) {
               seen.push_back(currentWorkArea(proc)->recordNumber());
               return Value();
             }),
             forC, whileC, next, record, rest);
      return seen;
    };
    // The block is called after this lambda has returned, so it holds its own copy of n; a
    // reference would be left dangling.
    auto recordBelow = [&](uint32_t n) {
      return Value::block([this, n](std::span<const Value>) {
        return Value::logical(currentWorkArea(proc)->recordNumber() < n);
      });
    };
    Value none;
    // Record 3 is deleted and the filter is on, yet naming it as the record scope visits it. A
    // number past the last record visits nothing and raises no error.
    EXPECT_EQ(numbers(none, none, none, Value::integer(3), none), std::vector<uint32_t>{3});
    EXPECT_EQ(numbers(none, none, none, Value::integer(9), none), std::vector<uint32_t>{});
    // Each pass moves the table, and the next and rest scopes start from the current record, so
    // the position is set again before them. From record 2, a next count of 2 gives 2 and 4: the
    // hidden record 3 does not use up the count.
    currentWorkArea(proc)->moveToRecord(2);
    EXPECT_EQ(numbers(none, none, Value::integer(2), none, none), (std::vector<uint32_t>{2, 4}));
    EXPECT_EQ(numbers(none, none, Value::integer(0), none, none), std::vector<uint32_t>{});
    currentWorkArea(proc)->moveToRecord(2);
    EXPECT_EQ(numbers(none, none, none, none, Value::logical(true)),
              (std::vector<uint32_t>{2, 4, 5}));
    currentWorkArea(proc)->moveToRecord(1);
    EXPECT_EQ(numbers(none, recordBelow(4), none, none, none), (std::vector<uint32_t>{1, 2}));
    // The for condition skips records without ending the pass, and the pass starts at the top
    // again although the one before it ended further down. A while condition ends the pass at the
    // first record that fails it.
    EXPECT_EQ(numbers(recordBelow(5), none, none, none, none), (std::vector<uint32_t>{1, 2, 4}));
    // Results that count as true: a number other than 0, a one-character text not NUL.
    auto always = [](Value v) { return Value::block([v](std::span<const Value>) { return v; }); };
    EXPECT_EQ(numbers(always(Value::integer(2)), none, none, none, none).size(), 4u);
    EXPECT_EQ(numbers(always(Value::text("x")), none, none, none, none).size(), 4u);
    EXPECT_EQ(numbers(always(Value::text("xy")), none, none, none, none).size(), 0u);
    EXPECT_EQ(numbers(always(Value::text(std::string(1, '\0'))), none, none, none, none).size(),
              0u);
    EXPECT_EQ(numbers(always(Value()), none, none, none, none).size(), 0u);
    EXPECT_TRUE(errors.empty());
  });
}

TEST_F(TraversalTest, DbevalArgumentAndTableErrors) {
  inEachOpenMode([&] {
    Value action = Value::block([](std::span<const Value>) { return Value(); });
    DBEVAL(proc, action);
    ASSERT_EQ(codes(), std::vector<std::string>{"35/2001"});
    EXPECT_EQ(errors[0].subsystem, "DBCMD");
    EXPECT_EQ(errors[0].operation, "DBEVAL");
    EXPECT_EQ(errors[0].description, "Workarea not in use");
    EXPECT_TRUE(errors[0].canDefault);

    mem.files.writeFile("as.dbf", prices().bytes());
    open();
    int calls = 0;
    Value counting = Value::block([&](std::span<const Value>) {
      ++calls;
      return Value();
    });
    // Every row has exactly one argument of the wrong kind. The counter must stay at 0, which
    // means that the arguments are checked before a record is visited.
    struct Case {
      Value action, forC, whileC, next, record, rest;
    } cases[] = {{Value::integer(1), Value(), Value(), Value(), Value(), Value()},
                 {counting, Value::logical(true), Value(), Value(), Value(), Value()},
                 {counting, Value(), Value::text("x"), Value(), Value(), Value()},
                 {counting, Value(), Value(), Value::text("1"), Value(), Value()},
                 {counting, Value(), Value(), Value(), Value::logical(true), Value()},
                 {counting, Value(), Value(), Value(), Value(), Value::integer(1)}};
    for (const Case& c : cases) {
      SCOPED_TRACE("case " + std::to_string(&c - cases));  // its place in the table
      errors.clear();
      EXPECT_THROW(DBEVAL(proc, c.action, c.forC, c.whileC, c.next, c.record, c.rest), QuitSignal);
      ASSERT_EQ(codes(), std::vector<std::string>{"1/2019"});
      EXPECT_EQ(errors[0].subsystem, "DBCMD");
      EXPECT_FALSE(errors[0].canDefault);
      proc.quitRequested = false;
    }
    EXPECT_EQ(calls, 0);
  });
}

TEST_F(TraversalTest, TheRunsPassesRewriteOnlyTheVisitedFields) {
  inEachOpenMode([&] {
    std::string before = prices().bytes();
    mem.files.writeFile("as.dbf", before);
    open();
    proc.settings.deleted = true;
    passes();
    DBCLOSEAREA(proc);
    std::string after = file("as.dbf");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, 32), before.substr(0, 32));  // header untouched
    EXPECT_EQ(after.back(), '\x1A');
    EXPECT_EQ(recordText(after, 1),
              " one                                12.35     13.5922     16.58");
    EXPECT_EQ(recordText(after, 2),
              " two                                 0.95      1.057       1.12");
    EXPECT_EQ(recordText(after, 3), recordText(before, 3));  // deleted: untouched
    EXPECT_EQ(recordText(after, 4),
              " four                                1.15      1.27zw      1.27");
    // A marked record loses its mark when written.
    EXPECT_EQ(recordText(after, 5),
              " five                               10.00     11.0022     13.42");
    EXPECT_TRUE(errors.empty());
  });
}

TEST_F(TraversalTest, SharedAndExclusiveTablesEndWithTheSameBytes) {
  DbfBytes t = prices();
  // Of the 300 added records those with i = 0, 7, up to 294 are deleted, which makes 43. With the
  // deleted one from prices(), 305 - 43 - 1 = 261 records are changed in each pass, so a shared
  // table needs 522 writes.
  for (int i = 0; i < 300; ++i) {
    t.add({"n" + std::to_string(i), std::to_string(i % 50) + ".05", "", std::to_string(i % 30), ""},
          i % 7 == 0 ? '*' : ' ');
  }
  mem.files.writeFile("as.dbf", t.bytes());
  int reads[2], writes[2];
  inEachOpenMode([&] {
    open();
    proc.settings.deleted = true;
    // Taken after the open, so reading the header does not count, while the second reading comes
    // after the close and includes the writes held back until then. The bool index puts the
    // exclusive figures at 0 and the shared ones at 1.
    int r0 = mem.files.count(FileOp::Read), w0 = mem.files.count(FileOp::Write);
    passes();
    DBCLOSEAREA(proc);
    const bool shared = mode == OpenMode::Shared;
    reads[shared] = mem.files.count(FileOp::Read) - r0;
    writes[shared] = mem.files.count(FileOp::Write) - w0;
    EXPECT_TRUE(errors.empty());
  });
  // Shared: one read per record and pass (deleted ones too, for their flag), one write per
  // changed record and pass.
  EXPECT_EQ(reads[1], 2 * 305);
  EXPECT_EQ(writes[1], 2 * (305 - 43 - 1));
  // Exclusive: a handful of block reads and page-sized writes.
  EXPECT_LT(reads[0], 10);
  EXPECT_LT(writes[0], 30);
}

// An exclusive table writes back only the bytes a visit touched; a shared one writes whole
// records. Visits that change two fields far apart, that store a field unchanged (which
// still clears a mark in the flag) or that change nothing must end with the same bytes.
TEST_F(TraversalTest, EveryByteAVisitChangesReachesTheFile) {
  DbfBytes t = prices();
  const char flags[] = {' ', 'E', '*', 'D'};
  for (int i = 0; i < 200; ++i) {
    t.add({"n" + std::to_string(i), "1.00", "2.00", "22", "3.00"}, flags[i % 4]);
  }
  mem.files.writeFile("as.dbf", t.bytes());
  inEachOpenMode([&] {
    open();
    proc.settings.deleted = false;
    DBEVAL(proc, [&] {
      const uint32_t n = currentWorkArea(proc)->recordNumber();
      if (n % 3 == 0) {
        // NAZWA and CENA2M are the first and the last field, so the bytes between them do not
        // change. A write-back that kept track of just one of the two ends would lose a change.
        FIELDPUT(proc, "NAZWA", Value::text("x" + std::to_string(n)));
        FIELDPUT(proc, "CENA2M", Value::floating(n / 4.0, 10, 2));
      } else if (n % 3 == 1) {
        FIELDPUT(proc, "CENAM", FIELDGET(proc, "CENAM"));
      }
    });
    DBCLOSEAREA(proc);
    std::string result = file("as.dbf");
    // The added records are 6 on, flagged " ", "E", "*", "D" in turn.
    EXPECT_EQ(recordText(result, 9).substr(0, 4), "*x9 ");  // "D": still deleted, mark gone
    EXPECT_EQ(recordText(result, 7)[0], ' ');               // "E" stored unchanged
    EXPECT_EQ(recordText(result, 13)[0], '*');              // "D" stored unchanged
    EXPECT_EQ(recordText(result, 11)[0], 'E');              // not stored
    EXPECT_TRUE(errors.empty());
  });
}

// A record changed alone is the only one its block writes, so nothing but its own changed
// bytes can carry its changes to the file: changes that widen toward its start (a later
// field, then an earlier one, then the flag) or toward its end (into bytes that become
// spaces), a field stored unchanged, and a visit that changes nothing.
TEST_F(TraversalTest, ARecordChangedAloneReachesTheFileWithEveryChangedByte) {
  DbfBytes t = prices();
  mem.files.writeFile("as.dbf", t.bytes());
  struct Put {
    const char* name;
    Value value;
  };
  struct Visit {
    uint32_t record;
    std::vector<Put> puts;
  };
  const Value price = Value::floating(7.5, 10, 2);
  // The order of the puts matters. Record 5 changes byte 53 first, then byte 1, then the flag at
  // 0, so the changed range has to grow backwards. In record 1 "one" becomes "x" and "22" becomes
  // blank, so spaces must be written over the old characters. Record 4 stores the 0.00 it already
  // holds.
  const std::vector<Visit> visits = {
      {5, {{"CENA2M", price}, {"NAZWA", Value::text("x")}}},
      {3, {{"CENAM", price}, {"CENA_PZ", price}}},
      {1, {{"NAZWA", Value::text("x")}, {"PODATEK0", Value::text("")}}},
      {4, {{"CENAM", Value::floating(0, 10, 2)}}},
      {2, {}}};
  inEachOpenMode([&] {
    proc.settings.deleted = false;
    for (const Visit& v : visits) {
      // Opening and closing around every visit keeps the changes of one record from reaching the
      // file along with those of another.
      open();
      currentWorkArea(proc)->moveToRecord(v.record);
      for (const Put& put : v.puts) FIELDPUT(proc, put.name, put.value);
      DBCLOSEAREA(proc);
    }
    const std::string result = file("as.dbf");
    EXPECT_EQ(recordText(result, 5).substr(0, 2), " x");  // "E": the mark goes
    EXPECT_EQ(recordText(result, 3)[0], '*');             // still deleted
    EXPECT_EQ(recordText(result, 1).substr(51, 2), "  ");
    EXPECT_EQ(recordText(result, 2), recordText(t.bytes(), 2));
    EXPECT_TRUE(errors.empty());
  });
}

TEST_F(TraversalTest, FieldNamesThatDoNotExist) {
  inEachOpenMode([&] {
    mem.files.writeFile("as.dbf", prices().bytes());
    EXPECT_THROW(FIELDGET(proc, "CENA_PZ"), QuitSignal);  // no table at all
    proc.quitRequested = false;
    open();
    // One Retry is answered in total. The read of "NOSUCH" uses it up and logs two records, the
    // second with tries at 1, while the assignment after it quits on its first error. With the
    // read made before the open, that makes four.
    retries = 1;
    EXPECT_THROW(FIELDGET(proc, "NOSUCH"), QuitSignal);
    proc.quitRequested = false;
    EXPECT_THROW(FIELDPUT(proc, "nosuch", Value::integer(1)), QuitSignal);
    proc.quitRequested = false;
    ASSERT_EQ(errors.size(), 4u);
    for (const ErrorRecord& e : errors) {
      EXPECT_EQ(e.genCode, 14);
      EXPECT_EQ(e.subCode, 1003);
      EXPECT_EQ(e.subsystem, "BASE");
      EXPECT_EQ(e.description, "Variable does not exist");
      EXPECT_TRUE(e.canRetry);
      EXPECT_FALSE(e.canDefault);
    }
    EXPECT_EQ(errors[0].operation, "CENA_PZ");
    EXPECT_EQ(errors[1].operation, "NOSUCH");
    EXPECT_EQ(errors[2].tries, 1);  // the retry of the same record
    EXPECT_EQ(errors[3].operation, "nosuch");
    // Names compare without regard to case.
    EXPECT_EQ(FIELDGET(proc, "cena_pz").asDouble(), 12.35);
  });
}

// A field looked up once for a pass reads and assigns as FIELDGET and FIELDPUT by its number
// (by name when the table had no such field), also once another table, or the same table
// opened again, is current.
TEST_F(TraversalTest, AFieldSlotGoesByTheNumberItFoundInAnyTable) {
  mem.files.writeFile("as.dbf", prices().bytes());
  DbfBytes other;
  other.fields = {{"CENAM", 'N', 10, 2}, {"A", 'C', 3}, {"B", 'C', 3}, {"CENA_PZ", 'N', 10, 2}};
  other.add({"     77.00", "abc", "xyz", "      1.50"});
  mem.files.writeFile("other.dbf", other.bytes());
  open();
  const FieldSlot cenam(proc, "CENAM"), missing(proc, "NOSUCH");
  EXPECT_EQ(cenam.get(proc).asDouble(), 0.0);
  cenam.put(proc, Value::floating(3.25, 2));
  EXPECT_EQ(FIELDGET(proc, "CENAM").asDouble(), 3.25);

  DBCLOSEAREA(proc);
  open("other");
  EXPECT_EQ(cenam.get(proc).asText(), "xyz");  // field 3, as FIELDGET(3)
  cenam.put(proc, Value::text("new"));
  EXPECT_EQ(FIELDGET(proc, "B").asText(), "new");
  retries = 0;
  EXPECT_THROW(missing.get(proc), QuitSignal);  // by name: reported as missing
  proc.quitRequested = false;
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].operation, "NOSUCH");

  DBCLOSEAREA(proc);
  open();  // the same table again, a new open
  EXPECT_EQ(cenam.get(proc).asDouble(), 3.25);
  DBCLOSEAREA(proc);
  EXPECT_TRUE(cenam.get(proc).isNil());  // no table: NIL, as FIELDGET(3)
}

TEST_F(TraversalTest, AssignmentsAtTheEndAndOfTheWrongKind) {
  inEachOpenMode([&] {
    std::string before = prices().bytes();
    mem.files.writeFile("as.dbf", before);
    open();
    WorkArea& area = *currentWorkArea(proc);
    // Record 99 is past the last one, so the table stands at its end, where fields read as blank:
    // 0 for a number and 30 spaces for NAZWA.
    area.moveToRecord(99);
    ASSERT_TRUE(area.isAtEnd());
    FIELDPUT(proc, "CENAM", Value::integer(5));  // nothing happens, nothing is raised
    EXPECT_EQ(FIELDGET(proc, "CENAM").asDouble(), 0);
    EXPECT_EQ(FIELDGET(proc, "NAZWA").asText(), std::string(30, ' '));
    EXPECT_TRUE(errors.empty());

    area.moveToRecord(1);
    // A number does not fit a text field, but the error can be defaulted. The assignment is then
    // dropped, and the field keeps "one".
    FIELDPUT(proc, "NAZWA", Value::integer(5));
    ASSERT_EQ(codes(), std::vector<std::string>{"33/1020"});
    EXPECT_EQ(errors[0].subsystem, "DBFNTX");
    EXPECT_EQ(errors[0].description, "Data type error");
    EXPECT_TRUE(errors[0].canDefault);
    EXPECT_FALSE(errors[0].canRetry);
    EXPECT_EQ(FIELDGET(proc, "NAZWA").asText().substr(0, 3), "one");
    area.moveToRecord(2);  // the record is written back, unchanged
    DBCLOSEAREA(proc);
    EXPECT_EQ(file("as.dbf"), before);
  });
}

TEST_F(TraversalTest, ATooWidePriceLeavesAsterisksThatReachTheFileAtProcessEnd) {
  inEachOpenMode([&] {
    DbfBytes t;
    t.fields = {{"P", 'N', 6, 2}};
    t.add({"  1.00"}).add({"  2.00"});
    mem.files.writeFile("as.dbf", t.bytes());
    open();
    // With two decimals the value is 12345.68, eight characters for a field of six. The field is
    // filled with asterisks, which read back as 0, and the error does not end the process.
    FIELDPUT(proc, "P", Value::floating(12345.678, 3));
    ASSERT_EQ(codes(), std::vector<std::string>{"34/1021"});
    EXPECT_EQ(errors[0].description, "Data width error");
    EXPECT_TRUE(errors[0].canDefault);
    EXPECT_EQ(FIELDGET(proc, "P").asDouble(), 0);
    closeAllTables(proc);  // the table was left open, as after an error report
    std::string after = file("as.dbf");
    EXPECT_EQ(after.substr(t.headerLength(), 7), " ******");
  });
}

TEST_F(TraversalTest, WritesNeedAWritableTableAndOnSharedOnesALock) {
  mem.files.writeFile("as.dbf", prices().bytes());
  DBUSEAREA(proc, false, "", "as", "", false, true);  // read-only
  EXPECT_THROW(FIELDPUT(proc, "CENAM", Value::integer(1)), QuitSignal);
  proc.quitRequested = false;
  ASSERT_EQ(codes()[0], "39/1025");
  EXPECT_EQ(errors[0].description, "Write not allowed");
  EXPECT_FALSE(errors[0].canDefault || errors[0].canRetry);

  errors.clear();
  DBUSEAREA(proc, false, "", "as", "", true, false);
  ASSERT_TRUE(USED(proc));
  EXPECT_THROW(FIELDPUT(proc, "CENAM", Value::integer(1)), QuitSignal);
  proc.quitRequested = false;
  ASSERT_EQ(codes()[0], "38/1022");
  EXPECT_EQ(errors[0].description, "Lock required");
  EXPECT_FALSE(errors[0].canDefault || errors[0].canRetry);

  errors.clear();
  // The assignment that has just failed for want of a lock succeeds once the file lock is held.
  // Closing the table gives the lock up, as the empty lock list at the end shows.
  ASSERT_TRUE(currentWorkArea(proc)->lockBytes(LockOp::FileLock));
  FIELDPUT(proc, "CENAM", Value::integer(1));
  EXPECT_TRUE(errors.empty());
  DBCLOSEAREA(proc);
  EXPECT_TRUE(mem.files.locks("as.dbf").empty());
}

TEST_F(TraversalTest, ASharedTableSeesRecordsAppendedByOthers) {
  std::string bytes = prices().bytes();
  mem.files.writeFile("as.dbf", bytes);
  DBUSEAREA(proc, false, "", "as", "", true, false);
  ASSERT_TRUE(USED(proc));
  // Another program appends a record (over the end-of-file mark).
  auto other = mem.files.open("as.dbf", FileAccess::ReadWrite, FileShare::Shared);
  DbfBytes t = prices();
  std::string extra = " six" + std::string(t.recordLength() - 4, ' ');
  // The last byte of the file is the end mark, so the new record starts on it and follows the
  // fifth without a gap. The header still says five: the open table has to take the count from the
  // file's new size to reach the sixth.
  other.file->writeAt(bytes.size() - 1, extra.data(), extra.size());
  EXPECT_EQ(visited().size(), 6u);
}

TEST_F(TraversalTest, ATerminationSignalEndsThePassInOrder) {
  inEachOpenMode([&] {
    // The previous mode left the signal set, which would end this pass too early.
    mem.system.terminationSignal = 0;
    DbfBytes t = prices();
    mem.files.writeFile("as.dbf", t.bytes());
    open();
    int seen = 0;
    EXPECT_THROW(DBEVAL(proc,
                        [&] {
                          FIELDPUT(proc, "CENAM", Value::integer(++seen));
                          // Raised in the middle of the second visit, the signal takes effect
                          // after the block has finished: record 2 keeps its change, and record 3
                          // is never visited. The exit code is 128 plus the signal number, here
                          // 143. Both changes must still reach the file when the tables are
                          // closed.
                          if (seen == 2) mem.system.terminationSignal = 15;
                        }),
                 QuitSignal);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(proc.exitCode, 128 + 15);
    closeAllTables(proc);
    std::string after = file("as.dbf");
    EXPECT_EQ(recordText(after, 1).substr(41, 10), "      1.00");
    EXPECT_EQ(recordText(after, 2).substr(41, 10), "      2.00");
    EXPECT_EQ(recordText(after, 3), recordText(t.bytes(), 3));
  });
}

}  // namespace
}  // namespace przelicz::testing
