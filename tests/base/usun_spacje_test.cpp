// USUN_SPACJE drops the spaces (code 32) wherever they stand and keeps every other byte.
#include <gtest/gtest.h>

#include <string>

#include "base/routines.h"
#include "tests/support/process_fixture.h"

namespace przelicz::testing {
namespace {

class UsunSpacjeTest : public ProcessFixture {};

TEST_F(UsunSpacjeTest, DropsTheSpacesAndKeepsOtherBlanks) {
  struct Case {
    std::string text, result;
  } cases[] = {
      {"  as.dbf", "as.dbf"},
      {"as.dbf   ", "as.dbf"},
      {"a s . d b f", "as.dbf"},
      {" a  s ", "as"},
      {"", ""},
      {"      ", ""},
      {"a\tb\nc\rd", "a\tb\nc\rd"},
      {" \t ", "\t"},
      {"a\xA0"
       "b",
       "a\xA0"
       "b"},                                      // a non-breaking space in a one-byte code page
      {"\xC5\x82 \xC3\xB3", "\xC5\x82\xC3\xB3"},  // UTF-8 letters around a space
      {std::string("a\0 b", 4), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    Value out = USUN_SPACJE(proc, Value::text(c.text));
    ASSERT_TRUE(out.isText());
    EXPECT_EQ(out.asText(), c.result);
  }
}

// Anything but a text gives the empty text, without an error: FILE_X relies on it for names
// that are not texts.
TEST_F(UsunSpacjeTest, AnythingButATextGivesTheEmptyText) {
  for (const Value& v : {Value(), Value::integer(5), Value::logical(true)}) {
    Value out = USUN_SPACJE(proc, v);
    ASSERT_TRUE(out.isText());
    EXPECT_EQ(out.asText(), "");
  }
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace przelicz::testing
