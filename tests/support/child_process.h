// Another program of ours run by a test as a process of its own: without a terminal or
// console (as a scheduled job runs), in a folder of the test's choice, with a small clean
// environment, its standard input from the null device or from a pipe the test holds, and
// its standard output and error captured.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace przelicz::testing {

struct ChildOptions {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string dir;                // the working folder; empty: the test's own
  std::vector<std::string> env;   // "NAME=value", added to the clean environment
  bool inputPipe = false;         // standard input from a pipe (closeInput ends it)
  // Windows: the program shares the test's console (its screen, not its input) instead of
  // having none. POSIX: it keeps the test's controlling terminal.
  bool shareConsole = false;
};

class ChildProcess {
 public:
  // Starts the program; a program that cannot be started ends at once with exit code 127.
  explicit ChildProcess(const ChildOptions& options);
  // Kills the process if it still runs and collects it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Reads standard output and standard error until both end, or kills the process when
  // `timeoutMs` has passed first. Appends what came to `out` and `err`.
  void collectOutput(int timeoutMs, std::string& out, std::string& err);
  // One line of standard output without its line break; empty at the end of the output.
  std::string readLine();
  // Writes `text` to the program's standard input (a pipe: inputPipe).
  void writeInput(const std::string& text);
  // Ends standard input (end of file for the program).
  void closeInput();
  // Ends the process at once (SIGKILL, TerminateProcess).
  void kill();
  // Waits for the end and returns the exit code: 256 + n after POSIX signal n.
  int wait();
  // The operating system's process id.
  int64_t id() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace przelicz::testing
