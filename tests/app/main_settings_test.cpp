// What MAIN sets before its run, read back by number, and the opening routine's name tests
// under the exact-comparison setting.
#include <gtest/gtest.h>

#include "app/routines.h"
#include "base/routines.h"
#include "core/process.h"
#include "e2e_support.h"
#include "runtime/default_error.h"
#include "screen/screen.h"
#include "support/process_fixture.h"

namespace przelicz {
namespace {

class MainSettingsTest : public testing::ProcessFixture {
 protected:
  void SetUp() override {
    consoleSetup(proc);
    ERRORSYS(proc);
  }
  void TearDown() override { consoleRelease(proc); }
};

TEST_F(MainSettingsTest, MainSetsItsSettingsAndLeavesTheRest) {
  MAIN(proc, Value());  // AS.DBF is absent: the message, then back
  const Value on = Value::logical(true), off = Value::logical(false);
  const struct {
    int number;
    Value expected;
  } cases[] = {
      // What MAIN sets.
      {kSetExclusive, off},
      {kSetCentury, on},
      {kSetSoftSeek, on},
      {kSetDeleted, on},
      {kSetScoreboard, off},
      {kSetDateFormat, Value::text("dd.mm.yyyy")},
      {kSetBell, off},
      {kSetWrap, on},
      {kSetConfirm, on},
      {kSetCancel, off},
      {kSetInsert, on},
      {kSetCursor, Value::integer(0)},
      // What it leaves as the process started.
      {kSetExact, off},
      {kSetDecimals, Value::integer(2)},
      {kSetColor, Value::text("W/N,N/W,N/N,N/N,N/W")},
      {kSetErrorLog, Value::text("error.log")},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SET(proc, c.number).identical(c.expected)) << "SET " << c.number;
  }
  EXPECT_FALSE(mem.console.cursorVisible);
}

TEST_F(MainSettingsTest, NetUseNoticeNameTestsAreExactWithExactComparisonOn) {
  mem.files.writeFile("rob/as.dbf", e2e::priceTableBytes({}));
  OpenResult holder = mem.files.open("rob/as.dbf", FileAccess::ReadWrite, FileShare::Shared);
  for (bool exact : {false, true}) {
    SCOPED_TRACE(exact ? "exact on" : "exact off");
    SET(proc, kSetExact, Value::logical(exact));
    mem.clock.onSleep = nullptr;
    bool noticeSeen = false;
    atSleep(1, [&] { noticeSeen = row(15, 30, 30).text == "╔"; });
    // "ROB\AS" = "ROB\" holds only as a prefix test.
    EXPECT_FALSE(NET_USE(proc, Value::text("rob\\as"), Value::text("as"), Value::logical(true),
                         Value::integer(1))
                     .asLogical());
    EXPECT_EQ(noticeSeen, exact);
  }
}

}  // namespace
}  // namespace przelicz
