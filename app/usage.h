// What the program says about itself when asked on the command line (--help, --version),
// instead of doing its job.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace przelicz {

// When the only argument after the program's name is exactly "--help", "-h" or "/?", the
// usage text; when it is exactly "--version" or "-V", the version line; otherwise nothing,
// and the run goes on as always (any other single argument is the ignored parameter). The
// caller prints the text to standard output and ends with 0 before anything is opened.
std::optional<std::string> informationRequested(const std::vector<std::string>& arguments);

}  // namespace przelicz
