// Day numbers of dates: the count of days on the Julian day scale (2000-01-01 is day
// 2451545), with 0 standing for the empty date. Dates are valid for the years 1 to 9999
// under the Gregorian leap-year rule.
#pragma once

#include <cstdint>

namespace przelicz {

// The day number of a date, or 0 when the date is not valid.
int32_t dayNumberFromDate(int year, int month, int day);

// The date of a day number; false (and nothing set) for 0 or a day outside the years 1 to
// 9999.
bool dateFromDayNumber(int32_t dayNumber, int& year, int& month, int& day);

}  // namespace przelicz
