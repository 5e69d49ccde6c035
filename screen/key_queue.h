// KeyQueue: the keys typed ahead, a ring of n slots that holds at most n - 1 keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace przelicz {

class KeyQueue {
 public:
  // A ring of `slots` slots (at least 2, so that one key always fits).
  explicit KeyQueue(int slots = 50) { resize(slots); }

  // Empties the queue and gives it `slots` slots.
  void resize(int slots);
  int slots() const { return static_cast<int>(ring_.size()); }

  bool empty() const { return read_ == write_; }
  // Appends a key; a key that arrives when the queue is full is lost (returns false).
  bool push(int32_t code);
  // Takes the oldest key; 0 when the queue is empty.
  int32_t pop();
  void clear() { read_ = write_ = 0; }

 private:
  std::vector<int32_t> ring_;
  size_t read_ = 0, write_ = 0;
};

}  // namespace przelicz
