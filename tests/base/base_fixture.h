// What the tests of the base routines share: a process over the memory platform with its
// console set up (support/console_process_fixture.h), the message window's colours, and a
// small table.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/console_process_fixture.h"

namespace przelicz::testing {

// Attribute bytes: background in the high nibble, foreground in the low one.
constexpr uint8_t kWhiteOnRed = 0x4F, kBrightRed = 0x0C, kYellow = 0x0E, kGrey = 0x07,
                  kBlackOnGrey = 0x70, kBrightWhite = 0x0F;

// A table of one character field and no records.
inline std::string emptyTable() {
  std::string t(32, '\0');
  t[0] = 0x03;
  t[8] = 66;  // header length: 32 + 32 + 2
  t[10] = 2;  // record length
  std::string field(32, '\0');
  field[0] = 'A';
  field[11] = 'C';
  field[16] = 1;
  return t + field + "\x0D\x00\x1A";
}

}  // namespace przelicz::testing
