/*
 * Tests how an error record is built, handed to the installed handler and turned into an outcome.
 * A test makes a record with makeError, installs a block with ERRORBLOCK and calls raiseError,
 * which returns Retry or Default, or leaves by an exception when the answer is not allowed, the
 * process quits or the handler breaks out. All of them share the state of one Process: its
 * handler, routine frames, nesting count and emergency hooks. Its output goes to a memory
 * platform, where the tests read the failure texts back.
 */
#include "core/error_record.h"

#include <gtest/gtest.h>

#include <string>

#include "core/process.h"
#include "platform/memory/memory_platform.h"
#include "value/arithmetic.h"

namespace przelicz {
namespace {

class ErrorRecordTest : public ::testing::Test {
 protected:
  // Declared before proc, which is constructed from mem.platform; members are initialised in the
  // order of their declaration.
  MemoryPlatform mem;
  Process proc{mem.platform};

  // Wraps a typed callback as a block: the first argument's object is dereferenced, so fn works on
  // the record by reference. The block keeps its own copy of fn.
  void installHandler(std::function<Value(ErrorRecord&)> fn) {
    ERRORBLOCK(proc,
               Value::block([fn](std::span<const Value> args) { return fn(*args[0].asObject()); }));
  }
  // The flags are the one thing that varies, since they decide which of the handler's answers
  // raiseError accepts.
  ErrorRecord openError(int flags) {
    return makeError(proc, {.genCode = kErrOpen,
                            .subCode = 1001,
                            .subsystem = "DBFNTX",
                            .operation = "",
                            .flags = flags,
                            .filename = "as.dbf",
                            .osCode = 2});
  }
};

TEST_F(ErrorRecordTest, FreshRecordHasItsInitialValues) {
  ErrorRecord e;
  EXPECT_TRUE(e.args.isNil());
  EXPECT_FALSE(e.canDefault || e.canRetry || e.canSubstitute);
  EXPECT_TRUE(e.cargo.isNil());
  EXPECT_EQ(e.severity, 2);
  EXPECT_EQ(e.genCode, 0);
  EXPECT_EQ(e.tries, 0);
  EXPECT_EQ(e.description, "");
  EXPECT_EQ(e.moduleName, "");
}

// The gaps in the numbering (9, 42) and the codes outside it (51, -1) give an empty text, while 0
// has a text of its own.
TEST_F(ErrorRecordTest, DescriptionsOfGeneralCodes) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {{0, "Unknown error"},
               {1, "Argument error"},
               {5, "Zero divisor"},
               {9, ""},
               {17, "Illegal characters in alias"},
               {21, "Open error"},
               {34, "Data width error"},
               {41, "Lock Failure"},
               {42, ""},
               {46, "array access"},
               {50, "conditional"},
               {51, ""},
               {-1, ""}};
  for (const Case& c : cases) EXPECT_EQ(genCodeDescription(c.code), c.text) << c.code;
}

TEST_F(ErrorRecordTest, MakeErrorFillsDefaultsAndTheRoutineRunning) {
  RoutineFrame frame(proc, "NET_USE");
  // The expected line is that of the frame just above, so nothing may be put between the two.
  int line = __LINE__ - 1;
  ErrorRecord e = makeError(
      proc, {.genCode = kErrZeroDiv, .subCode = 1340, .operation = "/", .flags = kCanSubstitute});
  EXPECT_EQ(e.subsystem, "BASE");
  EXPECT_EQ(e.description, "Zero divisor");
  EXPECT_EQ(e.procName, "NET_USE");
  EXPECT_EQ(e.procLine, line);
  EXPECT_EQ(e.moduleName, "error_record_test.cpp");
  EXPECT_TRUE(e.canSubstitute);
  EXPECT_FALSE(e.canRetry);
}

// The handler sees tries as 0, 1 and 2 and asks for a retry each time; on the fourth call it sees
// 3 and answers false, which is Default. The count therefore grows only after a retry, and the
// caller must raise the same record again to keep it.
TEST_F(ErrorRecordTest, RetryCountsTriesUntilDefault) {
  installHandler([](ErrorRecord& e) { return Value::logical(e.tries < 3); });
  ErrorRecord e = openError(kCanRetry | kCanDefault);
  int retries = 0;
  while (raiseError(proc, e) == ErrorAnswer::Retry) ++retries;
  EXPECT_EQ(retries, 3);
  EXPECT_EQ(e.tries, 3);
  EXPECT_EQ(proc.errorNesting, 0);
}

TEST_F(ErrorRecordTest, HandlerSeesAndChangesTheRecordItself) {
  installHandler([](ErrorRecord& e) {
    e.cargo = Value::text("seen");
    return Value::logical(false);
  });
  ErrorRecord e = openError(kCanDefault);
  EXPECT_EQ(raiseError(proc, e), ErrorAnswer::Default);
  EXPECT_EQ(e.cargo.asText(), "seen");
}

TEST_F(ErrorRecordTest, SubstituteVariantReturnsWhateverTheHandlerGives) {
  installHandler([](ErrorRecord& e) {
    EXPECT_TRUE(e.canSubstitute);
    return Value::integer(0);
  });
  // No flags are given here, yet the handler finds canSubstitute set: raiseErrorSubstitute turns
  // it on itself.
  ErrorRecord e = makeError(proc, {.genCode = kErrZeroDiv, .subCode = 1340});
  Value v = raiseErrorSubstitute(proc, e);
  EXPECT_TRUE(v.identical(Value::integer(0)));
}

// Each unaccepted answer is internal failure 9001: title and text on the error output,
// the call stack innermost first, exit code 1.
TEST_F(ErrorRecordTest, NumericOperationsReachTheSettingAndHandlerThroughTheProcess) {
  ErrorRecord seen;
  installHandler([&](ErrorRecord& e) {
    seen = e;
    return Value::text("instead");
  });
  RoutineFrame frame(proc, "MAIN");
  Value result = divide(proc, Value::integer(1), Value::integer(0));
  // Here the line expected is that of the divide call, not of the frame above it, so the two
  // statements must stay adjacent.
  int line = __LINE__ - 1;
  EXPECT_TRUE(result.identical(Value::text("instead")));
  EXPECT_EQ(seen.genCode, kErrZeroDiv);
  EXPECT_EQ(seen.description, "Zero divisor");
  EXPECT_TRUE(seen.canSubstitute);
  EXPECT_EQ(seen.procName, "MAIN");
  EXPECT_EQ(seen.procLine, line);
  EXPECT_EQ(proc.errorNesting, 0);

  // With a divisor other than zero the handler is not involved: 1/4 takes its number of decimals
  // from the process settings at the time of the call, 0 and then 5.
  for (int decimals : {0, 5}) {
    proc.settings.decimals = decimals;
    EXPECT_EQ(divide(proc, Value::integer(1), Value::integer(4)).decimals(), decimals);
  }
}

// True asks for a retry and false for the default, and each needs its flag: the first two cases
// give the answer whose flag is missing. The last two allow both, but nil and the number 1 are not
// logical values.
TEST_F(ErrorRecordTest, UnacceptedAnswersAreInternalFailure9001) {
  struct Case {
    int flags;
    Value answer;
  } cases[] = {{kCanDefault, Value::logical(true)},
               {kCanRetry, Value::logical(false)},
               {kCanRetry | kCanDefault, Value()},
               {kCanRetry | kCanDefault, Value::integer(1)}};
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));  // its place in the table
    // A new platform for each case, because the output is compared from its very first character.
    MemoryPlatform m;
    Process p(m.platform);
    Value answer = c.answer;
    ERRORBLOCK(p, Value::block([answer](std::span<const Value>) { return answer; }));
    RoutineFrame outer(p, "MAIN");
    RoutineFrame inner(p, "NET_USE");
    ErrorRecord e = makeError(p, {.genCode = kErrOpen, .flags = c.flags});
    try {
      raiseError(p, e);
      ADD_FAILURE() << "no internal failure";
    } catch (const ProcessExit& exit) {
      EXPECT_EQ(exit.code, 1);
    }
    EXPECT_EQ(m.system.errorOutput.substr(0, 50),
              "\nUnrecoverable error 9001: Error recovery failure\n");
    EXPECT_NE(m.system.errorOutput.find("Called from NET_USE("), std::string::npos);
    EXPECT_LT(m.system.errorOutput.find("NET_USE"), m.system.errorOutput.find("MAIN"));
  }
}

