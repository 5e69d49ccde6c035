/*
 * Starts the helper program as a child and reads its one-line answer, so the file is already held
 * or refused when the constructor returns.
 */
#include "support/table_holder.h"

#include <vector>

namespace przelicz::testing {

TableHolder::TableHolder(const std::string& path, FileShare share, uint64_t lockAt,
                         uint64_t lockLength) {
  ChildOptions options;
  options.argv = {PRZELICZ_TABLE_HOLDER, path,
                  share == FileShare::Exclusive ? "exclusive" : "shared"};
  if (lockLength > 0) {
    options.argv.push_back(std::to_string(lockAt));
    options.argv.push_back(std::to_string(lockLength));
  }
  options.inputPipe = true;
  process_ = std::make_unique<ChildProcess>(options);
  answer = process_->readLine();
  holding = answer == "holding";
}

void TableHolder::release() {
  if (!process_) return;
  // The child keeps the file until its input ends, so waiting first would never return.
  process_->closeInput();
  process_->wait();
  process_.reset();
}

}  // namespace przelicz::testing
