/*
 * Converts between calendar dates and day numbers by integer arithmetic alone. Both directions
 * accept the same span of days, so a valid date survives the trip there and back.
 */
#include "table/day_number.h"

namespace przelicz {

namespace {

constexpr int32_t kFirstDay = 1721426;  // 0001-01-01
constexpr int32_t kLastDay = 5373484;   // 9999-12-31

bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

int32_t dayNumberFromDate(int year, int month, int day) {
  // The month is tested before daysInMonth uses it as an index.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month)) {
    return 0;
  }
  // Years are counted from March, so the leap day comes last and January belongs to the year
  // before: 2000-01-01 gives a = 1, y = 6799, m = 10 and 2451545.
  int a = (14 - month) / 12;
  int y = year + 4800 - a;
  int m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

bool dateFromDayNumber(int32_t dayNumber, int& year, int& month, int& day) {
  if (dayNumber < kFirstDay || dayNumber > kLastDay) return false;
  int a = dayNumber + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int d = (4 * c + 3) / 1461;
  int e = c - 1461 * d / 4;
  int m = (5 * e + 2) / 153;
  day = e - (153 * m + 2) / 5 + 1;
  month = m + 3 - 12 * (m / 10);
  year = 100 * b + d - 4800 + m / 10;
  return true;
}

}  // namespace przelicz
