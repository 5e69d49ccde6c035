// The name and case helpers every layer uses: case is changed for ASCII letters only, and the
// last part of a name follows the separators the caller names.
#include "platform/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace przelicz {
namespace {

TEST(FileNamesTest, CaseChangesOnlyAsciiLetters) {
  // Bytes around the letter ranges and code-page letters stay as they are.
  const std::string text = "@AZ[`az{ \xA5\xB9\x8C\x9C 09_";
  EXPECT_EQ(upperAscii(text), "@AZ[`AZ{ \xA5\xB9\x8C\x9C 09_");
  EXPECT_EQ(lowerAscii(text), "@az[`az{ \xA5\xB9\x8C\x9C 09_");
  EXPECT_EQ(withCase("Ab.Dbf", true), "AB.DBF");
  EXPECT_EQ(withCase("Ab.Dbf", false), "ab.dbf");
  EXPECT_TRUE(startsWithIgnoringCase("/NoAlert", "/noalert"));
  EXPECT_TRUE(startsWithIgnoringCase("abc", ""));
  EXPECT_FALSE(startsWithIgnoringCase("/no", "/noalert"));
  EXPECT_FALSE(startsWithIgnoringCase("\xA5", "\xB9"));
}

TEST(FileNamesTest, TheLastPartFollowsTheNamedSeparators) {
  struct Case {
    const char* name;
    const char* separators;
    const char* last;
  } cases[] = {
      {"dir/sub/AS.DBF", "/", "AS.DBF"},
      {"AS.DBF", "/", "AS.DBF"},
      {"dir/", "/", ""},
      {"C:\\d\\AS.DBF", "/", "C:\\d\\AS.DBF"},
      {"C:\\d\\AS.DBF", "\\/:", "AS.DBF"},
      {"C:AS.DBF", "\\/:", "AS.DBF"},
  };
  for (const Case& c : cases) EXPECT_EQ(lastPart(c.name, c.separators), c.last) << c.name;
  const NameParts parts = splitName("dir/sub/AS.DBF");
  EXPECT_EQ(parts.directory, "dir/sub/");
  EXPECT_EQ(parts.last, "AS.DBF");
}

}  // namespace
}  // namespace przelicz