// A record that allows the default does not get it by itself: without a handler there is nobody to
// choose it.
TEST_F(ErrorRecordTest, NoHandlerIsInternalFailure9002) {
  ErrorRecord e = openError(kCanDefault);
  EXPECT_THROW(raiseError(proc, e), ProcessExit);
  EXPECT_NE(mem.system.errorOutput.find("Unrecoverable error 9002: No ERRORBLOCK() for error"),
            std::string::npos);
}

// Each handler call raises a new error before it can answer. The eighth call's raise is the ninth
// in all and fails before the handler is entered, so calls stays at 8 and the return is never
// reached.
TEST_F(ErrorRecordTest, HandlerRaisingAgainAndAgainStopsAtTheEighthNestedCall) {
  int calls = 0;
  installHandler([&](ErrorRecord&) {
    ++calls;
    ErrorRecord inner = openError(kCanDefault);
    raiseError(proc, inner);
    return Value::logical(false);
  });
  ErrorRecord e = openError(kCanDefault);
  EXPECT_THROW(raiseError(proc, e), ProcessExit);
  EXPECT_EQ(calls, 8);
  EXPECT_NE(mem.system.errorOutput.find("9003: Too many recursive error handler calls"),
            std::string::npos);
}

TEST_F(ErrorRecordTest, InternalFailureRunsEmergencyHooksInnermostFirst) {
  std::string order;
  proc.addEmergencyHook([&] { order += "tables;"; });
  proc.addEmergencyHook([&] { order += "console;"; });
  EXPECT_THROW(internalFailure(proc, 9006, "malloc: out of memory"), ProcessExit);
  // The hook added last runs first.
  EXPECT_EQ(order, "console;tables;");
  EXPECT_EQ(mem.system.messageBoxes, "Unrecoverable error 9006: |malloc: out of memory\n");
}

