// The file functions, the line reader and the append routines over the memory file system,
// and the number-text routines.
#include "util/text_files.h"

#include <gtest/gtest.h>

#include "core/error_record.h"
#include "core/process.h"
#include "platform/memory/memory_platform.h"
#include "support/process_fixture.h"
#include "util/file_functions.h"
#include "util/file_handles.h"

namespace przelicz {
namespace {

// Drives the file functions through a Process whose platform lives in memory. A test puts files in
// with mem.files, calls a function with Value arguments, then checks the returned Value, the bytes
// left in the files and, after the append routines, that no handle stays open. FERROR is read
// straight after the call whose failure it explains. STR2 and STR3 touch no files and are checked
// against a table.
Value longInteger(int64_t n) { return Value::longInteger(n); }
Value txt(std::string_view s) { return Value::text(s); }

class TextFilesTest : public ::testing::Test {
 protected:
  // Installed by the tests that answer errors themselves; it outlives the process.
  testing::RecordingHandler handler;
  // Members are built in this order and destroyed in reverse. proc is built from mem.platform, so
  // mem has to stay above it.
  MemoryPlatform mem;
  Process proc{mem.platform};

  // Seeks by 0 from the current place (origin 1), which returns the position without moving it.
  int64_t position(const Value& h) {
    return FSEEK(proc, h, longInteger(0), longInteger(1)).asInt64();
  }
  // FREADLINE until the position reaches the end, as a caller loops.
  std::vector<std::string> readAll(std::string_view content) {
    mem.files.writeFile("in.txt", content);
    const Value h = FOPEN(proc, txt("in.txt"));
    std::vector<std::string> lines;
    // An empty text can be a blank line as well as an unfinished one, so the loop goes by
    // position, not by the text. It ends because a call that finds no CR LF still moves one byte:
    // in "a\r\nxy" the positions are 3, 4 and 5, the size.
    while (position(h) < static_cast<int64_t>(content.size())) {
      lines.push_back(FREADLINE(proc, h).asText());
    }
    FCLOSE(proc, h);
    return lines;
  }
  void fdoklej(std::vector<Value> args) { FDOKLEJ(proc, args); }
};

TEST_F(TextFilesTest, FileFunctionsKeepPositionAccessAndShareRules) {
  mem.files.writeFile("a.txt", "0123456789");
  const Value r = FOPEN(proc, txt("a.txt"));
  const Value w = FOPEN(proc, txt("A.TXT"), longInteger(1));
  ASSERT_GE(r.asInt64(), 5);
  ASSERT_NE(r.asInt64(), w.asInt64());

  Value buffer = txt("abcdef");
  EXPECT_EQ(FSEEK(proc, r, longInteger(7)).asInt64(), 7);
  EXPECT_EQ(FREAD(proc, r, buffer, longInteger(100)).asInt64(),
            3);  // at most the buffer, less at the end
  // From position 7 three bytes are left, so just the first three of the buffer change and its
  // length stays 6.
  EXPECT_EQ(buffer.asText(), "789def");
  EXPECT_EQ(FREAD(proc, r, buffer, longInteger(4)).asInt64(), 0);
  EXPECT_EQ(FWRITE(proc, r, txt("x")).asInt64(), 0);  // read only
  EXPECT_EQ(FERROR(proc).asInt64(), kOsAccessDenied);
  EXPECT_EQ(FREAD(proc, w, buffer, longInteger(2)).asInt64(), 0);  // write only

  // Origin 2 counts from the end: 10 + 2 = 12. Writing two of the four bytes there moves to 14,
  // and the skipped bytes 10 and 11 become zeros. The next seek would land on 14 - 20 = -6, so it
  // fails and the position stays.
  EXPECT_EQ(FSEEK(proc, w, longInteger(2), longInteger(2)).asInt64(), 12);  // past the end
  EXPECT_EQ(FWRITE(proc, w, txt("ABCD"), longInteger(2)).asInt64(), 2);
  EXPECT_EQ(FSEEK(proc, w, longInteger(-20), longInteger(1)).asInt64(),
            14);  // before the start: stays
  EXPECT_EQ(FERROR(proc).asInt64(), 131);
  EXPECT_TRUE(FCLOSE(proc, w).asLogical());
  EXPECT_FALSE(FCLOSE(proc, w).asLogical());
  // The length 14 is needed because the literal holds zero bytes; without it the string would end
  // after the ten digits.
  EXPECT_EQ(*mem.files.readFile("a.txt"), std::string("0123456789\0\0AB", 14));

  // A created file is held for its handle alone; an open file is neither erased nor renamed.
  const Value c = FCREATE(proc, txt("new.txt"), longInteger(0));
  ASSERT_GE(c.asInt64(), 5);
  EXPECT_EQ(FOPEN(proc, txt("new.txt")).asInt64(), -1);
  EXPECT_EQ(FERROR(proc).asInt64(), kOsSharingViolation);
  EXPECT_EQ(FERASE(proc, txt("a.txt")).asInt64(), -1);
  EXPECT_EQ(FRENAME(proc, txt("a.txt"), txt("b.txt")).asInt64(), -1);
  // With both handles closed, the renames below depend on the names alone.
  FCLOSE(proc, r);
  FCLOSE(proc, c);
  EXPECT_EQ(FRENAME(proc, txt("a.txt"), txt("new.txt")).asInt64(), -1);  // target exists
  EXPECT_EQ(FRENAME(proc, txt("a.txt"), txt("b.txt")).asInt64(), 0);
  EXPECT_EQ(FERASE(proc, txt("b.txt")).asInt64(), 0);
  EXPECT_FALSE(mem.files.exists("b.txt"));

  // Handles that name nothing and names that are not text do nothing.
  EXPECT_EQ(FOPEN(proc, longInteger(3)).asInt64(), -1);
  EXPECT_EQ(FOPEN(proc, txt("missing.txt")).asInt64(), -1);
  EXPECT_EQ(FERROR(proc).asInt64(), kOsFileNotFound);
  EXPECT_EQ(FWRITE(proc, txt("5"), txt("x")).asInt64(), 0);
  EXPECT_EQ(FSEEK(proc, longInteger(999), longInteger(5)).asInt64(), 0);
  EXPECT_EQ(FREADLINE(proc, Value()).asText(), "");
}

TEST_F(TextFilesTest, FreadlineSplitsOnCrLfOnly) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(readAll("a\r\n\r\nb\r\n"), (Lines{"a", "", "b"}));
  // A last line without CR LF comes only as empty texts, one per byte.
  EXPECT_EQ(readAll("a\r\nxy"), (Lines{"a", "", ""}));
  // A lone line feed ends no line, so the four bytes give four empty texts; a lone carriage
  // return, next, stays inside its line.
  EXPECT_EQ(readAll("a\nb\n"), (Lines{"", "", "", ""}));
  EXPECT_EQ(readAll("a\rb\r\n"), (Lines{"a\rb"}));
  // The longest line that comes back whole: 748 bytes, 750 with its CR LF. A longer one yields an
  // empty text per byte until 748 are left.
  const std::string longest(748, 'x');
  EXPECT_EQ(readAll(longest + "\r\nz\r\n"), (Lines{longest, "z"}));
  // 800 bytes: 52 empty texts, then the last 748 bytes.
  std::string line800(52, 'a');
  line800 += longest;
  Lines expected(52, "");
  expected.push_back(longest);
  EXPECT_EQ(readAll(line800 + "\r\n"), expected);
}

TEST_F(TextFilesTest, FreadlineAtTheEndMovesOnePastIt) {
  mem.files.writeFile("in.txt", "ab\r\n");
  const Value h = FOPEN(proc, txt("in.txt"));
  EXPECT_EQ(FREADLINE(proc, h).asText(), "ab");
  EXPECT_EQ(FREADLINE(proc, h).asText(), "");
  // The four bytes were used up by the first read, so a loop that waits for the position to equal
  // the size could step over it; readAll compares with less-than.
  EXPECT_EQ(position(h), 5);
  FCLOSE(proc, h);
}

TEST_F(TextFilesTest, FdoklejAppendsNonBlankLinesUpToTheMaximum) {
  // The maximum counts appended lines, not lines read: with 2, the blank second line is skipped
  // and "b" still goes in. A last line without CR LF and text with bare line feeds add nothing, in
  // keeping with FREADLINE, which gives just empty texts for them.
  struct Case {
    const char* name;
    std::string source;
    std::vector<Value> extra;  // the maximum, when passed
    std::string appended;
  } cases[] = {
      {"maximum 2", "a\r\n\r\nb\r\nc\r\n", {longInteger(2)}, "a\r\nb\r\n"},
      {"no maximum", "a\r\n\r\nb\r\nc\r\n", {}, "a\r\nb\r\nc\r\n"},
      {"blank lines of spaces", "a\r\n  \t\r\nb\r\n", {}, "a\r\nb\r\n"},
      {"last line without CR LF", "a\r\nlast", {}, "a\r\n"},
      {"line feeds only", "a\nb\nc\n", {}, ""},
      {"empty source", "", {longInteger(3)}, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are written afresh for each case, so nothing appended by the case before is
    // counted.
    mem.files.writeFile("t.txt", "old\r\n");
    mem.files.writeFile("s.txt", c.source);
    std::vector<Value> args{txt("t.txt"), txt("s.txt")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    fdoklej(args);
    EXPECT_EQ(*mem.files.readFile("t.txt"), "old\r\n" + c.appended);
    EXPECT_EQ(*mem.files.readFile("s.txt"), c.source);
  }
  EXPECT_EQ(fileHandles(proc).size(), 0u);
}

TEST_F(TextFilesTest, FdoklejDoesNothingWhenAFileIsMissing) {
  mem.files.writeFile("s.txt", "a\r\n");
  // Unlike DOKLEJ_TXT, FDOKLEJ does not create a missing target.
  fdoklej({txt("t.txt"), txt("s.txt")});
  EXPECT_FALSE(mem.files.exists("t.txt"));
  mem.files.writeFile("t.txt", "old\r\n");
  fdoklej({txt("t.txt"), txt("none.txt")});
  EXPECT_EQ(*mem.files.readFile("t.txt"), "old\r\n");
  EXPECT_EQ(fileHandles(proc).size(), 0u);
}

TEST_F(TextFilesTest, DoklejTxtCreatesOrAppends) {
  // Success is nil and failure is false, so a caller has to test for false rather than for a true
  // result.
  EXPECT_TRUE(DOKLEJ_TXT(proc, txt("log.txt"), txt("one")).isNil());
  EXPECT_TRUE(DOKLEJ_TXT(proc, txt("log.txt"), txt("two")).isNil());
  EXPECT_EQ(*mem.files.readFile("log.txt"), "one\r\ntwo\r\n");
  // Neither opened nor created: no such directory.
  EXPECT_FALSE(DOKLEJ_TXT(proc, txt("nodir\\log.txt"), txt("x")).asLogical());
  EXPECT_EQ(fileHandles(proc).size(), 0u);
}

TEST_F(TextFilesTest, Str2AndStr3) {
  // Padding zeros go in front of the sign, so -5 in three places is "0-5". A number too wide gives
  // asterisks, except that STR2 turns those above 99 into "00". Fractions are rounded: 9.4 gives
  // "09", and 99.6 gives "100" in STR3.
  struct Case {
    Value number;
    const char *str2, *str3;
  } cases[] = {
      {longInteger(0), "00", "000"},          {longInteger(5), "05", "005"},
      {longInteger(42), "42", "042"},         {longInteger(99), "99", "099"},
      {longInteger(100), "00", "100"},        {longInteger(1000), "00", "***"},
      {longInteger(-5), "-5", "0-5"},         {longInteger(-10), "**", "-10"},
      {Value::floating(9.4, 1), "09", "009"}, {Value::floating(99.6, 1), "00", "100"},  // above 99
  };
  for (auto& c : cases) {
    EXPECT_EQ(STR2(proc, c.number).asText(), c.str2) << c.number.asDouble();
    EXPECT_EQ(STR3(proc, c.number).asText(), c.str3) << c.number.asDouble();
  }
  handler.substitute = txt("");
  handler.script = [](const ErrorRecord&) { return testing::Answer::Substitute; };
  // Installed after the table, so the handler cannot answer an error from those cases unnoticed.
  handler.install(proc);
  STR2(proc, txt("7"));
  STR3(proc, txt("7"));
  ASSERT_EQ(handler.errors.size(), 2u);
  for (const ErrorRecord& e : handler.errors) EXPECT_EQ(e.subCode, 1099);
}

}  // namespace
}  // namespace przelicz
