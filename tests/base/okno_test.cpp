// The message window _OKNO_: its frame and colours by mode, where its text starts, how long
// it stays and what it leaves on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/routines.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "tests/base/base_fixture.h"

namespace przelicz::testing {
namespace {

using Row = ScreenRow;

// All screen checks here read cells through `row(line, from, to)`, and all waits run on the
// fixture's fake clock, so a wait of many seconds costs no real time.
class MessageWindowRoutineTest : public ConsoleProcessFixture {};

TEST_F(MessageWindowRoutineTest, AlarmWindowHasARedFrameAndRedTextAndGoesAfterFiveSeconds) {
  // The dump covers the whole screen, 25 lines by 80 columns, so the comparison at the end also
  // catches a stray cell left outside the window.
  std::string before = mem.console.dump(0, 0, 24, 79);
  Row top, message, inside, below;
  // The window is visible only while `_OKNO_` waits, because it puts the old screen back before it
  // returns. The rows are therefore read from inside the first sleep of that wait.
  atSleep(1, [&] {
    top = row(15, 30, 72);
    message = row(17, 30, 72);
    inside = row(16, 30, 72);
    below = row(20, 30, 72);
  });
  uint64_t start = now();
  const Value args[] = {Value::text("NIE brak as.dbf"), Value::integer(5)};
  EXPECT_TRUE(_OKNO_(proc, args).asLogical());
  EXPECT_GE(now() - start, 5000u);
  EXPECT_LT(now() - start, 5100u);

  // Columns 30 to 72 are 43 cells: two for the frame and 41 for the inside, the width in which the
  // message is centred.
  EXPECT_EQ(top.text, "╔" + times("═", 41) + "╗");
  EXPECT_EQ(top.attrs, hex(kWhiteOnRed, 43));
  EXPECT_EQ(inside.text, "║" + std::string(41, ' ') + "║");
  EXPECT_EQ(inside.attrs, hex(kWhiteOnRed) + hex(kGrey, 41) + hex(kWhiteOnRed));
  // "NIE brak as.dbf" (15 characters) starts at column 44, in bright red.
  EXPECT_EQ(message.text,
            "║" + std::string(13, ' ') + "NIE brak as.dbf" + std::string(13, ' ') + "║");
  // The 41 inner cells split into 13 + 15 + 13, so only the message's own cells take the bright
  // red and the padding keeps the grey of the empty lines.
  EXPECT_EQ(message.attrs, hex(kWhiteOnRed) + hex(kGrey, 13) + hex(kBrightRed, 15) +
                               hex(kGrey, 13) + hex(kWhiteOnRed));
  EXPECT_EQ(below.text, std::string(43, ' '));
  // Afterwards the screen, the colours and the position are as they were.
  EXPECT_EQ(mem.console.dump(0, 0, 24, 79), before);
  EXPECT_EQ(SETCOLOR(proc), "W/N,N/W,N/N,N/N,N/W");
}

TEST_F(MessageWindowRoutineTest, MessageFormsChooseColoursWaitsAndWhatStays) {
  // The second argument sets the wait in seconds and the colours: 1 acts as if it were left out,
  // and 0.5 gives the red window for 500 ms. The text "..." or a third argument means no wait, and
  // the window stays up; with a third argument even a 5 before it brings neither red nor a wait.
  struct Case {
    std::vector<Value> args;
    uint8_t frame, text;
    uint64_t wait;  // milliseconds on the fake clock, 0: none
    bool restored;
  } cases[] = {
      {{Value::text("abc")}, kBlackOnGrey, kBrightWhite, 1000, true},
      {{Value::text("abc"), Value::integer(1)}, kBlackOnGrey, kBrightWhite, 1000, true},
      {{Value::text("abc"), Value::floating(0.5, 1)}, kWhiteOnRed, kBrightRed, 500, true},
      {{Value::text("abc"), Value::text("...")}, kBlackOnGrey, kBrightWhite, 0, false},
      {{Value::text("abc"), Value::integer(5), Value::integer(5)},
       kBlackOnGrey,
       kBrightWhite,
       0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    // Starts each case from an empty screen, so that a window left up by the case before cannot
    // pass for this one's.
    SCROLL(proc);
    Row frame, text;
    bool waited = false;
    // A hook left over from the previous pass refers to that pass's local variables, so it is
    // dropped before a new one is set.
    mem.clock.onSleep = nullptr;
    atSleep(1, [&] {
      waited = true;
      frame = row(15, 30, 30);
      text = row(17, 50, 50);
    });
    uint64_t start = now();
    _OKNO_(proc, c.args);
    EXPECT_GE(now() - start, c.wait);
    EXPECT_LT(now() - start, c.wait + 100);
    // Without a wait the hook never ran, but then the window is still on the screen and can be
    // read after the call.
    if (!waited) {
      frame = row(15, 30, 30);
      text = row(17, 50, 50);
    }
    EXPECT_EQ(frame.attrs, hex(c.frame));
    EXPECT_EQ(text.text, "a");  // "abc" starts at column 50 = INT((41 - 3) / 2) + 31
    EXPECT_EQ(text.attrs, hex(c.text));
    EXPECT_EQ(row(15, 30, 30).text, c.restored ? " " : "╔");
    EXPECT_EQ(row(20, 30, 72).text, std::string(43, ' '));
  }
}

TEST_F(MessageWindowRoutineTest, AlarmWithModeZeroWaitsForAKeyWithoutLimit) {
  // 100000 sleeps make 2000 seconds, so one sleep is 20 ms; the lower bound below leaves a second
  // of slack.
  atSleep(100000, [&] { mem.console.typeText("x"); });  // after 2000 seconds
  const Value args[] = {Value::text("NIE ktos pracuje"), Value::integer(0)};
  uint64_t start = now();
  _OKNO_(proc, args);
  EXPECT_GE(now() - start, 1999000u);
  EXPECT_EQ(INKEY(proc), 0);  // the key that ended the wait is gone
  // Mode 0 writes its text in yellow ("RG+/N").
  atSleep(1, [&] {
    EXPECT_EQ(row(17, 43, 43).attrs, hex(kYellow));
    // With no time limit, only this key lets the second call return.
    mem.console.typeText("y");
  });
  _OKNO_(proc, args);
}

// The start is INT((41 - length) / 2) + 31, with INT cutting towards zero: 42 gives INT(-0.5) = 0
// and still starts at 31, while 43 gives -1 and starts at 30, on the frame itself.
TEST_F(MessageWindowRoutineTest, LongMessagesStartFurtherLeft) {
  struct Case {
    int length, start;
  } cases[] = {{41, 31}, {42, 31}, {43, 30}, {45, 29}, {16, 43}, {15, 44}};
  for (const Case& c : cases) {
    SCROLL(proc);
    // The "..." form leaves the window up, so the text can be read once the call is over.
    const Value args[] = {Value::text(std::string(c.length, 'x')), Value::text("...")};
    _OKNO_(proc, args);
    EXPECT_EQ(row(17, c.start, c.start).text, "x") << c.length;
    // The cell to the left must be free of the text, which proves that the message begins at this
    // column and not before it.
    EXPECT_NE(row(17, c.start - 1, c.start - 1).text, "x") << c.length;
  }
}

TEST_F(MessageWindowRoutineTest, TypedAheadKeyEndsTheWaitAtOnce) {
  mem.console.typeText("k");
  const Value args[] = {Value::text("NIE brak as.dbf"), Value::integer(5)};
  uint64_t start = now();
  _OKNO_(proc, args);
  EXPECT_LT(now() - start, 100u);
}

}  // namespace
}  // namespace przelicz::testing
