// NET_USE: the table opened in the current work area, the retries while another holds it,
// and the notice shown meanwhile.
#include <gtest/gtest.h>

#include <string>

#include "base/routines.h"
#include "screen/screen.h"
#include "screen/set.h"
#include "table/commands.h"
#include "tests/base/base_fixture.h"

namespace przelicz::testing {
namespace {

using Row = ScreenRow;

class NetUseTest : public ConsoleProcessFixture {};

TEST_F(NetUseTest, RefusedOpenShowsTheNoticeWhileTryingThenRestores) {
  mem.files.writeFile("AS.DBF", emptyTable());
  // A shared hold is enough to refuse NET_USE here, because the request below is for exclusive
  // use.
  OpenResult holder = mem.files.open("AS.DBF", FileAccess::ReadWrite, FileShare::Shared);
  ASSERT_EQ(holder.error, 0);
  std::string before = mem.console.dump(0, 0, 24, 79);
  Row notice;
  // The notice exists only while NET_USE waits, so its row has to be copied from inside a sleep;
  // by the time the call returns the screen is restored.
  atSleep(1, [&] { notice = row(17, 30, 72); });
  uint64_t start = now();
  Value opened =
      NET_USE(proc, Value::text("as"), Value::text("as"), Value::logical(true), Value::integer(1));
  EXPECT_FALSE(opened.asLogical());
  EXPECT_TRUE(NETERR(proc));
  // A wait of 1 gives up after one second of the fake clock; the upper bound shows that no second
  // round of waiting follows.
  EXPECT_GE(now() - start, 1000u);
  EXPECT_LT(now() - start, 1100u);
  // "Otwieram plik as.dbf" (20 characters) from column 41, in the lasting form's colours.
  EXPECT_EQ(notice.text,
            "║" + std::string(10, ' ') + "Otwieram plik as.dbf" + std::string(11, ' ') + "║");
  // The runs add up to the 43 columns from 30 to 72: border 1, blanks 10, text 20, blanks 11,
  // border 1.
  EXPECT_EQ(notice.attrs, hex(kBlackOnGrey) + hex(kGrey, 10) + hex(kBrightWhite, 20) +
                              hex(kGrey, 11) + hex(kBlackOnGrey));
  EXPECT_EQ(mem.console.dump(0, 0, 24, 79), before);
  EXPECT_FALSE(USED(proc));
}

TEST_F(NetUseTest, NetUseWaitCountsAttemptsAndNoticeRules) {
  for (const char* name : {"AS.DBF", "rob/as.dbf", "StRuKt07.dbf"})
    mem.files.writeFile(name, emptyTable());
  // The exclusive hold refuses even the case below that asks for shared use; the other two files
  // are held shared, which refuses only exclusive requests.
  OpenResult holder = mem.files.open("AS.DBF", FileAccess::ReadWrite, FileShare::Exclusive);
  OpenResult robHolder = mem.files.open("rob/as.dbf", FileAccess::ReadWrite, FileShare::Shared);
  OpenResult struktHolder =
      mem.files.open("StRuKt07.dbf", FileAccess::ReadWrite, FileShare::Shared);
  // Waiting goes in whole seconds: 1.5 takes two of them, 2000 ms, and -1 takes none. The notice
  // is expected only for exclusive requests, and not for the names rob\as and StRuKt07.
  struct Case {
    Value file;
    bool exclusive;
    Value wait;
    uint64_t waited;
    bool notice;
  } cases[] = {
      {Value::text("as"), true, Value::integer(3), 3000, true},
      {Value::text("as"), true, Value::floating(1.5, 1), 2000, true},
      {Value::text("as"), true, Value::integer(-1), 0, true},
      {Value::text("as"), false, Value::integer(2), 2000, false},
      {Value::text("rob\\as"), true, Value::integer(1), 1000, false},
      {Value::text("StRuKt07"), true, Value::integer(1), 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.asText());
    SCROLL(proc);
    // The hook writes to a variable local to one pass of the loop, and the case of -1 may never
    // sleep and so leave its hook pending; it is dropped before the next is set.
    mem.clock.onSleep = nullptr;
    bool noticeSeen = false;
    atSleep(1, [&] { noticeSeen = row(15, 30, 30).text == "╔"; });
    uint64_t start = now();
    EXPECT_FALSE(
        NET_USE(proc, c.file, Value::text("as"), Value::logical(c.exclusive), c.wait).asLogical());
    EXPECT_GE(now() - start, c.waited);
    EXPECT_LT(now() - start, c.waited + 100);
    // Without a wait there is no sleep in which to look at the screen, so noticeSeen says nothing
    // for -1.
    if (c.waited > 0) {
      EXPECT_EQ(noticeSeen, c.notice);
    }
    EXPECT_EQ(row(15, 30, 30).text, " ");
  }
  // Without limit: tries until the holder lets go.
  atSleep(250, [&] { holder.file.reset(); });
  mem.clock.onSleep = nullptr;
  // A wait of 0 means no limit, so the call can return only because this hook releases the file
  // during its sleeps.
  atSleep(250, [&] { holder.file.reset(); });
  EXPECT_TRUE(
      NET_USE(proc, Value::text("as"), Value::text("as"), Value::logical(true), Value::integer(0))
          .asLogical());
  EXPECT_TRUE(USED(proc));
}

// The notice's name tests follow the exact-comparison setting.
TEST_F(NetUseTest, NoticeNameTestsAreExactWithExactComparisonOn) {
  mem.files.writeFile("rob/as.dbf", emptyTable());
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
    // With exact off the prefix matches and suppresses the notice; with exact on the names differ
    // and it appears, so the expected value equals the setting.
    EXPECT_EQ(noticeSeen, exact);
  }
}

}  // namespace
}  // namespace przelicz::testing
