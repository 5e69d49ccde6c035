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

// The usage text of this system's program: on Linux it speaks of exit codes, signals and
// the manual page, on Windows of ERRORLEVEL and the texts of the zip. Each system's file
// (usage_text_posix.cpp, usage_text_windows.cpp) is built only for it.
const char* usageText();

}  // namespace przelicz
