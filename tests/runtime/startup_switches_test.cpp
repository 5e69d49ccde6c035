/*
 * Checks how switches are found on the command line and in the environment, and which arguments
 * remain as parameters. Each case fills a MemorySystem with its own variables, so the real
 * environment plays no part.
 */
#include "runtime/startup_switches.h"

#include <gtest/gtest.h>

#include "platform/memory/memory_system.h"

namespace przelicz {
namespace {

TEST(StartupSwitchesTest, SwitchesMatchByPrefixWithoutRegardToCase) {
  struct Case {
    std::vector<std::string> args;
    // BRENDOX counts only when TAVISOR is unset or blank: with TAVISOR at NOMOUSE, the INFO in
    // BRENDOX is not found.
    std::map<std::string, std::string> env;
    const char* name;
    // nullopt means the switch is absent; an empty string means it is present without a value.
    std::optional<std::string> value;
  } cases[] = {
      {{"p", "//info"}, {}, "INFO", ""},
      {{"p", "//INFO:1"}, {}, "INFO", "1"},
      {{"p", "//INFOTEXT"}, {}, "INFO", "TEXT"},
      {{"p", "INFO"}, {}, "INFO", std::nullopt},  // a parameter, not a switch
      {{"p", "//STDERR:2"}, {}, "STDERR", "2"},
      {{"p", "//STDERR::2"}, {}, "STDERR", ":2"},  // only one ":" is dropped
      {{"p"}, {{"TAVISOR", "NOALERT;INFO"}}, "INFO", ""},
      {{"p"}, {{"TAVISOR", "NOALERT;INFO"}}, "NOALERT", ""},
      {{"p"}, {{"TAVISOR", "//noalert, //info:3\tx"}}, "INFO", "3"},
      {{"p"}, {{"TAVISOR", "NOMOUSE"}, {"BRENDOX", "INFO"}}, "INFO", std::nullopt},
      {{"p"}, {{"TAVISOR", ""}, {"BRENDOX", "INFO"}}, "INFO", ""},
      {{"p"}, {{"TAVISOR", "   "}, {"BRENDOX", "INFO"}}, "INFO", ""},  // blanks hold nothing
      {{"p"}, {{"TAVISOR", " \t "}, {"BRENDOX", "INFO"}}, "INFO", ""},
      {{"p"}, {{"BRENDOX", "INFO"}}, "INFO", ""},
      {{"p", "//BUILD"}, {{"TAVISOR", "INFO:9"}}, "INFO", "9"},
      {{"p", "//INFO:1"}, {{"TAVISOR", "INFO:9"}}, "INFO", "1"},  // command line first
  };
  for (const Case& c : cases) {
    MemorySystem system;
    system.env = c.env;
    // args.back() in the failure text needs at least one argument in each case.
    EXPECT_EQ(findSwitch(c.name, c.args, system), c.value) << c.name << " with " << c.args.back();
  }
}

TEST(StartupSwitchesTest, ParametersAreTheArgumentsThatAreNotSwitches) {
  using V = std::vector<std::string>;
  // The first argument is the program itself and is not returned as a parameter.
  EXPECT_EQ(programParameters(V{"przelicz"}), V{});
  EXPECT_EQ(programParameters(V{"przelicz", "x", "y"}), (V{"x", "y"}));
  EXPECT_EQ(programParameters(V{"przelicz", "//INFO", "x"}), V{"x"});
}

}  // namespace
}  // namespace przelicz
