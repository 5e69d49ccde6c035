// Shell commands for the tests that work with other programs on POSIX (peer tools, tmux).
#pragma once

#include <string>

namespace przelicz::testing {

// The standard output of `command` run by sh; nothing when it cannot be started.
std::string shellOutput(const std::string& command);

// The same, and a test failure naming the command and its output unless it exits with 0.
std::string checkedShellOutput(const std::string& command);

}  // namespace przelicz::testing
