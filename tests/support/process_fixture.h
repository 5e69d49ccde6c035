// What most unit tests start from: a fresh process over the memory platform, an error
// handler that records every record and answers as the test tells it, the fake clock's
// waits, and the memory console's rows as text. Header only: the tests of the lowest layers
// link no process.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/error_record.h"
#include "core/process.h"
#include "platform/memory/memory_platform.h"

namespace przelicz::testing {

// How the recording handler answers a record.
enum class Answer {
  Retry,       // true: try the step again
  Default,     // false: the raiser's default
  Quit,        // false, with the quit request set: the raiser unwinds with QuitSignal, as
               // after the default handler's "Quit"
  Break,       // BREAK(NIL): out to the innermost protected sequence
  Substitute,  // the handler's `substitute` value
};

// An error handler that keeps a copy of every record it is given. Unless `script` decides,
// it answers retry to a record that allows it while `retries` lasts, default to one that
// allows that, and `otherwise` to the rest.
class RecordingHandler {
 public:
  std::vector<ErrorRecord> errors;
  int retries = 0;
  Answer otherwise = Answer::Quit;
  Value substitute = Value::logical(false);
  // When set, decides every answer (and may act on the test's world, e.g. make the missing
  // file appear, or set the network-error flag as the default handling would).
  std::function<Answer(const ErrorRecord&)> script;

  // Makes this the process's handler. The handler must outlive the process's use of it.
  void install(Process& proc) {
    ERRORBLOCK(proc, Value::block([this, &proc](std::span<const Value> args) {
                 const Answer answer = take(*args[0].asObject());
                 if (answer == Answer::Quit) proc.quitRequested = true;
                 return reply(answer);
               }));
  }

  // The same answers for a layer's own context in a test without a process, as the process's
  // raiseError and raiseErrorSubstitute give them: a Quit unwinds with QuitSignal, a Break
  // with BREAK, and an answer the record does not allow fails the test (where the process
  // would end with "Error recovery failure").
  ErrorAnswer raise(ErrorRecord& record) {
    const Answer answer = take(record);
    if (answer == Answer::Quit) throw QuitSignal{};
    const Value value = reply(answer);
    if (value.isLogical() && value.asLogical() && record.canRetry) {
      ++record.tries;
      return ErrorAnswer::Retry;
    }
    if (value.isLogical() && !value.asLogical() && record.canDefault) return ErrorAnswer::Default;
    ADD_FAILURE() << "an answer that error " << record.genCode << "/" << record.subCode
                  << " does not allow";
    throw QuitSignal{};
  }
  Value raiseSubstitute(ErrorRecord& record) {
    record.canSubstitute = true;
    const Answer answer = take(record);
    if (answer == Answer::Quit) throw QuitSignal{};
    return reply(answer);
  }

  // The codes of the recorded errors, as "GEN/SUB" texts.
  std::vector<std::string> codes() const {
    std::vector<std::string> out;
    for (const ErrorRecord& e : errors)
      out.push_back(std::to_string(e.genCode) + "/" + std::to_string(e.subCode));
    return out;
  }

 private:
  Answer decide(const ErrorRecord& e) {
    if (e.canRetry && retries > 0) {
      --retries;
      return Answer::Retry;
    }
    return e.canDefault ? Answer::Default : otherwise;
  }
  // Keeps a copy of `e` and gives the answer to it.
  Answer take(const ErrorRecord& e) {
    errors.push_back(e);
    return script ? script(e) : decide(e);
  }
  // What the handler returns for an answer (Quit: false, with the quit request set by the
  // caller).
  Value reply(Answer answer) const {
    switch (answer) {
      case Answer::Retry:
        return Value::logical(true);
      case Answer::Quit:
        return Value::logical(false);
      case Answer::Break:
        BREAK(Value());
      case Answer::Substitute:
        return substitute;
      case Answer::Default:
        break;
    }
    return Value::logical(false);
  }
};

// Runs `fn` at the n-th sleep of the fake clock from now on, that is, inside a wait (a key
// wait, a lock retry's pause). Whatever the clock did at a sleep before still happens.
inline void atSleep(FakeClock& clock, int n, std::function<void()> fn) {
  auto count = std::make_shared<int>(0);
  auto previous = clock.onSleep;
  clock.onSleep = [=](uint64_t t) {
    if (previous) previous(t);
    if (++*count == n) fn();
  };
}

// One row of the memory console at one moment: its text and its attributes as hex pairs.
struct ScreenRow {
  std::string text, attrs;
  bool operator==(const ScreenRow&) const = default;
};
inline ScreenRow screenRow(const MemoryConsole& console, int r, int left, int right) {
  return {console.text(r, left, right), console.attributes(r, left, right)};
}
// Rows top..bottom, columns left..right of the console as text, one line per row.
inline std::string screenPicture(const MemoryConsole& console, int top, int left, int bottom,
                                 int right) {
  std::string out;
  for (int r = top; r <= bottom; ++r) out += console.text(r, left, right) + "\n";
  return out;
}
// An attribute byte as two hex digits, `n` times: what ScreenRow::attrs holds for n cells.
inline std::string hex(uint8_t attr, int n = 1) {
  char two[3];
  std::snprintf(two, sizeof two, "%02X", attr);
  std::string out;
  for (int i = 0; i < n; ++i) out += two;
  return out;
}
inline std::string times(const char* s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A fresh process over the memory platform with the recording handler installed.
class ProcessFixture : public ::testing::Test {
 protected:
  ProcessFixture() { handler.install(proc); }

  // The handler first: it outlives the process, whose closing may still raise errors.
  RecordingHandler handler;
  MemoryPlatform mem;
  Process proc{mem.platform};
  std::vector<ErrorRecord>& errors = handler.errors;
  int& retries = handler.retries;

  std::vector<std::string> codes() const { return handler.codes(); }
  // The file's bytes (empty when missing).
  std::string file(const std::string& name) const { return mem.files.readFile(name).value_or(""); }
  void atSleep(int n, std::function<void()> fn) { testing::atSleep(mem.clock, n, std::move(fn)); }
  ScreenRow row(int r, int left = 0, int right = 79) const {
    return screenRow(mem.console, r, left, right);
  }
};

}  // namespace przelicz::testing
