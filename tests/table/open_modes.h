// Tables have two ways to their bytes: an exclusive open goes through the block cache, a
// shared one reads and writes record by record. inEachOpenMode runs a test's body on both
// and expects the same bytes in the files and the same errors: the oracle for the cache. The
// fixtures over a process (table_fixture.h) and over a table context
// (table_context_fixture.h) both run it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "platform/memory/memory_files.h"
#include "tests/support/process_fixture.h"

namespace przelicz::testing {

enum class OpenMode { Exclusive, Shared };

// What the oracle works on: the files, the settings, the handler's records, the mode the
// fixture's open uses, a way to close every table, and a way to put back what else a run
// may leave behind (the quit request of a process).
struct OpenModeWorld {
  MemoryFileSystem& files;
  Settings& settings;
  RecordingHandler& handler;
  OpenMode& mode;
  std::function<void()> closeAll;
  std::function<void()> fresh = [] {};
};

// Runs `body` twice, each time from the bytes `names` held before: on exclusive opens, then
// on shared ones (`world.mode` tells the fixture's open which). After each run every table is
// closed; the two runs must leave the same bytes in `names` and raise the same errors.
// Settings are put back between the runs.
inline void inEachOpenMode(const OpenModeWorld& world, const std::function<void()>& body,
                           const std::vector<std::string>& names) {
  std::vector<std::optional<std::string>> before;
  for (const std::string& f : names) before.push_back(world.files.readFile(f));
  const Settings settings = world.settings;
  struct Run {
    std::vector<std::string> bytes, codes;
  } runs[2];
  for (OpenMode m : {OpenMode::Exclusive, OpenMode::Shared}) {
    SCOPED_TRACE(m == OpenMode::Shared ? "shared open" : "exclusive open");
    world.closeAll();
    for (size_t i = 0; i < names.size(); ++i) {
      if (before[i]) {
        world.files.writeFile(names[i], *before[i]);
      } else {
        world.files.erase(names[i]);
      }
    }
    world.settings = settings;
    world.fresh();
    world.handler.errors.clear();
    world.mode = m;
    body();
    world.closeAll();
    Run& run = runs[m == OpenMode::Shared];
    for (const std::string& f : names) run.bytes.push_back(world.files.readFile(f).value_or(""));
    run.codes = world.handler.codes();
  }
  world.mode = OpenMode::Exclusive;
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(runs[0].bytes[i], runs[1].bytes[i]) << names[i] << ": shared and exclusive differ";
  EXPECT_EQ(runs[0].codes, runs[1].codes) << "errors: shared and exclusive differ";
}

}  // namespace przelicz::testing
