/*
 * Runs commands through popen and collects what they print. The pipe is read to its end before
 * pclose waits for the command, since one that prints more than the pipe holds would otherwise
 * never finish.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "support/shell_commands.h"

namespace przelicz::testing {

namespace {

std::string readPipe(FILE* pipe) {
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  return out;
}

}  // namespace

std::string shellOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out = readPipe(pipe);
  pclose(pipe);
  return out;
}

std::string checkedShellOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out = readPipe(pipe);
  EXPECT_EQ(pclose(pipe), 0) << command << "\n" << out;
  return out;
}

}  // namespace przelicz::testing
