/*
 * Matches the sole argument against fixed spellings and returns the text to print, or nothing so
 * that the run goes on.
 */
#include "app/usage.h"

#include "runtime/build_info.h"

namespace przelicz {

std::optional<std::string> informationRequested(const std::vector<std::string>& arguments) {
  // The program's own name is counted, so a size of 2 means exactly one argument; "--help" beside
  // a second argument does not count as a request.
  if (arguments.size() != 2) return std::nullopt;
  const std::string& only = arguments[1];
  if (only == "--help" || only == "-h" || only == "/?") return std::string(usageText());
  if (only == "--version" || only == "-V") return std::string(kVersionText) + "\n";
  return std::nullopt;
}

}  // namespace przelicz
