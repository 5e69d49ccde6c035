// The line an error record names is the statement of the routine that failed, whichever
// layer raised it and however deep inside that layer: each case below runs one failing
// statement in a routine of its own and takes its line from __LINE__ beside it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/routines.h"
#include "core/call_frames.h"
#include "platform/files.h"
#include "support/process_fixture.h"
#include "table/commands.h"
#include "table/create_commands.h"
#include "table/field_access.h"
#include "table/lock_commands.h"
#include "table/traversal.h"
#include "util/table_creation.h"
#include "value/arithmetic.h"
#include "value/numeric_text.h"

namespace przelicz {
namespace {

Value txt(const char* s) { return Value::text(s); }
Value integer(int n) { return Value::integer(n); }

class ReportLinesTest : public testing::ProcessFixture {
 protected:
  void SetUp() override {
    proc.settings.exclusive = true;
    const Value fields =
        Value::array({Value::array({txt("CENA"), txt("N"), integer(5), integer(2)})});
    DBCREATE(proc, txt("t"), fields, Value(), Value::logical(false));
    DBAPPEND(proc);
    ASSERT_TRUE(errors.empty());
    // Whatever the record allows: a substitute, the default, or else out of the case.
    handler.script = [this](const ErrorRecord& e) {
      callerLines.push_back(PROCLINE(proc, 1));
      if (e.canSubstitute) return testing::Answer::Substitute;
      return e.canDefault ? testing::Answer::Default : testing::Answer::Break;
    };
    handler.substitute = integer(0);
  }

  // Runs `statement` in the routine PROBE; the first error raised must name PROBE and the
  // line `statement` gave just before its failing statement.
  void expectLine(const char* what, const std::function<void(int& line)>& statement) {
    SCOPED_TRACE(what);
    errors.clear();
    callerLines.clear();
    int line = 0;
    protectedSequence(
        [&] {
          RoutineFrame frame(proc, "PROBE");
          statement(line);
        },
        [](const Value&) {});
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].procName, "PROBE");
    EXPECT_EQ(errors[0].procLine, line);
    EXPECT_NE(line, 0);
  }

  std::vector<int> callerLines;  // PROCLINE(1) at each error
};

TEST_F(ReportLinesTest, TheRecordNamesTheFailingStatement) {
  const Value wide = Value::floating(123456.0, 2);  // too wide for N 5 2
  expectLine("an assignment too wide, in a DBEVAL block", [&](int& line) {
    DBEVAL(proc, [&] {
      line = __LINE__ + 1;
      FIELDPUT(proc, 1, wide);
    });
  });
  expectLine("the same by the field's name", [&](int& line) {
    DBEVAL(proc, [&] {
      Value price = FIELDGET(proc, "CENA");
      line = __LINE__ + 1;
      FIELDPUT(proc, "CENA", add(proc, price, wide));
    });
  });
  expectLine("a field name the table lacks", [&](int& line) {
    line = __LINE__ + 1;
    FIELDGET(proc, "BRAK");
  });
  expectLine("an arithmetic operand of the wrong kind", [&](int& line) {
    line = __LINE__ + 1;
    Value v = ROUND(proc, multiply(proc, txt("ab"), wide), integer(2));
  });
  expectLine("VAL of a number, after a statement that did not fail", [&](int& line) {
    Value price = FIELDGET(proc, 1);
    line = __LINE__ + 1;
    Value v = VAL(proc, price);
  });
  expectLine("DBEVAL's own step after the block: the changed record's write", [&](int& line) {
    DBEVAL(proc, [] {});  // the appended record reaches the file
    mem.files.failNth(FileOp::Write, 1, kOsDiskFull);
    line = __LINE__ + 1;
    DBEVAL(proc, [&] {
      const Value price = Value::floating(1.0, 2);
      FIELDPUT(proc, 1, price);  // a line of its own, not DBEVAL's
    });
  });
  expectLine("an open that fails deep in the table layer", [&](int& line) {
    line = __LINE__ + 1;
    DBUSEAREA(proc, Value::logical(true), Value(), txt("brak"), Value(), Value(), Value());
  });
  expectLine("a command that runs the layer's other commands", [&](int& line) {
    line = __LINE__ + 1;
    __DBCREATE(proc, txt(""));
  });
  expectLine("DBEVAL's own check, with no table", [&](int& line) {
    DBCLOSEAREA(proc);
    line = __LINE__ + 1;
    DBEVAL(proc, [] {});
  });
}

// A routine called by another records the call's line in its caller's frame, as the report
// lines further out name it; the innermost line is the routine's own statement.
TEST_F(ReportLinesTest, ACalledRoutineLeavesItsCallersLine) {
  struct Case {
    const char* what;
    const char* routine;
    const char* module;
    std::function<void(int& line)> call;
  } cases[] = {
      {"NET_USE's own comparison", "NET_USE", "net_use.cpp",
       [&](int& line) {
         line = __LINE__ + 1;
         NET_USE(proc, txt("t"), txt("t"), Value::logical(false), txt("zaraz"));
       }},
      {"TWORZ's definition that is not text", "TWORZ", "table_creation.cpp",
       [&](int& line) {
         const Value args[] = {integer(1)};
         line = __LINE__ + 1;
         TWORZ(proc, args);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    callerLines.clear();
    int line = 0;
    protectedSequence(
        [&] {
          RoutineFrame frame(proc, "PROBE");
          c.call(line);
        },
        [](const Value&) {});
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].procName, c.routine);
    EXPECT_EQ(errors[0].moduleName, c.module);
    EXPECT_GT(errors[0].procLine, 0);
    EXPECT_EQ(callerLines[0], line);
  }
}

}  // namespace
}  // namespace przelicz
