/*
 * Opens a table in the mode under test, and runs a test body once per mode from the same files and
 * settings to compare what the runs leave. The two methods meet in `mode`: inEachOpenMode sets it
 * before the body, and open() inside the body reads it.
 */
#include "tests/table/table_fixture.h"

#include "table/commands.h"
#include "table/work_area.h"

namespace przelicz::testing {

void TableFixture::open(const std::string& name, const std::string& alias) {
  const bool shared = mode == OpenMode::Shared;
  DBUSEAREA(proc, false, "", name, alias, shared, false);
  ASSERT_TRUE(USED(proc)) << name;
  if (shared) {
    ASSERT_TRUE(currentWorkArea(proc)->lockBytes(LockOp::FileLock)) << name;
  }
}

void TableFixture::inEachOpenMode(const std::function<void()>& body,
                                  const std::vector<std::string>& files) {
  // A file missing at the start is kept as nullopt and erased before each run, so the second run
  // cannot find what the first created.
  std::vector<std::optional<std::string>> before;
  for (const std::string& f : files) before.push_back(mem.files.readFile(f));
  const Settings settings = proc.settings;
  struct Run {
    std::vector<std::string> bytes, codes;
  } runs[2];
  for (OpenMode m : {OpenMode::Exclusive, OpenMode::Shared}) {
    SCOPED_TRACE(m == OpenMode::Shared ? "shared open" : "exclusive open");
    closeAllTables(proc);
    for (size_t i = 0; i < files.size(); ++i) {
      if (before[i]) {
        mem.files.writeFile(files[i], *before[i]);
      } else {
        mem.files.erase(files[i]);
      }
    }
    proc.settings = settings;
    proc.quitRequested = false;
    errors.clear();
    mode = m;
    body();
    // Closing comes before file() and codes(): pending records reach the file, and errors raised
    // on the way are counted.
    closeAllTables(proc);
    Run& run = runs[m == OpenMode::Shared];
    for (const std::string& f : files) run.bytes.push_back(file(f));
    run.codes = codes();
  }
  mode = OpenMode::Exclusive;
  for (size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(runs[0].bytes[i], runs[1].bytes[i]) << files[i] << ": shared and exclusive differ";
  EXPECT_EQ(runs[0].codes, runs[1].codes) << "errors: shared and exclusive differ";
}

}  // namespace przelicz::testing
