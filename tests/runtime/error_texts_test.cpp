/*
 * Checks the texts produced for a failure, from the one-line message and the argument list up to
 * the complete log. The message test fills its records by hand and needs no process, while the log
 * tests go through makeError and a Process whose settings and routine frames feed the result.
 * Tests that need a platform create their own in memory, so settings and log files do not carry
 * over between them. Expected strings are compared with their padding, so a change of column width
 * or line ending shows up here.
 */
#include <gtest/gtest.h>

#include "core/process.h"
#include "platform/memory/memory_platform.h"
#include "runtime/default_error.h"
#include "runtime/error_log.h"
#include "runtime/error_message.h"
#include "screen/set.h"

namespace przelicz {
namespace {

TEST(ErrorTextsTest, ErrorMessageNamesSubsystemCodeDescriptionAndFileOrOperation) {
  ErrorRecord width;
  width.subsystem = "DBFNTX";
  width.subCode = 1021;
  width.description = "Data width error";
  EXPECT_EQ(ERRORMESSAGE(width), "Error DBFNTX/1021  Data width error");

  ErrorRecord val;
  val.subsystem = "BASE";
  val.subCode = 1098;
  val.description = "Argument error";
  val.operation = "VAL";
  EXPECT_EQ(ERRORMESSAGE(val), "Error BASE/1098  Argument error: VAL");

  // The copy still carries the operation VAL, so the expected text shows that a file name takes
  // precedence over an operation. Severity 1 turns the leading word from Error into Warning.
  ErrorRecord open = val;
  open.filename = "as.dbf";
  open.severity = 1;
  EXPECT_EQ(ERRORMESSAGE(open), "Warning BASE/1098  Argument error: as.dbf");
}

TEST(ErrorTextsTest, ArgumentListShowsKindAndValue) {
  MemoryPlatform mem;
  Process proc(mem.platform);
  EXPECT_EQ(errorArgumentList(proc, Value::array({Value::integer(5)})),
            " [ 1] = Type: N Val:          5");
  // An empty value gets its type letter U and no Val part. A nested array is reduced to its item
  // count and a block to a fixed text, so neither is expanded. Day number 2451545 is 1 January
  // 2000, printed as 20000101 whatever the date format.
  EXPECT_EQ(errorArgumentList(
                proc, Value::array({Value(), Value::text("zw"), Value::logical(true),
                                    Value::date(2451545), Value::array({Value(), Value()}),
                                    Value::block([](std::span<const Value>) { return Value(); }),
                                    Value::floating(13.59, 10, 2)})),
            " [ 1] = Type: U [ 2] = Type: C Val: zw [ 3] = Type: L Val: .T."
            " [ 4] = Type: D Val: 20000101 [ 5] = Type: A Val: { Array of 2 Items }"
            " [ 6] = Type: B Val: {|| Block } [ 7] = Type: N Val:         13.59");
  // A value that is not an array yields an empty text rather than a failure.
  EXPECT_EQ(errorArgumentList(proc, Value()), "");
}

TEST(ErrorTextsTest, LogHelpers) {
  // The title has 16 characters, which leaves 63 for filling: 31 go to the left and the odd one to
  // the right, making 32.
  EXPECT_EQ(centred(" Error log file ", 79, '*'),
            std::string(31, '*') + " Error log file " + std::string(32, '*'));
  // Text wider than the field comes back whole, neither cut nor filled.
  EXPECT_EQ(centred("toolong", 3, '='), "toolong");
  EXPECT_EQ(formatDate("dd.mm.yyyy", 2026, 3, 7), "07.03.2026");
  EXPECT_EQ(formatDate("mm/dd/yy", 2026, 3, 7), "03/07/26");
  // Line numbers are right-aligned in seven places, the thousands comma included, which keeps the
  // trace column straight.
  EXPECT_EQ(traceLineNumber(45), "     45");
  EXPECT_EQ(traceLineNumber(1234), "  1,234");
}

TEST(ErrorTextsTest, LogHoldsEveryPartInOrderWithCrLf) {
  MemoryPlatform mem;
  Process proc(mem.platform);
  proc.arguments = {"/opt/przelicz"};
  SET(proc, kSetDateFormat, Value::text("dd.mm.yyyy"));
  // Both frames must stay open until the log is built; the trace lists the innermost routine
  // first, so PRZELICZ_CENY comes before MAIN.
  RoutineFrame main(proc, "MAIN");
  RoutineFrame passes(proc, "PRZELICZ_CENY");
  ErrorRecord e = makeError(
      proc,
      {.genCode = kErrDataWidth, .subCode = 1021, .subsystem = "DBFNTX", .flags = kCanDefault});
  // The settings lines show the settings as they stand, the console's included.
  SET(proc, kSetColor, Value::text("W+/R"));
  SET(proc, kSetCursor, Value::integer(0));
  SET(proc, kSetAltFile, Value::text("alt.txt"));
  // maxCol and maxRow are the last indexes, not counts: 3 and 1 describe four columns by two rows,
  // hence four dashes in the frame.
  ScreenDump screen{.maxCol = 3, .maxRow = 1, .rows = {"ab  ", "  cd"}};
  std::string log = buildErrorLog(proc, e, screen);
  const char* expectedInOrder[] = {
      "******** Error log file ********",  // part of the centred title
      "\r\n\r\nDate ............: 15.12.2026\r\n",
      "Time ............: 10:30:00\r\n",
      "Available Memory : 1048576\r\n",
      "Multi Threading  : No\r\n",
      "Application      : /opt/przelicz\r\n",
      "Operating System : Memory 1.0\r\n",
      "Exact is ........: Off\r\n",
      "Decimals is at ..: 2\r\n",
      "Date Format is ..: dd.mm.yyyy\r\n",
      "Path is .........: \r\n",
      "Exclusive is ....: On\r\n",
      "Debug is ........: False\r\n",
      "Color is ........: W+/R,N/W,N/N,N/N,N/W\r\n",
      "Cursor is .......: 0\r\n",
      "AltFile is ......: alt.txt\r\n",
      "Device is .......: SCREEN\r\n",
      "Printer is ......: False\r\n",
      "Delimchars is ...: ::\r\n",
      "MCenter is ......: Off\r\n\r\n",
      "\r\n\r\n",
      "Subsystem Call ..: DBFNTX\r\n",
      "System Code .....: 1021\r\n",
      "Default Status ..: True\r\n",
      "Description .....: Data width error\r\n",
      "Operation .......: \r\n",
      "Arguments .......: \r\n",
      "Dos Error Code ..: 0\r\n\r\n",
      " Trace Through:\r\n----------------\r\n",
      "PRZELICZ_CENY         : ",
      "MAIN                  : ",
      "\r\n\r\n\r\n",
      "Video Screen Dump",
      "+----+\r\n|ab  |\r\n|  cd|\r\n+----+\r\n\r\n\r\n",
  };
  size_t at = 0;
  for (const char* part : expectedInOrder) {
    // Searching on from the end of the previous match enforces the order and makes repeated parts,
    // such as the blank lines, match separate places.
    size_t found = log.find(part, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << part;
    at = found + std::string_view(part).size();
  }
  // The last match must end the log, so nothing may follow the screen dump.
  EXPECT_EQ(at, log.size());
  EXPECT_EQ(log.find("\n"), log.find("\r\n") + 1);  // no bare line feeds
}

TEST(ErrorTextsTest, TheLogGoesToTheFileAndModeOfTheSettings) {
  MemoryPlatform mem;
  Process proc(mem.platform);
  const ErrorRecord e = makeError(proc, {.genCode = kErrDataWidth, .subCode = 1021});
  // Counts logs by their title, which stands once in each; a file that does not exist counts as
  // zero.
  auto logsIn = [&](const char* name) {
    const std::string text = mem.files.readFile(name).value_or("");
    size_t count = 0;
    for (size_t at = 0; (at = text.find(" Error log file ", at)) != std::string::npos; ++at)
      ++count;
    return count;
  };
  SET(proc, kSetErrorLog, Value::text("bledy.log"));
  LOGERROR(proc, e);
  LOGERROR(proc, e);
  EXPECT_EQ(logsIn("bledy.log"), 1u);  // written anew
  SET(proc, kSetErrorLogAppend, Value::logical(true));
  LOGERROR(proc, e);
  // The log already there is kept and one is added, 1 + 1 = 2.
  EXPECT_EQ(logsIn("bledy.log"), 2u);
  EXPECT_FALSE(mem.files.exists("error.log"));
}

}  // namespace
}  // namespace przelicz
