/*
 * Reads and changes process settings picked by number. Each SET overload looks its number up in
 * one constant table, through findPlace or, for a number passed as a Value, placeOf, and gives NIL
 * when no entry matches. setAt then does the work for them all: it takes the old value, stores a
 * new one if it fits, and returns the old. A null value pointer means that the caller only asks.
 */
#include "screen/set.h"

#include <array>
#include <cmath>
#include <string>

#include "core/settings.h"
#include "screen/colors.h"
#include "screen/position.h"
#include "screen/screen_context.h"

namespace przelicz {

namespace {

// Where a setting is kept: a field of the settings record of one kind, or (colour, cursor)
// the console state, reached through its own command.
struct SettingPlace {
  int number;
  // At most one of the three member pointers is set. An entry with none has to be caught by its
  // number at the top of setAt, because the last branch there uses `text` without a test.
  bool Settings::*flag = nullptr;
  int Settings::*count = nullptr;
  std::string Settings::*text = nullptr;
  int low = 0, high = 0;  // the range of a count
};

// The largest 32-bit int, so a double that passes a check against it still fits the cast to int.
constexpr int kNoLimit = 2147483647;

// A number without an entry here makes SET give NIL. A count entry needs `.high`, since the
// default of 0 would let only 0 through.
constexpr std::array kPlaces = {
    SettingPlace{.number = kSetExact, .flag = &Settings::exact},
    SettingPlace{.number = kSetFixed, .flag = &Settings::fixed},
    SettingPlace{.number = kSetDecimals, .count = &Settings::decimals, .high = 99},
    SettingPlace{.number = kSetDateFormat, .text = &Settings::dateFormat},
    SettingPlace{.number = kSetEpoch, .count = &Settings::epoch, .high = 9999},
    SettingPlace{.number = kSetPath, .text = &Settings::path},
    SettingPlace{.number = kSetDefault, .text = &Settings::defaultDir},
    SettingPlace{.number = kSetExclusive, .flag = &Settings::exclusive},
    SettingPlace{.number = kSetSoftSeek, .flag = &Settings::softSeek},
    SettingPlace{.number = kSetUnique, .flag = &Settings::unique},
    SettingPlace{.number = kSetDeleted, .flag = &Settings::deleted},
    SettingPlace{.number = kSetCancel, .flag = &Settings::cancel},
    SettingPlace{.number = kSetDebug, .flag = &Settings::debug},
    SettingPlace{.number = kSetTypeAhead, .count = &Settings::typeAhead, .high = 4096},
    SettingPlace{.number = kSetColor},
    SettingPlace{.number = kSetCursor},
    SettingPlace{.number = kSetConsole, .flag = &Settings::console},
    SettingPlace{.number = kSetAlternate, .flag = &Settings::alternate},
    SettingPlace{.number = kSetAltFile, .text = &Settings::altFile},
    SettingPlace{.number = kSetDevice, .text = &Settings::device},
    SettingPlace{.number = kSetPrinter, .flag = &Settings::printer},
    SettingPlace{.number = kSetPrintFile, .text = &Settings::printFile},
    SettingPlace{.number = kSetMargin, .count = &Settings::margin, .high = kNoLimit},
    SettingPlace{.number = kSetBell, .flag = &Settings::bell},
    SettingPlace{.number = kSetConfirm, .flag = &Settings::confirm},
    SettingPlace{.number = kSetEscape, .flag = &Settings::escape},
    SettingPlace{.number = kSetInsert, .flag = &Settings::insert},
    SettingPlace{.number = kSetIntensity, .flag = &Settings::intensity},
    SettingPlace{.number = kSetScoreboard, .flag = &Settings::scoreboard},
    SettingPlace{.number = kSetDelimiters, .flag = &Settings::delimiters},
    SettingPlace{.number = kSetDelimChars, .text = &Settings::delimChars},
    SettingPlace{.number = kSetWrap, .flag = &Settings::wrap},
    SettingPlace{.number = kSetMessage, .count = &Settings::message, .high = kNoLimit},
    SettingPlace{.number = kSetMCenter, .flag = &Settings::mcenter},
    SettingPlace{.number = kSetEventMask, .count = &Settings::eventMask, .high = 255},
    SettingPlace{.number = kSetErrorLog, .text = &Settings::errorLog},
    SettingPlace{.number = kSetErrorLogAppend, .flag = &Settings::errorLogAppend},
    SettingPlace{
        .number = kSetErrorNesting, .count = &Settings::errorNestingLimit, .low = 1, .high = 64},
    SettingPlace{.number = kSetHardCommit, .flag = &Settings::hardCommit},
    SettingPlace{.number = kSetCentury, .flag = &Settings::century},
};

// The pointer leads into the constant table, so it stays valid for the whole run.
const SettingPlace* findPlace(int number) {
  for (const SettingPlace& place : kPlaces) {
    if (place.number == number) return &place;
  }
  return nullptr;
}

// A number value without its fraction, when that lies from `low` to `high`.
bool countInRange(const Value& value, int low, int high, int& count) {
  if (!value.isNumeric()) return false;
  // The fraction goes before the range test: for a range of 0 to 99, 99.9 counts as 99 and -0.5 as
  // 0, while 100 is refused. On refusal `count` keeps what it held.
  const double whole = std::trunc(value.asDouble());
  if (!(whole >= low && whole <= high)) return false;  // NaN is out of every range
  count = static_cast<int>(whole);
  return true;
}

Value setAt(ScreenRef screen, const SettingPlace& place, const Value* value) {
  Settings& s = screen->settings();
  // A missing value is handed on as NIL, so asking and passing NIL take the same path.
  if (place.number == kSetColor) return Value::text(SETCOLOR(screen, value ? *value : Value()));
  if (place.number == kSetCursor)
    return Value::integer(SETCURSOR(screen, value ? *value : Value()));
  if (place.flag) {
    const bool before = s.*place.flag;
    if (value && value->isLogical()) s.*place.flag = value->asLogical();
    return Value::logical(before);
  }
  if (place.count) {
    const int before = s.*place.count;
    int count = 0;
    // With decimals at 2, a value of 4.7 stores 4 and 100 stores nothing; both calls return 2.
    if (value && countInRange(*value, place.low, place.high, count)) s.*place.count = count;
    return Value::integer(before);
  }
  // Only text entries get this far. The old text has to be taken before the assignment replaces
  // it.
  Value before = Value::text(s.*place.text);
  if (value && value->isText()) s.*place.text = value->asText();
  return before;
}

// The number loses its fraction too: 3.9 finds setting 3, while 0.5 becomes 0 and is refused by
// the lower limit of 1.
const SettingPlace* placeOf(const Value& number) {
  int n = 0;
  return countInRange(number, 1, kNoLimit, n) ? findPlace(n) : nullptr;
}

}  // namespace

Value SET(ScreenRef screen, int number) {
  const SettingPlace* place = findPlace(number);
  return place ? setAt(screen, *place, nullptr) : Value();
}

// For flags, counts and texts, a NIL given here matches no kind, so the call acts like one without
// a value.
Value SET(ScreenRef screen, int number, const Value& value) {
  const SettingPlace* place = findPlace(number);
  return place ? setAt(screen, *place, &value) : Value();
}

Value SET(ScreenRef screen, const Value& number) {
  const SettingPlace* place = placeOf(number);
  return place ? setAt(screen, *place, nullptr) : Value();
}

Value SET(ScreenRef screen, const Value& number, const Value& value) {
  const SettingPlace* place = placeOf(number);
  return place ? setAt(screen, *place, &value) : Value();
}

}  // namespace przelicz
