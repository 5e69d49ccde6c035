// A table held by another process: the program table_holder (tests/support/programs) opens
// it with a share mode, optionally locks a byte range, and keeps both until released. Share
// modes and locks are then those of a real second process on the machine's own platform.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/files.h"
#include "support/child_process.h"

namespace przelicz::testing {

class TableHolder {
 public:
  TableHolder(const std::string& path, FileShare share, uint64_t lockAt = 0,
              uint64_t lockLength = 0);
  ~TableHolder() { release(); }
  // Lets the file go and waits for the process to end.
  void release();
  // Whether the other process opened (and locked) the file as asked.
  bool holding = false;
  // Its answer when it did not: "refused" and the operating-system code.
  std::string answer;

 private:
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace przelicz::testing
