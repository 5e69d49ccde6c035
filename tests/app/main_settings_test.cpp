// What MAIN sets before its run, read back by number.
#include <gtest/gtest.h>

#include "app/routines.h"
#include "core/process.h"
#include "runtime/default_error.h"
#include "screen/screen.h"
#include "support/console_process_fixture.h"

namespace przelicz {
namespace {

class MainSettingsTest : public testing::ConsoleProcessFixture {
 protected:
  void SetUp() override {
    ConsoleProcessFixture::SetUp();
    ERRORSYS(proc);
  }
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

}  // namespace
}  // namespace przelicz
