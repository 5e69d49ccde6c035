// Files on Windows: the file API itself. Share modes are the system's own (an exclusive open
// shares nothing, a shared open shares reading and writing), byte-range locks are LockFileEx
// locks, names are matched by the file system without regard to case, and every error is the
// system's own code from GetLastError, which is the numbering the layers above use.
#pragma once

#include "platform/files.h"

namespace przelicz {

class WindowsFileSystem final : public FileSystem {
 public:
  OpenResult open(std::string_view name, FileAccess access, FileShare share) override;
  OpenResult create(std::string_view name) override;
  bool exists(std::string_view name) override;
  int erase(std::string_view name) override;
  int rename(std::string_view from, std::string_view to) override;
  int replaceWhole(std::string_view name, std::string_view data, ReplaceWay* way) override;
  LocalDate today() override;
};

}  // namespace przelicz
