// The console half of the seam (filled in by the console work).
#pragma once

namespace przelicz {

class Console {
 public:
  virtual ~Console() = default;
};

}  // namespace przelicz
