/*
 * Ties the two-mode runs to a process: the helper switches the fixture's mode through a reference
 * and open() reads it on each call, so tables opened another way miss the switch.
 */
#include "tests/table/table_fixture.h"

#include "table/commands.h"
#include "table/work_area.h"

namespace przelicz::testing {

void TableFixture::open(const std::string& name, const std::string& alias) {
  const bool shared = mode == OpenMode::Shared;
  DBUSEAREA(proc, false, "", name, alias, shared, false);
  // A failed assertion returns from open() only, before the work area is dereferenced; the calling
  // test body runs on.
  ASSERT_TRUE(USED(proc)) << name;
  if (shared) {
    ASSERT_TRUE(currentWorkArea(proc)->lockBytes(LockOp::FileLock)) << name;
  }
}

void TableFixture::inEachOpenMode(const std::function<void()>& body,
                                  const std::vector<std::string>& files) {
  // Unqualified, this name would find the member itself, not the namespace function.
  testing::inEachOpenMode({.files = mem.files,
                           .settings = proc.settings,
                           .handler = handler,
                           .mode = mode,
                           .closeAll = [this] { closeAllTables(proc); },
                           .fresh = [this] { proc.quitRequested = false; }},
                          body, files);
}

}  // namespace przelicz::testing
