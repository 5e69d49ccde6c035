// A fresh process over the memory platform with the recording handler (tests/support/
// process_fixture.h): an error that allows the default answer gets it (unless `retries` asks
// for retries first); any other error asks the process to quit, so the raiser unwinds with
// QuitSignal as it would under the default handler's "Quit". inEachOpenMode runs a test's
// body on exclusive and on shared opens (open_modes.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/process_fixture.h"
#include "tests/table/open_modes.h"

namespace przelicz::testing {

class TableFixture : public ProcessFixture {
 protected:
  // The mode that open() uses; inEachOpenMode sets it.
  OpenMode mode = OpenMode::Exclusive;

  // Opens `name` in the current work area in the current mode; a shared table is locked
  // whole, so that its records can be stored. Expects the open to succeed.
  void open(const std::string& name = "as", const std::string& alias = "");

  // Runs `body` twice, each time from the bytes `files` held before: on exclusive opens,
  // then on shared ones (`mode` tells open() which). After each run every table is closed;
  // the two runs must leave the same bytes in `files` and raise the same errors. Settings
  // are put back between the runs.
  void inEachOpenMode(const std::function<void()>& body,
                      const std::vector<std::string>& files = {"as.dbf"});
};

}  // namespace przelicz::testing
