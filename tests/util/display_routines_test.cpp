// The confirmation window on the memory console answered with scripted keys, and the three
// display helpers.
#include "util/display_routines.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/error_record.h"
#include "core/process.h"
#include "platform/memory/memory_platform.h"
#include "screen/screen.h"
#include "support/process_fixture.h"

namespace przelicz {
namespace {

// These are console attribute bytes with the background in the high four bits and the foreground
// in the low four. 0x1E is bright yellow on blue, which is the GR+/B that SetUp selects.
constexpr uint8_t kBlackOnGrey = 0x70, kGrey = 0x07, kBrightWhite = 0x0F, kWhiteOnRed = 0x4F,
                  kCallerColour = 0x1E;

using testing::hex;
using testing::times;
using Row = testing::ScreenRow;

// Every test starts from the same known screen, colours, position and hidden cursor, so whatever a
// call to OKNO leaves behind shows up as a difference.
class OknoTest : public testing::ProcessFixture {
 protected:
  void SetUp() override {
    consoleSetup(proc);
    // Something of the caller's in the saved region, in the caller's colours.
    SETCOLOR(proc, Value::text("GR+/B"));
    // 43 characters from column 30 end at column 72, the window's own width. Row 20 is where the
    // answer box ends below the window, so it shows which of the caller's cells survive there.
    DEVPOS(proc, Value::integer(20), Value::integer(30));
    DEVOUT(proc, Value::text(std::string(43, '#')));
    // A position away from the window and a hidden cursor, so that a later check can tell a
    // restored state from the one the question used.
    DEVPOS(proc, Value::integer(3), Value::integer(7));
    SETCURSOR(proc, Value::integer(0));
  }
  void TearDown() override { consoleRelease(proc); }

