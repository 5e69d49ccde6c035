// A fresh process over the memory platform with an error handler that records every error
// record: an error that allows the default answer gets it (unless `retries` asks for
// retries first); any other error asks the process to quit, so the raiser unwinds with
// QuitSignal as it would under the default handler's "Quit".
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/memory_platform.h"
#include "runtime/core/error_record.h"
#include "runtime/core/process.h"

namespace przelicz::testing {

class TableFixture : public ::testing::Test {
 protected:
  TableFixture();

  // Number of retry answers to give (to errors that allow retry) before answering default.
  int retries = 0;
  std::vector<ErrorRecord> errors;

  MemoryPlatform mem;
  Process proc{mem.platform};

  // The codes of the recorded errors, as "GEN/SUB" texts.
  std::vector<std::string> codes() const;
  // The file's bytes (empty when missing).
  std::string file(const std::string& name) const { return mem.files.readFile(name).value_or(""); }
};

}  // namespace przelicz::testing
