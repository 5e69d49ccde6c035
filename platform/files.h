// The file half of the seam (filled in by the table-storage work).
#pragma once

namespace przelicz {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
};

}  // namespace przelicz
