/*
 * Cuts a message into dialog lines at each semicolon and wraps pieces longer than 58 characters.
 * An empty message still gives one empty line.
 */
#include "runtime/default_error.h"

namespace przelicz {

std::vector<std::string> alertLines(const std::string& message) {
  constexpr size_t kWidth = 58;
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t end = message.find(';', start);
    std::string line = message.substr(start, end == std::string::npos ? end : end - start);
    while (line.size() > kWidth) {
      // The last blank at or before column 58 (counting from 1), else column 58 itself.
      size_t cut = line.find_last_of(" \t", kWidth - 1);
      size_t breakAt = cut == std::string::npos ? kWidth : cut;
      std::string first = line.substr(0, breakAt);
      while (!first.empty() && (first.back() == ' ' || first.back() == '\t')) first.pop_back();
      lines.push_back(first);
      // The blank at the cut is dropped, but a cut inside a word loses nothing: 60 letters give
      // lines of 58 and 2.
      line = line.substr(cut == std::string::npos ? kWidth : cut + 1);
    }
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace przelicz