// BREAK leaves the handler and raiseError together. The inner recovery takes the value, the outer
// body then goes on normally, and the nesting count is back at 0 although the handler never
// returned.
TEST_F(ErrorRecordTest, BreakLeavesTheInnermostProtectedSequence) {
  installHandler([](ErrorRecord&) -> Value { BREAK(Value::text("broken")); });
  std::string trail;
  protectedSequence(
      [&] {
        protectedSequence(
            [&] {
              ErrorRecord e = openError(kCanDefault);
              raiseError(proc, e);
              trail += "not reached;";
            },
            [&](const Value& v) { trail += "inner:" + v.asText() + ";"; });
        trail += "after inner;";
      },
      [&](const Value&) { trail += "outer;"; });
  EXPECT_EQ(trail, "inner:broken;after inner;");
  EXPECT_EQ(proc.errorNesting, 0);
}

// False would be a valid answer for this record, but the quit request goes before it: raiseError
// throws QuitSignal instead of returning Default.
TEST_F(ErrorRecordTest, QuitRequestedByHandlerUnwindsAsQuit) {
  installHandler([this](ErrorRecord&) {
    proc.exitCode = 1;
    proc.quitRequested = true;
    return Value::logical(false);
  });
  ErrorRecord e = openError(kCanDefault);
  EXPECT_THROW(raiseError(proc, e), QuitSignal);
  EXPECT_EQ(proc.exitCode, 1);
}

TEST_F(ErrorRecordTest, ErrorblockReturnsPreviousAndIgnoresNonBlocks) {
  EXPECT_TRUE(ERRORBLOCK(proc).isNil());
  Value handler = Value::block([](std::span<const Value>) { return Value::logical(false); });
  ERRORBLOCK(proc, handler);
  // A value that is not a block leaves the handler in place, and a call without a second argument
  // only reads it.
  ERRORBLOCK(proc, Value::integer(3));
  EXPECT_TRUE(ERRORBLOCK(proc).identical(handler));
}

}  // namespace
}  // namespace przelicz