  // The default columns 30 to 72 take in exactly the 43 cells of the window.
  Row row(int r, int left = 30, int right = 72) const {
    return ProcessFixture::row(r, left, right);
  }
  // Runs `fn` at the first sleep of the fake clock, that is, inside the key wait.
  void atFirstSleep(std::function<void()> fn) { atSleep(1, std::move(fn)); }
  bool okno(std::vector<Value> args) { return OKNO(proc, args).asLogical(); }
};

// The rows must be captured while OKNO waits for a key, because the screen is put back before it
// returns. The checks then run on the copies.
TEST_F(OknoTest, WindowAndAnswerBoxStandAtTheirCellsInTheirColours) {
  Row top, middle, question, boxTop, prompt, boxBottom;
  // Neither -1 is a real position, so the cursor checks fail if the callback never runs.
  int cursorRow = -1, cursorCol = -1;
  bool cursorShown = false;
  atFirstSleep([&] {
    top = row(15);
    middle = row(16);
    question = row(17);
    boxTop = row(18);
    prompt = row(19);
    boxBottom = row(20);
    cursorRow = mem.console.cursorRow;
    cursorCol = mem.console.cursorCol;
    cursorShown = mem.console.cursorVisible;
    // This key ends the wait, so it comes after all the captures.
    mem.console.typeText("t");
  });
  EXPECT_TRUE(okno({Value::text("Czy drukowac?"), Value::text("T")}));

  EXPECT_EQ(top.text, "╔" + times("═", 41) + "╗");
  EXPECT_EQ(top.attrs, hex(kBlackOnGrey, 43));
  EXPECT_EQ(middle.text, "║" + std::string(41, ' ') + "║");
  EXPECT_EQ(middle.attrs, hex(kBlackOnGrey) + hex(kGrey, 41) + hex(kBlackOnGrey));
  // 13 characters: INT((41 - 13) / 2) + 31 = 45.
  EXPECT_EQ(question.text,
            "║" + std::string(14, ' ') + "Czy drukowac?" + std::string(14, ' ') + "║");
  // The 41 inner cells split into 14 + 13 + 14, and only the question itself is bright.
  EXPECT_EQ(question.attrs, hex(kBlackOnGrey) + hex(kGrey, 14) + hex(kBrightWhite, 13) +
                                hex(kGrey, 14) + hex(kBlackOnGrey));
  // The box is 29 cells wide, from column 37 to column 65, which leaves 7 cells of the window on
  // each side.
  EXPECT_EQ(boxTop.text,
            "║" + std::string(6, ' ') + "┌" + times("─", 27) + "┐" + std::string(6, ' ') + "║");
  EXPECT_EQ(boxTop.attrs, hex(kBlackOnGrey) + hex(kGrey, 41) + hex(kBlackOnGrey));
  // The box cuts through the window's bottom line; the answer stands at column 53.
  EXPECT_EQ(prompt.text, "╚" + times("═", 6) + "│      [T/N]  ? T" + std::string(11, ' ') + "│" +
                             times("═", 6) + "╝");
  // 7 border cells and 16 grey ones come first, so the single white-on-red cell is at 30 + 23 =
  // 53, the same column as the cursor.
  EXPECT_EQ(prompt.attrs, hex(kBlackOnGrey, 7) + hex(kGrey, 16) + hex(kWhiteOnRed) +
                              hex(kGrey, 12) + hex(kBlackOnGrey, 7));
  // Row 20 keeps the caller's cells outside the box.
  EXPECT_EQ(boxBottom.text, std::string(7, '#') + "└" + times("─", 27) + "┘" + std::string(7, '#'));
  EXPECT_EQ(boxBottom.attrs, hex(kCallerColour, 7) + hex(kGrey, 29) + hex(kCallerColour, 7));
  EXPECT_EQ(cursorRow, 19);
  EXPECT_EQ(cursorCol, 53);
  EXPECT_TRUE(cursorShown);
}

// All cases share one process, so each also depends on the previous call having cleaned up. A
// typed key counts in either case, but the default does not: "tak" taken by Enter gives false.
TEST_F(OknoTest, KeysAndDefaultsDecideTheAnswerAndEverythingIsPutBack) {
  struct Case {
    const char* name;
    // The question, the default answer and, in the last case, the automatic answer.
    std::vector<Value> args;
    std::function<void(MemoryConsole&)> keys;  // typed inside the wait
    bool answer;
  } cases[] = {
      {"T", {Value::text("?"), Value::text("N")}, [](auto& c) { c.typeText("T"); }, true},
      {"t", {Value::text("?"), Value::text("N")}, [](auto& c) { c.typeText("t"); }, true},
      {"N", {Value::text("?"), Value::text("T")}, [](auto& c) { c.typeText("N"); }, false},
      {"n", {Value::text("?"), Value::text("T")}, [](auto& c) { c.typeText("n"); }, false},
      {"other keys ignored",
       {Value::text("?"), Value::text("N")},
       [](auto& c) {
         // The default is N, so a true result can only come from the final t and not from one of
         // the keys before it.
         c.typeText("xy1");
         c.keyDown(kVkEscape, 27);
         c.typeText("t");
       },
       true},
      {"Enter takes default T",
       {Value::text("?"), Value::text("T")},
       [](auto& c) { c.keyDown(kVkReturn, 13); },
       true},
      {"Enter takes default N",
       {Value::text("?"), Value::text("N")},
       [](auto& c) { c.keyDown(kVkReturn, 13); },
       false},
      {"Enter takes default as passed",
       {Value::text("?"), Value::text("tak")},
       [](auto& c) { c.keyDown(kVkReturn, 13); },
       false},
      {"Enter ignored with empty default",
       {Value::text("?"), Value::text("  ")},
       [](auto& c) {
         // If Enter ended the wait here, the t would stay unread and the event count below would
         // not be 0.
         c.keyDown(kVkReturn, 13);
         c.typeText("t");
       },
       true},
      {"automatic answer other than T asks",
       {Value::text("?"), Value::text("T"), Value::text("N")},
       [](auto& c) { c.typeText("n"); },
       false},
  };
  const std::string before = mem.console.dump(0, 0, 24, 79);
  const std::string colours = SETCOLOR(proc);
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Shows that OKNO really waited; a call that returned at once could still give the expected
    // answer.
    bool asked = false;
    atFirstSleep([&] {
      asked = true;
      c.keys(mem.console);
    });
    EXPECT_EQ(okno(c.args), c.answer);
    EXPECT_TRUE(asked);
    EXPECT_EQ(mem.console.events.size(), 0u);  // the deciding key was the last one read
    EXPECT_EQ(mem.console.dump(0, 0, 24, 79), before);
    EXPECT_EQ(SETCOLOR(proc), colours);
    EXPECT_EQ(ROW(proc), 3);
    EXPECT_EQ(COL(proc), 7);
    // The cursor is the exception to the restoring: SetUp hid it, yet it is visible after an
    // answered question.
    EXPECT_TRUE(mem.console.cursorVisible);
    // Hidden again so that the next case starts as the first did and its visibility check can
    // still fail.
    SETCURSOR(proc, Value::integer(0));
  }
}

TEST_F(OknoTest, AutomaticAnswerTReturnsAtOnceWithNothingShown) {
  const std::string before = mem.console.dump(0, 0, 24, 79);
  // The write count catches a window drawn and then restored, which comparing the two dumps would
  // miss.
  const int writes = mem.console.cellWrites;
  const uint64_t start = mem.clock.tickMs();
  // The default is N, so the true result comes from the third argument.
  EXPECT_TRUE(okno({Value::text("?"), Value::text("N"), Value::text("Tak")}));
  EXPECT_EQ(mem.clock.tickMs(), start);
  EXPECT_EQ(mem.console.cellWrites, writes);
  EXPECT_EQ(mem.console.dump(0, 0, 24, 79), before);
  // Still hidden as SetUp left it, unlike after a question that was asked.
  EXPECT_FALSE(mem.console.cursorVisible);
}

TEST(OknoWithoutInput, TheDefaultAnswerStandsInsteadOfWaitingForEver) {
  // Each default gets its own platform and process, so no state carries over between them.
  for (auto [def, expected] : {std::pair{"T", true}, {"N", false}, {"", false}}) {
    MemoryPlatform mem;
    mem.console.inputAvailable = false;
    Process proc{mem.platform};
    consoleSetup(proc);
    const Value args[] = {Value::text("?"), Value::text(def)};
    EXPECT_EQ(OKNO(proc, args).asLogical(), expected) << def;
    consoleRelease(proc);
  }
}

TEST(DisplayHelpers, MonitorSetsOneOfTwoColourSpecifications) {
  MemoryPlatform mem;
  Process proc{mem.platform};
  EXPECT_TRUE(MONITOR(proc, {}).asLogical());
  // Only the start is compared, since SETCOLOR reports further colour pairs after these.
  EXPECT_EQ(SETCOLOR(proc).substr(0, 9), "W/N,W+/N,");
  const Value one[] = {Value::logical(false)};
  EXPECT_TRUE(MONITOR(proc, one).asLogical());
  EXPECT_EQ(SETCOLOR(proc).substr(0, 4), "N/W,");
}

// The expected padding is INT((80 - length) / 2): 5 characters give INT(75 / 2) = 37 spaces, and
// 79 give 0. At 85 the difference is negative, so nothing is added and the text is not cut.
TEST(DisplayHelpers, CentrujPadsOnTheLeftOnly) {
  MemoryPlatform mem;
  Process proc{mem.platform};
  struct Case {
    std::string text;
    size_t spaces;
  } cases[] = {{"", 40},
               {"abcde", 37},
               {"ab", 39},
               {std::string(78, 'x'), 1},
               {std::string(79, 'x'), 0},
               {std::string(85, 'x'), 0}};
  for (auto& c : cases) {
    EXPECT_EQ(CENTRUJ(proc, Value::text(c.text)).asText(), std::string(c.spaces, ' ') + c.text)
        << c.text.size();
  }
}

// "123" matches through its first two characters, while "1" is too short to match "10". Known
// names are right-aligned to 11 characters and the unknown one is left-aligned, so the year starts
// at the same column.
TEST(DisplayHelpers, MiesiacNamesByPrefixOfTheMonthText) {
  MemoryPlatform mem;
  Process proc{mem.platform};
  struct Case {
    const char* month;
    const char* expected;
  } cases[] = {{"01", "    Styczen '05"}, {"03", "     Marzec '05"},  {"10", "Pazdziernik '05"},
               {"12", "   Grudzien '05"}, {"123", "   Grudzien '05"}, {"13", "  Trzynasty '05"},
               {"1", "nieznany    '05"},  {"14", "nieznany    '05"},  {"", "nieznany    '05"},
               {"00", "nieznany    '05"}};
  for (auto& c : cases) {
    EXPECT_EQ(MIESIAC(proc, Value::text(c.month), Value::text("05")).asText(), c.expected)
        << c.month;
  }
}

TEST(DisplayHelpers, ArgumentsOfTheWrongKindRaiseArgumentErrors) {
  testing::RecordingHandler handler;
  handler.substitute = Value::text("");
  // Substituting a value lets execution continue after each error, so one test can cover all three
  // calls.
  handler.script = [](const ErrorRecord&) { return testing::Answer::Substitute; };
  MemoryPlatform mem;
  Process proc{mem.platform};
  handler.install(proc);
  CENTRUJ(proc, Value::integer(5));
  MIESIAC(proc, Value::integer(1), Value::text("05"));
  // The month is valid here, so the error comes from joining the year and not from the comparison.
  MIESIAC(proc, Value::text("01"), Value());
  std::vector<std::pair<int, std::string>> seen;
  for (const ErrorRecord& e : handler.errors) seen.emplace_back(e.subCode, e.operation);
  // Comparing the whole list also proves that each call raised exactly one error, in call order.
  EXPECT_EQ(seen,
            (std::vector<std::pair<int, std::string>>{{1111, "LEN"}, {1071, "="}, {1081, "+"}}));
}

}  // namespace
}  // namespace przelicz
