/*
 * Finds start-up switches and separates them from the program's own parameters. findSwitch
 * searches the command line, then the environment, and matchEntry judges each candidate;
 * programParameters keeps the arguments that findSwitch passes over.
 */
#include "runtime/startup_switches.h"

#include "platform/file_names.h"
#include "platform/system.h"

namespace przelicz {

namespace {

// Only the beginning has to match and the colon is optional: STDERR:2 and STDERR2 both give 2. A
// bare name gives an empty text, which still counts as found.
std::optional<std::string> matchEntry(std::string_view entry, std::string_view name) {
  if (!startsWithIgnoringCase(entry, name)) return std::nullopt;
  std::string_view value = entry.substr(name.size());
  if (!value.empty() && value.front() == ':') value.remove_prefix(1);
  return std::string(value);
}

}  // namespace

std::optional<std::string> findSwitch(std::string_view name, const std::vector<std::string>& args,
                                      SystemServices& system) {
  for (size_t i = 1; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a.size() >= 2 && a.substr(0, 2) == "//") {
      if (auto v = matchEntry(a.substr(2), name)) return v;
    }
  }
  // Reached only when no argument matched. A TAVISOR holding other switches still keeps BRENDOX
  // from being read.
  std::optional<std::string> env = system.environment("TAVISOR");
  // A TAVISOR of nothing but blanks holds no switch, and so counts as empty.
  if (!env || env->find_first_not_of(" \t") == std::string::npos)
    env = system.environment("BRENDOX");
  if (!env) return std::nullopt;
  // The // is optional here: INFO;STDERR:2 searched for STDERR passes over INFO and gives 2.
  std::string_view rest = *env;
  while (!rest.empty()) {
    size_t end = rest.find_first_of(" ;,\t");
    std::string_view entry = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (entry.substr(0, 2) == "//") entry.remove_prefix(2);
    if (entry.empty()) continue;
    if (auto v = matchEntry(entry, name)) return v;
  }
  return std::nullopt;
}

std::vector<std::string> programParameters(const std::vector<std::string>& args) {
  std::vector<std::string> params;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].substr(0, 2) != "//") params.push_back(args[i]);
  }
  return params;
}

}  // namespace przelicz
