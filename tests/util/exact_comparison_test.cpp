// The library's `=` on texts follows the exact-comparison setting: the confirmation
// window's answer tests and the month names.
#include <gtest/gtest.h>

#include "core/process.h"
#include "platform/memory/memory_platform.h"
#include "screen/screen.h"
#include "support/process_fixture.h"
#include "util/display_routines.h"

namespace przelicz {
namespace {

class ExactComparisonTest : public testing::ProcessFixture {
 protected:
  void SetUp() override {
    // No key can come: the window shows and its default answer stands.
    mem.console.inputAvailable = false;
    consoleSetup(proc);
  }
  void TearDown() override { consoleRelease(proc); }

  bool okno(std::vector<Value> args) { return OKNO(proc, args).asLogical(); }
};

TEST_F(ExactComparisonTest, OknoAnswersTakAsTOnlyWithExactComparisonOff) {
  for (bool exact : {false, true}) {
    SCOPED_TRACE(exact ? "exact on" : "exact off");
    SET(proc, kSetExact, Value::logical(exact));
    const int writes = mem.console.cellWrites;
    // The automatic answer: "Tak" = "T" answers at once without a window.
    EXPECT_EQ(okno({Value::text("?"), Value::text("N"), Value::text("Tak")}), !exact);
    EXPECT_EQ(mem.console.cellWrites == writes, !exact);
    // The default answer that stands.
    EXPECT_EQ(okno({Value::text("?"), Value::text("Tak")}), !exact);
    EXPECT_TRUE(okno({Value::text("?"), Value::text("T")}));
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(ExactComparisonTest, MiesiacMatchesALongerMonthTextOnlyWithExactComparisonOff) {
  const Value year = Value::text("05");
  EXPECT_EQ(MIESIAC(proc, Value::text("123"), year).asText(), "   Grudzien '05");
  SET(proc, kSetExact, Value::logical(true));
  EXPECT_EQ(MIESIAC(proc, Value::text("123"), year).asText(), "nieznany    '05");
  EXPECT_EQ(MIESIAC(proc, Value::text("12"), year).asText(), "   Grudzien '05");
}

}  // namespace
}  // namespace przelicz
