// Temporary folders for tests that work on real files.
#pragma once

#include <string>

namespace przelicz::testing {

// A new empty folder under the system's temporary folder, its name starting with `prefix`.
std::string makeTempFolder(const std::string& prefix);

// The whole of a file, or "" when it cannot be read.
std::string readWholeFile(const std::string& path);

// A temporary folder, removed with everything in it at the end of the test.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "przelicz-") : path_(makeTempFolder(prefix)) {}
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace przelicz::testing
