/*
 * Keeps typed-ahead keys in a ring: write_ is the next free slot, read_ the oldest key, and equal
 * positions mean empty.
 */
#include "screen/key_queue.h"

#include <algorithm>

namespace przelicz {

void KeyQueue::resize(int slots) {
  ring_.assign(static_cast<size_t>(std::max(slots, 2)), 0);
  clear();
}

bool KeyQueue::push(int32_t code) {
  size_t next = (write_ + 1) % ring_.size();
  // One slot stays free, since filling it would make write_ equal read_ and a full ring would look
  // empty.
  if (next == read_) return false;
  ring_[write_] = code;
  write_ = next;
  return true;
}

int32_t KeyQueue::pop() {
  if (empty()) return 0;
  int32_t code = ring_[read_];
  read_ = (read_ + 1) % ring_.size();
  return code;
}

}  // namespace przelicz
