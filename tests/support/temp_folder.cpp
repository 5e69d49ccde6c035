/*
 * Makes uniquely named folders for tests, reads files back as raw bytes and removes the folders
 * again.
 */
#include "support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace przelicz::testing {

std::string makeTempFolder(const std::string& prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The remainder gives a number of at most nine digits; a clash costs one of the 100 attempts.
    std::filesystem::path candidate = base / (prefix + std::to_string(random() % 1000000000));
    // create_directory is false when the folder exists already: another name is tried.
    if (std::filesystem::create_directory(candidate)) return candidate.generic_string();
  }
  throw std::runtime_error("no temporary folder could be made");
}

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TempFolder::~TempFolder() {
  // With an error code a failed removal does not throw, which would end the program from a
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace przelicz::testing
