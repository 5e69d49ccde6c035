// The start-up switches: "//NAME[:value]" on the command line, or entries of the
// environment variable TAVISOR (BRENDOX when TAVISOR is missing, empty or only blanks).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace przelicz {

class SystemServices;

// The value of switch `name` when it is present: the rest of the matching entry after the
// name, without one leading ":". A switch matches an entry that begins with its name,
// compared without regard to case. Command-line arguments are consulted first (those
// beginning with "//"); only when none matches, the environment entries (separated by
// spaces, ";", "," or tabs, each with or without a leading "//").
std::optional<std::string> findSwitch(std::string_view name, const std::vector<std::string>& args,
                                      SystemServices& system);

// The command-line arguments that are not switches, in order (argument 0 excluded).
std::vector<std::string> programParameters(const std::vector<std::string>& args);

}  // namespace przelicz
