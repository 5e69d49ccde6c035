/*
 * Exercises SET through a table of settings and a few targeted tests, all over a console context
 * without a process. Values are compared as short texts from shown(), so one comparison covers
 * both kind and contents. SET returns the value held before the call, so a change or a refusal is
 * proved only by a second, reading call. The later tests check that SET shares its state with the
 * settings record, SETCANCEL, SETCOLOR, SETCURSOR and the console itself.
 */
#include "screen/set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/screen/screen_fixture.h"

namespace przelicz {
namespace {

// A value as kind letter and contents, so that a wrong kind shows in a failure.
std::string shown(const Value& v) {
  // NIL matches none of the branches below and shows as its letter alone. Numbers go through
  // asInt64, so a fraction does not appear in the text.
  std::string out(1, v.typeLetter());
  if (v.isLogical()) out += v.asLogical() ? " .T." : " .F.";
  if (v.isNumeric()) out += " " + std::to_string(v.asInt64());
  if (v.isText()) out += " \"" + v.asText() + "\"";
  return out;
}

Value on() { return Value::logical(true); }
Value off() { return Value::logical(false); }
Value number(int n) { return Value::integer(n); }

struct SettingCase {
  int number;
  std::string initial;  // as shown()
  Value set;            // a new value of the setting's kind
  std::string after;    // what SET gives back then
  // May also be NIL, as in the kSetSoftSeek row, where it only reads.
  Value wrongKind;
};

// Every setting: the value of a fresh process, a change, and a value of another kind.
const std::vector<SettingCase>& settingCases() {
  // The rows run in order against one context and are not undone, so each `initial` must hold
  // after all the changes above it. Two rows store something other than the text given: 4.7
  // decimals read back as 4, and "W+/R" replaces only the first of the five colour pairs.
  static const std::vector<SettingCase> cases = {
      {kSetExact, "L .F.", on(), "L .T.", txt("ON")},
      {kSetFixed, "L .F.", on(), "L .T.", number(1)},
      {kSetDecimals, "N 2", Value::floating(4.7, 3, 1), "N 4", txt("4")},
      {kSetDateFormat, "C \"mm/dd/yy\"", txt("dd.mm.yyyy"), "C \"dd.mm.yyyy\"", number(4)},
      {kSetEpoch, "N 1900", number(1950), "N 1950", off()},
      {kSetPath, "C \"\"", txt("C:\\DANE;D:\\"), "C \"C:\\DANE;D:\\\"", number(0)},
      {kSetDefault, "C \"\"", txt("dane"), "C \"dane\"", on()},
      {kSetExclusive, "L .T.", off(), "L .F.", number(0)},
      {kSetSoftSeek, "L .F.", on(), "L .T.", Value()},
      {kSetUnique, "L .F.", on(), "L .T.", txt("T")},
      {kSetDeleted, "L .F.", on(), "L .T.", number(1)},
      {kSetCancel, "L .T.", off(), "L .F.", number(0)},
      {kSetDebug, "L .F.", on(), "L .T.", txt("")},
      {kSetTypeAhead, "N 50", number(10), "N 10", txt("10")},
      {kSetColor, "C \"W/N,N/W,N/N,N/N,N/W\"", txt("W+/R"), "C \"W+/R,N/W,N/N,N/N,N/W\"",
       number(7)},
      {kSetCursor, "N 1", number(0), "N 0", off()},
      {kSetConsole, "L .T.", off(), "L .F.", txt("OFF")},
      {kSetAlternate, "L .F.", on(), "L .T.", number(1)},
      {kSetAltFile, "C \"\"", txt("alt.txt"), "C \"alt.txt\"", on()},
      {kSetDevice, "C \"SCREEN\"", txt("PRINTER"), "C \"PRINTER\"", number(1)},
      {kSetPrinter, "L .F.", on(), "L .T.", txt("ON")},
      {kSetPrintFile, "C \"\"", txt("lpt.txt"), "C \"lpt.txt\"", number(1)},
      {kSetMargin, "N 0", number(8), "N 8", txt("8")},
      {kSetBell, "L .F.", on(), "L .T.", number(1)},
      {kSetConfirm, "L .F.", on(), "L .T.", number(1)},
      {kSetEscape, "L .T.", off(), "L .F.", number(0)},
      {kSetInsert, "L .F.", on(), "L .T.", number(1)},
      {kSetIntensity, "L .T.", off(), "L .F.", number(0)},
      {kSetScoreboard, "L .T.", off(), "L .F.", number(0)},
      {kSetDelimiters, "L .F.", on(), "L .T.", number(1)},
      {kSetDelimChars, "C \"::\"", txt("[]"), "C \"[]\"", number(1)},
      {kSetWrap, "L .F.", on(), "L .T.", number(1)},
      {kSetMessage, "N 0", number(24), "N 24", txt("24")},
      {kSetMCenter, "L .F.", on(), "L .T.", number(1)},
      {kSetEventMask, "N 128", number(130), "N 130", txt("130")},
      {kSetErrorLog, "C \"error.log\"", txt("bledy.log"), "C \"bledy.log\"", number(1)},
      {kSetErrorLogAppend, "L .F.", on(), "L .T.", number(1)},
      {kSetErrorNesting, "N 8", number(3), "N 3", txt("3")},
      {kSetHardCommit, "L .T.", off(), "L .F.", number(0)},
      {kSetCentury, "L .F.", on(), "L .T.", number(1)},
  };
  return cases;
}

// Each test gets its own context and console, so changes made by one test do not reach the next.
class SetTest : public ScreenTest {};

TEST_F(SetTest, EverySettingStartsReturnsTheValueBeforeAndKeepsItsKind) {
  for (const SettingCase& c : settingCases()) {
    SCOPED_TRACE("SET " + std::to_string(c.number));
    EXPECT_EQ(shown(SET(screen, c.number)), c.initial);
    EXPECT_EQ(shown(SET(screen, c.number, c.set)), c.initial);
    EXPECT_EQ(shown(SET(screen, c.number)), c.after);
    // Another kind only reads, as NIL does.
    EXPECT_EQ(shown(SET(screen, c.number, c.wrongKind)), c.after);
    // A fraction in the setting's number is dropped: n + 0.5 still names setting n, and the NIL
    // value makes the call a read.
    EXPECT_EQ(shown(SET(screen, Value::floating(c.number + 0.5, 1), Value())), c.after);
  }
}

// Some settings are changed elsewhere: SET sees the same state.
TEST_F(SetTest, SetAndTheSettingsRecordAreOneState) {
  // Written past SET on purpose: the .T. returned next can only come from this record, and the
  // same call then writes .F. back into it.
  screen.settings().deleted = true;
  EXPECT_EQ(shown(SET(screen, kSetDeleted, off())), "L .T.");
  EXPECT_FALSE(screen.settings().deleted);
  SETCANCEL(screen, off());
  EXPECT_EQ(shown(SET(screen, kSetCancel)), "L .F.");
  SET(screen, kSetDecimals, number(5));
  EXPECT_EQ(screen.decimalsSetting(), 5);
}

// These values have the right kind, so only their range or the NaN can be the reason for refusing
// them.
TEST_F(SetTest, NumbersOutsideASettingsRangeChangeNothing) {
  const struct {
    int number;
    Value value;
    std::string kept;
  } cases[] = {
      {kSetDecimals, number(-1), "N 2"},
      {kSetDecimals, number(100), "N 2"},
      {kSetEpoch, number(10000), "N 1900"},
      {kSetTypeAhead, number(5000), "N 50"},
      {kSetTypeAhead, longInteger(1LL << 40), "N 50"},
      {kSetCursor, number(5), "N 1"},
      {kSetCursor, number(-1), "N 1"},
      {kSetMargin, number(-3), "N 0"},
      {kSetEventMask, number(256), "N 128"},
      {kSetErrorNesting, number(0), "N 8"},
      {kSetErrorNesting, number(65), "N 8"},
      {kSetDecimals, Value::floating(std::nan(""), 3), "N 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("SET " + std::to_string(c.number) + " to " + shown(c.value));
    EXPECT_EQ(shown(SET(screen, c.number, c.value)), c.kept);
    // The call above would return the kept value even if it had stored the new one; this read
    // shows that it did not.
    EXPECT_EQ(shown(SET(screen, c.number)), c.kept);
  }
}

TEST_F(SetTest, ANumberThatNamesNoSettingGivesNilAndChangesNothing) {
  // A snapshot of every setting in the table, so that a write landing on a different setting is
  // noticed too.
  std::vector<std::string> before;
  for (const SettingCase& c : settingCases()) before.push_back(shown(SET(screen, c.number)));
  // Each number is tried with a logical, a numeric and a text value, since a value of the wrong
  // kind would be ignored and hide a wrong match. The fixture's TearDown also requires that no
  // error was recorded.
  for (int n : {0, -1, 21, 22, 30, 38, 100, 107, 1000}) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(SET(screen, n, on()).isNil());
    EXPECT_TRUE(SET(screen, n, number(1)).isNil());
    EXPECT_TRUE(SET(screen, number(n), txt("x")).isNil());
  }
  for (const Value& notANumber : {txt("1"), on(), Value()}) {
    EXPECT_TRUE(SET(screen, notANumber, on()).isNil());
  }
  // The low 32 bits equal kSetExact, so cutting the number to an int would switch that setting on.
  // It needs longInteger because number() takes an int.
  EXPECT_TRUE(SET(screen, longInteger(1LL << 32 | kSetExact), on()).isNil());
  std::vector<std::string> after;
  for (const SettingCase& c : settingCases()) after.push_back(shown(SET(screen, c.number)));
  EXPECT_EQ(after, before);
}

TEST_F(SetTest, ColourThroughSetAndSetcolorAgree) {
  EXPECT_EQ(SET(screen, kSetColor, txt("W+/R")).asText(), "W/N,N/W,N/N,N/N,N/W");
  EXPECT_EQ(SETCOLOR(screen), "W+/R,N/W,N/N,N/N,N/W");
  // The background is the high digit and the foreground the low one: R is 4 and W+ is 15, giving
  // 0x4F.
  EXPECT_EQ(drawingAttribute(screen), 0x4F);
  // Colours given as digits read back as letters: 0 becomes N and 7 becomes W.
  SETCOLOR(screen, txt("0/7"));
  EXPECT_EQ(SET(screen, kSetColor).asText(), "N/W,N/W,N/N,N/N,N/W");
  // The empty text is the default colours again, by either road.
  SET(screen, kSetColor, txt(""));
  EXPECT_EQ(SETCOLOR(screen), "W/N,N/W,N/N,N/N,N/W");
}

TEST_F(SetTest, CursorThroughSetAndSetcursorAgreeAndReachTheConsole) {
  // The 1 is the shape before the call; the 0 just set is read through SETCURSOR on the next line.
  EXPECT_EQ(SET(screen, kSetCursor, number(0)).asInt64(), 1);
  EXPECT_EQ(SETCURSOR(screen), 0);
  EXPECT_FALSE(mem.console.cursorVisible);
  SETCURSOR(screen, number(3));
  EXPECT_EQ(SET(screen, kSetCursor).asInt64(), 3);
  EXPECT_TRUE(mem.console.cursorVisible);
  // Shape 3 reaches the console as a visible cursor of size 99.
  EXPECT_EQ(mem.console.cursorSize, 99);
}

}  // namespace
}  // namespace przelicz
